// Placeholder until this part is built.
#include "assets/object_kinds.h"
#include "frame/game.h"
namespace kw {
void load_object_kinds(Game&) {}
}  // namespace kw
