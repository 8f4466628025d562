// A small seeded generator: the same seed gives the same numbers on every
// platform, so generated maps and pictures are reproducible byte for byte.
#pragma once
#include <cstdint>

namespace kw {

struct SeededRandom {
    uint64_t state;
    explicit SeededRandom(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
    // 0 .. n-1 (0 when n is not positive).
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // lo .. hi, both included.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // 0 .. 0.99999 in steps of 1e-5.
    float unit() { return static_cast<float>(next() % 100000u) / 100000.0f; }
};

}  // namespace kw
