// Every file of the default data pack damaged in turn (missing, empty, cut to
// half its bytes, overwritten with noise of the same length), plus hostile
// pictures and kinds files: start-up either shows the one box the file's role
// calls for, or goes on with the documented default. The expectation comes
// from the file's role in the pack, not from a list of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "platform/files.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

const char* const pack_folders[] = {"GUI", "Maps", "Objekte", "Sprites", "Tiles"};
const std::string sprite_tail = "' nicht laden\rProgramm muss beendet werden !";
const std::string kinds_refused = "Konnte die Datei 'Objekte\\Data.dat' nicht laden !\rProgramm wird beendet!";
const std::string map_refused = "Konnte Map 'TestMap.map' nicht laden !\rProgramm muss beendet werden !";

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

std::string sprite_refused(const std::string& shown) { return "Konnte Sprite '" + shown + sprite_tail; }

// The first four bytes as the engine reads an int32: missing bytes are zeros.
int32_t low_int32(const std::string& bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// A copy of the default pack in a scratch folder, with a record of what
// start-up makes of it intact.
class Pack {
public:
    Pack() {
        for (const char* top : pack_folders)
            fs::copy(fs::path(KW_DATA_DIR) / top, folder_.path() / top, fs::copy_options::recursive);
        for (const char* top : pack_folders)
            for (const auto& e : fs::recursive_directory_iterator(folder_.path() / top))
                if (e.is_regular_file()) files_.push_back(fs::relative(e.path(), folder_.path()).generic_string());
        std::sort(files_.begin(), files_.end());
    }
    const fs::path& root() const { return folder_.path(); }
    const std::vector<std::string>& files() const { return files_; }

private:
    test::ScratchFolder folder_;
    std::vector<std::string> files_;
};

struct Outcome {
    int status = -1;  // -1: start-up returned and the frame loop could begin
    std::unique_ptr<test::HeadlessGame> run;
};

Outcome run_start_up(const fs::path& root) {
    Outcome o;
    o.run = std::make_unique<test::HeadlessGame>(root.string());
    try {
        start_up(o.run->game);
    } catch (const ProgramEnded& end) {
        o.status = end.status;
        return o;
    }
    // A few frames on what was loaded: defaults must also draw.
    try {
        for (int i = 0; i < 3; ++i) {
            o.run->backend.clock += 16;
            run_frame(o.run->game);
        }
    } catch (const ProgramEnded& end) {
        o.status = end.status;
    }
    return o;
}

// Puts bytes (or nothing) in place of one pack file for the length of a scope.
class Damage {
public:
    Damage(const fs::path& root, const std::string& relative, const std::optional<std::string>& bytes)
        : path_(root / relative), original_(read_bytes(path_)) {
        if (bytes)
            write_bytes(path_, *bytes);
        else
            fs::remove(path_);
    }
    ~Damage() { write_bytes(path_, original_); }

private:
    fs::path path_;
    std::string original_;
};

enum class Harm { missing, empty, half, noise };
const char* harm_name(Harm h) {
    switch (h) {
        case Harm::missing: return "missing";
        case Harm::empty: return "empty";
        case Harm::half: return "half";
        case Harm::noise: return "noise";
    }
    return "?";
}

std::optional<std::string> harmed(Harm h, const std::string& original, std::mt19937& rng) {
    switch (h) {
        case Harm::missing: return std::nullopt;
        case Harm::empty: return std::string();
        case Harm::half: return original.substr(0, original.size() / 2);
        case Harm::noise: {
            std::string s(original.size(), '\0');
            for (char& c : s) c = static_cast<char>(rng() & 0xFF);
            // Noise that happens to start like a picture would test the decoder,
            // not the role: keep it unmistakably foreign.
            if (s.size() >= 2 && s[0] == 'B' && s[1] == 'M') s[0] = 'X';
            return s;
        }
    }
    return std::nullopt;
}

// What a file is to the engine, from where it lies in the pack.
struct Role {
    enum Kind { tile_picture, tile_colour, cursor, marker, button, frame, thumbnail, timing, kinds_file, map, other } kind =
        other;
    int32_t tile = -1;  // tile_picture, tile_colour
    int32_t object_kind = -1;  // frame, thumbnail, timing
    bool walk = false;         // frame, timing: the Walk set, else Wait
    int32_t direction = 0;     // frame
};

Role role_of(const std::string& rel, const Game& intact) {
    Role r;
    const fs::path p(rel);
    const std::string top = p.begin()->string();
    const std::string ext = p.extension().string();
    if (top == "Tiles") {
        for (int32_t i = 0; i < 4; ++i) {
            const std::string& name = intact.tiles.tile_types[static_cast<size_t>(i)].file_name;
            if (p.filename() == name) r.kind = Role::tile_picture, r.tile = i;
            if (p.filename() == name.substr(0, name.size() - 4) + ".dat") r.kind = Role::tile_colour, r.tile = i;
        }
        return r;
    }
    if (rel == "Sprites/Cursor.bmp") return r.kind = Role::cursor, r;
    if (rel == "Sprites/NewZiel.bmp") return r.kind = Role::marker, r;
    if (top == "GUI" && ext == ".bmp") return r.kind = Role::button, r;
    if (rel == std::string("Maps/") + start_map_name) return r.kind = Role::map, r;
    if (rel == "Objekte/Data.dat") return r.kind = Role::kinds_file, r;
    if (top != "Objekte") return r;

    const std::vector<fs::path> parts(p.begin(), p.end());
    // Folder lines are Windows-1252; the disk names the folder in UTF-8.
    const std::string kind_folder = std::string(objects_folder) + host_name_as_cp1252(parts[1].string()) + "\\";
    for (size_t i = 0; i < intact.kinds.object_kinds.size(); ++i)
        if (intact.kinds.object_kinds[i].folder == kind_folder) r.object_kind = static_cast<int32_t>(i);
    if (r.object_kind < 0) return r;
    if (parts.size() == 3 && parts[2] == "thumb.bmp") return r.kind = Role::thumbnail, r;
    if (parts.size() < 4 || (parts[2] != "Walk" && parts[2] != "Wait")) return r;
    r.walk = parts[2] == "Walk";
    if (parts.size() == 4 && parts[3] == "TimePerFrame.dat") return r.kind = Role::timing, r;
    const std::string d = parts[3].string();
    if (parts.size() == 5 && d.size() == 2 && d[0] == 'D' && d[1] >= '1' && d[1] <= '4' && ext == ".bmp") {
        r.kind = Role::frame;
        r.direction = d[1] - '0';
    }
    return r;
}

// Whether the engine ever opens this frame: a kind without the set, or a
// building's Wait directions beyond the first, are left alone.
bool frame_in_use(const Role& r, const ObjectType& kind) {
    if (r.walk) return (kind.flags & flag_walk_set) != 0;
    return (kind.flags & flag_wait_set) != 0 && (r.direction == 1 || kind.speed != 0.0f);
}

int32_t anim_of(const Role& r) { return r.walk ? 7 + r.direction : r.direction; }

// The box a damaged picture of this role gives; whether the display goes first.
struct PictureBox {
    std::string text;
    bool closes_display;
};

PictureBox picture_box(const Role& r, const std::string& rel, const Game& intact) {
    if (r.kind == Role::thumbnail)
        return {sprite_refused(intact.kinds.object_kinds[static_cast<size_t>(r.object_kind)].folder + "Thumb.bmp"), true};
    return {sprite_refused(host_name_as_cp1252(backslashed(rel))), r.kind == Role::frame};
}

bool is_picture(const Role& r) {
    return r.kind == Role::tile_picture || r.kind == Role::cursor || r.kind == Role::marker ||
           r.kind == Role::button || r.kind == Role::frame || r.kind == Role::thumbnail;
}

void expect_one_box(const Outcome& o, const std::string& text, MessageIcon icon, const std::string& row) {
    EXPECT_EQ(o.status, 1) << row;
    ASSERT_EQ(o.run->backend.messages.size(), 1u) << row;
    const MessageRecord& m = o.run->backend.messages[0];
    EXPECT_EQ(m.title, "Fehler") << row;
    EXPECT_EQ(m.text, text) << row;
    EXPECT_EQ(m.icon, icon) << row;
    EXPECT_FALSE(o.run->backend.timer_raised) << row;
}

void expect_runs(const Outcome& o, const std::string& row) {
    EXPECT_EQ(o.status, -1) << row;
    for (const MessageRecord& m : o.run->backend.messages) ADD_FAILURE() << row << ": unexpected box " << m.text;
}

// The map's size by the reader's rule: the first line's length / 3 columns,
// the file size / (3 x columns) rows.
struct MapSize {
    int64_t width = 0, height = 0;
};
MapSize map_size_of(const std::string& bytes) {
    size_t first = 0;
    while (first < bytes.size() && bytes[first] != '\n' && bytes[first] != '\r' && bytes[first] != '\0') ++first;
    MapSize s;
    s.width = static_cast<int64_t>(first) / 3;
    if (s.width > 0) s.height = static_cast<int64_t>(bytes.size()) / (3 * s.width);
    return s;
}

void check_row(const Pack& pack, const Game& intact, const std::string& rel, Harm harm, std::mt19937& rng) {
    const std::string row = rel + " " + harm_name(harm);
    const Role r = role_of(rel, intact);
    ASSERT_NE(r.kind, Role::other) << rel << " has no role: teach this table what the file is";

    const std::optional<std::string> bytes = harmed(harm, read_bytes(pack.root() / rel), rng);
    Damage damage(pack.root(), rel, bytes);
    const Outcome o = run_start_up(pack.root());
    const Game& g = o.run->game;

    if (is_picture(r)) {
        if (r.kind == Role::frame) {
            const ObjectType& kind = intact.kinds.object_kinds[static_cast<size_t>(r.object_kind)];
            if (!frame_in_use(r, kind)) return expect_runs(o, row);
            // A frame that is not there is not counted: the direction just has one fewer.
            if (harm == Harm::missing) {
                expect_runs(o, row);
                const int32_t a = anim_of(r);
                EXPECT_EQ(g.kinds.object_kinds[static_cast<size_t>(r.object_kind)].anims[static_cast<size_t>(a)].last_frame,
                          kind.anims[static_cast<size_t>(a)].last_frame - 1)
                    << row;
                return;
            }
        }
        const PictureBox box = picture_box(r, rel, intact);
        expect_one_box(o, box.text, MessageIcon::none, row);
        EXPECT_EQ(o.run->backend.screen_open, !box.closes_display) << row;
        return;
    }

    switch (r.kind) {
        case Role::tile_colour: {
            expect_runs(o, row);
            EXPECT_EQ(g.tiles.tile_types[static_cast<size_t>(r.tile)].minimap_colour, bytes ? low_int32(*bytes) : 0) << row;
            return;
        }
        case Role::timing: {
            expect_runs(o, row);
            const ObjectType& kind = g.kinds.object_kinds[static_cast<size_t>(r.object_kind)];
            if (!(kind.flags & (r.walk ? flag_walk_set : flag_wait_set))) return;  // never read
            const int32_t expected = bytes ? low_int32(*bytes) : 100;
            const int32_t first = r.walk ? 8 : 1;
            const int32_t count = r.walk || kind.speed != 0.0f ? 4 : 1;
            for (int32_t a = first; a < first + count; ++a)
                EXPECT_EQ(kind.anims[static_cast<size_t>(a)].time_per_frame, expected) << row << " anim " << a;
            return;
        }
        case Role::map: {
            const MapSize s = bytes ? map_size_of(*bytes) : MapSize{};
            if (s.width < 10 || s.height < 10 || s.width * s.height > max_map_cells)
                return expect_one_box(o, map_refused, MessageIcon::warning, row);
            expect_runs(o, row);
            EXPECT_EQ(g.map_grid.width, s.width) << row;
            EXPECT_EQ(g.map_grid.height, s.height) << row;
            EXPECT_EQ(g.objects.size(), 3u) << row;
            return;
        }
        case Role::kinds_file: {
            const int32_t n = bytes ? low_int32(*bytes) : 0;
            if (!bytes || n <= 0 || static_cast<int64_t>(n) > static_cast<int64_t>(bytes->size())) {
                expect_one_box(o, kinds_refused, MessageIcon::warning, row);
                EXPECT_FALSE(o.run->backend.screen_open) << row;
                return;
            }
            if (harm != Harm::half) {
                // Noise with a believable count: any one box, never a crash.
                EXPECT_LE(o.run->backend.messages.size(), 1u) << row;
                return;
            }
            // Cut short: the kinds past the cut read as zeros and empty lines, so
            // the first of them has no folder of its own and no thumbnail there.
            ASSERT_EQ(g.kinds.object_kinds.size(), static_cast<size_t>(n)) << row;
            EXPECT_EQ(g.kinds.object_kinds.back().name, "") << row;
            EXPECT_EQ(g.kinds.object_kinds.back().folder, objects_folder) << row;
            expect_one_box(o, sprite_refused(std::string(objects_folder) + "Thumb.bmp"), MessageIcon::none, row);
            return;
        }
        default: FAIL() << row;
    }
}

// The pack in three parts (the walk frames, the standing frames, every other
// file) times the four harms: twelve runs that can go side by side.
enum class PackPart { walk_frames, wait_frames, other_files };

PackPart part_of(const std::string& rel) {
    if (rel.find("/Walk/D") != std::string::npos) return PackPart::walk_frames;
    if (rel.find("/Wait/D") != std::string::npos) return PackPart::wait_frames;
    return PackPart::other_files;
}

const char* part_name(PackPart p) {
    const char* const names[] = {"walk_frames", "wait_frames", "other_files"};
    return names[static_cast<int>(p)];
}
// Readable parameters in the test list.
void PrintTo(Harm h, std::ostream* os) { *os << harm_name(h); }
void PrintTo(PackPart p, std::ostream* os) { *os << part_name(p); }

using PackRow = std::tuple<Harm, PackPart>;
class ReliabilityPackFiles : public ::testing::TestWithParam<PackRow> {};

TEST_P(ReliabilityPackFiles, EveryPackFileDamagedInTurn) {
    const auto [harm, part] = GetParam();
    Pack pack;
    const Outcome intact = run_start_up(pack.root());
    ASSERT_EQ(intact.status, -1);
    ASSERT_TRUE(intact.run->backend.messages.empty());

    std::mt19937 rng(4711);
    int rows = 0;
    for (const std::string& rel : pack.files()) {
        if (part_of(rel) != part) continue;
        ++rows;
        check_row(pack, intact.run->game, rel, harm, rng);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(rows, 0) << "the pack has no file of this part";
}

std::string pack_row_name(const ::testing::TestParamInfo<PackRow>& info) {
    return std::string(harm_name(std::get<0>(info.param))) + "_" + part_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Harm, ReliabilityPackFiles,
    ::testing::Combine(::testing::Values(Harm::missing, Harm::empty, Harm::half, Harm::noise),
                       ::testing::Values(PackPart::walk_frames, PackPart::wait_frames, PackPart::other_files)),
    pack_row_name);

// --- hostile pictures

std::string put32(uint32_t v) { return test::le32(static_cast<int32_t>(v)); }
std::string put16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A BMP with a 40-byte header; `pixels` follow the palette.
std::string bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours_used,
                const std::string& palette, const std::string& pixels) {
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    std::string s = "BM" + put32(offset + static_cast<uint32_t>(pixels.size())) + put32(0) + put32(offset);
    s += put32(40) + put32(static_cast<uint32_t>(w)) + put32(static_cast<uint32_t>(h)) + put16(1) + put16(bits) +
         put32(compression) + put32(static_cast<uint32_t>(pixels.size())) + put32(2835) + put32(2835) +
         put32(colours_used) + put32(0);
    return s + palette + pixels;
}

struct HostilePicture {
    const char* what;
    std::string bytes;
};

std::vector<HostilePicture> hostile_pictures() {
    const std::string row4(4 * 3, '\x40');  // one 4-pixel 24-bit row
    return {
        {"text, not a picture", "Dies ist kein Bild.\r\n"},
        {"PNG signature", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')},
        {"100000 x 100000 in 60 bytes", bmp(100000, 100000, 24, 0, 0, "", std::string(6, '\0'))},
        {"negative width", bmp(-4, 4, 24, 0, 0, "", row4 + row4 + row4 + row4)},
        {"zero width", bmp(0, 4, 24, 0, 0, "", row4)},
        {"zero height", bmp(4, 0, 24, 0, 0, "", row4)},
        {"most negative height", bmp(4, INT32_MIN, 24, 0, 0, "", row4)},
        {"rows missing", bmp(4, 4, 24, 0, 0, "", row4)},
        {"palette of 256 in a file holding 2", bmp(4, 1, 8, 0, 256, std::string(8, '\x7f'), std::string(4, '\x01'))},
        {"palette count of 2^31", bmp(4, 1, 8, 0, 0x80000000u, std::string(8, '\x7f'), std::string(4, '\x01'))},
        {"zero bits a pixel", bmp(4, 4, 0, 0, 0, "", row4)},
        {"RLE8 claiming 16384 x 16384", bmp(16384, 16384, 8, 1, 2, std::string(8, '\0'), std::string("\x02\x01\x00\x01", 4))},
        {"embedded JPEG", bmp(4, 4, 24, 4, 0, "", row4)},
    };
}

TEST(ReliabilityBadData, HostilePicturesInEveryPictureRole) {
    Pack pack;
    const Outcome intact = run_start_up(pack.root());
    ASSERT_EQ(intact.status, -1);
    const Game& g = intact.run->game;

    // One file of every picture role, and the tile picture that fixes the geometry.
    std::vector<std::string> targets;
    std::map<Role::Kind, int> seen;
    for (const std::string& rel : pack.files()) {
        const Role r = role_of(rel, g);
        if (!is_picture(r)) continue;
        if (r.kind == Role::frame && !frame_in_use(r, g.kinds.object_kinds[static_cast<size_t>(r.object_kind)]))
            continue;
        if (seen[r.kind]++ == 0 || rel == "Tiles/Gras.bmp") targets.push_back(rel);
    }
    ASSERT_EQ(seen.size(), 6u) << "the pack lacks a picture role";

    for (const HostilePicture& pic : hostile_pictures())
        for (const std::string& rel : targets) {
            const std::string row = rel + ": " + pic.what;
            Damage damage(pack.root(), rel, pic.bytes);
            const Outcome o = run_start_up(pack.root());
            const PictureBox box = picture_box(role_of(rel, g), rel, g);
            expect_one_box(o, box.text, MessageIcon::none, row);
            EXPECT_EQ(o.run->backend.screen_open, !box.closes_display) << row;
            if (HasFatalFailure()) return;
        }
}

// --- hostile kinds files

std::string line(const std::string& s) { return s + "\r\n"; }

// One builder kind on the pack's worker folder, with the given option items.
std::string worker_kind(int32_t m, const std::vector<int32_t>& items) {
    std::string s = line("Bauarbeiter") + line("Bauarbeiter\\") + test::le32(9) + test::le32(90) + test::le32(0) +
                    test::le32(m);
    for (int32_t v : items) s += test::le32(v);
    return s;
}

TEST(ReliabilityBadData, HostileKindsFiles) {
    Pack pack;
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"N = 2^31 - 1", test::le32(INT32_MAX) + worker_kind(0, {}), true},
        {"N = 0", test::le32(0) + worker_kind(0, {}), true},
        {"N = -1", test::le32(-1) + worker_kind(0, {}), true},
        {"N one beyond the bytes", test::le32(65) + std::string(60, '\0'), true},
        {"M = 2^31 - 1", test::le32(1) + worker_kind(INT32_MAX, {0, 1}), true},
        {"M = most negative", test::le32(1) + worker_kind(INT32_MIN, {}), false},
        {"option index -2", test::le32(1) + worker_kind(2, {-2, 1, -1}), true},
        {"end marker before the last item", test::le32(1) + worker_kind(3, {-1, 0, 1, -1}), true},
        {"option index far beyond N", test::le32(1) + worker_kind(2, {INT32_MAX, 5, -1}), false},
        {"only the count", test::le32(1), false},
    };
    for (const Case& c : cases) {
        Damage damage(pack.root(), "Objekte/Data.dat", c.bytes);
        const Outcome o = run_start_up(pack.root());
        if (c.refused) {
            expect_one_box(o, kinds_refused, MessageIcon::warning, c.what);
            EXPECT_FALSE(o.run->backend.screen_open) << c.what;
            continue;
        }
        // Accepted files of one kind: the count is what the file says, never more.
        EXPECT_EQ(o.run->game.kinds.object_kinds.size(), 1u) << c.what;
        EXPECT_LE(o.run->backend.messages.size(), 1u) << c.what;
    }
}

