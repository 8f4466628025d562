// The route search on bit rows (see word_route.h for why its answer is the
// wave's).
#include "path/word_route.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "base/portable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kw {

namespace {

// The open cells among n <= 64 mask bytes from p as bits, the first byte
// the lowest bit; `room` says whether 64 bytes may be read.
uint64_t open_bits(const uint8_t* p, int32_t n, bool room) {
    uint64_t bits = 0;
    if (room) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (int32_t i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))))
                    << (16 * i);
        }
#else
        for (int32_t i = 0; i < 8; ++i) {
            uint64_t v;
            std::memcpy(&v, p + 8 * i, 8);
            // The top bit of each byte set where the byte is nonzero, then
            // the eight top bits gathered into one byte, the first lowest.
            const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
            const uint64_t walled = (((v & low7) + low7) | v) & ~low7;
            bits |= (~((walled * 0x0002040810204081ull) >> 56) & 0xFF) << (8 * i);
        }
#endif
    } else {
        for (int32_t i = 0; i < n; ++i) bits |= static_cast<uint64_t>(p[i] == 0) << i;
    }
    return n >= 64 ? bits : bits & ((uint64_t{1} << n) - 1);
}

// The cells of `o` reached from the seeds s (within o) by steps towards
// higher bits: a seed's carry runs through the open cells above it and
// stops at the first closed one.
inline uint64_t fill_up(uint64_t s, uint64_t o) { return o & (((o + s) ^ o) | s); }

// The same towards lower bits, doubling the reach of each step.
inline uint64_t fill_down(uint64_t s, uint64_t o) {
    s |= o & (s >> 1);
    o &= o >> 1;
    s |= o & (s >> 2);
    o &= o >> 2;
    s |= o & (s >> 4);
    o &= o >> 4;
    s |= o & (s >> 8);
    o &= o >> 8;
    s |= o & (s >> 16);
    o &= o >> 16;
    s |= o & (s >> 32);
    return s;
}

constexpr int32_t max_level = 255;

// One search: the box of cells it may cover (the rectangle of the journey
// widened by the highest level it may reach, within the map) as bit rows
// with a guard row above and below and a guard word on either side, and in
// them the open cells, the cells of the level being made and of the one
// before, and the levels of the cells in binary, one bit row per digit.
class Search {
public:
    Search(int32_t stride, const std::vector<uint8_t>& closed, WordRouteScratch& scratch, int32_t wave_top,
           int32_t from, int32_t target)
        : stride_(stride), closed_(closed), scratch_(scratch), wave_top_(wave_top), from_(from), target_(target) {}

    bool run(std::vector<int32_t>& cells);

private:
    // Word index of a row's word k, in a bit row.
    size_t at(int32_t r, int32_t k) const { return static_cast<size_t>(r) * static_cast<size_t>(nwp_) + k; }
    int32_t row_of(int32_t y) const { return y - by0_ + 1; }
    int32_t bit_of(int32_t x) const { return x - bx0_ + 64; }
    void choose_box();
    void cover(int32_t r0, int32_t r1, int32_t k0, int32_t k1);
    void init_words(int32_t r, int32_t k0, int32_t k1);
    void sweep_row(int32_t r, int32_t from1, int32_t from2, bool spread);
    bool sweep(int32_t j);
    bool in_level(int32_t x, int32_t y, int32_t level) const;
    bool trace(int32_t level, std::vector<int32_t>& cells) const;

