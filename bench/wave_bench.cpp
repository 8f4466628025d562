// The breadth-first wave search against the literal level-by-level rescan of
// the map, on the same queries in the same run. The counter literal_over_fast
// is how many times longer the rescan takes once both are warm; the fast
// search's first call on a map also resets the whole layer and sizes its
// scratch, which first_call_us shows apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "path/wave.h"
#include "support/reference_wave.h"
#include "world/tiles.h"

namespace kw {
namespace {

struct Query {
    int32_t fx, fy, tx, ty;
};

// Walkable from-to pairs at most `reach` columns and rows apart.
std::vector<Query> make_queries(const MapGrid& m, std::mt19937& rng, int32_t count, int32_t reach) {
    std::vector<Query> out;
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    while (static_cast<int32_t>(out.size()) < count) {
        const int32_t fx = pick(1, m.width), fy = pick(1, m.height);
        const int32_t tx = std::clamp(fx + pick(-reach, reach), 1, m.width);
        const int32_t ty = std::clamp(fy + pick(-reach, reach), 1, m.height);
        if (m.at(fx, fy, layer_blocked) == 0 && m.at(tx, ty, layer_blocked) == 0) out.push_back({fx, fy, tx, ty});
    }
    return out;
}

void compare(benchmark::State& state, MapGrid& grid, const std::vector<Query>& queries) {
    using clock = std::chrono::steady_clock;
    MapGrid slow_grid = grid;
    PathSearch fast;
    test::ReferenceSearch slow;
    double fast_s = 0, slow_s = 0;
    int64_t calls = 0;
    const Query& q0 = queries.front();
    const auto c0 = clock::now();
    benchmark::DoNotOptimize(next_path_step(grid, fast, q0.fx, q0.fy, q0.tx, q0.ty));
    state.counters["first_call_us"] = std::chrono::duration<double, std::micro>(clock::now() - c0).count();
    benchmark::DoNotOptimize(test::reference_next_path_step(slow_grid, slow, q0.fx, q0.fy, q0.tx, q0.ty));
    for (auto _ : state) {
        auto t0 = clock::now();
        for (const Query& q : queries)
            benchmark::DoNotOptimize(next_path_step(grid, fast, q.fx, q.fy, q.tx, q.ty));
        auto t1 = clock::now();
        for (const Query& q : queries)
            benchmark::DoNotOptimize(test::reference_next_path_step(slow_grid, slow, q.fx, q.fy, q.tx, q.ty));
        auto t2 = clock::now();
        fast_s += std::chrono::duration<double>(t1 - t0).count();
        slow_s += std::chrono::duration<double>(t2 - t1).count();
        calls += static_cast<int64_t>(queries.size());
    }
    if (!same_cells(grid, slow_grid)) state.SkipWithError("the two searches left different marks");
    state.counters["fast_us_per_call"] = fast_s * 1e6 / static_cast<double>(calls);
    state.counters["literal_us_per_call"] = slow_s * 1e6 / static_cast<double>(calls);
    state.counters["literal_over_fast"] = fast_s > 0 ? slow_s / fast_s : 0;
}

void BM_WaveOpen100(benchmark::State& state) {
    MapGrid grid;
    grid.reset(100, 100);
    std::mt19937 rng(100);
    const std::vector<Query> queries = make_queries(grid, rng, 50, 30);
    compare(state, grid, queries);
}
BENCHMARK(BM_WaveOpen100)->Unit(benchmark::kMillisecond)->Iterations(5);

MapGrid obstacles_512(std::mt19937& rng) {
    MapGrid grid;
    grid.reset(512, 512);
    // A fifth of the cells blocked at random.
    for (int32_t y = 1; y <= 512; ++y)
        for (int32_t x = 1; x <= 512; ++x)
            grid.set_blocked(x, y, std::uniform_int_distribution<int32_t>(0, 4)(rng) == 0 ? 1 : 0);
    return grid;
}

// Short journeys: the wave stays near the unit, the rescan covers the map.
void BM_WaveObstacles512(benchmark::State& state) {
    std::mt19937 rng(512);
    MapGrid grid = obstacles_512(rng);
    const std::vector<Query> queries = make_queries(grid, rng, 8, 20);
    compare(state, grid, queries);
}
BENCHMARK(BM_WaveObstacles512)->Unit(benchmark::kMillisecond)->Iterations(2);

// Journeys of up to 150 columns and rows, the reach of the scale scene.
void BM_WaveObstacles512Far(benchmark::State& state) {
    std::mt19937 rng(513);
    MapGrid grid = obstacles_512(rng);
    const std::vector<Query> queries = make_queries(grid, rng, 4, 150);
    compare(state, grid, queries);
}
BENCHMARK(BM_WaveObstacles512Far)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kw
