// Loading every picture into the slot the kinds file and the slot plan gave it.
#include "assets/sprites.h"

#include <algorithm>
#include <string>

#include "frame/config.h"
#include "frame/game.h"
#include "frame/numbers.h"
#include "frame/start_up.h"

namespace kw {

namespace {

const char* const sprite_tail = "' nicht laden\rProgramm muss beendet werden !";

// Frame and thumbnail failures close the display first, so the box is not
// hidden behind a full screen.
[[noreturn]] void refuse_sprite(Game& game, const std::string& shown_path, bool close_display) {
    if (close_display) game.platform.close_screen();
    fatal_error(game, "Konnte Sprite '" + shown_path + sprite_tail, MessageIcon::none);
}

// How large a picture may be: one drawn once a frame (cursor, marker) up to
// the screen; one that may stand on every cell (frames, thumbnails) up to the
// cell box of the tile geometry; one never drawn (buttons) up to the general
// picture limits.
enum class SizeLimit { none, screen, cell };

bool size_allowed(const Game& game, SizeLimit limit, int32_t w, int32_t h) {
    switch (limit) {
        case SizeLimit::none: return true;
        case SizeLimit::screen: return w <= screen_width && h <= screen_height;
        case SizeLimit::cell: return fits_cell(game.tiles.tile_width, game.tiles.tile_height, w, h);
    }
    return false;
}

void load_or_refuse(Game& game, SpriteSlot slot, const std::string& path, const std::string& shown_path,
                    bool close_display, SizeLimit limit) {
    Platform& p = game.platform;
    if (!p.load_sprite(slot, path) || !size_allowed(game, limit, p.sprite_width(slot), p.sprite_height(slot)))
        refuse_sprite(game, shown_path, close_display);
}

// Loads the frames of one direction folder in name order, as many as the
// kinds file counted there.
void load_direction(Game& game, const ObjectType& kind, int32_t anim, const char* set_folder, int32_t d) {
    const AnimEntry& e = kind.anims[static_cast<size_t>(anim)];
    const std::string dir = kind.folder + set_folder + "D" + std::to_string(d) + "\\";
    const int64_t counted = static_cast<int64_t>(e.last_frame) + 1;
    if (counted <= 0) return;

    std::vector<std::string> names = game.platform.list_directory(dir, "*.bmp");
    sort_frame_names(names);
    // Pictures added after the count have no slot of their own.
    if (static_cast<int64_t>(names.size()) > counted) names.resize(static_cast<size_t>(counted));

    for (int64_t k = 0; k < counted; ++k) {
        // A picture removed since the count is a frame that cannot be loaded.
        if (k >= static_cast<int64_t>(names.size())) refuse_sprite(game, dir, true);
        const std::string path = dir + names[static_cast<size_t>(k)];
        load_or_refuse(game, wrap_add(e.first_sprite, static_cast<int32_t>(k)), path, path, true, SizeLimit::cell);
    }
}

void load_kind_images(Game& game, ObjectType& kind) {
    if (kind.flags & flag_walk_set)
        for (int32_t d = 1; d <= 4; ++d) load_direction(game, kind, 7 + d, "Walk\\", d);
    if (kind.flags & flag_wait_set) {
        const int32_t directions = kind.speed != 0.0f ? 4 : 1;
        for (int32_t d = 1; d <= directions; ++d) load_direction(game, kind, d, "Wait\\", d);
    }
    // The message spells the file with a capital T, though "thumb.bmp" is the name opened.
    load_or_refuse(game, kind.thumb_sprite, kind.folder + "thumb.bmp", kind.folder + "Thumb.bmp", true,
                   SizeLimit::cell);

    const SpriteSlot standing = kind.anims[1].first_sprite;
    kind.height = game.platform.sprite_height(standing);
    kind.width = game.platform.sprite_width(standing);
}

void load_button(Game& game, SpriteSlot slot, const char* file) {
    const std::string path = std::string(gui_folder) + file;
    load_or_refuse(game, slot, path, path, false, SizeLimit::none);
}

}  // namespace

void load_object_images(Game& game) {
    const std::string cursor = std::string(sprites_folder) + "Cursor.bmp";
    load_or_refuse(game, cursor_sprite, cursor, cursor, false, SizeLimit::screen);
    const std::string marker = std::string(sprites_folder) + "NewZiel.bmp";
    load_or_refuse(game, marker_sprite, marker, marker, false, SizeLimit::screen);

    for (ObjectType& kind : game.kinds.object_kinds) load_kind_images(game, kind);

    load_button(game, button_load_sprite, "Button_Load.bmp");
    load_button(game, button_save_sprite, "Button_Save.bmp");
    load_button(game, button_generate_sprite, "Button_Generate.bmp");
    load_button(game, button_new_sprite, "Button_Neu.bmp");

    // 173 x 111 on the 1280 x 1024 screen.
    const int32_t w = round_half_even(static_cast<float>(screen_width) / 7.4f);
    const int32_t h = round_half_even(static_cast<float>(screen_height) / 9.24f);
    game.platform.create_sprite(minimap_view, w, h);
    game.platform.create_sprite(minimap_image, w, h);
    game.minimap.minimap_height = game.platform.sprite_height(minimap_view);
    game.minimap.minimap_width = game.platform.sprite_width(minimap_view);
    game.minimap.minimap_half_width = game.minimap.minimap_width >> 1;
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
