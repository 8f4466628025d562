// The wave path search on the map grid's path_mark layer.
#pragma once
#include <cstdint>
#include <vector>

namespace kw {

struct MapGrid;

struct PathSearch {
    int32_t wave_top = -1;
    int32_t next_step_x = 0;
    int32_t next_step_y = 0;
    std::vector<int32_t> frontier;  // scratch of the breadth-first spread, reused
};

enum PathResult : int32_t { path_unreachable = 0, path_step = 1, path_arrived = 2 };

// Spreads the wave from the source until it reaches the stop tile; 0 when the
// source is blocked.
int32_t spread_wave(MapGrid& grid, PathSearch& search, int32_t source_x, int32_t source_y, int32_t stop_x,
                    int32_t stop_y);
// The next tile from (from_x, from_y) towards (to_x, to_y).
int32_t next_path_step(MapGrid& grid, PathSearch& search, int32_t from_x, int32_t from_y, int32_t to_x,
                       int32_t to_y);

}  // namespace kw
