/*
 * Turns the comment lines of a scenario script into checks and holds them against the JSON lines a
 * run printed. read_scenario walks the script once and hands the check text to parse_checks, which
 * builds a path, an operator and a JSON value per check. check_output then sorts the printed lines
 * into events and command lines and runs check_failure on the document an expectation points to.
 * Both halves meet in the count of printing commands: the n-th command that prints is taken to own
 * the n-th line that is no event. Parsing reports through a bool and an error string, evaluation
 * through messages.
 */
#include "expectations.h"

#include <cctype>

#include "../../apps/sim_script.h"

namespace kw::scenario {

namespace {

// Narrows the half-open range a..b from both ends, so text of nothing but whitespace ends with a
// == b and gives an empty string. The casts matter because isspace is undefined for negative char
// values.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Splits at the separator where it stands outside a JSON string.
std::vector<std::string> split_outside_strings(const std::string& s, char separator) {
    // There is one part from the start, so empty text gives one empty part and a trailing
    // separator leaves an empty last one, which parse_checks rejects.
    std::vector<std::string> parts(1);
    bool quoted = false, escaped = false;
    for (char c : s) {
        if (quoted) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string: "a\";b" stays in one part.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            parts.emplace_back();
            continue;
        }
        // Quotes and backslashes are kept, because the part is parsed as JSON later.
        parts.back() += c;
    }
    return parts;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The false argument turns exceptions off; bad text then yields a discarded value, which becomes
// the false result here.
bool parse_json(const std::string& text, Json& out) {
    out = Json::parse(text, nullptr, false);
    return !out.is_discarded();
}

// PATH from position i of s; i ends after it.
bool parse_path(const std::string& s, size_t& i, std::vector<PathStep>& path, std::string& error) {
    // Moves the shared position i past the name; false means no name character stood there.
    auto name = [&](std::string& out) {
        const size_t start = i;
        while (i < s.size() && is_name_char(s[i])) ++i;
        out = s.substr(start, i - start);
        return !out.empty();
    };
    PathStep first;
    if (!name(first.name)) {
        error = "a check starts with a field name";
        return false;
    }
    path.push_back(first);
    // Stops at the first character that continues no path and leaves it to the caller: a blank,
    // the ')' of len or the ':' of a prefix.
    while (i < s.size() && (s[i] == '.' || s[i] == '[')) {
        PathStep step;
        if (s[i++] == '.') {
            if (!name(step.name)) {
                error = "a field name follows '.'";
                return false;
            }
        } else {
            // The step ends at the first ']', even one inside a quoted value, so a match value
            // cannot contain that character.
            const size_t close = s.find(']', i);
            if (close == std::string::npos) {
                error = "'[' without ']'";
                return false;
            }
            const std::string inside = s.substr(i, close - i);
            i = close + 1;
            const size_t equals = inside.find('=');
            if (inside == "*") {
                step.kind = PathStep::every;
            } else if (equals == std::string::npos) {
                // Digits alone, nine at most, keep stoul from throwing: the largest index,
                // 999999999, fits in 32 bits.
                if (inside.empty() || inside.find_first_not_of("0123456789") != std::string::npos ||
                    inside.size() > 9) {
                    error = "not an index: [" + inside + "]";
                    return false;
                }
                step.kind = PathStep::index;
                step.position = std::stoul(inside);
            } else {
                step.kind = PathStep::match;
                step.name = trim(inside.substr(0, equals));
                // The value is JSON, so [id=2] looks for the number 2 and a text needs its quotes.
                // The split is at the first '=', so later ones belong to the value.
                if (step.name.empty() || !parse_json(trim(inside.substr(equals + 1)), step.value)) {
                    error = "not FIELD=VALUE: [" + inside + "]";
                    return false;
                }
            }
        }
        path.push_back(step);
    }
    return true;
}

// Reads from left to right with i as the cursor: an optional len(, the path, the operator, and the
// rest as one JSON value. Anything left over after that value makes the JSON parse fail, and with
// it the check.
bool parse_check(const std::string& raw, Check& check, std::string& error) {
    const std::string s = trim(raw);
    check.text = s;
    size_t i = 0;
    if (s.rfind("len(", 0) == 0) {
        check.length = true;
        i = 4;
    }
    if (!parse_path(s, i, check.path, error)) return false;
    if (check.length) {
        if (i >= s.size() || s[i] != ')') {
            error = "len( without )";
            return false;
        }
        ++i;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    // The first word that fits wins, so "<=" has to stand before "<": otherwise "x <= 3" would
    // match "<" and leave "= 3", which is no JSON. The blank in "in " and "contains " is part of
    // the word and must be written.
    static const struct {
        const char* word;
        Check::Op op;
    } ops[] = {{"==", Check::eq}, {"!=", Check::ne},       {"<=", Check::le}, {">=", Check::ge},
               {"<", Check::lt},  {">", Check::gt},        {"in ", Check::in}, {"contains ", Check::contains}};
    bool found = false;
    for (const auto& o : ops) {
        const std::string word = o.word;
        if (s.compare(i, word.size(), word) == 0) {
            check.op = o.op;
            i += word.size();
            found = true;
            break;
        }
    }
    if (!found) {
        error = "no comparison (== != < <= > >= in contains) in: " + s;
        return false;
    }
    if (!parse_json(trim(s.substr(i)), check.value)) {
        error = "not a JSON value: " + trim(s.substr(i));
        return false;
    }
    // check_failure loops over this value as the list of allowed ones, so its form is settled
    // here.
    if (check.op == Check::in && !check.value.is_array()) {
        error = "in takes an array: " + s;
        return false;
    }
    return true;
}

// Writes the first steps of a path back as script text, so a message can name the place where the
// search ended: objects[id=2].TileX with 2 steps gives "objects[id=2]".
std::string path_text(const std::vector<PathStep>& path, size_t steps) {
    std::string t;
    for (size_t k = 0; k < steps; ++k) {
        const PathStep& p = path[k];
        if (p.kind == PathStep::field) t += (k ? "." : "") + p.name;
        else if (p.kind == PathStep::index) t += "[" + std::to_string(p.position) + "]";
        else if (p.kind == PathStep::every) t += "[*]";
        else t += "[" + p.name + "=" + p.value.dump() + "]";
    }
    return t;
}

// The value the path names from step k on; false with the reason.
bool follow(const std::vector<PathStep>& path, size_t k, const Json& at, Json& out, std::string& error) {
    // Each call handles one step and recurses with k + 1; with no step left, the current value is
    // the result.
    if (k == path.size()) {
        out = at;
        return true;
    }
    const PathStep& step = path[k];
    const std::string where = path_text(path, k + 1);
    if (step.kind == PathStep::field) {
        // The lookup below works on a const object, where operator[] requires the key to exist, so
        // this test must come first.
        if (!at.is_object() || !at.contains(step.name)) {
            error = where + " is missing";
            return false;
        }
        return follow(path, k + 1, at[step.name], out, error);
    }
    if (!at.is_array()) {
        error = path_text(path, k) + " is not an array";
        return false;
    }
    // Gathers what the rest of the path finds in every element: objects[*].TileX on TileX 3 and 5
    // gives [3,5]. One element without the field fails the whole path, while an empty array gives
    // an empty array.
    if (step.kind == PathStep::every) {
        out = Json::array();
        for (const Json& element : at) {
            Json value;
            if (!follow(path, k + 1, element, value, error)) return false;
            out.push_back(std::move(value));
        }
        return true;
    }
    if (step.kind == PathStep::index) {
        if (step.position >= at.size()) {
            error = where + " is missing: " + std::to_string(at.size()) + " elements";
            return false;
        }
        return follow(path, k + 1, at[step.position], out, error);
    }
    // The first matching element decides. If the rest of the path fails inside it, later matches
    // are not tried. Elements that are no objects or lack the field are passed over.
    for (const Json& element : at)
        if (element.is_object() && element.contains(step.name) && element[step.name] == step.value)
            return follow(path, k + 1, element, out, error);
    error = where + " is missing: no element has it";
    return false;
}

// -1, 0, 1 for two numbers; integers compare exactly.
int compare_numbers(const Json& a, const Json& b) {
    if (a.is_number_integer() && b.is_number_integer()) {
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            // Both fit in int64 unless one is above its range.
            if (a.is_number_unsigned() && a.get<uint64_t>() > INT64_MAX) return 1;
            if (b.is_number_unsigned() && b.get<uint64_t>() > INT64_MAX) return -1;
        }
        const int64_t x = a.get<int64_t>(), y = b.get<int64_t>();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // With a float on either side both become doubles, so 2 and 2.0 are equal, but integers beyond
    // 2^53 may lose their low digits.
    const double x = a.get<double>(), y = b.get<double>();
    return x < y ? -1 : x > y ? 1 : 0;
}

// Numbers go through compare_numbers; other values, whole arrays and objects included, use JSON
// equality, so the number 2 never equals the string "2".
bool same(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return compare_numbers(a, b) == 0;
    return a == b;
}

}  // namespace

bool parse_checks(const std::string& text, std::vector<Check>& checks, std::string& error) {
    checks.clear();
    // "PATH: CHECK; ..." names the part of the document the checks look in.
    std::vector<PathStep> prefix;
    std::string rest = text;
    // A trial read: in "objects[id=2]: State == 1" the path ends at ':' and becomes the prefix, in
    // "State == 1" it ends at a blank and the whole text is checks. A failed trial is no error, so
    // its reason is dropped.
    size_t i = 0;
    std::string ignored;
    if (parse_path(text, i, prefix, ignored) && i < text.size() && text[i] == ':') {
        rest = text.substr(i + 1);
    } else {
        // The trial may have stored steps before it stopped, and these must not end up in front of
        // the checks.
        prefix.clear();
    }
    for (const std::string& part : split_outside_strings(rest, ';')) {
        if (trim(part).empty()) {
            error = "an empty check";
            return false;
        }
        Check c;
        if (!parse_check(part, c, error)) return false;
        if (!prefix.empty()) {
            // The joined path starts at the document's root, so check_failure needs to know
            // nothing of prefixes. The text gets the prefix too, for the failure message.
            c.path.insert(c.path.begin(), prefix.begin(), prefix.end());
            c.text = path_text(prefix, prefix.size()) + ": " + c.text;
        }
        checks.push_back(std::move(c));
    }
    return true;
}

std::string check_failure(const Check& check, const Json& document) {
    std::string error;
    Json actual;
    if (!follow(check.path, 0, document, actual, error)) return error;
    if (check.length) {
        if (!actual.is_array() && !actual.is_object() && !actual.is_string()) return "found " + actual.dump();
        // For a string this is the number of bytes, so a letter outside ASCII counts more than
        // once in UTF-8.
        actual = actual.is_string() ? actual.get_ref<const std::string&>().size() : actual.size();
    }
    bool holds = false;
    switch (check.op) {
        case Check::eq: holds = same(actual, check.value); break;
        case Check::ne: holds = !same(actual, check.value); break;
        case Check::lt:
        case Check::le:
        case Check::gt:
        case Check::ge: {
            // Ordering is defined for numbers alone; any other type on either side fails the
            // check, whatever the values.
            if (!actual.is_number() || !check.value.is_number()) return "found " + actual.dump() + ", not a number";
            const int c = compare_numbers(actual, check.value);
            holds = check.op == Check::lt ? c < 0 : check.op == Check::le ? c <= 0 : check.op == Check::gt ? c > 0 : c >= 0;
            break;
        }
        case Check::in:
            // An empty list of allowed values never holds.
            for (const Json& allowed : check.value) holds = holds || same(actual, allowed);
            break;
        case Check::contains:
            // A string searched for something other than a string falls through to the last branch
            // and is reported as a failure.
            if (actual.is_string() && check.value.is_string()) {
                holds = actual.get_ref<const std::string&>().find(check.value.get_ref<const std::string&>()) !=
                        std::string::npos;
            } else if (actual.is_array()) {
                for (const Json& element : actual) holds = holds || same(element, check.value);
            } else {
                return "found " + actual.dump() + ", which contains nothing";
            }
            break;
    }
    if (holds) return "";
    std::string shown = actual.dump();
    if (shown.size() > 300) shown = shown.substr(0, 300) + "...";
    return "found " + shown;
}

bool read_scenario(std::istream& in, ScenarioScript& script, std::string& error) {
    script = ScenarioScript{};
    bool have_command = false;
    bool last_prints = false;
    std::string last_verb;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Scripts with CRLF line ends would otherwise carry the '\r' into names and values.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.rfind("#> ", 0) == 0 || line.rfind("#event ", 0) == 0) {
            Expectation e;
            e.script_line = number;
            std::string checks = line.substr(3);
            // The two accepted beginnings differ in their second character. For an event, the text
            // cut off above is replaced, since the event's name comes before the checks.
            if (line[1] == 'e') {
                e.on_event = true;
                const std::string rest = trim(line.substr(7));
                const size_t space = rest.find(' ');
                e.event_name = rest.substr(0, space);
                checks = space == std::string::npos ? "" : rest.substr(space + 1);
                if (e.event_name.empty() || trim(checks).empty()) {
                    error = where + "#event NAME CHECK; ...";
                    return false;
                }
            } else if (!have_command || !last_prints) {
                error = where + "#> checks the line of the command above it, and " +
                        (have_command ? last_verb + " prints none" : "there is no command above");
                return false;
            } else {
                // The command above is already counted, so the index is one less: after the third
                // printing command it is 2. last_prints guarantees a count of at least 1. Several
                // "#>" lines may follow one command and share its index.
                e.command = script.printing_commands - 1;
            }
            if (!parse_checks(checks, e.checks, error)) {
                error = where + error;
                return false;
            }
            script.expectations.push_back(std::move(e));
        } else if (line.rfind("#! ", 0) == 0) {
            // stoi throws both on text without a leading number and on one out of int's range.
            try {
                script.expected_status = std::stoi(line.substr(3));
            } catch (const std::exception&) {
                error = where + "#! takes a number";
                return false;
            }
        } else if (line.rfind("#clock ", 0) == 0) {
            script.clock = trim(line.substr(7));
        } else {
            SimCommand command;
            std::string ignored;  // the runner itself reports lines it cannot read
            // Such lines leave the last command as it was, so a "#>" below them still belongs to
            // it.
            if (!parse_sim_line(line, command, ignored) || command.kind == SimCommand::skip) continue;
            have_command = true;
            last_verb = trim(line).substr(0, trim(line).find(' '));
            last_prints = prints_line(command.kind);
            if (last_prints) ++script.printing_commands;
        }
    }
    return true;
}

