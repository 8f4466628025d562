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
#include "platform/data_problems.h"

namespace kw {

namespace {

const std::string kinds_path = std::string(objects_folder) + "Data.dat";

// Milliseconds per frame of a set whose timing file is missing.
constexpr int32_t default_time_per_frame = 100;
constexpr int32_t option_end = -1;

// Where in the file a value stands, put into words only when a problem is
// told (a hostile file may hold millions of items).
struct Place {
    int32_t kind = -1;                  // -1: the file's head
    const std::string* name = nullptr;  // the kind's name, once read
    const char* field = nullptr;        // a field, or nullptr for an option item
    int32_t item = -1;                  // option item, 0-based
    bool build_time = false;

    Place at(const char* f) const { return Place{kind, name, f}; }
    Place item_at(int32_t i, bool time = false) const { return Place{kind, name, nullptr, i, time}; }
    std::string text() const {
        if (kind < 0) return field ? std::string("field ") + field : std::string();
        std::string t = "kind " + std::to_string(kind) + (name ? " (" + *name + ")" : std::string());
        if (field) return t + ", field " + field;
        if (item >= 0) t += ", option item " + std::to_string(item + 1) + (build_time ? ", build time" : "");
        return t;
    }
};

struct KindsLoad {
    Platform& platform;
    KindList& kinds;
    ProblemSink& problems;
    FileReader* file = nullptr;
    bool told_early_end = false;
    // A fault that leaves the file in step: the file is refused, but the
    // rest of it is still read for its other problems.
    bool refused = false;

