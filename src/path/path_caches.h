// What the path search keeps between calls: the scratch of the literal wave,
// the last wave left to be spread when someone reads the layer, distance
// fields from shared targets and routes of single journeys. Private to the
// path search.
//
// The answers rest on three facts about the wave: the marks it leaves are
// `wave_top` minus the walking distance from the target; a unit's step
// depends only on the distances of its own tile and its four neighbours; and
// blocking a cell never shortens a distance. So one breadth-first search from
// a target answers every step towards it until a cell it reached becomes
// blocked, and a route found once stays the answer, step after step, until
// one of its remaining cells becomes blocked. A cell that becomes walkable
// can shorten any distance and drops everything.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/portable.h"
#include "path/field_search.h"
#include "path/word_route.h"
#include "platform/workers.h"

namespace kw {

class MapGrid;

// Which cells are connected, as far as it is known: a label for each open
// cell, the same for every cell of one region. A cell that becomes blocked
// can only split a region, so two cells whose labels have different roots
// lie in different regions; a cell that opens joins its neighbours' labels
// into one. The labels run out on maps of very many regions: the later
// regions then share one label, and two cells that both carry it may or may
// not be connected.
struct RegionLabels {
    static constexpr uint16_t none = 0, shared = 0xFFFF;
    // By pair of cells (cell number / 2): two open cells side by side are
    // always connected, and the cell of a pair in column 0 is an edge.
    std::vector<uint16_t> label;
    std::vector<uint16_t> parent;  // by label: the label it was joined into, or itself
    std::vector<uint32_t> cells;   // by label: the open cells of a root's region
    uint32_t next = 1;             // the next label not given out

    // Labels the open cells of the wall mask (nonzero on walls and edges).
    void make(const std::vector<uint8_t>& walls, int32_t stride);
    uint16_t of(int32_t cell) const { return label[static_cast<size_t>(cell) >> 1]; }
    uint16_t& at(int32_t cell) { return label[static_cast<size_t>(cell) >> 1]; }
    uint16_t root(uint16_t l) const;
    // Whether the two open cells surely lie in different regions.
    bool apart(int32_t a, int32_t b) const;
    // The cell has opened, among the open cells of the mask.
    void opened(const std::vector<uint8_t>& walls, int32_t stride, int32_t cell);
    // The open cell is about to be blocked.
    void closing(int32_t cell) { --cells[root(of(cell))]; }
    size_t bytes() const {
        return label.capacity() * sizeof(uint16_t) + parent.capacity() * sizeof(uint16_t) +
               cells.capacity() * sizeof(uint32_t);
    }
};

// What a breadth-first search from one target found, over the window of
// the cells it reached: for each cell its step towards the target (the
// first of left, right, up, down one nearer), half a byte a cell. The
// distances themselves are kept only when the farthest cell lies beyond the
// wave's reach, where they decide whether a unit gets a step; else a cell's
// distance is the length of the walk its steps give. A field that reached
// every cell of its region, whose label no other region shares, tells its
// cells by their label and keeps only the step, a quarter of a byte a cell.
struct DistanceField {
    static constexpr uint8_t not_reached = 0, at_target = 5;  // else the step + 1
    static constexpr int32_t no_distance = -1;
    int32_t target = -1;
    int32_t stride = 0;             // of the grid
    int32_t x0 = 0, y0 = 0;         // the window's first column and row
    int32_t width = 0, height = 0;  // of the window
    std::vector<uint8_t> steps;      // two cells a byte, the first in the low half
    std::vector<uint16_t> distance;  // by window cell, or empty
    int32_t farthest = 0;            // the largest distance reached
    // Some cells lie beyond the field's reach (at most what two bytes
    // hold): not being reached then also stands for "farther".
    bool clipped = false;
    int32_t reach = 0;  // the largest distance searched
    uint64_t last_use = 0;
    // The labels and the region whose cells it reached, or none: while the
    // field is kept no cell of it is blocked and none opens anywhere, so the
    // region's open cells are the field's.
    const RegionLabels* labels = nullptr;
    uint16_t region = 0;

