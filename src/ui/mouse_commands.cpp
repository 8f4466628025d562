// Placeholder until this part is built.
#include "ui/mouse_commands.h"
#include "frame/game.h"
namespace kw {
void run_mouse_commands(Game&) {}
void draw_cursor(Game&) {}
}  // namespace kw
