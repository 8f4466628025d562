// The answers of next_path_step from distance fields and routes, so that a
// step costs a few lookups instead of a wave (see path_caches.h for why they
// are the wave's own answers).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "path/path_caches.h"
#include "platform/workers.h"
#include "world/tiles.h"

namespace kw {

namespace {

// What a live route costs besides its moves: the journey that points at it
// (a node of the map and its bucket) and the allocator's heads.
constexpr size_t route_overhead = 64;
constexpr size_t demand_limit = size_t{1} << 20;

uint64_t journey_key(int32_t from, int32_t to) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
}

size_t route_cost(const Route& r) { return r.moves.capacity() + route_overhead; }

// What a route between two cells `apart` steps apart along the grid takes
// with its slot, allowing for a way round twice as long.
size_t route_estimate(int64_t apart) {
    return sizeof(Route) + sizeof(uint32_t) + route_overhead + static_cast<size_t>(2 * apart + 3) / 4;
}

// The cell one step in direction k (left, right, up, down) from n.
int32_t step_from(int32_t n, int32_t k, int32_t stride) {
    const int32_t delta[4] = {-1, 1, -stride, stride};
    return n + delta[k];
}

// Values of the search mask: an open cell, a wall (blocked, or an edge), and
// during a search a reached cell, whose distance d it holds as
// reached + d mod 3. That is enough to tell a neighbour's distance: it is
// d - 1, d or d + 1 of the cell beside it. The route search also leaves
// cells pending, as pending + d mod 3; walls a search brushed may read
// wall | reached.
constexpr uint8_t open_cell = 0, pending = 1, reached = 4, wall = 8;

uint8_t level_mark(int32_t d) { return static_cast<uint8_t>(reached + d % 3); }

}  // namespace

namespace {

// What a node of a note takes with its bucket and the allocator's head: a
// journey or a route off a building, and a key alone or with a count.
constexpr size_t ref_node = 64, key_node = 48;

// What the notes beside the routes take that no route counts: the
// out-of-reach journeys, the demand by target and the routes off buildings'
// tiles.
size_t note_bytes(const PathCaches& c) {
    return c.no_route.size() * key_node + c.demand.bytes() + c.step_offs.size() * ref_node;
}

// The journeys besides one for each live route (which route_cost counts).
size_t extra_journeys(const PathCaches& c) {
    const size_t live = c.routes.size() - c.free_routes.size();
    return c.journeys.size() > live ? c.journeys.size() - live : 0;
}

}  // namespace

size_t route_memory(const PathCaches& c) {
    return c.route_bytes + c.routes.capacity() * sizeof(Route) + c.free_routes.capacity() * sizeof(uint32_t) +
           note_bytes(c) + extra_journeys(c) * ref_node;
}

namespace {

// The most a cell-by-cell search's lists keep after it.
constexpr size_t kept_lists = size_t{4} << 20;

// What the scratch that every search shares takes: the walls, their bit
// rows and the region labels.
size_t shared_scratch(const PathCaches& c) {
    size_t bytes = c.walls.capacity() + c.regions.bytes();
    for (const std::vector<uint64_t>& rows : c.word_walls.open) bytes += rows.capacity() * sizeof(uint64_t);
    return bytes;
}

// The scratch's high-water mark into scratch_peak: each thread's at the
// most it took since the last look. The workers' scratch is read only when
// `workers_idle` (after a batch); else, with a batch started early perhaps
// still under way, as it was then.
void note_scratch(PathCaches& c, bool workers_idle = false) {
    if (workers_idle) {
        c.workers_scratch = 0;
        for (SearchScratch& s : c.workers) {
            c.workers_scratch += std::max(s.most, s.bytes());
            s.most = s.bytes();
        }
    }
    const size_t bytes = shared_scratch(c) + std::max(c.search.most, c.search.bytes()) + c.workers_scratch;
    c.scratch_peak = std::max(c.scratch_peak, bytes);
    c.search.most = c.search.bytes();
}

}  // namespace

namespace {

// The words a thread's route search on bit rows keeps for its boxes on this
// map: at most most_box_planes planes of the map's rows or columns, in
// words and a few more a row, up to kept_box_words.
size_t kept_box_bound(const PathCaches& c) {
    const size_t cells = c.walls.size();
    if (cells == 0) return 0;
    const size_t stride = static_cast<size_t>(c.word_walls.stride), side = std::max(stride, cells / stride);
    const size_t box_words = (side / 64 + 5) * (side + 3) * most_box_planes + side / 64 + 5;
    return std::min(box_words, kept_box_words);
}

}  // namespace

size_t thread_scratch_need(const PathCaches& c, bool fields, bool routes) {
    const size_t cells = c.walls.size();
    size_t bytes = 0;
    // The bit tiles of a field search.
    if (fields && cells > 0) bytes += field_bits_bytes(c.word_walls.stride, cells);
    if (!routes || cells == 0) return bytes;
    // A route search's box of bit rows.
    bytes += kept_box_bound(c) * sizeof(uint64_t);
    // The cell-by-cell search's marks, and the lists it keeps.
    return bytes + cells + std::min(kept_lists, 2 * cells * sizeof(SearchScratch::Open));
}

size_t scratch_memory(const PathCaches& c) {
    size_t bytes = shared_scratch(c) + c.search.bytes();
    for (const SearchScratch& s : c.workers) bytes += s.bytes();
    return bytes;
}

namespace {

// The route from `first` of `steps` steps, step i in direction move(i).
template <class Move>
Route packed(int32_t first, size_t steps, const Move& move) {
    Route r;
    if (steps == 0) return r;
    r.first = first;
    r.steps = static_cast<int32_t>(steps);
    r.moves.resize((steps + 3) / 4);
    // Four steps a byte, put together before it is stored.
    size_t i = 0;
    for (; i + 4 <= steps; i += 4)
        r.moves[i >> 2] = static_cast<uint8_t>(move(i) | move(i + 1) << 2 | move(i + 2) << 4 | move(i + 3) << 6);
    for (; i < steps; ++i) r.moves[i >> 2] |= static_cast<uint8_t>(move(i) << ((i & 3) * 2));
    return r;
}

}  // namespace

Route pack_route(int32_t stride, const std::vector<int32_t>& cells) {
    if (cells.size() < 2) return {};
    // Left 0, right 1, up 2, down 3: the step's sign and whether it leaves
    // the row, without a branch on the route's turns.
    return packed(cells[0], cells.size() - 1, [&](size_t i) {
        const int32_t delta = cells[i + 1] - cells[i];
        return static_cast<int32_t>(delta > 0) | static_cast<int32_t>(delta == stride || delta == -stride) << 1;
    });
}

Route pack_steps(int32_t first, const uint8_t* steps, size_t n) {
    return packed(first, n, [&](size_t i) { return static_cast<int32_t>(steps[i]); });
}

void RegionLabels::make(const std::vector<uint8_t>& walls, int32_t stride) {
    label.assign((walls.size() + 1) / 2, none);
    parent.resize(size_t{shared} + 1);
    for (size_t l = 0; l < parent.size(); ++l) parent[l] = static_cast<uint16_t>(l);
    cells.assign(size_t{shared} + 1, 0);
    next = 1;
    // Filled a row's run at a time: the run through a cell, and then the
    // first cell of each run of unlabelled open cells above and below it.
    const auto unlabelled = [&](int32_t n) {
        return walls[static_cast<size_t>(n)] == 0 && at(n) == none;
    };
    std::vector<int32_t> seeds;
    for (int32_t start = 0; start < static_cast<int32_t>(walls.size()); ++start) {
        if (!unlabelled(start)) continue;
        const uint16_t l = next < shared ? static_cast<uint16_t>(next++) : shared;
        seeds.push_back(start);
        while (!seeds.empty()) {
            const int32_t s = seeds.back();
            seeds.pop_back();
            if (!unlabelled(s)) continue;
            int32_t first = s, last = s;
            while (unlabelled(first - 1)) --first;
            while (unlabelled(last + 1)) ++last;
            for (int32_t n = first; n <= last; ++n) at(n) = l;
            cells[l] += static_cast<uint32_t>(last - first + 1);
            for (const int32_t row : {-stride, stride})
                for (int32_t n = first; n <= last; ++n)
                    if (unlabelled(n + row) && (n == first || !unlabelled(n + row - 1))) seeds.push_back(n + row);
        }
    }
}

uint16_t RegionLabels::root(uint16_t l) const {
    while (parent[l] != l) l = parent[l];
    return l;
}

bool RegionLabels::apart(int32_t a, int32_t b) const {
    const uint16_t ra = root(of(a)), rb = root(of(b));
    return ra != rb && ra != none && rb != none;
}

