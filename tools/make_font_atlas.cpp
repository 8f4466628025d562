// Writes the glyph atlas of the browser build: for each face the program
// asks for (and the default font), every Windows-1252 glyph as the desktop's
// text renderer draws it (one bit a pixel, hinted), its advance and the pair
// kerning the renderer's shaper applies, in 1/64 pixel.
//
//   make_font_atlas OUT "FACE:POINTS"...
//
// The faces are found as the desktop finds them (Platform::load_font at 96
// dots per inch); the renderer opens a face at its pixel size as FreeType's
// character size, hints it normally and shapes with HarfBuzz, which is what
// is done here. tests/unit/platform_glyph_atlas_test.cpp checks that texts
// laid out from the atlas equal the renderer's.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <SDL_ttf.h>
#include <hb-ft.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/font.h"
#include "platform/glyph_atlas.h"
#include "platform/headless/headless_backend.h"
#include "platform/text_encoding.h"

using namespace kw;

namespace {

constexpr FT_Int32 load_flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

// Whole pixels of a 1/64-pixel length, down and up.
FT_Pos floor_pixels(FT_Pos v) { return (v & -64) / 64; }
FT_Pos ceil_pixels(FT_Pos v) { return ((v + 63) & -64) / 64; }

struct Shaped {
    unsigned count = 0;
    hb_codepoint_t glyph[2] = {};
    hb_position_t advance[2] = {};
    hb_position_t offset[2] = {};
};

Shaped shape(hb_font_t* font, const std::string& cp1252) {
    hb_buffer_t* buffer = hb_buffer_create();
    const std::string utf8 = cp1252_to_utf8(cp1252);
    hb_buffer_add_utf8(buffer, utf8.c_str(), static_cast<int>(utf8.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    Shaped s;
    s.count = n;
    for (unsigned i = 0; i < n && i < 2; ++i) {
        s.glyph[i] = info[i].codepoint;
        s.advance[i] = pos[i].x_advance;
        s.offset[i] = pos[i].x_offset | pos[i].y_offset;
    }
    hb_buffer_destroy(buffer);
    return s;
}

bool make_face(FT_Library library, const Platform::Font& font, const std::string& name, AtlasFace& out) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, font.file.c_str(), font.index, &face) != 0) return false;
    if (FT_Set_Char_Size(face, 0, font.pixel_height * 64, 0, 0) != 0) {
        FT_Done_Face(face);
        return false;
    }
    hb_font_t* hb = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(hb, load_flags);
    out.name = name;
    out.pixels = font.pixel_height;
    out.ascent = TTF_FontAscent(font.face);
    out.height = TTF_FontHeight(font.face);
    bool ok = true;
    for (int b = 1; b < 256 && ok; ++b) {
        const Shaped s = shape(hb, std::string(1, static_cast<char>(b)));
        AtlasGlyph& g = out.glyphs[static_cast<size_t>(b)];
        if (s.count != 1 || s.offset[0] != 0) {
            std::fprintf(stderr, "make_font_atlas: %s: byte %d does not shape to one glyph\n", name.c_str(), b);
            ok = false;
            break;
        }
        g.advance = s.advance[0];
        if (FT_Load_Glyph(face, s.glyph[0], load_flags) != 0) {
            ok = false;
            break;
        }
        // The renderer sizes its strip by the hinted outline's box.
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        g.box_left = static_cast<int32_t>(floor_pixels(m.horiBearingX));
        g.box_right = static_cast<int32_t>(ceil_pixels(m.horiBearingX + m.width));
        g.box_top = static_cast<int32_t>(floor_pixels(m.horiBearingY));
        g.box_bottom = g.box_top - static_cast<int32_t>(ceil_pixels(m.height));
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
            ok = false;
            break;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = static_cast<int32_t>(bitmap.width);
        g.rows = static_cast<int32_t>(bitmap.rows);
        g.ink.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
        for (int32_t y = 0; y < g.rows; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (int32_t x = 0; x < g.width; ++x)
                g.ink[static_cast<size_t>(y * g.width + x)] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    // Pairs: what the shaper adds to the first glyph's advance when the
    // second follows it.
    for (int a = 1; a < 256 && ok; ++a) {
        for (int b = 1; b < 256 && ok; ++b) {
            std::string pair{static_cast<char>(a), static_cast<char>(b)};
            const Shaped s = shape(hb, pair);
            if (s.count != 2 || s.offset[0] != 0 || s.offset[1] != 0) {
                std::fprintf(stderr, "make_font_atlas: %s: bytes %d %d do not shape to two glyphs\n", name.c_str(),
                             a, b);
                ok = false;
                break;
            }
            const int32_t kern = s.advance[0] - out.glyphs[static_cast<size_t>(a)].advance;
            if (kern != 0) out.kerning[static_cast<uint16_t>((a << 8) | b)] = kern;
        }
    }
    hb_font_destroy(hb);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_font_atlas OUT \"FACE:POINTS\"...\n");
        return 2;
    }
    HeadlessBackend backend;
    Platform platform(backend, ".");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    GlyphAtlas atlas;
    // The default font first, then each face asked for.
    for (int i = 1; i < argc; ++i) {
        const std::string wanted = i == 1 ? std::string() : argv[i];
        std::string name;
        const Platform::Font* font = nullptr;
        if (i == 1) {
            font = platform.loaded_font(-1);
        } else {
            const size_t colon = wanted.rfind(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "make_font_atlas: %s is not FACE:POINTS\n", wanted.c_str());
                return 2;
            }
            name = wanted.substr(0, colon);
            if (platform.load_font(i, name, std::atoi(wanted.c_str() + colon + 1))) font = platform.loaded_font(i);
        }
        if (!font || !font->face) {
            std::fprintf(stderr, "make_font_atlas: no font for %s\n", i == 1 ? "the default" : wanted.c_str());
            return 1;
        }
        AtlasFace face;
        if (!make_face(library, *font, name, face)) return 1;
        atlas.faces.push_back(std::move(face));
        // The smaller sizes of the face that a text too wide for its room
        // is drawn in (Platform::fit_text), as the desktop opens them.
        for (int32_t px = font->pixel_height - 1; px >= smallest_fitted_pixels; --px) {
            if (atlas.find(name, px) != nullptr) continue;  // a face asked for at that size opens alike
            const std::unique_ptr<Platform::Font> smaller = resized_font(*font, px);
            AtlasFace small_face;
            if (!smaller || !smaller->face || !make_face(library, *smaller, name, small_face)) {
                std::fprintf(stderr, "make_font_atlas: no %d-pixel size of %s\n", static_cast<int>(px),
                             i == 1 ? "the default font" : wanted.c_str());
                return 1;
            }
            atlas.faces.push_back(std::move(small_face));
        }
    }
    FT_Done_FreeType(library);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const std::string bytes = atlas_bytes(atlas);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_font_atlas: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
