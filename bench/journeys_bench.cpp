// Scenes of many walking units, every frame timed whole (mean, 99th
// percentile, worst), each in a child process of its own so that its peak
// memory is its own:
// - rally: four workshops with build time 0 send 1 000 units to one rally
//   tile about 500 tiles away on a 512 x 512 map with clustered obstacles;
// - army: 10 000 units on that map ordered in 20 groups to 20 targets about
//   500 tiles away;
// - army, distinct targets: 10 000 units, each ordered to a target of its
//   own anywhere on the map, the orders spread over the frames;
// - long journey: one unit crossing a 2048 x 2048 map, about 1 500 tiles.
// Beside the frames, the literal wave is timed on path questions the scene
// asked (the engine's breadth-first wave, and on the smaller maps the
// row-by-row rescan for a few of them): literal_over_frame is the time the
// literal waves of one frame would take against the whole frame as it is.
// The frames are also set against a floor measured between them: a plain
// loop over the records, a sort of their depth keys in list order (nearly
// ordered) and one copy of a screen-sized buffer; mean_over_floor is the
// mean frame over that floor.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "objects/object_list.h"
#include "path/wave.h"
#include "support/reference_wave.h"
#include "support/test_game.h"
#include "unit_scenes.h"

namespace kw {
namespace {

using Clock = std::chrono::steady_clock;

using bench::builder_kind;
using bench::runner_kind;
using bench::workshop_kind;

struct Question {
    int32_t fx, fy, tx, ty;
};

struct SceneResult {
    double mean_ms = 0, p99_ms = 0, max_ms = 0;
    double questions_per_frame = 0;
    double wave_ms = 0;    // the engine's breadth-first literal wave, per question
    double rescan_ms = 0;  // the row-by-row literal rescan, per question
    double floor_ms = 0;   // loop over the records + sort of nearly ordered keys + one screen copy
    int32_t frames = 0, units = 0, wave_samples = 0, rescan_samples = 0;
};

struct Scene : bench::UnitScene {
    // The questions the route rule will ask in the next frame.
    std::vector<Question> questions() {
        std::vector<Question> out;
        for (ObjectNode* n = h.game.objects.head; n; n = n->next) {
            const WorldObject& o = n->object;
            if (o.Stepping != 0 || o.State == state_building || !is_mobile(h.game, o)) continue;
            if (o.TileX == o.TargetX && o.TileY == o.TargetY) continue;
            if (!grid().in_map(o.TargetX, o.TargetY)) continue;
            out.push_back({o.TileX, o.TileY, o.TargetX, o.TargetY});
        }
        return out;
    }
};

// Runs `frames` frames, `before(frame)` ahead of each; samples path
// questions for the literal wave as it goes.
SceneResult run_scene(Scene& s, int32_t frames, const std::function<void(int32_t)>& before, bool rescan) {
    std::vector<double> ms;
    std::vector<Question> sampled;
    int64_t asked = 0;
    bench::FrameFloor floor;
    double floor_total = 0;
    int32_t floors = 0;
    for (int32_t f = 0; f < frames; ++f) {
        // The floor between the frames, so that both see the same load.
        if (f % 16 == 8) {
            floor_total += floor.measure_ms(s.h.game);
            ++floors;
        }
        before(f);
        const std::vector<Question> q = s.questions();
        asked += static_cast<int64_t>(q.size());
        // A few questions of every 20th frame, across the run.
        if (f % 20 == 0)
            for (size_t i = 0; i < q.size() && i < 3; ++i) sampled.push_back(q[(i * 7919) % q.size()]);
        s.h.backend.clock += s.frame_ms;
        const auto t0 = Clock::now();
        run_frame(s.h.game);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    }
    SceneResult r;
    r.frames = frames;
    r.units = static_cast<int32_t>(s.h.game.objects.size());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    for (double v : ms) r.mean_ms += v / static_cast<double>(ms.size());
    r.p99_ms = sorted[std::min(sorted.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(sorted.size())))];
    r.max_ms = sorted.back();
    r.questions_per_frame = static_cast<double>(asked) / frames;
    if (floors) r.floor_ms = floor_total / floors;

