#include "path/field_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace kw {

namespace {

constexpr uint64_t column_0 = 0x0101010101010101ULL, column_7 = column_0 << 7;

// Bit c of the result for byte c of the eight: whether it is nonzero.
uint64_t nonzero_bytes(uint64_t v) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t high = (((v & low7) + low7) | v) & ~low7;  // the top bit of each nonzero byte
    return ((high >> 7) * 0x0102040810204080ULL) >> 56;
}

// The set bits of the word (without a processor's own count, which not
// every processor has).
int32_t count_bits(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int32_t>((v * 0x0101010101010101ULL) >> 56);
}

// Bit c of a byte at bit `width` * c.
template <int width>
constexpr auto spread_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t c = 0; c < 8; ++c)
            if ((b >> c) & 1) t[b] |= 1U << (width * c);
    return t;
}
constexpr auto spread_4 = spread_table<4>();
constexpr auto spread_2 = spread_table<2>();

// ORs `value` into `v` from bit `bit` on; bits past the end are 0.
void or_bits(std::vector<uint8_t>& v, size_t bit, uint64_t value) {
    size_t at = bit >> 3;
    value <<= bit & 7;
    if (at + 8 <= v.size()) {
        uint64_t word;
        std::memcpy(&word, v.data() + at, 8);
        word |= value;
        std::memcpy(v.data() + at, &word, 8);
        return;
    }
    for (; value != 0 && at < v.size(); ++at, value >>= 8) v[at] |= static_cast<uint8_t>(value);
}

// The grid's tiles, with a margin of a row of tiles and one more before
// them and after, so that the neighbours of every tile can be read.
size_t tile_count(int32_t across, int32_t down) {
    return static_cast<size_t>(across) * static_cast<size_t>(down) + 2 * (static_cast<size_t>(across) + 1);
}

void size_bits(FieldBits& b, int32_t across, int32_t down) {
    if (b.across == across && b.down == down) return;
    b.across = across;
    b.down = down;
    b.count = tile_count(across, down);
    b.tiles = std::make_unique<FieldBits::Tile[]>(b.count);
    b.walls_known = false;
}

// Tiles across and down for the grid of the mask: columns 0 to width + 1
// and rows 0 to height + 1.
std::pair<int32_t, int32_t> tiles_of(int32_t stride, size_t mask_size) {
    const int32_t width = stride - 1, height = static_cast<int32_t>(mask_size / static_cast<size_t>(stride)) - 2;
    return {(width + 2 + 7) / 8, (height + 2 + 7) / 8};
}

size_t margin(const FieldBits& b) { return static_cast<size_t>(b.across) + 1; }

}  // namespace

size_t field_bits_bytes(int32_t stride, size_t mask_size) {
    const auto [across, down] = tiles_of(stride, mask_size);
    return tile_count(across, down) * sizeof(FieldBits::Tile);
}

