// The map reader on arbitrary bytes, with a 64 x 32 grass geometry.
#include "base/config.h"
#include "frame/game.h"
#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"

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
        if (m.cell_count() != static_cast<size_t>(m.width + 1) * static_cast<size_t>(m.height + 1))
            __builtin_trap();
    }
    return 0;
}
