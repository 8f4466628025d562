#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/colours.h"
#include "base/config.h"
#include "base/numbers.h"
#include "objects/object_drawing.h"
#include "objects/object_list.h"
#include "support/small_world.h"

namespace kw {
namespace {

constexpr int32_t red = 0x0000FF;   // 0x00BBGGRR
constexpr int32_t blue = 0xFF0000;
constexpr int32_t yellow = 0x00FFFF;
constexpr int32_t white = 0xFFFFFF;

// A screen of 1280 x 1024, tiles of 64 x 32, the two minimap sprites of
// 173 x 111, camera (500, 0), and two kinds of 20 x 40: a unit and a building,
// each with a two-frame wait animation D1 (Anim 1) in slots 12..13 / 14..15.
struct DrawingTest : ::testing::Test {
    test::SmallWorld h;
    Game& game = h.game;
    Platform& platform = h.platform;

    DrawingTest() {
        h.open_screen();
        game.camera.camera_x = 500.0f;
        game.camera.camera_y = 0.0f;
        platform.create_sprite(minimap_view, 173, 111);
        platform.create_sprite(minimap_image, 173, 111);
        game.minimap = {173, 111, 86};
        game.extent.minimap_cell_width = 1.6944f;
        game.extent.minimap_cell_height = 1.07952f;
        add_kind(0.1f, 12, red, yellow);     // kind 0: unit
        add_kind(0.0f, 14, blue, 0x00AA00);  // kind 1: building
        game.commands.selected_object = nullptr;
    }

    void add_kind(float speed, SpriteSlot first, int32_t frame0, int32_t minimap_colour) {
        ObjectType kind = test::test_kind("k", speed, 20, 40);
        kind.minimap_colour = minimap_colour;
        kind.anims[1] = {first, 100, 1};
        h.add_kind(kind);
        paint(first, frame0);
        paint(first + 1, white);
    }

    void paint(SpriteSlot slot, int32_t colour) {
        platform.create_sprite(slot, 20, 40);
        Surface* s = platform.sprite(slot);
        std::fill(s->pixels.begin(), s->pixels.end(), bgr_to_xrgb(static_cast<uint32_t>(colour)));
    }
    void set_pixel(SpriteSlot slot, int32_t x, int32_t y, int32_t colour) {
        platform.sprite(slot)->row(y)[x] = bgr_to_xrgb(static_cast<uint32_t>(colour));
    }

    // A unit stands on its tile's centre, a building on its bottom corner.
    WorldObject& add(int32_t kind, int32_t x, int32_t y) { return h.place(kind, x, y); }

    void set_mouse(int32_t x, int32_t y, bool left) {
        h.backend.mouse = {x, y, left, false};
        platform.poll_mouse();
    }
    // Draws every object in list order, as the object pass does.
    void draw_all() {
        for (ObjectNode* n = game.objects.head; n != nullptr; n = n->next) draw_object(game, n->object);
        finish_object_drawing(game);
    }
    int32_t screen_at(int32_t x, int32_t y) const {
        return static_cast<int32_t>(xrgb_to_bgr(platform.back_buffer().row(y)[x]));
    }
    int32_t minimap_at(int32_t x, int32_t y) {
        return static_cast<int32_t>(xrgb_to_bgr(platform.sprite(minimap_view)->row(y)[x]));
    }
    void clear_minimap() {
        Surface* s = platform.sprite(minimap_view);
        std::fill(s->pixels.begin(), s->pixels.end(), 0xFFFFFFu);
    }

