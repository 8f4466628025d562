// The shared platform layer: the screen's back buffer, the sprite store and
// drawing onto either. Text and fonts are in text.cpp.
//
// Every position is taken as given, however far outside, and clipped against
// the picture drawn on; the arithmetic is done in 64 bits so that no position
// coming from data can overflow. A slot that holds no picture draws nothing,
// measures 0 x 0 and reads as the key colour.
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/bmp.h"
#include "platform/font.h"

namespace kw {
namespace {

// Slots below this number live in a vector; others (never used by the
// engine's own slot plan, but accepted) in a map.
constexpr SpriteSlot dense_slots = 1 << 16;

// A BMP larger than the largest picture accepted cannot be one.
constexpr int64_t max_bmp_file_bytes = max_bmp_pixels * 4 + (1 << 20);

// The radius beyond which an ellipse is not drawn: it keeps the exact
// integer inside test within 128 bits.
constexpr int64_t max_ellipse_radius = 1 << 28;

constexpr uint32_t key_answer = static_cast<uint32_t>(colour_key);  // read_pixel's "no picture here"

bool sensible_size(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= max_bmp_side && h <= max_bmp_side && w * h <= max_bmp_pixels;
}

uint32_t to_pixel(int32_t colour) { return bgr_to_xrgb(static_cast<uint32_t>(colour) & 0xFFFFFFu); }

void put_pixel(Surface& s, int64_t x, int64_t y, uint32_t p) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    s.row(static_cast<int32_t>(y))[x] = p;
}

// Inclusive run of pixels on one row, clipped.
void put_span(Surface& s, int64_t x0, int64_t x1, int64_t y, uint32_t p) {
    if (y < 0 || y >= s.height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s.width - 1);
    if (x0 > x1) return;
    uint32_t* r = s.row(static_cast<int32_t>(y));
    std::fill(r + x0, r + x1 + 1, p);
}

void fill_rect(Surface& s, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t p) {
    if (w <= 0 || h <= 0) return;
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, s.height);
    for (int64_t yy = y0; yy < y1; ++yy) put_span(s, x, x + w - 1, yy, p);
}

struct Rect {
    int64_t left, top, width, height;
};

Rect shown_part(const Surface& s) { return {s.clip_left, s.clip_top, s.clip_width, s.clip_height}; }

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

// Copies the part r of src so that r's top-left lands on (x, y) of dst.
// keyed leaves out the pixels equal to key.
void blit(const Surface& src, Rect r, Surface& dst, int64_t x, int64_t y, bool keyed, uint32_t key) {
    const Placement p = place(src, r, dst, x, y);
    if (p.empty()) return;
    const int64_t n = p.sx1 - p.sx0;
    for (int64_t sy = p.sy0; sy < p.sy1; ++sy) {
        const uint32_t* from = src.row(static_cast<int32_t>(sy)) + p.sx0;
        uint32_t* to = dst.row(static_cast<int32_t>(y + sy - r.top)) + (x + p.sx0 - r.left);
        if (!keyed) {
            std::copy(from, from + n, to);
        } else {
            // Written as a select with an unconditional store so that the
            // compiler turns the row into vector compares and blends.
            for (int64_t i = 0; i < n; ++i) to[i] = from[i] != key ? from[i] : to[i];
        }
    }
}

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

// --- sprite store

std::shared_ptr<Surface>& Platform::slot_holder(SpriteSlot slot) {
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) >= sprites_.size()) sprites_.resize(static_cast<size_t>(slot) + 1);
        return sprites_[static_cast<size_t>(slot)];
    }
    return far_sprites_[slot];
}

const Surface* Platform::find_sprite(SpriteSlot slot) const {
    const Surface* s = nullptr;
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) < sprites_.size()) s = sprites_[static_cast<size_t>(slot)].get();
    } else {
        auto it = far_sprites_.find(slot);
        if (it != far_sprites_.end()) s = it->second.get();
    }
    return (s && s->width > 0 && s->height > 0) ? s : nullptr;
}

Surface* Platform::own_sprite(SpriteSlot slot) {
    if (!find_sprite(slot)) return nullptr;
    std::shared_ptr<Surface>& holder = slot_holder(slot);
    if (holder.use_count() > 1) holder = std::make_shared<Surface>(*holder);
    return holder.get();
}

// Whoever asks for a writable picture may change its pixels.
Surface* Platform::sprite(SpriteSlot slot) {
    Surface* s = own_sprite(slot);
    if (s) s->forget_runs();
    return s;
}
const Surface* Platform::sprite(SpriteSlot slot) const { return find_sprite(slot); }

void Platform::set_colour_key(int32_t r, int32_t g, int32_t b) {
    key_ = ((static_cast<uint32_t>(r) & 0xFFu) << 16) | ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
           (static_cast<uint32_t>(b) & 0xFFu);
}

namespace {
// Puts a picture into a slot, reusing the slot's record (when no other slot
// shares it) so that pointers to it stay valid.
void store(std::shared_ptr<Surface>& holder, Surface&& picture) {
    reset_clip(picture);
    if (holder && holder.use_count() == 1) *holder = std::move(picture);
    else holder = std::make_shared<Surface>(std::move(picture));
}

// Whole gibibytes of decoded pictures are never needed by a pack; beyond the
// share that the pack's own picture bytes pay for, a file is taken to be a
// decompression bomb.
constexpr int64_t max_decoded_bytes = int64_t{1} << 30;
constexpr int64_t decoded_bytes_free = int64_t{32} << 20;
constexpr int64_t decoded_bytes_per_file_byte = 32;
}  // namespace