    // The file is refused: start-up ends with the file message.
    bool refuse(const Place& place, const std::string& reason) {
        problems.report({kinds_path, place.text(), reason, msg::no_kinds_file(kinds_path), MessageIcon::warning, false});
        return false;
    }
    // Start-up goes on, but the data does not say what it seems to.
    void note(const std::string& file_name, const Place& place, const std::string& reason) {
        problems.report({file_name, place.text(), reason, "", MessageIcon::none, false});
    }
    // A field that starts where the file has too few bytes left reads as 0
    // or empty; the first one is told once.
    void check_room(const Place& place, size_t needed) {
        if (told_early_end || file->position() + needed <= static_cast<size_t>(file->file_length())) return;
        told_early_end = true;
        note(kinds_path, place, "the file ends here: this value and every later one read as 0 or empty");
    }
    int32_t read_int32(const Place& place) {
        check_room(place, 4);
        return file->read_int32();
    }
    std::string read_line(const Place& place) {
        check_room(place, 1);
        return file->read_line();
    }
};

int32_t read_set_timing(KindsLoad& load, const ObjectType& kind, const AnimSet& set) {
    // Only the first value counts; the rest of the file is never read.
    auto timing = load.platform.files().read_file_start(kind.folder + set.folder + "TimePerFrame.dat", 4);
    if (!timing) return default_time_per_frame;
    return FileReader(std::move(*timing)).read_int32();
}

// Numbers the frames of one direction from next_sprite_slot on.
bool number_direction(KindsLoad& load, ObjectType& kind, const AnimSet& set, int32_t d, int32_t time_per_frame) {
    const std::string folder = direction_folder(kind, set, d);
    const auto frames = load.platform.list_directory(folder, "*.bmp");
    const int32_t n = static_cast<int32_t>(std::min<size_t>(frames.size(), INT32_MAX));
    AnimEntry& e = kind.anims[static_cast<size_t>(set.anim(d))];
    e.first_sprite = load.kinds.next_sprite_slot;
    e.time_per_frame = time_per_frame;
    e.last_frame = n - 1;
    if (int64_t{load.kinds.next_sprite_slot} + n > max_sprite_slots)
        return load.refuse(Place{}, folder + " takes the pictures past " + std::to_string(max_sprite_slots) + " in all");
    if (n == 0) load.note(folder, Place{}, "no frames (*.bmp) here: the kind shows no picture in this direction");
    load.kinds.next_sprite_slot += n;
    return true;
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
bool skip_options(KindsLoad& load, const Place& kind, int64_t length) {
    const int32_t m = load.read_int32(kind.at("M"));
    if (beyond_file(m, length))
        return load.refuse(kind.at("M"), std::to_string(m) + " option items, more than the file has bytes");
    for (int32_t item = 0; item < m; ++item) {
        const int32_t index = load.read_int32(kind.item_at(item));
        if (index < option_end)
            load.refused = !load.refuse(kind.item_at(item), "kind index " + std::to_string(index) +
                                                                ": an index is 0 or more, or -1 to end the list");
        if (index == option_end) {
            // An end marker may only close the list; an earlier one would
            // leave the rest of the file out of step.
            if (item != m - 1)
                return load.refuse(kind.item_at(item),
                                   "-1 ends the list only as the last of the " + std::to_string(m) + " items");
            break;
        }
        load.read_int32(kind.item_at(item, true));
    }
    return true;
}

bool read_kind(KindsLoad& load, int32_t i, int64_t length) {
    KindList& kinds = load.kinds;
    kinds.object_kinds.emplace_back();
    ObjectType& kind = kinds.object_kinds.back();
    kind.name = load.read_line(Place{i, nullptr, "name"});
    const Place place{i, &kind.name};
    kind.folder = objects_folder + load.read_line(place.at("folder"));
    kind.flags = load.read_int32(place.at("flags"));
    kind.speed = static_cast<float>(load.read_int32(place.at("speed"))) / 1000.0f;
    kind.minimap_colour = load.read_int32(place.at("minimap colour"));
    if (kind.flags & ~(flag_wait_set | flag_walk_set))
        load.note(kinds_path, place.at("flags"),
                  "flags " + std::to_string(kind.flags) + ": only the bits 1 (Wait set) and 8 (Walk set) count");
    if (!(kind.flags & flag_wait_set))
        load.note(kinds_path, place.at("flags"), "no Wait set (bit 1): the kind has no standing picture and no size");

    kind.thumb_sprite = kinds.next_sprite_slot;
    if (int64_t{kinds.next_sprite_slot} + 1 > max_sprite_slots)
        return load.refuse(place, "more than " + std::to_string(max_sprite_slots) + " pictures in all");
    kinds.next_sprite_slot += 1;

    bool numbered = true;
    for_each_anim_set(kind, [&](const AnimSet& set) {
        const int32_t t = read_set_timing(load, kind, set);
        for (int32_t d = 1; d <= set.directions && numbered; ++d) numbered = number_direction(load, kind, set, d, t);
    });
    return numbered && skip_options(load, place, length);
}

void read_options(KindsLoad& load, int32_t i, ObjectType& kind) {
    KindList& kinds = load.kinds;
    FileReader& file = *load.file;
    file.read_line();
    file.read_line();
    for (int f = 0; f < 3; ++f) file.read_int32();  // flags, speed, colour
    const int32_t m = file.read_int32();
    const int32_t last_kind = static_cast<int32_t>(kinds.object_kinds.size()) - 1;

    kinds.build_option_list.emplace_back();
    kind.build_options = static_cast<int32_t>(kinds.build_option_list.size()) - 1;
    for (int32_t item = 0; item < m; ++item) {
        const int32_t index = file.read_int32();
        if (index == option_end) break;
        if (index > last_kind)
            load.note(kinds_path, Place{i, &kind.name}.item_at(item),
                      "kind index " + std::to_string(index) + " is beyond the last kind (" + std::to_string(last_kind) +
                          "): it means the last kind");
        BuildOption& option = kinds.build_option_list.back();
        option.kind = std::min(index, last_kind);
        option.build_time = file.read_int32();
        kinds.build_option_list.emplace_back();
    }
    kinds.build_option_list.back() = BuildOption{option_end, 0};
}

}  // namespace

bool load_object_kinds(Platform& platform, KindList& kinds, ProblemSink& problems) {
    KindsLoad load{platform, kinds, problems};
    load.kinds.object_kinds.clear();
    load.kinds.build_option_list.clear();
    auto file = load.platform.open_file_read(kinds_path, max_kinds_file_bytes);
    if (!file) {
        const bool there = platform.files().resolve(kinds_path).has_value();
        return load.refuse(Place{}, there ? "larger than " + std::to_string(max_kinds_file_bytes >> 20) + " MiB"
                                     : "missing (or not a regular file)");
    }
    load.file = &*file;
    const int64_t length = file->file_length();

    // Start-up creates its first objects from kind 0, so a file without kinds
    // cannot run.
    const Place head{-1, nullptr, "N"};
    const int32_t n = load.read_int32(head);
    if (n <= 0) return load.refuse(head, "kind count " + std::to_string(n) + ": at least one kind is needed");
    if (too_many_kinds(n, length))
        return load.refuse(head, "kind count " + std::to_string(n) + ", more than the file's bytes can hold");
    for (int32_t i = 0; i < n; ++i)
        if (!read_kind(load, i, length)) return false;
    if (load.refused) return false;
    if (!file->at_end())
        load.note(kinds_path, Place{}, std::to_string(length - static_cast<int64_t>(file->position())) +
                                      " bytes after the last kind are never read (is N too small?)");

    file->seek_file(0);
    file->read_int32();
    int32_t i = 0;
    for (ObjectType& kind : load.kinds.object_kinds) read_options(load, i++, kind);
    return true;
}

void load_object_kinds(Platform& platform, KindList& kinds) {
    EndAtFirstProblem end(platform);
    load_object_kinds(platform, kinds, end);
}

std::string direction_folder(const ObjectType& kind, const AnimSet& set, int32_t d) {
    return kind.folder + set.folder + "D" + std::to_string(d) + "\\";
}

const ObjectType* kind_at(const KindList& kinds, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= kinds.object_kinds.size()) return nullptr;
    return &kinds.object_kinds[static_cast<size_t>(index)];
}

}  // namespace kw
