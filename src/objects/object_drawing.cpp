// Drawing one object in the object pass: the selection ellipse, the
// animation frame, the sprite, picking by click and the minimap marks.
//
// Picking happens while drawing: the list runs back to front, so of two
// objects under the mouse the one drawn later, in front, is tested last and
// wins. An object whose current animation has no frames (last_frame -1, or an
// animation number outside the kind's table) shows nothing and so cannot be
// clicked; its minimap mark is still put down.
#include "objects/object_drawing.h"
#include "objects/groups.h"

#include <cstdint>

#include "base/colours.h"
#include "base/config.h"
#include "base/keys.h"
#include "base/numbers.h"
#include "objects/object_layer.h"
#include "objects/object_list.h"
#include "world/minimap.h"
#include "world/projection.h"

namespace kw {

constexpr int32_t group_ring_colour = 0x008000;  // a darker green than the selected ring
namespace {

struct SpritePlace {
    int32_t x, y;
};

// The sprite's top-left so that the middle of its bottom edge lies on the
// foot point; the half width is exact.
SpritePlace sprite_place(const ObjectLayer& game, const WorldObject& object, const ObjectType& kind) {
    const TileOrigin origin = tile_origin(game, object.TileX, object.TileY);
    const float x = static_cast<float>(origin.x) + object.OffsetX - static_cast<float>(kind.width) / 2.0f;
    const float y = static_cast<float>(origin.y) + object.OffsetY - static_cast<float>(kind.height);
    return {round_half_even(x), round_half_even(y)};
}

// A green ring on the ground: round the foot point of a unit, round the
// tile's centre for a building, whose foot point is the tile's bottom corner.
void draw_selection_ellipse(ObjectLayer& game, const ObjectType& kind, SpritePlace place, int32_t colour) {
    const int32_t half = kind.width >> 1;
    const int32_t ry = half - 5;
    // Kinds narrower than 10 pixels would get a flat or inverted ring.
    if (ry <= 0) return;
    const int32_t cx = wrap_add(place.x, half);
    int32_t cy = wrap_add(place.y, kind.height);
    if (is_building(kind)) cy = wrap_add(cy, -game.tiles.half_tile_height);
    Platform& platform = game.platform;
    platform.begin_drawing(screen_target);
    platform.set_drawing_mode(DrawingMode::outline);
    platform.draw_ellipse(cx, cy, half + 2, ry, colour);
    platform.end_drawing();
}

// The new frame's start is the reading at which the change is noticed, so a
// frame lasts a little longer than time_per_frame.
void advance_frame(ObjectLayer& game, WorldObject& object, const AnimEntry& anim) {
    const int32_t now = game.platform.now_ms();
    if (ms_diff(now, object.FrameStart) > anim.time_per_frame) {
        object.Frame = wrap_add(object.Frame, 1);
        if (object.Frame > anim.last_frame) object.Frame = 0;
        object.FrameStart = now;
    } else if (object.Frame > anim.last_frame) {
        // The rules switched to an animation with fewer frames.
        object.Frame = 0;
    }
}

void test_click(ObjectLayer& game, WorldObject& object, const ObjectPicture& picture) {
    Platform& platform = game.platform;
    if (!platform.mouse_button(mouse_left)) return;
    if (!picture_covers(game, picture, platform.mouse_x(), platform.mouse_y())) return;
    issue_order(game, select_order(object_id(game.objects, &object)));
}

}  // namespace

namespace {

ObjectPicture picture_at(const ObjectType& kind, const AnimEntry& anim, int32_t frame, SpritePlace place) {
    if (anim.last_frame < 0) return {};
    return {true, wrap_add(anim.first_sprite, frame), place.x, place.y, kind.width, kind.height};
}

// Whether the sprite in the slot, drawn at the picture's place, has a pixel
// on the back buffer. A frame's picture may be larger than the kind's box,
// so this asks the sprite itself.
bool sprite_meets_screen(const Platform& platform, const ObjectPicture& picture) {
    const Surface& screen = platform.back_buffer();
    const Surface* sprite = platform.sprite(picture.slot);  // null, as sprite_width answers 0, for none
    if (sprite == nullptr) return false;
    const int64_t x = picture.x, y = picture.y;
    return x < screen.width && y < screen.height && x + sprite->width > 0 && y + sprite->height > 0;
}

}  // namespace

ObjectPicture object_picture(const ObjectLayer& game, const WorldObject& object, int32_t frame) {
    const ObjectType* kind = kind_of(game, object);
    if (kind == nullptr || object.Anim < 0 || object.Anim >= static_cast<int32_t>(kind->anims.size())) return {};
    return picture_at(*kind, kind->anims[static_cast<size_t>(object.Anim)], frame, sprite_place(game, object, *kind));
}

bool picture_covers(const ObjectLayer& game, const ObjectPicture& picture, int64_t mx, int64_t my) {
    if (!picture.shown) return false;
    // Strictly inside: a pixel on the box's left or top edge never selects.
    if (!(mx > picture.x && mx < int64_t{picture.x} + picture.width)) return false;
    if (!(my > picture.y && my < int64_t{picture.y} + picture.height)) return false;
    return game.platform.covers(picture.slot, mx - picture.x, my - picture.y);
}

DrawingAhead drawing_ahead(const ObjectLayer& game, const WorldObject& object, MinimapMarkSize mark_size) {
    DrawingAhead ahead;
    ahead.kind = kind_of(game, object);
    if (ahead.kind == nullptr) return ahead;
    const SpritePlace place = sprite_place(game, object, *ahead.kind);
    ahead.x = place.x;
    ahead.y = place.y;
    if (object.Anim >= 0 && object.Anim < static_cast<int32_t>(ahead.kind->anims.size()))
        ahead.anim = &ahead.kind->anims[static_cast<size_t>(object.Anim)];
    ahead.marked = minimap_mark_box(game, mark_size, object.TileX, object.TileY, ahead.mark);
    return ahead;
}

void draw_object(ObjectLayer& game, WorldObject& object) {
    draw_object(game, object, drawing_ahead(game, object, minimap_mark_size(game.extent)));
}

void draw_object(ObjectLayer& game, WorldObject& object, const DrawingAhead& ahead) {
    const ObjectType* kind = ahead.kind;
    if (kind != nullptr) {
        const SpritePlace place{ahead.x, ahead.y};
        if (game.commands.selected_object == &object) {
            draw_selection_ellipse(game, *kind, place, colour_green);
        } else if (game.commands.group.size() > 1 && in_group(game.commands, object_id(game.objects, &object))) {
            // The rest of the selected unit's group: a darker ring.
            draw_selection_ellipse(game, *kind, place, group_ring_colour);
        }
        if (ahead.anim != nullptr) {
            advance_frame(game, object, *ahead.anim);
            const ObjectPicture picture = picture_at(*kind, *ahead.anim, object.Frame, place);
            if (picture.shown) {
                // Most objects of a big army stand off the screen: their
                // blit would draw nothing, so it is not made.
                if (sprite_meets_screen(game.platform, picture))
                    game.platform.draw_sprite_keyed(picture.slot, place.x, place.y);
                test_click(game, object, picture);
            }
        }
    }
    game.platform.begin_drawing(minimap_view);
    if (kind != nullptr && ahead.marked) draw_minimap_mark(game.platform, ahead.mark, kind->minimap_colour);
    game.platform.end_drawing();
}

void finish_object_drawing(ObjectLayer& game) {
    game.platform.begin_drawing(minimap_view);
    draw_view_rectangle(game);
    game.platform.end_drawing();
}

}  // namespace kw
