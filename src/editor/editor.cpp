#include "editor/editor.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/colours.h"
#include "base/config.h"
#include "base/keys.h"
#include "base/messages.h"
#include "editor/editor_panel.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "mapgen/map_generator.h"
#include "mapgen/map_text.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "ui/mouse_commands.h"
#include "ui/panel_layout.h"
#include "ui/status_panel.h"
#include "world/camera.h"
#include "world/map_file.h"
#include "world/map_pass.h"
#include "world/minimap.h"
#include "world/projection.h"

namespace kw {

namespace {

constexpr size_t start_size_index = 3;  // 100 x 100

// The map file's path for the file system, and as the editor shows it.
std::string file_path(const EditorState& editor) { return std::string(maps_folder) + editor.map_name; }
std::string shown_path(const EditorState& editor) { return std::string(maps_folder) + editor.shown_name; }

}  // namespace

void name_editor_keys(Platform& p, EditorState& editor) {
    auto key = [&](int32_t code) { return p.key_name(code); };
    // The size keys go by two places each; where either bears the sign (or
    // the "=" that carries "+" above it on a US keyboard), the sign is shown.
    auto sign = [&](std::initializer_list<int32_t> codes, const char* wanted, const char* also) {
        for (int32_t c : codes)
            if (key(c) == wanted || key(c) == also) return std::string(wanted);
        return key(*codes.begin());
    };
    editor.size_keys = sign({key_equals, key_bracket_right}, "+", "=") + "/" + sign({key_minus, key_slash}, "-", "-");
    editor.key_help = msg::editor_key_help(key(key_z), key(key_y), key(key_s), key(key_1), key(key_1 + 3),
                                           key(key_b), key(key_f));
}

namespace {

void say(EditorState& editor, std::string text, bool failure = false) {
    editor.status = std::move(text);
    editor.status_is_failure = failure;
}

void clear_minimap_image(Game& game) {
    Platform& p = game.platform;
    p.begin_drawing(minimap_image);
    p.draw_box(0, 0, p.sprite_width(minimap_image), p.sprite_height(minimap_image), colour_black);
    p.end_drawing();
}

// After the grid was replaced: extents, blocked layer, a fresh minimap, the
// camera back at its start (a smaller map could leave it where it cannot
// scroll back), and no history.
void take_new_grid(Game& game, EditorState& editor) {
    editor.painting = false;
    editor.steering = false;
    derive_map_extent(game);
    derive_blocked_layer(game);
    clear_minimap_image(game);
    build_minimap_image(game);
    game.camera = Camera{};
    game.camera.camera_x = 500.0f;
    game.view = MapView{};
    editor.history.clear();
    editor.have_last_cell = false;
    editor.armed = EditorAction::none;
}

void follow_history(EditorState& editor) {
    editor.unsaved = editor.history.stroke_changed() || editor.history.state() != editor.saved_state;
}

// A map that replaces this one would throw away what the file does not
// hold (painting, or a whole new or generated map): the first press only
// warns, the second does it.
bool confirm_replace(EditorState& editor, EditorAction action, const char* button) {
    if (!editor.unsaved || editor.armed == action) return true;
    editor.armed = action;
    say(editor, msg::press_again(button), true);
    return false;
}

uint32_t next_seed(Game& game, EditorState& editor) {
    if (editor.next_seed_given) {
        editor.next_seed_given = false;
        return editor.next_seed;
    }
    // A new seed for each press: the clock and the number of the press, mixed.
    uint64_t z = (static_cast<uint64_t>(static_cast<uint32_t>(game.platform.now_ms())) << 32) |
                 ++editor.generate_presses;
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

void start_new_grid(Game& game, int32_t side) { game.map_grid.reset(side, side); }

// Paints the chosen kind on one cell, as part of the stroke in progress; the
// minimap follows once the frame's cells are all painted.
void paint_cell(Game& game, EditorState& editor, int32_t x, int32_t y) {
    if (!game.map_grid.in_map(x, y)) return;
    const int32_t before = game.map_grid.tile(x, y);
    if (before == editor.chosen_kind) return;
    if (editor.chosen_kind != 0 && is_start_tile(x, y)) {
        editor.start_tile_refused = true;
        return;
    }
    // What was said about the map before no longer holds.
    if (!editor.history.stroke_open()) say(editor, "");
    const CellChange change{x, y, before, editor.chosen_kind};
    editor.history.record(change);
    editor.frame_changes.push_back(change);
    set_tile_and_blocked(game, x, y, editor.chosen_kind);
    follow_history(editor);
}

// The brush's square of cells around (x, y).
void paint_brush(Game& game, EditorState& editor, int32_t x, int32_t y) {
    const int32_t r = brush_reach(editor.tool);
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) paint_cell(game, editor, x + dx, y + dy);
}

// The minimap and the status line after the frame's painting.
void finish_painting(Game& game, EditorState& editor) {
    if (!editor.frame_changes.empty()) repaint_minimap_cells(game, editor.frame_changes);
    editor.frame_changes.clear();
    if (editor.start_tile_refused) say(editor, msg::start_tile_kept, true);
    editor.start_tile_refused = false;
}

// A yellow diamond around each start tile, where the start-up units stand.
void mark_start_tiles(Game& game) {
    Platform& p = game.platform;
    const TileSet& t = game.tiles;
    if (!p.screen_active() || t.tile_width <= 0) return;
    p.begin_drawing(screen_target);
    for (const StartTile& s : start_tiles) {
        if (!game.map_grid.in_map(s.x, s.y)) continue;
        const TileOrigin o = tile_origin(game, s.x, s.y);
        const int32_t l = o.x, r = o.x + t.tile_width - 1, top = o.y, bottom = o.y + t.tile_height - 1;
        const int32_t mid_x = o.x + t.half_tile_width, mid_y = o.y + t.half_tile_height;
        p.draw_line(l, mid_y, mid_x, top, colour_yellow);
        p.draw_line(mid_x, top, r, mid_y, colour_yellow);
        p.draw_line(r, mid_y, mid_x, bottom, colour_yellow);
        p.draw_line(mid_x, bottom, l, mid_y, colour_yellow);
    }
    p.end_drawing();
}

void run_action(Game& game, EditorState& editor, EditorAction action) {
    switch (action) {
        case EditorAction::load: editor_load(game, editor); break;
        case EditorAction::save: editor_save(game, editor); break;
        case EditorAction::make_new: editor_new_map(game, editor); break;
        case EditorAction::generate: editor_generate(game, editor); break;
        default: break;
    }
}

void choose_kind(EditorState& editor, int32_t kind) {
    editor.chosen_kind = kind;
    say(editor, msg::kind_chosen(kind));
}

void next_brush(EditorState& editor) {
    const EditorTool next = editor.tool == EditorTool::brush_1   ? EditorTool::brush_3
                            : editor.tool == EditorTool::brush_3 ? EditorTool::brush_5
                                                                 : EditorTool::brush_1;
    choose_tool(editor, next);
}

void change_size(EditorState& editor, int delta) {
    const size_t last = editor_map_sizes.size() - 1;
    if (delta > 0 && editor.size_index < last) ++editor.size_index;
    if (delta < 0 && editor.size_index > 0) --editor.size_index;
    say(editor, msg::size_chosen(editor_map_size(editor)));
}

// The mouse: buttons, palette and tools in the panel, the view by the minimap,
// painting, filling and picking on the map.
void handle_mouse(Game& game, EditorState& editor, bool over_tile) {
    Platform& p = game.platform;
    const int32_t mx = p.mouse_x(), my = p.mouse_y();
    const bool left = p.mouse_button(mouse_left), right = p.mouse_button(mouse_right);
    const bool pressed = left && !editor.left_before;
    const bool on_panel = over_editor_panel(mx, my);
    const bool on_minimap = mx < p.sprite_width(minimap_view) && my < p.sprite_height(minimap_view);

    if (pressed && on_panel) {
        const EditorPanelLayout l = editor_panel_layout(game);
        for (size_t k = 0; k < 4; ++k)
            if (l.palette[k].holds(mx, my)) choose_kind(editor, static_cast<int32_t>(k));
        for (size_t t = 0; t < editor_tools.size(); ++t)
            if (l.tools[t].holds(mx, my)) choose_tool(editor, editor_tools[t]);
        for (size_t b = 0; b < 4; ++b)
            if (l.buttons[b].holds(mx, my)) run_action(game, editor, panel_button_actions[b]);
    }

    // A stroke begins with a press over the map and lasts while the button is
    // held; a press on the minimap moves the view for as long.
    const bool in_view =
        !on_panel && !on_minimap && my >= panel::bar_height && my < screen_height - panel::bar_height;
    const bool on_map = in_view && over_tile;
    if (pressed) {
        editor.steering = on_minimap;
        editor.painting = in_view && editor.tool != EditorTool::fill;
        if (in_view) editor.armed = EditorAction::none;
        if (on_map && editor.tool == EditorTool::fill)
            editor_fill(game, editor, game.view.mouse_tile_x, game.view.mouse_tile_y);
    }
    if (!left) {
        editor.painting = false;
        editor.steering = false;
        editor.history.end_stroke();
        follow_history(editor);
    }
    if (editor.steering) look_at_minimap_point(game, mx, my);
    if (editor.painting && on_map) {
        const int32_t x = game.view.mouse_tile_x, y = game.view.mouse_tile_y;
        if (editor.have_last_cell)
            walk_tile_line(editor.last_x, editor.last_y, x, y,
                           [&](int32_t cx, int32_t cy) { paint_brush(game, editor, cx, cy); });
        else
            paint_brush(game, editor, x, y);
        editor.have_last_cell = true;
        editor.last_x = x;
        editor.last_y = y;
    } else {
        // Off the map the line is not carried on: coming back starts a new run.
        editor.have_last_cell = false;
    }
    finish_painting(game, editor);

    if (right && on_map && !left) {
        const int32_t kind = tile_kind_of(game.map_grid.tile(game.view.mouse_tile_x, game.view.mouse_tile_y));
        if (kind != editor.chosen_kind) choose_kind(editor, kind);
    }
    editor.left_before = left;
    editor.right_before = right;
}

// The keys, press by press in the order they came (several taps between two
// frames each count), each with the Ctrl state of its own moment; answers
// true when the editor is to end after this frame.
bool handle_keys(Game& game, EditorState& editor) {
    Platform& p = game.platform;
    bool quit = false;
    bool escape_pressed = false;
    auto escape = [&] {
        escape_pressed = true;
        if (!editor.unsaved || editor.armed == EditorAction::quit) {
            quit = true;
        } else {
            editor.armed = EditorAction::quit;
            say(editor, msg::escape_again, true);
        }
    };
    for (const KeyPress& press : p.key_presses()) {
        const int32_t code = press.code;
        if (code == key_escape) {
            escape();
        } else if (press.ctrl) {
            if (code == key_z) editor_undo(game, editor);
            if (code == key_y) editor_redo(game, editor);
            if (code == key_s) editor_save(game, editor);
        } else if (code >= key_1 && code < key_1 + 4) {
            choose_kind(editor, code - key_1);
        } else if (code == key_equals || code == key_bracket_right || code == key_keypad_plus) {
            change_size(editor, 1);
        } else if (code == key_minus || code == key_slash || code == key_keypad_minus) {
            change_size(editor, -1);
        } else if (code == key_b) {
            next_brush(editor);
        } else if (code == key_f) {
            choose_tool(editor, EditorTool::fill);
        }
    }
    // Escape held with nothing to lose ends the editor as it ends the game.
    const bool escape_down = p.key_down(key_escape);
    if (escape_down && !escape_pressed && !editor.unsaved) quit = true;
    return quit;
}

}  // namespace

bool editor_map_name_allowed(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
    return true;
}

bool is_start_tile(int32_t x, int32_t y) {
    for (const StartTile& t : start_tiles)
        if (t.x == x && t.y == y) return true;
    return false;
}

int32_t brush_reach(EditorTool tool) {
    switch (tool) {
        case EditorTool::brush_3: return 1;
        case EditorTool::brush_5: return 2;
        default: return 0;
    }
}

void choose_tool(EditorState& editor, EditorTool tool) {
    editor.tool = tool;
    say(editor, tool == EditorTool::fill ? std::string(msg::fill_chosen) : msg::brush_chosen(2 * brush_reach(tool) + 1));
}

int32_t editor_map_size(const EditorState& editor) {
    return editor_map_sizes[editor.size_index < editor_map_sizes.size() ? editor.size_index : start_size_index];
}

void start_editor(Game& game, EditorState& editor, const std::string& name) {
    // A name from the command line is a file name of the system's, in UTF-8.
    const std::string shown = host_name_as_cp1252(name);
    if (!editor_map_name_allowed(name))
        fatal_error(game.platform, msg::editor_bad_map_name(shown, maps_folder), MessageIcon::warning);
    editor = EditorState{};
    editor.map_name = name;
    editor.shown_name = shown;
    start_up_guarded(game, [&](Game& g) {
        start_up_pictures(g);
        editor.narrow_font = g.platform.load_font(editor_narrow_font, "Courier New", 7);
        name_editor_keys(g.platform, editor);
        if (g.platform.files().resolve(file_path(editor))) {
            // A file that is there but cannot be read as a map is left alone.
            if (!load_map(g, file_path(editor))) fatal_error(g.platform, msg::no_map(shown), MessageIcon::warning);
            take_new_grid(g, editor);
            editor.saved_state = editor.history.state();
            say(editor, msg::map_loaded);
        } else {
            start_new_grid(g, editor_map_size(editor));
            take_new_grid(g, editor);
            // Nothing to lose yet: a fresh grass map is not worth a warning.
            editor.saved_state = editor.history.state();
            say(editor, msg::new_named_map(shown_path(editor)));
        }
        begin_fast_timing(g);
        start_frame_clock(g);
    });
}

void run_editor_frame(Game& game, EditorState& editor) {
    Platform& p = game.platform;
    p.poll_mouse();
    p.poll_keyboard();
    game.clock.frame_time = measure_frame_time(game.clock.last_frame_clock, p.now_ms());

    // The game's map pass; the mouse tile is found afresh, and where no tile
    // is under the mouse the highlight stays on the last one.
    const MapView before = game.view;
    game.view = MapView{};
    draw_map_tiles(game);
    const bool over_tile = game.map_grid.in_map(game.view.mouse_tile_x, game.view.mouse_tile_y);
    if (!over_tile) game.view = before;
    mark_start_tiles(game);
    refresh_minimap_view(game);
    p.begin_drawing(minimap_view);
    draw_view_rectangle(game);
    p.end_drawing();

    draw_status_panel(game);
    draw_editor_panel(game, editor);
    draw_cursor(game);
    scroll_camera(game);
    handle_mouse(game, editor, over_tile);
    const bool quit = handle_keys(game, editor);

    if (p.key_down(key_enter)) take_screenshot(game);
    p.flip_buffers();
    ++game.clock.frames_run;
    if (quit) shut_down(game);
}

bool editor_save(Game& game, EditorState& editor) {
    editor.history.end_stroke();
    const MapGrid& grid = game.map_grid;
    if (!map_text_reads_back(grid.width, grid.height)) {
        say(editor, msg::map_not_saved(shown_path(editor), msg::map_too_tall), true);
        return false;
    }
    const std::string text = canonical_map_text(grid.width, grid.height,
                                                [&](int32_t x, int32_t y) { return grid.tile(x, y); });
    std::string reason;
    bool in_user_folder = false;
    if (!game.platform.files().write_file(file_path(editor), text.data(), text.size(), &reason, &in_user_folder)) {
        say(editor, msg::map_not_saved(shown_path(editor), reason), true);
        return false;
    }
    editor.saved_state = editor.history.state();
    follow_history(editor);
    editor.armed = EditorAction::none;
    if (in_user_folder) {
        say(editor, saved_in_user_folder(game.platform, msg::map_saved));
        tell_on_standard_error(editor.status);
    } else {
        say(editor, msg::map_saved);
    }
    return true;
}

bool editor_load(Game& game, EditorState& editor) {
    if (!confirm_replace(editor, EditorAction::load, msg::editor_button_labels[0])) return false;
    const std::string path = file_path(editor);
    if (!game.platform.files().resolve(path)) {
        say(editor, msg::map_not_loaded(shown_path(editor), msg::file_missing), true);
        return false;
    }
    if (!load_map(game, path)) {
        say(editor, msg::map_not_loaded(shown_path(editor), msg::not_a_map), true);
        return false;
    }
    take_new_grid(game, editor);
    editor.saved_state = editor.history.state();
    follow_history(editor);
    say(editor, msg::map_loaded);
    return true;
}

bool editor_new_map(Game& game, EditorState& editor) {
    if (!confirm_replace(editor, EditorAction::make_new, msg::editor_button_labels[2])) return false;
    const int32_t side = editor_map_size(editor);
    start_new_grid(game, side);
    take_new_grid(game, editor);
    editor.saved_state = 0;
    follow_history(editor);
    say(editor, msg::new_map(side));
    return true;
}

bool editor_generate(Game& game, EditorState& editor) {
    if (!confirm_replace(editor, EditorAction::generate, msg::editor_button_labels[3])) return false;
    const int32_t side = editor_map_size(editor);
    editor.seed = next_seed(game, editor);
    editor.seed_shown = true;
    const GeneratedMap m = generate_map(side, side, editor.seed);
    MapGrid& grid = game.map_grid;
    grid.reset(m.width, m.height);
    for (int32_t y = 1; y <= m.height; ++y)
        for (int32_t x = 1; x <= m.width; ++x) grid.set_tile(x, y, m.at(x, y));
    take_new_grid(game, editor);
    editor.saved_state = 0;
    follow_history(editor);
    say(editor, msg::map_generated(side, editor.seed));
    return true;
}

bool editor_fill(Game& game, EditorState& editor, int32_t x, int32_t y) {
    if (!game.map_grid.in_map(x, y)) return false;
    if (tile_kind_of(game.map_grid.tile(x, y)) == editor.chosen_kind) return false;
    std::vector<CellChange> cells = connected_cells(game, x, y, EditHistory::max_cells);
    if (cells.empty()) {
        say(editor, msg::fill_too_large(EditHistory::max_cells), true);
        return false;
    }
    editor.history.end_stroke();
    say(editor, "");
    for (const CellChange& c : cells) paint_cell(game, editor, c.x, c.y);
    editor.history.end_stroke();
    const size_t changed = editor.frame_changes.size();
    const bool refused = editor.start_tile_refused;
    finish_painting(game, editor);
    follow_history(editor);
    if (!refused) say(editor, msg::filled(changed));
    return changed > 0;
}

void look_at_minimap_point(Game& game, int32_t x, int32_t y) {
    const MapExtent& e = game.extent;
    const TileSet& t = game.tiles;
    const float half_width = static_cast<float>(e.map_pixel_half_width);
    const float height = static_cast<float>(e.map_pixel_height);
    if (!(e.minimap_cell_width > 0.0f) || !(e.minimap_cell_height > 0.0f) || half_width <= 0.0f || height <= 0.0f)
        return;
    // The point in the map's diamond, from the top of its box: the inverse of
    // the minimap's scale (see draw_view_rectangle).
    const float mx = static_cast<float>(x - game.minimap.minimap_half_width);
    float dx = mx * static_cast<float>(t.tile_width) / e.minimap_cell_width;
    float dy = static_cast<float>(y) * static_cast<float>(t.tile_height) / e.minimap_cell_height - height / 2.0f;
    // Off the diamond: the nearest point inward along the way to its centre,
    // so that the screen's centre stays over the map and edge scrolling works.
    const float reach = std::abs(dx) / half_width + std::abs(dy) / (height / 2.0f);
    if (reach >= 0.99f) {
        dx *= 0.99f / reach;
        dy *= 0.99f / reach;
    }
    game.camera.camera_x = static_cast<float>(screen_width) / 2.0f - dx;
    game.camera.camera_y = static_cast<float>(screen_height) / 2.0f - (dy + height / 2.0f);
}

void editor_undo(Game& game, EditorState& editor) {
    editor.have_last_cell = false;
    if (editor.history.undo(game)) {
        follow_history(editor);
        say(editor, msg::undone);
    } else {
        say(editor, msg::nothing_to_undo);
    }
}

void editor_redo(Game& game, EditorState& editor) {
    editor.have_last_cell = false;
    if (editor.history.redo(game)) {
        follow_history(editor);
        say(editor, msg::redone);
    } else {
        say(editor, msg::nothing_to_redo);
    }
}

}  // namespace kw
