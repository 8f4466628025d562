// A picture in memory: 32-bit XRGB pixels (0x00RRGGBB), row by row.
#pragma once
#include <cstdint>
#include <vector>

namespace kw {

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, width * height
    // Part of the picture that drawing it shows (clip_sprite); the whole
    // picture unless narrowed.
    int32_t clip_left = 0, clip_top = 0, clip_width = 0, clip_height = 0;

    Surface() = default;
    Surface(int32_t w, int32_t h)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u),
          clip_width(w), clip_height(h) {}
    uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Colours in the engine are 0x00BBGGRR; pixels are stored 0x00RRGGBB.
inline constexpr uint32_t bgr_to_xrgb(uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline constexpr uint32_t xrgb_to_bgr(uint32_t p) { return bgr_to_xrgb(p & 0xFFFFFFu); }

}  // namespace kw
