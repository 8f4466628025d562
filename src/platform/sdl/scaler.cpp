/*
 * Resamples a picture to another size, row by row and in whole numbers. configure picks one of two
 * paths: when either side shrinks, both axes get weight tables from area_axis, otherwise both get
 * tables of single source indexes. scale clamps the asked band and hands it to the matching path;
 * the area path filters source rows sideways into the ring in Scratch, then blends them downwards
 * into the target. The order is configure, then prepare for each Scratch, then scale, and a new
 * configure calls for a new prepare. Scaling only reads the tables, so bands may run at once if
 * each has its own Scratch.
 */
#include "platform/sdl/scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/letterbox.h"

namespace kw::sdl {

namespace {

// Red and blue, and green, of weighted XRGB pixels are summed in two words
// side by side: with weights summing to 256 no channel overflows its 16 bits.
constexpr uint32_t red_blue = 0x00FF00FFu, green = 0x0000FF00u;

// Adding half of 256 before the shift rounds to nearest: 100 and 101 at weight 128 each sum to
// 25728, and (25728 + 128) >> 8 gives 101. The largest sum, 255 * 256 + 128 = 65408, still fits 16
// bits, so blue never carries into red.
inline uint32_t weighted_end(uint32_t rb, uint32_t g) {
    return (((rb + 0x00800080u) >> 8) & red_blue) | (((g + 0x00008000u) >> 8) & green);
}

// Reads Taps pixels from first[i] on without a bounds check; area_axis keeps that window inside
// the source row.
template <int Taps>
void filter_row_fixed(const uint32_t* source, uint32_t* out, int32_t count, const int32_t* first,
                      const uint16_t* weights) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t* s = source + first[i];
        const uint16_t* w = weights + static_cast<size_t>(i) * Taps;
        uint32_t rb = 0, g = 0;
        for (int k = 0; k < Taps; ++k) {
            rb += (s[k] & red_blue) * w[k];
            g += (s[k] & green) * w[k];
        }
        out[i] = weighted_end(rb, g);
    }
}

void filter_row(const uint32_t* source, uint32_t* out, const Scaler::Axis& axis, int32_t count) {
    const int32_t* first = axis.first.data();
    const uint16_t* weights = axis.weights.data();
    switch (axis.taps) {
        case 1: filter_row_fixed<1>(source, out, count, first, weights); return;
        case 2: filter_row_fixed<2>(source, out, count, first, weights); return;
        case 3: filter_row_fixed<3>(source, out, count, first, weights); return;
        case 4: filter_row_fixed<4>(source, out, count, first, weights); return;
        default: break;
    }
    // Stronger shrinking ends here with the same arithmetic: 1920 pixels shown as 400 need 6 taps,
    // since target pixel 1 touches sources 4 to 9.
    const int32_t taps = axis.taps;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t* s = source + first[i];
        const uint16_t* w = weights + static_cast<size_t>(i) * static_cast<size_t>(taps);
        uint32_t rb = 0, g = 0;
        for (int32_t k = 0; k < taps; ++k) {
            rb += (s[k] & red_blue) * w[k];
            g += (s[k] & green) * w[k];
        }
        out[i] = weighted_end(rb, g);
    }
}

// One target row from `taps` filtered rows and their weights.
void blend_rows(const uint32_t* const* rows, const uint16_t* w, int32_t taps, uint32_t* out, int32_t count) {
    if (taps == 2) {
        const uint32_t* a = rows[0];
        const uint32_t* b = rows[1];
        const uint32_t wa = w[0], wb = w[1];
        for (int32_t i = 0; i < count; ++i)
            out[i] = weighted_end((a[i] & red_blue) * wa + (b[i] & red_blue) * wb,
                                  (a[i] & green) * wa + (b[i] & green) * wb);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t rb = 0, g = 0;
        for (int32_t k = 0; k < taps; ++k) {
            rb += (rows[k][i] & red_blue) * w[k];
            g += (rows[k][i] & green) * w[k];
        }
        out[i] = weighted_end(rb, g);
    }
}

}  // namespace

