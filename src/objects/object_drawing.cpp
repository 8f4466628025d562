// Placeholder until this part is built.
#include "objects/object_drawing.h"
#include "frame/game.h"
namespace kw {
void draw_object(Game&, WorldObject&) {}
}  // namespace kw
