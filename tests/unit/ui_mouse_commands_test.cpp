#include <gtest/gtest.h>

#include <cstring>

#include "base/config.h"
#include "frame/game.h"
#include "support/small_world.h"
#include "ui/mouse_commands.h"

namespace kw {
namespace {

// Kinds: 0 a builder unit, 1 a building; 2 and 3 buildings the unit can
// raise. Options: the unit's run {2, 3}, then the building's run {0}.
struct CommandGame {
    test::SmallWorld hg{20, "."};
    Game& game = hg.game;
    Platform& p = hg.platform;
    CommandState& c = hg.game.commands;
    WorldObject* unit = nullptr;
    WorldObject* building = nullptr;

    CommandGame() {
        hg.open_screen();
        for (int32_t k = 0; k < 4; ++k) {
            ObjectType kind = test::test_kind("", k == 0 ? 0.1f : 0.0f);
            kind.build_options = k == 0 ? 0 : 3;
            hg.add_kind(kind);
        }
        game.kinds.build_option_list = {{2, 6}, {3, 7}, {no_kind, 0}, {0, 2}, {no_kind, 0}};
        unit = &hg.place(0, 3, 4);
        building = &hg.place(1, 6, 6);
        c.selected_object = unit;
        c.target_tile_x = 3;
        c.target_tile_y = 4;
    }
    void placement(int32_t kind) {
        c.command_mode = placement_mode;
        c.chosen_build_kind = kind;
    }
    // One command step with the mouse at x over tile (tile_x, tile_y).
    void step(int32_t x, int32_t tile_x, int32_t tile_y, bool left, bool right) {
        hg.backend.mouse = {x, 500, left, right};
        p.poll_mouse();
        game.view.mouse_tile_x = tile_x;
        game.view.mouse_tile_y = tile_y;
        run_mouse_commands(game);
    }
};

TEST(UiMouseCommands, MapEndsOneColumnBeforeTheStrip) {
    EXPECT_TRUE(mouse_over_map(0));
    EXPECT_TRUE(mouse_over_map(screen_width - 101));
    EXPECT_FALSE(mouse_over_map(screen_width - 100));
    EXPECT_FALSE(mouse_over_map(screen_width - 1));
}

TEST(UiMouseCommands, RightButtonRetargetsTheUnitEveryFrame) {
    CommandGame cg;
    cg.unit->State = state_travelling;
    cg.unit->ToBuild[0] = BuildEntry::of(2);  // a builder on its way keeps its order
    const std::pair<int32_t, int32_t> tiles[] = {{5, 6}, {7, 8}, {12, 2}};
    for (auto [x, y] : tiles) {
        cg.step(600, x, y, false, true);
        EXPECT_EQ(cg.unit->TargetX, x);
        EXPECT_EQ(cg.unit->TargetY, y);
        EXPECT_EQ(cg.c.target_tile_x, x);
        EXPECT_EQ(cg.c.target_tile_y, y);
    }
    EXPECT_EQ(cg.unit->State, state_travelling);
    EXPECT_EQ(cg.unit->ToBuild[0], BuildEntry::of(2));
    // Over the strip the right button does nothing in order mode.
    cg.step(screen_width - 100, 1, 1, false, true);
    EXPECT_EQ(cg.unit->TargetX, 12);
    EXPECT_EQ(cg.c.target_tile_x, 12);
}

TEST(UiMouseCommands, RightClickBeforeAnyTileTargetsCellZero) {
    CommandGame cg;
    cg.step(600, 0, 0, false, true);
    EXPECT_EQ(cg.unit->TargetX, 0);
    EXPECT_EQ(cg.unit->TargetY, 0);

    cg.c.selected_object = cg.building;
    cg.step(600, 0, 0, false, true);
    EXPECT_EQ(cg.building->TargetX, 0);
    EXPECT_EQ(cg.building->TargetY, 0);
    EXPECT_EQ(cg.c.target_tile_x, 0);
}

TEST(UiMouseCommands, BuildingRefusesABlockedRallyTile) {
    CommandGame cg;
    cg.c.selected_object = cg.building;
    cg.c.target_tile_x = 7;
    cg.c.target_tile_y = 6;
    cg.game.map_grid.set_blocked(9, 9, 1);
    cg.step(600, 9, 9, false, true);
    EXPECT_EQ(cg.building->TargetX, 6);
    EXPECT_EQ(cg.building->TargetY, 6);
    EXPECT_EQ(cg.c.target_tile_x, 7);
    EXPECT_EQ(cg.c.target_tile_y, 6);
    // A unit accepts the blocked tile; its path step will refuse it.
    cg.c.selected_object = cg.unit;
    cg.step(600, 9, 9, false, true);
    EXPECT_EQ(cg.unit->TargetX, 9);
    // A tile off the grid is never a rally tile.
    cg.c.selected_object = cg.building;
    cg.step(600, 21, 3, false, true);
    EXPECT_EQ(cg.building->TargetX, 6);
    cg.step(600, 20, 20, false, true);
    EXPECT_EQ(cg.building->TargetX, 20);
}

TEST(UiMouseCommands, LeftOverTheMapInPlacementModeGivesOneBuildOrder) {
    CommandGame cg;
    WorldObject& u = *cg.unit;
    u.Stepping = 1;  // caught in the middle of a step
    u.OffsetX = 45.5f;
    u.OffsetY = 10.0f;
    cg.placement(3);
    cg.step(600, 8, 9, true, false);
    EXPECT_EQ(u.Stepping, 0);
    EXPECT_EQ(u.OffsetX, 32.0f);
    EXPECT_EQ(u.OffsetY, 16.0f);
    EXPECT_EQ(u.State, state_travelling);
    EXPECT_EQ(u.ToBuild[0], BuildEntry::of(3));
    EXPECT_EQ(u.BuildTime[0], 7);
    EXPECT_EQ(u.TargetX, 8);
    EXPECT_EQ(u.TargetY, 9);
    EXPECT_EQ(cg.c.target_tile_x, 8);
    EXPECT_EQ(cg.c.target_tile_y, 9);
    EXPECT_EQ(cg.c.command_mode, 1);
    EXPECT_EQ(cg.c.chosen_build_kind, -1);
    // Still held on the next frames over another tile: nothing more happens.
    cg.step(700, 10, 11, true, false);
    cg.step(700, 10, 11, true, false);
    EXPECT_EQ(u.TargetX, 8);
    EXPECT_EQ(u.ToBuild[0], BuildEntry::of(3));
    EXPECT_EQ(cg.c.target_tile_x, 8);
}

TEST(UiMouseCommands, OptionSearchWalksPastEndMarkers) {
    // Kind 0 lies only in the building's run, after the unit's end marker.
    CommandGame cg;
    cg.placement(0);
    cg.step(600, 5, 5, true, false);
    EXPECT_EQ(cg.unit->ToBuild[0], BuildEntry::of(0));
    EXPECT_EQ(cg.unit->BuildTime[0], 2);
}

struct ButtonCase {
    int32_t x;
    bool left, right;
    bool ordered;    // build order given
    bool cancelled;  // placement cancelled
};

TEST(UiMouseCommands, PlacementModeByButtonsAndPlace) {
    const int32_t W = screen_width;
    const ButtonCase cases[] = {
        {W - 101, true, false, true, false},
        {W - 100, true, false, false, false},  // left over the strip does nothing
        {W - 101, true, true, true, false},    // left over the map wins
        {W - 100, true, true, false, true},    // left needs the map, so the right cancels
        {W - 1, false, true, false, true},
        {10, false, true, false, true},
        {10, false, false, false, false},
    };
    for (const ButtonCase& bc : cases) {
        CommandGame cg;
        cg.placement(2);
        cg.step(bc.x, 5, 6, bc.left, bc.right);
        const std::string where = std::to_string(bc.x) + (bc.left ? " L" : "") + (bc.right ? " R" : "");
        EXPECT_EQ(cg.c.command_mode, bc.ordered || bc.cancelled ? 1 : 0) << where;
        EXPECT_EQ(cg.c.chosen_build_kind, bc.ordered || bc.cancelled ? -1 : 2) << where;
        EXPECT_EQ(cg.unit->ToBuild[0], bc.ordered ? BuildEntry::of(2) : BuildEntry::none()) << where;
        EXPECT_EQ(cg.unit->TargetX, bc.ordered ? 5 : 3) << where;
        EXPECT_EQ(cg.unit->State, bc.ordered ? state_travelling : state_idle) << where;
    }
}

TEST(UiMouseCommands, LeftInOrderModeLeavesEverything) {
    CommandGame cg;
    cg.step(600, 5, 6, true, true);  // and the right button is not looked at
    EXPECT_EQ(cg.unit->TargetX, 3);
    EXPECT_EQ(cg.c.target_tile_x, 3);
    EXPECT_EQ(cg.unit->ToBuild[0], BuildEntry::none());
}

TEST(UiMouseCommands, KindMissingFromTheOptionsIsRefused) {
    // Kind 1 is in no run; a search starting at the building's run misses
    // the unit's options before it. The build order is refused: the program
    // goes on, the unit and the command state stay as they were.
    const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {2, 3}};
    for (auto [chosen, first_option] : cases) {
        CommandGame cg;
        cg.game.kinds.object_kinds[0].build_options = first_option;
        cg.placement(chosen);
        const WorldObject unit_before = *cg.unit;
        EXPECT_NO_THROW(cg.step(600, 5, 5, true, false));
        EXPECT_TRUE(cg.hg.backend.messages.empty());
        EXPECT_TRUE(cg.hg.backend.screen_open);
        EXPECT_EQ(std::memcmp(cg.unit, &unit_before, sizeof unit_before), 0) << "kind " << chosen;
        EXPECT_EQ(cg.c.command_mode, placement_mode);
        EXPECT_EQ(cg.c.chosen_build_kind, chosen);
        EXPECT_EQ(cg.c.target_tile_x, 3);
    }
}

TEST(UiMouseCommands, CursorShowsTheMode) {
    CommandGame cg;
    constexpr uint32_t arrow = 0x00C0C0, picture = 0x4080FF, black = 0;
    cg.p.create_sprite(cursor_sprite, 8, 8);
    for (uint32_t& px : cg.p.sprite(cursor_sprite)->pixels) px = arrow;
    ObjectType& tower = cg.game.kinds.object_kinds[3];
    tower.width = 21;
    tower.height = 30;
    tower.anims[1].first_sprite = 50;
    cg.p.create_sprite(50, 21, 30);
    for (uint32_t& px : cg.p.sprite(50)->pixels) px = picture;
    cg.p.sprite(50)->pixels[0] = 0xFF00FF;
    auto at = [&](int32_t x, int32_t y) { return cg.p.back_buffer().row(y)[x]; };

    cg.hg.backend.mouse = {400, 300, false, false};
    cg.p.poll_mouse();
    draw_cursor(cg.game);
    EXPECT_EQ(at(400, 300), arrow);
    EXPECT_EQ(at(407, 307), arrow);
    EXPECT_EQ(at(399, 300), black);
    EXPECT_EQ(at(408, 300), black);

    for (uint32_t& px : cg.p.back_buffer().pixels) px = black;
    cg.placement(3);
    draw_cursor(cg.game);
    // Bottom centre on the mouse: left 400 - 10, top 300 - 30.
    EXPECT_EQ(at(390, 270), black);  // the key pixel is left out
    EXPECT_EQ(at(391, 270), picture);
    EXPECT_EQ(at(410, 299), picture);
    EXPECT_EQ(at(389, 280), black);
    EXPECT_EQ(at(411, 280), black);
    EXPECT_EQ(at(400, 300), black);
    EXPECT_EQ(at(400, 269), black);
}

}  // namespace
}  // namespace kw
