// The names printed on the keys of a US keyboard, by the engine's scan codes:
// what a backend without a keyboard layout answers for key_name.
#include <string>

#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace kw {

std::string us_key_name(int32_t code) {
    // Set-1 rows of the main block, scan code 2 onwards.
    static constexpr const char* main_block[] = {
        "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",            // 2..15
        "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Return", "Left Ctrl",          // 16..29
        "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "Left Shift", "\\",             // 30..43
        "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Right Shift", "Keypad *", "Left Alt",    // 44..56
        "Space"};                                                                                     // 57
    if (code == 1) return "Escape";
    if (code >= 2 && code < 2 + static_cast<int32_t>(std::size(main_block))) return main_block[code - 2];
    switch (code) {
        case 74: return "Keypad -";
        case 78: return "Keypad +";
        case 0x9C: return "Keypad Enter";
        case 0x9D: return "Right Ctrl";
        default: return "";
    }
}

std::string Platform::key_name(int32_t code) {
    // A name the code page cannot show is given as the US keyboard names the key.
    if (auto name = utf8_to_cp1252(backend_.key_name(code)); name && !name->empty()) return *name;
    return us_key_name(code);
}

}  // namespace kw
