// The default data pack: the start map's layout, the pictures' sizes and transparency, and
// the kinds file, checked on the pack the build wrote and on the generator's map logic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapgen/map_generator.h"
#include "platform/bmp.h"
#include "platform/surface.h"
#include "platform/text_encoding.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

const fs::path pack = KW_DATA_DIR;

// Binary mode keeps CR LF as stored, which the byte comparisons below need. A file that cannot be
// opened gives an empty string, so callers check the size or the content.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lowest byte comes first: 16 00 00 00 gives 22. The caller has to make sure that at + 4 does
// not pass the end of s.
int32_t le32_at(const std::string& s, size_t at) {
    uint32_t v = 0;
    // The step through uint8_t stops a char of 0x80 or more from being sign-extended and setting
    // the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + static_cast<size_t>(i)])) << (8 * i);
    return static_cast<int32_t>(v);
}

// A picture that cannot be decoded fails the test but still gives a default Surface, so the caller
// runs on and reports its own checks as well.
Surface load(const fs::path& p) {
    std::string bytes = read_all(p);
    auto s = decode_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_TRUE(s.has_value()) << p;
    return s ? *s : Surface{};
}

constexpr uint32_t magenta = 0xFF00FF;  // as stored: 0x00RRGGBB
// The top byte of a stored pixel is masked away, so it has no say in whether the pixel counts as
// drawn. x and y must lie inside the picture.
bool opaque(const Surface& s, int x, int y) { return (s.row(y)[x] & 0xFFFFFF) != magenta; }

// ---- start map -------------------------------------------------------------------------

TEST(DataPackMap, FileIsTheCanonicalFormOfTheGeneratedMap) {
    const GeneratedMap m = default_start_map();
    const std::string text = read_all(pack / "Maps" / "TestMap.map");
    ASSERT_EQ(text, map_text(m));
    // 100 lines of 100 cells with three digits each, plus CR LF: 302 bytes a line, 30200 in all.
    ASSERT_EQ(text.size(), 100u * 302u);
    for (size_t line = 0; line < 100; ++line) {
        const std::string row = text.substr(line * 302, 302);
        ASSERT_EQ(row.substr(300), "\r\n") << "line " << line + 1;
        for (size_t c = 0; c < 300; c += 3) {
            ASSERT_EQ(row.substr(c, 2), "00") << "line " << line + 1;
            // With the two zeros before it, a cell is one of 000 to 003.
            ASSERT_TRUE(row[c + 2] >= '0' && row[c + 2] <= '3') << "line " << line + 1;
        }
    }
}

TEST(DataPackMap, StartTilesAndTwoTilesAroundThemAreGrass) {
    const GeneratedMap m = default_start_map();
    // on_map drops the part of the square beyond the edge: around (1, 2) it would begin at x = -1.
    for (const auto& t : start_tiles)
        for (int y = t.y - 2; y <= t.y + 2; ++y)
            for (int x = t.x - 2; x <= t.x + 2; ++x)
                if (m.on_map(x, y)) {
                    EXPECT_EQ(m.at(x, y), cell_grass) << x << "," << y;
                }
}

TEST(DataPackMap, AllGrassIsOneAreaWithClustersOfEveryObstacle) {
    const GeneratedMap m = default_start_map();
    std::vector<int32_t> region(m.cells.size(), 0);
    // The flood starts on (1, 2) and returns how many grass cells it reached. That equals the
    // count of all grass cells only when no grass is cut off.
    int reached = flood_grass(m, region, 1, 2, 1);
    std::map<int, int> count;
    for (int v : m.cells) ++count[v];
    EXPECT_EQ(reached, count[cell_grass]) << "grass walled off from the start tiles";
    // Obstacles make up a real share of the map, and most of them touch one of their kind:
    // clusters, not noise.
    for (int kind : {cell_house, cell_tree, cell_highrise}) EXPECT_GT(count[kind], 150) << kind;
    // The map has 100 x 100 cells, so whatever is not grass is an obstacle.
    int obstacles = 10000 - count[cell_grass], clustered = 0;
    for (int y = 1; y <= m.height; ++y)
        for (int x = 1; x <= m.width; ++x) {
            int v = m.at(x, y);
            if (v == cell_grass) continue;
            // Looks at the eight cells around this one. on_map is asked before at, so cells on the
            // edge do not read outside the map.
            bool neighbour = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}})
                neighbour |= m.on_map(x + dx, y + dy) && m.at(x + dx, y + dy) == v;
            clustered += neighbour;
        }
    EXPECT_GT(obstacles, 1500);
    EXPECT_LT(obstacles, 5000);
    // More than 80 percent in whole numbers: with 2000 obstacles, more than 1600 need a neighbour
    // of their own kind.
    EXPECT_GT(clustered * 10, obstacles * 8);
}

