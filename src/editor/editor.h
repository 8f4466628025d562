// The map editor: the game's view of the map without objects, a panel in the
// strip on the right with a palette of the four tile kinds and the buttons
// Laden, Speichern, Neu and Generieren, painting with the mouse, undo and
// redo of whole strokes, new and generated maps of a chosen size, and saving
// in the map file's canonical form without ever damaging the old file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "editor/map_edits.h"

namespace kw {

struct Game;

// Square sizes that Neu and Generieren make, up to the loader's limit.
inline constexpr std::array<int32_t, 9> editor_map_sizes = {10, 20, 50, 100, 200, 500, 1000, 2000, 4096};

enum class EditorAction { none, load, save, make_new, generate, quit };

struct EditorState {
    std::string map_name = "TestMap.map";  // a file in Maps\ .
    int32_t chosen_kind = 0;
    EditHistory history;
    // The grid differs from the file; `strokes_unsaved`: by painting that
    // neither the file nor the map's base (a loaded, new or generated map,
    // which Laden, Neu or a seed give back) holds.
    bool unsaved = false;
    bool strokes_unsaved = false;
    // The history's states of the file's content (0: none of them) and of
    // the map as it was loaded, made or generated.
    uint64_t saved_state = 0;
    uint64_t base_state = 0;
    size_t size_index = 3;  // 100 x 100
    uint32_t seed = 0;
    bool seed_shown = false;
    uint32_t generate_presses = 0;
    // The seed the next Generieren takes instead of a new one (the runner's `seed`).
    bool next_seed_given = false;
    uint32_t next_seed = 0;
    std::string status;
    bool status_is_failure = false;
    // An action that would throw away unsaved painting, waiting for its second press.
    EditorAction armed = EditorAction::none;
    // A stroke in progress: the left button went down over the map and is held.
    bool painting = false;
    // The last cell of the stroke in progress, while the mouse stayed over the map.
    bool have_last_cell = false;
    int32_t last_x = 0, last_y = 0;
    // Input of the previous frame, for presses.
    bool left_before = false, right_before = false;
    std::array<bool, 256> keys_before{};
};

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

// The actions, as the buttons and keys start them. `replace` actions take a
// second press while painting is unsaved; each answers whether it was done.
bool editor_save(Game& game, EditorState& editor);
bool editor_load(Game& game, EditorState& editor);
bool editor_new_map(Game& game, EditorState& editor);
bool editor_generate(Game& game, EditorState& editor);
void editor_undo(Game& game, EditorState& editor);
void editor_redo(Game& game, EditorState& editor);
int32_t editor_map_size(const EditorState& editor);

}  // namespace kw
