// The wave path search on the map grid's path_mark layer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw {

struct MapGrid;

struct PathSearch {
    int32_t wave_top = -1;
    int32_t next_step_x = 0;
    int32_t next_step_y = 0;
    // Scratch of the breadth-first spread, reused from wave to wave: the
    // reached map cells (grid cell numbers) in the order they were marked,
    // the first frontier_size entries of a list sized to the map.
    std::vector<int32_t> frontier;
    size_t frontier_size = 0;
    // Map cells whose `blocked` changed through set_blocked since the last
    // reset of the layer; the next wave resets them along with `frontier`.
    std::vector<int32_t> changed;
    // The grid the layer was last reset for; a different grid or generation
    // needs a reset of the whole map.
    const MapGrid* layer_grid = nullptr;
    uint32_t layer_generation = 0;
    // One byte per grid cell plus a row below the map, indexed like the
    // grid: nonzero where the wave may not enter (row 0, column 0, the row
    // below, blocked cells and, during a wave, cells already reached). The
    // extra row and column 0 on either side of every row stand for the map's
    // edges, so the neighbour tests need no bounds checks.
    std::vector<uint8_t> closed;
};

enum PathResult : int32_t { path_unreachable = 0, path_step = 1, path_arrived = 2 };

// Spreads the wave from the source until it reaches the stop tile; 0 when the
// source is blocked.
int32_t spread_wave(MapGrid& grid, PathSearch& search, int32_t source_x, int32_t source_y, int32_t stop_x,
                    int32_t stop_y);
// The next tile from (from_x, from_y) towards (to_x, to_y).
int32_t next_path_step(MapGrid& grid, PathSearch& search, int32_t from_x, int32_t from_y, int32_t to_x,
                       int32_t to_y);

// Writes a cell's `blocked` value. The wave resets only the cells it touched
// last time, so every change of `blocked` on a map that is not freshly reset
// must go through here (or through the convenience below); the layer then
// stays exactly what a full reset would give. Cells outside 0..W x 0..H are
// ignored.
void set_blocked(MapGrid& grid, PathSearch& search, int32_t x, int32_t y, int32_t value);
inline void mark_blocked(MapGrid& grid, PathSearch& search, int32_t x, int32_t y) {
    set_blocked(grid, search, x, y, 1);
}
// For writers of many `blocked` cells at once: the next wave resets the
// whole map.
inline void forget_wave_layer(PathSearch& search) { search.layer_grid = nullptr; }

}  // namespace kw
