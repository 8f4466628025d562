// The pieces of the real window that need no display: where the picture sits
// in the window, how it is scaled, where the mouse points, when frames go,
// and how short taps survive until the next snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/input_latch.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/row_changes.h"
#include "platform/sdl/scaler.h"

namespace {

using kw::sdl::fit_letterbox;
using kw::sdl::FramePacer;
using kw::sdl::InputLatch;
using kw::sdl::Letterbox;
using kw::sdl::RowChanges;
using kw::sdl::Scaler;
using kw::sdl::window_to_back_buffer;

std::vector<uint32_t> random_picture(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Mostly flat areas and sharp one-pixel detail, like text on a bar.
    for (auto& v : p) v = (rng() % 3 == 0) ? (rng() & 0x00FFFFFFu) : ((rng() & 1) ? 0x00FF0000u : 0u);
    return p;
}

// The exact box filter: each target pixel is the mean of the source area it
// covers, partly covered source pixels counting by their share.
uint32_t reference_area_pixel(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t tw, int32_t th,
                              int32_t tx, int32_t ty) {
    const double x0 = double(tx) * sw / tw, x1 = double(tx + 1) * sw / tw;
    const double y0 = double(ty) * sh / th, y1 = double(ty + 1) * sh / th;
    double sum[3] = {0, 0, 0}, area = 0;
    for (int32_t y = int32_t(std::floor(y0)); y < int32_t(std::ceil(y1)); ++y) {
        const double wy = std::min(y1, double(y + 1)) - std::max(y0, double(y));
        for (int32_t x = int32_t(std::floor(x0)); x < int32_t(std::ceil(x1)); ++x) {
            const double w = wy * (std::min(x1, double(x + 1)) - std::max(x0, double(x)));
            const uint32_t p = src[size_t(y) * size_t(sw) + size_t(x)];
            for (int c = 0; c < 3; ++c) sum[c] += w * double((p >> (8 * c)) & 0xFF);
            area += w;
        }
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= uint32_t(std::lround(sum[c] / area)) << (8 * c);
    return out;
}

int channel_distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
    return worst;
}

// Scales in `bands` bands, each with its own scratch, into a target whose
// rows are wider than the picture (as a window surface's are).
std::vector<uint32_t> scale(const Scaler& scaler, const std::vector<uint32_t>& src, int32_t bands, size_t pitch) {
    std::vector<uint32_t> out(pitch * size_t(scaler.target_h()), 0xDEADBEEFu);
    const int32_t rows = scaler.target_h();
    for (int32_t b = 0; b < bands; ++b) {
        Scaler::Scratch scratch;
        scaler.prepare(scratch);
        scaler.scale(src.data(), size_t(scaler.source_w()), out.data(), pitch, rows * b / bands, rows * (b + 1) / bands,
                     scratch);
    }
    return out;
}

TEST(SdlScaler, ShrinkingAveragesTheCoveredAreaLikeTheExactBoxFilter) {
    struct Case { int32_t sw, sh, tw, th; };
    const Case cases[] = {
        {1280, 1024, 960, 768},  // 1024 x 768 and 1366 x 768 screens
        {1280, 1024, 1000, 800}, // a ratio that repeats only every 32 pixels
        {1280, 1024, 1279, 1023},
        {1280, 1024, 100, 80},   // thirteen source pixels a target pixel
        {13, 7, 5, 3},
        {9, 9, 1, 1},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.tw) +
                                 "x" + std::to_string(c.th);
        const auto src = random_picture(c.sw, c.sh, uint32_t(c.tw * 7 + c.th));
        Scaler scaler;
        scaler.configure(c.sw, c.sh, c.tw, c.th);
        ASSERT_TRUE(scaler.filtered()) << name;
        const size_t pitch = size_t(c.tw) + 3;
        const auto out = scale(scaler, src, 1, pitch);
        int worst = 0;
        for (int32_t y = 0; y < c.th; ++y)
            for (int32_t x = 0; x < c.tw; ++x)
                worst = std::max(worst, channel_distance(out[size_t(y) * pitch + size_t(x)],
                                                         reference_area_pixel(src, c.sw, c.sh, c.tw, c.th, x, y)));
        // Two roundings to 1/256 (across, then down) cost at most 2 steps.
        EXPECT_LE(worst, 2) << name;
        // Bands on several threads give the same picture, and stay in their rows.
        EXPECT_EQ(scale(scaler, src, 3, pitch), out) << name;
        for (int32_t y = 0; y < c.th; ++y) EXPECT_EQ(out[size_t(y) * pitch + size_t(c.tw)], 0xDEADBEEFu) << name;
    }
}

