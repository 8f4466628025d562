#include "editor/editor.h"

#include <string>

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
#include "platform/safe_write.h"
#include "ui/mouse_commands.h"
#include "ui/panel_layout.h"
#include "ui/status_panel.h"
#include "world/camera.h"
#include "world/map_file.h"
#include "world/map_pass.h"
#include "world/minimap.h"

namespace kw {

namespace {

constexpr size_t start_size_index = 3;  // 100 x 100

std::string shown_path(const EditorState& editor) { return std::string(maps_folder) + editor.map_name; }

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
    editor.base_state = editor.history.state();
}

void follow_history(EditorState& editor) {
    const uint64_t now = editor.history.state();
    const bool painting = editor.history.stroke_changed();
    editor.unsaved = painting || now != editor.saved_state;
    editor.strokes_unsaved = painting || (editor.unsaved && now != editor.base_state);
}

// A map that replaces this one would throw painting away: the first press
// only warns, the second does it.
bool confirm_replace(EditorState& editor, EditorAction action, const char* button) {
    if (!editor.strokes_unsaved || editor.armed == action) return true;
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

// Paints the chosen kind on one cell, as part of the stroke in progress.
void paint_cell(Game& game, EditorState& editor, int32_t x, int32_t y) {
    if (!game.map_grid.in_map(x, y)) return;
    const int32_t before = game.map_grid.tile(x, y);
    if (before == editor.chosen_kind) return;
    // What was said about the map before no longer holds.
    if (!editor.history.stroke_open()) say(editor, "");
    editor.history.record(CellChange{x, y, before, editor.chosen_kind});
    set_map_tile(game, x, y, editor.chosen_kind);
    follow_history(editor);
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

void change_size(EditorState& editor, int delta) {
    const size_t last = editor_map_sizes.size() - 1;
    if (delta > 0 && editor.size_index < last) ++editor.size_index;
    if (delta < 0 && editor.size_index > 0) --editor.size_index;
    say(editor, msg::size_chosen(editor_map_size(editor)));
}

// The mouse: buttons and palette in the panel, painting and picking on the map.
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
        for (size_t b = 0; b < 4; ++b)
            if (l.buttons[b].holds(mx, my)) run_action(game, editor, panel_button_actions[b]);
    }

    // A stroke begins with a press over the map and lasts while the button is held.
    const bool in_view =
        !on_panel && !on_minimap && my >= panel::bar_height && my < screen_height - panel::bar_height;
    if (pressed) {
        editor.painting = in_view;
        if (in_view) editor.armed = EditorAction::none;
    }
    const bool on_map = in_view && over_tile;
    if (!left) {
        editor.painting = false;
        editor.history.end_stroke();
        follow_history(editor);
    }
    if (editor.painting && on_map) {
        const int32_t x = game.view.mouse_tile_x, y = game.view.mouse_tile_y;
        if (editor.have_last_cell)
            walk_tile_line(editor.last_x, editor.last_y, x, y,
                           [&](int32_t cx, int32_t cy) { paint_cell(game, editor, cx, cy); });
        else
            paint_cell(game, editor, x, y);
        editor.have_last_cell = true;
        editor.last_x = x;
        editor.last_y = y;
    } else {
        // Off the map the line is not carried on: coming back starts a new run.
        editor.have_last_cell = false;
    }

    if (right && on_map && !left) {
        const int32_t kind = tile_kind_of(game.map_grid.tile(game.view.mouse_tile_x, game.view.mouse_tile_y));
        if (kind != editor.chosen_kind) choose_kind(editor, kind);
    }
    editor.left_before = left;
    editor.right_before = right;
}

// The keys; answers true when the editor is to end after this frame.
bool handle_keys(Game& game, EditorState& editor) {
    Platform& p = game.platform;
    auto down = [&](int32_t code) { return p.key_down(code); };
    auto pressed = [&](int32_t code) { return p.key_down(code) && !editor.keys_before[static_cast<size_t>(code)]; };
    const bool ctrl = down(key_left_ctrl) || down(key_right_ctrl);
    bool quit = false;

    if (ctrl && pressed(key_z)) editor_undo(game, editor);
    if (ctrl && pressed(key_y)) editor_redo(game, editor);
    if (ctrl && pressed(key_s)) editor_save(game, editor);
    if (!ctrl) {
        for (int32_t k = 0; k < 4; ++k)
            if (pressed(key_1 + k)) choose_kind(editor, k);
        if (pressed(key_equals) || pressed(key_bracket_right) || pressed(key_keypad_plus)) change_size(editor, 1);
        if (pressed(key_minus) || pressed(key_slash) || pressed(key_keypad_minus)) change_size(editor, -1);
    }
    if (down(key_escape)) {
        if (!editor.unsaved) {
            quit = true;
        } else if (pressed(key_escape)) {
            if (editor.armed == EditorAction::quit) {
                quit = true;
            } else {
                editor.armed = EditorAction::quit;
                say(editor, msg::escape_again, true);
            }
        }
    }
    for (size_t i = 0; i < editor.keys_before.size(); ++i) editor.keys_before[i] = p.key_down(static_cast<int32_t>(i));
    return quit;
}

}  // namespace

bool editor_map_name_allowed(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
    return true;
}

int32_t editor_map_size(const EditorState& editor) {
    return editor_map_sizes[editor.size_index < editor_map_sizes.size() ? editor.size_index : start_size_index];
}

void start_editor(Game& game, EditorState& editor, const std::string& name) {
    if (!editor_map_name_allowed(name))
        fatal_error(game.platform, msg::editor_bad_map_name(name, maps_folder), MessageIcon::warning);
    editor = EditorState{};
    editor.map_name = name;
    start_up_guarded(game, [&](Game& g) {
        start_up_pictures(g);
        if (g.platform.files().resolve(shown_path(editor))) {
            // A file that is there but cannot be read as a map is left alone.
            if (!load_map(g, shown_path(editor))) fatal_error(g.platform, msg::no_map(name), MessageIcon::warning);
            take_new_grid(g, editor);
            editor.saved_state = editor.base_state;
            say(editor, msg::map_loaded);
        } else {
            start_new_grid(g, editor_map_size(editor));
            take_new_grid(g, editor);
            // Nothing to lose yet: a fresh grass map is not worth a warning.
            editor.saved_state = editor.base_state;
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
    const auto host = game.platform.files().resolve_for_writing(shown_path(editor));
    if (!host) {
        say(editor, msg::map_not_saved(shown_path(editor), msg::folder_missing), true);
        return false;
    }
    const std::string text = canonical_map_text(grid.width, grid.height,
                                                [&](int32_t x, int32_t y) { return grid.tile(x, y); });
    std::string reason;
    if (!write_file_safely(*host, text.data(), text.size(), &reason)) {
        say(editor, msg::map_not_saved(shown_path(editor), reason), true);
        return false;
    }
    editor.saved_state = editor.history.state();
    follow_history(editor);
    editor.armed = EditorAction::none;
    say(editor, msg::map_saved);
    return true;
}

bool editor_load(Game& game, EditorState& editor) {
    if (!confirm_replace(editor, EditorAction::load, msg::editor_button_labels[0])) return false;
    const std::string path = shown_path(editor);
    if (!game.platform.files().resolve(path)) {
        say(editor, msg::map_not_loaded(path, msg::file_missing), true);
        return false;
    }
    if (!load_map(game, path)) {
        say(editor, msg::map_not_loaded(path, msg::not_a_map), true);
        return false;
    }
    take_new_grid(game, editor);
    editor.saved_state = editor.base_state;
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
