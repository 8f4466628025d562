// Scenes of walking units for the benchmarks: a headless game on a map of
// clustered obstacles or on a generated map, with units placed on cells its
// start tile's region reaches.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/config.h"
#include "frame/start_up.h"
#include "mapgen/map_generator.h"
#include "objects/object_list.h"
#include "objects/ordering.h"
#include "path/wave.h"
#include "support/test_game.h"
#include "support/walk_distances.h"
#include "world/map_file.h"
#include "world/minimap.h"

namespace kw::bench {

// Kinds of the default pack's object list.
constexpr int32_t builder_kind = 0, runner_kind = 1, workshop_kind = 2;

struct UnitScene {
    test::HeadlessGame h{KW_DATA_DIR};
    std::mt19937 rng{512};
    std::vector<std::pair<int32_t, int32_t>> reachable;  // cells of the start tile's region
    int32_t frame_ms = 16;

    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    MapGrid& grid() { return h.game.map_grid; }

    // Blobs of houses, trees and high-rises over an n x n map, as dense as
    // 2 600 blobs on 512 x 512, with the corner around (6, 6) kept open.
    // `shape(grid)` may change tiles before the blocked layer is derived.
    template <class Shape>
    void make_map(int32_t n, Shape shape) {
        start_up(h.game);
        MapGrid& m = grid();
        m.reset(n, n);
        const int64_t blobs = 2600LL * n * n / (512 * 512);
        for (int64_t blob = 0; blob < blobs; ++blob) {
            const int32_t cx = pick(1, n), cy = pick(1, n), r = pick(1, 4), kind = pick(1, 3);
            for (int32_t y = cy - r; y <= cy + r; ++y)
                for (int32_t x = cx - r; x <= cx + r; ++x)
                    if (m.in_map(x, y) && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m.set_tile(x, y, kind);
        }
        for (int32_t y = 1; y <= 12; ++y)
            for (int32_t x = 1; x <= 12; ++x) m.set_tile(x, y, 0);
        shape(m);
        ready_map(6, 6);
    }
    void make_map(int32_t n) {
        make_map(n, [](MapGrid&) {});
    }

    // The map generator's n x n map from `seed` (what the editor's Generate
    // button makes); `shape(grid)` as for make_map.
    template <class Shape>
    void make_generated_map(int32_t n, uint64_t seed, Shape shape) {
        start_up(h.game);
        {
            const GeneratedMap g = generate_map(n, n, seed);
            MapGrid& m = grid();
            m.reset(n, n);
            for (int32_t y = 1; y <= n; ++y)
                for (int32_t x = 1; x <= n; ++x) m.set_tile(x, y, g.at(x, y));
        }
        shape(grid());
        ready_map(joined_start.x, joined_start.y);
    }

    std::pair<int32_t, int32_t> any_reachable() {
        return reachable[static_cast<size_t>(pick(0, static_cast<int32_t>(reachable.size()) - 1))];
    }
    // A reachable cell whose distance from (x, y) in tiles, counted along
    // the grid, is as near to `tiles` as the samples give.
    std::pair<int32_t, int32_t> reachable_about(int32_t x, int32_t y, int32_t tiles) {
        std::pair<int32_t, int32_t> best = any_reachable();
        for (int i = 0; i < 4000; ++i) {
            const auto c = any_reachable();
            if (std::abs(std::abs(c.first - x) + std::abs(c.second - y) - tiles) <
                std::abs(std::abs(best.first - x) + std::abs(best.second - y) - tiles))
                best = c;
        }
        return best;
    }

    WorldObject& unit(int32_t kind, std::pair<int32_t, int32_t> at) {
        WorldObject& o = create_object(h.game, kind);
        set_start_values(h.game, o, at.first, at.second);
        return o;
    }
    // A workshop standing on its foot at `at`, its tile blocked.
    WorldObject& workshop(std::pair<int32_t, int32_t> at) {
        WorldObject& w = unit(workshop_kind, at);
        w.OffsetY = static_cast<float>(h.game.tiles.tile_height);
        grid().set_blocked(at.first, at.second, 1);
        return w;
    }

private:
    // What start-up does after loading a map, and the cells (sx, sy) reaches.
    void ready_map(int32_t sx, int32_t sy) {
        derive_blocked_layer(h.game);
        build_minimap_image(h.game);
        h.game.path = PathSearch{};
        ready_path_search(grid(), h.game.path);
        reachable = test::walk_distances(grid(), sx, sy).reached;
        h.backend.mouse = {640, 512, false, false};
    }
};

// The literal floor of a frame over a game's objects as they stand: a plain
// loop over the records, a sort of their depth keys taken in list order
// (nearly ordered, as the last frame left them) and one copy of a
// screen-sized buffer. The keys are taken before the clock starts.
class FrameFloor {
public:
    // The mean of `runs` measurements after one that only brings the
    // buffers back into the caches, in milliseconds.
    double measure_ms(const ObjectLayer& game, int runs = 3) {
        if (screens_.empty()) screens_.assign(2 * static_cast<size_t>(screen_width) * screen_height, 0x203040u);
        keys_.clear();
        for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) keys_.push_back(depth_key(game, n->object));
        double total = 0;
        for (int run = 0; run <= runs; ++run) {
            sorted_ = keys_;
            const auto t0 = std::chrono::steady_clock::now();
            int64_t sum = 0;
            for (const ObjectNode& node : game.objects.store)
                sum += node.object.TileX + node.object.TileY + node.object.Stepping;
            benchmark::DoNotOptimize(sum);
            std::sort(sorted_.begin(), sorted_.end());
            benchmark::DoNotOptimize(sorted_.data());
            const size_t half = screens_.size() / 2;
            std::memcpy(screens_.data() + half, screens_.data(), half * sizeof(uint32_t));
            benchmark::DoNotOptimize(screens_.data());
            benchmark::ClobberMemory();
            if (run > 0) total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        return total / runs;
    }

private:
    std::vector<int32_t> keys_, sorted_;
    std::vector<uint32_t> screens_;
};

}  // namespace kw::bench
