#include "frame/state_digest.h"

#include "base/word_hash.h"
#include "frame/game.h"

namespace kw {

const char* state_part_name(StatePart part) {
    switch (part) {
        case StatePart::objects: return "objects";
        case StatePart::queues: return "queues";
        case StatePart::grid: return "grid";
        case StatePart::camera: return "camera";
        case StatePart::selection: return "selection";
    }
    return "?";
}

uint32_t objects_digest(const Game& game) {
    WordHash h;
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        const WorldObject& o = n->object;
        h.add_i32(n->id);
        h.add_i32(o.Kind);
        h.add_i32(o.State);
        h.add_i32(o.Anim);
        h.add_i32(o.Frame);
        h.add_i32(o.FrameStart);
        h.add_i32(o.TileX);
        h.add_i32(o.TileY);
        h.add_float(o.OffsetX);
        h.add_float(o.OffsetY);
        h.add_i32(o.StepDir);
        h.add_i32(o.TargetX);
        h.add_i32(o.TargetY);
        h.add_i32(o.StepX);
        h.add_i32(o.StepY);
        h.add_i32(o.Stepping);
    }
    h.add_u64(game.objects.size());
    return h.finish32();
}

uint32_t queues_digest(const Game& game) {
    WordHash h;
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        const WorldObject& o = n->object;
        h.add_i32(n->id);
        for (const BuildEntry& e : o.ToBuild) h.add_i32(e.code);
        for (int32_t t : o.BuildTime) h.add_i32(t);
        h.add_i32(o.BuildStart);
    }
    return h.finish32();
}

uint32_t grid_digest(const Game& game, GridDigestCache& cache) {
    const MapGrid& m = game.map_grid;
    const uint64_t tiles = m.tile_stamp(), blocked = m.blocked_stamp();
    if (cache.valid && cache.tile_stamp == tiles && cache.blocked_stamp == blocked) return cache.digest;
    WordHash h;
    h.add_i32(m.width);
    h.add_i32(m.height);
    const auto tile_layer = m.layer(layer_tile);
    const auto blocked_layer = m.layer(layer_blocked);
    h.add_bytes(tile_layer.data(), tile_layer.size_bytes());
    h.add_bytes(blocked_layer.data(), blocked_layer.size_bytes());
    cache = {tiles, blocked, h.finish32(), true};
    return cache.digest;
}

uint32_t camera_digest(const Game& game) {
    WordHash h;
    h.add_float(game.camera.camera_x);
    h.add_float(game.camera.camera_y);
    h.add_i32(game.view.mouse_tile_x);
    h.add_i32(game.view.mouse_tile_y);
    return h.finish32();
}

uint32_t selection_digest(const Game& game) {
    const CommandState& c = game.commands;
    WordHash h;
    h.add_i32(c.selected_object != nullptr ? node_of(c.selected_object)->id : -1);
    h.add_i32(c.command_mode);
    h.add_i32(c.chosen_build_kind);
    h.add_i32(c.target_tile_x);
    h.add_i32(c.target_tile_y);
    h.add_i32(static_cast<int32_t>(c.selected_path_status));
    h.add_i32(game.menu.menu_click_latch);
    h.add_i32(game.clock.last_frame_clock);
    h.add_i32(game.clock.frame_time);
    h.add_i32(game.panel.frames_per_second);
    h.add_bytes(game.panel.notice.data(), game.panel.notice.size());
    h.add_i32(game.panel.notice_until);
    return h.finish32();
}

FrameDigest state_digest(const Game& game, GridDigestCache& cache) {
    return {objects_digest(game), queues_digest(game), grid_digest(game, cache), camera_digest(game),
            selection_digest(game)};
}

}  // namespace kw
