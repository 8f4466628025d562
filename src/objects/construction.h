// The build rule: rising images, completion, production queues.
#pragma once

namespace kw {

struct ObjectLayer;
struct WorldObject;

void build_rule(ObjectLayer& game, WorldObject& builder);

}  // namespace kw
