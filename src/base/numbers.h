// Number helpers shared by the whole engine.
//
// Every float -> int conversion rounds to nearest with halves to even, and
// millisecond clock differences are taken modulo 2^32.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace kw {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Adding and taking away 2^52 leaves exactly the nearest integer in the
// current rounding mode, which the engine never changes from
// round-to-nearest-even: the sum has no bits below the units. It is what
// std::nearbyint gives, without a call into the maths library on processors
// without a rounding instruction; doubles of 2^52 and more are integers
// already. (No fast-math anywhere keeps the compiler from folding it away.)
static_assert(FLT_EVAL_METHOD == 0, "the engine's arithmetic needs floats and doubles evaluated at their own precision");

inline int32_t round_half_even(double v) {
    constexpr double two_52 = 4503599627370496.0;
    double r = v;
    if (v > 0.0 && v < two_52) r = (v + two_52) - two_52;
    else if (v < 0.0 && v > -two_52) r = -((-v + two_52) - two_52);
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
