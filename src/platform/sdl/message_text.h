// Message texts for the desktop: Windows-1252 with "\r" line breaks in,
// UTF-8 with "\n" line breaks out.
#pragma once
#include <cstdint>
#include <string>

namespace kw::sdl {

// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves a
// byte undefined (shown as the replacement character).
inline constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

inline void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// "\r" (and "\r\n") become "\n"; NUL bytes, which would cut a C string
// short, are left out.
inline std::string message_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (b == 0) {
            continue;
        } else if (b >= 0x80 && b < 0xA0) {
            const uint16_t cp = cp1252_high[b - 0x80];
            append_utf8(out, cp != 0 ? cp : 0xFFFD);
        } else {
            append_utf8(out, b);  // the rest of Windows-1252 is Latin-1
        }
    }
    return out;
}

// The line written to standard error for every box: "title: text".
inline std::string message_log_line(const std::string& title, const std::string& text) {
    return message_to_utf8(title) + ": " + message_to_utf8(text) + "\n";
}

}  // namespace kw::sdl
