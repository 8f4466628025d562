// The route and step rules of the object pass.
#pragma once

namespace kw {

struct ObjectLayer;
struct WorldObject;

// Anim 8..11 becomes 1..4; other values stay.
int walk_to_wait(int anim);
void route_rule(ObjectLayer& game, WorldObject& object);
void step_rule(ObjectLayer& game, WorldObject& object);

}  // namespace kw