    // The literal wave on the same questions, on a copy of the map as it is
    // now (no cell of these scenes changes while they run).
    MapGrid copy = s.grid();
    PathSearch wave;
    test::ReferenceSearch reference;
    double wave_total = 0, rescan_total = 0;
    for (const Question& q : sampled) {
        if (r.wave_samples >= 40) break;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(spread_wave(copy, wave, q.tx, q.ty, q.fx, q.fy));
        wave_total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++r.wave_samples;
        if (rescan && r.rescan_samples < 2) {
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(test::reference_next_path_step(copy, reference, q.fx, q.fy, q.tx, q.ty));
            rescan_total += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
            ++r.rescan_samples;
        }
    }
    if (r.wave_samples) r.wave_ms = wave_total / r.wave_samples;
    if (r.rescan_samples) r.rescan_ms = rescan_total / r.rescan_samples;
    return r;
}

// The scene in a child process; its figures come back through a pipe, its
// peak resident memory from the kernel's account of the child.
void report_scene(benchmark::State& state, const std::function<SceneResult()>& scene) {
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const SceneResult r = scene();
            const ssize_t n = write(fds[1], &r, sizeof r);
            _exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
        }
        close(fds[1]);
        SceneResult r;
        const ssize_t got = read(fds[0], &r, sizeof r);
        close(fds[0]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the scene's process failed");
            return;
        }
        state.counters["units"] = r.units;
        state.counters["frames"] = r.frames;
        state.counters["fps"] = 1000.0 / r.mean_ms;
        state.counters["mean_ms"] = r.mean_ms;
        state.counters["p99_ms"] = r.p99_ms;
        state.counters["max_ms"] = r.max_ms;
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["questions_per_frame"] = r.questions_per_frame;
        state.counters["literal_wave_ms"] = r.wave_ms;
        if (r.rescan_samples) state.counters["literal_rescan_ms"] = r.rescan_ms;
        state.counters["literal_over_frame"] = r.questions_per_frame * r.wave_ms / r.mean_ms;
        state.counters["floor_ms"] = r.floor_ms;
        if (r.floor_ms > 0) state.counters["mean_over_floor"] = r.mean_ms / r.floor_ms;
    }
}

void BM_RallyScene(benchmark::State& state) {
    report_scene(state, [] {
        Scene s;
        s.make_map(512);
        const auto rally = s.reachable_about(6, 6, 500);
        std::vector<WorldObject*> shops;
        const std::pair<int32_t, int32_t> at[4] = {{3, 3}, {3, 9}, {9, 3}, {9, 9}};
        for (auto a : at) {
            WorldObject& w = s.workshop(a);
            w.TargetX = rally.first;
            w.TargetY = rally.second;
            shops.push_back(&w);
        }
        int32_t ordered = 0;
        // Each workshop completes one order a frame; the queues are kept
        // full until 1 000 units are on their way.
        return run_scene(
            s, 600,
            [&](int32_t) {
                for (WorldObject* w : shops) {
                    if (w->State != state_building) {
                        w->State = state_building;
                        w->BuildStart = s.h.platform.now_ms();
                    }
                    for (int32_t i = 0; i < build_queue_length && ordered < 1000; ++i)
                        if (!w->ToBuild[i].holds_kind()) {
                            w->ToBuild[i] = BuildEntry::of(runner_kind);
                            w->BuildTime[i] = 0;
                            ++ordered;
                        }
                }
            },
            true);
    });
}

void BM_ArmyScene(benchmark::State& state) {
    report_scene(state, [] {
        Scene s;
        s.make_map(512);
        std::vector<std::pair<int32_t, int32_t>> targets;
        for (int i = 0; i < 20; ++i) targets.push_back(s.reachable_about(6, 6, 500 + 10 * i));
        std::vector<WorldObject*> units;
        // The army gathers in the map's first third, around the open corner.
        for (int i = 0; i < 10000; ++i) {
            auto c = s.any_reachable();
            while (c.first + c.second > 340) c = s.any_reachable();
            units.push_back(&s.unit(builder_kind, c));
        }
        // Group g (every 20th unit) gets its order in frame 5 g.
        return run_scene(
            s, 400,
            [&](int32_t f) {
                if (f % 5 != 0 || f / 5 >= 20) return;
                const int32_t g = f / 5;
                for (size_t i = static_cast<size_t>(g); i < units.size(); i += 20) {
                    units[i]->TargetX = targets[static_cast<size_t>(g)].first;
                    units[i]->TargetY = targets[static_cast<size_t>(g)].second;
                }
            },
            true);
    });
}

void BM_ArmyDistinctTargets(benchmark::State& state) {
    report_scene(state, [] {
        Scene s;
        s.make_map(512);
        std::vector<WorldObject*> units;
        for (int i = 0; i < 10000; ++i) units.push_back(&s.unit(builder_kind, s.any_reachable()));
        // 25 new orders a frame, each to a target of its own anywhere.
        return run_scene(
            s, 400,
            [&](int32_t f) {
                for (size_t i = static_cast<size_t>(f) * 25; i < units.size() && i < static_cast<size_t>(f + 1) * 25;
                     ++i) {
                    const auto t = s.any_reachable();
                    units[i]->TargetX = t.first;
                    units[i]->TargetY = t.second;
                }
            },
            true);
    });
}

void BM_LongJourney(benchmark::State& state) {
    report_scene(state, [] {
        Scene s;
        s.make_map(2048);
        const auto target = s.reachable_about(6, 6, 1500);
        WorldObject& u = s.unit(runner_kind, {6, 6});
        u.TargetX = target.first;
        u.TargetY = target.second;
        // Long frames: every step takes two (the route frame and the step).
        s.frame_ms = 400;
        return run_scene(s, 3200, [](int32_t) {}, false);
    });
}

BENCHMARK(BM_RallyScene)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmyScene)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmyDistinctTargets)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongJourney)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
