#include "sim_json.h"

#include "platform/text_encoding.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kw {

namespace {

std::string num(int64_t v) { return std::to_string(v); }

std::string kind_or_none(int32_t kind) { return num(kind < 0 ? -1 : kind); }

std::string build_entry_json(BuildEntry e) {
    if (e.holds_kind()) return num(e.kind());
    if (e.is_none()) return "-1";
    return "null";
}

template <class F>
std::string layer_rows(const MapGrid& grid, F value) {
    std::string s = "[";
    for (int32_t y = 1; y <= grid.height; ++y) {
        if (y > 1) s += ',';
        s += '[';
        for (int32_t x = 1; x <= grid.width; ++x) {
            if (x > 1) s += ',';
            s += num(value(x, y));
        }
        s += ']';
    }
    return s + "]";
}

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        const uint32_t cp = cp1252_code_point(c);
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            out += buf;
        } else {
            append_utf8(out, cp);
        }
    }
    return out + "\"";
}

std::string json_float(float v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string dump_json(const Game& g) {
    const CommandState& c = g.commands;
    std::string s = "{";
    s += "\"frame\":" + num(g.clock.frames_run);
    s += ",\"now_ms\":" + num(static_cast<int32_t>(g.platform.backend().now_ms()));
    s += ",\"frame_time\":" + num(g.clock.frame_time);
    s += ",\"frames_per_second\":" + num(g.panel.frames_per_second);
    s += ",\"camera_x\":" + json_float(g.camera.camera_x);
    s += ",\"camera_y\":" + json_float(g.camera.camera_y);
    s += ",\"mouse_tile_x\":" + num(g.view.mouse_tile_x);
    s += ",\"mouse_tile_y\":" + num(g.view.mouse_tile_y);
    s += ",\"target_tile_x\":" + num(c.target_tile_x);
    s += ",\"target_tile_y\":" + num(c.target_tile_y);
    s += ",\"command_mode\":" + num(c.command_mode);
    s += ",\"chosen_build_kind\":" + kind_or_none(c.chosen_build_kind);
    s += ",\"selected_object\":" +
         (c.selected_object ? num(object_id(g.objects, c.selected_object)) : std::string("null"));
    s += ",\"selected_path_status\":" + num(c.selected_path_status);
    s += ",\"wave_top\":" + num(g.path.wave_top);
    s += ",\"menu_click_latch\":" + num(g.menu.menu_click_latch);
    s += ",\"objects\":[";
    bool first = true;
    for (const ObjectNode* n = g.objects.head; n; n = n->next) {
        const WorldObject& o = n->object;
        if (!first) s += ',';
        first = false;
        s += "{\"id\":" + num(n->id) + ",\"Kind\":" + num(o.Kind) + ",\"State\":" + num(o.State);
        s += ",\"ToBuild\":[";
        for (int i = 0; i < build_queue_length; ++i) s += (i ? "," : "") + build_entry_json(o.ToBuild[i]);
        s += "],\"BuildStart\":" + num(o.BuildStart) + ",\"BuildTime\":[";
        for (int i = 0; i < build_queue_length; ++i) s += (i ? "," : "") + num(o.BuildTime[i]);
        s += "],\"Anim\":" + num(o.Anim) + ",\"Frame\":" + num(o.Frame) + ",\"FrameStart\":" + num(o.FrameStart);
        s += ",\"TileX\":" + num(o.TileX) + ",\"TileY\":" + num(o.TileY);
        s += ",\"OffsetX\":" + json_float(o.OffsetX) + ",\"OffsetY\":" + json_float(o.OffsetY);
        s += ",\"StepDir\":" + num(o.StepDir) + ",\"TargetX\":" + num(o.TargetX) + ",\"TargetY\":" + num(o.TargetY);
        s += ",\"StepX\":" + num(o.StepX) + ",\"StepY\":" + num(o.StepY) + ",\"Stepping\":" + num(o.Stepping) + "}";
    }
    return s + "]}";
}

std::string info_json(const Game& g) {
    const TileSet& t = g.tiles;
    std::string s = "{";
    s += "\"tile_width\":" + num(t.tile_width) + ",\"tile_height\":" + num(t.tile_height);
    s += ",\"half_tile_width\":" + num(t.half_tile_width) + ",\"half_tile_height\":" + num(t.half_tile_height);
    s += ",\"tile_aspect\":" + json_float(t.tile_aspect);
    s += ",\"tile_aspect_squared\":" + json_float(t.tile_aspect_squared);
    s += ",\"tile_edge\":" + json_float(t.tile_edge);
    s += ",\"tile_types\":[";
    for (size_t i = 0; i < t.tile_types.size(); ++i) {
        const TileType& k = t.tile_types[i];
        s += (i ? ",{" : "{");
        s += "\"sprite\":" + num(k.sprite) + ",\"file_name\":" + json_string(k.file_name) +
             ",\"width\":" + num(k.width) + ",\"height\":" + num(k.height) +
             ",\"minimap_colour\":" + num(k.minimap_colour) + ",\"passable\":" + num(k.passable) + "}";
    }
    s += "],\"map_width\":" + num(g.map_grid.width) + ",\"map_height\":" + num(g.map_grid.height);
    s += ",\"map_pixel_half_width\":" + num(g.extent.map_pixel_half_width);
    s += ",\"map_pixel_height\":" + num(g.extent.map_pixel_height);
    s += ",\"minimap_width\":" + num(g.minimap.minimap_width) + ",\"minimap_height\":" + num(g.minimap.minimap_height);
    s += ",\"minimap_half_width\":" + num(g.minimap.minimap_half_width);
    s += ",\"minimap_cell_width\":" + json_float(g.extent.minimap_cell_width);
    s += ",\"minimap_cell_height\":" + json_float(g.extent.minimap_cell_height);
    s += ",\"next_sprite_slot\":" + num(g.kinds.next_sprite_slot);
    s += ",\"object_kinds\":[";
    bool first = true;
    for (const ObjectType& k : g.kinds.object_kinds) {
        s += first ? "{" : ",{";
        first = false;
        s += "\"name\":" + json_string(k.name) + ",\"width\":" + num(k.width) + ",\"height\":" + num(k.height);
        s += ",\"folder\":" + json_string(k.folder) + ",\"minimap_colour\":" + num(k.minimap_colour);
        s += ",\"thumb_sprite\":" + num(k.thumb_sprite) + ",\"speed\":" + json_float(k.speed);
        s += ",\"build_options\":" + num(k.build_options) + ",\"flags\":" + num(k.flags) + ",\"anims\":[";
        for (size_t i = 0; i < k.anims.size(); ++i) {
            const AnimEntry& a = k.anims[i];
            s += (i ? ",[" : "[") + num(a.first_sprite) + "," + num(a.time_per_frame) + "," + num(a.last_frame) + "]";
        }
        s += "]}";
    }
    s += "],\"build_option_list\":[";
    first = true;
    for (const BuildOption& o : g.kinds.build_option_list) {
        s += first ? "{" : ",{";
        first = false;
        s += "\"kind\":" + kind_or_none(o.kind) + ",\"build_time\":" + num(o.build_time) + "}";
    }
    return s + "]}";
}

std::string grid_json(const Game& g) {
    const MapGrid& m = g.map_grid;
    return "{\"tile\":" + layer_rows(m, [&](int32_t x, int32_t y) { return m.at(x, y, layer_tile); }) +
           ",\"blocked\":" + layer_rows(m, [&](int32_t x, int32_t y) { return m.at(x, y, layer_blocked); }) + "}";
}

std::string path_json(const Game& g, int32_t result) {
    const MapGrid& m = g.map_grid;
    return "{\"result\":" + num(result) + ",\"next_step_x\":" + num(g.path.next_step_x) +
           ",\"next_step_y\":" + num(g.path.next_step_y) +
           ",\"path_mark\":" + layer_rows(m, [&](int32_t x, int32_t y) { return m.at(x, y, layer_path_mark); }) + "}";
}

}  // namespace kw
