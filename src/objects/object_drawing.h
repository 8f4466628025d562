// Drawing, frame advance, click selection and minimap marks of one object.
#pragma once
#include <cstdint>

#include "world/minimap.h"

namespace kw {

struct AnimEntry;
struct ObjectLayer;
struct ObjectType;
struct WorldObject;

void draw_object(ObjectLayer& game, WorldObject& object);
// What drawing the object takes from the object as it stands and from the
// view alone (neither changes while the object pass runs): its kind, its
// current animation, the sprite's place and the minimap mark's box. Made
// ahead for many objects side by side, then drawn in list order.
struct DrawingAhead {
    const ObjectType* kind = nullptr;  // null: Kind is no kind
    const AnimEntry* anim = nullptr;   // null: Anim is outside the kind's table
    int32_t x = 0, y = 0;              // the sprite's top-left
    bool marked = false;               // false: the mark's place is off the minimap
    MinimapMark mark;
};
// mark_size: minimap_mark_size of the game's extent.
DrawingAhead drawing_ahead(const ObjectLayer& game, const WorldObject& object, MinimapMarkSize mark_size);
// draw_object with what was made ahead for the object since it last changed.
void draw_object(ObjectLayer& game, WorldObject& object, const DrawingAhead& ahead);
// After the last object of a pass: the visible screen area outlined on the
// minimap view, on top of every mark. It is the same for every object of a
// frame, so drawing it once here leaves what drawing it after each mark
// would.
void finish_object_drawing(ObjectLayer& game);

// Where a frame of the object's current animation is drawn: its sprite slot
// and the box it fills on screen. shown is false when the object has no
// picture (an unknown kind, or an animation without frames).
struct ObjectPicture {
    bool shown = false;
    int32_t slot = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};
ObjectPicture object_picture(const ObjectLayer& game, const WorldObject& object, int32_t frame);
// Whether a left click at (mx, my) hits the picture: strictly inside its box,
// on a pixel of the sprite that is not the key colour.
bool picture_covers(const ObjectLayer& game, const ObjectPicture& picture, int64_t mx, int64_t my);

}  // namespace kw
