#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "support/reference_map_pass.h"
#include "support/test_game.h"
#include "world/map_pass.h"
#include "world/projection.h"

namespace kw {
namespace {

// Picture colours, 0x00RRGGBB as stored in a surface.
constexpr uint32_t key = 0xFF00FFu;
constexpr uint32_t grass = 0x20A020u;
constexpr uint32_t house = 0xC04020u;
constexpr uint32_t tree = 0x106010u;
constexpr uint32_t marker = 0xFFFF00u;
constexpr uint32_t white = 0xFFFFFFu;

// A W x H grass map of 64 x 32 diamonds on a 1280 x 1024 back buffer, seen
// from the camera (500, 0).
struct MapPassGame : test::HeadlessGame {
    MapPassGame(int32_t w, int32_t h) : HeadlessGame(".") {
        platform.open_screen(screen_width, screen_height, screen_depth, "t");
        TileSet& t = game.tiles;
        set_tile_geometry(t, 64, 32);
        for (int32_t k = 0; k < 4; ++k) t.tile_types[static_cast<size_t>(k)].sprite = k;
        diamond(0, grass);
        game.map_grid.reset(w, h);
        game.camera = {500.0f, 0.0f};
    }

    // Gives slot `slot` a w x h picture coloured by f(px, py).
    template <class F>
    void picture(SpriteSlot slot, int32_t w, int32_t h, F f) {
        platform.create_sprite(slot, w, h);
        Surface* s = platform.sprite(slot);
        ASSERT_NE(s, nullptr);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) s->row(y)[x] = f(x, y);
    }
    // Kind k shows a picture of w x h; the kind records the same size.
    template <class F>
    void kind(int32_t k, int32_t w, int32_t h, F f) {
        picture(k, w, h, f);
        game.tiles.tile_types[static_cast<size_t>(k)].width = w;
        game.tiles.tile_types[static_cast<size_t>(k)].height = h;
    }
    // A flat diamond of one cell with key-coloured corners.
    void diamond(int32_t k, uint32_t colour) {
        kind(k, 64, 32, [colour](int32_t x, int32_t y) {
            return point_in_diamond(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 64, 32) ? colour : key;
        });
    }
    void solid(int32_t k, int32_t w, int32_t h, uint32_t colour) {
        kind(k, w, h, [colour](int32_t, int32_t) { return colour; });
    }
    void cell(int32_t x, int32_t y, int32_t value) { game.map_grid.set_tile(x, y, value); }
    void mouse(int32_t x, int32_t y) {
        backend.mouse.x = x;
        backend.mouse.y = y;
        platform.poll_mouse();
    }
    uint32_t pixel(int32_t x, int32_t y) { return platform.back_buffer().row(y)[x]; }
};

TEST(WorldMapPass, DrawsEachCellAtItsOrigin) {
    MapPassGame m(2, 2);
    m.diamond(1, house);
    m.diamond(2, tree);
    m.cell(2, 1, 1);
    m.cell(1, 2, 2);
    m.cell(2, 2, 9);  // outside the kinds: shown as grass
    m.cell(1, 1, -1);
    auto& px = m.platform.back_buffer().pixels;
    std::fill(px.begin(), px.end(), white);

    draw_map(m.game);

    // Centres: origin + (32, 16).
    EXPECT_EQ(m.pixel(500, 48), grass);  // (1, 1) at (468, 32)
    EXPECT_EQ(m.pixel(532, 64), house);  // (2, 1) at (500, 48)
    EXPECT_EQ(m.pixel(468, 64), tree);   // (1, 2) at (436, 48)
    EXPECT_EQ(m.pixel(500, 80), grass);  // (2, 2) at (468, 64)
    // The map's top corner is at (500, 32); the key-coloured box corner stays clear.
    EXPECT_EQ(m.pixel(500, 32), grass);
    EXPECT_EQ(m.pixel(497, 32), 0u);
    EXPECT_EQ(m.pixel(468, 32), 0u);
    EXPECT_EQ(m.pixel(0, 0), 0u);
    EXPECT_EQ(m.pixel(1279, 1023), 0u);
}

TEST(WorldMapPass, TallImageRisesAboveItsCell) {
    MapPassGame m(1, 1);
    m.solid(1, 64, 64, house);
    m.cell(1, 1, 1);
    m.mouse(468, 0);
    draw_map(m.game);
    EXPECT_EQ(m.pixel(468, 0), house);
    EXPECT_EQ(m.pixel(531, 63), house);
    EXPECT_EQ(m.pixel(467, 0), 0u);
    EXPECT_EQ(m.pixel(532, 63), 0u);
    EXPECT_EQ(m.pixel(468, 64), 0u);
    EXPECT_EQ(m.game.view.mouse_tile_x, 1);
    EXPECT_EQ(m.game.view.mouse_tile_y, 1);
}

struct LimitCase {
    float camera_x, camera_y;
    int32_t probe_x, probe_y;  // a screen pixel that only this image can colour
    bool drawn;
};

// The kind records a 64 x 32 image but its picture has one more column and
// row, which show on screen only if the image is drawn where its recorded box
// lies wholly off the screen. Cell (1, 1) is at (camera_x - 32, camera_y + 32).
TEST(WorldMapPass, VisibilityUsesTheImageBox) {
    const LimitCase cases[] = {
        {-31.0f, 0.0f, 0, 40, true},       // sx = -63
        {-32.0f, 0.0f, 0, 40, false},      // sx = -64: picture column 64 would land on x = 0
        {1311.0f, 0.0f, 1279, 40, true},   // sx = screen_width - 1
        {500.0f, -63.0f, 480, 0, true},    // sy = -31
        {500.0f, -64.0f, 480, 0, false},   // sy = -32: picture row 32 would land on y = 0
        {500.0f, 991.0f, 480, 1023, true}, // sy = screen_height - 1
        {-31.5f, 0.0f, 0, 40, false},      // -63.5 is taken as -64
        {-30.5f, 0.0f, 0, 40, true},       // -62.5 is taken as -62
    };
    for (const LimitCase& c : cases) {
        MapPassGame m(1, 1);
        m.picture(1, 65, 33, [](int32_t, int32_t) { return house; });
        m.game.tiles.tile_types[1].width = 64;
        m.game.tiles.tile_types[1].height = 32;
        m.cell(1, 1, 1);
        m.game.camera = {c.camera_x, c.camera_y};
        draw_map(m.game);
        EXPECT_EQ(m.pixel(c.probe_x, c.probe_y), c.drawn ? house : 0u)
            << "camera " << c.camera_x << "," << c.camera_y;
    }
}

struct PickCase {
    int32_t mx, my;
    int32_t tile_x, tile_y;
};

TEST(WorldMapPass, PickFollowsTheOpaquePixel) {
    const PickCase cases[] = {
        {500, 48, 1, 1},  // centre of (1, 1)
        {501, 49, 1, 1},  // key-coloured top-left corner of (2, 1)'s box: (1, 1) below it keeps the hit
        {530, 62, 2, 1},  // key-coloured bottom-right corner of (1, 1)'s box: the later (2, 1) is hit
        {468, 32, 7, 9},  // top-left box corner of (1, 1), nothing opaque: the old value stays
        {10, 900, 7, 9},  // black outside the map
        {468, 95, 7, 9},  // the bottom box corner of (2, 2)
        {499, 95, 2, 2},  // bottom corner pixel of the map
    };
    for (const PickCase& c : cases) {
        MapPassGame m(2, 2);
        m.game.view = {7, 9};
        m.mouse(c.mx, c.my);
        draw_map(m.game);
        EXPECT_EQ(m.game.view.mouse_tile_x, c.tile_x) << "mouse " << c.mx << "," << c.my;
        EXPECT_EQ(m.game.view.mouse_tile_y, c.tile_y) << "mouse " << c.mx << "," << c.my;
    }
}

TEST(WorldMapPass, TallBuildingPicksItsOwnCell) {
    // A 96 pixel high-rise on (2, 2) covers the centre of (1, 1) behind it.
    MapPassGame m(2, 2);
    m.solid(3, 64, 96, tree);
    m.cell(2, 2, 3);
    m.mouse(500, 48);
    draw_map(m.game);
    EXPECT_EQ(m.pixel(500, 48), tree);
    EXPECT_EQ(m.game.view.mouse_tile_x, 2);
    EXPECT_EQ(m.game.view.mouse_tile_y, 2);
}

TEST(WorldMapPass, MouseOverBlackKeepsTheLastHit) {
    MapPassGame m(2, 2);
    m.mouse(532, 64);
    draw_map(m.game);
    EXPECT_EQ(m.game.view.mouse_tile_x, 2);
    EXPECT_EQ(m.game.view.mouse_tile_y, 1);
    m.mouse(100, 100);
    draw_map(m.game);
    EXPECT_EQ(m.game.view.mouse_tile_x, 2);
    EXPECT_EQ(m.game.view.mouse_tile_y, 1);
}

TEST(WorldMapPass, MarkerCentredOnTheTarget) {
    MapPassGame m(2, 2);
    m.picture(marker_sprite, 32, 32, [](int32_t, int32_t) { return marker; });
    m.game.commands.target_tile_x = 1;
    m.game.commands.target_tile_y = 2;
    draw_map(m.game);
    // (1, 2)'s centre is (468, 64): the marker's box is (452, 48)..(483, 79).
    EXPECT_EQ(m.pixel(452, 48), marker);
    EXPECT_EQ(m.pixel(483, 79), marker);
    EXPECT_EQ(m.pixel(468, 64), marker);  // over the tile
    EXPECT_EQ(m.pixel(451, 64), grass);
    EXPECT_EQ(m.pixel(484, 64), grass);
    EXPECT_EQ(m.pixel(468, 47), 0u);
}

TEST(WorldMapPass, MarkerOffTheMapIsStillDrawn) {
    // The start target (0, 0) lies above the map; half a marker of an odd size
    // is taken in floating point: 33 / 2 = 16.5.
    MapPassGame m(2, 2);
    m.picture(marker_sprite, 33, 33, [](int32_t, int32_t) { return marker; });
    draw_map(m.game);
    // centre (500, 16): x = nearest(500 - 16.5) = 484, y = nearest(16 - 16.5) = 0
    EXPECT_EQ(m.pixel(484, 0), marker);
    EXPECT_EQ(m.pixel(483, 0), 0u);
    EXPECT_EQ(m.pixel(516, 32), marker);
    EXPECT_EQ(m.pixel(517, 32), 0u);
}

TEST(WorldMapPass, MinimapViewIsAFreshCopy) {
    MapPassGame m(2, 2);
    m.picture(minimap_image, 5, 3, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 16 + y); });
    m.picture(minimap_view, 5, 3, [](int32_t, int32_t) { return white; });
    draw_map(m.game);
    const Surface* view = m.platform.sprite(minimap_view);
    const Surface* image = m.platform.sprite(minimap_image);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width, 5);
    EXPECT_EQ(view->height, 3);
    EXPECT_EQ(view->pixels, image->pixels);
}

