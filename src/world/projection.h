// The isometric projection from map cells to screen pixels.
//
// These are asked several times for every object every frame, so they are
// defined here where the callers can inline them; the build never contracts
// float operations, so an inlined call computes exactly what a call would.
#pragma once
#include <cstdint>

#include "base/numbers.h"
#include "world/camera.h"
#include "world/tiles.h"
#include "world/world_layer.h"

namespace kw {

// 1 when (px, py) lies strictly inside the diamond inscribed in the box
// (0, 0)..(width, height).
inline int32_t point_in_diamond(float px, float py, int32_t width, int32_t height) {
    // A box without width has no inside; the edge values below would be
    // infinite or undefined.
    if (width == 0) return 0;
    const float h = static_cast<float>(height);
    const float m = h / static_cast<float>(width);
    const float a = -m * px + h / 2.0f;     // upper-left edge
    const float b = m * px - h / 2.0f;      // upper-right edge
    const float c = m * px + h / 2.0f;      // lower-left edge
    const float d = -m * px + 1.5f * h;     // lower-right edge
    return (py > a && py > b && py < c && py < d) ? 1 : 0;
}

struct TileOrigin {
    int32_t x, y;
};

// Left edge on screen of every cell on the diagonal d = x - y (its box and any
// image drawn on it), from the numbers it reads. The integer parts are formed
// in 64 bits so that no map size or tile size can overflow them; the camera is
// then added in float as everywhere in the view.
inline int32_t cell_screen_x(int32_t half_tile_width, float camera_x, int64_t d) {
    const int64_t across = d * half_tile_width - half_tile_width;
    return round_half_even(static_cast<float>(across) + camera_x);
}

// Top edge on screen of an image `image_height` pixels tall standing on the
// bottom of a cell on the anti-diagonal s = x + y, from the numbers it reads.
// Both are non-decreasing in d and s, which the map pass relies on to find
// its visible range.
inline int32_t image_screen_y(int32_t half_tile_height, int32_t tile_height, float camera_y, int64_t s,
                              int32_t image_height) {
    const int64_t down = s * half_tile_height;
    const float top =
        static_cast<float>(down) + camera_y - static_cast<float>(image_height) + static_cast<float>(tile_height);
    return round_half_even(top);
}

inline int32_t cell_screen_x(const TileSet& tiles, const Camera& camera, int64_t d) {
    return cell_screen_x(tiles.half_tile_width, camera.camera_x, d);
}

inline int32_t image_screen_y(const TileSet& tiles, const Camera& camera, int64_t s, int32_t image_height) {
    return image_screen_y(tiles.half_tile_height, tiles.tile_height, camera.camera_y, s, image_height);
}

// Top edge on screen of cell (x, y)'s box, rounded to whole pixels.
inline int32_t tile_origin_y(const WorldLayer& game, int32_t x, int32_t y) {
    const int64_t down = (static_cast<int64_t>(x) + y) * game.tiles.half_tile_height;
    return round_half_even(static_cast<float>(down) + game.camera.camera_y);
}

// Top-left corner of cell (x, y)'s box on screen, rounded to whole pixels.
inline TileOrigin tile_origin(const WorldLayer& game, int32_t x, int32_t y) {
    return {cell_screen_x(game.tiles, game.camera, static_cast<int64_t>(x) - y), tile_origin_y(game, x, y)};
}

}  // namespace kw
