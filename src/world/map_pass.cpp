#include "world/map_pass.h"

#include "frame/config.h"
#include "frame/game.h"
#include "frame/numbers.h"
#include "objects/ordering.h"
#include "world/projection.h"

namespace kw {

namespace {

// Draws the cell's image when its box overlaps the screen, and takes the cell
// as the mouse tile when that image has an opaque pixel under the mouse.
void draw_cell(Game& game, int32_t x, int32_t y) {
    Platform& p = game.platform;
    const TileType& k = game.tiles.tile_types[static_cast<size_t>(tile_kind_of(game.map_grid.at(x, y, layer_tile)))];
    const int32_t sx = cell_screen_x(game.tiles, game.camera, static_cast<int64_t>(x) - y);
    const int32_t sy = image_screen_y(game.tiles, game.camera, static_cast<int64_t>(x) + y, k.height);
    if (!(sx > -k.width && sx < screen_width && sy > -k.height && sy < screen_height)) return;

    p.draw_sprite_keyed(k.sprite, sx, sy);

    const int64_t mx = p.mouse_x();
    const int64_t my = p.mouse_y();
    if (sx <= mx && mx < static_cast<int64_t>(sx) + k.width && sy <= my && my < static_cast<int64_t>(sy) + k.height) {
        p.begin_drawing(k.sprite);
        const int32_t colour = p.read_pixel(static_cast<int32_t>(mx - sx), static_cast<int32_t>(my - sy));
        p.end_drawing();
        if (colour != colour_key) {
            game.view.mouse_tile_x = x;
            game.view.mouse_tile_y = y;
        }
    }
}


// The marker is centred on the target cell's centre, with no visibility test
// of its own: drawing clips.
void draw_target_marker(Game& game) {
    Platform& p = game.platform;
    const TileSet& t = game.tiles;
    const int64_t tx = game.commands.target_tile_x;
    const int64_t ty = game.commands.target_tile_y;
    const float w = static_cast<float>(p.sprite_width(marker_sprite));
    const float h = static_cast<float>(p.sprite_height(marker_sprite));
    const float across = static_cast<float>((tx - ty) * t.half_tile_width);
    const float down = static_cast<float>((tx + ty) * t.half_tile_height + t.half_tile_height);
    p.draw_sprite_keyed(marker_sprite, round_half_even(across + game.camera.camera_x - w / 2.0f),
                        round_half_even(down + game.camera.camera_y - h / 2.0f));
}

}  // namespace

void draw_map_tiles(Game& game) {
    game.platform.clear_screen(colour_black);
    const MapGrid& grid = game.map_grid;
    for (int32_t y = 1; y <= grid.height; ++y)
        for (int32_t x = 1; x <= grid.width; ++x) draw_cell(game, x, y);
}

void draw_map(Game& game) {
    draw_map_tiles(game);
    draw_target_marker(game);
    sort_objects(game);
    // The overlays of this frame are drawn on a fresh copy of the minimap.
    game.platform.copy_sprite(minimap_image, minimap_view);
}

}  // namespace kw
