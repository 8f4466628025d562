// Breadth-first walking distances over a map's blocked layer, four
// neighbours a step: what the path search's answers are held against.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "world/tiles.h"

namespace kw::test {

struct WalkDistances {
    const MapGrid* grid = nullptr;
    std::vector<int32_t> steps;                          // by cell number; -1 where the start cannot be reached
    std::vector<std::pair<int32_t, int32_t>> reached;   // in the order found, the start first

    int32_t at(int32_t x, int32_t y) const { return steps[static_cast<size_t>(grid->cell_number(x, y))]; }
};

// From tile (x, y), which must be on the map; a blocked start reaches itself only.
inline WalkDistances walk_distances(const MapGrid& grid, int32_t x, int32_t y) {
    WalkDistances d;
    d.grid = &grid;
    d.steps.assign(grid.cell_count(), -1);
    auto cell = [&](int32_t cx, int32_t cy) -> int32_t& { return d.steps[static_cast<size_t>(grid.cell_number(cx, cy))]; };
    cell(x, y) = 0;
    d.reached.emplace_back(x, y);
    for (size_t i = 0; i < d.reached.size(); ++i) {
        const auto [cx, cy] = d.reached[i];
        const std::pair<int32_t, int32_t> next[] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto& [nx, ny] : next) {
            if (!grid.in_map(nx, ny) || grid.blocked(nx, ny) != 0 || cell(nx, ny) != -1) continue;
            cell(nx, ny) = cell(cx, cy) + 1;
            d.reached.emplace_back(nx, ny);
        }
    }
    return d;
}

}  // namespace kw::test
