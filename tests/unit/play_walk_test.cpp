// A worker of the default pack walks across the start map around trees and
// houses, driven only through the mouse and the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "objects/object_list.h"
#include "../apps/sim_pointer.h"
#include "support/test_game.h"
#include "support/walk_distances.h"

namespace kw {
namespace {

struct PlayWalk : ::testing::Test {
    test::HeadlessGame h{KW_DATA_DIR};
    Game& game = h.game;

    void SetUp() override {
        h.backend.clock = 1000;
        // Away from every scrolling edge, so the camera stays at its start.
        h.backend.mouse = {640, 512, false, false};
        ASSERT_NO_THROW(start_up(game));
    }

    void frames(int n, uint32_t ms = 10) {
        for (int i = 0; i < n; ++i) {
            h.backend.clock += ms;
            run_frame(game);
        }
    }

    void right_click(int32_t sx, int32_t sy) {
        h.backend.mouse = {sx, sy, false, true};
        frames(1);
        h.backend.mouse.right = false;
        frames(1);
    }
};

TEST_F(PlayWalk, WorkerTakesAShortestPathAroundObstaclesInTieOrder) {
    WorldObject* worker = game.commands.selected_object;
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->TileX, 1);
    ASSERT_EQ(worker->TileY, 2);
    ASSERT_EQ(game.camera.camera_x, 500.0f);
    ASSERT_EQ(game.camera.camera_y, 0.0f);

    // (32, 15) lies behind the trees of the start map: the shortest walk is
    // longer than the straight grid distance, so the worker has to go round.
    const int32_t tx = 32, ty = 15;
    const test::WalkDistances dist = test::walk_distances(game.map_grid, tx, ty);
    const int32_t shortest = dist.at(1, 2);
    ASSERT_GT(shortest, 0);
    ASSERT_GT(shortest, std::abs(tx - 1) + std::abs(ty - 2)) << "the fixture needs a detour";

    ScreenPoint centre;
    std::string error;
    ASSERT_TRUE(tile_centre_point(game, tx, ty, centre, error)) << error;
    right_click(centre.x, centre.y);
    ASSERT_EQ(worker->TargetX, tx);
    ASSERT_EQ(worker->TargetY, ty);
    // The pointer rests on the panel strip, out of every scrolling zone.
    h.backend.mouse = {1200, 512, false, false};

    std::vector<std::pair<int32_t, int32_t>> tiles{{1, 2}};
    // A step is about 400 ms at 0.09 px/ms; give it twice the time it needs.
    for (int f = 0; f < shortest * 40 && !(worker->TileX == tx && worker->TileY == ty && worker->State == 0); ++f) {
        frames(1, 20);
        if (worker->TileX != tiles.back().first || worker->TileY != tiles.back().second)
            tiles.emplace_back(worker->TileX, worker->TileY);
    }

    EXPECT_EQ(worker->TileX, tx);
    EXPECT_EQ(worker->TileY, ty);
    EXPECT_EQ(worker->State, 0);
    EXPECT_EQ(worker->Stepping, 0);
    EXPECT_GE(worker->Anim, 1);
    EXPECT_LE(worker->Anim, 4);
    EXPECT_EQ(game.commands.selected_path_status, path_arrived);
    EXPECT_EQ(static_cast<int32_t>(tiles.size()) - 1, shortest);

    for (size_t i = 0; i + 1 < tiles.size(); ++i) {
        auto [x, y] = tiles[i];
        const std::pair<int32_t, int32_t> order[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        std::pair<int32_t, int32_t> expected{0, 0};
        int32_t best = -1;
        for (auto [nx, ny] : order) {
            if (!game.map_grid.in_map(nx, ny)) continue;
            const int32_t d = dist.at(nx, ny);
            if (d >= 0 && (best < 0 || d < best)) {
                best = d;
                expected = {nx, ny};
            }
        }
        ASSERT_EQ(tiles[i + 1], expected) << "step " << i << " from (" << x << ", " << y << ")";
    }
}

TEST_F(PlayWalk, WorkerSentOntoATreeStaysAndDropsTheTarget) {
    WorldObject* worker = game.commands.selected_object;
    ASSERT_NE(worker, nullptr);
    // A tree tile of the start map: the target itself is blocked.
    int32_t tx = 0;
    ScreenPoint centre;
    std::string error;
    for (int32_t y = 3; y <= 20 && tx == 0; ++y)
        for (int32_t x = 3; x <= 20 && tx == 0; ++x)
            if (game.map_grid.at(x, y, layer_blocked) != 0 && tile_centre_point(game, x, y, centre, error) &&
                centre.x < 1100)
                tx = x;
    ASSERT_NE(tx, 0);
    right_click(centre.x, centre.y);
    EXPECT_EQ(worker->TileX, 1);
    EXPECT_EQ(worker->TileY, 2);
    EXPECT_EQ(worker->TargetX, 1);
    EXPECT_EQ(worker->TargetY, 2);
    EXPECT_EQ(worker->State, 0);
    EXPECT_EQ(game.commands.selected_path_status, 0);
    EXPECT_EQ(game.commands.target_tile_x, 1);
    EXPECT_EQ(game.commands.target_tile_y, 2);
}

}  // namespace
}  // namespace kw
