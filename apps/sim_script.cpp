/*
 * Parses the runner's script, one line at a time, into a SimCommand. The table in verbs drives it
 * all: parse_sim_line finds the row for the first word, checks the number of arguments against it
 * and lets read_arg convert each one, and prints_line reads its answer from the same rows. A new
 * command therefore needs a Kind and a row here, and a new sort of argument needs a case in
 * read_arg. When parsing fails the command may be partly filled, so only the return value tells
 * whether to use it.
 */
#include "sim_script.h"

#include "base/keys.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace kw {

namespace {

// What one argument may be. Numbers fill a, b, c, d in order; a word fills word.
enum class Arg {
    number,  // any int32
    count,   // 0 .. INT32_MAX
    ms,      // 0 .. UINT32_MAX
    button,  // left, right, enter, escape
    on_off,
    key,     // a name for key_codes
    // Any single word; a name with a space in it would arrive as two arguments.
    file,
};

// A line fits when its argument count lies between optional_from and args.size(). For frames these
// are 1 and 2, so the step may be left out; where both are equal, nothing is optional.
struct Verb {
    std::string_view name;
    SimCommand::Kind kind;
    std::vector<Arg> args;
    size_t optional_from;  // arguments from here on may be left out
    const char* usage;
    bool prints;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Verb>& verbs() {
    using K = SimCommand;
    using A = Arg;
    static const std::vector<Verb> table = {
        {"mouse", K::mouse, {A::number, A::number}, 2, "mouse X Y", false},
        {"mouse_tile", K::mouse_tile, {A::number, A::number}, 2, "mouse_tile X Y", false},
        {"mouse_object", K::mouse_object, {A::count}, 1, "mouse_object ID", false},
        {"hold", K::hold, {A::button}, 1, "hold left|right|enter|escape|ctrl|arrow_left|arrow_right|arrow_up|arrow_down", false},
        {"release", K::release, {A::button}, 1, "release left|right|enter|escape|ctrl|arrow_left|arrow_right|arrow_up|arrow_down", false},
        {"focus", K::focus, {A::on_off}, 1, "focus on|off", false},
        {"frames", K::frames, {A::count, A::ms}, 1, "frames N [MS]", false},
        {"dump", K::dump, {}, 0, "dump", true},
        {"info", K::info, {}, 0, "info", true},
        {"grid", K::grid, {}, 0, "grid", true},
        {"path", K::path, {A::number, A::number, A::number, A::number}, 4, "path FX FY TX TY", true},
        {"shot", K::shot, {A::file}, 1, "shot FILE", false},
        {"key", K::key, {A::key}, 1, "key NAME", false},
        {"map", K::map, {A::count, A::count, A::count}, 3, "map W H SEED", false},
        {"minimap", K::minimap, {}, 0, "minimap", true},
        {"unit", K::unit, {A::count, A::number, A::number}, 3, "unit KIND X Y", false},
        {"save", K::save, {A::file}, 1, "save FILE", false},
        {"load", K::load, {A::file}, 1, "load FILE", false},
    };
    return table;
}

// Accepts only a whole decimal number between low and high, and leaves out untouched otherwise.
// Twenty characters are enough for the longest 64-bit value with its sign.
bool to_int(const std::string& text, int64_t low, int64_t high, int32_t& out) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The test on end rejects trailing characters, as in 12x, and words with no digits at all,
    // where end stays at the start.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    // Values above INT32_MAX, which Arg::ms allows, keep their bits but turn negative: 4294967295
    // is stored as -1. Converting the slot back to uint32_t restores the number.
    out = static_cast<int32_t>(v);
    return true;
}

bool one_of(const std::string& word, std::initializer_list<std::string_view> allowed) {
    for (std::string_view w : allowed)
        if (word == w) return true;
    return false;
}

// The caller keeps numbers across the arguments of one line. Only numeric arguments advance it, so
// in unit 2 5 6 the slots a, b and c become 2, 5 and 6.
bool read_arg(Arg arg, const std::string& text, SimCommand& command, size_t& numbers, std::string& error) {
    int64_t low = INT32_MIN, high = INT32_MAX;
    switch (arg) {
        case Arg::button:
            command.word = text;
            if (one_of(text, {"left", "right", "enter", "escape", "ctrl", "arrow_left", "arrow_right", "arrow_up",
                              "arrow_down"}))
                return true;
            error = "unknown button: " + text;
            return false;
        case Arg::on_off:
            command.word = text;
            if (one_of(text, {"on", "off"})) return true;
            error = "not on or off: " + text;
            return false;
        case Arg::key:
            command.word = text;
            if (key_codes(text, command.keys)) return true;
            error = "unknown key: " + text;
            return false;
        case Arg::file: command.word = text; return true;
        case Arg::count: low = 0; break;
        case Arg::ms: low = 0, high = UINT32_MAX; break;
        case Arg::number: break;
    }
    int32_t* const slots[] = {&command.a, &command.b, &command.c, &command.d};
    // The bound is tested before the slot is used, so a row with more than four numbers would fail
    // with an error and not write past d.
    if (numbers < std::size(slots) && to_int(text, low, high, *slots[numbers++])) return true;
    error = "not a number in range: " + text;
    return false;
}

}  // namespace

