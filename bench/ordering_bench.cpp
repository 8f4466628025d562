// The ordering pass on 10 000 objects in near order (a few units have just
// changed tiles), against the plain pass measured in the same run.
#include <benchmark/benchmark.h>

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

struct NearOrderScene {
    test::HeadlessGame h{""};
    std::vector<ObjectNode*> start;

    NearOrderScene() {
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
                if (rng() % 100 == 0) o.TileX += (rng() % 2 == 0) ? 1 : -1;
            }
        for (ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next) start.push_back(n);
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

void BM_OrderingPassNearOrder(benchmark::State& state) {
    NearOrderScene scene;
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
    state.counters["objects"] = object_count;
    state.counters["fast_ns"] = fast_ns;
    state.counters["literal_ns"] = literal_ns;
    state.counters["literal_over_fast"] = literal_ns / fast_ns;
}
BENCHMARK(BM_OrderingPassNearOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kw