TEST(DataPackMap, JoinPocketsOpensOneCellOfAWalledYard) {
    // A ring of houses around a 3 x 3 yard, away from the main area around (9, 9).
    GeneratedMap m(12, 12);
    // Four sides of 5 cells share their 4 corners, so the ring has 16 houses.
    for (int i = 2; i <= 6; ++i) {
        m.at(i, 2) = m.at(i, 6) = m.at(2, i) = m.at(6, i) = cell_house;
    }
    join_pockets(m);
    int houses = 0;
    for (int v : m.cells) houses += v == cell_house;
    // One of the 16 houses has been turned into grass.
    EXPECT_EQ(houses, 15);
    std::vector<int32_t> region(m.cells.size(), 0);
    // 129 cells are reached from (9, 9) only if the flood also gets through the opening to the 9
    // cells of the yard.
    EXPECT_EQ(flood_grass(m, region, 9, 9, 1), 144 - 15);
}

// ---- pictures --------------------------------------------------------------------------

struct Size {
    const char* path;
    int w, h;
};

// Tiles and buildings are 64 wide, and their heights are 32 for the ground plus whatever stands on
// it, such as 96 more for Hochhaus.
const Size fixed_sizes[] = {
    {"Tiles/Gras.bmp", 64, 32},          {"Tiles/Haus.bmp", 64, 64},         {"Tiles/Baum.bmp", 64, 80},
    {"Tiles/Hochhaus.bmp", 64, 128},     {"Sprites/Cursor.bmp", 16, 24},     {"Sprites/NewZiel.bmp", 32, 16},
    {"GUI/Button_Load.bmp", 80, 20},     {"GUI/Button_Save.bmp", 80, 20},    {"GUI/Button_Neu.bmp", 80, 20},
    {"GUI/Button_Generate.bmp", 80, 20}, {"Objekte/Werkstatt/Wait/D1/01.bmp", 64, 72},
    {"Objekte/Wohnhaus/Wait/D1/01.bmp", 64, 72},
};

TEST(DataPackPictures, EveryPictureIsAnUncompressedBottomUp24BitFileOfItsSize) {
    for (const Size& s : fixed_sizes) {
        const std::string b = read_all(pack / s.path);
        // 14 bytes of file header and 40 of info header. The reads below go up to byte 33, so a
        // shorter file has to stop the test here.
        ASSERT_GE(b.size(), 54u) << s.path;
        EXPECT_EQ(b.substr(0, 2), "BM") << s.path;
        EXPECT_EQ(le32_at(b, 18), s.w) << s.path;
        EXPECT_EQ(le32_at(b, 22), s.h) << s.path;  // positive: rows stored bottom-up
        // The bit count is a 16-bit field; the mask removes the half of the compression field that
        // is read along with it.
        EXPECT_EQ(le32_at(b, 28) & 0xFFFF, 24) << s.path;
        // Compression 0 is plain, uncompressed BMP data.
        EXPECT_EQ(le32_at(b, 30), 0) << s.path;
        // BMP rows are padded to a multiple of 4 bytes: a width of 16 gives 51 / 4 * 4 = 48, and a
        // width of 22 would go from 66 to 68.
        const size_t row = static_cast<size_t>((s.w * 3 + 3) / 4 * 4);
        EXPECT_EQ(b.size(), 54 + row * static_cast<size_t>(s.h)) << s.path;
    }
}

TEST(DataPackPictures, NoColourNearTheKeyAndTheKeyAroundEveryPicture) {
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(pack)) {
        if (e.path().extension() != ".bmp") continue;
        // The path relative to the pack begins with the folder name, which the prefix tests below
        // depend on.
        const std::string rel = fs::relative(e.path(), pack).string();
        // Sprites with transparency; the buttons are solid boxes.
        if (rel.rfind("Tiles", 0) != 0 && rel.rfind("Sprites", 0) != 0 && rel.rfind("Objekte", 0) != 0) continue;
        ++files;
        Surface s = load(e.path());
        int transparent = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                uint32_t p = s.row(y)[x] & 0xFFFFFF;
                int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
                if (p == magenta) {
                    ++transparent;
                    continue;
                }
                // Sums how far the three channels are from magenta. Mid grey (128, 128, 128) gives
                // 127 + 128 + 127 = 382 and passes; (255, 0, 200) gives 55 and fails, as a near
                // miss would show up as a coloured fringe.
                ASSERT_GE(std::abs(r - 255) + g + std::abs(b - 255), 96) << rel << " at " << x << "," << y;
            }
        // The key has to appear somewhere, yet must not fill the whole picture.
        EXPECT_GT(transparent, 0) << rel;
        EXPECT_LT(transparent, s.width * s.height) << rel;
    }
    // Without a lower limit the test would also pass on a pack in which the loop found no
    // pictures.
    EXPECT_GT(files, 100);
}

