// Safe whole-file writes: the old file survives every failure, links are
// replaced rather than followed, folders are never reached through a link,
// the old permissions stay, and no temporary file is ever left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/safe_write.h"
#include "support/folder_swap.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::read_all;


// Names in the folder other than the ones the test put there.
std::vector<std::string> leftovers(const fs::path& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), n) == expected.end()) extra.push_back(n);
    }
    return extra;
}

bool write_text(const fs::path& p, const std::string& text, std::string* reason = nullptr) {
    return write_file_safely(p.string(), text.data(), text.size(), reason);
}

TEST(SafeWrite, CreatesAndReplacesWithNothingLeftOver) {
    ScratchFolder dir;
    ASSERT_TRUE(write_text(dir.path() / "a.map", "first"));
    EXPECT_EQ(read_all(dir.path() / "a.map"), "first");
    ASSERT_TRUE(write_text(dir.path() / "a.map", "second, longer"));
    EXPECT_EQ(read_all(dir.path() / "a.map"), "second, longer");
    ASSERT_TRUE(write_text(dir.path() / "a.map", ""));
    EXPECT_EQ(fs::file_size(dir.path() / "a.map"), 0u);
    EXPECT_TRUE(leftovers(dir.path(), {"a.map"}).empty());
}

TEST(SafeWrite, LinkInTheTargetsPlaceIsReplacedNotFollowed) {
    ScratchFolder dir;
    dir.write("outside/secret.txt", "keep me");
    dir.write("pack/placeholder", "");
    fs::create_symlink(dir.path() / "outside/secret.txt", dir.path() / "pack/ScreenShot.bmp");
    ASSERT_TRUE(write_text(dir.path() / "pack/ScreenShot.bmp", "picture"));
    EXPECT_EQ(read_all(dir.path() / "outside/secret.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "pack/ScreenShot.bmp"));
    EXPECT_EQ(read_all(dir.path() / "pack/ScreenShot.bmp"), "picture");
}

TEST(SafeWrite, FailuresKeepTheOldStateAndSayWhy) {
    ScratchFolder dir;
    dir.write("TestMap.map/inner.txt", "folder content");
    std::string reason;
    EXPECT_FALSE(write_text(dir.path() / "TestMap.map", "map", &reason));
    EXPECT_EQ(reason, "an ihrer Stelle steht ein Ordner");
    EXPECT_EQ(read_all(dir.path() / "TestMap.map/inner.txt"), "folder content");

    EXPECT_FALSE(write_text(dir.path() / "missing/x.map", "map", &reason));
    EXPECT_EQ(reason, "der Ordner fehlt");
    EXPECT_TRUE(leftovers(dir.path(), {"TestMap.map"}).empty());
}

TEST(SafeWrite, FullDiskLeavesTheOldFile) {
    ScratchFolder dir;
    const fs::path mnt = dir.path() / "small";
    fs::create_directories(mnt);
    if (::mount("kw-small", mnt.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    const std::string old(2000, 'o');
    {
        std::ofstream(mnt / "TestMap.map", std::ios::binary) << old;
    }
    std::string reason;
    const bool ok = write_text(mnt / "TestMap.map", std::string(64 * 1024, 'n'), &reason);
    const std::string after = read_all(mnt / "TestMap.map");
    const auto extra = leftovers(mnt, {"TestMap.map"});
    ::umount(mnt.c_str());
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, "kein Platz auf dem Datentr\xE4ger");
    EXPECT_EQ(after, old);
    EXPECT_TRUE(extra.empty());
}

// Every signal that ends a program by default ends it with 128 + its number
// in the middle of a write, and leaves no temporary file behind.
TEST(SafeWrite, EverySignalThatEndsTheProgramLeavesNoTemporary) {
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(signal_number));
        ScratchFolder dir;
        const fs::path target = dir.path() / "ScreenShot.bmp";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            end_writes_cleanly_on_signals();
            const std::string big(64u << 20, 'x');
            for (;;) write_file_safely(target.string(), big.data(), big.size());
        }
        bool seen = false;
        for (int i = 0; i < 20000 && !seen; ++i) {
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (e.path().filename().string().find(".tmp-") != std::string::npos) seen = true;
            if (!seen) usleep(200);
        }
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(seen) << "the writer never showed its temporary file";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, past the handler";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        EXPECT_TRUE(leftovers(dir.path(), {"ScreenShot.bmp"}).empty());
    }
}

