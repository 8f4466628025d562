/*
 * Feeds single script lines to parse_sim_line and checks what comes back. One table holds lines
 * that must parse, with the kind, four numbers and word expected from them. The other holds lines
 * that must be refused, where a false result has to come with a message in error.
 */
#include <gtest/gtest.h>

#include "../apps/sim_script.h"

namespace kw {
namespace {

TEST(SimScript, ReadsEveryCommand) {
    struct Case {
        const char* line;
        SimCommand::Kind kind;
        int32_t a, b, c, d;
        const char* word;
    };
    // Values a line does not give come back as 0 or an empty word, except the second number of
    // frames, which becomes 10 when left out; a written 0 stays 0. The carriage return after
    // "escape" must not end up in the word.
    const Case cases[] = {
        {"", SimCommand::skip, 0, 0, 0, 0, ""},
        {"   ", SimCommand::skip, 0, 0, 0, 0, ""},
        {"# a comment", SimCommand::skip, 0, 0, 0, 0, ""},
        {"mouse 640 -3", SimCommand::mouse, 640, -3, 0, 0, ""},
        {"mouse_tile 12 10", SimCommand::mouse_tile, 12, 10, 0, 0, ""},
        {"mouse_object 3", SimCommand::mouse_object, 3, 0, 0, 0, ""},
        {"hold left", SimCommand::hold, 0, 0, 0, 0, "left"},
        {"release escape\r", SimCommand::release, 0, 0, 0, 0, "escape"},
        {"focus off", SimCommand::focus, 0, 0, 0, 0, "off"},
        {"frames 30 20", SimCommand::frames, 30, 20, 0, 0, ""},
        {"frames 5", SimCommand::frames, 5, 10, 0, 0, ""},
        {"frames 1 0", SimCommand::frames, 1, 0, 0, 0, ""},
        {"dump", SimCommand::dump, 0, 0, 0, 0, ""},
        {"path 3 2 1 1", SimCommand::path, 3, 2, 1, 1, ""},
        {"shot out.bmp", SimCommand::shot, 0, 0, 0, 0, "out.bmp"},
    };
    for (const Case& c : cases) {
        SimCommand cmd;
        std::string error;
        ASSERT_TRUE(parse_sim_line(c.line, cmd, error)) << c.line << ": " << error;
        EXPECT_EQ(cmd.kind, c.kind) << c.line;
        EXPECT_EQ(cmd.a, c.a) << c.line;
        EXPECT_EQ(cmd.b, c.b) << c.line;
        EXPECT_EQ(cmd.c, c.c) << c.line;
        EXPECT_EQ(cmd.d, c.d) << c.line;
        EXPECT_EQ(cmd.word, c.word) << c.line;
    }
}

TEST(SimScript, RefusesLinesItCannotRead) {
    // Covers unknown commands, missing or extra arguments, unknown words, negative counts and ids,
    // and numbers too large: 4294967296 is 2^32 and would turn into 0 if cut to 32 bits.
    for (const char* line : {"jump 3", "mouse 1", "mouse a b", "hold middle", "focus maybe", "frames -1",
                             "frames 1 -5", "frames 99999999999999999999", "dump now", "path 1 2 3",
                             "shot", "frames 1 4294967296", "mouse_tile 1", "mouse_tile 1 2 3",
                             "mouse_object -1", "mouse_object", "mouse_object x", "grid 1"}) {
        SimCommand cmd;
        std::string error;
        EXPECT_FALSE(parse_sim_line(line, cmd, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

}  // namespace
}  // namespace kw
