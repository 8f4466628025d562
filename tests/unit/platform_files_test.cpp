// The files layer: Windows-style data paths, line and integer reads, listings.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "support/test_game.h"

namespace kw {
namespace {

using test::ScratchFolder;

// Runs FileSystem and FileReader against real files. Each file test fills its own ScratchFolder,
// roots a FileSystem there and opens, resolves or lists through paths that mix separators and
// letter case. Readers are checked by content, so opening the wrong file shows up as well as
// opening none. The last test needs no disk and checks wildcard_match directly, with patterns of
// the kind list_directory takes.
std::vector<std::string> all_lines(FileReader& r) {
    std::vector<std::string> lines;
    // The guard stops after 100 lines, so a reader that does not reach its end fails the
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 100 && !r.at_end(); ++guard) lines.push_back(r.read_line());
    return lines;
}

TEST(PlatformFiles, LineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // In "a\r\r\nb" the first CR has no LF behind it and ends "a"; the second takes the LF with it
    // and ends an empty line. The NUL case passes its length, since a plain literal would stop at
    // the NUL and leave just "a".
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"cr alone", "a\rb\r", {"a", "b"}},
        {"cr cr lf: the second CR ends an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"lf cr: two ends", "a\n\rb", {"a", "", "b"}},
        {"nul ends a line", std::string("a\0b", 3), {"a", "b"}},
        {"no end at the end of the file", "abc", {"abc"}},
        {"empty lines kept", "\r\n\r\nx", {"", "", "x"}},
        {"high bytes pass through", "\xE4\xF6\xFC\xDF\r\n", {"\xE4\xF6\xFC\xDF"}},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        dir.write("t.txt", c.bytes);
        FileSystem fs(dir.path().string());
        auto r = fs.open_file_read("t.txt");
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(all_lines(*r), c.lines) << c.name;
        EXPECT_EQ(r->read_line(), "") << c.name << ": reading at the end gives an empty line";
    }
}

TEST(PlatformFiles, Int32ReadsAreLittleEndianAndShortReadsFillLowBytes) {
    ScratchFolder dir;
    // Two whole integers and three loose bytes make 4 + 4 + 3 = 11. The third read finds only 11
    // 22 33, which fill the low bytes and leave the top one zero: 0x00332211.
    dir.write("n.dat", test::le32(-2) + test::le32(0x12345678) + std::string("\x11\x22\x33", 3));
    FileSystem fs(dir.path().string());
    auto r = fs.open_file_read("n.dat");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file_length(), 11);
    EXPECT_EQ(r->read_int32(), -2);
    EXPECT_EQ(r->read_int32(), 0x12345678);
    EXPECT_EQ(r->read_int32(), 0x00332211);
    EXPECT_TRUE(r->at_end());
    // Past the end the answer is 0, the same as for a stored zero, so only at_end tells the two
    // apart.
    EXPECT_EQ(r->read_int32(), 0);
    // Offsets count bytes from the start of the file, and seeking works again after the end was
    // reached.
    r->seek_file(4);
    EXPECT_EQ(r->read_int32(), 0x12345678);
    // -2 is stored as FE FF FF FF, so offset 1 leaves three FF, then 78 56 34 12 and the loose 11
    // 22 33. None of these ten bytes ends a line.
    r->seek_file(1);
    EXPECT_EQ(r->read_line(), std::string("\xFF\xFF\xFF\x78\x56\x34\x12\x11\x22\x33", 10));
}

