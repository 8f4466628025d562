// BMP reading and writing: round trips, every depth, refused headers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/bmp.h"
#include "support/test_game.h"

namespace kw {
namespace {

// --- a BMP file builder for any depth, palette, masks and row order

struct BmpSpec {
    int32_t width = 1;
    // With -3 the builder writes three rows from the top down and stores -3 in the header; with 3
    // it stores the bottom row first.
    int32_t height = 1;  // negative: rows stored top-down
    uint16_t bits = 24;
    uint32_t compression = 0;           // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    // The entry count goes into the header, and the entries are written after any masks. A spec
    // without a palette records zero.
    std::vector<uint32_t> palette;      // 0x00RRGGBB
    std::vector<uint32_t> masks;        // red, green, blue for bit fields
    // Per pixel, top row first: a palette index (bits <= 8), the raw 16/32-bit
    // value, or 0x00RRGGBB for 24 bits.
    std::vector<uint32_t> values;
    // Any non-empty string here replaces the whole pixel block, so values may stay empty and
    // stride no longer applies. The header's data size still follows this string's length.
    std::string raw_data;               // used instead of values when set (RLE)
};

// Appends the lowest byte first, so 0x112233 with bytes = 3 becomes 33 22 11. bytes must not
// exceed 4, because a shift by 32 or more is undefined for a 32-bit value.
inline void put_le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds the pixel block first because both size fields depend on its length, then the info part
// with masks and palette, and puts the 14-byte file header in front. The spec isn't checked:
// values must hold width times rows entries unless raw_data is set.
inline std::string build_bmp(const BmpSpec& b) {
    // The height must not be the most negative int32, whose negation overflows. The test for that
    // height patches the finished bytes instead of asking for it here.
    const int32_t rows = b.height < 0 ? -b.height : b.height;
    // Rows are rounded up to whole 32-bit words. A 1-bit row of 9 pixels gives (9 + 31) / 32 = 1
    // word, so 4 bytes; 33 pixels give 2 words, so 8 bytes.
    const size_t stride = ((static_cast<size_t>(b.width) * b.bits + 31) / 32) * 4;
    std::string data = b.raw_data;
    if (data.empty()) {
        for (int32_t r = 0; r < rows; ++r) {
            // The file holds the bottom row first unless the height is negative.
            const int32_t y = b.height < 0 ? r : rows - 1 - r;
            std::string row;
            uint32_t acc = 0;
            int filled = 0;
            for (int32_t x = 0; x < b.width; ++x) {
                const uint32_t v = b.values[static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)];
                // Small indices are packed with the leftmost pixel in the highest bits: at 4 bits,
                // the indices 1 and 2 become the byte 0x12. Each index must fit in the depth, or
                // it would spill into its neighbour's bits.
                if (b.bits < 8) {
                    acc = (acc << b.bits) | v;
                    filled += b.bits;
                    if (filled == 8) {
                        row += static_cast<char>(acc);
                        acc = 0;
                        filled = 0;
                    }
                } else {
                    put_le(row, v, b.bits / 8);
                }
            }
            // A row that ends inside a byte has its last pixels moved to the high end. Five 4-bit
            // pixels leave four bits filled, so the fifth index lands in the upper half of the
            // third byte.
            if (filled) row += static_cast<char>(acc << (8 - filled));
            row.resize(stride, '\0');
            data += row;
        }
    }
    std::string info;
    // These eleven fields add up to the 40 bytes announced here. In the finished file they start
    // at offset 14, which puts width at 18, height at 22, bits at 28 and compression at 30, the
    // offsets the tests patch and read.
    put_le(info, 40, 4);
    put_le(info, static_cast<uint32_t>(b.width), 4);
    put_le(info, static_cast<uint32_t>(b.height), 4);
    put_le(info, 1, 2);
    put_le(info, b.bits, 2);
    put_le(info, b.compression, 4);
    put_le(info, static_cast<uint32_t>(data.size()), 4);
    put_le(info, 2835, 4);
    put_le(info, 2835, 4);
    put_le(info, static_cast<uint32_t>(b.palette.size()), 4);
    put_le(info, 0, 4);
    for (uint32_t m : b.masks) put_le(info, m, 4);
    for (uint32_t c : b.palette) put_le(info, c, 4);  // B, G, R, 0
    std::string file = "BM";
    put_le(file, static_cast<uint32_t>(14 + info.size() + data.size()), 4);
    put_le(file, 0, 4);
    // The pixel offset counts masks and palette, since both are already part of info. It is 54
    // only when neither is present.
    put_le(file, static_cast<uint32_t>(14 + info.size()), 4);
    return file + info + data;
}


std::optional<Surface> decode(const std::string& file) {
    return decode_bmp(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

std::string read_all(const std::filesystem::path& p) {
    // Binary mode keeps platforms that translate line endings from altering bytes, which would
    // upset the size and offset checks.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32_at(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Starts from the highest byte and shifts down to the lowest. The cast to uint8_t stops a byte
    // of 0x80 or more from being sign-extended over the bits gathered so far.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

TEST(PlatformBmp, Write24ThenReadGivesThePixelsBackForEveryRowPadding) {
    std::mt19937 rng(7);
    // The widths cover every padding length: 4 needs none, 1, 5 and 33 need one byte, 2 needs two,
    // 3 and 7 need three.
    for (int32_t w : {1, 2, 3, 4, 5, 7, 33}) {
        test::ScratchFolder dir;
        Surface s(w, 3);
        for (auto& p : s.pixels) p = rng() & 0xFFFFFFu;
        // One pixel is pinned to the colour that the drawing tests use as key, so a codec that
        // treated it specially would fail the comparison.
        s.pixels[0] = 0xFF00FF;
        const auto path = dir.path() / "out.bmp";
        ASSERT_TRUE(write_bmp24(s, path.string()));
        const std::string file = read_all(path);
        const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
        ASSERT_EQ(file.size(), 54 + stride * 3) << w;
        EXPECT_EQ(le32_at(file, 2), file.size());
        EXPECT_EQ(le32_at(file, 10), 54u);
        EXPECT_EQ(static_cast<uint8_t>(file[28]), 24);
        EXPECT_EQ(le32_at(file, 22), 3u) << "positive height: bottom-up";
        // The last row of the picture is the first row in the file, blue first.
        const uint32_t bottom_left = s.pixels[static_cast<size_t>(2 * w)];
        EXPECT_EQ(static_cast<uint8_t>(file[54]), bottom_left & 0xFF);
        EXPECT_EQ(static_cast<uint8_t>(file[56]), (bottom_left >> 16) & 0xFF);
        auto back = decode(file);
        ASSERT_TRUE(back) << w;
        EXPECT_EQ(back->width, w);
        EXPECT_EQ(back->height, 3);
        EXPECT_EQ(back->pixels, s.pixels) << w;
        // A decoded picture must start out showing its full width, not a narrowed part.
        EXPECT_EQ(back->clip_width, w);
    }
}

TEST(PlatformBmp, WriteRefusesAnEmptyPictureOrAnUnwritablePath) {
    test::ScratchFolder dir;
    EXPECT_FALSE(write_bmp24(Surface(), (dir.path() / "a.bmp").string()));
    // The parent folders don't exist, and the writer is expected to fail rather than create them.
    EXPECT_FALSE(write_bmp24(Surface(2, 2), (dir.path() / "no" / "such" / "a.bmp").string()));
}

TEST(PlatformBmp, PalettedPicturesKeepExactColoursInBothRowOrders) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF00FF, 0x123456, 0xFFFFFF, 0x00FF00, 0xFE01FF,
                                           0x0000FF, 0x808080, 0x010203, 0xABCDEF, 0x111111, 0x222222,
                                           0x333333, 0x444444, 0x555555, 0x666666};
    struct Case {
        uint16_t bits;
        int32_t width;
        bool top_down;
    };
    const Case cases[] = {{1, 9, false}, {1, 33, true}, {4, 5, false}, {4, 8, true}, {8, 3, false}, {8, 6, true}};
    for (const Case& c : cases) {
        BmpSpec b;
        b.bits = c.bits;
        b.width = c.width;
        b.height = c.top_down ? -3 : 3;
        // The palette above has 16 entries, so the shift is capped at 4: 1 bit uses 2 colours, 4
        // bits use 16, and 8-bit files carry a short palette of 16 instead of 256.
        const uint32_t colours = 1u << std::min<uint32_t>(c.bits, 4);
        b.palette.assign(palette.begin(), palette.begin() + colours);
        // The i / 3 term breaks up the plain multiples of 7. With 16 colours the first indices are
        // 0, 7, 14, 6, so swapped or shifted pixels tend to show up as wrong colours.
        for (int32_t i = 0; i < c.width * 3; ++i) b.values.push_back(static_cast<uint32_t>(i * 7 + i / 3) % colours);
        auto s = decode(build_bmp(b));
        ASSERT_TRUE(s) << c.bits << " bits, width " << c.width;
        ASSERT_EQ(s->width, c.width);
        // The height comes back positive for both row orders, and values is compared top row first
        // in either case.
        ASSERT_EQ(s->height, 3);
        for (size_t i = 0; i < b.values.size(); ++i)
            ASSERT_EQ(s->pixels[i], palette[b.values[i]]) << c.bits << " bits, pixel " << i;
    }
}

TEST(PlatformBmp, SixteenAndThirtyTwoBitChannelsScaleToTheNearestByte) {
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint32_t value;
        uint32_t expected;  // 0x00RRGGBB
    };
    // Expected bytes are value * 255 / maximum, rounded. Five-bit 3 gives 24.7, so 25 (0x19),
    // where repeating its high bits would give 24; 30 gives 246.8, so 247 (0xF7). Ten-bit 512
    // gives 127.6, so 128 (0x80).
    const Case cases[] = {
        {"555 white", 16, 0, {}, 0x7FFF, 0xFFFFFF},
        {"555 red 3, green 1, blue 30", 16, 0, {}, (3u << 10) | (1u << 5) | 30u, 0x1908F7},
        {"555 top bit ignored", 16, 0, {}, 0x8000, 0x000000},
        {"565 fields, green 63", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0x00FF00},
        {"565 fields, green 1", 16, 3, {0xF800, 0x07E0, 0x001F}, 1u << 5, 0x000400},
        {"32 plain", 32, 0, {}, 0xAAFF00FF, 0xFF00FF},
        {"32 fields, swapped", 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00332211, 0x112233},
        {"32 fields, 10 bits", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, (1023u << 20) | 512u, 0xFF0080},
        {"32 fields, no blue mask", 32, 3, {0xFF0000, 0xFF00, 0}, 0x123456, 0x123400},
    };
    for (const Case& c : cases) {
        BmpSpec b;
        b.bits = c.bits;
        b.compression = c.compression;
        b.masks = c.masks;
        // Three 16-bit pixels take 6 bytes and need 2 of padding, so the second row is read
        // correctly only if the padding is skipped.
        b.width = 3;
        b.height = -2;
        b.values.assign(6, c.value);
        // The last pixel differs from the rest, which shows that decoding reaches the end of the
        // second row instead of repeating one value.
        b.values[5] = 0;
        auto s = decode(build_bmp(b));
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->pixels[0], c.expected) << c.name;
        EXPECT_EQ(s->pixels[2], c.expected) << c.name;
        EXPECT_EQ(s->pixels[5], 0u) << c.name;
    }
}

