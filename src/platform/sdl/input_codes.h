// How SDL's key numbers become the engine's scan codes.
//
// Kept free of SDL headers so the tables can be checked without a display:
// SDL numbers its scancodes by the USB HID keyboard usage page, which is what
// the table below is indexed by.
#pragma once
#include <array>
#include <cstdint>

namespace kw::sdl {

// USB HID usage -> PC set-1 scan code as the engine reads keys (1 Escape,
// 28 Enter). Keys that set 1 reaches through an E0 prefix get 0x80 + code,
// so keypad Enter (E0 1C) is 0x9C, not the main Enter. 0: not mapped.
inline constexpr std::array<uint8_t, 232> usb_to_set1 = [] {
    std::array<uint8_t, 232> t{};
    const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,   // A..M
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};  // N..Z
    for (int i = 0; i < 26; ++i) t[4 + i] = letters[i];
    for (int i = 0; i < 10; ++i) t[30 + i] = static_cast<uint8_t>(2 + i);  // 1..9, 0
    t[40] = 28;   // Return
    t[41] = 1;    // Escape
    t[42] = 14;   // Backspace
    t[43] = 15;   // Tab
    t[44] = 57;   // Space
    t[45] = 12;   // - (German sharp s)
    t[46] = 13;   // = (German acute)
    t[47] = 26;   // [
    t[48] = 27;   // ]
    t[49] = 43;   // backslash
    t[50] = 43;   // non-US # (same key position)
    t[51] = 39;   // ;
    t[52] = 40;   // '
    t[53] = 41;   // `
    t[54] = 51;   // ,
    t[55] = 52;   // .
    t[56] = 53;   // /
    t[57] = 58;   // Caps Lock
    for (int i = 0; i < 10; ++i) t[58 + i] = static_cast<uint8_t>(59 + i);  // F1..F10
    t[68] = 87;   // F11
    t[69] = 88;   // F12
    t[70] = 0xB7; // Print Screen
    t[71] = 70;   // Scroll Lock
    t[72] = 0xC5; // Pause
    t[73] = 0xD2; // Insert
    t[74] = 0xC7; // Home
    t[75] = 0xC9; // Page Up
    t[76] = 0xD3; // Delete
    t[77] = 0xCF; // End
    t[78] = 0xD1; // Page Down
    t[79] = 0xCD; // Right
    t[80] = 0xCB; // Left
    t[81] = 0xD0; // Down
    t[82] = 0xC8; // Up
    t[83] = 69;   // Num Lock
    t[84] = 0xB5; // keypad /
    t[85] = 55;   // keypad *
    t[86] = 74;   // keypad -
    t[87] = 78;   // keypad +
    t[88] = 0x9C; // keypad Enter
    const uint8_t keypad_digits[10] = {79, 80, 81, 75, 76, 77, 71, 72, 73, 82};  // 1..9, 0
    for (int i = 0; i < 10; ++i) t[89 + i] = keypad_digits[i];
    t[99] = 83;   // keypad .
    t[100] = 86;  // the extra key beside left Shift (< > |)
    t[101] = 0xDD; // Menu
    t[224] = 29;  // left Ctrl
    t[225] = 42;  // left Shift
    t[226] = 56;  // left Alt
    t[227] = 0xDB; // left Windows key
    t[228] = 0x9D; // right Ctrl
    t[229] = 54;  // right Shift
    t[230] = 0xB8; // right Alt (AltGr)
    t[231] = 0xDC; // right Windows key
    return t;
}();

inline int32_t set1_code(int32_t usb_usage) {
    if (usb_usage < 0 || usb_usage >= static_cast<int32_t>(usb_to_set1.size())) return 0;
    return usb_to_set1[static_cast<size_t>(usb_usage)];
}

// The USB HID usage of an engine scan code (the first key that gives it);
// 0 for none.
inline int32_t usb_usage_of(int32_t code) {
    if (code <= 0) return 0;
    for (size_t usage = 0; usage < usb_to_set1.size(); ++usage)
        if (usb_to_set1[usage] == code) return static_cast<int32_t>(usage);
    return 0;
}

}  // namespace kw::sdl
