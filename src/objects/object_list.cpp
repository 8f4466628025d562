// Placeholder until this part is built.
#include "objects/object_list.h"
#include "frame/game.h"
namespace kw {
WorldObject& create_object(Game& game, int32_t kind) { game.objects.store.emplace_back(); auto& n = game.objects.store.back(); n.object.Kind = kind; return n.object; }
void create_start_objects(Game&) {}
int32_t object_id(const ObjectList&, const WorldObject*) { return 0; }
bool is_mobile(const Game&, const WorldObject&) { return false; }
void object_pass(Game&) {}
}  // namespace kw
