// The start map: 100 x 100 cells of grass with villages, tree groves and high-rise blocks in
// clusters, kept open around the start tiles and joined into one walkable area.
#pragma once
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "canvas.h"

namespace kwpack {

enum Cell : int { grass = 0, house = 1, tree = 2, highrise = 3 };

struct MapCells {
    int w = 0, h = 0;
    std::vector<int> cells;  // row-major, (x, y) from 1
    MapCells(int width, int height) : w(width), h(height), cells(static_cast<size_t>(width * height), grass) {}
    bool on_map(int x, int y) const { return x >= 1 && y >= 1 && x <= w && y <= h; }
    int& at(int x, int y) { return cells[static_cast<size_t>((y - 1) * w + (x - 1))]; }
    int at(int x, int y) const { return cells[static_cast<size_t>((y - 1) * w + (x - 1))]; }
};

// The tiles on which the start-up objects stand.
struct Tile {
    int x, y;
};
inline constexpr Tile start_tiles[] = {{1, 2}, {9, 9}, {10, 10}};
inline constexpr int start_clearance = 2;

inline bool near_start(int x, int y, int margin) {
    for (const Tile& t : start_tiles)
        if (std::abs(x - t.x) <= margin && std::abs(y - t.y) <= margin) return true;
    return false;
}

// Marks every grass cell reachable from (sx, sy) in four-neighbour steps with `id`.
inline int flood_grass(const MapCells& m, std::vector<int>& region, int sx, int sy, int id) {
    std::deque<Tile> queue{{sx, sy}};
    region[static_cast<size_t>((sy - 1) * m.w + (sx - 1))] = id;
    int count = 0;
    while (!queue.empty()) {
        Tile t = queue.front();
        queue.pop_front();
        ++count;
        const Tile next[] = {{t.x - 1, t.y}, {t.x + 1, t.y}, {t.x, t.y - 1}, {t.x, t.y + 1}};
        for (const Tile& n : next) {
            if (!m.on_map(n.x, n.y) || m.at(n.x, n.y) != grass) continue;
            int& r = region[static_cast<size_t>((n.y - 1) * m.w + (n.x - 1))];
            if (r != 0) continue;
            r = id;
            queue.push_back(n);
        }
    }
    return count;
}

// Opens every grass pocket that is walled off from the start: the shortest run of cells from
// the pocket to the main area is cleared to grass.
inline void join_pockets(MapCells& m) {
    for (;;) {
        std::vector<int> region(m.cells.size(), 0);
        flood_grass(m, region, start_tiles[1].x, start_tiles[1].y, 1);
        int px = 0, py = 0;
        for (int y = 1; y <= m.h && px == 0; ++y)
            for (int x = 1; x <= m.w; ++x)
                if (m.at(x, y) == grass && region[static_cast<size_t>((y - 1) * m.w + (x - 1))] == 0) {
                    px = x;
                    py = y;
                    break;
                }
        if (px == 0) return;
        // Breadth-first search from the pocket over all cells until the main area is met.
        std::vector<int> from(m.cells.size(), -1);
        std::deque<Tile> queue{{px, py}};
        from[static_cast<size_t>((py - 1) * m.w + (px - 1))] = (py - 1) * m.w + (px - 1);
        int hit = -1;
        while (!queue.empty() && hit < 0) {
            Tile t = queue.front();
            queue.pop_front();
            const Tile next[] = {{t.x - 1, t.y}, {t.x + 1, t.y}, {t.x, t.y - 1}, {t.x, t.y + 1}};
            for (const Tile& n : next) {
                if (!m.on_map(n.x, n.y)) continue;
                int i = (n.y - 1) * m.w + (n.x - 1);
                if (from[static_cast<size_t>(i)] >= 0) continue;
                from[static_cast<size_t>(i)] = (t.y - 1) * m.w + (t.x - 1);
                if (region[static_cast<size_t>(i)] == 1) {
                    hit = i;
                    break;
                }
                queue.push_back(n);
            }
        }
        for (int i = hit; i >= 0 && from[static_cast<size_t>(i)] != i; i = from[static_cast<size_t>(i)])
            m.cells[static_cast<size_t>(i)] = grass;
        // The pocket's own cell ends the walk; it is grass already.
    }
}

inline void put(MapCells& m, int x, int y, int kind) {
    if (m.on_map(x, y) && !near_start(x, y, start_clearance + 1)) m.at(x, y) = kind;
}

// A village: houses in short rows along lanes, a few left out.
inline void village(MapCells& m, Rng& rng, int cx, int cy, int rx, int ry) {
    for (int y = cy - ry; y <= cy + ry; ++y)
        for (int x = cx - rx; x <= cx + rx; ++x) {
            bool lane = (y - cy + 64) % 3 == 0 || (x - cx + 64) % 4 == 0;
            if (!lane && rng.below(8) != 0) put(m, x, y, house);
        }
}

// A grove: a ragged round patch of trees.
inline void grove(MapCells& m, Rng& rng, int cx, int cy, int r) {
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
        for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
            int dx = x - cx, dy = y - cy;
            int d2 = dx * dx + dy * dy;
            int edge = r * r + rng.range(-r, r);
            if (d2 <= edge && rng.below(10) != 0) put(m, x, y, tree);
        }
}

