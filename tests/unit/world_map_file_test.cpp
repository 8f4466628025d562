#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "support/reference_map_file.h"
#include "support/test_game.h"
#include "support/worker_threads.h"
#include "world/map_file.h"
#include "world/minimap.h"
#include "world/tiles.h"

namespace kw {
namespace {

// A game with 64 x 32 tiles and the two 173 x 111 minimap sprites, as start-up
// leaves it before the map is loaded.
struct MapGame {
    test::ScratchFolder folder;
    test::HeadlessGame h{folder.path().string()};
    Game& game = h.game;
    MapGame() {
        game.tiles = make_tile_set();
        set_tile_geometry(game.tiles, 64, 32);
        h.platform.create_sprite(minimap_view, 173, 111);
        h.platform.create_sprite(minimap_image, 173, 111);
        game.minimap = {173, 111, 86};
    }
    int32_t load(const std::string& bytes) {
        folder.write("Maps/TestMap.map", bytes);
        return load_map(game, "Maps\\TestMap.map");
    }
    int32_t tile(int32_t x, int32_t y) const { return game.map_grid.at(x, y, layer_tile); }
    int32_t blocked(int32_t x, int32_t y) const { return game.map_grid.at(x, y, layer_blocked); }
    // Minimap picture pixel as 0x00BBGGRR.
    int32_t minimap_pixel(int32_t x, int32_t y) {
        const Surface* s = h.platform.sprite(minimap_image);
        return static_cast<int32_t>(xrgb_to_bgr(s->row(y)[x]));
    }
};

std::string lines(const std::vector<std::string>& rows, const std::string& end) {
    std::string s;
    for (const std::string& r : rows) s += r + end;
    return s;
}

TEST(WorldMapFile, CellTextReadsAsADecimalNumber) {
    struct Case {
        std::string text;
        int32_t value;
    };
    const Case cases[] = {
        {"003", 3}, {"  1", 1}, {"1  ", 1}, {" 02", 2}, {"-1 ", -1}, {"+3 ", 3}, {"abc", 0},
        {"999", 999}, {"-99", -99}, {"\t1 ", 0}, {"", 0}, {"- 1", 0}, {"1a2", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_cell(c.text, 0, 3), c.value) << '"' << c.text << '"';
    // A cell is three characters of its line; text beyond it or beyond the line does not count.
    EXPECT_EQ(parse_cell("0010", 0, 3), 1);
    EXPECT_EQ(parse_cell("0010", 3, 3), 0);
    EXPECT_EQ(parse_cell("0010", 6, 3), 0);
    EXPECT_EQ(parse_cell("0011234", 3, 3), 123);
}

TEST(WorldMapFile, LinesAndCellsMakeTheGrid) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t w, h;
        std::vector<std::vector<int32_t>> rows;  // expected layer 0, row by row
    };
    std::vector<std::string> tall(16, std::string(30, '0'));
    tall[15] = std::string(27, '0') + "002";
    std::vector<std::vector<int32_t>> tall_rows(17, std::vector<int32_t>(10, 0));
    tall_rows[15][9] = 2;
    const Case cases[] = {
        {"CR LF", lines({"000001", "002003"}, "\r\n"), 2, 2, {{0, 1}, {2, 3}}},
        {"LF", lines({"000001", "002003"}, "\n"), 2, 2, {{0, 1}, {2, 3}}},
        {"no end on the last line", "000001\r\n002003", 2, 2, {{0, 1}, {2, 3}}},
        {"512 bytes, 16 lines: a 17th grass row", lines(tall, "\r\n"), 10, 17, tall_rows},
        {"short line in W = 3", lines({"003003003", "0010", "002002002"}, "\r\n"), 3, 3,
         {{3, 3, 3}, {1, 0, 0}, {2, 2, 2}}},
        {"8-char first line: W = 2", lines({"00100299", "003003"}, "\r\n"), 2, 3, {{1, 2}, {3, 3}, {0, 0}}},
        {"loose forms", lines({"-1 abc", "  1 02"}, "\r\n"), 2, 2, {{-1, 0}, {1, 2}}},
        {"NUL ends a line", std::string("001001\0" "002002\r\n", 15), 2, 2, {{1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        MapGame m;
        ASSERT_EQ(m.load(c.bytes), 1) << c.what;
        ASSERT_EQ(m.game.map_grid.width, c.w) << c.what;
        ASSERT_EQ(m.game.map_grid.height, c.h) << c.what;
        for (int32_t y = 1; y <= c.h; ++y)
            for (int32_t x = 1; x <= c.w; ++x) {
                const int32_t v = c.rows[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)];
                EXPECT_EQ(m.tile(x, y), v) << c.what << " at " << x << "," << y;
                // Values that name no kind stand for grass.
                EXPECT_EQ(m.blocked(x, y), v >= 1 && v <= 3 ? 1 : 0) << c.what << " at " << x << "," << y;
            }
    }
}

// The grid against the literal reading of the same bytes: every cell of the
// tile and blocked layers, column 0 and row 0 included, and no path marks.
void expect_grid_as_read(const MapGrid& grid, const test::ReferenceMap& ref, const std::string& what) {
    ASSERT_EQ(grid.width, ref.width) << what;
    ASSERT_EQ(grid.height, ref.height) << what;
    const std::span<const int32_t> tiles = grid.layer(layer_tile), blocked = grid.layer(layer_blocked);
    ASSERT_EQ(tiles.size(), ref.tiles.size()) << what;
    for (size_t i = 0; i < ref.tiles.size(); ++i) {
        const int32_t v = ref.tiles[i];
        ASSERT_EQ(tiles[i], v) << what << " at cell " << i;
        ASSERT_EQ(blocked[i], v >= 1 && v <= 3 ? 1 : 0) << what << " at cell " << i;
    }
    for (int32_t v : grid.layer(layer_path_mark)) ASSERT_EQ(v, 0) << what;
}

// Map texts of many shapes: regular lines (each band's guessed start is
// right), lines of varying length (guesses go wrong and the rows after are
// parsed again), every kind of line end, tall files with missing rows, and
// random bytes.
std::vector<std::string> generated_maps() {
    std::mt19937 rng(20261218);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    const std::string ends[] = {"\r\n", "\n", "\r"};
    const std::string cells[] = {"000", "001", "002", "003", "999", "-5 ", "  1", "1  ", " 02", "abc", "+3x"};
    std::vector<std::string> maps;
    for (int32_t n = 0; n < 160; ++n) {
        const int32_t w = 1 + pick(40), lines = 1 + pick(60), shape = n % 4;
        const std::string end = n % 7 == 3 ? std::string(1, '\0') : ends[pick(3)];
        std::string text;
        for (int32_t y = 0; y < lines; ++y) {
            std::string line;
            int32_t count = w;
            if (shape == 1 && y > 0) count = pick(w + 3);  // short and long lines
            for (int32_t x = 0; x < count; ++x) line += shape == 0 ? cells[pick(4)] : cells[pick(11)];
            if (shape == 2 && pick(3) == 0) line.resize(static_cast<size_t>(pick(static_cast<int32_t>(line.size()) + 1)));
            if (shape == 3 && y == 0) line += "12";  // a first line with two characters more
            text += line;
            if (y + 1 < lines || pick(2) == 0) text += shape == 2 ? ends[pick(3)] : end;
        }
        maps.push_back(text);
    }
    const std::string alphabet = std::string("0123  \r\n-+a9") + '\0';
    for (int32_t n = 0; n < 80; ++n) {
        std::string text(static_cast<size_t>(pick(300)), ' ');
        for (char& c : text) c = alphabet[static_cast<size_t>(pick(static_cast<int32_t>(alphabet.size())))];
        maps.push_back(text);
    }
    // One line only, and few lines of a wide map: rows beyond the file.
    maps.push_back("001002003");
    maps.push_back(lines({std::string(300, '1'), "002"}, "\r\n"));
    return maps;
}

TEST(WorldMapFile, BandedParseReadsAsTheLiteralSteps) {
    // One game for all, so that each load also reuses memory the last one
    // left full of other values.
    MapGame m;
    const std::vector<std::string> maps = generated_maps();
    for (size_t n = 0; n < maps.size(); ++n) {
        const test::ReferenceMap ref = test::reference_map(maps[n]);
        for (int32_t bands : {1, 2, 3, 7}) {
            const std::string what = "map " + std::to_string(n) + ", " + std::to_string(bands) + " bands";
            const MapGrid before = m.game.map_grid;
            ASSERT_EQ(read_map_text(m.game, maps[n], bands), ref.loaded ? 1 : 0) << what;
            if (!ref.loaded) {
                EXPECT_TRUE(same_cells(m.game.map_grid, before)) << what;
                continue;
            }
            expect_grid_as_read(m.game.map_grid, ref, what);
        }
    }
}

TEST(WorldMapFile, BigMapFilesLoadAsTheLiteralSteps) {
    // Files of several megabytes take the loader's own choice of bands and
    // the big-block read, with any number of worker threads; the second has
    // lines of another length half-way.
    std::string regular, uneven;
    for (int32_t y = 0; y < 1200; ++y) {
        std::string row;
        for (int32_t x = 0; x < 1200; ++x) row += (x * 7 + y) % 5 == 0 ? "002" : (x + y) % 11 == 0 ? "999" : "000";
        regular += row + "\r\n";
        if (y == 600) row += "001001";
        if (y == 900) row.resize(1500);
        uneven += row + (y % 3 == 0 ? "\n" : "\r\n");
    }
    MapGame m;
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        for (const std::string* text : {&regular, &uneven, &regular}) {
            ASSERT_EQ(m.load(*text), 1);
            expect_grid_as_read(m.game.map_grid, test::reference_map(*text), "big map, " + std::to_string(threads) + " threads");
        }
    }
    // A grid made again on that memory is all zero.
    m.game.map_grid.reset(1200, 1200);
    for (MapLayer l : {layer_tile, layer_path_mark, layer_blocked})
        for (int32_t v : m.game.map_grid.layer(l)) ASSERT_EQ(v, 0);
}

TEST(WorldMapFile, UnreadableMapsLeaveThePreviousMap) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"first line of two characters", true, "00\r\n000000\r\n"},
        {"first line of one character", true, "0\n000"},
    };
    for (const Case& c : cases) {
        MapGame m;
        m.game.tiles.tile_types[1].minimap_colour = 0x0000FF;
        ASSERT_EQ(m.load(lines({"001000", "000000"}, "\r\n")), 1);
        const MapGrid before = m.game.map_grid;
        const MapExtent extent = m.game.extent;
        const std::vector<uint32_t> picture = m.h.platform.sprite(minimap_image)->pixels;

        if (c.present)
            m.folder.write("Maps/TestMap.map", c.bytes);
        else
            std::filesystem::remove(m.folder.path() / "Maps/TestMap.map");
        EXPECT_EQ(load_map(m.game, "Maps\\TestMap.map"), 0) << c.what;
        EXPECT_EQ(m.game.map_grid.width, 2) << c.what;
        EXPECT_EQ(m.game.map_grid.height, 2) << c.what;
        EXPECT_EQ(m.game.map_grid.generation(), before.generation()) << c.what;
        EXPECT_TRUE(same_cells(m.game.map_grid, before)) << c.what;
        EXPECT_EQ(m.game.extent.map_pixel_half_width, extent.map_pixel_half_width) << c.what;
        EXPECT_EQ(m.game.extent.minimap_cell_width, extent.minimap_cell_width) << c.what;
        EXPECT_EQ(m.h.platform.sprite(minimap_image)->pixels, picture) << c.what;
    }
}

