// A loaded face at one pixel size; private to the platform layer.
#pragma once
#include <string>

#include "platform/platform.h"

struct _TTF_Font;

namespace kw {

struct Platform::Font {
    _TTF_Font* face = nullptr;
    int32_t pixel_height = 0;  // em size in pixels
    std::string file;          // where fontconfig found it
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();
};

// Closes the text engine once for a Platform that started it.
void stop_text_engine();

}  // namespace kw