void RegionLabels::opened(const std::vector<uint8_t>& walls, int32_t stride, int32_t cell) {
    // Every region beside the cell becomes one with it: under one label, or
    // under the shared one when any of them shares it.
    uint16_t roots[4];
    int32_t count = 0;
    uint16_t joined = none;
    for (const int32_t m : {cell - 1, cell + 1, cell - stride, cell + stride}) {
        if (walls[static_cast<size_t>(m)] != 0 || at(m) == none) continue;
        const uint16_t r = root(at(m));
        roots[count++] = r;
        if (joined == none || r == shared) joined = r;
    }
    uint32_t joined_cells = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (std::find(roots, roots + i, roots[i]) == roots + i) joined_cells += cells[roots[i]];
        if (roots[i] != joined) parent[roots[i]] = joined;
    }
    // The neighbours' labels point at the root straight away.
    for (const int32_t m : {cell - 1, cell + 1, cell - stride, cell + stride}) {
        if (walls[static_cast<size_t>(m)] != 0 || at(m) == none) continue;
        for (uint16_t l = at(m); l != joined;) {
            const uint16_t up = parent[l];
            parent[l] = joined;
            l = up;
        }
    }
    if (joined == none) joined = next < shared ? static_cast<uint16_t>(next++) : shared;
    at(cell) = joined;
    cells[joined] = joined == shared ? cells[joined] + 1 : joined_cells;
}

void ensure_walls(const MapGrid& grid, PathCaches& c) {
    if (c.walls_valid) return;
    const size_t stride = static_cast<size_t>(grid.stride());
    const size_t size = stride * (static_cast<size_t>(grid.height) + 2);
    c.walls.assign(size, wall);
    const std::span<const int32_t> blocked = grid.blocked_cells();
    for (int32_t y = 1; y <= grid.height; ++y)
        for (int32_t x = 1; x <= grid.width; ++x) {
            const size_t n = static_cast<size_t>(grid.cell_number(x, y));
            c.walls[n] = blocked[n] != 0 ? wall : 0;
        }
    // The marks of the cell-by-cell searches follow the walls from their
    // first search on.
    c.search.marks = {};
    for (SearchScratch& s : c.workers) s.marks = {};
    field_walls_replaced(c.search.field);
    for (SearchScratch& s : c.workers) field_walls_replaced(s.field);
    make_word_walls(c.word_walls, grid.stride(), c.walls);
    c.regions.make(c.walls, grid.stride());
    c.walls_valid = true;
}

namespace {

// One cell of the walls, in the mask, its bit rows and the marks of every
// search made so far; no search may be running.
void set_wall(PathCaches& c, int32_t cell, bool now_blocked) {
    const uint8_t v = now_blocked ? wall : open_cell;
    c.walls[static_cast<size_t>(cell)] = v;
    word_wall_changed(c.word_walls, cell, now_blocked);
    field_wall_changed(c.search.field, cell, now_blocked);
    for (SearchScratch& s : c.workers) field_wall_changed(s.field, cell, now_blocked);
    if (!c.search.marks.empty()) c.search.marks[static_cast<size_t>(cell)] = v;
    for (SearchScratch& s : c.workers)
        if (!s.marks.empty()) s.marks[static_cast<size_t>(cell)] = v;
}

// The first of left, right, up, down at distance d - 1, for a cell at d.
int32_t downhill(const uint8_t* closed, int32_t stride, int32_t n, int32_t d) {
    const uint8_t want = level_mark(d - 1);
    const int32_t around[4] = {n - 1, n + 1, n - stride, n + stride};
    for (int32_t m : around)
        if (closed[m] == want) return m;
    return -1;  // not reached: the distances are consistent
}

// Whether the cell has a neighbour a unit may step onto. Without one the
// wave gives no step: every neighbour carries -1, no more than the cell's
// own mark (0, or -1 when it is blocked).
bool has_open_neighbour(const uint8_t* closed, int32_t stride, int32_t n) {
    return closed[n - 1] == 0 || closed[n + 1] == 0 || closed[n - stride] == 0 || closed[n + stride] == 0;
}

// --- distance fields

const DistanceField* find_field(const PathCaches& c, int32_t target) {
    for (const DistanceField& f : c.fields)
        if (f.target == target) return &f;
    return nullptr;
}

DistanceField* find_field(PathCaches& c, int32_t target) {
    return const_cast<DistanceField*>(find_field(std::as_const(c), target));
}

void drop_field(PathCaches& c, size_t i) {
    c.field_bytes -= c.fields[i].bytes();
    c.fields[i] = std::move(c.fields.back());
    c.fields.pop_back();
}

// A field into the store, making room by dropping the least recently used
// ones; at most 256 fields, which keeps the lookup a short scan.
DistanceField& keep_field(PathCaches& c, DistanceField&& f) {
    const size_t bytes = f.bytes();
    while (!c.fields.empty() && (c.field_bytes + bytes > c.field_budget || c.fields.size() >= 256)) {
        size_t oldest = 0;
        for (size_t i = 1; i < c.fields.size(); ++i)
            if (c.fields[i].last_use < c.fields[oldest].last_use) oldest = i;
        drop_field(c, oldest);
    }
    c.field_bytes += bytes;
    f.last_use = c.clock;
    c.fields.push_back(std::move(f));
    return c.fields.back();
}

// The field of a breadth-first search from the target, expanding cells
// nearer than `field_limit`, for answers under `wave_top`.
DistanceField search_field(int32_t stride, const std::vector<uint8_t>& walls, SearchScratch& s,
                           const RegionLabels& regions, int32_t field_limit,
                           int32_t wave_top, int32_t target) {
    DistanceField f;
    f.target = target;
    f.stride = stride;
    // Distances can pass the wave's reach only when the field's reach does;
    // then the search lists its levels, for them.
    const FieldFound found = field_search(s.field, walls, stride, target, field_limit, field_limit >= wave_top);
    s.most = std::max(s.most, s.bytes());
    f.clipped = found.cut_short;
    f.reach = field_limit;
    f.farthest = found.farthest;
    f.x0 = found.x0;
    f.y0 = found.y0;
    f.width = found.x1 - found.x0 + 1;
    f.height = found.y1 - found.y0 + 1;
    const size_t cells = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    // The whole region, and no other under its label: the labels tell its
    // cells.
    const uint16_t region = regions.root(regions.of(target));
    if (!f.clipped && f.farthest < wave_top && region != RegionLabels::shared && region != RegionLabels::none &&
        regions.cells[region] == found.reached) {
        f.labels = &regions;
        f.region = region;
    }
    const bool quarters = f.labels != nullptr;
    f.steps.assign(quarters ? (cells + 3) / 4 : (cells + 1) / 2, 0);
    field_steps(s.field, found, target, stride, quarters, f.steps);
    // Distances beyond the wave's reach decide whether a step is given.
    if (f.farthest >= wave_top) {
        f.distance.assign(cells, 0);
        field_distances(s.field, found, f.distance);
    }
    field_clear(s.field, found);
    return f;
}

// How far a field from the target reaches when a unit on `from` asks for
// one: twice its grid distance, at least 64, so that a field for short
// journeys costs a short search; beyond its reach a field answers nothing
// and routes take over.
int32_t field_reach(const MapGrid& grid, const PathCaches& c, int32_t from, int32_t target) {
    const int32_t stride = grid.stride();
    const int64_t apart = std::abs(from % stride - target % stride) + std::abs(from / stride - target / stride);
    return static_cast<int32_t>(std::min<int64_t>(c.field_limit, std::max<int64_t>(64, 2 * apart)));
}

// The most a field of the given reach can take: its window lies within the
// reach's square round the target, and it keeps distances only when they
// can pass the wave's reach.
size_t field_estimate(const MapGrid& grid, int32_t reach, int32_t wave_top) {
    const int64_t side = 2 * int64_t{reach} + 1;
    const size_t cells = static_cast<size_t>(std::min<int64_t>(side, grid.width)) *
                         static_cast<size_t>(std::min<int64_t>(side, grid.height));
    return sizeof(DistanceField) + (cells + 1) / 2 + (reach >= wave_top ? cells * sizeof(uint16_t) : 0);
}

// What the fields in use take, but for `except`.
size_t fields_in_use(const PathCaches& c, const DistanceField* except = nullptr) {
    size_t bytes = 0;
    for (const DistanceField& f : c.fields)
        if (f.last_use >= c.in_use_since && &f != except) bytes += f.bytes();
    return bytes;
}

// Drops the least recently used fields until `bytes` more fit the budget.
void make_room(PathCaches& c, size_t bytes) {
    while (!c.fields.empty() && c.field_bytes + bytes > c.field_budget) {
        size_t oldest = 0;
        for (size_t i = 1; i < c.fields.size(); ++i)
            if (c.fields[i].last_use < c.fields[oldest].last_use) oldest = i;
        drop_field(c, oldest);
    }
}

// A field of the given reach, made now if it fits beside the fields in use
// (but `replaced`, which goes); else none.
DistanceField* build_field(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t reach, int32_t target,
                           const DistanceField* replaced = nullptr) {
    const size_t estimate = field_estimate(grid, reach, wave_top);
    if (fields_in_use(c, replaced) + estimate > c.field_budget) return nullptr;
    if (replaced != nullptr) drop_field(c, static_cast<size_t>(replaced - c.fields.data()));
    make_room(c, estimate);
    DistanceField f = search_field(grid.stride(), c.walls, c.search, c.regions, reach, wave_top, target);
    c.field_peak = std::max(c.field_peak, c.field_bytes + f.bytes());
    note_scratch(c);
    return &keep_field(c, std::move(f));
}

// Whether `journeys` journeys to the target, one of them from `from`, are
// better served by one field than by a route each. A field costs the cells
// within its reach, each entered one at a time. A route is worked out a
// word of 64 cells at a time over the rectangle between the unit and the
// target: on the mix of open ground, detours and the searches left to the
// cell-by-cell search it costs about what a field spends on a sixteenth of
// the rectangle's cells, plus what a field spends on 64 cells for setting up
// and keeping it. A target that a few units share is so better off with
// their routes: a field over the map costs about a hundred of them.
// The cells within a field's reach, at most the map's.
int64_t field_cells(const MapGrid& grid, int64_t reach) {
    return std::min<int64_t>(static_cast<int64_t>(grid.width) * grid.height, 2 * reach * reach + 2 * reach + 1);
}

// What a route search over the rectangle between the two cells costs, in
// cells a field enters (see field_pays).
int64_t route_search_cost(int32_t stride, int32_t from, int32_t target) {
    const int64_t dx = std::abs(from % stride - target % stride), dy = std::abs(from / stride - target / stride);
    return 64 + (dx + 1) * (dy + 1) / 16;
}

bool field_pays(const MapGrid& grid, const PathCaches& c, int32_t from, int32_t target, int64_t journeys) {
    return journeys * route_search_cost(grid.stride(), from, target) >= field_cells(grid, field_reach(grid, c, from, target));
}

// What one search for the routes of many journeys costs, besides reading
// them off: a route search over the rectangle of its reference and the
// target, four times over for the levels the largest detour among them adds.
int64_t group_cost(const MapGrid& grid, int32_t reference, int32_t target) {
    return 4 * route_search_cost(grid.stride(), reference, target);
}

constexpr int64_t group_steps = int64_t{1} << 25;

// The targets whose fresh journeys in the batch (those due a field) one
// search serves for less than the field, with its reference: the corner of
// the box of the units' tiles farthest from the target along each axis, so
// that every unit but those beyond the target on an axis lies within its
// rectangle with the target, and a unit's level is its own detour's. A
// route read off costs about an eighth of a cell a field enters a step.
// Not for a target with more than one unit in eight more than 64 steps
// beyond it on an axis: their levels grow with that. Nor for a field of up
// to group_field_cells cells (see path_caches.h), nor for journeys of more
// than group_steps steps between them, a byte each while they are read.
std::unordered_map<int32_t, int32_t> plan_groups(const MapGrid& grid, const PathCaches& c,
                                                 const std::vector<std::pair<int32_t, int32_t>>& questions,
                                                 const std::vector<uint8_t>& fresh,
                                                 const std::unordered_map<int32_t, bool>& field_wanted,
                                                 const std::unordered_map<int32_t, int32_t>& reach) {
    struct Box {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        int64_t steps = 0, units = 0, beyond = 0;
    };
    const int32_t stride = grid.stride();
    std::unordered_map<int32_t, Box> boxes;
    std::unordered_set<uint64_t> seen;
    std::vector<std::pair<int32_t, int32_t>> units;
    for (size_t i = 0; i < questions.size(); ++i) {
        const auto& [from, target] = questions[i];
        const auto wanted = field_wanted.find(target);
        if (!fresh[i] || wanted == field_wanted.end() || !wanted->second) continue;
        if (!seen.insert(journey_key(from, target)).second) continue;
        Box& box = boxes[target];
        const int32_t x = from % stride, y = from / stride;
        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x), box.y0 = std::min(box.y0, y),
        box.y1 = std::max(box.y1, y);
        box.steps += std::abs(x - target % stride) + std::abs(y - target / stride);
        ++box.units;
        units.emplace_back(from, target);
    }
    const auto reference = [&](const Box& box, int32_t target) {
        const int32_t tx = target % stride, ty = target / stride;
        const int32_t ux = std::abs(tx - box.x0) >= std::abs(tx - box.x1) ? box.x0 : box.x1;
        const int32_t uy = std::abs(ty - box.y0) >= std::abs(ty - box.y1) ? box.y0 : box.y1;
        return uy * stride + ux;
    };
    // How far a cell lies beyond the span from a to b.
    const auto beyond = [](int32_t v, int32_t a, int32_t b) {
        return std::max({0, std::min(a, b) - v, v - std::max(a, b)});
    };
    for (const auto& [from, target] : units) {
        Box& box = boxes[target];
        const int32_t u = reference(box, target);
        box.beyond += beyond(from % stride, u % stride, target % stride) > 64 ||
                      beyond(from / stride, u / stride, target / stride) > 64;
    }
    std::unordered_map<int32_t, int32_t> groups;
    for (const auto& [target, box] : boxes) {
        const int32_t u = reference(box, target);
        const int64_t field = field_cells(grid, reach.at(target));
        if (8 * box.beyond > box.units || field <= c.group_field_cells || box.steps > group_steps) continue;
        if (group_cost(grid, u, target) + box.steps / 8 < field) groups[target] = u;
    }
    return groups;
}

