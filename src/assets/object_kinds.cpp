// Reading "Objekte\Data.dat": the kinds with their sprite slots, then their
// build options.
//
// The file is read into memory once and gone over twice. The first pass
// creates the kinds and hands out the sprite slots of their pictures (counted
// from the frame folders, not loaded yet); the second pass, from the start of
// the same bytes again, builds the option runs, so an option may name any
// kind of the file, also a later one.
#include "assets/object_kinds.h"

#include <algorithm>
#include <string>

#include "base/config.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "platform/fatal_error.h"

namespace kw {

namespace {

struct KindsLoad {
    Platform& platform;
    KindList& kinds;
};

// Milliseconds per frame of a set whose timing file is missing.
constexpr int32_t default_time_per_frame = 100;
constexpr int32_t option_end = -1;

[[noreturn]] void refuse_kinds_file(KindsLoad& load) {
    fatal_error(load.platform, msg::no_kinds_file(std::string(objects_folder) + "Data.dat"), MessageIcon::warning);
}

int32_t read_set_timing(KindsLoad& load, const ObjectType& kind, const AnimSet& set) {
    // Only the first value counts; the rest of the file is never read.
    auto timing = load.platform.files().read_file_start(kind.folder + set.folder + "TimePerFrame.dat", 4);
    if (!timing) return default_time_per_frame;
    return FileReader(std::move(*timing)).read_int32();
}

// Numbers the frames of one direction from next_sprite_slot on.
void number_direction(KindsLoad& load, ObjectType& kind, const AnimSet& set, int32_t d, int32_t time_per_frame) {
    const auto frames = load.platform.list_directory(direction_folder(kind, set, d), "*.bmp");
    const int32_t n = static_cast<int32_t>(std::min<size_t>(frames.size(), INT32_MAX));
    AnimEntry& e = kind.anims[static_cast<size_t>(set.anim(d))];
    e.first_sprite = load.kinds.next_sprite_slot;
    e.time_per_frame = time_per_frame;
    e.last_frame = n - 1;
    if (int64_t{load.kinds.next_sprite_slot} + n > max_sprite_slots) refuse_kinds_file(load);
    load.kinds.next_sprite_slot += n;
}

// A count no file of `length` bytes could hold: a hostile header, not a file
// that merely ends early.
bool beyond_file(int32_t count, int64_t length) { return static_cast<int64_t>(count) > length; }

// Every kind entry but the last takes at least two line ends and four
// integers; more kinds than that would be kinds made of nothing.
constexpr int64_t smallest_kind_entry = 2 + 4 * 4;
bool too_many_kinds(int32_t n, int64_t length) { return int64_t{n} > 1 + (length - 4) / smallest_kind_entry; }

// First pass over the M option items of one kind: only checks them, since the
// kinds they name may not exist yet.
void skip_options(KindsLoad& load, FileReader& file, int64_t length) {
    const int32_t m = file.read_int32();
    if (beyond_file(m, length)) refuse_kinds_file(load);
    for (int32_t item = 0; item < m; ++item) {
        const int32_t index = file.read_int32();
        if (index < option_end) refuse_kinds_file(load);
        if (index == option_end) {
            // An end marker may only close the list; an earlier one would
            // leave the rest of the file out of step.
            if (item != m - 1) refuse_kinds_file(load);
            break;
        }
        file.read_int32();  // build time
    }
}

void read_kind(KindsLoad& load, FileReader& file, int64_t length) {
    KindList& kinds = load.kinds;
    kinds.object_kinds.emplace_back();
    ObjectType& kind = kinds.object_kinds.back();
    kind.name = file.read_line();
    kind.folder = objects_folder + file.read_line();
    kind.flags = file.read_int32();
    kind.speed = static_cast<float>(file.read_int32()) / 1000.0f;
    kind.minimap_colour = file.read_int32();

    kind.thumb_sprite = kinds.next_sprite_slot;
    if (int64_t{kinds.next_sprite_slot} + 1 > max_sprite_slots) refuse_kinds_file(load);
    kinds.next_sprite_slot += 1;

    for_each_anim_set(kind, [&](const AnimSet& set) {
        const int32_t t = read_set_timing(load, kind, set);
        for (int32_t d = 1; d <= set.directions; ++d) number_direction(load, kind, set, d, t);
    });
    skip_options(load, file, length);
}

void read_options(KindsLoad& load, FileReader& file, ObjectType& kind) {
    KindList& kinds = load.kinds;
    file.read_line();
    file.read_line();
    for (int i = 0; i < 3; ++i) file.read_int32();  // flags, speed, colour
    const int32_t m = file.read_int32();
    const int32_t last_kind = static_cast<int32_t>(kinds.object_kinds.size()) - 1;

    kinds.build_option_list.emplace_back();
    kind.build_options = static_cast<int32_t>(kinds.build_option_list.size()) - 1;
    for (int32_t item = 0; item < m; ++item) {
        const int32_t index = file.read_int32();
        if (index == option_end) break;
        BuildOption& option = kinds.build_option_list.back();
        option.kind = std::min(index, last_kind);
        option.build_time = file.read_int32();
        kinds.build_option_list.emplace_back();
    }
    kinds.build_option_list.back() = BuildOption{option_end, 0};
}

}  // namespace

void load_object_kinds(Platform& platform, KindList& kinds) {
    KindsLoad load{platform, kinds};
    auto file = load.platform.open_file_read(std::string(objects_folder) + "Data.dat", max_kinds_file_bytes);
    if (!file) refuse_kinds_file(load);
    const int64_t length = file->file_length();

    // Start-up creates its first objects from kind 0, so a file without kinds
    // cannot run.
    const int32_t n = file->read_int32();
    if (n <= 0 || too_many_kinds(n, length)) refuse_kinds_file(load);
    load.kinds.object_kinds.clear();
    load.kinds.build_option_list.clear();
    for (int32_t i = 0; i < n; ++i) read_kind(load, *file, length);

    file->seek_file(0);
    file->read_int32();
    for (ObjectType& kind : load.kinds.object_kinds) read_options(load, *file, kind);
}

std::string direction_folder(const ObjectType& kind, const AnimSet& set, int32_t d) {
    return kind.folder + set.folder + "D" + std::to_string(d) + "\\";
}

const ObjectType* kind_at(const KindList& kinds, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= kinds.object_kinds.size()) return nullptr;
    return &kinds.object_kinds[static_cast<size_t>(index)];
}

}  // namespace kw
