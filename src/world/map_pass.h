// The map pass: the first drawing step of every frame.
#pragma once
#include <cstdint>

namespace kw {

struct Game;

struct MapView {
    int32_t mouse_tile_x = 0;
    int32_t mouse_tile_y = 0;
};

// Clears, draws the visible tiles, picks the tile under the mouse, draws the
// target marker, orders the objects and refreshes the minimap view.
void draw_map(Game& game);
// Its first two steps: clears, draws the visible tiles and picks the mouse tile.
void draw_map_tiles(Game& game);

}  // namespace kw
