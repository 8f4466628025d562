#include <gtest/gtest.h>

#include <cstring>

#include "base/config.h"
#include "frame/game.h"
#include "support/small_world.h"
#include "ui/build_menu.h"

namespace kw {
namespace {

constexpr int32_t W = screen_width;
constexpr uint32_t key_pixel = 0xFF00FF;

// Thumb colour of kind k: distinct, never black, never the key.
uint32_t thumb_colour(int32_t k) { return 0x101010u * static_cast<uint32_t>(k + 1) + 0x000040u; }

// Kinds: 0 a builder unit, 1 a building that trains units of kind 0, 2 to 4
// more buildings. Options: the unit's run {1, 2, 3, 4}, then the building's {0}.
// Thumbs are 31 x 31, covering the whole hit box of an icon.
struct MenuGame {
    test::SmallWorld hg{20, "."};
    Game& game = hg.game;
    Platform& p = hg.platform;
    WorldObject* unit = nullptr;
    WorldObject* building = nullptr;

    MenuGame() {
        hg.open_screen();
        const char* names[] = {"Arbeiter", "Kaserne", "Haus", "Turm", "Muehle"};
        for (int32_t k = 0; k < 5; ++k) {
            ObjectType kind = test::test_kind(names[k], k == 0 ? 0.1f : 0.0f);
            kind.thumb_sprite = 20 + k;
            kind.build_options = k == 0 ? 0 : k == 1 ? 5 : 7;
            hg.add_kind(kind);
            p.create_sprite(kind.thumb_sprite, 31, 31);
            for (uint32_t& px : p.sprite(kind.thumb_sprite)->pixels) px = thumb_colour(k);
        }
        game.kinds.build_option_list = {{1, 5}, {2, 6}, {3, 7}, {4, 8}, {no_kind, 0}, {0, 2}, {no_kind, 0}};
        unit = &hg.place(0, 3, 4);
        building = &hg.place(1, 6, 6);
        game.commands.selected_object = unit;
        game.commands.target_tile_x = 9;
        game.commands.target_tile_y = 9;
    }
    // One frame of the menu with the mouse at (x, y).
    void frame(int32_t x, int32_t y, bool left) {
        hg.backend.mouse = {x, y, left, false};
        p.poll_mouse();
        for (uint32_t& px : p.back_buffer().pixels) px = 0;
        draw_build_menu(game);
    }
    void click(int32_t x, int32_t y) {
        frame(x, y, true);
        frame(x, y, false);
    }
    uint32_t at(int32_t x, int32_t y) { return p.back_buffer().row(y)[x]; }
};

TEST(UiBuildMenu, IconGridOfUnitAndBuilding) {
    MenuGame mg;
    mg.frame(0, 0, false);
    // Three a row, rows 40 apart, from (W - 90, 150) for a unit.
    EXPECT_EQ(mg.at(W - 90, 150), thumb_colour(1));
    EXPECT_EQ(mg.at(W - 60, 150), thumb_colour(2));
    EXPECT_EQ(mg.at(W - 30, 150), thumb_colour(3));
    EXPECT_EQ(mg.at(W - 90, 190), thumb_colour(4));
    EXPECT_EQ(mg.at(W - 55, 195), 0u);
    EXPECT_EQ(mg.at(W - 90, 149), 0u);

    mg.game.commands.selected_object = mg.building;
    mg.frame(0, 0, false);
    EXPECT_EQ(mg.at(W - 90, 270), thumb_colour(0));
    EXPECT_EQ(mg.at(W - 55, 275), 0u);
    EXPECT_EQ(mg.at(W - 90, 150), 0u);
}

TEST(UiBuildMenu, IconsAreDrawnColourKeyed) {
    MenuGame mg;
    mg.p.sprite(21)->pixels[0] = key_pixel;
    mg.frame(0, 0, false);
    EXPECT_EQ(mg.at(W - 90, 150), 0u);
    EXPECT_EQ(mg.at(W - 89, 150), thumb_colour(1));
}

TEST(UiBuildMenu, ThirdIconStopsTheUnitForPlacement) {
    MenuGame mg;
    WorldObject& u = *mg.unit;
    // Mid-step towards a far target, walking in direction 3.
    u.State = state_travelling;
    u.Stepping = 1;
    u.StepDir = 3;
    u.Anim = 10;
    u.OffsetX = 40.5f;
    u.OffsetY = 20.25f;
    u.TargetX = 12;
    u.TargetY = 13;
    mg.click(W - 15, 165);
    EXPECT_EQ(mg.game.commands.command_mode, 0);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, 3);
    EXPECT_EQ(u.Stepping, 0);
    EXPECT_EQ(u.State, state_idle);
    EXPECT_EQ(u.TargetX, 3);
    EXPECT_EQ(u.TargetY, 4);
    EXPECT_EQ(u.OffsetX, 32.0f);
    EXPECT_EQ(u.OffsetY, 16.0f);
    EXPECT_EQ(u.Anim, 3);
    EXPECT_EQ(mg.game.commands.target_tile_x, 3);
    EXPECT_EQ(mg.game.commands.target_tile_y, 4);
    EXPECT_TRUE(u.ToBuild[0].is_none());  // the order itself comes from the map click
}

TEST(UiBuildMenu, StandingUnitKeepsItsAnimation) {
    MenuGame mg;
    mg.unit->StepDir = 0;
    mg.unit->Anim = 2;
    mg.click(W - 85, 155);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, 1);
    EXPECT_EQ(mg.unit->Anim, 2);
}

