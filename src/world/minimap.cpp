// The minimap's pictures.
#include "world/minimap.h"

#include "base/config.h"
#include "base/numbers.h"
#include "platform/platform.h"

namespace kw {

void create_minimap_sprites(Platform& platform, MinimapSize& minimap) {
    const int32_t w = round_half_even(static_cast<float>(screen_width) / 7.4f);
    const int32_t h = round_half_even(static_cast<float>(screen_height) / 9.24f);
    platform.create_sprite(minimap_view, w, h);
    platform.create_sprite(minimap_image, w, h);
    minimap.minimap_height = platform.sprite_height(minimap_view);
    minimap.minimap_width = platform.sprite_width(minimap_view);
    minimap.minimap_half_width = minimap.minimap_width >> 1;
}

}  // namespace kw
