// The scenes the engine is held to at scale, and the scaling tables: every
// frame timed whole (mean, 99th percentile, worst), each scene in a child
// process of its own so that its peak memory is its own, and beside each the
// literal floor measured in the same run: a plain loop over the records, a
// sort of their depth keys in the list's (nearly sorted) order and one copy
// of a 1280 x 1024 frame buffer. floor_ratio is the scene's mean frame over it.
//
// Scenes (names Scale/<scene>/units:<n>/map:<side>):
// - shared: units gathered in the map's first third, ordered in 20 groups
//   (one every 5 frames) to 20 targets across the map;
// - own_500, own_at_once: every unit to a target of its own anywhere, the
//   orders given 500 a frame or all in one frame;
// - first_frames: a session's first frames, the units in creation order and
//   walking to 20 shared targets from the first frame on;
// - building: a workshop finished in one of the two gaps of a wall that
//   10 000 units walking to targets of their own must cross;
// - gen_groups, gen_workshops, gen_far_order, gen_walled_in, gen_step_off: on
//   the map generator's 4096 x 4096 map, 2 000 units in 4 groups, 32
//   workshops making units (build time 0) for rally tiles of their own, far
//   orders, orders to a unit walled in on its tile and units stepping off a
//   workshop. The single orders are timed as frames and as the frame's cost
//   over the plain frames between them.
// The frames before the orders ("settle": the first ordering of a list made in
// creation order) are reported apart from the scene's figures, except in
// first_frames, whose point they are.
//
// Each scene stops after its frames or after KW_SCALE_SECONDS (30) seconds of
// frames, whichever comes first, and says so (capped = 1). A frame still
// running KW_SCALE_SECONDS + 30 seconds in, or a process holding more than
// KW_SCALE_MEMORY_MB (4096), is stopped (capped = 2); the frame cut off counts
// as at least as long as it ran. bench/scale_tables.py turns the JSON output
// into the README's tables.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "objects/ordering.h"
#include "scene_process.h"
#include "unit_scenes.h"
#include "world/map_file.h"

namespace kw {
namespace {

using Clock = std::chrono::steady_clock;
using bench::builder_kind;
using bench::runner_kind;
using bench::workshop_kind;
using Cell = std::pair<int32_t, int32_t>;

enum RecordKind : int32_t { rec_start = 1, rec_frame, rec_floor, rec_capped, rec_units, rec_peak, rec_check };

double env_number(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end != v && d >= 0 ? d : fallback;
}

double frame_seconds() { return env_number("KW_SCALE_SECONDS", 30); }

// The child's side: runs and times the frames, measures the floor between
// them and sends it all.
class Recorder {
public:
    explicit Recorder(const bench::RecordSink& sink) : sink_(sink), cap_s_(frame_seconds()) {}

