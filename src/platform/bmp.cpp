// BMP pictures in and out.
//
// Reading: our own look at the headers first, so that a file claiming a size
// it cannot hold is turned away before any pixel memory exists; 16- and
// 32-bit pictures are then read here, every other variant (paletted, RLE,
// 24-bit, OS/2 headers, top-down) by decode_other_bmp (bmp_sdl.cpp on the
// desktop, bmp_web.cpp in the browser).
#include "platform/bmp.h"

#include "platform/safe_write.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace kw {
namespace {

constexpr size_t file_header_size = 14;

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The compressions whose data size follows from the picture size.
constexpr uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_alphabitfields = 6;

// Largest expansion that run-length data is believed to reach: one byte of a
// run pair already covers up to 127 pixels, and end-of-line and delta codes
// skip more; beyond this ratio the header is taken to be a lie.
constexpr int64_t rle_max_pixels_per_byte = 1024;

// Answers whether the headers describe a picture that this file could hold.
bool plausible_header(const uint8_t* data, size_t size) {
    if (size < file_header_size + 4) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t info_size = le32(data + 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = bi_rgb;
    if (info_size == 12) {  // OS/2 core header: unsigned 16-bit sizes
        if (size < file_header_size + 12) return false;
        width = le16(data + 18);
        height = le16(data + 20);
        bits = le16(data + 24);
    } else if (info_size >= 40) {
        if (size < file_header_size + 40) return false;
        width = static_cast<int32_t>(le32(data + 18));
        height = static_cast<int32_t>(le32(data + 22));
        bits = le16(data + 28);
        compression = le32(data + 30);
    } else {
        return false;
    }
    if (height < 0) height = -height;  // top-down rows
    if (width <= 0 || height <= 0) return false;
    if (width > max_bmp_side || height > max_bmp_side) return false;
    if (width * height > max_bmp_pixels) return false;
    if (bits == 0 || bits > 32) return false;

    // Pixel data can only sit after the headers.
    const uint64_t headers = file_header_size + static_cast<uint64_t>(info_size);
    if (headers > size) return false;
    // A paletted picture's colours follow the headers; a count the file
    // cannot hold would leave the decoder colours that were never read.
    if (bits <= 8) {
        uint64_t colours = uint64_t{1} << bits;
        uint64_t entry = 3;  // OS/2 core header: blue, green, red
        if (info_size >= 40) {
            entry = 4;
            const uint32_t used = le32(data + 46);
            if (used != 0) colours = used;
        }
        if (colours * entry > size - headers) return false;
    }
    const int64_t available = static_cast<int64_t>(size - headers);
    if (compression == bi_rle8 || compression == bi_rle4) {
        return available > 0 && width * height <= available * rle_max_pixels_per_byte;
    }
    if (compression == bi_rgb || compression == bi_bitfields || compression == bi_alphabitfields) {
        const int64_t stride = ((width * bits + 31) / 32) * 4;
        return stride * height <= available;
    }
    return false;  // embedded JPEG/PNG and unknown codes
}

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
};

Channel channel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    while (!((mask >> c.shift) & 1u)) ++c.shift;
    c.max = mask >> c.shift;
    return c;
}

uint32_t channel_value(const Channel& c, uint32_t pixel) {
    if (c.max == 0) return 0;
    const uint64_t v = (pixel & c.mask) >> c.shift;
    return static_cast<uint32_t>((v * 255 * 2 + c.max) / (2 * uint64_t{c.max}));
}

