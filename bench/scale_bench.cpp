// The scale scene: a generated 512 x 512 map with clustered obstacles and
// 1 000 units that are sent to random reachable targets again whenever they
// arrive, drawn in full on the headless backend.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <random>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "support/test_game.h"

namespace kw {
namespace {

struct ScaleScene {
    test::HeadlessGame h{KW_DATA_DIR};
    std::vector<std::pair<int32_t, int32_t>> reachable;  // the start region's cells
    std::mt19937 rng{512};

    ScaleScene() {
        start_up(h.game);
        MapGrid& m = h.game.map_grid;
        const int32_t n = 512;
        m.reset(n, n);
        // Clustered obstacles: blobs of houses, trees and high-rises.
        for (int blob = 0; blob < 2600; ++blob) {
            const int32_t cx = pick(1, n), cy = pick(1, n), r = pick(1, 4), kind = pick(1, 3);
            for (int32_t y = cy - r; y <= cy + r; ++y)
                for (int32_t x = cx - r; x <= cx + r; ++x)
                    if (m.in_map(x, y) && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m.set_tile(x, y, kind);
        }
        for (int32_t y = 1; y <= 12; ++y)
            for (int32_t x = 1; x <= 12; ++x) m.set_tile(x, y, 0);
        derive_blocked_layer(h.game);
        build_minimap_image(h.game);
        h.game.path.wave_top = -1;
        flood_from(1, 1);
        // 1 000 units of the builder kind on random reachable cells.
        for (int i = 0; i < 1000; ++i) {
            auto [x, y] = reachable[static_cast<size_t>(pick(0, static_cast<int32_t>(reachable.size()) - 1))];
            set_start_values(h.game, create_object(h.game, 0), x, y);
        }
        h.backend.mouse = {640, 512, false, false};
    }

    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

    void flood_from(int32_t sx, int32_t sy) {
        const MapGrid& m = h.game.map_grid;
        std::vector<uint8_t> seen(static_cast<size_t>((m.width + 1) * (m.height + 1)));
        std::vector<std::pair<int32_t, int32_t>> queue{{sx, sy}};
        seen[static_cast<size_t>(sy * (m.width + 1) + sx)] = 1;
        for (size_t i = 0; i < queue.size(); ++i) {
            auto [x, y] = queue[i];
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (!m.in_map(nx[k], ny[k]) || m.at(nx[k], ny[k], layer_blocked)) continue;
                uint8_t& s = seen[static_cast<size_t>(ny[k] * (m.width + 1) + nx[k])];
                if (!s) {
                    s = 1;
                    queue.push_back({nx[k], ny[k]});
                }
            }
        }
        reachable = std::move(queue);
    }

    // Units standing on their target get a new one, within 150 tiles so that
    // every journey lasts a few seconds and the scene keeps moving.
    void retarget() {
        for (ObjectNode* n = h.game.objects.head; n; n = n->next) {
            WorldObject& o = n->object;
            if (o.Stepping || o.TileX != o.TargetX || o.TileY != o.TargetY) continue;
            for (int tries = 0; tries < 8; ++tries) {
                auto [x, y] = reachable[static_cast<size_t>(pick(0, static_cast<int32_t>(reachable.size()) - 1))];
                if (std::abs(x - o.TileX) + std::abs(y - o.TileY) > 150) continue;
                o.TargetX = x;
                o.TargetY = y;
                break;
            }
        }
    }
};

void BM_ScaleScene(benchmark::State& state) {
    ScaleScene scene;
    double total_ms = 0;
    for (auto _ : state) {
        scene.retarget();
        scene.h.backend.clock += 16;
        auto t0 = std::chrono::steady_clock::now();
        run_frame(scene.h.game);
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["frames_per_second"] = 1000.0 * static_cast<double>(state.iterations()) / total_ms;
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_ScaleScene)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
