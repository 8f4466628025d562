// The frame layer sees a header of every layer below it: this must compile,
// so the failing probes fail on their include and not on the probe setup.
#include "assets/object_kinds.h"
#include "base/numbers.h"
#include "frame/game.h"
#include "objects/ordering.h"
#include "path/wave.h"
#include "platform/platform.h"
#include "ui/build_menu.h"
#include "world/tiles.h"

int probe_frame_sees_below(kw::Game& game) {
    return kw::wrap_add(game.map_grid.width, game.menu.menu_click_latch) + game.path.wave_top;
}
