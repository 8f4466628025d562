// Which rows of the back buffer changed, and in which frame.
//
// A steady scene changes few rows from frame to frame (the frame-rate text,
// the figures' animations, the cursor). Telling them apart costs one read
// of the frame, against scaling every row and handing it to the display.
// Each row's number of the last frame that changed it lets an image filled
// some frames ago catch up with exactly the rows it misses. Free of SDL so
// it can be checked without a display.
//
// While nearly every row changes from frame to frame (the view scrolls),
// reading the frame finds nothing to leave out; for a few frames every row is
// then taken as changed without reading it. The first frame read after that
// counts every row as changed too (its digests have nothing fresh to be
// compared with), so no change is ever missed, and the one after it tells
// again which rows changed.
//
// A row is kept as a 64-bit digest rather than a copy, so a frame is read
// once and no second picture passes through the cache. The digest is eight
// chains of h = (h ^ word) * odd: each step is one-to-one in h, so a change
// confined to one chain always shows; changes spread over several could
// cancel only by a 1 in 2^64 chance.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace kw::sdl {

class RowChanges {
public:
    // Forgets what was seen: the next frame counts as changing every row.
    void reset(int32_t width, int32_t height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        digest_.assign(static_cast<size_t>(height_), 0);
        changed_in_.assign(static_cast<size_t>(height_), 0);
        frame_ = 0;
        seen_any_ = false;
        busy_ = false;
        skipped_ = 0;
    }
    // Takes the next frame (width x height pixels, rows `pitch` apart) and
    // answers its number, counting from 1.
    int64_t take(const uint32_t* pixels, size_t pitch) {
        begin_frame();
        if (worth_reading()) take_rows(pixels, pitch, 0, height_);
        else take_all_as_changed();
        end_frame();
        return frame_;
    }
    // The same in parts, for several threads: begin_frame; then, when
    // worth_reading(), take_rows for bands of rows that do not overlap (from
    // any thread), else take_all_as_changed(); then end_frame.
    void begin_frame() {
        ++frame_;
        compared_ = seen_any_;
        skipped_now_ = false;
    }
    bool worth_reading() const { return !busy_ || skipped_ >= skipped_frames_while_busy; }
    void take_all_as_changed() {
        std::fill(changed_in_.begin(), changed_in_.end(), frame_);
        seen_any_ = false;
        skipped_now_ = true;
        ++skipped_;
    }
    void take_rows(const uint32_t* pixels, size_t pitch, int32_t row_begin, int32_t row_end) {
        if (row_begin < 0) row_begin = 0;
        if (row_end > height_) row_end = height_;
        for (int32_t y = row_begin; y < row_end; ++y) {
            const uint64_t d = digest(pixels + static_cast<size_t>(y) * pitch, width_);
            uint64_t& kept = digest_[static_cast<size_t>(y)];
            if (seen_any_ && d == kept) continue;
            kept = d;
            changed_in_[static_cast<size_t>(y)] = frame_;
        }
    }
    void end_frame() {
        if (skipped_now_) return;
        if (compared_) {
            int64_t changed = 0;
            for (const int64_t f : changed_in_) changed += f == frame_ ? 1 : 0;
            busy_ = changed * 10 >= int64_t{height_} * 9 && height_ > 0;
        } else {
            busy_ = false;  // every row counted as changed: that says nothing of the scene
        }
        skipped_ = 0;
        seen_any_ = true;
    }
    int64_t frame() const { return frame_; }
    // The last frame that changed the row (0: none yet).
    int64_t changed_in(int32_t row) const {
        return row >= 0 && row < height_ ? changed_in_[static_cast<size_t>(row)] : 0;
    }

    static uint64_t digest(const uint32_t* row, int32_t width) {
        constexpr uint64_t odd = 0x9E3779B97F4A7C15ull;
        uint64_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            for (int k = 0; k < 8; ++k) {
                uint64_t word;
                std::memcpy(&word, row + x + 2 * k, sizeof word);
                h[k] = (h[k] ^ word) * odd;
            }
        }
        for (; x < width; ++x) h[0] = (h[0] ^ row[x]) * odd;
        // Rotations keep equal changes in two chains from cancelling.
        auto rotate = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
        uint64_t d = h[0];
        for (int k = 1; k < 8; ++k) d ^= rotate(h[k], 7 * k + 3);
        return d;
    }

    // Frames taken without reading after a read that found nine rows in ten changed.
    static constexpr int32_t skipped_frames_while_busy = 6;

private:
    int32_t width_ = 0, height_ = 0;
    std::vector<uint64_t> digest_;
    std::vector<int64_t> changed_in_;
    int64_t frame_ = 0;
    bool seen_any_ = false;  // digest_ holds the last frame's rows
    bool compared_ = false;  // this frame's rows are compared with the last frame's
    bool skipped_now_ = false;
    bool busy_ = false;      // the last comparison found nearly every row changed
    int32_t skipped_ = 0;
};

}  // namespace kw::sdl
