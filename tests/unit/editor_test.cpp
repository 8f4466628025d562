// The map editor on the headless backend over a copy of the default pack:
// lines of cells, the minimap kept up cell by cell and stroke by stroke,
// strokes with undo and redo, brushes and fills, the start tiles, keys
// press by press and their names, the minimap steering the view, the strip's
// texts, saving and its failures, and the shared map generator.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/map_edits.h"
#include "base/colours.h"
#include "base/config.h"
#include "base/keys.h"
#include "mapgen/map_generator.h"
#include "mapgen/map_text.h"
#include "base/messages.h"
#include "support/folder_swap.h"
#include "support/mounted_folder.h"
#include "support/test_game.h"
#include "ui/panel_layout.h"
#include "world/map_file.h"
#include "world/minimap.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the default pack and the editor started on one of its maps.
struct EditorRun {
    explicit EditorRun(const std::string& map = "TestMap.map", bool start = true) : h(folder.path().string()) {
        for (const char* top : {"GUI", "Maps", "Objekte", "Sprites", "Tiles"})
            fs::copy(fs::path(KW_DATA_DIR) / top, folder.path() / top, fs::copy_options::recursive);
        if (start) start_editor(h.game, editor, map);
    }
    fs::path maps() const { return folder.path() / "Maps"; }
    Game& game() { return h.game; }
    // One frame with the mouse at (x, y) and the left button as given.
    void frame(int32_t x, int32_t y, bool left, bool right = false) {
        h.backend.mouse = MouseSnapshot{x, y, left, right};
        h.backend.clock += 10;
        run_editor_frame(h.game, editor);
    }
    // One frame with these key presses between it and the frame before.
    void keys(std::initializer_list<KeyPress> presses) {
        for (const KeyPress& k : presses) h.backend.keys.add_press(k);
        frame(640, 500, false);
    }
    // The minimap picture as it is, and as a build from scratch paints it.
    std::vector<uint32_t> minimap() { return h.game.platform.sprite(minimap_image)->pixels; }
    std::vector<uint32_t> rebuilt_minimap() {
        const std::vector<uint32_t> kept = minimap();
        Surface* image = h.game.platform.sprite(minimap_image);
        std::fill(image->pixels.begin(), image->pixels.end(), 0u);
        build_minimap_image(h.game);
        std::vector<uint32_t> built = image->pixels;
        image->pixels = kept;
        return built;
    }
    std::vector<int32_t> tiles() const {
        std::vector<int32_t> v;
        const MapGrid& g = h.game.map_grid;
        for (int32_t y = 1; y <= g.height; ++y)
            for (int32_t x = 1; x <= g.width; ++x) v.push_back(g.tile(x, y));
        return v;
    }
    test::ScratchFolder folder;
    test::HeadlessGame h;
    EditorState editor;
};

// The screen centre of cell (x, y) with the camera at its start (500, 0).
struct Point {
    int32_t x, y;
};
Point centre(int32_t x, int32_t y) { return {(x - y) * 32 + 500, (x + y) * 16 + 16}; }

TEST(EditorLine, SideStepsAlongTheLineFromEndToEnd) {
    const struct {
        int32_t x0, y0, x1, y1;
    } cases[] = {{0, 0, 0, 0}, {2, 3, 9, 3}, {5, 9, 5, 1}, {0, 0, 3, 1}, {4, 4, 1, 7}, {1, 1, 6, 6}, {10, 2, -7, 5}};
    for (const auto& c : cases) {
        std::vector<Point> cells;
        walk_tile_line(c.x0, c.y0, c.x1, c.y1, [&](int32_t x, int32_t y) { cells.push_back({x, y}); });
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        ASSERT_EQ(cells.size(), static_cast<size_t>(std::abs(c.x1 - c.x0) + std::abs(c.y1 - c.y0) + 1));
        EXPECT_EQ(cells.front().x, c.x0);
        EXPECT_EQ(cells.front().y, c.y0);
        EXPECT_EQ(cells.back().x, c.x1);
        EXPECT_EQ(cells.back().y, c.y1);
        const double dx = c.x1 - c.x0, dy = c.y1 - c.y0, length = std::hypot(dx, dy);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1);
            }
            if (length > 0) {
                const double off = std::abs((cells[i].x - c.x0) * dy - (cells[i].y - c.y0) * dx) / length;
                EXPECT_LE(off, 1.0) << "cell " << i << " strays from the line";
            }
        }
    }
}