    // The window cell of a grid cell, or -1 outside the window.
    int64_t spot(int32_t n) const {
        const int32_t x = n % stride - x0, y = n / stride - y0;
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        return static_cast<int64_t>(y) * width + x;
    }
    uint8_t code(int32_t n) const {
        const int64_t i = spot(n);
        return i < 0 ? not_reached : static_cast<uint8_t>((steps[static_cast<size_t>(i >> 1)] >> ((i & 1) * 4)) & 15);
    }
    // For the cells a unit may stand on.
    bool reached(int32_t n) const {
        if (labels == nullptr) return code(n) != not_reached;
        return spot(n) >= 0 && labels->root(labels->of(n)) == region;
    }
    // The neighbour one nearer the target, of a reached cell that is not it.
    int32_t next(int32_t n) const {
        const int32_t delta[4] = {-1, 1, -stride, stride};
        if (labels == nullptr) return n + delta[code(n) - 1];
        const int64_t i = spot(n);
        return n + delta[(steps[static_cast<size_t>(i >> 2)] >> ((i & 3) * 2)) & 3];
    }
    // The distance of a cell, or no_distance when it was not reached.
    int32_t distance_of(int32_t n) const {
        const int64_t i = spot(n);
        if (i < 0 || !reached(n)) return no_distance;
        if (!distance.empty()) return distance[static_cast<size_t>(i)];
        int32_t d = 0;
        for (; n != target; n = next(n)) ++d;
        return d;
    }
    size_t bytes() const { return steps.capacity() + distance.capacity() * sizeof(uint16_t) + sizeof(*this); }
};

// A cell that every walk between two parts of its region passes, as a gap
// in a wall: the part of the region beside it each cell lies in, and the
// field of a breadth-first search from it. For a unit in one part and a
// target in another, the walking distance from the target is the cell's own
// plus the distance to the cell, so the unit's route is the field's walk to
// the cell and then the cell's route to the target. Kept while no cell
// becomes blocked or walkable.
struct Cut {
    static constexpr uint8_t no_part = 0xFF;
    int32_t cell = -1;
    std::vector<uint8_t> part;  // by grid cell: 0 to 3, the side of the cell the part lies on, or no_part
    DistanceField field;
    size_t bytes() const { return part.capacity() + field.bytes(); }
};

// The tiles a journey walks, from its first tile to the target: the first
// tile, and then two bits a step for its direction (left, right, up, down,
// four steps a byte). Its members are in an order that keeps a slot, which a
// walking unit reads at every step, within one cache line.
struct Route {
    int32_t first = -1;
    int32_t steps = 0;
    std::vector<uint8_t> moves;
    int32_t target = -1;
    uint32_t generation = 0;     // goes up whenever the slot takes another route
    uint64_t checked_epoch = 0;  // the wall epoch up to which its cells were seen open,
    uint64_t last_use = 0;
    int32_t checked_from = 0;  // those after this step's tile (of checked_epoch)
    bool live = false;
    // Kept past its last step: it starts on a building's tile, and every
    // unit made there for the same target walks it.
    bool shared = false;

    // The direction of step i, 0 to 3.
    int32_t move(int32_t i) const { return (moves[static_cast<size_t>(i) >> 2] >> ((i & 3) * 2)) & 3; }
};
static_assert(sizeof(Route) <= 64);

// The route along the given cells (neighbours one after another, at least
// two of them): the cells are not kept.
Route pack_route(int32_t stride, const std::vector<int32_t>& cells);
// The route from `first` along the given steps (0 left, 1 right, 2 up,
// 3 down), none without a step.
Route pack_steps(int32_t first, const uint8_t* steps, size_t n);

// Room for a list of up to `size` entries, whose pages are not touched
// until entries are written: a search of a few cells on a large map costs
// a few pages, not the map.
template <class T>
struct ListRoom {
    std::unique_ptr<T[]> entries;
    size_t size = 0;
    void make(size_t n) {
        if (size == n) return;
        entries = make_unique_for_overwrite<T[]>(n);
        size = n;
    }
    T* data() { return entries.get(); }
    T& operator[](size_t i) { return entries[i]; }
};

// What one thread's searches work in, beside the walls they all read: the
// search's own, and one for each worker.
struct SearchScratch {
    // The cell-by-cell route search's: the walls, made by its first search
    // and kept as they are between searches, with the cells it reaches
    // marked while it runs.
    std::vector<uint8_t> marks;
    // The cells it reached, in order, and those left pending for the next
    // length, with their columns.
    struct Open {
        int32_t cell, x;
    };
    ListRoom<Open> order, later;
    WordRouteScratch words;  // the route search on bit rows
    GroupRoutes group;       // the routes of its search for several journeys
    FieldBits field;         // the distance fields' search on bit tiles
    // The most the lists held since they were made: the pages a search
    // wrote stay with the process until the lists are given back.
    size_t lists_held = 0;
    // The most the scratch took since the path search last looked.
    size_t most = 0;