// The pass against the plain scan of every cell: same pixels, same mouse
// tile, on maps of tall and wide images seen from all sides.
TEST(WorldMapPass, MatchesTheFullScan) {
    struct Shape {
        int32_t w, h;
    };
    const Shape shapes[] = {{40, 30}, {1, 70}, {70, 1}, {25, 25}, {3, 90}, {400, 300}};
    const float fractions[] = {0.0f, 0.5f, 0.25f, 0.75f, 0.3f, -0.5f};
    std::mt19937 rng(20240611u);
    int hits = 0, cases = 0;
    for (const Shape& shape : shapes) {
        MapPassGame m(shape.w, shape.h);
        // A house taller than a tile, a tree wider than one, a high-rise far taller than one.
        m.kind(1, 64, 64, [](int32_t x, int32_t y) { return (x + y) % 7 == 0 ? key : house + static_cast<uint32_t>(y); });
        m.kind(2, 80, 48, [](int32_t x, int32_t y) { return (x * y) % 5 == 0 ? key : tree + static_cast<uint32_t>(x); });
        m.kind(3, 64, 150, [](int32_t x, int32_t y) { return x < 8 || y % 11 == 0 ? key : 0x0000F0u + static_cast<uint32_t>(y); });
        std::uniform_int_distribution<int32_t> value(-2, 5);
        for (int32_t y = 1; y <= shape.h; ++y)
            for (int32_t x = 1; x <= shape.w; ++x) m.cell(x, y, value(rng));

        std::uniform_int_distribution<int32_t> cam_x(-shape.w * 32 - 150, shape.h * 32 + screen_width + 150);
        std::uniform_int_distribution<int32_t> cam_y(-(shape.w + shape.h) * 16 - 200, screen_height + 150);
        std::uniform_int_distribution<size_t> fraction(0, std::size(fractions) - 1);
        std::uniform_int_distribution<int32_t> mouse_x(0, screen_width - 1), mouse_y(0, screen_height - 1);
        std::uniform_int_distribution<int32_t> cell_x(1, shape.w), cell_y(1, shape.h), near(-24, 24);
        for (int i = 0; i < 40; ++i) {
            const float fx = fractions[fraction(rng)], fy = fractions[fraction(rng)];
            const int32_t mx = mouse_x(rng), my = mouse_y(rng);
            m.mouse(mx, my);
            if (i % 2 == 0) {
                m.game.camera = {static_cast<float>(cam_x(rng)) + fx, static_cast<float>(cam_y(rng)) + fy};
            } else {
                // A random cell's centre brought near the mouse, to exercise the pick.
                const int32_t x = cell_x(rng), y = cell_y(rng);
                m.game.camera = {static_cast<float>(mx - (x - y) * 32 + near(rng)) + fx,
                                 static_cast<float>(my - (x + y) * 16 - 16 + near(rng)) + fy};
            }
            if (i == 0) m.game.camera = {1.0e9f, -3.0e9f};
            if (i == 1) m.game.camera = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
            if (i == 2) m.game.camera = {0.0f, -std::numeric_limits<float>::infinity()};
            m.game.view = {-5, -5};
            test::reference_draw_map_tiles(m.game);
            const std::vector<uint32_t> expected = m.platform.back_buffer().pixels;
            const MapView expected_pick = m.game.view;

            m.game.view = {-5, -5};
            draw_map_tiles(m.game);
            ++cases;
            if (expected_pick.mouse_tile_x != -5) ++hits;
            ASSERT_EQ(m.game.view.mouse_tile_x, expected_pick.mouse_tile_x) << shape.w << "x" << shape.h << " case " << i;
            ASSERT_EQ(m.game.view.mouse_tile_y, expected_pick.mouse_tile_y) << shape.w << "x" << shape.h << " case " << i;
            ASSERT_TRUE(m.platform.back_buffer().pixels == expected)
                << shape.w << "x" << shape.h << " camera " << m.game.camera.camera_x << "," << m.game.camera.camera_y;
        }
    }
    // The random views must have put the mouse over the map often enough to matter.
    EXPECT_GT(hits, cases / 10);
}