TEST(SdlScaler, ShrinkingKeepsAFlatColourAndAOnePixelLine) {
    // A flat colour is exactly itself; a one-pixel red line on black at 3/4
    // size shows in every target row, with at least half its red (a column
    // split between two target pixels gives a quarter and a half).
    const int32_t sw = 1280, sh = 1024, tw = 960, th = 768;
    std::vector<uint32_t> src(size_t(sw) * sh, 0x00123456u);
    Scaler scaler;
    scaler.configure(sw, sh, tw, th);
    for (uint32_t v : scale(scaler, src, 2, size_t(tw))) ASSERT_EQ(v, 0x00123456u);
    for (int xline : {0, 101, 102, 103, 1279}) {
        std::fill(src.begin(), src.end(), 0u);
        for (int32_t y = 0; y < sh; ++y) src[size_t(y) * sw + size_t(xline)] = 0x00FF0000u;
        const auto out = scale(scaler, src, 1, size_t(tw));
        for (int32_t y = 0; y < th; ++y) {
            uint32_t brightest = 0;
            for (int32_t x = 0; x < tw; ++x) brightest = std::max(brightest, (out[size_t(y) * tw + size_t(x)] >> 16) & 0xFF);
            ASSERT_GE(brightest, 127u) << "line at column " << xline << ", target row " << y;
        }
    }
}

TEST(SdlScaler, EnlargingShowsUnderEachPixelTheBackBufferPixelTheMouseReads) {
    // Each source pixel holds its own position, so the target tells which
    // source pixel was drawn where; the mouse must read the same pixel.
    const int32_t sw = 1280, sh = 1024;
    std::vector<uint32_t> src(size_t(sw) * sh);
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x) src[size_t(y) * sw + size_t(x)] = uint32_t(x) | (uint32_t(y) << 11);
    src[0] |= 0xFF000000u;  // the byte above red is not shown
    struct Case { int32_t window_w, window_h; };
    for (const Case c : {Case{1280, 1024}, Case{1920, 1080}, Case{3840, 2160}, Case{2560, 1440}}) {
        const Letterbox box = fit_letterbox(c.window_w, c.window_h, sw, sh);
        Scaler scaler;
        scaler.configure(sw, sh, box.w, box.h);
        ASSERT_FALSE(scaler.filtered()) << c.window_w;
        const auto out = scale(scaler, src, 3, size_t(box.w));
        size_t wrong = 0;
        for (int32_t y = 0; y < box.h; ++y)
            for (int32_t x = 0; x < box.w; ++x) {
                const auto p = window_to_back_buffer(box.x + x, box.y + y, box, sw, sh);
                if (out[size_t(y) * size_t(box.w) + size_t(x)] != (uint32_t(p.x) | (uint32_t(p.y) << 11))) ++wrong;
            }
        EXPECT_EQ(wrong, 0u) << c.window_w << " x " << c.window_h;
    }
}