    size_t bytes() const {
        return marks.capacity() + lists_held + words.size * sizeof(uint64_t) + field.bytes() + group.bytes();
    }
};

// The new journeys of one batch of questions and their searches, worked
// out on worker threads.
struct JourneyTask {
    static constexpr uint32_t no_group = ~uint32_t{0};
    int32_t from, target;
    bool field;     // a distance field from the target, else a route
    int32_t reach;    // of the field
    uint32_t result;  // its place among the batch's fields, routes or groups
    // One search for the routes of several journeys to the target (a
    // group's), or the field it falls back on.
    bool group = false;
    // Of a route task: the group task that works it out, or no_group.
    uint32_t in_group = no_group;
    uint32_t others = 0;  // of a group's route task: more units on its tile with the same target
};
// The route tasks one group task works out, and where its field goes if it
// falls back on one.
struct JourneyGroup {
    int32_t reference = -1;  // the corner of the units' box farthest from the target
    std::vector<uint32_t> members;
    uint32_t field = 0;
};
struct JourneyBatch {
    uint64_t wall_epoch = 0;  // the walls the searches see
    int32_t wave_top = 0;
    int32_t stride = 0;
    std::vector<JourneyTask> tasks;  // in the order of the questions
    std::vector<int64_t> cost;       // estimated, by task
    // By task: its result is there already (2: a route the cell-by-cell
    // search found; of a group task, 3: it fell back on its field, which
    // serves its journeys).
    std::vector<uint8_t> done;
    std::vector<uint32_t> by_cost;   // the tasks left to do, largest first
    // The results, by task: a field task's among the fields, a route task's
    // among the routes (no moves when there is none).
    std::vector<DistanceField> fields;
    std::vector<Route> routes;
    std::vector<JourneyGroup> groups;
    size_t field_room = 0;  // what its fields may take at most
    const RegionLabels* regions = nullptr;  // read, never changed, while it is worked
    const WordWalls* walls = nullptr;       // the same
    const std::vector<Cut>* cuts = nullptr;  // the same
    const std::vector<uint8_t>* mask = nullptr;  // the same
    std::atomic<size_t> next{0};  // the next entry of by_cost to take up
};

struct RouteRef {
    uint32_t route = 0;
    uint32_t position = 0;    // index of the tile the unit stands on
    uint32_t generation = 0;  // of the route in the slot when the journey was noted
    // Units besides the first that will ask on that tile: every route that
    // holds there gives them the same steps.
    uint32_t others = 0;
};

// A 64-bit key -> a value, in one array with open addressing: a lookup
// reads a line or two of it, not a bucket and then a node of its own, which
// with a hundred thousand journeys walking is a miss of the caches each.
// Entries are kept in the slots from their hash on without a gap, so that a
// slot's removal moves up the ones after it.
template <class Value>
class KeyTable {
public:
    struct Entry {
        uint64_t first = free_key;  // the key, free_key in a free slot
        Value second{};
    };
    static constexpr uint64_t free_key = ~uint64_t{0};

    class iterator {
    public:
        iterator(Entry* at, Entry* end) : at_(at), end_(end) { skip(); }
        Entry& operator*() const { return *at_; }
        Entry* operator->() const { return at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

    private:
        void skip() {
            while (at_ != end_ && at_->first == free_key) ++at_;
        }
        Entry *at_, *end_;
    };