// Works in two passes: the first finds the widest window, the second fills that many weights for
// each target pixel. For 3 pixels shown as 2, pixel 0 overlaps sources 0 and 1 by 2 and 1, giving
// weights 171 and 85; pixel 1 gets 85 and 171 from sources 1 and 2.
Scaler::Axis Scaler::area_axis(int32_t size, int32_t shown) {
    Axis axis;
    if (size <= 0 || shown <= 0) return axis;
    // Target pixel i covers source positions [i * size, (i + 1) * size) in
    // units of 1 / shown source pixel; source pixel j covers
    // [j * shown, (j + 1) * shown).
    for (int32_t i = 0; i < shown; ++i) {
        const int64_t begin = int64_t{i} * size, end = begin + size;
        // The end is exclusive, hence end - 1: with 4 shown as 2, pixel 0 ends at 4 and its last
        // source is 3 / 2 = 1, not 2.
        const int64_t first = begin / shown, last = (end - 1) / shown;
        axis.taps = std::max<int32_t>(axis.taps, static_cast<int32_t>(last - first + 1));
    }
    axis.taps = std::min(axis.taps, size);
    const auto taps = static_cast<size_t>(axis.taps);
    axis.first.assign(static_cast<size_t>(shown), 0);
    axis.weights.assign(static_cast<size_t>(shown) * taps, 0);
    std::vector<int64_t> overlap(taps);
    for (int32_t i = 0; i < shown; ++i) {
        const int64_t begin = int64_t{i} * size, end = begin + size;
        int64_t first = begin / shown;
        // Every pixel reads `taps` sources: near the far edge the window of
        // sources moves back, the extra ones weighing 0.
        const int64_t start = std::min<int64_t>(first, size - axis.taps);
        // Only positive overlaps are stored below, so the previous pixel's values must be cleared
        // first.
        std::fill(overlap.begin(), overlap.end(), 0);
        for (size_t k = 0; k < taps; ++k) {
            const int64_t j = start + static_cast<int64_t>(k);
            const int64_t lo = std::max(begin, j * shown), hi = std::min(end, (j + 1) * shown);
            // For 5 shown as 3, the last pixel covers [10, 15) but its window starts at source 2,
            // which ends at 9 and keeps 0; sources 3 and 4 get 2 and 3.
            if (hi > lo) overlap[k] = hi - lo;
        }
        // Weights to the nearest 1/256; what rounding leaves over goes to the
        // heaviest source, so that a flat colour stays exactly that colour.
        uint16_t* w = axis.weights.data() + static_cast<size_t>(i) * taps;
        int32_t sum = 0;
        size_t heaviest = 0;
        for (size_t k = 0; k < taps; ++k) {
            w[k] = static_cast<uint16_t>((overlap[k] * weight_one * 2 + size) / (int64_t{size} * 2));
            sum += w[k];
            if (overlap[k] > overlap[heaviest]) heaviest = k;
        }
        // Three equal shares round to 85 each, 255 in all, and the first becomes 86.
        while (sum < static_cast<int32_t>(weight_one)) {
            ++w[heaviest];
            ++sum;
        }
        // Rounding up many small shares: take the excess from the largest weights.
        while (sum > static_cast<int32_t>(weight_one)) {
            // The largest weight is sought anew for each unit, so none falls below 0 and wraps:
            // 500 equal shares round up to 1 each, and 244 different ones drop to 0.
            const size_t k = static_cast<size_t>(std::max_element(w, w + taps) - w);
            --w[k];
            --sum;
        }
        axis.first[static_cast<size_t>(i)] = static_cast<int32_t>(start);
    }
    return axis;
}

// A size of zero or less leaves the scaler unconfigured, and scale then writes nothing.
void Scaler::configure(int32_t source_w, int32_t source_h, int32_t target_w, int32_t target_h) {
    *this = Scaler{};
    if (source_w <= 0 || source_h <= 0 || target_w <= 0 || target_h <= 0) return;
    source_w_ = source_w;
    source_h_ = source_h;
    target_w_ = target_w;
    target_h_ = target_h;
    // One shrinking side puts both on the area path, so a side that grows is blended too: with 640
    // columns shown as 800, column 1 mixes sources 0 and 1 by 64 and 192.
    filtered_ = target_w < source_w || target_h < source_h;
    if (filtered_) {
        columns_ = area_axis(source_w, target_w);
        rows_ = area_axis(source_h, target_h);
        return;
    }
    column_source_.resize(static_cast<size_t>(target_w));
    row_source_.resize(static_cast<size_t>(target_h));
    // These indexes are later used unchecked, so source_pixel has to answer within the source.
    for (int32_t x = 0; x < target_w; ++x) column_source_[static_cast<size_t>(x)] = source_pixel(x, target_w, source_w);
    for (int32_t y = 0; y < target_h; ++y) row_source_[static_cast<size_t>(y)] = source_pixel(y, target_h, source_h);
}

void Scaler::prepare(Scratch& scratch) const {
    if (!filtered_) {
        scratch = Scratch{};
        return;
    }
    scratch.rows.assign(static_cast<size_t>(rows_.taps) * static_cast<size_t>(target_w_), 0);
    scratch.row_of.assign(static_cast<size_t>(rows_.taps), -1);
    scratch.row_pointers.assign(static_cast<size_t>(rows_.taps), nullptr);
}

