#include <gtest/gtest.h>

#include "frame/frame_loop.h"

namespace kw {
namespace {

TEST(FrameTime, MeasuresSinceLastFrameNeverZeroAndWraps) {
    struct Case {
        int32_t last, now, expected;
    };
    const Case cases[] = {
        {1000, 1020, 20},
        {1000, 1000, 1},                                     // same millisecond
        {static_cast<int32_t>(0xFFFFFFF0u), 0x10, 0x20},     // clock wrapped past 2^32
        {0, 2000000, 2000000},                               // not capped above
        {INT32_MAX, INT32_MIN, 1},                           // signed wrap is one millisecond
    };
    for (const Case& c : cases) {
        int32_t last = c.last;
        EXPECT_EQ(measure_frame_time(last, c.now), c.expected) << c.last << " -> " << c.now;
        EXPECT_EQ(last, c.now);
    }
}

}  // namespace
}  // namespace kw