    size_t size() const { return count_; }
    iterator begin() { return {slots_.data(), slots_.data() + slots_.size()}; }
    iterator end() { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
    iterator find(uint64_t key) {
        const size_t i = locate(key);
        return i == none ? end() : iterator{&slots_[i], slots_.data() + slots_.size()};
    }
    size_t count(uint64_t key) const { return locate(key) == none ? 0 : 1; }
    // The value of the key, or `absent` when it has none.
    Value value_or(uint64_t key, Value absent) const {
        const size_t i = locate(key);
        return i == none ? absent : slots_[i].second;
    }
    // The entry of the key, made with `value` when there was none; and
    // whether it was made.
    std::pair<iterator, bool> try_emplace(uint64_t key, const Value& value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        size_t i = home(key);
        for (; slots_[i].first != free_key; i = (i + 1) & mask())
            if (slots_[i].first == key) return {{&slots_[i], slots_.data() + slots_.size()}, false};
        slots_[i] = {key, value};
        ++count_;
        return {{&slots_[i], slots_.data() + slots_.size()}, true};
    }
    Value& operator[](uint64_t key) { return try_emplace(key, Value{}).first->second; }
    void erase(iterator it) { remove(static_cast<size_t>(&*it - slots_.data())); }
    void erase(uint64_t key) {
        const size_t i = locate(key);
        if (i != none) remove(i);
    }
    template <class Gone>
    void erase_if(Gone gone) {
        std::vector<uint64_t> keys;
        for (const Entry& e : *this)
            if (gone(e)) keys.push_back(e.first);
        for (const uint64_t key : keys) erase(key);
    }
    void clear() {
        slots_.clear();
        count_ = 0;
    }
    // Asks for the line of the key's home slot ahead of a lookup.
    void prefetch(uint64_t key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
    }
    size_t bytes() const { return slots_.capacity() * sizeof(Entry); }

private:
    static constexpr size_t none = ~size_t{0};
    size_t locate(uint64_t key) const {
        if (count_ == 0) return none;
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            if (slots_[i].first == key) return i;
            if (slots_[i].first == free_key) return none;
        }
    }
    size_t mask() const { return slots_.size() - 1; }
    size_t home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask(); }
    void grow() {
        std::vector<Entry> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), Entry{});
        count_ = 0;
        for (const Entry& e : old)
            if (e.first != free_key) try_emplace(e.first, e.second);
    }
    // Frees slot i and moves up every entry after it that its home allows.
    void remove(size_t i) {
        --count_;
        for (size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
            if (slots_[j].first == free_key) break;
            const size_t h = home(slots_[j].first);
            // The entry may fill the gap at i when i lies between its home
            // and its slot, going round the array.
            if (((j - h) & mask()) >= ((j - i) & mask())) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Entry{};
    }
    std::vector<Entry> slots_;
    size_t count_ = 0;
};

// (tile, target) -> the journey waiting there.
using JourneyTable = KeyTable<RouteRef>;

struct PathCaches {
    // --- the literal wave's scratch
    // The reached map cells (cell numbers) in the order they were marked,
    // the first frontier_size entries of a list sized to the map.
    std::vector<int32_t> frontier;
    size_t frontier_size = 0;
    // Map cells whose `blocked` or mark changed since the last reset of the
    // layer; the next wave resets them along with `frontier`.
    std::vector<int32_t> changed;
    // False until the layer and the mask were reset for the watched grid.
    bool layer_tracked = false;
    // One byte per grid cell plus a row below the map, indexed like the
    // grid: nonzero where the wave may not enter (row 0, column 0, the row
    // below, blocked cells and, during a wave, cells already reached). The
    // extra row and column 0 on either side of every row stand for the map's
    // edges, so the neighbour tests need no bounds checks.
    std::vector<uint8_t> closed;

    // --- the last wave, not yet spread into the layer
    bool wave_deferred = false;
    int32_t deferred_source_x = 0, deferred_source_y = 0, deferred_stop_x = 0, deferred_stop_y = 0;
    int32_t deferred_top = 0;
    // Cells whose `blocked` changed since that wave, with their value then.
    std::vector<std::pair<int32_t, int32_t>> blocked_then;

    // --- distances and routes
    // The walls, one mask that every search reads and none writes while
    // searches run: like `closed` without the wave, nonzero on blocked cells
    // and the edges.
    std::vector<uint8_t> walls;
    bool walls_valid = false;
    RegionLabels regions;  // kept with the walls
    WordWalls word_walls;  // and their bit rows
    SearchScratch search;
    // One for each worker thread.
    std::vector<SearchScratch> workers;
    // The workers' part of the batch under way, on the program's crew.
    WorkerTasks crew;
    // Searches started before the questions are asked (while the frame
    // draws), taken up when they are asked if the walls stayed the same.
    std::unique_ptr<JourneyBatch> batch;