uint64_t demand_key(int32_t target) { return static_cast<uint32_t>(target); }

// Journeys to the target that were given routes so far.
int64_t demand_of(const PathCaches& c, int32_t target) { return c.demand.value_or(demand_key(target), 0); }

// --- routes

// A target that a route was found for: journeys there may get a field.
void note_demand(PathCaches& c, int32_t target) {
    if (c.demand.size() >= demand_limit) c.demand.clear();
    ++c.demand[demand_key(target)];
}

void free_route(PathCaches& c, uint32_t i) {
    Route& r = c.routes[i];
    c.route_bytes -= route_cost(r);
    r.moves.clear();
    r.moves.shrink_to_fit();
    r.live = false;
    c.free_routes.push_back(i);
}

// Past the budget, the routes not used for longest go (half of the room),
// and with them the journeys that still point at them.
void trim_routes(PathCaches& c) {
    if (route_memory(c) <= c.route_budget) return;
    // The notes only save searches: past a quarter of the room they go.
    if (note_bytes(c) > c.route_budget / 4) {
        c.no_route = {};
        c.demand = {};
    }
    const size_t notes = note_bytes(c);
    std::vector<std::pair<uint64_t, uint32_t>> by_age;
    for (uint32_t i = 0; i < c.routes.size(); ++i)
        if (c.routes[i].live) by_age.emplace_back(c.routes[i].last_use, i);
    std::sort(by_age.begin(), by_age.end());
    // The slots beside the moves count too: those left are moved together.
    const size_t slot = sizeof(Route) + sizeof(uint32_t);
    size_t live = by_age.size();
    for (const auto& [age, i] : by_age) {
        if (notes + c.route_bytes + live * slot <= c.route_budget / 2) break;
        free_route(c, i);
        --live;
    }
    // The journeys that point at a route gone, or at an earlier route of
    // its slot, go; the others follow their routes to the new slots.
    const auto gone = [&](const auto& j) {
        const Route& r = c.routes[j.second.route];
        return !r.live || r.generation != j.second.generation;
    };
    c.journeys.erase_if(gone);
    std::erase_if(c.step_offs, gone);
    std::vector<uint32_t> moved_to(c.routes.size(), 0);
    std::vector<Route> kept;
    kept.reserve(live);
    for (uint32_t i = 0; i < c.routes.size(); ++i)
        if (c.routes[i].live) {
            moved_to[i] = static_cast<uint32_t>(kept.size());
            kept.push_back(std::move(c.routes[i]));
        }
    c.routes = std::move(kept);
    c.free_routes = {};
    for (auto& [key, ref] : c.journeys) ref.route = moved_to[ref.route];
    for (auto& [key, ref] : c.step_offs) ref.route = moved_to[ref.route];
}

uint32_t store_route(PathCaches& c, Route&& r) {
    c.route_bytes += route_cost(r);
    uint32_t i;
    if (!c.free_routes.empty()) {
        i = c.free_routes.back();
        c.free_routes.pop_back();
        r.generation = c.routes[i].generation + 1;
        c.routes[i] = std::move(r);
    } else {
        i = static_cast<uint32_t>(c.routes.size());
        c.routes.push_back(std::move(r));
    }
    return i;
}

