// The whole engine state: one aggregate of plain per-subsystem records,
// created once at start-up and passed by reference to the free functions.
#pragma once
#include <cstdint>

#include "assets/object_kinds.h"
#include "assets/sprites.h"
#include "objects/object_list.h"
#include "path/wave.h"
#include "platform/platform.h"
#include "ui/build_menu.h"
#include "ui/mouse_commands.h"
#include "ui/status_panel.h"
#include "world/camera.h"
#include "world/map_file.h"
#include "world/map_pass.h"
#include "world/tiles.h"

namespace kw {

struct FrameClock {
    int32_t last_frame_clock = 0;
    int32_t frame_time = 0;
    int64_t frames_run = 0;
};

struct TimerState {
    uint32_t timer_period = 0;
};

struct Game {
    explicit Game(Platform& p) : platform(p) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Platform& platform;
    FrameClock clock;
    TimerState timer;
    TileSet tiles;
    MapGrid map_grid;
    MapExtent extent;
    KindList kinds;
    MinimapSize minimap;
    ObjectList objects;
    Camera camera;
    MapView view;
    PathSearch path;
    CommandState commands;
    MenuState menu;
    PanelState panel;
};

}  // namespace kw
