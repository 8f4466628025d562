// Safe whole-file writes: the old file survives every failure, links are
// replaced rather than followed, and no temporary file is ever left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/safe_write.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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

// A program ended by a signal in the middle of a write leaves no temporary
// file when its handler calls remove_unfinished_write.
TEST(SafeWrite, SignalMidWriteLeavesNoTemporary) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "ScreenShot.bmp";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction action {};
        action.sa_handler = [](int) {
            remove_unfinished_write();
            _exit(143);
        };
        sigaction(SIGTERM, &action, nullptr);
        const std::string big(256u << 20, 'x');
        for (;;) write_file_safely(target.string(), big.data(), big.size());
    }
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().find(".tmp-") != std::string::npos) seen = true;
        if (!seen) usleep(500);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the writer never showed its temporary file";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    EXPECT_TRUE(leftovers(dir.path(), {"ScreenShot.bmp"}).empty());
}

}  // namespace
}  // namespace kw