// The unit on `from`, the tile at `position` of its route, moves on: the
// journey now waits on the next tile, or ends with the last step.
int32_t advance(PathCaches& c, int32_t stride, uint32_t route, uint32_t position, int32_t from) {
    Route& r = c.routes[route];
    r.last_use = c.clock;
    const int32_t next = step_from(from, r.move(static_cast<int32_t>(position)), stride);
    if (position + 1 < static_cast<uint32_t>(r.steps)) {
        // A unit already waiting on that tile for the same target has a
        // route that gives the same steps from there: the two share one.
        const RouteRef ref{route, position + 1, r.generation};
        const auto [it, fresh] = c.journeys.try_emplace(journey_key(next, r.target), ref);
        if (!fresh) it->second = {route, position + 1, r.generation, it->second.others + 1};
    } else if (!r.shared) {
        free_route(c, route);
    }
    return next;
}

// Whether the route a journey points at is still there and walkable ahead
// of the unit on `from`, the tile at the journey's position; a route with a
// cell ahead blocked since it was found is dropped.
bool route_holds(PathCaches& c, int32_t stride, const RouteRef& ref, int32_t from) {
    Route& r = c.routes[ref.route];
    // A slot used again since holds another route.
    if (!r.live || r.generation != ref.generation) return false;
    // The cells ahead, from the tile after the unit's own to the target, but
    // those seen open under these walls already (for a unit further on).
    const int32_t position = static_cast<int32_t>(ref.position);
    const bool seen = r.checked_epoch == c.wall_epoch;
    if (seen && position >= r.checked_from) return true;
    const int32_t end = seen ? r.checked_from : r.steps;
    int32_t n = from;
    for (int32_t i = position; i < end;) {
        n = step_from(n, r.move(i++), stride);
        if (c.walls[static_cast<size_t>(n)] != 0) {
            free_route(c, ref.route);
            return false;
        }
    }
    r.checked_epoch = c.wall_epoch;
    r.checked_from = position;
    return true;
}

// The journey's next tile, or -1 when there is no route (or no longer one).
int32_t follow_route(PathCaches& c, int32_t stride, int32_t from, int32_t target) {
    const auto it = c.journeys.find(journey_key(from, target));
    if (it == c.journeys.end()) return -1;
    const RouteRef ref = it->second;
    if (ref.others > 0)
        --it->second.others;
    else
        c.journeys.erase(it);
    if (!route_holds(c, stride, ref, from)) return -1;
    return advance(c, stride, ref.route, ref.position, from);
}

// The cell-by-cell search's mask on the scratch, a copy of the walls made
// by its first search, on which it marks the cells it reaches and which it
// leaves as the walls again; and its lists, with room for every map cell
// and pages touched only as far as a search reaches.
void ready_marks(SearchScratch& s, const std::vector<uint8_t>& walls) {
    if (s.marks.size() != walls.size()) s.marks = walls;
    s.order.make(walls.size());
    s.later.make(walls.size());
}

// The cut between the unit's tile and the target, if any: the first whose
// parts hold them apart.
const Cut* cut_between(const std::vector<Cut>& cuts, int32_t from, int32_t target) {
    for (const Cut& cut : cuts) {
        if (from == cut.cell || target == cut.cell) continue;
        const uint8_t a = cut.part[static_cast<size_t>(from)], b = cut.part[static_cast<size_t>(target)];
        if (a == Cut::no_part || b == Cut::no_part || a == b) continue;
        return &cut;
    }
    return nullptr;
}
// The route of one journey: the first of left, right, up, down one step
// nearer the target, tile after tile. Only cells c with
// dist(target, c) + |c - unit| <= dist(target, unit) can lie on it or beside
// it one step nearer (|c - unit| being the distance along the grid with no
// walls), so a best-first search from the target with that estimate, which
// expands every such cell with its exact distance and nothing beyond, gives
// the same route as a breadth-first search over everything nearer than the
// unit. No cells when the unit is farther than the wave reaches or walled
// off.
//
// The estimated length of a neighbour is that of its cell when the step
// goes towards the unit, else two more. So the search works through the
// lengths one after another, each a breadth-first flood over the steps
// towards the unit; steps away from it wait, as pending cells, for the next
// length. A cell reached on the current length has its shortest distance
// then (every cell of a smaller length is done), so it is marked with it at
// once and entered only once; a pending cell is marked at the next length,
// unless the current one reaches it first. The mask tells the states apart:
// pending holds the distance it will have as pending + d mod 3. With
// `words_tried` the word search has given the journey up already.
std::vector<int32_t> search_route(int32_t stride, const std::vector<uint8_t>& mask, const WordWalls& walls,
                                  const std::vector<Cut>& cuts, SearchScratch& s, int32_t wave_top, int32_t from,
                                  int32_t target, bool* by_cells = nullptr, bool words_tried = false) {
    // A journey through a cut is the cut's field to it and its route on.
    if (const Cut* const cut = cut_between(cuts, from, target)) {
        std::vector<int32_t> cells;
        for (int32_t n = from; n != cut->cell; n = cut->field.next(n)) cells.push_back(n);
        const std::vector<int32_t> on =
            search_route(stride, mask, walls, cuts, s, wave_top, cut->cell, target, by_cells);
        // Beyond the wave's reach from the cut on, or with the walk to it.
        if (on.empty() || cells.size() + on.size() - 1 > static_cast<size_t>(wave_top)) return {};
        cells.insert(cells.end(), on.begin(), on.end());
        return cells;
    }
    // Most journeys are answered a word of cells at a time.
    if (!words_tried) {
        std::vector<int32_t> found;
        const bool answered = word_route(stride, mask, walls, s.words, wave_top, from, target, found);
        s.most = std::max(s.most, s.bytes());
        if (answered) return found;
    }
    if (by_cells != nullptr) *by_cells = true;
    ready_marks(s, mask);
    const int32_t ux = from % stride;
    // Cells before row_start lie above the unit's row, cells from row_end on
    // below it.
    const int32_t row_start = from - ux, row_end = row_start + stride;
    uint8_t* const closed = s.marks.data();
    // The reached cells in the order reached: the lengths' floods run over
    // it, and it lists what to open again afterwards. Both lists have room
    // for every map cell, which enters each at most once.
    SearchScratch::Open* const order = s.order.data();
    SearchScratch::Open* const later = s.later.data();
    size_t count = 0, waiting = 0, most_waiting = 0;
    const int32_t tx = target % stride;
    int32_t length = std::abs(tx - ux) + std::abs(target / stride - from / stride);
    closed[target] = level_mark(0);
    order[count++] = {target, tx};
    int32_t d = -1;
    size_t begin = 0;
    // Marks one step further than a reached mark.
    static constexpr uint8_t step_reached[7] = {0, 0, 0, 0, reached + 1, reached + 2, reached};
    while (length <= wave_top) {
        for (; begin < count; ++begin) {
            const SearchScratch::Open o = order[begin];
            const int32_t n = o.cell;
            if (n == from) d = length;  // the unit's own estimate is 0
            const uint8_t next = step_reached[closed[n]];
            const uint8_t wait = static_cast<uint8_t>(next - (reached - pending));
            // Onto a neighbour: marked and entered now when the step goes
            // towards the unit, else left pending for the next length. The
            // entry is written either way and counted only when it is new,
            // and the mark chosen without a branch.
            const auto step = [&](int32_t m, int32_t x, bool towards) __attribute__((always_inline)) {
                const uint8_t was = closed[m];
                if (towards) {
                    const bool enter = was < reached;
                    closed[m] = enter ? next : was;
                    order[count] = {m, x};
                    count += enter;
                } else {
                    const bool enter = was == open_cell;
                    closed[m] = enter ? wait : was;
                    later[waiting] = {m, x};
                    waiting += enter;
                }
            };
            step(n - 1, o.x - 1, o.x > ux);
            step(n + 1, o.x + 1, o.x < ux);
            step(n - stride, o.x, n >= row_end);
            step(n + stride, o.x, n < row_start);
        }
        if (d >= 0 || waiting == 0) break;  // every cell within the unit's length is expanded
        // The next length: its pending cells not reached meanwhile.
        length += 2;
        for (size_t i = 0; i < waiting; ++i) {
            const SearchScratch::Open o = later[i];
            uint8_t& m = closed[o.cell];
            if (m >= reached) continue;
            m = static_cast<uint8_t>(m + (reached - pending));
            order[count++] = o;
        }
        most_waiting = std::max(most_waiting, waiting);
        waiting = 0;
    }
    most_waiting = std::max(most_waiting, waiting);
    std::vector<int32_t> cells;
    if (d >= 0 && d <= wave_top) {
        cells.reserve(static_cast<size_t>(d) + 1);
        for (int32_t n = from; n != target; n = downhill(closed, stride, n, d--)) cells.push_back(n);
        cells.push_back(target);
    }
    for (size_t i = 0; i < count; ++i) closed[order[i].cell] = open_cell;
    for (size_t i = 0; i < waiting; ++i) closed[later[i].cell] = open_cell;
    s.lists_held = std::max(s.lists_held, (count + most_waiting) * sizeof(SearchScratch::Open));
    s.most = std::max(s.most, s.bytes());
    // A search over much of a large map leaves no large lists behind.
    if (s.lists_held > kept_lists) {
        s.order = {};
        s.later = {};
        s.lists_held = 0;
    }
    return cells;
}

