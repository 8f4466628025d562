// The answers of next_path_step from distance fields and routes, so that a
// step costs a few lookups instead of a wave (see path_caches.h for why they
// are the wave's own answers).
#include <algorithm>
#include <span>

#include "path/path_caches.h"
#include "world/tiles.h"

namespace kw {

namespace {

constexpr size_t route_overhead = 128;
constexpr size_t demand_limit = size_t{1} << 20;

uint64_t journey_key(int32_t from, int32_t to) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
}

size_t route_cost(const Route& r) { return r.cells.size() * sizeof(int32_t) + route_overhead; }

void ensure_walls(const MapGrid& grid, PathCaches& c) {
    if (c.walls_valid) return;
    const size_t stride = static_cast<size_t>(grid.stride());
    const size_t size = stride * (static_cast<size_t>(grid.height) + 2);
    c.walls.assign(size, 1);
    const std::span<const int32_t> blocked = grid.blocked_cells();
    for (int32_t y = 1; y <= grid.height; ++y)
        for (int32_t x = 1; x <= grid.width; ++x) {
            const size_t n = static_cast<size_t>(grid.cell_number(x, y));
            c.walls[n] = blocked[n] != 0 ? 1 : 0;
        }
    c.distance.assign(size, -1);
    c.queue.assign(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height) + 1, 0);
    c.walls_valid = true;
}

// Breadth first from the source over open cells, one level of equal
// distance after another, expanding cells closer than max_level, until a
// level has reached every stop cell (with no stop cells, to the end).
// Leaves the distances of the reached cells in c.distance (and in `field`
// when given) and answers how many there are, the first entries of
// c.queue; clear_distances puts them back.
//
// The reached cells are marked in the wall mask while the search runs, so
// that a cell is entered by one load and one store: every neighbour is
// written to the list and counted only when it was open, without a branch
// (the list has room for one entry past every map cell). Raw pointers
// throughout: a byte store may alias anything.
size_t breadth_first(PathCaches& c, int32_t stride, int32_t source, const int32_t* stops, int32_t stop_count,
                     int32_t max_level, uint16_t* field = nullptr) {
    int32_t* const dist = c.distance.data();
    uint8_t* const closed = c.walls.data();
    int32_t* const queue = c.queue.data();
    closed[source] = 1;
    queue[0] = source;
    dist[source] = 0;
    if (field != nullptr) field[source] = 0;
    size_t count = 1, begin = 0;
    const auto all_stops_reached = [&] {
        if (stop_count == 0) return false;
        for (int32_t i = 0; i < stop_count; ++i)
            if (closed[stops[i]] == 0) return false;
        return true;
    };
    for (int32_t level = 0; level < max_level && begin < count && !all_stops_reached(); ++level) {
        const size_t end = count;
        const auto enter = [&](int32_t m) {
            const uint8_t was_closed = closed[m];
            closed[m] = 1;
            queue[count] = m;
            count += was_closed ^ 1u;
        };
        for (size_t i = begin; i < end; ++i) {
            const int32_t n = queue[i];
            enter(n - 1);
            enter(n + 1);
            enter(n - stride);
            enter(n + stride);
        }
        const int32_t d = level + 1;
        for (size_t i = end; i < count; ++i) dist[queue[i]] = d;
        if (field != nullptr)
            for (size_t i = end; i < count; ++i) field[queue[i]] = static_cast<uint16_t>(d);
        begin = end;
    }
    c.search_cut_short = begin < count && stop_count == 0;
    return count;
}

// After a search: its cells open again and without a distance.
void clear_distances(PathCaches& c, size_t reached) {
    for (size_t i = 0; i < reached; ++i) {
        const size_t n = static_cast<size_t>(c.queue[i]);
        c.walls[n] = 0;
        c.distance[n] = -1;
    }
}

// The first of left, right, up, down whose distance is one less.
int32_t downhill(const int32_t* dist, int32_t stride, int32_t n) {
    const int32_t want = dist[n] - 1;
    const int32_t around[4] = {n - 1, n + 1, n - stride, n + stride};
    for (int32_t m : around)
        if (dist[m] == want) return m;
    return -1;  // not reached: the distances are consistent
}

// --- distance fields

DistanceField* find_field(PathCaches& c, int32_t target) {
    for (DistanceField& f : c.fields)
        if (f.target == target) return &f;
    return nullptr;
}

void drop_field(PathCaches& c, size_t i) {
    c.field_bytes -= c.fields[i].distance.size() * sizeof(uint16_t);
    c.fields[i] = std::move(c.fields.back());
    c.fields.pop_back();
}

