// The route search on bit rows (see word_route.h for why its answer is the
// wave's).
#include "path/word_route.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstddef>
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

// The cells of a word, without the library's call where the processor
// has no instruction for it.
inline int64_t cell_count(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int64_t>((x * 0x0101010101010101ull) >> 56);
}

// The cells one after another from bit p on, towards higher bits (s > 0)
// or lower ones, that `good` (word k -> its good cells) has, at most `most`:
// a word at a time.
template <class Good>
int32_t run_from(int32_t p, int32_t s, int32_t most, const Good& good) {
    int32_t n = 0;
    while (n < most) {
        const int32_t b = p & 63;
        if (s > 0) {
            const uint64_t bad = ~good(p >> 6) >> b;
            if (bad != 0) return std::min(most, n + std::countr_zero(bad));
            n += 64 - b, p += 64 - b;
        } else {
            const uint64_t bad = ~good(p >> 6) << (63 - b);
            if (bad != 0) return std::min(most, n + std::countl_zero(bad));
            n += b + 1, p -= b + 1;
        }
    }
    return most;
}

// The x86-64 the engine is built for by default has no instruction that
// counts a word's bits; most processors it runs on have one. The levels'
// sweep is built a second time for them, chosen when the program runs (the
// same counts either way). Elsewhere the compiler's count is the
// processor's own.
#if defined(__x86_64__) && !defined(__POPCNT__) && (defined(__GNUC__) || defined(__clang__))
#define KW_COUNT_TWICE 1
#define KW_WITH_POPCOUNT __attribute__((target("popcnt")))
bool has_popcount() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
}
#else
#define KW_COUNT_TWICE 0
#define KW_WITH_POPCOUNT
constexpr bool has_popcount() { return false; }
#endif

// With `Builtin` the compiler's count, which is one instruction where the
// function it ends up in may use one.
template <bool Builtin>
[[gnu::always_inline]] inline int64_t cells_of(uint64_t x) {
    if constexpr (Builtin)
        return __builtin_popcountll(x);
    else
        return cell_count(x);
}

constexpr int32_t max_level = 255;
// A span with no words: the first far above any word, the last far below.
constexpr int32_t no_lo = 1 << 30, no_hi = -(1 << 30);
constexpr int32_t thin_after = 8;
// The first level at which a search's levels so far are judged: the first
// ones past level 0 fill the shadows behind obstacles, a few levels each,
// and a search judged as early as thin_after gives up journeys it answers in
// about a quarter of the cell-by-cell search's time; a corridor's levels
// are as thin at this level as at the eighth.
constexpr int32_t thin_from = 12;

uint64_t reversed(uint64_t v) {
    v = __builtin_bswap64(v);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    return ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
}