// The route of search_route packed (no steps when there is none); the word
// search's steps are packed as it reads them.
Route packed_route(int32_t stride, const std::vector<uint8_t>& mask, const WordWalls& walls,
                   const std::vector<Cut>& cuts, SearchScratch& s, int32_t wave_top, int32_t from, int32_t target,
                   bool* by_cells = nullptr) {
    bool tried = false;
    if (cut_between(cuts, from, target) == nullptr) {
        Route r;
        const bool answered = word_route_steps(stride, mask, walls, s.words, wave_top, from, target, r.moves, r.steps);
        s.most = std::max(s.most, s.bytes());
        if (answered) {
            if (r.steps == 0) return {};
            r.first = from;
            return r;
        }
        tried = true;
    }
    return pack_route(stride, search_route(stride, mask, walls, cuts, s, wave_top, from, target, by_cells, tried));
}

// A route to the target into the store, seen open now.
uint32_t store_new_route(PathCaches& c, Route&& r, int32_t target) {
    r.target = target;
    r.live = true;
    r.checked_epoch = c.wall_epoch;
    r.last_use = c.clock;
    return store_route(c, std::move(r));
}

// A route into the store, its journey waiting on its first tile, where
// `others` more units will ask.
uint32_t keep_route(PathCaches& c, Route&& r, int32_t target, uint32_t others = 0) {
    const int32_t from = r.first;
    const uint32_t i = store_new_route(c, std::move(r), target);
    c.journeys[journey_key(from, target)] = {i, 0, c.routes[i].generation, others};
    return i;
}

// A cell of the route to `target` walled on two opposite sides and open on
// the other two, whose two open sides lie in different parts of its region
// once it is closed, into the cuts: the first such cell not tried before,
// trying at most two, and in a round of questions as long as they have
// gone over fewer than a million cells. Only on a route at least 64 steps
// longer than the grid distance, round something long enough that the cell
// search pays for it, and in regions of up to a million cells, where a
// search over one costs a few milliseconds.
void find_cut(PathCaches& c, int32_t stride, int32_t wave_top, const Route& r, int32_t target) {
    constexpr size_t round_cells = size_t{1} << 20;
    const int32_t apart = std::abs(r.first % stride - target % stride) + std::abs(r.first / stride - target / stride);
    if (r.steps < apart + 64 || c.cut_cells >= round_cells) return;
    finish_batch(c);  // no worker reads the cuts while they change
    const uint8_t* const walls = c.walls.data();
    const auto open = [&](int32_t n) { return walls[n] == open_cell; };
    int32_t tries = 0;
    int32_t n = r.first;
    for (int32_t i = 0; i + 1 < r.steps && tries < 2 && c.cut_cells < round_cells; ++i) {
        n = step_from(n, r.move(i), stride);
        const bool across = open(n - 1) && open(n + 1) && !open(n - stride) && !open(n + stride);
        const bool along = !open(n - 1) && !open(n + 1) && open(n - stride) && open(n + stride);
        if (!across && !along) continue;
        if (std::find(c.not_cuts.begin(), c.not_cuts.end(), n) != c.not_cuts.end()) continue;
        if (std::any_of(c.cuts.begin(), c.cuts.end(), [&](const Cut& k) { return k.cell == n; })) continue;
        const uint16_t region = c.regions.root(c.regions.of(n));
        if (region == RegionLabels::shared || region == RegionLabels::none || c.regions.cells[region] > (1u << 20))
            return;
        ++tries;
        // The parts on the cell's two open sides, breadth first from both so
        // that a way round from one to the other is found near the cell, and
        // each first only up to `small` cells: a part smaller than that, a
        // yard with one way in, serves too few journeys for a field over the
        // region.
        Cut cut;
        cut.cell = n;
        cut.part.assign(c.walls.size(), Cut::no_part);
        const int32_t first[2] = {across ? n - 1 : n - stride, across ? n + 1 : n + stride};
        const size_t small = std::max<size_t>(64, c.regions.cells[region] / 16);
        std::vector<int32_t> queue[2];
        size_t head[2] = {0, 0};
        // Floods part k until it has `most` cells: 1 when it is whole, -1
        // when it met the other part, else 0.
        const auto flood = [&](uint8_t k, size_t most) {
            std::vector<int32_t>& q = queue[k];
            while (head[k] < q.size()) {
                if (q.size() >= most) return 0;
                const int32_t at = q[head[k]++];
                for (const int32_t m : {at - 1, at + 1, at - stride, at + stride}) {
                    if (m == n || !open(m)) continue;
                    uint8_t& p = cut.part[static_cast<size_t>(m)];
                    if (p == (k ^ 1)) return -1;
                    if (p != Cut::no_part) continue;
                    p = k;
                    q.push_back(m);
                    ++c.cut_cells;
                }
            }
            return 1;
        };
        for (const uint8_t k : {0, 1}) {
            cut.part[static_cast<size_t>(first[k])] = k;
            queue[k].push_back(first[k]);
        }
        bool apart = flood(0, small) == 0 && flood(1, small) == 0 && flood(0, SIZE_MAX) == 1 && flood(1, SIZE_MAX) == 1;
        if (apart) {
            cut.field = search_field(stride, c.walls, c.search, c.regions, c.field_limit, wave_top, n);
            apart = !cut.field.clipped;
        }
        if (!apart) {
            if (c.not_cuts.size() >= 256) c.not_cuts.clear();
            c.not_cuts.push_back(n);
            continue;
        }
        const size_t bytes = cut.bytes();
        while (!c.cuts.empty() && (c.cut_bytes + bytes > c.cut_budget || c.cuts.size() >= 16)) {
            c.cut_bytes -= c.cuts.front().bytes();
            c.cuts.erase(c.cuts.begin());
        }
        if (c.cut_bytes + bytes > c.cut_budget) return;
        c.cut_bytes += bytes;
        c.cuts.push_back(std::move(cut));
        return;
    }
}

int32_t find_route(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t from, int32_t target) {
    bool by_cells = false;
    Route r = packed_route(grid.stride(), c.walls, c.word_walls, c.cuts, c.search, wave_top, from, target, &by_cells);
    note_scratch(c);
    int32_t next = -1;
    note_demand(c, target);
    if (r.steps > 0) {
        if (by_cells) find_cut(c, grid.stride(), wave_top, r, target);
        // The unit takes the first step at once: its journey waits on the
        // next tile, and none is left on this one.
        const uint32_t i = store_new_route(c, std::move(r), target);
        c.journeys.erase(journey_key(from, target));
        next = advance(c, grid.stride(), i, 0, from);
    }
    trim_routes(c);
    return next;
}

// Of the stops, the first of those the field reached nearest its target
// gets its distance, and every other -1: the walks along the field's steps
// from them go on side by side until one arrives.
void nearest_stop(const DistanceField& f, const int32_t* stops, int32_t count, int32_t* distance) {
    int32_t at[4];
    for (int32_t j = 0; j < count; ++j) {
        distance[j] = -1;
        at[j] = f.reached(stops[j]) ? stops[j] : -1;
    }
    for (int32_t d = 0;; ++d) {
        bool walking = false;
        for (int32_t j = 0; j < count; ++j) {
            if (at[j] == f.target) {
                distance[j] = d;
                return;
            }
            walking = walking || at[j] >= 0;
        }
        if (!walking) return;
        for (int32_t j = 0; j < count; ++j)
            if (at[j] >= 0) at[j] = f.next(at[j]);
    }
}

