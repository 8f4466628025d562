// A loaded face at one pixel size; private to the platform layer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

struct _TTF_Font;

namespace kw {

struct AtlasFace;

// On the desktop a face of the text renderer; in the browser build a face of
// the glyph atlas.
struct Platform::Font {
    _TTF_Font* face = nullptr;
    const AtlasFace* atlas = nullptr;
    int32_t pixel_height = 0;  // em size in pixels
    std::string file;          // where fontconfig found it
    int index = 0;             // the face's number in that file
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();
};

// The build's text engine: fontconfig and SDL_ttf on the desktop
// (text.cpp), the glyph atlas in the browser (text_web.cpp). fonts.cpp holds
// what the platform does with them.
//
// Starts the engine once for a Platform (false when it cannot start), and
// closes it once for a Platform that started it.
bool start_text_engine();
void stop_text_engine();
// A face by name at a pixel size, and the default font; nothing when missing.
std::unique_ptr<Platform::Font> open_font(const std::string& face, int32_t pixels);
std::unique_ptr<Platform::Font> open_default_font();
// Lays out a Windows-1252 text (pen: 0x00BBGGRR) and hands over its strip:
// one byte a pixel, 0 background, anything else ink.
using PutStrip = std::function<void(const uint8_t* cells, int32_t width, int32_t height, size_t pitch)>;
void draw_font_text(const Platform::Font& font, const std::string& text, uint32_t pen, const PutStrip& put);
// The width in pixels of the strip draw_font_text would hand over.
int32_t font_text_width(const Platform::Font& font, const std::string& text);
// The height in pixels of the strip draw_font_text would hand over (some
// glyphs reach below the face's line height).
int32_t font_text_height(const Platform::Font& font, const std::string& text);
// The font's face at another pixel size; nothing when the engine has it at
// no other size (the browser's atlas holds only the sizes it was made with).
std::unique_ptr<Platform::Font> resized_font(const Platform::Font& font, int32_t pixels);

// The default font, by preference: a narrow face keeps the panel's lines
// within their room at a readable height; any sans face at
// fallback_font_pixels when none of these is there.
struct DefaultFace {
    const char* face;
    int32_t pixels;
};
inline constexpr DefaultFace default_faces[] = {
    {"Liberation Sans Narrow", 16}, {"DejaVu Sans Condensed", 13}, {"Liberation Sans", 13}};
inline constexpr const char* fallback_face = "sans";
inline constexpr int32_t fallback_font_pixels = 13;

}  // namespace kw
