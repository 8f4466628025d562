// The shared platform layer: the screen's back buffer. The sprite store is
// in sprite_store.cpp, the pixel copies in blitter.cpp, boxes, lines and
// ellipses in shapes.cpp, the drawing state and pixel reads in
// drawing_state.cpp, text and fonts in text.cpp.
//
// Every position is taken as given, however far outside, and clipped against
// the picture drawn on; the arithmetic is done in 64 bits so that no position
// coming from data can overflow. A slot that holds no picture draws nothing,
// measures 0 x 0 and reads as the key colour.
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

#include "platform/blitter.h"
#include "platform/bmp.h"
#include "platform/font.h"

namespace kw {

Platform::Platform(Backend& b, std::string root) : backend_(b), files_(std::move(root)) {}

Platform::~Platform() {
    // Faces must close before the text engine does.
    fonts_.clear();
    default_font_.reset();
    if (ttf_started_) stop_text_engine();
}

// --- screen

bool Platform::open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title) {
    if (!sensible_size(w, h)) return false;
    screen_ = Surface(w, h);
    screen_w_ = w;
    screen_h_ = h;
    return backend_.open_screen(w, h, depth, title);
}

bool Platform::open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, bool stretch) {
    if (!sensible_size(w, h)) return false;
    screen_ = Surface(w, h);
    screen_w_ = w;
    screen_h_ = h;
    return backend_.open_windowed_screen(window, x, y, w, h, stretch);
}

void Platform::clear_screen(int32_t colour) {
    const uint32_t p = to_pixel(colour);
    // Black (and any colour of four equal bytes) is a plain byte fill, which
    // the C library does at full memory speed.
    if ((p & 0xFFu) * 0x01010101u == p) std::memset(screen_.pixels.data(), static_cast<int>(p & 0xFFu), screen_.pixels.size() * sizeof(uint32_t));
    else std::fill(screen_.pixels.begin(), screen_.pixels.end(), p);
}

}  // namespace kw
