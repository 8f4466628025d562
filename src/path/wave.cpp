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

#include <span>

#include "base/numbers.h"
#include "path/path_caches.h"
#include "world/tiles.h"

namespace kw {

// The search's view of its own private parts, for the functions below.
struct PathAccess {
    static MapGrid*& grid(PathSearch& s) { return s.grid_; }
};

PathSearch::PathSearch() : caches_(std::make_unique<PathCaches>()) {}
PathSearch::PathSearch(const PathSearch& other)
    : wave_top(other.wave_top),
      next_step_x(other.next_step_x),
      next_step_y(other.next_step_y),
      caches_(std::make_unique<PathCaches>()) {}
PathSearch& PathSearch::operator=(const PathSearch& other) {
    if (this == &other) return *this;
    detach();
    wave_top = other.wave_top;
    next_step_x = other.next_step_x;
    next_step_y = other.next_step_y;
    return *this;
}
PathSearch::~PathSearch() { detach(); }

void PathSearch::detach() {
    // Telling the grid to stop watching calls grid_replaced, which forgets.
    if (grid_ != nullptr) grid_->watch(nullptr);
    grid_ = nullptr;
    caches_->forget();
}

void PathSearch::grid_replaced(MapGrid&) {
    grid_ = nullptr;
    caches_->forget();
}

void PathSearch::blocked_changing(MapGrid& grid, int32_t cell, int32_t old_value, int32_t new_value) {
    PathCaches& c = *caches_;
    if ((old_value == 0) == (new_value == 0)) return;
    const int32_t x = cell % grid.stride(), y = cell / grid.stride();
    if (!grid.in_map(x, y)) return;
    if (c.wave_deferred) {
        // The wave left for later is spread with the walls it saw.
        bool known = false;
        for (const auto& [n, value] : c.blocked_then) known = known || n == cell;
        if (!known) c.blocked_then.emplace_back(cell, old_value);
        if (c.blocked_then.size() > 1024) marks_wanted(grid);
    }
    journeys_blocked_changing(grid, c, cell, new_value != 0);
    if (!c.layer_tracked) return;
    // Flipping one cell back and forth must not grow the list without bound:
    // past one entry per cell a full reset is cheaper anyway.
    if (c.changed.size() >= static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height)) {
        c.layer_tracked = false;
        c.changed.clear();
        return;
    }
    c.changed.push_back(cell);
}

void PathSearch::marks_written(MapGrid& grid, int32_t cell) {
    // A mark written from outside goes at the next reset like a changed cell.
    PathCaches& c = *caches_;
    const int32_t x = cell % grid.stride(), y = cell / grid.stride();
    if (!c.layer_tracked || !grid.in_map(x, y)) return;
    if (c.changed.size() >= static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height)) {
        c.layer_tracked = false;
        c.changed.clear();
        return;
    }
    c.changed.push_back(cell);
}

