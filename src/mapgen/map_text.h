// The canonical text of a map: three digits a cell (a minus sign and two
// digits for a negative value), CR LF after every row. The map loader reads
// it back to the same cells as long as the map is not much taller than wide
// (see map_text_reads_back).
#pragma once
#include <cstdint>
#include <string>

namespace kw {

inline constexpr int32_t map_cell_chars = 3;

// The loader takes the row count from the file size, line ends included:
// H rows of 3 W characters and CR LF read back as H rows exactly when
// 2 H < 3 W.
inline bool map_text_reads_back(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && 2 * height < 3 * width;
}

// cell(x, y) for x in 1..width, y in 1..height; values outside -99..999
// cannot be written in three characters and are written as 000.
template <class Cell>
std::string canonical_map_text(int32_t width, int32_t height, Cell cell) {
    std::string out;
    if (width <= 0 || height <= 0) return out;
    out.resize(static_cast<size_t>(height) * (static_cast<size_t>(width) * map_cell_chars + 2));
    char* p = out.data();
    for (int32_t y = 1; y <= height; ++y) {
        for (int32_t x = 1; x <= width; ++x) {
            int32_t v = cell(x, y);
            if (v < -99 || v > 999) v = 0;
            const int32_t a = v < 0 ? -v : v;
            *p++ = v < 0 ? '-' : static_cast<char>('0' + a / 100);
            *p++ = static_cast<char>('0' + a / 10 % 10);
            *p++ = static_cast<char>('0' + a % 10);
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    return out;
}

}  // namespace kw
