// Object kinds, their animations and build options ("Objekte\Data.dat").
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace kw {

class Platform;

struct AnimEntry {
    int32_t first_sprite = 0;
    int32_t time_per_frame = 0;
    int32_t last_frame = 0;
};

inline constexpr int32_t flag_wait_set = 1;
inline constexpr int32_t flag_walk_set = 8;
inline constexpr int32_t no_kind = -1;  // end marker of an option run; no chosen kind

struct ObjectType {
    std::string name;    // Windows-1252
    int32_t width = 0;
    int32_t height = 0;
    std::string folder;  // "Objekte\" + folder line, ends with a backslash
    int32_t minimap_colour = 0;
    int32_t thumb_sprite = 0;
    float speed = 0.0f;  // pixels per millisecond; 0: a building
    int32_t build_options = 0;  // index of the first entry of its run in build_option_list
    int32_t flags = 0;
    std::array<AnimEntry, 40> anims{};
};

struct BuildOption {
    int32_t kind = no_kind;  // kind index, or the end marker -1
    int32_t build_time = 0;  // seconds
};

// Bounds that keep a hostile kinds file from costing more memory than a
// pack could ever need: the file's size and the sprite slots its kinds hand
// out. Beyond them the file is refused.
inline constexpr size_t max_kinds_file_bytes = size_t{16} << 20;
inline constexpr int64_t max_sprite_slots = int64_t{1} << 18;

struct KindList {
    std::deque<ObjectType> object_kinds;        // records never move
    std::deque<BuildOption> build_option_list;  // one run per kind, each ended by -1
    int32_t next_sprite_slot = 12;
};

// The kind with that index, or nothing for the marker -1 or an index that
// names no kind.
const ObjectType* kind_at(const KindList& kinds, int32_t index);

// Reads the kinds file; ends the program with the file message when it cannot
// be read or is not a kinds file.
void load_object_kinds(Platform& platform, KindList& kinds);

}  // namespace kw