TEST(SdlLetterbox, PictureFitsCentredWithItsAspect) {
    struct Case { int32_t w, h; Letterbox box; };
    const Case cases[] = {
        {1280, 1024, {0, 0, 1280, 1024}}, {1920, 1080, {285, 0, 1350, 1080}}, {3840, 2160, {570, 0, 2700, 2160}},
        {1024, 768, {32, 0, 960, 768}},   {1366, 768, {203, 0, 960, 768}},    {1280, 2000, {0, 488, 1280, 1024}},
        {1, 1, {0, 0, 1, 1}},             {0, 768, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Letterbox b = fit_letterbox(c.w, c.h, 1280, 1024);
        EXPECT_EQ(b.x, c.box.x) << c.w << " x " << c.h;
        EXPECT_EQ(b.y, c.box.y) << c.w << " x " << c.h;
        EXPECT_EQ(b.w, c.box.w) << c.w << " x " << c.h;
        EXPECT_EQ(b.h, c.box.h) << c.w << " x " << c.h;
    }
}

TEST(SdlLetterbox, WindowPixelsReadBackBufferPixelsKeptOnTheScreen) {
    struct Case { int32_t window_w, window_h, wx, wy, x, y; };
    const Case cases[] = {
        {1920, 1080, 960, 540, 640, 512},    // the desktop's centre
        {1920, 1080, 284, 0, 0, 0},          // left bar
        {1920, 1080, 1634, 1079, 1279, 1023},// last pixel of the picture
        {1920, 1080, 1900, 500, 1279, 474},  // right bar
        {1024, 768, 32, 0, 0, 0},            // shrunk: the first and the last
        {1024, 768, 991, 767, 1279, 1023},   // window pixel reach the edges
        {1024, 768, 512, 384, 640, 512},
        {1280, 1024, 17, 1000, 17, 1000},    // 1:1
        {1280, 1024, -300, 5000, 0, 1023},   // far outside
    };
    for (const Case& c : cases) {
        const Letterbox box = fit_letterbox(c.window_w, c.window_h, 1280, 1024);
        const auto p = window_to_back_buffer(c.wx, c.wy, box, 1280, 1024);
        EXPECT_EQ(p.x, c.x) << c.window_w << " x " << c.window_h << " at " << c.wx << ", " << c.wy;
        EXPECT_EQ(p.y, c.y) << c.window_w << " x " << c.window_h << " at " << c.wx << ", " << c.wy;
    }
}

TEST(SdlInputLatch, ATapBetweenTwoReadsIsSeenOnceAndAHeldKeyAsItIs) {
    // p press, r release, a everything let go, | a read; expected: one
    // character per read, 1 held, 0 not.
    struct Case { const char* events; const char* reads; };
    const Case cases[] = {
        {"pr|", "1"},     {"pr||", "10"},   {"p|r|", "10"},   {"p||r||", "1100"}, {"prp|r|", "10"},
        {"p|rp|r|", "110"}, {"|||", "000"}, {"pa|", "1"},     {"p|a|", "10"},    {"prpr||", "10"},
    };
    for (const Case& c : cases) {
        InputLatch<4> latch;
        std::string seen;
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'p') latch.press(2);
            if (*e == 'r') latch.release(2);
            if (*e == 'a') latch.release_all();
            if (*e == '|') {
                const auto s = latch.take();
                seen += s[2] ? '1' : '0';
                EXPECT_FALSE(s[0] || s[1] || s[3]) << c.events;  // other keys untouched
            }
        }
        EXPECT_EQ(seen, c.reads) << c.events;
    }
    InputLatch<4> latch;
    latch.press(4);  // outside the table: ignored
    EXPECT_TRUE(latch.take().none());
}

