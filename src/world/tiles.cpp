// Placeholder until this part is built.
#include "world/tiles.h"
#include "frame/game.h"
namespace kw {
void MapGrid::reset(int32_t w, int32_t h) { width = w; height = h; ++generation; cells.assign(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1) * 3, 0); }
TileSet make_tile_set() { return {}; }
void load_tile_types(Game&) {}
void set_tile_geometry(TileSet&, int32_t, int32_t) {}
}  // namespace kw
