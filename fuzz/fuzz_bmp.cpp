// The picture decoder behind load_sprite on arbitrary bytes.
#include "platform/bmp.h"

// Traps when a decoded picture has a side below 1 or a pixel count other than width times height;
// refused bytes simply pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = kw::decode_bmp(data, size);
    if (picture) {
        if (picture->width <= 0 || picture->height <= 0) __builtin_trap();
        if (picture->pixels.size() != static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height))
            __builtin_trap();
    }
    return 0;
}
