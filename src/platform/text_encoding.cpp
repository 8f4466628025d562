#include "platform/text_encoding.h"

namespace kw {

namespace {

// Unicode for the bytes 0x80..0x9F; above them Windows-1252 is Latin-1.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

uint32_t cp1252_code_point(uint8_t byte) { return byte >= 0x80 && byte <= 0x9F ? cp1252_high[byte - 0x80] : byte; }

void append_utf8(std::string& out, uint32_t cp) {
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

std::string cp1252_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) append_utf8(out, cp1252_code_point(c));
    return out;
}

namespace {

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int cp1252_byte(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int b = 0x80; b <= 0x9F; ++b)
        if (cp1252_code_point(static_cast<uint8_t>(b)) == cp) return b;
    return -1;
}

}  // namespace

// Decodes strict UTF-8 into Windows-1252; nothing when the bytes are not
// UTF-8 or hold a character the code page lacks.
std::optional<std::string> utf8_to_cp1252(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<uint8_t>(s[i]);
        uint32_t cp = 0;
        size_t n = 0;
        if (b0 < 0x80) {
            cp = b0;
            n = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1Fu;
            n = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0Fu;
            n = 3;
        } else {
            return std::nullopt;  // four-byte characters are all beyond the code page
        }
        if (i + n > s.size()) return std::nullopt;
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<uint8_t>(s[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // Overlong forms are no UTF-8.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800)) return std::nullopt;
        const int byte = cp1252_byte(cp);
        if (byte < 0) return std::nullopt;
        out += static_cast<char>(byte);
        i += n;
    }
    return out;
}

}  // namespace kw
