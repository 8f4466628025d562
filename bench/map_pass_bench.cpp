// The map pass on a 100 x 100 and a 1000 x 1000 map under the same view,
// measured in the same run: its cost must not grow with the map's area. The
// plain scan of every cell on the large map is measured alongside to show
// what the visible-range search saves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

#include "base/config.h"
#include "frame/game.h"
#include "support/reference_map_pass.h"
#include "support/test_game.h"
#include "world/map_pass.h"
#include "world/projection.h"

namespace kw {
namespace {

// A W x H map of 64 x 32 tiles, a quarter of them buildings taller than a
// tile, seen from a camera that fills the screen with map on both sizes.
std::unique_ptr<test::HeadlessGame> make_view(int32_t w, int32_t h) {
    auto hg = std::make_unique<test::HeadlessGame>(".");
    Platform& p = hg->platform;
    Game& g = hg->game;
    p.open_screen(screen_width, screen_height, screen_depth, "bench");
    TileSet& t = g.tiles;
    t.tile_width = 64;
    t.tile_height = 32;
    t.half_tile_width = 32;
    t.half_tile_height = 16;
    t.tile_aspect = 0.5f;
    const int32_t heights[4] = {32, 64, 48, 128};
    for (int32_t k = 0; k < 4; ++k) {
        TileType& kind = t.tile_types[static_cast<size_t>(k)];
        kind.sprite = k;
        kind.width = 64;
        kind.height = heights[k];
        p.create_sprite(k, 64, heights[k]);
        Surface* s = p.sprite(k);
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x) {
                const bool corner =
                    y >= s->height - 32 &&
                    !point_in_diamond(static_cast<float>(x) + 0.5f, static_cast<float>(y - (s->height - 32)) + 0.5f, 64, 32);
                s->row(y)[x] = corner ? 0xFF00FFu : 0x204020u * static_cast<uint32_t>(k + 1);
            }
    }
    g.map_grid.reset(w, h);
    std::mt19937 rng(7u);
    std::uniform_int_distribution<int32_t> kind(0, 7);
    for (int32_t y = 1; y <= h; ++y)
        for (int32_t x = 1; x <= w; ++x) g.map_grid.set_tile(x, y, std::max(0, kind(rng) - 4));
    // The screen over cells (25..60, 25..60) or so, inside both maps.
    g.camera = {640.0f, -1300.0f};
    hg->backend.mouse = {640, 512, false, false};
    p.poll_mouse();
    return hg;
}

// The view moves a pixel before every pass, through three places, so that
// every pass draws the tiles (a still view would only put back its kept
// picture), also when two kinds of pass take turns.
template <class Pass>
double time_pass(Game& g, Pass pass) {
    static int32_t turn = 0;
    g.camera.camera_x = 640.0f + static_cast<float>(turn++ % 3);
    const auto t0 = std::chrono::steady_clock::now();
    pass(g);
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MapPassSmallVsLargeMap(benchmark::State& state) {
    auto small = make_view(100, 100);
    auto large = make_view(1000, 1000);
    double small_ns = 0, large_ns = 0;
    for (auto _ : state) {
        small_ns += time_pass(small->game, draw_map_tiles);
        large_ns += time_pass(large->game, draw_map_tiles);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_100"] = small_ns / n;
    state.counters["ns_1000"] = large_ns / n;
    state.counters["ratio_vs_100"] = large_ns / small_ns;
}
BENCHMARK(BM_MapPassSmallVsLargeMap)->Unit(benchmark::kMillisecond);

void BM_MapPassVsFullScanOnLargeMap(benchmark::State& state) {
    auto large = make_view(1000, 1000);
    double pass_ns = 0, scan_ns = 0;
    for (auto _ : state) {
        pass_ns += time_pass(large->game, draw_map_tiles);
        scan_ns += time_pass(large->game, test::reference_draw_map_tiles);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_pass"] = pass_ns / n;
    state.counters["ns_full_scan"] = scan_ns / n;
    state.counters["ratio_full_scan_vs_pass"] = scan_ns / pass_ns;
}
BENCHMARK(BM_MapPassVsFullScanOnLargeMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
