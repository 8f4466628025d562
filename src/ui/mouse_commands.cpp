// The command step of every frame and the cursor that shows the command mode.
#include "ui/mouse_commands.h"

#include "base/config.h"
#include "base/keys.h"
#include "base/numbers.h"
#include "ui/panel_layout.h"
#include "ui/ui_layer.h"

namespace kw {

bool mouse_over_map(int32_t mouse_x) { return mouse_x < panel::strip_left; }

void run_mouse_commands(UiLayer& game) {
    Platform& p = game.platform;
    CommandState& c = game.commands;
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
            issue_order(game, move_order(id, tile_x, tile_y));
        } else if (c.command_mode == placement_mode) {
            issue_order(game, cancel_build_order(id));
        }
    }
}

void draw_cursor(UiLayer& game) {
    Platform& p = game.platform;
    const CommandState& c = game.commands;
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
