// The text engine of the browser build: faces from the glyph atlas that the
// desktop's text renderer made at build time, so a text shows the pixels it
// shows there. The atlas lies at a fixed place beside the program's data,
// whatever pack is played.
#include <fstream>
#include <optional>
#include <string>

#include "platform/font.h"
#include "platform/glyph_atlas.h"

namespace kw {
namespace {

constexpr const char* atlas_path = "/engine/glyphs.atlas";
constexpr std::streamsize largest_atlas = 16 << 20;

const GlyphAtlas* the_atlas() {
    static const std::optional<GlyphAtlas> atlas = []() -> std::optional<GlyphAtlas> {
        std::ifstream in(atlas_path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string bytes(static_cast<size_t>(largest_atlas) + 1, '\0');
        in.read(bytes.data(), largest_atlas + 1);
        if (in.gcount() > largest_atlas) return std::nullopt;
        bytes.resize(static_cast<size_t>(in.gcount()));
        return read_atlas(bytes);
    }();
    return atlas ? &*atlas : nullptr;
}

std::unique_ptr<Platform::Font> atlas_font(const AtlasFace* face) {
    if (!face) return nullptr;
    auto font = std::make_unique<Platform::Font>();
    font->atlas = face;
    font->pixel_height = face->pixels;
    font->file = atlas_path;
    return font;
}

}  // namespace

Platform::Font::~Font() = default;

bool start_text_engine() { return the_atlas() != nullptr; }

void stop_text_engine() {}

std::unique_ptr<Platform::Font> open_font(const std::string& face, int32_t pixels) {
    return face.empty() ? nullptr : atlas_font(the_atlas()->find(face, pixels));
}

std::unique_ptr<Platform::Font> open_default_font() { return atlas_font(the_atlas()->default_face()); }

void draw_font_text(const Platform::Font& font, const std::string& text, uint32_t, const PutStrip& put) {
    if (!font.atlas) return;
    const TextStrip strip = lay_out_text(*font.atlas, text);
    if (strip.width > 0) put(strip.cells.data(), strip.width, strip.height, static_cast<size_t>(strip.width));
}

int32_t font_text_width(const Platform::Font& font, const std::string& text) {
    return font.atlas ? lay_out_text(*font.atlas, text).width : 0;
}

// As the desktop's renderer measures it: the strip's height, which glyphs
// reaching above or below the face's lines make taller.
int32_t font_text_height(const Platform::Font& font, const std::string& text) {
    if (!font.atlas) return 0;
    const TextStrip strip = lay_out_text(*font.atlas, text);
    return strip.width > 0 ? strip.height : font.atlas->height;
}

std::unique_ptr<Platform::Font> resized_font(const Platform::Font& font, int32_t pixels) {
    if (!font.atlas) return nullptr;
    const AtlasFace* face = the_atlas()->find(font.atlas->name, pixels);
    return face != nullptr && face->pixels == pixels ? atlas_font(face) : nullptr;
}

}  // namespace kw
