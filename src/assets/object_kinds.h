// Object kinds, their animations and build options ("Objekte\Data.dat").
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace kw {

class Platform;
class ProblemSink;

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

// A kind without speed is a building: it never walks and stands on the
// bottom corner of its tile.
inline bool is_building(const ObjectType& kind) { return kind.speed == 0.0f; }

// Directions 1..4 (column - 1, row + 1, row - 1, column + 1). Each has a
// wait animation, numbered like the direction, and a walk animation 7 + d.
inline constexpr int32_t direction_count = 4;
constexpr bool is_direction(int32_t d) { return d >= 1 && d <= direction_count; }
constexpr int32_t wait_anim(int32_t d) { return d; }
constexpr int32_t walk_anim(int32_t d) { return 7 + d; }
constexpr bool is_walk_anim(int32_t anim) { return anim >= walk_anim(1) && anim <= walk_anim(direction_count); }
// The kind's picture: the first frame of its wait animation facing D1, which
// also gives the kind its size.
inline constexpr int32_t standing_anim = wait_anim(1);

// One animation set of a kind: the frames of each direction lie in
// <kind folder><set folder>D<d>\.
struct AnimSet {
    const char* folder;  // "Walk\" or "Wait\"
    bool walking;
    int32_t directions;  // a building only ever stands facing D1
    int32_t anim(int32_t d) const { return walking ? walk_anim(d) : wait_anim(d); }
};

// Visits the kind's animation sets in the order their frames are numbered:
// the walk set, then the wait set, each when the kind's flags name it.
template <class Visit>
void for_each_anim_set(const ObjectType& kind, Visit&& visit) {
    if (kind.flags & flag_walk_set) visit(AnimSet{"Walk\\", true, direction_count});
    if (kind.flags & flag_wait_set) visit(AnimSet{"Wait\\", false, is_building(kind) ? 1 : direction_count});
}
std::string direction_folder(const ObjectType& kind, const AnimSet& set, int32_t d);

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
// The same, telling every problem to the sink: false when the file is
// refused (the kinds read before the fault stay in the list, without their
// build options).
bool load_object_kinds(Platform& platform, KindList& kinds, ProblemSink& problems);

}  // namespace kw
