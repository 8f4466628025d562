// Drawing, frame advance, click selection and minimap marks of one object.
#pragma once

namespace kw {

struct ObjectLayer;
struct WorldObject;

void draw_object(ObjectLayer& game, WorldObject& object);

}  // namespace kw
