// The command state: the selected object, the command mode and the target
// the marker shows.
#pragma once
#include <cstdint>

namespace kw {

struct WorldObject;

struct CommandState {
    WorldObject* selected_object = nullptr;
    int32_t command_mode = 1;         // 1 order mode, 0 placement mode
    int32_t chosen_build_kind = -1;   // kind index or -1
    int32_t target_tile_x = 0;
    int32_t target_tile_y = 0;
    int32_t selected_path_status = 0;
};

}  // namespace kw
