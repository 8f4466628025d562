// The isometric projection from map cells to screen pixels.
#pragma once
#include <cstdint>

namespace kw {

struct Game;

// 1 when (px, py) lies strictly inside the diamond inscribed in the box
// (0, 0)..(width, height).
int32_t point_in_diamond(float px, float py, int32_t width, int32_t height);

struct TileOrigin {
    int32_t x, y;
};
// Top-left corner of cell (x, y)'s box on screen, rounded to whole pixels.
TileOrigin tile_origin(const Game& game, int32_t x, int32_t y);

}  // namespace kw
