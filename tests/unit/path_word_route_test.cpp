// The route search on bit rows against breadth-first walking distances (the
// route is the first of left, right, up, down one step nearer the target,
// tile after tile) and, on small maps, against the literal wave stepped
// from tile to tile.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "path/wave.h"
#include "path/word_route.h"
#include "support/path_maps.h"
#include "support/reference_wave.h"
#include "support/walk_distances.h"
#include "world/tiles.h"

namespace kw {
namespace {

// The wall mask the path search keeps: nonzero on blocked cells, row 0,
// column 0 and the row below the map.
std::vector<uint8_t> wall_mask(const MapGrid& g) {
    std::vector<uint8_t> closed(static_cast<size_t>(g.stride()) * static_cast<size_t>(g.height + 2), 8);
    for (int32_t y = 1; y <= g.height; ++y)
        for (int32_t x = 1; x <= g.width; ++x) closed[static_cast<size_t>(g.cell_number(x, y))] = g.blocked(x, y) ? 8 : 0;
    return closed;
}

// The route by walking distances from the target: none when the unit is
// walled off or farther than wave_top.
std::vector<int32_t> distance_route(const MapGrid& g, int32_t ux, int32_t uy, int32_t tx, int32_t ty,
                                    int32_t wave_top) {
    const test::WalkDistances d = test::walk_distances(g, tx, ty);
    std::vector<int32_t> cells;
    const int32_t steps = d.at(ux, uy);
    if (steps < 0 || steps > wave_top) return cells;
    int32_t x = ux, y = uy;
    cells.push_back(g.cell_number(x, y));
    while (x != tx || y != ty) {
        const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        int32_t i = 0;
        while (!(g.in_map(nx[i], ny[i]) && d.at(nx[i], ny[i]) == d.at(x, y) - 1)) ++i;
        x = nx[i], y = ny[i];
        cells.push_back(g.cell_number(x, y));
    }
    return cells;
}

// The literal wave's tiles from the unit to the target, one call a step.
std::vector<int32_t> wave_route(MapGrid g, int32_t ux, int32_t uy, int32_t tx, int32_t ty) {
    test::ReferenceSearch wave;
    std::vector<int32_t> cells{g.cell_number(ux, uy)};
    for (int32_t x = ux, y = uy; x != tx || y != ty;) {
        if (test::reference_next_path_step(g, wave, x, y, tx, ty) != 1) return {};
        x = wave.next_step_x, y = wave.next_step_y;
        cells.push_back(g.cell_number(x, y));
    }
    return cells;
}

MapGrid drawn(const std::vector<std::string>& rows) {
    MapGrid g;
    g.reset(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (int32_t y = 1; y <= g.height; ++y)
        for (int32_t x = 1; x <= g.width; ++x) g.set_blocked(x, y, rows[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)] == '#');
    return g;
}

struct Journey {
    const char* what;
    std::vector<std::string> map;
    int32_t ux, uy, tx, ty;
    int32_t wave_top = 0;  // 0: the map's own
    bool may_leave = false;  // a corridor's levels add a cell a row: the cell search may take it
};

TEST(PathWordRoute, DrawnMapsGiveTheWavesRoute) {
    const std::vector<std::string> open = {"..........", "..........", "..........", "..........", ".........."};
    const std::vector<std::string> wall_across = {"....#.....", "....#.....", "....#.....", "....#.....", ".........."};
    const std::vector<std::string> pocket = {"..........", ".######...", ".#....#...", ".#.##.#...", ".#....#...",
                                             ".####.#...", ".........."};
    const std::vector<std::string> walled_off = {"...#......", "...#......", "####......", "..........",
                                                 ".........."};
    const std::vector<std::string> serpentine = {"..........", "#########.", "..........", ".#########",
                                                 ".........."};
    const std::vector<std::string> wide(3, std::string(150, '.'));
    std::vector<std::string> wide_wall = wide;
    wide_wall[0][70] = wide_wall[1][70] = '#';
    // A wall whose way round takes twenty levels, each a row of a hundred
    // cells on the target's side: no corridor for the cell search.
    std::vector<std::string> long_wall(30, std::string(130, '.'));
    for (int32_t y = 0; y < 20; ++y) long_wall[static_cast<size_t>(y)][20] = '#';
    const Journey journeys[] = {
        {"open, target up left", open, 8, 4, 2, 1},
        {"open, target up right", open, 2, 4, 9, 2},
        {"open, target down left", open, 9, 1, 1, 5},
        {"open, target down right", open, 1, 1, 10, 5},
        {"same row", open, 2, 3, 9, 3},
        {"same column", open, 5, 5, 5, 1},
        {"unit beside the target", open, 4, 2, 5, 2},
        {"unit below the target", open, 4, 3, 4, 2},
        {"unit on the target", open, 4, 3, 4, 3},
        {"along the map's edges", open, 1, 5, 10, 5},
        {"round a wall's end", wall_across, 1, 1, 10, 1},
        {"round a wall, target in the same column", wall_across, 3, 2, 6, 2},
        {"out of a pocket", pocket, 3, 3, 9, 1},
        {"into a pocket, round its island", pocket, 10, 7, 4, 3},
        {"walled off", walled_off, 1, 1, 8, 4},
        {"serpentine", serpentine, 1, 5, 1, 1, 0, true},
        {"words of 64 cells, on open ground", wide, 3, 1, 148, 3},
        {"words of 64 cells, round a wall", wide, 140, 1, 2, 1},
        {"words of 64 cells, a wall across two words", wide_wall, 140, 1, 2, 1},
        {"round a long wall, many wide levels", long_wall, 10, 1, 120, 1},
        {"just within the reach", open, 1, 1, 10, 5, 13},
        {"just beyond the reach", open, 1, 1, 10, 5, 12},
        {"a detour beyond the reach", wall_across, 1, 1, 10, 1, 16},
    };
    WordRouteScratch scratch;
    WordWalls walls;
    for (const Journey& j : journeys) {
        SCOPED_TRACE(j.what);
        MapGrid g = drawn(j.map);
        const std::vector<uint8_t> closed = wall_mask(g);
        make_word_walls(walls, g.stride(), closed);
        const int32_t top = j.wave_top != 0 ? j.wave_top : first_wave_top(g);
        const std::vector<int32_t> want = distance_route(g, j.ux, j.uy, j.tx, j.ty, top);
        std::vector<int32_t> got{-1};
        const bool found = word_route(g.stride(), closed, walls, scratch, top, g.cell_number(j.ux, j.uy),
                                      g.cell_number(j.tx, j.ty), got);
        EXPECT_TRUE(found || j.may_leave);
        if (!found) {
            EXPECT_EQ(got, std::vector<int32_t>{-1});
            continue;
        }
        EXPECT_EQ(got, want);
        if (j.wave_top == 0 && (j.ux != j.tx || j.uy != j.ty)) {
            EXPECT_EQ(got, wave_route(g, j.ux, j.uy, j.tx, j.ty));
        }
    }
}

TEST(PathWordRoute, RandomMapsAndWallsGiveTheWavesRouteOrLeaveItToTheCellSearch) {
    std::mt19937 rng(23);
    WordRouteScratch scratch;  // one for all, as a worker keeps it
    WordWalls walls;
    int32_t asked = 0, answered = 0, routes = 0;
    for (int32_t map = 0; map < 400; ++map) {
        const int32_t w = std::uniform_int_distribution<int32_t>(1, map % 3 == 0 ? 200 : 40)(rng);
        const int32_t h = std::uniform_int_distribution<int32_t>(1, map % 3 == 1 ? 200 : 40)(rng);
        MapGrid g;
        test::random_walls(g, rng, w, h);
        std::vector<uint8_t> closed = wall_mask(g);
        make_word_walls(walls, g.stride(), closed);
        const int32_t top = map % 5 == 0 ? std::uniform_int_distribution<int32_t>(1, w + h)(rng) : first_wave_top(g);
        for (int32_t k = 0; k < 12; ++k) {
            // Now and then a cell changes between journeys, as buildings go up and down.
            if (k % 4 == 3) {
                const int32_t x = std::uniform_int_distribution<int32_t>(1, w)(rng);
                const int32_t y = std::uniform_int_distribution<int32_t>(1, h)(rng);
                const bool now_blocked = !g.blocked(x, y);
                g.set_blocked(x, y, now_blocked ? 1 : 0);
                closed[static_cast<size_t>(g.cell_number(x, y))] = now_blocked ? 8 : 0;
                word_wall_changed(walls, g.cell_number(x, y), now_blocked);
            }
            const int32_t ux = std::uniform_int_distribution<int32_t>(1, w)(rng);
            const int32_t uy = std::uniform_int_distribution<int32_t>(1, h)(rng);
            const int32_t tx = std::uniform_int_distribution<int32_t>(1, w)(rng);
            const int32_t ty = std::uniform_int_distribution<int32_t>(1, h)(rng);
            std::vector<int32_t> got{-1};
            const bool open_ends = !g.blocked(ux, uy) && !g.blocked(tx, ty);
            const bool found = word_route(g.stride(), closed, walls, scratch, top, g.cell_number(ux, uy),
                                          g.cell_number(tx, ty), got);
            SCOPED_TRACE(testing::Message() << "map " << map << " (" << w << " x " << h << "), from " << ux << ","
                                            << uy << " to " << tx << "," << ty << ", reach " << top);
            if (!open_ends) {
                EXPECT_FALSE(found);
                continue;
            }
            ++asked;
            if (!found) {
                EXPECT_EQ(got, std::vector<int32_t>{-1});
                continue;
            }
            ++answered;
            const std::vector<int32_t> want = distance_route(g, ux, uy, tx, ty, top);
            ASSERT_EQ(got, want);
            routes += !got.empty();
            if (w * h <= 400 && top == first_wave_top(g) && !got.empty() && (ux != tx || uy != ty)) {
                EXPECT_EQ(got, wave_route(g, ux, uy, tx, ty));
            }
        }
    }
    // Most journeys are the word search's own, with and without a route.
    EXPECT_GT(answered * 4, asked * 3);
    EXPECT_GT(routes, 1000);
}


// The cells of journey i's route from its unit's tile.
std::vector<int32_t> walked(const MapGrid& g, int32_t from, const GroupRoutes& routes, size_t i) {
    std::vector<int32_t> cells{from};
    const int32_t delta[4] = {-1, 1, -g.stride(), g.stride()};
    for (size_t k = routes.begin[i]; k < routes.end[i]; ++k) cells.push_back(cells.back() + delta[routes.steps[k]]);
    return cells;
}

// Many units to one target from one search, with its reference at a corner
// of their box, at a random cell (perhaps a wall) or at one of them: every
// route it gives is the one the distances give, and most units get one.
TEST(PathWordRoute, OneSearchForManyUnitsGivesEachTheDistancesRoute) {
    std::mt19937 rng(29);
    WordRouteScratch scratch;
    GroupRoutes routes;  // both kept from map to map, as a worker keeps them
    const std::vector<uint8_t>& given = routes.served;
    WordWalls walls;
    int64_t asked = 0, served = 0;
    for (int32_t map = 0; map < 300; ++map) {
        const int32_t w = std::uniform_int_distribution<int32_t>(2, map % 3 == 0 ? 200 : 50)(rng);
        const int32_t h = std::uniform_int_distribution<int32_t>(2, map % 3 == 1 ? 200 : 50)(rng);
        MapGrid g;
        test::random_walls(g, rng, w, h);
        const std::vector<uint8_t> closed = wall_mask(g);
        make_word_walls(walls, g.stride(), closed);
        const int32_t top = map % 7 == 0 ? std::uniform_int_distribution<int32_t>(1, w + h)(rng) : first_wave_top(g);
        const auto any = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(1, n)(rng); };
        const int32_t tx = any(w), ty = any(h);
        // The units in a corner of the map away from the target, and a few anywhere.
        std::vector<int32_t> froms;
        const int32_t units = any(40);
        int32_t x0 = w, y0 = h, x1 = 1, y1 = 1;
        for (int32_t i = 0; i < units; ++i) {
            int32_t x = any(w), y = any(h);
            if (i % 5 != 4) x = tx * 2 > w ? any((w + 2) / 3) : w - any((w + 2) / 3) + 1;
            if (i % 5 != 4) y = ty * 2 > h ? any((h + 2) / 3) : h - any((h + 2) / 3) + 1;
            froms.push_back(g.cell_number(x, y));
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        const int32_t reference = map % 4 == 0   ? g.cell_number(any(w), any(h))
                                  : map % 4 == 1 ? froms[0]
                                                 : g.cell_number(tx * 2 > x0 + x1 ? x0 : x1, ty * 2 > y0 + y1 ? y0 : y1);
        word_group_routes(g.stride(), closed, walls, scratch, top, reference, g.cell_number(tx, ty), froms,
                          froms.size(), routes);
        ASSERT_EQ(given.size(), froms.size());
        SCOPED_TRACE(testing::Message() << "map " << map << " (" << w << " x " << h << "), to " << tx << "," << ty
                                        << ", reference " << reference % g.stride() << ","
                                        << reference / g.stride() << ", reach " << top);
        for (size_t i = 0; i < froms.size(); ++i) {
            const int32_t ux = froms[i] % g.stride(), uy = froms[i] / g.stride();
            const std::vector<int32_t> want = distance_route(g, ux, uy, tx, ty, top);
            if (g.blocked(ux, uy) || g.blocked(tx, ty) || want.size() < 2) {
                EXPECT_FALSE(given[i]) << "unit " << ux << "," << uy;
                continue;
            }
            ++asked;
            if (!given[i]) continue;
            ++served;
            ASSERT_EQ(walked(g, froms[i], routes, i), want) << "unit " << ux << "," << uy;
        }
    }
    EXPECT_GT(served * 10, asked * 8);
}

// A wall between the units and the target, a unit beside the rectangle of
// the reference and the target, and one met many levels after the others.
TEST(PathWordRoute, OneSearchForManyUnitsRoundAWall) {
    const MapGrid g = drawn({
        "......................",
        "..###############.....",
        "................#.....",
        "..............#.#.....",
        "..............#.#.....",
        "..............#.......",
        "####.#........#.......",
        ".....#........#.......",
        ".....#........#.......",
    });
    const std::vector<uint8_t> closed = wall_mask(g);
    WordWalls walls;
    make_word_walls(walls, g.stride(), closed);
    WordRouteScratch scratch;
    const std::vector<std::pair<int32_t, int32_t>> units = {{1, 9}, {3, 4}, {12, 5}, {16, 4}, {20, 9}, {22, 1}};
    std::vector<int32_t> froms;
    for (const auto& [x, y] : units) froms.push_back(g.cell_number(x, y));
    GroupRoutes routes;
    const std::vector<uint8_t>& given = routes.served;
    word_group_routes(g.stride(), closed, walls, scratch, first_wave_top(g), g.cell_number(22, 9),
                      g.cell_number(8, 3), froms, froms.size(), routes);
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "unit " << units[i].first << "," << units[i].second);
        ASSERT_TRUE(given[i]);
        EXPECT_EQ(walked(g, froms[i], routes, i), wave_route(g, units[i].first, units[i].second, 8, 3));
    }
}

}  // namespace
}  // namespace kw