TEST(PlatformBmp, Rle8Decodes) {
    BmpSpec b;
    b.bits = 8;
    b.compression = 1;
    b.width = 4;
    b.height = 2;
    b.palette = {0x000000, 0xFF00FF, 0x00FF00};
    // bottom row: 4 x index 1; end of line; top row: 2 x index 2, then 2 x 0; end of picture
    b.raw_data = std::string("\x04\x01\x00\x00\x02\x02\x02\x00\x00\x01", 10);
    auto s = decode(build_bmp(b));
    ASSERT_TRUE(s);
    // The expected pixels are listed top row first, so the run of four stored first in the file
    // ends up at indices 4 to 7.
    EXPECT_EQ(s->pixels, (std::vector<uint32_t>{0x00FF00, 0x00FF00, 0, 0, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF}));
}

TEST(PlatformBmp, ImpossibleHeadersAreRefused) {
    BmpSpec small;
    small.width = 2;
    small.height = 2;
    small.values = {1, 2, 3, 4};
    const std::string good = build_bmp(small);
    // The undamaged file must decode, otherwise the refusals below would prove nothing about the
    // individual changes.
    ASSERT_TRUE(decode(good));

    // Returns a copy of good with four bytes overwritten in little-endian order. A write at 28
    // therefore also covers the low half of the compression field, which is already zero in good.
    auto with = [&](size_t at, uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    BmpSpec rle;
    rle.bits = 8;
    rle.compression = 1;
    rle.width = 8000;
    rle.height = 8000;
    rle.palette = {0};
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once. An empty raw_data would make build_bmp read values, which this spec leaves empty.
    rle.raw_data = std::string("\x00\x01", 2);  // end of picture at once

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The good file is 54 header bytes plus two 8-byte rows, 70 in all. Cutting 3 bytes removes
    // the 2 padding bytes and one real pixel byte. The 8000 x 8000 case joins two patched copies
    // at offset 22, taking the width from one and the height from the other.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "this is not a picture at all, just some text that goes on"},
        {"only the file header", good.substr(0, 14)},
        {"info header cut", good.substr(0, 30)},
        {"last pixel byte missing", good.substr(0, good.size() - 3)},
        {"not BM", "XY" + good.substr(2)},
        {"8000 x 8000 in 70 bytes", with(18, 8000).substr(0, 22) + with(22, 8000).substr(22)},
        {"width beyond the largest side", with(18, max_bmp_side + 1)},
        {"height beyond the largest side", with(22, static_cast<uint32_t>(-(max_bmp_side + 1)))},
        {"zero width", with(18, 0)},
        {"negative width", with(18, static_cast<uint32_t>(-2))},
        {"zero height", with(22, 0)},
        {"most negative height", with(22, 0x80000000u)},
        {"info header of 20 bytes", with(14, 20)},
        {"info header longer than the file", with(14, 0x7FFFFFFF)},
        {"zero bits", with(28, 0)},
        {"JPEG inside", with(30, 4)},
        {"RLE claiming 64 million pixels from two bytes", build_bmp(rle)},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.name;
    EXPECT_FALSE(decode_bmp(nullptr, 0));
}

TEST(PlatformBmp, MutatedFilesNeverCrashOrGiveOversizedPictures) {
    BmpSpec b;
    b.bits = 8;
    b.width = 5;
    b.height = 4;
    b.palette = {0x000000, 0xFFFFFF, 0xFF00FF};
    for (int i = 0; i < 20; ++i) b.values.push_back(static_cast<uint32_t>(i % 3));
    const std::string base = build_bmp(b);
    // The fixed seed makes each run try the same mutations, so a failing round can be reproduced.
    std::mt19937 rng(99);
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string s = base;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < changes; ++k) {
            // Mostly the headers, where the sizes live.
            const size_t at = (rng() % 4 != 0) ? rng() % 60 : rng() % s.size();
            s[at] = static_cast<char>(rng());
        }
        // About one file in five is also cut short, possibly to nothing, since the new length is
        // always below the old one.
        if (rng() % 5 == 0) s.resize(rng() % s.size());
        if (auto p = decode(s)) {
            ++decoded;
            ASSERT_GT(p->width, 0);
            ASSERT_GT(p->height, 0);
            // The area is computed in 64 bits so that a huge width and height can't wrap round and
            // pass. For the full 98-byte file the limit is 100352 pixels.
            ASSERT_LE(int64_t{p->width} * p->height, static_cast<int64_t>(s.size()) * 1024)
                << "a picture larger than the file can describe";
            ASSERT_EQ(p->pixels.size(), static_cast<size_t>(p->width) * static_cast<size_t>(p->height));
        }
    }
    // Without this the loop would also pass if the decoder refused everything.
    EXPECT_GT(decoded, 0) << "some harmless mutations should still decode";
}

}  // namespace
}  // namespace kw
