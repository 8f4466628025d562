/*
 * Tests how scenario scripts are read and how a runner's output is judged against them. Single
 * checks go through parse_checks and then check_failure against a JSON document, while whole
 * scripts go through read_scenario and then check_output against a list of output lines. On both
 * paths an empty result, string or list, means that everything held, so the tests of failures
 * compare the exact message. The last test runs the same path on a dump of a really started game,
 * so it needs the default data pack.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "../apps/sim_json.h"
#include "frame/start_up.h"
#include "scenario/expectations.h"
#include "support/test_game.h"

namespace kw::scenario {
namespace {

// EXPECT_TRUE, because gtest's ASSERT macros can't be used in a function that returns a value.
// After a failed read the check still runs on whatever the script holds by then, so look at the
// read error first.
std::vector<std::string> failures_of(const std::string& script_text, const std::vector<std::string>& output) {
    std::istringstream in(script_text);
    ScenarioScript script;
    std::string error;
    EXPECT_TRUE(read_scenario(in, script, error)) << error;
    return check_output(script, output);
}

TEST(ScenarioExpectations, ChecksHoldOrFailByValue) {
    const Json doc = Json::parse(R"({"camera_x":1148,"speed":0.09,"name":"L\u00e4ufer","none":null,
        "objects":[{"id":2,"State":1,"ToBuild":[2,null]},{"id":0,"State":0,"ToBuild":[-1,null]}],
        "blocked":[[0,1],[1,0]]})");
    const struct {
        const char* check;
        bool holds;
    } cases[] = {
        {"camera_x == 1148", true},           {"camera_x == 1148.0", true},
        {"camera_x == 1147", false},          {"camera_x != 1147", true},
        {"camera_x != 1148", false},          {"camera_x < 1149", true},
        {"camera_x < 1148", false},           {"camera_x <= 1148", true},
        {"camera_x > 1148", false},           {"camera_x >= 1148", true},
        {"speed == 0.09", true},              {"speed > 0.1", false},
        {"name == \"L\u00e4ufer\"", true},    {"name == \"Laeufer\"", false},
        {"name contains \"\u00e4u\"", true},  {"name contains \"x\"", false},
        {"none == null", true},               {"none == 0", false},
        {"objects[0].State == 1", true},      {"objects[1].State == 1", false},
        {"objects[id=0].State == 0", true},   {"objects[id=0].State == 1", false},
        {"objects[id=2].ToBuild[1] == null", true},
        {"objects[*].id == [2, 0]", true},    {"objects[*].id == [0, 2]", false},
        {"objects[*].ToBuild[0] == [2, -1]", true},
        {"objects[id=2].ToBuild contains 2", true}, {"objects[id=2].ToBuild contains -1", false},
        {"objects[0].State in [1, 2]", true}, {"objects[0].State in [0, 3]", false},
        {"len(objects) == 2", true},          {"len(objects) == 3", false},
        {"len(name) == 7", true},             {"blocked[1][0] == 1", true},
        {"blocked[1][1] == 1", false},
        // What is not there fails, whatever the comparison.
        {"missing != 1", false},              {"objects[id=9].State != 1", false},
        {"objects[5].State != 1", false},     {"camera_x[0] != 1", false},
        {"name < 3", false},                  {"camera_x contains 1", false},
    };
    for (const auto& c : cases) {
        std::vector<Check> checks;
        std::string error;
        // Parsing must succeed even for rows that don't hold; otherwise a misspelt check would
        // pass for a failed comparison.
        ASSERT_TRUE(parse_checks(c.check, checks, error)) << c.check << ": " << error;
        ASSERT_EQ(checks.size(), 1u) << c.check;
        const std::string failure = check_failure(checks[0], doc);
        EXPECT_EQ(failure.empty(), c.holds) << c.check << ": " << failure;
    }
}

TEST(ScenarioExpectations, SeveralChecksAndAPrefixOnOneLine) {
    const Json doc = Json::parse(R"({"objects":[{"id":3,"TileX":12,"TileY":10,"note":"a;b"}]})");
    std::vector<Check> checks;
    std::string error;
    // The prefix before the colon applies to all three checks, and the semicolon inside the quotes
    // doesn't split: a split there would give four pieces.
    ASSERT_TRUE(parse_checks("objects[id=3]: TileX == 12; TileY == 11; note == \"a;b\"", checks, error)) << error;
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(check_failure(checks[0], doc), "");
    EXPECT_EQ(check_failure(checks[1], doc), "found 10");
    // The stored text repeats the prefix, so a message about a later check on the line still names
    // its object.
    EXPECT_EQ(checks[1].text, "objects[id=3]: TileY == 11");
    EXPECT_EQ(check_failure(checks[2], doc), "");
}

TEST(ScenarioExpectations, RefusesChecksItCannotRead) {
    // Empty pieces are refused too: "a == 1;" and "a == 1;; b == 2" fail for the stray semicolon,
    // not for their comparisons.
    for (const char* text : {"", "camera_x", "camera_x = 3", "camera_x == ", "camera_x == nonsense", "== 3",
                             "objects[x] == 1", "objects[0 == 1", "objects[=1] == 1", "len(objects == 1",
                             "a in 3", "a == 1;", "a == 1;; b == 2", "objects[id=2]: ", "a.== 1"}) {
        std::vector<Check> checks;
        std::string error;
        EXPECT_FALSE(parse_checks(text, checks, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ScenarioExpectations, ScriptErrorsNameTheLine) {
    // In the second script the check follows "frames 1", which prints nothing, so the earlier dump
    // doesn't count as its command.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"#> frame == 1\n", "line 1: "},
        {"dump\nframes 1\n#> frame == 1\n", "line 3: "},
        {"dump\n#> frame\n", "line 2: "},
        {"#event message_box\n", "line 1: "},
        {"#! many\n", "line 1: "},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.script);
        ScenarioScript script;
        std::string error;
        EXPECT_FALSE(read_scenario(in, script, error)) << c.script;
        // rfind from position 0 matches only at the start, so the line number is fixed and the
        // wording after it stays free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " -> " << error;
    }
}

// Each "#> " line checks the line of the printing command above it; events
// are told apart and matched in order by name.
TEST(ScenarioExpectations, LinesBelongToTheirCommandsAndEventsToTheirNames) {
    const std::string script =
        "#! 0\n#clock 500\n"
        "#event message_box title == \"Fehler\"\n"
        "mouse 1 1\nframes 3\ndump\n#> frame == 3\n"
        "path 1 1 2 2\n#> result == 1\n"
        "hold escape\nframes 1\n"
        "#event shut_down frame == 4\n"
        "dump\n";
    const std::string box = R"({"event":"message_box","title":"Fehler"})";
    const std::string other = R"({"event":"other"})";
    const std::string frame = R"({"frame":3})", result = R"({"result":1})";
    const std::string end = R"({"event":"shut_down","frame":4})";
    // The "other" events have no expectation and are passed over. Only two command lines arrive
    // for three printing commands, and that is no failure: the final dump has no check.
    EXPECT_EQ(failures_of(script, {other, box, frame, other, result, end}), std::vector<std::string>{});

    std::istringstream in(script);
    ScenarioScript s;
    std::string error;
    ASSERT_TRUE(read_scenario(in, s, error));
    EXPECT_EQ(s.expected_status, 0);
    EXPECT_EQ(s.clock, "500");
    // dump, path and dump; mouse, frames and hold don't count.
    EXPECT_EQ(s.printing_commands, 3u);

    // The lines swapped: each check now sees the other command's line.
    EXPECT_EQ(failures_of(script, {box, result, frame, end}),
              (std::vector<std::string>{"line 7: frame == 3: frame is missing (output line 2)",
                                        "line 9: result == 1: result is missing (output line 3)"}));
    // A box with another title, a missing event, more lines than commands that print, a line that is no JSON.
    EXPECT_EQ(failures_of(script, {R"({"event":"message_box","title":"Warnung"})", frame, result, frame, result,
                                   "not json"}),
              (std::vector<std::string>{"output line 6 is not a JSON object: not json",
                                        "the runner printed 4 lines for 3 commands that print",
                                        "line 3: title == \"Fehler\": found \"Warnung\" (output line 1)",
                                        "line 12: no further event shut_down"}));
}

// The runner's own dump of the started default pack, with and without fields
// it does not have today: new fields break no check, a wrong value fails.
TEST(ScenarioExpectations, NewFieldsBreakNothingWrongValuesFail) {
    test::HeadlessGame h{KW_DATA_DIR};
    ASSERT_NO_THROW(start_up(h.game));
    const SimJson dump = dump_json(h.game);
    SimJson grown;
    grown["a_new_first_field"] = json_float(0.5f);
    for (const auto& [key, value] : dump.items()) grown[key] = value;
    grown["a_new_last_field"] = "neu";
    for (SimJson& object : grown["objects"]) object["Health"] = 100;
    // Guards the test itself: if the additions had no effect, the grown dump would prove nothing.
    ASSERT_NE(json_line(grown), json_line(dump));

    const std::string script =
        "dump\n"
        "#> selected_object == 0; len(objects) == 3; objects[*].TileX == [1, 10, 9]\n"
        "#> objects[id=2]: Kind == 0; State == 0; TileY == 9; OffsetX == 32; ToBuild[0] == -1\n";
    EXPECT_EQ(failures_of(script, {json_line(dump)}), std::vector<std::string>{});
    EXPECT_EQ(failures_of(script, {json_line(grown)}), std::vector<std::string>{});

    SimJson wrong = grown;
    // Index 2 is a position, whereas the check finds its object by id; in this dump both lead to
    // the same object. Only TileY changes, so exactly one failure is expected and the TileX list
    // still holds.
    wrong["objects"][2]["TileY"] = 8;
    EXPECT_EQ(failures_of(script, {json_line(wrong)}),
              std::vector<std::string>{"line 3: objects[id=2]: TileY == 9: found 8 (output line 1)"});
}

}  // namespace
}  // namespace kw::scenario