// 16- and 32-bit pictures, plain or with bit fields, are read here rather
// than by SDL: SDL knows only the common masks and widens 5-bit channels by
// repeating bits, while a channel of n bits is scaled here to the nearest
// 8-bit value, and any mask layout is understood. Answers nothing for the
// other kinds, which SDL reads. The header is already known to be plausible.
std::optional<std::optional<Surface>> decode_bit_fields(const uint8_t* data, size_t size) {
    const uint32_t info_size = le32(data + 14);
    if (info_size < 40) return std::nullopt;
    const int32_t width = static_cast<int32_t>(le32(data + 18));
    int32_t height = static_cast<int32_t>(le32(data + 22));
    const uint32_t bits = le16(data + 28);
    const uint32_t compression = le32(data + 30);
    if (bits != 16 && bits != 32) return std::nullopt;

    uint32_t masks[3];
    size_t masks_end = file_header_size + info_size;
    if (compression == bi_rgb) {
        if (bits == 16) {
            masks[0] = 0x7C00u, masks[1] = 0x03E0u, masks[2] = 0x001Fu;
        } else {
            masks[0] = 0xFF0000u, masks[1] = 0xFF00u, masks[2] = 0xFFu;
        }
    } else if (compression == bi_bitfields || compression == bi_alphabitfields) {
        // The masks follow a 40-byte header and are part of every longer one.
        const size_t at = file_header_size + 40;
        if (info_size == 40) masks_end += compression == bi_alphabitfields ? 16 : 12;
        if (at + 12 > size) return std::optional<Surface>{};
        for (int i = 0; i < 3; ++i) masks[i] = le32(data + at + 4 * i);
    } else {
        return std::nullopt;
    }

    const bool top_down = height < 0;
    if (top_down) height = -height;
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t offset = le32(data + 10);
    if (offset < masks_end) offset = masks_end;  // a zero or short offset: the data follows the headers
    if (offset > size || stride * static_cast<size_t>(height) > size - offset) return std::optional<Surface>{};

    const Channel red = channel(masks[0]), green = channel(masks[1]), blue = channel(masks[2]);
    Surface picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = data + offset + stride * static_cast<size_t>(top_down ? y : height - 1 - y);
        uint32_t* dst = picture.row(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = bits == 16 ? le16(src + 2 * static_cast<size_t>(x)) : le32(src + 4 * static_cast<size_t>(x));
            dst[x] = (channel_value(red, p) << 16) | (channel_value(green, p) << 8) | channel_value(blue, p);
        }
    }
    return std::optional<Surface>{std::move(picture)};
}

}  // namespace

bool bmp_size(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    if (!data || size > static_cast<size_t>(INT_MAX) || !plausible_header(data, size)) return false;
    const uint32_t info_size = le32(data + 14);
    int64_t w = 0, h = 0;
    if (info_size == 12) {
        w = le16(data + 18);
        h = le16(data + 20);
    } else {
        w = static_cast<int32_t>(le32(data + 18));
        h = static_cast<int32_t>(le32(data + 22));
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h < 0 ? -h : h);
    return true;
}

std::optional<Surface> decode_bmp(const uint8_t* data, size_t size) {
    if (!data || size > static_cast<size_t>(INT_MAX)) return std::nullopt;
    if (!plausible_header(data, size)) return std::nullopt;
    if (auto own = decode_bit_fields(data, size)) return std::move(*own);

    return decode_other_bmp(data, size);
}

std::optional<std::string> bmp24_bytes(const Surface& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return std::nullopt;
    const uint64_t stride = (static_cast<uint64_t>(picture.width) * 3 + 3) & ~uint64_t{3};
    const uint64_t image_size = stride * static_cast<uint64_t>(picture.height);
    const uint64_t file_size = 54 + image_size;
    if (file_size > UINT32_MAX) return std::nullopt;

    std::string out(static_cast<size_t>(file_size), '\0');
    auto* header = reinterpret_cast<uint8_t*>(out.data());
    auto put16 = [&](size_t at, uint32_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFFu);
        put16(at + 2, v >> 16);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, static_cast<uint32_t>(file_size));
    put32(10, 54);  // pixel data right after the two headers
    put32(14, 40);
    put32(18, static_cast<uint32_t>(picture.width));
    put32(22, static_cast<uint32_t>(picture.height));  // positive: bottom-up rows
    put16(26, 1);
    put16(28, 24);
    put32(30, bi_rgb);
    put32(34, static_cast<uint32_t>(image_size));
    put32(38, 3780);  // 96 dots per inch, in dots per metre
    put32(42, 3780);

    for (int32_t y = picture.height - 1; y >= 0; --y) {
        const uint32_t* src = picture.row(y);
        uint8_t* row = header + 54 + stride * static_cast<uint64_t>(picture.height - 1 - y);
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t p = src[x];
            row[static_cast<size_t>(x) * 3 + 0] = static_cast<uint8_t>(p);        // blue
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(p >> 8);   // green
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(p >> 16);  // red
        }
    }
    return out;
}

bool write_bmp24(const Surface& picture, const std::string& host_path) {
    const auto bytes = bmp24_bytes(picture);
    return bytes && write_file_safely(host_path, bytes->data(), bytes->size());
}

}  // namespace kw
