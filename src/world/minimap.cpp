// The minimap's pictures.
#include "world/minimap.h"

#include "base/config.h"
#include "base/numbers.h"
#include "base/colours.h"
#include "platform/platform.h"
#include "world/world_layer.h"

namespace kw {

void create_minimap_sprites(Platform& platform, MinimapSize& minimap) {
    const int32_t w = round_half_even(static_cast<float>(screen_width) / 7.4f);
    const int32_t h = round_half_even(static_cast<float>(screen_height) / 9.24f);
    platform.create_sprite(minimap_view, w, h);
    platform.create_sprite(minimap_image, w, h);
    minimap.minimap_height = platform.sprite_height(minimap_view);
    minimap.minimap_width = platform.sprite_width(minimap_view);
    minimap.minimap_half_width = minimap.minimap_width >> 1;
}

void draw_view_rectangle(WorldLayer& game) {
    const TileSet& tiles = game.tiles;
    // Without tile geometry there is no mapping from screen to minimap.
    if (tiles.tile_width <= 0 || tiles.tile_height <= 0) return;
    const MapExtent& extent = game.extent;
    const float tw = static_cast<float>(tiles.tile_width);
    const float th = static_cast<float>(tiles.tile_height);
    const int32_t left = round_half_even(static_cast<float>(game.minimap.minimap_half_width) -
                                         game.camera.camera_x / tw * extent.minimap_cell_width);
    const int32_t top = round_half_even(-game.camera.camera_y / th * extent.minimap_cell_height);
    // Whole tiles across and down the screen.
    const int32_t width = round_half_even(static_cast<float>(screen_width / tiles.tile_width) * extent.minimap_cell_width);
    const int32_t height =
        round_half_even(static_cast<float>(screen_height / tiles.tile_height) * extent.minimap_cell_height);
    Platform& platform = game.platform;
    platform.set_drawing_mode(DrawingMode::outline);
    platform.draw_box(left, top, width, height, colour_black);
}


}  // namespace kw