// The readable kinds above, in detail: an index beyond the kinds names the
// last one, and a file of the count alone gives one kind of zeros.
TEST(ReliabilityBadData, AcceptedOddKindsFiles) {
    Pack pack;
    {
        Damage damage(pack.root(), "Objekte/Data.dat", test::le32(1) + worker_kind(2, {INT32_MAX, 5, -1}));
        const Outcome o = run_start_up(pack.root());
        expect_runs(o, "index beyond N");
        const KindList& k = o.run->game.kinds;
        ASSERT_EQ(k.build_option_list.size(), 2u);
        EXPECT_EQ(k.build_option_list[0].kind, 0);
        EXPECT_EQ(k.build_option_list[0].build_time, 5);
        EXPECT_EQ(k.build_option_list[1].kind, -1);
    }
    {
        Damage damage(pack.root(), "Objekte/Data.dat", test::le32(1));
        const Outcome o = run_start_up(pack.root());
        const ObjectType& kind = o.run->game.kinds.object_kinds.at(0);
        EXPECT_EQ(kind.name, "");
        EXPECT_EQ(kind.flags, 0);
        EXPECT_EQ(kind.speed, 0.0f);
        expect_one_box(o, sprite_refused(std::string(objects_folder) + "Thumb.bmp"), MessageIcon::none, "count only");
    }
}

}  // namespace
}  // namespace kw
