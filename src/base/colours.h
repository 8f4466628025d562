// The engine's colours, as 0x00BBGGRR values.
#pragma once
#include <cstdint>

namespace kw {

// Pixels of this colour are transparent in every keyed picture; the pixel
// lookup answers it where a picture has no pixel of its own.
inline constexpr int32_t colour_key = 0xFF00FF;
inline constexpr uint8_t colour_key_red = 255;
inline constexpr uint8_t colour_key_green = 0;
inline constexpr uint8_t colour_key_blue = 255;
inline constexpr int32_t colour_black = 0x000000;
inline constexpr int32_t colour_grey = 0x808080;
inline constexpr int32_t colour_white = 0xFFFFFF;
inline constexpr int32_t colour_red = 0x0000FF;
inline constexpr int32_t colour_green = 0x00FF00;
inline constexpr int32_t colour_yellow = 0x00FFFF;

}  // namespace kw
