// The minimap: its two pictures (the map's picture and the view drawn over a
// copy of it each frame), its size and the map's scale on it.
#pragma once
#include <cstdint>

namespace kw {

class Platform;
struct WorldLayer;

struct MinimapSize {
    int32_t minimap_width = 0;
    int32_t minimap_height = 0;
    int32_t minimap_half_width = 0;
};

// Makes the two minimap sprites, 173 x 111 on the 1280 x 1024 screen, and
// takes their size.
void create_minimap_sprites(Platform& platform, MinimapSize& minimap);
// The visible screen area outlined on the minimap view (drawing on it must
// have begun); drawn after every mark so that it lies on top of them all.
void draw_view_rectangle(WorldLayer& game);

}  // namespace kw
