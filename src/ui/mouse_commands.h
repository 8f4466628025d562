// Selection and command state, the command step and the cursor.
#pragma once
#include <cstdint>

namespace kw {

struct UiLayer;

// A box being drawn with Ctrl and the left button, from where the button
// went down; the units whose foot point it holds at release become a group.
struct GroupBoxState {
    bool drawing = false;
    int32_t from_x = 0, from_y = 0;
    bool left_was_down = false;
};

void run_mouse_commands(UiLayer& game);
void draw_cursor(UiLayer& game);
// The right-hand strip of the screen belongs to the panel and the build menu.
bool mouse_over_map(int32_t mouse_x);

}  // namespace kw
