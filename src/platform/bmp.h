// BMP pictures: reading every variant SDL2 reads, writing 24-bit files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/surface.h"

namespace kw {

// Largest picture accepted, in pixels per side and in total.
inline constexpr int32_t max_bmp_side = 16384;
inline constexpr int64_t max_bmp_pixels = 64LL * 1024 * 1024;
// A picture (or screen) size within those limits.
inline bool sensible_size(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= max_bmp_side && h <= max_bmp_side && w * h <= max_bmp_pixels;
}

// Decodes a BMP held in memory into XRGB pixels. Refuses, before any pixel
// memory is asked for, a header whose size could not be real.
std::optional<Surface> decode_bmp(const uint8_t* data, size_t size);
// The variants decode_bmp leaves to the reader of the build (paletted, RLE,
// 24-bit, OS/2 headers), for a file whose headers are already plausible.
std::optional<Surface> decode_other_bmp(const uint8_t* data, size_t size);
// The picture size a BMP's headers claim, when they are believable; no pixel
// is decoded.
bool bmp_size(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
// An uncompressed 24-bit bottom-up BMP of the picture; nothing for an empty one.
std::optional<std::string> bmp24_bytes(const Surface& picture);
// Writes it to a host path, safely (a fresh temporary renamed over the
// target, see safe_write.h); answers success.
bool write_bmp24(const Surface& picture, const std::string& host_path);

}  // namespace kw