// Started under nohup, the program keeps ignoring the hang-up; the other
// signals still end it cleanly.
TEST(SafeWrite, AnIgnoredHangUpStaysIgnored) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        end_writes_cleanly_on_signals();
        for (;;) pause();
    }
    usleep(100000);
    kill(child, SIGHUP);
    usleep(100000);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the hang-up ended it";
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
}

// A replaced file keeps its permissions; a new one gets 0666 less the umask.
TEST(SafeWrite, KeepsTheOldFilesPermissions) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "TestMap.map";
    for (mode_t mode : {0600, 0640, 0444, 0755, 0604}) {
        fs::remove(target);
        ASSERT_TRUE(write_text(target, "old"));
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(write_text(target, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read_all(target), "new");
    }
    for (mode_t mask : {022, 077, 0}) {
        fs::remove(target);
        const mode_t before = ::umask(mask);
        const bool ok = write_text(target, "fresh");
        ::umask(before);
        ASSERT_TRUE(ok);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

// A folder of the path that is a link is not followed, wherever it leads.
TEST(SafeWrite, WritesInsideTheProgramFolderNeverFollowAFoldersLink) {
    ScratchFolder dir;
    dir.write("program/Maps/TestMap.map", "installed");
    dir.write("program/Inside/placeholder", "");
    dir.write("outside/placeholder", "");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "program/Out");
    fs::create_directory_symlink(dir.path() / "program/Inside", dir.path() / "program/Along");
    FileSystem files((dir.path() / "program").string());
    for (const char* path : {"Out\\a.map", "Along\\a.map", "out\\A.map"}) {
        std::string reason;
        EXPECT_FALSE(files.write_file(path, "x", 1, &reason)) << path;
        EXPECT_EQ(reason, "ein Ordner des Pfads ist ein Verweis") << path;
    }
    EXPECT_TRUE(leftovers(dir.path() / "outside", {"placeholder"}).empty());
    EXPECT_TRUE(leftovers(dir.path() / "program/Inside", {"placeholder"}).empty());
    // The folders found in any letter case, as for reading.
    ASSERT_TRUE(files.write_file("maps\\testmap.MAP", "mine", 4));
    EXPECT_EQ(read_all(dir.path() / "program/Maps/TestMap.map"), "mine");
}

// While another thread swaps the Maps folder for a link to an outside folder
// and back, again and again, no write of any of the program's writers lands
// outside: each either fails or writes into the real Maps folder.
TEST(SafeWrite, AFolderSwappedForALinkMidWriteCannotRedirectIt) {
    ScratchFolder dir;
    dir.write("program/Maps/placeholder", "");
    dir.write("outside/placeholder", "");
    const fs::path maps = dir.path() / "program/Maps";
    const fs::path link = dir.path() / "program/Maps.link";
    fs::create_directory_symlink(dir.path() / "outside", link);

    test::HeadlessGame h((dir.path() / "program").string());
    h.platform.create_sprite(50, 64, 64);
    const std::string text(256 * 1024, 'm');
    struct Writer {
        const char* what;
        std::function<bool()> write;
    };
    const Writer writers[] = {
        {"a data file", [&] { return h.platform.files().write_file("Maps\\TestMap.map", text.data(), text.size()); }},
        {"a picture", [&] { return h.platform.save_sprite_bmp(50, "Maps\\Bild.bmp"); }},
    };
    test::FolderSwapper swapper(maps, link);
    int succeeded = 0;
    // At least 200 rounds, and on a busy machine more, until a write has
    // gone through and the folder has been swapped often, within a bound.
    for (int round = 0; round < 20000 && (round < 200 || succeeded == 0 || swapper.swaps() <= 100); ++round)
        for (const Writer& w : writers) succeeded += w.write() ? 1 : 0;
    const int swaps = swapper.stop();

    EXPECT_GT(swaps, 100) << "the folder was hardly swapped";
    EXPECT_GT(succeeded, 0) << "no write landed while the real folder stood";
    EXPECT_TRUE(leftovers(dir.path() / "outside", {"placeholder"}).empty());
    for (const auto& e : fs::directory_iterator(maps))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace kw
