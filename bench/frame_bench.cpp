// Whole frames against the memory-bandwidth floor, measured in the same run.
//
// The floor is clearing and copying one 1280 x 1024 32-bit buffer: no frame
// that clears the back buffer and draws a full screen can be cheaper.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "support/test_game.h"

namespace kw {
namespace {

double floor_ns = 0;  // clear + copy of one screen, measured alongside the frames

void BM_BandwidthFloor(benchmark::State& state) {
    std::vector<uint32_t> a(static_cast<size_t>(screen_width) * screen_height), b(a.size());
    for (auto _ : state) {
        std::memset(a.data(), 0, a.size() * 4);
        benchmark::ClobberMemory();
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

void report_ratio(benchmark::State& state, double total_ns) {
    const double per = total_ns / static_cast<double>(state.iterations());
    state.counters["ns_per_frame"] = per;
    if (floor_ns > 0) state.counters["ratio_vs_floor"] = per / floor_ns;
}

// The floor is timed in short runs between the frames rather than once
// before them, so that both see the same load on a shared machine; the first
// clear and copy of each run only brings the buffers back into the cache.
void BM_DefaultSceneFrame(benchmark::State& state) {
    std::vector<uint32_t> a(static_cast<size_t>(screen_width) * screen_height), b(a.size());
    test::HeadlessGame h(KW_DATA_DIR);
    start_up(h.game);
    h.backend.mouse = {640, 512, false, false};
    double total = 0, floor_total = 0;
    int64_t frames = 0, floors = 0;
    for (auto _ : state) {
        if (frames % 16 == 0) {
            for (int rep = 0; rep < 9; ++rep) {
                auto t0 = std::chrono::steady_clock::now();
                std::memset(a.data(), rep & 1, a.size() * 4);
                benchmark::ClobberMemory();
                std::memcpy(b.data(), a.data(), a.size() * 4);
                benchmark::DoNotOptimize(b.data());
                benchmark::ClobberMemory();
                if (rep == 0) continue;
                floor_total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
                ++floors;
            }
        }
        h.backend.clock += 16;
        auto t0 = std::chrono::steady_clock::now();
        run_frame(h.game);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    floor_ns = floor_total / static_cast<double>(floors);
    report_ratio(state, total);
    state.counters["floor_ns"] = floor_ns;
}

// Keyed blits of a screen-sized picture with a quarter of its pixels keyed,
// against a plain copy of the same number of pixels.
void BM_KeyedBlitVsCopy(benchmark::State& state) {
    test::HeadlessGame h(KW_DATA_DIR);
    Platform& p = h.platform;
    p.open_screen(screen_width, screen_height, screen_depth, "bench");
    p.create_sprite(100, screen_width, screen_height);
    Surface* s = p.sprite(100);
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x)
            s->row(y)[x] = ((x / 7 + y / 5) % 4 == 0) ? 0xFF00FFu : 0x123456u + static_cast<uint32_t>(x);
    std::vector<uint32_t> dst(s->pixels.size());
    double copy_ns = 0, keyed_ns = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(dst.data(), s->pixels.data(), dst.size() * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        p.draw_sprite_keyed(100, 0, 0);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        copy_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        keyed_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["ratio_keyed_vs_copy"] = keyed_ns / copy_ns;
}

void BM_StartUp(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        test::HeadlessGame h(KW_DATA_DIR);
        start_up(h.game);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["ms_to_first_frame"] = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BandwidthFloor);
BENCHMARK(BM_DefaultSceneFrame);
BENCHMARK(BM_KeyedBlitVsCopy);
BENCHMARK(BM_StartUp)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
