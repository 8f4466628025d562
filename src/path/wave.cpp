// Placeholder until this part is built.
#include "path/wave.h"
#include "world/tiles.h"
namespace kw {
int32_t spread_wave(MapGrid&, PathSearch&, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t next_path_step(MapGrid&, PathSearch&, int32_t, int32_t, int32_t, int32_t) { return 0; }
}  // namespace kw