int64_t Platform::decoded_picture_budget() const {
    return std::min(max_decoded_bytes, decoded_bytes_free + decoded_bytes_per_file_byte * picture_file_bytes_);
}

bool Platform::load_sprite(SpriteSlot slot, const std::string& path) {
    auto bytes = files_.read_file(path, static_cast<size_t>(max_bmp_file_bytes));
    if (!bytes || bytes->empty()) return false;
    const size_t hash = std::hash<std::string>{}(*bytes);
    auto range = loaded_files_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.bytes != *bytes) continue;
        if (!it->second.picture) return false;  // decoded before and refused
        slot_holder(slot) = it->second.picture;
        return true;
    }
    picture_file_bytes_ += static_cast<int64_t>(bytes->size());
    // The header's size is checked against the budget before any pixel is made.
    int32_t w = 0, h = 0;
    std::shared_ptr<Surface> shared;
    if (bmp_size(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), w, h) &&
        decoded_bytes_ + int64_t{w} * h * 4 <= decoded_picture_budget()) {
        auto picture = decode_bmp(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        if (picture) {
            reset_clip(*picture);
            decoded_bytes_ += static_cast<int64_t>(picture->pixels.size()) * 4;
            shared = std::make_shared<Surface>(std::move(*picture));
        }
    }
    loaded_files_.emplace(hash, LoadedFile{std::move(*bytes), shared});
    if (!shared) return false;
    slot_holder(slot) = std::move(shared);
    return true;
}

void Platform::create_sprite(SpriteSlot slot, int32_t w, int32_t h) {
    if (!sensible_size(w, h)) {
        free_sprite(slot);
        return;
    }
    store(slot_holder(slot), Surface(w, h));
}

void Platform::free_sprite(SpriteSlot slot) {
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) < sprites_.size()) sprites_[static_cast<size_t>(slot)].reset();
    } else {
        far_sprites_.erase(slot);
    }
}

void Platform::copy_sprite(SpriteSlot source, SpriteSlot destination) {
    const Surface* from = find_sprite(source);
    if (!from || source == destination) return;
    Surface copy = *from;
    store(slot_holder(destination), std::move(copy));
}

int32_t Platform::sprite_width(SpriteSlot slot) const {
    const Surface* s = find_sprite(slot);
    return s ? s->width : 0;
}

int32_t Platform::sprite_height(SpriteSlot slot) const {
    const Surface* s = find_sprite(slot);
    return s ? s->height : 0;
}

void Platform::clip_sprite(SpriteSlot slot, int32_t left, int32_t top, int32_t w, int32_t h) {
    // The pixels stay as they are, and so do their runs; a picture shared with
    // other slots is clipped in this slot's own copy.
    const Surface* shown = find_sprite(slot);
    if (!shown) return;
    if (shown->clip_left == left && shown->clip_top == top && shown->clip_width == std::max(w, 0) &&
        shown->clip_height == std::max(h, 0))
        return;
    Surface* s = own_sprite(slot);
    s->clip_left = left;
    s->clip_top = top;
    s->clip_width = std::max(w, 0);
    s->clip_height = std::max(h, 0);
}

void Platform::draw_sprite(SpriteSlot slot, int32_t x, int32_t y) {
    if (const Surface* s = find_sprite(slot)) blit(*s, shown_part(*s), screen_, x, y, false, key_);
}

void Platform::draw_sprite_keyed(SpriteSlot slot, int32_t x, int32_t y) {
    if (const Surface* s = find_sprite(slot)) blit_keyed(*s, screen_, x, y, key_);
}

void Platform::grab_screen(SpriteSlot slot, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!sensible_size(w, h)) {
        free_sprite(slot);
        return;
    }
    Surface picture(w, h);  // black where the rectangle leaves the screen
    blit(screen_, Rect{x, y, w, h}, picture, 0, 0, false, key_);
    store(slot_holder(slot), std::move(picture));
}

bool Platform::save_sprite_bmp(SpriteSlot slot, const std::string& path) {
    const Surface* s = find_sprite(slot);
    if (!s) return false;
    auto host = files_.resolve_for_writing(path);
    if (!host) return false;
    // A fresh temporary beside the target, renamed over it: a reader never
    // sees half a file, a failed write leaves the old one, and a link standing
    // where the file is gets replaced rather than followed.
    return write_bmp24(*s, *host);
}

// --- drawing

Surface* Platform::target_surface() {
    if (target_ == screen_target) return screen_.width > 0 ? &screen_ : nullptr;
    return sprite(target_);
}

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

void Platform::end_drawing() {
    target_ = screen_target;
    drawing_ = false;
}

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

void Platform::set_pen_colour(int32_t colour) { pen_colour_ = colour; }

void Platform::set_text_position(int32_t x, int32_t y) {
    text_x_ = x;
    text_y_ = y;
}

void Platform::set_drawing_mode(DrawingMode mode) {
    switch (mode) {
        case DrawingMode::filled: outline_ = false; break;
        case DrawingMode::outline: outline_ = true; break;
        case DrawingMode::transparent_text: transparent_text_ = true; break;
        case DrawingMode::opaque_text: transparent_text_ = false; break;
    }
}

void Platform::use_font(int32_t number) { font_ = number; }

int32_t Platform::read_pixel(int32_t x, int32_t y) {
    const Surface* s = target_surface();
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return static_cast<int32_t>(key_answer);
    const uint32_t p = s->row(y)[x] & 0xFFFFFFu;
    if (p == key_) return static_cast<int32_t>(key_answer);
    return static_cast<int32_t>(xrgb_to_bgr(p));
}

}  // namespace kw
