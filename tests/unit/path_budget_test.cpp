// What the path search keeps, held against the truth: region labels that
// say two cells are apart only when no walk joins them, with walls closing
// and opening; and the stores of fields and routes kept within their budgets
// while their answers stay the literal wave's.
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
    const auto label = [&](int32_t x, int32_t y) { return r.root(r.label[static_cast<size_t>(g.cell_number(x, y))]); };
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

}  // namespace
}  // namespace kw
