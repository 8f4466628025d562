#include <gtest/gtest.h>

#include <initializer_list>

#include "base/keys.h"
#include "frame/game.h"
#include "support/test_game.h"
#include "world/camera.h"

namespace kw {
namespace {

// A 100 x 100 map of 64 x 32 tiles (P = Q = 3200) seen from the start camera.
struct CameraGame : test::HeadlessGame {
    CameraGame() : HeadlessGame(".") {
        platform.open_screen(1280, 1024, 32, "t");
        game.tiles.tile_aspect = 0.5f;
        game.extent.map_pixel_half_width = 3200;
        game.extent.map_pixel_height = 3200;
        game.camera = {500.0f, 0.0f};
        game.clock.frame_time = 20;
    }
    void hold_mouse(int32_t x, int32_t y) {
        backend.mouse.x = x;
        backend.mouse.y = y;
        platform.poll_mouse();
    }
    void hold_keys(std::initializer_list<int32_t> codes) {
        backend.keys.down = {};
        for (int32_t c : codes) backend.keys.down[static_cast<size_t>(c)] = true;
        platform.poll_keyboard();
    }
    void scroll(int frames) {
        for (int i = 0; i < frames; ++i) scroll_camera(game);
    }
};

struct ZoneCase {
    int32_t mx, my;
    float dx, dy;  // camera change after one 20 ms frame
};

TEST(WorldCamera, ZonesAndStepsOfOneFrame) {
    const ZoneCase cases[] = {
        // zone borders across and down
        {49, 512, 6.0f, 0.0f},  {50, 512, 0.0f, 0.0f},  {1230, 512, 0.0f, 0.0f}, {1231, 512, -6.0f, 0.0f},
        {640, 49, 0.0f, 6.0f},  {640, 50, 0.0f, 0.0f},  {640, 974, 0.0f, 0.0f},  {640, 975, 0.0f, -6.0f},
        // corners are diagonals along the diamonds' slope
        {10, 10, 6.0f, 3.0f},   {10, 1000, 6.0f, -3.0f}, {1270, 10, -6.0f, 3.0f}, {1270, 1000, -6.0f, -3.0f},
        // the corner regions reach to the zone borders
        {0, 49, 6.0f, 3.0f},
        {640, 512, 0.0f, 0.0f},
    };
    for (const ZoneCase& c : cases) {
        CameraGame cg;
        cg.hold_mouse(c.mx, c.my);
        cg.scroll(1);
        EXPECT_EQ(cg.game.camera.camera_x, 500.0f + c.dx) << "mouse " << c.mx << "," << c.my;
        EXPECT_EQ(cg.game.camera.camera_y, 0.0f + c.dy) << "mouse " << c.mx << "," << c.my;
    }
}

// Each arrow key, alone or with a second across it, moves the view as the
// edge or corner of its direction does, and stops where that edge stops.
TEST(WorldCamera, ArrowKeysScrollAsTheEdgesDo) {
    struct KeyCase {
        std::initializer_list<int32_t> keys;
        int32_t mx, my;  // the mouse position that scrolls the same way
    };
    const KeyCase cases[] = {
        {{key_arrow_left}, 10, 512},  {{key_arrow_right}, 1270, 512},
        {{key_arrow_up}, 640, 10},    {{key_arrow_down}, 640, 1000},
        {{key_arrow_left, key_arrow_up}, 10, 10}, {{key_arrow_right, key_arrow_down}, 1270, 1000},
        {{key_arrow_left, key_arrow_right}, 640, 512},  // opposite keys cancel
    };
    for (const KeyCase& c : cases) {
        for (int frames : {1, 200}) {
            CameraGame by_keys, by_mouse;
            by_keys.hold_mouse(640, 512);
            by_keys.hold_keys(c.keys);
            by_keys.scroll(frames);
            by_mouse.hold_mouse(c.mx, c.my);
            by_mouse.scroll(frames);
            EXPECT_EQ(by_keys.game.camera.camera_x, by_mouse.game.camera.camera_x) << c.mx << "," << c.my << " " << frames;
            EXPECT_EQ(by_keys.game.camera.camera_y, by_mouse.game.camera.camera_y) << c.mx << "," << c.my << " " << frames;
        }
    }
    // The edge decides while the mouse is in its zone: the keys add nothing.
    CameraGame both;
    both.hold_mouse(10, 512);
    both.hold_keys({key_arrow_up});
    both.scroll(1);
    EXPECT_EQ(both.game.camera.camera_x, 506.0f);
    EXPECT_EQ(both.game.camera.camera_y, 0.0f);
}

TEST(WorldCamera, TopEdgeStopsAt180) {
    CameraGame cg;
    cg.hold_mouse(640, 10);
    cg.scroll(29);
    EXPECT_EQ(cg.game.camera.camera_y, 174.0f);
    cg.scroll(1);
    EXPECT_EQ(cg.game.camera.camera_y, 180.0f);
    // 186 would put the probe (640, 256) on the bounds' upper-right edge.
    cg.scroll(20);
    EXPECT_EQ(cg.game.camera.camera_y, 180.0f);
    EXPECT_EQ(cg.game.camera.camera_x, 500.0f);
}

TEST(WorldCamera, LeftEdgeStopsAt1148) {
    CameraGame cg;
    cg.hold_mouse(10, 512);
    cg.scroll(107);
    EXPECT_EQ(cg.game.camera.camera_x, 1142.0f);
    cg.scroll(1);
    EXPECT_EQ(cg.game.camera.camera_x, 1148.0f);
    cg.scroll(10);
    EXPECT_EQ(cg.game.camera.camera_x, 1148.0f);
    EXPECT_EQ(cg.game.camera.camera_y, 0.0f);
}

TEST(WorldCamera, LongFrameMovesAllOrNothing) {
    CameraGame cg;
    cg.game.clock.frame_time = 1000;
    cg.hold_mouse(10, 512);
    cg.scroll(1);
    EXPECT_EQ(cg.game.camera.camera_x, 800.0f);
    cg.scroll(1);  // 1100 is still on the map
    EXPECT_EQ(cg.game.camera.camera_x, 1100.0f);
    cg.scroll(1);  // 1400 is not: no partial move up to the border
    EXPECT_EQ(cg.game.camera.camera_x, 1100.0f);
}

TEST(WorldCamera, BlockedDiagonalMovesInNeitherDirection) {
    // At the top limit a straight move left is still allowed, but the
    // diagonal's probe (128, 256) leaves the bounds: the camera stays.
    CameraGame cg;
    cg.game.camera = {500.0f, 180.0f};
    cg.hold_mouse(10, 10);
    cg.scroll(1);
    EXPECT_EQ(cg.game.camera.camera_x, 500.0f);
    EXPECT_EQ(cg.game.camera.camera_y, 180.0f);
    cg.hold_mouse(10, 512);
    cg.scroll(1);
    EXPECT_EQ(cg.game.camera.camera_x, 506.0f);
}

TEST(WorldCamera, MiddleNeverMoves) {
    for (int32_t t : {1, 20, 5000, 2147483647}) {
        CameraGame cg;
        cg.game.clock.frame_time = t;
        cg.hold_mouse(640, 512);
        cg.scroll(3);
        EXPECT_EQ(cg.game.camera.camera_x, 500.0f) << t;
        EXPECT_EQ(cg.game.camera.camera_y, 0.0f) << t;
    }
}

TEST(WorldCamera, EmptyMapNeverMoves) {
    CameraGame cg;
    cg.game.extent = {};
    for (auto [x, y] : {std::pair{10, 512}, {1270, 512}, {640, 10}, {640, 1000}, {10, 10}}) {
        cg.hold_mouse(x, y);
        cg.scroll(1);
        EXPECT_EQ(cg.game.camera.camera_x, 500.0f);
        EXPECT_EQ(cg.game.camera.camera_y, 0.0f);
    }
}

}  // namespace
}  // namespace kw
