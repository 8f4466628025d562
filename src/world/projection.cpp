// Placeholder until this part is built.
#include "world/projection.h"
#include "frame/game.h"
namespace kw {
int32_t point_in_diamond(float, float, int32_t, int32_t) { return 0; }
TileOrigin tile_origin(const Game&, int32_t, int32_t) { return {0, 0}; }
}  // namespace kw
