// The platform's pixel copies: blits with and without the key colour, the
// keyed blit through a picture's cached opaque runs, and rectangle fills.
// Every position is clipped against both pictures in 64-bit arithmetic.
#pragma once
#include <cstdint>

#include "platform/surface.h"

namespace kw {

// An engine colour (0x00BBGGRR) as a pixel.
inline uint32_t to_pixel(int32_t colour) { return bgr_to_xrgb(static_cast<uint32_t>(colour) & 0xFFFFFFu); }

struct Rect {
    int64_t left, top, width, height;
};

inline Rect shown_part(const Surface& s) { return {s.clip_left, s.clip_top, s.clip_width, s.clip_height}; }

// Inclusive run of pixels on one row, clipped.
void put_span(Surface& s, int64_t x0, int64_t x1, int64_t y, uint32_t p);
void fill_rect(Surface& s, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t p);
// Copies the part r of src so that r's top-left lands on (x, y) of dst.
// keyed leaves out the pixels equal to key.
void blit(const Surface& src, Rect r, Surface& dst, int64_t x, int64_t y, bool keyed, uint32_t key);
// Keyed drawing of the shown part, through the picture's opaque runs (built
// on first use under this key) unless they are too scattered to pay.
void blit_keyed(const Surface& src, Surface& dst, int64_t x, int64_t y, uint32_t key);
// Shows the whole picture again.
void reset_clip(Surface& s);

}  // namespace kw
