/*
 * Checks how load_object_kinds turns Objekte/Data.dat and the picture folders beside it into
 * object kinds, sprite slots and build options. Each test builds the file's bytes with kinds_file,
 * writes them and any frames into a scratch folder, then loads them through a headless game and
 * compares the resulting tables. Slot numbers and option positions run on from kind to kind, so an
 * expected value depends on the kinds before it. The last test feeds in files that must end the
 * program with a message instead of loading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/object_kinds.h"
#include "support/bmp_builder.h"
#include "support/test_game.h"

namespace kw {
namespace {

using test::le32;

// One kind entry of the kinds file; items are the raw option ints after M.
struct KindEntry {
    // Written as raw bytes followed by a line end, so the name must not contain one.
    std::string name;
    std::string folder;  // as written in the file, e.g. "Held\\"
    int32_t flags = 0;
    int32_t speed = 0;
    int32_t colour = 0;
    // Number of option items announced. It is written as given and not derived from items, so a
    // test can make the two disagree.
    int32_t m = 0;
    std::vector<int32_t> items;
};

// The count n is independent of the entries that follow, which lets a test announce more or fewer
// kinds than it writes.
std::string kinds_file(int32_t n, const std::vector<KindEntry>& kinds) {
    std::string s = le32(n);
    for (const KindEntry& k : kinds) {
        s += k.name + "\r\n" + k.folder + "\r\n" + le32(k.flags) + le32(k.speed) + le32(k.colour) + le32(k.m);
        for (int32_t v : k.items) s += le32(v);
    }
    return s;
}
// The honest form: the count matches the entries.
std::string kinds_file(const std::vector<KindEntry>& kinds) {
    return kinds_file(static_cast<int32_t>(kinds.size()), kinds);
}

// Names run 01.bmp to 09.bmp and then 10.bmp. The dir must end with a slash, as the name is
// appended directly.
void write_frames(const test::ScratchFolder& folder, const std::string& dir, int count) {
    for (int i = 1; i <= count; ++i) {
        const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".bmp";
        folder.write(dir + name, test::bmp24_solid(2, 2, 0x00FF00));
    }
}

// Compared whole, so the backslash and the bare carriage return between the sentences matter.
const char* const refused_text = "Konnte die Datei 'Objekte\\Data.dat' nicht laden !\rProgramm wird beendet!";

// Every kind takes one slot for its thumb and then one per counted frame, starting at 12. The
// flags choose the sets: 1 is Wait, 8 is Walk and 9 is both.
TEST(AssetsKinds, SlotsAreHandedOutDenselyKindByKind) {
    test::ScratchFolder folder;
    for (const char* set : {"Walk", "Wait"})
        for (int d = 1; d <= 4; ++d) write_frames(folder, std::string("Objekte/Held/") + set + "/D" + std::to_string(d) + "/", 8);
    // A building counts only Wait\D1; its other directions are ignored.
    write_frames(folder, "Objekte/Haus/Wait/D1/", 1);
    // Were these three frames counted, every slot after this kind would move up by three and the
    // later checks would fail.
    write_frames(folder, "Objekte/Haus/Wait/D2/", 3);
    write_frames(folder, "Objekte/Haus/Walk/D1/", 3);  // no Walk flag: not counted
    // Walk only, frames in D1 alone; a sub-folder and a non-picture do not count.
    write_frames(folder, "Objekte/Laeufer/Walk/D1/", 2);
    // Neither a text file nor a folder whose name ends in .bmp may count as a frame.
    folder.write("Objekte/Laeufer/Walk/D1/notes.txt", "x");
    folder.write("Objekte/Laeufer/Walk/D1/sub.bmp/inner.bmp", "x");
    folder.write("Objekte/Data.dat", kinds_file({{"Held", "Held\\", 9, 50, 0x0000FF, 0, {}},
                                                  {"Haus", "Haus\\", 1, 0, 0, 0, {}},
                                                  {"L\xE4ufer", "Laeufer\\", 8, 120, 0, 0, {}},
                                                  {"Leer", "Leer\\", 0, 0, 0, 0, {}}}));
    test::HeadlessGame h(folder.path().string());
    load_object_kinds(h.game.platform, h.game.kinds);

    const auto& kinds = h.game.kinds.object_kinds;
    ASSERT_EQ(kinds.size(), 4u);
    const ObjectType& held = kinds[0];
    EXPECT_EQ(held.name, "Held");
    EXPECT_EQ(held.folder, "Objekte\\Held\\");
    EXPECT_EQ(held.minimap_colour, 0x0000FF);
    // The file holds thousandths: 50 becomes 0.05.
    EXPECT_FLOAT_EQ(held.speed, 0.05f);
    EXPECT_EQ(held.thumb_sprite, 12);
    // Walk comes before Wait although its entries lie higher in anims. Eight frames a direction
    // put Walk in slots 13 to 44 and Wait in 45 to 76.
    const int32_t walk_first[4] = {13, 21, 29, 37}, wait_first[4] = {45, 53, 61, 69};
    for (int d = 1; d <= 4; ++d) {
        EXPECT_EQ(held.anims[7 + d].first_sprite, walk_first[d - 1]) << d;
        // The last frame counts from 0, so eight frames give 7.
        EXPECT_EQ(held.anims[7 + d].last_frame, 7);
        EXPECT_EQ(held.anims[d].first_sprite, wait_first[d - 1]) << d;
        EXPECT_EQ(held.anims[d].last_frame, 7);
        EXPECT_EQ(held.anims[d].time_per_frame, 100);  // no timing files
    }
    // Entries outside 1 to 4 and 8 to 11 stay zero even for a kind with both sets.
    for (int unused : {0, 5, 6, 7, 12, 39}) {
        EXPECT_EQ(held.anims[unused].first_sprite, 0) << unused;
        EXPECT_EQ(held.anims[unused].last_frame, 0) << unused;
    }

    const ObjectType& haus = kinds[1];
    EXPECT_EQ(haus.speed, 0.0f);
    // The first kind used 1 + 64 slots from 12, so this thumb is at 77, its single frame at 78 and
    // the next kind starts at 79.
    EXPECT_EQ(haus.thumb_sprite, 77);
    EXPECT_EQ(haus.anims[1].first_sprite, 78);
    EXPECT_EQ(haus.anims[1].last_frame, 0);
    for (int unused : {2, 3, 4, 8})
        EXPECT_EQ(haus.anims[unused].first_sprite, 0) << unused;

    const ObjectType& laeufer = kinds[2];
    EXPECT_EQ(laeufer.name, "L\xE4ufer");
    EXPECT_EQ(laeufer.thumb_sprite, 79);
    EXPECT_EQ(laeufer.anims[8].first_sprite, 80);
    EXPECT_EQ(laeufer.anims[8].last_frame, 1);
    // The set is enabled but these folders hold nothing: they get the next free slot, 82, and a
    // last frame of 0 - 1. A set that is not enabled keeps 0 instead.
    for (int d = 2; d <= 4; ++d) {
        EXPECT_EQ(laeufer.anims[7 + d].first_sprite, 82) << d;  // an empty direction takes no slot
        EXPECT_EQ(laeufer.anims[7 + d].last_frame, -1) << d;
    }
    EXPECT_EQ(laeufer.anims[1].first_sprite, 0);  // no Wait set

    // With no flags a kind still uses a thumb slot, the same 82 the empty directions named, which
    // leaves 83 as the next free one.
    EXPECT_EQ(kinds[3].thumb_sprite, 82);
    EXPECT_EQ(h.game.kinds.next_sprite_slot, 83);
}

// The time belongs to a whole set, not to a direction: only D3 has Walk frames, yet all four Walk
// directions must carry it.
TEST(AssetsKinds, TimingFilesGiveMillisecondsPerFrame) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int32_t expected;
    };
    // A missing file means the default of 100, while an empty one reads as 0. Two bytes 34 12 are
    // the low half of a little-endian number, giving 0x1234.
    const Case cases[] = {
        {"missing", false, "", 100},
        {"empty", true, "", 0},
        {"short: low bytes", true, std::string("\x34\x12", 2), 0x1234},
        {"four bytes", true, le32(75), 75},
        {"extra bytes ignored", true, le32(40) + le32(999), 40},
    };
    for (const Case& c : cases) {
        test::ScratchFolder folder;
        if (c.present) folder.write("Objekte/Held/Walk/TimePerFrame.dat", c.bytes);
        // Wait keeps a fixed 250 in every case, so a Walk time leaking into the other set would
        // show.
        folder.write("Objekte/Held/Wait/TimePerFrame.dat", le32(250));
        write_frames(folder, "Objekte/Held/Walk/D3/", 1);
        write_frames(folder, "Objekte/Held/Wait/D1/", 1);
        // A second kind after it shows the kinds file kept its place while the
        // timing files were open.
        folder.write("Objekte/Data.dat",
                     kinds_file({{"Held", "Held\\", 9, 80, 0, 0, {}}, {"Zwei", "Zwei\\", 0, 0, 0x123456, 0, {}}}));
        test::HeadlessGame h(folder.path().string());
        load_object_kinds(h.game.platform, h.game.kinds);
        ASSERT_EQ(h.game.kinds.object_kinds.size(), 2u) << c.what;
        const ObjectType& held = h.game.kinds.object_kinds[0];
        for (int d = 1; d <= 4; ++d) EXPECT_EQ(held.anims[7 + d].time_per_frame, c.expected) << c.what << " D" << d;
        EXPECT_EQ(held.anims[1].time_per_frame, 250) << c.what;
        EXPECT_EQ(h.game.kinds.object_kinds[1].name, "Zwei") << c.what;
        EXPECT_EQ(h.game.kinds.object_kinds[1].minimap_colour, 0x123456) << c.what;
    }
}

// All kinds share one option list, and each kind holds the index where its run starts. A run ends
// at a kind of -1.
TEST(AssetsKinds, OptionRunsEndWithTheMarker) {
    test::ScratchFolder folder;
    folder.write("Objekte/Data.dat",
                 kinds_file({
                     {"Nichts", "A\\", 0, 0, 0, 0, {}},                  // M = 0
                     {"Bauer", "B\\", 0, 60, 0, 3, {2, 30, 1, 5, -1}},   // forward, self, trailing -1
                     {"Fabrik", "C\\", 0, 0, 0, 2, {9, 7, 0, 12}},       // 9 >= N: the last kind
                 }));
    test::HeadlessGame h(folder.path().string());
    load_object_kinds(h.game.platform, h.game.kinds);

    const auto& kinds = h.game.kinds.object_kinds;
    const auto& list = h.game.kinds.build_option_list;
    ASSERT_EQ(kinds.size(), 3u);
    struct Option {
        int32_t kind, build_time;
    };
    // The first kind has no options and gets just a marker at 0. The second brings its own -1 as
    // third item, without a build time, and no second marker is added. In the third, kind 9
    // becomes 2, the last of three, and a marker is appended.
    const std::vector<Option> expected = {{-1, 0}, {2, 30}, {1, 5}, {-1, 0}, {2, 7}, {0, 12}, {-1, 0}};
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i].kind, expected[i].kind) << i;
        EXPECT_EQ(list[i].build_time, expected[i].build_time) << i;
    }
    // The runs take 1, 3 and 3 entries, hence starts of 0, 1 and 4.
    EXPECT_EQ(kinds[0].build_options, 0);
    EXPECT_EQ(kinds[1].build_options, 1);
    EXPECT_EQ(kinds[2].build_options, 4);
}

// Running out of bytes is no error here: all announced kinds are still made.
TEST(AssetsKinds, AFileThatEndsEarlyReadsZerosAndEmptyLines) {
    test::ScratchFolder folder;
    // Three kinds announced, one and a half present.
    std::string bytes = kinds_file(3, {{"Held", "Held\\", 0, 40, 0x00FF00, 1, {0, 9}}});
    // A name cut off before its line end is kept as far as it goes.
    bytes += "Hal";
    folder.write("Objekte/Data.dat", bytes);
    test::HeadlessGame h(folder.path().string());
    load_object_kinds(h.game.platform, h.game.kinds);

    const auto& kinds = h.game.kinds.object_kinds;
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[1].name, "Hal");
    for (size_t i = 1; i < 3; ++i) {
        // The folder line reads as empty, so only the fixed prefix is left.
        EXPECT_EQ(kinds[i].folder, "Objekte\\") << i;
        EXPECT_EQ(kinds[i].flags, 0) << i;
        EXPECT_EQ(kinds[i].speed, 0.0f) << i;
        // No kind here has frames, so each takes a single thumb slot: 12, 13 and 14.
        EXPECT_EQ(kinds[i].thumb_sprite, static_cast<int32_t>(12 + i)) << i;
        // An item count read as 0 still gives a run holding only its marker.
        EXPECT_EQ(h.game.kinds.build_option_list[static_cast<size_t>(kinds[i].build_options)].kind, -1) << i;
    }
    EXPECT_EQ(kinds[2].name, "");
    EXPECT_EQ(h.game.kinds.build_option_list[0].kind, 0);
    EXPECT_EQ(h.game.kinds.build_option_list[0].build_time, 9);
}

// Each refused file must show one warning and end the program with status 1.
TEST(AssetsKinds, UnreadableOrHostileFilesAreRefused) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
    };
    // This entry loads on its own, so a refusal comes from the one thing a case changes.
    const KindEntry fine{"Held", "Held\\", 0, 0, 0, 0, {}};
    // Two kinds are written, so 0 and 1 are valid option indices and only the count or the -7 can
    // be at fault.
    auto with_options = [&](int32_t m, std::vector<int32_t> items) {
        KindEntry k = fine;
        k.m = m;
        k.items = std::move(items);
        return kinds_file({k, fine});
    };
    std::string huge_n = le32(1 << 30) + std::string(16, '\0');  // 20 bytes in all
    const Case cases[] = {
        {"missing file", false, ""},
        {"no kinds", true, kinds_file(0, {fine})},
        {"negative count", true, kinds_file(-5, {fine})},
        {"2^30 kinds in 20 bytes", true, huge_n},
        {"2^30 option items", true, with_options(1 << 30, {0, 1})},
        {"kind index -7", true, with_options(1, {-7, 3})},
        {"end marker before the last item", true, kinds_file({KindEntry{"Held", "Held\\", 0, 0, 0, 3, {-1, 0, 0}}})},
    };
    for (const Case& c : cases) {
        test::ScratchFolder folder;
        if (c.present) folder.write("Objekte/Data.dat", c.bytes);
        test::HeadlessGame h(folder.path().string());
        try {
            load_object_kinds(h.game.platform, h.game.kinds);
            // Reached only when the load returns normally. It records the failure without leaving
            // the loop, so the message checks still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ProgramEnded& end) {
            EXPECT_EQ(end.status, 1) << c.what;
        }
        // Must be fatal, since the lines below index the first message.
        ASSERT_EQ(h.backend.messages.size(), 1u) << c.what;
        EXPECT_EQ(h.backend.messages[0].title, "Fehler") << c.what;
        EXPECT_EQ(h.backend.messages[0].text, refused_text) << c.what;
        EXPECT_EQ(h.backend.messages[0].icon, MessageIcon::warning) << c.what;
    }
}

}  // namespace
}  // namespace kw
