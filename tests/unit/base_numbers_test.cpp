/*
 * Checks round_half_even against a reference built on std::nearbyint, first on chosen edge values,
 * then on random floats and doubles from a fixed seed, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "base/numbers.h"

namespace kw {
namespace {

// What rounding to nearest with halves to even gives, clamped to int32.
int32_t expected_rounding(double v) {
    const double r = std::nearbyint(v);
    // Negated so that NaN, which fails every comparison, also ends here as INT32_MIN.
    if (!(r >= -2147483648.0)) return INT32_MIN;
    // Tested after rounding: 2147483647.5 has become 2147483648 by now, and casting that would be
    // undefined.
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

TEST(BaseNumbers, RoundHalfEvenMatchesNearestEvenEverywhere) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                            1e-300, -1e-300, 4503599627370495.5, 4503599627370496.0, -4503599627370495.5,
                            2147483647.4, 2147483647.5, 2147483648.0, -2147483648.4, -2147483648.5, -2147483649.0,
                            1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 8388607.5, 8388608.5};
    for (double v : cases) EXPECT_EQ(round_half_even(v), expected_rounding(v)) << v;
    // Literal results hold even if the reference itself were off.
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);

    // Floats as the view gives them (camera plus offsets), halves included.
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int64_t> whole(-3'000'000'000LL, 3'000'000'000LL);
    std::uniform_int_distribution<int> quarter(0, 7);
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds stay below 20000 in size, where a float keeps eighths exactly, so drawing 4
        // gives a true half; even rounds also pass the int32 limits.
        const float f = static_cast<float>(whole(rng) % (i % 2 ? 20000 : 3'000'000'000LL)) + 0.125f * quarter(rng);
        ASSERT_EQ(round_half_even(f), expected_rounding(f)) << f;
        // 53 random bits fit a double exactly.
        const double d = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60)) * (i % 3 ? 1 : -1);
        ASSERT_EQ(round_half_even(d), expected_rounding(d)) << d;
    }
}

}  // namespace
}  // namespace kw
