// The wave path search: a wave of falling marks spreads from the target over
// the walkable cells of the grid's path_mark layer until it reaches the unit,
// which then steps onto its highest neighbour.
//
// The wave is spread breadth first, one level of equal marks after another,
// so a search costs the cells it reaches rather than one scan of the map per
// level. It leaves exactly the marks of a level-by-level row-major rescan of
// the map, including the partly spread last level: that scan stops right
// after the unit's tile has lowered its neighbours, so of the unit's level
// only the cells before it in row-major order have spread. The order inside a
// level changes nothing else, because every cell of a level gives its
// neighbours the same mark.
#include "path/wave.h"

#include "frame/numbers.h"
#include "world/tiles.h"

namespace kw {

namespace {

// The map fraction that bounds the wave's reach, as the 32-bit float it is
// stored in (0.6600000262). The product is taken in double so that a product
// ending in .5 before the float's excess rounds up.
constexpr float wave_reach = 0.66f;

int32_t first_wave_top(const MapGrid& grid) {
    const int64_t cells = static_cast<int64_t>(grid.width) * static_cast<int64_t>(grid.height);
    return round_half_even(static_cast<double>(cells) * static_cast<double>(wave_reach));
}

int32_t cell_number(const MapGrid& grid, int32_t x, int32_t y) { return y * (grid.width + 1) + x; }

int32_t& mark_of(MapGrid& grid, int32_t n) { return grid.cells[static_cast<size_t>(n) * 3 + layer_path_mark]; }
int32_t blocked_of(const MapGrid& grid, int32_t n) {
    return grid.cells[static_cast<size_t>(n) * 3 + layer_blocked];
}

void reset_cell(MapGrid& grid, int32_t n) { mark_of(grid, n) = blocked_of(grid, n) == 0 ? 0 : -1; }

bool layer_tracked(const MapGrid& grid, const PathSearch& search) {
    return search.layer_grid == &grid && search.layer_generation == grid.generation;
}

// Puts the layer back to 0 on walkable and -1 on blocked map cells, and the
// closed mask back to the walls. Only the cells of the last wave and those
// whose walkability changed since can differ from that, unless the grid is
// new to this search.
void reset_layer(MapGrid& grid, PathSearch& search) {
    if (layer_tracked(grid, search)) {
        int32_t* const cells = grid.cells.data();
        uint8_t* const closed = search.closed.data();
        const int32_t* const reached = search.frontier.data();
        for (size_t i = 0; i < search.frontier_size; ++i) {
            // Walkable when the wave reached it; if no longer, it is in
            // `changed` and put right below.
            const int32_t n = reached[i];
            cells[static_cast<size_t>(n) * 3 + layer_path_mark] = 0;
            closed[n] = 0;
        }
        for (int32_t n : search.changed) {
            reset_cell(grid, n);
            closed[n] = blocked_of(grid, n) != 0 ? 1 : 0;
        }
    } else {
        const size_t stride = static_cast<size_t>(grid.width) + 1;
        const size_t map_cells = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
        // Rows 0..H and one closed row below the map.
        search.closed.assign(stride * (static_cast<size_t>(grid.height) + 2), 1);
        for (int32_t y = 1; y <= grid.height; ++y)
            for (int32_t x = 1; x <= grid.width; ++x) {
                const int32_t n = cell_number(grid, x, y);
                reset_cell(grid, n);
                search.closed[static_cast<size_t>(n)] = blocked_of(grid, n) != 0 ? 1 : 0;
            }
        // Every map cell is reached at most once.
        if (search.frontier.size() != map_cells) {
            search.frontier.assign(map_cells, 0);
            search.frontier.shrink_to_fit();
        }
        search.layer_grid = &grid;
        search.layer_generation = grid.generation;
    }
    search.frontier_size = 0;
    search.changed.clear();
}

bool in_grid(const MapGrid& grid, int32_t x, int32_t y) {
    return x >= 0 && x <= grid.width && y >= 0 && y <= grid.height;
}

// Spreads the levels below the source, which is already marked and stored as
// the first reached cell; answers the number of reached cells.
//
// Each level is found first and marked after: finding is branch free (every
// neighbour is written to the list, and counted only when it was open), and
// marking is then a run of plain stores. Raw pointers throughout: a byte
// store into the mask may alias anything, which would otherwise make the
// compiler reload the vectors' pointers after every store.
size_t spread_levels(MapGrid& grid, PathSearch& search, int32_t top, int32_t stop) {
    const int32_t stride = grid.width + 1;
    int32_t* const cells = grid.cells.data();
    uint8_t* const closed = search.closed.data();
    int32_t* const reached = search.frontier.data();
    const size_t capacity = search.frontier.size();
    size_t count = 1;
    size_t level_begin = 0;
    // Below level 2 nothing spreads: a walkable cell's mark cannot drop
    // under 0, the mark of one the wave has not reached.
    for (int32_t level = top; level >= 2; --level) {
        const size_t level_end = count;
        if (level_begin == level_end) break;  // the last level lowered nothing
        // The list has room for every map cell, and a level can add at most
        // four per cell of the level before; near the end of the room the
        // unconditional writes go through the slower checked path.
        const bool roomy = capacity - count >= 4 * (level_end - level_begin);
        const auto enter = [&](int32_t m) {
            const uint8_t was_closed = closed[m];
            closed[m] = 1;
            reached[count] = m;
            count += was_closed ^ 1u;
        };
        const auto enter_checked = [&](int32_t m) {
            if (closed[m] != 0) return;
            closed[m] = 1;
            reached[count++] = m;
        };
        // The unit's tile is on this level: only the cells before it in
        // row-major order spread, itself included, and the wave ends.
        const bool last = stop >= 0 && cells[static_cast<size_t>(stop) * 3 + layer_path_mark] == level;
        for (size_t i = level_begin; i < level_end; ++i) {
            const int32_t n = reached[i];
            if (last && n > stop) continue;
            if (roomy) {
                enter(n - 1);
                enter(n + 1);
                enter(n - stride);
                enter(n + stride);
            } else {
                enter_checked(n - 1);
                enter_checked(n + 1);
                enter_checked(n - stride);
                enter_checked(n + stride);
            }
        }
        const int32_t lower = level - 1;
        for (size_t i = level_end; i < count; ++i)
            cells[static_cast<size_t>(reached[i]) * 3 + layer_path_mark] = lower;
        if (last) break;
        level_begin = level_end;
    }
    return count;
}

}  // namespace

int32_t spread_wave(MapGrid& grid, PathSearch& search, int32_t source_x, int32_t source_y, int32_t stop_x,
                    int32_t stop_y) {
    reset_layer(grid, search);
    if (search.wave_top == -1) search.wave_top = first_wave_top(grid);
    // A source off the grid is treated as a blocked one.
    if (!in_grid(grid, source_x, source_y)) return 0;
    const int32_t source = cell_number(grid, source_x, source_y);
    if (blocked_of(grid, source) != 0) return 0;
    mark_of(grid, source) = search.wave_top;
    // Row 0 and column 0 keep the mark but never spread it.
    if (!grid.in_map(source_x, source_y)) return 1;

    search.frontier[0] = source;
    search.closed[static_cast<size_t>(source)] = 1;
    const int32_t stop = grid.in_map(stop_x, stop_y) ? cell_number(grid, stop_x, stop_y) : -1;
    search.frontier_size = spread_levels(grid, search, search.wave_top, stop);
    return 1;
}

int32_t next_path_step(MapGrid& grid, PathSearch& search, int32_t from_x, int32_t from_y, int32_t to_x,
                       int32_t to_y) {
    search.next_step_x = from_x;
    search.next_step_y = from_y;
    if (from_x == to_x && from_y == to_y) return path_arrived;
    if (spread_wave(grid, search, to_x, to_y, from_x, from_y) != 1) return path_unreachable;
    if (!in_grid(grid, from_x, from_y)) return path_unreachable;

    const int32_t v = grid.at(from_x, from_y, layer_path_mark);
    // Left, right, up, down: the order in which ties are broken.
    const int32_t dx[4] = {-1, 1, 0, 0};
    const int32_t dy[4] = {0, 0, -1, 1};
    int32_t best = -1;
    int32_t best_mark = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = from_x + dx[i], y = from_y + dy[i];
        const int32_t mark = grid.in_map(x, y) ? grid.at(x, y, layer_path_mark) : -1;
        if (best < 0 || mark > best_mark) {
            best = i;
            best_mark = mark;
        }
    }
    if (best_mark <= v) return path_unreachable;
    search.next_step_x = from_x + dx[best];
    search.next_step_y = from_y + dy[best];
    return path_step;
}

void set_blocked(MapGrid& grid, PathSearch& search, int32_t x, int32_t y, int32_t value) {
    if (!in_grid(grid, x, y)) return;
    int32_t& cell = grid.at(x, y, layer_blocked);
    const bool walkability_changes = (cell == 0) != (value == 0);
    cell = value;
    if (!walkability_changes || !grid.in_map(x, y) || !layer_tracked(grid, search)) return;
    // Flipping one cell back and forth must not grow the list without bound:
    // past one entry per cell a full reset is cheaper anyway.
    if (search.changed.size() >= static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height)) {
        search.layer_grid = nullptr;
        search.changed.clear();
        return;
    }
    search.changed.push_back(cell_number(grid, x, y));
}

}  // namespace kw
