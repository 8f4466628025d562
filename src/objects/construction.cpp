// The build rule: a unit's building rises out of the ground on its tile, a
// building works through its production queue; each finished order becomes a
// new object at the tail of the list.
#include "objects/construction.h"

#include <algorithm>

#include "base/numbers.h"
#include "objects/object_layer.h"
#include "world/projection.h"

namespace kw {

namespace {

constexpr int64_t ms_per_second = 1000;

// Shows the bottom rows of the new object's image for the elapsed share of
// the build time, where the finished object will stand.
void draw_rising_image(ObjectLayer& game, const WorldObject& builder, const ObjectType& kind, int32_t elapsed) {
    const int32_t height = std::max(kind.height, 0);
    int32_t rows = height;  // a build time of 0 shows the whole image at once
    if (builder.BuildTime[0] != 0) {
        const float per_ms = static_cast<float>(kind.height) / (static_cast<float>(builder.BuildTime[0]) * 1000.0f);
        rows = std::clamp(round_half_even(static_cast<float>(elapsed) * per_ms), 0, height);
    }
    const TileSet& tiles = game.tiles;
    const TileOrigin o = tile_origin(game, builder.TileX, builder.TileY);
    const int32_t x = wrap_add(wrap_add(o.x, tiles.half_tile_width), -(kind.width >> 1));
    const int32_t base = is_building(kind) ? tiles.tile_height : tiles.half_tile_height;
    const int32_t y = wrap_add(wrap_add(o.y, base), -kind.height);

    const SpriteSlot image = kind.anims[standing_anim].first_sprite;
    Platform& p = game.platform;
    p.clip_sprite(image, 0, kind.height - rows, kind.width, rows);
    p.draw_sprite_keyed(image, x, wrap_add(y, kind.height - rows));
    p.clip_sprite(image, 0, 0, kind.width, kind.height);
}

// The first acceptable tile of the last row, two tiles around, that has one;
// the builder's own tile when none is free and reachable.
void step_off(ObjectLayer& game, WorldObject& builder) {
    MapGrid& grid = game.map_grid;
    const int32_t bx = builder.TileX, by = builder.TileY;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int32_t x = bx + dx, y = by + dy;
            if (!grid.in_map(x, y) || grid.at(x, y, layer_blocked) != 0) continue;
            if (next_path_step(grid, game.path, bx, by, x, y) == path_unreachable) continue;
            builder.TargetX = x;
            builder.TargetY = y;
            break;
        }
    }
}

void finish_order(ObjectLayer& game, WorldObject& builder, const ObjectType& kind, bool builder_mobile) {
    const int32_t bx = builder.TileX, by = builder.TileY;
    const int32_t rally_x = builder.TargetX, rally_y = builder.TargetY;
    const TileSet& tiles = game.tiles;

    // The builder stays valid: records never move when the list grows.
    WorldObject& made = create_object(game, builder.ToBuild[0].kind());
    set_start_values(game, made, bx, by);
    if (is_building(kind)) {
        put_on_building_foot(tiles, made);
        made.TargetX = wrap_add(bx, 1);  // its rally tile
        made.TargetY = by;
        game.map_grid.set_blocked(bx, by, 1);
    } else {
        // A unit made by a unit stands where it was made.
        made.TargetX = builder_mobile ? bx : rally_x;
        made.TargetY = builder_mobile ? by : rally_y;
    }

    builder.Stepping = 0;
    builder.State = state_idle;
    if (builder_mobile) {
        builder.ToBuild[0] = BuildEntry::none();
        builder.BuildStart = -1;
        // A move order given while it built is kept.
        if (builder.TargetX == builder.TileX && builder.TargetY == builder.TileY) step_off(game, builder);
        return;
    }
    if (builder.ToBuild[1].holds_kind()) {
        for (int32_t i = 0; i + 1 < build_queue_length; ++i) {
            builder.ToBuild[i] = builder.ToBuild[i + 1];
            builder.BuildTime[i] = builder.BuildTime[i + 1];
        }
        builder.ToBuild[build_queue_length - 1] = BuildEntry::empty();
        builder.BuildTime[build_queue_length - 1] = 0;
        builder.BuildStart = game.platform.now_ms();
        builder.State = state_building;
    } else {
        builder.ToBuild[0] = BuildEntry::empty();
    }
}

}  // namespace

void build_rule(ObjectLayer& game, WorldObject& builder) {
    const ObjectType* kind = builder.ToBuild[0].holds_kind() ? kind_at(game.kinds, builder.ToBuild[0].kind()) : nullptr;
    if (kind == nullptr) {
        // Nothing buildable in entry 0: the builder goes idle instead of
        // building nothing for ever.
        builder.State = state_idle;
        return;
    }
    const bool builder_mobile = is_mobile(game, builder);
    const int32_t elapsed = ms_diff(game.platform.now_ms(), builder.BuildStart);
    if (builder_mobile) draw_rising_image(game, builder, *kind, elapsed);
    if (static_cast<int64_t>(elapsed) < static_cast<int64_t>(builder.BuildTime[0]) * ms_per_second) return;
    finish_order(game, builder, *kind, builder_mobile);
}

}  // namespace kw
