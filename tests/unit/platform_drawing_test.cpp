// The sprite store and drawing: keyed blits, clipping, read_pixel, shapes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "platform/bmp.h"
#include "platform/headless/headless_backend.h"
#include "support/test_game.h"

namespace kw {
namespace {

constexpr uint32_t key = 0xFF00FF;      // stored XRGB and answered BGR alike
// Red, green and blue are equal, so this value also reads the same in either channel order. Any
// screen pixel that still holds it was not drawn on.
constexpr uint32_t backdrop = 0x101010;  // XRGB

struct Rig {
    // The screen is opened before it is filled, because the fill works on the back buffer of that
    // size. The small default of 8 x 6 lets tests compare every pixel.
    explicit Rig(const std::string& root = ".", int32_t w = 8, int32_t h = 6) : platform(backend, root) {
        platform.open_screen(w, h, 32, "test");
        std::fill(screen().pixels.begin(), screen().pixels.end(), backdrop);
    }
    Surface& screen() { return platform.back_buffer(); }
    // Returns the stored XRGB value, unlike read_pixel, which answers in BGR order. It doesn't
    // check its arguments, so they must lie on the screen.
    uint32_t at(int32_t x, int32_t y) { return screen().row(y)[x]; }
    // A w x h sprite in slot whose pixel (x, y) is 0x00100000 * (y+1) + x + 1,
    // with the key colour where key_at says so.
    Surface& make_sprite(SpriteSlot slot, int32_t w, int32_t h, std::function<bool(int32_t, int32_t)> key_at = {}) {
        platform.create_sprite(slot, w, h);
        // The pointer is dereferenced unchecked, so w and h must be positive: create_sprite leaves
        // no picture for empty sizes.
        Surface& s = *platform.sprite(slot);
        // Each pixel gets its own colour, for example 0x100003 at (2, 0) and 0x200001 at (0, 1),
        // so a blit shifted by one row or column can't go unnoticed.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                s.row(y)[x] = (key_at && key_at(x, y)) ? key : 0x00100000u * static_cast<uint32_t>(y + 1) + static_cast<uint32_t>(x + 1);
        return s;
    }
    // Must stay declared above platform: members are constructed in declaration order, and
    // platform's constructor is handed this object.
    HeadlessBackend backend;
    Platform platform;
};

// What the screen must hold after drawing the shown part (left, top, w, h) of
// s with its top-left at (x, y) over the backdrop.
uint32_t expected_after_draw(const Surface& s, int64_t x, int64_t y, int64_t left, int64_t top, int64_t w, int64_t h,
                             bool keyed, int32_t sx, int32_t sy) {
    // Maps a screen pixel back to the picture. With part (1, 2) drawn at (3, 1), screen pixel (3,
    // 1) gives 3 - 3 + 1 = 1 and 1 - 1 + 2 = 2. The 64-bit operands keep positions such as INT_MIN
    // from overflowing.
    const int64_t ix = sx - x + left, iy = sy - y + top;
    if (ix < left || iy < top || ix >= left + w || iy >= top + h) return backdrop;
    // The shown part may reach outside the picture. A part starting at (-1, -1) and drawn at (2,
    // 2) leaves (2, 2) untouched and puts the picture's first pixel at (3, 3).
    if (ix < 0 || iy < 0 || ix >= s.width || iy >= s.height) return backdrop;
    const uint32_t p = s.row(static_cast<int32_t>(iy))[ix];
    return (keyed && p == key) ? backdrop : p;
}

TEST(PlatformDrawing, KeyedDrawingLeavesOutKeyPixelsAndClipsAtEveryEdge) {
    // The positions include overlaps of each edge, placements that just miss the screen, such as x
    // = 8 or y = -3 for a 3 x 3 sprite, and extremes where adding the size to the position would
    // overflow 32 bits.
    const int32_t positions[][2] = {
        {2, 1},  {-2, -1}, {-1, 3},  {6, 4},  {6, -2},   {-2, 5}, {7, 5},
        {-3, 0}, {8, 0},   {0, -3},  {0, 6},  {INT_MIN, 0}, {INT_MAX, INT_MAX}, {-1000000, 2},
    };
    for (bool keyed : {true, false}) {
        for (const auto& pos : positions) {
            Rig rig;
            // The key pixels fill the middle column and one corner, so the pattern is not the same
            // when flipped. The opaque pass must copy them as magenta.
            const Surface& s = rig.make_sprite(12, 3, 3, [](int32_t x, int32_t y) { return x == 1 || (x == 0 && y == 2); });
            if (keyed) rig.platform.draw_sprite_keyed(12, pos[0], pos[1]);
            else rig.platform.draw_sprite(12, pos[0], pos[1]);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    ASSERT_EQ(rig.at(x, y), expected_after_draw(s, pos[0], pos[1], 0, 0, 3, 3, keyed, x, y))
                        << (keyed ? "keyed" : "opaque") << " at " << pos[0] << "," << pos[1] << " pixel " << x << "," << y;
        }
    }
}

TEST(PlatformDrawing, ClipSpriteShowsOnlyItsRectangleWithItsCornerAtThePoint) {
    struct Case {
        int32_t left, top, w, h;
        int32_t x, y;
    };
    // Besides ordinary parts, the cases hold one of zero height, which shows nothing, and parts
    // that start before the picture or run past its far edge.
    const Case cases[] = {
        {1, 2, 2, 2, 3, 1},   {0, 3, 4, 1, -1, 5},  {0, 2, 4, 2, 5, -1}, {1, 1, 3, 3, -2, -2},
        {0, 0, 4, 0, 2, 2},   {-1, -1, 3, 3, 2, 2},  {2, 2, 9, 9, 0, 0},  {0, 0, 4, 4, 6, 4},
    };
    for (const Case& c : cases) {
        Rig rig;
        const Surface& s = rig.make_sprite(20, 4, 4, [](int32_t x, int32_t y) { return x == 2 && y == 3; });
        rig.platform.clip_sprite(20, c.left, c.top, c.w, c.h);
        rig.platform.draw_sprite_keyed(20, c.x, c.y);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(rig.at(x, y), expected_after_draw(s, c.x, c.y, c.left, c.top, c.w, c.h, true, x, y))
                    << "clip " << c.left << "," << c.top << " " << c.w << "x" << c.h << " pixel " << x << "," << y;
    }
    // The whole picture as the rectangle undoes the narrowing.
    Rig rig;
    // A part of one pixel is set and then widened again. If the first call had cut the picture
    // itself, the far corner (3, 3) could not come back.
    const Surface& s = rig.make_sprite(20, 4, 4);
    rig.platform.clip_sprite(20, 1, 1, 1, 1);
    rig.platform.clip_sprite(20, 0, 0, 4, 4);
    rig.platform.draw_sprite(20, 0, 0);
    EXPECT_EQ(rig.at(0, 0), s.row(0)[0]);
    EXPECT_EQ(rig.at(3, 3), s.row(3)[3]);
}

TEST(PlatformDrawing, ReadPixelAnswersBgrOrderAndTheKeyForKeyPixelsAndOutside) {
    Rig rig;
    // The reference points at the stored sprite, so the writes below, including the later one
    // after the key changes, are what read_pixel and drawing see.
    Surface& s = rig.make_sprite(4, 2, 2);
    s.row(0)[0] = 0x112233;  // red 0x11, green 0x22, blue 0x33
    s.row(0)[1] = key;
    s.row(1)[0] = 0xFF00FE;  // one off magenta is a colour
    s.row(1)[1] = 0x000000;
    // Selects the target for read_pixel as well as for the shapes, which is why these coordinates
    // refer to the 2 x 2 sprite and not the screen.
    rig.platform.begin_drawing(4);
    EXPECT_EQ(rig.platform.read_pixel(0, 0), 0x332211);
    EXPECT_EQ(rig.platform.read_pixel(1, 0), 0xFF00FF);
    EXPECT_EQ(rig.platform.read_pixel(0, 1), 0xFE00FF);
    EXPECT_EQ(rig.platform.read_pixel(1, 1), 0);
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT_MIN, INT_MAX}})
        EXPECT_EQ(rig.platform.read_pixel(x, y), 0xFF00FF) << x << "," << y;
    rig.platform.end_drawing();

    // An empty slot still becomes the target: calls must not fall back to the screen or to the
    // sprite selected before.
    rig.platform.begin_drawing(77);  // holds no picture
    EXPECT_EQ(rig.platform.read_pixel(0, 0), 0xFF00FF);
    rig.platform.draw_box(0, 0, 5, 5, 0x0000FF);  // and draws nowhere
    rig.platform.end_drawing();
    EXPECT_EQ(rig.at(0, 0), backdrop);

    // Colours given to drawing calls are 0x00BBGGRR as well; the screen stores XRGB.
    rig.platform.begin_drawing(screen_target);
    rig.platform.draw_box(1, 1, 1, 1, 0x0000FF);
    EXPECT_EQ(rig.at(1, 1), 0xFF0000u);
    EXPECT_EQ(rig.platform.read_pixel(1, 1), 0x0000FF);
    rig.platform.end_drawing();

    // Another key colour: its pixels are left out and read as "no picture".
    rig.platform.set_colour_key(0, 255, 0);
    s.row(1)[1] = 0x00FF00;
    rig.platform.begin_drawing(4);
    // The pixel is green, but the answer for "no picture" remains magenta whatever the current key
    // is.
    EXPECT_EQ(rig.platform.read_pixel(1, 1), 0xFF00FF);
    rig.platform.end_drawing();
    // At (4, 4) the sprite's green pixel (1, 1) falls on (5, 5) and its magenta pixel (1, 0) on
    // (5, 4).
    rig.platform.draw_sprite_keyed(4, 4, 4);
    EXPECT_EQ(rig.at(5, 5), backdrop);
    EXPECT_EQ(rig.at(5, 4), key) << "magenta is an ordinary colour under another key";
}

