#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../apps/sim_json.h"
#include "base/config.h"
#include "base/hash.h"
#include "base/keys.h"
#include "frame/data_digest.h"
#include "frame/frame_loop.h"
#include "frame/save_game.h"
#include "frame/start_up.h"
#include "support/random_player.h"
#include "support/test_game.h"

namespace kw {
namespace {

struct Started : test::HeadlessGame {
    explicit Started(uint32_t clock = 50000, const std::string& root = KW_DATA_DIR) : HeadlessGame(root) {
        backend.clock = clock;
        start_up(game);
    }
};

// A busy player: orders often, up to thirteen products at a time.
constexpr test::PlayerPace busy{6, 13};

// The other game gets the input the player gave the first, its clock
// standing clock_shift later.
void same_input(const test::HeadlessGame& from, test::HeadlessGame& to, uint32_t clock_shift) {
    to.backend.mouse = from.backend.mouse;
    to.backend.keys = from.backend.keys;
    to.backend.focus = from.backend.focus;
    to.backend.clock = from.backend.clock + clock_shift;
}

std::string screen_digest(const Platform& p) {
    const Surface& s = p.back_buffer();
    return std::to_string(hash64(s.pixels.data(), s.pixels.size() * sizeof s.pixels[0]));
}

std::string dump(const Game& g) { return json_line(dump_json(g)); }

// Whether the game is in the state a save is wanted in.
using Moment = bool (*)(const Game&);
bool any_object(const Game& g, bool (*test)(const Game&, const WorldObject&)) {
    for (const ObjectNode& n : g.objects.store)
        if (test(g, n.object)) return true;
    return false;
}
bool mid_step(const Game& g) {
    return any_object(g, [](const Game&, const WorldObject& o) { return o.Stepping == 1; });
}
bool mid_construction(const Game& g) {
    return any_object(g, [](const Game& gg, const WorldObject& o) { return o.State == state_building && is_mobile(gg, o); });
}
bool full_queue(const Game& g) {
    return any_object(g, [](const Game&, const WorldObject& o) { return o.ToBuild[build_queue_length - 1].holds_kind(); });
}
bool pending_placement(const Game& g) { return g.commands.command_mode == placement_mode; }
bool any_moment(const Game&) { return true; }

// Saved after a random number of frames (or the first frame after it in
// the wanted state) and loaded into a freshly started game, the game goes on
// over the next frames with exactly the dumps and screens of the game that
// was never saved; the path layer and grid agree at the end.
TEST(FrameSaveGame, LoadedGameGoesOnExactlyAsTheUnsavedOne) {
    const struct {
        const char* what;
        Moment moment;
        uint32_t seed;
        uint32_t clock_shift;  // the loading game's clock stands this much later
    } cases[] = {
        {"mid-step", mid_step, 11, 0},
        {"mid-construction", mid_construction, 12, 0},
        {"full queue", full_queue, 13, 0},
        {"pending placement", pending_placement, 14, 0},
        {"random frame, clock wrapping", any_moment, 16, 0},
        {"random frame, later clock", any_moment, 17, 987654},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Started a(c.seed == 16 ? 0xFFFFFFFFu - 3000u : 50000u);
        test::RandomPlayer player(a, c.seed, busy);
        const int wanted = player.pick(20, 250);
        for (int frame = 0; frame < 20000 && !(frame >= wanted && c.moment(a.game)); ++frame) {
            player.next_frame();
            run_frame(a.game);
        }
        ASSERT_TRUE(c.moment(a.game)) << "the session never got there";
        const std::string bytes = save_game_bytes(a.game);

        Started b;
        same_input(a, b, c.clock_shift);
        std::string reason;
        ASSERT_TRUE(load_game_bytes(b.game, bytes, reason)) << reason;
        for (int f = 0; f < 120; ++f) {
            player.next_frame();
            same_input(a, b, c.clock_shift);
            run_frame(a.game);
            run_frame(b.game);
            if (f % 3 != 0) continue;  // every frame counts, every third is compared
            ASSERT_EQ(screen_digest(b.platform), screen_digest(a.platform)) << "frame " << f << " after the load";
            if (c.clock_shift == 0) {
                ASSERT_EQ(dump(b.game), dump(a.game)) << "frame " << f << " after the load";
            } else {
                // Clock readings differ by the shift, everything else is the same.
                SimJson da = dump_json(a.game), db = dump_json(b.game);
                for (SimJson* d : {&da, &db}) {
                    const int64_t shift = d == &db ? c.clock_shift : 0;
                    (*d)["now_ms"] = static_cast<int32_t>(static_cast<uint32_t>((*d)["now_ms"].get<int64_t>() - shift));
                    for (SimJson& o : (*d)["objects"]) {
                        o["FrameStart"] = static_cast<int32_t>(static_cast<uint32_t>(o["FrameStart"].get<int64_t>() - shift));
                        if (o["BuildStart"] != -1)
                            o["BuildStart"] = static_cast<int32_t>(static_cast<uint32_t>(o["BuildStart"].get<int64_t>() - shift));
                    }
                }
                ASSERT_EQ(json_line(db), json_line(da)) << "frame " << f << " after the load";
            }
        }
        EXPECT_EQ(json_line(grid_json(b.game)), json_line(grid_json(a.game)));
        // From a tile to itself the search leaves the last wave's marks.
        const WorldObject& o = a.game.objects.store[0].object;
        const int32_t ra = next_path_step(a.game.map_grid, a.game.path, o.TileX, o.TileY, o.TileX, o.TileY);
        const int32_t rb = next_path_step(b.game.map_grid, b.game.path, o.TileX, o.TileY, o.TileX, o.TileY);
        EXPECT_EQ(json_line(path_json(b.game, rb)), json_line(path_json(a.game, ra)));
    }
}

// Where the sections of a save begin, by their tags.
std::vector<size_t> section_starts(const std::string& bytes) {
    std::vector<size_t> starts;
    for (const char* tag : {"CLCK", "VIEW", "CMND", "PATH", "GRID", "OBJS"}) starts.push_back(bytes.find(tag, 24));
    return starts;
}

// The save with its digest made right again after a change, as a file
// made on purpose would be.
std::string with_digest(std::string bytes) {
    const uint64_t d = hash64(bytes.data(), bytes.size() - 8);
    std::memcpy(bytes.data() + bytes.size() - 8, &d, 8);
    return bytes;
}

template <class T>
std::string with_value(std::string bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return with_digest(bytes);
}

// Each damaged save is refused with its reason and changes nothing.
TEST(FrameSaveGame, DamagedSavesAreRefusedAndChangeNothing) {
    Started a;
    test::RandomPlayer player(a, 5, busy);
    for (int f = 0; f < 200; ++f) {
        player.next_frame();
        run_frame(a.game);
    }
    a.game.commands.kept_groups[2] = {1, {0, 1, 2}};  // kept under number 3
    const std::string good = save_game_bytes(a.game);
    const std::vector<size_t> starts = section_starts(good);
    for (size_t s : starts) ASSERT_NE(s, std::string::npos);
    const size_t objects_at = starts[5] + 4 + 8 + 4;  // the first record
    const size_t commands_at = starts[2] + 12;
    const size_t objects = a.game.objects.size();

    struct Case {
        std::string what, bytes;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"empty file", "", "Datei ist kein Spielstand"},
        {"another file", "BM\x36\x00\x00\x00 a picture", "Datei ist kein Spielstand"},
        {"header only", good.substr(0, 24), "Spielstand besch\xE4" "digt"},
        {"last byte flipped", good.substr(0, good.size() - 1) + char(good.back() ^ 1), "Spielstand besch\xE4" "digt"},
        {"a byte too many", good + "x", "Spielstand besch\xE4" "digt"},
        {"newer version", with_value(good, 8, save_format_version + 1), "Spielstand aus einer neueren Version"},
        {"version 0", with_value(good, 8, uint32_t{0}), "Spielstand besch\xE4" "digt"},
        {"other data", with_value(good, 16, data_digest(a.game) + 1), "Spielstand passt nicht zu den Daten"},
        {"other map size", with_value(good, starts[4] + 12, a.game.map_grid.width + 1),
         "Spielstand passt nicht zu den Daten"},
        {"other tiles", with_value(good, starts[4] + 20, uint64_t{12345}), "Spielstand passt nicht zu den Daten"},
        {"no such kind", with_value(good, objects_at, int32_t{99}), "Spielstand besch\xE4" "digt"},
        {"off the map", with_value(good, objects_at + 4 * 30, int32_t{-5}), "Spielstand besch\xE4" "digt"},  // TileX
        {"offset not a number", with_value(good, objects_at + 4 * 32, std::nanf("")), "Spielstand besch\xE4" "digt"},
        {"selected object missing", with_value(good, commands_at, int32_t{100000}), "Spielstand besch\xE4" "digt"},
        {"command mode 7", with_value(good, commands_at + 4, int32_t{7}), "Spielstand besch\xE4" "digt"},
        {"camera infinite", with_value(good, starts[1] + 12, INFINITY), "Spielstand besch\xE4" "digt"},
        {"list order repeats", with_value(good, good.size() - 8 - objects - 4, int32_t{0}),
         "Spielstand besch\xE4" "digt"},
        {"start marker 2", with_value(good, good.size() - 8 - 1, uint8_t{2}), "Spielstand besch\xE4" "digt"},
        {"section tag", with_value(good, starts[3], 'X'), "Spielstand besch\xE4" "digt"},
    };
    // Cut short at every section, a byte into it and a byte before it.
    for (size_t s : starts)
        for (size_t cut : {s - 1, s, s + 1, s + 13})
            cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut), "Spielstand besch\xE4" "digt"});
    // A byte flipped in each section, in the header and in the digest.
    std::vector<size_t> flips = {9, 17, good.size() - 3};
    for (size_t s : starts) flips.push_back(s + 14);
    for (size_t at : flips) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x40);
        cases.push_back({"flipped at " + std::to_string(at), b, "Spielstand besch\xE4" "digt"});
    }

    Started b;
    for (int f = 0; f < 30; ++f) run_frame(b.game);
    const std::string before = dump(b.game), grid_before = json_line(grid_json(b.game));
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(load_game_bytes(b.game, c.bytes, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(dump(b.game), before) << c.what;
    }
    EXPECT_EQ(json_line(grid_json(b.game)), grid_before);
    // The good save still loads.
    b.backend.clock = a.backend.clock;
    b.backend.mouse = a.backend.mouse;
    b.platform.poll_mouse();
    std::string reason;
    EXPECT_TRUE(load_game_bytes(b.game, good, reason)) << reason;
    EXPECT_EQ(dump(b.game), dump(a.game));
    EXPECT_EQ(b.game.commands.group, a.game.commands.group);
    EXPECT_EQ(b.game.commands.kept_groups[2].selected, 1);
    EXPECT_EQ(b.game.commands.kept_groups[2].members, (std::vector<int32_t>{0, 1, 2}));
}

