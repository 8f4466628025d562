// The map text file: three characters a cell, one line a row; the map's
// extent on screen and the blocked layer. Loading paints the minimap picture
// (see minimap.cpp).
#include "world/map_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "base/config.h"
#include "base/numbers.h"
#include "world/minimap.h"
#include "world/world_layer.h"

namespace kw {

namespace {

constexpr int32_t cell_chars = 3;

}  // namespace

int32_t parse_cell(const char* text, size_t length) {
    // The canonical three digits, most cells of every real map.
    if (length == 3 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9' && text[2] >= '0' &&
        text[2] <= '9')
        return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    size_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int32_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = wrap_add(wrap_mul(value, 10), text[i] - '0');
    return negative ? wrap_mul(value, -1) : value;
}

int32_t parse_cell(const std::string& line, size_t first, size_t count) {
    // A cell beyond the end of its line holds whatever text is there, maybe none.
    if (first >= line.size()) return 0;
    return parse_cell(line.data() + first, std::min(line.size() - first, count));
}

namespace {

// The end of the line that starts at `from`: the first CR, LF or NUL, or the
// end of the bytes.
size_t line_end(const std::string& bytes, size_t from) {
    const char* p = bytes.data() + from;
    const char* const end = bytes.data() + bytes.size();
    // Eight bytes at a time while none of them ends the line: a word holds a
    // byte b exactly when (w ^ b * ones) has a zero byte.
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto has_zero = [](uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (has_zero(w) || has_zero(w ^ (ones * '\n')) || has_zero(w ^ (ones * '\r'))) break;
        p += 8;
    }
    while (p != end && *p != '\n' && *p != '\r' && *p != '\0') ++p;
    return static_cast<size_t>(p - bytes.data());
}

// Where the next line starts after a line ending at `end`: a CR takes a
// following LF into its line end.
size_t next_line(const std::string& bytes, size_t end) {
    if (end >= bytes.size()) return end;
    if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') return end + 2;
    return end + 1;
}

}  // namespace

int32_t load_map(WorldLayer& game, const std::string& path) {
    // Read in one piece and parsed in place. A file longer than the largest
    // map's rows could be is refused by the cell count anyway.
    auto file = game.platform.open_file_read(path, max_map_file_bytes);
    if (!file) return 0;
    const std::string& bytes = file->bytes();

    size_t start = 0;
    size_t end = line_end(bytes, start);
    const int64_t w = static_cast<int64_t>(end - start) / cell_chars;
    if (w == 0) return 0;
    // The row count comes from the file size, line ends included: a tall map
    // gets extra grass rows.
    const int64_t h = file->file_length() / (cell_chars * w);
    if (w * h > max_map_cells) return 0;

    // Nothing can fail from here on: the old map is replaced.
    MapGrid& grid = game.map_grid;
    grid.reset(static_cast<int32_t>(w), static_cast<int32_t>(h));
    const std::span<int32_t> tiles = grid.tile_cells();
    for (int32_t y = 1; y <= grid.height; ++y) {
        if (y > 1) {
            // Empty once the file is exhausted.
            start = next_line(bytes, end);
            end = line_end(bytes, start);
        }
        const char* const line = bytes.data() + start;
        const size_t length = end - start;
        int32_t* const row = tiles.data() + static_cast<size_t>(grid.cell_number(1, y));
        // Whole cells of the canonical three digits first, the rest (and any
        // cell cut by the line's end) by the general reader.
        const int32_t whole = static_cast<int32_t>(std::min<size_t>(length / cell_chars, static_cast<size_t>(grid.width)));
        for (int32_t x = 0; x < whole; ++x) {
            const char* c = line + static_cast<size_t>(x) * cell_chars;
            const unsigned d0 = static_cast<unsigned char>(c[0]) - '0', d1 = static_cast<unsigned char>(c[1]) - '0',
                           d2 = static_cast<unsigned char>(c[2]) - '0';
            const int32_t value = (d0 | d1 | d2) < 10 ? static_cast<int32_t>(d0 * 100 + d1 * 10 + d2)
                                                      : parse_cell(c, cell_chars);
            row[x] = value;
        }
        if (whole < grid.width && static_cast<size_t>(whole) * cell_chars < length) {
            const size_t first = static_cast<size_t>(whole) * cell_chars;
            row[whole] = parse_cell(line + first, length - first);
        }
    }

    derive_map_extent(game);
    derive_blocked_layer(game);
    file.reset();
    build_minimap_image(game);
    return 1;
}

void derive_map_extent(WorldLayer& game) {
    // Both extents follow the row count alone.
    const TileSet& tiles = game.tiles;
    MapExtent& extent = game.extent;
    const int32_t diagonal = round_half_even(static_cast<float>(game.map_grid.height) * tiles.tile_edge);
    extent.map_pixel_half_width =
        round_half_even(static_cast<float>(diagonal) / std::sqrt(tiles.tile_aspect_squared + 1.0f));
    extent.map_pixel_height =
        round_half_even(2.0f * static_cast<float>(extent.map_pixel_half_width) * tiles.tile_aspect);
}

void derive_blocked_layer(WorldLayer& game) {
    const auto& kinds = game.tiles.tile_types;
    game.map_grid.derive_blocked({kinds[0].passable ? 0 : 1, kinds[1].passable ? 0 : 1, kinds[2].passable ? 0 : 1,
                                  kinds[3].passable ? 0 : 1});
}

}  // namespace kw
