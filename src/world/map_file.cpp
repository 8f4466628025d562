// The map text file: three characters a cell, one line a row; the map's
// extent on screen and the blocked layer. Loading paints the minimap picture
// (see minimap.cpp).
#include "world/map_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/config.h"
#include "base/numbers.h"
#include "platform/platform.h"
#include "platform/workers.h"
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

// The end of the line that starts at p: the first CR, LF or NUL, or limit.
const char* line_end(const char* p, const char* const limit) {
    // Eight bytes at a time while none of them ends the line: a word holds a
    // byte b exactly when (w ^ b * ones) has a zero byte.
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto has_zero = [](uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    while (limit - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (has_zero(w) || has_zero(w ^ (ones * '\n')) || has_zero(w ^ (ones * '\r'))) break;
        p += 8;
    }
    while (p != limit && *p != '\n' && *p != '\r' && *p != '\0') ++p;
    return p;
}

// Where the next line starts after a line ending at `end`: a CR takes a
// following LF into its line end.
const char* next_line(const char* end, const char* const limit) {
    if (end == limit) return end;
    if (*end == '\r' && limit - end >= 2 && end[1] == '\n') return end + 2;
    return end + 1;
}

// One row of w cells from the line that starts at `line` (the file ends at
// limit) into cells[0 .. w-1]; cells beyond the line's end are 0. Returns
// the line's end.
// Eight bytes that are all decimal digits: each has the high nibble 3, and
// adding 6 does not carry out of its low nibble.
bool all_digits(uint64_t w) {
    constexpr uint64_t highs = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
    return (w & highs) == threes && ((w + 0x0606060606060606ull) & highs) == threes;
}

// The first n cells from p read as canonical three digits into cells; true
// when all of them were (else the values written are not all of them right).
bool canonical_cells(const char* const p, int64_t n, int32_t* const cells) {
    const auto* const b = reinterpret_cast<const unsigned char*>(p);
    constexpr int32_t zeros = 111 * '0';
    int64_t x = 0;
    // Eight cells at a time: their 24 bytes checked as three words.
    for (; x + 8 <= n; x += 8) {
        uint64_t w[3];
        std::memcpy(w, b + 3 * x, sizeof w);
        if (!all_digits(w[0]) || !all_digits(w[1]) || !all_digits(w[2])) return false;
        for (int64_t i = 3 * x; i < 3 * x + 24; i += 3) cells[i / 3] = b[i] * 100 + b[i + 1] * 10 + b[i + 2] - zeros;
    }
    for (; x < n; ++x) {
        const unsigned d0 = b[3 * x] - '0', d1 = b[3 * x + 1] - '0', d2 = b[3 * x + 2] - '0';
        if (d0 > 9 || d1 > 9 || d2 > 9) return false;
        cells[x] = static_cast<int32_t>(d0 * 100 + d1 * 10 + d2);
    }
    return true;
}

const char* parse_row(const char* p, const char* const limit, int64_t w, int32_t* const cells) {
    int64_t x = 0;
    // The canonical three digits while they last: digits also tell that the
    // line has not ended yet. Most rows hold nothing else.
    const int64_t whole = std::min<int64_t>(w, (limit - p) / cell_chars);
    if (canonical_cells(p, whole, cells)) {
        x = whole;
        p += whole * cell_chars;
    }
    for (; x < w && limit - p >= cell_chars; ++x, p += cell_chars) {
        const unsigned d0 = static_cast<unsigned char>(p[0]) - '0', d1 = static_cast<unsigned char>(p[1]) - '0',
                       d2 = static_cast<unsigned char>(p[2]) - '0';
        if (d0 > 9 || d1 > 9 || d2 > 9) break;
        cells[x] = static_cast<int32_t>(d0 * 100 + d1 * 10 + d2);
    }
    // The rest of the line by the general reader, a cell cut by the line's
    // end holding what is there.
    const char* const end = line_end(p, limit);
    for (; x < w && p < end; ++x) {
        const size_t length = std::min<size_t>(cell_chars, static_cast<size_t>(end - p));
        cells[x] = parse_cell(p, length);
        p += length;
    }
    for (; x < w; ++x) cells[x] = 0;
    return end;
}

std::array<int32_t, 4> blocked_of_kinds(const TileSet& tiles) {
    const auto& kinds = tiles.tile_types;
    return {kinds[0].passable ? 0 : 1, kinds[1].passable ? 0 : 1, kinds[2].passable ? 0 : 1,
            kinds[3].passable ? 0 : 1};
}

// The map's text and the grid it fills.
struct MapText {
    MapGrid& grid;
    std::array<int32_t, 4> blocked;
    const char* first;  // the file's first byte
    const char* limit;  // one past its last
};

// Rows first_row .. last_row from the line that starts at `line`, each
// further row from the next line (empty once the file is exhausted).
// Returns where the line after last_row starts.
const char* parse_rows(const MapText& t, int32_t first_row, int32_t last_row, const char* line) {
    const int64_t w = t.grid.width;
    for (int32_t y = first_row; y <= last_row; ++y) {
        const char* end = line;
        t.grid.fill_row(y, t.blocked, [&](int32_t* tiles) { end = parse_row(line, t.limit, w, tiles + 1); });
        line = next_line(end, t.limit);
    }
    return line;
}

// Files from this size on are parsed on the worker threads, a band of rows
// each, at least this many bytes a band.
constexpr size_t band_bytes = size_t{2} << 20;

// Every row of the grid. The file may be cut into bands of rows parsed at the
// same time; a band's first line is guessed to start where it would if every
// line were as long as the first. Once all are done, each guess is checked
// against where the band before it really ended, in file order; from the
// first wrong guess on, the rows are parsed again one after the other. The
// grid is therefore the same as one parse from the top would make, whatever
// the lines and however many threads there are.
void parse_map(const MapText& t, const char* second_line, int32_t bands) {
    const int32_t h = t.grid.height;
    const size_t size = static_cast<size_t>(t.limit - t.first);
    bands = std::min(bands, h);
    if (bands <= 1) {
        parse_rows(t, 1, h, t.first);
        return;
    }
    struct Band {
        int32_t first_row = 0, last_row = 0;
        const char* start = nullptr;  // the guess
        const char* next = nullptr;   // where the line after the band starts
    };
    std::vector<Band> band(static_cast<size_t>(bands));
    const auto stride = static_cast<uint64_t>(second_line - t.first);
    for (int32_t k = 0; k < bands; ++k) {
        Band& b = band[static_cast<size_t>(k)];
        b.first_row = static_cast<int32_t>(int64_t{h} * k / bands) + 1;
        b.last_row = static_cast<int32_t>(int64_t{h} * (k + 1) / bands);
        const uint64_t offset = static_cast<uint64_t>(b.first_row - 1) * stride;
        b.start = t.first + static_cast<size_t>(std::min<uint64_t>(offset, size));
    }
    run_tasks(bands, [&](int32_t k) {
        Band& b = band[static_cast<size_t>(k)];
        b.next = parse_rows(t, b.first_row, b.last_row, b.start);
    });
    for (size_t k = 1; k < band.size(); ++k) {
        if (band[k].start == band[k - 1].next) continue;
        parse_rows(t, band[k].first_row, h, band[k - 1].next);
        return;
    }
}

}  // namespace

