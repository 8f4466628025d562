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

// Which parts of a picture were drawn on since noting began, in blocks of
// written_block_width x written_block_height pixels: what a kept copy of the
// screen must put back (see Platform::keep_screen). Off unless asked for.
inline constexpr int32_t written_block_width = 64, written_block_height = 16;
struct WrittenBlocks {
    bool on = false;
    bool all = false;  // everything, or anything unknown
    int32_t columns = 0, rows = 0;
    std::vector<uint8_t> marks;  // rows x columns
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
    WrittenBlocks written;

    // Forgets the opaque runs; the pixels are about to change.
    void forget_runs() { opaque_runs = OpaqueRuns{}; }
    // Every pixel writer tells of the box x0..x1-1 x y0..y1-1 it may write
    // (clipped here); a no-op unless the picture's writes are noted.
    void note_written(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (!written.on || written.all) return;
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 > width ? width : x1;
        y1 = y1 > height ? height : y1;
        if (x0 >= x1 || y0 >= y1) return;
        const int64_t c0 = x0 / written_block_width, c1 = (x1 - 1) / written_block_width;
        for (int64_t r = y0 / written_block_height; r <= (y1 - 1) / written_block_height; ++r) {
            uint8_t* row = written.marks.data() + r * written.columns;
            for (int64_t c = c0; c <= c1; ++c) row[c] = 1;
        }
    }
    uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Colours in the engine are 0x00BBGGRR; pixels are stored 0x00RRGGBB.
inline constexpr uint32_t bgr_to_xrgb(uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline constexpr uint32_t xrgb_to_bgr(uint32_t p) { return bgr_to_xrgb(p & 0xFFFFFFu); }

}  // namespace kw