std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// F5 writes Spielstand.sav in the program folder and F9 loads it, once per
// press, each with its note on the status line; F9 without a save says so
// and changes nothing.
TEST(FrameSaveGame, KeysSaveAndLoadBesideTheProgram) {
    test::ScratchFolder folder;
    for (const char* part : {"Objekte", "Sprites", "GUI", "Tiles", "Maps"})
        std::filesystem::copy(std::filesystem::path(KW_DATA_DIR) / part, folder.path() / part,
                              std::filesystem::copy_options::recursive);
    const std::filesystem::path file = folder.path() / save_file_name;
    Started a(50000, folder.path().string());
    auto frames = [&](int n, int32_t key) {
        for (int f = 0; f < n; ++f) {
            a.backend.keys.down[static_cast<size_t>(key)] = true;
            a.backend.clock += 15;
            run_frame(a.game);
        }
        a.backend.keys.down[static_cast<size_t>(key)] = false;
    };
    a.backend.mouse = {700, 500, false, false};
    frames(1, key_f9);
    EXPECT_EQ(a.game.panel.notice, "Kein Spielstand gefunden");
    EXPECT_EQ(a.game.clock.frames_run, 1);

    a.backend.mouse.right = true;  // the selected unit sent off
    frames(20, 0);
    a.backend.mouse.right = false;
    frames(1, key_f5);
    EXPECT_EQ(a.game.panel.notice, "Spiel gespeichert");
    const std::string saved = file_bytes(file);
    ASSERT_FALSE(saved.empty());
    const std::string objects_saved = dump_json(a.game)["objects"].dump();

    frames(30, key_f5);  // held: no second save
    EXPECT_EQ(file_bytes(file), saved);
    EXPECT_NE(dump_json(a.game)["objects"].dump(), objects_saved);

    frames(1, key_f9);
    EXPECT_EQ(a.game.panel.notice, "Spiel geladen");
    EXPECT_EQ(a.game.clock.frames_run, 22);
    EXPECT_EQ(dump_json(a.game)["objects"].dump().size(), objects_saved.size());
    EXPECT_EQ(a.game.commands.selected_path_status, path_step);

    // A save where the folder holds something else under that name fails
    // with the reason, and the game goes on.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "inside");
    frames(2, key_f5);
    EXPECT_EQ(a.game.panel.notice.rfind("Spielstand konnte nicht gespeichert werden", 0), 0u) << a.game.panel.notice;
}

}  // namespace
}  // namespace kw
