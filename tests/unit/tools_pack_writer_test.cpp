// Writing a pack over a folder its user may have changed: what is kept, what is
// written again, what is removed, and a manifest that lies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data_pack/pack_writer.h"
#include "support/test_game.h"

namespace kwpack {
namespace {

namespace fs = std::filesystem;


// The first write lays down four files and what later writes compare against. The edits then set
// up each case for the second write.
TEST(PackWriter, KeepsChangedFilesUpdatesUnchangedOnesAndRemovesOnlyUnchangedLeftovers) {
    kw::test::ScratchFolder dir;
    const fs::path root = dir.path();
    write_pack(root, {{"a.txt", "a1"}, {"b.txt", "b1"}, {"old/c.txt", "c1"}, {"old/d.txt", "d1"}}, PackMode::keep_changed);
    dir.write("b.txt", "mine");
    dir.write("old/d.txt", "mine too");
    dir.write("e.txt", "never written by the pack");

    // This pack drops both old/ files and adds e.txt, so one call meets an untouched file, an
    // edited one, a foreign one and two leftovers.
    const PackReport r = write_pack(root, {{"a.txt", "a2"}, {"b.txt", "b2"}, {"e.txt", "e2"}}, PackMode::keep_changed);
    EXPECT_EQ(kw::test::read_all(root / "a.txt"), "a2");
    EXPECT_EQ(kw::test::read_all(root / "b.txt"), "mine");
    EXPECT_EQ(kw::test::read_all(root / "e.txt"), "never written by the pack");
    EXPECT_FALSE(fs::exists(root / "old/c.txt"));
    EXPECT_EQ(kw::test::read_all(root / "old/d.txt"), "mine too");
    EXPECT_EQ(r.written, (std::vector<std::string>{"a.txt"}));
    // Kept names files the pack still holds; an edited file it no longer holds goes to left
    // instead.
    EXPECT_EQ(r.kept, (std::vector<std::string>{"b.txt", "e.txt"}));
    EXPECT_EQ(r.removed, (std::vector<std::string>{"old/c.txt"}));
    EXPECT_EQ(r.left, (std::vector<std::string>{"old/d.txt"}));

    // Undoing the change by hand lets the next write update the file again.
    dir.write("b.txt", "b1");
    // "b1" is the first write's text, not the skipped "b2", so keeping a file must not lose the
    // record of what was last written there.
    write_pack(root, {{"b.txt", "b3"}}, PackMode::keep_changed);
    EXPECT_EQ(kw::test::read_all(root / "b.txt"), "b3");
    EXPECT_FALSE(fs::exists(root / "a.txt"));  // unchanged, and no longer in the pack

    // Reset overwrites e.txt, which keep_changed had spared.
    const PackReport reset = write_pack(root, {{"a.txt", "a2"}, {"e.txt", "e2"}}, PackMode::reset);
    EXPECT_EQ(kw::test::read_all(root / "e.txt"), "e2");
    EXPECT_EQ(reset.written, (std::vector<std::string>{"a.txt", "e.txt"}));
}

TEST(PackWriter, AManifestNamingFilesOutsideThePackRemovesNothing) {
    kw::test::ScratchFolder dir;
    // The pack sits one level down, so "../outside.txt" reaches a real file.
    const fs::path root = dir.path() / "pack";
    dir.write("outside.txt", "x");
    dir.write("pack/inside.txt", "y");
    char line[96];
    std::string manifest;
    for (const char* path : {"../outside.txt", "/etc/hostname", "./inside.txt", "a//b", "x\\..\\..\\outside.txt"}) {
        // The hash matches outside.txt's content, so that entry passes for an unchanged leftover
        // and its path must rule it out.
        std::snprintf(line, sizeof line, "%016llx 1 %s\n", static_cast<unsigned long long>(pack_hash("x")), path);
        manifest += line;
    }
    manifest += "zz not a line\n";
    dir.write(std::string("pack/") + manifest_name, manifest);
    // With an empty pack, every manifest entry is a candidate for removal.
    const PackReport r = write_pack(root, {}, PackMode::keep_changed);
    EXPECT_TRUE(r.removed.empty());
    EXPECT_EQ(kw::test::read_all(dir.path() / "outside.txt"), "x");
    EXPECT_EQ(kw::test::read_all(root / "inside.txt"), "y");
}

}  // namespace
}  // namespace kwpack
