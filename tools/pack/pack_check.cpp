/*
 * Runs the game's start-up steps on a headless backend, gathers what they report, and adds
 * findings that loading passes over in silence. check_pack drives it: pictures first, then the
 * start map and its rows, then the spelling of the data paths. These steps share one
 * CollectProblems sink, which writes straight into the result's problem list. Their order matters,
 * because the later ones read the tile sizes, the map grid and the kinds that the earlier ones
 * left in the Game. problem_text stands apart and turns one finding into terminal lines.
 */
#include "pack/pack_check.h"

#include <filesystem>
#include <new>
#include <set>
#include <tuple>

#include "base/config.h"
#include "base/messages.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "mapgen/map_generator.h"
#include "platform/headless/headless_backend.h"
#include "platform/text_encoding.h"

namespace kwpack {

using kw::DataProblem;

namespace {

// Keeps every problem once, in the order they come.
class CollectProblems final : public kw::ProblemSink {
public:
    // Holds a reference to the caller's vector, so that vector must outlive the sink.
    explicit CollectProblems(std::vector<DataProblem>& out) : out_(out) {}
    void report(const DataProblem& p) override {
        // The message and icon are not part of the key: of two problems with the same file, place
        // and reason, the first is kept and the later one dropped.
        if (seen_.insert({p.file, p.place, p.reason}).second) out_.push_back(p);
    }

private:
    std::vector<DataProblem>& out_;
    std::set<std::tuple<std::string, std::string, std::string>> seen_;
};

// Reports something that start-up passes over. The empty message is what marks it so:
// ends_start_up and problem_text both go by that field.
void note(kw::ProblemSink& sink, const std::string& file, const std::string& place, const std::string& reason) {
    sink.report({file, place, reason, "", kw::MessageIcon::none, false});
}

// The rows of the start map as the loader reads them, cell by cell: what
// loads without a word but is not what the map's maker wrote.
void check_map_rows(kw::Game& game, kw::ProblemSink& sink) {
    const std::string path = std::string(kw::maps_folder) + kw::start_map_name;
    auto file = game.platform.files().open_file_read(path, kw::max_map_file_bytes);
    if (!file) return;
    const int32_t w = game.map_grid.width, h = game.map_grid.height;
    // A cell takes three characters, so a map 20 cells wide needs 60 in each row.
    const size_t row_chars = static_cast<size_t>(w) * 3;
    int32_t lines = 0;
    for (int32_t y = 1; y <= h; ++y) {
        // Asked before read_line, because reading the last line can itself bring the file to its
        // end, and that line still counts.
        const bool present = !file->at_end();
        const std::string line = file->read_line();
        lines += present;
        // One note covers all the rows that are left. With 10 rows and 7 lines the loop stops at y
        // = 8 and tells of rows 8 to 10.
        if (!present) {
            note(sink, path, "rows " + std::to_string(y) + " to " + std::to_string(h),
                 "the file has " + std::to_string(lines) + " lines, but its size makes " + std::to_string(h) +
                     " rows: the rows after the last line are grass");
            break;
        }
        const std::string row = "row " + std::to_string(y);
        // Also guards the indexing below, which reaches up to row_chars - 1. A longer line passes
        // without a note.
        if (line.size() < row_chars) {
            note(sink, path, row,
                 std::to_string(line.size()) + " characters, the first row's " + std::to_string(row_chars) +
                     " make a row: the missing cells are grass");
            continue;
        }
        // A row gets one note, however many odd cells it has. In the four cells 000 004 001 xyz,
        // odd ends at 2 and first at 2, so the note quotes '004' and adds 1 more.
        int32_t odd = 0, first = 0;
        for (int32_t x = 1; x <= w; ++x) {
            const size_t at = static_cast<size_t>(x - 1) * 3;
            const bool digits = line[at] == '0' && line[at + 1] == '0' && line[at + 2] >= '0' && line[at + 2] <= '3';
            if (!digits && odd++ == 0) first = x;
        }
        if (odd == 0) continue;
        const size_t at = static_cast<size_t>(first - 1) * 3;
        const int32_t value = kw::parse_cell(line, at, 3);
        note(sink, path, row + ", column " + std::to_string(first),
             "'" + line.substr(at, 3) + "' reads as " + std::to_string(value) +
                 (kw::tile_kind_of(value) == value ? "" : ", no tile kind: grass") +
                 "; a cell is 000 to 003" +
                 (odd > 1 ? " (and " + std::to_string(odd - 1) + " more cells of this row)" : ""));
    }
    // After the early break above the file is already at its end, so short maps don't get this
    // note too.
    if (!file->at_end())
        note(sink, path, "after row " + std::to_string(h), "lines the row count leaves out are never read");
    for (const kw::StartTile& t : kw::start_tiles)
        if (game.map_grid.in_map(t.x, t.y) && game.map_grid.blocked(t.x, t.y))
            note(sink, path, "row " + std::to_string(t.y) + ", column " + std::to_string(t.x),
                 "a first unit starts here, but the tile is not grass");
}

// Each part of a data path as the disk spells it: the data's Windows-1252
// text in UTF-8. A part found only by ignoring letter case, or named on the
// disk in Windows-1252 bytes, loads here but is fragile: it is told.
void check_spelling(kw::Platform& platform, const std::string& data_path, std::set<std::string>& checked,
                    kw::ProblemSink& sink) {
    namespace fs = std::filesystem;
    // Grows part by part: "a\b.bmp" is looked up first as "a", then as "a\b.bmp". Each prefix goes
    // into checked, which the calls share, so a folder used by many files is told once.
    std::string prefix;
    size_t start = 0;
    while (start < data_path.size()) {
        size_t end = data_path.find_first_of("\\/", start);
        if (end == std::string::npos) end = data_path.size();
        const std::string part = data_path.substr(start, end - start);
        prefix += part;
        // A dot part names no entry whose spelling could be compared, so the walk ends here.
        if (part == ".." || part == ".") return;
        if (!part.empty() && checked.insert(prefix).second) {
            const auto host = platform.files().resolve(prefix);
            // Nothing below a part that does not resolve can be looked up. No note is made, so a
            // missing file is not told here.
            if (!host) return;
            const fs::path found(*host);
            const std::string name = found.filename().string();
            const std::string utf8 = kw::cp1252_to_utf8(part);
            std::error_code ec;
            // A symbolic link under the expected name counts as well spelt, even if the resolved
            // path ends in another name. The error_code overloads keep a failed lookup from
            // throwing.
            const bool linked = fs::is_symlink(found.parent_path() / utf8, ec) || fs::is_symlink(found.parent_path() / part, ec);
            if (name != utf8 && !linked) {
                // Reached only for names with non-ASCII characters, since for plain ASCII part and
                // utf8 are the same. An ü is the single byte FC in part but C3 BC in utf8.
                if (name == part)
                    note(sink, prefix, "", "named on the disk in Windows-1252 bytes; a Linux disk names it in UTF-8 ('" +
                                               part + "')");
                else
                    note(sink, prefix, "", "named '" + kw::host_name_as_cp1252(name) +
                                               "' on the disk: found only by ignoring letter case");
            }
        }
        if (end == data_path.size()) break;
        // Either separator in the data becomes a backslash here, so "a/b" and "a\b" share one
        // entry in checked.
        prefix += '\\';
        start = end + 1;
    }
}

void check_names(kw::Game& game, kw::ProblemSink& sink) {
    // Lives for the whole run of checks, so that folders common to several paths are visited once.
    std::set<std::string> checked;
    auto check = [&](const std::string& p) { check_spelling(game.platform, p, checked, sink); };
    check(std::string(kw::objects_folder) + "Data.dat");
    for (const kw::TileType& t : game.tiles.tile_types) check(kw::tiles_folder + t.file_name);
    for (const char* f : {"Cursor.bmp", "NewZiel.bmp"}) check(std::string(kw::sprites_folder) + f);
    for (const char* f : {"Button_Load.bmp", "Button_Save.bmp", "Button_Neu.bmp", "Button_Generate.bmp"})
        check(std::string(kw::gui_folder) + f);
    check(std::string(kw::maps_folder) + kw::start_map_name);
    for (const kw::ObjectType& kind : game.kinds.object_kinds) {
        check(kind.folder + "thumb.bmp");
        kw::for_each_anim_set(kind, [&](const kw::AnimSet& set) {
            if (game.platform.files().resolve(kind.folder + set.folder + "TimePerFrame.dat"))
                check(kind.folder + set.folder + "TimePerFrame.dat");
            // Directions are numbered from 1, and a set with none adds no folder.
            for (int32_t d = 1; d <= set.directions; ++d) check(kw::direction_folder(kind, set, d));
        });
    }
}

bool ends_start_up(const DataProblem& p) { return !p.message.empty(); }

}  // namespace

PackCheck check_pack(const std::string& root) {
    PackCheck result;
    // Declared after result, whose vector it fills. The loop below can therefore read start-up's
    // problems from result.problems.
    CollectProblems sink(result.problems);
    kw::HeadlessBackend backend;
    kw::Platform platform(backend, root);
    kw::Game game(platform);
    try {
        kw::start_up_pictures(game, sink);
        const std::string kinds_file = std::string(kw::objects_folder) + "Data.dat";
        // Looks for a problem with the kinds file that carries a message. One note is enough,
        // hence the break; its wording depends on whether any kinds were read before the refusal.
        for (const DataProblem& p : result.problems)
            if (p.file == kinds_file && ends_start_up(p)) {
                result.notes.push_back(game.kinds.object_kinds.empty()
                                           ? "Data.dat is refused: no kind's pictures are checked"
                                           : "Data.dat is refused: the pictures of the " +
                                                 std::to_string(game.kinds.object_kinds.size()) +
                                                 " kinds read from it are checked, but no build option");
                break;
            }
        // The map's extent and minimap are measured in tiles of the grass
        // picture: without one the map cannot be read as start-up reads it.
        if (game.tiles.tile_width == 0)
            result.notes.push_back("no usable grass tile: the start map is not read");
        else if (kw::load_start_map(game, sink))
            check_map_rows(game, sink);
        // Runs even when the start map was not read, since it needs only the names.
        check_names(game, sink);
    } catch (const kw::ProgramEnded&) {
        // Only the machine's checks (fonts, screen) end a headless start-up.
        for (const kw::MessageRecord& m : backend.messages)
            result.problems.push_back({"", "", "start-up ends before the pack is read", m.text, m.icon, false});
    } catch (const std::bad_alloc&) {
        // result lives outside the try, so whatever was collected before memory ran out is still
        // returned along with this entry.
        result.problems.push_back({"", "", "the pack does not fit in memory", kw::msg::out_of_memory(),
                                   kw::MessageIcon::warning, false});
    }
    return result;
}

std::string problem_text(const DataProblem& p) {
    // The fields are taken as Windows-1252 and converted one by one. A problem without a file is
    // shown under "(start-up)".
    std::string out = kw::cp1252_to_utf8(p.file.empty() ? std::string("(start-up)") : p.file);
    if (!p.place.empty()) out += ": " + kw::cp1252_to_utf8(p.place);
    out += ": " + kw::cp1252_to_utf8(p.reason) + "\n";
    if (p.message.empty()) {
        out += "    start-up goes on without a message\n";
        return out;
    }
    out += "    start-up shows \"" + std::string(kw::msg::error_title) + "\": ";
    std::string text = kw::cp1252_to_utf8(p.message);
    // Keeps the message on one terminal line: "A\rB" prints as "A | B". The search restarts from
    // the front each time and ends because the replacement holds no \r.
    for (size_t at; (at = text.find('\r')) != std::string::npos;) text.replace(at, 1, " | ");
    out += "\"" + text + "\"\n";
    return out;
}

}  // namespace kwpack