    // After the scene's setup: its lists are freed, the high-water mark is
    // set back to what the session holds, and the frames begin.
    void begin(bench::UnitScene& s) {
        scene_ = &s;
        s.reachable.clear();
        s.reachable.shrink_to_fit();
        floor_.measure_ms(s.h.game, 1);  // its buffers made before the peak is set back
        malloc_trim(0);
        sink_.send(rec_start, 0, bench::reset_peak_memory() ? 1 : 0);
        start_ = Clock::now();
    }
    // False once the frames have run for the cap (after at least one past
    // the settle frames).
    bool go() {
        if (measured_ > 0 && std::chrono::duration<double>(Clock::now() - start_).count() >= cap_s_) {
            capped_ = true;
            return false;
        }
        return true;
    }
    double frame(int32_t phase) {
        if (frames_ % 16 == 0) sink_.send(rec_floor, 0, floor_.measure_ms(scene_->h.game));
        bench::UnitScene& s = *scene_;
        s.h.backend.clock += s.frame_ms;
        const auto t0 = Clock::now();
        run_frame(s.h.game);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        sink_.send(rec_frame, phase, ms);
        ++frames_;
        if (phase != 0) ++measured_;
        return ms;
    }
    void check(int32_t id, double value) const { sink_.send(rec_check, id, value); }
    void end() {
        sink_.send(rec_units, 0, static_cast<double>(scene_->h.game.objects.size()));
        sink_.send(rec_capped, 0, capped_ ? 1 : 0);
        sink_.send(rec_peak, 0, static_cast<double>(bench::process_memory_kb(0, "VmHWM")));
    }
    Game& game() { return scene_->h.game; }
    int32_t now_ms() { return scene_->h.platform.now_ms(); }

private:
    const bench::RecordSink& sink_;
    double cap_s_;
    bench::UnitScene* scene_ = nullptr;
    Clock::time_point start_{};
    int64_t frames_ = 0, measured_ = 0;
    bool capped_ = false;
    bench::FrameFloor floor_;
};

struct Goal {
    std::string phase;   // "" for the scene's figures
    std::string metric;  // mean_ms, p99_ms, worst_ms, cost_worst_ms, floor_ratio
    double limit;
};

struct ScenePlan {
    std::string scene;
    int32_t units = 0, side = 0;
    std::vector<std::string> phases;  // by phase number; phase 0 is the settle frames
    std::vector<std::string> checks;  // what each check number counts
    std::vector<Goal> goals;
    double peak_budget_mb = 0;  // 0: no goal for the peak
    std::function<void(Recorder&)> run;
};

struct Figures {
    double mean = 0, p99 = 0, worst = 0;
    size_t frames = 0;
};

Figures figures_of(std::vector<double> ms) {
    Figures f;
    f.frames = ms.size();
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms) f.mean += v / static_cast<double>(ms.size());
    f.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(ms.size())))];
    f.worst = ms.back();
    return f;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(benchmark::State& state, const ScenePlan& plan) {
    for (auto _ : state) {
        const double seconds = frame_seconds();
        const auto t0 = Clock::now();
        const bench::SceneOutcome out = bench::run_scene_process(
            [&](const bench::RecordSink& sink) {
                Recorder r(sink);
                plan.run(r);
                r.end();
            },
            rec_start, seconds + 30, static_cast<int64_t>(env_number("KW_SCALE_MEMORY_MB", 4096) * 1024));
        const double wall_s = std::chrono::duration<double>(Clock::now() - t0).count();

        std::vector<std::vector<double>> by_phase(plan.phases.size());
        std::vector<double> main, floors;
        double units = 0, peak_kb = -1, capped = 0, peak_reset = 0;
        std::map<int32_t, double> checks;
        int32_t last_phase = -1;
        for (const bench::SceneRecord& rec : out.records) {
            switch (rec.kind) {
                case rec_start: peak_reset = rec.value; break;
                case rec_frame:
                    if (rec.phase >= 0 && static_cast<size_t>(rec.phase) < by_phase.size())
                        by_phase[static_cast<size_t>(rec.phase)].push_back(rec.value);
                    if (rec.phase != 0) main.push_back(rec.value);
                    break;
                case rec_floor: floors.push_back(rec.value); break;
                case rec_capped: capped = rec.value; break;
                case rec_units: units = rec.value; break;
                case rec_peak: peak_kb = rec.value; break;
                case rec_check: checks[rec.phase] = rec.value; break;
                default: break;
            }
            if (rec.kind == rec_frame) last_phase = rec.phase;
        }
        if (out.stopped) {
            capped = 2;
            peak_kb = out.stopped_peak_kb;
            // The frame cut off ran at least this long; it belongs to the
            // phase that was under way.
            main.push_back(out.since_last_ms);
            if (last_phase >= 0 && static_cast<size_t>(last_phase) < by_phase.size())
                by_phase[static_cast<size_t>(last_phase)].push_back(out.since_last_ms);
        } else if (!out.finished) {
            state.SkipWithError("the scene's process failed");
            return;
        }
        if (peak_kb < 0) peak_kb = out.rusage_peak_kb;

        auto& c = state.counters;
        const Figures all = figures_of(main);
        c["units"] = units;
        c["cells"] = static_cast<double>(plan.side) * plan.side;
        c["frames"] = static_cast<double>(all.frames);
        c["mean_ms"] = all.mean;
        c["p99_ms"] = all.p99;
        c["worst_ms"] = all.worst;
        c["peak_mb"] = peak_kb / 1024.0;
        c["peak_budget_mb"] = plan.peak_budget_mb;
        c["peak_from_first_frame"] = peak_reset;
        const double floor_ms = median(floors);
        c["floor_ms"] = floor_ms;
        c["floor_ratio"] = floor_ms > 0 ? all.mean / floor_ms : 0;
        c["capped"] = capped;
        c["wall_s"] = wall_s;
        std::map<std::string, double> figures = {
            {"mean_ms", all.mean}, {"p99_ms", all.p99}, {"worst_ms", all.worst}, {"floor_ratio", c["floor_ratio"]}};
        const auto plain = std::find(plan.phases.begin(), plan.phases.end(), "plain");
        const double plain_ms =
            plain == plan.phases.end() ? 0 : median(by_phase[static_cast<size_t>(plain - plan.phases.begin())]);
        for (size_t p = 0; p < plan.phases.size(); ++p) {
            if (by_phase[p].empty()) continue;
            const Figures f = figures_of(by_phase[p]);
            const std::string n = plan.phases[p] + ".";
            figures[n + "mean_ms"] = c[n + "mean_ms"] = f.mean;
            figures[n + "p99_ms"] = c[n + "p99_ms"] = f.p99;
            figures[n + "worst_ms"] = c[n + "worst_ms"] = f.worst;
            c[n + "frames"] = static_cast<double>(f.frames);
            if (plain != plan.phases.end() && plan.phases[p] != "plain") {
                figures[n + "cost_mean_ms"] = c[n + "cost_mean_ms"] = f.mean - plain_ms;
                figures[n + "cost_worst_ms"] = c[n + "cost_worst_ms"] = f.worst - plain_ms;
            }
        }
        for (const auto& [id, value] : checks)
            if (id >= 0 && static_cast<size_t>(id) < plan.checks.size()) c["check." + plan.checks[static_cast<size_t>(id)]] = value;
        // 1 where the goal is met, 0 where it is missed.
        for (const Goal& g : plan.goals) {
            const std::string key = (g.phase.empty() ? "" : g.phase + ".") + g.metric;
            const auto f = figures.find(key);
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", g.limit);
            c["goal:" + key + "<=" + limit] = f != figures.end() && f->second <= g.limit ? 1 : 0;
        }
        if (plan.peak_budget_mb > 0) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", plan.peak_budget_mb);
            c[std::string("goal:peak_mb<") + limit] = peak_kb / 1024.0 < plan.peak_budget_mb ? 1 : 0;
        }
    }
}