// A downtown: blocks of high-rises, two by two or two by three, with streets between them.
inline void downtown(MapCells& m, Rng& rng, int x0, int y0, int blocks_x, int blocks_y) {
    for (int by = 0; by < blocks_y; ++by)
        for (int bx = 0; bx < blocks_x; ++bx) {
            if (rng.below(6) == 0) continue;  // a square instead of a block
            int bw = 2 + rng.below(2), bh = 2 + rng.below(2);
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) put(m, x0 + bx * 4 + x, y0 + by * 4 + y, highrise);
        }
}

inline MapCells make_test_map() {
    MapCells m(100, 100);
    Rng rng(1977);
    // Near the start: a short tree line and a small hamlet, so the first walks go around
    // obstacles.
    for (int y = 4; y <= 8; ++y) put(m, 5, y, tree);
    for (int x = 13; x <= 15; ++x) put(m, x, 5, tree);
    village(m, rng, 16, 15, 2, 2);
    grove(m, rng, 6, 17, 2);
    // The rest of the land: one cluster in each square of a coarse 5 x 5 grid, the mix fixed
    // so every kind of obstacle shows, the places and sizes drawn from the seed.
    // V village, G grove, D downtown, M grove beside a hamlet, . the start area laid out above.
    const char* layout[5] = {".GMVD", "DVGDG", "GDMVG", "VGDMV", "DVGVD"};
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
            int cx = 10 + gx * 20 + rng.range(-2, 2), cy = 10 + gy * 20 + rng.range(-2, 2);
            switch (layout[gy][gx]) {
                case 'V': village(m, rng, cx, cy, rng.range(5, 7), rng.range(4, 6)); break;
                case 'G': grove(m, rng, cx, cy, rng.range(4, 7)); break;
                case 'D': downtown(m, rng, cx - 6, cy - 6, 3, 3); break;
                case 'M':
                    grove(m, rng, cx - 4, cy - 2, 3);
                    village(m, rng, cx + 4, cy + 3, 3, 2);
                    break;
                default: continue;
            }
            // Scattered single trees between the clusters.
            for (int i = 0; i < 8; ++i) put(m, cx + rng.range(-9, 9), cy + rng.range(-9, 9), tree);
        }
    join_pockets(m);
    return m;
}

// The map text: three digits a cell, CR LF after every line.
inline std::string map_text(const MapCells& m) {
    std::string out;
    out.reserve(static_cast<size_t>(m.h * (m.w * 3 + 2)));
    for (int y = 1; y <= m.h; ++y) {
        for (int x = 1; x <= m.w; ++x) {
            int v = m.at(x, y);
            out.push_back('0');
            out.push_back(static_cast<char>('0' + v / 10 % 10));
            out.push_back(static_cast<char>('0' + v % 10));
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kwpack
