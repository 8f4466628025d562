// The camera and edge scrolling.
#pragma once

namespace kw {

struct WorldLayer;

struct Camera {
    float camera_x = 0.0f;
    float camera_y = 0.0f;
};

// Moves the view when the mouse is in an edge zone and the probe point of
// that direction stays over the map.
void scroll_camera(WorldLayer& game);

}  // namespace kw