    std::vector<DistanceField> fields;
    size_t field_bytes = 0;
    std::vector<Route> routes;
    std::vector<uint32_t> free_routes;
    size_t route_bytes = 0;
    JourneyTable journeys;  // (tile, target) -> route
    std::unordered_set<uint64_t> no_route;            // (tile, target) found out of reach ahead
    // (building tile, target) -> the shared route from there, for the units
    // made on a blocked tile that step off it.
    std::unordered_map<uint64_t, RouteRef> step_offs;
    // Targets routes were found for, with how many: a second journey there
    // gets a field.
    KeyTable<uint32_t> demand;
    // Cuts found on the routes the cell-by-cell search had to find, and the
    // cells found to be none; what they take, within their own room.
    std::vector<Cut> cuts;
    std::vector<int32_t> not_cuts;
    size_t cut_bytes = 0;
    size_t cut_budget = size_t{16} << 20;
    size_t cut_cells = 0;  // what the cells tried as cuts this round of questions went over
    // Room for the distance fields (on a 2048 x 2048 map one over the whole
    // map takes 1 to 2 MB) and for the routes, counted with their slots and
    // the journeys that point at them.
    size_t field_budget = size_t{128} << 20;
    size_t route_budget = size_t{64} << 20;
    // Room for the searches' scratch: the walls every search reads, their
    // bit rows and region labels, and each thread's own. A batch takes as
    // many worker threads as fit beside the caller's, which always has its
    // own: on a 4096 x 4096 map the shared part takes about 42 MB and a
    // thread's at most about 54 MB, so the caller and one worker; on
    // 2048 x 2048 about 11 and 19 MB, every worker.
    size_t scratch_budget = size_t{192} << 20;
    // The largest distance a field keeps.
    int32_t field_limit = 0xFFFE;
    uint64_t wall_epoch = 1;  // goes up whenever a cell becomes blocked
    uint64_t clock = 0;       // counts answers, for the least recently used
    // The clock when the questions of the last two frames began to be asked
    // ahead: a field used since the earlier one is in use, and a new field
    // is made only where it fits beside those in use.
    uint64_t in_use_since = 0, round_start = 0;
    // The most the fields and the routes took at once, those kept and
    // those of a batch being made.
    size_t field_peak = 0, route_peak = 0;
    size_t scratch_peak = 0;  // the most the searches' scratch took, as seen after each search
    size_t workers_scratch = 0;  // what the workers' took, as seen after the last batch
    int32_t known_top = -1;   // the wave_top the routes were found under
    // The group searches on the map, and those that fell back on a field.
    uint32_t groups_tried = 0, groups_failed = 0;
    // Many journeys to one target get one search for all their routes only
    // in place of a field over more cells than this (more than a 2048 x 2048
    // map): a smaller one costs at most a few tens of milliseconds, and on a
    // map of many walls the units' detours give the search many levels, each
    // over much of their rectangle, so that it gives up for the field.
    int64_t group_field_cells = int64_t{1} << 22;

    PathCaches() = default;
    PathCaches(const PathCaches&) = delete;
    PathCaches& operator=(const PathCaches&) = delete;
    ~PathCaches();
    // Drops everything learnt about the grid.
    void forget();
    // Drops the distances and routes only.
    void forget_journeys();
};

// What the routes take: the live ones and every slot.
size_t route_memory(const PathCaches& c);
// What the searches' scratch takes now: the walls, their bit rows and
// labels, and every thread's own.
size_t scratch_memory(const PathCaches& c);
// The most one thread's scratch takes on the walls, between searches, for
// field searches and for route searches: a cell-by-cell search holds
// lists of what it reached while it runs, and keeps at most 4 MB of them.
size_t thread_scratch_need(const PathCaches& c, bool fields, bool routes);
// Makes the wall mask and the search's scratch for the grid, unless made.
void ensure_walls(const MapGrid& grid, PathCaches& c);
// The fast answer of next_path_step for a unit on a walkable map tile and a
// target on a map tile: 0, or 1 with the step in (step_x, step_y).
int32_t journey_step(MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t from_x, int32_t from_y, int32_t to_x,
                     int32_t to_y, int32_t& step_x, int32_t& step_y);
// Works out ahead, on worker threads when there are several, the new
// journeys among questions about to be asked (cell numbers of map tiles).
void prepare_journeys(MapGrid& grid, PathCaches& c, int32_t wave_top,
                      const std::vector<std::pair<int32_t, int32_t>>& questions);
// Starts working out, on worker threads beside the caller, the new journeys
// among questions that prepare_journeys will be given later.
void start_journeys(MapGrid& grid, PathCaches& c, int32_t wave_top,
                    const std::vector<std::pair<int32_t, int32_t>>& questions);
// The distance field from the target a batch would make, of the given reach
// and for answers under `wave_top`, on the search's own scratch (after
// ensure_walls); it is not kept.
DistanceField make_field(const MapGrid& grid, PathCaches& c, int32_t wave_top, int32_t reach, int32_t target);
// Makes the scratch of the worker threads, and the calling thread's box of
// bit rows for route searches with its pages written (after ensure_walls).
void ready_search_scratch(PathCaches& c);
// Stops the journeys started, and drops them.
void finish_batch(PathCaches& c);
// Keeps the walls, fields and routes right when a cell's walkability changes.
void journeys_blocked_changing(MapGrid& grid, PathCaches& c, int32_t cell, bool now_blocked);

}  // namespace kw
