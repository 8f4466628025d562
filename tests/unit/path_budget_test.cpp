// What the path search keeps, held against the truth: region labels that
// say two cells are apart only when no walk joins them, with walls closing
// and opening; and the stores of fields and routes kept within their budgets
// while their answers stay the literal wave's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "path/path_caches.h"
#include "path/wave.h"
#include "support/path_maps.h"
#include "support/walk_distances.h"
#include "support/worker_threads.h"
#include "world/tiles.h"

namespace kw {
namespace {

// Every pair of sampled open cells: labels apart means no walk joins them,
// and when `exact`, no walk joining them means labels apart.
void check_labels(const MapGrid& g, PathSearch& search, std::mt19937& rng, bool exact) {
    const RegionLabels& regions = search.caches().regions;
    std::vector<std::pair<int32_t, int32_t>> open;
    for (int32_t y = 1; y <= g.height; ++y)
        for (int32_t x = 1; x <= g.width; ++x)
            if (g.blocked(x, y) == 0) open.emplace_back(x, y);
    if (open.empty()) return;
    std::uniform_int_distribution<size_t> any(0, open.size() - 1);
    for (int32_t i = 0; i < 6; ++i) {
        const auto [ax, ay] = open[any(rng)];
        const test::WalkDistances from_a = test::walk_distances(g, ax, ay);
        for (const auto& [bx, by] : open) {
            const bool joined = from_a.at(bx, by) >= 0;
            const bool apart = regions.apart(g.cell_number(ax, ay), g.cell_number(bx, by));
            ASSERT_FALSE(joined && apart) << ax << "," << ay << " and " << bx << "," << by;
            if (exact) {
                ASSERT_EQ(apart, !joined) << ax << "," << ay << " and " << bx << "," << by;
            }
        }
    }
}

TEST(PathRegions, LabelsFollowWallsClosingAndOpening) {
    for (uint32_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(900 + seed);
        MapGrid g;
        const int32_t w = std::uniform_int_distribution<int32_t>(1, 30)(rng);
        const int32_t h = std::uniform_int_distribution<int32_t>(1, 20)(rng);
        test::random_walls(g, rng, w, h);
        PathSearch search;
        ready_path_search(g, search);
        check_labels(g, search, rng, true);
        // Walls closing split regions; walls opening join them, or make a
        // region of one cell.
        std::uniform_int_distribution<int32_t> px(1, w), py(1, h), percent(0, 99);
        for (int32_t change = 0; change < 60; ++change) {
            g.set_blocked(px(rng), py(rng), percent(rng) < 50 ? 1 : 0);
            if (change % 6 == 5) check_labels(g, search, rng, false);
            if (HasFatalFailure()) return;
        }
        // Readied again, the labels are exact again.
        search.caches().forget();
        ready_path_search(g, search);
        check_labels(g, search, rng, true);
        if (HasFatalFailure()) return;
    }
}

// More regions than labels: single cells of a checkerboard. The late ones
// share a label, which keeps them apart from every region of a label of its
// own but says nothing about each other; a cell opening between a shared and
// an own label joins them under the shared one.
TEST(PathRegions, RegionsBeyondTheLabelsShareOne) {
    MapGrid g;
    g.reset(400, 400);
    for (int32_t y = 1; y <= 400; ++y)
        for (int32_t x = 1; x <= 400; ++x) g.set_blocked(x, y, (x + y) % 2);
    PathSearch search;
    ready_path_search(g, search);
    const RegionLabels& r = search.caches().regions;
    const auto label = [&](int32_t x, int32_t y) { return r.root(r.of(g.cell_number(x, y))); };
    const auto apart = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        return r.apart(g.cell_number(ax, ay), g.cell_number(bx, by));
    };
    EXPECT_NE(label(1, 1), RegionLabels::shared);
    EXPECT_EQ(label(400, 400), RegionLabels::shared);
    EXPECT_TRUE(apart(1, 1, 3, 1));
    EXPECT_TRUE(apart(1, 1, 400, 400));
    EXPECT_FALSE(apart(398, 400, 400, 400));  // not known
    // A wall cell between an own label (left) and a shared one (right).
    int32_t wx = -1, wy = -1;
    for (int32_t y = 2; y < 400 && wx < 0; ++y)
        for (int32_t x = 2; x < 400; ++x)
            if ((x + y) % 2 == 1 && label(x - 1, y) != RegionLabels::shared && label(x + 1, y) == RegionLabels::shared) {
                wx = x;
                wy = y;
                break;
            }
    ASSERT_GE(wx, 0);
    g.set_blocked(wx, wy, 0);
    EXPECT_FALSE(apart(wx - 1, wy, wx + 1, wy));
    EXPECT_EQ(label(wx - 1, wy), RegionLabels::shared);
    EXPECT_EQ(label(wx, wy), RegionLabels::shared);
    EXPECT_FALSE(apart(wx, wy, 400, 400));
    EXPECT_TRUE(apart(wx, wy, 1, 1));
    // Two own labels joined: one root for both, apart from the rest.
    g.set_blocked(2, 1, 0);
    EXPECT_FALSE(apart(1, 1, 3, 1));
    EXPECT_EQ(label(1, 1), label(2, 1));
    EXPECT_TRUE(apart(1, 1, 5, 1));
}

struct Unit {
    int32_t x, y, tx, ty;
};

// One frame of the units' questions, started and asked ahead and then asked
// one after another of the search and of the literal wave, whose answers
// must agree; the units step. Answers the steps taken, or -1 at the first
// answer that is not the wave's.
int64_t play_frame(MapGrid& fast, PathSearch& search, MapGrid& slow, PathSearch& literal, std::vector<Unit>& units,
                   std::vector<int32_t>& answers) {
    std::vector<PathQuestion> questions;
    for (const Unit& u : units)
        if (u.x != u.tx || u.y != u.ty) questions.push_back({u.x, u.y, u.tx, u.ty});
    start_path_steps(fast, search, questions);
    prepare_path_steps(fast, search, questions);
    int64_t steps = 0;
    for (Unit& u : units) {
        if (u.x == u.tx && u.y == u.ty) continue;
        const int32_t a = next_path_step(fast, search, u.x, u.y, u.tx, u.ty);
        const int32_t b = next_path_step(slow, literal, u.x, u.y, u.tx, u.ty);
        if (a != b || search.next_step_x != literal.next_step_x || search.next_step_y != literal.next_step_y) {
            ADD_FAILURE() << "from " << u.x << "," << u.y << " to " << u.tx << "," << u.ty << ": " << a << " to "
                          << search.next_step_x << "," << search.next_step_y << ", the wave's " << b << " to "
                          << literal.next_step_x << "," << literal.next_step_y;
            return -1;
        }
        answers.insert(answers.end(), {a, search.next_step_x, search.next_step_y});
        if (a == path_step) {
            u.x = search.next_step_x;
            u.y = search.next_step_y;
            ++steps;
        }
    }
    return steps;
}

// Frames of many units in groups of five, each group to a target of its
// own, with room for about three fields and a few dozen routes: every frame
// wants more fields than fit. The fields and routes never take more than
// their budgets, also while a frame's fields are being made, and every
// answer is the literal wave's, on any number of threads.
TEST(PathBudget, ManyTargetsAtOnceStayWithinTheBudgets) {
    constexpr int32_t width = 48, height = 32, groups = 32;
    std::vector<int32_t> first;
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::mt19937 rng(77);
        std::uniform_int_distribution<int32_t> px(1, width), py(1, height), percent(0, 99);
        MapGrid fast, slow;
        fast.reset(width, height);
        for (int32_t i = 0; i < width * height / 8; ++i) fast.set_blocked(px(rng), py(rng), 1);
        slow = fast;
        PathSearch search, literal;
        literal.literal_waves = true;
        PathCaches& c = search.caches();
        c.field_budget = 3 * (sizeof(DistanceField) + width * height / 2 + 1);
        c.route_budget = 16 << 10;
        std::vector<Unit> units;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t tx = px(rng), ty = py(rng);
            for (int32_t k = 0; k < 5; ++k) units.push_back({px(rng), py(rng), tx, ty});
        }
        std::vector<int32_t> answers;
        int64_t steps = 0;
        for (int32_t frame = 0; frame < 60; ++frame) {
            const int64_t stepped = play_frame(fast, search, slow, literal, units, answers);
            ASSERT_GE(stepped, 0) << "frame " << frame;
            steps += stepped;
            ASSERT_LE(c.field_peak, c.field_budget) << "frame " << frame;
            ASSERT_LE(c.field_bytes, c.field_budget) << "frame " << frame;
            ASSERT_LE(route_memory(c), c.route_budget) << "frame " << frame;
            ASSERT_LE(c.route_peak, c.route_budget) << "frame " << frame;
            // A building now and then, and the groups given new targets.
            if (percent(rng) < 20) {
                const int32_t x = px(rng), y = py(rng), v = percent(rng) < 30 ? 0 : 1;
                fast.set_blocked(x, y, v);
                slow.set_blocked(x, y, v);
            }
            if (frame % 20 == 19)
                for (size_t g = 0; g < units.size(); g += 5) {
                    const int32_t tx = px(rng), ty = py(rng);
                    for (size_t k = g; k < g + 5; ++k) {
                        units[k].tx = tx;
                        units[k].ty = ty;
                    }
                }
        }
        EXPECT_GT(c.field_peak, c.field_budget / 2);  // fields were made, and filled the room
        EXPECT_GT(c.route_peak, c.route_budget / 2);
        EXPECT_GT(steps, 1000);
        if (threads == test::thread_counts[0]) first = answers;
        EXPECT_EQ(answers, first);
    }
}

