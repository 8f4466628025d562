// The kinds file reader on arbitrary bytes: it reads the file or refuses it
// with its message, and never crashes, hangs or runs out of memory.
#include "frame/game.h"
#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::fuzz::write_file("Objekte/Data.dat", data, size);
    kw::HeadlessBackend backend;
    kw::Platform platform(backend, kw::fuzz::scratch_root().string());
    kw::Game game(platform);
    try {
        kw::load_object_kinds(game.platform, game.kinds);
    } catch (const kw::ProgramEnded&) {
        if (backend.messages.size() != 1) __builtin_trap();
    }
    return 0;
}