// A frame whose camera, tiles and pictures are as in the frame before copies
// the tiles' picture it kept; every change of what that picture was drawn
// from must draw it anew. Each case draws twice (keeping the picture), lets
// the frame's later drawing cover parts of the screen, changes one thing and
// compares the next map pass with the plain drawing. The picture is kept
// from the second frame that draws it.
TEST(WorldMapPass, KeptPictureFollowsEveryChange) {
    struct Case {
        const char* what;
        void (*change)(MapPassGame&);
    };
    const Case cases[] = {
        {"nothing", [](MapPassGame&) {}},
        {"the mouse", [](MapPassGame& m) { m.mouse(700, 300); }},
        {"a tile", [](MapPassGame& m) { m.cell(5, 5, m.game.map_grid.tile(5, 5) == 1 ? 2 : 1); }},
        {"the camera by a quarter pixel", [](MapPassGame& m) { m.game.camera.camera_x += 0.25f; }},
        {"the camera by a pixel", [](MapPassGame& m) { m.game.camera.camera_y -= 1.0f; }},
        {"a kind's picture", [](MapPassGame& m) { m.diamond(1, white); }},
        {"a pixel of a kind's picture", [](MapPassGame& m) { m.platform.sprite(0)->row(16)[32] = white; }},
        {"a kind's clip", [](MapPassGame& m) { m.platform.clip_sprite(0, 0, 0, 40, 20); }},
        {"the key colour", [](MapPassGame& m) { m.platform.set_colour_key(0x20, 0xA0, 0x20); }},
        {"a kind freed", [](MapPassGame& m) { m.platform.free_sprite(2); }},
        {"a kind's slot", [](MapPassGame& m) { m.game.tiles.tile_types[1].sprite = 3; }},
        {"a kind's height", [](MapPassGame& m) { m.game.tiles.tile_types[3].height = 40; }},
        {"the geometry", [](MapPassGame& m) { set_tile_geometry(m.game.tiles, 48, 24); }},
        {"the grid reset", [](MapPassGame& m) { m.game.map_grid.reset(30, 30); }},
        {"the grid replaced by a copy of another", [](MapPassGame& m) {
             MapGrid other = m.game.map_grid;
             other.set_tile(6, 6, other.tile(6, 6) == 3 ? 1 : 3);
             m.game.map_grid = other;
         }},
    };
    for (const Case& c : cases) {
        MapPassGame m(30, 30);
        m.diamond(1, house);
        m.solid(2, 64, 48, tree);
        m.kind(3, 64, 96, [](int32_t x, int32_t y) { return (x + y) % 3 == 0 ? key : 0x0000F0u; });
        std::mt19937 rng(7u);
        for (int32_t y = 1; y <= 30; ++y)
            for (int32_t x = 1; x <= 30; ++x) m.cell(x, y, static_cast<int32_t>(rng() % 4));
        m.game.camera = {640.0f, 40.5f};
        m.mouse(640, 500);
        draw_map_tiles(m.game);
        draw_map_tiles(m.game);  // the second frame of the same picture keeps it
        // What the rest of a frame draws over the tiles.
        m.platform.draw_box(100, 100, 300, 200, 0x00FFFFFF);
        m.platform.draw_sprite_keyed(3, 900, 700);

        c.change(m);
        m.game.view = {-5, -5};
        test::reference_draw_map_tiles(m.game);
        const std::vector<uint32_t> expected = m.platform.back_buffer().pixels;
        const MapView expected_pick = m.game.view;
        m.platform.draw_box(0, 0, 1280, 1024, 0x00FFFFFF);
        m.game.view = {-5, -5};
        draw_map_tiles(m.game);
        EXPECT_EQ(m.game.view.mouse_tile_x, expected_pick.mouse_tile_x) << c.what;
        EXPECT_EQ(m.game.view.mouse_tile_y, expected_pick.mouse_tile_y) << c.what;
        EXPECT_TRUE(m.platform.back_buffer().pixels == expected) << c.what;
    }
}

