// Keyboard scan codes (PC set 1, as the engine reads keys) and mouse buttons.
#pragma once
#include <cstdint>

namespace kw {

inline constexpr int32_t key_escape = 1;
inline constexpr int32_t key_enter = 28;
// Saving and loading the game.
inline constexpr int32_t key_f5 = 63, key_f9 = 67;
// The map editor's keys, by position on the keyboard (a US layout's names).
inline constexpr int32_t key_1 = 2;  // 1..9, 0 follow as 3..11
inline constexpr int32_t key_minus = 12, key_equals = 13;         // - and =, + above it
inline constexpr int32_t key_bracket_right = 27, key_slash = 53;  // + and - on a German keyboard
inline constexpr int32_t key_keypad_minus = 74, key_keypad_plus = 78;
inline constexpr int32_t key_y = 21, key_s = 31, key_z = 44, key_b = 48, key_f = 33;
inline constexpr int32_t key_f8 = 66;  // writes the journal of the session so far
inline constexpr int32_t key_left_ctrl = 29, key_right_ctrl = 0x9D, key_left_shift = 42;
// The arrow keys scroll the view.
inline constexpr int32_t key_arrow_up = 0xC8, key_arrow_left = 0xCB, key_arrow_right = 0xCD, key_arrow_down = 0xD0;

// Mouse buttons by number, as mouse_button takes them.
inline constexpr int32_t mouse_left = 1;
inline constexpr int32_t mouse_right = 2;

}  // namespace kw
