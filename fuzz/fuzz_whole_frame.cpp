// The whole program on a random small pack: start-up, then frames driven by a
// random input script and clock on the headless backend. Every run either
// ends start-up with exactly one box, or runs its frames (ending, if Escape
// comes, through the normal end of the program); it never crashes, hangs or
// runs out of memory.
//
// Input layout (little-endian; a field cut short by the end reads as zeros):
//   u16 n, n bytes   kinds file "Objekte\Data.dat"
//   u16 n, n bytes   map "Maps\TestMap.map"
//   u8 role          which picture the next bytes replace (see picture_roles)
//   u16 n, n bytes   that picture
//   u32, u32         the Walk and Wait timing files of the kind folder "Bau\"
//   then per frame, 8 bytes: u16 mouse x, u16 mouse y, u8 buttons (bit 0
//   left, bit 1 right), u8 key (1 Escape, anything else none), u16 ms since
//   the previous frame. At most max_frames frames.
#include <cstdint>
#include <string>

#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"
#include "support/bmp_builder.h"

namespace {

constexpr int max_frames = 24;

const char* const picture_roles[] = {
    "Tiles/Gras.bmp",       "Tiles/Haus.bmp",         "Tiles/Baum.bmp",       "Tiles/Hochhaus.bmp",
    "Sprites/Cursor.bmp",   "Sprites/NewZiel.bmp",    "Objekte/Bau/thumb.bmp", "Objekte/Bau/Walk/D1/01.bmp",
    "Objekte/Bau/Wait/D1/01.bmp", "Objekte/Haus/Wait/D1/01.bmp",
};
constexpr size_t role_count = sizeof picture_roles / sizeof picture_roles[0];

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i, ++at)
            if (at < size) v |= static_cast<uint32_t>(data[at]) << (8 * i);
        return v;
    }
    std::string block() {
        const size_t n = take(2);
        const size_t from = std::min(at, size);
        const size_t len = std::min(n, size - from);
        at = from + len;
        return std::string(reinterpret_cast<const char*>(data + from), len);
    }
};

std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The valid pictures every run starts from; one of them may be replaced.
std::string good_picture(size_t role) {
    using kw::test::bmp24_solid;
    switch (role) {
        case 0: return bmp24_solid(64, 32, 0x00A000);
        case 1: return bmp24_solid(64, 64, 0x0000C0);
        case 2: return bmp24_solid(64, 80, 0x008000);
        case 3: return bmp24_solid(64, 128, 0x808080);
        case 4: return bmp24_solid(8, 8, 0xFFFFFF);
        case 5: return bmp24_solid(16, 8, 0x0000FF);
        case 6: return bmp24_solid(8, 8, 0x404040);
        default: return bmp24_solid(12, 20, 0x2080FF);
    }
}

void write(const std::string& relative, const std::string& bytes) {
    kw::fuzz::write_file(relative, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void write_base_pack() {
    for (const char* b : {"Button_Load", "Button_Save", "Button_Neu", "Button_Generate"})
        write(std::string("GUI/") + b + ".bmp", kw::test::bmp24_solid(4, 4, 0x808080));
    for (int d = 2; d <= 4; ++d)
        for (const char* set : {"Walk", "Wait"})
            write(std::string("Objekte/Bau/") + set + "/D" + std::to_string(d) + "/01.bmp", good_picture(7));
    write("Objekte/Haus/thumb.bmp", good_picture(6));
    write("Tiles/Gras.dat", le32(0x00369248));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool base_written = (write_base_pack(), true);
    (void)base_written;
    Input in{data, size};
    write("Objekte/Data.dat", in.block());
    write("Maps/TestMap.map", in.block());
    const size_t role = in.take(1) % role_count;
    const std::string picture = in.block();
    for (size_t r = 0; r < role_count; ++r) write(picture_roles[r], r == role ? picture : good_picture(r));
    write("Objekte/Bau/Walk/TimePerFrame.dat", le32(in.take(4)));
    write("Objekte/Bau/Wait/TimePerFrame.dat", le32(in.take(4)));

    kw::HeadlessBackend backend;
    kw::Platform platform(backend, kw::fuzz::scratch_root().string());
    kw::Game game(platform);
    try {
        kw::start_up(game);
    } catch (const kw::ProgramEnded&) {
        if (backend.messages.size() != 1) __builtin_trap();
        return 0;
    }
    if (!backend.messages.empty()) __builtin_trap();
    try {
        for (int frame = 0; frame < max_frames && in.at < in.size; ++frame) {
            backend.mouse.x = static_cast<int32_t>(in.take(2) % 1400);
            backend.mouse.y = static_cast<int32_t>(in.take(2) % 1100);
            const uint32_t buttons = in.take(1);
            backend.mouse.left = buttons & 1;
            backend.mouse.right = buttons & 2;
            const uint32_t key = in.take(1);
            backend.keys = kw::KeyboardSnapshot{};
            backend.keys.down[1] = key == 1;  // Escape; Enter is left out: a screenshot a frame is slow
            backend.clock += in.take(2);
            kw::run_frame(game);
        }
    } catch (const kw::ProgramEnded& end) {
        // Escape ends normally; the one fatal error of the loop shows its box.
        if (end.status != 0 && backend.messages.size() != 1) __builtin_trap();
    }
    return 0;
}
