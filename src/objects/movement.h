// The route and step rules of the object pass.
#pragma once

namespace kw {

struct ObjectLayer;
struct WorldObject;

// Anim 8..11 becomes 1..4; other values stay.
int walk_to_wait(int anim);
void route_rule(ObjectLayer& game, WorldObject& object);
void step_rule(ObjectLayer& game, WorldObject& object);

// The step rule but for what it tells others: it moves the object, hands
// the step over and makes the arrival, touching nothing but the object, so
// that the steps of many objects can be made side by side. What is left to
// the caller is what the end says: on an arrival the selected object's path
// status, and where a build order waits, start_building_on_arrival.
enum class StepEnd { under_way, arrived, arrived_to_build };
StepEnd step_ahead(const ObjectLayer& game, WorldObject& object);
// Building begins at once on arrival: State 2, BuildStart the clock now.
void start_building_on_arrival(ObjectLayer& game, WorldObject& object);

}  // namespace kw
