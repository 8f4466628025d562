// Random walls for path tests: scattered obstacles, sometimes a wall across
// with or without a gap, sometimes a serpentine corridor.
#pragma once
#include <cstdint>
#include <random>

#include "world/tiles.h"

namespace kw::test {

inline void random_walls(MapGrid& g, std::mt19937& rng, int32_t w, int32_t h) {
    g.reset(w, h);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    const int32_t density = std::uniform_int_distribution<int32_t>(0, 60)(rng);
    const int32_t shape = percent(rng);
    for (int32_t y = 1; y <= h; ++y)
        for (int32_t x = 1; x <= w; ++x) {
            int32_t b = percent(rng) < density ? 1 : 0;
            if (shape < 20 && w >= 3 && x == w / 2) b = 1;                      // wall
            if (shape < 10 && w >= 3 && x == w / 2 && y == h / 2 + 1) b = 0;   // with a gap
            if (shape >= 80 && h >= 3) {                                      // serpentine
                b = 0;
                if (y % 2 == 0) b = (y % 4 == 0) ? (x != 1) : (x != w);
            }
            g.set_blocked(x, y, b);
        }
}

}  // namespace kw::test
