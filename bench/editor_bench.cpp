// The map editor on a generated map: frames that paint against frames that
// only show the map, measured alternately in the same run, and saving the
// whole map. Each reports the mean, the 99th percentile and the worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "editor/editor.h"
#include "editor/map_edits.h"
#include "world/map_file.h"
#include "world/minimap.h"
#include "frame/game.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// The editor on a copy of the pack (saving must not touch the build's pack)
// with a generated map of side x side.
struct EditorScene {
    explicit EditorScene(int32_t side) : h(folder.path().string()) {
        for (const char* top : {"GUI", "Maps", "Objekte", "Sprites", "Tiles"})
            fs::copy(fs::path(KW_DATA_DIR) / top, folder.path() / top, fs::copy_options::recursive);
        start_editor(h.game, editor, "Bank.map");
        editor.size_index = static_cast<size_t>(
            std::find(editor_map_sizes.begin(), editor_map_sizes.end(), side) - editor_map_sizes.begin());
        editor.next_seed_given = true;
        editor.next_seed = 2026;
        editor_generate(h.game, editor);
    }
    double frame_ms(int32_t x, int32_t y, bool left) {
        h.backend.mouse = MouseSnapshot{x, y, left, false};
        h.backend.clock += 16;
        const auto t0 = std::chrono::steady_clock::now();
        run_editor_frame(h.game, editor);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    test::ScratchFolder folder;
    test::HeadlessGame h;
    EditorState editor;
};

void report(benchmark::State& state, const char* name, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const std::string n = name;
    state.counters[n + "_mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters[n + "_p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters[n + "_worst_ms"] = ms.back();
}

// Blocks of 40 frames in turn: a stroke swept back and forth across the
// middle of the screen, the kind changed every frame so that every frame
// changes a line of some fifteen cells, and the button lifted at its end;
// then the mouse held still with no button, the frame a player looks at the
// map in.
void BM_EditorPaintingFrame(benchmark::State& state) {
    EditorScene scene(static_cast<int32_t>(state.range(0)));
    // The first frames fill the pictures' and the fonts' caches: not measured.
    for (int i = 0; i < 20; ++i) scene.frame_ms(i % 2 ? 420 : 860, i % 2 ? 380 : 620, i < 19);
    scene.editor.history.clear();
    std::vector<double> painting, plain;
    int64_t frame = 0;
    for (auto _ : state) {
        const int64_t in_block = frame % 80;
        if (in_block < 40) {
            const bool there = in_block % 2 == 0;
            scene.editor.chosen_kind = 1 + static_cast<int32_t>(frame % 3);
            painting.push_back(scene.frame_ms(there ? 420 : 860, there ? 380 : 620, in_block < 39));
        } else {
            plain.push_back(scene.frame_ms(640, 500, false));
        }
        ++frame;
    }
    report(state, "painting", painting);
    report(state, "plain", plain);
    double p = 0, q = 0;
    for (double v : painting) p += v;
    for (double v : plain) q += v;
    state.counters["painting_vs_plain"] = q > 0 ? (p / static_cast<double>(painting.size())) /
                                                      (q / static_cast<double>(plain.size()))
                                                : 0;
    state.counters["undo_steps"] = static_cast<double>(scene.editor.history.undo_depth());
}

void BM_EditorSave(benchmark::State& state) {
    EditorScene scene(static_cast<int32_t>(state.range(0)));
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = editor_save(scene.h.game, scene.editor);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!ok) state.SkipWithError(scene.editor.status.c_str());
    }
    report(state, "save", ms);
    state.counters["bytes"] = static_cast<double>(fs::file_size(scene.folder.path() / "Maps" / "Bank.map"));
}

// Undo and redo of one fill over a whole side x side grass map (every cell
// but the start tiles), against setting the same cells one by one with the
// minimap repainted cell by cell, measured in the same run (on maps of up to
// 90 000 cells; beyond that the cell-by-cell way takes seconds a step).
void BM_EditorUndoOfAFill(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    EditorScene scene(100);
    Game& game = scene.h.game;
    game.map_grid.reset(side, side);
    derive_map_extent(game);
    derive_blocked_layer(game);
    build_minimap_image(game);
    scene.editor.history.clear();
    scene.editor.chosen_kind = 1;
    if (!editor_fill(game, scene.editor, side / 2, side / 2)) state.SkipWithError("the fill changed nothing");
    const size_t cells = static_cast<size_t>(side) * static_cast<size_t>(side) - 3;
    std::vector<double> step, by_cell;
    bool undo = true;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (undo) editor_undo(game, scene.editor);
        else editor_redo(game, scene.editor);
        step.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The grid is grass after an undo, houses after a redo: the cell by
        // cell way does the other step, and the grid is put back quietly.
        const int32_t now = undo ? 0 : 1;
        undo = !undo;
        if (cells > 90000) continue;
        auto every_cell = [&](auto set) {
            for (int32_t y = 1; y <= side; ++y)
                for (int32_t x = 1; x <= side; ++x)
                    if (!is_start_tile(x, y)) set(x, y);
        };
        const auto t1 = std::chrono::steady_clock::now();
        every_cell([&](int32_t x, int32_t y) { set_map_tile(game, x, y, 1 - now); });
        by_cell.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count());
        every_cell([&](int32_t x, int32_t y) { set_tile_and_blocked(game, x, y, now); });
        build_minimap_image(game);
    }
    report(state, "step", step);
    report(state, "by_cell", by_cell);
    state.counters["cells"] = static_cast<double>(cells);
    if (!by_cell.empty()) {
        double a = 0, b = 0;
        for (double v : step) a += v;
        for (double v : by_cell) b += v;
        state.counters["by_cell_vs_step"] = (b / static_cast<double>(by_cell.size())) / (a / static_cast<double>(step.size()));
    }
}

BENCHMARK(BM_EditorPaintingFrame)->Arg(100)->Arg(200)->Arg(1000)->Iterations(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSave)->Arg(1000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorUndoOfAFill)->Arg(100)->Arg(300)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorUndoOfAFill)->Arg(1000)->Arg(2000)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
