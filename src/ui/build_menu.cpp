// The build menu: the production queue of a building and the icon grid of
// what the selected object can build, with its click handling.
#include "ui/build_menu.h"

#include "base/colours.h"
#include "base/config.h"
#include "ui/ui_layer.h"

namespace kw {

namespace {

constexpr int32_t icon_step = 30;     // icon pitch in the queue and along a menu row
constexpr int32_t menu_row_step = 40;
constexpr int32_t menu_left = screen_width - 90;
constexpr int32_t queue_top = 130;
constexpr int32_t building_menu_top = 270;  // below the queue's four rows
constexpr int32_t unit_menu_top = 150;

void draw_queue(UiLayer& game, const WorldObject& building) {
    for (int32_t i = 0; i < build_queue_length; ++i) {
        const BuildEntry entry = building.ToBuild[i];
        if (!entry.holds_kind()) break;  // later entries stay hidden
        if (const ObjectType* k = kind_at(game.kinds, entry.kind())) {
            game.platform.draw_sprite_keyed(k->thumb_sprite, menu_left + (i % 3) * icon_step,
                                            queue_top + (i / 3) * icon_step);
        }
    }
}

// The press lies on the icon's box (both edges included) and on a picture
// pixel of it, not on the key colour.
bool icon_hit(UiLayer& game, SpriteSlot thumb, int32_t x, int32_t y) {
    Platform& p = game.platform;
    const int32_t mx = p.mouse_x(), my = p.mouse_y();
    if (mx < x || my < y || static_cast<int64_t>(mx) > int64_t{x} + icon_step ||
        static_cast<int64_t>(my) > int64_t{y} + icon_step) {
        return false;
    }
    p.begin_drawing(thumb);
    const int32_t colour = p.read_pixel(mx - x, my - y);
    p.end_drawing();
    return colour != colour_key;
}

void stop_for_placement(UiLayer& game, WorldObject& unit, int32_t kind) {
    CommandState& c = game.commands;
    c.command_mode = 0;
    c.chosen_build_kind = kind;
    unit.Stepping = 0;
    unit.TargetX = unit.TileX;
    unit.TargetY = unit.TileY;
    unit.OffsetX = static_cast<float>(game.tiles.half_tile_width);
    unit.OffsetY = static_cast<float>(game.tiles.half_tile_height);
    unit.State = state_idle;
    c.target_tile_x = unit.TileX;
    c.target_tile_y = unit.TileY;
    // Facing the way it was walking, now with the wait animation.
    if (unit.StepDir >= 1 && unit.StepDir <= 4) unit.Anim = unit.StepDir;
}

void queue_product(UiLayer& game, WorldObject& building, const BuildOption& option) {
    int32_t free_slot = 0;
    while (free_slot < build_queue_length && building.ToBuild[free_slot].holds_kind()) ++free_slot;
    if (free_slot == build_queue_length) return;  // all twelve taken
    building.Stepping = 0;
    building.State = state_building;
    building.OffsetX = static_cast<float>(game.tiles.half_tile_width);
    building.OffsetY = static_cast<float>(game.tiles.tile_height);
    // An empty queue starts producing now; otherwise the running entry keeps its start.
    if (free_slot == 0) building.BuildStart = game.platform.now_ms();
    building.ToBuild[free_slot] = BuildEntry::of(option.kind);
    building.BuildTime[free_slot] = option.build_time;
}

}  // namespace

void give_menu_order(UiLayer& game, const BuildOption& option) {
    WorldObject* selected = game.commands.selected_object;
    const ObjectType* kind = selected != nullptr ? kind_of(game, *selected) : nullptr;
    if (kind == nullptr) return;
    if (kind->speed != 0.0f) {
        if (selected->State == state_building) return;  // a builder at work takes no new order
        stop_for_placement(game, *selected, option.kind);
    } else {
        queue_product(game, *selected, option);
    }
}

void draw_build_menu(UiLayer& game) {
    WorldObject* selected = game.commands.selected_object;
    const ObjectType* kind = selected != nullptr ? kind_of(game, *selected) : nullptr;
    if (kind == nullptr) return;
    Platform& p = game.platform;
    const bool mobile = kind->speed != 0.0f;
    if (!mobile) draw_queue(game, *selected);

    const bool left = p.mouse_button(1);
    bool press = left && game.menu.menu_click_latch == 0;
    bool shown_any = false;
    int32_t x = menu_left;
    int32_t y = mobile ? unit_menu_top : building_menu_top;

    const std::deque<BuildOption>& options = game.kinds.build_option_list;
    const int32_t first = kind->build_options;
    for (size_t i = first < 0 ? options.size() : static_cast<size_t>(first); i < options.size(); ++i) {
        const BuildOption option = options[i];
        if (option.kind == no_kind) break;
        const ObjectType* product = kind_at(game.kinds, option.kind);
        if (product == nullptr) continue;  // not a kind: no icon
        p.draw_sprite_keyed(product->thumb_sprite, x, y);
        shown_any = true;
        // One icon per press; a press that misses every icon is spent all the same.
        if (press && icon_hit(game, product->thumb_sprite, x, y)) {
            press = false;
            give_menu_order(game, option);
        }
        x += icon_step;
        if (x + icon_step > screen_width) {
            // Rows grow downwards without limit; the drawing layer clips them.
            y = y > INT32_MAX - menu_row_step ? INT32_MAX : y + menu_row_step;
            x = menu_left;
        }
    }

    if (shown_any) {
        if (left && game.menu.menu_click_latch == 0) game.menu.menu_click_latch = 1;
        if (!left) game.menu.menu_click_latch = 0;
    }
}

}  // namespace kw
