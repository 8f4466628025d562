// Data packs as people make them (German names on a Linux disk, ".." in a
// folder line) and as attackers make them (links out of the program folder,
// FIFOs, decompression bombs, counts that cost memory): start-up ends with
// the one German message the damaged file's role calls for, or starts
// normally, and never hangs, crashes or follows a link outside.
//
// Runs that could hang or run out of memory go to a child process with a
// watchdog (and an address-space limit where memory is the point), so that a
// regression fails the test instead of stalling it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "platform/bmp.h"
#include "platform/files.h"
#include "support/bmp_builder.h"
#include "support/test_game.h"

// Address and thread sanitizers reserve terabytes of address space for their
// shadow memory, which an RLIMIT_AS bound cannot leave room for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KW_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KW_SHADOW_MEMORY 1
#endif
#endif

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::le32;

const std::string sprite_tail = "' nicht laden\rProgramm muss beendet werden !";
const std::string kinds_refused = "Konnte die Datei 'Objekte\\Data.dat' nicht laden !\rProgramm wird beendet!";
const std::string map_refused = "Konnte Map 'TestMap.map' nicht laden !\rProgramm muss beendet werden !";
std::string sprite_refused(const std::string& shown) { return "Konnte Sprite '" + shown + sprite_tail; }

std::string line(const std::string& s) { return s + "\r\n"; }

// One kind entry of the kinds file.
std::string kind_entry(const std::string& name, const std::string& folder_line, int32_t flags, int32_t speed) {
    return line(name) + line(folder_line) + le32(flags) + le32(speed) + le32(0x00FFFFFF) + le32(0);
}

