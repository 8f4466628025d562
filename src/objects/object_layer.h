// The object layer's state on top of the world's: the kinds, the object list,
// the path search and the command state the orders act on.
#pragma once

#include "assets/object_kinds.h"
#include <cstdint>
#include <vector>

#include "objects/object_drawing.h"
#include "objects/object_list.h"
#include "objects/orders.h"
#include "path/wave.h"
#include "world/world_layer.h"

namespace kw {

struct ObjectLayer : WorldLayer {
    explicit ObjectLayer(Platform& p) : WorldLayer(p) {}
    // The grid goes with the layer, after the path search that watches it:
    // emptied first, it lets the search go without spreading the last wave
    // into a path_mark layer that nothing reads again (on a large map a
    // wave over the whole map, and the layer made for it).
    ~ObjectLayer() { map_grid.reset(0, 0); }
    ObjectLayer(const ObjectLayer&) = delete;
    ObjectLayer& operator=(const ObjectLayer&) = delete;

    KindList kinds;
    ObjectList objects;
    PathSearch path;
    CommandState commands;
    // The object pass's scratch, one entry for each record in list order:
    // what was worked out ahead of the visits in order (see object_pass).
    std::vector<DrawingAhead, RecordAllocator<DrawingAhead>> drawing_ahead;  // on huge pages, as the records
    std::vector<uint8_t> rule_ahead;
    // The frame's reading of the list (read_list_ahead).
    ListReading reading;
};

}  // namespace kw
