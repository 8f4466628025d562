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
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/blitter.h"
#include "platform/bmp.h"
#include "platform/font.h"

namespace kw {

namespace {

bool caches_wanted() {
    const char* v = std::getenv("KW_CACHES");
    return v == nullptr || std::string_view(v) != "off";
}

}  // namespace

Platform::Platform(Backend& b, std::string root) : backend_(b), files_(std::move(root)), caches_on_(caches_wanted()) {}

void Platform::set_caches(bool on) {
    caches_on_ = on;
    if (!on) forget_kept_screen();
}

Platform::~Platform() {
    // Faces must close before the text engine does.
    fonts_.clear();
    default_font_.reset();
    sized_fonts_.clear();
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
    if (!screen_drawing_) return;
    screen_.written.all = true;
    const uint32_t p = to_pixel(colour);
    // Black (and any colour of four equal bytes) is a plain byte fill, which
    // the C library does at full memory speed.
    if ((p & 0xFFu) * 0x01010101u == p) std::memset(screen_.pixels.data(), static_cast<int>(p & 0xFFu), screen_.pixels.size() * sizeof(uint32_t));
    else std::fill(screen_.pixels.begin(), screen_.pixels.end(), p);
}

void Platform::keep_screen() {
    if (!screen_drawing_) return;
    kept_screen_ = screen_.pixels;
    WrittenBlocks& w = screen_.written;
    w.on = true;
    w.all = false;
    w.columns = (screen_.width + written_block_width - 1) / written_block_width;
    w.rows = (screen_.height + written_block_height - 1) / written_block_height;
    w.marks.assign(static_cast<size_t>(w.columns) * static_cast<size_t>(w.rows), 0);
}

bool Platform::restore_kept_screen() {
    WrittenBlocks& w = screen_.written;
    if (!w.on || kept_screen_.size() != screen_.pixels.size()) return false;
    if (w.all) {
        std::memcpy(screen_.pixels.data(), kept_screen_.data(), kept_screen_.size() * sizeof(uint32_t));
    } else {
        const size_t width = static_cast<size_t>(screen_.width);
        for (int32_t r = 0; r < w.rows; ++r) {
            const uint8_t* marks = w.marks.data() + static_cast<size_t>(r) * static_cast<size_t>(w.columns);
            const int32_t y0 = r * written_block_height, y1 = std::min(y0 + written_block_height, screen_.height);
            // Marked blocks side by side go back as one span a row.
            for (int32_t c = 0; c < w.columns;) {
                if (!marks[c]) {
                    ++c;
                    continue;
                }
                int32_t end = c;
                while (end < w.columns && marks[end]) ++end;
                const size_t x0 = static_cast<size_t>(c) * written_block_width;
                const size_t x1 = std::min(static_cast<size_t>(end) * written_block_width, width);
                for (int32_t y = y0; y < y1; ++y) {
                    const size_t at = static_cast<size_t>(y) * width + x0;
                    std::memcpy(screen_.pixels.data() + at, kept_screen_.data() + at, (x1 - x0) * sizeof(uint32_t));
                }
                c = end;
            }
        }
    }
    w.all = false;
    std::fill(w.marks.begin(), w.marks.end(), 0);
    return true;
}

void Platform::forget_kept_screen() {
    screen_.written = WrittenBlocks{};
    kept_screen_ = {};
}

void Platform::set_screen_drawing(bool on) {
    if (on == screen_drawing_) return;
    screen_drawing_ = on;
    forget_kept_screen();
}

}  // namespace kw
