// Number helpers shared by the whole engine.
//
// Every float -> int conversion rounds to nearest with halves to even, and
// millisecond clock differences are taken modulo 2^32.
#pragma once
#include <cmath>
#include <cstdint>

namespace kw {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// std::nearbyint follows the current rounding mode, which the engine never
// changes from round-to-nearest-even.
inline int32_t round_half_even(double v) {
    double r = std::nearbyint(v);
    if (!(r >= -2147483648.0)) return INT32_MIN;  // also NaN
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// a - b on the 32-bit millisecond clock, wrapping like the hardware counter.
inline int32_t ms_diff(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// a + b, a - b and a * b without signed overflow (wrapping), for values read from data.
inline int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace kw
