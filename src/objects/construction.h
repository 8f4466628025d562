// The build rule: rising images, completion, production queues.
#pragma once

namespace kw {

struct Game;
struct WorldObject;

void build_rule(Game& game, WorldObject& builder);

}  // namespace kw
