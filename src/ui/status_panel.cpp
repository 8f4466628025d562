// Placeholder until this part is built.
#include "ui/status_panel.h"
#include "frame/game.h"
namespace kw {
void draw_status_panel(Game&) {}
std::string status_line_text(const Game&) { return {}; }
}  // namespace kw