// Every change of one cell leaves the minimap picture as a full build from
// scratch would paint it, on maps of one box a tile and of blocks of tiles.
TEST(EditorMinimap, CellRepaintsMatchAFullBuild) {
    EditorRun run;
    Game& game = run.game();
    std::mt19937 rng(7);
    for (auto [w, h] : {std::pair{100, 100}, {37, 23}, {10, 10}, {64, 200}, {300, 300}, {900, 700}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const GeneratedMap m = generate_map(w, h, 99);
        game.map_grid.reset(w, h);
        for (int32_t y = 1; y <= h; ++y)
            for (int32_t x = 1; x <= w; ++x) game.map_grid.set_tile(x, y, m.at(x, y));
        derive_map_extent(game);
        Surface* image = game.platform.sprite(minimap_image);
        auto rebuilt = [&] {
            std::fill(image->pixels.begin(), image->pixels.end(), 0u);
            build_minimap_image(game);
            return image->pixels;
        };
        rebuilt();
        for (int i = 0; i < 300; ++i) {
            const int32_t x = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
            const int32_t y = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
            set_map_tile(game, x, y, static_cast<int32_t>(rng() % 4));
            EXPECT_EQ(game.map_grid.blocked(x, y), game.map_grid.tile(x, y) == 0 ? 0 : 1);
            if (i % 50 == 49) {
                const std::vector<uint32_t> kept = image->pixels;
                ASSERT_EQ(kept, rebuilt()) << "after " << i + 1 << " changes";
            }
        }
    }
}

// On a new grass map, so that no tall picture in front takes the mouse from
// the cell it is meant for.
TEST(EditorStrokes, DragPaintsEveryCellBetweenFramesAndUndoRedoTakeWholeStrokes) {
    EditorRun run("Leer.map");
    const std::vector<int32_t> original = run.tiles();
    run.editor.chosen_kind = 3;
    // Down on (20, 12), one frame later at (26, 15): the cells between are painted too.
    const Point a = centre(20, 12), b = centre(26, 15), c = centre(26, 18);
    run.frame(a.x, a.y, true);
    run.frame(b.x, b.y, true);
    run.frame(c.x, c.y, true);
    run.frame(c.x, c.y, false);
    int32_t n = 0;
    walk_tile_line(20, 12, 26, 15, [&](int32_t x, int32_t y) {
        EXPECT_EQ(run.game().map_grid.tile(x, y), 3) << x << "," << y;
        EXPECT_EQ(run.game().map_grid.blocked(x, y), 1) << x << "," << y;
        ++n;
    });
    for (int32_t y = 15; y <= 18; ++y) EXPECT_EQ(run.game().map_grid.tile(26, y), 3);
    EXPECT_EQ(n, 10);
    EXPECT_TRUE(run.editor.unsaved);
    const std::vector<int32_t> painted = run.tiles();

    // A second stroke, then both undone one by one and redone.
    run.editor.chosen_kind = 2;
    const Point d = centre(30, 22);
    run.frame(d.x, d.y, true);
    run.frame(d.x, d.y, false);
    EXPECT_EQ(run.game().map_grid.tile(30, 22), 2);
    EXPECT_EQ(run.editor.history.undo_depth(), 2u);
    editor_undo(run.game(), run.editor);
    EXPECT_EQ(run.tiles(), painted);
    editor_undo(run.game(), run.editor);
    EXPECT_EQ(run.tiles(), original);
    EXPECT_FALSE(run.editor.unsaved) << "undone back to the map it started with";
    editor_undo(run.game(), run.editor);
    EXPECT_EQ(run.editor.status, "Nichts r\xFC" "ckg\xE4ngig zu machen");
    editor_redo(run.game(), run.editor);
    EXPECT_EQ(run.tiles(), painted);
    EXPECT_TRUE(run.editor.unsaved);
    // A new stroke drops what could still be redone.
    run.editor.chosen_kind = 1;
    run.frame(d.x, d.y, true);
    run.frame(d.x, d.y, false);
    EXPECT_EQ(run.editor.history.redo_depth(), 0u);

    // The right button takes the kind under the mouse; over the panel nothing is painted.
    run.frame(a.x, a.y, false, true);
    EXPECT_EQ(run.editor.chosen_kind, 3);
    const std::vector<int32_t> before_panel = run.tiles();
    run.frame(1200, 900, true);
    run.frame(1200, 900, false);
    EXPECT_EQ(run.tiles(), before_panel);
}

TEST(EditorSave, WritesTheCanonicalFormThatLoadsBackToTheSameGrid) {
    EditorRun run;
    // Values the editor does not paint survive a save as they are.
    std::string text = read_all(run.maps() / "TestMap.map");
    text.replace(0, 6, "-05999");
    std::ofstream(run.maps() / "TestMap.map", std::ios::binary) << text;
    ASSERT_TRUE(editor_load(run.game(), run.editor));
    run.editor.chosen_kind = 2;
    const Point p = centre(30, 30);
    run.frame(p.x, p.y, true);
    run.frame(p.x, p.y, false);
    // The cell under the mouse (maybe a tall picture's in front of (30, 30)).
    const int32_t px = run.game().view.mouse_tile_x, py = run.game().view.mouse_tile_y;
    ASSERT_TRUE(run.game().map_grid.in_map(px, py));
    ASSERT_TRUE(editor_save(run.game(), run.editor));
    EXPECT_EQ(run.editor.status, "Karte gespeichert");
    EXPECT_FALSE(run.editor.unsaved);

    const std::string saved = read_all(run.maps() / "TestMap.map");
    text.replace(static_cast<size_t>((py - 1) * 302 + (px - 1) * 3), 3, "002");
    EXPECT_EQ(saved, text);
    test::HeadlessGame fresh(run.folder.path().string());
    fresh.game.tiles = run.game().tiles;
    create_minimap_sprites(fresh.platform, fresh.game.minimap);
    ASSERT_EQ(load_map(fresh.game, "Maps\\TestMap.map"), 1);
    EXPECT_TRUE(same_cells(fresh.game.map_grid, run.game().map_grid));
    EXPECT_EQ(fresh.game.map_grid.tile(1, 1), -5);
    EXPECT_EQ(fresh.game.map_grid.tile(2, 1), 999);
    for (const auto& e : fs::directory_iterator(run.maps()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(EditorSave, AMapTallerThanItsTextCanHoldIsNotWritten) {
    // 10 columns, 16 CR LF lines: the loader makes 17 rows of it, which 17
    // lines of text would read back as 18.
    EditorRun run("Hoch.map", false);
    std::string text;
    for (int i = 0; i < 16; ++i) text += std::string(30, '0') + "\r\n";
    std::ofstream(run.maps() / "Hoch.map", std::ios::binary) << text;
    start_editor(run.game(), run.editor, "Hoch.map");
    ASSERT_EQ(run.game().map_grid.height, 17);
    EXPECT_FALSE(editor_save(run.game(), run.editor));
    EXPECT_EQ(run.editor.status, "Konnte Karte 'Maps\\Hoch.map' nicht speichern: zu viele Zeilen f\xFCr ihre Breite");
    EXPECT_EQ(read_all(run.maps() / "Hoch.map"), text);
    EXPECT_TRUE(map_text_reads_back(10, 14));
    EXPECT_FALSE(map_text_reads_back(10, 15));
}

// Saving where it cannot succeed: the old map stays byte for byte, the
// status names the file and the reason, and the editor goes on.
struct SaveFault {
    const char* what;
    const char* reason;
};

void expect_failed_save(EditorRun& run, const fs::path& kept, const std::string& old, const SaveFault& fault) {
    run.editor.chosen_kind = 1;
    const Point p = centre(5, 5);
    run.frame(p.x, p.y, true);
    run.frame(p.x, p.y, false);
    ASSERT_TRUE(run.editor.unsaved);
    EXPECT_FALSE(editor_save(run.game(), run.editor)) << fault.what;
    EXPECT_EQ(run.editor.status,
              "Konnte Karte 'Maps\\" + run.editor.map_name + "' nicht speichern: " + fault.reason)
        << fault.what;
    EXPECT_TRUE(run.editor.status_is_failure);
    EXPECT_TRUE(run.editor.unsaved);
    EXPECT_EQ(read_all(kept), old) << fault.what;
    run.frame(p.x, p.y, false);  // still running
    for (const auto& e : fs::directory_iterator(run.maps()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(EditorSaveFault, AFolderWhereTheMapShouldBe) {
    EditorRun run;
    fs::remove(run.maps() / "TestMap.map");
    fs::create_directory(run.maps() / "TestMap.map");
    std::ofstream(run.maps() / "TestMap.map" / "inner.txt") << "folder content";
    expect_failed_save(run, run.maps() / "TestMap.map" / "inner.txt", "folder content",
                       {"folder", "an ihrer Stelle steht ein Ordner"});
}

TEST(EditorSaveFault, AReadOnlyMapsFolder) {
    EditorRun run("TestMap.map", false);
    const std::string old = read_all(run.maps() / "TestMap.map");
    test::MountedFolder mounted(run.maps());
    if (!mounted.mount("size=1m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << mounted.error();
    std::ofstream(run.maps() / "TestMap.map", std::ios::binary) << old;
    if (!mounted.make_read_only()) GTEST_SKIP() << "cannot make the tmpfs read-only: " << mounted.error();
    start_editor(run.game(), run.editor, "TestMap.map");
    expect_failed_save(run, run.maps() / "TestMap.map", old, {"read-only", "keine Schreibrechte im Ordner"});
}

TEST(EditorSaveFault, AFullFileSystem) {
    EditorRun run("Klein.map", false);
    test::MountedFolder mounted(run.maps());
    if (!mounted.mount("size=16k")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << mounted.error();
    const std::string old = canonical_map_text(10, 10, [](int32_t x, int32_t y) { return (x + y) % 4; });
    std::ofstream(run.maps() / "Klein.map", std::ios::binary) << old;
    {
        // Whatever room is left is taken.
        std::ofstream filler(run.maps() / "filler", std::ios::binary);
        const std::string block(1024, 'f');
        for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    }
    start_editor(run.game(), run.editor, "Klein.map");
    expect_failed_save(run, run.maps() / "Klein.map", old, {"full", "kein Platz auf dem Datentr\xE4ger"});
}

// A private map stays private when the editor saves it.
TEST(EditorSave, TheMapKeepsItsPermissions) {
    EditorRun run;
    const fs::path map = run.maps() / "TestMap.map";
    fs::permissions(map, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(editor_save(run.game(), run.editor));
    EXPECT_EQ(fs::status(map).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Saving while another process swaps the Maps folder for a link to an
// outside folder and back: no save lands outside, and the ones that report
// success wrote the real Maps folder's map.
TEST(EditorSaveFault, MapsSwappedForALinkWhileSaving) {
    EditorRun run;
    test::ScratchFolder outside;
    const fs::path link = run.folder.path() / "Maps.link";
    fs::create_directory_symlink(outside.path(), link);
    int saved = 0;
    test::FolderSwapper swapper(run.maps(), link);
    // At least 300 saves, and on a busy machine more, until one has gone
    // through and the folder has been swapped often, within a bound.
    for (int i = 0; i < 20000 && (i < 300 || saved == 0 || swapper.swaps() <= 10); ++i)
        saved += editor_save(run.game(), run.editor) ? 1 : 0;
    EXPECT_GT(swapper.stop(), 10);
    EXPECT_GT(saved, 0);
    EXPECT_TRUE(fs::is_empty(outside.path())) << "a save went outside the program folder";
}

TEST(EditorStart, NamesOutsideTheMapsFolderAreRefused) {
    for (const char* good : {"TestMap.map", "Insel 2.map", "x"}) EXPECT_TRUE(editor_map_name_allowed(good)) << good;
    for (const char* bad : {"", "..", ".versteckt.map", "../TestMap.map", "Unter/Karte.map", "Unter\\Karte.map",
                            "C:Karte.map"})
        EXPECT_FALSE(editor_map_name_allowed(bad)) << bad;

    EditorRun run("../Daten.map", false);
    try {
        start_editor(run.game(), run.editor, "../Daten.map");
        FAIL() << "the editor started on ../Daten.map";
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.status, 1);
    }
    ASSERT_EQ(run.h.backend.messages.size(), 1u);
    EXPECT_EQ(run.h.backend.messages[0].title, "Fehler");
    EXPECT_EQ(run.h.backend.messages[0].text,
              "Der Kartenname '../Daten.map' ist ung\xFCltig: erlaubt ist nur ein Dateiname im Ordner Maps\\ !"
              "\rProgramm muss beendet werden !");
}

TEST(EditorStart, AMissingMapGivesANewOneAndABrokenOneIsLeftAlone) {
    EditorRun fresh("Neu.map");
    EXPECT_EQ(fresh.game().map_grid.width, 100);
    EXPECT_EQ(fresh.game().map_grid.height, 100);
    EXPECT_FALSE(fs::exists(fresh.maps() / "Neu.map"));

    EditorRun broken("Kaputt.map", false);
    std::ofstream(broken.maps() / "Kaputt.map", std::ios::binary) << "00";
    EXPECT_THROW(start_editor(broken.game(), broken.editor, "Kaputt.map"), ProgramEnded);
    ASSERT_EQ(broken.h.backend.messages.size(), 1u);
    EXPECT_EQ(broken.h.backend.messages[0].text, "Konnte Map 'Kaputt.map' nicht laden !\rProgramm muss beendet werden !");
    EXPECT_EQ(read_all(broken.maps() / "Kaputt.map"), "00");
}

// Replacing a map that differs from its file takes a second press, whatever
// made the difference (painting, or a whole new or generated map); Escape
// likewise.
TEST(EditorActions, AMapThatDiffersFromItsFileAsksForASecondPress) {
    EditorRun run;
    run.editor.chosen_kind = 1;
    const Point p = centre(6, 12);
    run.frame(p.x, p.y, true);
    run.frame(p.x, p.y, false);
    EXPECT_FALSE(editor_new_map(run.game(), run.editor));
    EXPECT_EQ(run.editor.armed, EditorAction::make_new);
    EXPECT_EQ(run.game().map_grid.tile(6, 12), 1);
    run.editor.size_index = 0;
    EXPECT_TRUE(editor_new_map(run.game(), run.editor));
    EXPECT_EQ(run.game().map_grid.width, 10);
    EXPECT_EQ(run.tiles(), std::vector<int32_t>(100, 0));
    // A new map is not in the file: Generieren, Laden and Neu over it each ask.
    EXPECT_TRUE(run.editor.unsaved);
    EXPECT_FALSE(editor_generate(run.game(), run.editor));
    EXPECT_TRUE(editor_generate(run.game(), run.editor));
    const uint32_t first = run.editor.seed;
    const std::vector<int32_t> generated = run.tiles();
    EXPECT_FALSE(editor_load(run.game(), run.editor));
    EXPECT_FALSE(editor_new_map(run.game(), run.editor)) << "a press of another button asks again";
    EXPECT_EQ(run.tiles(), generated);
    EXPECT_TRUE(editor_generate(run.game(), run.editor) || editor_generate(run.game(), run.editor));
    EXPECT_NE(run.editor.seed, first);

    // Painting on it, saved, then undone: the map differs from the file again.
    const Point q = centre(8, 4);
    run.frame(q.x, q.y, false);
    const MapView under = run.game().view;
    run.editor.chosen_kind = (run.game().map_grid.tile(under.mouse_tile_x, under.mouse_tile_y) + 1) % 4;
    run.frame(q.x, q.y, true);
    run.frame(q.x, q.y, false);
    ASSERT_TRUE(editor_save(run.game(), run.editor));
    EXPECT_FALSE(run.editor.unsaved);
    // Saved: Laden reads it back at once.
    EXPECT_TRUE(editor_load(run.game(), run.editor));
    run.editor.chosen_kind = (run.editor.chosen_kind + 1) % 4;
    run.frame(q.x, q.y, true);
    run.frame(q.x, q.y, false);
    ASSERT_TRUE(editor_save(run.game(), run.editor));
    editor_undo(run.game(), run.editor);
    EXPECT_TRUE(run.editor.unsaved);
    editor_redo(run.game(), run.editor);
    EXPECT_FALSE(run.editor.unsaved) << "redone to what was saved";
    editor_undo(run.game(), run.editor);

    // Escape with unsaved changes: the first press warns, the second ends.
    auto escape = [&](bool down) {
        run.h.backend.keys.down[key_escape] = down;
        run.frame(640, 500, false);
    };
    escape(true);
    EXPECT_EQ(run.editor.armed, EditorAction::quit);
    escape(false);
    EXPECT_THROW(escape(true), ProgramEnded);
}

// Every press between two frames counts, in order, with the Ctrl state it
// came with: five taps make five steps, and a chord whose Ctrl was already
// let go when the frame reads the keys is still the chord.
TEST(EditorKeys, EveryPressCountsWithItsOwnCtrl) {
    EditorRun run("Leer.map");
    run.editor.size_index = 0;
    run.keys({{key_equals, false}, {key_equals, false}, {key_keypad_plus, false}, {key_bracket_right, false},
              {key_equals, false}});
    EXPECT_EQ(editor_map_size(run.editor), 500);
    run.keys({{key_minus, false}, {key_slash, false}});
    EXPECT_EQ(editor_map_size(run.editor), 100);

    run.editor.chosen_kind = 2;
    for (int32_t x : {20, 24, 28}) {
        const Point p = centre(x, 12);
        run.frame(p.x, p.y, true);
        run.frame(p.x, p.y, false);
    }
    const std::vector<int32_t> painted = run.tiles();
    ASSERT_EQ(run.editor.history.undo_depth(), 3u);
    // Ctrl+Z twice and Ctrl+Y once, all in one frame, leave one stroke
    // undone; a Z without Ctrl does nothing.
    run.keys({{key_left_ctrl, false}, {key_z, true}, {key_z, true}, {key_y, true}, {key_z, false}});
    EXPECT_EQ(run.editor.history.undo_depth(), 2u);
    EXPECT_EQ(run.editor.history.redo_depth(), 1u);
    EXPECT_EQ(run.game().map_grid.tile(28, 12), 0);
    run.keys({{key_y, true}});
    EXPECT_EQ(run.tiles(), painted);
    run.keys({{key_s, true}});
    EXPECT_FALSE(run.editor.unsaved);
    EXPECT_TRUE(fs::exists(run.maps() / "Leer.map"));
    // Kinds and tools by key, several in one frame: the last one stays.
    run.keys({{key_1 + 3, false}, {key_1, false}, {key_b, false}, {key_b, false}});
    EXPECT_EQ(run.editor.chosen_kind, 0);
    EXPECT_EQ(run.editor.tool, EditorTool::brush_5);
    run.keys({{key_b, false}, {key_f, false}});
    EXPECT_EQ(run.editor.tool, EditorTool::fill);
    // Two Escape presses in one frame over unsaved changes: warned, then ended.
    run.keys({{key_1 + 1, false}});
    const Point p = centre(30, 30);
    run.editor.tool = EditorTool::brush_1;
    run.frame(p.x, p.y, true);
    run.frame(p.x, p.y, false);
    ASSERT_TRUE(run.editor.unsaved);
    EXPECT_THROW(run.keys({{key_escape, false}, {key_escape, false}}), ProgramEnded);
}

// A backend whose keyboard has a German layout: the keys at the US Z and Y
// bear Y and Z, the US - and = keys bear sharp s and an accent, + and - lie
// where the US ] and / are.
struct GermanKeys : HeadlessBackend {
    std::string key_name(int32_t code) override {
        switch (code) {
            case key_z: return "Y";
            case key_y: return "Z";
            case key_minus: return "\xC3\x9F";
            case key_equals: return "\xC2\xB4";
            case key_bracket_right: return "+";
            case key_slash: return "-";
            default: return us_key_name(code);
        }
    }
};

TEST(EditorKeys, TheHelpNamesTheKeysOfTheLayout) {
    EditorRun run("Leer.map");
    const std::vector<std::string> us = run.editor.key_help;
    ASSERT_GE(us.size(), 5u);
    EXPECT_EQ(us[2], "Strg+Z zur\xFC" "ck");
    EXPECT_EQ(us[3], "Strg+Y wieder");
    EXPECT_EQ(us[4], "Strg+S sichern");
    EXPECT_EQ(run.editor.size_keys, "+/-");

    GermanKeys german;
    Platform p(german, run.folder.path().string());
    EditorState e;
    name_editor_keys(p, e);
    EXPECT_EQ(e.key_help[2], "Strg+Y zur\xFC" "ck") << "the key labelled Y undoes on this layout";
    EXPECT_EQ(e.key_help[3], "Strg+Z wieder");
    EXPECT_EQ(e.key_help[4], "Strg+S sichern");
    EXPECT_EQ(e.size_keys, "+/-");
    // A name the code page lacks falls back to the US key's name.
    struct Greek : HeadlessBackend {
        std::string key_name(int32_t code) override { return code == key_s ? "\xCF\x83" : us_key_name(code); }
    } greek;
    Platform g(greek, run.folder.path().string());
    EXPECT_EQ(g.key_name(key_s), "S");
    EXPECT_EQ(p.key_name(key_minus), "\xDF");
}

// Brushes paint squares of 1, 3 and 5 tiles a side along the drag, each
// stroke one undo step; the minimap after every stroke, undo and redo is
// the picture a build from scratch paints.
TEST(EditorBrushes, SquaresAlongTheDragEachStrokeOneStep) {
    EditorRun run("Leer.map");
    run.editor.chosen_kind = 2;
    const struct {
        EditorTool tool;
        int32_t x, y, side;
    } cases[] = {{EditorTool::brush_1, 20, 20, 1}, {EditorTool::brush_3, 27, 20, 3}, {EditorTool::brush_5, 34, 20, 5}};
    for (const auto& c : cases) {
        run.editor.tool = c.tool;
        const Point p = centre(c.x, c.y);
        run.frame(p.x, p.y, true);
        run.frame(p.x, p.y, false);
        int32_t trees = 0;
        for (int32_t y = c.y - 3; y <= c.y + 3; ++y)
            for (int32_t x = c.x - 3; x <= c.x + 3; ++x) trees += run.game().map_grid.tile(x, y) == 2;
        EXPECT_EQ(trees, c.side * c.side) << c.side;
        EXPECT_EQ(run.game().map_grid.blocked(c.x + c.side / 2, c.y - c.side / 2), 1);
        EXPECT_EQ(run.minimap(), run.rebuilt_minimap()) << c.side;
    }
    // A 5-brush dragged three tiles along x: a band of 5 x 8.
    run.editor.chosen_kind = 3;
    const Point a = centre(20, 30), b = centre(23, 30);
    run.frame(a.x, a.y, true);
    run.frame(b.x, b.y, true);
    run.frame(b.x, b.y, false);
    int32_t band = 0;
    for (int32_t y = 25; y <= 35; ++y)
        for (int32_t x = 15; x <= 28; ++x) band += run.game().map_grid.tile(x, y) == 3;
    EXPECT_EQ(band, 5 * 8);
    EXPECT_EQ(run.editor.history.undo_depth(), 4u);
    editor_undo(run.game(), run.editor);
    EXPECT_EQ(run.game().map_grid.tile(20, 30), 0);
    EXPECT_EQ(run.minimap(), run.rebuilt_minimap());
    editor_redo(run.game(), run.editor);
    EXPECT_EQ(run.minimap(), run.rebuilt_minimap());
}

// A fill takes the connected tiles of the clicked kind and no others, in
// one undo step, whichever way the minimap is repainted.
TEST(EditorFill, ConnectedTilesOfOneKindInOneStep) {
    EditorRun run("Leer.map");
    // A ring of houses around (15..19, 15..19) keeps its inside apart.
    for (int32_t i = 14; i <= 20; ++i)
        for (auto [x, y] : {std::pair{i, 14}, {i, 20}, {14, i}, {20, i}}) set_map_tile(run.game(), x, y, 1);
    run.editor.history.clear();
    const std::vector<int32_t> before = run.tiles();
    run.editor.chosen_kind = 2;
    run.editor.tool = EditorTool::fill;
    const Point inside = centre(17, 17);
    run.frame(inside.x, inside.y, true);
    run.frame(inside.x, inside.y, true);  // held: still one fill
    run.frame(inside.x, inside.y, false);
    int32_t trees = 0;
    for (int32_t t : run.tiles()) trees += t == 2;
    EXPECT_EQ(trees, 25);
    EXPECT_EQ(run.game().map_grid.tile(14, 17), 1);
    EXPECT_EQ(run.editor.status, "Gef\xFCllt: 25 Felder");
    EXPECT_EQ(run.minimap(), run.rebuilt_minimap());

    // Outside the ring: everything else but the start tiles, one step.
    const Point outside = centre(20, 10);
    run.frame(outside.x, outside.y, true);
    run.frame(outside.x, outside.y, false);
    EXPECT_EQ(run.editor.history.undo_depth(), 2u);
    for (const StartTile& t : start_tiles) EXPECT_EQ(run.game().map_grid.tile(t.x, t.y), 0);
    EXPECT_EQ(run.game().map_grid.tile(100, 100), 2);
    EXPECT_EQ(run.game().map_grid.tile(14, 14), 1);
    EXPECT_TRUE(run.editor.status_is_failure) << "the start tiles were left: said so";
    EXPECT_EQ(run.minimap(), run.rebuilt_minimap());
    editor_undo(run.game(), run.editor);
    editor_undo(run.game(), run.editor);
    EXPECT_EQ(run.tiles(), before);
    EXPECT_EQ(run.minimap(), run.rebuilt_minimap());
    // Filling a kind with itself changes nothing and makes no step.
    run.editor.chosen_kind = 0;
    EXPECT_FALSE(editor_fill(run.game(), run.editor, 50, 60));
    EXPECT_EQ(run.editor.history.undo_depth(), 0u);
    EXPECT_TRUE(connected_cells(run.game(), 50, 60, 100).empty()) << "more cells than the limit";
    EXPECT_TRUE(connected_cells(run.game(), 0, 60, 100000).empty()) << "off the map";
}

// The start tiles stay grass: any brush refuses them with a message and
// paints the rest; the map shows them outlined.
TEST(EditorStartTiles, RefusedAndMarked) {
    EditorRun run("Leer.map");
    run.editor.chosen_kind = 3;
    run.editor.tool = EditorTool::brush_5;
    const Point p = centre(10, 10);
    run.frame(p.x, p.y, true);
    run.frame(p.x, p.y, false);
    for (const StartTile& t : start_tiles) EXPECT_EQ(run.game().map_grid.tile(t.x, t.y), 0) << t.x << "," << t.y;
    EXPECT_EQ(run.game().map_grid.tile(8, 8), 3);
    EXPECT_EQ(run.game().map_grid.tile(11, 10), 3);
    EXPECT_TRUE(run.editor.status_is_failure);
    EXPECT_EQ(run.editor.status, msg::start_tile_kept);
    // Grass may be painted there (a hand-made file may hold something else).
    run.game().map_grid.set_tile(1, 2, 2);
    run.editor.chosen_kind = 0;
    run.editor.tool = EditorTool::brush_1;
    const Point q = centre(1, 2);
    run.frame(q.x, q.y, true);
    run.frame(q.x, q.y, false);
    EXPECT_EQ(run.game().map_grid.tile(1, 2), 0);
    // The outline: the left corner of tile (9, 9)'s diamond is yellow.
    run.frame(640, 500, false);
    const Surface& screen = run.game().platform.back_buffer();
    const Point c = centre(9, 9);
    EXPECT_EQ(screen.row(c.y)[c.x - 32], bgr_to_xrgb(static_cast<uint32_t>(colour_yellow)));
}

// A click on the minimap puts the map point under it at the screen's
// centre; a click beside the map's diamond the nearest point of the map.
TEST(EditorMinimap, AClickMovesTheViewThere) {
    EditorRun run("Leer.map");
    Game& game = run.game();
    const MapExtent& e = game.extent;
    for (auto [tx, ty] : {std::pair{50, 50}, {90, 20}, {15, 80}}) {
        // Tile (tx, ty)'s box on the minimap, and its middle.
        const int32_t mx = static_cast<int32_t>(std::lround(((tx - ty) * 0.5f - 0.5f) * e.minimap_cell_width +
                                                            game.minimap.minimap_half_width + e.minimap_cell_width / 2));
        const int32_t my = static_cast<int32_t>(std::lround((tx + ty) * 0.5f * e.minimap_cell_height +
                                                            e.minimap_cell_height / 2));
        run.frame(mx, my, true);
        run.frame(mx, my, false);
        run.frame(screen_width / 2, screen_height / 2, false);
        EXPECT_NEAR(game.view.mouse_tile_x, tx, 1) << tx << "," << ty;
        EXPECT_NEAR(game.view.mouse_tile_y, ty, 1) << tx << "," << ty;
    }
    EXPECT_EQ(run.editor.history.undo_depth(), 0u) << "a click on the minimap paints nothing";
    // The minimap's corner lies beside the diamond: the centre stays on the map.
    run.frame(1, 1, true);
    run.frame(1, 1, false);
    run.frame(screen_width / 2, screen_height / 2, false);
    EXPECT_TRUE(game.map_grid.in_map(game.view.mouse_tile_x, game.view.mouse_tile_y));
}

// A name typed in UTF-8 is the file's name on the disk and shows as typed.
TEST(EditorStart, AUtf8NameIsTheFileAndShowsAsTyped) {
    EditorRun run("K\xC3\xA4rte.map");
    EXPECT_EQ(run.editor.shown_name, "K\xE4rte.map");
    EXPECT_EQ(run.editor.status, "Neue Karte 'Maps\\K\xE4rte.map' (noch nicht gespeichert)");
    ASSERT_TRUE(editor_save(run.game(), run.editor));
    EXPECT_TRUE(fs::exists(run.maps() / "K\xC3\xA4rte.map"));
    EXPECT_TRUE(editor_load(run.game(), run.editor));
}

// The strip's texts are broken into lines that fit its room, at blanks, and
// a word too long for a line in pieces; nothing is lost.
TEST(EditorPanel, TextsFitTheirRoom) {
    EditorRun run("Leer.map");
    Platform& p = run.game().platform;
    p.begin_drawing(screen_target);
    p.use_font(small_font);
    const int32_t room = screen_width - 1 - (panel::strip_left + 5);
    std::vector<std::string> texts = run.editor.key_help;
    texts.push_back(msg::editor_unsaved);
    texts.push_back(std::string(60, 'W'));
    for (const std::string& text : texts) {
        const std::vector<std::string> lines = fit_text(p, text, room);
        std::string joined, pieces;
        for (const std::string& line : lines) {
            EXPECT_LE(p.text_width(line), room) << line;
            joined += (joined.empty() ? "" : " ") + line;
            pieces += line;
        }
        EXPECT_TRUE(joined == text || pieces == text) << text;
    }
    EXPECT_GT(p.text_width("Strg+S sichern"), 0);
    // In the narrow font the notice breaks between its two words.
    ASSERT_TRUE(run.editor.narrow_font);
    p.use_font(editor_narrow_font);
    EXPECT_EQ(fit_text(p, msg::editor_unsaved, room), (std::vector<std::string>{"Ungespeicherte", "\xC4nderungen"}));
    p.end_drawing();
}

TEST(MapGenerator, SameSeedSameMapStartOpenAndAllGrassJoined) {
    for (auto [w, h] : {std::pair{10, 10}, {31, 47}, {100, 100}, {250, 250}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const GeneratedMap a = generate_map(w, h, 4242);
        EXPECT_EQ(a.cells, generate_map(w, h, 4242).cells);
        EXPECT_NE(a.cells, generate_map(w, h, 4243).cells);
        for (const StartTile& t : start_tiles)
            for (int32_t y = t.y - start_clearance; y <= t.y + start_clearance; ++y)
                for (int32_t x = t.x - start_clearance; x <= t.x + start_clearance; ++x)
                    if (a.on_map(x, y)) {
                        EXPECT_EQ(a.at(x, y), cell_grass) << x << "," << y;
                    }
        std::vector<int32_t> region(a.cells.size(), 0);
        const int32_t grass = static_cast<int32_t>(std::count(a.cells.begin(), a.cells.end(), cell_grass));
        EXPECT_EQ(flood_grass(a, region, 9, 9, 1), grass);
        if (w * h >= 10000) {
            for (int32_t kind : {cell_house, cell_tree, cell_highrise})
                EXPECT_GT(std::count(a.cells.begin(), a.cells.end(), kind), w * h / 100) << kind;
        }
    }
}

}  // namespace
}  // namespace kw
