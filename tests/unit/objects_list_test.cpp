#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "objects/object_list.h"
#include "objects/ordering.h"
#include "support/small_world.h"

namespace kw {
namespace {

struct ListTest : ::testing::Test {
    test::SmallWorld h;
    Game& game = h.game;

    ListTest() {
        h.open_screen();
        // kind 0: a unit, kind 1: a building, both 20 x 40 with one wait frame.
        for (float speed : {0.1f, 0.0f}) {
            ObjectType kind = test::test_kind("", speed, 20, 40);
            kind.anims[1] = {12, 100, 0};
            h.add_kind(kind);
        }
        h.platform.create_sprite(12, 20, 40);
        h.platform.create_sprite(minimap_view, 173, 111);
    }

    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) out.push_back(n->id);
        return out;
    }
};

TEST_F(ListTest, CreateAppendsZeroRecordsAtTheTail) {
    WorldObject& a = create_object(game, 1);
    WorldObject& b = create_object(game, 0);
    EXPECT_EQ(a.Kind, 1);
    EXPECT_EQ(b.Kind, 0);
    EXPECT_EQ(b.State, 0);
    EXPECT_EQ(b.ToBuild[0], BuildEntry::empty());
    EXPECT_EQ(b.BuildStart, 0);
    EXPECT_EQ(b.OffsetX, 0.0f);
    EXPECT_EQ(object_id(game.objects, &a), 0);
    EXPECT_EQ(object_id(game.objects, &b), 1);
    EXPECT_EQ(object_id(game.objects, nullptr), -1);
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(game.objects.tail->prev, game.objects.head);
    // Growing the list keeps every record where it is.
    for (int i = 0; i < 5000; ++i) create_object(game, 0);
    EXPECT_EQ(&game.objects.store[0].object, &a);
    EXPECT_EQ(game.objects.tail->id, 5001);
}

// The order the list keeps is taken up without reading the links; after
// every kind of change of the links it must still be the order they give.
TEST_F(ListTest, OrderKeptFollowsEveryChangeOfTheLinks) {
    for (int i = 0; i < 12; ++i) {
        WorldObject& o = create_object(game, 0);
        o.TileX = o.TileY = 11 - i;  // far from depth order
    }
    ObjectList& list = game.objects;
    auto node = [&](size_t id) { return &list.store[id]; };
    auto walked = [&] {
        std::vector<ObjectNode*> out;
        for (ObjectNode* n = list.head; n != nullptr && out.size() <= list.size(); n = n->next) out.push_back(n);
        return out;
    };
    const std::pair<std::string, std::function<void()>> changes[] = {
        {"appended", [&] { create_object(game, 0); }},
        {"two appended", [&] { create_object(game, 0), create_object(game, 0); }},
        {"exchanged", [&] { swap_objects(list, node(3), node(7)); }},
        {"neighbours exchanged", [&] { swap_objects(list, node(4), node(4)->next); }},
        {"one link by hand",
         [&] {
             // The head's record leaves the list: the second is the head.
             ObjectNode* second = list.head->next;
             list.set_link(second->prev, nullptr);
             list.set_link(list.head, second);
         }},
        {"reversed link by link",
         [&] {
             std::vector<ObjectNode*> nodes = walked();
             for (ObjectNode* n : nodes) {
                 ObjectNode* const next = n->next;
                 list.set_link(n->next, n->prev);
                 list.set_link(n->prev, next);
             }
             list.set_link(list.head, nodes.back());
             list.set_link(list.tail, nodes.front());
         }},
        {"relinked as a load does",
         [&] {
             std::vector<ObjectNode*> nodes;
             for (size_t id = 0; id < list.size(); ++id) nodes.push_back(node((id + 4) % list.size()));
             list.relink(nodes);
         }},
        {"ordering pass", [&] { sort_objects(game); }},
        {"appended after the pass", [&] { create_object(game, 0).TileX = 3; }},
        {"second ordering pass", [&] { sort_objects(game); }},
    };
    for (const auto& [name, change] : changes) {
        nodes_in_order(list);  // the order kept is the list's before the change
        change();
        EXPECT_EQ(nodes_in_order(list), walked()) << name;
    }
}

