// The command step of every frame and the cursor that shows the command mode.
#include "ui/mouse_commands.h"

#include <algorithm>
#include <vector>

#include "base/config.h"
#include "base/keys.h"
#include "base/numbers.h"
#include "objects/groups.h"
#include "world/projection.h"
#include "ui/panel_layout.h"
#include "ui/ui_layer.h"

namespace kw {

bool mouse_over_map(int32_t mouse_x) { return mouse_x < panel::strip_left; }

namespace {

// Ctrl+1 to Ctrl+9 keep the group under its number, 1 to 9 call it back.
void run_group_keys(UiLayer& game) {
    for (const KeyPress& k : game.platform.key_presses()) {
        if (k.code < key_1 || k.code >= key_1 + group_numbers) continue;
        const int32_t number = k.code - key_1 + 1;
        issue_order(game, k.ctrl ? keep_group_order(number) : recall_group_order(number));
    }
}

struct ScreenBox {
    int32_t left, top, right, bottom;  // inclusive
};

ScreenBox box_to_mouse(const UiLayer& game) {
    const GroupBoxState& b = game.group_box;
    const int32_t mx = game.platform.mouse_x(), my = game.platform.mouse_y();
    return {std::min(b.from_x, mx), std::min(b.from_y, my), std::max(b.from_x, mx), std::max(b.from_y, my)};
}

// The units whose foot point lies in the box become the group, the first
// of them by creation selected; a box without units changes nothing.
void take_box(UiLayer& game, ScreenBox box) {
    std::vector<int32_t> inside;
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        const WorldObject& o = n->object;
        if (!is_mobile(game, o)) continue;
        const TileOrigin origin = tile_origin(game, o.TileX, o.TileY);
        const int32_t fx = round_half_even(static_cast<float>(origin.x) + o.OffsetX);
        const int32_t fy = round_half_even(static_cast<float>(origin.y) + o.OffsetY);
        if (fx >= box.left && fx <= box.right && fy >= box.top && fy <= box.bottom) inside.push_back(n->id);
    }
    if (inside.empty()) return;
    std::sort(inside.begin(), inside.end());
    issue_order(game, select_order(inside.front()));
    for (size_t i = 1; i < inside.size(); ++i) issue_order(game, join_group_order(inside[i]));
}

// A box starts when the left button goes down with Ctrl held over the map
// in order mode, and is taken when the button comes up.
void run_group_box(UiLayer& game, bool over_map) {
    Platform& p = game.platform;
    GroupBoxState& b = game.group_box;
    const bool left = p.mouse_button(mouse_left);
    const bool ctrl = p.key_down(key_left_ctrl) || p.key_down(key_right_ctrl);
    if (left && !b.left_was_down && ctrl && over_map && game.commands.command_mode == order_mode) {
        b.drawing = true;
        b.from_x = p.mouse_x();
        b.from_y = p.mouse_y();
    } else if (!left && b.drawing) {
        b.drawing = false;
        take_box(game, box_to_mouse(game));
    }
    b.left_was_down = left;
}

// The selected unit goes to the tile itself; every other unit of its group
// to its own tile near it, in creation order, nearest first.
void send_group(UiLayer& game, int32_t selected_id, int32_t tile_x, int32_t tile_y) {
    issue_order(game, move_order(selected_id, tile_x, tile_y));
    std::vector<int32_t> others;
    for (int32_t id : game.commands.group)
        if (id != selected_id) others.push_back(id);
    if (others.empty()) return;
    const std::vector<GroupTile> tiles = group_spread_tiles(game, tile_x, tile_y, others.size());
    for (size_t i = 0; i < tiles.size(); ++i) issue_order(game, move_order(others[i], tiles[i].x, tiles[i].y));
}

}  // namespace

void run_mouse_commands(UiLayer& game) {
    Platform& p = game.platform;
    CommandState& c = game.commands;
    run_group_keys(game);
    run_group_box(game, mouse_over_map(p.mouse_x()));
    WorldObject* selected = c.selected_object;
    const ObjectType* kind = selected != nullptr ? kind_of(game, *selected) : nullptr;
    if (kind == nullptr) return;
    const bool over_map = mouse_over_map(p.mouse_x());

    const int32_t id = object_id(game.objects, selected);
    const int32_t tile_x = game.view.mouse_tile_x, tile_y = game.view.mouse_tile_y;

    // Buttons are held states: each branch acts in every frame its condition holds.
    if (p.mouse_button(mouse_left) && over_map) {
        // In order mode the object update has already taken the left press.
        if (c.command_mode == placement_mode)
            issue_order(game, build_at_site_order(id, tile_x, tile_y, c.chosen_build_kind));
    } else if (p.mouse_button(mouse_right)) {
        if (c.command_mode == order_mode && over_map) {
            send_group(game, id, tile_x, tile_y);
        } else if (c.command_mode == placement_mode) {
            issue_order(game, cancel_build_order(id));
        }
    }
}

void draw_cursor(UiLayer& game) {
    Platform& p = game.platform;
    const CommandState& c = game.commands;
    if (game.group_box.drawing) {
        const ScreenBox b = box_to_mouse(game);
        p.begin_drawing(screen_target);
        p.set_drawing_mode(DrawingMode::outline);
        p.draw_box(b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1, colour_green);
        p.end_drawing();
    }
    const ObjectType* chosen = c.command_mode == placement_mode ? kind_at(game.kinds, c.chosen_build_kind) : nullptr;
    if (chosen == nullptr) {
        p.draw_sprite_keyed(cursor_sprite, p.mouse_x(), p.mouse_y());
        return;
    }
    // The building's picture with its bottom centre on the mouse.
    p.draw_sprite_keyed(chosen->anims[standing_anim].first_sprite, wrap_sub(p.mouse_x(), chosen->width >> 1),
                        wrap_sub(p.mouse_y(), chosen->height));
}

}  // namespace kw