// The 64 x 64 bits of a[0..63] transposed: bit i of a[j] goes to bit j of
// a[i]. Blocks of half the size swap their off-diagonal halves, 32 down to 1.
void transpose_block(uint64_t* a) {
    uint64_t m = 0x00000000FFFFFFFFull;
    for (int32_t j = 32; j != 0; j >>= 1, m ^= m << j)
        for (int32_t k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

// The rows of `from` mirrored into `to`: column x at span - x. The 64 cells
// of a mirrored word k are those from span - 64 k + 65 on, reversed.
void mirror_rows(const std::vector<uint64_t>& from, std::vector<uint64_t>& to, size_t rows, size_t n, int32_t span) {
    to.assign(rows * n, 0);
    for (size_t y = 0; y < rows; ++y) {
        const uint64_t* const o = from.data() + y * n;
        for (size_t k = 1; k + 1 < n; ++k) {
            const size_t at = static_cast<size_t>(span) + 65 - 64 * k;
            const uint64_t low = o[at >> 6] >> (at & 63);
            const uint64_t high = (at & 63) != 0 ? o[(at >> 6) + 1] << (64 - (at & 63)) : 0;
            to[y * n + k] = reversed(low | high);
        }
    }
}

// Room for a box of `need` words: the kept block, grown while it stays
// within kept_box_words, else a block for this search alone.
uint64_t* box_words(WordRouteScratch& scratch, size_t need) {
    if (need <= scratch.size) return scratch.words.get();
    if (need > kept_box_words) {
        scratch.large = make_unique_for_overwrite<uint64_t[]>(need);
        return scratch.large.get();
    }
    scratch.words = make_unique_for_overwrite<uint64_t[]>(need);
    scratch.size = need;
    return scratch.words.get();
}

// The map cell's step to the left (0), right (1), up (2) or down (3).
inline int32_t step_on_map(int32_t side, int32_t stride) { return side < 2 ? 2 * side - 1 : (2 * side - 5) * stride; }

// A route read off the levels, step by step from the unit's tile (0 left,
// 1 right, 2 up, 3 down on the map), as its cells.
class RouteCells {
public:
    RouteCells(int32_t stride, std::vector<int32_t>& out) : stride_(stride), out_(out) {}
    void start(int32_t from, int32_t length) {
        cells_.resize(static_cast<size_t>(length) + 1);
        at_ = cells_.data();
        *at_ = cell_ = from;
    }
    void run(int32_t side, int32_t n) {
        const int32_t d = delta(side);
        for (int32_t i = 0; i < n; ++i) *++at_ = cell_ += d;
    }
    // Kept when it has the length (the reading ends on the target).
    bool give(int32_t length) {
        if (at_ != cells_.data() + length) return false;
        out_ = std::move(cells_);
        return true;
    }
    void none() { out_.clear(); }

private:
    int32_t delta(int32_t side) const { return step_on_map(side, stride_); }
    const int32_t stride_;
    std::vector<int32_t>& out_;
    std::vector<int32_t> cells_;
    int32_t* at_ = nullptr;
    int32_t cell_ = 0;
};

// The same as its steps, four to a byte from the lowest bits: gathered 32
// to a word, which goes out whole.
class RouteSteps {
public:
    RouteSteps(std::vector<uint8_t>& moves, int32_t& steps) : moves_(moves), steps_(steps) {}
    void start(int32_t, int32_t length) {
        packed_.resize((static_cast<size_t>(length) + 31) / 32 * 8);
        length_ = length;
        count_ = held_ = 0;
        bits_ = 0;
        out_ = 0;
    }
    void run(int32_t side, int32_t n) {
        // A run back or past the length (not so with consistent levels)
        // leaves a route that is not kept, and takes no steps after it.
        if (static_cast<uint32_t>(n) > static_cast<uint32_t>(length_ - count_)) {
            length_ = count_ = -1;
            return;
        }
        count_ += n;
        const uint64_t all = static_cast<uint64_t>(side) * 0x5555555555555555ull;
        if (n < 32 - held_) {
            // Most runs fit in the word gathered (n from 0 to 31).
            bits_ |= (all >> (63 - 2 * n) >> 1) << (2 * held_);
            held_ += n;
            return;
        }
        while (n > 0) {
            const int32_t m = std::min(n, 32 - held_);
            bits_ |= (all >> (64 - 2 * m)) << (2 * held_);
            held_ += m;
            n -= m;
            if (held_ == 32) put(8);
        }
    }
    bool give(int32_t length) {
        if (count_ != length) return false;
        put((held_ + 3) / 4);
        packed_.resize((static_cast<size_t>(length) + 3) / 4);
        moves_ = std::move(packed_);
        steps_ = count_;
        return true;
    }
    void none() {
        moves_.clear();
        steps_ = 0;
    }

private:
    // The first `bytes` bytes of the word gathered, and a new word.
    void put(int32_t bytes) {
        uint8_t* const at = packed_.data() + out_;
        for (int32_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(bits_ >> (8 * i));
        out_ += 8;
        bits_ = 0;
        held_ = 0;
    }
    std::vector<uint8_t>& moves_;
    int32_t& steps_;
    std::vector<uint8_t> packed_;
    uint64_t bits_ = 0;  // the steps since the last word went out, from the lowest bits
    size_t out_ = 0;     // where the next word goes
    int32_t length_ = 0, count_ = 0, held_ = 0;
};

// One search. Levels are made over a box of map words and rows (the
// journey's rectangle widened by the highest level it may reach, within the
// map, with a guard row and word around it): the cells made so far, the new
// cells of the level before and of the level being made, and the cells of
// odd levels. That is all a route needs of the levels: two cells side by
// side differ by one step in their walking distances and in their grid
// distances to the unit, so a step away from the unit goes to a cell of the
// same level or the next, and a step towards it to the same or the one
// before; which of the two, the level's oddness tells. Level 0's new cells
// are the cells made by then, so they are not kept apart: the first level
// after it reads them off the cells made, and the bit rows of new cells are
// made ready for them when the second level needs them; so are level 1's,
// made in the bit row of odd levels, for the third. Level 0 ends at the first
// row it reaches nothing in (no row beyond it can get anything); the rows
// after it are made ready by the next level. A level's new cells are those
// its seeds (the open neighbours of the level before's new cells) reach by
// steps towards the unit over cells not made yet, so a level costs the words
// its new cells lie in; each box row keeps the span of words its new cells
// of a level lie in, and the words outside it stay zero.
class Search {
public:
    Search(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls, WordRouteScratch& scratch,
           int32_t wave_top, int32_t from, int32_t target)
        : stride_(stride), closed_(closed), walls_(walls), scratch_(scratch), wave_top_(wave_top), from_(from),
          target_(target) {}

    template <class Route>
    bool run(Route& route);
    void run_group(const std::vector<int32_t>& froms, size_t most_left, GroupRoutes& routes);
    // The scratch's words the search took: the kept block's or its own.
    size_t held() const { return std::max(scratch_.size, need_) * sizeof(uint64_t); }

private:
    static int32_t word_of(int32_t x) { return (x + 64) >> 6; }
    // Box row y (a map row) of the bit rows from `rows`, indexed by map word.
    template <class T>
    T* row(T* rows, int32_t y) const {
        return rows + (static_cast<ptrdiff_t>(y - by0_ + 1) * nwb_ - (bk0_ - 1));
    }
    const uint64_t* open_row(int32_t y) const {
        return open_ + static_cast<size_t>(y) * static_cast<size_t>(row_words_);
    }
    // The map cell of the search's column x in its row y.
    int32_t cell(int32_t x, int32_t y) const {
        const int32_t along = mirrored_ ? span_ - x : x;
        return across_ ? along * stride_ + y : y * stride_ + along;
    }
    // The span of words row y's new cells of a level lie in, by the level's
    // oddness: the first and the last (none when the first is the larger).
    int32_t* span(int32_t odd, int32_t y) {
        return &scratch_.spans[(static_cast<size_t>(y - by0_ + 1) * 2 + static_cast<size_t>(odd)) * 2];
    }
    // Row y has no new cells in either level.
    void no_spans(int32_t y) {
        int32_t* const s = &scratch_.spans[static_cast<size_t>(y - by0_ + 1) * 4];
        s[0] = s[2] = no_lo, s[1] = s[3] = no_hi;
    }
    bool start();
    void choose_box();
    void cover(int32_t y0, int32_t y1, int32_t k0, int32_t k1);
    void zero(uint64_t* rows, int32_t y, int32_t k0, int32_t k1);
    void zero_rows(uint64_t* rows, int32_t y0, int32_t y1, int32_t k0, int32_t k1);
    void prefetch_open(int32_t y, int32_t k0, int32_t k1) const;
    int64_t odd_cells() const;
    void first_level();
    template <bool Count, bool Odd, bool Builtin>
    [[gnu::always_inline]] inline void level_rows(int32_t top, int32_t bottom);
    void counted_rows(int32_t top, int32_t bottom, bool odd);
    KW_WITH_POPCOUNT void counted_rows_popcount(int32_t top, int32_t bottom, bool odd);
    bool sweep(int32_t j);
    bool in_level(int32_t x, int32_t y, int32_t level) const;
    template <class Route>
    bool trace(int32_t level, Route& route) const;
    template <class Route>
    bool straight_trace(Route& route) const;
    // The cells made in word k of a row (given by its word of cells made,
    // r) whose levels have the oddness of `level`. Of the neighbours of a
    // cell of level l, those one step away from the unit are of level l or
    // l + 1, those towards it of l - 1 or l, so the oddness tells which; and
    // of the cells a step away from the unit from a cell of level 0, the even
    // ones are those of level 0. Taken as a value, so that a route's reading
    // keeps it at hand.
    struct Levels {
        ptrdiff_t odd;  // from a word of the cells made to its word of odd levels
        bool odd_ready;
        uint64_t at(const uint64_t* r, int32_t k, int32_t level) const {
            const uint64_t o = odd_ready ? r[k + odd] : 0;
            return r[k] & ((level & 1) != 0 ? o : ~o);
        }
        bool has(const uint64_t* r, int32_t x, int32_t level) const {
            const int32_t p = x + 64;
            return (at(r, p >> 6, level) >> (p & 63) & 1) != 0;
        }
    };
    Levels levels() const { return {levels_ - reach_, odd_ready_}; }
    [[gnu::always_inline]] inline int32_t away_run(int32_t i, const uint64_t* r, int32_t x, int32_t y, int32_t l,
                                                   int32_t most, const int32_t* dx, const int32_t* dy) const;
    // The search's column and row of a map cell.
    void place(int32_t n, int32_t& x, int32_t& y) const {
        const int32_t fx = n % stride_, fy = n / stride_;
        x = across_ ? fy : fx, y = across_ ? fx : fy;
        if (mirrored_) x = span_ - x;
    }
    bool made_ready(int32_t x, int32_t y) const {
        const int32_t k = word_of(x);
        return cy0_ <= y && y <= cy1_ && ck0_ <= k && k <= ck1_;
    }
    bool made(int32_t x, int32_t y) const {
        const int32_t p = x + 64;
        return ((row(reach_, y)[p >> 6] >> (p & 63)) & 1) != 0;
    }
    // The map's left, right, up and down in the search's columns and rows.
    void map_steps(int32_t* dx, int32_t* dy) const {
        const int32_t side = mirrored_ ? 1 : -1;
        const int32_t sx[4] = {across_ ? 0 : side, across_ ? 0 : -side, across_ ? side : 0, across_ ? -side : 0};
        const int32_t sy[4] = {across_ ? -1 : 0, across_ ? 1 : 0, across_ ? 0 : -1, across_ ? 0 : 1};
        for (int32_t i = 0; i < 4; ++i) dx[i] = sx[i], dy[i] = sy[i];
    }
    // Whether the map's step i from (x, y) goes away from the unit (or from
    // its row or column): of dx and dy one is 0.
    bool away(int32_t x, int32_t y, int32_t i, const int32_t* dx, const int32_t* dy) const {
        return (x - ux_) * dx[i] + (y - uy_) * dy[i] >= 0;
    }
    // The first of the map's left, right, up, down from (x, y) of level l
    // one step nearer the target: a step away from the unit keeps the
    // level, one towards it lowers it. 4 when there is none.
    int32_t nearer(int32_t x, int32_t y, int32_t l, const int32_t* dx, const int32_t* dy) const {
        return nearer(row(reach_, y), x, y, l, dx, dy);
    }
    // The same in the row whose cells made are r, from direction i on.
    int32_t nearer(const uint64_t* r, int32_t x, int32_t y, int32_t l, const int32_t* dx, const int32_t* dy,
                   int32_t i = 0) const {
        const Levels v = levels();
        for (; i < 4; ++i) {
            const int32_t want = away(x, y, i, dx, dy) ? l : l - 1;
            if (want >= 0 && v.has(r + dy[i] * static_cast<ptrdiff_t>(nwb_), x + dx[i], want)) break;
        }
        return i;
    }
    bool read_route(int32_t i, int32_t x, int32_t y, int32_t level, int32_t length, GroupRoutes& routes);
    // One step of a route within level 0, where every step goes towards the
    // target: the step sideways on the map first when its cell is of level
    // 0 (along the search's rows, or across them when they are the map's
    // columns).
    template <class Level0>
    void next_straight(int32_t& x, int32_t& y, const Level0& level0) const {
        const int32_t sy = ty_ < y ? -1 : 1;
        if (across_) {
            if (y != ty_ && level0(x, y + sy))
                y += sy;
            else
                --x;
        } else {
            if (x != tx_ && level0(x - 1, y))
                --x;
            else
                y += sy;
        }
    }
    template <class Route>
    void straight_on(int32_t x, int32_t y, Route& route) const;
    const int32_t stride_;
    const std::vector<uint8_t>& closed_;
    const WordWalls& walls_;
    WordRouteScratch& scratch_;
    const int32_t wave_top_, from_, target_;
    // Columns run the other way when the target lies right of the unit, so
    // that the steps towards the unit on its rectangle run towards higher bits.
    bool mirrored_ = false;
    // The search's rows are the map's columns (its columns the map's rows)
    // when the journey runs farther up or down than sideways.
    bool across_ = false;
    int32_t span_ = 0;  // a mirrored column x is column span_ - x of the layout
    int32_t row_words_ = 0;
    const uint64_t* open_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int32_t ux_ = 0, uy_ = 0, tx_ = 0, ty_ = 0, apart_ = 0, ku_ = 0;
    uint64_t to_unit_ = 0, from_unit_ = 0;  // in the unit's word: the bits up to its own, and from it
    int32_t x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;      // the journey's rectangle
    int32_t bx0_ = 0, bx1_ = 0, by0_ = 0, by1_ = 0;  // the box, in cells
    int32_t bk0_ = 0, bk1_ = 0;                      // and in words
    int32_t top_level_ = 0;
    int32_t level_ = 0;  // the level being made
    size_t need_ = 0;     // the box's words
    bool group_ = false;  // a search for several journeys, with the cells their routes passed
    uint64_t* passed_ = nullptr;
    class Passed* passed_at_ = nullptr;
    int32_t nwb_ = 0, nyb_ = 0;
    size_t plane_ = 0;
    uint64_t *reach_ = nullptr, *fresh0_ = nullptr, *fresh1_ = nullptr, *levels_ = nullptr, *seed_ = nullptr;
    uint64_t *before_ = nullptr, *now_ = nullptr;  // the new cells of the level before and of this one
    // The part of the box made ready so far, in map rows and words.
    int32_t cy0_ = 0, cy1_ = -1, ck0_ = 0, ck1_ = -1;
    // The bit rows of new cells of even levels (from the second on) and of
    // odd ones (from the third on) are made ready.
    bool fresh0_ready_ = false, fresh1_ready_ = false;
    bool unit_ready_ = false;    // the unit's row is made ready
    bool odd_ready_ = false;  // the bit row of odd levels is in use (from the first)
    // The level's sweep: its rows and words.
    int32_t ya_ = 0, yb_ = 0, ka_ = 0, kb_ = 0;
    int64_t work_ = 0, budget_ = 0;
    int64_t fresh_cells_ = 0, fresh_rows_ = 0;  // new cells and their rows after the first level
    uint64_t fresh_any_ = 0;
    std::vector<int32_t>& before_rows_ = scratch_.rows[0];  // the rows with new cells of the level before
    std::vector<int32_t>& now_rows_ = scratch_.rows[1];     // and of this one
    int32_t before_n_ = 0, now_n_ = 0;                      // how many
};

// The highest level is the wave's reach or 255, and the work the levels
// may cover is bounded by what the cell-by-cell search spends on the
// journey's rectangle in about the same time.
void Search::choose_box() {
    x0_ = std::min(ux_, tx_), x1_ = std::max(ux_, tx_), y0_ = std::min(uy_, ty_), y1_ = std::max(uy_, ty_);
    const int64_t rect = int64_t{x1_ - x0_ + 1} * (y1_ - y0_ + 1);
    budget_ = rect / 2 + 4096;
    top_level_ = std::min(max_level, (wave_top_ - apart_) / 2);
    bx0_ = std::max(1, x0_ - top_level_), bx1_ = std::min(width_, x1_ + top_level_);
    by0_ = std::max(1, y0_ - top_level_), by1_ = std::min(height_, y1_ + top_level_);
    bk0_ = word_of(bx0_), bk1_ = word_of(bx1_);
    nwb_ = bk1_ - bk0_ + 3;
    nyb_ = by1_ - by0_ + 3;
    plane_ = static_cast<size_t>(nwb_) * static_cast<size_t>(nyb_);
    const size_t odd_rows = top_level_ > 0 ? 1 : 0;
    const size_t planes = 3 + odd_rows + (group_ ? 1 : 0);
    static_assert(3 + 1 + 1 == most_box_planes);
    const size_t need = plane_ * planes + static_cast<size_t>(nwb_);
    reach_ = box_words(scratch_, need);
    need_ = need;
    fresh0_ = reach_ + plane_;
    fresh1_ = fresh0_ + plane_;
    levels_ = fresh1_ + plane_;
    seed_ = levels_ + plane_ * odd_rows - (bk0_ - 1);
    if (group_) {
        passed_ = levels_ + plane_ * odd_rows + nwb_;
        std::memset(passed_, 0, plane_ * sizeof(uint64_t));
    }
    scratch_.spans.resize(static_cast<size_t>(nyb_) * 4);
    scratch_.marks.assign(static_cast<size_t>(nyb_), -1);
    // A level has new cells in each row at most once.
    before_rows_.resize(static_cast<size_t>(nyb_));
    now_rows_.resize(static_cast<size_t>(nyb_));
    const int32_t pu = ux_ + 64;
    ku_ = pu >> 6;
    to_unit_ = ~uint64_t{0} >> (63 - (pu & 63));
    from_unit_ = ~uint64_t{0} << (pu & 63);
}

void Search::zero(uint64_t* rows, int32_t y, int32_t k0, int32_t k1) { zero_rows(rows, y, y, k0, k1); }

// Words k0..k1 of rows y0..y1 and the words between them: the box's rows
// lie one after the other, so one call clears them all. The words between
// lie outside the part of the box made ready, which is made ready before it
// is read.
void Search::zero_rows(uint64_t* rows, int32_t y0, int32_t y1, int32_t k0, int32_t k1) {
    if (y0 > y1 || k0 > k1) return;
    const size_t words = static_cast<size_t>(y1 - y0) * static_cast<size_t>(nwb_) + static_cast<size_t>(k1 - k0 + 1);
    std::memset(row(rows, y0) + k0, 0, sizeof(uint64_t) * words);
}

// Asks for the cache lines of words k0..k1 of a row of the walls, 8 words
// at a time (a line beyond the last comes with the lines before it).
void Search::prefetch_open(int32_t y, int32_t k0, int32_t k1) const {
    const uint64_t* const o = open_row(y);
    for (int32_t k = k0; k <= k1; k += 8) __builtin_prefetch(o + k);
}

// Makes ready rows y0..y1, words k0..k1 (within the box and its guards),
// beside what is ready already: no cells made, no new ones, no odd levels
// once their bit row is in use. The walls' words there are asked for on the way:
// the sweep that follows reads them, and on a large box that meets them
// for the first time it would otherwise wait for each row in turn.
void Search::cover(int32_t y0, int32_t y1, int32_t k0, int32_t k1) {
    y0 = std::max(y0, by0_ - 1), y1 = std::min(y1, by1_ + 1), k0 = std::max(k0, bk0_ - 1), k1 = std::min(k1, bk1_ + 1);
    // Rows ya..yb, words ka..kb, none of them ready yet.
    const auto ready = [&](int32_t ya, int32_t yb, int32_t ka, int32_t kb) {
        for (int32_t y = ya; y <= yb; ++y) prefetch_open(y, ka, kb);
        zero_rows(reach_, ya, yb, ka, kb);
        if (fresh0_ready_) zero_rows(fresh0_, ya, yb, ka, kb);
        if (fresh1_ready_) zero_rows(fresh1_, ya, yb, ka, kb);
        if (odd_ready_) zero_rows(levels_, ya, yb, ka, kb);
    };
    const bool any_ready = cy0_ <= cy1_;
    const int32_t above = any_ready ? std::min(y1, cy0_ - 1) : y1;
    for (int32_t y = y0; y <= above; ++y) no_spans(y);
    ready(y0, above, k0, k1);
    if (any_ready) {
        for (int32_t y = std::max(y0, cy1_ + 1); y <= y1; ++y) no_spans(y);
        ready(std::max(y0, cy1_ + 1), y1, k0, k1);
        if (k0 < ck0_ || k1 > ck1_) {
            for (int32_t y = std::max(y0, cy0_); y <= std::min(y1, cy1_); ++y) {
                ready(y, y, k0, ck0_ - 1);
                ready(y, y, ck1_ + 1, k1);
            }
        }
    }
    cy0_ = y0, cy1_ = y1, ck0_ = k0, ck1_ = k1;
}

// Level 0: the target and what it reaches by steps towards the unit, all
// of it in their rectangle, row by row from the target's to the unit's;
// each row takes the cells beside those of the row before and spreads
// along its open cells towards the unit's column, up to the first row that
// gets nothing. The guard words and rows around the rows swept are made
// empty; the rest of the box is made ready when a level after it needs it.
void Search::first_level() {
    ya_ = y0_, yb_ = y1_, ka_ = word_of(x0_), kb_ = word_of(x1_);
    // The unit's column is the rectangle's last (the target's lies at or
    // below it), so its word is the last one swept.
    const int32_t ka = ka_, kb = kb_, uy = uy_, ty = ty_;
    const uint64_t to_unit = to_unit_;
    const int32_t step = uy >= ty ? 1 : -1;
    const ptrdiff_t reach_step = step * static_cast<ptrdiff_t>(nwb_);
    const ptrdiff_t open_step = step * static_cast<ptrdiff_t>(row_words_);
    zero(reach_, ty - step, ka - 1, kb + 1);
    no_spans(ty - step);
    // The guard row before the target's holds the target while the target's
    // row is swept, as if the target were below a cell of the row before.
    uint64_t* const guard = row(reach_, ty - step);
    const int32_t kt = word_of(tx_);
    guard[kt] = uint64_t{1} << ((tx_ + 64) & 63);
    const uint64_t* before = guard;
    const uint64_t* o = open_row(ty);
    uint64_t* r = row(reach_, ty);
    int32_t* spans = span(0, ty);
    int32_t* const out = now_rows_.data();
    int32_t rows = 0, swept = 0;
    int32_t y = ty;
    for (;; y += step, o += open_step, r += reach_step, spans += 4 * step) {
        ++swept;
        r[ka - 1] = r[kb + 1] = 0;
        spans[0] = spans[2] = no_lo, spans[1] = spans[3] = no_hi;
        uint64_t carry = 0, any = 0;
        // Towards the unit is towards higher bits, up to its word.
        for (int32_t k = ka; k < kb; ++k) {
            const uint64_t room = o[k];
            const uint64_t fill = fill_up((before[k] | carry) & room, room);
            r[k] = fill;
            carry = fill >> 63;
            any |= fill;
        }
        const uint64_t room = o[kb] & to_unit;
        const uint64_t fill = fill_up((before[kb] | carry) & room, room);
        r[kb] = fill;
        any |= fill;
        before = r;
        if (any == 0) break;
        out[rows++] = y;
        spans[0] = ka, spans[1] = kb;
        if (y == uy) {
            // The guard row beyond the unit's.
            zero(reach_, y + step, ka - 1, kb + 1);
            no_spans(y + step);
            y += step;
            break;
        }
    }
    guard[kt] = 0;
    work_ += static_cast<int64_t>(swept) * (kb - ka + 1);
    now_n_ = rows;
    fresh_any_ = rows > 0 ? 1 : 0;
    // Made ready: the rows from the guard row before the target's to the
    // last one reached (or the guard row after the unit's), which is empty.
    cy0_ = std::min(ty - step, y), cy1_ = std::max(ty - step, y), ck0_ = ka - 1, ck1_ = kb + 1;
    unit_ready_ = cy0_ <= uy && uy <= cy1_;
}

// Level j > 0 over rows top..bottom: in each row the neighbours of the level
// before's new cells and the cells below (above) this level's new cells of
// the row before it towards the unit's, and what they reach sideways
// towards the unit's column over open cells not made yet. They go into the
// level's new cells, the cells made, the row's span and, for odd levels
// from the third, the bit row of odd levels; Count says whether they are
// counted.
template <bool Count, bool Odd, bool Builtin>
void Search::level_rows(int32_t top, int32_t bottom) {
    // Copied, so that they stay in registers while the rows are written.
    const int32_t ka = ka_, kb = kb_, ku = ku_, uy = uy_, level = level_;
    const uint64_t to_unit = to_unit_, from_unit = from_unit_;
    const ptrdiff_t nwb = nwb_;
    const ptrdiff_t off = static_cast<ptrdiff_t>(1 - by0_) * nwb - (bk0_ - 1);
    const ptrdiff_t span_off = static_cast<ptrdiff_t>(1 - by0_) * 4;
    const ptrdiff_t open_words = row_words_;
    const uint64_t* const open = open_;
    uint64_t* const reach = reach_;
    uint64_t* const now = now_;
    const uint64_t* const before = before_;
    uint64_t* const odd_rows = levels_;
    uint64_t* const seeds = seed_;
    int32_t* const spans = scratch_.spans.data();
    const int32_t* const marks = scratch_.marks.data() + (1 - by0_);
    int32_t* const out = now_rows_.data();
    const int32_t odd = level & 1;
    int32_t rows = 0;
    int64_t cells = 0, work = 0;
    // Row y's spans of this level's new cells and of the level before's.
    const ptrdiff_t now_spans = span_off + 2 * odd, before_spans = span_off + 2 * (odd ^ 1);
    const auto span_of = [&](ptrdiff_t which, int32_t y) { return spans + (4 * static_cast<ptrdiff_t>(y) + which); };
    const auto one_row = [&](int32_t y, int32_t from1, int32_t from2) __attribute__((always_inline)) {
        int32_t* const mine = span_of(now_spans, y);
        int32_t lo = kb + 1, hi = ka - 1;
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * nwb + off;
        const uint64_t* const p = before + at;
        {
            // The row's own new cells reach a word further only from its ends.
            const int32_t* const s = mine + (before_spans - now_spans);
            if (s[0] <= s[1]) lo = s[0] - static_cast<int32_t>(p[s[0]] & 1), hi = s[1] + static_cast<int32_t>(p[s[1]] >> 63);
        }
        const auto take = [&](const int32_t* s) { lo = std::min(lo, s[0]), hi = std::max(hi, s[1]); };
        take(span_of(before_spans, y - 1));
        take(span_of(before_spans, y + 1));
        take(span_of(now_spans, from1));
        take(span_of(now_spans, from2));
        lo = std::max(lo, ka), hi = std::min(hi, kb);
        if (lo > hi) {
            mine[0] = no_lo, mine[1] = no_hi;
            return;
        }
        uint64_t* const f = now + at;
        const uint64_t* const a = f + (from1 < y ? -nwb : nwb);
        const uint64_t* const b = f + (from2 < y ? -nwb : nwb);
        const uint64_t* const o = open + static_cast<ptrdiff_t>(y) * open_words;
        uint64_t* const r = reach + at;
        uint64_t* const odd_row = odd_rows + at;
        int32_t first = kb + 2, last = ka - 2;
        const auto put = [&](int32_t k, uint64_t fill) {
            f[k] |= fill;
            r[k] |= fill;
            if constexpr (Odd) odd_row[k] |= fill;
            const bool any = fill != 0;
            first = any && k < first ? k : first;
            last = any && k > last ? k : last;
            if constexpr (Count) cells += cells_of<Builtin>(fill);
        };
        // The seeds reach sideways towards the unit's column: up to its word
        // towards higher bits, beyond it towards lower ones. The unit's word
        // is filled from both sides, from below its own cell and from above
        // it: the second fill leaves out what the first made. Past the
        // seeds' words only a carry goes on.
        const auto fill_row = [&](int32_t lo, int32_t hi, const auto& seed) __attribute__((always_inline)) {
            uint64_t carry = 0;
            int32_t k = lo;
            for (const int32_t end = std::min(hi, ku); k <= end; ++k) {
                const uint64_t room = o[k] & ~r[k] & (k == ku ? to_unit : ~uint64_t{0});
                const uint64_t fill = fill_up((seed(k) | carry) & room, room);
                put(k, fill);
                carry = fill >> 63;
            }
            for (; carry != 0 && k <= ku; ++k) {
                const uint64_t room = o[k] & ~r[k] & (k == ku ? to_unit : ~uint64_t{0});
                const uint64_t fill = fill_up(carry & room, room);
                put(k, fill);
                carry = fill >> 63;
            }
            carry = 0;
            k = hi;
            for (const int32_t end = std::max(lo, ku); k >= end; --k) {
                const uint64_t room = o[k] & ~r[k] & (k == ku ? from_unit : ~uint64_t{0});
                const uint64_t fill = fill_down((seed(k) | carry << 63) & room, room);
                put(k, fill);
                carry = fill & 1;
            }
            for (; carry != 0 && k >= ku; --k) {
                const uint64_t room = o[k] & ~r[k] & (k == ku ? from_unit : ~uint64_t{0});
                const uint64_t fill = fill_down((carry << 63) & room, room);
                put(k, fill);
                carry = fill & 1;
            }
        };
        // The neighbours of the level before's new cells, and the cells
        // below (above) this level's new cells of the rows before.
        const ptrdiff_t down = nwb;
        const auto seed_at = [&](int32_t k) {
            const uint64_t m = p[k];
            return m | (m << 1) | (p[k - 1] >> 63) | (m >> 1) | (p[k + 1] << 63) | p[k - down] | p[k + down] | a[k] |
                   b[k];
        };
        if (from1 == from2 && marks[y] != level) {
            // Away from the level before's new cells a row's seeds are the
            // cells beside this level's new cells of the row before it.
            fill_row(lo, hi, [&](int32_t k) { return a[k]; });
        } else {
            // The seeds are read before the row is filled (at level 1 the
            // level before is the cells made, which the fill changes as it
            // goes). Seeds on walls or on cells made already reach nothing:
            // only the words from the first to the last with other seeds are
            // filled from.
            int32_t useful_lo = hi + 1, useful_hi = lo - 1;
            for (int32_t k = lo; k <= hi; ++k) {
                const uint64_t seed = seed_at(k);
                seeds[k] = seed;
                const bool useful = (seed & o[k] & ~r[k]) != 0;
                useful_lo = useful_lo > hi && useful ? k : useful_lo;
                useful_hi = useful ? k : useful_hi;
            }
            fill_row(useful_lo, useful_hi, [&](int32_t k) { return seeds[k]; });
        }
        if (first > last) {
            mine[0] = no_lo, mine[1] = no_hi;
            return;
        }
        work += last - first + 1;
        out[rows++] = y;
        mine[0] = first, mine[1] = last;
    };
    // A row beside none of the level before's new cells and below (above)
    // no new cells of this level has nothing to make.
    const auto quiet = [&](int32_t y, int32_t from) {
        const int32_t* const s = span_of(now_spans, from);
        return marks[y] != level && s[0] > s[1];
    };
    // Above the unit each row takes the cells below the row above, top down;
    // below it each the cells above the row below, bottom up; the unit's row
    // comes last, with both. The guard rows beyond the sweep have none.
    int32_t y = top < uy ? top : bottom, step = top < uy ? 1 : -1;
    for (;;) {
        const bool unit_row = y == uy;
        const int32_t from1 = unit_row ? uy - 1 : y - step, from2 = unit_row ? uy + 1 : y - step;
        if (!unit_row && quiet(y, from1)) {
            int32_t* const s = span_of(now_spans, y);
            s[0] = no_lo, s[1] = no_hi;
        } else {
            one_row(y, from1, from2);
        }
        if (unit_row) break;
        y += step;
        // From the row above the unit's to the bottom one, then up to the
        // unit's own.
        if (y == uy && step > 0 && bottom > uy) y = bottom, step = -1;
    }
    fresh_cells_ += cells;
    work_ += work + (bottom - top + 1);
    now_n_ = rows;
    fresh_any_ = rows > 0 ? 1 : 0;
}

// The rows of a level whose cells are counted, with the count the
// processor has.
void Search::counted_rows(int32_t top, int32_t bottom, bool odd) {
    constexpr bool builtin = !KW_COUNT_TWICE;
    odd ? level_rows<true, true, builtin>(top, bottom) : level_rows<true, false, builtin>(top, bottom);
}

void Search::counted_rows_popcount(int32_t top, int32_t bottom, bool odd) {
    odd ? level_rows<true, true, true>(top, bottom) : level_rows<true, false, true>(top, bottom);
}

// Makes level j; answers whether it has new cells.
bool Search::sweep(int32_t j) {
    level_ = j;
    if (j == 0) {
        first_level();
    } else {
        ya_ = std::max(by0_, y0_ - j), yb_ = std::min(by1_, y1_ + j);
        ka_ = word_of(std::max(bx0_, x0_ - j)), kb_ = word_of(std::min(bx1_, x1_ + j));
        // What a level first needs is made ready where the box is ready so far.
        if (j == 1) {
            zero_rows(levels_, cy0_, cy1_, ck0_, ck1_);
            odd_ready_ = true;
        }
        if (j == 2 || j == 3) {
            zero_rows(j == 2 ? fresh0_ : fresh1_, cy0_, cy1_, ck0_, ck1_);
            (j == 2 ? fresh0_ready_ : fresh1_ready_) = true;
        }
        cover(ya_ - 1, yb_ + 1, ka_ - 1, kb_ + 1);
        // Rows farther from the unit than the level before's new cells get
        // nothing.
        const int32_t* const before_rows = before_rows_.data();
        const int32_t n = before_n_;
        int32_t top = uy_, bottom = uy_;
        for (int32_t i = 0; i < n; ++i) top = std::min(top, before_rows[i] - 1), bottom = std::max(bottom, before_rows[i] + 1);
        top = std::max(top, ya_), bottom = std::min(bottom, yb_);
        int32_t* const marks = scratch_.marks.data() + (1 - by0_);
        for (int32_t i = 0; i < n; ++i) marks[before_rows[i] - 1] = marks[before_rows[i]] = marks[before_rows[i] + 1] = j;
        const bool count = j > thin_after || (j & 1) == 0;
        const bool odd = (j & 1) != 0 && now_ != levels_;
        if (!count)
            odd ? level_rows<false, true, false>(top, bottom) : level_rows<false, false, false>(top, bottom);
        else if (KW_COUNT_TWICE && has_popcount())
            counted_rows_popcount(top, bottom, odd);
        else
            counted_rows(top, bottom, odd);
        // The level before's new cells are cleared for the next level: row by
        // row, or all rows from the first to the last at once (the words
        // between them are clear already) when that is less to write.
        const int32_t parity = (j - 1) & 1;
        const bool clear = before_ != reach_ && before_ != levels_;
        int32_t words = 0;
        for (int32_t i = 0; i < n; ++i) {
            int32_t* const s = span(parity, before_rows[i]);
            words += s[1] - s[0] + 1 + 8;
        }
        const bool at_once = clear && n > 0 && static_cast<int64_t>(bottom - top + 1) * nwb_ < 2 * words;
        for (int32_t i = 0; i < n; ++i) {
            int32_t* const s = span(parity, before_rows[i]);
            if (clear && !at_once) zero(before_, before_rows[i], s[0], s[1]);
            s[0] = no_lo, s[1] = no_hi;
        }
        if (at_once) zero_rows(before_, top, bottom, bk0_ - 1, bk1_ + 1);
    }
    before_rows_.swap(now_rows_);
    before_n_ = now_n_;
    now_n_ = 0;
    return fresh_any_ != 0;
}

// The cells of the odd levels up to thin_after, once they are made: those
// of the bit row of odd levels, over the part of the box made ready. The
// even levels' are counted as they are filled; the odd ones' here at once,
// since most searches end before thin_after.
int64_t Search::odd_cells() const {
    int64_t cells = 0;
    for (int32_t y = cy0_; y <= cy1_; ++y) {
        const uint64_t* const odd = row(levels_, y);
        for (int32_t k = ck0_; k <= ck1_; ++k) cells += cell_count(odd[k]);
    }
    return cells;
}

// Whether a neighbour of a cell of level l, one step away from the unit
// (of level l or l + 1) or towards it (l - 1 or l), is made and of the
// given level: told by the level's oddness.
inline bool Search::in_level(int32_t x, int32_t y, int32_t level) const {
    return levels().has(row(reach_, y), x, level);
}

// The steps in the map's direction i from (x, y), a cell of level l whose
// first step on is i and keeps the level, that the route takes one after
// another, at most `most`. A step that keeps the level stays on the same
// side of the unit, so the route goes on while the directions before i are
// not one nearer (the one it came from never is) and the next cell in
// direction i is of level l.
inline int32_t Search::away_run(int32_t i, const uint64_t* r, int32_t x, int32_t y, int32_t l, int32_t most,
                                const int32_t* dx, const int32_t* dy) const {
    // The level a step in direction d from row y or column x is one nearer
    // at: the same away from the unit, one less towards it.
    const auto want = [&](int32_t d) {
        return l - !away(x, y, d, dx, dy);
    };
    const Levels v = levels();
    const int32_t s = dx[i];
    if (s == 0) {
        // Across the search's rows, a row at a time. Before the map's up or
        // down come its left and right, along the row.
        const ptrdiff_t next = dy[i] * static_cast<ptrdiff_t>(nwb_);
        const int32_t w0 = want(0), w1 = want(1);
        int32_t n = 1;
        for (const uint64_t* at = r + next; n < most; at += next, ++n) {
            if (i >= 2 && (v.has(at, x + dx[0], w0) || v.has(at, x + dx[1], w1))) break;
            if (!v.has(at + next, x, l)) break;
        }
        return n;
    }
    const int32_t p = x + s + 64;
    if (i < 2) return run_from(p, s, most, [&](int32_t k) { return v.at(r, k, l); });
    // Along the search's rows, which are the map's columns: the map's left
    // and right are the rows beside.
    const int32_t w0 = want(0), w1 = want(1);
    const uint64_t* const r0 = r + dy[0] * static_cast<ptrdiff_t>(nwb_);
    const uint64_t* const r1 = r + dy[1] * static_cast<ptrdiff_t>(nwb_);
    const auto good = [&](int32_t k) {
        const uint64_t on =
            s > 0 ? v.at(r, k, l) >> 1 | v.at(r, k + 1, l) << 63 : v.at(r, k, l) << 1 | v.at(r, k - 1, l) >> 63;
        return on & ~v.at(r0, k, w0) & ~v.at(r1, k, w1);
    };
    return 1 + run_from(p, s, most - 1, good);
}

// The route from the unit, of level `level`: at each tile the first of
// left, right, up, down one step nearer the target. Steps that keep the
// level are taken in runs.
template <class Route>
bool Search::trace(int32_t level, Route& route) const {
    const int32_t length = apart_ + 2 * level;
    route.start(from_, length);
    int32_t x = ux_, y = uy_, l = level;
    const uint64_t* r = row(reach_, y);
    int32_t dx[4], dy[4];
    map_steps(dx, dy);
    // After a run to the map's left or right, neither is nearer: one is
    // the way the run came, the other the way it would have gone on.
    int32_t first = 0;
    for (int32_t step = 0;;) {
        if (l == 0) {
            // The rest is as long as the grid distance (not so with
            // inconsistent levels), and ends on the target.
            if (step + std::abs(x - tx_) + std::abs(y - ty_) != length) return false;
            straight_on(x, y, route);
            return route.give(length);
        }
        // The length used up short of level 0 (not so with consistent levels).
        if (step == length) return false;
        const int32_t i = nearer(r, x, y, l, dx, dy, first);
        if (i == 4) return false;  // not so with consistent levels
        const bool keeps = away(x, y, i, dx, dy);
        int32_t n = 1;
        if (keeps)
            n = away_run(i, r, x, y, l, length - step, dx, dy);
        else
            --l;
        first = keeps && i < 2 ? 2 : 0;
        x += dx[i] * n, y += dy[i] * n, step += n;
        r += dy[i] * n * static_cast<ptrdiff_t>(nwb_);
        route.run(i, n);
    }
}

// The rest of a route within level 0 from (x, y), the route's tile so
// far: every step goes towards the target, the step sideways on the map
// first when its cell is of level 0 (along the search's rows, or across
// them when they are the map's columns). Runs of steps along a row are
// read off its words, runs across rows a row at a time. It ends on the
// target whatever the levels: the last runs go to its column and row.
template <class Route>
void Search::straight_on(int32_t x, int32_t y, Route& route) const {
    const int32_t sy = ty_ < y ? -1 : 1;
    // The step on the map for one column less and for one row towards the
    // target's.
    const int32_t side_x = across_ ? (mirrored_ ? 3 : 2) : (mirrored_ ? 1 : 0);
    const int32_t side_y = across_ ? (sy > 0 ? 1 : 0) : (sy > 0 ? 3 : 2);
    const int32_t tx = tx_, ty = ty_;
    // The cells made in row y, and the step to the next row towards the
    // target's.
    const uint64_t* r = row(reach_, y);
    const ptrdiff_t next = sy * static_cast<ptrdiff_t>(nwb_);
    const Levels v = levels();
    if (across_) {
        while (y != ty) {
            // Across while the cell across is of level 0; else along the
            // row up to the first cell whose neighbour across is, then across.
            int32_t n = 0;
            while (y != ty && v.has(r + next, x, 0)) y += sy, r += next, ++n;
            if (n == 0) {
                const uint64_t* const across = r + next;
                n = run_from(x + 64, -1, x - tx, [&](int32_t k) { return ~v.at(across, k, 0); });
                route.run(side_x, n);
                x -= n;
                y += sy, r += next, n = 1;
            }
            route.run(side_y, n);
        }
        route.run(side_x, x - tx);
        return;
    }
    for (;;) {
        // Sideways while the cells are of level 0, at most to the target's
        // column.
        const int32_t n = run_from(x - 1 + 64, -1, x - tx, [&](int32_t k) { return v.at(r, k, 0); });
        route.run(side_x, n);
        x -= n;
        // Then every step left once in the target's column (or row), or
        // across while the cell beside is not of level 0.
        if (x == tx || y == ty) {
            route.run(side_x, x - tx);
            route.run(side_y, std::abs(ty - y));
            return;
        }
        int32_t m = 0;
        do y += sy, r += next, ++m;
        while (y != ty && !v.has(r, x - 1, 0));
        route.run(side_y, m);
    }
}

// The route of level 0: every step goes towards the target, and the step
// sideways on the map comes first when its cell is made.
template <class Route>
bool Search::straight_trace(Route& route) const {
    route.start(from_, apart_);
    straight_on(ux_, uy_, route);
    return route.give(apart_);
}

// The layout and the box for the unit (or reference) and the target; false
// when they lie farther apart along the grid than the wave reaches.
bool Search::start() {
    const int32_t map_width = stride_ - 1;
    const int32_t map_height = static_cast<int32_t>(closed_.size() / static_cast<size_t>(stride_)) - 2;
    const int32_t fx = from_ % stride_, fy = from_ / stride_, gx = target_ % stride_, gy = target_ / stride_;
    across_ = std::abs(fy - gy) > std::abs(fx - gx);
    if (across_) {
        ux_ = fy, uy_ = fx, tx_ = gy, ty_ = gx;
        width_ = map_height, height_ = map_width, span_ = map_height + 1;
    } else {
        ux_ = fx, uy_ = fy, tx_ = gx, ty_ = gy;
        width_ = map_width, height_ = map_height, span_ = stride_;
    }
    mirrored_ = tx_ > ux_;
    if (mirrored_) ux_ = span_ - ux_, tx_ = span_ - tx_;
    apart_ = std::abs(ux_ - tx_) + std::abs(uy_ - ty_);
    if (apart_ > wave_top_) return false;
    open_ = walls_.open[(across_ ? 2 : 0) + (mirrored_ ? 1 : 0)].data();
    row_words_ = walls_.row_words[across_ ? 1 : 0];
    choose_box();
    return true;
}

template <class Route>
bool Search::run(Route& route) {
    if (closed_[static_cast<size_t>(from_)] != 0 || closed_[static_cast<size_t>(target_)] != 0) return false;
    if (!start()) {
        route.none();
        return true;
    }
    const uint64_t unit_bit = uint64_t{1} << ((ux_ + 64) & 63);
    for (int32_t j = 0; j <= top_level_; ++j) {
        // Level 1's new cells are made in the bit row of odd levels.
        before_ = j == 1 ? reach_ : j == 2 ? levels_ : j % 2 == 0 ? fresh1_ : fresh0_;
        now_ = j == 1 ? levels_ : j % 2 == 0 ? fresh0_ : fresh1_;
        const bool grew = sweep(j);
        if (j > 0) unit_ready_ = true;
        if (unit_ready_ && (row(reach_, uy_)[ku_] & unit_bit) != 0) {
            return j > 0 ? trace(j, route) : straight_trace(route);
        }
        // Nothing new: the target's whole region is made, without the unit.
        if (!grew) {
            route.none();
            return true;
        }
        if (work_ > budget_) return false;
        // Levels that add a cell or two a row, as along a corridor or round
        // the end of a long wall, go faster cell by cell.
        fresh_rows_ += j > 0 ? static_cast<int64_t>(before_n_) : 0;
        if (j == thin_after) fresh_cells_ += odd_cells();
        if (j >= thin_from && fresh_cells_ < 4 * fresh_rows_) return false;
    }
    // A level further would pass the wave's reach.
    if (apart_ + 2 * (top_level_ + 1) > wave_top_) {
        route.none();
        return true;
    }
    return false;
}


// Of the cells a route passed before it met an earlier one, every
// noted_every-th and the target are noted with the journey and the step:
// a route that meets it walks on over its cells to the next one noted.
constexpr size_t noted_every = 16;

// The cells noted, open addressing by cell, at most half full.
class Passed {
public:
    explicit Passed(WordRouteScratch& s) : keys_(s.passed), values_(s.passed_at) {
        keys_.assign(size_t{1} << 12, -1);
        values_.resize(keys_.size());
    }
    void add(int32_t cell, uint32_t journey, uint32_t step) {
        if (2 * (count_ + 1) > keys_.size()) grow();
        size_t i = home(cell);
        while (keys_[i] >= 0) i = (i + 1) & (keys_.size() - 1);
        keys_[i] = cell;
        values_[i] = uint64_t{journey} << 32 | step;
        ++count_;
    }
    bool find(int32_t cell, uint64_t& value) const {
        for (size_t i = home(cell); keys_[i] >= 0; i = (i + 1) & (keys_.size() - 1))
            if (keys_[i] == cell) {
                value = values_[i];
                return true;
            }
        return false;
    }
    size_t bytes() const { return keys_.capacity() * sizeof(int32_t) + values_.capacity() * sizeof(uint64_t); }

private:
    size_t home(int32_t cell) const {
        return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(cell)) * 0x9E3779B97F4A7C15ull) >>
                                   32) &
               (keys_.size() - 1);
    }
    void grow() {
        std::vector<int32_t> keys(keys_.size() * 2, -1);
        std::vector<uint64_t> values(keys.size());
        keys.swap(keys_);
        values.swap(values_);
        count_ = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] >= 0) {
                size_t j = home(keys[i]);
                while (keys_[j] >= 0) j = (j + 1) & (keys_.size() - 1);
                keys_[j] = keys[i];
                values_[j] = values[i];
                ++count_;
            }
    }
    std::vector<int32_t>& keys_;
    std::vector<uint64_t>& values_;
    size_t count_ = 0;
};

