// Groups of units: who is in the selected object's group, and the tiles a
// group sent to one tile spreads over so that its units do not stack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw {

struct CommandState;
struct ObjectLayer;

struct GroupTile {
    int32_t x = 0, y = 0;
};

// Whether the object of that creation index is in the selected object's group.
bool in_group(const CommandState& commands, int32_t id);
// Tiles for `count` units sent with the selected one to (x, y), nearest
// first: grid steps out from (x, y) through open tiles, neighbours in the
// path search's order (x - 1, x + 1, y - 1, y + 1). A tile is taken when it
// is open, is not (x, y) and no object outside the group stands on it.
// Fewer tiles come back when the open area round (x, y) holds fewer.
std::vector<GroupTile> group_spread_tiles(const ObjectLayer& game, int32_t x, int32_t y, size_t count);

}  // namespace kw
