// Writes the engine's default data pack into a program folder: tile pictures with their
// minimap colours, cursor, target marker, interface buttons, the start map and the object
// kinds with their animation frames.
//
//   make_data_pack [--reset] [--map-seed N] OUTDIR
//
// Everything is drawn here from code with a fixed seed, so every run writes the same bytes.
// A file its user changed since the last run is kept (and named on the output) unless
// --reset is given; --map-seed N makes the start map the one the editor's Generieren makes
// from seed N.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data_pack/default_pack.h"
#include "data_pack/pack_writer.h"
#include "mapgen/map_generator.h"
#include "platform/text_encoding.h"

using namespace kwpack;

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_data_pack [--reset] [--map-seed N] OUTDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PackMode mode = PackMode::keep_changed;
    bool seeded = false;
    uint64_t seed = 0;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reset") {
            mode = PackMode::reset;
        } else if (arg == "--map-seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0') return usage();
            seeded = true;
        } else if (root.empty() && !arg.empty() && arg[0] != '-') {
            root = arg;
        } else {
            return usage();
        }
    }
    if (root.empty()) return usage();

    const kw::GeneratedMap start_map = seeded ? kw::generate_map(100, 100, seed) : kw::default_start_map();
    const PackReport report = write_pack(root, default_pack_files(start_map), mode);
    for (const std::string& path : report.kept)
        std::printf("make_data_pack: kept %s: changed since the build wrote it (make reset-pack writes the default)\n",
                    path.c_str());
    for (const std::string& path : report.left)
        std::printf("make_data_pack: left %s: no longer part of the default pack, but changed since the build wrote it\n",
                    path.c_str());
    for (const std::string& failure : report.failures)
        std::fprintf(stderr, "make_data_pack: cannot write %s\n", kw::cp1252_to_utf8(failure).c_str());
    if (mode == PackMode::reset || !report.written.empty())
        std::printf("make_data_pack: %zu files written, %zu removed in %s\n", report.written.size(), report.removed.size(),
                    root.c_str());
    return report.failures.empty() ? 0 : 1;
}
