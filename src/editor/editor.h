// The map editor: the game's view of the map without objects, a panel in the
// strip on the right with a palette of the four tile kinds, the tools and the
// buttons Laden, Speichern, Neu and Generieren, painting with brushes of 1, 3
// and 5 tiles or filling connected tiles of one kind, undo and redo of whole
// strokes, the view moved by a click on the minimap, new and generated maps
// of a chosen size, and saving in the map file's canonical form without ever
// damaging the old file. The start tiles stay grass.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/map_edits.h"

namespace kw {

struct Game;
class Platform;

// A narrower font for the strip's texts whose words would not fit a line in
// the small font: Courier New at 7 points, as font number 2.
inline constexpr int32_t editor_narrow_font = 2;

// Square sizes that Neu and Generieren make, up to the loader's limit.
inline constexpr std::array<int32_t, 9> editor_map_sizes = {10, 20, 50, 100, 200, 500, 1000, 2000, 4096};

enum class EditorAction { none, load, save, make_new, generate, quit };

// What the left button does on the map: paint a square of 1, 3 or 5 tiles a
// side around the tile under the mouse, or fill the tiles of one kind
// connected to it.
enum class EditorTool { brush_1, brush_3, brush_5, fill };
inline constexpr std::array<EditorTool, 4> editor_tools = {EditorTool::brush_1, EditorTool::brush_3,
                                                           EditorTool::brush_5, EditorTool::fill};

struct EditorState {
    std::string map_name = "TestMap.map";  // a file in Maps\ , as the file system names it
    std::string shown_name = "TestMap.map";  // the same as Windows-1252 text, to show
    int32_t chosen_kind = 0;
    EditorTool tool = EditorTool::brush_1;
    EditHistory history;
    // The grid differs from the file.
    bool unsaved = false;
    // The history's state of the file's content (0: none of them).
    uint64_t saved_state = 0;
    size_t size_index = 3;  // 100 x 100
    uint32_t seed = 0;
    bool seed_shown = false;
    uint32_t generate_presses = 0;
    // The seed the next Generieren takes instead of a new one (the runner's `seed`).
    bool next_seed_given = false;
    uint32_t next_seed = 0;
    std::string status;
    bool status_is_failure = false;
    // An action that would throw away unsaved changes, waiting for its second press.
    EditorAction armed = EditorAction::none;
    // A stroke in progress: the left button went down over the map and is held.
    bool painting = false;
    // The left button went down on the minimap and is held: the view follows it.
    bool steering = false;
    // The last cell of the stroke in progress, while the mouse stayed over the map.
    bool have_last_cell = false;
    int32_t last_x = 0, last_y = 0;
    // Cells this frame changed, for one repaint of the minimap.
    Stroke frame_changes;
    // This frame's painting left a start tile grass.
    bool start_tile_refused = false;
    // The narrow font could be loaded.
    bool narrow_font = false;
    // The help lines in the strip, naming the keys of the user's layout.
    std::vector<std::string> key_help;
    std::string size_keys;  // "+/-" on most layouts
    // Input of the previous frame, for presses.
    bool left_before = false, right_before = false;
};

// The help lines and the size keys' signs, with the names the keys bear on
// the user's keyboard layout (the keys work by their place on the keyboard).
void name_editor_keys(Platform& p, EditorState& editor);
// Whether tile (x, y) is one of the start tiles.
bool is_start_tile(int32_t x, int32_t y);
// The tiles a brush covers around the tile under the mouse, on each side.
int32_t brush_reach(EditorTool tool);

// Whether a map name names a file inside Maps\ (no folder part, no "..").
bool editor_map_name_allowed(const std::string& name);

// Starts like the game (program folder, platform checks, every picture) and
// opens Maps\ + name; a missing file gives a new 100 x 100 grass map of that
// name. Ends the program through fatal_error on any failure, and for a name
// that leaves Maps\ .
void start_editor(Game& game, EditorState& editor, const std::string& name);
// One frame: input, timing, map, minimap, panel, cursor, scrolling, the
// editor's mouse and keys, screenshot, flip, and Escape.
void run_editor_frame(Game& game, EditorState& editor);

// The actions, as the buttons and keys start them. Laden, Neu and Generieren
// take a second press while the map differs from its file; each answers
// whether it was done.
bool editor_save(Game& game, EditorState& editor);
bool editor_load(Game& game, EditorState& editor);
bool editor_new_map(Game& game, EditorState& editor);
bool editor_generate(Game& game, EditorState& editor);
void editor_undo(Game& game, EditorState& editor);
void editor_redo(Game& game, EditorState& editor);
int32_t editor_map_size(const EditorState& editor);
void choose_tool(EditorState& editor, EditorTool tool);
// Fills the tiles of one kind connected to (x, y) with the chosen kind, as
// one undo step; answers whether anything changed.
bool editor_fill(Game& game, EditorState& editor, int32_t x, int32_t y);
// Moves the view so that the map point under minimap pixel (x, y), or the
// nearest point of the map, is at the screen's centre.
void look_at_minimap_point(Game& game, int32_t x, int32_t y);

}  // namespace kw