namespace {

// The map fraction that bounds the wave's reach, as the 32-bit float it is
// stored in (0.6600000262). The product is taken in double so that a product
// ending in .5 before the float's excess rounds up.
constexpr float wave_reach = 0.66f;

// Makes the search the grid's watcher; a grid it did not watch until now
// may have changed in any way, so everything kept about it is dropped.
void attach(MapGrid& grid, PathSearch& search) {
    MapGrid*& watched = PathAccess::grid(search);
    if (watched == &grid && grid.watcher() == &search) return;
    if (watched != nullptr && watched != &grid) watched->watch(nullptr);
    grid.watch(&search);
    watched = &grid;
    search.caches().forget();
}

// Puts the layer back to 0 on walkable and -1 on blocked map cells, and the
// closed mask back to the walls. Only the cells of the last wave and those
// whose walkability changed since can differ from that, unless the layer is
// new to this search.
void reset_layer(MapGrid& grid, PathCaches& c) {
    int32_t* const marks = grid.wave_marks().data();
    const int32_t* const blocked = grid.blocked_cells().data();
    if (c.layer_tracked) {
        uint8_t* const closed = c.closed.data();
        const int32_t* const reached = c.frontier.data();
        for (size_t i = 0; i < c.frontier_size; ++i) {
            // Walkable when the wave reached it; if no longer, it is in
            // `changed` and put right below.
            const int32_t n = reached[i];
            marks[n] = 0;
            closed[n] = 0;
        }
        for (int32_t n : c.changed) {
            marks[n] = blocked[n] == 0 ? 0 : -1;
            closed[n] = blocked[n] != 0 ? 1 : 0;
        }
    } else {
        const size_t stride = static_cast<size_t>(grid.stride());
        const size_t map_cells = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
        // Rows 0..H and one closed row below the map.
        c.closed.assign(stride * (static_cast<size_t>(grid.height) + 2), 1);
        for (int32_t y = 1; y <= grid.height; ++y)
            for (int32_t x = 1; x <= grid.width; ++x) {
                const int32_t n = grid.cell_number(x, y);
                marks[n] = blocked[n] == 0 ? 0 : -1;
                c.closed[static_cast<size_t>(n)] = blocked[n] != 0 ? 1 : 0;
            }
        // Every map cell is reached at most once.
        if (c.frontier.size() != map_cells) {
            c.frontier.assign(map_cells, 0);
            c.frontier.shrink_to_fit();
        }
        c.layer_tracked = true;
    }
    c.frontier_size = 0;
    c.changed.clear();
}

// Spreads the levels below the source, which is already marked and stored as
// the first reached cell; answers the number of reached cells.
//
// Each level is found first and marked after: finding is branch free (every
// neighbour is written to the list, and counted only when it was open), and
// marking is then a run of plain stores. Raw pointers throughout: a byte
// store into the mask may alias anything, which would otherwise make the
// compiler reload the vectors' pointers after every store.
size_t spread_levels(MapGrid& grid, PathCaches& c, int32_t top, int32_t stop) {
    const int32_t stride = grid.stride();
    int32_t* const marks = grid.wave_marks().data();
    uint8_t* const closed = c.closed.data();
    int32_t* const reached = c.frontier.data();
    const size_t capacity = c.frontier.size();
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
        const bool last = stop >= 0 && marks[stop] == level;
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
        for (size_t i = level_end; i < count; ++i) marks[reached[i]] = lower;
        if (last) break;
        level_begin = level_end;
    }
    return count;
}

// The wave itself, on a grid the search already watches.
int32_t spread(MapGrid& grid, PathSearch& search, int32_t source_x, int32_t source_y, int32_t stop_x,
               int32_t stop_y) {
    PathCaches& c = search.caches();
    reset_layer(grid, c);
    // A source off the grid is treated as a blocked one.
    if (!grid.in_grid(source_x, source_y)) return 0;
    const int32_t source = grid.cell_number(source_x, source_y);
    if (grid.blocked_cells()[static_cast<size_t>(source)] != 0) return 0;
    grid.wave_marks()[static_cast<size_t>(source)] = search.wave_top;
    // Row 0 and column 0 keep the mark but never spread it.
    if (!grid.in_map(source_x, source_y)) return 1;

    c.frontier[0] = source;
    c.closed[static_cast<size_t>(source)] = 1;
    const int32_t stop = grid.in_map(stop_x, stop_y) ? grid.cell_number(stop_x, stop_y) : -1;
    c.frontier_size = spread_levels(grid, c, search.wave_top, stop);
    return 1;
}

// Spreads the wave that was left for later, with the walls it saw: cells
// whose `blocked` changed since take their value of then for this wave, and
// the next reset puts them right.
void settle(MapGrid& grid, PathCaches& c) {
    if (!c.wave_deferred) return;
    c.wave_deferred = false;
    grid.defer_marks(false);
    reset_layer(grid, c);
    int32_t* const marks = grid.wave_marks().data();
    for (const auto& [n, value] : c.blocked_then) {
        marks[n] = value == 0 ? 0 : -1;
        c.closed[static_cast<size_t>(n)] = value != 0 ? 1 : 0;
        c.changed.push_back(n);
    }
    c.blocked_then.clear();
    // Only waves between map tiles are left for later.
    const int32_t source = grid.cell_number(c.deferred_source_x, c.deferred_source_y);
    if (c.closed[static_cast<size_t>(source)] != 0) return;  // a blocked target: the layer stays reset
    marks[source] = c.deferred_top;
    c.frontier[0] = source;
    c.closed[static_cast<size_t>(source)] = 1;
    c.frontier_size =
        spread_levels(grid, c, c.deferred_top, grid.cell_number(c.deferred_stop_x, c.deferred_stop_y));
}

// A wave spread now makes one left for later moot.
void drop_deferred(MapGrid& grid, PathCaches& c) {
    c.wave_deferred = false;
    c.blocked_then.clear();
    grid.defer_marks(false);
}

