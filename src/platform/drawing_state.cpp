// The drawing state: the target that begin_drawing picks, the outline and
// text modes, the pen, the text position and the font; and reading pixels.
#include "base/colours.h"
#include "platform/platform.h"

namespace kw {
namespace {

constexpr uint32_t key_answer = static_cast<uint32_t>(colour_key);  // read_pixel's "no picture here"

int32_t colour_at(const Surface* s, int64_t x, int64_t y, uint32_t key) {
    // The bounds are tested in 64 bits, before y is narrowed for row.
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return static_cast<int32_t>(key_answer);
    const uint32_t p = s->row(static_cast<int32_t>(y))[x] & 0xFFFFFFu;
    // With the top byte masked off, 0xFF112233 is compared as 0x112233; a match answers like a
    // pixel outside the picture.
    if (p == key) return static_cast<int32_t>(key_answer);
    return static_cast<int32_t>(xrgb_to_bgr(p));
}

}  // namespace

Surface* Platform::target_surface() {
    if (target_ == screen_target) return screen_.width > 0 && screen_drawing_ ? &screen_ : nullptr;
    return sprite(target_);
}

// Unlike target_surface this ignores screen_drawing_, so read_pixel can still read the screen
// while drawing to it is off.
const Surface* Platform::target_picture() const {
    if (target_ == screen_target) return screen_.width > 0 ? &screen_ : nullptr;
    return find_sprite(target_);
}

// Modes, pen, text position and font restart here, so they must be set after this call, not
// before.
void Platform::begin_drawing(SpriteSlot target) {
    target_ = target;
    drawing_ = true;
    outline_ = false;
    transparent_text_ = false;
    pen_colour_ = 0;
    text_x_ = 0;
    text_y_ = 0;
    font_ = -1;
}

// The pen, modes and font are left as they were; begin_drawing resets them.
void Platform::end_drawing() {
    target_ = screen_target;
    drawing_ = false;
}

void Platform::set_pen_colour(int32_t colour) { pen_colour_ = colour; }

void Platform::set_text_position(int32_t x, int32_t y) {
    text_x_ = x;
    text_y_ = y;
}

// Each case touches one of two independent flags, so outline followed by transparent_text leaves
// both set.
void Platform::set_drawing_mode(DrawingMode mode) {
    switch (mode) {
        case DrawingMode::filled: outline_ = false; break;
        case DrawingMode::outline: outline_ = true; break;
        case DrawingMode::transparent_text: transparent_text_ = true; break;
        case DrawingMode::opaque_text: transparent_text_ = false; break;
    }
}

void Platform::use_font(int32_t number) { font_ = number; }

int32_t Platform::read_pixel(int32_t x, int32_t y) const { return colour_at(target_picture(), x, y, key_); }

int32_t Platform::pixel_at(SpriteSlot slot, int64_t x, int64_t y) const {
    return colour_at(find_sprite(slot), x, y, key_);
}

}  // namespace kw
