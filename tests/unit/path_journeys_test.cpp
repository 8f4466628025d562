// Whole journeys on one path search against the literal wave: many units
// walking, sharing targets, changing them on the way, with cells blocked
// and opened meanwhile on and off their routes, the questions mostly asked
// ahead, and the path_mark layer compared wherever the test reads it. Each
// runs with 1, 2, 4 and 8 worker threads, whose answers must all be the
// wave's and so each other's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "path/path_caches.h"
#include "path/wave.h"
#include "support/path_maps.h"
#include "support/reference_wave.h"
#include "support/worker_threads.h"
#include "world/tiles.h"

namespace kw {
namespace {

struct Walker {
    int32_t x, y, tx, ty;
};

struct World {
    MapGrid fast, slow;
    PathSearch search;
    test::ReferenceSearch reference;
    std::mt19937 rng;
    std::vector<int32_t>* answers = nullptr;  // every answer, when given
    explicit World(uint32_t seed) : rng(seed) {}

    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    bool chance(int32_t percent) { return pick(0, 99) < percent; }
    void set_blocked(int32_t x, int32_t y, int32_t v) {
        fast.set_blocked(x, y, v);
        slow.set_blocked(x, y, v);
    }
    // The same question to both searches; the answers must agree.
    int32_t ask(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        const int32_t a = next_path_step(fast, search, fx, fy, tx, ty);
        const int32_t b = test::reference_next_path_step(slow, reference, fx, fy, tx, ty);
        EXPECT_EQ(a, b) << "from " << fx << "," << fy << " to " << tx << "," << ty;
        EXPECT_EQ(search.next_step_x, reference.next_step_x) << "from " << fx << "," << fy << " to " << tx << "," << ty;
        EXPECT_EQ(search.next_step_y, reference.next_step_y) << "from " << fx << "," << fy << " to " << tx << "," << ty;
        if (answers != nullptr) answers->insert(answers->end(), {a, search.next_step_x, search.next_step_y});
        return a;
    }
    // Every unit not at its target asks and takes its step, or stays where
    // it is for good when it gets none.
    void walk(std::vector<Walker>& units) {
        for (Walker& u : units) {
            if (u.x == u.tx && u.y == u.ty) continue;
            if (ask(u.x, u.y, u.tx, u.ty) == path_step) {
                u.x = search.next_step_x;
                u.y = search.next_step_y;
            } else {
                u.tx = u.x;
                u.ty = u.y;
            }
        }
    }
};

// The questions of the units not at their targets.
std::vector<PathQuestion> questions_of(const std::vector<Walker>& units) {
    std::vector<PathQuestion> questions;
    for (const Walker& u : units)
        if (u.x != u.tx || u.y != u.ty) questions.push_back({u.x, u.y, u.tx, u.ty});
    return questions;
}

// Where two runs' answers first part, or -1.
int64_t first_difference(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return i == a.end() && j == b.end() ? -1 : i - a.begin();
}

void random_journeys(std::vector<int32_t>& answers) {
    int64_t steps = 0, calls = 0, layer_reads = 0;
    for (uint32_t map = 0; map < 120; ++map) {
        World w(7100 + map);
        w.answers = &answers;
        // Mostly rooms of a few hundred cells; now and then a line or one tile.
        int32_t width = w.pick(4, 36), height = w.pick(3, 28);
        if (map % 17 == 0) width = 1;
        if (map % 23 == 0) height = 1;
        if (map % 41 == 0) width = height = 1;
        test::random_walls(w.fast, w.rng, width, height);
        w.slow = w.fast;
        if (map % 5 == 4) {  // a short reach, so that units stand beyond it
            w.search.wave_top = w.pick(1, 10);
            w.reference.wave_top = w.search.wave_top;
        }
        if (map % 3 == 2) {  // room for about one field and a few short routes
            PathCaches& c = w.search.caches();
            c.field_budget = sizeof(DistanceField) + static_cast<size_t>(width) * static_cast<size_t>(height) / 2 + 1;
            c.route_budget = 600;
        }
        if (map % 7 == 6) w.search.caches().field_limit = w.pick(1, 6);  // fields that end short
        const auto any_cell = [&] { return std::pair{w.pick(1, width), w.pick(1, height)}; };
        // A few shared targets, so that many units head for the same tile.
        std::vector<std::pair<int32_t, int32_t>> pool;
        for (int32_t i = w.pick(1, 3); i > 0; --i) pool.push_back(any_cell());
        const auto new_target = [&](Walker& u) {
            auto [x, y] = w.chance(70) ? pool[static_cast<size_t>(w.pick(0, static_cast<int32_t>(pool.size()) - 1))]
                                       : any_cell();
            u.tx = x;
            u.ty = y;
        };
        std::vector<Walker> walkers(static_cast<size_t>(w.pick(1, 8)));
        for (Walker& u : walkers) {
            std::tie(u.x, u.y) = any_cell();
            new_target(u);
        }

        for (int32_t tick = 0; tick < 90; ++tick) {
            // Now and then their searches started earlier still, as the
            // frame does before it draws: on the questions in another order
            // or on some of them, with a cell changed before they are taken
            // up, or with single questions asked meanwhile.
            if (w.chance(40)) {
                std::vector<PathQuestion> early;
                for (const Walker& u : walkers)
                    if ((u.x != u.tx || u.y != u.ty) && !w.chance(20)) early.push_back({u.x, u.y, u.tx, u.ty});
                std::shuffle(early.begin(), early.end(), w.rng);
                start_path_steps(w.fast, w.search, early);
                if (w.chance(20)) w.set_blocked(w.pick(1, width), w.pick(1, height), w.chance(30) ? 0 : 1);
            }
            // Mostly the questions of the tick asked ahead, as the object
            // pass does; some of them go stale as orders change below.
            if (w.chance(60)) prepare_path_steps(w.fast, w.search, questions_of(walkers));
            for (Walker& u : walkers) {
                if ((u.x == u.tx && u.y == u.ty) || w.chance(4)) new_target(u);  // arrived, or a new order
                if (u.x == u.tx && u.y == u.ty) continue;
                const int32_t r = w.ask(u.x, u.y, u.tx, u.ty);
                ++calls;
                if (::testing::Test::HasFailure()) FAIL() << "map " << map << " tick " << tick;
                if (r == path_step) {
                    ++steps;
                    u.x = w.search.next_step_x;
                    u.y = w.search.next_step_y;
                } else {
                    u.tx = u.x;  // the unit gives up, as the route rule has it
                    u.ty = u.y;
                }
                // A building finished on the tile the unit walks onto, a
                // cell between it and its target (often on its route), a
                // cell anywhere; now and then one opened again.
                if (w.chance(3)) w.set_blocked(u.x, u.y, 1);
                if (w.chance(5))
                    w.set_blocked(w.pick(std::min(u.x, u.tx), std::max(u.x, u.tx)),
                                  w.pick(std::min(u.y, u.ty), std::max(u.y, u.ty)), 1);
                if (w.chance(4)) {
                    auto [x, y] = any_cell();
                    w.set_blocked(x, y, w.chance(30) ? 0 : 1);
                }
                if (w.chance(15)) {
                    ++layer_reads;
                    ASSERT_TRUE(same_cells(w.fast, w.slow)) << "map " << map << " tick " << tick;
                }
            }
            // The runner's `path` between steps: any grid cells, row 0 and
            // column 0 included, and the layer it prints.
            if (w.chance(6)) {
                w.ask(w.pick(0, width), w.pick(0, height), w.pick(0, width), w.pick(0, height));
                ++calls;
                ++layer_reads;
                ASSERT_TRUE(same_cells(w.fast, w.slow)) << "map " << map << " tick " << tick << " (path)";
            }
        }
        ++layer_reads;
        ASSERT_TRUE(same_cells(w.fast, w.slow)) << "map " << map << " at the end";
    }
    // Journeys that really walk, not only refusals.
    EXPECT_GT(steps, calls / 5);
    EXPECT_GT(layer_reads, calls / 10);
}

TEST(PathJourneys, WholeJourneysGiveTheLiteralAnswersAndMarks) {
    std::vector<int32_t> first;
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        std::vector<int32_t> answers;
        random_journeys(answers);
        if (HasFatalFailure()) FAIL() << "with " << threads << " threads";
        if (threads == test::thread_counts[0]) first = answers;
        EXPECT_EQ(first_difference(answers, first), -1) << "answer of " << threads << " threads";
    }
}

// A building finished on a tile of the route ahead: the units sent there
// together walk round it, each step the wave's own, and none enters it.
TEST(PathJourneys, ABuildingOnTheRouteAheadSendsTheUnitsRoundIt) {
    World w(1);
    w.fast.reset(9, 3);
    w.slow.reset(9, 3);
    Walker units[2] = {{1, 2, 9, 2}, {2, 2, 9, 2}};
    int32_t steps[2] = {0, 0};
    for (int32_t tick = 0; tick < 20; ++tick) {
        if (tick == 2) w.set_blocked(6, 2, 1);
        for (int32_t i = 0; i < 2; ++i) {
            Walker& u = units[i];
            if (u.x == u.tx && u.y == u.ty) continue;
            ASSERT_EQ(w.ask(u.x, u.y, u.tx, u.ty), path_step) << "unit " << i << " tick " << tick;
            u.x = w.search.next_step_x;
            u.y = w.search.next_step_y;
            ++steps[i];
            EXPECT_FALSE(u.x == 6 && u.y == 2) << "unit " << i << " walked into the building";
        }
        ASSERT_TRUE(same_cells(w.fast, w.slow)) << "tick " << tick;
    }
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(units[i].x, 9);
        EXPECT_EQ(units[i].y, 2);
    }
    EXPECT_EQ(steps[0], 10);  // 8 along the row and 2 round the building
    EXPECT_EQ(steps[1], 9);
}