std::vector<std::string> check_output(const ScenarioScript& script, const std::vector<std::string>& output) {
    std::vector<std::string> failures;
    std::vector<Json> lines, events;
    std::vector<size_t> line_at, event_at;  // their places in the output, from 0
    for (size_t k = 0; k < output.size(); ++k) {
        Json j;
        // A line that is no JSON object is reported and enters neither list, so it takes no place
        // in the count of command lines.
        if (!parse_json(output[k], j) || !j.is_object()) {
            failures.push_back("output line " + std::to_string(k + 1) + " is not a JSON object: " +
                               output[k].substr(0, 200));
            continue;
        }
        // The key alone makes a line an event, whatever its value.
        if (j.contains("event")) {
            events.push_back(std::move(j));
            event_at.push_back(k);
        } else {
            lines.push_back(std::move(j));
            line_at.push_back(k);
        }
    }
    // Reports a surplus; a shortfall shows below, when an expectation finds no line for its
    // command.
    if (lines.size() > script.printing_commands)
        failures.push_back("the runner printed " + std::to_string(lines.size()) + " lines for " +
                           std::to_string(script.printing_commands) + " commands that print");

    size_t next_event = 0;
    for (const Expectation& e : script.expectations) {
        const std::string where = "line " + std::to_string(e.script_line) + ": ";
        const Json* document = nullptr;
        size_t output_line = 0;
        if (e.on_event) {
            // The search starts after the last event matched and passes over other names, so event
            // expectations must stand in the order of the output. When none is found, next_event
            // stays put and later expectations still search from the same place.
            size_t k = next_event;
            while (k < events.size() && events[k]["event"] != e.event_name) ++k;
            if (k == events.size()) {
                failures.push_back(where + "no further event " + e.event_name);
                continue;
            }
            output_line = event_at[k];
            document = &events[k];
            next_event = k + 1;
        } else if (e.command >= lines.size()) {
            failures.push_back(where + "its command printed no line");
            continue;
        } else {
            output_line = line_at[e.command];
            document = &lines[e.command];
        }
        // Goes on after a failure, so one run shows all the checks that do not hold.
        for (const Check& c : e.checks) {
            const std::string found = check_failure(c, *document);
            if (!found.empty())
                failures.push_back(where + c.text + ": " + found + " (output line " + std::to_string(output_line + 1) +
                                   ")");
        }
    }
    return failures;
}

}  // namespace kw::scenario
