// The map text file and the map extents.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

struct WorldLayer;

// Largest map the loader accepts, in cells; a bigger one is refused like an
// unreadable file.
inline constexpr int64_t max_map_cells = 16 * 1024 * 1024;
// A file this long holds more rows than any accepted map: rows = length / (3 W)
// and W x rows is at most max_map_cells, so length < 3 (max_map_cells + W).
inline constexpr size_t max_map_file_bytes = 6 * static_cast<size_t>(max_map_cells) + 16;

struct MapExtent {
    int32_t map_pixel_half_width = 0;
    int32_t map_pixel_height = 0;
    float minimap_cell_width = 0.0f;
    float minimap_cell_height = 0.0f;
};

// 1 when the map was loaded, 0 when not (then nothing has changed).
int32_t load_map(WorldLayer& game, const std::string& path);
// load_map on a map file's bytes, its rows parsed in that many bands at the
// same time (one thread a band); the grid is the same for any count.
int32_t read_map_text(WorldLayer& game, std::string_view bytes, int32_t bands);
// The map's extent on screen, from the grid's row count.
void derive_map_extent(WorldLayer& game);
void derive_blocked_layer(WorldLayer& game);
// Value of a cell's text: leading blanks, optional sign, digits; none gives 0.
int32_t parse_cell(const std::string& line, size_t first, size_t count);
int32_t parse_cell(const char* text, size_t length);

}  // namespace kw