TEST(PlatformDrawing, SlotsWithoutAPictureDoNothing) {
    test::ScratchFolder dir;
    // The root is the scratch folder, so file calls with relative names are resolved there and not
    // in the working directory.
    Rig rig(dir.path().string());
    Platform& p = rig.platform;
    // Slot numbers are not limited to a small range: negative and very large ones must answer as
    // plain empty slots.
    for (SpriteSlot slot : {0, 5, 100000, INT_MAX, -7}) {
        EXPECT_EQ(p.sprite_width(slot), 0);
        EXPECT_EQ(p.sprite_height(slot), 0);
        EXPECT_EQ(p.sprite(slot), nullptr);
        p.clip_sprite(slot, 0, 0, 1, 1);
        p.draw_sprite(slot, 0, 0);
        p.draw_sprite_keyed(slot, 0, 0);
        p.copy_sprite(slot, 3);
        p.free_sprite(slot);
        EXPECT_FALSE(p.save_sprite_bmp(slot, "x.bmp"));
    }
    EXPECT_EQ(p.sprite(3), nullptr) << "copying nothing creates nothing";
    EXPECT_EQ(rig.at(0, 0), backdrop);
    EXPECT_FALSE(p.load_sprite(2, "Tiles\\Missing.bmp"));
    // Zero and negative sizes, and the empty grab below, must leave the slot without a picture
    // rather than with an empty one.
    p.create_sprite(9, 0, 4);
    EXPECT_EQ(p.sprite_width(9), 0);
    p.create_sprite(9, -3, -3);
    EXPECT_EQ(p.sprite(9), nullptr);
    p.grab_screen(9, 0, 0, 0, 10);
    EXPECT_EQ(p.sprite(9), nullptr);
}

