// Placeholder until this part is built.
#include "objects/ordering.h"
#include "frame/game.h"
namespace kw {
int32_t depth_term(const TileSet&, int32_t) { return 0; }
int32_t depth_key(const TileSet&, const WorldObject&) { return 0; }
int32_t depth_key(const Game&, const WorldObject&) { return 0; }
void swap_objects(ObjectNode*, ObjectNode*) {}
void sort_objects(Game&) {}
void sort_objects(ObjectList&, const TileSet&) {}
}  // namespace kw
