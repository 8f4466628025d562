// PNG pictures without compression: the pixels go into stored deflate blocks,
// which every PNG reader takes. Colour-key pixels become fully transparent.
#pragma once
#include <cstdint>
#include <string>

#include "data_pack/canvas.h"

namespace kwpack {

inline uint32_t crc32_of(const std::string& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put_be32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// One chunk: length, type, data, and the CRC over type and data.
inline void put_chunk(std::string& out, const char type[5], const std::string& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    const size_t from = out.size();
    out += std::string(type, 4) + data;
    put_be32(out, crc32_of(out, from));
}

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
inline std::string zlib_stored(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);  // the last block says so
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, (b << 16) | a);
    return z;
}

inline std::string png_bytes(const Image& img) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, static_cast<uint32_t>(img.w));
    put_be32(header, static_cast<uint32_t>(img.h));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    put_chunk(out, "IHDR", header);
    std::string raw;
    raw.reserve(static_cast<size_t>(img.h) * (1 + 4 * static_cast<size_t>(img.w)));
    for (int y = 0; y < img.h; ++y) {
        raw += '\0';  // no filter on this row
        for (int x = 0; x < img.w; ++x) {
            const Rgb c = img.at(x, y);
            const bool clear = c == key;
            raw += static_cast<char>(clear ? 0 : c.r);
            raw += static_cast<char>(clear ? 0 : c.g);
            raw += static_cast<char>(clear ? 0 : c.b);
            raw += static_cast<char>(clear ? 0 : 255);
        }
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", "");
    return out;
}

}  // namespace kwpack
