// The map file read the slow, literal way: the first line for the width, the
// file size for the rows, then line after line with FileReader::read_line and
// each cell's three characters by a plain decimal reader. Tests hold the
// loader's in-place, banded parse against it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "world/map_file.h"

namespace kw::test {

struct ReferenceMap {
    bool loaded = false;
    int32_t width = 0, height = 0;
    std::vector<int32_t> tiles;  // (width + 1) x (height + 1), row-major, column 0 and row 0 zero
    int32_t tile(int32_t x, int32_t y) const {
        return tiles[static_cast<size_t>(y) * static_cast<size_t>(width + 1) + static_cast<size_t>(x)];
    }
};

inline int32_t reference_cell(const std::string& line, size_t first) {
    std::string text = first < line.size() ? line.substr(first, 3) : std::string();
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int32_t sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
    int32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
    return sign * value;
}

inline ReferenceMap reference_map(const std::string& bytes) {
    ReferenceMap m;
    FileReader file(bytes);
    std::string line = file.read_line();
    const int64_t w = static_cast<int64_t>(line.size()) / 3;
    if (w == 0) return m;
    const int64_t h = file.file_length() / (3 * w);
    if (w * h > max_map_cells) return m;
    m.loaded = true;
    m.width = static_cast<int32_t>(w);
    m.height = static_cast<int32_t>(h);
    m.tiles.assign(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1), 0);
    for (int32_t y = 1; y <= m.height; ++y) {
        if (y > 1) line = file.read_line();
        for (int32_t x = 1; x <= m.width; ++x)
            m.tiles[static_cast<size_t>(y) * static_cast<size_t>(w + 1) + static_cast<size_t>(x)] =
                reference_cell(line, 3 * static_cast<size_t>(x - 1));
    }
    return m;
}

}  // namespace kw::test
