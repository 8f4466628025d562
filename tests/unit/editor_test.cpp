// The map editor on the headless backend over a copy of the default pack:
// lines of cells, the minimap kept up cell by cell, strokes with undo and
// redo, saving and its failures, and the shared map generator.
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
#include "base/config.h"
#include "base/keys.h"
#include "mapgen/map_generator.h"
#include "mapgen/map_text.h"
#include "support/test_game.h"
#include "world/map_file.h"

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

// The maps folder on a file system of its own; skipped where nothing may be mounted.
class MountedMaps {
public:
    explicit MountedMaps(const fs::path& maps) : maps_(maps) {}
    ~MountedMaps() {
        if (mounted_) ::umount(maps_.c_str());
    }
    bool mount(const char* options) {
        mounted_ = ::mount("kw-maps", maps_.c_str(), "tmpfs", 0, options) == 0;
        if (!mounted_) error_ = std::strerror(errno);
        return mounted_;
    }
    bool make_read_only() {
        if (::mount(nullptr, maps_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
        error_ = std::strerror(errno);
        return false;
    }
    const std::string& error() const { return error_; }

private:
    fs::path maps_;
    bool mounted_ = false;
    std::string error_;
};

TEST(EditorSaveFault, AReadOnlyMapsFolder) {
    EditorRun run("TestMap.map", false);
    const std::string old = read_all(run.maps() / "TestMap.map");
    MountedMaps mounted(run.maps());
    if (!mounted.mount("size=1m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << mounted.error();
    std::ofstream(run.maps() / "TestMap.map", std::ios::binary) << old;
    if (!mounted.make_read_only()) GTEST_SKIP() << "cannot make the tmpfs read-only: " << mounted.error();
    start_editor(run.game(), run.editor, "TestMap.map");
    expect_failed_save(run, run.maps() / "TestMap.map", old, {"read-only", "keine Schreibrechte im Ordner"});
}

TEST(EditorSaveFault, AFullFileSystem) {
    EditorRun run("Klein.map", false);
    MountedMaps mounted(run.maps());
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

// Replacing a map with unsaved painting takes a second press; Escape likewise.
TEST(EditorActions, UnsavedPaintingAsksForASecondPress) {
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
    // A new map is unsaved, but another one may replace it at once.
    EXPECT_TRUE(run.editor.unsaved);
    EXPECT_TRUE(editor_generate(run.game(), run.editor));
    const uint32_t first = run.editor.seed;
    EXPECT_TRUE(editor_generate(run.game(), run.editor));
    EXPECT_NE(run.editor.seed, first);

    // Painting on it, saved, then undone: the file holds the painting and the
    // seed the rest, so the map differs from the file but nothing is lost.
    const Point q = centre(8, 4);
    run.frame(q.x, q.y, false);
    const MapView under = run.game().view;
    run.editor.chosen_kind = (run.game().map_grid.tile(under.mouse_tile_x, under.mouse_tile_y) + 1) % 4;
    run.frame(q.x, q.y, true);
    run.frame(q.x, q.y, false);
    EXPECT_TRUE(run.editor.strokes_unsaved);
    ASSERT_TRUE(editor_save(run.game(), run.editor));
    EXPECT_FALSE(run.editor.unsaved);
    editor_undo(run.game(), run.editor);
    EXPECT_TRUE(run.editor.unsaved);
    EXPECT_FALSE(run.editor.strokes_unsaved);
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