// While the picture is kept, the next frame puts back only what was drawn on
// it since: every way of drawing on the screen must be noticed.
TEST(WorldMapPass, KeptPictureIsPutBackWhereverTheFrameDrewOnIt) {
    struct Case {
        const char* what;
        void (*draw)(MapPassGame&);
    };
    const Case cases[] = {
        {"a filled box", [](MapPassGame& m) { m.platform.draw_box(300, 200, 5, 7, 0x00FFFFFF); }},
        {"an outlined box", [](MapPassGame& m) {
             m.platform.set_drawing_mode(DrawingMode::outline);
             m.platform.draw_box(250, 640, 90, 70, 0x00FFFFFF);
         }},
        {"a line", [](MapPassGame& m) { m.platform.draw_line(10, 1000, 1270, 20, 0x00FFFFFF); }},
        {"a filled ellipse", [](MapPassGame& m) { m.platform.draw_ellipse(700, 400, 50, 20, 0x00FFFFFF); }},
        {"an outlined ellipse", [](MapPassGame& m) {
             m.platform.set_drawing_mode(DrawingMode::outline);
             m.platform.draw_ellipse(100, 900, 80, 60, 0x00FFFFFF);
         }},
        {"text", [](MapPassGame& m) {
             m.platform.set_text_position(900, 40);
             m.platform.set_pen_colour(0x00FFFFFF);
             m.platform.draw_text("Frames/Sekunde: 1000");
         }},
        {"a picture", [](MapPassGame& m) { m.platform.draw_sprite(2, 1250, 1000); }},
        {"a keyed picture", [](MapPassGame& m) { m.platform.draw_sprite_keyed(3, -20, -50); }},
        {"a clipped keyed picture", [](MapPassGame& m) {
             m.platform.clip_sprite(4, 10, 5, 20, 30);
             m.platform.draw_sprite_keyed(4, 500, 500);
         }},
        {"the screen cleared", [](MapPassGame& m) { m.platform.clear_screen(0x00FFFFFF); }},
        {"a pixel written directly", [](MapPassGame& m) { m.platform.back_buffer().row(1023)[5] = white; }},
    };
    for (const Case& c : cases) {
        MapPassGame m(30, 30);
        m.diamond(1, house);
        m.solid(2, 64, 48, tree);
        m.kind(3, 64, 96, [](int32_t x, int32_t y) { return (x + y) % 3 == 0 ? key : 0x0000F0u; });
        m.picture(4, 64, 64, [](int32_t x, int32_t) { return x % 2 ? white : key; });
        for (int32_t y = 1; y <= 30; ++y)
            for (int32_t x = 1; x <= 30; ++x) m.cell(x, y, (x * 7 + y) % 4);
        m.game.camera = {640.0f, 40.0f};
        draw_map_tiles(m.game);
        draw_map_tiles(m.game);
        // Read without the writable back buffer, which would count as drawing on all of it.
        const Platform& shown = m.platform;
        const std::vector<uint32_t> tiles = shown.back_buffer().pixels;
        m.platform.begin_drawing(screen_target);
        c.draw(m);
        m.platform.end_drawing();
        ASSERT_FALSE(shown.back_buffer().pixels == tiles) << c.what << " drew nothing";
        draw_map_tiles(m.game);
        EXPECT_TRUE(shown.back_buffer().pixels == tiles) << c.what;
    }
}

}  // namespace
}  // namespace kw
