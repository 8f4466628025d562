// Random maps: grass with villages, tree groves and high-rise blocks in
// clusters, kept open around the start tiles and joined into one walkable
// area. The default data pack's start map and the editor's Generate button
// both come from here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/config.h"

namespace kw {

enum GeneratedCell : int32_t { cell_grass = 0, cell_house = 1, cell_tree = 2, cell_highrise = 3 };

struct GeneratedMap {
    int32_t width = 0, height = 0;
    std::vector<int32_t> cells;  // row-major, (x, y) from 1

    GeneratedMap(int32_t w, int32_t h)
        : width(w), height(h), cells(static_cast<size_t>(w) * static_cast<size_t>(h), cell_grass) {}
    bool on_map(int32_t x, int32_t y) const { return x >= 1 && y >= 1 && x <= width && y <= height; }
    size_t index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y - 1) * static_cast<size_t>(width) + static_cast<size_t>(x - 1);
    }
    int32_t& at(int32_t x, int32_t y) { return cells[index(x, y)]; }
    int32_t at(int32_t x, int32_t y) const { return cells[index(x, y)]; }
};

struct MapTile {
    int32_t x, y;
};
// The start tiles (base/config.h) and the tiles up to start_clearance + 1
// around them stay grass.
inline constexpr int32_t start_clearance = 2;
// The start tile every grass tile is joined to: (9, 9), amid the other two.
inline constexpr StartTile joined_start = start_tiles[2];
// The smallest map that holds every start tile.
inline constexpr int32_t smallest_generated_side = 10;

// A map of width x height (each at least smallest_generated_side) from a
// seed: the same seed and size give the same map.
GeneratedMap generate_map(int32_t width, int32_t height, uint64_t seed);
// The default pack's start map: 100 x 100 with its fixed mix of clusters.
GeneratedMap default_start_map();

// Marks every grass cell reachable from (sx, sy) in four-neighbour steps with
// `id` in region (one entry a cell, row-major); answers how many it marked.
int32_t flood_grass(const GeneratedMap& m, std::vector<int32_t>& region, int32_t sx, int32_t sy, int32_t id);
// Opens every grass pocket walled off from the start: the shortest run of
// cells from the pocket to the main area is cleared to grass.
void join_pockets(GeneratedMap& m);

// The map's canonical text (three digits a cell, CR LF).
std::string map_text(const GeneratedMap& m);

}  // namespace kw
