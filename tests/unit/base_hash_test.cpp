#include <gtest/gtest.h>

#include <string>

#include "base/hash.h"

namespace kw {
namespace {

// Published XXH64 values: the empty input, a short one and one that runs
// through the 32-byte stripes and every tail step.
TEST(BaseHash, KnownValues) {
    EXPECT_EQ(hash64(""), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(hash64("abc"), 0x44BC2CF5AD770999ull);
    EXPECT_EQ(hash64("Nobody inspects the spammish repetition"), 0xFBCEA83C8A378BF1ull);
}

// Every byte and the seed count, at every length around the stripe and
// tail boundaries.
TEST(BaseHash, EveryByteAndTheSeedCount) {
    std::string bytes(70, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 1);
    for (size_t n = 1; n <= bytes.size(); ++n) {
        const std::string s = bytes.substr(0, n);
        const uint64_t h = hash64(s);
        EXPECT_NE(hash64(s, 1), h) << n;
        for (size_t i = 0; i < n; ++i) {
            std::string flipped = s;
            flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
            ASSERT_NE(hash64(flipped), h) << n << " " << i;
        }
    }
}

}  // namespace
}  // namespace kw