// target and only_rows start at row 0 of the whole picture, not at the band's first row.
void Scaler::scale(const uint32_t* source, size_t source_pitch, uint32_t* target, size_t target_pitch,
                   int32_t row_begin, int32_t row_end, Scratch& scratch, const uint8_t* only_rows) const {
    row_begin = std::max(row_begin, 0);
    row_end = std::min(row_end, target_h_);
    if (!configured() || row_begin >= row_end) return;
    if (filtered_) scale_area(source, source_pitch, target, target_pitch, row_begin, row_end, scratch, only_rows);
    else scale_nearest(source, source_pitch, target, target_pitch, row_begin, row_end, only_rows);
}

// On the area path the count includes rows weighing 0, so a caller looking for changes may redo a
// row needlessly but misses none.
void Scaler::source_rows(int32_t target_row, int32_t& first, int32_t& count) const {
    first = 0;
    count = 0;
    if (target_row < 0 || target_row >= target_h_) return;
    if (filtered_) {
        first = rows_.first[static_cast<size_t>(target_row)];
        count = rows_.taps;
    } else {
        first = row_source_[static_cast<size_t>(target_row)];
        count = 1;
    }
}

void Scaler::scale_nearest(const uint32_t* source, size_t source_pitch, uint32_t* target, size_t target_pitch,
                           int32_t row_begin, int32_t row_end, const uint8_t* only_rows) const {
    const bool same_width = target_w_ == source_w_;
    const int32_t* columns = column_source_.data();
    const size_t bytes = static_cast<size_t>(target_w_) * sizeof(uint32_t);
    for (int32_t y = row_begin; y < row_end; ++y) {
        if (only_rows != nullptr && only_rows[y] == 0) continue;
        uint32_t* out = target + static_cast<size_t>(y) * target_pitch;
        const int32_t sy = row_source_[static_cast<size_t>(y)];
        // A source row shown twice is copied from the row above (which, made
        // from the same row, is written or left alike).
        if (y > row_begin && row_source_[static_cast<size_t>(y) - 1] == sy &&
            (only_rows == nullptr || only_rows[y - 1] != 0)) {
            // Only a row of this same band is copied; the one above the band's edge may be another
            // thread's and not yet written.
            std::memcpy(out, out - target_pitch, bytes);
            continue;
        }
        const uint32_t* in = source + static_cast<size_t>(sy) * source_pitch;
        if (same_width) {
            // The top byte must be cleared, so even an equal width is no plain copy.
            for (int32_t x = 0; x < target_w_; ++x) out[x] = in[x] & 0x00FFFFFFu;
            continue;
        }
        for (int32_t x = 0; x < target_w_; ++x) out[x] = in[columns[x]] & 0x00FFFFFFu;
    }
}

void Scaler::scale_area(const uint32_t* source, size_t source_pitch, uint32_t* target, size_t target_pitch,
                        int32_t row_begin, int32_t row_end, Scratch& scratch, const uint8_t* only_rows) const {
    const int32_t taps = rows_.taps;
    if (scratch.row_of.size() != static_cast<size_t>(taps) || scratch.row_pointers.size() != static_cast<size_t>(taps) ||
        scratch.rows.size() != static_cast<size_t>(taps) * static_cast<size_t>(target_w_))
        return;  // not prepared for this configuration
    // A band starts with nothing filtered: its neighbours may have used the ring.
    std::fill(scratch.row_of.begin(), scratch.row_of.end(), -1);
    const uint32_t** rows = scratch.row_pointers.data();
    for (int32_t y = row_begin; y < row_end; ++y) {
        if (only_rows != nullptr && only_rows[y] == 0) continue;
        const int32_t first = rows_.first[static_cast<size_t>(y)];
        for (int32_t k = 0; k < taps; ++k) {
            const int32_t sy = first + k;
            // Any `taps` consecutive rows fall into different slots, so filtering one never
            // overwrites another that this target row needs. With 1080 rows shown as 720, target
            // row 0 uses sources 0 and 1; row 1 finds source 1 in slot 1 and filters only source
            // 2, into slot 0.
            const size_t slot = static_cast<size_t>(sy % taps);
            uint32_t* filtered = scratch.rows.data() + slot * static_cast<size_t>(target_w_);
            if (scratch.row_of[slot] != sy) {
                filter_row(source + static_cast<size_t>(sy) * source_pitch, filtered, columns_, target_w_);
                scratch.row_of[slot] = sy;
            }
            // Pointers follow source order, not slot order, so that rows[k] meets weight k.
            rows[k] = filtered;
        }
        blend_rows(rows, rows_.weights.data() + static_cast<size_t>(y) * static_cast<size_t>(taps), taps,
                   target + static_cast<size_t>(y) * target_pitch, target_w_);
    }
}

}  // namespace kw::sdl
