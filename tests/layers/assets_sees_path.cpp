// The assets and the path search sit side by side on the world: the kinds
// reader reaching the path search must not compile.
#include "path/wave.h"

int probe_assets_sees_path(const kw::PathSearch& search) { return search.wave_top; }
