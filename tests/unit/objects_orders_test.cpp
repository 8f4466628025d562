#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/game.h"
#include "objects/groups.h"
#include "objects/orders.h"
#include "../apps/sim_json.h"
#include "support/small_world.h"

namespace kw {
namespace {

// Kind 0 a builder unit whose options are {2 for 6 s}; kind 1 a building
// whose options are {0 for 2 s}; kind 2 a building. Object 0 is the unit on
// (3, 4), object 1 the building on (6, 6); the unit is selected.
struct OrderGame {
    test::SmallWorld hg{20, "."};
    Game& game = hg.game;

    OrderGame() {
        for (int32_t k = 0; k < 3; ++k) {
            ObjectType kind = test::test_kind("", k == 0 ? 0.1f : 0.0f);
            kind.build_options = k == 0 ? 0 : 2;
            hg.add_kind(kind);
        }
        game.kinds.build_option_list = {{2, 6}, {no_kind, 0}, {0, 2}, {no_kind, 0}};
        hg.place(0, 3, 4);
        hg.place(1, 6, 6);
        apply_order(game, select_order(0));
    }
    WorldObject& object(int32_t id) { return *object_by_id(game.objects, id); }
};

bool same_record(const WorldObject& a, const WorldObject& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A recorded list of orders, applied to a second game from the same start,
// leaves every record and the command state exactly as in the first.
TEST(ObjectsOrders, RecordedOrdersReplayToTheSameState) {
    const std::vector<Order> orders = {
        move_order(0, 8, 2),          await_placement_order(0, 2), cancel_build_order(0),
        await_placement_order(0, 2),  build_at_site_order(0, 9, 9, 2), select_order(1),
        queue_product_order(1, 0, 2), queue_product_order(1, 0, 2),    move_order(1, 7, 6),
    };
    OrderGame live, replay;
    live.hg.backend.clock = replay.hg.backend.clock = 4000;
    for (const Order& o : orders) apply_order(live.game, o);
    const std::vector<Order> recorded(orders);  // plain data: copied as it would be stored
    for (const Order& o : recorded) apply_order(replay.game, o);

    for (int32_t id : {0, 1}) EXPECT_TRUE(same_record(live.object(id), replay.object(id))) << id;
    const CommandState &a = live.game.commands, &b = replay.game.commands;
    EXPECT_EQ(object_id(live.game.objects, a.selected_object), object_id(replay.game.objects, b.selected_object));
    EXPECT_EQ(a.command_mode, b.command_mode);
    EXPECT_EQ(a.target_tile_x, b.target_tile_x);
    EXPECT_EQ(a.target_tile_y, b.target_tile_y);

    // And the effects themselves: the unit walks to its site with the order,
    // the building has two products queued and its rally tile set.
    const WorldObject& unit = live.object(0);
    EXPECT_EQ(unit.State, state_travelling);
    EXPECT_EQ(unit.ToBuild[0], BuildEntry::of(2));
    EXPECT_EQ(unit.BuildTime[0], 6);
    EXPECT_EQ(unit.TargetX, 9);
    const WorldObject& building = live.object(1);
    EXPECT_EQ(building.ToBuild[0], BuildEntry::of(0));
    EXPECT_EQ(building.ToBuild[1], BuildEntry::of(0));
    EXPECT_EQ(building.BuildStart, 4000);
    EXPECT_EQ(building.OffsetY, 32.0f);  // on its foot point
    EXPECT_EQ(building.TargetX, 7);
    EXPECT_EQ(a.selected_object, &building);
    EXPECT_EQ(a.target_tile_x, 7);
    EXPECT_EQ(a.command_mode, order_mode);
}

// Orders for an object that is not the selected one change that object only:
// the marker, the command mode and the chosen kind stay.
TEST(ObjectsOrders, OrdersForAnotherObjectLeaveTheCommandState) {
    OrderGame g;
    apply_order(g.game, await_placement_order(0, 2));  // the selected unit: placement mode
    ASSERT_EQ(g.game.commands.command_mode, placement_mode);
    const CommandState before = g.game.commands;

    apply_order(g.game, move_order(1, 8, 8));
    EXPECT_EQ(g.object(1).TargetX, 8);
    apply_order(g.game, cancel_build_order(1));
    EXPECT_TRUE(g.object(1).ToBuild[0].is_none());

    const CommandState& after = g.game.commands;
    EXPECT_EQ(after.selected_object, before.selected_object);
    EXPECT_EQ(after.command_mode, placement_mode);
    EXPECT_EQ(after.chosen_build_kind, 2);
    EXPECT_EQ(after.target_tile_x, before.target_tile_x);
    EXPECT_EQ(after.target_tile_y, before.target_tile_y);
}

// Every order that does not fit the state is refused with its reason and
// leaves the whole dump as it was; select alone takes an object whatever
// its kind.
TEST(ObjectsOrders, BadOrdersAreRefusedAndChangeNothing) {
    using R = OrderRefusal;
    auto busy = [](OrderGame& g) { g.object(0).State = state_building; };
    auto full = [](OrderGame& g) {
        for (BuildEntry& e : g.object(1).ToBuild) e = BuildEntry::of(0);
    };
    const struct Case {
        const char* what;
        Order order;
        R reason;
        void (*setup)(OrderGame&);
    } cases[] = {
        {"no such object", move_order(5, 1, 1), R::no_object, nullptr},
        {"negative index", move_order(-1, 1, 1), R::no_object, nullptr},
        {"object of no kind", move_order(2, 1, 1), R::unknown_kind, nullptr},
        {"no kind, build", build_at_site_order(2, 1, 1, 2), R::unknown_kind, nullptr},
        {"move beyond the grid", move_order(0, 21, 3), R::off_map, nullptr},
        {"move before column 0", move_order(0, -1, 3), R::off_map, nullptr},
        {"rally tile blocked", move_order(1, 4, 4), R::tile_blocked, nullptr},
        {"rally tile off the grid", move_order(1, 3, 99), R::off_map, nullptr},
        {"building sent to a site", build_at_site_order(1, 9, 9, 2), R::wrong_object, nullptr},
        {"site kind not an option", build_at_site_order(0, 9, 9, 1), R::no_option, nullptr},
        {"site with no kind", build_at_site_order(0, 9, 9, -1), R::no_option, nullptr},
        {"site kind beyond the kinds", build_at_site_order(0, 9, 9, 40), R::no_option, nullptr},
        {"site off the grid", build_at_site_order(0, 30, 9, 2), R::off_map, nullptr},
        {"builder at work sent on", build_at_site_order(0, 9, 9, 2), R::busy, busy},
        {"placement for a building", await_placement_order(1, 0), R::wrong_object, nullptr},
        {"placement of no option", await_placement_order(0, 1), R::no_option, nullptr},
        {"placement while building", await_placement_order(0, 2), R::busy, busy},
        {"unit asked to produce", queue_product_order(0, 2, 6), R::wrong_object, nullptr},
        {"product of another time", queue_product_order(1, 0, 3), R::no_option, nullptr},
        {"product not in the run", queue_product_order(1, 2, 6), R::no_option, nullptr},
        {"thirteenth product", queue_product_order(1, 0, 2), R::queue_full, full},
        {"building cancels", cancel_build_order(1), R::wrong_object, nullptr},
        {"cancel while building", cancel_build_order(0), R::busy, busy},
        {"no order kind", Order{static_cast<OrderKind>(99), 0}, R::wrong_object, nullptr},
    };
    for (const Case& c : cases) {
        OrderGame g;
        set_start_values(g.game, create_object(g.game, 7), 5, 5);  // id 2, no such kind
        g.game.map_grid.set_blocked(4, 4, 1);
        if (c.setup) c.setup(g);
        const std::string before = json_line(dump_json(g.game));
        EXPECT_EQ(check_order(g.game, c.order), c.reason) << c.what;
        EXPECT_EQ(apply_order(g.game, c.order), c.reason) << c.what;
        EXPECT_EQ(json_line(dump_json(g.game)), before) << c.what;
    }

    OrderGame g;
    WorldObject& stray = create_object(g.game, 7);
    EXPECT_EQ(apply_order(g.game, select_order(2)), R::none);
    EXPECT_EQ(g.game.commands.selected_object, &stray);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// Groups: a click makes a group of one, units join it, it is kept under a
// number and called back; orders that do not fit are refused unchanged.
TEST(ObjectsOrders, GroupsFormKeepAndComeBack) {
    OrderGame g;
    g.hg.place(0, 5, 5);  // object 2, a second unit
    CommandState& c = g.game.commands;
    EXPECT_EQ(c.group, std::vector<int32_t>{0});
    EXPECT_EQ(apply_order(g.game, join_group_order(2)), OrderRefusal::none);
    EXPECT_EQ(apply_order(g.game, join_group_order(2)), OrderRefusal::none);  // already in: stays once
    EXPECT_EQ(c.group, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(apply_order(g.game, join_group_order(1)), OrderRefusal::wrong_object) << "a building joins no group";
    EXPECT_EQ(apply_order(g.game, join_group_order(9)), OrderRefusal::no_object);

    for (int32_t bad : {0, 10, -1}) {
        EXPECT_EQ(apply_order(g.game, keep_group_order(bad)), OrderRefusal::no_group) << bad;
        EXPECT_EQ(apply_order(g.game, recall_group_order(bad)), OrderRefusal::no_group) << bad;
    }
    EXPECT_EQ(apply_order(g.game, recall_group_order(3)), OrderRefusal::no_group) << "nothing kept under 3";
    EXPECT_EQ(apply_order(g.game, keep_group_order(3)), OrderRefusal::none);

    apply_order(g.game, select_order(1));
    EXPECT_EQ(c.group, std::vector<int32_t>{1});
    c.command_mode = placement_mode;
    EXPECT_EQ(apply_order(g.game, recall_group_order(3)), OrderRefusal::none);
    EXPECT_EQ(c.selected_object, &g.object(0));
    EXPECT_EQ(c.group, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(c.command_mode, order_mode) << "calling a group back selects, which ends a placement";
}

// The tiles a group spreads over: open, nearest first in the neighbour
// order, never the target itself nor a tile where another object stands.
TEST(ObjectsGroups, SpreadTilesAreOpenDistinctAndNearestFirst) {
    OrderGame g;  // unit 0 on (3, 4) in the group; building 1 on (6, 6), not
    g.game.map_grid.set_blocked(9, 10, 1);
    g.hg.place(0, 11, 10);  // object 2, standing outside the group
    const std::vector<GroupTile> tiles = group_spread_tiles(g.game, 10, 10, 6);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const GroupTile& t : tiles) got.emplace_back(t.x, t.y);
    // One step out: (9, 10) is blocked, (11, 10) taken (but walked through),
    // then (10, 9), (10, 11); two steps out, through (11, 10) first: (12, 10),
    // (11, 9), (11, 11), then through (10, 9): (9, 9).
    const std::vector<std::pair<int32_t, int32_t>> want = {{10, 9}, {10, 11}, {12, 10}, {11, 9}, {11, 11}, {9, 9}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(group_spread_tiles(g.game, 0, 0, 3).empty()) << "a target off the map spreads nowhere";
    // A pocket of two open tiles holds two units, however many are sent.
    for (int32_t y = 1; y <= 20; ++y)
        for (int32_t x = 1; x <= 20; ++x) g.game.map_grid.set_blocked(x, y, x == 15 && y >= 14 && y <= 16 ? 0 : 1);
    EXPECT_EQ(group_spread_tiles(g.game, 15, 15, 5).size(), 2u);
}

}  // namespace
}  // namespace kw