// The step off the blocked tile `from` with no field to tell it. The
// highest mark is that of the nearest open neighbour, the first of equal
// ones. Were the tile open, its distance would be one more than that
// neighbour's, by a walk that does not pass the tile itself, and the first
// step of its route (the first of left, right, up, down one nearer) would
// lead there; from there on the route is the neighbour's own. So one route
// search from the tile, opened for it, gives the step, and the route is kept
// for every unit made on the tile and sent to the same target, as a
// building's units are: they walk it one after another. With no route
// within the wave's reach every mark is 0, and the first open neighbour
// wins.
int32_t step_off_route(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t from, int32_t target,
                       int32_t first_open) {
    const int32_t stride = grid.stride();
    const uint64_t key = journey_key(from, target);
    if (const auto it = c.step_offs.find(key); it != c.step_offs.end()) {
        if (route_holds(c, stride, it->second, from)) return advance(c, stride, it->second.route, 0, from);
        c.step_offs.erase(it);
    }
    // The walls are every search's: no worker may be reading them.
    finish_batch(c);
    set_wall(c, from, false);
    // Opened, the tile may join the parts of a cut.
    Route r = packed_route(stride, c.walls, c.word_walls, {}, c.search, wave_top, from, target);
    set_wall(c, from, true);
    note_scratch(c);
    if (r.steps == 0) return first_open;
    r.shared = true;
    const uint32_t i = store_new_route(c, std::move(r), target);
    if (c.step_offs.size() >= demand_limit) c.step_offs.clear();
    c.step_offs[key] = {i, 0, c.routes[i].generation};
    const int32_t next = advance(c, stride, i, 0, from);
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
    // Neighbours in another region than the target's are not reached: their
    // marks are 0. The others are the search's stops.
    int32_t stops[4], stop_of[4];
    int32_t stop_count = 0;
    for (int32_t i = 0; i < open_count; ++i) {
        stop_of[i] = -1;
        if (!c.regions.apart(open[i], target)) {
            stop_of[i] = stop_count;
            stops[stop_count++] = open[i];
        }
    }
    if (stop_count == 0) return open[0];

    // Marks from a field when one is kept that knows every open neighbour's
    // distance: a field that stops short of the region's end knows the cells
    // within its reach, and beyond the wave's reach a cell's mark is 0 in
    // any case.
    const DistanceField* f = find_field(c, target);
    const auto knows = [&](const DistanceField& field, int32_t m) {
        return !field.clipped || field.reach >= wave_top - 1 || field.reached(m);
    };
    if (f == nullptr || !std::all_of(stops, stops + stop_count, [&](int32_t m) { return knows(*f, m); }))
        return step_off_route(grid, c, wave_top, from, target, open[0]);
    int32_t distance[4];
    if (!f->distance.empty()) {
        for (int32_t j = 0; j < stop_count; ++j) distance[j] = f->distance_of(stops[j]);
    } else {
        // Every distance of the field lies within the wave's reach, so the
        // nearest stop it reached has the highest mark, and the first of
        // equal ones wins: that one's distance is all that counts.
        nearest_stop(*f, stops, stop_count, distance);
    }
    int32_t best = -1, best_mark = -1;
    for (int32_t i = 0; i < open_count; ++i) {
        const int32_t m = open[i];
        const int32_t d = stop_of[i] < 0 ? -1 : distance[stop_of[i]];
        const int32_t mark = d >= 0 && d <= wave_top - 1 ? wave_top - d : 0;
        if (mark > best_mark) {
            best = m;
            best_mark = mark;
        }
    }
    return best;
}

}  // namespace

PathCaches::~PathCaches() { finish_batch(*this); }

void PathCaches::forget() {
    finish_batch(*this);
    layer_tracked = false;
    changed.clear();
    wave_deferred = false;
    blocked_then.clear();
    walls_valid = false;
    workers.clear();
    workers_scratch = 0;
    groups_tried = groups_failed = 0;
    forget_journeys();
}

