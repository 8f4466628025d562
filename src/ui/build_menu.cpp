// The build menu: the production queue of a building and the icon grid of
// what the selected object can build, with its click handling.
#include "ui/build_menu.h"

#include "base/config.h"
#include "base/keys.h"
#include "ui/panel_layout.h"
#include "ui/ui_layer.h"

namespace kw {

namespace {

using namespace panel;

constexpr int32_t menu_left = content_left;

void draw_queue(UiLayer& game, const WorldObject& building) {
    for (int32_t i = 0; i < build_queue_length; ++i) {
        const BuildEntry entry = building.ToBuild[i];
        if (!entry.holds_kind()) break;  // later entries stay hidden
        if (const ObjectType* k = kind_at(game.kinds, entry.kind())) {
            game.platform.draw_sprite_keyed(k->thumb_sprite, menu_left + (i % queue_columns) * icon_step,
                                            queue_top + (i / queue_columns) * icon_step);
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
    return p.covers(thumb, int64_t{mx} - x, int64_t{my} - y);
}

}  // namespace

void give_menu_order(UiLayer& game, const BuildOption& option) {
    WorldObject* selected = game.commands.selected_object;
    const ObjectType* kind = selected != nullptr ? kind_of(game, *selected) : nullptr;
    if (kind == nullptr) return;
    const int32_t id = object_id(game.objects, selected);
    if (is_building(*kind)) {
        issue_order(game, queue_product_order(id, option.kind, option.build_time));
    } else {
        issue_order(game, await_placement_order(id, option.kind));
    }
}

void draw_build_menu(UiLayer& game) {
    WorldObject* selected = game.commands.selected_object;
    const ObjectType* kind = selected != nullptr ? kind_of(game, *selected) : nullptr;
    if (kind == nullptr) return;
    Platform& p = game.platform;
    const bool mobile = !is_building(*kind);
    if (!mobile) draw_queue(game, *selected);

    const bool left = p.mouse_button(mouse_left);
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
