// The map reader on arbitrary bytes, with a 64 x 32 grass geometry, held
// against the literal reading of the same bytes, in one band and in three.
#include <string>

#include "base/config.h"
#include "frame/game.h"
#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"
#include "support/reference_map_file.h"

// Stores the input as a map file, loads it into a newly built game and traps if loader and
// reference disagree on acceptance, size or a cell. An input both refuse ends the run there.
// Otherwise the same bytes are read again from memory, split in three, and must leave the same
// cells.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::fuzz::write_file("Maps/TestMap.map", data, size);
    kw::HeadlessBackend backend;
    kw::Platform platform(backend, kw::fuzz::scratch_root().string());
    kw::Game game(platform);
    game.tiles = kw::make_tile_set();
    kw::set_tile_geometry(game.tiles, 64, 32);
    platform.create_sprite(kw::minimap_view, 173, 111);
    platform.create_sprite(kw::minimap_image, 173, 111);
    game.minimap = {173, 111, 86};
    const int32_t loaded = kw::load_map(game, "Maps\\TestMap.map");
    const kw::MapGrid& m = game.map_grid;
    if (loaded) {
        if (m.width < 1 || m.height < 0) __builtin_trap();
        // Both edges count, so width 1 and height 0 make 2 x 1 = 2 cells.
        if (m.cell_count() != static_cast<size_t>(m.width + 1) * static_cast<size_t>(m.height + 1))
            __builtin_trap();
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const kw::test::ReferenceMap ref = kw::test::reference_map(bytes);
    if (loaded != (ref.loaded ? 1 : 0)) __builtin_trap();
    if (!loaded) return 0;
    if (m.width != ref.width || m.height != ref.height) __builtin_trap();
    const auto tiles = m.layer(kw::layer_tile), blocked = m.layer(kw::layer_blocked);
    for (size_t i = 0; i < ref.tiles.size(); ++i) {
        const int32_t v = ref.tiles[i];
        // Tiles 1 to 3 must be blocked and no others: 3 gives 1, while 0 and 4 give 0.
        if (tiles[i] != v || blocked[i] != (v >= 1 && v <= 3 ? 1 : 0)) __builtin_trap();
    }
    // A real copy, since m refers to the grid that the second read fills.
    const kw::MapGrid one_band = m;
    if (kw::read_map_text(game, bytes, 3) != 1 || !kw::same_cells(game.map_grid, one_band)) __builtin_trap();
    return 0;
}
