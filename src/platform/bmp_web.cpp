// The BMP variants other than 16 and 32 bits in the browser build, which has
// no SDL: uncompressed 24-bit and paletted (1, 4, 8 bits) pictures with a
// Windows or OS/2 header, bottom-up or top-down. Run-length compressed
// pictures are not read here. The headers are already known to be plausible
// (the palette and the rows fit in the file).
#include "platform/bmp.h"

#include <algorithm>

namespace kw {
namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

}  // namespace

std::optional<Surface> decode_other_bmp(const uint8_t* data, size_t size) {
    const uint32_t info_size = le32(data + 14);
    const bool core = info_size == 12;
    const int32_t width = core ? static_cast<int32_t>(le16(data + 18)) : static_cast<int32_t>(le32(data + 18));
    int32_t height = core ? static_cast<int32_t>(le16(data + 20)) : static_cast<int32_t>(le32(data + 22));
    const uint32_t bits = core ? le16(data + 24) : le16(data + 28);
    const uint32_t compression = core ? 0 : le32(data + 30);
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return std::nullopt;
    const bool top_down = height < 0;
    if (top_down) height = -height;

    const size_t headers = 14 + static_cast<size_t>(info_size);
    uint32_t palette[256] = {};
    if (bits <= 8) {
        const size_t entry = core ? 3 : 4;
        size_t colours = size_t{1} << bits;
        if (!core && le32(data + 46) != 0) colours = std::min<size_t>(le32(data + 46), 256);
        for (size_t i = 0; i < colours && headers + (i + 1) * entry <= size; ++i) {
            const uint8_t* c = data + headers + i * entry;
            palette[i] = (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[0];
        }
    }
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t offset = le32(data + 10);
    if (offset == 0) offset = headers;
    if (offset > size || stride * static_cast<size_t>(height) > size - offset) return std::nullopt;

    Surface picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = data + offset + stride * static_cast<size_t>(top_down ? y : height - 1 - y);
        uint32_t* dst = picture.row(y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t ux = static_cast<size_t>(x);
            if (bits == 24) {
                dst[x] = (static_cast<uint32_t>(src[ux * 3 + 2]) << 16) | (static_cast<uint32_t>(src[ux * 3 + 1]) << 8) |
                         src[ux * 3];
            } else {
                const size_t bit = ux * bits;
                const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                dst[x] = palette[index];
            }
        }
    }
    return picture;
}

}  // namespace kw