TEST(PlatformDrawing, SpriteStoreCreatesCopiesLoadsAndFrees) {
    test::ScratchFolder dir;
    Surface pic(3, 2);
    pic.pixels = {1, 2, 3, 4, 5, key};
    // Makes sure the Tiles folder exists, because write_bmp24 does not create missing folders.
    dir.write("Tiles/placeholder", "");
    ASSERT_TRUE(write_bmp24(pic, (dir.path() / "Tiles" / "Gras.bmp").string()));
    dir.write("Tiles/Broken.bmp", "BM garbage");
    Rig rig(dir.path().string());
    Platform& p = rig.platform;

    // The slots lie far apart and reach both ends of the range, so storage can't be a plain array
    // indexed by slot.
    for (SpriteSlot slot : {0, 3000, 70000, INT_MAX, -5}) {
        p.create_sprite(slot, 5, 4);
        ASSERT_NE(p.sprite(slot), nullptr) << slot;
        EXPECT_EQ(p.sprite_width(slot), 5);
        EXPECT_EQ(p.sprite_height(slot), 4);
        EXPECT_EQ(p.sprite(slot)->pixels, std::vector<uint32_t>(20, 0u)) << "a new sprite is black";
    }

    // Keeps the address to show that a pointer obtained from sprite() still refers to the slot
    // after a load replaces its picture.
    const Surface* record = p.sprite(3000);
    // The name differs from the file on disk in case and separator, so the lookup has to accept
    // both.
    ASSERT_TRUE(p.load_sprite(3000, "tiles\\GRAS.BMP"));
    EXPECT_EQ(p.sprite(3000), record) << "loading into a slot keeps its record";
    EXPECT_EQ(p.sprite(3000)->pixels, pic.pixels);
    EXPECT_FALSE(p.load_sprite(3000, "Tiles\\Broken.bmp"));
    EXPECT_EQ(p.sprite(3000)->pixels, pic.pixels) << "a failed load leaves the slot as it was";

    // Narrows the source before copying it. If the copy kept that narrowing, drawing it would put
    // pixel (1, 0), value 2, at the screen's corner instead of the 99 set below.
    p.clip_sprite(3000, 1, 0, 1, 1);
    p.copy_sprite(3000, 70000);
    // The slot held a 5 x 4 picture until now, so copying has to replace the size along with the
    // pixels.
    EXPECT_EQ(p.sprite_width(70000), 3);
    EXPECT_EQ(p.sprite(70000)->pixels, pic.pixels);
    p.sprite(70000)->pixels[0] = 99;
    EXPECT_EQ(p.sprite(3000)->pixels[0], 1u) << "a copy is its own picture";
    p.draw_sprite(70000, 0, 0);
    EXPECT_EQ(rig.at(0, 0), 99u) << "a copy shows the whole picture";

    p.free_sprite(3000);
    EXPECT_EQ(p.sprite(3000), nullptr);
    EXPECT_EQ(p.sprite_width(3000), 0);
}

