#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/object_kinds.h"
#include "assets/sprites.h"
#include "base/config.h"
#include "support/bmp_builder.h"
#include "support/test_game.h"

namespace kw {
namespace {

using test::le32;

TEST(AssetsSprites, FrameNamesSortByFoldedSignedBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> names, sorted;
    };
    const Case cases[] = {
        {"by name, not by number", {"2.bmp", "10.bmp", "1.bmp"}, {"1.bmp", "10.bmp", "2.bmp"}},
        {"a byte above 127 first", {"b.bmp", "\xE4.bmp", "A.bmp"}, {"\xE4.bmp", "A.bmp", "b.bmp"}},
        {"prefix first", {"ab1.bmp", "ab.bmp", "ab"}, {"ab", "ab.bmp", "ab1.bmp"}},
        // Unfolded, '_' (95) would come before 'a' (97) and 'B' (66) before 'a'.
        {"letters fold to capitals", {"_x.bmp", "b.bmp", "a.bmp"}, {"a.bmp", "b.bmp", "_x.bmp"}},
        {"capital and small mix", {"C.bmp", "b.BMP", "a.bmp"}, {"a.bmp", "b.BMP", "C.bmp"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = c.names;
        sort_frame_names(names);
        EXPECT_EQ(names, c.sorted) << c.what;
    }
}

// A program folder with everything load_object_images opens: a walking kind
// with Walk D1 frames 1, 2, 10 (widths 1, 2, 10) and a Wait D1 frame, and a
// building whose Wait D2 holds a file that is no picture.
struct ImageFolder {
    test::ScratchFolder folder;
    ImageFolder() {
        folder.write("Sprites/Cursor.bmp", test::bmp24_solid(8, 8, 0xFFFFFF));
        folder.write("Sprites/NewZiel.bmp", test::bmp24_solid(6, 4, 0x0000FF));
        for (const char* b : {"Button_Load", "Button_Save", "Button_Neu", "Button_Generate"})
            folder.write(std::string("GUI/") + b + ".bmp", test::bmp24_solid(4, 4, 0x808080));
        for (int w : {1, 2, 10})
            folder.write("Objekte/Held/Walk/D1/" + std::to_string(w) + ".bmp", test::bmp24_solid(w, 3, 0x00FF00));
        folder.write("Objekte/Held/Wait/D1/01.bmp", test::bmp24_solid(5, 7, 0x00FF00));
        folder.write("Objekte/Held/thumb.bmp", test::bmp24_solid(3, 3, 0));
        folder.write("Objekte/Haus/Wait/D1/01.bmp",
                     test::bmp8(9, 11, {0xFF00FF, 0x0000FF}, [](int32_t x, int32_t) { return uint8_t(x & 1); }));
        folder.write("Objekte/Haus/Wait/D2/01.bmp", "no picture");
        folder.write("Objekte/Haus/thumb.bmp", test::bmp24_solid(3, 3, 0));
        std::string data = le32(2);
        data += "Held\r\nHeld\\\r\n" + le32(9) + le32(60) + le32(0) + le32(0);
        data += "Haus\r\nHaus\\\r\n" + le32(1) + le32(0) + le32(0) + le32(0);
        folder.write("Objekte/Data.dat", data);
    }
};

// Counts the frames, opens the screen and loads; answers the exit status, or
// -1 when the loading went through.
int load(test::HeadlessGame& h) {
    load_object_kinds(h.game.platform, h.game.kinds);
    set_tile_geometry(h.game.tiles, 64, 32);  // as the tile pictures would; frames must fit its cells
    h.platform.open_screen(screen_width, screen_height, screen_depth, program_title);
    try {
        load_object_images(h.game.platform, h.game.kinds, h.game.tiles);
        create_minimap_sprites(h.game.platform, h.game.minimap);  // start-up's next step
    } catch (const ProgramEnded& end) {
        return end.status;
    }
    return -1;
}

TEST(AssetsSprites, LoadsEveryPictureIntoItsSlot) {
    ImageFolder f;
    test::HeadlessGame h(f.folder.path().string());
    ASSERT_EQ(load(h), -1) << (h.backend.messages.empty() ? "" : h.backend.messages.back().text);
    EXPECT_TRUE(h.backend.messages.empty());
    Platform& p = h.platform;

    EXPECT_EQ(p.sprite_width(cursor_sprite), 8);
    EXPECT_EQ(p.sprite_width(marker_sprite), 6);
    for (SpriteSlot s : {5, 6, 7, 8}) EXPECT_EQ(p.sprite_width(s), 4) << s;

    const ObjectType& held = h.game.kinds.object_kinds[0];
    const int32_t first = held.anims[8].first_sprite;
    ASSERT_EQ(held.anims[8].last_frame, 2);
    EXPECT_EQ(p.sprite_width(first), 1);       // 1.bmp
    EXPECT_EQ(p.sprite_width(first + 1), 10);  // 10.bmp
    EXPECT_EQ(p.sprite_width(first + 2), 2);   // 2.bmp
    EXPECT_EQ(held.width, 5);
    EXPECT_EQ(held.height, 7);
    EXPECT_EQ(p.sprite_width(held.thumb_sprite), 3);

    // The building's size comes from its paletted standing picture; its D2 was never opened.
    const ObjectType& haus = h.game.kinds.object_kinds[1];
    EXPECT_EQ(haus.width, 9);
    EXPECT_EQ(haus.height, 11);

    EXPECT_EQ(h.game.minimap.minimap_width, 173);
    EXPECT_EQ(h.game.minimap.minimap_height, 111);
    EXPECT_EQ(h.game.minimap.minimap_half_width, 86);
    for (SpriteSlot s : {minimap_view, minimap_image}) {
        EXPECT_EQ(p.sprite_width(s), 173) << s;
        EXPECT_EQ(p.sprite_height(s), 111) << s;
    }
    EXPECT_TRUE(h.backend.screen_open);
}

TEST(AssetsSprites, AMissingPictureEndsWithItsMessage) {
    struct Case {
        const char* what;
        const char* remove;       // file taken away (relative to the program folder)
        const char* replace;      // or made into a file that is no picture
        const char* shown_path;
        bool display_closed;
        SpriteSlot loaded_before;  // a slot filled before the failure, or -1
        SpriteSlot not_loaded;     // a slot that must still be empty, or -1
    };
    const Case cases[] = {
        {"cursor", "Sprites/Cursor.bmp", nullptr, "Sprites\\Cursor.bmp", false, -1, marker_sprite},
        {"marker", "Sprites/NewZiel.bmp", nullptr, "Sprites\\NewZiel.bmp", false, cursor_sprite, 12},
        {"frame", nullptr, "Objekte/Held/Walk/D1/10.bmp", "Objekte\\Held\\Walk\\D1\\10.bmp", true, 13, 15},
        {"thumbnail", "Objekte/Held/thumb.bmp", nullptr, "Objekte\\Held\\Thumb.bmp", true, 16, 17},
        {"button Load", "GUI/Button_Load.bmp", nullptr, "GUI\\Button_Load.bmp", false, 12, button_save_sprite},
        {"button Generate", "GUI/Button_Generate.bmp", nullptr, "GUI\\Button_Generate.bmp", false,
         button_save_sprite, button_new_sprite},
        {"button Neu", "GUI/Button_Neu.bmp", nullptr, "GUI\\Button_Neu.bmp", false, button_generate_sprite,
         minimap_view},
    };
    for (const Case& c : cases) {
        ImageFolder f;
        if (c.remove) std::filesystem::remove(f.folder.path() / c.remove);
        if (c.replace) f.folder.write(c.replace, "BM but not really");
        test::HeadlessGame h(f.folder.path().string());
        EXPECT_EQ(load(h), 1) << c.what;
        ASSERT_EQ(h.backend.messages.size(), 1u) << c.what;
        const MessageRecord& m = h.backend.messages.back();
        EXPECT_EQ(m.title, "Fehler") << c.what;
        EXPECT_EQ(m.text, std::string("Konnte Sprite '") + c.shown_path +
                              "' nicht laden\rProgramm muss beendet werden !")
            << c.what;
        EXPECT_EQ(m.icon, MessageIcon::none) << c.what;
        EXPECT_EQ(h.backend.screen_open, !c.display_closed) << c.what;
        if (c.loaded_before >= 0) {
            EXPECT_NE(h.platform.sprite(c.loaded_before), nullptr) << c.what;
        }
        if (c.not_loaded >= 0) {
            EXPECT_EQ(h.platform.sprite(c.not_loaded), nullptr) << c.what;
        }
    }
}

TEST(AssetsSprites, FramesFollowTheCountOfTheKindsFile) {
    // Held's slots: thumbnail 12, Walk D1 13..15, Wait D1 16; Haus: thumbnail 17, Wait D1 18.
    {
        // A picture added after the count: still three Walk frames, in name order of the first three.
        ImageFolder f;
        test::HeadlessGame h(f.folder.path().string());
        load_object_kinds(h.game.platform, h.game.kinds);
        set_tile_geometry(h.game.tiles, 64, 32);
        f.folder.write("Objekte/Held/Walk/D1/0.bmp", test::bmp24_solid(20, 3, 0));
        h.platform.open_screen(screen_width, screen_height, screen_depth, program_title);
        load_object_images(h.game.platform, h.game.kinds, h.game.tiles);
        EXPECT_EQ(h.platform.sprite_width(13), 20);  // 0.bmp
        EXPECT_EQ(h.platform.sprite_width(14), 1);   // 1.bmp
        EXPECT_EQ(h.platform.sprite_width(15), 10);  // 10.bmp; 2.bmp has no slot
        EXPECT_EQ(h.platform.sprite_width(16), 5);   // Wait D1 where the count put it
    }
    {
        // A picture removed after the count: the missing frame fails with the folder's path.
        ImageFolder f;
        test::HeadlessGame h(f.folder.path().string());
        load_object_kinds(h.game.platform, h.game.kinds);
        set_tile_geometry(h.game.tiles, 64, 32);
        std::filesystem::remove(f.folder.path() / "Objekte/Held/Walk/D1/2.bmp");
        h.platform.open_screen(screen_width, screen_height, screen_depth, program_title);
        EXPECT_THROW(load_object_images(h.game.platform, h.game.kinds, h.game.tiles), ProgramEnded);
        ASSERT_EQ(h.backend.messages.size(), 1u);
        EXPECT_EQ(h.backend.messages[0].text,
                  "Konnte Sprite 'Objekte\\Held\\Walk\\D1\\' nicht laden\rProgramm muss beendet werden !");
        EXPECT_FALSE(h.backend.screen_open);
        EXPECT_NE(h.platform.sprite(14), nullptr);  // 1.bmp and 10.bmp were loaded
    }
}

}  // namespace
}  // namespace kw
