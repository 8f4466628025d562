// Distance fields cell by cell against walking distances: every reached
// cell's step is the first of left, right, up, down one nearer, its distance
// the walk's, the window the reached cells' rows and columns, on maps whose
// sides fall on and off the 8-cell tiles the search works in, with reaches
// that cut the field short and reaches of the wave that make it keep its
// distances.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "path/path_caches.h"
#include "path/wave.h"
#include "support/path_maps.h"
#include "support/walk_distances.h"
#include "world/tiles.h"

namespace kw {
namespace {

TEST(PathFields, EveryCellHasTheWalksDistanceAndTheFirstStepNearer) {
    std::mt19937 rng(2312);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    int32_t quarters = 0, halves = 0, clipped = 0, with_distances = 0;
    for (int32_t map = 0; map < 400; ++map) {
        const int32_t width = map % 50 == 0 ? pick(200, 300) : map % 9 == 0 ? pick(1, 3) : pick(1, 70);
        const int32_t height = map % 50 == 0 ? pick(100, 200) : map % 11 == 0 ? pick(1, 3) : pick(1, 40);
        MapGrid grid;
        test::random_walls(grid, rng, width, height);
        const int32_t tx = pick(1, width), ty = pick(1, height);
        grid.set_blocked(tx, ty, 0);
        PathSearch search;
        ready_path_search(grid, search);
        const int32_t reach = map % 4 == 1 ? pick(0, 30) : 0xFFFE;
        const int32_t wave_top = map % 4 == 2 ? pick(1, 40) : first_wave_top(grid);
        const int32_t target = grid.cell_number(tx, ty);
        const DistanceField f = make_field(grid, search.caches(), wave_top, reach, target);
        const test::WalkDistances walk = test::walk_distances(grid, tx, ty);
        SCOPED_TRACE("map " + std::to_string(map) + ", " + std::to_string(width) + " x " + std::to_string(height) +
                     ", target " + std::to_string(tx) + "," + std::to_string(ty) + ", reach " + std::to_string(reach));
        int32_t x0 = tx, x1 = tx, y0 = ty, y1 = ty, farthest = 0;
        bool at_reach = false;
        for (int32_t y = 1; y <= height; ++y)
            for (int32_t x = 1; x <= width; ++x) {
                const int32_t d = walk.at(x, y), n = grid.cell_number(x, y);
                const bool in = d >= 0 && d <= reach;
                // A field read by labels is read on open cells only.
                if (grid.blocked(x, y) != 0 && f.labels != nullptr) continue;
                ASSERT_EQ(f.reached(n), in) << "at " << x << "," << y;
                if (!in) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                farthest = std::max(farthest, d);
                at_reach = at_reach || d == reach;
                ASSERT_EQ(f.distance_of(n), d) << "at " << x << "," << y;
                if (d == 0) continue;
                const std::pair<int32_t, int32_t> around[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                int32_t first = -1;
                for (const auto& [nx, ny] : around)
                    if (first < 0 && grid.in_map(nx, ny) && walk.at(nx, ny) == d - 1) first = grid.cell_number(nx, ny);
                ASSERT_EQ(f.next(n), first) << "at " << x << "," << y;
            }
        EXPECT_EQ(f.x0, x0);
        EXPECT_EQ(f.y0, y0);
        EXPECT_EQ(f.width, x1 - x0 + 1);
        EXPECT_EQ(f.height, y1 - y0 + 1);
        EXPECT_EQ(f.farthest, farthest);
        EXPECT_EQ(f.clipped, at_reach);
        EXPECT_EQ(f.distance.empty(), farthest < wave_top);
        quarters += f.labels != nullptr;
        halves += f.labels == nullptr;
        clipped += f.clipped;
        with_distances += !f.distance.empty();
    }
    // Every shape of field came up.
    EXPECT_GT(quarters, 40);
    EXPECT_GT(halves, 40);
    EXPECT_GT(clipped, 20);
    EXPECT_GT(with_distances, 20);
}

}  // namespace
}  // namespace kw