// Every press is logged in its order with its tag, taps and chords that came
// and went between two reads too; a read takes the log, and a flood of
// presses keeps the first ones while the held state still latches.
TEST(SdlInputLatch, EveryPressIsLoggedInOrderWithItsTag) {
    InputLatch<8> latch;
    auto log = [&] {
        std::string s;
        latch.take_presses([&](const InputLatch<8>::Press& p) { s += std::to_string(p.index) + (p.tag ? "+" : "") + " "; });
        return s;
    };
    latch.press(3);
    latch.release(3);
    latch.press(3);
    latch.release(3);
    latch.press(1);
    latch.press(5, true);
    latch.release(5);
    latch.release(1);
    EXPECT_EQ(log(), "3 3 1 5+ ");
    EXPECT_EQ(log(), "") << "a read takes the log";
    EXPECT_TRUE(latch.take()[5]) << "the held state latches as before";
    latch.press(9);  // outside the table: neither held nor logged
    EXPECT_EQ(log(), "");
    for (size_t i = 0; i < InputLatch<8>::max_logged + 5; ++i) latch.press(i % 8);
    size_t n = 0;
    latch.take_presses([&](const InputLatch<8>::Press&) { ++n; });
    EXPECT_EQ(n, InputLatch<8>::max_logged);
}

TEST(SdlRowChanges, EveryChangedRowIsFoundAndOnlyThose) {
    // 37 pixels a row: whole sixteen-pixel blocks and a tail.
    const int32_t w = 37, h = 3;
    const size_t pitch = 40;
    std::vector<uint32_t> frame(pitch * h);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
    RowChanges changes;
    changes.reset(w, h);
    EXPECT_EQ(changes.take(frame.data(), pitch), 1);
    for (int32_t y = 0; y < h; ++y) EXPECT_EQ(changes.changed_in(y), 1) << "the first frame changes every row";
    frame[pitch * 2 + 38] ^= 1;  // beyond the row's width: not part of the picture
    EXPECT_EQ(changes.take(frame.data(), pitch), 2);
    for (int32_t y = 0; y < h; ++y) EXPECT_EQ(changes.changed_in(y), 1) << "nothing changed, row " << y;

    // One bit anywhere in row 1, each bit of each pixel in turn; then back.
    int64_t expect = 2;
    for (int32_t x = 0; x < w; ++x)
        for (int bit : {0, 7, 13, 23}) {
            frame[pitch + size_t(x)] ^= 1u << bit;
            expect = changes.take(frame.data(), pitch);
            ASSERT_EQ(changes.changed_in(1), expect) << "pixel " << x << " bit " << bit;
            ASSERT_EQ(changes.changed_in(0), 1);
            ASSERT_EQ(changes.changed_in(2), 1);
            frame[pitch + size_t(x)] ^= 1u << bit;
        }
    // Two pixels swapped, and two equal changes in two chains.
    std::swap(frame[3], frame[4]);
    int64_t n = changes.take(frame.data(), pitch);
    EXPECT_EQ(changes.changed_in(0), n);
    frame[2 * pitch + 0] ^= 0x10u;
    frame[2 * pitch + 2] ^= 0x10u;
    n = changes.take(frame.data(), pitch);
    EXPECT_EQ(changes.changed_in(2), n);
    EXPECT_EQ(changes.changed_in(7), 0) << "a row outside the picture";

    changes.reset(w, h);  // a new layout: everything counts as new again
    EXPECT_EQ(changes.take(frame.data(), pitch), 1);
    for (int32_t y = 0; y < h; ++y) EXPECT_EQ(changes.changed_in(y), 1);
}

