// Loading every picture into the slot the kinds file and the slot plan gave it.
#include "assets/sprites.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "assets/object_kinds.h"
#include "base/config.h"
#include "base/messages.h"
#include "world/tiles.h"
#include "base/numbers.h"
#include "platform/data_problems.h"

namespace kw {

namespace {

struct ImageLoad {
    Platform& platform;
    KindList& kinds;
    const TileSet& tiles;
    ProblemSink& problems;
};

// Frame and thumbnail failures close the display first, so the box is not
// hidden behind a full screen.
void refuse_sprite(ImageLoad& load, const std::string& path, const std::string& shown_path, bool close_display,
                   const std::string& reason) {
    load.problems.report({path, "", reason, msg::no_sprite(shown_path), MessageIcon::none, close_display});
}

// How large a picture may be: one drawn once a frame (cursor, marker) up to
// the screen; one that may stand on every cell (frames, thumbnails) up to the
// cell box of the tile geometry; one never drawn (buttons) up to the general
// picture limits.
enum class SizeLimit { none, screen, cell };

// The largest size allowed; none when any size is (or, for the cell box, when
// the grass tile gave no geometry to measure by).
std::optional<std::pair<int64_t, int64_t>> largest_size(const ImageLoad& load, SizeLimit limit) {
    const TileSet& t = load.tiles;
    switch (limit) {
        case SizeLimit::none: return std::nullopt;
        case SizeLimit::screen: return std::pair<int64_t, int64_t>{screen_width, screen_height};
        case SizeLimit::cell:
            if (t.tile_width == 0) return std::nullopt;
            const CellBox box = cell_box(t.tile_width, t.tile_height);
            return std::pair<int64_t, int64_t>{box.width, box.height};
    }
    return std::nullopt;
}

void load_or_refuse(ImageLoad& load, SpriteSlot slot, const std::string& path, const std::string& shown_path,
                    bool close_display, SizeLimit limit) {
    Platform& p = load.platform;
    if (!p.load_sprite(slot, path)) return refuse_sprite(load, path, shown_path, close_display, picture_fault(p, path));
    const int32_t w = p.sprite_width(slot), h = p.sprite_height(slot);
    if (const auto largest = largest_size(load, limit); largest && (w > largest->first || h > largest->second))
        refuse_sprite(load, path, shown_path, close_display,
                      size_text(w, h) + " is larger than " +
                          size_text(static_cast<int32_t>(largest->first), static_cast<int32_t>(largest->second)) +
                          (limit == SizeLimit::cell ? ", the cell box of the grass tile" : ", the screen"));
}

// Loads the frames of one direction folder in name order, as many as the
// kinds file counted there.
void load_direction(ImageLoad& load, const ObjectType& kind, const AnimSet& set, int32_t d) {
    const AnimEntry& e = kind.anims[static_cast<size_t>(set.anim(d))];
    const std::string dir = direction_folder(kind, set, d);
    const int64_t counted = static_cast<int64_t>(e.last_frame) + 1;
    if (counted <= 0) return;

    std::vector<std::string> names = load.platform.list_directory(dir, "*.bmp");
    sort_frame_names(names);
    // Pictures added after the count have no slot of their own.
    if (static_cast<int64_t>(names.size()) > counted) names.resize(static_cast<size_t>(counted));

    for (int64_t k = 0; k < counted; ++k) {
        // A picture removed since the count is a frame that cannot be loaded.
        if (k >= static_cast<int64_t>(names.size()))
            return refuse_sprite(load, dir, dir, true, "a frame was removed while the pack was read");
        const std::string path = dir + names[static_cast<size_t>(k)];
        load_or_refuse(load, wrap_add(e.first_sprite, static_cast<int32_t>(k)), path, path, true, SizeLimit::cell);
    }
}

void load_kind_images(ImageLoad& load, ObjectType& kind) {
    for_each_anim_set(kind, [&](const AnimSet& set) {
        for (int32_t d = 1; d <= set.directions; ++d) load_direction(load, kind, set, d);
    });
    // The message spells the file with a capital T, though "thumb.bmp" is the name opened.
    load_or_refuse(load, kind.thumb_sprite, kind.folder + "thumb.bmp", kind.folder + "Thumb.bmp", true,
                   SizeLimit::cell);

    const SpriteSlot standing = kind.anims[standing_anim].first_sprite;
    kind.height = load.platform.sprite_height(standing);
    kind.width = load.platform.sprite_width(standing);
}

void load_button(ImageLoad& load, SpriteSlot slot, const char* file) {
    const std::string path = std::string(gui_folder) + file;
    load_or_refuse(load, slot, path, path, false, SizeLimit::none);
}

}  // namespace

void load_object_images(Platform& platform, KindList& kinds, const TileSet& tiles) {
    EndAtFirstProblem end(platform);
    load_object_images(platform, kinds, tiles, end);
}

void load_object_images(Platform& platform, KindList& kinds, const TileSet& tiles, ProblemSink& problems) {
    ImageLoad load{platform, kinds, tiles, problems};
    const std::string cursor = std::string(sprites_folder) + "Cursor.bmp";
    load_or_refuse(load, cursor_sprite, cursor, cursor, false, SizeLimit::screen);
    const std::string marker = std::string(sprites_folder) + "NewZiel.bmp";
    load_or_refuse(load, marker_sprite, marker, marker, false, SizeLimit::screen);

    for (ObjectType& kind : load.kinds.object_kinds) load_kind_images(load, kind);

    load_button(load, button_load_sprite, "Button_Load.bmp");
    load_button(load, button_save_sprite, "Button_Save.bmp");
    load_button(load, button_generate_sprite, "Button_Generate.bmp");
    load_button(load, button_new_sprite, "Button_Neu.bmp");
}

void sort_frame_names(std::vector<std::string>& names) {
    // Letters a..z fold to A..Z; every byte counts as a signed char, so names
    // with bytes above 127 come first. A prefix sorts before the longer name.
    auto key = [](char c) -> int {
        const signed char s = static_cast<signed char>(c);
        return (s >= 'a' && s <= 'z') ? s - ('a' - 'A') : s;
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return key(x) < key(y); });
    });
}

}  // namespace kw
