// The glyph atlas of the browser build against the desktop's text renderer:
// every text laid out from the atlas must show the renderer's pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/font.h"
#include "platform/glyph_atlas.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace kw {
namespace {

// Draws the same text twice and compares the results: once with the desktop font code, once as a
// strip laid out from the glyphs.atlas file and put on a plain Surface. The first test takes the
// renderer's side through Platform's drawing calls, in transparent and opaque mode. The second
// calls the font functions directly on resized fonts, for every face entry of the atlas. Both
// sides use the same surface size and the same text position, so whole pixel arrays can be
// compared. The last test checks that read_atlas turns down altered bytes.
constexpr uint32_t backdrop = 0x0000FF;  // XRGB blue
constexpr uint32_t ink = 0xFF0000;       // XRGB red
constexpr int32_t rig_w = 720, rig_h = 64;

// A file that cannot be opened gives an empty string, which read_atlas refuses, so the tests stop
// at their first assertion. Binary mode keeps the bytes as they are on every platform.
std::string atlas_file() {
    std::ifstream in(std::string(KW_DATA_DIR) + "/glyphs.atlas", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Failing texts can hold control bytes, so they are printed as hex. The unsigned char matters:
// 0xE4 as a negative char would widen to FFFFFFE4 and no longer fit the four bytes of b.
std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) std::snprintf(b, sizeof b, "%02X ", c), out += b;
    return out;
}

TEST(GlyphAtlas, TextsLaidOutFromTheAtlasEqualTheRenderersPixels) {
    const auto atlas = read_atlas(atlas_file());
    ASSERT_TRUE(atlas) << "glyphs.atlas missing or damaged";
    HeadlessBackend backend;
    Platform platform(backend, ".");
    platform.open_screen(rig_w, rig_h, 32, "test");

    std::vector<std::string> texts = {"Frames/Sekunde: 1000", "Geschwindigkeit: 0.12", "Baue: Kaserne (12 s)",
                                      "ÄÖÜäöüß AVAWAT To Ty LT", "  ", " x"};
    // The counter is an int because an 8-bit one could not reach 256. Byte 0 is left out here and
    // in the random texts.
    for (int b = 1; b < 256; ++b) texts.push_back(std::string(1, static_cast<char>(b)));
    // The fixed seed repeats the same texts from run to run with the same standard library. With 6
    // fixed texts, 255 single bytes and 1500 random ones, each face is drawn 1761 times in each
    // mode.
    std::mt19937 random(22);
    std::uniform_int_distribution<int> byte(1, 255), length(2, 30);
    for (int i = 0; i < 1500; ++i) {
        std::string s(static_cast<size_t>(length(random)), ' ');
        for (char& c : s) c = static_cast<char>(byte(random));
        texts.push_back(s);
    }

    // The faces as the program loads them: the default font (the atlas's
    // first) and each face at its size in points; the smaller sizes that
    // follow them are the next test's.
    int faces = 0;
    for (size_t f = 0; f < atlas->faces.size(); ++f) {
        const AtlasFace& face = atlas->faces[f];
        int32_t number = -1;
        // An empty name marks the default font, which is selected as number -1 and needs no
        // load_font. Later entries without a name are smaller sizes of it.
        if (face.name.empty() && f != 0) continue;
        if (!face.name.empty()) {
            number = static_cast<int32_t>(f);
            // The division cuts: 16 pixels give 12 points, but 13 give 9 (from 9.75), which stand
            // for 12 pixels at 96 to the inch. The height check below then skips a face that did
            // not come back at its own size.
            ASSERT_TRUE(platform.load_font(number, face.name, face.pixels * 72 / 96)) << face.name;
            if (platform.loaded_font(number)->pixel_height != face.pixels) continue;
        }
        ++faces;
        int mismatches = 0;
        for (const std::string& text : texts) {
            for (const bool transparent : {true, false}) {
                Surface& screen = platform.back_buffer();
                // The comparison covers the whole screen, so whatever the previous text left must
                // go first.
                std::fill(screen.pixels.begin(), screen.pixels.end(), backdrop);
                platform.begin_drawing(screen_target);
                platform.use_font(number);
                platform.set_drawing_mode(transparent ? DrawingMode::transparent_text : DrawingMode::opaque_text);
                // The same number as backdrop but the other colour: the pen takes red in the low
                // byte, so this matches ink, which has red in the high one.
                platform.set_pen_colour(0x0000FF);  // red, as 0x00BBGGRR
                platform.set_text_position(9, 7);
                platform.draw_text(text);
                platform.end_drawing();

                Surface mine(rig_w, rig_h);
                std::fill(mine.pixels.begin(), mine.pixels.end(), backdrop);
                const TextStrip strip = lay_out_text(face, text);
                // A text without any width has no cells to put down; mine then stays plain
                // backdrop, and the renderer must have left its screen untouched too.
                if (strip.width > 0)
                    put_text_strip(mine, 9, 7, strip.width, strip.height, strip.cells.data(),
                                   static_cast<size_t>(strip.width), ink, transparent, 0xFFFFFF);
                // For such a text the renderer still reports a line height, so it is compared with
                // the face's height instead of the strip's.
                const bool same_width = platform.text_width(text) == strip.width &&
                                        font_text_height(*platform.loaded_font(number), text) ==
                                            (strip.width > 0 ? strip.height : face.height);
                // The count goes up only on a difference, and only the first five are printed in
                // full; the check after the loop still sees the total.
                if ((mine.pixels != platform.back_buffer().pixels || !same_width) && ++mismatches <= 5)
                    ADD_FAILURE() << "face '" << face.name << "' " << face.pixels << " px, "
                                  << (transparent ? "transparent" : "opaque") << (same_width ? "" : ", width")
                                  << ": " << hex(text);
            }
        }
        EXPECT_EQ(mismatches, 0) << "face '" << face.name << "'";
    }
    // Faces can be skipped above, so this count keeps the test from passing with too few compared.
    EXPECT_EQ(faces, 3);
}

// The smaller sizes of each face, which a text too wide for its room is drawn
// in (Platform::fit_text), against the face opened at that size as the
// desktop opens it.
TEST(GlyphAtlas, EverySmallerSizeOfAFaceEqualsTheRenderersPixels) {
    const auto atlas = read_atlas(atlas_file());
    ASSERT_TRUE(atlas) << "glyphs.atlas missing or damaged";
    HeadlessBackend backend;
    Platform platform(backend, ".");
    platform.open_screen(rig_w, rig_h, 32, "test");
    const std::string texts[] = {"Ist unterwegs", "Baut Werkstatt", "Baut Bauarbeiter", "Frames/Sekunde: 1000",
                                 "ÄÖÜäöüß AVAWAT To Ty LT", "Noch 123456789ms", "und 19 weitere"};
    int sizes = 0;
    for (size_t f = 0; f < atlas->faces.size(); ++f) {
        const AtlasFace& face = atlas->faces[f];
        ++sizes;
        const int32_t number = static_cast<int32_t>(f) + 1;
        if (!face.name.empty()) {
            // The 9 points only get the face loaded; the size under test comes from resized_font
            // below.
            ASSERT_TRUE(platform.load_font(number, face.name, 9));
        }
        const Platform::Font* loaded = platform.loaded_font(face.name.empty() ? -1 : number);
        ASSERT_NE(loaded, nullptr) << face.name;
        const std::unique_ptr<Platform::Font> renderer = resized_font(*loaded, face.pixels);
        ASSERT_NE(renderer, nullptr) << face.name << " " << face.pixels << " px";
        for (const std::string& text : texts) {
            Surface theirs(rig_w, rig_h), mine(rig_w, rig_h);
            // Both sides go through put_text_strip with the same place and colours, so a
            // difference must come from the cells. The renderer passes its own pitch, while the
            // atlas strip is packed at its width.
            draw_font_text(*renderer, text, 0x0000FF, [&](const uint8_t* cells, int32_t w, int32_t h, size_t pitch) {
                put_text_strip(theirs, 9, 7, w, h, cells, pitch, ink, true, 0xFFFFFF);
            });
            const TextStrip strip = lay_out_text(face, text);
            if (strip.width > 0)
                put_text_strip(mine, 9, 7, strip.width, strip.height, strip.cells.data(),
                               static_cast<size_t>(strip.width), ink, true, 0xFFFFFF);
            EXPECT_TRUE(mine.pixels == theirs.pixels) << "face '" << face.name << "' " << face.pixels << " px: " << text;
            EXPECT_EQ(font_text_width(*renderer, text), strip.width) << face.name << " " << face.pixels << " px: " << text;
            EXPECT_EQ(font_text_height(*renderer, text), strip.height) << face.name << " " << face.pixels << " px: " << text;
        }
    }
    // More than the three faces of the test above, so the atlas must really hold smaller sizes.
    EXPECT_GT(sizes, 3);
}

TEST(GlyphAtlas, DamagedAtlasesAreRefusedWhole) {
    const std::string good = atlas_file();
    // The untouched file has to be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(read_atlas(good));
    std::string huge_glyph = good;
    // The first face's name length, then pixels, ascent, height; the first
    // glyph's width sits five words after that.
    const size_t name_length = static_cast<uint8_t>(good[12]);
    // The name starts at byte 16, after its four-byte length at 12. Only the low byte of that
    // length is read, so this holds for names shorter than 256 bytes; with an empty name the width
    // starts at byte 40.
    const size_t width_at = 16 + name_length + 12 + 12;
    // This is the top byte of a little-endian word, so the width becomes at least 0x40000000, far
    // more than the file has cells for.
    huge_glyph[width_at + 3] = 0x40;
    // One byte too few and one too many are both refused, so the content must fill the file
    // exactly.
    const std::string cases[] = {"", "KWGA", good.substr(0, good.size() / 2), good.substr(0, good.size() - 1),
                                 good + "x", "XXXX" + good.substr(4), huge_glyph};
    for (const std::string& bytes : cases) EXPECT_FALSE(read_atlas(bytes)) << bytes.size() << " bytes";
}

}  // namespace
}  // namespace kw
