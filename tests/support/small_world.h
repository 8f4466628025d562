// The small world most subsystem tests stand on: a game on the headless
// backend with tiles of 64 x 32 and a square map of open grass; kinds,
// objects and a screen only as the test adds them.
#pragma once
#include <cstdint>
#include <string>

#include "assets/object_kinds.h"
#include "base/config.h"
#include "frame/game.h"
#include "objects/object_list.h"
#include "objects/orders.h"
#include "support/test_game.h"
#include "world/tiles.h"

namespace kw::test {

// A kind for a test: a unit when speed is not 0, else a building.
inline ObjectType test_kind(const char* name, float speed, int32_t width = 0, int32_t height = 0) {
    ObjectType kind;
    kind.name = name;
    kind.speed = speed;
    kind.width = width;
    kind.height = height;
    return kind;
}

struct SmallWorld : HeadlessGame {
    explicit SmallWorld(int32_t side = 20, const std::string& root = "") : HeadlessGame(root) {
        set_tile_geometry(game.tiles, 64, 32);
        game.map_grid.reset(side, side);
    }

    // The 1280 x 1024 back buffer.
    SmallWorld& open_screen() {
        platform.open_screen(screen_width, screen_height, screen_depth, "test");
        return *this;
    }
    // Appends the kind; answers its index.
    int32_t add_kind(const ObjectType& kind) {
        game.kinds.object_kinds.push_back(kind);
        return static_cast<int32_t>(game.kinds.object_kinds.size()) - 1;
    }
    // A new object of the kind with its starting values on tile (x, y); a
    // building stands on its foot point, the tile's bottom corner.
    WorldObject& place(int32_t kind, int32_t x, int32_t y) {
        WorldObject& o = create_object(game, kind);
        set_start_values(game, o, x, y);
        const ObjectType* k = kind_at(game.kinds, kind);
        if (k != nullptr && is_building(*k)) put_on_building_foot(game.tiles, o);
        return o;
    }
};

}  // namespace kw::test