// The route of journey i, whose unit is on (x, y) of the given level, into
// moves[i]: read off the levels up to the target or the first cell an
// earlier route passed, whose steps from there it takes. False when the
// levels do not lead to the target (not so with consistent levels).
bool Search::read_route(int32_t i, int32_t x, int32_t y, int32_t level, int32_t length, GroupRoutes& routes) {
    Passed& passed = *passed_at_;
    uint8_t* const out = routes.steps.data() + routes.begin[static_cast<size_t>(i)];
    size_t& end = routes.end[static_cast<size_t>(i)];
    const size_t most = static_cast<size_t>(length);
    size_t count = 0;
    int32_t dx[4], dy[4];
    map_steps(dx, dy);
    bool on_passed = false;
    for (int32_t l = level;;) {
        const int32_t n = cell(x, y);
        uint64_t& seen = row(passed_, y)[(x + 64) >> 6];
        const uint64_t bit = uint64_t{1} << ((x + 64) & 63);
        uint64_t at = 0;
        if ((seen & bit) != 0) {
            // On an earlier route: on along it to a cell whose step there is
            // noted, then that route's rest.
            on_passed = true;
            if (passed.find(n, at)) {
                const size_t j = static_cast<size_t>(at >> 32);
                const uint8_t* const rest = routes.steps.data() + routes.begin[j] + (at & 0xFFFFFFFFu);
                const size_t rest_count = routes.end[j] - routes.begin[j] - (at & 0xFFFFFFFFu);
                if (count + rest_count != most) return false;
                std::copy(rest, rest + rest_count, out + count);
                end += most;
                return true;
            }
        } else {
            // Every cell after one an earlier route passed is that route's.
            if (on_passed) return false;
            seen |= bit;
            if (count % noted_every == 0 || n == target_)
                passed.add(n, static_cast<uint32_t>(i), static_cast<uint32_t>(count));
            if (n == target_) {
                end += count;
                return count == most;
            }
        }
        if (count >= most) return false;
        int32_t k = 0;
        if (l == 0) {
            int32_t nx = x, ny = y;
            next_straight(nx, ny, [&](int32_t cx, int32_t cy) { return in_level(cx, cy, 0); });
            while (nx != x + dx[k] || ny != y + dy[k]) ++k;
        } else {
            k = nearer(x, y, l, dx, dy);
            if (k == 4) return false;
            if (!away(x, y, k, dx, dy)) --l;
        }
        x += dx[k], y += dy[k];
        out[count++] = static_cast<uint8_t>(k);
    }
}

