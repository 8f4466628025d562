// The map editor in the headless runner: kachelwerk-sim --editor [MAP].
//
// Besides the runner's commands (mouse, hold, release, key, frames, grid,
// shot, ...), which drive editor frames instead of game frames, a script may
// use:
//   editor        prints the editor's state as one JSON line
//   seed N        the next Generieren takes seed N instead of a new one
#pragma once
#include <string>

#include "editor/editor.h"
#include "frame/game.h"
#include "sim_json.h"

namespace kw {

// Answers true when the line is one of the editor's own commands; then
// `output` holds a line to print, or `error` why the line is wrong.
bool editor_sim_line(const std::string& line, const Game& game, EditorState& editor, std::string& output, std::string& error);
SimJson editor_json(const Game& game, const EditorState& editor);

}  // namespace kw
