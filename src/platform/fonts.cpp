// Fonts and text on the platform: which font draws, at what size, and the
// strip it lays out put on the drawing target. The text engine of the build
// (font.h) finds the faces and lays out the strips.
#include <string>

#include "base/numbers.h"
#include "platform/font.h"
#include "platform/glyph_atlas.h"
#include "platform/platform.h"

namespace kw {
namespace {

constexpr int32_t unknown_dpi = 96;
constexpr int32_t largest_font_pixels = 512;
constexpr uint32_t text_background = 0xFFFFFFu;  // opaque text sits on white

}  // namespace

bool Platform::start_text() {
    if (!ttf_started_ && start_text_engine()) ttf_started_ = true;
    return ttf_started_;
}

bool Platform::load_font(int32_t number, const std::string& face, int32_t points) {
    if (!start_text() || points <= 0) return false;
    int32_t dpi = backend_.display_dpi();
    if (dpi <= 0) dpi = unknown_dpi;
    // Points to pixels; the height is the em (character height without the
    // internal leading), which is what the face's size means to SDL_ttf.
    const int32_t pixels = round_half_even(static_cast<double>(points) * dpi / 72.0);
    if (pixels <= 0 || pixels > largest_font_pixels) return false;
    auto font = open_font(face, pixels);
    if (!font) return false;
    fonts_[number] = std::move(font);
    return true;
}

Platform::Font* Platform::current_font() {
    auto it = fonts_.find(font_);
    if (font_ >= 0 && it != fonts_.end()) return it->second.get();
    if (!default_font_tried_) {
        default_font_tried_ = true;
        if (start_text()) default_font_ = open_default_font();
    }
    return default_font_.get();
}

const Platform::Font* Platform::loaded_font(int32_t number) {
    if (number < 0) {
        const int32_t kept = font_;
        font_ = -1;
        const Font* font = current_font();
        font_ = kept;
        return font;
    }
    auto it = fonts_.find(number);
    return it == fonts_.end() ? nullptr : it->second.get();
}

int32_t Platform::text_width(const std::string& text) {
    const Font* font = current_font();
    if (!font || text.empty()) return 0;
    return font_text_width(*font, text);
}

void Platform::draw_text(const std::string& text) {
    Surface* target = target_surface();
    if (!target || text.empty()) return;
    const Font* font = current_font();
    if (!font) return;
    const uint32_t pen = static_cast<uint32_t>(pen_colour_);
    draw_font_text(*font, text, pen, [&](const uint8_t* cells, int32_t width, int32_t height, size_t pitch) {
        put_text_strip(*target, text_x_, text_y_, width, height, cells, pitch, bgr_to_xrgb(pen & 0xFFFFFFu),
                       transparent_text_, text_background);
    });
}

}  // namespace kw
