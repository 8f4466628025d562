// Keyboard scan codes (PC set 1, as the engine reads keys) and mouse buttons.
#pragma once
#include <cstdint>

namespace kw {

inline constexpr int32_t key_escape = 1;
inline constexpr int32_t key_enter = 28;

// Mouse buttons by number, as mouse_button takes them.
inline constexpr int32_t mouse_left = 1;
inline constexpr int32_t mouse_right = 2;

}  // namespace kw
