// Fonts and text: faces found through fontconfig, drawn with SDL_ttf.
//
// Glyphs are rendered without antialiasing, in one colour, so that a text
// draws the same pixels on every backend and a pixel test can tell glyph
// from background.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "platform/font.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace kw {
namespace {

// Longest text drawn at once; a panel line is far shorter, and the cap keeps
// the rendered strip bounded whatever a data file names.
constexpr size_t longest_text = 4096;

// Text up to its first NUL: the renderer takes C strings.
std::string up_to_nul(const std::string& text, size_t longest) {
    return text.substr(0, std::min(longest, text.find('\0')));
}

struct FaceFile {
    std::string path;
    int index = 0;
};

bool string_value(const FcValue& v, std::string& out) {
    if (v.type != FcTypeString || !v.u.s) return false;
    out = reinterpret_cast<const char*>(v.u.s);
    return true;
}

// The font file for a face. strict: the match counts only when its family is
// the face asked for or one that the configuration binds to it strongly (a
// metric-compatible alias); a weak fallback to some other face is a miss.
// fontconfig keeps one configuration for the whole process; it is released
// at exit so that leak checkers see a clean end.
bool start_fontconfig() {
    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    return started;
}

std::optional<FaceFile> find_face(const std::string& face, bool strict) {
    if (!start_fontconfig()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    const std::string name = cp1252_to_utf8(up_to_nul(face, longest_text));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    std::vector<std::string> accepted{name};
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        std::string family;
        if (binding == FcValueBindingStrong && string_value(value, family)) accepted.push_back(family);
    }

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;

    bool ok = !strict;
    for (int i = 0; !ok && FcPatternGet(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        std::string family;
        if (!string_value(value, family)) continue;
        for (const auto& want : accepted)
            if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                                   reinterpret_cast<const FcChar8*>(want.c_str())) == 0)
                ok = true;
    }
    std::optional<FaceFile> found;
    FcChar8* file = nullptr;
    if (ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        found.emplace();
        found->path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found->index = index;
    }
    FcPatternDestroy(match);
    return found;
}

std::unique_ptr<Platform::Font> open_face(const FaceFile& file, int32_t pixels) {
    TTF_Font* face = TTF_OpenFontIndex(file.path.c_str(), pixels, file.index);
    if (!face) return nullptr;
    auto font = std::make_unique<Platform::Font>();
    font->face = face;
    font->pixel_height = pixels;
    font->file = file.path;
    font->index = file.index;
    return font;
}

}  // namespace

Platform::Font::~Font() {
    if (face) TTF_CloseFont(face);
}

void stop_text_engine() { TTF_Quit(); }

bool start_text_engine() { return TTF_Init() == 0; }

std::unique_ptr<Platform::Font> open_font(const std::string& face, int32_t pixels) {
    auto file = find_face(face, true);
    return file ? open_face(*file, pixels) : nullptr;
}

std::unique_ptr<Platform::Font> open_default_font() {
    std::unique_ptr<Platform::Font> font;
    for (const DefaultFace& d : default_faces) {
        if (auto file = find_face(d.face, true)) font = open_face(*file, d.pixels);
        if (font) return font;
    }
    if (auto file = find_face(fallback_face, false)) font = open_face(*file, fallback_font_pixels);
    return font;
}

int32_t font_text_width(const Platform::Font& font, const std::string& text) {
    const std::string utf8 = cp1252_to_utf8(up_to_nul(text, longest_text));
    int w = 0, h = 0;
    if (utf8.empty() || TTF_SizeUTF8(font.face, utf8.c_str(), &w, &h) != 0) return 0;
    return w;
}

int32_t font_text_height(const Platform::Font& font, const std::string& text) {
    const std::string utf8 = cp1252_to_utf8(up_to_nul(text, longest_text));
    int w = 0, h = 0;
    if (utf8.empty() || TTF_SizeUTF8(font.face, utf8.c_str(), &w, &h) != 0) return TTF_FontHeight(font.face);
    return h;
}

std::unique_ptr<Platform::Font> resized_font(const Platform::Font& font, int32_t pixels) {
    return open_face(FaceFile{font.file, font.index}, pixels);
}

void draw_font_text(const Platform::Font& font, const std::string& text, uint32_t pen, const PutStrip& put) {
    const std::string utf8 = cp1252_to_utf8(up_to_nul(text, longest_text));
    if (utf8.empty()) return;
    const SDL_Color colour{static_cast<Uint8>(pen & 0xFF), static_cast<Uint8>((pen >> 8) & 0xFF),
                           static_cast<Uint8>((pen >> 16) & 0xFF), 255};
    SDL_Surface* strip = TTF_RenderUTF8_Solid(font.face, utf8.c_str(), colour);
    if (!strip) return;
    if (strip->format->BytesPerPixel == 1 && SDL_LockSurface(strip) == 0) {
        // A solid strip is 8-bit: index 0 is the background, anything else ink.
        put(static_cast<const uint8_t*>(strip->pixels), strip->w, strip->h, static_cast<size_t>(strip->pitch));
        SDL_UnlockSurface(strip);
    }
    SDL_FreeSurface(strip);
}

}  // namespace kw