// An RLE8 picture of w x h that holds one run per row: a few bytes a row,
// whatever the size it claims.
std::string rle8(int32_t w, int32_t h, uint8_t colour) {
    std::string s;
    auto put16 = [&](uint32_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    std::string data;
    for (int32_t y = 0; y < h; ++y) data += std::string("\x01", 1) + static_cast<char>(1) + std::string(2, '\0');
    data += std::string("\x00\x01", 2);
    const std::string palette = std::string("\x00\x00\x00\x00", 4) + static_cast<char>(colour) + std::string("\x40\x40\x00", 3);
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    s += "BM";
    put32(offset + static_cast<uint32_t>(data.size()));
    put32(0);
    put32(offset);
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    put16(1);
    put16(8);
    put32(1);  // RLE8
    put32(static_cast<uint32_t>(data.size()));
    put32(2835);
    put32(2835);
    put32(2);
    put32(0);
    return s + palette + data;
}

// A small pack written by the test: 64 x 32 tiles, a 10 x 10 grass map and
// one walking kind whose folder line and folder name on the disk are given.
class TestPack {
public:
    explicit TestPack(const std::string& folder_line = "Bau\\", const std::string& disk_folder = "Bau") {
        write("Tiles/Gras.bmp", test::bmp24_solid(64, 32, 0x00FF00));
        write("Tiles/Haus.bmp", test::bmp24_solid(64, 64, 0x0000FF));
        write("Tiles/Baum.bmp", test::bmp24_solid(64, 80, 0x008000));
        write("Tiles/Hochhaus.bmp", test::bmp24_solid(64, 128, 0x808080));
        write("Tiles/Gras.dat", le32(0x00123456));
        write("Sprites/Cursor.bmp", test::bmp24_solid(8, 8, 0xFFFFFF));
        write("Sprites/NewZiel.bmp", test::bmp24_solid(8, 4, 0x0000FF));
        for (const char* b : {"Button_Load", "Button_Save", "Button_Neu", "Button_Generate"})
            write(std::string("GUI/") + b + ".bmp", test::bmp24_solid(4, 4, 0x808080));
        std::string map;
        for (int y = 0; y < 10; ++y) map += line(std::string(30, '0'));
        write("Maps/TestMap.map", map);
        write("Objekte/Data.dat", le32(1) + kind_entry("Bau", folder_line, 9, 90));
        unit(disk_folder);
    }

    // Frames, timings and thumbnail of a walking kind in Objekte/<folder>.
    void unit(const std::string& folder) const {
        const std::string dir = "Objekte/" + folder + "/";
        for (int d = 1; d <= 4; ++d) {
            write(dir + "Walk/D" + std::to_string(d) + "/01.bmp", test::bmp24_solid(10, 20, 0x0000FF));
            write(dir + "Wait/D" + std::to_string(d) + "/01.bmp", test::bmp24_solid(12, 20, 0x00FF00));
        }
        write(dir + "Walk/TimePerFrame.dat", le32(80));
        write(dir + "Wait/TimePerFrame.dat", le32(300));
        write(dir + "thumb.bmp", test::bmp24_solid(8, 8, 0));
    }

    void write(const std::string& relative, const std::string& bytes) const { folder_.write(relative, bytes); }
    fs::path at(const std::string& relative) const { return folder_.path() / relative; }
    const fs::path& root() const { return folder_.path(); }

private:
    test::ScratchFolder folder_;
};

// What a start-up made of a pack: the exit status (-1 when it went through
// and three frames ran) and the boxes shown.
struct Outcome {
    bool finished = false;  // false: the watchdog had to end it
    bool crashed = false;
    int status = -1;
    std::vector<std::string> messages;
    size_t peak_growth = 0;  // resident bytes beyond those at the start (child runs only)
    std::string first_message() const { return messages.empty() ? std::string("(no box)") : messages[0]; }
};

Outcome start_here(test::HeadlessGame& h) {
    Outcome o;
    o.finished = true;
    try {
        start_up(h.game);
        for (int i = 0; i < 3; ++i) {
            h.backend.clock += 16;
            run_frame(h.game);
        }
    } catch (const ProgramEnded& end) {
        o.status = end.status;
    }
    for (const MessageRecord& m : h.backend.messages) o.messages.push_back(m.text);
    return o;
}

// Address space (field 0) or resident memory (field 1) of this process.
size_t memory_now(int field) {
    std::ifstream statm("/proc/self/statm");
    size_t pages[2] = {0, 0};
    statm >> pages[0] >> pages[1];
    return pages[field] * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t peak_resident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

size_t pack_bytes(const fs::path& root) {
    size_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) total += static_cast<size_t>(e.file_size());
    return total;
}

// The memory a pack may cost: 64 bytes per byte of its files and 64 MB.
size_t allowance_of(const fs::path& root) { return 64 * pack_bytes(root) + (size_t{64} << 20); }

// Start-up in a child process, ended after `seconds` by a watchdog. With an
// address-space allowance the child may take that much more address space
// than it had at the start, and no more.
Outcome start_in_child(const fs::path& root, std::optional<size_t> address_allowance, int seconds = 30) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        if (address_allowance) {
            const rlim_t limit = memory_now(0) + *address_allowance;
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_AS, &r);
        }
        const size_t resident_at_start = memory_now(1);
        std::string report;
        {
            test::HeadlessGame h(root.string());
            const Outcome o = start_here(h);
            const size_t peak = peak_resident();
            report = std::to_string(o.status) + ' ' + std::to_string(peak > resident_at_start ? peak - resident_at_start : 0) + '\n';
            for (const std::string& m : o.messages) report += m + '\0';
        }
        const char* p = report.data();
        size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(pipe_fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipe_fds[1]);
    Outcome o;
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool done = false;
    while (!done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{pipe_fds[0], POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
        if (n <= 0) done = true;
        else report.append(buf, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    if (!done) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    o.finished = done;
    o.crashed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    const size_t newline = report.find('\n');
    if (!done || o.crashed || newline == std::string::npos) return o;
    const size_t blank = report.find(' ');
    o.status = std::stoi(report.substr(0, blank));
    o.peak_growth = std::stoull(report.substr(blank + 1, newline - blank - 1));
    for (size_t at = newline + 1; at < report.size();) {
        const size_t end = report.find('\0', at);
        o.messages.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    return o;
}

Outcome start_up_of(const TestPack& pack) {
    test::HeadlessGame h(pack.root().string());
    return start_here(h);
}

// Either a normal start (expected empty) or exactly that one box and status 1.
void expect_outcome(const Outcome& o, const std::string& expected, const std::string& row) {
    ASSERT_TRUE(o.finished) << row << ": start-up did not end (blocked or looping)";
    ASSERT_FALSE(o.crashed) << row << ": the run crashed or aborted";
    if (expected.empty()) {
        EXPECT_EQ(o.status, -1) << row << ": " << o.first_message();
        EXPECT_TRUE(o.messages.empty()) << row << ": " << o.first_message();
        return;
    }
    EXPECT_EQ(o.status, 1) << row;
    ASSERT_EQ(o.messages.size(), 1u) << row;
    EXPECT_EQ(o.messages[0], expected) << row;
}

// --- names as people write them

TEST(DataPacks, FolderAndPictureNamesMatchAsWindowsWould) {
    const std::string thumb_of_laeufer = sprite_refused("Objekte\\L\xE4ufer\\Thumb.bmp");
    struct Case {
        const char* what;
        std::string folder_line;  // Windows-1252
        std::string disk_folder;  // bytes on the disk
        std::string expected;     // empty: a normal start
    };
    const Case cases[] = {
        {"Windows-1252 line, UTF-8 folder", "L\xE4ufer\\", "L\xC3\xA4ufer", ""},
        {"Windows-1252 line, folder in the same bytes", "L\xE4ufer\\", "L\xE4ufer", ""},
        {"upper-case umlaut in the line", "L\xC4UFER\\", "l\xC3\xA4ufer", ""},
        {"upper-case umlaut on the disk", "l\xE4ufer\\", "L\xC3\x84UFER", ""},
        {"accents, Ö and Š folded", "\xC9T\xC9_\xD6\x8A\\", "\xC3\xA9t\xC3\xA9_\xC3\xB6\xC5\xA1", ""},
        {"a is no umlaut", "Laufer\\", "L\xC3\xA4ufer", sprite_refused("Objekte\\Laufer\\Thumb.bmp")},
        {"umlaut line, folder without", "L\xE4ufer\\", "Laeufer", thumb_of_laeufer},
        {"ß has no capital to fold to", "STRA\xDF" "E\\", "strasse", sprite_refused("Objekte\\STRA\xDF" "E\\Thumb.bmp")},
        {"'..' that stays inside", "Bau\\..\\L\xE4ufer\\", "L\xC3\xA4ufer", ""},
        {"'..' to the top and back in", "..\\Objekte\\Bau\\", "Bau", ""},
        {"'..' out of the program folder", "..\\..\\Bau\\", "Bau", sprite_refused("Objekte\\..\\..\\Bau\\Thumb.bmp")},
        {"absolute folder", "\\tmp\\Bau\\", "Bau", sprite_refused("Objekte\\\\tmp\\Bau\\Thumb.bmp")},
        {"drive letter", "C:\\Bau\\", "Bau", sprite_refused("Objekte\\C:\\Bau\\Thumb.bmp")},
    };
    for (const Case& c : cases) {
        TestPack pack(c.folder_line, c.disk_folder);
        expect_outcome(start_up_of(pack), c.expected, c.what);
    }
}

// A picture name with an umlaut: listed as Windows-1252 text, loaded through
// its UTF-8 name, and sorted by its Windows-1252 bytes (above 127 first).
TEST(DataPacks, FrameNamesWithUmlautsListLoadAndSortAsWindows1252) {
    TestPack pack;
    fs::remove(pack.at("Objekte/Bau/Walk/D1/01.bmp"));
    pack.write("Objekte/Bau/Walk/D1/z.bmp", test::bmp24_solid(3, 20, 0));
    pack.write("Objekte/Bau/Walk/D1/B\xC3\xA4r.bmp", test::bmp24_solid(4, 20, 0));  // Bär
    pack.write("Objekte/Bau/Walk/D1/\xC3\x84pfel.bmp", test::bmp24_solid(5, 20, 0));  // Äpfel
    pack.write("Objekte/Bau/Walk/D1/a.bmp", test::bmp24_solid(6, 20, 0));
    FileSystem files(pack.root().string());
    EXPECT_EQ(files.list_directory("Objekte\\Bau\\Walk\\D1\\", "*.BMP"),
              (std::vector<std::string>{"B\xE4r.bmp", "a.bmp", "z.bmp", "\xC4pfel.bmp"}));
    EXPECT_TRUE(files.read_file("Objekte\\bau\\walk\\d1\\B\xC4R.BMP"));
    EXPECT_TRUE(files.read_file("Objekte\\Bau\\Walk\\D1\\\xE4PFEL.bmp"));

    test::HeadlessGame h(pack.root().string());
    const Outcome o = start_here(h);
    ASSERT_EQ(o.status, -1) << o.first_message();
    const AnimEntry& walk1 = h.game.kinds.object_kinds.at(0).anims[8];
    ASSERT_EQ(walk1.last_frame, 3);
    // Ä (0xC4) first as a negative byte, then a, B+ä, z by folded letters.
    const int32_t widths[] = {5, 6, 4, 3};
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(h.platform.sprite_width(walk1.first_sprite + k), widths[k]) << k;
}

TEST(DataPacks, ExactSpellingWinsOverAFoldedOne) {
    TestPack pack;
    pack.write("Objekte/Bau/THUMB.BMP", test::bmp24_solid(9, 9, 0));
    pack.write("Objekte/Bau/thumb.bmp", test::bmp24_solid(7, 7, 0));
    pack.write("Dir/L\xE4ufer.txt", "bytes");          // the data's own bytes
    pack.write("Dir/L\xC3\xA4ufer.txt", "utf-8");       // their UTF-8 form
    pack.write("Dir/L\xC3\x84UFER.txt", "folded");      // only a folded match
    FileSystem files(pack.root().string());
    EXPECT_EQ(files.read_file("Dir\\L\xE4ufer.txt"), "bytes");
    fs::remove(pack.at("Dir/L\xE4ufer.txt"));
    EXPECT_EQ(files.read_file("Dir\\L\xE4ufer.txt"), "utf-8");
    fs::remove(pack.at("Dir/L\xC3\xA4ufer.txt"));
    EXPECT_EQ(files.read_file("Dir\\L\xE4ufer.txt"), "folded");
    test::HeadlessGame h(pack.root().string());
    ASSERT_EQ(start_here(h).status, -1);
    EXPECT_EQ(h.platform.sprite_width(h.game.kinds.object_kinds.at(0).thumb_sprite), 7);
}

// --- links and special files

TEST(DataPacks, LinksLeadingOutsideCountAsMissing) {
    test::ScratchFolder outside;
    outside.write("secret.dat", le32(0x00ABCDEF));
    outside.write("secret.bmp", test::bmp24_solid(8, 8, 0));
    {
        // A full kind folder outside, linked in as the kind's folder.
        TestPack source;
        fs::copy(source.at("Objekte/Bau"), outside.path() / "Bau", fs::copy_options::recursive);
    }
    struct Case {
        const char* what;
        std::string link;    // in the pack
        fs::path target;     // absolute, or relative to the pack
        std::string expected;
        int32_t grass_colour = 0x00123456;
    };
    const Case cases[] = {
        {"colour file linked outside", "Tiles/Gras.dat", outside.path() / "secret.dat", "", 0},
        {"colour file linked inside", "Tiles/Gras.dat", "../Sprites/inside.dat", "", 0x00654321},
        {"cursor linked outside", "Sprites/Cursor.bmp", outside.path() / "secret.bmp",
         sprite_refused("Sprites\\Cursor.bmp")},
        {"cursor linked inside", "Sprites/Cursor.bmp", "NewZiel.bmp", ""},
        {"kind folder linked outside", "Objekte/Bau", outside.path() / "Bau",
         sprite_refused("Objekte\\Bau\\Thumb.bmp")},
        {"relative link climbing out", "Objekte/Bau", "../../" + outside.path().filename().string() + "/Bau",
         sprite_refused("Objekte\\Bau\\Thumb.bmp")},
    };
    for (const Case& c : cases) {
        TestPack pack;
        pack.write("Sprites/inside.dat", le32(0x00654321));
        fs::remove_all(pack.at(c.link));
        fs::create_symlink(c.target, pack.at(c.link));
        test::HeadlessGame h(pack.root().string());
        const Outcome o = start_here(h);
        expect_outcome(o, c.expected, c.what);
        if (c.expected.empty()) {
            EXPECT_EQ(h.game.tiles.tile_types[0].minimap_colour, c.grass_colour) << c.what;
        }
    }
    // A linked frame folder outside holds no frames for the pack.
    TestPack pack;
    fs::remove_all(pack.at("Objekte/Bau/Walk/D2"));
    fs::create_symlink(outside.path() / "Bau" / "Walk" / "D2", pack.at("Objekte/Bau/Walk/D2"));
    pack.write("Objekte/Bau/Walk/D3/02.bmp", "");
    fs::remove(pack.at("Objekte/Bau/Walk/D3/02.bmp"));
    fs::create_symlink(outside.path() / "secret.bmp", pack.at("Objekte/Bau/Walk/D3/02.bmp"));
    test::HeadlessGame h(pack.root().string());
    ASSERT_EQ(start_here(h).status, -1);
    EXPECT_EQ(h.game.kinds.object_kinds.at(0).anims[9].last_frame, -1);
    EXPECT_EQ(h.game.kinds.object_kinds.at(0).anims[10].last_frame, 0) << "the linked frame is not counted";
}

// Every picture with a fixed name, and the other fixed files, replaced by a
// FIFO that nobody writes: no open may wait for a writer.
TEST(DataPacks, AFifoInAnyFixedFilesPlaceNeverBlocks) {
    struct Case {
        const char* file;
        std::string expected;
    };
    const Case cases[] = {
        {"Tiles/Gras.bmp", sprite_refused("Tiles\\Gras.bmp")},
        {"Tiles/Haus.bmp", sprite_refused("Tiles\\Haus.bmp")},
        {"Tiles/Baum.bmp", sprite_refused("Tiles\\Baum.bmp")},
        {"Tiles/Hochhaus.bmp", sprite_refused("Tiles\\Hochhaus.bmp")},
        {"Tiles/Gras.dat", ""},
        {"Sprites/Cursor.bmp", sprite_refused("Sprites\\Cursor.bmp")},
        {"Sprites/NewZiel.bmp", sprite_refused("Sprites\\NewZiel.bmp")},
        {"GUI/Button_Load.bmp", sprite_refused("GUI\\Button_Load.bmp")},
        {"GUI/Button_Save.bmp", sprite_refused("GUI\\Button_Save.bmp")},
        {"GUI/Button_Neu.bmp", sprite_refused("GUI\\Button_Neu.bmp")},
        {"GUI/Button_Generate.bmp", sprite_refused("GUI\\Button_Generate.bmp")},
        {"Objekte/Bau/thumb.bmp", sprite_refused("Objekte\\Bau\\Thumb.bmp")},
        {"Objekte/Bau/Walk/TimePerFrame.dat", ""},
        {"Objekte/Data.dat", kinds_refused},
        {"Maps/TestMap.map", map_refused},
    };
    for (const Case& c : cases) {
        TestPack pack;
        fs::remove(pack.at(c.file));
        ASSERT_EQ(mkfifo(pack.at(c.file).c_str(), 0600), 0) << c.file;
        expect_outcome(start_in_child(pack.root(), std::nullopt, 20), c.expected, c.file);
    }
    // A FIFO among the frames is no frame.
    TestPack pack;
    ASSERT_EQ(mkfifo(pack.at("Objekte/Bau/Wait/D1/02.bmp").c_str(), 0600), 0);
    const Outcome o = start_in_child(pack.root(), std::nullopt, 20);
    expect_outcome(o, "", "FIFO frame");
}

// --- memory and frame cost

TEST(DataPacks, HostileKindsFilesAndBombsStayWithinTheirMemory) {
#ifdef KW_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space: RLIMIT_AS cannot bound it";
#endif
    struct Case {
        const char* what;
        std::function<void(const TestPack&)> make;
        std::string expected;  // empty: a normal start
    };
    auto sharing_one_thumbnail = [](int32_t n) {
        return [n](const TestPack& pack) {
            pack.write("Objekte/Bau/thumb.bmp", rle8(4096, 4096, 0x80));
            std::string data = le32(n);
            for (int32_t i = 0; i < n; ++i) data += kind_entry("Bau", "Bau\\", 9, 90);
            pack.write("Objekte/Data.dat", data);
        };
    };
    const Case cases[] = {
        {"one 16 KB thumbnail claiming 4096 x 4096, one kind", sharing_one_thumbnail(1),
         sprite_refused("Objekte\\Bau\\Thumb.bmp")},
        {"the same thumbnail shared by 64 kinds", sharing_one_thumbnail(64), sprite_refused("Objekte\\Bau\\Thumb.bmp")},
        {"1 MB of N = 1 000 000 and zeros",
         [](const TestPack& pack) { pack.write("Objekte/Data.dat", le32(1000000) + std::string(1 << 20, '\0')); },
         kinds_refused},
        {"1 MB of N = 50 000 and zeros: kinds of nothing",
         [](const TestPack& pack) { pack.write("Objekte/Data.dat", le32(50000) + std::string(1 << 20, '\0')); },
         sprite_refused("Objekte\\Thumb.bmp")},
        {"a 2 GB sparse kinds file",
         [](const TestPack& pack) {
             pack.write("Objekte/Data.dat", le32(1) + kind_entry("Bau", "Bau\\", 9, 90));
             fs::resize_file(pack.at("Objekte/Data.dat"), uintmax_t{2} << 30);
         },
         kinds_refused},
        {"2000 kinds on one folder of 8 x 40 frames",
         [](const TestPack& pack) {
             for (int d = 1; d <= 4; ++d)
                 for (int f = 2; f <= 40; ++f)
                     for (const char* set : {"Walk", "Wait"})
                         pack.write("Objekte/Bau/" + std::string(set) + "/D" + std::to_string(d) + "/" +
                                        std::to_string(f) + ".bmp",
                                    test::bmp24_solid(10, 20, 0));
             std::string data = le32(2000);
             for (int i = 0; i < 2000; ++i) data += kind_entry("Bau", "Bau\\", 9, 90);
             pack.write("Objekte/Data.dat", data);
         },
         kinds_refused},
    };
    for (const Case& c : cases) {
        TestPack pack;
        c.make(pack);
        const size_t allowance = allowance_of(pack.root());
        // Free to take what it wants, it takes no more than the pack pays for...
        const Outcome free_run = start_in_child(pack.root(), std::nullopt);
        expect_outcome(free_run, c.expected, c.what);
        EXPECT_LE(free_run.peak_growth, allowance) << c.what;
        // ...and held to that, it ends the same way.
        expect_outcome(start_in_child(pack.root(), allowance), c.expected, std::string(c.what) + ", limited");
    }
}

// Distinct small pictures that decode large: the one that crosses the budget
// of decoded pictures fails with its own message.
TEST(DataPacks, DecodedPicturesHaveABudget) {
#ifdef KW_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space: RLIMIT_AS cannot bound it";
#endif
    TestPack pack;
    for (int f = 0; f < 3000; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Objekte/Bau/Wait/D1/%04d.bmp", f);
        pack.write(name, rle8(64, 128, static_cast<uint8_t>(f)) + std::to_string(f));  // every file its own
    }
    const Outcome o = start_in_child(pack.root(), allowance_of(pack.root()));
    ASSERT_TRUE(o.finished && !o.crashed);
    EXPECT_EQ(o.status, 1);
    ASSERT_EQ(o.messages.size(), 1u);
    const std::string prefix = "Konnte Sprite 'Objekte\\Bau\\Wait\\D1\\";
    EXPECT_EQ(o.messages[0].substr(0, prefix.size()), prefix) << o.messages[0];
    // The first 2000 of them fit.
    for (int f = 2000; f < 3000; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Objekte/Bau/Wait/D1/%04d.bmp", f);
        fs::remove(pack.at(name));
    }
    expect_outcome(start_in_child(pack.root(), allowance_of(pack.root())), "", "2000 pictures");
}

// Memory that runs out in the middle of start-up (here the grid of a large
// map) ends with the German box and status 1, not with an abort.
TEST(DataPacks, OutOfMemoryDuringStartUpShowsItsBox) {
#ifdef KW_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space: RLIMIT_AS cannot bound it";
#endif
    TestPack pack;
    std::string map;
    const std::string row = std::string(3 * 4096, '0') + "\r\n";
    for (int y = 0; y < 4096; ++y) map += row;
    pack.write("Maps/TestMap.map", map);
    expect_outcome(start_in_child(pack.root(), size_t{96} << 20),
                   "Nicht genug Arbeitsspeicher, um die Daten zu laden !\rProgramm muss beendet werden !",
                   "4096 x 4096 map in 96 MB");
}

TEST(DataPacks, IdenticalPictureFilesAreDecodedOnce) {
    TestPack pack;
    std::string data = le32(40);
    for (int i = 0; i < 40; ++i) data += kind_entry("Bau", "Bau\\", 9, 90);
    pack.write("Objekte/Data.dat", data);
    test::HeadlessGame h(pack.root().string());
    ASSERT_EQ(start_here(h).status, -1);
    // One kind's worth of distinct files; forty kinds add nothing.
    TestPack single;
    test::HeadlessGame s(single.root().string());
    ASSERT_EQ(start_here(s).status, -1);
    EXPECT_EQ(h.platform.decoded_picture_bytes(), s.platform.decoded_picture_bytes());
    const Platform& shown = h.platform;
    EXPECT_EQ(shown.sprite(12), shown.sprite(12 + 9 * 39)) << "the first and the last kind share the thumbnail";
    // A write into one slot's picture stays in that slot.
    h.platform.sprite(12)->row(0)[0] = 0x123456;
    EXPECT_EQ(shown.sprite(12)->row(0)[0], 0x123456u);
    EXPECT_NE(shown.sprite(12 + 9)->row(0)[0], 0x123456u);
}

TEST(DataPacks, PicturesBeyondTheCellBoxAreRefused) {
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"RLE tree claiming 4096 x 4096", "Tiles/Baum.bmp", rle8(4096, 4096, 1), sprite_refused("Tiles\\Baum.bmp")},
        {"tree 65 wide", "Tiles/Baum.bmp", test::bmp24_solid(65, 32, 0), sprite_refused("Tiles\\Baum.bmp")},
        {"tree of the largest size", "Tiles/Baum.bmp", test::bmp24_solid(64, 128, 0), ""},
        {"tree 129 high", "Tiles/Baum.bmp", test::bmp24_solid(64, 129, 0), sprite_refused("Tiles\\Baum.bmp")},
        {"32 x 16 grass: the 64 wide house no longer fits", "Tiles/Gras.bmp", test::bmp24_solid(32, 16, 0),
         sprite_refused("Tiles\\Haus.bmp")},
        {"grass of 4096 x 4096", "Tiles/Gras.bmp", rle8(4096, 4096, 1), sprite_refused("Tiles\\Gras.bmp")},
        {"grass of 31 x 16", "Tiles/Gras.bmp", test::bmp24_solid(31, 16, 0), sprite_refused("Tiles\\Gras.bmp")},
        {"frame beyond the box", "Objekte/Bau/Walk/D2/01.bmp", test::bmp24_solid(200, 40, 0),
         sprite_refused("Objekte\\Bau\\Walk\\D2\\01.bmp")},
        {"thumbnail beyond the box", "Objekte/Bau/thumb.bmp", test::bmp24_solid(64, 200, 0),
         sprite_refused("Objekte\\Bau\\Thumb.bmp")},
        {"cursor of the screen's size", "Sprites/Cursor.bmp", test::bmp24_solid(1280, 1024, 0), ""},
        {"cursor beyond the screen", "Sprites/Cursor.bmp", test::bmp24_solid(1281, 8, 0),
         sprite_refused("Sprites\\Cursor.bmp")},
    };
    for (const Case& c : cases) {
        TestPack pack;
        pack.write(c.file, c.bytes);
        expect_outcome(start_up_of(pack), c.expected, c.what);
    }
}

// --- reading once

TEST(DataPacks, AFileIsReadOnceSoChangesMeanwhileDoNotReachItsReader) {
    TestPack pack;
    FileSystem files(pack.root().string());
    auto reader = files.open_file_read("Objekte\\Data.dat");
    ASSERT_TRUE(reader);
    const std::string before = reader->bytes();
    // Rewritten in place, longer, while the reader is open.
    pack.write("Objekte/Data.dat", le32(7) + std::string(4096, 'x'));
    EXPECT_EQ(reader->read_int32(), 1);
    EXPECT_EQ(reader->read_line(), "Bau");
    reader->seek_file(0);
    EXPECT_EQ(reader->read_int32(), 1) << "the second pass reads the same bytes";
    EXPECT_EQ(reader->file_length(), static_cast<int64_t>(before.size()));
}

// --- the screenshot

TEST(DataPacks, ScreenshotReplacesLinksAndNeverWritesThroughThem) {
    test::ScratchFolder outside;
    const std::string precious = "precious bytes";
    TestPack pack;
    test::HeadlessGame h(pack.root().string());
    ASSERT_EQ(start_here(h).status, -1);
    struct Case {
        const char* what;
        std::string link;  // planted in the program folder
    };
    const Case cases[] = {
        {"ScreenShot.bmp is a link", "ScreenShot.bmp"},
        {"the old temporary name is a link", "ScreenShot.bmp.tmp" + std::to_string(getpid())},
        {"a hidden temporary-looking name is a link", ".ScreenShot.bmp.tmp-000000"},
    };
    for (const Case& c : cases) {
        const fs::path target = outside.path() / "target.txt";
        outside.write("target.txt", precious);
        fs::remove(pack.at("ScreenShot.bmp"));
        fs::remove(pack.at(c.link));
        fs::create_symlink(target, pack.at(c.link));
        h.platform.grab_screen(99, 0, 0, screen_width, screen_height);
        EXPECT_TRUE(h.platform.save_sprite_bmp(99, "ScreenShot.bmp")) << c.what;
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), precious) << c.what;
        EXPECT_FALSE(fs::is_symlink(pack.at("ScreenShot.bmp"))) << c.what;
        EXPECT_EQ(fs::file_size(pack.at("ScreenShot.bmp")), 54u + 1280u * 3u * 1024u) << c.what;
        fs::remove(pack.at(c.link));
        for (const auto& e : fs::directory_iterator(pack.root()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << c.what << ": " << e.path();
    }
}

}  // namespace
}  // namespace kw