DistanceField& build_field(const MapGrid& grid, PathCaches& c, int32_t target) {
    const size_t bytes = c.walls.size() * sizeof(uint16_t);
    // Least recently used first, until the new one fits; at most 256 fields,
    // which keeps the lookup a short scan.
    while (!c.fields.empty() && (c.field_bytes + bytes > c.field_budget || c.fields.size() >= 256)) {
        size_t oldest = 0;
        for (size_t i = 1; i < c.fields.size(); ++i)
            if (c.fields[i].last_use < c.fields[oldest].last_use) oldest = i;
        drop_field(c, oldest);
    }
    c.fields.emplace_back();
    DistanceField& f = c.fields.back();
    f.target = target;
    f.distance.assign(c.walls.size(), DistanceField::unreached);
    c.field_bytes += bytes;
    const size_t reached = breadth_first(c, grid.stride(), target, nullptr, 0, c.field_limit, f.distance.data());
    f.clipped = c.search_cut_short;
    clear_distances(c, reached);
    return f;
}

// --- routes

// A target that routes were found for: the next journey there gets a field.
void note_demand(PathCaches& c, int32_t target) {
    if (c.demand.size() >= demand_limit) c.demand.clear();
    ++c.demand[target];
}

void free_route(PathCaches& c, uint32_t i) {
    Route& r = c.routes[i];
    c.route_bytes -= route_cost(r);
    r.cells.clear();
    r.cells.shrink_to_fit();
    r.live = false;
    c.free_routes.push_back(i);
}

// Past the budget, the routes not used for longest go (half of the room),
// and with them the journeys that still point at them.
void trim_routes(PathCaches& c) {
    if (c.route_bytes <= c.route_budget) return;
    std::vector<std::pair<uint64_t, uint32_t>> by_age;
    for (uint32_t i = 0; i < c.routes.size(); ++i)
        if (c.routes[i].live) by_age.emplace_back(c.routes[i].last_use, i);
    std::sort(by_age.begin(), by_age.end());
    for (const auto& [age, i] : by_age) {
        if (c.route_bytes <= c.route_budget / 2) break;
        free_route(c, i);
    }
    std::erase_if(c.journeys, [&](const auto& j) { return !c.routes[j.second.route].live; });
}

uint32_t store_route(PathCaches& c, Route&& r) {
    c.route_bytes += route_cost(r);
    uint32_t i;
    if (!c.free_routes.empty()) {
        i = c.free_routes.back();
        c.free_routes.pop_back();
        c.routes[i] = std::move(r);
    } else {
        i = static_cast<uint32_t>(c.routes.size());
        c.routes.push_back(std::move(r));
    }
    return i;
}

// The unit on `from` moves on along its route: the journey now waits on the
// next tile, or ends with the last step.
int32_t advance(PathCaches& c, uint32_t route, uint32_t position) {
    Route& r = c.routes[route];
    r.last_use = c.clock;
    const int32_t next = r.cells[position + 1];
    if (position + 2 < r.cells.size())
        c.journeys[journey_key(next, r.target)] = {route, position + 1};
    else
        free_route(c, route);
    return next;
}

// The journey's next tile, or -1 when there is no route (or no longer one).
int32_t follow_route(PathCaches& c, int32_t from, int32_t target) {
    const auto it = c.journeys.find(journey_key(from, target));
    if (it == c.journeys.end()) return -1;
    const RouteRef ref = it->second;
    c.journeys.erase(it);
    Route& r = c.routes[ref.route];
    // A slot used again since holds another route; any route to the same
    // target through this tile gives the same next tile.
    if (!r.live || r.target != target || ref.position + 1 >= r.cells.size() || r.cells[ref.position] != from)
        return -1;
    if (r.checked_epoch != c.wall_epoch) {
        for (size_t i = ref.position; i < r.cells.size(); ++i)
            if (c.walls[static_cast<size_t>(r.cells[i])] != 0) {
                free_route(c, ref.route);
                return -1;
            }
        r.checked_epoch = c.wall_epoch;
    }
    return advance(c, ref.route, ref.position);
}

// A breadth-first search from the target that stops at the unit, and the
// route down the distances from there; -1 when the unit is farther than the
// wave reaches or walled off.
int32_t find_route(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t from, int32_t target) {
    const int32_t stride = grid.stride();
    const size_t reached = breadth_first(c, stride, target, &from, 1, wave_top);
    int32_t next = -1;
    if (c.distance[static_cast<size_t>(from)] >= 0) {
        Route r;
        r.target = target;
        r.live = true;
        r.checked_epoch = c.wall_epoch;
        r.cells.reserve(static_cast<size_t>(c.distance[static_cast<size_t>(from)]) + 1);
        for (int32_t n = from; n != target; n = downhill(c.distance.data(), stride, n)) r.cells.push_back(n);
        r.cells.push_back(target);
        const uint32_t i = store_route(c, std::move(r));
        next = advance(c, i, 0);
    }
    clear_distances(c, reached);
    note_demand(c, target);
    trim_routes(c);
    return next;
}