// --- the scenes

void finish_setup(bench::UnitScene& s) {
    derive_map_extent(s.h.game);
    build_minimap_image(s.h.game);
}

void order(WorldObject& u, Cell t) {
    u.TargetX = t.first;
    u.TargetY = t.second;
}

int32_t scaled(int32_t value, int32_t side) { return static_cast<int32_t>(int64_t{value} * side / 512); }

// The units whose tile is not where they started.
int32_t moved(const std::vector<WorldObject*>& units, const std::vector<Cell>& starts) {
    int32_t n = 0;
    for (size_t i = 0; i < units.size(); ++i) n += Cell{units[i]->TileX, units[i]->TileY} != starts[i] ? 1 : 0;
    return n;
}
std::vector<Cell> tiles_of(const std::vector<WorldObject*>& units) {
    std::vector<Cell> out;
    for (const WorldObject* u : units) out.emplace_back(u->TileX, u->TileY);
    return out;
}

void settle(Recorder& r) {
    for (int i = 0; i < 2 && r.go(); ++i) r.frame(0);
}

// `units` units gathered where x + y <= gather, one group for each target
// (every n-th unit), group g ordered in frame 5 g; `frames` frames after the
// settle frames.
void march_in_groups(Recorder& r, bench::UnitScene& s, const std::vector<Cell>& targets, int32_t units, int32_t gather,
                     int32_t frames) {
    std::vector<WorldObject*> army;
    for (int i = 0; i < units; ++i) {
        auto c = s.any_reachable();
        while (c.first + c.second > gather) c = s.any_reachable();
        army.push_back(&s.unit(builder_kind, c));
    }
    const std::vector<Cell> starts = tiles_of(army);
    const auto groups = static_cast<int32_t>(targets.size());
    r.begin(s);
    settle(r);
    for (int32_t f = 0; f < frames && r.go(); ++f) {
        if (f % 5 == 0 && f / 5 < groups)
            for (size_t i = static_cast<size_t>(f / 5); i < army.size(); i += targets.size()) order(*army[i], targets[i % targets.size()]);
        r.frame(1);
    }
    r.check(0, moved(army, starts));
}

