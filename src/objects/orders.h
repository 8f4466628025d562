// Orders: every change that the player's commands make to the objects and
// to the command state.
//
// An order is plain data: the object by its creation index, tiles and kinds
// by number, so it can be recorded or sent and applied later with the same
// effect. The mouse commands and the build menu decide which order the mouse
// means; apply_order is the one place that says what each order does. An
// order is checked against the state before anything changes: one that does
// not fit is refused with its reason and leaves everything as it was.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "path/wave.h"

namespace kw {

struct ObjectLayer;
struct TileSet;
struct WorldObject;

enum CommandMode : int32_t { placement_mode = 0, order_mode = 1 };

// The status before the selected object's first path step, shown as no text.
inline constexpr PathResult no_path_step = static_cast<PathResult>(-1);

struct CommandState {
    WorldObject* selected_object = nullptr;
    CommandMode command_mode = order_mode;
    int32_t chosen_build_kind = -1;  // kind index or no_kind
    // The tile the target marker shows.
    int32_t target_tile_x = 0;
    int32_t target_tile_y = 0;
    // The path search's last answer for the selected object, path_arrived
    // once a walk of it ended on its target; no_path_step before any.
    PathResult selected_path_status = no_path_step;
    // The selected object's group: creation indices in ascending order, the
    // selected object's among them. A click on an object makes it a group
    // of one.
    std::vector<int32_t> group;
    // Groups kept under the numbers 1 to 9 (index 0 for number 1), each with
    // the object that was selected when it was kept.
    struct KeptGroup {
        int32_t selected = -1;
        std::vector<int32_t> members;
    };
    std::array<KeptGroup, 9> kept_groups;
};

inline constexpr int32_t group_numbers = 9;

enum class OrderKind : int32_t {
    select,           // the object becomes the selected one
    move,             // go to the tile; a building's rally tile
    build_at_site,    // walk to the tile and build the kind there
    await_placement,  // stop and wait for the player to place the kind
    queue_product,    // a building queues the kind for its build time
    cancel_build,     // placement given up
    join_group,       // a unit joins the selected object's group
    keep_group,       // the group is kept under a number (tile_x, 1..9)
    recall_group,     // the group kept under a number becomes the group
};

struct Order {
    OrderKind kind = OrderKind::select;
    int32_t object = -1;  // creation index
    int32_t tile_x = 0;
    int32_t tile_y = 0;
    int32_t build_kind = -1;  // kind index
    int32_t build_time = 0;   // seconds
    int64_t frame = 0;        // the frame it was given in (frames_run then)
};
static_assert(std::is_trivially_copyable_v<Order>, "an order is stored and sent as its bytes");

Order select_order(int32_t object);
Order move_order(int32_t object, int32_t tile_x, int32_t tile_y);
Order build_at_site_order(int32_t object, int32_t tile_x, int32_t tile_y, int32_t build_kind);
Order await_placement_order(int32_t object, int32_t build_kind);
Order queue_product_order(int32_t object, int32_t build_kind, int32_t build_time);
Order cancel_build_order(int32_t object);
Order join_group_order(int32_t object);
Order keep_group_order(int32_t number);
Order recall_group_order(int32_t number);

// Why an order was not carried out.
enum class OrderRefusal : int32_t {
    none,          // carried out
    no_object,     // no object has that creation index
    unknown_kind,  // the object's Kind is no kind (only select takes it)
    wrong_object,  // a building sent to a site, a unit asked to produce, ...
    busy,          // a builder at work takes no new order
    no_option,     // the kind (and build time) is not among the object's options
    off_map,       // the tile lies outside the grid
    tile_blocked,  // a rally tile where something stands
    queue_full,    // all twelve queue entries taken
    no_group,      // no group under that number, or no number 1..9
};

// Whether the order fits the state, and if not, why; changes nothing.
OrderRefusal check_order(const ObjectLayer& game, const Order& order);
// Carries out the order when it fits the state; a refused order changes
// nothing. The command state (mode, chosen kind, target marker) follows
// orders for the selected object.
OrderRefusal apply_order(ObjectLayer& game, const Order& order);
// The order stamped with the current frame and carried out: how the mouse
// commands, the build menu and a click on an object give their orders.
OrderRefusal issue_order(ObjectLayer& game, Order order);

// A unit's foot point: the centre of its tile.
void put_on_tile_centre(const TileSet& tiles, WorldObject& object);
// A building's foot point: the bottom corner of its tile.
void put_on_building_foot(const TileSet& tiles, WorldObject& object);

}  // namespace kw
