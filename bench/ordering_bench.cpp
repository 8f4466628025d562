// The ordering pass on 10 000 and 100 000 objects: in near order (a few
// units have just changed tiles), settled (nothing moved), in creation order
// as a fresh game's first frame meets it, back to front, and on two keys by
// turns. Each reports the mean, 99th
// percentile and worst pass, the first pass of a fresh list on its own, the
// memory the pass keeps, and the mean against a floor measured in the same
// run: a plain sort of the same keys. At 10 000 objects the plain pass gives
// the order to match (and its time); at 100 000, where it would take hours,
// the pass with the sweep from the first record out of place on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "objects/object_list.h"
#include "objects/ordering.h"
#include "support/reference_ordering.h"
#include "support/test_game.h"

namespace kw {
namespace {

enum class Shape { near_order, settled, creation_order, back_to_front, seesaw };

struct NearOrderScene {
    test::HeadlessGame h{""};
    std::vector<ObjectNode*> start;

    NearOrderScene(Shape shape, int32_t side) {
        set_tile_geometry(h.game.tiles, 64, 32);
        // side x side objects back to front, then one in a hundred moved one
        // tile as a step would move it.
        std::mt19937 rng(7);
        for (int32_t s = 2; s <= 2 * side; ++s)
            for (int32_t x = 1; x <= side; ++x) {
                const int32_t y = s - x;
                if (y < 1 || y > side) continue;
                WorldObject& o = create_object(h.game, 0);
                o.TileX = x;
                o.TileY = y;
                if (shape == Shape::near_order && rng() % 100 == 0) o.TileX += (rng() % 2 == 0) ? 1 : -1;
            }
        for (ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next) start.push_back(n);
        if (shape == Shape::seesaw) {
            // Two keys by turns, with a few third ones: the sweep's groups
            // of one key grow to half the list.
            int32_t i = 0;
            for (ObjectNode* n : start) {
                n->object.TileX = (i++ % 2 == 0) ? 2 : 1;
                n->object.TileY = rng() % 50 == 0 ? 1 : 0;
            }
        }
        if (shape == Shape::back_to_front) {
            // The worst order for the plain pass: every record has smaller
            // keys behind it.
            std::reverse(start.begin(), start.end());
            restore();
        }
        if (shape == Shape::creation_order) {
            // Records made in the order a player's production would make
            // them: by place on the map, not by depth.
            std::shuffle(start.begin(), start.end(), rng);
            restore();
        }
    }

    void restore() {
        h.game.objects.relink(start);
    }

    std::vector<int32_t> order() const {
        std::vector<int32_t> ids;
        for (const ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next) ids.push_back(n->id);
        return ids;
    }
};

double elapsed_ns(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

size_t scratch_bytes(const ObjectList& list) {
    const OrderingScratch& s = list.sort_scratch;
    size_t bytes = (s.keys.capacity() + s.suffix_min.capacity() + s.sorted_keys.capacity()) * sizeof(int32_t) +
                   (s.ranks.capacity() + s.rank_start.capacity() + s.taken_below.capacity() +
                    s.seen_below.capacity() + s.candidates.capacity() + s.moved.capacity()) *
                       sizeof(uint32_t) +
                   (s.occupied[0].capacity() + s.occupied[1].capacity()) * sizeof(uint64_t) +
                   s.runs.capacity() * sizeof(CarriedRun) + list.last_order.capacity() * sizeof(ObjectNode*) +
                   list.depth_terms.capacity() * sizeof(int32_t);
    for (const CarriedRun& run : s.runs) bytes += run.ring.capacity() * sizeof(ObjectNode*);
    return bytes;
}

void ordering_pass(benchmark::State& state, Shape shape) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    NearOrderScene scene(shape, side);
    const size_t count = scene.start.size();
    const bool literal = count <= 10000;

    // The order to match, made once.
    double literal_ns = 0;
    std::vector<int32_t> expected;
    scene.restore();
    if (literal) {
        const auto t0 = std::chrono::steady_clock::now();
        test::reference_sort_objects(scene.h.game.objects, scene.h.game.tiles);
        literal_ns = elapsed_ns(t0);
    } else {
        NearOrderScene other(shape, side);
        other.restore();
        sort_objects(other.h.game.objects, other.h.game.tiles, 0);
        expected = other.order();
    }
    if (literal) expected = scene.order();

    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        scene.restore();
        // The list keeps the order the last pass (or a load) left, and the
        // pass finds it as it was left.
        nodes_in_order(scene.h.game.objects);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        sort_objects(scene.h.game);
        times.push_back(elapsed_ns(t0));
        benchmark::ClobberMemory();
    }
    if (scene.order() != expected) {
        state.SkipWithError("the passes disagree");
        return;
    }
    const double first_ns = times.front();
    double fast_ns = 0;
    for (double t : times) fast_ns += t;
    fast_ns /= static_cast<double>(times.size());
    std::sort(times.begin(), times.end());

    // The floor: a plain sort of the keys of the starting order.
    scene.restore();
    std::vector<int32_t> keys;
    for (const ObjectNode* n : scene.start) keys.push_back(depth_key(scene.h.game, n->object));
    double floor_ns = 0;
    const int floor_reps = 20;
    for (int i = 0; i < floor_reps; ++i) {
        std::vector<int32_t> copy = keys;
        const auto t0 = std::chrono::steady_clock::now();
        std::sort(copy.begin(), copy.end());
        floor_ns += elapsed_ns(t0);
        benchmark::DoNotOptimize(copy.data());
    }
    floor_ns /= floor_reps;
    const double n = static_cast<double>(count);
    state.counters["objects"] = n;
    state.counters["ns_per_object"] = fast_ns / n;
    state.counters["mean_ms"] = fast_ns / 1e6;
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)] / 1e6;
    state.counters["worst_ms"] = times.back() / 1e6;
    state.counters["first_ms"] = first_ns / 1e6;
    state.counters["sort_ns_per_object"] = floor_ns / n;
    state.counters["over_sort"] = fast_ns / floor_ns;
    state.counters["kept_kb"] = static_cast<double>(scratch_bytes(scene.h.game.objects)) / 1024.0;
    if (literal) state.counters["literal_over_fast"] = literal_ns / fast_ns;
}
void BM_OrderingPassNearOrder(benchmark::State& state) { ordering_pass(state, Shape::near_order); }
void BM_OrderingPassSettled(benchmark::State& state) { ordering_pass(state, Shape::settled); }
void BM_OrderingPassCreationOrder(benchmark::State& state) { ordering_pass(state, Shape::creation_order); }
void BM_OrderingPassBackToFront(benchmark::State& state) { ordering_pass(state, Shape::back_to_front); }
void BM_OrderingPassSeesaw(benchmark::State& state) { ordering_pass(state, Shape::seesaw); }
// Sides of 100 and 316: 10 000 and 99 856 objects.
BENCHMARK(BM_OrderingPassNearOrder)->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassNearOrder)->Arg(316)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassSettled)->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassSettled)->Arg(316)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassCreationOrder)->Arg(100)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassCreationOrder)->Arg(316)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassBackToFront)->Arg(100)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassBackToFront)->Arg(316)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassSeesaw)->Arg(100)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassSeesaw)->Arg(316)->Iterations(5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kw
