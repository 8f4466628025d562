// Selection and command state, the command step and the cursor.
#pragma once
#include <cstdint>

namespace kw {

struct Game;
struct WorldObject;

struct CommandState {
    WorldObject* selected_object = nullptr;
    int32_t command_mode = 1;         // 1 order mode, 0 placement mode
    int32_t chosen_build_kind = -1;   // kind index or -1
    int32_t target_tile_x = 0;
    int32_t target_tile_y = 0;
    int32_t selected_path_status = 0;
};

void run_mouse_commands(Game& game);
void draw_cursor(Game& game);
// The right-hand strip of the screen belongs to the panel and the build menu.
bool mouse_over_map(int32_t mouse_x);

}  // namespace kw
