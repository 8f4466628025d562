// kachelwerk-pack check on copies of the default pack with faults planted:
// each fault listed once, and only the faults planted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "pack/pack_check.h"
#include "support/test_game.h"

namespace kwpack {
namespace {

namespace fs = std::filesystem;

void write_all(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A copy of the default pack to plant faults in.
struct PackCopy {
    kw::test::ScratchFolder dir;
    PackCopy() {
        fs::copy(KW_DATA_DIR, dir.path(), fs::copy_options::recursive);
        fs::remove(dir.path() / "Objekte" / "Data.toml");
    }
    fs::path operator/(const std::string& p) const { return dir.path() / p; }
};

// A 24-bit picture of w x h, all red.
std::string picture(int w, int h) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::string px;
    for (int y = 0; y < h; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) r += std::string("\x00\x00\xFF", 3);
        r.resize(static_cast<size_t>(row), '\0');
        px += r;
    }
    std::string b = "BM" + kw::test::le32(54 + static_cast<int>(px.size())) + kw::test::le32(0) + kw::test::le32(54);
    b += kw::test::le32(40) + kw::test::le32(w) + kw::test::le32(h) + std::string("\x01\x00\x18\x00", 4);
    b += kw::test::le32(0) + kw::test::le32(static_cast<int>(px.size())) + kw::test::le32(2835) + kw::test::le32(2835);
    return b + kw::test::le32(0) + kw::test::le32(0) + px;
}

// The default kinds file with its first option's kind index set to -2.
void bad_kind_index(const PackCopy& pack) {
    std::string b = kw::test::read_all(pack / "Objekte/Data.dat");
    const std::string folder_line = "Bauarbeiter\\\r\n";
    const size_t at = b.find(folder_line) + folder_line.size() + 16;  // flags, speed, colour, M
    ASSERT_EQ(b.substr(at, 4), kw::test::le32(2));
    b.replace(at, 4, kw::test::le32(-2));
    write_all(pack / "Objekte/Data.dat", b);
}

// Two cells of row 5 of the start map written by hand, wrongly.
void broken_map_row(const PackCopy& pack) {
    std::string m = kw::test::read_all(pack / "Maps/TestMap.map");
    m.replace(302 * 4 + 60, 6, "12 x45");
    write_all(pack / "Maps/TestMap.map", m);
}

struct Fault {
    const char* name;
    std::function<void(const PackCopy&)> plant;
    const char* file;    // the problem's file
    const char* reason;  // a part of its reason
    bool ends_start_up;
};

const Fault faults[] = {
    {"missing picture", [](const PackCopy& p) { fs::remove(p / "Objekte/Bauarbeiter/thumb.bmp"); },
     "Objekte\\Bauarbeiter\\thumb.bmp", "missing", true},
    {"picture too large", [](const PackCopy& p) { write_all(p / "Tiles/Haus.bmp", picture(70, 40)); },
     "Tiles\\Haus.bmp", "70 x 40 is larger than 64 x 128", true},
    {"frame too large", [](const PackCopy& p) { write_all(p / "Objekte/Werkstatt/Wait/D1/01.bmp", picture(64, 129)); },
     "Objekte\\Werkstatt\\Wait\\D1\\01.bmp", "64 x 129 is larger", true},
    {"bad kinds value", bad_kind_index, "Objekte\\Data.dat", "kind index -2", true},
    {"broken map row", broken_map_row, "Maps\\TestMap.map", "'12 ' reads as 12, no tile kind", false},
    {"folder in another case", [](const PackCopy& p) { fs::rename(p / "Objekte/Wohnhaus", p / "Objekte/WOHNhaus"); },
     "Objekte\\Wohnhaus", "named 'WOHNhaus' on the disk", false},
    {"folder in Windows-1252 bytes",
     [](const PackCopy& p) { fs::rename(p / "Objekte/L\xC3\xA4ufer", p / "Objekte/L\xE4ufer"); }, "Objekte\\L\xE4ufer",
     "Windows-1252 bytes", false},
};

TEST(PackCheck, TheDefaultPackChecksCleanInUnderASecond) {
    const auto start = std::chrono::steady_clock::now();
    const PackCheck result = check_pack(KW_DATA_DIR);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    for (const kw::DataProblem& p : result.problems) ADD_FAILURE() << problem_text(p);
    EXPECT_TRUE(result.notes.empty());
    EXPECT_LT(ms.count(), 1000);
}

TEST(PackCheck, EachPlantedFaultIsListedOnceAndAlone) {
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        PackCopy pack;
        f.plant(pack);
        const PackCheck result = check_pack(pack.dir.path().string());
        ASSERT_EQ(result.problems.size(), 1u);
        const kw::DataProblem& p = result.problems[0];
        EXPECT_EQ(p.file, f.file) << problem_text(p);
        EXPECT_NE(p.reason.find(f.reason), std::string::npos) << problem_text(p);
        EXPECT_EQ(!p.message.empty(), f.ends_start_up) << problem_text(p);
    }
}

