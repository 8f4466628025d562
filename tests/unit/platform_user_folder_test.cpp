// The user's folder over the program folder: read first, written only when
// the program folder takes no writes (or already holds the user's file), and
// said where on standard error and the status line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/config.h"
#include "base/keys.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "platform/files.h"
#include "support/mounted_folder.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::read_all;

// Checks how FileSystem lays a user folder over the program folder, using scratch folders and,
// where writes must be refused, a tmpfs mounted read-only. Reads and listings look in the user
// folder first and fall back to the program folder. Writes go to the program folder unless it
// refuses them or the user folder already holds the file, and write_file reports the choice
// through its last argument. The last tests follow a screenshot through the running game and
// derive the user folder from the environment. Tests that need a mount are skipped where mounting
// fails.
TEST(UserFolder, IsReadFirstAndKeepsItsPathsInsideIt) {
    ScratchFolder dir;
    dir.write("program/Maps/TestMap.map", "installed");
    dir.write("program/Maps/Alt.map", "installed alt");
    dir.write("user/Maps/TestMap.map", "mine");
    dir.write("user/Maps/Neu.map", "new");
    dir.write("secret.txt", "outside");
    fs::create_symlink(dir.path() / "secret.txt", dir.path() / "user/Maps/Geheim.map");
    FileSystem files((dir.path() / "program").string(), (dir.path() / "user").string());
    EXPECT_EQ(files.read_file("maps\\testmap.MAP"), "mine") << "a user's map overrides the installed one";
    EXPECT_EQ(files.read_file("Maps\\Alt.map"), "installed alt");
    EXPECT_EQ(files.read_file("Maps\\Neu.map"), "new");
    EXPECT_FALSE(files.read_file("Maps\\Geheim.map")) << "a link leading out of the user folder";
    EXPECT_FALSE(files.read_file("..\\secret.txt"));
    // TestMap.map lies in both folders but is listed once, the link leading outside is left out,
    // and the merged names come sorted.
    EXPECT_EQ(files.list_directory("Maps", "*.map"), (std::vector<std::string>{"Alt.map", "Neu.map", "TestMap.map"}));

    // No user folder on the disk: everything as from the program folder alone.
    FileSystem plain((dir.path() / "program").string(), (dir.path() / "nobody").string());
    EXPECT_EQ(plain.read_file("Maps\\TestMap.map"), "installed");
    EXPECT_EQ(plain.list_directory("Maps", "*.map"), (std::vector<std::string>{"Alt.map", "TestMap.map"}));
}