void Search::run_group(const std::vector<int32_t>& froms, size_t most_left, GroupRoutes& routes) {
    std::vector<uint8_t>& served = routes.served;
    served.assign(froms.size(), 0);
    routes.begin.assign(froms.size(), 0);
    routes.end.assign(froms.size(), 0);
    if (closed_[static_cast<size_t>(target_)] != 0) return;
    group_ = true;
    if (!start()) return;
    // The units not met yet, in the search's columns and rows, and those met
    // with their levels.
    struct Unit {
        int32_t i, x, y, level;
    };
    std::vector<Unit> waiting, met;
    size_t left = 0;  // the units the search cannot meet
    for (size_t i = 0; i < froms.size(); ++i) {
        const int32_t n = froms[i];
        int32_t x, y;
        place(n, x, y);
        if (n == target_ || closed_[static_cast<size_t>(n)] != 0 || x < bx0_ || x > bx1_ || y < by0_ || y > by1_) {
            ++left;
            continue;
        }
        waiting.push_back({static_cast<int32_t>(i), x, y, 0});
    }
    for (int32_t j = 0; j <= top_level_ && !waiting.empty(); ++j) {
        before_ = j == 1 ? reach_ : j == 2 ? levels_ : j % 2 == 0 ? fresh1_ : fresh0_;
        now_ = j == 1 ? levels_ : j % 2 == 0 ? fresh0_ : fresh1_;
        const bool grew = sweep(j);
        for (size_t w = 0; w < waiting.size();) {
            const Unit u = waiting[w];
            if (made_ready(u.x, u.y) && made(u.x, u.y)) {
                met.push_back({u.i, u.x, u.y, j});
                waiting[w] = waiting.back();
                waiting.pop_back();
            } else {
                ++w;
            }
        }
        // The units met so far have their levels made; the others are left.
        // Thin levels go on: one search here stands for many of its own.
        // But when many units are still to be met after a few levels, their
        // detours are long, and the search that goes on to meet them costs
        // more than a field.
        if (!grew || work_ > budget_ || (j == thin_after && left + waiting.size() > most_left)) break;
    }
    // Too many left: the routes are not worth reading.
    if (left + waiting.size() > most_left) return;
    // In the order of the journeys, so that which route takes whose rest
    // depends on them alone.
    std::sort(met.begin(), met.end(), [](const Unit& a, const Unit& b) { return a.i < b.i; });
    // Each route's room, as long as its level says; a unit farther than the
    // wave reaches is left to its own search, which tells it so.
    const auto length = [&](const Unit& u) { return apart_ + 2 * u.level - (std::abs(u.x - ux_) + std::abs(u.y - uy_)); };
    size_t total = 0;
    for (const Unit& u : met) {
        if (length(u) > wave_top_) continue;
        routes.begin[static_cast<size_t>(u.i)] = routes.end[static_cast<size_t>(u.i)] = total;
        total += static_cast<size_t>(length(u));
    }
    routes.steps.resize(total);
    Passed passed(scratch_);
    passed_at_ = &passed;
    for (const Unit& u : met) {
        if (length(u) > wave_top_) continue;
        if (!read_route(u.i, u.x, u.y, u.level, length(u), routes)) {
            // Its cells stay passed: every journey is left to a search of
            // its own.
            served.assign(froms.size(), 0);
            return;
        }
        served[static_cast<size_t>(u.i)] = 1;
    }
}

}  // namespace

