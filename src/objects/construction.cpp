// Placeholder until this part is built.
#include "objects/construction.h"
#include "frame/game.h"
namespace kw {
void build_rule(Game&, WorldObject&) {}
}  // namespace kw