TEST(UiBuildMenu, HitBoxEdgesAndFirstIconWins) {
    struct Case {
        int32_t x, y;
        int32_t chosen;
    };
    const Case cases[] = {
        {W - 90, 150, 1},  // top-left corner
        {W - 60, 180, 1},  // bottom-right corner of icon 1, left edge of icon 2: the first acts
        {W - 59, 150, 2},
        {W - 91, 150, -1},
        {W - 85, 181, -1},  // between the rows
        {W - 90, 190, 4},
    };
    for (const Case& c : cases) {
        MenuGame mg;
        mg.click(c.x, c.y);
        EXPECT_EQ(mg.game.commands.chosen_build_kind, c.chosen) << c.x << ", " << c.y;
        EXPECT_EQ(mg.game.commands.command_mode, c.chosen == -1 ? 1 : 0);
    }
}

TEST(UiBuildMenu, KeyColourPixelGivesNoOrderButSpendsThePress) {
    MenuGame mg;
    mg.p.sprite(22)->row(5)[7] = key_pixel;  // icon 2 at (W - 60, 150)
    mg.frame(W - 53, 155, true);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, -1);
    EXPECT_EQ(mg.game.menu.menu_click_latch, 1);
    // Moving onto a picture pixel with the button still down does nothing.
    mg.frame(W - 52, 155, true);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, -1);
}

TEST(UiBuildMenu, HeldButtonQueuesOnceAndReleaseRearms) {
    MenuGame mg;
    mg.game.commands.selected_object = mg.building;
    mg.hg.backend.clock = 777;
    for (int i = 0; i < 4; ++i) mg.frame(W - 80, 280, true);
    WorldObject& b = *mg.building;
    EXPECT_EQ(b.ToBuild[0], BuildEntry::of(0));
    EXPECT_EQ(b.BuildTime[0], 2);
    EXPECT_EQ(b.ToBuild[1], BuildEntry::empty());
    EXPECT_EQ(b.BuildStart, 777);
    EXPECT_EQ(b.State, state_building);
    EXPECT_EQ(b.OffsetX, 32.0f);
    EXPECT_EQ(b.OffsetY, 32.0f);
    EXPECT_EQ(mg.game.menu.menu_click_latch, 1);

    mg.frame(W - 80, 280, false);
    EXPECT_EQ(mg.game.menu.menu_click_latch, 0);
    mg.hg.backend.clock = 900;
    mg.frame(W - 80, 280, true);
    EXPECT_EQ(b.ToBuild[1], BuildEntry::of(0));
    EXPECT_EQ(b.BuildTime[1], 2);
    EXPECT_EQ(b.BuildStart, 777);  // the running entry keeps its start
    // A building stays in order mode.
    EXPECT_EQ(mg.game.commands.command_mode, 1);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, -1);
}

TEST(UiBuildMenu, PressDraggedOntoAnIconGivesNothing) {
    MenuGame mg;
    mg.game.commands.selected_object = mg.building;
    mg.frame(W - 80, 240, true);  // on the strip, no icon there
    for (int i = 0; i < 3; ++i) mg.frame(W - 80, 280, true);
    EXPECT_EQ(mg.building->ToBuild[0], BuildEntry::none());
    EXPECT_EQ(mg.building->State, state_idle);
}

TEST(UiBuildMenu, FreeSlotIsTheFirstHoldingNoKind) {
    MenuGame mg;
    mg.game.commands.selected_object = mg.building;
    WorldObject& b = *mg.building;
    b.State = state_building;
    b.BuildStart = 50;
    b.ToBuild[0] = BuildEntry::of(2);
    b.ToBuild[1] = BuildEntry::none();
    b.ToBuild[2] = BuildEntry::of(3);
    mg.hg.backend.clock = 400;
    mg.click(W - 80, 280);
    EXPECT_EQ(b.ToBuild[1], BuildEntry::of(0));
    EXPECT_EQ(b.ToBuild[2], BuildEntry::of(3));
    EXPECT_EQ(b.BuildStart, 50);

    // An idle building whose entry 0 was cleared starts producing at once.
    MenuGame fresh;
    fresh.game.commands.selected_object = fresh.building;
    fresh.building->ToBuild[0] = BuildEntry::empty();
    fresh.hg.backend.clock = 1234;
    fresh.click(W - 80, 280);
    EXPECT_EQ(fresh.building->ToBuild[0], BuildEntry::of(0));
    EXPECT_EQ(fresh.building->BuildStart, 1234);
}

