// The kinds file as text and back: byte for byte over the fuzz corpus and
// random files start-up reads, and a bad value refused with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "assets/object_kinds.h"
#include "pack/kinds_text.h"
#include "platform/data_problems.h"
#include "support/test_game.h"

namespace kwpack {
namespace {

namespace fs = std::filesystem;
using kw::test::le32;


// Reports are dropped because start_up_reads needs just the yes or no that load_object_kinds
// returns.
class NoteNothing final : public kw::ProblemSink {
public:
    void report(const kw::DataProblem&) override {}
};

// Whether start-up's reader accepts the bytes as a kinds file.
bool start_up_reads(const kw::test::ScratchFolder& dir, const std::string& bytes) {
    // Each call writes to the same path, so one scratch folder serves a whole run of files.
    dir.write("Objekte/Data.dat", bytes);
    kw::HeadlessBackend backend;
    kw::Platform platform(backend, dir.path().string());
    kw::KindList kinds;
    NoteNothing sink;
    return kw::load_object_kinds(platform, kinds, sink);
}

// Turns the bytes into text and back and demands the same bytes. The text goes into the failure
// message, as it shows which field was lost. A failure ends this function, not the caller's loop.
void expect_round_trip(const std::string& bytes, const std::string& what) {
    const std::string text = kinds_to_text(bytes);
    const KindsFromText back = text_to_kinds(text);
    ASSERT_TRUE(back.ok) << what << ": " << back.error << "\n" << text;
    ASSERT_EQ(back.bytes, bytes) << what << "\n" << text;
}

TEST(KindsText, EveryCorpusFileStartUpReadsComesBackByteForByte) {
    kw::test::ScratchFolder dir;
    int read = 0;
    for (const auto& e : fs::directory_iterator(fs::path(KW_FUZZ_CORPUS) / "fuzz_kinds_file")) {
        const std::string bytes = kw::test::read_all(e.path());
        // The round trip is demanded only of files that start-up accepts, so the others are passed
        // over.
        if (!start_up_reads(dir, bytes)) continue;
        ++read;
        expect_round_trip(bytes, e.path().filename().string());
    }
    // Stops the test from passing when nearly everything was skipped.
    EXPECT_GE(read, 4);
}

// A random kinds file: odd names (every byte but the line ends), every kind of
// line end, extreme numbers, option lists with and without the end item,
// sometimes cut short or followed by stray bytes.
std::string random_kinds_file(std::mt19937& rng) {
    // Gives 0 to n - 1; n has to be above 0, since it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // A quarter each: 0 to 4, any 32-bit value, one of the two extremes, and -1000 to 999.
    auto number = [&]() -> int32_t {
        switch (pick(4)) {
            case 0: return pick(5);
            case 1: return static_cast<int32_t>(rng());
            case 2: return pick(2) ? INT32_MIN : INT32_MAX;
            default: return pick(2000) - 1000;
        }
    };
    auto line = [&] {
        std::string s;
        for (int i = pick(12); i > 0; --i) {
            char c;
            // Draws again on CR, LF and NUL, since each of them would end the line early.
            do c = static_cast<char>(rng()); while (c == '\r' || c == '\n' || c == '\0');
            s += c;
        }
        static const char* const ends[] = {"\r\n", "\n"};
        // About one line in five ends in NUL. It is added as a string of length 1, because the
        // literal "\0" would add nothing.
        return pick(5) == 0 ? s + std::string(1, '\0') : s + ends[pick(2)];
    };
    const int n = 1 + pick(4);
    std::string b = le32(n);
    for (int k = 0; k < n; ++k) {
        b += line() + line() + le32(number()) + le32(number()) + le32(number());
        const int m = pick(4);
        const bool end_item = m > 0 && pick(2);
        b += le32(m);
        for (int i = 0; i < m; ++i) {
            // The end item takes the last of the m places and has no number after it.
            if (end_item && i == m - 1) {
                b += le32(-1);
                break;
            }
            // Kinds run from 0 to n - 1, so the index can also be n or n + 1 and name a kind that
            // does not exist.
            b += le32(pick(n + 2)) + le32(number());
        }
    }
    // Keeps the 4 bytes of the count and cuts anywhere after them: with 40 bytes, pick(37) gives 0
    // to 36 and a new size of 4 to 40.
    if (pick(4) == 0) b.resize(4 + static_cast<size_t>(pick(static_cast<int>(b.size()) - 3)));
    if (pick(4) == 0)
        for (int i = 1 + pick(6); i > 0; --i) b += static_cast<char>(rng());
    return b;
}

TEST(KindsText, RandomFilesStartUpReadsComeBackByteForByte) {
    kw::test::ScratchFolder dir;
    std::mt19937 rng(20261219);
    int read = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string bytes = random_kinds_file(rng);
        // Files that start-up refuses are converted as well. Their text may be refused on the way
        // back, but if it is accepted it has to give the same bytes.
        const std::string text = kinds_to_text(bytes);
        const KindsFromText back = text_to_kinds(text);
        if (start_up_reads(dir, bytes)) {
            ++read;
            ASSERT_TRUE(back.ok) << "file " << i << ": " << back.error << "\n" << text;
        }
        // Whatever the text says, it never means other bytes.
        if (back.ok) {
            ASSERT_EQ(back.bytes, bytes) << "file " << i << "\n" << text;
        }
    }
    // More than half of the 400 files must be readable, or the strict part of the test would cover
    // too little.
    EXPECT_GT(read, 200);
}

TEST(KindsText, NamesKeepEveryByteThroughEscapes) {
    // Windows-1252 letters, a quote, a backslash, a control byte and two of
    // the bytes the code page leaves unassigned.
    const std::string name = "L\xE4" "u\"f\\er\x01\x81\x9D\x80";
    // One kind: the name, the folder, flags 1, then zeros for the speed, the colour and the number
    // of options.
    const std::string bytes = le32(1) + name + "\r\n" + "x\\\r\n" + le32(1) + le32(0) + le32(0) + le32(0);
    const std::string text = kinds_to_text(bytes);
    EXPECT_NE(text.find(R"(name = "Läu\"f\\er\u0001\u0081\u009D€")"), std::string::npos) << text;
    expect_round_trip(bytes, "odd name");
}

// A kind in the text, with its name and speed lines and what follows them.
std::string kind_text(const std::string& name, const std::string& speed, const std::string& rest) {
    return "[[kind]]\n" + name + "\nfolder = \"A\\\\\"\nflags = 1\n" + speed + "\nminimap_colour = 0\n" + rest;
}
// Fills in a good name and speed, so that rest is the part under test.
std::string kind_text(const std::string& rest) { return kind_text("name = \"A\"", "speed = 0", rest); }

TEST(KindsText, ABadValueIsRefusedWithItsLineAndAReason) {
    struct Case {
        std::string text;
        const char* error;  // empty: the text is good
    };
    const Case cases[] = {
        {kind_text("options = [ { kind = -2, build_time = 1 } ]\n"), "line 7: a kind index is 0 or more, or -1"},
        {kind_text("options = [ { kind = -1 }, { kind = 0, build_time = 1 } ]\n"), "line 7: -1 ends the list only as the last"},
        {kind_text("options = []\nsped = 3\n"), "line 8: unknown field 'sped'"},
        {kind_text("name = \"A\"", "speed = 1.5", "options = []\n"), "line 5: speed is a whole number"},
        {kind_text("name = \"A\"", "speed = 3000000000", "options = []\n"), "line 5: speed 3000000000 does not fit"},
        {kind_text("name = \"\xC4\x80\"", "speed = 0", "options = []\n"), "line 2: '\xC4\x80' (U+0100) has no Windows-1252 byte"},
        {kind_text("name = \"a\\nb\"", "speed = 0", "options = []\n"), "line 2: a line holds no CR, LF or NUL"},
        {kind_text("options = [ { kind = 0 } ]\nflags_end = \"LF\"\n"), "line 8: unknown field 'flags_end'"},
        {kind_text("options = [ { kind = 0 } ]\nspeed_x = 1\n"), "line 8: unknown field 'speed_x'"},
        {kind_text("options = [ { kind = 0 }, { kind = 1, build_time = 2 } ]\n"), "follows kind 0, option item 1's build time"},
        {"count = 3\n" + kind_text("options = []\n"), ""},
        {"count = 0\n", "a kinds file needs at least one kind"},
        {"", "a kinds file needs at least one kind"},
        {kind_text("options = [ { kind = 0, build_time = 1 }\n"), "line 7: "},
        {"[[kind]]\nfolder = \"x\"\n", "line 1: kind 0 has no name"},
        // Letters beyond ASCII: in strings and comments, and nowhere else.
        {kind_text("name = 'L\xC3\xA4ufer'  # L\xC3\xA4ufer", "speed = 0", "options = []\n"), ""},
        {kind_text("name = \"\"\"L\xC3\xA4u\"\"fer\"\"\"\"", "speed = 0", "options = []\n"), ""},
        {kind_text("options = [ { L\xC3\xA4ufer\" } ]\n"), "line 7: a character beyond ASCII outside a string"},
        {kind_text("options = []\n\"L\xC3\xA4ufer\" = 1\n"), "line 8: a key holds characters beyond ASCII"},
        {kind_text("options = []\na.\"\xC3\xA4\".b = 1\n"), "line 8: a key holds characters beyond ASCII"},
        {"[\"\xC3\xA4\"]\n" + kind_text("options = []\n"), "line 1: a key holds characters beyond ASCII"},
        {kind_text("name = \"\"\"a\\  \n\n  \xC3\xA4\"\"\"", "speed = 0", "options = []\n"),
         "line 4: a character beyond ASCII right after a line-ending backslash"},
    };
    for (const Case& c : cases) {
        const KindsFromText r = text_to_kinds(c.text);
        if (*c.error == '\0') {
            EXPECT_TRUE(r.ok) << c.text << r.error;
            continue;
        }
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << "\n-> " << r.error;
    }
}

}  // namespace
}  // namespace kwpack