ScenePlan shared_targets(int32_t units, int32_t side) {
    ScenePlan plan{"shared", units, side, {"settle", "run"}, {"moved"}, {}, 0, {}};
    if (units == 100000 && side == 512) {
        plan.goals = {{"", "mean_ms", 16.7}, {"", "p99_ms", 25}};
        plan.peak_budget_mb = 400;
    }
    // The army frame against its floor.
    if (units == 10000 && side == 512) plan.goals = {{"", "floor_ratio", 4}};
    plan.run = [units, side](Recorder& r) {
        bench::UnitScene s;
        s.make_map(side);
        finish_setup(s);
        std::vector<Cell> targets;
        for (int i = 0; i < 20; ++i) targets.push_back(s.reachable_about(6, 6, scaled(500 + 10 * i, side)));
        march_in_groups(r, s, targets, units, scaled(340, side), 300);
    };
    return plan;
}

// Every unit to a target of its own; `per_frame` orders a frame, 0 for all
// at once.
ScenePlan own_targets(int32_t units, int32_t side, int32_t per_frame) {
    ScenePlan plan{per_frame == 0 ? "own_at_once" : "own_500", units, side, {"settle", "orders", "after", "plain"},
                   {"moved"}, {}, 0, {}};
    // At 50 000 and 100 000 units the figures are judged against these on
    // the scaling curve (scale_tables.py), not against a frame's time.
    if (side == 512 && units == 10000) {
        plan.goals = {{"after", "p99_ms", 16.7}};
        if (per_frame != 0) plan.goals.push_back({"orders", "worst_ms", 16.7});
        plan.peak_budget_mb = 300;
    }
    plan.run = [units, side, per_frame](Recorder& r) {
        bench::UnitScene s;
        s.make_map(side);
        finish_setup(s);
        std::vector<WorldObject*> army;
        std::vector<Cell> targets;
        for (int i = 0; i < units; ++i) {
            army.push_back(&s.unit(builder_kind, s.any_reachable()));
            targets.push_back(s.any_reachable());
        }
        const std::vector<Cell> starts = tiles_of(army);
        r.begin(s);
        settle(r);
        // The frame with every unit standing: what the order frames cost
        // besides their journeys, and the walking frames besides the walk.
        for (int32_t f = 0; f < 10 && r.go(); ++f) r.frame(3);
        const size_t step = per_frame == 0 ? army.size() : static_cast<size_t>(per_frame);
        for (size_t i = 0; i < army.size() && r.go(); i += step) {
            for (size_t j = i; j < army.size() && j < i + step; ++j) order(*army[j], targets[j]);
            r.frame(1);
        }
        for (int32_t f = 0; f < 150 && r.go(); ++f) r.frame(2);
        r.check(0, moved(army, starts));
    };
    return plan;
}

