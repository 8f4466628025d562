#include "mapgen/map_generator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "mapgen/map_text.h"
#include "mapgen/seeded_random.h"

namespace kw {

namespace {

// The clusters lie one in each square of a coarse grid of this many cells.
constexpr int32_t square_side = 20;

bool near_start(int32_t x, int32_t y, int32_t margin) {
    for (const StartTile& t : start_tiles)
        if (std::abs(x - t.x) <= margin && std::abs(y - t.y) <= margin) return true;
    return false;
}

void put(GeneratedMap& m, int32_t x, int32_t y, int32_t kind) {
    if (m.on_map(x, y) && !near_start(x, y, start_clearance + 1)) m.at(x, y) = kind;
}

// A village: houses in short rows along lanes, a few left out.
void village(GeneratedMap& m, SeededRandom& rng, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    for (int32_t y = cy - ry; y <= cy + ry; ++y)
        for (int32_t x = cx - rx; x <= cx + rx; ++x) {
            const bool lane = (y - cy + 64) % 3 == 0 || (x - cx + 64) % 4 == 0;
            if (!lane && rng.below(8) != 0) put(m, x, y, cell_house);
        }
}

// A grove: a ragged round patch of trees.
void grove(GeneratedMap& m, SeededRandom& rng, int32_t cx, int32_t cy, int32_t r) {
    for (int32_t y = cy - r - 1; y <= cy + r + 1; ++y)
        for (int32_t x = cx - r - 1; x <= cx + r + 1; ++x) {
            const int32_t dx = x - cx, dy = y - cy;
            const int32_t d2 = dx * dx + dy * dy;
            const int32_t edge = r * r + rng.range(-r, r);
            if (d2 <= edge && rng.below(10) != 0) put(m, x, y, cell_tree);
        }
}

// A downtown: blocks of high-rises, two by two or two by three, with streets between them.
void downtown(GeneratedMap& m, SeededRandom& rng, int32_t x0, int32_t y0, int32_t blocks_x, int32_t blocks_y) {
    for (int32_t by = 0; by < blocks_y; ++by)
        for (int32_t bx = 0; bx < blocks_x; ++bx) {
            if (rng.below(6) == 0) continue;  // a square instead of a block
            const int32_t bw = 2 + rng.below(2), bh = 2 + rng.below(2);
            for (int32_t y = 0; y < bh; ++y)
                for (int32_t x = 0; x < bw; ++x) put(m, x0 + bx * 4 + x, y0 + by * 4 + y, cell_highrise);
        }
}

// One cluster: V village, G grove, D downtown, M grove beside a hamlet, '.' none.
void cluster(GeneratedMap& m, SeededRandom& rng, char what, int32_t cx, int32_t cy) {
    switch (what) {
        case 'V': village(m, rng, cx, cy, rng.range(5, 7), rng.range(4, 6)); break;
        case 'G': grove(m, rng, cx, cy, rng.range(4, 7)); break;
        case 'D': downtown(m, rng, cx - 6, cy - 6, 3, 3); break;
        case 'M':
            grove(m, rng, cx - 4, cy - 2, 3);
            village(m, rng, cx + 4, cy + 3, 3, 2);
            break;
        default: return;
    }
    // Scattered single trees between the clusters.
    for (int32_t i = 0; i < 8; ++i) put(m, cx + rng.range(-9, 9), cy + rng.range(-9, 9), cell_tree);
}

// layout: one row of characters per square row, or null to draw each square's
// cluster from the seed (the first square holds the start and stays open,
// unless it is the only one).
GeneratedMap build(int32_t width, int32_t height, uint64_t seed, const char* const* layout) {
    GeneratedMap m(width, height);
    SeededRandom rng(seed);
    // Near the start: a short tree line and a small hamlet, so the first walks go around
    // obstacles.
    for (int32_t y = 4; y <= 8; ++y) put(m, 5, y, cell_tree);
    for (int32_t x = 13; x <= 15; ++x) put(m, x, 5, cell_tree);
    village(m, rng, 16, 15, 2, 2);
    grove(m, rng, 6, 17, 2);
    const int32_t squares_x = std::max(1, width / square_side);
    const int32_t squares_y = std::max(1, height / square_side);
    for (int32_t gy = 0; gy < squares_y; ++gy)
        for (int32_t gx = 0; gx < squares_x; ++gx) {
            char what = '.';
            if (layout != nullptr) {
                what = layout[gy][gx];
            } else if (gx != 0 || gy != 0 || squares_x * squares_y == 1) {
                // About the mix of the default map: as many villages, groves and
                // downtowns, a few mixed squares. A map of one square gets a
                // cluster there too, around the cleared start.
                const int32_t r = rng.below(24);
                what = r < 7 ? 'V' : r < 14 ? 'G' : r < 21 ? 'D' : 'M';
            }
            const int32_t cx = 10 + gx * square_side + rng.range(-2, 2);
            const int32_t cy = 10 + gy * square_side + rng.range(-2, 2);
            cluster(m, rng, what, cx, cy);
        }
    join_pockets(m);
    return m;
}

}  // namespace

GeneratedMap generate_map(int32_t width, int32_t height, uint64_t seed) {
    return build(std::max(width, smallest_generated_side), std::max(height, smallest_generated_side), seed,
                 nullptr);
}

GeneratedMap default_start_map() {
    // The mix is fixed so every kind of obstacle shows; places and sizes come from the seed.
    static const char* const layout[5] = {".GMVD", "DVGDG", "GDMVG", "VGDMV", "DVGVD"};
    return build(100, 100, 1977, layout);
}

int32_t flood_grass(const GeneratedMap& m, std::vector<int32_t>& region, int32_t sx, int32_t sy, int32_t id) {
    std::deque<MapTile> queue{{sx, sy}};
    region[m.index(sx, sy)] = id;
    int32_t count = 0;
    while (!queue.empty()) {
        const MapTile t = queue.front();
        queue.pop_front();
        ++count;
        const MapTile next[] = {{t.x - 1, t.y}, {t.x + 1, t.y}, {t.x, t.y - 1}, {t.x, t.y + 1}};
        for (const MapTile& n : next) {
            if (!m.on_map(n.x, n.y) || m.at(n.x, n.y) != cell_grass) continue;
            int32_t& r = region[m.index(n.x, n.y)];
            if (r != 0) continue;
            r = id;
            queue.push_back(n);
        }
    }
    return count;
}

// The pockets are taken in row-major order. The main area only grows: after a
// run is cleared, the run and all grass it opens up join it by a flood from
// the run's cells, so the scan for the next pocket goes on where it stopped
// and the map is never flooded from the start again.
void join_pockets(GeneratedMap& m) {
    const size_t n = m.cells.size();
    // Cell numbers are kept in 32 bits, which every map the loader takes fits.
    if (n == 0 || n >= UINT32_MAX || !m.on_map(joined_start.x, joined_start.y)) return;
    const int32_t w = m.width;
    std::vector<uint8_t> main_area(n, 0);
    std::vector<size_t> queue;
    queue.reserve(1024);

    auto neighbours = [&](size_t i, auto visit) {
        const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(w)) + 1;
        const int32_t y = static_cast<int32_t>(i / static_cast<size_t>(w)) + 1;
        // Left, right, up, down: the order decides which of equal runs is cleared.
        if (x > 1) visit(i - 1);
        if (x < w) visit(i + 1);
        if (y > 1) visit(i - static_cast<size_t>(w));
        if (y < m.height) visit(i + static_cast<size_t>(w));
    };
    // Joins the queued cells and every grass cell reachable from them.
    auto flood = [&] {
        for (size_t head = 0; head < queue.size(); ++head)
            neighbours(queue[head], [&](size_t j) {
                if (main_area[j] || m.cells[j] != cell_grass) return;
                main_area[j] = 1;
                queue.push_back(j);
            });
        queue.clear();
    };
    const size_t start = m.index(joined_start.x, joined_start.y);
    main_area[start] = 1;
    queue.push_back(start);
    flood();