// Frames of units asking together, their searches started while the frame
// draws and asked ahead, as the object pass does, and then one question
// after another; now and then a wall changes between the two or before the
// questions. Every answer is the literal wave's, with any number of worker
// threads.
TEST(PathJourneys, UnitsAskingInOneFrameGetTheWavesAnswers) {
    enum When { never, before_prepare, before_questions };
    struct Case {
        const char* what;
        int32_t width, height;
        std::vector<Walker> units;
        When wall_changes;
        std::pair<int32_t, int32_t> wall;  // the cell that becomes blocked, in frame 1
        std::vector<std::pair<int32_t, int32_t>> walls = {};  // blocked from the start
    };
    // Walls round (5, 3), and round the corner (1, 1).
    const std::vector<std::pair<int32_t, int32_t>> pen = {{4, 3}, {6, 3}, {5, 2}, {5, 4}, {2, 1}, {1, 2}};
    // Twenty units, each for a target of its own: more questions than workers.
    std::vector<Walker> crowd;
    for (int32_t i = 0; i < 20; ++i) crowd.push_back({1 + i % 5, 1 + i / 5, 30 - i, 2 + i % 7});
    const Case cases[] = {
        // Units leaving a building for its rally tile.
        {"two units on one tile, one new target", 40, 6, {{2, 3, 38, 4}, {2, 3, 38, 4}}, never, {}},
        {"three on one tile, and one beside them", 40, 6, {{2, 3, 38, 4}, {2, 3, 38, 4}, {3, 3, 38, 4}, {2, 3, 38, 4}},
         never, {}},
        {"two on one tile, a wall on their route before the questions", 30, 5, {{2, 3, 28, 3}, {2, 3, 28, 3}},
         before_questions, {4, 3}},
        {"two on one tile, a wall on their route while the frame draws", 30, 5, {{2, 3, 28, 3}, {2, 3, 28, 3}},
         before_prepare, {4, 3}},
        {"a wall walling the target off before the questions", 12, 1, {{1, 1, 12, 1}, {1, 1, 12, 1}},
         before_questions, {6, 1}},
        {"more questions than workers", 32, 10, crowd, never, {}},
        {"more questions than workers, a wall while the frame draws", 32, 10, crowd, before_prepare, {20, 4}},
        {"units walled in on their tiles, one beside them", 20, 6, {{5, 3, 18, 5}, {1, 1, 18, 5}, {3, 3, 18, 5}},
         never, {}, pen},
        {"a unit on a building walled in, one walled in later", 20, 6, {{5, 3, 18, 5}, {8, 3, 18, 5}},
         before_questions, {8, 4}, {{4, 3}, {6, 3}, {5, 2}, {5, 4}, {5, 3}, {7, 3}, {9, 3}, {8, 2}}},
        // A field from the target that stops short of the map's far end.
        {"units made in a workshop, one after another", 200, 6, {{90, 3, 100, 3}, {90, 3, 100, 3}, {90, 3, 100, 3}},
         never, {}, {{90, 3}}},
        {"units made in a workshop, and a wall round its door", 200, 6, {{90, 3, 100, 3}, {90, 3, 100, 3}},
         before_questions, {91, 3}, {{90, 3}, {90, 2}, {90, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> first;
        for (int32_t threads : test::thread_counts) {
            const test::WorkerThreadsScope scope(threads);
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            World w(3);
            w.fast.reset(c.width, c.height);
            w.slow.reset(c.width, c.height);
            for (const auto& [x, y] : c.walls) w.set_blocked(x, y, 1);
            std::vector<int32_t> answers;
            w.answers = &answers;
            std::vector<Walker> units = c.units;
            for (int32_t frame = 0; frame < 3 * (c.width + c.height); ++frame) {
                const std::vector<PathQuestion> questions = questions_of(units);
                start_path_steps(w.fast, w.search, questions);
                if (frame == 1 && c.wall_changes == before_prepare) w.set_blocked(c.wall.first, c.wall.second, 1);
                prepare_path_steps(w.fast, w.search, questions);
                if (frame == 1 && c.wall_changes == before_questions) w.set_blocked(c.wall.first, c.wall.second, 1);
                w.walk(units);
                ASSERT_FALSE(HasFailure()) << "frame " << frame;
            }
            ASSERT_TRUE(same_cells(w.fast, w.slow));
            if (threads == test::thread_counts[0]) first = answers;
            EXPECT_EQ(first_difference(answers, first), -1);
        }
    }
}

// Forty units in one corner of the map for one target far off, behind a
// wall whose way round lies beyond the target's row: one search from the
// corner of their box gives every route, each the wave's. Among them two
// on one tile, a few beyond the target's column, some behind walls of their
// own; a wall goes up on the way. With a short reach most of them are out of
// it, and the search falls back on the field from the target.
TEST(PathJourneys, ManyUnitsForOneFarTargetShareOneSearch) {
    constexpr int32_t width = 80, height = 40, tx = 66, ty = 34;
    for (const int32_t reach : {0, 84}) {
        std::vector<int32_t> first;
        for (int32_t threads : test::thread_counts) {
            const test::WorkerThreadsScope scope(threads);
            SCOPED_TRACE(std::to_string(threads) + " threads, reach " + std::to_string(reach));
            World w(17);
            w.fast.reset(width, height);
            w.slow.reset(width, height);
            if (reach != 0) w.search.wave_top = w.reference.wave_top = reach;
            w.search.caches().group_field_cells = 0;  // on a small map too
            for (int32_t y = 1; y <= 37; ++y) w.set_blocked(40, y, 1);
            for (int32_t i = 0; i < 150; ++i) w.set_blocked(w.pick(1, width), w.pick(1, height), 1);
            std::vector<Walker> units;
            for (int32_t i = 0; i < 36; ++i) units.push_back({w.pick(3, 20), w.pick(3, 14), tx, ty});
            units.push_back(units[0]);
            units.push_back({74, 8, tx, ty});
            units.push_back({70, 3, tx, ty});
            units.push_back({5, 38, tx, ty});
            for (const Walker& u : units) w.set_blocked(u.x, u.y, 0);
            w.set_blocked(tx, ty, 0);
            std::vector<int32_t> answers;
            w.answers = &answers;
            for (int32_t frame = 0; frame < 160; ++frame) {
                const std::vector<PathQuestion> questions = questions_of(units);
                start_path_steps(w.fast, w.search, questions);
                prepare_path_steps(w.fast, w.search, questions);
                if (frame == 0) {
                    // Routes, or the field they fell back on.
                    EXPECT_EQ(w.search.caches().fields.size(), reach == 0 ? 0u : 1u);
                    if (reach == 0) {
                        EXPECT_GT(w.search.caches().journeys.size(), 30u);
                    }
                }
                if (frame == 30) w.set_blocked(41, 39, 1);
                w.walk(units);
                ASSERT_FALSE(HasFailure()) << "frame " << frame;
            }
            ASSERT_TRUE(same_cells(w.fast, w.slow));
            if (threads == test::thread_counts[0]) first = answers;
            EXPECT_EQ(first_difference(answers, first), -1);
        }
    }
}

// Units on one side of a wall across the map, each for a target of its own
// on the other, through two gaps; one gap is closed on the way, so that the
// far gap becomes a cut every route passes, and later opened again. Routes
// round the wall the word search leaves to the cell-by-cell search, whose
// route shows the gap; the journeys after take the cut's walk to the gap and
// the gap's route on. A cell blocked on the way to the gap lengthens the
// walks there. Some are beyond the wave's reach that way, and some units
// stand in the gap, beside it or head for it. Every answer is the
// wave's, with any number of worker threads.
TEST(PathJourneys, UnitsThroughOneGapTakeItsCut) {
    constexpr int32_t width = 60, height = 44, wall_x = 30, near_gap = 3, far_gap = 42;
    std::vector<int32_t> first;
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        SCOPED_TRACE(std::to_string(threads) + " threads");
        World w(11);
        w.fast.reset(width, height);
        w.slow.reset(width, height);
        for (int32_t y = 1; y <= height; ++y)
            if (y != near_gap && y != far_gap) w.set_blocked(wall_x, y, 1);
        // A reach that the longer ways round pass.
        w.search.wave_top = w.reference.wave_top = 115;
        std::vector<int32_t> answers;
        w.answers = &answers;
        std::vector<Walker> units;
        for (int32_t i = 0; i < 16; ++i)
            units.push_back({w.pick(2, wall_x - 3), w.pick(1, 8), w.pick(wall_x + 3, width - 1), w.pick(1, 8)});
        units.push_back({wall_x, far_gap, 55, 2});      // in the gap
        units.push_back({wall_x - 1, far_gap, 55, 3});  // beside it
        units.push_back({5, 2, wall_x, far_gap});       // for the gap itself
        units.push_back({5, 3, wall_x + 1, far_gap});   // for the cell beyond it
        units.push_back({55, 30, 57, 43});              // on the far side, not through it
        size_t most_cuts = 0;
        for (int32_t frame = 0; frame < 130; ++frame) {
            if (frame == 3) w.set_blocked(wall_x, near_gap, 1);
            // Two journeys through the gap, just within the reach and one
            // step beyond it (on open ground but for the wall).
            if (frame == 40) {
                units.push_back({5, 1, 38, 1});
                units.push_back({5, 1, 39, 1});
            }
            if (frame == 60) w.set_blocked(wall_x - 1, far_gap - 1, 1);  // on the way to the gap
            if (frame == 110) w.set_blocked(wall_x, near_gap, 0);
            const std::vector<PathQuestion> questions = questions_of(units);
            start_path_steps(w.fast, w.search, questions);
            prepare_path_steps(w.fast, w.search, questions);
            w.walk(units);
            most_cuts = std::max(most_cuts, w.search.caches().cuts.size());
            ASSERT_FALSE(HasFailure()) << "frame " << frame;
            // Now and then the units that arrived set out again, most of
            // them for the other side.
            if (frame % 40 == 39)
                for (Walker& u : units)
                    if (u.x == u.tx && u.y == u.ty) {
                        const bool left = (u.x < wall_x) != w.chance(70);
                        u.tx = left ? w.pick(2, wall_x - 3) : w.pick(wall_x + 3, width - 1);
                        u.ty = w.pick(1, height);
                    }
        }
        EXPECT_GE(most_cuts, 1u);  // the far gap was found to be one
        EXPECT_TRUE(w.search.caches().cuts.empty());  // and dropped when the near one opened
        ASSERT_TRUE(same_cells(w.fast, w.slow));
        if (threads == test::thread_counts[0]) first = answers;
        EXPECT_EQ(first_difference(answers, first), -1);
    }
}

// The journeys' table against a plain map, through every operation the
// path search uses, with keys crowded on few homes and the table growing
// and shrinking: the same entries after every step.
TEST(PathJourneyTable, HoldsWhatAMapHolds) {
    std::mt19937_64 rng(5);
    JourneyTable table;
    std::unordered_map<uint64_t, uint32_t> map;
    const auto same = [&] {
        ASSERT_EQ(table.size(), map.size());
        size_t seen = 0;
        for (const auto& [key, ref] : table) {
            const auto it = map.find(key);
            ASSERT_NE(it, map.end()) << key;
            ASSERT_EQ(ref.position, it->second) << key;
            ++seen;
        }
        ASSERT_EQ(seen, map.size());
    };
    for (int32_t step = 0; step < 40000; ++step) {
        // Keys from a small range, so that slots collide and runs wrap.
        const uint64_t key = rng() % (step < 20000 ? 3000 : 300);
        const uint32_t value = static_cast<uint32_t>(rng());
        switch (rng() % 6) {
            case 0:
            case 1: {
                const auto [it, fresh] = table.try_emplace(key, RouteRef{0, value, 0, 0});
                EXPECT_EQ(fresh, map.emplace(key, value).second);
                EXPECT_EQ(it->second.position, map[key]);
                break;
            }
            case 2:
                table[key].position = value;
                map[key] = value;
                break;
            case 3: {
                const auto it = table.find(key);
                ASSERT_EQ(it != table.end(), map.count(key) == 1);
                EXPECT_EQ(table.count(key), map.count(key));
                EXPECT_EQ(table.value_or(key, RouteRef{0, ~0u, 0, 0}).position,
                          map.count(key) == 1 ? map[key] : ~0u);
                if (it != table.end()) {
                    EXPECT_EQ(it->second.position, map[key]);
                    table.erase(it);
                    map.erase(key);
                }
                break;
            }
            case 4:
                table.erase(key);
                map.erase(key);
                break;
            default:
                if (rng() % 50 == 0) {
                    table.erase_if([&](const auto& e) { return e.second.position % 3 == 0; });
                    std::erase_if(map, [](const auto& e) { return e.second % 3 == 0; });
                }
                if (rng() % 400 == 0) {
                    table.clear();
                    map.clear();
                }
        }
        if (step % 97 == 0) same();
        ASSERT_FALSE(HasFailure()) << "step " << step;
    }
    same();
}

// Workshops making a unit every few frames for their rally tiles, the units
// walking a step every few frames, so that several stand on one tile at
// once: every answer is the wave's, with any number of worker threads, a
// wall built on the way or a cell opened while they walk. On open ground the
// units of a workshop walk the route its first unit's step found, and no
// field is made.
TEST(PathJourneys, UnitsMadeInAWorkshopShareItsRoute) {
    struct Shop {
        int32_t x, y, rally_x, rally_y;
    };
    struct Case {
        const char* what;
        int32_t width, height;
        std::vector<Shop> shops;
        std::vector<std::pair<int32_t, int32_t>> walls;  // blocked from the start
        int32_t change_frame;                            // or -1
        std::pair<int32_t, int32_t> change;              // the cell then blocked, or opened when it was
        int32_t wave_top = -1;                           // the wave's reach, or the map's
        int32_t routes = -1;                             // routes kept at the end, when it is known
    };
    const Case cases[] = {
        {"one workshop on open ground", 40, 12, {{3, 6, 37, 9}}, {}, -1, {}, -1, 1},
        {"two workshops whose routes meet", 40, 12, {{3, 6, 37, 9}, {3, 2, 37, 9}}, {}, -1, {}},
        {"a workshop walled on three sides", 30, 9, {{5, 5, 25, 2}}, {{4, 5}, {5, 4}, {5, 6}}, -1, {}, -1, 1},
        {"a building on the route while units walk it", 40, 12, {{3, 6, 37, 6}}, {}, 30, {12, 6}},
        {"a building on the workshop's door", 40, 12, {{3, 6, 37, 6}}, {}, 20, {4, 6}},
        {"a wall opened while units walk", 40, 12, {{3, 6, 37, 6}}, {{20, 4}, {20, 5}, {20, 6}, {20, 7}, {20, 8}},
         25, {20, 6}},
        {"the rally tile beyond the wave's reach", 40, 6, {{3, 3, 38, 3}}, {}, -1, {}, 20},
        {"the rally tile walled off", 30, 6, {{3, 3, 27, 3}}, {{26, 3}, {28, 3}, {27, 2}, {27, 4}}, -1, {}},
    };
    constexpr int32_t make_every = 2, step_every = 3;
    for (const Case& c : cases) {
        std::vector<int32_t> first;
        for (int32_t threads : test::thread_counts) {
            const test::WorkerThreadsScope scope(threads);
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            World w(5);
            w.fast.reset(c.width, c.height);
            w.slow.reset(c.width, c.height);
            if (c.wave_top > 0) w.search.wave_top = w.reference.wave_top = c.wave_top;
            for (const auto& [x, y] : c.walls) w.set_blocked(x, y, 1);
            for (const Shop& s : c.shops) w.set_blocked(s.x, s.y, 1);
            std::vector<int32_t> answers;
            w.answers = &answers;
            std::vector<Walker> units;
            std::vector<int32_t> born;
            int32_t walked = 0;
            for (int32_t frame = 0; frame < 4 * (c.width + c.height); ++frame) {
                if (frame % make_every == 0 && frame < 2 * c.width)
                    for (const Shop& s : c.shops) {
                        units.push_back({s.x, s.y, s.rally_x, s.rally_y});
                        born.push_back(frame);
                    }
                if (frame == c.change_frame)
                    w.set_blocked(c.change.first, c.change.second, w.fast.blocked(c.change.first, c.change.second) ^ 1);
                std::vector<PathQuestion> questions;
                std::vector<size_t> asking;
                for (size_t i = 0; i < units.size(); ++i) {
                    const Walker& u = units[i];
                    if ((u.x == u.tx && u.y == u.ty) || (frame - born[i]) % step_every != 0) continue;
                    questions.push_back({u.x, u.y, u.tx, u.ty});
                    asking.push_back(i);
                }
                prepare_path_steps(w.fast, w.search, questions);
                for (const size_t i : asking) {
                    Walker& u = units[i];
                    if (w.ask(u.x, u.y, u.tx, u.ty) == path_step) {
                        u.x = w.search.next_step_x;
                        u.y = w.search.next_step_y;
                        ++walked;
                    } else {
                        u.tx = u.x;
                        u.ty = u.y;
                    }
                }
                ASSERT_FALSE(HasFailure()) << "frame " << frame;
            }
            ASSERT_TRUE(same_cells(w.fast, w.slow));
            EXPECT_GE(walked, static_cast<int32_t>(units.size()));  // every unit stepped off
            if (c.routes >= 0) {
                EXPECT_EQ(w.search.caches().routes.size(), static_cast<size_t>(c.routes));
                EXPECT_TRUE(w.search.caches().fields.empty());
            }
            if (threads == test::thread_counts[0]) first = answers;
            EXPECT_EQ(first_difference(answers, first), -1);
        }
    }
}

}  // namespace
}  // namespace kw