TEST(PlatformDrawing, GrabScreenAndSaveWriteTheBackBuffer) {
    test::ScratchFolder dir;
    dir.write("Shots/keep.txt", "");
    Rig rig(dir.path().string(), 4, 3);
    Platform& p = rig.platform;
    // Pixel i holds i + 1 in each channel, so a grabbed value tells which screen pixel it came
    // from.
    for (int32_t i = 0; i < 12; ++i) rig.screen().pixels[static_cast<size_t>(i)] = 0x010101u * static_cast<uint32_t>(i + 1);

    p.grab_screen(40, 2, -1, 3, 3);  // reaches over the top and the right edge
    ASSERT_EQ(p.sprite_width(40), 3);
    const Surface& g = *p.sprite(40);
    // The grab covers columns 2 to 4 and rows -1 to 1. Its first row and last column lie off the
    // screen and come out black; the rest are screen pixels 2, 3, 6 and 7, holding 3, 4, 7 and 8.
    EXPECT_EQ(g.pixels, (std::vector<uint32_t>{0, 0, 0, 0x030303, 0x040404, 0, 0x070707, 0x080808, 0}));

    p.grab_screen(41, 0, 0, 4, 3);
    // The existing file differs in case from the name saved next, so the save must find and
    // replace it. A second file beside it would raise the count below to three.
    dir.write("Shots/Shot.bmp", "an older file of another size");
    ASSERT_TRUE(p.save_sprite_bmp(41, "shots\\shot.bmp"));
    std::ifstream in(dir.path() / "Shots" / "Shot.bmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto back = decode_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, rig.screen().pixels);
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path() / "Shots")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "no temporary file is left behind";

    // A name that climbs out of the root is refused, and so is one in a folder that doesn't exist.
    EXPECT_FALSE(p.save_sprite_bmp(41, "..\\out.bmp"));
    EXPECT_FALSE(p.save_sprite_bmp(41, "NoFolder\\out.bmp"));
}

TEST(PlatformDrawing, BoxesFilledAndOutlined) {
    struct Case {
        int32_t x, y, w, h;
        bool outline;
    };
    const Case cases[] = {
        {1, 1, 4, 3, false}, {1, 1, 4, 3, true}, {-2, -2, 4, 4, false}, {-2, -2, 4, 4, true},
        {6, 4, 5, 5, true},  {2, 2, 1, 1, true}, {2, 1, 1, 4, true},    {1, 2, 5, 1, true},
        {3, 3, 0, 2, false}, {3, 3, 2, -1, true}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.platform.begin_drawing(screen_target);
        // Has to follow begin_drawing, which sets the mode back to filled.
        if (c.outline) rig.platform.set_drawing_mode(DrawingMode::outline);
        rig.platform.draw_box(c.x, c.y, c.w, c.h, 0x00FF00);
        rig.platform.end_drawing();
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // The last column and row are computed in 64 bits. For x = INT_MIN and w = INT_MAX
                // the right edge is -2, so that box ends just left of the screen.
                const int64_t r = int64_t{c.x} + c.w - 1, b = int64_t{c.y} + c.h - 1;
                const bool inside = c.w > 0 && c.h > 0 && x >= c.x && x <= r && y >= c.y && y <= b;
                // A box one pixel wide or high is all border, so its outline equals its filled
                // form. The outline of (-2, -2, 4, 4) shows only (1, 0), (0, 1) and (1, 1),
                // because its left and top sides are off the screen.
                const bool border = x == c.x || x == r || y == c.y || y == b;
                const bool on = inside && (!c.outline || border);
                ASSERT_EQ(rig.at(x, y), on ? 0x00FF00u : backdrop)
                    << c.x << "," << c.y << " " << c.w << "x" << c.h << (c.outline ? " outline" : "") << " at " << x << "," << y;
            }
    }
}