    const int32_t stride_;
    const std::vector<uint8_t>& closed_;
    WordRouteScratch& scratch_;
    const int32_t wave_top_, from_, target_;
    int32_t width_ = 0, height_ = 0;
    int32_t ux_ = 0, uy_ = 0, tx_ = 0, ty_ = 0, apart_ = 0;
    int32_t x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;      // the journey's rectangle
    int32_t bx0_ = 0, bx1_ = 0, by0_ = 0, by1_ = 0;  // the box
    int32_t top_level_ = 0, digits_ = 0;
    int32_t nwp_ = 0, ny_ = 0;
    size_t plane_ = 0;
    uint64_t *open_ = nullptr, *cur_ = nullptr, *last_ = nullptr, *levels_ = nullptr, *seed_ = nullptr;
    // The part of the box made ready so far: rows and words.
    int32_t cr0_ = 0, cr1_ = -1, ck0_ = 0, ck1_ = -1;
    // The level's sweep: its rows and words.
    int32_t ra_ = 0, rb_ = 0, ka_ = 0, kb_ = 0;
    bool grew_ = false;
};

// The highest level is as far as a bound of work allows: the sweeps of the
// levels up to it cover at most about a quarter as many words as the
// rectangle has cells, what a cell-by-cell search spends on a rectangle in
// about the same time.
void Search::choose_box() {
    x0_ = std::min(ux_, tx_), x1_ = std::max(ux_, tx_), y0_ = std::min(uy_, ty_), y1_ = std::max(uy_, ty_);
    const int64_t rect = int64_t{x1_ - x0_ + 1} * (y1_ - y0_ + 1);
    const int64_t budget = rect / 4 + 2048;
    int64_t spent = 0;
    int32_t j = 0;
    const int32_t by_reach = (wave_top_ - apart_) / 2;
    for (;; ++j) {
        const int64_t w = (std::min(width_, x1_ + j) - std::max(1, x0_ - j)) / 64 + 2;
        const int64_t h = std::min(height_, y1_ + j) - std::max(1, y0_ - j) + 1;
        spent += w * h;
        if (j == max_level || j >= by_reach || (j > 0 && spent > budget)) break;
    }
    top_level_ = j;
    digits_ = std::bit_width(static_cast<uint32_t>(top_level_));
    bx0_ = std::max(1, x0_ - top_level_), bx1_ = std::min(width_, x1_ + top_level_);
    by0_ = std::max(1, y0_ - top_level_), by1_ = std::min(height_, y1_ + top_level_);
    nwp_ = (bx1_ - bx0_ + 1 + 63) / 64 + 2;
    ny_ = by1_ - by0_ + 1 + 2;
    plane_ = static_cast<size_t>(nwp_) * static_cast<size_t>(ny_);
    const size_t need = plane_ * static_cast<size_t>(3 + digits_) + static_cast<size_t>(nwp_);
    if (scratch_.size < need) {
        scratch_.words = make_unique_for_overwrite<uint64_t[]>(need);
        scratch_.size = need;
    }
    open_ = scratch_.words.get();
    cur_ = open_ + plane_;
    last_ = cur_ + plane_;
    levels_ = last_ + plane_;
    seed_ = levels_ + plane_ * static_cast<size_t>(digits_);
}

void Search::init_words(int32_t r, int32_t k0, int32_t k1) {
    const bool guard_row = r == 0 || r == ny_ - 1;
    const int32_t y = by0_ + r - 1;
    for (int32_t k = k0; k <= k1; ++k) {
        const size_t i = at(r, k);
        cur_[i] = last_[i] = 0;
        for (int32_t d = 0; d < digits_; ++d) levels_[plane_ * static_cast<size_t>(d) + i] = 0;
        uint64_t o = 0;
        if (!guard_row && k != 0 && k != nwp_ - 1) {
            const int32_t x = bx0_ + 64 * (k - 1);
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(stride_) + static_cast<size_t>(x);
            o = open_bits(closed_.data() + first, std::min(64, bx1_ - x + 1), first + 64 <= closed_.size());
        }
        open_[i] = o;
    }
}

