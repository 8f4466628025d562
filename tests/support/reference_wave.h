// The wave path search done the slow, literal way: a reset of the whole map,
// then one row-major rescan of the map per level. Tests and the benchmark
// hold the engine's breadth-first search against it.
#pragma once
#include <cstdint>

#include "base/numbers.h"
#include "world/tiles.h"

namespace kw::test {

// State kept between calls. A wave_top of -1 means not yet worked out; the first search sets it
// from its grid's size and later searches reuse it, even on a grid of another size.
struct ReferenceSearch {
    int32_t wave_top = -1;
    int32_t next_step_x = 0;
    int32_t next_step_y = 0;
};

// Marks each tile the wave reaches with wave_top minus its steps from the source. Answers 0 when
// the source is off the map or blocked, else 1, even when the stop tile was never reached.
inline int32_t reference_spread_wave(MapGrid& grid, ReferenceSearch& search, int32_t source_x, int32_t source_y,
                                     int32_t stop_x, int32_t stop_y) {
    const int32_t w = grid.width, h = grid.height;
    // Old marks must go first: open tiles start at 0, blocked ones at -1.
    for (int32_t y = 1; y <= h; ++y)
        for (int32_t x = 1; x <= w; ++x)
            grid.set_path_mark(x, y, grid.at(x, y, layer_blocked) == 0 ? 0 : -1);
    // On a 20 x 20 map the top is 264, so a tile three steps from the source gets 261.
    if (search.wave_top == -1)
        search.wave_top = round_half_even(static_cast<double>(static_cast<int64_t>(w) * h) *
                                          static_cast<double>(0.66f));
    if (source_x < 0 || source_x > w || source_y < 0 || source_y > h) return 0;
    if (grid.at(source_x, source_y, layer_blocked) != 0) return 0;
    grid.set_path_mark(source_x, source_y, search.wave_top);
    // One full scan per level. Tiles marked during a scan hold level - 1, so they wait for the
    // next scan and the wave grows one step at a time.
    for (int32_t level = search.wave_top; level >= 0; --level) {
        int32_t changes = 0;
        for (int32_t y = 1; y <= h; ++y) {
            for (int32_t x = 1; x <= w; ++x) {
                if (grid.at(x, y, layer_path_mark) != level) continue;
                const int32_t nx[4] = {x - 1, x + 1, x, x};
                const int32_t ny[4] = {y, y, y - 1, y + 1};
                for (int32_t i = 0; i < 4; ++i) {
                    if (nx[i] < 1 || nx[i] > w || ny[i] < 1 || ny[i] > h) continue;
                    if (grid.at(nx[i], ny[i], layer_blocked) != 0) continue;
                    // Only a lower mark is raised, so a tile keeps the mark of its shortest way.
                    if (grid.at(nx[i], ny[i], layer_path_mark) < level - 1) {
                        grid.set_path_mark(nx[i], ny[i], level - 1);
                        ++changes;
                    }
                }
                // Tested after the tile's own neighbours are marked; the rest of this level stays
                // unspread.
                if (x == stop_x && y == stop_y) return 1;
            }
        }
        // A scan that raised nothing leaves no tile for the next level.
        if (changes == 0) break;
    }
    return 1;
}

// Answers 2 when already there, 1 when next_step holds a neighbour to walk to, and 0 when there is
// no step, with next_step left on the start.
inline int32_t reference_next_path_step(MapGrid& grid, ReferenceSearch& search, int32_t from_x, int32_t from_y,
                                        int32_t to_x, int32_t to_y) {
    search.next_step_x = from_x;
    search.next_step_y = from_y;
    if (from_x == to_x && from_y == to_y) return 2;
    // The wave runs backwards, from the target to the start, so marks rise towards the target and
    // the next step is simply the highest neighbour.
    if (reference_spread_wave(grid, search, to_x, to_y, from_x, from_y) != 1) {
        search.next_step_x = from_x;
        search.next_step_y = from_y;
        return 0;
    }
    if (from_x < 0 || from_x > grid.width || from_y < 0 || from_y > grid.height) return 0;
    // Off the map counts as -1, like a wall.
    auto mark = [&](int32_t x, int32_t y) {
        return grid.in_map(x, y) ? grid.at(x, y, layer_path_mark) : -1;
    };
    // An open start the wave missed holds 0 and no neighbour exceeds it, so there is no step. A
    // blocked start holds -1, so any open neighbour beats it.
    const int32_t v = grid.at(from_x, from_y, layer_path_mark);
    const int32_t left = mark(from_x - 1, from_y), right = mark(from_x + 1, from_y);
    const int32_t up = mark(from_x, from_y - 1), down = mark(from_x, from_y + 1);
    if (left > v || right > v || up > v || down > v) {
        // Ties go left, right, up, down: with left and up both at 262, the step is left.
        if (left >= right && left >= up && left >= down) {
            search.next_step_x = from_x - 1;
        } else if (right >= left && right >= up && right >= down) {
            search.next_step_x = from_x + 1;
        } else if (up >= left && up >= right && up >= down) {
            search.next_step_y = from_y - 1;
        } else {
            search.next_step_y = from_y + 1;
        }
    }
    return search.next_step_x == from_x && search.next_step_y == from_y ? 0 : 1;
}

}  // namespace kw::test
