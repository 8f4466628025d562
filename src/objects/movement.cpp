// The route rule and the step rule: a unit asks the path search for one tile
// at a time and glides its foot point from tile centre to tile centre.
#include "objects/movement.h"

#include <cmath>

#include "objects/object_layer.h"
#include "world/projection.h"

namespace kw {

namespace {

struct TileStep {
    int32_t dx, dy;
};

// Directions 1..4: column - 1, row + 1, row - 1, column + 1.
TileStep step_of(int32_t dir) {
    switch (dir) {
        case 1: return {-1, 0};
        case 2: return {0, 1};
        case 3: return {0, -1};
        case 4: return {1, 0};
        default: return {0, 0};
    }
}

bool is_selected(const ObjectLayer& game, const WorldObject& object) {
    return game.commands.selected_object == &object;
}

void give_up(ObjectLayer& game, WorldObject& object) {
    object.Stepping = 0;
    object.State = state_idle;
    object.StepDir = 0;
    object.Anim = walk_to_wait(object.Anim);
    object.Frame = 0;
    object.FrameStart = game.platform.now_ms();
    object.TargetX = object.TileX;
    object.TargetY = object.TileY;
    // The target marker jumps back onto the unit.
    if (is_selected(game, object)) {
        game.commands.target_tile_x = object.TileX;
        game.commands.target_tile_y = object.TileY;
    }
}

int32_t direction_to(const WorldObject& object, int32_t x, int32_t y) {
    if (x < object.TileX && y == object.TileY) return 1;
    if (x == object.TileX && y > object.TileY) return 2;
    if (x == object.TileX && y < object.TileY) return 3;
    if (x > object.TileX && y == object.TileY) return 4;
    return 0;
}

// True once the foot point has reached the centre of the tile the step leads
// to, measured on screen with the camera rounded in as the map is drawn.
bool step_is_over(const ObjectLayer& game, const WorldObject& object) {
    const TileStep s = step_of(object.StepDir);
    const int32_t t = tile_origin_y(game, object.TileX, object.TileY);
    const int32_t c = tile_origin_y(game, object.TileX + s.dx, object.TileY + s.dy) + game.tiles.half_tile_height;
    const float foot = static_cast<float>(t) + object.OffsetY;
    const bool upwards = object.StepDir == 1 || object.StepDir == 3;
    return upwards ? foot <= static_cast<float>(c) : foot >= static_cast<float>(c);
}

}  // namespace

int walk_to_wait(int anim) { return is_walk_anim(anim) ? wait_anim(anim - walk_anim(1) + 1) : anim; }

void route_rule(ObjectLayer& game, WorldObject& object) {
    if (object.TargetX == object.TileX && object.TargetY == object.TileY) return;

    PathResult r = path_unreachable;
    // A produced unit can be sent one column past the map's edge; that target
    // never reaches the search.
    if (game.map_grid.in_map(object.TargetX, object.TargetY))
        r = static_cast<PathResult>(
            next_path_step(game.map_grid, game.path, object.TileX, object.TileY, object.TargetX, object.TargetY));
    if (is_selected(game, object)) game.commands.selected_path_status = r;

    if (r != path_step) {
        give_up(game, object);  // a pending build order survives in ToBuild
        return;
    }
    object.Stepping = 1;
    object.State = state_travelling;
    object.StepX = game.path.next_step_x;
    object.StepY = game.path.next_step_y;
    object.StepDir = direction_to(object, object.StepX, object.StepY);
}

StepEnd step_ahead(const ObjectLayer& game, WorldObject& object) {
    const ObjectType* kind = kind_of(game, object);
    if (kind == nullptr) return StepEnd::under_way;
    const TileSet& tiles = game.tiles;

    const float d = kind->speed * static_cast<float>(game.clock.frame_time);
    const float q = d * d;
    const float dx = std::sqrt(q / (tiles.tile_aspect_squared + 1.0f));
    const float dy = dx * tiles.tile_aspect;
    if (q != 0.0f) {
        switch (object.StepDir) {
            case 1: object.OffsetX -= dx; object.OffsetY -= dy; break;
            case 2: object.OffsetX -= dx; object.OffsetY += dy; break;
            case 3: object.OffsetX += dx; object.OffsetY -= dy; break;
            case 4: object.OffsetX += dx; object.OffsetY += dy; break;
            default: break;
        }
        if (is_direction(object.StepDir)) object.Anim = walk_anim(object.StepDir);
    }

    if (point_in_diamond(object.OffsetX, object.OffsetY, tiles.tile_width, tiles.tile_height) == 0 &&
        is_direction(object.StepDir) && step_is_over(game, object)) {
        const TileStep s = step_of(object.StepDir);
        object.TileX += s.dx;
        object.TileY += s.dy;
        put_on_tile_centre(game.tiles, object);
        object.StepDir = 0;
        object.Stepping = 0;
    }

    if (object.TileX != object.TargetX || object.TileY != object.TargetY) return StepEnd::under_way;
    object.Frame = 0;
    object.Anim = walk_to_wait(object.Anim);
    put_on_tile_centre(game.tiles, object);
    object.Stepping = 0;
    object.StepDir = 0;
    object.State = state_idle;
    return object.ToBuild[0].is_none() ? StepEnd::arrived : StepEnd::arrived_to_build;
}

void start_building_on_arrival(ObjectLayer& game, WorldObject& object) {
    object.State = state_building;
    object.BuildStart = game.platform.now_ms();
}

void step_rule(ObjectLayer& game, WorldObject& object) {
    const StepEnd end = step_ahead(game, object);
    // The path search is not asked on the target itself: the walk's end is
    // the arrival the line reports.
    if (end != StepEnd::under_way && is_selected(game, object)) game.commands.selected_path_status = path_arrived;
    if (end == StepEnd::arrived_to_build) start_building_on_arrival(game, object);
}

}  // namespace kw
