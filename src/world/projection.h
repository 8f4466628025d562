// The isometric projection from map cells to screen pixels.
#pragma once
#include <cstdint>

namespace kw {

struct WorldLayer;
struct TileSet;
struct Camera;

// 1 when (px, py) lies strictly inside the diamond inscribed in the box
// (0, 0)..(width, height).
int32_t point_in_diamond(float px, float py, int32_t width, int32_t height);

struct TileOrigin {
    int32_t x, y;
};
// Top-left corner of cell (x, y)'s box on screen, rounded to whole pixels.
TileOrigin tile_origin(const WorldLayer& game, int32_t x, int32_t y);

// Left edge on screen of every cell on the diagonal d = x - y (its box and any
// image drawn on it).
int32_t cell_screen_x(const TileSet& tiles, const Camera& camera, int64_t d);
// Top edge on screen of an image `image_height` pixels tall standing on the
// bottom of a cell on the anti-diagonal s = x + y. Both are non-decreasing in
// d and s, which the map pass relies on to find its visible range.
int32_t image_screen_y(const TileSet& tiles, const Camera& camera, int64_t s, int32_t image_height);
// The same from the numbers they read.
int32_t cell_screen_x(int32_t half_tile_width, float camera_x, int64_t d);
int32_t image_screen_y(int32_t half_tile_height, int32_t tile_height, float camera_y, int64_t s,
                       int32_t image_height);

}  // namespace kw