ScenePlan first_frames() {
    ScenePlan plan{"first_frames", 10000, 512, {"settle", "run"}, {"moved", "ready_ms"}, {{"", "worst_ms", 16.7}}, 0, {}};
    plan.run = [](Recorder& r) {
        bench::UnitScene s;
        s.make_map(512);
        finish_setup(s);
        std::vector<Cell> targets;
        for (int i = 0; i < 20; ++i) targets.push_back(s.reachable_about(6, 6, 500 + 10 * i));
        // Made in no order of depth, as a session's records come, and on
        // their way from the first frame on.
        std::vector<WorldObject*> army;
        for (int i = 0; i < 10000; ++i) {
            army.push_back(&s.unit(builder_kind, s.any_reachable()));
            order(*army.back(), targets[static_cast<size_t>(i % 20)]);
        }
        const std::vector<Cell> starts = tiles_of(army);
        // As a load or a start-up readies a session with units on their way,
        // before its first frame: the time it takes is reported beside.
        const auto t0 = Clock::now();
        ready_route_questions(s.h.game);
        const double ready_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        r.begin(s);
        for (int32_t f = 0; f < 150 && r.go(); ++f) r.frame(1);
        r.check(0, moved(army, starts));
        r.check(1, ready_ms);
    };
    return plan;
}

ScenePlan building_across_routes() {
    ScenePlan plan{"building", 10000, 512, {"settle", "orders", "walking", "build", "after_build"},
                   {"moved", "gap_closed", "crossed_before_build"},
                   {{"build", "worst_ms", 25}, {"after_build", "worst_ms", 25}}, 0, {}};
    plan.run = [](Recorder& r) {
        constexpr int32_t wall_x = 256, gap_a = 128, gap_b = 384;
        bench::UnitScene s;
        // A wall of high-rises down the middle with two one-tile gaps, the
        // tiles around each gap kept open.
        s.make_map(512, [&](MapGrid& m) {
            for (int32_t y = 1; y <= 512; ++y) m.set_tile(wall_x, y, 3);
            for (int32_t gap : {gap_a, gap_b})
                for (int32_t y = gap - 3; y <= gap + 3; ++y)
                    for (int32_t x = wall_x - 6; x <= wall_x + 6; ++x)
                        if (x != wall_x || y == gap) m.set_tile(x, y, 0);
        });
        finish_setup(s);
        std::vector<Cell> left, right;
        for (const Cell& c : s.reachable) {
            if (c.first < wall_x - 16) left.push_back(c);
            if (c.first > wall_x + 16) right.push_back(c);
        }
        std::vector<WorldObject*> army;
        std::vector<Cell> targets;
        for (int i = 0; i < 10000; ++i) {
            army.push_back(&s.unit(builder_kind, left[static_cast<size_t>(s.pick(0, static_cast<int32_t>(left.size()) - 1))]));
            targets.push_back(right[static_cast<size_t>(s.pick(0, static_cast<int32_t>(right.size()) - 1))]);
        }
        WorldObject& builder = s.unit(builder_kind, {wall_x, gap_a});
        const std::vector<Cell> starts = tiles_of(army);
        r.begin(s);
        settle(r);
        int32_t f = 0;
        for (size_t i = 0; i < army.size() && r.go(); i += 500, ++f) {
            for (size_t j = i; j < army.size() && j < i + 500; ++j) order(*army[j], targets[j]);
            r.frame(1);
        }
        for (; f < 60 && r.go(); ++f) r.frame(2);
        int32_t crossed = 0;
        for (const WorldObject* u : army) crossed += u->TileX > wall_x ? 1 : 0;
        if (r.go()) {
            // The builder puts up a workshop on its tile, in the first gap.
            builder.ToBuild[0] = BuildEntry::of(workshop_kind);
            builder.BuildTime[0] = 0;
            builder.State = state_building;
            builder.BuildStart = r.now_ms();
            r.frame(3);
        }
        for (int32_t k = 0; k < 60 && r.go(); ++k) r.frame(4);
        r.check(0, moved(army, starts));
        r.check(1, r.game().map_grid.blocked(wall_x, gap_a));
        r.check(2, crossed);
    };
    return plan;
}

