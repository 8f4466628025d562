#include "world/projection.h"

#include "base/numbers.h"
#include "world/world_layer.h"

namespace kw {

int32_t point_in_diamond(float px, float py, int32_t width, int32_t height) {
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

// The integer parts are formed in 64 bits so that no map size or tile size
// can overflow them; the camera is then added in float as everywhere in the
// view.
int32_t cell_screen_x(int32_t half_tile_width, float camera_x, int64_t d) {
    const int64_t across = d * half_tile_width - half_tile_width;
    return round_half_even(static_cast<float>(across) + camera_x);
}

int32_t image_screen_y(int32_t half_tile_height, int32_t tile_height, float camera_y, int64_t s,
                       int32_t image_height) {
    const int64_t down = s * half_tile_height;
    const float top =
        static_cast<float>(down) + camera_y - static_cast<float>(image_height) + static_cast<float>(tile_height);
    return round_half_even(top);
}

int32_t cell_screen_x(const TileSet& tiles, const Camera& camera, int64_t d) {
    return cell_screen_x(tiles.half_tile_width, camera.camera_x, d);
}

int32_t image_screen_y(const TileSet& tiles, const Camera& camera, int64_t s, int32_t image_height) {
    return image_screen_y(tiles.half_tile_height, tiles.tile_height, camera.camera_y, s, image_height);
}

TileOrigin tile_origin(const WorldLayer& game, int32_t x, int32_t y) {
    const int64_t down = (static_cast<int64_t>(x) + y) * game.tiles.half_tile_height;
    return {cell_screen_x(game.tiles, game.camera, static_cast<int64_t>(x) - y),
            round_half_even(static_cast<float>(down) + game.camera.camera_y)};
}

}  // namespace kw
