/*
 * Answers the script lines meant for the map editor and turns the editor's state into JSON. While
 * editing, the runner offers each line here first: false passes it on to the general parser, true
 * means it was dealt with here, even when error is set. A seed line changes the state and prints
 * nothing; an editor line only reads it, through editor_json.
 */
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

const char* tool_name(EditorTool t) {
    switch (t) {
        case EditorTool::brush_3: return "brush_3";
        case EditorTool::brush_5: return "brush_5";
        case EditorTool::fill: return "fill";
        default: return "brush_1";
    }
}

}  // namespace

bool editor_sim_line(const std::string& raw, const Game& game, EditorState& editor, std::string& output, std::string& error) {
    std::istringstream in(raw);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return false;
    if (words[0] == "editor") {
        if (words.size() != 1) error = "editor takes 0 argument(s)";
        else output = json_line(editor_json(game, editor));
        return true;
    }
    if (words[0] == "seed") {
        char* end = nullptr;
        const unsigned long long v = words.size() == 2 ? std::strtoull(words[1].c_str(), &end, 10) : 0;
        // The word count comes first, since end stays null unless strtoull ran. strtoull accepts a
        // minus and wraps, so -18446744073709551615 would pass as 1 without the sign test; an
        // overflowing number becomes ULLONG_MAX and fails the range test.
        if (words.size() != 2 || *end != '\0' || words[1][0] == '-' || v > UINT32_MAX) {
            error = "seed takes a number 0..4294967295";
            return true;
        }
        // The flag is needed beside the number because 0 is itself a valid seed.
        editor.next_seed_given = true;
        editor.next_seed = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

SimJson editor_json(const Game& game, const EditorState& e) {
    SimJson j;
    // The name as the editor shows it, back in UTF-8.
    j["map"] = json_text(e.shown_name);
    j["map_width"] = game.map_grid.width;
    j["map_height"] = game.map_grid.height;
    j["chosen_kind"] = e.chosen_kind;
    j["unsaved"] = e.unsaved;
    j["tool"] = tool_name(e.tool);
    j["size"] = editor_map_size(e);
    // Null tells "no seed shown" apart from a shown seed of 0.
    j["seed"] = e.seed_shown ? SimJson(e.seed) : SimJson(nullptr);
    j["undo"] = e.history.undo_depth();
    j["redo"] = e.history.redo_depth();
    j["armed"] = action_name(e.armed);
    j["status"] = json_text(e.status);
    SimJson help = SimJson::array();
    for (const std::string& line : e.key_help) help.push_back(json_text(line));
    j["key_help"] = std::move(help);
    j["failure"] = e.status_is_failure;
    SimJson d;
    d["editor"] = std::move(j);
    return d;
}

}  // namespace kw