// The searches' scratch on a map of corridors, where many routes go to the
// cell-by-cell search, with units in groups (fields) and on their own
// (routes) and room for the caller's scratch and one worker's: a batch takes
// no more workers than fit, the scratch never takes more than its budget,
// and every answer is the literal wave's, on any number of threads.
TEST(PathBudget, SearchScratchStaysWithinItsBudget) {
    constexpr int32_t width = 120, height = 90;
    std::vector<int32_t> first;
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::mt19937 rng(31);
        std::uniform_int_distribution<int32_t> px(1, width), py(1, height), percent(0, 99);
        MapGrid fast, slow;
        fast.reset(width, height);
        // Walls across with one gap each, at alternate ends, and a few
        // houses between them.
        for (int32_t y = 4; y <= height; y += 4)
            for (int32_t x = 1; x <= width; ++x) fast.set_blocked(x, y, x != (y % 8 == 0 ? width : 1) ? 1 : 0);
        for (int32_t i = 0; i < width * height / 20; ++i) fast.set_blocked(px(rng), py(rng), 1);
        slow = fast;
        PathSearch search, literal;
        literal.literal_waves = true;
        ready_path_search(fast, search);
        PathCaches& c = search.caches();
        // What every thread reads (walls, bit rows, labels), without the
        // caller's own box made ready with the walls.
        const size_t shared = scratch_memory(c) - c.search.bytes(), need = thread_scratch_need(c, true, true);
        c.scratch_budget = shared + 2 * need + need / 2;
        std::vector<Unit> units;
        for (int32_t i = 0; i < 60; ++i) {
            const bool grouped = i < 30;
            const int32_t tx = grouped ? 1 + (i / 10) * 50 : px(rng), ty = grouped ? 2 : py(rng);
            units.push_back({px(rng), py(rng), tx, ty});
        }
        std::vector<int32_t> answers;
        int64_t steps = 0;
        size_t worker_most = 0;
        for (int32_t frame = 0; frame < 40; ++frame) {
            const int64_t stepped = play_frame(fast, search, slow, literal, units, answers);
            ASSERT_GE(stepped, 0) << "frame " << frame;
            steps += stepped;
            ASSERT_LE(c.scratch_peak, c.scratch_budget) << "frame " << frame;
            ASSERT_LE(scratch_memory(c), c.scratch_budget) << "frame " << frame;
            ASSERT_LE(c.workers.size(), 1u) << "frame " << frame;
            if (!c.workers.empty()) worker_most = std::max(worker_most, c.workers[0].bytes());
            // New orders every few frames, and a cell blocked now and then.
            if (frame % 8 == 7)
                for (size_t i = 30; i < units.size(); ++i) {
                    units[i].tx = px(rng);
                    units[i].ty = py(rng);
                }
            if (percent(rng) < 20) {
                const int32_t x = px(rng), y = py(rng);
                fast.set_blocked(x, y, 1);
                slow.set_blocked(x, y, 1);
            }
        }
        // The caller's scratch was made, and with more threads a worker's too.
        EXPECT_GT(c.scratch_peak, shared);
        EXPECT_EQ(worker_most > 0, threads > 1);
        EXPECT_GT(steps, 300);
        if (threads == test::thread_counts[0]) first = answers;
        EXPECT_EQ(answers, first);
    }
}

