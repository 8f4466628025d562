// Text from a glyph atlas: the one-bit glyphs of a few faces at fixed pixel
// sizes, with their advances and pair kerning in 1/64 pixel, written at build
// time by tools/make_font_atlas from what the desktop's text renderer draws.
// Laying a text out from the atlas puts every glyph where the desktop puts
// it, so a text without the renderer (the browser build) shows the same
// pixels. The atlas is outside input like any data file: a damaged one is
// refused whole.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace kw {

struct AtlasGlyph {
    int32_t advance = 0;  // 1/64 pixel, before kerning
    // The ink: left of its first column from the pen position, rows of it
    // above the baseline, in pixels.
    int32_t left = 0, top = 0;
    int32_t width = 0, rows = 0;
    std::vector<uint8_t> ink;  // rows x width, 1 where the glyph has ink
    // The outline's box, by which the strip is sized: columns from the pen
    // position (left .. right - 1), rows above the baseline (top) and the
    // lowest row (bottom, below the baseline when negative).
    int32_t box_left = 0, box_right = 0, box_top = 0, box_bottom = 0;
};

struct AtlasFace {
    std::string name;    // the face as a program asks for it; empty: the default font
    int32_t pixels = 0;  // em size in pixels
    int32_t ascent = 0;  // pixels from the strip's top to the baseline
    int32_t height = 0;  // the strip's height
    // By Windows-1252 byte; byte 0 ends a text and has no glyph.
    std::vector<AtlasGlyph> glyphs = std::vector<AtlasGlyph>(256);
    // Extra advance of the first byte when the second follows, 1/64 pixel.
    std::map<uint16_t, int32_t> kerning;  // (first << 8) | second
};

// A text laid out as the renderer draws it: one byte a pixel, 0 background,
// 1 ink, width x height.
struct TextStrip {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> cells;
};

struct GlyphAtlas {
    std::vector<AtlasFace> faces;
    // The face asked for by name (letter case ignored) at a pixel size.
    const AtlasFace* find(const std::string& name, int32_t pixels) const;
    const AtlasFace* default_face() const { return find("", 0); }
};

std::string atlas_bytes(const GlyphAtlas& atlas);
// Nothing when the bytes are not a whole, sane atlas.
std::optional<GlyphAtlas> read_atlas(const std::string& bytes);

// The strip of a Windows-1252 text (up to its first NUL); empty (width 0)
// when there is nothing to draw.
TextStrip lay_out_text(const AtlasFace& face, const std::string& text);

// Puts a strip on a picture at x, y: ink in the ink colour (XRGB); the rest
// of the strip's box in background unless transparent.
void put_text_strip(Surface& target, int64_t x, int64_t y, int32_t width, int32_t height, const uint8_t* cells,
                    size_t pitch, uint32_t ink, bool transparent, uint32_t background);

}  // namespace kw