// --- on the generated 4096 x 4096 map

constexpr int32_t generated_side = 4096;
constexpr uint64_t generated_seed = 2026;

void generated_map(bench::UnitScene& s) {
    s.make_generated_map(generated_side, generated_seed, [](MapGrid&) {});
    finish_setup(s);
}

ScenePlan gen_groups() {
    ScenePlan plan{"gen_groups", 2000, generated_side, {"settle", "run"}, {"moved"}, {{"", "worst_ms", 50}}, 400, {}};
    plan.run = [](Recorder& r) {
        bench::UnitScene s;
        generated_map(s);
        std::vector<Cell> targets;
        for (int i = 0; i < 4; ++i) targets.push_back(s.reachable_about(9, 9, 6000 + 500 * i));
        march_in_groups(r, s, targets, 2000, 700, 200);
    };
    return plan;
}

ScenePlan gen_workshops() {
    ScenePlan plan{"gen_workshops", 2000, generated_side, {"settle", "run"}, {"made"}, {{"", "worst_ms", 50}}, 400, {}};
    plan.run = [](Recorder& r) {
        bench::UnitScene s;
        generated_map(s);
        std::vector<WorldObject*> shops;
        for (int i = 0; i < 32; ++i) {
            auto at = s.any_reachable();
            while (at.first + at.second < 40) at = s.any_reachable();
            WorldObject& w = s.workshop(at);
            order(w, s.any_reachable());
            shops.push_back(&w);
        }
        r.begin(s);
        settle(r);
        int32_t queued = 0;
        // Each workshop finishes one order a frame; the queues are kept full
        // until 2 000 units are made.
        for (int32_t f = 0; f < 200 && r.go(); ++f) {
            for (WorldObject* w : shops) {
                if (w->State != state_building) {
                    w->State = state_building;
                    w->BuildStart = r.now_ms();
                }
                for (int32_t i = 0; i < build_queue_length && queued < 2000; ++i)
                    if (!w->ToBuild[i].holds_kind()) {
                        w->ToBuild[i] = BuildEntry::of(runner_kind);
                        w->BuildTime[i] = 0;
                        ++queued;
                    }
            }
            r.frame(1);
        }
        int32_t made = 0;
        for (const ObjectNode* n = r.game().objects.head; n != nullptr; n = n->next) made += n->object.Kind == runner_kind;
        r.check(0, made);
    };
    return plan;
}

ScenePlan gen_far_order() {
    ScenePlan plan{"gen_far_order", 5, generated_side, {"settle", "order", "plain"}, {"moved"},
                   {{"order", "cost_worst_ms", 50}}, 0, {}};
    plan.run = [](Recorder& r) {
        bench::UnitScene s;
        generated_map(s);
        std::vector<WorldObject*> runners;
        std::vector<Cell> targets;
        for (int i = 0; i < 5; ++i) {
            runners.push_back(&s.unit(runner_kind, s.reachable_about(9, 9, 40 + 20 * i)));
            targets.push_back(s.reachable_about(9, 9, 7600 + 100 * i));
        }
        const std::vector<Cell> starts = tiles_of(runners);
        r.begin(s);
        settle(r);
        // One far order, then frames of one unit walking.
        for (size_t i = 0; i < runners.size() && r.go(); ++i) {
            order(*runners[i], targets[i]);
            r.frame(1);
            for (int32_t k = 0; k < 19 && r.go(); ++k) r.frame(2);
        }
        r.check(0, moved(runners, starts));
    };
    return plan;
}

