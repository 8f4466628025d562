// A picture in memory: 32-bit XRGB pixels (0x00RRGGBB), row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw {

// The runs of pixels that keyed drawing shows, row by row, under one key
// colour: what drawing a loaded picture keyed repeats every frame. Built on
// the first keyed draw; anything that may write the picture's pixels drops it.
struct OpaqueRuns {
    struct Run {
        int32_t begin, end;  // columns begin..end-1, none of them the key
    };
    bool built = false;
    // Too many short runs to beat drawing pixel by pixel; runs is then empty.
    bool scattered = false;
    uint32_t key = 0;
    std::vector<uint32_t> row_first;  // height + 1 offsets into runs
    std::vector<Run> runs;
};

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, width * height
    // Part of the picture that drawing it shows (clip_sprite); the whole
    // picture unless narrowed.
    int32_t clip_left = 0, clip_top = 0, clip_width = 0, clip_height = 0;
    // A cache over pixels, so it may be filled in while drawing a const
    // picture; see OpaqueRuns.
    mutable OpaqueRuns opaque_runs;

    Surface() = default;
    Surface(int32_t w, int32_t h)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u),
          clip_width(w), clip_height(h) {}
    // Forgets the opaque runs; the pixels are about to change.
    void forget_runs() { opaque_runs = OpaqueRuns{}; }
    uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Colours in the engine are 0x00BBGGRR; pixels are stored 0x00RRGGBB.
inline constexpr uint32_t bgr_to_xrgb(uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline constexpr uint32_t xrgb_to_bgr(uint32_t p) { return bgr_to_xrgb(p & 0xFFFFFFu); }

}  // namespace kw
