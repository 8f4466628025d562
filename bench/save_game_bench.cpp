// Saving and loading a game of 10 000 units on a 512 x 512 map: the time
// of each against the 50 ms a player may wait for it, against one copy of
// the save's bytes measured in the same run, and the save's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/config.h"
#include "frame/save_game.h"
#include "path/wave.h"
#include "support/small_world.h"

namespace kw {
namespace {

constexpr double goal_ms = 50.0;

// Units on random free tiles, a tenth of the map blocked, some of them
// walking, and one wave spread so that the path layer is full.
struct BigGame {
    test::SmallWorld world;
    explicit BigGame(const std::string& root = "") : world(512, root) {
        Game& g = world.game;
        world.add_kind(test::test_kind("Einheit", 0.1f));
        world.add_kind(test::test_kind("Haus", 0.0f));
        std::mt19937 rng(512);
        std::uniform_int_distribution<int32_t> tile(1, 512);
        for (int i = 0; i < 512 * 512 / 10; ++i) g.map_grid.set_blocked(tile(rng), tile(rng), 1);
        while (g.objects.size() < 10000) {
            const int32_t x = tile(rng), y = tile(rng);
            if (g.map_grid.blocked(x, y) != 0) continue;
            WorldObject& o = world.place(g.objects.size() % 50 == 0 ? 1 : 0, x, y);
            o.TargetX = tile(rng);
            o.TargetY = tile(rng);
        }
        g.commands.selected_object = &g.objects.store[0].object;
        ready_path_search(g.map_grid, g.path);
        next_path_step(g.map_grid, g.path, 1, 1, 256, 256);
        (void)g.map_grid.layer(layer_path_mark);
    }
};

// The time of one copy of n bytes, the floor of anything that writes them.
double copy_ms(size_t n) {
    std::string a(n, 'a'), b(n, 'b');
    double best = 1e9;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void report(benchmark::State& state, double total_ms, size_t bytes) {
    const double per = total_ms / static_cast<double>(state.iterations());
    state.counters["share_of_50ms"] = per / goal_ms;
    state.counters["ratio_vs_copy"] = per / copy_ms(bytes);
    state.counters["MB_per_s"] = static_cast<double>(bytes) / 1e6 / (per / 1000.0);
    state.counters["save_bytes"] = static_cast<double>(bytes);
}

void BM_SaveGame(benchmark::State& state) {
    BigGame big;
    double total = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string save = save_game_bytes(big.world.game);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        bytes = save.size();
        benchmark::DoNotOptimize(save.data());
    }
    report(state, total, bytes);
}

void BM_LoadGame(benchmark::State& state) {
    BigGame big, into;
    const std::string save = save_game_bytes(big.world.game);
    double total = 0;
    for (auto _ : state) {
        std::string reason;
        const auto t0 = std::chrono::steady_clock::now();
        const bool loaded = load_game_bytes(into.world.game, save, reason);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!loaded) state.SkipWithError(reason.c_str());
    }
    report(state, total, save.size());
}

// The save written to a file through the safe writer, as F5 does it (the
// bytes flushed to the disk before the rename).
void BM_SaveGameFile(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "kw-save-bench";
    std::filesystem::create_directories(folder);
    BigGame big(folder.string());
    double total = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string reason;
        const auto t0 = std::chrono::steady_clock::now();
        if (!save_game_file(big.world.game, save_file_name, reason)) state.SkipWithError(reason.c_str());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    bytes = static_cast<size_t>(std::filesystem::file_size(folder / save_file_name));
    std::filesystem::remove_all(folder);
    report(state, total, bytes);
}

BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGameFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
