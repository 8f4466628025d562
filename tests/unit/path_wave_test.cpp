#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "path/wave.h"
#include "support/path_maps.h"
#include "support/reference_wave.h"
#include "world/tiles.h"

namespace kw {
namespace {

MapGrid make_grid(int32_t w, int32_t h, std::vector<std::pair<int32_t, int32_t>> blocked = {}) {
    MapGrid g;
    g.reset(w, h);
    for (auto [x, y] : blocked) g.set_blocked(x, y, 1);
    return g;
}

// Map cells of the path_mark layer, row y = 1 first.
std::vector<std::vector<int32_t>> marks(const MapGrid& g) {
    std::vector<std::vector<int32_t>> rows;
    for (int32_t y = 1; y <= g.height; ++y) {
        rows.emplace_back();
        for (int32_t x = 1; x <= g.width; ++x) rows.back().push_back(g.at(x, y, layer_path_mark));
    }
    return rows;
}

// The layer as a literal reset leaves it.
std::vector<std::vector<int32_t>> reset_marks(const MapGrid& g) {
    std::vector<std::vector<int32_t>> rows;
    for (int32_t y = 1; y <= g.height; ++y) {
        rows.emplace_back();
        for (int32_t x = 1; x <= g.width; ++x) rows.back().push_back(g.at(x, y, layer_blocked) == 0 ? 0 : -1);
    }
    return rows;
}

TEST(PathWave, WorkedExampleStopsPartWayThroughTheUnitsLevel) {
    MapGrid g = make_grid(5, 4);
    PathSearch s;
    EXPECT_EQ(next_path_step(g, s, 3, 2, 1, 1), path_step);
    EXPECT_EQ(s.wave_top, 13);
    EXPECT_EQ(s.next_step_x, 2);
    EXPECT_EQ(s.next_step_y, 2);
    const std::vector<std::vector<int32_t>> expected = {
        {13, 12, 11, 10, 9}, {12, 11, 10, 9, 0}, {11, 10, 9, 0, 0}, {10, 0, 0, 0, 0}};
    EXPECT_EQ(marks(g), expected);
}

TEST(PathWave, WaveTopIsSetByTheFirstWaveAndKept) {
    struct Case {
        int32_t w, h, top;
    };
    // 5 x 5: 25 x 0.66 lies exactly on .5 but for the float's excess, which
    // carries it up.
    const Case cases[] = {{5, 4, 13}, {1, 1, 1}, {5, 5, 17}, {40, 30, 792}};
    for (const Case& c : cases) {
        MapGrid g = make_grid(c.w, c.h);
        PathSearch s;
        EXPECT_EQ(spread_wave(g, s, 1, 1, 0, 0), 1);
        EXPECT_EQ(s.wave_top, c.top) << c.w << " x " << c.h;
        EXPECT_EQ(g.at(1, 1, layer_path_mark), c.top);
        g.reset(2, 2);
        spread_wave(g, s, 1, 1, 0, 0);
        EXPECT_EQ(s.wave_top, c.top) << "a later map keeps the first wave's top";
    }
}

TEST(PathWave, OneByOneMap) {
    MapGrid g = make_grid(1, 1);
    PathSearch s;
    EXPECT_EQ(spread_wave(g, s, 1, 1, 1, 1), 1);
    EXPECT_EQ(g.at(1, 1, layer_path_mark), 1);
    EXPECT_EQ(next_path_step(g, s, 1, 1, 1, 1), path_arrived);
}

TEST(PathWave, FromEqualToTargetKeepsThePreviousWave) {
    MapGrid g = make_grid(5, 4);
    PathSearch s;
    ASSERT_EQ(next_path_step(g, s, 3, 2, 1, 1), path_step);
    const auto before = marks(g);
    EXPECT_EQ(next_path_step(g, s, 4, 4, 4, 4), path_arrived);
    EXPECT_EQ(s.next_step_x, 4);
    EXPECT_EQ(s.next_step_y, 4);
    EXPECT_EQ(marks(g), before);
}

TEST(PathWave, BlockedTargetLeavesAResetLayer) {
    MapGrid g = make_grid(5, 4, {{1, 1}, {4, 3}});
    PathSearch s;
    ASSERT_EQ(next_path_step(g, s, 3, 2, 2, 1), path_step);
    EXPECT_EQ(next_path_step(g, s, 3, 2, 4, 3), path_unreachable);
    EXPECT_EQ(s.next_step_x, 3);
    EXPECT_EQ(s.next_step_y, 2);
    EXPECT_EQ(marks(g), reset_marks(g));
    EXPECT_EQ(spread_wave(g, s, 1, 1, 3, 2), 0);
}

TEST(PathWave, WalledOffTargetFillsOnlyItsRegion) {
    // Column 3 is a wall; the target is on its right.
    MapGrid g = make_grid(5, 3, {{3, 1}, {3, 2}, {3, 3}});
    PathSearch s;
    EXPECT_EQ(next_path_step(g, s, 1, 2, 5, 2), path_unreachable);
    EXPECT_EQ(s.next_step_x, 1);
    EXPECT_EQ(s.next_step_y, 2);
    for (int32_t y = 1; y <= 3; ++y) {
        EXPECT_EQ(g.at(1, y, layer_path_mark), 0);
        EXPECT_EQ(g.at(2, y, layer_path_mark), 0);
        EXPECT_GT(g.at(4, y, layer_path_mark), 0);
        EXPECT_GT(g.at(5, y, layer_path_mark), 0);
    }
}

TEST(PathWave, ReachEndsWaveTopMinusOneStepsFromTheTarget) {
    // A 1 x 20 corridor: wave_top 13, so marks reach 12 steps.
    MapGrid g = make_grid(1, 20);
    PathSearch s;
    EXPECT_EQ(next_path_step(g, s, 1, 14, 1, 1), path_step) << "13 steps: own mark 0, a neighbour has 1";
    EXPECT_EQ(g.at(1, 14, layer_path_mark), 0);
    EXPECT_EQ(g.at(1, 13, layer_path_mark), 1);
    EXPECT_EQ(s.next_step_y, 13);
    EXPECT_EQ(next_path_step(g, s, 1, 15, 1, 1), path_unreachable) << "14 steps";
    EXPECT_EQ(s.next_step_y, 15);
}

TEST(PathWave, BlockedOwnCellStepsOntoAnyWalkableNeighbour) {
    // The unit stands on blocked (3, 1); the target (5, 1) is behind (4, 1),
    // also blocked, so the unreached left neighbour (mark 0) is the highest.
    MapGrid g = make_grid(5, 1, {{3, 1}, {4, 1}});
    PathSearch s;
    EXPECT_EQ(next_path_step(g, s, 3, 1, 5, 1), path_step);
    EXPECT_EQ(s.next_step_x, 2);
    EXPECT_EQ(s.next_step_y, 1);
}

TEST(PathWave, TiesGoLeftRightUpDownAndEdgesAreNeverConsidered) {
    struct Case {
        int32_t fx, fy, tx, ty, sx, sy;
        const char* what;
    };
    const Case cases[] = {
        {3, 2, 1, 1, 2, 2, "left before up"},
        {1, 1, 2, 2, 2, 1, "column 1: right before down"},
        {3, 3, 4, 2, 4, 3, "right before up"},
        {2, 4, 3, 3, 3, 4, "last row: right before up, no down"},
        {5, 4, 4, 3, 4, 4, "last column and row: left before up"},
        {2, 1, 1, 2, 1, 1, "row 1: left before down"},
    };
    for (const Case& c : cases) {
        MapGrid g = make_grid(5, 4);
        PathSearch s;
        EXPECT_EQ(next_path_step(g, s, c.fx, c.fy, c.tx, c.ty), path_step) << c.what;
        EXPECT_EQ(s.next_step_x, c.sx) << c.what;
        EXPECT_EQ(s.next_step_y, c.sy) << c.what;
    }
}

TEST(PathWave, TargetOnRowOrColumnZeroSpreadsNoWave) {
    for (auto [tx, ty] : {std::pair{2, 0}, std::pair{0, 2}}) {
        MapGrid g = make_grid(5, 4);
        PathSearch s;
        EXPECT_EQ(next_path_step(g, s, 2, 1, tx, ty), path_unreachable);
        EXPECT_EQ(next_path_step(g, s, 1, 2, tx, ty), path_unreachable);
        EXPECT_EQ(marks(g), reset_marks(g));
        // The source cell itself carries the top mark.
        EXPECT_EQ(g.at(tx, ty, layer_path_mark), 13);
    }
}

TEST(PathWave, CoordinatesOffTheGridAnswerUnreachable) {
    MapGrid g = make_grid(5, 4);
    PathSearch s;
    EXPECT_EQ(next_path_step(g, s, 1, 1, 9, 2), path_unreachable);
    EXPECT_EQ(next_path_step(g, s, 1, 1, -1, 2), path_unreachable);
    EXPECT_EQ(next_path_step(g, s, 7, -3, 2, 2), path_unreachable);
    EXPECT_EQ(s.next_step_x, 7);
    EXPECT_EQ(s.next_step_y, -3);
}

TEST(PathWave, BlockedCellsSetBetweenWavesAreReset) {
    MapGrid g = make_grid(6, 6);
    PathSearch s;
    ASSERT_EQ(next_path_step(g, s, 6, 6, 1, 1), path_step);
    // (2, 1) and (1, 2) carried marks; blocking them cuts off the source.
    g.set_blocked(2, 1, 1);
    g.set_blocked(1, 2, 1);
    EXPECT_EQ(next_path_step(g, s, 6, 6, 1, 1), path_unreachable);
    EXPECT_EQ(g.at(2, 1, layer_path_mark), -1);
    EXPECT_EQ(g.at(1, 2, layer_path_mark), -1);
    g.set_blocked(2, 1, 0);
    EXPECT_EQ(next_path_step(g, s, 6, 6, 1, 1), path_step);
    EXPECT_GT(g.at(2, 1, layer_path_mark), 0);

    // A short wave leaves far cells alone; one of them blocked meanwhile
    // still reads -1 after the next wave.
    ASSERT_EQ(next_path_step(g, s, 2, 1, 1, 1), path_step);
    g.set_blocked(5, 5, 1);
    EXPECT_EQ(next_path_step(g, s, 2, 1, 1, 1), path_step);
    EXPECT_EQ(g.at(5, 5, layer_path_mark), -1);

    // Another search working on the grid meanwhile takes over the watch:
    // the first one then starts from a full reset.
    PathSearch other;
    ASSERT_EQ(next_path_step(g, other, 6, 6, 1, 1), path_step);
    g.set_blocked(5, 6, 1);
    g.set_blocked(5, 5, 0);
    EXPECT_EQ(next_path_step(g, s, 2, 1, 1, 1), path_step);
    EXPECT_EQ(g.at(5, 6, layer_path_mark), -1);
    EXPECT_EQ(g.at(5, 5, layer_path_mark), 0);
    EXPECT_EQ(g.at(6, 5, layer_path_mark), 0) << "the other search's wave is gone";
}

// --- the breadth-first search against the literal rescan

struct Pair {
    MapGrid fast, slow;
    PathSearch fast_search;
    test::ReferenceSearch slow_search;
};

void block(Pair& p, int32_t x, int32_t y, int32_t value) {
    p.fast.set_blocked(x, y, value);
    p.slow.set_blocked(x, y, value);
}

// A map of the given size with random walls.
void generate(Pair& p, std::mt19937& rng, int32_t w, int32_t h) {
    test::random_walls(p.fast, rng, w, h);
    // Some stale marks before the first wave, which a full reset must clear.
    std::uniform_int_distribution<int32_t> column(0, w), row(0, h);
    for (int32_t n = 0; n < 3; ++n) p.fast.set_path_mark(column(rng), row(rng), 77);
    p.slow = p.fast;
}

TEST(PathWave, BreadthFirstSearchLeavesTheLiteralMarks) {
    std::mt19937 rng(20240611);
    int64_t steps_found = 0, calls = 0;
    for (int32_t map = 0; map < 400; ++map) {
        Pair p;
        // A small reach on some maps, so that stops lie beyond it.
        const bool small_reach = map % 4 == 3;
        if (small_reach) {
            const int32_t top = std::uniform_int_distribution<int32_t>(1, 8)(rng);
            p.fast_search.wave_top = top;
            p.slow_search.wave_top = top;
        }
        // Several maps in a row on the same search: a new map means a full reset.
        for (int32_t round = 0; round < 3; ++round) {
            const int32_t w = std::uniform_int_distribution<int32_t>(1, 40)(rng);
            const int32_t h = std::uniform_int_distribution<int32_t>(1, 30)(rng);
            generate(p, rng, w, h);
            // Mostly map cells, now and then row 0 or column 0.
            std::uniform_int_distribution<int32_t> xs(0, w), ys(0, h);
            for (int32_t call = 0; call < 12; ++call) {
                const int32_t fx = xs(rng), fy = ys(rng), tx = xs(rng), ty = ys(rng);
                const int32_t kind = std::uniform_int_distribution<int32_t>(0, 3)(rng);
                int32_t a, b;
                if (kind == 0) {
                    a = spread_wave(p.fast, p.fast_search, tx, ty, fx, fy);
                    b = test::reference_spread_wave(p.slow, p.slow_search, tx, ty, fx, fy);
                } else {
                    a = next_path_step(p.fast, p.fast_search, fx, fy, tx, ty);
                    b = test::reference_next_path_step(p.slow, p.slow_search, fx, fy, tx, ty);
                    ASSERT_EQ(p.fast_search.next_step_x, p.slow_search.next_step_x);
                    ASSERT_EQ(p.fast_search.next_step_y, p.slow_search.next_step_y);
                    steps_found += a == path_step;
                }
                ++calls;
                ASSERT_EQ(a, b) << "map " << map << " call " << call;
                ASSERT_EQ(p.fast_search.wave_top, p.slow_search.wave_top);
                ASSERT_TRUE(same_cells(p.fast, p.slow))
                    << "map " << map << " (" << w << " x " << h << ") call " << call << " from " << fx << "," << fy
                    << " to " << tx << "," << ty;
                // Change walkability between calls, mostly blocking.
                const int32_t changes = std::uniform_int_distribution<int32_t>(0, 3)(rng);
                for (int32_t c = 0; c < changes; ++c)
                    block(p, xs(rng), ys(rng), std::uniform_int_distribution<int32_t>(0, 3)(rng) == 0 ? 0 : 1);
            }
        }
    }
    // The generator must give real paths, not only refusals.
    EXPECT_GT(steps_found, calls / 5);
}

}  // namespace
}  // namespace kw