TEST(WorldMapFile, AMapBeyondTheCellLimitIsRefused) {
    struct Case {
        int32_t columns;
        int64_t rows;
    };
    // One row more than max_map_cells allows, wide and narrow; the files are
    // sparse, so only their length is real.
    const Case cases[] = {{4096, 4097}, {1, max_map_cells + 1}};
    for (const Case& c : cases) {
        MapGame m;
        m.folder.write("Maps/Big.map", std::string(3 * static_cast<size_t>(c.columns), '0') + "\r\n");
        std::filesystem::resize_file(m.folder.path() / "Maps/Big.map",
                                     static_cast<uintmax_t>(3 * c.columns) * static_cast<uintmax_t>(c.rows));
        EXPECT_EQ(load_map(m.game, "Maps\\Big.map"), 0) << c.columns;
        EXPECT_EQ(m.game.map_grid.width, 0) << c.columns;
        EXPECT_EQ(m.game.map_grid.cell_count(), 4u) << c.columns;
    }
}

TEST(WorldMapFile, ExtentAndMinimapOfA100By100Map) {
    MapGame m;
    m.game.tiles.tile_types[0].minimap_colour = 0x00C000;
    m.game.tiles.tile_types[1].minimap_colour = 0x0000FF;
    std::vector<std::string> rows(100, std::string(300, '0'));
    rows[0].replace(0, 3, "001");  // tile (1, 1) is a house
    ASSERT_EQ(m.load(lines(rows, "\r\n")), 1);
    ASSERT_EQ(m.game.map_grid.height, 100);

    EXPECT_EQ(m.game.extent.map_pixel_half_width, 3200);
    EXPECT_EQ(m.game.extent.map_pixel_height, 3200);
    EXPECT_FLOAT_EQ(m.game.extent.minimap_cell_width, 1.6944f);
    EXPECT_FLOAT_EQ(m.game.extent.minimap_cell_height, 1.07952f);

    // Boxes of 2 x 1 pixels with top-left corners from x = 1 to 169 and y = 1 to 108.
    int32_t min_x = 173, max_x = -1, min_y = 111, max_y = -1;
    for (int32_t y = 0; y < 111; ++y)
        for (int32_t x = 0; x < 173; ++x) {
            const int32_t p = m.minimap_pixel(x, y);
            if (p == 0) continue;
            ASSERT_TRUE(p == 0x00C000 || p == 0x0000FF) << x << "," << y;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    EXPECT_EQ(min_x, 1);
    EXPECT_EQ(max_x, 170);
    EXPECT_EQ(min_y, 1);
    EXPECT_EQ(max_y, 108);
    // Tile (1, 1) sits at the top centre, (85, 1), and no later box covers it.
    EXPECT_EQ(m.minimap_pixel(85, 1), 0x0000FF);
    EXPECT_EQ(m.minimap_pixel(86, 1), 0x0000FF);
    EXPECT_EQ(m.minimap_pixel(87, 1), 0);
    EXPECT_EQ(m.minimap_pixel(84, 1), 0);
}

TEST(WorldMapFile, BlocksOfTilesShowTheirAverageColour) {
    MapGame m;
    set_tile_geometry(m.game.tiles, 64, 64);  // aspect 1: 824 columns give a step of 824 / 206 = 4
    m.game.tiles.tile_types[1].minimap_colour = 0x201008;
    std::string row;
    for (int x = 1; x <= 824; ++x) row += x % 2 ? "001" : "000";  // house, grass, house, ...
    ASSERT_EQ(m.load(lines(std::vector<std::string>(10, row), "\r\n")), 1);
    ASSERT_EQ(m.game.map_grid.height, 10);

    int32_t averaged = 0;
    for (int32_t y = 0; y < 111; ++y)
        for (int32_t x = 0; x < 173; ++x) {
            const int32_t p = m.minimap_pixel(x, y);
            // Two houses and two grass tiles a block; the last block is grass alone.
            ASSERT_TRUE(p == 0 || p == 0x100804) << std::hex << p << " at " << std::dec << x << "," << y;
            averaged += p != 0;
        }
    EXPECT_GT(averaged, 0);
}

// Maps whose cells round to no pixel on the minimap: each pixel shows a cell
// under it, so the picture fills the diamond the cell sizes give. The map's
// top quarter (x and y up to half the size) is houses, so the top corner is
// red and the bottom corner green.
TEST(WorldMapFile, CellsFinerThanAPixelArePaintedPixelByPixel) {
    for (int32_t side : {216, 500, 2000}) {
        SCOPED_TRACE(side);
        MapGame m;
        m.game.tiles.tile_types[0].minimap_colour = 0x00C000;
        m.game.tiles.tile_types[1].minimap_colour = 0x0000FF;
        m.game.map_grid.reset(side, side);
        for (int32_t y = 1; y <= side / 2; ++y)
            for (int32_t x = 1; x <= side / 2; ++x) m.game.map_grid.set_tile(x, y, 1);
        derive_map_extent(m.game);
        build_minimap_image(m.game);
        const float cw = m.game.extent.minimap_cell_width, ch = m.game.extent.minimap_cell_height;
        ASSERT_TRUE(minimap_cells_below_pixel(m.game.extent)) << cw << " x " << ch;

        // The diamond's corners as the unrounded boxes place them.
        const float left = (static_cast<float>(1 - side) * 0.5f - 0.5f) * cw + 86.0f;
        const float right = (static_cast<float>(side - 1) * 0.5f + 0.5f) * cw + 86.0f;
        const float bottom = static_cast<float>(side) * ch + ch;
        int32_t min_x = 173, max_x = -1, min_y = 111, max_y = -1, red = 0, green = 0;
        for (int32_t y = 0; y < 111; ++y)
            for (int32_t x = 0; x < 173; ++x) {
                const int32_t p = m.minimap_pixel(x, y);
                if (p == 0) continue;
                ASSERT_TRUE(p == 0x00C000 || p == 0x0000FF) << x << "," << y;
                (p == 0x0000FF ? red : green) += 1;
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
        EXPECT_NEAR(min_x, left, 1.0f);
        EXPECT_NEAR(max_x + 1, right, 1.0f);
        EXPECT_LE(min_y, 1);
        EXPECT_NEAR(max_y + 1, bottom, 1.0f);
        // A quarter of the diamond is red, the rest green.
        EXPECT_NEAR(static_cast<double>(red) / (red + green), 0.25, 0.05);
        int32_t top_x = 0;
        for (int32_t x = 0; x < 173; ++x)
            if (m.minimap_pixel(x, min_y) != 0) top_x = x;
        EXPECT_EQ(m.minimap_pixel(top_x, min_y), 0x0000FF);
        EXPECT_EQ(m.minimap_pixel(static_cast<int32_t>(86.0f), max_y), 0x00C000);
    }
}

TEST(WorldMapFile, TilesWithoutColourLeaveTheMinimapBlack) {
    MapGame m;
    std::vector<std::string> rows(20, std::string(60, '0'));
    rows[3].replace(0, 9, "001002003");
    ASSERT_EQ(m.load(lines(rows, "\r\n")), 1);
    for (uint32_t p : m.h.platform.sprite(minimap_image)->pixels) ASSERT_EQ(p, 0u);
}

}  // namespace
}  // namespace kw