TEST(DataPackPictures, GroundDiamondFillsTheBottomOfEveryTileAndBuilding) {
    for (const char* p : {"Tiles/Gras.bmp", "Tiles/Haus.bmp", "Tiles/Baum.bmp", "Tiles/Hochhaus.bmp",
                          "Objekte/Werkstatt/Wait/D1/01.bmp", "Objekte/Wohnhaus/Wait/D1/01.bmp"}) {
        Surface s = load(pack / p);
        // The ground takes the lowest 32 rows, so top is 0 for Gras and 96 for Hochhaus, and the
        // diamond's rows are counted from there.
        const int top = s.height - 32;
        // The diamond's four corners are drawn, the corners of its box are not.
        for (auto [x, y] : {std::pair{31, top}, {32, top}, {0, top + 15}, {0, top + 16}, {63, top + 16}, {31, s.height - 1},
                            {32, s.height - 1}})
            EXPECT_TRUE(opaque(s, x, y)) << p << " " << x << "," << y;
        // The side columns belong to the diamond just around its middle rows, so they must still
        // be clear at top + 4.
        for (auto [x, y] : {std::pair{0, s.height - 1}, {63, s.height - 1}, {0, top + 4}, {63, top + 4}})
            EXPECT_FALSE(opaque(s, x, y)) << p << " " << x << "," << y;
        if (top > 0) {
            // Samples the single row halfway between the picture's top and the ground, row 48 for
            // Hochhaus; one drawn pixel there is enough.
            bool rises = false, clear_top_left = !opaque(s, 0, 0);
            for (int x = 0; x < 64; ++x) rises |= opaque(s, x, top / 2);
            EXPECT_TRUE(rises) << p << ": nothing stands above the ground";
            EXPECT_TRUE(clear_top_left) << p;
        }
    }
    // The flat grass diamond: every row one centred run, widening from the top corner to the
    // full width in the middle rows and narrowing again to the bottom corner.
    Surface g = load(pack / "Tiles/Gras.bmp");
    // Starting from 0 makes row 0 need at least one drawn pixel.
    int previous = 0;
    for (int y = 0; y < 32; ++y) {
        // An empty row keeps 99 and -1, which makes right - left + 1 equal -99 and so fails
        // against drawn = 0.
        int left = 99, right = -1, drawn = 0;
        for (int x = 0; x < 64; ++x)
            if (opaque(g, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                ++drawn;
            }
        // The span from the first to the last drawn pixel equals the count only when the run has
        // no holes.
        ASSERT_EQ(drawn, right - left + 1) << "row " << y;
        // Columns run from 0 to 63, so a centred run such as 30 to 33 adds up to 63.
        EXPECT_EQ(left + right, 63) << "row " << y;
        if (y == 0 || y == 31) {
            EXPECT_LE(drawn, 4);
        }
        // Rows 15 and 16 are equally wide, which is why row 16 is left out of both the widening
        // and the narrowing test.
        if (y == 15 || y == 16) {
            EXPECT_EQ(drawn, 64);
        }
        if (y <= 15) {
            EXPECT_GT(drawn, previous) << "row " << y;
        }
        if (y >= 17) {
            EXPECT_LT(drawn, previous) << "row " << y;
        }
        previous = drawn;
    }
}

TEST(DataPackPictures, CursorTipIsTheTopLeftPixel) {
    Surface c = load(pack / "Sprites/Cursor.bmp");
    // The tip has to be a black pixel in the corner itself, with the two neighbouring corners of
    // the picture left clear.
    EXPECT_EQ(c.row(0)[0] & 0xFFFFFF, 0u);
    EXPECT_FALSE(opaque(c, 15, 0));
    EXPECT_FALSE(opaque(c, 0, 23));
    EXPECT_EQ(c.row(8)[2] & 0xFFFFFF, 0xFFFFFFu);  // white fill inside the arrow head
}

// Unit frames: feet at the bottom centre, legs that move, and the right-turned views the
// mirror images of the left-turned ones.
TEST(DataPackPictures, UnitFramesStandOnTheirFeetAndMove) {
    for (const char* kind : {"Bauarbeiter", "L\xC3\xA4ufer"}) {  // folders on the disk, in UTF-8
        // Keys join the set and the direction, such as "Walk2". The frames stay in file order,
        // because the mirror test below pairs them by index.
        std::map<std::string, std::vector<Surface>> sets;
        for (const char* set : {"Walk", "Wait"})
            for (int d = 1; d <= 4; ++d) {
                const std::string key = std::string(set) + std::to_string(d);
                const int frames = std::string(set) == "Walk" ? 8 : 4;
                for (int f = 1; f <= frames; ++f) {
                    char name[16];
                    std::snprintf(name, sizeof name, "%02d.bmp", f);
                    sets[key].push_back(load(pack / "Objekte" / kind / set / ("D" + std::to_string(d)) / name));
                }
            }
        for (auto& [key, frames] : sets)
            for (const Surface& s : frames) {
                ASSERT_EQ(s.width, 22) << kind << key;
                ASSERT_EQ(s.height, 38) << kind << key;
                // Left and right stay at 99 and -1 when the bottom row is empty, so right >= 0
                // means that something stands on it.
                int left = 99, right = -1;
                for (int x = 0; x < s.width; ++x)
                    if (opaque(s, x, s.height - 1)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                EXPECT_GE(right, 0) << kind << key << ": no feet on the bottom row";
                // In a picture 22 wide, the limits 3 and 18 leave three clear columns on either
                // side of the feet.
                EXPECT_GE(left, 3) << kind << key;
                EXPECT_LE(right, 18) << kind << key;
                int top = s.height;
                // Rows are visited from the bottom up, so the last one stored in top is the
                // highest drawn row.
                for (int y = s.height - 1; y >= 0; --y)
                    for (int x = 0; x < s.width; ++x)
                        if (opaque(s, x, y)) top = y;
                EXPECT_LE(top, 6) << kind << key << ": the figure is much shorter than its picture";
            }
        auto same = [](const Surface& a, const Surface& b) { return a.pixels == b.pixels; };
        // Compares column x of a with column width - 1 - x of b, so 0 with 21. Both pictures must
        // have the same size, which the checks above have made sure of.
        auto mirror_of = [](const Surface& a, const Surface& b) {
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    if (a.row(y)[x] != b.row(y)[a.width - 1 - x]) return false;
            return true;
        };
        std::set<std::vector<uint32_t>> distinct;
        // The set drops equal pictures, so at most two of the eight frames may repeat others.
        for (const Surface& s : sets["Walk2"]) distinct.insert(s.pixels);
        EXPECT_GE(distinct.size(), 6u) << kind << ": the walk frames hardly change";
        EXPECT_FALSE(same(sets["Walk1"][0], sets["Walk2"][0])) << kind << ": back and front look alike";
        // Direction 3 mirrors direction 1 and direction 4 mirrors direction 2, frame by frame.
        for (size_t f = 0; f < 8; ++f) {
            EXPECT_TRUE(mirror_of(sets["Walk1"][f], sets["Walk3"][f])) << kind << " frame " << f;
            EXPECT_TRUE(mirror_of(sets["Walk2"][f], sets["Walk4"][f])) << kind << " frame " << f;
        }
    }
}

// ---- kinds file ------------------------------------------------------------------------

struct Reader {
    // Reads the kinds file from front to back; at is the next unread byte, and i32 and line have
    // to be called in the order in which the fields are stored.
    std::string bytes;
    size_t at = 0;
    // Past the end it returns 0 but still moves on by 4. The position then lies beyond the size,
    // so a file cut short fails the final comparison of r.at.
    int32_t i32() {
        int32_t v = at + 4 <= bytes.size() ? le32_at(bytes, at) : 0;
        at += 4;
        return v;
    }
    // Takes the bytes up to the next CR LF and steps over both. Without a line end it returns an
    // empty string and does not move.
    std::string line() {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return {};
        std::string s = bytes.substr(at, end - at);
        at = end + 2;
        return s;
    }
};

TEST(DataPackKinds, DefinitionFileFoldersAndTimingsDescribeTheFourKinds) {
    struct Expect {
        const char* name;
        int32_t flags, speed;
        std::vector<int32_t> items;
        int walk_frames, wait_frames;
    };
    // Names are given in Windows-1252, as the file stores them. items is flat: {2, 5, 3, 3, -1} is
    // kind 2 with 5, kind 3 with 3, and the end item.
    const Expect kinds[] = {
        {"Bauarbeiter", 9, 90, {2, 5, 3, 3, -1}, 8, 4},
        {"L\xE4ufer", 9, 140, {}, 8, 4},
        {"Werkstatt", 1, 0, {0, 4, 1, 3, -1}, 0, 1},
        {"Wohnhaus", 1, 0, {}, 0, 1},
    };
    Reader r{read_all(pack / "Objekte" / "Data.dat")};
    ASSERT_EQ(r.i32(), 4);
    // Collects the four tile colours and the four kind colours, which must come to 8 different
    // values at the end.
    std::set<int32_t> colours;
    for (const char* tile : {"Gras", "Haus", "Baum", "Hochhaus"}) {
        std::string c = read_all(pack / "Tiles" / (std::string(tile) + ".dat"));
        ASSERT_EQ(c.size(), 4u) << tile;
        colours.insert(le32_at(c, 0));
    }
    for (const Expect& k : kinds) {
        EXPECT_EQ(r.line(), k.name);
        std::string folder = r.line();
        ASSERT_FALSE(folder.empty());
        // The stored folder ends in a backslash, which is taken off before the name is joined to a
        // path.
        EXPECT_EQ(folder.back(), '\\') << k.name;
        folder.pop_back();
        EXPECT_EQ(r.i32(), k.flags) << k.name;
        EXPECT_EQ(r.i32(), k.speed) << k.name;
        colours.insert(r.i32());
        const int32_t m = r.i32();
        std::vector<int32_t> items;
        for (int32_t i = 0; i < m; ++i) {
            items.push_back(r.i32());
            // m counts items, not numbers, and the -1 item has no second number: m = 3 reads 2 5,
            // 3 3 and -1, five numbers in all.
            if (items.back() != -1) items.push_back(r.i32());
        }
        EXPECT_EQ(items, k.items) << k.name;

        const fs::path dir = pack / "Objekte" / cp1252_to_utf8(folder);  // the disk names folders in UTF-8
        // A missing folder counts as 0 pictures, which is what the kinds without a walk are
        // expected to have.
        auto count = [](const fs::path& d) {
            int n = 0;
            if (fs::is_directory(d))
                for (const auto& e : fs::directory_iterator(d)) n += e.path().extension() == ".bmp";
            return n;
        };
        for (int d = 1; d <= 4; ++d) {
            const std::string dn = "D" + std::to_string(d);
            EXPECT_EQ(count(dir / "Walk" / dn), k.walk_frames) << k.name << " Walk " << dn;
            // Kinds with speed 0 have their waiting pictures checked in D1 alone; the others need
            // them in all four directions.
            if (k.speed != 0 || d == 1) {
                EXPECT_EQ(count(dir / "Wait" / dn), k.wait_frames) << k.name << " Wait " << dn;
            }
        }
        for (const char* set : {"Walk", "Wait"}) {
            // A kind without walk frames is not required to have a time file for them.
            if (std::string(set) == "Walk" && k.walk_frames == 0) continue;
            std::string t = read_all(dir / set / "TimePerFrame.dat");
            ASSERT_EQ(t.size(), 4u) << k.name << " " << set;
            EXPECT_GT(le32_at(t, 0), 0) << k.name << " " << set;
        }
        Surface thumb = load(dir / "thumb.bmp");
        EXPECT_GE(thumb.width, 20) << k.name;
        EXPECT_LE(thumb.width, 30) << k.name;
        EXPECT_LE(thumb.height, 30) << k.name;
        // Looks a little below the centre, where the thumbnail has to show the figure or building
        // and not the key colour.
        EXPECT_TRUE(opaque(thumb, thumb.width / 2, thumb.height / 2 + 4)) << k.name;
    }
    // The fields must use up the file exactly, with nothing left over and nothing missing.
    EXPECT_EQ(r.at, r.bytes.size());
    EXPECT_EQ(colours.size(), 8u) << "minimap colours must tell every tile and kind apart";
}

TEST(DataPackKinds, GeneratorWritesTheSameBytesEveryRun) {
    test::ScratchFolder out;
    // The generator lies in the pack's own folder. Both paths are quoted so that spaces in them do
    // not split the command.
    const std::string cmd = "\"" + (pack / "make_data_pack").string() + "\" \"" + out.path().string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out.path())) {
        if (!e.is_regular_file()) continue;
        ++files;
        const fs::path rel = fs::relative(e.path(), out.path());
        // Goes from the new files to the pack, so a file found just in the pack, such as the
        // generator, is not compared.
        EXPECT_EQ(read_all(e.path()), read_all(pack / rel)) << rel;
    }
    // Keeps the test from passing when the generator succeeds but writes hardly anything.
    EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace kw
