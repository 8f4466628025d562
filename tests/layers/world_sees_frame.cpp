// The world layer reaching up to the engine aggregate: must not compile.
#include "frame/game.h"

int probe_world_sees_frame(kw::Game& game) { return game.map_grid.width; }
