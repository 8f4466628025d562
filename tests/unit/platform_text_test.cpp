// Fonts through fontconfig and text drawn with them.
#include <gtest/gtest.h>

#include "../../tools/data_pack/kinds.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace kw {
namespace {

// Draws short strings on a headless 200 by 60 screen and judges them by sorting the pixels by
// colour. TextRig::draw repaints the backdrop, draws one string and returns an Ink with the counts
// and the bounds of the red pixels, so the results of separate calls can be compared. Fonts are
// loaded under a number first and chosen by it when drawing. Many checks compare two drawings or
// allow a margin, since the exact glyphs depend on the installed fonts.
constexpr uint32_t backdrop = 0x0000FF;  // XRGB blue

// The bounds are inclusive and start inverted, so the first red pixel sets all four. Without ink,
// right stays at -1 and passes an upper limit, so a width check needs a check of count beside it.
struct Ink {
    int64_t count = 0, other = 0, white = 0;
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // of the ink
};

struct TextRig {
    explicit TextRig(int32_t dpi = 96) : platform(backend, ".") {
        // Set before a font is loaded, since a font's pixel height comes from its point size and
        // this dpi.
        backend.dpi = dpi;
        platform.open_screen(200, 60, 32, "test");
        std::fill(platform.back_buffer().pixels.begin(), platform.back_buffer().pixels.end(), backdrop);
    }
    // Draws text at (x, y) in red with the given font and background mode,
    // and sorts the changed pixels.
    Ink draw(const std::string& text, int32_t x, int32_t y, int32_t font, bool transparent) {
        std::fill(platform.back_buffer().pixels.begin(), platform.back_buffer().pixels.end(), backdrop);
        platform.begin_drawing(screen_target);
        // Font, mode and pen are set after begin_drawing, which starts with its own defaults; a
        // negative number keeps the default font.
        if (font >= 0) platform.use_font(font);
        platform.set_drawing_mode(transparent ? DrawingMode::transparent_text : DrawingMode::opaque_text);
        platform.set_pen_colour(0x0000FF);  // red, as 0x00BBGGRR
        platform.set_text_position(x, y);
        platform.draw_text(text);
        platform.end_drawing();
        Ink ink;
        const Surface& s = platform.back_buffer();
        for (int32_t py = 0; py < s.height; ++py)
            for (int32_t px = 0; px < s.width; ++px) {
                const uint32_t p = s.row(py)[px];
                if (p == backdrop) continue;
                // The pen has red in its low byte, a pixel in its high one, so ink drawn with
                // 0x0000FF reads back as 0xFF0000.
                if (p == 0xFF0000u) {
                    ++ink.count;
                    ink.left = std::min(ink.left, px), ink.right = std::max(ink.right, px);
                    ink.top = std::min(ink.top, py), ink.bottom = std::max(ink.bottom, py);
                } else if (p == 0xFFFFFFu) {
                    ++ink.white;
                } else {
                    ++ink.other;
                }
            }
        return ink;
    }
    // Must stay above platform: members are built in this order, and platform's constructor is
    // given backend.
    HeadlessBackend backend;
    Platform platform;
};

TEST(PlatformText, CourierNewIsFoundThroughItsMetricAliasAndMadeUpFacesAreNot) {
    TextRig rig;
    EXPECT_TRUE(rig.platform.load_font(0, "Courier New", 8));
    EXPECT_TRUE(rig.platform.load_font(1, "courier new", 9));
    // fontconfig by itself answers an unknown name with a nearest match, so load_font has to tell
    // such a substitute from a real face or an alias.
    EXPECT_FALSE(rig.platform.load_font(2, "Kein Solcher Font 123", 8));
    EXPECT_FALSE(rig.platform.load_font(3, "Courier New", 0));
    EXPECT_FALSE(rig.platform.load_font(3, "", 8));
}

TEST(PlatformText, TextIsPenColouredInsideItsBoxAtThePosition) {
    TextRig rig;
    ASSERT_TRUE(rig.platform.load_font(0, "Courier New", 8));
    const Ink t = rig.draw("Hallo 123", 10, 20, 0, true);
    EXPECT_GT(t.count, 20);
    EXPECT_EQ(t.other, 0) << "one colour, no antialiasing";
    EXPECT_EQ(t.white, 0) << "transparent background";
    EXPECT_GE(t.left, 10);
    EXPECT_GE(t.top, 20);
    // 8 point at 96 dpi is an 11-pixel em; nine mono cells of about 0.6 em.
    EXPECT_LE(t.right, 10 + 9 * 8);
    EXPECT_LE(t.bottom, 20 + 16);
    EXPECT_LE(t.left, 10 + 3) << "the text starts at the position";

    const Ink o = rig.draw("Hallo 123", 10, 20, 0, false);
    EXPECT_EQ(o.count, t.count) << "the same glyphs";
    EXPECT_GT(o.white, o.count) << "an opaque text sits on a white box";
    EXPECT_EQ(o.other, 0);
}

TEST(PlatformText, BeginDrawingStartsWithAnOpaqueBackgroundAndTheDefaultFont) {
    TextRig rig;
    // Called directly rather than through draw, which sets mode and pen itself and would hide the
    // defaults.
    rig.platform.begin_drawing(screen_target);
    rig.platform.set_text_position(5, 5);
    rig.platform.draw_text("Wert");
    rig.platform.end_drawing();
    const Surface& s = rig.platform.back_buffer();
    int64_t black = 0, white = 0;
    for (uint32_t p : s.pixels) black += p == 0, white += p == 0xFFFFFFu;
    EXPECT_GT(black, 10) << "black pen, default font";
    EXPECT_GT(white, black) << "opaque: white background";
    EXPECT_EQ(rig.draw("Wert", 5, 5, 7, true).count > 0, true) << "an unloaded font number falls back to the default";
}

TEST(PlatformText, TheDefaultFontFitsThePanelLinesAndStaysReadable) {
    // The frame rate at W - 150 must keep its last digit on the screen at
    // the highest rate, and a kind's name at W - 90 must stay inside the
    // panel strip; both are drawn with the default font.
    TextRig rig;
    const Ink rate = rig.draw("Frames/Sekunde: 1000", 0, 0, -1, true);
    ASSERT_GT(rate.count, 0);
    // right is the last column counted from 0: 149 means 150 pixels, which just fill the columns
    // from W - 150 to W - 1.
    EXPECT_LT(rate.right, 150) << "the frame rate text is " << rate.right + 1 << " pixels wide";
    // Capitals at least 10 pixels tall: the size of ordinary interface text.
    const Ink capital = rig.draw("F", 0, 0, -1, true);
    EXPECT_GE(capital.bottom - capital.top + 1, 10);
    for (const kwpack::KindSpec& kind : kwpack::pack_kinds()) {
        const Ink name = rig.draw(kind.name, 0, 0, -1, true);
        ASSERT_GT(name.count, 0) << kind.name;
        EXPECT_LT(name.right, 90) << kind.name << " is " << name.right + 1 << " pixels wide";
    }
}

TEST(PlatformText, Windows1252LettersDrawTheirOwnGlyphs) {
    TextRig rig;
    ASSERT_TRUE(rig.platform.load_font(1, "Courier New", 9));
    const Ink a = rig.draw("a", 0, 0, 1, true), ae = rig.draw("\xE4", 0, 0, 1, true);
    const Ink u = rig.draw("u", 0, 0, 1, true), ue = rig.draw("\xFC", 0, 0, 1, true);
    EXPECT_GT(ae.count, a.count) << "the dots of \xE4";
    EXPECT_LT(ae.top, a.top);
    EXPECT_GT(ue.count, u.count);
    const Ink sz = rig.draw("\xDF", 0, 0, 1, true), b = rig.draw("B", 0, 0, 1, true);
    EXPECT_GT(sz.count, 0);
    EXPECT_NE(sz.count, b.count);
    // The letters above have the same codes in Latin-1, but 0x80 is a control character there, so
    // this byte needs the Windows-1252 mapping.
    EXPECT_GT(rig.draw("\x80", 0, 0, 1, true).count, 0) << "the euro sign from 0x80";
}

TEST(PlatformText, CharacterHeightFollowsTheDisplayDpi) {
    TextRig low(96), high(192);
    ASSERT_TRUE(low.platform.load_font(0, "Courier New", 8));
    ASSERT_TRUE(high.platform.load_font(0, "Courier New", 8));
    const Ink l = low.draw("H", 0, 0, 0, true), h = high.draw("H", 0, 0, 0, true);
    const int32_t lh = l.bottom - l.top + 1, hh = h.bottom - h.top + 1;
    // 8 point is about 10.7 pixels at 96 dpi and 21.3 at 192; glyph heights come in whole pixels,
    // hence the margin of 2.
    EXPECT_GE(hh, 2 * lh - 2);
    EXPECT_LE(hh, 2 * lh + 2);
}

TEST(PlatformText, TextIsClippedAtTheEdgesAndEmptyTextDrawsNothing) {
    TextRig rig;
    ASSERT_TRUE(rig.platform.load_font(0, "Courier New", 8));
    const Ink whole = rig.draw("MMMM", 0, 0, 0, true);
    const Ink cut = rig.draw("MMMM", -1000, -1000, 0, false);
    EXPECT_EQ(cut.count + cut.white, 0);
    // Leaves 10 columns and 8 rows on the screen, so part of the text shows and the rest is cut.
    const Ink corner = rig.draw("MMMM", 190, 52, 0, true);
    EXPECT_GT(corner.count, 0);
    EXPECT_LT(corner.count, whole.count);
    EXPECT_EQ(rig.draw("", 5, 5, 0, false).white, 0);
    // Adding a glyph's height to INT32_MAX overflows 32 bits, so a wrapped sum could bring the box
    // back onto the screen.
    EXPECT_EQ(rig.draw("x", INT32_MIN, INT32_MAX, 0, false).white, 0);
}

}  // namespace
}  // namespace kw