TEST_F(ListTest, StartObjects) {
    create_start_objects(game);
    ASSERT_EQ(ids(), (std::vector<int32_t>{0, 1, 2}));
    const int32_t tiles[3][2] = {{1, 2}, {10, 10}, {9, 9}};
    for (size_t i = 0; i < 3; ++i) {
        const WorldObject& o = game.objects.store[i].object;
        EXPECT_EQ(o.Kind, 0);
        EXPECT_EQ(o.State, 0);
        EXPECT_EQ(o.ToBuild[0], BuildEntry::none());
        for (int32_t k = 1; k < build_queue_length; ++k) EXPECT_EQ(o.ToBuild[k], BuildEntry::empty());
        EXPECT_EQ(o.BuildStart, -1);
        EXPECT_EQ(o.Anim, 1);
        EXPECT_EQ(o.TileX, tiles[i][0]);
        EXPECT_EQ(o.TileY, tiles[i][1]);
        EXPECT_EQ(o.OffsetX, 32.0f);
        EXPECT_EQ(o.OffsetY, 16.0f);
        EXPECT_EQ(o.TargetX, o.TileX);
        EXPECT_EQ(o.TargetY, o.TileY);
        EXPECT_EQ(o.Stepping, 0);
    }
    EXPECT_EQ(game.commands.selected_object, &game.objects.store[0].object);
    EXPECT_EQ(game.commands.target_tile_x, 1);
    EXPECT_EQ(game.commands.target_tile_y, 2);
}

TEST_F(ListTest, MobilityFollowsTheKindsSpeed) {
    WorldObject& unit = create_object(game, 0);
    WorldObject& building = create_object(game, 1);
    WorldObject& stray = create_object(game, 7);  // no such kind
    EXPECT_TRUE(is_mobile(game, unit));
    EXPECT_FALSE(is_mobile(game, building));
    EXPECT_FALSE(is_mobile(game, stray));
    EXPECT_EQ(kind_of(game, stray), nullptr);
}

TEST_F(ListTest, ObjectFinishedDuringThePassIsVisitedInTheSamePass) {
    // A building whose order of a building kind is due: the build rule
    // appends the new object, and the pass reaches it at the tail.
    WorldObject& builder = create_object(game, 1);
    builder.TileX = builder.TargetX = 5;
    builder.TileY = builder.TargetY = 5;
    builder.Anim = 1;
    builder.State = state_building;
    builder.ToBuild[0] = BuildEntry::of(1);
    builder.BuildTime[0] = 2;
    builder.BuildStart = 0;
    h.backend.clock = 2000;
    object_pass(game);
    ASSERT_EQ(ids(), (std::vector<int32_t>{0, 1}));
    const WorldObject& made = game.objects.tail->object;
    EXPECT_EQ(made.TileX, 5);
    // Its frame advance ran in this pass (2000 ms past its FrameStart 0).
    EXPECT_EQ(made.FrameStart, 2000);
    EXPECT_EQ(builder.FrameStart, 2000);
}

TEST_F(ListTest, PassAppliesOneRuleByStateAndMobility) {
    // A unit that is building and stepping matches no rule: untouched.
    WorldObject& odd = create_object(game, 0);
    odd.Anim = 1;
    odd.State = state_building;
    odd.Stepping = 1;
    odd.ToBuild[0] = BuildEntry::of(1);
    odd.BuildStart = 0;
    // A building with nothing to build is only drawn.
    WorldObject& idle = create_object(game, 1);
    idle.Anim = 1;
    idle.ToBuild[0] = BuildEntry::of(1);
    idle.BuildStart = 0;
    h.backend.clock = 100000;
    object_pass(game);
    EXPECT_EQ(game.objects.size(), 2u);
    EXPECT_EQ(odd.State, state_building);
    EXPECT_EQ(odd.FrameStart, 100000);
    EXPECT_EQ(idle.ToBuild[0], BuildEntry::of(1));
    EXPECT_EQ(idle.FrameStart, 100000);
}

}  // namespace
}  // namespace kw