// The literal step: a wave from the target, then the unit's highest neighbour.
int32_t wave_step(MapGrid& grid, PathSearch& search, int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y) {
    if (spread(grid, search, to_x, to_y, from_x, from_y) != 1) return path_unreachable;
    if (!grid.in_grid(from_x, from_y)) return path_unreachable;

    const std::span<const int32_t> marks = grid.wave_marks();
    const int32_t v = marks[static_cast<size_t>(grid.cell_number(from_x, from_y))];
    // Left, right, up, down: the order in which ties are broken.
    const int32_t dx[4] = {-1, 1, 0, 0};
    const int32_t dy[4] = {0, 0, -1, 1};
    int32_t best = -1;
    int32_t best_mark = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = from_x + dx[i], y = from_y + dy[i];
        const int32_t mark = grid.in_map(x, y) ? marks[static_cast<size_t>(grid.cell_number(x, y))] : -1;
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

}  // namespace

void PathSearch::marks_wanted(MapGrid& grid) { settle(grid, *caches_); }

int32_t spread_wave(MapGrid& grid, PathSearch& search, int32_t source_x, int32_t source_y, int32_t stop_x,
                    int32_t stop_y) {
    attach(grid, search);
    drop_deferred(grid, search.caches());
    if (search.wave_top == -1) search.wave_top = first_wave_top(grid);
    return spread(grid, search, source_x, source_y, stop_x, stop_y);
}

int32_t next_path_step(MapGrid& grid, PathSearch& search, int32_t from_x, int32_t from_y, int32_t to_x,
                       int32_t to_y) {
    search.next_step_x = from_x;
    search.next_step_y = from_y;
    if (from_x == to_x && from_y == to_y) return path_arrived;
    attach(grid, search);
    if (search.wave_top == -1) search.wave_top = first_wave_top(grid);
    PathCaches& c = search.caches();
    // Tiles off the map and a reach below one take the wave itself.
    if (search.literal_waves || !grid.in_map(from_x, from_y) || !grid.in_map(to_x, to_y) || search.wave_top < 1) {
        drop_deferred(grid, c);
        return wave_step(grid, search, from_x, from_y, to_x, to_y);
    }
    int32_t step_x = from_x, step_y = from_y;
    const int32_t r = journey_step(grid, c, search.wave_top, from_x, from_y, to_x, to_y, step_x, step_y);
    // The layer is filled in with this wave when someone reads it.
    c.wave_deferred = true;
    c.deferred_source_x = to_x;
    c.deferred_source_y = to_y;
    c.deferred_stop_x = from_x;
    c.deferred_stop_y = from_y;
    c.deferred_top = search.wave_top;
    c.blocked_then.clear();
    grid.defer_marks(true);
    if (r != path_step) return path_unreachable;
    search.next_step_x = step_x;
    search.next_step_y = step_y;
    return path_step;
}

int32_t first_wave_top(const MapGrid& grid) {
    const int64_t cells = static_cast<int64_t>(grid.width) * static_cast<int64_t>(grid.height);
    return round_half_even(static_cast<double>(cells) * static_cast<double>(wave_reach));
}

void ready_path_search(MapGrid& grid, PathSearch& search) {
    attach(grid, search);
    ensure_walls(grid, search.caches());
    ready_search_scratch(search.caches());
}

namespace {

// The questions as (tile, target) cell numbers, those between two map tiles
// that are not the same.
std::vector<std::pair<int32_t, int32_t>> question_cells(const MapGrid& grid,
                                                        const std::vector<PathQuestion>& questions) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    cells.reserve(questions.size());
    for (const PathQuestion& q : questions)
        if (grid.in_map(q.from_x, q.from_y) && grid.in_map(q.to_x, q.to_y) && (q.from_x != q.to_x || q.from_y != q.to_y))
            cells.emplace_back(grid.cell_number(q.from_x, q.from_y), grid.cell_number(q.to_x, q.to_y));
    return cells;
}

// The reach the next questions will be answered with: before the first wave
// the one that wave will set. Working out journeys ahead leaves wave_top
// itself alone.
int32_t coming_wave_top(const MapGrid& grid, const PathSearch& search) {
    return search.wave_top == -1 ? first_wave_top(grid) : search.wave_top;
}

}  // namespace

void prepare_path_steps(MapGrid& grid, PathSearch& search, const std::vector<PathQuestion>& questions) {
    const int32_t top = coming_wave_top(grid, search);
    if (top < 1 || search.literal_waves) return;
    attach(grid, search);
    prepare_journeys(grid, search.caches(), top, question_cells(grid, questions));
}

void start_path_steps(MapGrid& grid, PathSearch& search, const std::vector<PathQuestion>& questions) {
    const int32_t top = coming_wave_top(grid, search);
    if (top < 1 || search.literal_waves) return;
    attach(grid, search);
    start_journeys(grid, search.caches(), top, question_cells(grid, questions));
}

}  // namespace kw
