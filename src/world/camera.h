// The camera and edge scrolling.
#pragma once
#include <cstdint>

namespace kw {

struct WorldLayer;

struct Camera {
    float camera_x = 0.0f;
    float camera_y = 0.0f;
};

// Moves the view when the mouse is in an edge zone, or else an arrow key is
// held, and the probe point of that direction stays over the map.
void scroll_camera(WorldLayer& game);
// Whether the mouse at (x, y) lies in an edge zone, where it scrolls the view.
bool in_scroll_zone(int32_t x, int32_t y);

}  // namespace kw
