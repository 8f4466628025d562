// Tiny BMP writer for test fixtures: uncompressed bottom-up files with a
// BITMAPINFOHEADER, 24-bit or 8-bit paletted.
//
// Colours are given in the engine's notation 0x00BBGGRR (red in the low byte),
// the same notation read_pixel answers in, so a test can compare directly.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kw::test {

namespace bmp_detail {

inline void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// File header, info header and palette for a w x h picture of the given depth.
inline std::string headers(int32_t w, int32_t h, uint16_t bits, uint32_t palette_entries, uint32_t row_bytes) {
    const uint32_t offset = 14 + 40 + 4 * palette_entries;
    const uint32_t image = row_bytes * static_cast<uint32_t>(h);
    std::string s;
    s += "BM";
    put32(s, offset + image);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, static_cast<uint32_t>(w));
    put32(s, static_cast<uint32_t>(h));  // positive: bottom-up rows
    put16(s, 1);
    put16(s, bits);
    put32(s, 0);  // BI_RGB
    put32(s, image);
    put32(s, 2835);  // 72 dpi
    put32(s, 2835);
    put32(s, palette_entries);
    put32(s, 0);
    return s;
}

inline uint32_t row_bytes(int32_t w, int32_t bytes_per_pixel) {
    return (static_cast<uint32_t>(w) * static_cast<uint32_t>(bytes_per_pixel) + 3u) & ~3u;
}

}  // namespace bmp_detail

// 24-bit picture; pixel(x, y) gives the colour 0x00BBGGRR of column x, row y
// (row 0 at the top).
inline std::string bmp24(int32_t w, int32_t h, const std::function<int32_t(int32_t, int32_t)>& pixel) {
    const uint32_t stride = bmp_detail::row_bytes(w, 3);
    std::string s = bmp_detail::headers(w, h, 24, 0, stride);
    for (int32_t y = h - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = static_cast<uint32_t>(pixel(x, y));
            row.push_back(static_cast<char>((c >> 16) & 0xFF));  // blue
            row.push_back(static_cast<char>((c >> 8) & 0xFF));   // green
            row.push_back(static_cast<char>(c & 0xFF));          // red
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

// 24-bit picture of one colour.
inline std::string bmp24_solid(int32_t w, int32_t h, int32_t colour) {
    return bmp24(w, h, [colour](int32_t, int32_t) { return colour; });
}

// 8-bit paletted picture; palette holds colours 0x00BBGGRR (at most 256) and
// index(x, y) the palette entry of column x, row y (row 0 at the top).
inline std::string bmp8(int32_t w, int32_t h, const std::vector<int32_t>& palette,
                        const std::function<uint8_t(int32_t, int32_t)>& index) {
    const uint32_t stride = bmp_detail::row_bytes(w, 1);
    std::string s = bmp_detail::headers(w, h, 8, static_cast<uint32_t>(palette.size()), stride);
    for (int32_t c : palette) {
        const uint32_t u = static_cast<uint32_t>(c);
        s.push_back(static_cast<char>((u >> 16) & 0xFF));
        s.push_back(static_cast<char>((u >> 8) & 0xFF));
        s.push_back(static_cast<char>(u & 0xFF));
        s.push_back('\0');
    }
    for (int32_t y = h - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) row.push_back(static_cast<char>(index(x, y)));
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

}  // namespace kw::test
