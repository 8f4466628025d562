/*
 * Turns the state of a running game into JSON documents and prints a document on one line. The
 * builders take the Game as const and put keys in the order the output shows them, so moving an
 * assignment changes the format. Floats go in through json_float as doubles, and write narrows
 * them back to float32 on the way out, so a double put in directly would be cut to float32
 * precision too. Text goes in through json_text, because the library throws when it prints a
 * string that is not valid UTF-8.
 */
#include "sim_json.h"

#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "base/config.h"
#include "platform/text_encoding.h"
#include "ui/status_panel.h"

namespace kw {

namespace {

// Folds every negative kind into -1, so readers have one value to test for: -7 gives -1, while 0
// and 3 stay as they are.
SimJson kind_or_none(int32_t kind) { return kind < 0 ? -1 : kind; }

// A queue entry prints in one of three ways: its kind, -1 when it is marked as none, or null when
// it is neither, so odd entries stay visible in the output.
SimJson build_entry_json(BuildEntry e) {
    if (e.holds_kind()) return e.kind();
    if (e.is_none()) return -1;
    return nullptr;
}

// The grid counts from 1 but the JSON arrays count from 0: the value of tile (x, y) lands in
// rows[y - 1][x - 1], so tile (3, 1) is rows[0][2].
template <class F>
SimJson layer_rows(const MapGrid& grid, F value) {
    // Made an array explicitly: a default SimJson is null, and a grid of height 0 would then print
    // null instead of [].
    SimJson rows = SimJson::array();
    for (int32_t y = 1; y <= grid.height; ++y) {
        SimJson row = SimJson::array();
        for (int32_t x = 1; x <= grid.width; ++x) row.push_back(value(x, y));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Narrowing first is what gives the short form: 0.09f is held as the double 0.09000000357627869,
// and only as a float32 is 0.09 enough to identify it.
void write_float(std::string& out, double v) {
    const float f = static_cast<float>(v);
    // JSON has no spelling for infinity or NaN, and to_chars would write inf or nan, which parsers
    // reject.
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    // The shortest form of a float32 is far below 64 characters, so the conversion cannot run out
    // of room. It writes no terminating zero, hence the append up to r.ptr.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    out.append(buf, r.ptr);
}

// Walks objects and arrays itself instead of calling dump on the whole document, so that float
// leaves at any depth reach write_float. Integers, booleans, strings and null are left to the
// library.
void write(std::string& out, const SimJson& j) {
    if (j.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : j.items()) {
            if (!first) out += ',';
            first = false;
            // The key goes through a JSON string value to get its quotes and escapes.
            out += SimJson(key).dump();
            out += ':';
            write(out, value);
        }
        out += '}';
    } else if (j.is_array()) {
        out += '[';
        for (size_t i = 0; i < j.size(); ++i) {
            if (i) out += ',';
            write(out, j[i]);
        }
        out += ']';
    } else if (j.is_number_float()) {
        write_float(out, j.get<double>());
    } else {
        out += j.dump();
    }
}

}  // namespace

// A byte such as 0xFC stands alone in Windows-1252 but is not valid UTF-8; it becomes the two
// bytes C3 BC.
SimJson json_text(const std::string& text) { return cp1252_to_utf8(text); }

// Widening a float to a double is exact, so write_float gets the same float32 back when it narrows
// the value.
SimJson json_float(float v) { return static_cast<double>(v); }

std::string json_line(const SimJson& document) {
    std::string out;
    write(out, document);
    return out;
}

SimJson dump_json(const Game& g) {
    const CommandState& c = g.commands;
    SimJson d;
    d["frame"] = g.clock.frames_run;
    d["now_ms"] = static_cast<int32_t>(g.platform.backend().now_ms());
    d["frame_time"] = g.clock.frame_time;
    d["frames_per_second"] = g.panel.frames_per_second;
    d["mouse_x"] = g.platform.mouse_x();
    d["mouse_y"] = g.platform.mouse_y();
    d["camera_x"] = json_float(g.camera.camera_x);
    d["camera_y"] = json_float(g.camera.camera_y);
    d["mouse_tile_x"] = g.view.mouse_tile_x;
    d["mouse_tile_y"] = g.view.mouse_tile_y;
    d["target_tile_x"] = c.target_tile_x;
    d["target_tile_y"] = c.target_tile_y;
    d["command_mode"] = c.command_mode;
    d["chosen_build_kind"] = kind_or_none(c.chosen_build_kind);
    // The pointer is printed as an object id, or as null when nothing is selected. Both branches
    // are wrapped in SimJson because the conditional needs one common type.
    d["selected_object"] = c.selected_object ? SimJson(object_id(g.objects, c.selected_object)) : SimJson(nullptr);
    d["selected_path_status"] = c.selected_path_status;
    d["status_line"] = json_text(status_line_text(g));
    d["group"] = c.group;
    // On how many different tiles the units stand.
    std::set<std::pair<int32_t, int32_t>> unit_tiles;
    // The set drops repeats: two units on (4, 7) and one on (5, 7) count as 2. Objects that do not
    // move are left out.
    for (const ObjectNode* n = g.objects.head; n; n = n->next)
        if (is_mobile(g, n->object)) unit_tiles.insert({n->object.TileX, n->object.TileY});
    d["unit_tiles"] = unit_tiles.size();
    d["wave_top"] = g.path.wave_top;
    d["menu_click_latch"] = g.menu.menu_click_latch;
    // An ordered document keeps its keys in a vector, so adding a key to d may move the array that
    // this reference names. Finish filling objects before d gets another key; the same holds for
    // the other array references taken this way below.
    SimJson& objects = d["objects"] = SimJson::array();
    for (const ObjectNode* n = g.objects.head; n; n = n->next) {
        const WorldObject& o = n->object;
        SimJson j;
        j["id"] = n->id;
        j["Kind"] = o.Kind;
        j["State"] = o.State;
        // Every slot of the queue is printed, used or not, so ToBuild and BuildTime have the same
        // length and index i means the same slot in both.
        SimJson& to_build = j["ToBuild"] = SimJson::array();
        for (int i = 0; i < build_queue_length; ++i) to_build.push_back(build_entry_json(o.ToBuild[i]));
        j["BuildStart"] = o.BuildStart;
        SimJson& build_time = j["BuildTime"] = SimJson::array();
        for (int i = 0; i < build_queue_length; ++i) build_time.push_back(o.BuildTime[i]);
        j["Anim"] = o.Anim;
        j["Frame"] = o.Frame;
        j["FrameStart"] = o.FrameStart;
        j["TileX"] = o.TileX;
        j["TileY"] = o.TileY;
        j["OffsetX"] = json_float(o.OffsetX);
        j["OffsetY"] = json_float(o.OffsetY);
        j["StepDir"] = o.StepDir;
        j["TargetX"] = o.TargetX;
        j["TargetY"] = o.TargetY;
        j["StepX"] = o.StepX;
        j["StepY"] = o.StepY;
        j["Stepping"] = o.Stepping;
        objects.push_back(std::move(j));
    }
    return d;
}

SimJson info_json(const Game& g) {
    const TileSet& t = g.tiles;
    SimJson d;
    d["tile_width"] = t.tile_width;
    d["tile_height"] = t.tile_height;
    d["half_tile_width"] = t.half_tile_width;
    d["half_tile_height"] = t.half_tile_height;
    d["tile_aspect"] = json_float(t.tile_aspect);
    d["tile_aspect_squared"] = json_float(t.tile_aspect_squared);
    d["tile_edge"] = json_float(t.tile_edge);
    SimJson& tile_types = d["tile_types"] = SimJson::array();
    // Entries carry no index of their own: a reader identifies a tile type by its position in this
    // array, counted from 0. Filtering or sorting here would break that.
    for (const TileType& k : t.tile_types) {
        SimJson j;
        j["sprite"] = k.sprite;
        j["file_name"] = json_text(k.file_name);
        j["width"] = k.width;
        j["height"] = k.height;
        j["minimap_colour"] = k.minimap_colour;
        j["passable"] = k.passable;
        tile_types.push_back(std::move(j));
    }
    d["map_width"] = g.map_grid.width;
    d["map_height"] = g.map_grid.height;
    d["map_pixel_half_width"] = g.extent.map_pixel_half_width;
    d["map_pixel_height"] = g.extent.map_pixel_height;
    d["minimap_width"] = g.minimap.minimap_width;
    d["minimap_height"] = g.minimap.minimap_height;
    d["minimap_half_width"] = g.minimap.minimap_half_width;
    d["minimap_cell_width"] = json_float(g.extent.minimap_cell_width);
    d["minimap_cell_height"] = json_float(g.extent.minimap_cell_height);
    d["next_sprite_slot"] = g.kinds.next_sprite_slot;
    SimJson& kinds = d["object_kinds"] = SimJson::array();
    for (const ObjectType& k : g.kinds.object_kinds) {
        SimJson j;
        j["name"] = json_text(k.name);
        j["width"] = k.width;
        j["height"] = k.height;
        j["folder"] = json_text(k.folder);
        j["minimap_colour"] = k.minimap_colour;
        j["thumb_sprite"] = k.thumb_sprite;
        j["speed"] = json_float(k.speed);
        j["build_options"] = k.build_options;
        j["flags"] = k.flags;
        SimJson& anims = j["anims"] = SimJson::array();
        // Prints as a bare array of three numbers, so their order is part of the format. Braces
        // make an object only from pairs that begin with a string, which these are not.
        for (const AnimEntry& a : k.anims) anims.push_back({a.first_sprite, a.time_per_frame, a.last_frame});
        kinds.push_back(std::move(j));
    }
    SimJson& options = d["build_option_list"] = SimJson::array();
    for (const BuildOption& o : g.kinds.build_option_list) {
        SimJson j;
        j["kind"] = kind_or_none(o.kind);
        j["build_time"] = o.build_time;
        options.push_back(std::move(j));
    }
    return d;
}

// Both layers have the same shape, so one pair of indices finds a tile's picture value and its
// blocked value.
SimJson grid_json(const Game& g) {
    const MapGrid& m = g.map_grid;
    SimJson d;
    d["tile"] = layer_rows(m, [&](int32_t x, int32_t y) { return m.at(x, y, layer_tile); });
    d["blocked"] = layer_rows(m, [&](int32_t x, int32_t y) { return m.at(x, y, layer_blocked); });
    return d;
}

// The result is the caller's and is printed unchanged, while the step and the marks are read from
// the game. Call it before another search or map change overwrites them.
SimJson path_json(const Game& g, int32_t result) {
    const MapGrid& m = g.map_grid;
    SimJson d;
    d["result"] = result;
    d["next_step_x"] = g.path.next_step_x;
    d["next_step_y"] = g.path.next_step_y;
    d["path_mark"] = layer_rows(m, [&](int32_t x, int32_t y) { return m.at(x, y, layer_path_mark); });
    return d;
}

SimJson minimap_json(const Game& g) {
    const Surface* image = g.platform.sprite(minimap_image);
    const Surface* view = g.platform.sprite(minimap_view);
    SimJson d;
    int32_t terrain = 0, marks = 0, frame = 0;
    // Both pictures are indexed with the same i, so they must have equally many pixels. If one is
    // missing or the sizes differ, the three counts stay 0 and their keys are still printed.
    if (image != nullptr && view != nullptr && image->pixels.size() == view->pixels.size()) {
        for (size_t i = 0; i < image->pixels.size(); ++i) {
            // The top byte is masked off so that only the colour is compared.
            const uint32_t under = image->pixels[i] & 0xFFFFFFu, shown = view->pixels[i] & 0xFFFFFFu;
            terrain += under != 0;
            // A pixel can count as terrain and also as one of the other two, but never as both
            // marks and frame, since these need shown to be nonzero and zero. Red over green adds
            // to terrain and marks, black over green to terrain and frame, red over black to marks
            // alone.
            marks += shown != under && shown != 0;
            frame += shown == 0 && under != 0;
        }
    }
    d["terrain"] = terrain;
    d["marks"] = marks;
    d["frame"] = frame;
    d["minimap_cell_width"] = json_float(g.extent.minimap_cell_width);
    d["minimap_cell_height"] = json_float(g.extent.minimap_cell_height);
    return d;
}

}  // namespace kw
