// Scan codes (the engine's key numbers) of the page's key names
// (KeyboardEvent.code); 0 for a key the engine has no number for.
#pragma once
#include <cstdint>
#include <cstring>

namespace kw::web {

// Turns a key name into its number in stages: exact names from a table first, then the patterns
// for letters, digits and F1 to F10, and 0 when nothing fits. The name must be a NUL-terminated
// string, and each test reads a further character only once the ones before it have matched.
inline int32_t scan_code_of(const char* code) {
    struct Named {
        const char* name;
        int32_t code;
    };
    static constexpr Named named[] = {
        {"Escape", 1}, {"Minus", 12}, {"Equal", 13}, {"Backspace", 14}, {"Tab", 15}, {"BracketLeft", 26},
        {"BracketRight", 27}, {"Enter", 28}, {"ControlLeft", 29}, {"Semicolon", 39}, {"Quote", 40},
        {"Backquote", 41}, {"ShiftLeft", 42}, {"Backslash", 43}, {"Comma", 51}, {"Period", 52}, {"Slash", 53},
        {"ShiftRight", 54}, {"NumpadMultiply", 55}, {"AltLeft", 56}, {"Space", 57}, {"CapsLock", 58},
        {"F11", 87}, {"F12", 88}, {"NumpadEnter", 156}, {"ControlRight", 157}, {"AltRight", 184},
        {"Home", 199}, {"ArrowUp", 200}, {"PageUp", 201}, {"ArrowLeft", 203}, {"ArrowRight", 205},
        {"End", 207}, {"ArrowDown", 208}, {"PageDown", 209}, {"Insert", 210}, {"Delete", 211},
    };
    for (const Named& n : named)
        if (std::strcmp(code, n.name) == 0) return n.code;
    // Letters by their place on the keyboard's rows, digits, F1 to F10.
    static constexpr char letters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    // Runs parallel to letters: KeyA finds 'A' at index 10, which gives 30.
    static constexpr int32_t letter_codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                               33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    if (std::strncmp(code, "Key", 3) == 0 && code[3] && !code[4])
        for (int i = 0; i < 26; ++i)
            if (letters[i] == code[3]) return letter_codes[i];
    // Zero comes after nine in this numbering: Digit1 gives 2, Digit9 gives 10 and Digit0 gives
    // 11.
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6])
        return code[5] == '0' ? 11 : 1 + (code[5] - '0');
    // F1 gives 59 and F10 gives 68; F13 leaves n at 0 and falls through.
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        const int n = code[2] == 0 ? code[1] - '0' : (code[2] == '0' && !code[3] && code[1] == '1') ? 10 : 0;
        if (n >= 1 && n <= 10) return 58 + n;
    }
    return 0;
}

}  // namespace kw::web
