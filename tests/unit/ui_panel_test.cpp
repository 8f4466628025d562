/*
 * Checks the texts the status panel derives from the game state and the pixels it paints into the
 * back buffer. Each test builds a PanelGame, changes the selected object, clock, focus or camera,
 * then calls draw_status_panel or one of the text functions and looks at the result. Places the
 * panel must leave alone are recognised by the backdrop colour still being there, so a test that
 * draws twice and looks for backdrop has to repaint it in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/colours.h"
#include "base/config.h"
#include "frame/game.h"
#include "support/small_world.h"
#include "ui/status_panel.h"

namespace kw {
namespace {

// The colour constants are in BGR order while the back buffer holds XRGB, so they are converted
// once here to be comparable with raw pixels.
constexpr uint32_t red_pixel = bgr_to_xrgb(colour_red);
constexpr uint32_t white_pixel = bgr_to_xrgb(colour_white);
constexpr uint32_t grey_pixel = bgr_to_xrgb(colour_grey);
constexpr uint32_t backdrop = 0x123456;  // stands for the map under the panel
// Differs from the backdrop and from black, so a pixel tells whether the view, the bar or nothing
// was painted there.
constexpr uint32_t minimap_pixel = 0x00A000;

// A unit kind (0) and a building kind (1) on a 64 x 32 tile set, with a
// minimap view of 50 x 40 and the back buffer painted with a backdrop.
struct PanelGame {
    // Must stay the first member: game and p are references into it, and members are initialised
    // in the order of their declaration.
    test::SmallWorld hg{20, "."};
    Game& game = hg.game;
    Platform& p = hg.platform;
    WorldObject* object = nullptr;

    PanelGame() {
        hg.open_screen();
        // The order of these two calls fixes the kind numbers the tests use, 0 for the unit and 1
        // for the building.
        hg.add_kind(test::test_kind("Arbeiter", 0.15f));
        hg.add_kind(test::test_kind("Haus", 0.0f));
        p.create_sprite(minimap_view, 50, 40);
        for (uint32_t& px : p.sprite(minimap_view)->pixels) px = minimap_pixel;
        object = &create_object(game, 0);
        object->TileX = 3;
        object->TileY = 4;
        // Starts with nothing under construction; tests of the building state fill in ToBuild,
        // BuildTime and BuildStart themselves.
        object->ToBuild[0] = BuildEntry::none();
        object->BuildStart = -1;
        game.commands.selected_object = object;
        game.clock.frame_time = 16;
        fill_backdrop();
    }
    void fill_backdrop() {
        for (uint32_t& px : p.back_buffer().pixels) px = backdrop;
    }
    // There is no range check here, so x and y must lie inside the back buffer.
    uint32_t at(int32_t x, int32_t y) { return p.back_buffer().row(y)[x]; }
    // Pixels of one colour inside a rectangle.
    int count(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) {
        int n = 0;
        // The right and lower bounds are exclusive: y = screen_height - 20 with h = 20 ends on the
        // last row of the screen.
        for (int32_t yy = y; yy < y + h; ++yy)
            for (int32_t xx = x; xx < x + w; ++xx) n += at(xx, yy) == colour;
        return n;
    }
};

struct StatusCase {
    int32_t kind;
    int32_t path_status;
    const char* text;
};

TEST(UiPanel, StatusLineByKindAndPathStatus) {
    // A building gets the same text whatever its path status; for a unit, values outside 0 to 2
    // give an empty line.
    const StatusCase cases[] = {
        {1, 1, "Objekt ist nicht mobil!"}, {1, 0, "Objekt ist nicht mobil!"}, {1, 2, "Objekt ist nicht mobil!"},
        {0, 0, "Ziel nicht erreichbar!"},  {0, 1, "Ist unterwegs!"},          {0, 2, "Ziel erreicht!"},
        {0, 3, ""},                        {0, -1, ""},
    };
    for (const StatusCase& c : cases) {
        PanelGame pg;
        pg.object->Kind = c.kind;
        pg.game.commands.selected_path_status = static_cast<PathResult>(c.path_status);
        EXPECT_EQ(status_line_text(pg.game), c.text) << "kind " << c.kind << " status " << c.path_status;
    }
}

TEST(UiPanel, FramesPerSecondFollowsFrameTimeOnlyWhileActive) {
    // The rate is 1000 / frame_time with the fraction dropped: 16 ms gives 62, not 62.5, and
    // anything above 1000 ms gives 0.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1000}, {3, 333}, {16, 62}, {1000, 1}, {1001, 0}, {60000, 0}};
    PanelGame pg;
    for (auto [frame_time, fps] : cases) {
        pg.game.clock.frame_time = frame_time;
        draw_status_panel(pg.game);
        EXPECT_EQ(pg.game.panel.frames_per_second, fps) << frame_time << " ms";
    }
    pg.game.clock.frame_time = 3;
    draw_status_panel(pg.game);
    // With the focus gone, a 1 ms frame would give 1000 if the rate were still updated; the 333
    // from the 3 ms frame has to remain.
    pg.hg.backend.focus = false;
    pg.game.clock.frame_time = 1;
    draw_status_panel(pg.game);
    EXPECT_EQ(pg.game.panel.frames_per_second, 333);
}

TEST(UiPanel, SpeedTextRoundsHalvesToEven) {
    // 0.125 and 0.375 are exact in binary, so times 100 they are true halves: 12.5 goes down to 12
    // and 37.5 up to 38.
    const std::pair<float, const char*> cases[] = {
        {0.15f, "Geschw:15"}, {0.125f, "Geschw:12"}, {0.375f, "Geschw:38"}, {0.0f, "Geschw:0"}, {2.5f, "Geschw:250"}};
    for (auto [speed, text] : cases) {
        ObjectType kind;
        kind.speed = speed;
        EXPECT_EQ(speed_text(kind), text) << speed;
    }
}

TEST(UiPanel, ActivityLinesByState) {
    PanelGame pg;
    WorldObject& o = *pg.object;
    o.State = state_idle;
    EXPECT_EQ(activity_lines(pg.game, 0), std::vector<std::string>{"Tut nichts"});
    o.State = state_travelling;
    EXPECT_EQ(activity_lines(pg.game, 0), std::vector<std::string>{"Ist unterwegs"});
    // A state with no text of its own gives an empty list, not a list holding an empty string.
    o.State = 7;
    EXPECT_TRUE(activity_lines(pg.game, 0).empty());

    o.State = state_building;
    o.ToBuild[0] = BuildEntry::of(1);
    o.BuildTime[0] = 5;
    o.BuildStart = 1000;
    // BuildTime is in seconds, the clock and BuildStart in milliseconds: 1000 + 5 * 1000 - 3500 =
    // 2500.
    EXPECT_EQ(activity_lines(pg.game, 3500), (std::vector<std::string>{"Baut Haus", "Noch 2500ms"}));
    // Past the end between the object pass and the panel.
    EXPECT_EQ(activity_lines(pg.game, 6010)[1], "Noch -10ms");
    // The start lies just before the clock wrapped around.
    o.BuildStart = -100;
    // -100 + 5000 - 900 = 4000, so a negative start is an ordinary time and does not mean that
    // nothing is being built.
    EXPECT_EQ(activity_lines(pg.game, 900)[1], "Noch 4000ms");
    // A build time from data far beyond the clock's range wraps, it does not trap.
    o.BuildTime[0] = 3000000;
    o.BuildStart = 0;
    // The product 3000000000 exceeds int32_t; taken as unsigned and converted back it is
    // -1294967296. Start and current time are both 0, so nothing else enters the sum.
    EXPECT_EQ(activity_lines(pg.game, 0)[1], "Noch " + std::to_string(static_cast<int32_t>(3000000u * 1000u)) + "ms");
}

TEST(UiPanel, InactiveScreenShowsOnlyTheMinimapView) {
    PanelGame pg;
    pg.hg.backend.focus = false;
    draw_status_panel(pg.game);
    EXPECT_EQ(pg.at(0, 0), minimap_pixel);
    EXPECT_EQ(pg.at(49, 39), minimap_pixel);
    // The view is 50 pixels wide, so column 50 is the first one beyond it.
    EXPECT_EQ(pg.at(50, 10), backdrop);                              // no top bar
    EXPECT_EQ(pg.at(screen_width - 50, 500), backdrop);              // no strip
    EXPECT_EQ(pg.count(red_pixel, 0, screen_height - 20, 400, 20), 0);  // no status line
}

TEST(UiPanel, ActiveScreenLayoutAndTexts) {
    PanelGame pg;
    pg.game.commands.selected_path_status = path_step;
    pg.object->State = state_idle;
    draw_status_panel(pg.game);
    const int32_t W = screen_width, H = screen_height;
    EXPECT_EQ(pg.at(0, 0), minimap_pixel);  // the view lies over the bar
    EXPECT_EQ(pg.at(60, 5), 0u);            // top bar
    EXPECT_EQ(pg.at(W - 200, H - 1), 0u);   // bottom bar
    EXPECT_EQ(pg.at(W - 100, 500), 0u);     // strip
    // The strip is 100 pixels wide: W - 100 is its first column and this is the last one of the
    // map.
    EXPECT_EQ(pg.at(W - 101, 500), backdrop);
    EXPECT_EQ(pg.at(W - 1, 26), grey_pixel);  // strip head, 7 rows
    EXPECT_EQ(pg.at(W - 1, 27), 0u);
    // The texts, in their colours and places.
    EXPECT_GT(pg.count(red_pixel, 0, H - 20, 300, 20), 20);
    // Glyph shapes depend on the font, so a text counts as present from a minimum of ink rather
    // than by an exact number of pixels.
    EXPECT_GT(pg.count(white_pixel, W - 150, 0, 150, 20), 20);
    EXPECT_GT(pg.count(white_pixel, W - 90, 40, 90, 20), 10);  // name
    EXPECT_GT(pg.count(white_pixel, W - 90, 60, 90, 20), 10);  // speed
    EXPECT_GT(pg.count(white_pixel, W - 90, 80, 90, 20), 10);  // "Tut nichts"
    EXPECT_EQ(pg.count(white_pixel, W - 90, 100, 90, 20), 0);  // no second activity line
    // Transparent text: the bar stays black between the letters.
    EXPECT_EQ(pg.count(red_pixel, 0, H - 20, 300, 20) + pg.count(0, 0, H - 20, 300, 20), 300 * 20);
}

TEST(UiPanel, SeparatorsForUnitAndBuilding) {
    // The middle of the 100 pixel strip, a column that the separators cross.
    const int32_t x = screen_width - 50;
    PanelGame unit;
    draw_status_panel(unit.game);
    EXPECT_EQ(unit.at(x, 140), grey_pixel);
    EXPECT_EQ(unit.at(x, 144), grey_pixel);
    EXPECT_EQ(unit.at(x, 145), 0u);
    // Rows 125 and 257 lie in the building's separators, which a unit must not get.
    EXPECT_EQ(unit.at(x, 125), 0u);
    EXPECT_EQ(unit.at(x, 257), 0u);

    PanelGame building;
    building.object->Kind = 1;
    draw_status_panel(building.game);
    EXPECT_EQ(building.at(x, 125), grey_pixel);
    EXPECT_EQ(building.at(x, 126), grey_pixel);
    EXPECT_EQ(building.at(x, 127), 0u);
    EXPECT_EQ(building.at(x, 255), grey_pixel);
    EXPECT_EQ(building.at(x, 259), grey_pixel);
    // Row 142 lies in the unit's separator, rows 140 to 144, which a building must not get.
    EXPECT_EQ(building.at(x, 142), 0u);
}

TEST(UiPanel, BuildingShowsBothActivityLines) {
    PanelGame pg;
    pg.object->State = state_building;
    pg.object->ToBuild[0] = BuildEntry::of(1);
    pg.object->BuildTime[0] = 5;
    pg.object->BuildStart = 0;
    draw_status_panel(pg.game);
    EXPECT_GT(pg.count(white_pixel, screen_width - 90, 80, 90, 20), 10);
    // This band stays empty for an idle object, so ink here can only come from the second activity
    // line.
    EXPECT_GT(pg.count(white_pixel, screen_width - 90, 100, 90, 20), 10);
}

TEST(UiPanel, TileHighlightTracesTheMouseTileDiamond) {
    PanelGame pg;
    pg.game.camera.camera_x = 500.0f;
    pg.game.camera.camera_y = 0.0f;
    pg.game.view.mouse_tile_x = 8;
    pg.game.view.mouse_tile_y = 7;
    draw_status_panel(pg.game);
    // Origin (500, 240): corners top (532, 240), right (564, 256),
    // bottom (532, 272), left (500, 256).
    const std::pair<int32_t, int32_t> on_edges[] = {
        {532, 240}, {548, 248}, {516, 248}, {500, 256}, {564, 256}, {548, 264}, {516, 264}, {562, 257}};
    // The edges fall one row for every two columns: (548, 248) is 16 right of and 8 below the top
    // corner.
    for (auto [x, y] : on_edges) EXPECT_EQ(pg.at(x, y), red_pixel) << x << ", " << y;
    // The centre shows that the diamond is not filled; the other points lie one pixel outside each
    // corner.
    const std::pair<int32_t, int32_t> off_edges[] = {{532, 256}, {532, 239}, {499, 256}, {565, 256}, {532, 273}};
    for (auto [x, y] : off_edges) EXPECT_EQ(pg.at(x, y), backdrop) << x << ", " << y;

    // Not drawn while the screen is inactive.
    pg.fill_backdrop();
    pg.hg.backend.focus = false;
    draw_status_panel(pg.game);
    // This point was red in the active draw above.
    EXPECT_EQ(pg.at(548, 248), backdrop);
}

TEST(UiPanel, NoSelectedKindDrawsNoObjectTexts) {
    // A record whose kind is not in the list (a broken state) must not crash
    // the panel; the furniture is still drawn.
    PanelGame pg;
    // Only kinds 0 and 1 exist here.
    pg.object->Kind = 99;
    draw_status_panel(pg.game);
    EXPECT_EQ(status_line_text(pg.game), "");
    EXPECT_EQ(pg.at(screen_width - 100, 500), 0u);
    // Rows 40 to 119 cover the name, the speed and both activity lines.
    EXPECT_EQ(pg.count(white_pixel, screen_width - 90, 40, 90, 80), 0);
}

}  // namespace
}  // namespace kw
