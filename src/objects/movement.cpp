// Placeholder until this part is built.
#include "objects/movement.h"
#include "frame/game.h"
namespace kw {
int walk_to_wait(int anim) { return anim; }
void route_rule(Game&, WorldObject&) {}
void step_rule(Game&, WorldObject&) {}
}  // namespace kw
