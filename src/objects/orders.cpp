/*
 * Turns player commands into changes on one object and on the shared command state (selection,
 * group, target shown, placement mode). Small makers fill an Order, check_order decides on a const
 * game whether it may run, and apply_order carries it out only when the answer is none, so a
 * refused order changes nothing. The helpers that do the work test nothing again: they rely on the
 * check having just passed on the same state. Most of them touch the command state only when the
 * ordered object is the selected one.
 */
#include "objects/orders.h"

#include <algorithm>
#include <deque>

#include "objects/object_layer.h"

namespace kw {

namespace {

// The option for the kind, searched from the builder kind's own run onward
// through the rest of the list, end markers included; with a build time,
// the first one that also takes that long. Only known kinds are options.
const BuildOption* find_option(const KindList& kinds, const ObjectType& kind, int32_t wanted,
                               int32_t build_time = -1) {
    const std::deque<BuildOption>& options = kinds.build_option_list;
    // A negative build_options means the kind has nothing to offer.
    if (kind.build_options < 0 || kind_at(kinds, wanted) == nullptr) return nullptr;
    for (size_t i = static_cast<size_t>(kind.build_options); i < options.size(); ++i) {
        // If a kind is listed first at time 200 and later at 300, a call with 300 passes over the
        // first entry, while a call without a time gives the 200 one.
        if (options[i].kind == wanted && (build_time < 0 || options[i].build_time == build_time)) return &options[i];
    }
    return nullptr;
}

// queue_product looks for a free slot without a bound, so this must have answered true before it
// runs.
bool queue_has_room(const WorldObject& building) {
    for (const BuildEntry& e : building.ToBuild)
        if (!e.holds_kind()) return true;
    return false;
}

void show_target(CommandState& c, int32_t x, int32_t y) {
    c.target_tile_x = x;
    c.target_tile_y = y;
}

// The group shrinks to this one id, so a caller that wants a larger group has to set it
// afterwards, as recall_group does.
void select(CommandState& c, WorldObject& object, int32_t id) {
    c.group.assign(1, id);
    c.selected_object = &object;
    c.command_mode = order_mode;  // ends a pending placement
    c.chosen_build_kind = no_kind;
    show_target(c, object.TargetX, object.TargetY);
}

// Only the target changes; State and Stepping keep their values.
void move(ObjectLayer& game, WorldObject& object, const Order& order, bool selected) {
    object.TargetX = order.tile_x;
    object.TargetY = order.tile_y;
    if (selected) show_target(game.commands, order.tile_x, order.tile_y);
}

// The time comes from the option found, not from the order, which carries none. A builder uses
// slot 0 alone, so a second order given while it still travels replaces the first.
void build_at_site(ObjectLayer& game, WorldObject& builder, const BuildOption& option, const Order& order,
                   bool selected) {
    // Back onto the centre of its tile, also in the middle of a step.
    builder.Stepping = 0;
    put_on_tile_centre(game.tiles, builder);
    builder.State = state_travelling;
    builder.ToBuild[0] = BuildEntry::of(order.build_kind);
    builder.TargetX = order.tile_x;
    builder.TargetY = order.tile_y;
    builder.BuildTime[0] = option.build_time;
    if (!selected) return;
    CommandState& c = game.commands;
    show_target(c, order.tile_x, order.tile_y);
    c.command_mode = order_mode;
    c.chosen_build_kind = no_kind;
}

// Halts the unit where it stands. The kind to place is remembered only in the command state, so
// for a unit that is not selected this is just a stop.
void await_placement(ObjectLayer& game, WorldObject& unit, const Order& order, bool selected) {
    CommandState& c = game.commands;
    if (selected) {
        c.command_mode = placement_mode;
        c.chosen_build_kind = order.build_kind;
    }
    unit.Stepping = 0;
    // With its own tile as target the unit has nowhere left to walk.
    unit.TargetX = unit.TileX;
    unit.TargetY = unit.TileY;
    put_on_tile_centre(game.tiles, unit);
    unit.State = state_idle;
    if (selected) show_target(c, unit.TileX, unit.TileY);
    // Facing the way it was walking, now with the wait animation.
    if (is_direction(unit.StepDir)) unit.Anim = wait_anim(unit.StepDir);
}

// With slots 0 and 1 taken, the product goes into slot 2 and BuildStart stays as it was; with slot
// 0 free, the clock starts now.
void queue_product(ObjectLayer& game, WorldObject& building, const Order& order) {
    int32_t free_slot = 0;
    while (building.ToBuild[free_slot].holds_kind()) ++free_slot;  // checked: there is one
    building.Stepping = 0;
    building.State = state_building;
    put_on_building_foot(game.tiles, building);
    // An empty queue starts producing now; otherwise the running entry keeps its start.
    if (free_slot == 0) building.BuildStart = game.platform.now_ms();
    building.ToBuild[free_slot] = BuildEntry::of(order.build_kind);
    building.BuildTime[free_slot] = order.build_time;
}

// Clears only the pending entry: State and target stay, so a travelling builder remains in that
// state. With nothing pending it still succeeds.
void cancel_build(CommandState& c, WorldObject& builder, bool selected) {
    if (selected) {
        c.command_mode = order_mode;
        c.chosen_build_kind = no_kind;
    }
    builder.ToBuild[0] = BuildEntry::none();
}

// The checks of the orders that send or stop a unit.
OrderRefusal check_unit_order(const WorldObject& object, const ObjectType& kind) {
    if (is_building(kind)) return OrderRefusal::wrong_object;
    // A unit already at work can be neither redirected to another site nor cancelled. Move orders
    // do not come through here, so this does not hold them back.
    if (object.State == state_building) return OrderRefusal::busy;
    return OrderRefusal::none;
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

Order join_group_order(int32_t object) { return Order{OrderKind::join_group, object}; }

// Group orders concern no single object, hence the -1, and carry the group number in the tile_x
// field, where check_group_order and apply_order read it.
Order keep_group_order(int32_t number) { return Order{OrderKind::keep_group, -1, number}; }

Order recall_group_order(int32_t number) { return Order{OrderKind::recall_group, -1, number}; }

namespace {

// Numbers run from 1 to group_numbers and are stored from index 0, so group 1 is kept_groups[0].
const CommandState::KeptGroup* kept_group(const CommandState& c, int32_t number) {
    if (number < 1 || number > group_numbers) return nullptr;
    return &c.kept_groups[static_cast<size_t>(number - 1)];
}

OrderRefusal check_group_order(const ObjectLayer& game, const Order& order) {
    const CommandState& c = game.commands;
    const CommandState::KeptGroup* kept = kept_group(c, order.tile_x);
    if (kept == nullptr) return OrderRefusal::no_group;
    if (order.kind == OrderKind::keep_group)
        return c.selected_object != nullptr && !c.group.empty() ? OrderRefusal::none : OrderRefusal::no_group;
    // Recall needs only the kept selected object to exist still; the other members are not looked
    // up.
    return object_by_id(game.objects, kept->selected) != nullptr ? OrderRefusal::none : OrderRefusal::no_group;
}

}  // namespace

OrderRefusal check_order(const ObjectLayer& game, const Order& order) {
    using R = OrderRefusal;
    // Must come before the object lookup, since these orders hold -1 as their object and would be
    // refused as no_object.
    if (order.kind == OrderKind::keep_group || order.kind == OrderKind::recall_group)
        return check_group_order(game, order);
    const WorldObject* object = object_by_id(game.objects, order.object);
    if (object == nullptr) return R::no_object;
    // Selecting needs no known kind, so it is answered before the kind is looked up.
    if (order.kind == OrderKind::select) return R::none;
    const ObjectType* kind = kind_of(game, *object);
    if (kind == nullptr) return R::unknown_kind;
    const MapGrid& grid = game.map_grid;
    switch (order.kind) {
        case OrderKind::select: return R::none;
        case OrderKind::move:
            // (0, 0) is the mouse tile before the mouse was ever over the map:
            // a unit sent there finds it unreachable, a building takes it.
            if (!grid.in_grid(order.tile_x, order.tile_y)) return R::off_map;
            // Only buildings are refused a blocked tile; a unit may be sent towards one.
            if (is_building(*kind) && grid.blocked(order.tile_x, order.tile_y) != 0) return R::tile_blocked;
            return R::none;
        case OrderKind::build_at_site:
            if (R r = check_unit_order(*object, *kind); r != R::none) return r;
            if (!grid.in_grid(order.tile_x, order.tile_y)) return R::off_map;
            return find_option(game.kinds, *kind, order.build_kind) ? R::none : R::no_option;
        case OrderKind::await_placement:
            if (R r = check_unit_order(*object, *kind); r != R::none) return r;
            return find_option(game.kinds, *kind, order.build_kind) ? R::none : R::no_option;
        case OrderKind::queue_product:
            if (!is_building(*kind)) return R::wrong_object;
            // The time has to match an option as well, because queue_product copies it from the
            // order into the queue.
            if (!find_option(game.kinds, *kind, order.build_kind, order.build_time)) return R::no_option;
            return queue_has_room(*object) ? R::none : R::queue_full;
        case OrderKind::cancel_build: return check_unit_order(*object, *kind);
        case OrderKind::join_group:
            // A group is of units; it forms round the selected object.
            if (is_building(*kind) || game.commands.selected_object == nullptr) return R::wrong_object;
            return R::none;
        case OrderKind::keep_group:
        case OrderKind::recall_group: return check_group_order(game, order);
    }
    return R::wrong_object;  // not an order kind
}

OrderRefusal apply_order(ObjectLayer& game, const Order& order) {
    if (const OrderRefusal r = check_order(game, order); r != OrderRefusal::none) return r;
    CommandState& c = game.commands;
    if (order.kind == OrderKind::keep_group) {
        CommandState::KeptGroup& kept = c.kept_groups[static_cast<size_t>(order.tile_x - 1)];
        // Kept as an id, not a pointer, so that a later recall can test whether the object still
        // exists.
        kept.selected = object_id(game.objects, c.selected_object);
        kept.members = c.group;
        return OrderRefusal::none;
    }
    if (order.kind == OrderKind::recall_group) {
        const CommandState::KeptGroup kept = c.kept_groups[static_cast<size_t>(order.tile_x - 1)];
        select(c, *object_by_id(game.objects, kept.selected), kept.selected);
        // Has to follow select, which has just reduced the group to the selected object.
        c.group = kept.members;
        return OrderRefusal::none;
    }
    WorldObject& object = *object_by_id(game.objects, order.object);
    // Compared by address, and taken before the switch, where select would change the answer.
    const bool selected = game.commands.selected_object == &object;
    switch (order.kind) {
        case OrderKind::select: select(game.commands, object, order.object); break;
        case OrderKind::move: move(game, object, order, selected); break;
        case OrderKind::build_at_site:
            // The same search as in check_order, with nothing changed in between, so it finds an
            // option again.
            build_at_site(game, object, *find_option(game.kinds, *kind_of(game, object), order.build_kind), order,
                          selected);
            break;
        case OrderKind::await_placement: await_placement(game, object, order, selected); break;
        case OrderKind::queue_product: queue_product(game, object, order); break;
        case OrderKind::cancel_build: cancel_build(game.commands, object, selected); break;
        case OrderKind::join_group: {
            std::vector<int32_t>& g = c.group;
            // The search needs the ids in ascending order, and inserting at the place found keeps
            // them so. Joining 8 to 3, 7, 9 puts it before 9; joining 7 again changes nothing.
            const auto at = std::lower_bound(g.begin(), g.end(), order.object);
            if (at == g.end() || *at != order.object) g.insert(at, order.object);
            break;
        }
        case OrderKind::keep_group:
        case OrderKind::recall_group: break;  // carried out above
    }
    return OrderRefusal::none;
}

// The order is taken by value, so the frame is stamped on a copy and the caller's order stays as
// it was. Calling apply_order directly leaves the frame as given.
OrderRefusal issue_order(ObjectLayer& game, Order order) {
    order.frame = game.clock.frames_run;
    return apply_order(game, order);
}

// Moves the object within its tile only; TileX and TileY, from which the depth key is made, stay
// the same.
void put_on_tile_centre(const TileSet& tiles, WorldObject& object) {
    object.OffsetX = static_cast<float>(tiles.half_tile_width);
    object.OffsetY = static_cast<float>(tiles.half_tile_height);
}

// The same place across as the tile centre, but the full tile height down: with half sizes 32 and
// 16 and a height of 32, the centre is (32, 16) and the foot (32, 32).
void put_on_building_foot(const TileSet& tiles, WorldObject& object) {
    object.OffsetX = static_cast<float>(tiles.half_tile_width);
    object.OffsetY = static_cast<float>(tiles.tile_height);
}

}  // namespace kw
