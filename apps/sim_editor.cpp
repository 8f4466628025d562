#include "sim_editor.h"

#include <sstream>
#include <vector>

#include "sim_json.h"

namespace kw {

namespace {

const char* action_name(EditorAction a) {
    switch (a) {
        case EditorAction::load: return "load";
        case EditorAction::save: return "save";
        case EditorAction::make_new: return "new";
        case EditorAction::generate: return "generate";
        case EditorAction::quit: return "quit";
        default: return "none";
    }
}

const char* truth(bool b) { return b ? "true" : "false"; }

}  // namespace

bool editor_sim_line(const std::string& raw, const Game& game, EditorState& editor, std::string& output, std::string& error) {
    std::istringstream in(raw);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return false;
    if (words[0] == "editor") {
        if (words.size() != 1) error = "editor takes 0 argument(s)";
        else output = editor_json(game, editor);
        return true;
    }
    if (words[0] == "seed") {
        char* end = nullptr;
        const unsigned long long v = words.size() == 2 ? std::strtoull(words[1].c_str(), &end, 10) : 0;
        if (words.size() != 2 || *end != '\0' || words[1][0] == '-' || v > UINT32_MAX) {
            error = "seed takes a number 0..4294967295";
            return true;
        }
        editor.next_seed_given = true;
        editor.next_seed = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

std::string editor_json(const Game& game, const EditorState& e) {
    return std::string("{\"editor\":{\"map\":") + json_string(e.map_name) +
           ",\"map_width\":" + std::to_string(game.map_grid.width) +
           ",\"map_height\":" + std::to_string(game.map_grid.height) +
           ",\"chosen_kind\":" + std::to_string(e.chosen_kind) + ",\"unsaved\":" + truth(e.unsaved) +
           ",\"strokes_unsaved\":" + truth(e.strokes_unsaved) + ",\"size\":" + std::to_string(editor_map_size(e)) +
           ",\"seed\":" + (e.seed_shown ? std::to_string(e.seed) : std::string("null")) +
           ",\"undo\":" + std::to_string(e.history.undo_depth()) +
           ",\"redo\":" + std::to_string(e.history.redo_depth()) + ",\"armed\":\"" + action_name(e.armed) +
           "\",\"status\":" + json_string(e.status) + ",\"failure\":" + truth(e.status_is_failure) + "}}";
}

}  // namespace kw