// Collects the screen pixels that hold exactly this stored XRGB colour. Callers pass white or
// green, which read the same in BGR, so the drawn colour can be searched for unchanged.
std::set<std::pair<int32_t, int32_t>> lit(Rig& rig, uint32_t colour) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < rig.screen().height; ++y)
        for (int32_t x = 0; x < rig.screen().width; ++x)
            if (rig.at(x, y) == colour) out.insert({x, y});
    return out;
}

TEST(PlatformDrawing, LinesRunFromTheFirstPointUpToTheLast) {
    using Points = std::set<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t x1, y1, x2, y2;
        Points expected;
    };
    // The end point is left out, so a line from a point to itself draws nothing. For (0, 0) to (6,
    // 2) the exact rows are 0, 0.33, 0.67, 1, 1.33 and 1.67, which round to 0, 0, 1, 1, 1 and 2.
    const Case cases[] = {
        {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {1, 5, 1, 2, {{1, 5}, {1, 4}, {1, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},  // one column a step, the nearest row
        {2, 2, 2, 2, {}},
        {-3, 1, 3, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {-1000000000, 2, 1000000000, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
        {INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5, {}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.platform.draw_line(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);  // no begin_drawing: the back buffer
        EXPECT_EQ(lit(rig, 0xFFFFFF), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(PlatformDrawing, LinesStayWithinHalfAPixelOfTheTrueLine) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        Rig rig("", 40, 40);
        const int32_t x1 = static_cast<int32_t>(rng() % 40), y1 = static_cast<int32_t>(rng() % 40);
        const int32_t x2 = static_cast<int32_t>(rng() % 40), y2 = static_cast<int32_t>(rng() % 40);
        rig.platform.draw_line(x1, y1, x2, y2, 0xFFFFFF);
        const auto points = lit(rig, 0xFFFFFF);
        const int32_t steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        // One pixel for each step along the longer axis, with none doubled or skipped; the set
        // would hide a doubled pixel only by coming out smaller.
        ASSERT_EQ(static_cast<int32_t>(points.size()), steps);
        // Both points coincide, so the division by the longer axis below would be a division by
        // zero.
        if (steps == 0) continue;
        EXPECT_TRUE(points.count({x1, y1}));
        EXPECT_FALSE(points.count({x2, y2}));
        for (auto [x, y] : points) {
            // Distance along the minor axis from the exact line through the two points.
            const bool x_major = std::abs(x2 - x1) >= std::abs(y2 - y1);
            const double t = x_major ? double(x - x1) / (x2 - x1) : double(y - y1) / (y2 - y1);
            ASSERT_GE(t, 0.0);
            ASSERT_LT(t, 1.0);
            const double exact_minor = x_major ? y1 + t * (y2 - y1) : x1 + t * (x2 - x1);
            // The small allowance covers rounding in the floating-point sum when the exact line
            // passes midway between two pixels and either one is acceptable.
            ASSERT_LE(std::fabs((x_major ? y : x) - exact_minor), 0.5 + 1e-9);
        }
    }
}

TEST(PlatformDrawing, EllipsesAreSymmetricAndSpanTheirRadii) {
    struct Case {
        int32_t rx, ry;
    };
    const Case cases[] = {{0, 0}, {0, 3}, {4, 0}, {1, 1}, {5, 3}, {3, 7}, {10, 10}, {12, 2}};
    for (const Case& c : cases) {
        // Index 0 holds the filled shape and index 1 the outline, so the two can be compared after
        // both are drawn.
        std::set<std::pair<int32_t, int32_t>> shape[2];
        for (int outline = 0; outline < 2; ++outline) {
            Rig rig("", 40, 40);
            rig.platform.begin_drawing(screen_target);
            if (outline) rig.platform.set_drawing_mode(DrawingMode::outline);
            rig.platform.draw_ellipse(20, 20, c.rx, c.ry, 0x00FF00);
            rig.platform.end_drawing();
            shape[outline] = lit(rig, 0x00FF00);
            const auto& s = shape[outline];
            ASSERT_FALSE(s.empty());
            // The start values lie outside the 40 x 40 screen, so the first lit pixel replaces
            // them all.
            int32_t min_x = 99, max_x = -1, min_y = 99, max_y = -1;
            for (auto [x, y] : s) {
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
                // The centre is at 20, so the mirror of x is 2 * 20 - x. The largest radius, 12,
                // keeps everything between 8 and 32, and clipping can't disturb the symmetry.
                ASSERT_TRUE(s.count({40 - x, y})) << "mirror left-right " << c.rx << "x" << c.ry;
                ASSERT_TRUE(s.count({x, 40 - y})) << "mirror top-bottom " << c.rx << "x" << c.ry;
            }
            // Both ends are included: a radius of 5 spans 11 pixels, and radii of 0 and 0 give a
            // single one.
            EXPECT_EQ(min_x, 20 - c.rx);
            EXPECT_EQ(max_x, 20 + c.rx);
            EXPECT_EQ(min_y, 20 - c.ry);
            EXPECT_EQ(max_y, 20 + c.ry);
        }
        for (const auto& pt : shape[1]) EXPECT_TRUE(shape[0].count(pt)) << "outline inside the filled shape";
        // Flat or tiny shapes such as 4 x 0 have no interior, so only larger ones are expected to
        // be hollow.
        if (c.rx >= 3 && c.ry >= 3) {
            EXPECT_FALSE(shape[1].count({20, 20})) << "an outline is hollow";
            EXPECT_TRUE(shape[0].count({20, 20}));
        }
        // Each row of the outline meets the next one: a closed curve.
        for (int32_t y = 20 - c.ry; y < 20 + c.ry; ++y) {
            // Looks for a pixel of the left half with a neighbour in the next row, straight below
            // or diagonal. The right half needs no search of its own, as the mirror check above
            // covers it.
            bool touches = false;
            for (auto [x, yy] : shape[1])
                if (yy == y && x <= 20)
                    for (int dx = -1; dx <= 1; ++dx) touches |= shape[1].count({x + dx, y + 1}) > 0;
            EXPECT_TRUE(touches) << c.rx << "x" << c.ry << " row " << y;
        }
    }
    Rig rig;
    // A negative radius on either axis draws nothing, whereas zero still gives a line or a point.
    rig.platform.draw_ellipse(3, 3, -1, 2, 0x00FF00);
    rig.platform.draw_ellipse(3, 3, 2, -1, 0x00FF00);
    EXPECT_TRUE(lit(rig, 0x00FF00).empty());
    rig.platform.draw_ellipse(INT_MAX, INT_MIN, 1 << 27, 1 << 27, 0x00FF00);  // far away: nothing, quickly
    rig.platform.draw_ellipse(4, 3, 1 << 27, 1 << 27, 0x00FF00);             // covers the screen
    // 48 is 8 x 6, every pixel of the default screen, so radii this large must not overflow into
    // gaps.
    EXPECT_EQ(lit(rig, 0x00FF00).size(), 48u);
}

TEST(PlatformDrawing, BeginDrawingResetsTheModeAndEndDrawingReturnsToTheScreen) {
    Rig rig;
    Platform& p = rig.platform;
    p.create_sprite(6, 4, 4);
    p.begin_drawing(6);
    // This mode is set only to be forgotten: it must not survive into the next begin_drawing on
    // the same sprite.
    p.set_drawing_mode(DrawingMode::outline);
    p.end_drawing();
    p.begin_drawing(6);
    p.draw_box(0, 0, 3, 3, 0x0000FF);
    // Pixel (1, 1) is the middle of the 3 x 3 box, the one place where filled and outlined differ.
    EXPECT_EQ(p.read_pixel(1, 1), 0x0000FF) << "a fresh begin_drawing draws filled";
    p.end_drawing();
    EXPECT_EQ(rig.at(1, 1), backdrop) << "the sprite was the target, not the screen";
    p.draw_box(0, 0, 1, 1, 0x00FF00);
    EXPECT_EQ(rig.at(0, 0), 0x00FF00u) << "after end_drawing calls draw on the back buffer";
    p.clear_screen(0xFF0000);
    // clear_screen takes BGR as well, so 0xFF0000 is blue and is stored as 0x0000FF. The last
    // pixel is checked to show that the clear reaches the end.
    EXPECT_EQ(rig.at(7, 5), 0x0000FFu);
}

}  // namespace
}  // namespace kw