TEST(PackCheck, FiveFaultsAreListedInOneRunWithTheBoxesStartUpShows) {
    PackCopy pack;
    for (size_t i : {0, 1, 3, 4, 5}) faults[i].plant(pack);
    const PackCheck result = check_pack(pack.dir.path().string());
    ASSERT_EQ(result.problems.size(), 5u);
    std::vector<std::string> files, boxes;
    for (const kw::DataProblem& p : result.problems) {
        files.push_back(p.file);
        boxes.push_back(p.message);
    }
    // In the order start-up meets them: kinds file, tiles, kind pictures, map, names.
    EXPECT_EQ(files, (std::vector<std::string>{"Objekte\\Data.dat", "Tiles\\Haus.bmp", "Objekte\\Bauarbeiter\\thumb.bmp",
                                               "Maps\\TestMap.map", "Objekte\\Wohnhaus"}));
    EXPECT_EQ(boxes[0], "Konnte die Datei 'Objekte\\Data.dat' nicht laden !\rProgramm wird beendet!");
    EXPECT_EQ(boxes[1], "Konnte Sprite 'Tiles\\Haus.bmp' nicht laden\rProgramm muss beendet werden !");
    EXPECT_EQ(boxes[2], "Konnte Sprite 'Objekte\\Bauarbeiter\\Thumb.bmp' nicht laden\rProgramm muss beendet werden !");
    EXPECT_EQ(boxes[3], "");
    EXPECT_EQ(result.notes.size(), 1u);  // the kinds file refused: no build options checked
}

TEST(PackCheck, AFaultThatHidesTheRestIsToldOnceAndWhatDependsOnItIsSkipped) {
    {
        // No grass tile: no geometry, so no other picture's size is measured.
        PackCopy pack;
        fs::remove(pack / "Tiles/Gras.bmp");
        write_all(pack / "Objekte/Werkstatt/Wait/D1/01.bmp", picture(64, 129));
        const PackCheck result = check_pack(pack.dir.path().string());
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_NE(result.problems[0].reason.find("no picture's size is checked"), std::string::npos);
        EXPECT_EQ(result.notes, (std::vector<std::string>{"no usable grass tile: the start map is not read"}));
    }
    {
        // No kinds file: one problem, no kind's pictures.
        PackCopy pack;
        fs::remove(pack / "Objekte/Data.dat");
        const PackCheck result = check_pack(pack.dir.path().string());
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0].file, "Objekte\\Data.dat");
        EXPECT_EQ(result.notes, (std::vector<std::string>{"Data.dat is refused: no kind's pictures are checked"}));
    }
    {
        // A short row shortens the file, so the size gives a row less and
        // the last line is left out: both are told.
        PackCopy pack;
        std::string m = kw::test::read_all(pack / "Maps/TestMap.map");
        m.erase(302 * 4 + 40, 260);
        write_all(pack / "Maps/TestMap.map", m);
        const PackCheck result = check_pack(pack.dir.path().string());
        ASSERT_EQ(result.problems.size(), 2u);
        EXPECT_EQ(result.problems[0].place, "row 5");
        EXPECT_EQ(result.problems[1].place, "after row 99");
    }
    {
        // A map too small for the first units: the map's box, and no row is read.
        PackCopy pack;
        write_all(pack / "Maps/TestMap.map", "000000000\r\n000000000\r\n");
        const PackCheck result = check_pack(pack.dir.path().string());
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0].message, "Konnte Map 'TestMap.map' nicht laden !\rProgramm muss beendet werden !");
    }
}

}  // namespace
}  // namespace kwpack