bool key_codes(const std::string& name, std::vector<int32_t>& codes) {
    // The digits 2 to 9 are counted up from key_1 and rely on those codes being consecutive. The
    // plus key needs a word for its name because the character + separates names.
    static const struct {
        const char* name;
        int32_t code;
    } table[] = {{"escape", key_escape}, {"enter", key_enter},       {"ctrl", key_left_ctrl},
                 {"shift", key_left_shift}, {"z", key_z},             {"y", key_y},
                 {"s", key_s},           {"minus", key_minus},       {"plus", key_equals},
                 {"kp_minus", key_keypad_minus}, {"kp_plus", key_keypad_plus}, {"1", key_1},
                 {"2", key_1 + 1},       {"3", key_1 + 2},           {"4", key_1 + 3},
                 {"b", key_b},           {"f", key_f},               {"5", key_1 + 4},
                 {"6", key_1 + 5},       {"7", key_1 + 6},           {"8", key_1 + 7},
                 {"9", key_1 + 8},       {"left", key_arrow_left},   {"right", key_arrow_right},
                 {"up", key_arrow_up},   {"down", key_arrow_down}, {"f5", key_f5},     {"f9", key_f9}};
    // Codes are added as the parts are matched, so after a failure the list may hold the first
    // ones: ctrl+foo returns false with the code of ctrl in it.
    codes.clear();
    size_t start = 0;
    for (;;) {
        const size_t plus = name.find('+', start);
        // For ctrl+z the first pass takes ctrl and moves start to 5, and the second finds no
        // further + and takes z. An empty part, as in ctrl+ or an empty name, matches nothing and
        // fails.
        const std::string part = name.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        bool found = false;
        for (const auto& k : table)
            if (part == k.name) {
                codes.push_back(k.code);
                found = true;
            }
        if (!found) return false;
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

bool parse_sim_line(const std::string& raw, SimCommand& command, std::string& error) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Clears what an earlier line left behind, so unused slots are 0 and a skipped line has the
    // kind skip.
    command = SimCommand{};
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // Blank lines and comments succeed as skip. The # counts only at the start of the first word;
    // later in a line it is part of an argument.
    if (words.empty() || words[0][0] == '#') return true;

    for (const Verb& verb : verbs()) {
        if (words[0] != verb.name) continue;
        command.kind = verb.kind;
        const size_t args = words.size() - 1;
        if (args < verb.optional_from || args > verb.args.size()) {
            error = std::string("usage: ") + verb.usage;
            return false;
        }
        // Set before the arguments are read so that a given step replaces it: frames 5 leaves b at
        // 10, frames 5 16 makes it 16.
        if (verb.kind == SimCommand::frames) command.b = 10;  // the default step
        size_t numbers = 0;
        for (size_t i = 0; i < args; ++i)
            if (!read_arg(verb.args[i], words[i + 1], command, numbers, error)) return false;
        return true;
    }
    error = "unknown command: " + words[0];
    return false;
}

bool prints_line(SimCommand::Kind kind) {
    for (const Verb& verb : verbs())
        if (verb.kind == kind) return verb.prints;
    // Reached by kinds without a row in the table, such as skip.
    return false;
}

}  // namespace kw
