// Placeholder until this part is built.
#include "world/map_pass.h"
#include "frame/game.h"
namespace kw {
void draw_map(Game&) {}
}  // namespace kw