ScenePlan gen_walled_in() {
    ScenePlan plan{"gen_walled_in", 1, generated_side, {"settle", "order", "plain"}, {"told_unreachable"},
                   {{"order", "cost_worst_ms", 1}}, 0, {}};
    plan.run = [](Recorder& r) {
        const int32_t at = generated_side / 2;
        bench::UnitScene s;
        // Houses on the four sides of the middle tile.
        s.make_generated_map(generated_side, generated_seed, [at](MapGrid& m) {
            m.set_tile(at, at, 0);
            for (const Cell& c : {Cell{at - 1, at}, Cell{at + 1, at}, Cell{at, at - 1}, Cell{at, at + 1}})
                m.set_tile(c.first, c.second, 1);
        });
        finish_setup(s);
        WorldObject& u = s.unit(runner_kind, {at, at});
        std::vector<Cell> targets;
        for (int i = 0; i < 40; ++i) targets.push_back(s.any_reachable());
        r.begin(s);
        settle(r);
        int32_t told = 0;
        for (const Cell& t : targets) {
            if (!r.go()) break;
            order(u, t);
            r.frame(1);
            told += u.TargetX == at && u.TargetY == at ? 1 : 0;
            if (r.go()) r.frame(2);
        }
        r.check(0, told);
    };
    return plan;
}

ScenePlan gen_step_off() {
    ScenePlan plan{"gen_step_off", 20, generated_side, {"settle", "first", "made", "next", "plain"}, {"stepped_off"},
                   {{"first", "cost_worst_ms", 2}, {"made", "cost_worst_ms", 2}, {"next", "cost_worst_ms", 2}}, 0, {}};
    plan.run = [](Recorder& r) {
        bench::UnitScene s;
        generated_map(s);
        const Cell at = s.reachable_about(9, 9, 200);
        WorldObject& w = s.workshop(at);
        order(w, s.reachable_about(9, 9, 6000));
        r.begin(s);
        settle(r);
        // One unit made at a time: the frame it is made in, the frame after
        // and plain frames of units walking.
        for (int32_t i = 0; i < 20 && r.go(); ++i) {
            w.ToBuild[0] = BuildEntry::of(runner_kind);
            w.BuildTime[0] = 0;
            w.State = state_building;
            w.BuildStart = r.now_ms();
            r.frame(i == 0 ? 1 : 2);
            if (r.go()) r.frame(3);
            for (int32_t k = 0; k < 8 && r.go(); ++k) r.frame(4);
        }
        int32_t off = 0;
        for (const ObjectNode* n = r.game().objects.head; n != nullptr; n = n->next)
            off += n->object.Kind == runner_kind && Cell{n->object.TileX, n->object.TileY} != at ? 1 : 0;
        r.check(0, off);
    };
    return plan;
}

std::vector<ScenePlan> scenes() {
    std::vector<ScenePlan> all;
    for (int32_t n : {1000, 10000, 30000, 50000, 100000}) all.push_back(shared_targets(n, 512));
    for (int32_t side : {256, 1024, 2048, 4096}) all.push_back(shared_targets(10000, side));
    for (int32_t n : {1000, 10000, 30000, 50000, 100000}) all.push_back(own_targets(n, 512, 500));
    for (int32_t side : {256, 1024, 2048, 4096}) all.push_back(own_targets(10000, side, 500));
    for (int32_t n : {10000, 50000, 100000}) all.push_back(own_targets(n, 512, 0));
    all.push_back(first_frames());
    all.push_back(building_across_routes());
    all.push_back(gen_groups());
    all.push_back(gen_workshops());
    all.push_back(gen_far_order());
    all.push_back(gen_walled_in());
    all.push_back(gen_step_off());
    return all;
}

const bool registered = [] {
    for (const ScenePlan& plan : scenes()) {
        const std::string name =
            "Scale/" + plan.scene + "/units:" + std::to_string(plan.units) + "/map:" + std::to_string(plan.side);
        benchmark::RegisterBenchmark(name.c_str(), [plan](benchmark::State& state) { report(state, plan); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace kw
