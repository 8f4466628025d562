#include <gtest/gtest.h>

#include "frame/game.h"
#include "support/test_game.h"
#include "world/projection.h"

namespace kw {
namespace {

struct DiamondCase {
    float px, py;
    int32_t width, height;
    int32_t inside;
};

TEST(WorldProjection, PointInDiamondIsStrict) {
    const DiamondCase cases[] = {
        {32.0f, 16.0f, 64, 32, 1},   // centre
        {0.0f, 16.0f, 64, 32, 0},    // left corner
        {32.0f, 0.0f, 64, 32, 0},    // top corner
        {64.0f, 16.0f, 64, 32, 0},   // right corner
        {32.0f, 32.0f, 64, 32, 0},   // bottom corner
        {31.9f, 1.0f, 64, 32, 1},
        {1.0f, 1.0f, 64, 32, 0},     // box corner outside the diamond
        // On each of the four edges: outside; just inside: inside.
        {16.0f, 8.0f, 64, 32, 0},
        {16.0f, 8.01f, 64, 32, 1},
        {48.0f, 8.0f, 64, 32, 0},
        {48.0f, 8.01f, 64, 32, 1},
        {16.0f, 24.0f, 64, 32, 0},
        {16.0f, 23.99f, 64, 32, 1},
        {48.0f, 24.0f, 64, 32, 0},
        {48.0f, 23.99f, 64, 32, 1},
        {-1.0f, 16.0f, 64, 32, 0},
        {32.0f, 33.0f, 64, 32, 0},
        // The bounds diamond of a 100 x 100 map: the camera's limit at the top edge.
        {3340.0f, 70.0f, 6400, 3200, 0},
        {3340.0f, 76.0f, 6400, 3200, 1},
        // A box without width has no inside.
        {0.0f, 0.0f, 0, 32, 0},
        {0.0f, 0.0f, 0, 0, 0},
    };
    for (const DiamondCase& c : cases)
        EXPECT_EQ(point_in_diamond(c.px, c.py, c.width, c.height), c.inside)
            << "(" << c.px << ", " << c.py << ") in " << c.width << " x " << c.height;
}

struct OriginCase {
    float camera_x, camera_y;
    int32_t x, y;
    TileOrigin origin;
};

TEST(WorldProjection, TileOriginsAt64By32) {
    test::HeadlessGame hg(".");
    Game& g = hg.game;
    g.tiles.tile_width = 64;
    g.tiles.tile_height = 32;
    g.tiles.half_tile_width = 32;
    g.tiles.half_tile_height = 16;
    const OriginCase cases[] = {
        {500.0f, 0.0f, 1, 1, {468, 32}},
        {500.0f, 0.0f, 2, 1, {500, 48}},
        {500.0f, 0.0f, 1, 2, {436, 48}},
        {500.0f, 0.0f, 100, 100, {468, 3200}},
        // Halves go to the even pixel, the same way on both axes.
        {500.5f, 0.5f, 1, 1, {468, 32}},
        {501.5f, 1.5f, 1, 1, {470, 34}},
        {-0.5f, -0.5f, 2, 1, {0, 48}},
        {-1.5f, -1.5f, 2, 1, {-2, 46}},
    };
    for (const OriginCase& c : cases) {
        g.camera = {c.camera_x, c.camera_y};
        const TileOrigin o = tile_origin(g, c.x, c.y);
        EXPECT_EQ(o.x, c.origin.x) << "cell " << c.x << "," << c.y << " camera " << c.camera_x;
        EXPECT_EQ(o.y, c.origin.y) << "cell " << c.x << "," << c.y << " camera " << c.camera_y;
    }
    // The map's top corner is the top corner of cell (1, 1): origin + half a tile across.
    g.camera = {500.0f, 0.0f};
    EXPECT_EQ(tile_origin(g, 1, 1).x + g.tiles.half_tile_width, 500);
}

TEST(WorldProjection, TallImageStandsOnTheCellsBottom) {
    TileSet tiles;
    tiles.tile_height = 32;
    tiles.half_tile_width = 32;
    tiles.half_tile_height = 16;
    const Camera camera{500.0f, 0.0f};
    EXPECT_EQ(cell_screen_x(tiles, camera, 0), 468);
    EXPECT_EQ(image_screen_y(tiles, camera, 2, 32), 32);
    EXPECT_EQ(image_screen_y(tiles, camera, 2, 64), 0);
    EXPECT_EQ(image_screen_y(tiles, camera, 2, 100), -36);
}

}  // namespace
}  // namespace kw
