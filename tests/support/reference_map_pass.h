// The map pass's tiles drawn the plain way: every cell of the grid in row
// order, each with its own visibility test. The oracle for the map pass,
// which visits only the cells that can reach the screen.
#pragma once
#include <cstdint>

#include "base/colours.h"
#include "base/config.h"
#include "base/numbers.h"
#include "frame/game.h"

namespace kw::test {

// Clears the back buffer, draws the visible tiles and picks the mouse tile.
inline void reference_draw_map_tiles(Game& game) {
    Platform& p = game.platform;
    const TileSet& t = game.tiles;
    p.clear_screen(colour_black);
    for (int32_t y = 1; y <= game.map_grid.height; ++y) {
        for (int32_t x = 1; x <= game.map_grid.width; ++x) {
            const TileType& k = t.tile_types[static_cast<size_t>(tile_kind_of(game.map_grid.at(x, y, layer_tile)))];
            const int32_t sx = round_half_even(static_cast<float>((x - y) * t.half_tile_width - t.half_tile_width) +
                                               game.camera.camera_x);
            const int32_t sy =
                round_half_even(static_cast<float>((x + y) * t.half_tile_height) + game.camera.camera_y -
                                static_cast<float>(k.height) + static_cast<float>(t.tile_height));
            if (!(sx > -k.width && sx < screen_width && sy > -k.height && sy < screen_height)) continue;
            p.draw_sprite_keyed(k.sprite, sx, sy);
            const int32_t mx = p.mouse_x();
            const int32_t my = p.mouse_y();
            if (sx <= mx && mx < sx + k.width && sy <= my && my < sy + k.height) {
                p.begin_drawing(k.sprite);
                const int32_t colour = p.read_pixel(mx - sx, my - sy);
                p.end_drawing();
                if (colour != colour_key) {
                    game.view.mouse_tile_x = x;
                    game.view.mouse_tile_y = y;
                }
            }
        }
    }
}

}  // namespace kw::test
