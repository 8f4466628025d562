// Expectations of a kachelwerk-sim scenario script and their checks on the
// runner's output.
//
// A script line "#> CHECK; CHECK ..." holds checks on the JSON line that the
// command above it printed (dump, info, grid, path). "#event NAME CHECK; ..."
// holds checks on the next {"event":"NAME",...} line after the last event
// checked so far. A check is PATH OP VALUE:
//
//   PATH   a field: camera_x, objects[2].State (an index), objects[id=2].TileX
//          (the first element whose field id equals 2), blocked[9][11],
//          objects[*].TileX (the array of every element's TileX); len(PATH)
//          is the length of an array, object or string
//   OP     == != < <= > >= (numbers compare by value, whatever their form),
//          in (VALUE is an array of allowed values), contains (a substring, or
//          an element of an array)
//   VALUE  JSON text: 2, -1.5, "Fehler", null, [8,9,10,11]
//
// "#> PATH: CHECK; ..." looks for every check's path inside PATH, as in
// "#> objects[id=2]: State == 1; TileX == 12".
//
// Fields a check does not name are never looked at, so new fields in the
// output break no check. "#! STATUS" sets the expected exit status (default
// 0); "#clock MS" starts the clock at MS.
#pragma once
#include <nlohmann/json.hpp>
#include <istream>
#include <string>
#include <vector>

namespace kw::scenario {

using Json = nlohmann::json;

struct PathStep {
    enum Kind { field, index, match, every } kind = field;
    std::string name;  // field, or the field a match compares
    size_t position = 0;
    Json value;  // what a match's field must equal
};

struct Check {
    enum Op { eq, ne, lt, le, gt, ge, in, contains };
    std::string text;  // as written
    std::vector<PathStep> path;
    bool length = false;
    Op op = eq;
    Json value;
};

// Reads "CHECK; CHECK ..."; false with a reason.
bool parse_checks(const std::string& text, std::vector<Check>& checks, std::string& error);
// Empty when the check holds on the document, else what was found instead.
std::string check_failure(const Check& check, const Json& document);

struct Expectation {
    int script_line = 0;
    bool on_event = false;
    size_t command = 0;      // which printing command of the script, from 0
    std::string event_name;  // for an event
    std::vector<Check> checks;
};

struct ScenarioScript {
    int expected_status = 0;
    std::string clock;
    size_t printing_commands = 0;
    std::vector<Expectation> expectations;
};

// Reads the expectations of a script; false with "line N: reason".
bool read_scenario(std::istream& in, ScenarioScript& script, std::string& error);
// Every expectation that fails on the runner's output lines, one message each.
std::vector<std::string> check_output(const ScenarioScript& script, const std::vector<std::string>& output);

}  // namespace kw::scenario