void make_word_walls(WordWalls& walls, int32_t stride, const std::vector<uint8_t>& closed) {
    const size_t rows = closed.size() / static_cast<size_t>(stride);
    const int32_t height = static_cast<int32_t>(rows) - 2;
    walls.stride = stride;
    walls.span_across = height + 1;
    // The map's rows, columns 0 (the edge) to stride - 1.
    const size_t n = static_cast<size_t>(walls.row_words[0] = (stride + 63) / 64 + 2);
    std::vector<uint64_t>& o = walls.open[0];
    o.assign(rows * n, 0);
    for (size_t y = 0; y < rows; ++y)
        for (size_t k = 1; k + 1 < n; ++k) {
            const int32_t x = 64 * static_cast<int32_t>(k - 1);
            const size_t first = y * static_cast<size_t>(stride) + static_cast<size_t>(x);
            o[y * n + k] = open_bits(closed.data() + first, std::min(64, stride - x), first + 64 <= closed.size());
        }
    mirror_rows(o, walls.open[1], rows, n, stride);
    // The map's columns, 0 to stride (the edges on either side), each with
    // rows 0 to height + 1: 64 rows and 64 columns at a time, transposed.
    const size_t columns = static_cast<size_t>(stride) + 1;
    const size_t m = static_cast<size_t>(walls.row_words[1] = (height + 2 + 63) / 64 + 2);
    std::vector<uint64_t>& t = walls.open[2];
    t.assign(columns * m, 0);
    uint64_t block[64];
    for (size_t y0 = 0; y0 < rows; y0 += 64)
        for (size_t k = 1; k + 1 < n; ++k) {
            for (size_t j = 0; j < 64; ++j) block[j] = y0 + j < rows ? o[(y0 + j) * n + k] : 0;
            transpose_block(block);
            for (size_t i = 0; i < 64; ++i) {
                const size_t x = 64 * (k - 1) + i;
                if (x < columns) t[x * m + y0 / 64 + 1] = block[i];
            }
        }
    mirror_rows(t, walls.open[3], columns, m, height + 1);
}

