/*
 * Checks the tile kinds, the map grid and the loading of tile files. The first three tests work on
 * plain values, while the last two fill a scratch folder with small pictures and load it through a
 * headless game. Both of these make the built-in tile set first and then let the loader fill in
 * sizes, colours and geometry. A kind's position in the list doubles as its sprite slot, and
 * several checks rest on that.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/config.h"
#include "support/bmp_builder.h"
#include "support/test_game.h"
#include "world/tiles.h"

namespace kw {
namespace {

TEST(WorldTiles, BuiltInKindsAndEmptyGrid) {
    const TileSet t = make_tile_set();
    const char* const files[4] = {"Gras.bmp", "Haus.bmp", "Baum.bmp", "Hochhaus.bmp"};
    for (int32_t i = 0; i < 4; ++i) {
        const TileType& k = t.tile_types[static_cast<size_t>(i)];
        // Only kind 0 can be walked on; size and colour stay zero until files are loaded.
        EXPECT_EQ(k.sprite, i);
        EXPECT_EQ(k.file_name, files[i]);
        EXPECT_EQ(k.passable, i == 0 ? 1 : 0);
        EXPECT_EQ(k.width, 0);
        EXPECT_EQ(k.minimap_colour, 0);
    }
    const MapGrid grid;
    EXPECT_EQ(grid.width, 0);
    EXPECT_EQ(grid.height, 0);
    EXPECT_EQ(grid.cell_count(), 4u);  // columns 0..1, rows 0..1
}

TEST(WorldTiles, GridResetMakesAZeroFilledGridAndCountsGenerations) {
    MapGrid grid;
    grid.reset(3, 2);
    // These marks dirty the old grid, so the zero check further down tests clearing and not just
    // fresh memory.
    grid.set_blocked(3, 2, 1);
    grid.set_tile(1, 1, 2);
    // The count is compared with its earlier value, so the test does not depend on where counting
    // starts.
    const uint32_t before = grid.generation();
    grid.reset(4, 5);
    EXPECT_EQ(grid.generation(), before + 1);
    // Index 0 exists beside 1 to the given size, so 4 by 5 is stored as 5 columns and 6 rows, 30
    // cells.
    EXPECT_EQ(grid.cell_count(), 5u * 6u);
    for (MapLayer l : {layer_tile, layer_path_mark, layer_blocked})
        for (int32_t v : grid.layer(l)) ASSERT_EQ(v, 0);
    grid.set_blocked(4, 5, 7);  // the far corner is addressable
    EXPECT_EQ(grid.layer(layer_blocked).back(), 7);
    EXPECT_EQ(grid.blocked(4, 5), 7);
    EXPECT_TRUE(grid.in_map(4, 5));
    // Column 0 has storage but does not count as part of the map; column 5 lies past the width of
    // 4.
    EXPECT_FALSE(grid.in_map(0, 1));
    EXPECT_FALSE(grid.in_map(5, 1));
}

TEST(WorldTiles, GeometryFromTheGrassPicture) {
    // The edge is the length of half a diamond side to side and top to bottom: 32 and 16 give the
    // root of 1280, about 35.777.
    struct Case {
        int32_t w, h, half_w, half_h;
        float aspect, edge;
    };
    const Case cases[] = {
        {64, 32, 32, 16, 0.5f, 35.777088f},
        {65, 33, 32, 16, 33.0f / 65.0f, 35.777088f},  // odd sizes lose their last pixel in the halves
        {64, 64, 32, 32, 1.0f, 45.254834f},
    };
    for (const Case& c : cases) {
        TileSet t;
        set_tile_geometry(t, c.w, c.h);
        EXPECT_EQ(t.tile_width, c.w);
        EXPECT_EQ(t.tile_height, c.h);
        EXPECT_EQ(t.half_tile_width, c.half_w) << c.w;
        EXPECT_EQ(t.half_tile_height, c.half_h) << c.w;
        EXPECT_EQ(t.tile_aspect, c.aspect) << c.w;
        EXPECT_EQ(t.tile_aspect_squared, c.aspect * c.aspect) << c.w;
        // The edge comes from a root, so it may differ in the last bits; the aspect above has to
        // match exactly.
        EXPECT_FLOAT_EQ(t.tile_edge, c.edge) << c.w;
    }
    TileSet t;
    set_tile_geometry(t, 65, 33);
    EXPECT_NEAR(t.tile_aspect, 0.50769f, 1e-5f);
}

// Holds one picture for each kind, all of different sizes, so a mixed-up slot shows. It writes no
// colour files; a test adds those it needs.
struct TileFolder {
    test::ScratchFolder folder;
    TileFolder() {
        folder.write("Tiles/Gras.bmp", test::bmp24_solid(64, 32, 0x00FF00));
        folder.write("Tiles/Haus.bmp", test::bmp24_solid(64, 64, 0x0000FF));  // stands up out of its cell
        folder.write("Tiles/Baum.bmp", test::bmp24_solid(40, 50, 0x008000));
        folder.write("Tiles/Hochhaus.bmp",
                     test::bmp8(64, 96, {0xFF00FF, 0x404040}, [](int32_t x, int32_t) { return uint8_t(x > 10); }));
    }
};

TEST(WorldTiles, LoadsPicturesColoursAndGeometry) {
    TileFolder f;
    // Colour files are little-endian and may be short or long: bytes 12 34 give 0x3412, and of
    // eight bytes only the first four count. The grass has no file and keeps 0. The explicit
    // lengths matter because a zero byte would otherwise end the string.
    f.folder.write("Tiles/Haus.dat", std::string("\x12\x34", 2));
    f.folder.write("Tiles/Baum.dat", std::string("\x00\x80\x00\x00", 4));
    f.folder.write("Tiles/Hochhaus.dat", test::le32(0x00ABCDEF) + test::le32(0x11111111));
    const auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(f.folder.path() / "Tiles"),
                             std::filesystem::directory_iterator{});
    };
    const auto before = entries();

    test::HeadlessGame h(f.folder.path().string());
    h.game.tiles = make_tile_set();
    load_tile_types(h.game.platform, h.game.tiles);
    EXPECT_TRUE(h.backend.messages.empty());

    const auto& k = h.game.tiles.tile_types;
    const int32_t widths[4] = {64, 64, 40, 64}, heights[4] = {32, 64, 50, 96};
    const int32_t colours[4] = {0, 0x00003412, 0x00008000, 0x00ABCDEF};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(k[i].width, widths[i]) << i;
        EXPECT_EQ(k[i].height, heights[i]) << i;
        EXPECT_EQ(k[i].minimap_colour, colours[i]) << i;
        EXPECT_EQ(h.platform.sprite_height(static_cast<SpriteSlot>(i)), heights[i]) << i;
    }
    // Only the grass picture sets the geometry.
    EXPECT_EQ(h.game.tiles.tile_width, 64);
    EXPECT_EQ(h.game.tiles.tile_height, 32);
    EXPECT_EQ(h.game.tiles.tile_aspect, 0.5f);
    EXPECT_FLOAT_EQ(h.game.tiles.tile_edge, 35.777088f);
    EXPECT_EQ(entries(), before);  // nothing written into the tile folder
}

TEST(WorldTiles, AMissingTilePictureEndsTheProgram) {
    TileFolder f;
    std::filesystem::remove(f.folder.path() / "Tiles/Baum.bmp");
    test::HeadlessGame h(f.folder.path().string());
    // The screen is opened first so that the test can see it still open after the failed load.
    h.platform.open_screen(screen_width, screen_height, screen_depth, program_title);
    h.game.tiles = make_tile_set();
    EXPECT_THROW(load_tile_types(h.game.platform, h.game.tiles), ProgramEnded);
    ASSERT_EQ(h.backend.messages.size(), 1u);
    EXPECT_EQ(h.backend.messages[0].title, "Fehler");
    EXPECT_EQ(h.backend.messages[0].text, "Konnte Sprite 'Tiles\\Baum.bmp' nicht laden\rProgramm muss beendet werden !");
    EXPECT_EQ(h.backend.messages[0].icon, MessageIcon::none);
    EXPECT_TRUE(h.backend.screen_open);
    // Slots are filled in order, so the picture loaded before the failure stays in place.
    EXPECT_NE(h.platform.sprite(1), nullptr);
    EXPECT_EQ(h.platform.sprite(3), nullptr);  // the kinds after the failing one are not loaded
}

}  // namespace
}  // namespace kw
