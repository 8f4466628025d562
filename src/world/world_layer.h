// The world layer's state: the platform, the frame clock, the tiles, the map
// grid with its extent on screen and on the minimap, the camera and the mouse
// tile. World functions take this record; the layers above extend it.
#pragma once
#include <cstdint>

#include "world/minimap.h"
#include "platform/platform.h"
#include "world/camera.h"
#include "world/map_file.h"
#include "world/map_pass.h"
#include "world/tiles.h"

namespace kw {

// Measured by the frame loop at the start of every frame.
struct FrameClock {
    int32_t last_frame_clock = 0;
    int32_t frame_time = 0;
    int64_t frames_run = 0;
};

struct WorldLayer {
    explicit WorldLayer(Platform& p) : platform(p) {}
    WorldLayer(const WorldLayer&) = delete;
    WorldLayer& operator=(const WorldLayer&) = delete;

    Platform& platform;
    FrameClock clock;
    TileSet tiles;
    MapGrid map_grid;
    MapExtent extent;
    MinimapSize minimap;
    Camera camera;
    MapView view;
    MapPicture map_picture;
};

}  // namespace kw