void word_wall_changed(WordWalls& walls, int32_t cell, bool now_blocked) {
    if (walls.stride == 0) return;
    const int32_t x = cell % walls.stride, y = cell / walls.stride;
    const auto set = [&](int32_t layout, int32_t row, int32_t column) {
        uint64_t& w = walls.open[layout][static_cast<size_t>(row) * static_cast<size_t>(walls.row_words[layout / 2]) +
                                         static_cast<size_t>((column + 64) >> 6)];
        const uint64_t bit = uint64_t{1} << ((column + 64) & 63);
        w = now_blocked ? w & ~bit : w | bit;
    };
    set(0, y, x);
    set(1, y, walls.stride - x);
    set(2, x, y);
    set(3, x, walls.span_across - y);
}

bool word_route(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls, WordRouteScratch& scratch,
                int32_t wave_top, int32_t from, int32_t target, std::vector<int32_t>& cells) {
    RouteCells route(stride, cells);
    const bool found = Search(stride, closed, walls, scratch, wave_top, from, target).run(route);
    // A search over a large box leaves no large scratch behind.
    scratch.large.reset();
    return found;
}

bool word_route_steps(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls,
                      WordRouteScratch& scratch, int32_t wave_top, int32_t from, int32_t target,
                      std::vector<uint8_t>& moves, int32_t& steps) {
    RouteSteps route(moves, steps);
    const bool found = Search(stride, closed, walls, scratch, wave_top, from, target).run(route);
    scratch.large.reset();
    return found;
}

void ready_word_scratch(WordRouteScratch& scratch, size_t words) {
    words = std::min(words, kept_box_words);
    if (scratch.size != words) {
        scratch.words = words != 0 ? make_unique_for_overwrite<uint64_t[]>(words) : nullptr;
        scratch.size = words;
    }
    if (words != 0) std::memset(scratch.words.get(), 0, words * sizeof(uint64_t));
}

}  // namespace kw

namespace kw {

size_t word_group_routes(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls,
                         WordRouteScratch& scratch, int32_t wave_top, int32_t reference, int32_t target,
                         const std::vector<int32_t>& froms, size_t most_left, GroupRoutes& routes) {
    Search search(stride, closed, walls, scratch, wave_top, reference, target);
    search.run_group(froms, most_left, routes);
    const size_t most = search.held() + scratch.passed.capacity() * sizeof(int32_t) +
                        scratch.passed_at.capacity() * sizeof(uint64_t);
    scratch.large.reset();
    scratch.passed = {};
    scratch.passed_at = {};
    return most;
}

}  // namespace kw