TEST(UserFolder, TakesTheWritesTheProgramFolderRefuses) {
    ScratchFolder dir;
    // None of these nested folders exists yet, so the first write has to make the whole path.
    const fs::path user = dir.path() / "home/.local/share/kachelwerk";
    // A mount, because root can write past a folder's permission bits but not to a read-only file
    // system. Declared after dir, so it is destroyed before the folder that holds its mount point.
    test::MountedFolder program(dir.path() / "program");
    if (!program.mount("size=64m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << program.error();
    fs::create_directories(program.path() / "Maps");
    std::ofstream(program.path() / "Maps/TestMap.map") << "installed";
    if (!program.make_read_only()) GTEST_SKIP() << "cannot make the tmpfs read-only: " << program.error();
    FileSystem files(program.path().string(), user.string());

    bool in_user_folder = false;
    ASSERT_TRUE(files.write_file("ScreenShot.bmp", "shot", 4, nullptr, &in_user_folder));
    EXPECT_TRUE(in_user_folder);
    EXPECT_EQ(read_all(user / "ScreenShot.bmp"), "shot");
    struct stat st {};
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "made on demand, private";

    // The map's folder is made there too, and the map then reads back as
    // the user's; the installed one is never touched.
    ASSERT_TRUE(files.write_file("Maps\\TestMap.map", "edited", 6, nullptr, &in_user_folder));
    EXPECT_TRUE(in_user_folder);
    EXPECT_EQ(files.read_file("Maps\\TestMap.map"), "edited");
    EXPECT_EQ(read_all(program.path() / "Maps/TestMap.map"), "installed");

    // A folder the program folder lacks is still a missing folder.
    std::string reason;
    EXPECT_FALSE(files.write_file("Fehlt\\a.bmp", "x", 1, &reason));
    EXPECT_EQ(reason, "der Ordner fehlt");
    // Maps could be made under the user folder because the program folder has one; Fehlt exists in
    // neither, and the refused write must not leave it behind.
    EXPECT_FALSE(fs::exists(user / "Fehlt"));
}

TEST(UserFolder, AWritableProgramFolderWritesAsAlwaysUnlessTheUserHoldsTheFile) {
    ScratchFolder dir;
    dir.write("program/Maps/TestMap.map", "installed");
    dir.write("program/Maps/Alt.map", "installed alt");
    const fs::path user = dir.path() / "user";
    FileSystem files((dir.path() / "program").string(), user.string());
    // Starts as true, so the false expected below has to come from write_file.
    bool in_user_folder = true;
    ASSERT_TRUE(files.write_file("Maps\\TestMap.map", "edited", 6, nullptr, &in_user_folder));
    EXPECT_FALSE(in_user_folder);
    EXPECT_EQ(read_all(dir.path() / "program/Maps/TestMap.map"), "edited");
    EXPECT_FALSE(fs::exists(user)) << "an unused user folder is not made";

    // Added after files was built and used, so the choice of folder has to be made at each write.
    dir.write("user/Maps/Alt.map", "mine");
    ASSERT_TRUE(files.write_file("Maps\\alt.map", "mine, edited", 12, nullptr, &in_user_folder));
    EXPECT_TRUE(in_user_folder) << "what is written is what is read back";
    EXPECT_EQ(files.read_file("Maps\\Alt.map"), "mine, edited");
    EXPECT_EQ(read_all(dir.path() / "program/Maps/Alt.map"), "installed alt");
}

TEST(UserFolder, TheGamesScreenshotOnAReadOnlyProgramFolderIsToldWhereItWent) {
    ScratchFolder dir;
    const fs::path user = dir.path() / "user";
    test::MountedFolder program(dir.path() / "program");
    if (!program.mount("size=64m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << program.error();
    for (const char* top : {"GUI", "Maps", "Objekte", "Sprites", "Tiles"})
        fs::copy(fs::path(KW_DATA_DIR) / top, program.path() / top, fs::copy_options::recursive);
    if (!program.make_read_only()) GTEST_SKIP() << "cannot make the tmpfs read-only: " << program.error();

    test::HeadlessGame h(program.path().string());
    h.platform.files().set_user_folder(user.string());
    start_up(h.game);
    // Starts after start_up, so told holds just what the three frames print.
    testing::internal::CaptureStderr();
    h.backend.keys.down[key_enter] = true;
    for (int i = 0; i < 3; ++i) {
        h.backend.clock += 16;
        run_frame(h.game);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string note = "ScreenShot.bmp gespeichert in " + user.string();
    EXPECT_EQ(told, note + "\n") << "once while Enter is held";
    EXPECT_EQ(h.game.panel.notice, note);
    // 54 bytes of BMP headers and 1280 by 1024 pixels of 3 bytes, 3932214 in all. A row of 3840
    // bytes is already a multiple of 4, so it needs no padding.
    EXPECT_EQ(fs::file_size(user / screenshot_file), 54u + 1280u * 3u * 1024u);
    EXPECT_FALSE(fs::exists(program.path() / screenshot_file));
}

TEST(UserFolder, ComesFromTheEnvironment) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string folder;
    };
    // An absolute XDG_DATA_HOME wins; an empty or relative one counts as unset, and HOME is used.
    // Without an absolute HOME either, the result is empty.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/kachelwerk"},
        {nullptr, "/home/me", "/home/me/.local/share/kachelwerk"},
        {"", "/home/me", "/home/me/.local/share/kachelwerk"},
        {"relative/path", "/home/me", "/home/me/.local/share/kachelwerk"},
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned; afterwards the old
    // pointers are just tested for null.
    const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
    for (const Case& c : cases) {
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        // EXPECT rather than ASSERT: an ASSERT would return at the first failure and leave the
        // changed environment to later tests in the process.
        EXPECT_EQ(user_data_folder(), c.folder) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    // A variable that was unset before is unset again, not left as an empty string.
    old_xdg ? ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    old_home ? ::setenv("HOME", saved_home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace kw
