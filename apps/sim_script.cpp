#include "sim_script.h"

#include "base/keys.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace kw {

namespace {

bool to_int(const std::string& text, int64_t low, int64_t high, int32_t& out) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool key_codes(const std::string& name, std::vector<int32_t>& codes) {
    static const struct {
        const char* name;
        int32_t code;
    } table[] = {{"escape", key_escape}, {"enter", key_enter},       {"ctrl", key_left_ctrl},
                 {"shift", key_left_shift}, {"z", key_z},             {"y", key_y},
                 {"s", key_s},           {"minus", key_minus},       {"plus", key_equals},
                 {"kp_minus", key_keypad_minus}, {"kp_plus", key_keypad_plus}, {"1", key_1},
                 {"2", key_1 + 1},       {"3", key_1 + 2},           {"4", key_1 + 3}};
    codes.clear();
    size_t start = 0;
    for (;;) {
        const size_t plus = name.find('+', start);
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
    command = SimCommand{};
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') return true;

    const std::string& verb = words[0];
    const size_t args = words.size() - 1;
    auto need = [&](size_t n) {
        if (args != n) error = verb + " takes " + std::to_string(n) + " argument(s)";
        return args == n;
    };
    auto number = [&](size_t i, int64_t low, int64_t high, int32_t& out) {
        if (to_int(words[i], low, high, out)) return true;
        error = "not a number in range: " + words[i];
        return false;
    };
    const int64_t i32_min = INT32_MIN, i32_max = INT32_MAX;

    if (verb == "mouse") {
        command.kind = SimCommand::mouse;
        return need(2) && number(1, i32_min, i32_max, command.a) && number(2, i32_min, i32_max, command.b);
    }
    if (verb == "hold" || verb == "release") {
        command.kind = verb == "hold" ? SimCommand::hold : SimCommand::release;
        if (!need(1)) return false;
        command.word = words[1];
        if (command.word == "left" || command.word == "right" || command.word == "enter" ||
            command.word == "escape")
            return true;
        error = "unknown button: " + command.word;
        return false;
    }
    if (verb == "focus") {
        command.kind = SimCommand::focus;
        if (!need(1)) return false;
        command.word = words[1];
        if (command.word == "on" || command.word == "off") return true;
        error = "focus takes on or off";
        return false;
    }
    if (verb == "frames") {
        command.kind = SimCommand::frames;
        if (args != 1 && args != 2) {
            error = "frames takes N [MS]";
            return false;
        }
        command.b = 10;
        return number(1, 0, i32_max, command.a) && (args == 1 || number(2, 0, UINT32_MAX, command.b));
    }
    if (verb == "dump" || verb == "info" || verb == "grid") {
        command.kind = verb == "dump" ? SimCommand::dump : verb == "info" ? SimCommand::info : SimCommand::grid;
        return need(0);
    }
    if (verb == "path") {
        command.kind = SimCommand::path;
        return need(4) && number(1, i32_min, i32_max, command.a) && number(2, i32_min, i32_max, command.b) &&
               number(3, i32_min, i32_max, command.c) && number(4, i32_min, i32_max, command.d);
    }
    if (verb == "shot") {
        command.kind = SimCommand::shot;
        if (!need(1)) return false;
        command.word = words[1];
        return true;
    }
    if (verb == "key") {
        command.kind = SimCommand::key;
        if (!need(1)) return false;
        command.word = words[1];
        if (key_codes(command.word, command.keys)) return true;
        error = "unknown key: " + command.word;
        return false;
    }
    error = "unknown command: " + verb;
    return false;
}

}  // namespace kw
