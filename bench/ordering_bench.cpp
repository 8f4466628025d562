// The ordering pass on 10 000 objects: in near order (a few units have just
// changed tiles), settled (nothing moved), and in creation order as a fresh
// game's first frame meets it. Each reports its time against the plain pass
// and against a floor measured in the same run: a plain sort of the same
// keys.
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

constexpr int32_t object_count = 10000;

enum class Shape { near_order, settled, creation_order };

struct NearOrderScene {
    test::HeadlessGame h{""};
    std::vector<ObjectNode*> start;

    explicit NearOrderScene(Shape shape) {
        set_tile_geometry(h.game.tiles, 64, 32);
        // 100 x 100 objects back to front, then one in a hundred moved one
        // tile as a step would move it.
        std::mt19937 rng(7);
        for (int32_t s = 2; s <= 200; ++s)
            for (int32_t x = 1; x <= 100; ++x) {
                const int32_t y = s - x;
                if (y < 1 || y > 100) continue;
                WorldObject& o = create_object(h.game, 0);
                o.TileX = x;
                o.TileY = y;
                if (shape == Shape::near_order && rng() % 100 == 0) o.TileX += (rng() % 2 == 0) ? 1 : -1;
            }
        for (ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next) start.push_back(n);
        if (shape == Shape::creation_order) {
            // Records made in the order a player's production would make
            // them: by place on the map, not by depth.
            std::shuffle(start.begin(), start.end(), rng);
            restore();
        }
    }

    void restore() {
        for (size_t i = 0; i < start.size(); ++i) {
            start[i]->prev = i > 0 ? start[i - 1] : nullptr;
            start[i]->next = i + 1 < start.size() ? start[i + 1] : nullptr;
        }
        h.game.objects.head = start.front();
        h.game.objects.tail = start.back();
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

void ordering_pass(benchmark::State& state, Shape shape) {
    NearOrderScene scene(shape);
    if (static_cast<int32_t>(scene.start.size()) != object_count) {
        state.SkipWithError("scene size");
        return;
    }

    // The plain pass, a few times; its result is the order to match.
    const int literal_reps = 3;
    double literal_ns = 0;
    std::vector<int32_t> expected;
    for (int i = 0; i < literal_reps; ++i) {
        scene.restore();
        const auto t0 = std::chrono::steady_clock::now();
        test::reference_sort_objects(scene.h.game.objects, scene.h.game.tiles);
        literal_ns += elapsed_ns(t0);
        expected = scene.order();
    }
    literal_ns /= literal_reps;

    double fast_ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.restore();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        sort_objects(scene.h.game);
        fast_ns += elapsed_ns(t0);
        benchmark::ClobberMemory();
    }
    if (scene.order() != expected) {
        state.SkipWithError("the passes disagree");
        return;
    }
    fast_ns /= static_cast<double>(state.iterations());

    // The floor: a plain sort of the keys of the starting order.
    scene.restore();
    std::vector<int32_t> keys;
    for (const ObjectNode* n : scene.start) keys.push_back(depth_key(scene.h.game, n->object));
    double floor_ns = 0;
    const int floor_reps = 50;
    for (int i = 0; i < floor_reps; ++i) {
        std::vector<int32_t> copy = keys;
        const auto t0 = std::chrono::steady_clock::now();
        std::sort(copy.begin(), copy.end());
        floor_ns += elapsed_ns(t0);
        benchmark::DoNotOptimize(copy.data());
    }
    floor_ns /= floor_reps;
    state.counters["objects"] = object_count;
    state.counters["ns_per_object"] = fast_ns / object_count;
    state.counters["fast_over_sort_floor"] = fast_ns / floor_ns;
    state.counters["fast_ns"] = fast_ns;
    state.counters["literal_ns"] = literal_ns;
    state.counters["literal_over_fast"] = literal_ns / fast_ns;
}
void BM_OrderingPassNearOrder(benchmark::State& state) { ordering_pass(state, Shape::near_order); }
void BM_OrderingPassSettled(benchmark::State& state) { ordering_pass(state, Shape::settled); }
void BM_OrderingPassCreationOrder(benchmark::State& state) { ordering_pass(state, Shape::creation_order); }
BENCHMARK(BM_OrderingPassNearOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassSettled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderingPassCreationOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kw
