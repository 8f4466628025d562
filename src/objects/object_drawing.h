// Drawing, frame advance, click selection and minimap marks of one object.
#pragma once

namespace kw {

struct Game;
struct WorldObject;

void draw_object(Game& game, WorldObject& object);

}  // namespace kw
