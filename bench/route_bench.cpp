// New journeys one at a time on one thread: the processor time of the first
// step of a journey to a target of its own (its route searched and kept),
// - on 512 x 512 with clustered obstacles, as in the journey scenes, over
//   20 000 journeys between random reachable tiles, each target its own;
// - on the editor's generated 4 096 x 4 096 map: one far order across the
//   map, its route searched on a path search that knows nothing yet (the
//   map's wall mask made beforehand, as start-up does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mapgen/map_generator.h"
#include "path/path_caches.h"
#include "path/wave.h"
#include "support/walk_distances.h"
#include "world/tiles.h"

namespace kw {
namespace {

// Blobs of radius 1 to 4, as dense as 2 600 on 512 x 512, the corner around
// (6, 6) kept open.
void blob_map(MapGrid& m, int32_t n, std::mt19937& rng) {
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    m.reset(n, n);
    const int64_t blobs = 2600LL * n * n / (512 * 512);
    for (int64_t blob = 0; blob < blobs; ++blob) {
        const int32_t cx = pick(1, n), cy = pick(1, n), r = pick(1, 4);
        for (int32_t y = cy - r; y <= cy + r; ++y)
            for (int32_t x = cx - r; x <= cx + r; ++x)
                if (m.in_map(x, y) && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m.set_blocked(x, y, 1);
    }
    for (int32_t y = 1; y <= 12; ++y)
        for (int32_t x = 1; x <= 12; ++x) m.set_blocked(x, y, 0);
}

void BM_NewJourney512(benchmark::State& state) {
    std::mt19937 rng(512);
    MapGrid grid;
    blob_map(grid, 512, rng);
    const std::vector<std::pair<int32_t, int32_t>> reachable = test::walk_distances(grid, 6, 6).reached;
    const auto any = [&] { return reachable[std::uniform_int_distribution<size_t>(0, reachable.size() - 1)(rng)]; };
    struct Order {
        std::pair<int32_t, int32_t> from, to;
    };
    std::vector<Order> orders;
    std::unordered_set<int32_t> targets;
    while (orders.size() < 20000) {
        const Order o{any(), any()};
        if (o.from == o.to || !targets.insert(grid.cell_number(o.to.first, o.to.second)).second) continue;
        orders.push_back(o);
    }
    PathSearch search;
    ready_path_search(grid, search);
    size_t i = 0, steps = 0;
    for (auto _ : state) {
        const Order& o = orders[i++ % orders.size()];
        steps += next_path_step(grid, search, o.from.first, o.from.second, o.to.first, o.to.second) == path_step;
    }
    state.counters["steps_found"] = static_cast<double>(steps) / static_cast<double>(i);
}
BENCHMARK(BM_NewJourney512)->Unit(benchmark::kMicrosecond)->Iterations(20000);

struct FarMap {
    MapGrid grid;
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> orders;
    FarMap() {
        const GeneratedMap m = generate_map(4096, 4096, 23);
        grid.reset(m.width, m.height);
        for (int32_t y = 1; y <= m.height; ++y)
            for (int32_t x = 1; x <= m.width; ++x) grid.set_blocked(x, y, m.at(x, y) != cell_grass ? 1 : 0);
        // Grass tiles nearest to the corners (every grass tile is joined
        // to the start); each order crosses the map.
        const auto grass_near = [&](int32_t x, int32_t y) {
            for (int32_t r = 0;; ++r)
                for (int32_t dy = -r; dy <= r; ++dy)
                    for (int32_t dx = -r; dx <= r; ++dx)
                        if (grid.in_map(x + dx, y + dy) && grid.blocked(x + dx, y + dy) == 0)
                            return std::make_pair(x + dx, y + dy);
        };
        const auto a = grass_near(9, 9), b = grass_near(4090, 4090), c = grass_near(4090, 9),
                   d = grass_near(9, 4090), e = grass_near(2048, 2048);
        orders = {{a, b}, {c, d}, {b, a}, {d, c}, {a, e}, {e, b}};
    }
};

void BM_FarOrder4096(benchmark::State& state) {
    static FarMap far;
    size_t i = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto& [from, to] = far.orders[i++ % far.orders.size()];
        std::optional<PathSearch> search(std::in_place);
        ready_path_search(far.grid, *search);
        state.ResumeTiming();
        steps += next_path_step(far.grid, *search, from.first, from.second, to.first, to.second) == path_step;
        state.PauseTiming();
        search.reset();
        state.ResumeTiming();
    }
    state.counters["steps_found"] = static_cast<double>(steps) / static_cast<double>(i);
}
BENCHMARK(BM_FarOrder4096)->Unit(benchmark::kMillisecond)->Iterations(12);

// One distance field over the whole generated map, from a target near a
// corner and from one in the middle, as a batch makes it for units sent
// from across the map.
void BM_WholeMapField4096(benchmark::State& state) {
    static FarMap far;
    PathSearch search;
    ready_path_search(far.grid, search);
    const int32_t wave_top = first_wave_top(far.grid);
    size_t i = 0;
    int64_t cells = 0;
    for (auto _ : state) {
        const auto& to = i++ % 2 == 0 ? far.orders[0].first : far.orders[4].second;
        const DistanceField f =
            make_field(far.grid, search.caches(), wave_top, 0xFFFE, far.grid.cell_number(to.first, to.second));
        cells += int64_t{f.width} * f.height;
        benchmark::DoNotOptimize(f.steps.data());
    }
    state.counters["ns_a_cell"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeMapField4096)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_WholeMapField512(benchmark::State& state) {
    std::mt19937 rng(512);
    MapGrid grid;
    blob_map(grid, 512, rng);
    PathSearch search;
    ready_path_search(grid, search);
    const int32_t wave_top = first_wave_top(grid);
    int64_t cells = 0;
    for (auto _ : state) {
        const DistanceField f = make_field(grid, search.caches(), wave_top, 0xFFFE, grid.cell_number(6, 6));
        cells += int64_t{f.width} * f.height;
        benchmark::DoNotOptimize(f.steps.data());
    }
    state.counters["ns_a_cell"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeMapField512)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace kw