// Units each to a target of its own, ordered anew every few frames, many
// of the orders beyond the wave's reach, with room for a few dozen routes:
// the notes beside the routes (the demand by target, the journeys found out
// of reach) are counted with them, so they never take the route budget
// either, and every answer is the literal wave's, on any number of threads.
TEST(PathBudget, NotesBesideTheRoutesStayWithinTheRouteBudget) {
    constexpr int32_t width = 100, height = 100;
    std::vector<int32_t> first;
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::mt19937 rng(5);
        std::uniform_int_distribution<int32_t> px(1, width), py(1, height);
        MapGrid fast, slow;
        fast.reset(width, height);
        for (int32_t i = 0; i < width * height / 6; ++i) fast.set_blocked(px(rng), py(rng), 1);
        slow = fast;
        PathSearch search, literal;
        literal.literal_waves = true;
        search.wave_top = literal.wave_top = 60;
        PathCaches& c = search.caches();
        c.route_budget = 16 << 10;
        std::vector<Unit> units;
        for (int32_t i = 0; i < 400; ++i) units.push_back({px(rng), py(rng), px(rng), py(rng)});
        std::vector<int32_t> answers;
        int64_t steps = 0;
        size_t most_notes = 0;
        for (int32_t frame = 0; frame < 40; ++frame) {
            const int64_t stepped = play_frame(fast, search, slow, literal, units, answers);
            ASSERT_GE(stepped, 0) << "frame " << frame;
            steps += stepped;
            ASSERT_LE(route_memory(c), c.route_budget) << "frame " << frame;
            ASSERT_LE(c.route_peak, c.route_budget) << "frame " << frame;
            // Each note holds its key at least.
            const size_t notes = c.demand.size() + c.no_route.size() + c.journeys.size();
            ASSERT_LE(notes * sizeof(uint64_t), c.route_budget) << "frame " << frame;
            most_notes = std::max(most_notes, notes);
            if (frame % 5 == 4)
                for (Unit& u : units) {
                    u.tx = px(rng);
                    u.ty = py(rng);
                }
        }
        // At 48 bytes a node the notes passed a quarter of the room, where
        // they are let go.
        EXPECT_GT(most_notes * 48, c.route_budget / 4);
        EXPECT_GT(steps, 2000);
        if (threads == test::thread_counts[0]) first = answers;
        EXPECT_EQ(answers, first);
    }
}

}  // namespace
}  // namespace kw
