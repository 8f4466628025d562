// Boxes, lines and ellipses on the drawing target, filled or outlined.
#include <algorithm>

#include "platform/blitter.h"
#include "platform/platform.h"

namespace kw {
namespace {

// The radius beyond which an ellipse is not drawn: it keeps the exact
// integer inside test within 128 bits.
constexpr int64_t max_ellipse_radius = 1 << 28;

void put_pixel(Surface& s, int64_t x, int64_t y, uint32_t p) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    s.note_written(x, y, x + 1, y + 1);
    s.row(static_cast<int32_t>(y))[x] = p;
}

// Largest x >= 0 (at most rx) with (2x)^2 (2ry+1)^2 + (2dy)^2 (2rx+1)^2 <=
// (2rx+1)^2 (2ry+1)^2: the half-width of the ellipse row dy, measuring the
// radii to the outer edge of the end pixels so that the shape is round at
// its extremes. -1 when the row is outside the ellipse.
int64_t ellipse_half_width(int64_t rx, int64_t ry, int64_t dy) {
    using Wide = __int128;
    const Wide a = Wide(2 * rx + 1) * Wide(2 * rx + 1);
    const Wide b = Wide(2 * ry + 1) * Wide(2 * ry + 1);
    const Wide room = a * (b - Wide(4) * dy * dy);
    if (room < 0) return -1;
    int64_t lo = 0, hi = rx;  // 0 always fits when room >= 0
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (Wide(4) * mid * mid * b <= room) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

}  // namespace

void Platform::draw_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
    Surface* s = target_surface();
    if (!s || w <= 0 || h <= 0) return;
    const uint32_t p = to_pixel(colour);
    if (!outline_) {
        fill_rect(*s, x, y, w, h, p);
        return;
    }
    const int64_t right = int64_t{x} + w - 1, bottom = int64_t{y} + h - 1;
    put_span(*s, x, right, y, p);
    put_span(*s, x, right, bottom, p);
    fill_rect(*s, x, int64_t{y} + 1, 1, int64_t{h} - 2, p);
    fill_rect(*s, right, int64_t{y} + 1, 1, int64_t{h} - 2, p);
}

bool Platform::box_holds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) const {
    // draw_box draws on target_surface, which is the picture read here, or
    // nothing where this answers "no target".
    const Surface* s = target_ == screen_target && !screen_drawing_ ? nullptr : target_picture();
    if (!s || w <= 0 || h <= 0) return true;
    const uint32_t p = to_pixel(colour);
    // The clipping of fill_rect: the pixels it would write.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, s->width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, s->height);
    for (int64_t yy = y0; yy < y1; ++yy) {
        const uint32_t* row = s->row(static_cast<int32_t>(yy));
        for (int64_t xx = x0; xx < x1; ++xx)
            if (row[xx] != p) return false;
    }
    return true;
}

void Platform::draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    Surface* s = target_surface();
    if (!s) return;
    const uint32_t p = to_pixel(colour);
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool x_major = adx >= ady;
    const int64_t steps = x_major ? adx : ady;  // the last point is left out
    if (steps == 0) return;
    const int64_t major_start = x_major ? x1 : y1;
    const int64_t major_dir = (x_major ? dx : dy) < 0 ? -1 : 1;
    const int64_t minor_dir = (x_major ? dy : dx) < 0 ? -1 : 1;
    const int64_t minor_delta = x_major ? ady : adx;
    const int64_t major_size = x_major ? s->width : s->height;
    // Only steps whose major coordinate is on the picture can draw, which
    // bounds the work by the picture's size whatever the end points.
    int64_t first, last;
    if (major_dir > 0) {
        first = -major_start;
        last = major_size - 1 - major_start;
    } else {
        first = major_start - (major_size - 1);
        last = major_start;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    for (int64_t i = first; i <= last; ++i) {
        // Minor offset rounded to nearest, halves away from the start: the
        // pixels an error-term Bresenham walk visits.
        const int64_t offset =
            static_cast<int64_t>((__int128(2) * i * minor_delta + steps) / (__int128(2) * steps));
        const int64_t major = major_start + major_dir * i;
        const int64_t minor = (x_major ? y1 : x1) + minor_dir * offset;
        if (x_major) put_pixel(*s, major, minor, p);
        else put_pixel(*s, minor, major, p);
    }
}

void Platform::draw_ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour) {
    Surface* s = target_surface();
    if (!s || rx < 0 || ry < 0 || rx > max_ellipse_radius || ry > max_ellipse_radius) return;
    const uint32_t p = to_pixel(colour);
    const int64_t dy0 = std::max<int64_t>(-int64_t{ry}, -int64_t{cy});
    const int64_t dy1 = std::min<int64_t>(ry, int64_t{s->height} - 1 - cy);
    for (int64_t dy = dy0; dy <= dy1; ++dy) {
        const int64_t k = dy < 0 ? -dy : dy;
        const int64_t outer = ellipse_half_width(rx, ry, k);
        if (outer < 0) continue;
        const int64_t y = int64_t{cy} + dy;
        if (!outline_) {
            put_span(*s, int64_t{cx} - outer, int64_t{cx} + outer, y, p);
            continue;
        }
        // The outline on this row reaches inwards to just beside the next
        // row's end, so the curve stays closed where it runs flat.
        int64_t inner = k < ry ? ellipse_half_width(rx, ry, k + 1) + 1 : 0;
        inner = std::min(inner, outer);
        put_span(*s, int64_t{cx} - outer, int64_t{cx} - inner, y, p);
        put_span(*s, int64_t{cx} + inner, int64_t{cx} + outer, y, p);
    }
}

}  // namespace kw
