// Placeholder until this part is built.
#include "ui/build_menu.h"
#include "frame/game.h"
namespace kw {
void draw_build_menu(Game&) {}
}  // namespace kw
