// The save reader on arbitrary bytes, loaded into a small game of two kinds
// on a 12 x 12 map. Where the bytes start like a save, the digest at the end
// is made right first, so that the checks behind it are reached too. A save
// that loads saves again to the same bytes, and the game then runs frames;
// nothing crashes, hangs or runs out of memory.
#include <cstring>
#include <string>

#include "frame/frame_loop.h"
#include "frame/save_game.h"
#include "base/hash.h"
#include "support/small_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::test::SmallWorld world(12);
    kw::Game& game = world.game;
    world.open_screen();
    kw::ObjectType unit = kw::test::test_kind("Einheit", 0.1f, 10, 20);
    unit.anims[1].last_frame = 3;
    unit.build_options = 0;
    world.add_kind(unit);
    world.add_kind(kw::test::test_kind("Haus", 0.0f, 64, 40));
    game.kinds.build_option_list = {{1, 2}, {kw::no_kind, 0}};
    world.place(0, 2, 3);
    game.commands.selected_object = &game.objects.store[0].object;
    world.backend.clock = 1000;

    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 32 && bytes.compare(0, 7, "KWSPIEL") == 0) {
        const uint64_t digest = kw::hash64(bytes.data(), bytes.size() - 8);
        std::memcpy(bytes.data() + bytes.size() - 8, &digest, 8);
    }
    std::string reason;
    if (!kw::load_game_bytes(game, bytes, reason)) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    const std::string again = kw::save_game_bytes(game);
    if (!kw::load_game_bytes(game, again, reason) || kw::save_game_bytes(game) != again) __builtin_trap();
    for (int frame = 0; frame < 3; ++frame) {
        world.backend.mouse = {frame * 300, 400, frame == 1, frame == 2};
        world.backend.clock += 700;
        kw::run_frame(game);
    }
    return 0;
}
