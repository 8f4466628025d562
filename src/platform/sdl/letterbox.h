// Where the back buffer sits in a window of another size, and which
// back-buffer pixel a window pixel shows.
//
// The picture is scaled by the same factor in both directions (the smaller
// of the two fits), rounded to whole pixels and centred; the rest of the
// window is black bars. Kept free of SDL so it can be checked without a
// display. The scalers and the mouse use the one mapping below, so the
// pointer always reads the pixel that is shown under it.
#pragma once
#include <cstdint>

namespace kw::sdl {

struct Letterbox {
    int32_t x = 0, y = 0;  // top-left of the picture in the window
    int32_t w = 0, h = 0;  // its size; 0 when nothing fits
};

inline Letterbox fit_letterbox(int32_t window_w, int32_t window_h, int32_t picture_w, int32_t picture_h) {
    Letterbox box;
    if (window_w <= 0 || window_h <= 0 || picture_w <= 0 || picture_h <= 0) return box;
    // Compare window_w / picture_w with window_h / picture_h without division.
    const int64_t across = int64_t{window_w} * picture_h, down = int64_t{window_h} * picture_w;
    if (across <= down) {
        box.w = window_w;
        // picture_h * window_w / picture_w, to the nearest pixel.
        box.h = static_cast<int32_t>((int64_t{picture_h} * window_w * 2 + picture_w) / (int64_t{picture_w} * 2));
    } else {
        box.h = window_h;
        box.w = static_cast<int32_t>((int64_t{picture_w} * window_h * 2 + picture_h) / (int64_t{picture_h} * 2));
    }
    if (box.w < 1) box.w = 1;
    if (box.h < 1) box.h = 1;
    box.x = (window_w - box.w) / 2;
    box.y = (window_h - box.h) / 2;
    return box;
}

// The source pixel under the centre of picture pixel `at` (0 .. shown - 1)
// when `size` source pixels are shown as `shown` pixels: what nearest-pixel
// scaling draws there. Outside the picture: the nearest edge pixel.
inline int32_t source_pixel(int64_t at, int32_t shown, int32_t size) {
    if (shown <= 0 || size <= 0 || at < 0) return 0;
    const int64_t v = (2 * at + 1) * size / (int64_t{2} * shown);
    return v > size - 1 ? size - 1 : static_cast<int32_t>(v);
}

// The back-buffer pixel a window pixel reads, kept on the back buffer.
struct BackBufferPoint {
    int32_t x = 0, y = 0;
};

inline BackBufferPoint window_to_back_buffer(int32_t wx, int32_t wy, const Letterbox& box, int32_t picture_w,
                                             int32_t picture_h) {
    return {source_pixel(int64_t{wx} - box.x, box.w, picture_w), source_pixel(int64_t{wy} - box.y, box.h, picture_h)};
}

}  // namespace kw::sdl