FieldFound field_search(FieldBits& b, const std::vector<uint8_t>& mask, int32_t stride, int32_t target,
                        int32_t max_level, bool levels) {
    const int32_t width = stride - 1, height = static_cast<int32_t>(mask.size() / static_cast<size_t>(stride)) - 2;
    // The tiles cover columns 0 to width + 1 and rows 0 to height + 1: the
    // edges are walls, and so is what lies beyond them.
    const auto [across, down] = tiles_of(stride, mask.size());
    size_bits(b, across, down);
    const int32_t tx = target % stride, ty = target / stride;
    const size_t base = margin(b);
    FieldBits::Tile* const tiles = b.tiles.get();
    if (!b.walls_known) {
        for (int32_t y8 = 0; y8 < down; ++y8)
            for (int32_t x8 = 0; x8 < across; ++x8) {
                uint64_t walls = 0;
                for (int32_t row = 0; row < 8; ++row) {
                    const int32_t y = y8 * 8 + row, x = x8 * 8;
                    uint64_t bits = 0xFF;
                    if (y <= height + 1 && x + 7 <= width) {
                        uint64_t v;
                        std::memcpy(&v, mask.data() + static_cast<size_t>(y) * stride + x, 8);
                        bits = nonzero_bytes(v);
                    } else if (y <= height + 1) {
                        bits = 0;
                        for (int32_t c = 0; c < 8; ++c)
                            if (x + c > width || mask[static_cast<size_t>(y) * stride + x + c] != 0) bits |= 1U << c;
                    }
                    walls |= bits << (8 * row);
                }
                tiles[base + static_cast<size_t>(y8) * static_cast<size_t>(across) + static_cast<size_t>(x8)].walls = walls;
            }
        b.walls_known = true;
        b.stride = stride;
    }

    const size_t up = static_cast<size_t>(across);
    FieldFound f;
    const uint32_t start = static_cast<uint32_t>(base + static_cast<size_t>(ty >> 3) * up + static_cast<size_t>(tx >> 3));
    const uint64_t start_bit = uint64_t{1} << ((ty & 7) * 8 + (tx & 7));
    tiles[start].seen |= start_bit;
    FieldBits::Entry* now = b.now.make(1);
    now[0] = {start, start_bit};
    size_t now_count = 1;
    b.every.clear();
    if (levels) b.every.push_back({start, start_bit});
    b.level_start.assign(1, 0);
    uint32_t low_tile = start, high_tile = start;  // the first and the last reached, in tile order
    int32_t level = 0;
    enum { from_left, from_right, from_above, from_any };
    for (; level < max_level && now_count > 0; ++level) {
        // Every cell of the level onto its four neighbours, a tile at a
        // time, each neighbour noting the side it is reached from (a cell
        // reached from below only among all it is reached from). The
        // level's own tiles first, each listed once; then the tiles beside
        // them that it has cells next to, listed when they were not yet.
        uint32_t* const touched = b.touched.make(5 * now_count);
        size_t touched_count = 0;
        for (size_t i = 0; i < now_count; ++i) {
            const FieldBits::Entry e = now[i];
            const uint64_t c = e.cells;
            uint64_t* const from = tiles[e.tile].from;
            const uint64_t l = (c << 1) & ~column_0, r = (c >> 1) & ~column_7, a = c << 8;
            from[from_left] |= l;
            from[from_right] |= r;
            from[from_above] |= a;
            from[from_any] |= l | r | a | (c >> 8);
            touched[touched_count++] = e.tile;
        }
        const auto add = [&](size_t t, int32_t side, uint64_t cells) {
            uint64_t* const from = tiles[t].from;
            touched[touched_count] = static_cast<uint32_t>(t);
            touched_count += from[from_any] == 0;
            from[side] |= cells;
            from[from_any] |= cells;
        };
        for (size_t i = 0; i < now_count; ++i) {
            const uint64_t c = now[i].cells;
            const size_t t = now[i].tile;
            if ((c & column_0) != 0) add(t - 1, from_right, (c & column_0) << 7);
            if ((c & column_7) != 0) add(t + 1, from_left, (c & column_7) >> 7);
            if ((c >> 56) != 0) add(t + up, from_above, c >> 56);
            if ((c & 0xFF) != 0) add(t - up, from_any, c << 56);
        }
        // The new cells, and the step of each: the first of left, right,
        // up, down on the level before.
        FieldBits::Entry* const next = b.next.make(touched_count);
        size_t next_count = 0;
        for (size_t k = 0; k < touched_count; ++k) {
            const uint32_t t = touched[k];
            FieldBits::Tile& tile = tiles[t];
            const uint64_t open = ~(tile.walls | tile.seen);
            const uint64_t left = tile.from[from_left] & open;
            const uint64_t right = tile.from[from_right] & open & ~left;
            const uint64_t above = tile.from[from_above] & open & ~(left | right);
            const uint64_t below = tile.from[from_any] & open & ~(left | right | above);
            tile.from[0] = tile.from[1] = tile.from[2] = tile.from[3] = 0;
            const uint64_t fresh = left | right | above | below;
            tile.seen |= fresh;
            tile.low |= right | below;
            tile.high |= above | below;
            next[next_count] = {t, fresh};
            next_count += fresh != 0;
            low_tile = fresh != 0 && t < low_tile ? t : low_tile;
            high_tile = fresh != 0 && t > high_tile ? t : high_tile;
        }
        std::swap(b.now, b.next);
        now = next;
        now_count = next_count;
        if (now_count > 0) f.farthest = level + 1;
        if (levels) {
            b.level_start.push_back(static_cast<uint32_t>(b.every.size()));
            b.every.insert(b.every.end(), now, now + now_count);
        }
    }
    f.cut_short = now_count > 0;
    if (levels) b.level_start.push_back(static_cast<uint32_t>(b.every.size()));

    // The window: the columns and rows from the first reached cell to the
    // last, found in the rows of tiles between the first and the last
    // tile reached.
    const int32_t row0 = static_cast<int32_t>((low_tile - base) / up), row1 = static_cast<int32_t>((high_tile - base) / up);
    f.x0 = tx;
    f.x1 = tx;
    f.y0 = ty;
    f.y1 = ty;
    for (int32_t y8 = row0; y8 <= row1; ++y8)
        for (int32_t x8 = 0; x8 < across; ++x8) {
            const uint64_t w = tiles[base + static_cast<size_t>(y8) * up + static_cast<size_t>(x8)].seen;
            if (w == 0) continue;
            f.reached += static_cast<size_t>(count_bits(w));
            uint64_t columns = w | (w >> 32);
            columns |= columns >> 16;
            columns |= columns >> 8;
            columns &= 0xFF;
            f.x0 = std::min(f.x0, x8 * 8 + std::countr_zero(columns));
            f.x1 = std::max(f.x1, x8 * 8 + 7 - std::countl_zero(columns << 56));
            f.y0 = std::min(f.y0, y8 * 8 + std::countr_zero(w) / 8);
            f.y1 = std::max(f.y1, y8 * 8 + 7 - std::countl_zero(w) / 8);
        }
    return f;
}

