#include "objects/orders.h"

#include <deque>

#include "base/messages.h"
#include "objects/object_layer.h"

namespace kw {

namespace {

// Placement mode can only be entered from the selected object's own menu, so
// a chosen kind missing from its options means the command state is broken.
[[noreturn]] void bad_build_order(Platform& p) {
    p.close_screen();
    p.message_box(msg::severe_error_title, msg::bad_build_order, MessageIcon::warning);
    p.end_program(1);
}

// The option for the kind, searched from the builder kind's own run onward
// through the rest of the list, end markers included.
const BuildOption* find_option(const KindList& kinds, const ObjectType& kind, int32_t wanted) {
    const std::deque<BuildOption>& options = kinds.build_option_list;
    if (kind.build_options < 0) return nullptr;
    for (size_t i = static_cast<size_t>(kind.build_options); i < options.size(); ++i) {
        if (options[i].kind == wanted) return &options[i];
    }
    return nullptr;
}

// A building takes the tile as its rally tile only where nothing stands.
bool rally_tile_free(const MapGrid& g, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x > g.width || y > g.height) return false;
    return g.blocked(x, y) == 0;
}

void show_target(CommandState& c, int32_t x, int32_t y) {
    c.target_tile_x = x;
    c.target_tile_y = y;
}

void select(CommandState& c, WorldObject& object) {
    c.selected_object = &object;
    c.command_mode = order_mode;  // ends a pending placement
    c.chosen_build_kind = no_kind;
    show_target(c, object.TargetX, object.TargetY);
}

void move(ObjectLayer& game, WorldObject& object, const ObjectType& kind, const Order& order, bool selected) {
    if (is_building(kind) && !rally_tile_free(game.map_grid, order.tile_x, order.tile_y)) return;
    object.TargetX = order.tile_x;
    object.TargetY = order.tile_y;
    if (selected) show_target(game.commands, order.tile_x, order.tile_y);
}

void build_at_site(ObjectLayer& game, WorldObject& builder, const ObjectType& kind, const Order& order,
                   bool selected) {
    // Back onto the centre of its tile, also in the middle of a step.
    builder.Stepping = 0;
    put_on_tile_centre(game.tiles, builder);
    builder.State = state_travelling;
    builder.ToBuild[0] = order.build_kind >= 0 ? BuildEntry::of(order.build_kind) : BuildEntry::none();
    builder.TargetX = order.tile_x;
    builder.TargetY = order.tile_y;
    const BuildOption* option = find_option(game.kinds, kind, order.build_kind);
    if (option == nullptr) bad_build_order(game.platform);
    builder.BuildTime[0] = option->build_time;
    if (!selected) return;
    CommandState& c = game.commands;
    show_target(c, order.tile_x, order.tile_y);
    c.command_mode = order_mode;
    c.chosen_build_kind = no_kind;
}

void await_placement(ObjectLayer& game, WorldObject& unit, const Order& order, bool selected) {
    if (unit.State == state_building) return;  // a builder at work takes no new order
    CommandState& c = game.commands;
    if (selected) {
        c.command_mode = placement_mode;
        c.chosen_build_kind = order.build_kind;
    }
    unit.Stepping = 0;
    unit.TargetX = unit.TileX;
    unit.TargetY = unit.TileY;
    put_on_tile_centre(game.tiles, unit);
    unit.State = state_idle;
    if (selected) show_target(c, unit.TileX, unit.TileY);
    // Facing the way it was walking, now with the wait animation.
    if (is_direction(unit.StepDir)) unit.Anim = wait_anim(unit.StepDir);
}

void queue_product(ObjectLayer& game, WorldObject& building, const Order& order) {
    int32_t free_slot = 0;
    while (free_slot < build_queue_length && building.ToBuild[free_slot].holds_kind()) ++free_slot;
    if (free_slot == build_queue_length) return;  // all twelve taken
    building.Stepping = 0;
    building.State = state_building;
    put_on_building_foot(game.tiles, building);
    // An empty queue starts producing now; otherwise the running entry keeps its start.
    if (free_slot == 0) building.BuildStart = game.platform.now_ms();
    building.ToBuild[free_slot] = BuildEntry::of(order.build_kind);
    building.BuildTime[free_slot] = order.build_time;
}

void cancel_build(CommandState& c, WorldObject& builder, bool selected) {
    if (selected) {
        c.command_mode = order_mode;
        c.chosen_build_kind = no_kind;
    }
    builder.ToBuild[0] = BuildEntry::none();
}

}  // namespace

Order select_order(int32_t object) { return Order{OrderKind::select, object}; }

Order move_order(int32_t object, int32_t tile_x, int32_t tile_y) {
    return Order{OrderKind::move, object, tile_x, tile_y};
}

Order build_at_site_order(int32_t object, int32_t tile_x, int32_t tile_y, int32_t build_kind) {
    return Order{OrderKind::build_at_site, object, tile_x, tile_y, build_kind};
}

Order await_placement_order(int32_t object, int32_t build_kind) {
    return Order{OrderKind::await_placement, object, 0, 0, build_kind};
}

Order queue_product_order(int32_t object, int32_t build_kind, int32_t build_time) {
    return Order{OrderKind::queue_product, object, 0, 0, build_kind, build_time};
}

Order cancel_build_order(int32_t object) { return Order{OrderKind::cancel_build, object}; }

void apply_order(ObjectLayer& game, const Order& order) {
    WorldObject* object = object_by_id(game.objects, order.object);
    if (object == nullptr) return;
    if (order.kind == OrderKind::select) {
        select(game.commands, *object);
        return;
    }
    const ObjectType* kind = kind_of(game, *object);
    if (kind == nullptr) return;
    const bool selected = game.commands.selected_object == object;
    switch (order.kind) {
        case OrderKind::select: break;
        case OrderKind::move: move(game, *object, *kind, order, selected); break;
        case OrderKind::build_at_site: build_at_site(game, *object, *kind, order, selected); break;
        case OrderKind::await_placement: await_placement(game, *object, order, selected); break;
        case OrderKind::queue_product: queue_product(game, *object, order); break;
        case OrderKind::cancel_build: cancel_build(game.commands, *object, selected); break;
    }
}

void put_on_tile_centre(const TileSet& tiles, WorldObject& object) {
    object.OffsetX = static_cast<float>(tiles.half_tile_width);
    object.OffsetY = static_cast<float>(tiles.half_tile_height);
}

void put_on_building_foot(const TileSet& tiles, WorldObject& object) {
    object.OffsetX = static_cast<float>(tiles.half_tile_width);
    object.OffsetY = static_cast<float>(tiles.tile_height);
}

}  // namespace kw
