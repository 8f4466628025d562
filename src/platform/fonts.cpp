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

Platform::Font* Platform::font_at_size(Font& font, int32_t pixels) {
    if (pixels == font.pixel_height) return &font;
    // A face is its file and number there; the browser's faces share one file.
    const std::string face = font.file + '#' + std::to_string(font.index) + '#' + (font.atlas ? font.atlas->name : "");
    auto& kept = sized_fonts_[{face, pixels}];
    if (!kept) kept = resized_font(font, pixels);
    return kept.get();
}

namespace {

bool fits(const Platform::Font& font, const std::string& text, int32_t room_w, int32_t room_h) {
    return font_text_width(font, text) <= room_w && font_text_height(font, text) <= room_h;
}

}  // namespace

FittedText Platform::fit_text(const std::string& text, int32_t room_w, int32_t room_h) {
    Font* font = current_font();
    if (font == nullptr || text.empty()) return {text, font != nullptr ? font->pixel_height : 0};
    if (fits(*font, text, room_w, room_h)) return {text, font->pixel_height};
    // The same face at the largest smaller size that holds the whole text.
    Font* smallest = font;
    for (int32_t px = font->pixel_height - 1; px >= smallest_fitted_pixels; --px) {
        Font* f = font_at_size(*font, px);
        if (f == nullptr) continue;
        smallest = f;
        if (fits(*f, text, room_w, room_h)) return {text, px};
    }
    // Still too wide at the smallest size: as much of it as fits, then "…".
    const std::string ellipsis = "\x85";
    for (size_t n = text.size(); n-- > 0;) {
        std::string cut = text.substr(0, n);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (fits(*smallest, cut + ellipsis, room_w, room_h)) return {cut + ellipsis, smallest->pixel_height};
    }
    return {std::string{}, smallest->pixel_height};
}

void Platform::draw_text_in(const std::string& text, int32_t room_w, int32_t room_h) {
    Font* font = current_font();
    if (font == nullptr) return;
    const FittedText fitted = fit_text(text, room_w, room_h);
    if (Font* f = font_at_size(*font, fitted.pixels)) draw_text_with(*f, fitted.text);
}

void Platform::draw_text(const std::string& text) {
    if (Font* font = current_font()) draw_text_with(*font, text);
}

void Platform::draw_text_with(Font& font_used, const std::string& text) {
    Surface* target = target_surface();
    if (!target || text.empty()) return;
    const Font* font = &font_used;
    const uint32_t pen = static_cast<uint32_t>(pen_colour_);
    draw_font_text(*font, text, pen, [&](const uint8_t* cells, int32_t width, int32_t height, size_t pitch) {
        put_text_strip(*target, text_x_, text_y_, width, height, cells, pitch, bgr_to_xrgb(pen & 0xFFFFFFu),
                       transparent_text_, text_background);
    });
}

}  // namespace kw