int32_t load_map(WorldLayer& game, const std::string& path) {
    // Read in one piece and parsed in place. A file longer than the largest
    // map's rows could be is refused by the cell count anyway.
    const auto file = game.platform.files().read_file_block(path, max_map_file_bytes);
    if (!file) return 0;
    const std::string_view bytes = file->bytes();
    const int32_t bands = static_cast<int32_t>(
        std::min<int64_t>(worker_threads(), static_cast<int64_t>(bytes.size() / band_bytes)));
    return read_map_text(game, bytes, bands);
}

int32_t read_map_text(WorldLayer& game, std::string_view bytes, int32_t bands) {
    const char* const first = bytes.data();
    const char* const limit = first + bytes.size();
    const char* const end = line_end(first, limit);
    const int64_t w = static_cast<int64_t>(end - first) / cell_chars;
    if (w == 0) return 0;
    // The row count comes from the file size, line ends included: a tall map
    // gets extra grass rows.
    const int64_t h = static_cast<int64_t>(bytes.size()) / (cell_chars * w);
    if (w * h > max_map_cells) return 0;

    // Nothing can fail from here on: the old map is replaced. Each row's
    // blocked cells are derived while its tiles are fresh in the cache.
    MapGrid& grid = game.map_grid;
    grid.reset_unfilled(static_cast<int32_t>(w), static_cast<int32_t>(h));
    parse_map({grid, blocked_of_kinds(game.tiles), first, limit}, next_line(end, limit), bands);

    derive_map_extent(game);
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

void derive_blocked_layer(WorldLayer& game) { game.map_grid.derive_blocked(blocked_of_kinds(game.tiles)); }

}  // namespace kw
