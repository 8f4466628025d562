// The command step of every frame and the cursor that shows the command mode.
#include "ui/mouse_commands.h"

#include "base/config.h"
#include "base/numbers.h"
#include "ui/ui_layer.h"

namespace kw {

namespace {

constexpr int32_t order_mode = 1;
constexpr int32_t placement_mode = 0;
constexpr int32_t panel_strip_width = 100;

// Placement mode can only be entered from the selected object's own menu, so
// a chosen kind missing from its options means the command state is broken.
[[noreturn]] void bad_build_order(UiLayer& game) {
    Platform& p = game.platform;
    p.close_screen();
    p.message_box("Schwerer Fehler", "ToBuild-Pointer falsch!", MessageIcon::warning);
    p.end_program(1);
}

// The option for the kind, searched from the selected kind's own run onward
// through the rest of the list, end markers included.
const BuildOption* find_option(const UiLayer& game, const ObjectType& kind, int32_t wanted) {
    const std::deque<BuildOption>& options = game.kinds.build_option_list;
    if (kind.build_options < 0) return nullptr;
    for (size_t i = static_cast<size_t>(kind.build_options); i < options.size(); ++i) {
        if (options[i].kind == wanted) return &options[i];
    }
    return nullptr;
}

void give_build_order(UiLayer& game, WorldObject& builder, const ObjectType& kind) {
    CommandState& c = game.commands;
    const int32_t tile_x = game.view.mouse_tile_x, tile_y = game.view.mouse_tile_y;
    // Back onto the centre of its tile, also in the middle of a step.
    builder.Stepping = 0;
    builder.OffsetX = static_cast<float>(game.tiles.half_tile_width);
    builder.OffsetY = static_cast<float>(game.tiles.half_tile_height);
    builder.State = state_travelling;
    builder.ToBuild[0] = c.chosen_build_kind >= 0 ? BuildEntry::of(c.chosen_build_kind) : BuildEntry::none();
    builder.TargetX = tile_x;
    builder.TargetY = tile_y;
    const BuildOption* option = find_option(game, kind, c.chosen_build_kind);
    if (option == nullptr) bad_build_order(game);
    builder.BuildTime[0] = option->build_time;
    c.target_tile_x = tile_x;
    c.target_tile_y = tile_y;
    c.command_mode = order_mode;
    c.chosen_build_kind = no_kind;
}

// A building takes the tile as its rally tile only where nothing stands.
bool rally_tile_free(const UiLayer& game, int32_t x, int32_t y) {
    const MapGrid& g = game.map_grid;
    if (x < 0 || y < 0 || x > g.width || y > g.height) return false;
    return g.at(x, y, layer_blocked) == 0;
}

void set_target(UiLayer& game, WorldObject& object, const ObjectType& kind) {
    CommandState& c = game.commands;
    const int32_t tile_x = game.view.mouse_tile_x, tile_y = game.view.mouse_tile_y;
    if (kind.speed == 0.0f && !rally_tile_free(game, tile_x, tile_y)) return;
    object.TargetX = tile_x;
    object.TargetY = tile_y;
    c.target_tile_x = tile_x;
    c.target_tile_y = tile_y;
}

}  // namespace

bool mouse_over_map(int32_t mouse_x) { return mouse_x < screen_width - panel_strip_width; }

void run_mouse_commands(UiLayer& game) {
    Platform& p = game.platform;
    CommandState& c = game.commands;
    WorldObject* selected = c.selected_object;
    const ObjectType* kind = selected != nullptr ? kind_of(game, *selected) : nullptr;
    if (kind == nullptr) return;
    const bool over_map = mouse_over_map(p.mouse_x());

    // Buttons are held states: each branch acts in every frame its condition holds.
    if (p.mouse_button(1) && over_map) {
        // In order mode the object update has already taken the left press.
        if (c.command_mode == placement_mode) give_build_order(game, *selected, *kind);
    } else if (p.mouse_button(2)) {
        if (c.command_mode == order_mode && over_map) {
            set_target(game, *selected, *kind);
        } else if (c.command_mode == placement_mode) {
            c.command_mode = order_mode;
            c.chosen_build_kind = no_kind;
            selected->ToBuild[0] = BuildEntry::none();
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
    p.draw_sprite_keyed(chosen->anims[1].first_sprite, wrap_sub(p.mouse_x(), chosen->width >> 1),
                        wrap_sub(p.mouse_y(), chosen->height));
}

}  // namespace kw