// Two images filled in turn, as the presenter does: each catches up with the
// rows changed since it was last filled. Through a still scene, a stretch in
// which every row changes (some rows coming back to older contents) and a
// still scene again, every image must show exactly its frame, while frames
// of the busy stretch are taken without reading and the still scene is
// told apart again soon after.
TEST(SdlRowChanges, BusyFramesAreTakenUnreadAndNoImageMissesARow) {
    const int32_t w = 20, h = 10;
    std::vector<uint32_t> frame(size_t(w) * h, 0);
    auto paint = [&](uint32_t seed) {
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = (uint32_t(i) * 2654435761u + seed * 40503u) & 0xFFFFFFu;
    };
    RowChanges changes;
    changes.reset(w, h);
    std::vector<uint32_t> image[2] = {std::vector<uint32_t>(frame.size(), 1), std::vector<uint32_t>(frame.size(), 1)};
    int64_t filled_in[2] = {0, 0};
    int unread = 0, settled_at = -1;
    // Frame 9 comes back to frame 2's picture, the last read before the
    // unread frames: it must still count as changed.
    const uint32_t seeds[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 2, 2, 2, 9, 10, 9, 11, 12, 13, 14, 15, 16,
                              17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};
    const size_t still_from = 22;
    for (size_t f = 0; f < std::size(seeds); ++f) {
        paint(seeds[f]);
        if (f == 26) frame[3] ^= 0x10u;  // one pixel in the still scene
        const bool read = changes.worth_reading();
        unread += read ? 0 : 1;
        const int64_t n = changes.take(frame.data(), size_t(w));
        std::vector<uint32_t>& img = image[f % 2];
        int32_t rows_changed = 0;
        for (int32_t y = 0; y < h; ++y) {
            if (changes.changed_in(y) == n) ++rows_changed;
            if (changes.changed_in(y) > filled_in[f % 2])
                std::copy_n(frame.begin() + y * w, w, img.begin() + y * w);
        }
        filled_in[f % 2] = n;
        ASSERT_TRUE(img == frame) << "frame " << f;
        if (f >= still_from && settled_at < 0 && rows_changed == (f == 26 || f == 27 ? 1 : 0)) settled_at = int(f);
    }
    EXPECT_GT(unread, 0) << "the busy stretch was read every frame";
    EXPECT_GE(settled_at, int(still_from));
    EXPECT_LE(settled_at, int(still_from) + RowChanges::skipped_frames_while_busy + 2)
        << "the still scene is not told apart again";
}

TEST(SdlScaler, OnlyTheMarkedRowsAreWritten) {
    for (const auto& size : {std::pair{1350, 1080}, std::pair{960, 768}}) {
        Scaler scaler;
        scaler.configure(1280, 1024, size.first, size.second);
        const auto src = random_picture(1280, 1024, 5);
        const auto all = scale(scaler, src, 1, size_t(size.first));
        std::vector<uint8_t> marked(size_t(size.second), 0);
        for (size_t y = 0; y < marked.size(); y += 3) marked[y] = 1;
        marked[1] = 1;  // two marked neighbours made from the same source row
        std::vector<uint32_t> out(all.size(), 7u);
        Scaler::Scratch scratch;
        scaler.prepare(scratch);
        scaler.scale(src.data(), 1280, out.data(), size_t(size.first), 0, size.second, scratch, marked.data());
        for (int32_t y = 0; y < size.second; ++y)
            for (int32_t x = 0; x < size.first; x += 97) {
                const size_t i = size_t(y) * size_t(size.first) + size_t(x);
                ASSERT_EQ(out[i], marked[size_t(y)] ? all[i] : 7u) << size.first << " row " << y;
            }
    }
}

TEST(SdlFramePacer, PresentsGoOneIntervalApartAndALateOneStartsAnew) {
    FramePacer pacer;
    pacer.set_interval(16);
    struct Step { int64_t now, at; };
    const Step steps[] = {{0, 0}, {5, 16}, {20, 32}, {50, 50}, {60, 66}, {100, 100}, {101, 116}};
    for (const Step& s : steps) EXPECT_EQ(pacer.present_at(s.now), s.at) << "now " << s.now;
    pacer.set_interval(0);
    for (int64_t now : {200, 200, 201}) EXPECT_EQ(pacer.present_at(now), now);

    bool known = true;
    EXPECT_EQ(kw::sdl::refresh_interval_ns(0, &known), 16'666'666);
    EXPECT_FALSE(known);
    EXPECT_EQ(kw::sdl::refresh_interval_ns(144, &known), 6'944'444);
    EXPECT_TRUE(known);
    EXPECT_EQ(kw::sdl::refresh_interval_ns(100000), 16'666'666);
}

}  // namespace