    // Breadth-first search from a pocket over all cells until the main area is met.
    std::vector<uint32_t> from(n);
    std::vector<uint32_t> seen(n, 0);
    uint32_t stamp = 0;
    for (size_t scan = 0;; ++scan) {
        while (scan < n && (m.cells[scan] != cell_grass || main_area[scan])) ++scan;
        if (scan == n) return;
        ++stamp;
        queue.push_back(scan);
        seen[scan] = stamp;
        from[scan] = static_cast<uint32_t>(scan);
        size_t hit = n;
        for (size_t head = 0; head < queue.size() && hit == n; ++head) {
            const size_t t = queue[head];
            neighbours(t, [&](size_t j) {
                if (hit != n || seen[j] == stamp) return;
                seen[j] = stamp;
                from[j] = static_cast<uint32_t>(t);
                if (main_area[j]) hit = j;
                else queue.push_back(j);
            });
        }
        queue.clear();
        // The run from the main area back to the pocket; the pocket's own cell
        // ends it and is grass already.
        for (size_t i = hit; from[i] != i; i = from[i]) {
            m.cells[i] = cell_grass;
            main_area[i] = 1;
            queue.push_back(i);
        }
        main_area[scan] = 1;
        queue.push_back(scan);
        flood();
    }
}

std::string map_text(const GeneratedMap& m) {
    return canonical_map_text(m.width, m.height, [&](int32_t x, int32_t y) { return m.at(x, y); });
}

}  // namespace kw
