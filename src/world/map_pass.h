// The map pass: the first drawing step of every frame.
#pragma once
#include <cstdint>

namespace kw {

struct WorldLayer;

struct MapView {
    int32_t mouse_tile_x = 0;
    int32_t mouse_tile_y = 0;
};

// The map pass's steps; the frame runs them in this order with the objects'
// ordering pass between the marker and the minimap (see draw_map).
// Clears, draws the visible tiles and picks the mouse tile.
void draw_map_tiles(WorldLayer& game);
// The target marker, centred on the cell's centre, with no visibility test of
// its own: drawing clips.
void draw_target_marker(WorldLayer& game, int32_t tile_x, int32_t tile_y);

}  // namespace kw
