// The pixel copies. The keyed blit is the frame's hot path: most pictures
// are drawn keyed every frame, so their opaque runs are worked out once and
// copied as whole spans afterwards.
#include "platform/blitter.h"

#include <algorithm>
#include <cstring>

namespace kw {

void put_span(Surface& s, int64_t x0, int64_t x1, int64_t y, uint32_t p) {
    if (y < 0 || y >= s.height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s.width - 1);
    if (x0 > x1) return;
    s.note_written(x0, y, x1 + 1, y + 1);
    uint32_t* r = s.row(static_cast<int32_t>(y));
    std::fill(r + x0, r + x1 + 1, p);
}

void fill_rect(Surface& s, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t p) {
    if (w <= 0 || h <= 0) return;
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, s.height);
    for (int64_t yy = y0; yy < y1; ++yy) put_span(s, x, x + w - 1, yy, p);
}

namespace {

// One row of keyed drawing, pixel by pixel: written as a select with an
// unconditional store so that the compiler turns it into vector compares and
// blends; built for wider vectors too, picked by the processor at start.
// (Not under ThreadSanitizer, whose start-up the processor check runs before.)
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KW_NO_TARGET_CLONES
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KW_NO_TARGET_CLONES
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(KW_NO_TARGET_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void keyed_row(const uint32_t* from, uint32_t* to, int64_t n, uint32_t key) {
    for (int64_t i = 0; i < n; ++i) to[i] = from[i] != key ? from[i] : to[i];
}

// The part r of src, cut to the picture, and cut again so that r's top-left
// landing on (x, y) of dst keeps every pixel on dst: image pixels
// sx0..sx1-1 x sy0..sy1-1. Empty when nothing shows.
struct Placement {
    int64_t sx0, sy0, sx1, sy1;
    bool empty() const { return sx0 >= sx1 || sy0 >= sy1; }
};

Placement place(const Surface& src, Rect r, const Surface& dst, int64_t x, int64_t y) {
    const int64_t l = r.left, t = r.top;
    Placement p{std::max<int64_t>(l, 0), std::max<int64_t>(t, 0), std::min<int64_t>(l + r.width, src.width),
                std::min<int64_t>(t + r.height, src.height)};
    // Image pixel (sx, sy) goes to (x + sx - l, y + sy - t); keep those on dst.
    p.sx0 = std::max(p.sx0, l - x);
    p.sy0 = std::max(p.sy0, t - y);
    p.sx1 = std::min(p.sx1, l - x + dst.width);
    p.sy1 = std::min(p.sy1, t - y + dst.height);
    return p;
}

}  // namespace

void blit(const Surface& src, Rect r, Surface& dst, int64_t x, int64_t y, bool keyed, uint32_t key) {
    const Placement p = place(src, r, dst, x, y);
    if (p.empty()) return;
    dst.note_written(x + p.sx0 - r.left, y + p.sy0 - r.top, x + p.sx1 - r.left, y + p.sy1 - r.top);
    const int64_t n = p.sx1 - p.sx0;
    for (int64_t sy = p.sy0; sy < p.sy1; ++sy) {
        const uint32_t* from = src.row(static_cast<int32_t>(sy)) + p.sx0;
        uint32_t* to = dst.row(static_cast<int32_t>(y + sy - r.top)) + (x + p.sx0 - r.left);
        if (!keyed) {
            std::copy(from, from + n, to);
        } else {
            keyed_row(from, to, n, key);
        }
    }
}

namespace {

// Past this many runs per pixel, copying runs loses to the per-pixel select.
constexpr size_t max_runs_per_16_pixels = 1;

void build_runs(const Surface& s, uint32_t key) {
    OpaqueRuns& o = s.opaque_runs;
    o = OpaqueRuns{};
    o.built = true;
    o.key = key;
    const size_t limit = s.pixels.size() * max_runs_per_16_pixels / 16 + static_cast<size_t>(s.height);
    o.row_first.reserve(static_cast<size_t>(s.height) + 1);
    for (int32_t y = 0; y < s.height; ++y) {
        o.row_first.push_back(static_cast<uint32_t>(o.runs.size()));
        const uint32_t* row = s.row(y);
        int32_t x = 0;
        while (x < s.width) {
            while (x < s.width && row[x] == key) ++x;
            const int32_t begin = x;
            while (x < s.width && row[x] != key) ++x;
            if (x > begin) o.runs.push_back({begin, x});
        }
        if (o.runs.size() > limit) {
            o.scattered = true;
            o.runs = {};
            o.row_first = {};
            return;
        }
    }
    o.row_first.push_back(static_cast<uint32_t>(o.runs.size()));
}

// Keyed drawing of the whole shown part by copying the opaque runs: the same
// pixels as blit with keyed set.
void blit_runs(const Surface& src, Rect r, Surface& dst, int64_t x, int64_t y) {
    const Placement p = place(src, r, dst, x, y);
    if (p.empty()) return;
    dst.note_written(x + p.sx0 - r.left, y + p.sy0 - r.top, x + p.sx1 - r.left, y + p.sy1 - r.top);
    const OpaqueRuns& o = src.opaque_runs;
    for (int64_t sy = p.sy0; sy < p.sy1; ++sy) {
        const uint32_t* from = src.row(static_cast<int32_t>(sy));
        uint32_t* to = dst.row(static_cast<int32_t>(y + sy - r.top)) + (x - r.left);
        const OpaqueRuns::Run* run = o.runs.data() + o.row_first[static_cast<size_t>(sy)];
        const OpaqueRuns::Run* const end = o.runs.data() + o.row_first[static_cast<size_t>(sy) + 1];
        for (; run != end; ++run) {
            const int64_t a = std::max<int64_t>(run->begin, p.sx0), b = std::min<int64_t>(run->end, p.sx1);
            if (a < b) std::memcpy(to + a, from + a, static_cast<size_t>(b - a) * sizeof(uint32_t));
        }
    }
}

}  // namespace

void blit_keyed(const Surface& src, Surface& dst, int64_t x, int64_t y, uint32_t key) {
    if (!src.opaque_runs.built || src.opaque_runs.key != key) build_runs(src, key);
    if (src.opaque_runs.scattered) blit(src, shown_part(src), dst, x, y, true, key);
    else blit_runs(src, shown_part(src), dst, x, y);
}

void reset_clip(Surface& s) {
    s.clip_left = 0;
    s.clip_top = 0;
    s.clip_width = s.width;
    s.clip_height = s.height;
}

}  // namespace kw
