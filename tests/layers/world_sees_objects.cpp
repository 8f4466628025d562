// The world layer calling the objects' ordering pass: must not compile.
#include "objects/ordering.h"

void probe_world_sees_objects(kw::ObjectList& list, const kw::TileSet& tiles) { kw::sort_objects(list, tiles); }
