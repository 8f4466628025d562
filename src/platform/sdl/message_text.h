// Message texts for the desktop: Windows-1252 with "\r" line breaks in,
// UTF-8 with "\n" line breaks out.
#pragma once
#include <cstdint>
#include <string>

#include "platform/text_encoding.h"

namespace kw::sdl {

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
        } else {
            // The bytes the code page leaves undefined show as the replacement character.
            const uint32_t cp = cp1252_code_point(b);
            append_utf8(out, cp >= 0x80 && cp < 0xA0 ? 0xFFFD : cp);
        }
    }
    return out;
}

// The line written to standard error for every box: "title: text".
inline std::string message_log_line(const std::string& title, const std::string& text) {
    return message_to_utf8(title) + ": " + message_to_utf8(text) + "\n";
}

}  // namespace kw::sdl
