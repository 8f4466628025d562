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

struct MapExtent;

// Whether a map cell on the minimap is less than a pixel across or down, so
// that the picture is painted pixel by pixel and marks and the view frame are
// kept a pixel at least (maps of a little over two hundred rows or more).
bool minimap_cells_below_pixel(const MapExtent& extent);

// Makes the two minimap sprites, 173 x 111 on the 1280 x 1024 screen, and
// takes their size.
void create_minimap_sprites(Platform& platform, MinimapSize& minimap);
// Paints the minimap picture of the whole map and sets the scale of a map
// cell on it (in the map's extent).
void build_minimap_image(WorldLayer& game);
// Paints the minimap picture again where tile (x, y) shows, after its kind
// changed: the same pixels a full build_minimap_image would give.
void repaint_minimap_tile(WorldLayer& game, int32_t x, int32_t y);
// The overlays of this frame are drawn on a fresh copy of the minimap picture.
void refresh_minimap_view(WorldLayer& game);
// An object's mark on the minimap view at its tile, in its kind's colour
// (drawing on the view must have begun, in filled mode). A mark whose pixels
// already hold its colour is not drawn again (with the caches on): the
// pixels are the same either way.
void draw_minimap_mark(WorldLayer& game, int32_t tile_x, int32_t tile_y, int32_t colour);
// The same in two steps: the box of the mark of tile (x, y), false when its
// place lies off the view (it depends on the tile and the minimap's scale
// alone), and the drawing of that box. Every mark has the size the scale
// gives (minimap_mark_size), worked out once for many marks.
struct MinimapMark {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
struct MinimapMarkSize {
    int32_t w = 0, h = 0;
};
MinimapMarkSize minimap_mark_size(const MapExtent& extent);
bool minimap_mark_box(const WorldLayer& game, MinimapMarkSize size, int32_t tile_x, int32_t tile_y, MinimapMark& mark);
void draw_minimap_mark(Platform& platform, const MinimapMark& mark, int32_t colour);
// The visible screen area outlined on the minimap view (drawing on it must
// have begun); drawn after the marks so that it lies on top of them all.
void draw_view_rectangle(WorldLayer& game);
// The minimap view in the screen's top-left corner.
void draw_minimap_view(Platform& platform);

}  // namespace kw
