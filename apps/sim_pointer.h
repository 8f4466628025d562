// Where the runner's mouse_tile and mouse_object commands put the pointer.
#pragma once
#include <cstdint>
#include <string>

#include "frame/game.h"

namespace kw {

struct ScreenPoint {
    int32_t x = 0, y = 0;
};

// The centre of tile (x, y) on screen with the current camera; false with a
// reason when the tile is not on the map or its centre is off the screen.
bool tile_centre_point(const Game& game, int32_t x, int32_t y, ScreenPoint& point, std::string& error);

// A pixel where a left click selects object `id` (its creation index), as
// the object pass would test it: on the object's picture and on no picture of
// an object drawn after it, over the map and outside the scrolling edge zones.
// Pixels that every frame of its current animation covers come first, so the
// click holds while the animation runs on; of those the one nearest their
// middle. False with a reason when there is no such pixel.
bool object_click_point(const Game& game, int32_t id, ScreenPoint& point, std::string& error);

}  // namespace kw