// Makes ready rows r0..r1, words k0..k1 (within the box and its guards),
// beside what is ready already.
void Search::cover(int32_t r0, int32_t r1, int32_t k0, int32_t k1) {
    r0 = std::max(r0, 0), r1 = std::min(r1, ny_ - 1), k0 = std::max(k0, 0), k1 = std::min(k1, nwp_ - 1);
    if (cr0_ > cr1_) {
        for (int32_t r = r0; r <= r1; ++r) init_words(r, k0, k1);
    } else {
        for (int32_t r = r0; r <= r1; ++r) {
            if (r < cr0_ || r > cr1_) {
                init_words(r, k0, k1);
            } else {
                init_words(r, k0, ck0_ - 1);
                init_words(r, ck1_ + 1, k1);
            }
        }
    }
    cr0_ = r0, cr1_ = r1, ck0_ = k0, ck1_ = k1;
}

// Row r of the level being made: the open cells among the seeds (the row's
// cells of the level before and their neighbours, when `spread`, the cells
// of rows from1 and from2 beside it, and the target) and what they reach
// sideways towards the unit's column.
void Search::sweep_row(int32_t r, int32_t from1, int32_t from2, bool spread) {
    const uint64_t* const o = open_ + at(r, 0);
    const uint64_t* const l = last_ + at(r, 0);
    const uint64_t* const a = cur_ + at(from1, 0);
    const uint64_t* const b = cur_ + at(from2, 0);
    uint64_t* const c = cur_ + at(r, 0);
    for (int32_t k = ka_; k <= kb_; ++k) {
        uint64_t s = a[k] | b[k];
        if (spread) {
            const uint64_t m = l[k];
            s |= m | (m << 1) | (l[k - 1] >> 63) | (m >> 1) | (l[k + 1] << 63) | l[k - nwp_] | l[k + nwp_];
        }
        seed_[k] = s & o[k];
    }
    if (r == row_of(ty_)) {
        const int32_t p = bit_of(tx_);
        seed_[p >> 6] |= (uint64_t{1} << (p & 63)) & o[p >> 6];
    }
    const int32_t pu = bit_of(ux_), ku = pu >> 6;
    const uint64_t to_unit = ~uint64_t{0} >> (63 - (pu & 63));  // bits up to the unit's
    const uint64_t from_unit = ~uint64_t{0} << (pu & 63);       // and from it
    uint64_t carry = 0;
    for (int32_t k = ka_; k <= ku; ++k) {
        const uint64_t open = k < ku ? o[k] : o[k] & to_unit;
        const uint64_t f = fill_up((seed_[k] | carry) & open, open);
        c[k] = f;
        carry = f >> 63;
    }
    carry = 0;
    for (int32_t k = kb_; k >= ku; --k) {
        const uint64_t open = k > ku ? o[k] : o[k] & from_unit;
        const uint64_t f = fill_down((seed_[k] | carry << 63) & open, open);
        if (k > ku)
            c[k] = f;
        else
            c[k] |= f;
        carry = f & 1;
    }
}

// Makes level j; answers whether it holds cells the level before did not.
bool Search::sweep(int32_t j) {
    const int32_t x0 = std::max(bx0_, x0_ - j), x1 = std::min(bx1_, x1_ + j);
    ra_ = row_of(std::max(by0_, y0_ - j)), rb_ = row_of(std::min(by1_, y1_ + j));
    ka_ = bit_of(x0) >> 6, kb_ = bit_of(x1) >> 6;
    cover(ra_ - 1, rb_ + 1, ka_ - 1, kb_ + 1);
    const bool spread = j > 0;
    const int32_t ru = row_of(uy_);
    // Above the unit each row takes the cells below the row above; the
    // guard row above the sweep is empty.
    for (int32_t r = ra_; r < ru; ++r) sweep_row(r, r - 1, r - 1, spread);
    for (int32_t r = rb_; r > ru; --r) sweep_row(r, r + 1, r + 1, spread);
    sweep_row(ru, ru - 1, ru + 1, spread);
    if (!spread) return true;
    // The new cells get their level's digits.
    uint64_t any = 0;
    for (int32_t r = ra_; r <= rb_; ++r)
        for (int32_t k = ka_; k <= kb_; ++k) {
            const size_t i = at(r, k);
            const uint64_t fresh = cur_[i] & ~last_[i];
            any |= fresh;
            for (int32_t d = 0; d < digits_; ++d)
                if ((j >> d) & 1) levels_[plane_ * static_cast<size_t>(d) + i] |= fresh;
        }
    return any != 0;
}