TEST(UiBuildMenu, FullQueueIgnoresClicks) {
    MenuGame mg;
    mg.game.commands.selected_object = mg.building;
    WorldObject& b = *mg.building;
    b.State = state_building;
    b.BuildStart = 10;
    for (int32_t i = 0; i < build_queue_length; ++i) {
        b.ToBuild[i] = BuildEntry::of(2);
        b.BuildTime[i] = 3;
    }
    b.OffsetY = 30.0f;
    const WorldObject before = b;
    mg.click(W - 80, 280);
    EXPECT_EQ(0, std::memcmp(&before, &b, sizeof b));
}

TEST(UiBuildMenu, QueueShownUpToItsFirstEmptyEntry) {
    MenuGame mg;
    mg.game.commands.selected_object = mg.building;
    WorldObject& b = *mg.building;
    b.ToBuild[0] = BuildEntry::of(2);
    b.ToBuild[1] = BuildEntry::of(3);
    b.ToBuild[2] = BuildEntry::of(4);
    b.ToBuild[3] = BuildEntry::of(2);
    b.ToBuild[4] = BuildEntry::empty();
    b.ToBuild[5] = BuildEntry::of(3);
    mg.frame(0, 0, false);
    EXPECT_EQ(mg.at(W - 90, 130), thumb_colour(2));
    EXPECT_EQ(mg.at(W - 60, 130), thumb_colour(3));
    EXPECT_EQ(mg.at(W - 30, 130), thumb_colour(4));
    EXPECT_EQ(mg.at(W - 90, 160), thumb_colour(2));
    EXPECT_EQ(mg.at(W - 55, 165), 0u);  // entry 4 is empty
    EXPECT_EQ(mg.at(W - 30, 175), 0u);  // entry 5 stays hidden

    // A unit shows no queue.
    mg.unit->ToBuild[0] = BuildEntry::of(2);
    mg.game.commands.selected_object = mg.unit;
    mg.frame(0, 0, false);
    EXPECT_EQ(mg.at(W - 90, 130), 0u);
}

TEST(UiBuildMenu, BuildingUnitIgnoresTheMenu) {
    MenuGame mg;
    WorldObject& u = *mg.unit;
    u.State = state_building;
    u.ToBuild[0] = BuildEntry::of(2);
    u.BuildStart = 100;
    const WorldObject before = u;
    mg.click(W - 85, 155);
    EXPECT_EQ(mg.game.commands.command_mode, 1);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, -1);
    EXPECT_EQ(0, std::memcmp(&before, &u, sizeof u));
}

TEST(UiBuildMenu, AnotherIconInPlacementModeReplacesTheKind) {
    MenuGame mg;
    mg.click(W - 85, 155);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, 1);
    mg.click(W - 55, 155);
    EXPECT_EQ(mg.game.commands.command_mode, 0);
    EXPECT_EQ(mg.game.commands.chosen_build_kind, 2);
}

TEST(UiBuildMenu, NoIconsLeaveTheLatchAloneButTheQueueShows) {
    MenuGame mg;
    mg.game.kinds.object_kinds[1].build_options = 4;  // its run is just an end marker
    mg.game.commands.selected_object = mg.building;
    mg.building->ToBuild[0] = BuildEntry::of(3);
    mg.game.menu.menu_click_latch = 1;
    mg.frame(W - 80, 280, false);
    EXPECT_EQ(mg.game.menu.menu_click_latch, 1);
    EXPECT_EQ(mg.at(W - 90, 130), thumb_colour(3));
    EXPECT_EQ(mg.at(W - 90, 270), 0u);
}

TEST(UiBuildMenu, RunEndsAtTheEndOfTheListOrOutsideIt) {
    // A first option beyond the list or before it gives no menu.
    const int32_t starts[] = {6, 7, 100, -3};
    for (int32_t start : starts) {
        MenuGame mg;
        mg.game.kinds.build_option_list.pop_back();
        mg.game.kinds.object_kinds[1].build_options = start;
        mg.game.commands.selected_object = mg.building;
        mg.frame(W - 80, 280, true);
        EXPECT_EQ(mg.at(W - 90, 270), 0u) << start;
        EXPECT_EQ(mg.game.menu.menu_click_latch, 0) << start;
    }
    // A last run without its end marker stops at the end of the list, and
    // an option naming no kind shows no icon and takes no place.
    MenuGame mg;
    mg.game.kinds.build_option_list.pop_back();
    mg.game.kinds.build_option_list.insert(mg.game.kinds.build_option_list.begin() + 5, BuildOption{99, 1});
    mg.game.commands.selected_object = mg.building;
    mg.frame(W - 80, 280, true);
    EXPECT_EQ(mg.at(W - 90, 270), thumb_colour(0));
    EXPECT_EQ(mg.at(W - 55, 275), 0u);
    EXPECT_EQ(mg.building->ToBuild[0], BuildEntry::of(0));
}

}  // namespace
}  // namespace kw
