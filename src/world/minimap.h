// The minimap: its two pictures (the map's picture and the view drawn over a
// copy of it each frame), its size and the map's scale on it.
#pragma once
#include <cstdint>

namespace kw {

class Platform;

struct MinimapSize {
    int32_t minimap_width = 0;
    int32_t minimap_height = 0;
    int32_t minimap_half_width = 0;
};

// Makes the two minimap sprites, 173 x 111 on the 1280 x 1024 screen, and
// takes their size.
void create_minimap_sprites(Platform& platform, MinimapSize& minimap);

}  // namespace kw
