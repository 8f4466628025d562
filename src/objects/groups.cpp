#include "objects/groups.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <unordered_set>

#include "objects/object_layer.h"

namespace kw {

bool in_group(const CommandState& commands, int32_t id) {
    return std::binary_search(commands.group.begin(), commands.group.end(), id);
}

std::vector<GroupTile> group_spread_tiles(const ObjectLayer& game, int32_t x, int32_t y, size_t count) {
    std::vector<GroupTile> tiles;
    const MapGrid& grid = game.map_grid;
    if (count == 0 || !grid.in_map(x, y)) return tiles;
    // Tiles where an object outside the group stands still.
    std::unordered_set<int32_t> taken;
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        const WorldObject& o = n->object;
        if (!in_group(game.commands, n->id) && o.TargetX == o.TileX && o.TargetY == o.TileY && grid.in_map(o.TileX, o.TileY))
            taken.insert(grid.cell_number(o.TileX, o.TileY));
    }
    // Searched by steps from the target, so that the search stops as soon as
    // every unit has its tile; a blocked target still spreads to its neighbours.
    std::unordered_set<int32_t> seen{grid.cell_number(x, y)};
    std::deque<GroupTile> front{{x, y}};
    while (!front.empty() && tiles.size() < count) {
        const GroupTile t = front.front();
        front.pop_front();
        const GroupTile next[] = {{t.x - 1, t.y}, {t.x + 1, t.y}, {t.x, t.y - 1}, {t.x, t.y + 1}};
        for (const GroupTile& n : next) {
            if (!grid.in_map(n.x, n.y) || grid.blocked(n.x, n.y) != 0) continue;
            const int32_t cell = grid.cell_number(n.x, n.y);
            if (!seen.insert(cell).second) continue;
            front.push_back(n);
            if (!taken.count(cell) && tiles.size() < count) tiles.push_back(n);
        }
    }
    return tiles;
}

}  // namespace kw