// The step of a unit whose own tile is blocked: the wave runs to the end,
// and the neighbour with the highest mark wins, a walkable one the wave did
// not reach counting as 0 against -1 for a blocked one.
int32_t step_off_blocked(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t from, int32_t target) {
    const int32_t stride = grid.stride();
    const int32_t around[4] = {from - 1, from + 1, from - stride, from + stride};
    int32_t open[4];
    int32_t open_count = 0;
    for (int32_t m : around)
        if (c.walls[static_cast<size_t>(m)] == 0) open[open_count++] = m;
    if (open_count == 0) return -1;

    // Marks from a field when there is a whole one, else from a search that
    // ends once it has met every open neighbour or the wave's reach.
    const DistanceField* f = find_field(c, target);
    // Units made in a building, all sent to its rally tile, start here.
    if (f == nullptr && c.demand.count(target) != 0) f = &build_field(grid, c, target);
    if (f == nullptr) note_demand(c, target);
    size_t reached = 0;
    if (f == nullptr || f->clipped) {
        f = nullptr;
        reached = breadth_first(c, stride, target, open, open_count, wave_top - 1);
    }
    int32_t best = -1, best_mark = -1;
    for (int32_t i = 0; i < open_count; ++i) {
        const int32_t m = open[i];
        int32_t d = -1;
        if (f != nullptr) {
            const uint16_t fd = f->distance[static_cast<size_t>(m)];
            d = fd == DistanceField::unreached ? -1 : fd;
        } else {
            d = c.distance[static_cast<size_t>(m)];
        }
        const int32_t mark = d >= 0 && d <= wave_top - 1 ? wave_top - d : 0;
        if (mark > best_mark) {
            best = m;
            best_mark = mark;
        }
    }
    clear_distances(c, reached);
    return best;
}

}  // namespace

void PathCaches::forget() {
    layer_tracked = false;
    changed.clear();
    wave_deferred = false;
    blocked_then.clear();
    walls_valid = false;
    forget_journeys();
}

void PathCaches::forget_journeys() {
    fields.clear();
    field_bytes = 0;
    routes.clear();
    free_routes.clear();
    route_bytes = 0;
    journeys.clear();
    demand.clear();
}

int32_t journey_step(MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t from_x, int32_t from_y, int32_t to_x,
                     int32_t to_y, int32_t& step_x, int32_t& step_y) {
    ensure_walls(grid, c);
    if (c.known_top != wave_top) {
        c.forget_journeys();
        c.known_top = wave_top;
    }
    ++c.clock;
    const int32_t stride = grid.stride();
    const int32_t from = grid.cell_number(from_x, from_y), target = grid.cell_number(to_x, to_y);
    if (c.walls[static_cast<size_t>(target)] != 0) return 0;

    int32_t next = -1;
    if (c.walls[static_cast<size_t>(from)] != 0) {
        next = step_off_blocked(grid, c, wave_top, from, target);
    } else {
        DistanceField* f = find_field(c, target);
        if (f == nullptr) {
            next = follow_route(c, from, target);
            // A second journey to a target gets a field that serves them all.
            if (next < 0 && c.demand.count(target) != 0) f = &build_field(grid, c, target);
            if (next < 0 && f == nullptr) next = find_route(grid, c, wave_top, from, target);
        }
        if (f != nullptr) {
            f->last_use = c.clock;
            const uint16_t d = f->distance[static_cast<size_t>(from)];
            if (d != DistanceField::unreached) {
                if (d > wave_top) return 0;
                const int32_t around[4] = {from - 1, from + 1, from - stride, from + stride};
                for (int32_t m : around)
                    if (f->distance[static_cast<size_t>(m)] == d - 1) {
                        next = m;
                        break;
                    }
            } else if (f->clipped) {
                next = find_route(grid, c, wave_top, from, target);
            }
        }
    }
    if (next < 0) return 0;
    step_x = next % stride;
    step_y = next / stride;
    return 1;
}

void journeys_blocked_changing(MapGrid&, PathCaches& c, int32_t cell, bool now_blocked) {
    if (!c.walls_valid) return;
    c.walls[static_cast<size_t>(cell)] = now_blocked ? 1 : 0;
    ++c.wall_epoch;
    if (!now_blocked) {
        c.forget_journeys();
        return;
    }
    for (size_t i = c.fields.size(); i-- > 0;)
        if (c.fields[i].distance[static_cast<size_t>(cell)] != DistanceField::unreached) drop_field(c, i);
}

}  // namespace kw
