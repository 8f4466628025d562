// The object kinds of the default pack and the bytes of their definition file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kwpack {

struct Option {
    int32_t kind;
    int32_t seconds;
};

struct KindSpec {
    std::string name;    // Windows-1252 text
    std::string folder;  // below the objects folder, without the trailing backslash; Windows-1252 text
    int32_t flags;       // 1 = Wait set, 8 = Walk set
    int32_t speed;       // pixels per second; 0 for a building
    int32_t colour;      // minimap mark, 0x00BBGGRR
    std::vector<Option> options;
    int32_t walk_frames, wait_frames;
    int32_t walk_ms, wait_ms;
};

inline std::vector<KindSpec> pack_kinds() {
    return {
        {"Bauarbeiter", "Bauarbeiter", 9, 90, 0x0000E8FF, {{2, 5}, {3, 3}}, 8, 4, 80, 300},
        // "Läufer" with the Windows-1252 a-umlaut, in its name and its folder line; on
        // the disk the folder is named in UTF-8.
        {"L\xE4ufer", "L\xE4ufer", 9, 140, 0x000080FF, {}, 8, 4, 60, 250},
        {"Werkstatt", "Werkstatt", 1, 0, 0x00FFB020, {{0, 4}, {1, 3}}, 0, 1, 0, 1000},
        {"Wohnhaus", "Wohnhaus", 1, 0, 0x00F0F0F0, {}, 0, 1, 0, 1000},
    };
}

inline void put_le32(std::string& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Data.dat: the kind count, then per kind its name and folder lines (CR LF), flags, speed,
// colour and the option items. A kind that builds something ends its list with -1; one that
// builds nothing has no items at all.
inline std::string kinds_file(const std::vector<KindSpec>& kinds) {
    std::string out;
    put_le32(out, static_cast<int32_t>(kinds.size()));
    for (const KindSpec& k : kinds) {
        out += k.name + "\r\n";
        out += k.folder + "\\\r\n";
        put_le32(out, k.flags);
        put_le32(out, k.speed);
        put_le32(out, k.colour);
        if (k.options.empty()) {
            put_le32(out, 0);
            continue;
        }
        put_le32(out, static_cast<int32_t>(k.options.size()) + 1);
        for (const Option& o : k.options) {
            put_le32(out, o.kind);
            put_le32(out, o.seconds);
        }
        put_le32(out, -1);
    }
    return out;
}

}  // namespace kwpack