    struct Box {
        int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        int count = 0;
    };
    Box screen_box_of(int32_t colour) const {
        Box b;
        const Surface& s = platform.back_buffer();
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                if (static_cast<int32_t>(xrgb_to_bgr(s.row(y)[x])) == colour) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                    ++b.count;
                }
        return b;
    }
};

TEST_F(DrawingTest, UnitSpriteAndSelectionEllipse) {
    // 20 x 40 unit on (2, 1): origin (500, 48), foot (532, 64), sprite (522, 24).
    WorldObject& unit = add(0, 2, 1);
    game.commands.selected_object = &unit;
    draw_object(game, unit);
    const Box sprite = screen_box_of(red);
    EXPECT_EQ(sprite.left, 522);
    EXPECT_EQ(sprite.top, 24);
    EXPECT_EQ(sprite.right, 541);
    EXPECT_EQ(sprite.bottom, 63);
    EXPECT_EQ(sprite.count, 20 * 40);
    // Ellipse round (532, 64) with radii 12 and 5; the sprite covers its top.
    const Box ring = screen_box_of(colour_green);
    EXPECT_EQ(ring.left, 520);
    EXPECT_EQ(ring.right, 544);
    EXPECT_EQ(ring.bottom, 69);
    EXPECT_EQ(screen_at(532, 69), colour_green);
    EXPECT_EQ(screen_at(520, 64), colour_green);
    EXPECT_NE(screen_at(532, 66), colour_green);  // outline only
}

TEST_F(DrawingTest, EllipseOnlyForSelectedAndRaisedForBuildings) {
    WorldObject& unit = add(0, 2, 1);
    draw_object(game, unit);
    EXPECT_EQ(screen_box_of(colour_green).count, 0);

    // A building's ring is round its tile's centre: foot (532, 80), ring centre y 64.
    WorldObject& building = add(1, 2, 1);
    game.commands.selected_object = &building;
    platform.clear_screen(0);
    draw_object(game, building);
    EXPECT_EQ(screen_box_of(blue).top, 40);
    EXPECT_EQ(screen_at(520, 64), colour_green);
    EXPECT_EQ(screen_at(544, 64), colour_green);
    EXPECT_NE(screen_at(520, 80), colour_green);

    // A kind 9 pixels wide would get a vertical radius of -1: no ring.
    game.kinds.object_kinds[1].width = 9;
    platform.clear_screen(0);
    draw_object(game, building);
    EXPECT_EQ(screen_box_of(colour_green).count, 0);
}

TEST_F(DrawingTest, FrameAdvanceTiming) {
    WorldObject& unit = add(0, 2, 1);
    struct Step {
        uint32_t clock;
        int32_t frame, frame_start, shown;
    };
    // time_per_frame 100, frames 0 and 1.
    const Step steps[] = {
        {100, 0, 0, red},     // exactly 100 ms: not yet
        {101, 1, 101, white}, // the first reading past 100
        {201, 1, 101, white},
        {202, 0, 202, red},   // past the last frame: back to 0
    };
    for (const Step& s : steps) {
        h.backend.clock = s.clock;
        platform.clear_screen(0);
        draw_object(game, unit);
        EXPECT_EQ(unit.Frame, s.frame) << s.clock;
        EXPECT_EQ(unit.FrameStart, s.frame_start) << s.clock;
        EXPECT_EQ(screen_at(530, 40), s.shown) << s.clock;
    }
    // An animation change left Frame past the new last frame: restart at 0
    // without waiting for the frame time.
    unit.Frame = 5;
    h.backend.clock = 210;
    draw_object(game, unit);
    EXPECT_EQ(unit.Frame, 0);
    EXPECT_EQ(unit.FrameStart, 202);
}

TEST_F(DrawingTest, ClockWrapStillAdvances) {
    WorldObject& unit = add(0, 2, 1);
    unit.FrameStart = static_cast<int32_t>(0xFFFFFFC0u);  // 64 ms before the wrap
    h.backend.clock = 40;                                  // 104 ms later
    draw_object(game, unit);
    EXPECT_EQ(unit.Frame, 1);
}

TEST_F(DrawingTest, AnimationWithoutFramesIsNotDrawnNorClickable) {
    WorldObject& unit = add(0, 2, 1);
    set_mouse(530, 40, true);
    game.kinds.object_kinds[0].anims[1].last_frame = -1;
    draw_object(game, unit);
    unit.Anim = 40;  // outside the table
    draw_object(game, unit);
    EXPECT_EQ(screen_box_of(red).count, 0);
    EXPECT_EQ(screen_box_of(white).count, 0);
    EXPECT_EQ(game.commands.selected_object, nullptr);
    // The mark still goes on the minimap.
    EXPECT_EQ(minimap_at(86, 2), yellow);
}

TEST_F(DrawingTest, ClickSelectsAndSetsCommandState) {
    // Unit at (522, 24) to (541, 63).
    WorldObject& unit = add(0, 2, 1);
    unit.TargetX = 7;
    unit.TargetY = 8;
    game.commands.command_mode = placement_mode;
    game.commands.chosen_build_kind = 1;
    struct Case {
        int32_t x, y;
        bool left, selects;
    };
    const Case cases[] = {
        {530, 40, false, false},  // button not held
        {522, 40, true, false},   // left edge
        {530, 24, true, false},   // top edge
        {542, 40, true, false},   // right of the box
        {530, 64, true, false},   // below the box
        {523, 25, true, true},    // first pixel inside
        {541, 63, true, true},    // last pixel inside
    };
    for (const Case& c : cases) {
        game.commands.selected_object = nullptr;
        set_mouse(c.x, c.y, c.left);
        draw_object(game, unit);
        EXPECT_EQ(game.commands.selected_object == &unit, c.selects) << c.x << ", " << c.y;
    }
    EXPECT_EQ(game.commands.command_mode, 1);
    EXPECT_EQ(game.commands.chosen_build_kind, -1);
    EXPECT_EQ(game.commands.target_tile_x, 7);
    EXPECT_EQ(game.commands.target_tile_y, 8);
}

TEST_F(DrawingTest, FrontObjectWinsAndTransparentPixelsPassThrough) {
    // A unit (sprite from (522, 24)) and, drawn later, a building on the same
    // tile (sprite from (522, 40)); both cover (530, 50).
    WorldObject& back = add(0, 2, 1);
    WorldObject& front = add(1, 2, 1);
    set_mouse(530, 50, true);
    draw_all();
    EXPECT_EQ(game.commands.selected_object, &front);

    // The front one's pixel under the mouse is magenta: the one behind is hit.
    set_pixel(14, 530 - 522, 50 - 40, colour_key);
    game.commands.selected_object = nullptr;
    draw_all();
    EXPECT_EQ(game.commands.selected_object, &back);
    EXPECT_EQ(screen_at(530, 50), red);  // the back one shows through
}

TEST_F(DrawingTest, HeldButtonSelectsEachInTurn) {
    WorldObject& a = add(0, 2, 1);   // sprite x 522..541
    WorldObject& b = add(0, 4, 1);   // two columns right: x 586..605, 32 lower
    const int32_t path[][3] = {{530, 40, 0}, {600, 80, 1}, {530, 40, 0}};
    for (const auto& p : path) {
        set_mouse(p[0], p[1], true);
        draw_all();
        EXPECT_EQ(game.commands.selected_object, p[2] == 0 ? &a : &b);
    }
}

TEST_F(DrawingTest, MinimapMarkAndViewRectangle) {
    add(0, 2, 1);
    clear_minimap();
    draw_all();
    // Mark of (2, 1): ((1 - 1) * 0.5 * 1.6944 + 86, 3 * 0.5 * 1.07952) = (86, 2), 2 x 1.
    EXPECT_EQ(minimap_at(86, 2), yellow);
    EXPECT_EQ(minimap_at(87, 2), yellow);
    EXPECT_EQ(minimap_at(88, 2), white);
    EXPECT_EQ(minimap_at(86, 3), white);
    // View: left 86 - 500 / 64 * 1.6944 = 72.76 -> 73, top 0, width 20 cells
    // (33.888 -> 34), height 32 cells (34.54 -> 35); outline only.
    EXPECT_EQ(minimap_at(73, 0), colour_black);
    EXPECT_EQ(minimap_at(106, 0), colour_black);
    EXPECT_EQ(minimap_at(73, 34), colour_black);
    EXPECT_EQ(minimap_at(106, 34), colour_black);
    EXPECT_EQ(minimap_at(72, 10), white);
    EXPECT_EQ(minimap_at(107, 10), white);
    EXPECT_EQ(minimap_at(73, 35), white);
    EXPECT_EQ(minimap_at(90, 10), white);

    // Camera lower on the map: top = 64 / 32 * 1.07952 = 2.16 -> 2.
    game.camera.camera_x = 0.0f;
    game.camera.camera_y = -64.0f;
    clear_minimap();
    draw_all();
    EXPECT_EQ(minimap_at(86, 2), colour_black);  // left edge 86 covers the mark
    EXPECT_EQ(minimap_at(100, 2), colour_black);
    EXPECT_EQ(minimap_at(100, 1), white);
}

// Cells finer than a pixel (a 500-row map): the mark and the view frame are
// a pixel at least, the frame at the unrounded cell size.
TEST_F(DrawingTest, MarksAndViewFrameOnCellsFinerThanAPixel) {
    game.extent.minimap_cell_width = 0.279f;
    game.extent.minimap_cell_height = 0.01f;
    game.camera.camera_y = -3200.0f;
    add(0, 2, 1);
    clear_minimap();
    draw_all();
    // Mark of (2, 1): (0 * 0.5 * 0.279 + 86, 3 * 0.5 * 0.01 = 0.015 -> 0), one pixel.
    EXPECT_EQ(minimap_at(86, 0), yellow);
    EXPECT_EQ(minimap_at(87, 0), white);
    EXPECT_EQ(minimap_at(85, 0), white);
    // View: left 86 - 500 / 64 * 0.279 = 83.82 -> 84, top 3200 / 32 * 0.01 = 1,
    // width 20 * 0.279 = 5.58 -> 6, height 32 * 0.01 = 0.32, kept at 1: a line
    // of six pixels.
    for (int32_t x = 84; x < 90; ++x) EXPECT_EQ(minimap_at(x, 1), colour_black) << x;
    EXPECT_EQ(minimap_at(83, 1), white);
    EXPECT_EQ(minimap_at(90, 1), white);
    EXPECT_EQ(minimap_at(85, 2), white);
}

TEST_F(DrawingTest, MinimapMarkBoundsAreInclusive) {
    // Cells of 2 x 1 and a half width of 50: mark x = x - y - 1 + 50, y = (x + y) / 2.
    game.minimap = {100, 60, 50};
    game.extent.minimap_cell_width = 2.0f;
    game.extent.minimap_cell_height = 1.0f;
    game.camera.camera_x = -5000.0f;  // view rectangle off the minimap
    struct Case {
        int32_t tx, ty, mx, my;
        bool drawn;
    };
    const Case cases[] = {
        {60, 9, 100, 34, true},    // mx = minimap_width
        {61, 9, 101, 35, false},   // one past
        {1, 50, 0, 26, true},      // mx = 0 (my 25.5 -> 26)
        {1, 51, -1, 26, false},    // one before: its 2-wide box would show at x 0
        {70, 50, 69, 60, true},    // my = minimap_height
        {71, 51, 69, 61, false},
    };
    for (const Case& c : cases) {
        game.objects = ObjectList{};
        add(0, c.tx, c.ty);
        clear_minimap();
        draw_all();
        const int32_t x = std::max(c.mx, 0);
        EXPECT_EQ(minimap_at(x, c.my) == yellow, c.drawn) << c.tx << ", " << c.ty;
    }
}

// Sprites are blitted only where they have a pixel on the screen: at every
// edge, one pixel in and wholly out, and with a frame larger than the kind's
// box, the screen equals blitting every sprite regardless.
TEST_F(DrawingTest, SpritesOffTheScreenLeaveTheSamePixels) {
    struct Case {
        int32_t x, y;
        bool big_frame;
        bool visible;
    };
    const Case cases[] = {
        {-19, 500, false, true},  {-20, 500, false, false}, {1279, 500, false, true}, {1280, 500, false, false},
        {600, -39, false, true},  {600, -40, false, false}, {600, 1023, false, true}, {600, 1024, false, false},
        {-50, 500, true, true},   {-60, 500, true, false},  {600, -59, true, true},   {-5000, -5000, false, false},
    };
    paint(13, white);
    for (const Case& c : cases) {
        if (c.big_frame) {
            platform.create_sprite(13, 60, 60);
            Surface* s = platform.sprite(13);
            std::fill(s->pixels.begin(), s->pixels.end(), bgr_to_xrgb(static_cast<uint32_t>(white)));
        } else {
            paint(13, white);
        }
        // Tile (2, 1) has its origin at (500, 48): the offsets put the
        // sprite's top-left at (c.x, c.y).
        WorldObject& unit = add(0, 2, 1);
        unit.Anim = 1;
        unit.Frame = c.big_frame ? 1 : 0;
        unit.FrameStart = platform.now_ms();
        unit.OffsetX = static_cast<float>(c.x - 490);
        unit.OffsetY = static_cast<float>(c.y - 8);
        Surface& screen = platform.back_buffer();
        std::fill(screen.pixels.begin(), screen.pixels.end(), 0u);
        draw_object(game, unit);
        const std::vector<uint32_t> drawn = screen.pixels;

        std::fill(screen.pixels.begin(), screen.pixels.end(), 0u);
        platform.draw_sprite_keyed(c.big_frame ? 13 : 12, c.x, c.y);
        EXPECT_EQ(drawn, screen.pixels) << c.x << ", " << c.y;
        const bool painted = std::any_of(drawn.begin(), drawn.end(), [](uint32_t p) { return p != 0u; });
        EXPECT_EQ(painted, c.visible) << c.x << ", " << c.y;
        unit.Kind = -1;  // out of the later cases' way
    }
}

// A crowded minimap: many marks on each pixel, of three colours, on cells of
// 2 x 1 pixels (marks overlapping their neighbours by a pixel) and on cells
// finer than a pixel. Leaving out the marks that would change nothing leaves
// every pixel as drawing them all does, and the last mark on a pixel wins
// even where an earlier mark of its colour lay there before another's.
TEST_F(DrawingTest, CrowdedMinimapLeavesTheSamePixels) {
    constexpr int32_t grey = 0x808080;
    ObjectType third = game.kinds.object_kinds[0];
    third.minimap_colour = grey;
    h.add_kind(third);  // kind 2: a unit marked grey
    struct Case {
        float cell_w, cell_h;
    };
    const Case cases[] = {{1.6944f, 1.07952f}, {0.279f, 0.01f}};
    game.camera.camera_x = -5000.0f;  // the view rectangle off the minimap
    for (const Case& c : cases) {
        game.extent.minimap_cell_width = c.cell_w;
        game.extent.minimap_cell_height = c.cell_h;
        game.objects = ObjectList{};
        // Units on a strip of tiles whose marks share pixels, the kinds in a
        // pattern that puts each colour back onto pixels another took in
        // between; last yellow, grey, yellow on tile (5, 3).
        for (int32_t i = 0; i < 400; ++i) add((i * 7 + i / 13) % 3, 6 + i % 40, 4 + (i / 40) % 3);
        add(0, 5, 3);
        add(2, 5, 3);
        add(0, 5, 3);
        std::vector<uint32_t> pictures[2];
        for (const bool skip : {true, false}) {
            platform.set_caches(skip);
            clear_minimap();
            draw_all();
            pictures[skip ? 1 : 0] = platform.sprite(minimap_view)->pixels;
        }
        platform.set_caches(true);
        EXPECT_EQ(pictures[1], pictures[0]) << c.cell_w;
        // Mark of (5, 3): x = (5 - 3 - 1) * 0.5 * cell_w + 86, y = 8 * 0.5 * cell_h.
        const int32_t mx = round_half_even(0.5f * c.cell_w + 86.0f), my = round_half_even(4.0f * c.cell_h);
        EXPECT_EQ(minimap_at(mx, my), yellow) << c.cell_w;
        int32_t colours_seen[3] = {0, 0, 0};
        for (const uint32_t p : pictures[1]) {
            const int32_t colour = static_cast<int32_t>(xrgb_to_bgr(p));
            colours_seen[0] += colour == yellow;
            colours_seen[1] += colour == 0x00AA00;
            colours_seen[2] += colour == grey;
        }
        for (const int32_t seen : colours_seen) EXPECT_GT(seen, 0) << c.cell_w;
    }
}

}  // namespace
}  // namespace kw