TEST(PlatformFiles, PathsFindMissingLetterCaseAndStayInsideTheFolder) {
    ScratchFolder dir;
    dir.write("Objekte/Walk/D1/01.bmp", "one");
    dir.write("Objekte/Data.dat", "data");
    dir.write("outside.txt", "x");
    // Two roots over one tree: outside.txt lies inside the root of top but one level above that of
    // fs.
    FileSystem fs((dir.path() / "Objekte").string());
    FileSystem top(dir.path().string());

    struct Case {
        const char* path;
        bool found;
    };
    // What counts is the depth on the way: Objekte\Walk\..\..\Objekte goes 1, 2, 1, 0, 1 and stays
    // inside, while Objekte\..\.. goes 1, 0, -1 and is refused. A leading separator or a drive
    // letter is refused even though the rest names an existing file.
    const Case cases[] = {
        {"Objekte\\Data.dat", true},
        {"objekte\\DATA.DAT", true},
        {"OBJEKTE/walk\\d1\\01.BMP", true},
        {"Objekte\\\\Data.dat", true},   // a doubled separator is one
        {"Objekte\\Nope.dat", false},
        {"Objekte\\Data.dat\\x", false},  // a file is no folder
        {"\\Objekte\\Data.dat", false},
        {"/Objekte/Data.dat", false},
        {"C:Objekte\\Data.dat", false},
        {"C:\\Objekte\\Data.dat", false},
        {"Objekte\\..\\outside.txt", true},  // ".." that stays inside
        {"Objekte\\Walk\\..\\..\\Objekte\\Data.dat", true},
        {"..\\outside.txt", false},
        {"Objekte\\..\\..\\outside.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(top.open_file_read(c.path).has_value(), c.found) << c.path;
    // ".." above the program folder is refused even where it would land on an existing file.
    EXPECT_FALSE(fs.open_file_read("..\\outside.txt"));
    EXPECT_FALSE(top.open_file_read("Objekte"));  // a folder does not open as a file

    auto r = top.open_file_read("objekte\\walk\\D1\\01.bmp");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->read_line(), "one");
}

TEST(PlatformFiles, ExactLetterCaseWinsOverOtherSpellings) {
    ScratchFolder dir;
    // The test needs a disk that tells Map from map. On one that does not, the second write would
    // replace the first and the last expectation would read "lower".
    dir.write("Map/a.txt", "upper");
    dir.write("map/a.txt", "lower");
    FileSystem fs(dir.path().string());
    auto r = fs.open_file_read("map\\a.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->read_line(), "lower");
    // 'M' (0x4D) sorts before 'm' (0x6D), so Map is taken ahead of map.
    auto m = fs.open_file_read("MAP\\a.txt");  // neither exact: the first in byte order
    ASSERT_TRUE(m);
    EXPECT_EQ(m->read_line(), "upper");
}

TEST(PlatformFiles, ResolveForWritingKeepsNewNamesAndFindsOldOnes) {
    ScratchFolder dir;
    dir.write("Shots/Old.bmp", "x");
    FileSystem fs(dir.path().string());
    EXPECT_EQ(fs.resolve_for_writing("shots\\New.bmp"), (dir.path() / "Shots" / "New.bmp").string());
    // An existing file comes back in its spelling on disk, so writing replaces it instead of
    // adding a second file that differs only in case.
    EXPECT_EQ(fs.resolve_for_writing("SHOTS\\old.BMP"), (dir.path() / "Shots" / "Old.bmp").string());
    EXPECT_EQ(fs.resolve_for_writing("ScreenShot.bmp"), (dir.path() / "ScreenShot.bmp").string());
    // Refused are a folder that does not exist, a path above the root and a path that ends in a
    // separator and so names no file.
    EXPECT_FALSE(fs.resolve_for_writing("Missing\\a.bmp"));
    EXPECT_FALSE(fs.resolve_for_writing("..\\a.bmp"));
    EXPECT_FALSE(fs.resolve_for_writing("Shots\\"));
}

TEST(PlatformFiles, ListDirectoryGivesMatchingPlainFilesOnly) {
    ScratchFolder dir;
    dir.write("Walk/D1/02.bmp", "");
    dir.write("Walk/D1/01.BMP", "");
    dir.write("Walk/D1/notes.txt", "");
    dir.write("Walk/D1/sub.bmp/inner.bmp", "");  // a folder named like a picture
    FileSystem fs(dir.path().string());
    // 02.bmp is written first but expected second, because the order of the result is part of the
    // check.
    EXPECT_EQ(fs.list_directory("walk\\d1\\", "*.bmp"), (std::vector<std::string>{"01.BMP", "02.bmp"}));
    EXPECT_EQ(fs.list_directory("Walk\\D1", "*.BMP"), (std::vector<std::string>{"01.BMP", "02.bmp"}));
    EXPECT_EQ(fs.list_directory("Walk\\D1\\", "0?.bmp").size(), 2u);
    // The three are both pictures and notes.txt; the folder sub.bmp stays out even under "*".
    EXPECT_EQ(fs.list_directory("Walk\\D1\\", "*").size(), 3u);
    // A missing folder and one outside the root both give an empty list, just as a folder without
    // matches would.
    EXPECT_TRUE(fs.list_directory("Walk\\D9\\", "*").empty());
    EXPECT_TRUE(fs.list_directory("..\\", "*").empty());
}

TEST(PlatformFiles, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // For a*b*c on aXbYbZc the stars can take "X" and "YbZ"; without the final c nothing fits. The
    // long row of a's has no b, so a matcher that tries every way of sharing them among the stars
    // needs very many steps before it can say no.
    const Case cases[] = {
        {"*.bmp", "a.bmp", true},   {"*.bmp", "A.BMP", true},     {"*.bmp", "a.bmpx", false},
        {"*.bmp", ".bmp", true},    {"?.bmp", "ab.bmp", false},   {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false}, {"*", "", true},              {"", "", true},
        {"", "a", false},           {"***a", "a", true},          {"d?", "D1", true},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

}  // namespace
}  // namespace kw