void field_steps(const FieldBits& b, const FieldFound& f, int32_t target, int32_t stride, bool quarters,
                 std::vector<uint8_t>& steps) {
    const size_t base = margin(b), up = static_cast<size_t>(b.across);
    const int64_t width = f.x1 - f.x0 + 1;
    const int32_t bits_a_cell = quarters ? 2 : 4;
    // A row's codes one after another into a word, written out as it fills.
    for (int32_t y = f.y0; y <= f.y1; ++y) {
        const int32_t shift = (y & 7) * 8;
        const FieldBits::Tile* const row = b.tiles.get() + base + static_cast<size_t>(y >> 3) * up;
        size_t at = static_cast<size_t>((y - f.y0) * width) * static_cast<size_t>(bits_a_cell);
        uint64_t word = 0;
        int32_t filled = 0;
        const auto put = [&](uint64_t code, int32_t bits) {
            word |= code << filled;
            filled += bits;
            if (filled < 64) return;
            or_bits(steps, at, word & 0xFFFFFFFF);
            or_bits(steps, at + 32, word >> 32);
            at += 64;
            filled -= 64;
            word = filled == 0 ? 0 : code >> (bits - filled);
        };
        for (int32_t x8 = f.x0 >> 3; x8 <= f.x1 >> 3; ++x8) {
            const FieldBits::Tile& t = row[x8];
            uint32_t in = static_cast<uint32_t>(t.seen >> shift) & 0xFF;
            uint32_t lo = static_cast<uint32_t>(t.low >> shift) & in, hi = static_cast<uint32_t>(t.high >> shift) & in;
            int32_t cells = 8;
            if (x8 * 8 < f.x0) {  // the tile begins left of the window, where nothing was reached
                const int32_t drop = f.x0 - x8 * 8;
                in >>= drop;
                lo >>= drop;
                hi >>= drop;
                cells -= drop;
            }
            const uint64_t code = quarters ? spread_2[lo] | (spread_2[hi] << 1)
                                           : uint64_t{spread_4[in]} + spread_4[lo] + 2 * uint64_t{spread_4[hi]};
            put(code, cells * bits_a_cell);
        }
        // What lies past the window's last column is 0: nothing reached.
        or_bits(steps, at, word & 0xFFFFFFFF);
        if (filled > 32) or_bits(steps, at + 32, word >> 32);
    }
    if (!quarters) {
        const int64_t i = (target / stride - f.y0) * width + (target % stride - f.x0);
        uint8_t& s = steps[static_cast<size_t>(i >> 1)];
        const int32_t at = static_cast<int32_t>(i & 1) * 4;
        s = static_cast<uint8_t>((s & ~(15 << at)) | (5 << at));
    }
}

void field_distances(const FieldBits& b, const FieldFound& f, std::vector<uint16_t>& distance) {
    const size_t base = margin(b), up = static_cast<size_t>(b.across);
    const int64_t width = f.x1 - f.x0 + 1;
    for (size_t d = 0; d + 1 < b.level_start.size(); ++d)
        for (uint32_t k = b.level_start[d]; k < b.level_start[d + 1]; ++k) {
            const FieldBits::Entry& e = b.every[k];
            const int32_t x8 = static_cast<int32_t>((e.tile - base) % up), y8 = static_cast<int32_t>((e.tile - base) / up);
            for (uint64_t c = e.cells; c != 0; c &= c - 1) {
                const int32_t bit = std::countr_zero(c);
                const int64_t x = x8 * 8 + (bit & 7), y = y8 * 8 + (bit >> 3);
                distance[static_cast<size_t>((y - f.y0) * width + (x - f.x0))] = static_cast<uint16_t>(d);
            }
        }
}

void field_walls_replaced(FieldBits& b) { b.walls_known = false; }

void field_wall_changed(FieldBits& b, int32_t cell, bool blocked) {
    if (!b.walls_known) return;
    const int32_t stride = b.stride;
    const int32_t x = cell % stride, y = cell / stride;
    const uint64_t bit = uint64_t{1} << ((y & 7) * 8 + (x & 7));
    uint64_t& walls = b.tiles[margin(b) + static_cast<size_t>(y >> 3) * static_cast<size_t>(b.across) + static_cast<size_t>(x >> 3)].walls;
    walls = blocked ? walls | bit : walls & ~bit;
}

void field_clear(FieldBits& b, const FieldFound& f) {
    const size_t base = margin(b), up = static_cast<size_t>(b.across);
    for (int32_t y8 = f.y0 >> 3; y8 <= f.y1 >> 3; ++y8)
        for (int32_t x8 = f.x0 >> 3; x8 <= f.x1 >> 3; ++x8) {
            const size_t t = base + static_cast<size_t>(y8) * up + static_cast<size_t>(x8);
            FieldBits::Tile& tile = b.tiles[t];
            tile.seen = tile.low = tile.high = 0;
        }
}

}  // namespace kw
