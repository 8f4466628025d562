// Selection and command state, the command step and the cursor.
#pragma once
#include <cstdint>

namespace kw {

struct UiLayer;

void run_mouse_commands(UiLayer& game);
void draw_cursor(UiLayer& game);
// The right-hand strip of the screen belongs to the panel and the build menu.
bool mouse_over_map(int32_t mouse_x);

}  // namespace kw