// Whether the cell is among those made so far and of the given level.
bool Search::in_level(int32_t x, int32_t y, int32_t level) const {
    const int32_t p = bit_of(x);
    const size_t i = at(row_of(y), p >> 6);
    const uint64_t bit = uint64_t{1} << (p & 63);
    if ((cur_[i] & bit) == 0) return false;
    int32_t found = 0;
    for (int32_t d = 0; d < digits_; ++d)
        if ((levels_[plane_ * static_cast<size_t>(d) + i] & bit) != 0) found |= 1 << d;
    return found == level;
}

// The route from the unit, of level `level`: at each tile the first of
// left, right, up, down one step nearer the target.
bool Search::trace(int32_t level, std::vector<int32_t>& out) const {
    std::vector<int32_t> cells;
    const int32_t length = apart_ + 2 * level;
    cells.reserve(static_cast<size_t>(length) + 1);
    int32_t x = ux_, y = uy_, l = level;
    cells.push_back(from_);
    for (int32_t step = 0; step < length; ++step) {
        // A step away from the unit keeps the level; one towards it lowers it.
        const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        const bool away[4] = {x <= ux_, x >= ux_, y <= uy_, y >= uy_};
        int32_t i = 0;
        for (; i < 4; ++i) {
            const int32_t want = away[i] ? l : l - 1;
            if (want >= 0 && in_level(nx[i], ny[i], want)) break;
        }
        if (i == 4) return false;  // not so with consistent levels
        if (!away[i]) --l;
        x = nx[i], y = ny[i];
        cells.push_back(y * stride_ + x);
    }
    if (cells.back() != target_) return false;
    out = std::move(cells);
    return true;
}

bool Search::run(std::vector<int32_t>& cells) {
    width_ = stride_ - 1;
    height_ = static_cast<int32_t>(closed_.size() / static_cast<size_t>(stride_)) - 2;
    if (closed_[static_cast<size_t>(from_)] != 0 || closed_[static_cast<size_t>(target_)] != 0) return false;
    ux_ = from_ % stride_, uy_ = from_ / stride_, tx_ = target_ % stride_, ty_ = target_ / stride_;
    apart_ = std::abs(ux_ - tx_) + std::abs(uy_ - ty_);
    if (apart_ > wave_top_) {
        cells.clear();
        return true;
    }
    choose_box();
    const int32_t pu = bit_of(ux_);
    for (int32_t j = 0; j <= top_level_; ++j) {
        std::swap(cur_, last_);
        const bool grew = sweep(j);
        if ((cur_[at(row_of(uy_), pu >> 6)] >> (pu & 63)) & 1) return trace(j, cells);
        // Nothing new: the target's whole region is made, without the unit.
        if (!grew) {
            cells.clear();
            return true;
        }
    }
    // A level further would pass the wave's reach.
    if (apart_ + 2 * (top_level_ + 1) > wave_top_) {
        cells.clear();
        return true;
    }
    return false;
}

}  // namespace

bool word_route(int32_t stride, const std::vector<uint8_t>& closed, WordRouteScratch& scratch, int32_t wave_top,
                int32_t from, int32_t target, std::vector<int32_t>& cells) {
    const bool found = Search(stride, closed, scratch, wave_top, from, target).run(cells);
    // A search over a large box leaves no large scratch behind.
    if (scratch.size > (size_t{1} << 21)) {
        scratch.words.reset();
        scratch.size = 0;
    }
    return found;
}

}  // namespace kw
