// Keyed drawing through the cached opaque runs against a plain pixel-by-pixel
// keyed copy, and the cache following every change of the pixels or the key.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "support/bmp_builder.h"
#include "support/test_game.h"

namespace kw {
namespace {

constexpr uint32_t magenta = 0xFF00FF;
constexpr SpriteSlot slot = 7;

struct Screen {
    explicit Screen(int32_t w, int32_t h) : platform(backend, ".") { platform.open_screen(w, h, 32, "test"); }
    Surface& pixels() { return platform.back_buffer(); }
    HeadlessBackend backend;
    Platform platform;
};

// The keyed draw done the slow way: every pixel of the shown part that lies
// on the picture and on the screen and is not the key.
void reference_draw(const Surface& s, Surface& screen, int64_t x, int64_t y, uint32_t key) {
    for (int64_t iy = s.clip_top; iy < int64_t{s.clip_top} + s.clip_height; ++iy)
        for (int64_t ix = s.clip_left; ix < int64_t{s.clip_left} + s.clip_width; ++ix) {
            if (ix < 0 || iy < 0 || ix >= s.width || iy >= s.height) continue;
            const int64_t sx = x + ix - s.clip_left, sy = y + iy - s.clip_top;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
            const uint32_t p = s.row(static_cast<int32_t>(iy))[ix];
            if (p != key) screen.row(static_cast<int32_t>(sy))[sx] = p;
        }
}

enum class Shape { random, diamond, alternating };

void paint(Surface& s, std::mt19937& rng, Shape shape, int32_t key_percent) {
    std::uniform_int_distribution<int32_t> percent(0, 99);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            bool keyed = false;
            switch (shape) {
                case Shape::random: keyed = percent(rng) < key_percent; break;
                case Shape::diamond:
                    keyed = std::abs(2 * x - s.width) * s.height + std::abs(2 * y - s.height) * s.width >
                            s.width * s.height;
                    break;
                case Shape::alternating: keyed = (x + y) % 2 == 0; break;  // too scattered for runs
            }
            s.row(y)[x] = keyed ? magenta : (static_cast<uint32_t>(rng()) & 0xFFFFFFu) | 1u;
        }
}

TEST(PlatformKeyedRuns, MatchPixelByPixelKeyedDrawingOnRandomPicturesClipsAndPositions) {
    std::mt19937 rng(4711);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    Screen screen(37, 23);
    const Shape shapes[] = {Shape::random, Shape::diamond, Shape::alternating};
    for (int round = 0; round < 400; ++round) {
        const Shape shape = shapes[round % 3];
        const int32_t w = pick(1, 45), h = pick(1, 30);
        screen.platform.create_sprite(slot, w, h);
        paint(*screen.platform.sprite(slot), rng, shape, pick(0, 4) * 25);
        if (pick(0, 2) == 0)
            screen.platform.clip_sprite(slot, pick(-5, w), pick(-5, h), pick(0, w + 5), pick(0, h + 5));
        const Surface& picture = *static_cast<const Platform&>(screen.platform).sprite(slot);
        // Twice per picture: once building the runs, once using them.
        for (int draw = 0; draw < 2; ++draw) {
            for (uint32_t& p : screen.pixels().pixels) p = static_cast<uint32_t>(rng()) & 0xFFFFFFu;
            Surface expected = screen.pixels();
            const int32_t x = pick(-w - 3, 40), y = pick(-h - 3, 26);
            reference_draw(picture, expected, x, y, magenta);
            screen.platform.draw_sprite_keyed(slot, x, y);
            ASSERT_EQ(screen.pixels().pixels, expected.pixels)
                << "round " << round << " draw " << draw << ": " << w << "x" << h << " at " << x << "," << y
                << " clip " << picture.clip_left << "," << picture.clip_top << " " << picture.clip_width << "x"
                << picture.clip_height;
        }
    }
}

// Draws the slot keyed at (0, 0) on a cleared screen and answers the screen.
std::vector<uint32_t> drawn(Screen& screen) {
    screen.platform.clear_screen(0);
    screen.platform.draw_sprite_keyed(slot, 0, 0);
    return screen.pixels().pixels;
}

TEST(PlatformKeyedRuns, FollowEveryChangeOfThePixelsOrTheKey) {
    Screen screen(4, 1);
    Platform& p = screen.platform;
    p.create_sprite(slot, 4, 1);
    Surface* s = p.sprite(slot);
    s->pixels = {magenta, 0x000011, 0x00FF00, magenta};
    ASSERT_EQ(drawn(screen), (std::vector<uint32_t>{0, 0x11, 0x00FF00, 0}));

    // Written through a writable picture asked for after the runs were built.
    p.sprite(slot)->row(0)[0] = 0x000022;
    EXPECT_EQ(drawn(screen), (std::vector<uint32_t>{0x22, 0x11, 0x00FF00, 0}));

    // Another key colour: magenta shows, green is left out.
    p.set_colour_key(0, 255, 0);
    EXPECT_EQ(drawn(screen), (std::vector<uint32_t>{0x22, 0x11, 0, magenta}));
    p.set_colour_key(255, 0, 255);

    // Drawn onto with the drawing calls.
    p.begin_drawing(slot);
    p.draw_box(3, 0, 1, 1, 0x330000);  // BGR: blue 0x33
    p.end_drawing();
    EXPECT_EQ(drawn(screen), (std::vector<uint32_t>{0x22, 0x11, 0x00FF00, 0x33}));

    // Narrowing the shown part keeps the runs right for the part shown.
    p.clip_sprite(slot, 1, 0, 2, 1);
    EXPECT_EQ(drawn(screen), (std::vector<uint32_t>{0x11, 0x00FF00, 0, 0}));
    p.clip_sprite(slot, 0, 0, 4, 1);

    // A copy draws like its original; a new picture in the slot replaces it.
    p.copy_sprite(slot, slot + 1);
    p.create_sprite(slot, 4, 1);
    EXPECT_EQ(drawn(screen), (std::vector<uint32_t>(4, 0)));
    p.copy_sprite(slot + 1, slot);
    EXPECT_EQ(drawn(screen), (std::vector<uint32_t>{0x22, 0x11, 0x00FF00, 0x33}));
}

// Picking reads a picture without writing it: the lookup answers the key
// colour off the picture, on the slot of no picture and on key pixels, and
// leaves the picture shared with the slots loaded from the same file and its
// runs built.
TEST(PlatformKeyedRuns, PickingLeavesPicturesAndTheirRunsAlone) {
    test::ScratchFolder folder;
    const std::string picture = test::bmp24(3, 2, [](int32_t x, int32_t y) { return x == 1 && y == 0 ? 0xFF00FF : 0x123456; });
    folder.write("A.bmp", picture);
    folder.write("B.bmp", picture);
    HeadlessBackend backend;
    Platform p(backend, folder.path().string());
    p.open_screen(8, 8, 32, "test");
    ASSERT_TRUE(p.load_sprite(slot, "A.bmp"));
    ASSERT_TRUE(p.load_sprite(slot + 1, "B.bmp"));
    const Platform& read = std::as_const(p);
    ASSERT_EQ(read.sprite(slot), read.sprite(slot + 1));  // one decoded picture
    p.draw_sprite_keyed(slot, 0, 0);
    ASSERT_TRUE(read.sprite(slot)->opaque_runs.built);

    struct Case {
        SpriteSlot slot;
        int64_t x, y;
        bool covered;
    };
    const Case cases[] = {{slot, 0, 0, true},         {slot, 2, 1, true},          {slot, 1, 0, false},
                          {slot, -1, 0, false},       {slot, 3, 0, false},         {slot, 0, 2, false},
                          {slot, int64_t{1} << 40, 0, false}, {slot + 2, 0, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(p.covers(c.slot, c.x, c.y), c.covered) << c.slot << " " << c.x << "," << c.y;
        EXPECT_EQ(p.pixel_at(c.slot, c.x, c.y), c.covered ? 0x123456 : 0xFF00FF) << c.x << "," << c.y;
    }
    // The drawing target's reads are read-only too.
    p.begin_drawing(slot);
    EXPECT_EQ(p.read_pixel(0, 1), 0x123456);
    p.end_drawing();

    EXPECT_EQ(read.sprite(slot), read.sprite(slot + 1));
    EXPECT_TRUE(read.sprite(slot)->opaque_runs.built);
}

}  // namespace
}  // namespace kw