void PathCaches::forget_journeys() {
    fields.clear();
    field_bytes = 0;
    routes.clear();
    free_routes.clear();
    no_route.clear();
    route_bytes = 0;
    journeys.clear();
    step_offs.clear();
    demand.clear();
    cuts.clear();
    not_cuts.clear();
    cut_bytes = 0;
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
    // What the checks below read lies in lines far apart: asked for
    // together, their misses overlap.
    __builtin_prefetch(&c.walls[static_cast<size_t>(target)]);
    __builtin_prefetch(&c.walls[static_cast<size_t>(from - stride)]);
    __builtin_prefetch(&c.walls[static_cast<size_t>(from + stride)]);
    __builtin_prefetch(&c.regions.at(from));
    __builtin_prefetch(&c.regions.at(target));
    c.journeys.prefetch(journey_key(from, target));
    c.demand.prefetch(demand_key(target));
    if (c.walls[static_cast<size_t>(target)] != 0) return 0;
    // A unit walled in on its tile, or in another region than the target,
    // needs no search.
    if (!has_open_neighbour(c.walls.data(), stride, from)) return 0;
    if (c.walls[static_cast<size_t>(from)] == 0 && c.regions.apart(from, target)) return 0;

    int32_t next = -1;
    if (c.walls[static_cast<size_t>(from)] != 0) {
        next = step_off_blocked(grid, c, wave_top, from, target);
    } else {
        DistanceField* f = find_field(c, target);
        if (f == nullptr) {
            next = follow_route(c, stride, from, target);
            // Found out of reach ahead: only a cell opened since could
            // change that, and that would have dropped the note.
            if (next < 0 && c.no_route.erase(journey_key(from, target)) != 0) return 0;
            // Enough journeys to a target get a field that serves them all.
            const int64_t demand = next < 0 ? demand_of(c, target) : 0;
            if (demand != 0 && field_pays(grid, c, from, target, demand + 1))
                f = build_field(grid, c, wave_top, field_reach(grid, c, from, target), target);
            if (next < 0 && f == nullptr) next = find_route(grid, c, wave_top, from, target);
        }
        // A unit beyond the field's reach: a field reaching twice as far
        // replaces it, up to the largest reach.
        if (f != nullptr && f->clipped && !f->reached(from) && f->reach < c.field_limit) {
            const int32_t reach = std::min(c.field_limit, std::max(2 * f->reach, field_reach(grid, c, from, target)));
            if (DistanceField* wider = build_field(grid, c, wave_top, reach, target, f)) f = wider;
        }
        if (f != nullptr) {
            f->last_use = c.clock;
            if (f->reached(from)) {
                // Only a field whose farthest cell lies beyond the wave's
                // reach keeps distances; every other distance lies within.
                if (!f->distance.empty() && f->distance_of(from) > wave_top) return 0;
                next = f->next(from);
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

namespace {

// What each question will need: nothing when a field or a route is there
// already; a field for a target asked for often enough, now and before,
// that it costs less than the routes; else a route. The tasks are listed in
// the order of the questions, each with its estimated cost.
void plan_batch(const MapGrid& grid, const PathCaches& c, const std::vector<std::pair<int32_t, int32_t>>& questions,
                JourneyBatch& b) {
    const auto open = [&](int32_t n) { return c.walls[static_cast<size_t>(n)] == 0; };
    const auto new_journey = [&](int32_t from, int32_t target) {
        const uint64_t key = journey_key(from, target);
        return open(from) && open(target) && find_field(c, target) == nullptr &&
               has_open_neighbour(c.walls.data(), grid.stride(), from) && !c.regions.apart(from, target) &&
               c.journeys.count(key) == 0 && c.no_route.count(key) == 0;
    };
    // Whether each question is a new journey, told once: the caches stay as
    // they are while the batch is planned.
    std::vector<uint8_t> fresh(questions.size());
    for (size_t i = 0; i < questions.size(); ++i) fresh[i] = new_journey(questions[i].first, questions[i].second);
    std::unordered_map<int32_t, uint32_t> asked;
    std::unordered_map<int32_t, int32_t> reach;  // of a field: as far as its farthest question needs
    std::unordered_map<int32_t, bool> field_wanted;
    for (size_t i = 0; i < questions.size(); ++i)
        if (fresh[i]) {
            const auto& [from, target] = questions[i];
            ++asked[target];
            int32_t& r = reach[target];
            r = std::max(r, field_reach(grid, c, from, target));
        }
    for (size_t i = 0; i < questions.size(); ++i)
        if (fresh[i]) {
            const auto& [from, target] = questions[i];
            bool& wanted = field_wanted[target];
            wanted = wanted || field_pays(grid, c, from, target, demand_of(c, target) + asked[target]);
        }
    // The fields that fit the batch's room, those serving the most questions
    // first (the first asked of equal ones); the other targets get routes.
    std::vector<int32_t> wanted_targets;
    for (const auto& [from, target] : questions) {
        const auto it = field_wanted.find(target);
        if (it == field_wanted.end() || !it->second) continue;
        wanted_targets.push_back(target);
        it->second = false;
    }
    std::stable_sort(wanted_targets.begin(), wanted_targets.end(),
                     [&](int32_t x, int32_t y) { return asked[x] > asked[y]; });
    size_t room = b.field_room;
    for (const int32_t target : wanted_targets) {
        const size_t estimate = field_estimate(grid, reach[target], b.wave_top);
        if (estimate > room) continue;
        room -= estimate;
        field_wanted[target] = true;
    }
    const int32_t stride = grid.stride();
    // Once half the group searches on the map fell back on their fields,
    // its walls give long detours: fields from then on.
    std::unordered_map<int32_t, int32_t> group_of;
    if (2 * c.groups_failed <= c.groups_tried) group_of = plan_groups(grid, c, questions, fresh, field_wanted, reach);
    std::unordered_map<int32_t, uint32_t> group_task;  // by target: the group task's place once listed
    std::unordered_map<uint64_t, uint32_t> member_of;  // by journey: a group's route task
    std::vector<int64_t>& cost = b.cost;
    // Units standing on one tile with one target share a journey: one
    // search, whose route the first of them follows and whose first tile
    // the others leave to a search of their own.
    std::unordered_set<uint64_t> listed;
    size_t route_room = c.route_budget - std::min(c.route_budget, route_memory(c));
    for (size_t i = 0; i < questions.size(); ++i) {
        if (!fresh[i]) continue;
        const auto& [from, target] = questions[i];
        uint32_t& n = asked[target];
        if (n == 0) continue;  // its field is on the list already
        if ((!field_wanted[target] || group_of.count(target) != 0) && !listed.insert(journey_key(from, target)).second) {
            // A group's units on one tile share its route: the steps from a
            // tile are the same for every unit there.
            if (const auto it = member_of.find(journey_key(from, target)); it != member_of.end())
                ++b.tasks[it->second].others;
            continue;
        }
        const int64_t dx = std::abs(from % stride - target % stride), dy = std::abs(from / stride - target / stride);
        const auto grouped = group_of.find(target);
        uint32_t in_group = JourneyTask::no_group;
        if (grouped != group_of.end()) {
            // The group's search goes before its routes; so does its field,
            // when it falls back on one.
            const auto [it, first] = group_task.try_emplace(target, static_cast<uint32_t>(b.tasks.size()));
            if (first) {
                const int32_t r = reach[target];
                JourneyGroup g;
                g.reference = grouped->second;
                g.field = static_cast<uint32_t>(b.fields.size());
                b.fields.emplace_back();
                b.tasks.push_back({grouped->second, target, false, r, static_cast<uint32_t>(b.groups.size()), true});
                b.groups.push_back(std::move(g));
                cost.push_back(group_cost(grid, grouped->second, target));
            }
            in_group = it->second;
        }
        if (field_wanted[target] && in_group == JourneyTask::no_group) {
            const int32_t r = reach[target];
            b.tasks.push_back({from, target, true, r, static_cast<uint32_t>(b.fields.size())});
            b.fields.emplace_back();
            cost.push_back(std::min<int64_t>(static_cast<int64_t>(grid.width) * grid.height, 2 * int64_t{r} * r));
            n = 0;
        } else {
            // Past the routes' room the journeys are left to the questions
            // themselves, one after another.
            const size_t estimate = route_estimate(dx + dy);
            if (estimate > route_room) continue;
            route_room -= estimate;
            if (in_group != JourneyTask::no_group) {
                b.groups[b.tasks[in_group].result].members.push_back(static_cast<uint32_t>(b.tasks.size()));
                member_of.emplace(journey_key(from, target), static_cast<uint32_t>(b.tasks.size()));
            }
            b.tasks.push_back({from, target, false, 0, static_cast<uint32_t>(b.routes.size()), false, in_group});
            b.routes.emplace_back();
            cost.push_back((dx + 1) * (dy + 1));
        }
    }
    b.done.assign(b.tasks.size(), 0);
}

// The tasks without a result yet into `by_cost`, largest first: the order
// in which they are taken up. A group's routes are its task's.
void list_work(JourneyBatch& b) {
    b.by_cost.clear();
    for (uint32_t i = 0; i < b.tasks.size(); ++i)
        if (b.done[i] == 0 && b.tasks[i].in_group == JourneyTask::no_group) b.by_cost.push_back(i);
    std::stable_sort(b.by_cost.begin(), b.by_cost.end(),
                     [&](uint32_t x, uint32_t y) { return b.cost[x] > b.cost[y]; });
    b.next.store(0);
}

// A field serves every unit heading for its target; a route, one journey.
uint64_t task_key(const JourneyTask& t) {
    return t.field ? journey_key(-1, t.target) : t.group ? journey_key(-2, t.target) : journey_key(t.from, t.target);
}

// Of a group task, the field it fell back on.
bool fell_back(const JourneyBatch& b, uint32_t task) { return b.tasks[task].group && b.done[task] == 3; }

// Takes over the results an earlier batch has for the same tasks: a search
// depends on nothing but the walls, the reach and its two ends. A group
// task hands on the field it fell back on (its routes are its members');
// the routes of a group that fell back on a field are none.
void take_results(JourneyBatch& b, JourneyBatch& earlier) {
    std::unordered_map<uint64_t, uint32_t> found;
    for (uint32_t i = 0; i < earlier.tasks.size(); ++i) {
        const JourneyTask& t = earlier.tasks[i];
        if (earlier.done[i] == 0 || (t.group && !fell_back(earlier, i))) continue;
        if (t.in_group != JourneyTask::no_group && fell_back(earlier, t.in_group)) continue;
        found.emplace(task_key(t), i);
    }
    for (uint32_t i = 0; i < b.tasks.size(); ++i) {
        const JourneyTask& t = b.tasks[i];
        const auto it = found.find(task_key(t));
        if (it == found.end()) continue;
        const JourneyTask& e = earlier.tasks[it->second];
        if (e.field != t.field || e.group != t.group || e.reach != t.reach) continue;
        if (t.field)
            b.fields[t.result] = std::move(earlier.fields[e.result]);
        else if (t.group)
            b.fields[b.groups[t.result].field] = std::move(earlier.fields[earlier.groups[e.result].field]);
        else
            b.routes[t.result] = std::move(earlier.routes[e.result]);
        b.done[i] = earlier.done[it->second];
        found.erase(it);  // a result moves once
    }
}

// The routes of a group's journeys without one yet, from one search; those
// it leaves get searches of their own, or, when they are more than one in
// 32 (and four), the group falls back on the field from the target.
void work_group(JourneyBatch& b, uint32_t i, SearchScratch& s) {
    const JourneyTask& t = b.tasks[i];
    const JourneyGroup& g = b.groups[t.result];
    std::vector<uint32_t> left;
    std::vector<int32_t> froms;
    for (const uint32_t m : g.members)
        if (b.done[m] == 0) left.push_back(m), froms.push_back(b.tasks[m].from);
    if (left.empty()) {
        b.done[i] = 1;
        return;
    }
    GroupRoutes& found = s.group;
    const size_t most_left = std::max<size_t>(4, left.size() / 32);
    const size_t held = word_group_routes(b.stride, *b.mask, *b.walls, s.words, b.wave_top, g.reference, t.target,
                                          froms, most_left, found);
    s.most = std::max(s.most, s.bytes() + held);
    // A large group's steps are not kept for the next.
    const auto done_with_steps = [&] {
        if (found.steps.capacity() > (size_t{8} << 20)) found = {};
    };
    const size_t unserved = static_cast<size_t>(std::count(found.served.begin(), found.served.end(), 0));
    if (unserved > most_left) {
        done_with_steps();
        b.fields[g.field] = search_field(b.stride, *b.mask, s, *b.regions, t.reach, b.wave_top, t.target);
        b.done[i] = 3;
        return;
    }
    for (size_t k = 0; k < left.size(); ++k) {
        const JourneyTask& m = b.tasks[left[k]];
        bool by_cells = false;
        if (found.served[k] != 0)
            b.routes[m.result] = pack_steps(m.from, found.steps.data() + found.begin[k], found.end[k] - found.begin[k]);
        else
            b.routes[m.result] = packed_route(b.stride, *b.mask, *b.walls, *b.cuts, s, b.wave_top, m.from, m.target, &by_cells);
        b.done[left[k]] = by_cells ? 2 : 1;
    }
    done_with_steps();
    b.done[i] = 1;
}

// Takes up the batch's tasks one after another until none is left; each
// result has its own place, so which thread does what plays no part.
void work_batch(JourneyBatch& b, SearchScratch& s) {
    for (;;) {
        const size_t k = b.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= b.by_cost.size()) return;
        const uint32_t i = b.by_cost[k];
        const JourneyTask& t = b.tasks[i];
        if (t.group) {
            work_group(b, i, s);
            continue;
        }
        // Done, or done by the cell-by-cell search (whose route may show a cut).
        bool by_cells = false;
        if (t.field)
            b.fields[t.result] = search_field(b.stride, *b.mask, s, *b.regions, t.reach, b.wave_top, t.target);
        else
            b.routes[t.result] = packed_route(b.stride, *b.mask, *b.walls, *b.cuts, s, b.wave_top, t.from, t.target, &by_cells);
        b.done[i] = by_cells ? 2 : 1;
    }
}

// The worker threads beside the calling one.
size_t helper_count() { return static_cast<size_t>(worker_threads()) - 1; }

// Waits for the workers, if they have a batch.
void await_crew(PathCaches& c) { c.crew.wait(); }

// Scratch for `helpers` workers.
void make_workers(PathCaches& c, size_t helpers) {
    if (c.workers.size() >= helpers) return;
    await_crew(c);  // no worker is on the scratch that moves
    c.workers.resize(helpers);
}

// How many of `helpers` workers have room in the scratch budget beside the
// caller, each with what the batch's searches may make it hold; the scratch
// of the workers kept past those that fit is given back.
size_t fitting_helpers(PathCaches& c, const JourneyBatch& b, size_t helpers) {
    bool fields = false, routes = false;
    for (const uint32_t i : b.by_cost) {
        const JourneyTask& t = b.tasks[i];
        (t.field ? fields : routes) = true;
        fields = fields || t.group;  // which may fall back on its field
    }
    const size_t need = thread_scratch_need(c, fields, routes);
    size_t total = shared_scratch(c) + std::max(c.search.bytes(), need);
    size_t n = 0;
    for (; n < std::max(helpers, c.workers.size()); ++n) {
        const size_t w = std::max(n < c.workers.size() ? c.workers[n].bytes() : 0, need);
        if (total + w > c.scratch_budget) break;
        total += w;
    }
    if (c.workers.size() > n) {
        await_crew(c);
        c.workers.resize(n);
    }
    return std::min(n, helpers);
}

// Sets up to `helpers` workers to the batch, worker w on its own scratch.
void launch_batch(PathCaches& c, JourneyBatch& b, size_t helpers) {
    helpers = fitting_helpers(c, b, std::min(helpers, b.by_cost.size()));
    if (helpers == 0) return;
    make_workers(c, helpers);
    c.crew.start(static_cast<int32_t>(helpers),
                 [&b, scratch = c.workers.data()](int32_t w) { work_batch(b, scratch[w]); });
}

// The calling thread does what is left of the batch, and waits for the
// workers.
void complete_batch(PathCaches& c, JourneyBatch& b) {
    work_batch(b, c.search);
    await_crew(c);
    note_scratch(c, true);
}

// Into the stores in the order of the questions.
void apply_batch(PathCaches& c, JourneyBatch& b) {
    for (size_t i = 0; i < b.tasks.size(); ++i) {
        const JourneyTask& t = b.tasks[i];
        if (t.group || (t.in_group != JourneyTask::no_group && fell_back(b, t.in_group))) {
            if (t.group) {
                ++c.groups_tried;
                c.groups_failed += b.done[i] == 3;
            }
            if (fell_back(b, static_cast<uint32_t>(i))) keep_field(c, std::move(b.fields[b.groups[t.result].field]));
        } else if (t.field) {
            keep_field(c, std::move(b.fields[t.result]));
        } else {
            note_demand(c, t.target);
            if (b.routes[t.result].first < 0) {
                if (c.no_route.size() >= demand_limit) c.no_route.clear();
                c.no_route.insert(journey_key(t.from, t.target));
            } else {
                // A route the cell-by-cell search had to find may pass a cut
                // that the next journeys that way can take.
                if (b.done[i] == 2) find_cut(c, b.stride, b.wave_top, b.routes[t.result], t.target);
                keep_route(c, std::move(b.routes[t.result]), t.target, t.others);
            }
        }
    }
    trim_routes(c);
}

// A batch for the questions, planned on the caches as they are now.
std::unique_ptr<JourneyBatch> new_batch(const MapGrid& grid, const PathCaches& c, int32_t wave_top,
                                        const std::vector<std::pair<int32_t, int32_t>>& questions, size_t field_room) {
    auto b = std::make_unique<JourneyBatch>();
    b->field_room = field_room;
    b->regions = &c.regions;
    b->walls = &c.word_walls;
    b->cuts = &c.cuts;
    b->mask = &c.walls;
    b->wave_top = wave_top;
    b->stride = grid.stride();
    b->wall_epoch = c.wall_epoch;
    plan_batch(grid, c, questions, *b);
    list_work(*b);
    return b;
}

// Stops the workers after the task each is on, and waits for them.
void cancel_batch(PathCaches& c, JourneyBatch& b) {
    b.next.store(b.by_cost.size());
    await_crew(c);
}

}  // namespace

DistanceField make_field(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t reach, int32_t target) {
    return search_field(grid.stride(), c.walls, c.search, c.regions, reach, wave_top, target);
}

void ready_search_scratch(PathCaches& c) {
    finish_batch(c);
    if (!c.walls_valid) return;
    make_workers(c, helper_count());
    // The routes the frame asks for itself (a unit stepping off a building,
    // a journey no batch answered) are searched on the calling thread: its
    // box is ready before the first of them.
    ready_word_scratch(c.search.words, kept_box_bound(c));
    note_scratch(c);
}

void finish_batch(PathCaches& c) {
    if (c.batch == nullptr) return;
    cancel_batch(c, *c.batch);
    c.batch.reset();
}

void start_journeys(MapGrid& grid, PathCaches& c, int32_t wave_top,
                    const std::vector<std::pair<int32_t, int32_t>>& questions) {
    finish_batch(c);
    if (questions.empty() || wave_top < 1) return;
    const size_t helpers = helper_count();
    if (helpers == 0) return;  // nothing would run beside the caller
    ensure_walls(grid, c);
    // A new reach drops what is known, as any answer under it would.
    if (c.known_top != wave_top) {
        c.forget_journeys();
        c.known_top = wave_top;
    }
    // Its fields fit beside all those kept: none is dropped for them before
    // the questions are asked.
    c.batch = new_batch(grid, c, wave_top, questions, c.field_budget - std::min(c.field_budget, c.field_bytes));
    launch_batch(c, *c.batch, helpers);
}

void prepare_journeys(MapGrid& grid, PathCaches& c, int32_t wave_top,
                      const std::vector<std::pair<int32_t, int32_t>>& questions) {
    // The searches a batch started earlier serve while the walls are as
    // they were (the frame asks what it started, as a rule): the caller
    // helps to finish them. What is needed is planned here, on the caches
    // as they are now, so that the stores end up as without the earlier
    // batch.
    std::unique_ptr<JourneyBatch> earlier = std::move(c.batch);
    c.cut_cells = 0;
    c.in_use_since = c.round_start;
    c.round_start = c.clock;
    if (earlier != nullptr) {
        if (earlier->wall_epoch != c.wall_epoch || earlier->wave_top != wave_top || earlier->stride != grid.stride()) {
            cancel_batch(c, *earlier);
            earlier.reset();
        } else {
            complete_batch(c, *earlier);
        }
    }
    if (questions.empty() || wave_top < 1) return;
    ensure_walls(grid, c);
    if (c.known_top != wave_top) {
        c.forget_journeys();
        c.known_top = wave_top;
    }
    // Its fields fit beside those in use; the others make room for them
    // before they are made.
    const size_t in_use = fields_in_use(c);
    std::unique_ptr<JourneyBatch> b =
        new_batch(grid, c, wave_top, questions, c.field_budget - std::min(c.field_budget, in_use));
    if (b->tasks.empty()) return;
    if (earlier != nullptr) {
        take_results(*b, *earlier);
        list_work(*b);
        earlier.reset();
    }
    size_t estimate = 0;
    for (const JourneyTask& t : b->tasks)
        if (t.field) estimate += field_estimate(grid, t.reach, wave_top);
    make_room(c, estimate);
    launch_batch(c, *b, helper_count());
    complete_batch(c, *b);
    size_t made = 0;
    for (const DistanceField& f : b->fields) made += f.bytes();
    c.field_peak = std::max(c.field_peak, c.field_bytes + made);
    size_t routes_made = 0;
    for (const Route& r : b->routes) routes_made += route_cost(r) + sizeof(Route);
    c.route_peak = std::max(c.route_peak, route_memory(c) + routes_made);
    apply_batch(c, *b);
}

void journeys_blocked_changing(MapGrid& grid, PathCaches& c, int32_t cell, bool now_blocked) {
    finish_batch(c);
    if (!c.walls_valid) return;
    if (now_blocked) c.regions.closing(cell);
    set_wall(c, cell, now_blocked);
    ++c.wall_epoch;
    // A cell that becomes blocked keeps its label: it is read for open cells
    // only, and the cell beside it that shares it may be open.
    if (!now_blocked) c.regions.opened(c.walls, grid.stride(), cell);
    if (!now_blocked) {
        c.forget_journeys();
        return;
    }
    for (size_t i = c.fields.size(); i-- > 0;)
        if (c.fields[i].reached(cell)) drop_field(c, i);
    // A cell blocked may split a cut's parts and lengthen its field's walks.
    c.cuts.clear();
    c.not_cuts.clear();
    c.cut_bytes = 0;
}

}  // namespace kw
