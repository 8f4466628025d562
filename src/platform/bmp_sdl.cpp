// The BMP variants other than 16 and 32 bits, read by SDL's reader with a
// conversion to XRGB8888. The colour key is never given to SDL: keyed
// drawing compares colours itself, so paletted pictures keep exact colours.
#include <SDL.h>

#include <cstring>

#include "platform/bmp.h"

namespace kw {

std::optional<Surface> decode_other_bmp(const uint8_t* data, size_t size) {
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream) return std::nullopt;
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (!loaded) return std::nullopt;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!converted) return std::nullopt;

    std::optional<Surface> picture;
    if (converted->w > 0 && converted->h > 0 && SDL_LockSurface(converted) == 0) {
        picture.emplace(converted->w, converted->h);
        const auto* base = static_cast<const uint8_t*>(converted->pixels);
        for (int32_t y = 0; y < converted->h; ++y) {
            const auto* src = base + static_cast<size_t>(y) * static_cast<size_t>(converted->pitch);
            uint32_t* dst = picture->row(y);
            std::memcpy(dst, src, static_cast<size_t>(converted->w) * 4);
            for (int32_t x = 0; x < converted->w; ++x) dst[x] &= 0xFFFFFFu;
        }
        SDL_UnlockSurface(converted);
    }
    SDL_FreeSurface(converted);
    return picture;
}

}  // namespace kw
