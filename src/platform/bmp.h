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

// Decodes a BMP held in memory into XRGB pixels. Refuses, before any pixel
// memory is asked for, a header whose size could not be real.
std::optional<Surface> decode_bmp(const uint8_t* data, size_t size);
// Writes an uncompressed 24-bit bottom-up BMP to a host path; answers success.
bool write_bmp24(const Surface& picture, const std::string& host_path);

}  // namespace kw
