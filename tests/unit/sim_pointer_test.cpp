/*
 * Turns map tiles and object ids into screen points, then feeds those points back as the mouse
 * position and runs real frames to see what the game finds there. The fixture starts a headless
 * game before each test. frame_at sets the mouse, moves the clock on and runs one frame, after
 * which the tests read the tile or the selected object from the game.
 */
#include <gtest/gtest.h>

#include "../apps/sim_pointer.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "objects/object_list.h"
#include "support/test_game.h"

namespace kw {
namespace {

// The default pack after start-up: camera (500, 0), workers 0, 1, 2 on
// (1, 2), (10, 10), (9, 9).
struct SimPointer : ::testing::Test {
    test::HeadlessGame h{KW_DATA_DIR};
    Game& game = h.game;

    void SetUp() override {
        h.backend.mouse = {640, 512, false, false};
        ASSERT_NO_THROW(start_up(game));
    }

    void frame_at(ScreenPoint p, bool left) {
        h.backend.mouse = {p.x, p.y, left, false};
        h.backend.clock += 10;
        run_frame(game);
    }
};

TEST_F(SimPointer, TileCentreIsWhereTheMapPassFindsTheTile) {
    // The points fit 500 + (x - y) * 32 across and (x + y) * 16 + 16 down: tile (8, 3) gives 500 +
    // 160 = 660 and 176 + 16 = 192.
    const struct {
        int32_t x, y, screen_x, screen_y;
    } cases[] = {{5, 5, 500, 176}, {8, 3, 660, 192}, {12, 10, 564, 368}, {32, 15, 1044, 768}};
    for (const auto& c : cases) {
        ScreenPoint p;
        std::string error;
        ASSERT_TRUE(tile_centre_point(game, c.x, c.y, p, error)) << error;
        EXPECT_EQ(p.x, c.screen_x);
        EXPECT_EQ(p.y, c.screen_y);
        frame_at(p, false);
        EXPECT_EQ(game.view.mouse_tile_x, c.x);
        EXPECT_EQ(game.view.mouse_tile_y, c.y);
    }
    // The first four lie off the map. By the sums above, (100, 100) would be at height 3216 and
    // (60, 1) at 2388 across, so they have no point on the screen.
    for (auto [x, y] : {std::pair{0, 5}, {5, 0}, {101, 1}, {1, 101}, {100, 100}, {60, 1}}) {
        ScreenPoint p;
        std::string error;
        EXPECT_FALSE(tile_centre_point(game, x, y, p, error)) << x << "," << y;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(SimPointer, ObjectPointSelectsThatObject) {
    for (int32_t id : {2, 1, 0}) {
        ScreenPoint p;
        std::string error;
        ASSERT_TRUE(object_click_point(game, id, p, error)) << error;
        frame_at(p, true);
        // A frame with the button up completes the click, so the next object starts with a fresh
        // press.
        frame_at(p, false);
        ASSERT_NE(game.commands.selected_object, nullptr);
        EXPECT_EQ(object_id(game.objects, game.commands.selected_object), id);
    }
    ScreenPoint p;
    std::string error;
    EXPECT_FALSE(object_click_point(game, 3, p, error));
    EXPECT_EQ(error, "there is no object 3");
}

// A worker drawn later on the same tile hides the first one completely.
TEST_F(SimPointer, HiddenObjectHasNoPoint) {
    const WorldObject& first = game.objects.tail->object;
    WorldObject& twin = create_object(game, first.Kind);
    set_start_values(game, twin, first.TileX, first.TileY);
    ScreenPoint p;
    std::string error;
    EXPECT_FALSE(object_click_point(game, 2, p, error));
    EXPECT_EQ(error, "no pixel of object 2 can be clicked on the map");
    ASSERT_TRUE(object_click_point(game, 3, p, error)) << error;
    frame_at(p, true);
    EXPECT_EQ(object_id(game.objects, game.commands.selected_object), 3);
}

}  // namespace
}  // namespace kw
