// The dearest screen a pack may ask for, and the dearest map it may load.
//
// Worst screen: every tile picture and every object frame as large as the
// picture limits allow (the grass tile's width, four times its height),
// every cell a tree, one unit standing on every cell, and every picture a
// checkerboard of the key colour, so that keyed drawing cannot copy runs and
// goes pixel by pixel; the view moves a pixel every frame, so every tile is
// drawn in every frame. Measured for the default 64 x 32 grass and for the
// smallest grass allowed (32 x 16), which puts the most cells on the screen.
// Reported: mean, 99th percentile and worst frame, and the ratio to a 50 ms
// frame.
//
// Map loading: 2048 x 2048 and 4096 x 4096 maps of canonical cells, the map
// file read, parsed, the blocked layer and the minimap built; the first load
// (into fresh memory) beside the mean, 99th percentile and worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "objects/object_list.h"
#include "support/bmp_builder.h"
#include "support/test_game.h"
#include "world/map_file.h"
#include "world/projection.h"

namespace kw {
namespace {

std::string le32s(int32_t v) { return test::le32(v); }

// Opaque colours on a checkerboard of the key colour.
std::string checker(int32_t w, int32_t h, int32_t colour) {
    return test::bmp24(w, h, [colour](int32_t x, int32_t y) { return ((x + y) & 1) ? 0xFF00FF : colour; });
}

// A pack whose pictures are all of the largest size for grass of gw x gh.
void write_worst_pack(const test::ScratchFolder& f, int32_t gw, int32_t gh, int32_t map_side) {
    const int32_t pw = max_picture_widths * gw, ph = max_picture_heights * gh;
    f.write("Tiles/Gras.bmp", checker(gw, gh, 0x00A000));
    for (const char* t : {"Haus", "Baum", "Hochhaus"}) f.write(std::string("Tiles/") + t + ".bmp", checker(pw, ph, 0x2060A0));
    f.write("Sprites/Cursor.bmp", checker(32, 32, 0xFFFFFF));
    f.write("Sprites/NewZiel.bmp", checker(32, 16, 0x0000FF));
    for (const char* b : {"Button_Load", "Button_Save", "Button_Neu", "Button_Generate"})
        f.write(std::string("GUI/") + b + ".bmp", test::bmp24_solid(4, 4, 0));
    for (int d = 1; d <= 4; ++d)
        for (const char* set : {"Walk", "Wait"})
            f.write("Objekte/Figur/" + std::string(set) + "/D" + std::to_string(d) + "/01.bmp", checker(pw, ph, 0x4080FF));
    f.write("Objekte/Figur/thumb.bmp", checker(std::min(pw, 28), std::min(ph, 28), 0));
    f.write("Objekte/Data.dat", le32s(1) + "Figur\r\nFigur\\\r\n" + le32s(9) + le32s(90) + le32s(0xFFFFFF) + le32s(0));
    std::string map;
    const std::string row = [&] {
        std::string r;
        for (int32_t x = 0; x < map_side; ++x) r += "002";  // trees everywhere
        return r + "\r\n";
    }();
    for (int32_t y = 0; y < map_side; ++y) map += row;
    f.write("Maps/TestMap.map", map);
}

void worst_screen(benchmark::State& state, int32_t gw, int32_t gh) {
    test::ScratchFolder f;
    // Enough cells to cover the screen from the start camera, and more.
    const int32_t side = std::max(60, 4 * screen_height / gh);
    write_worst_pack(f, gw, gh, side);
    test::HeadlessGame h(f.path().string());
    start_up(h.game);
    // The camera that puts the map's middle cell on the screen's centre
    // (whatever the sign of the camera's offsets).
    const int32_t mid = side / 2;
    h.game.camera = {0.0f, 0.0f};
    const TileOrigin at0 = tile_origin(h.game, mid, mid);
    h.game.camera = {1000.0f, 1000.0f};
    const TileOrigin at1 = tile_origin(h.game, mid, mid);
    const float sx = static_cast<float>(at1.x - at0.x) / 1000.0f, sy = static_cast<float>(at1.y - at0.y) / 1000.0f;
    h.game.camera = {static_cast<float>(screen_width / 2 - at0.x) / sx, static_cast<float>(screen_height / 2 - at0.y) / sy};
    // One unit on every cell whose picture reaches the screen.
    const int32_t pw = max_picture_widths * gw, ph = max_picture_heights * gh;
    for (int32_t y = 1; y <= side; ++y)
        for (int32_t x = 1; x <= side; ++x) {
            const TileOrigin o = tile_origin(h.game, x, y);
            if (o.x + gw + pw < 0 || o.x - pw > screen_width || o.y + gh < 0 || o.y - ph > screen_height) continue;
            set_start_values(h.game, create_object(h.game, 0), x, y);
        }
    h.backend.mouse = {640, 512, false, false};

    // The view moves by a pixel every frame, through 16 places and back, as
    // while scrolling: no frame can reuse the tiles' picture of an earlier one.
    const Camera start = h.game.camera;
    int32_t frame = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const int32_t step = frame++ % 32;
        h.game.camera = {start.camera_x + static_cast<float>(step < 16 ? step : 32 - step), start.camera_y};
        h.backend.clock += 16;
        const auto t0 = std::chrono::steady_clock::now();
        run_frame(h.game);
        benchmark::ClobberMemory();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const double mean = sum / static_cast<double>(ms.size());
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    state.counters["worst_ms"] = sorted.back();
    state.counters["worst_vs_50ms"] = sorted.back() / 50.0;
    state.counters["objects"] = static_cast<double>(h.game.objects.size());
}

void BM_WorstScreenGrass64x32(benchmark::State& state) { worst_screen(state, 64, 32); }
void BM_WorstScreenGrass32x16(benchmark::State& state) { worst_screen(state, min_tile_width, min_tile_height); }
BENCHMARK(BM_WorstScreenGrass64x32)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_WorstScreenGrass32x16)->Unit(benchmark::kMillisecond)->Iterations(200);

// Loads of a side x side map into a started game; reported per load with
// the rate in cells per microsecond. Each iteration starts a fresh game and
// loads the map twice: the first load writes the grid into memory fresh from
// the system, as the program's one load at start-up does, and the second
// reuses the grid's memory. The first loads are reported on their own
// beside all loads.
void map_load(benchmark::State& state, int32_t side) {
    test::ScratchFolder f;
    write_worst_pack(f, 64, 32, 10);
    std::string map;
    std::string row;
    for (int32_t x = 0; x < side; ++x) row += x % 7 == 0 ? "002" : "000";
    row += "\r\n";
    map.reserve(row.size() * static_cast<size_t>(side));
    for (int32_t y = 0; y < side; ++y) map += row;
    f.write("Maps/Big.map", map);
    map = {};
    std::vector<double> first, all;
    const auto timed_load = [&](test::HeadlessGame& h) {
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t ok = load_map(h.game, "Maps\\Big.map");
        benchmark::DoNotOptimize(ok);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) state.SkipWithError("map refused");
        all.push_back(ms);
        return ms;
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<test::HeadlessGame>(f.path().string());
        start_up(h->game);
        state.ResumeTiming();
        first.push_back(timed_load(*h));
        timed_load(*h);
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
    const auto report = [&](const std::string& prefix, std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms) sum += v;
        state.counters[prefix + "mean_ms"] = sum / static_cast<double>(ms.size());
        state.counters[prefix + "p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters[prefix + "worst_ms"] = ms.back();
    };
    report("first_", first);
    report("", all);
    const double best = *std::min_element(all.begin(), all.end());
    state.counters["cells_per_us"] = static_cast<double>(side) * side / (best * 1000.0);
}

void BM_MapLoad2048(benchmark::State& state) { map_load(state, 2048); }
void BM_MapLoad4096(benchmark::State& state) { map_load(state, 4096); }
BENCHMARK(BM_MapLoad2048)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_MapLoad4096)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
}  // namespace kw
