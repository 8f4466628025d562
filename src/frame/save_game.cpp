// A save is a header, six sections and a digest of everything before it:
//
//   "KWSPIEL" 0x1A, version (u32), 0 (u32), data digest (u64)
//   per section: tag (4 letters), size (u64), contents
//     CLCK  frames_run, frame_time, last_frame_clock
//     VIEW  camera, mouse tile
//     CMND  selection and command state, menu latch, panel and its note,
//           the selected group and the nine kept groups
//     PATH  wave_top, next step
//     GRID  width, height, the tile layer's hash64, then `blocked` and
//           `path_mark` of every grid cell
//     OBJS  count, the records in creation order, the list order as ids,
//           a byte per record: 1 where BuildStart is "none" (-1)
//   hash64 of all the bytes before (u64)
//
// Numbers are little-endian, floats as their bits. Clock readings
// (last_frame_clock, BuildStart, FrameStart, the note's start) are stored
// as their distance from the clock at saving; BuildStart's "none" (-1)
// stays a marker beside the records.
#include "frame/save_game.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

#include "base/config.h"
#include "base/hash.h"
#include "base/keys.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "frame/data_digest.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/session_journal.h"

namespace kw {

static_assert(std::endian::native == std::endian::little, "records and layers are stored as their bytes");

// A field added to one of these records must be added to the save as well
// (both directions below), or a loaded game would not go on as it was. The
// sizes are those of a 64-bit build (the command state holds pointers); the
// browser's 32-bit build is checked by the desktop's.
static_assert(sizeof(void*) != 8 ||
                  (sizeof(WorldObject) == 160 && sizeof(CommandState) == 344 && sizeof(Camera) == 8 &&
                   sizeof(MapView) == 8 && sizeof(FrameClock) == 16 && sizeof(MenuState) == 4),
              "a record the save holds has changed: add the field to frame/save_game.cpp");

namespace {

constexpr char magic[8] = {'K', 'W', 'S', 'P', 'I', 'E', 'L', 0x1A};
constexpr size_t header_size = 24;
constexpr size_t max_note_bytes = 4096;

// Bounds that keep every later frame's arithmetic in range; any game
// reaches far less.
constexpr float max_camera = 16777216.0f;  // 2^24
constexpr float max_offset_tiles = 2.0f;

// --- writing

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    template <class T>
    void put(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    // A section: its tag, then its size, filled in by end_section.
    void begin_section(const char (&tag)[5]) {
        bytes(tag, 4);
        size_at_ = out_.size();
        put(uint64_t{0});
    }
    void end_section() {
        const uint64_t size = out_.size() - size_at_ - sizeof(uint64_t);
        std::memcpy(out_.data() + size_at_, &size, sizeof size);
    }

private:
    std::string& out_;
    size_t size_at_ = 0;
};

int32_t relative(int32_t reading, int32_t now) { return ms_diff(reading, now); }
int32_t absolute(int32_t distance, int32_t now) { return wrap_add(distance, now); }

// --- reading

class Reader {
public:
    explicit Reader(std::string_view bytes = {}) : bytes_(bytes) {}
    template <class T>
    bool get(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        return take(&v, sizeof v);
    }
    bool take(void* p, size_t n) {
        if (bytes_.size() - at_ < n) return false;
        if (n == 0) return true;  // an empty list may have no storage to copy into
        std::memcpy(p, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    // The next section, which must carry the tag; its contents are read
    // through the returned reader, which must be used up exactly.
    bool section(const char (&tag)[5], Reader& contents) {
        char got[4];
        uint64_t size = 0;
        if (!take(got, 4) || std::memcmp(got, tag, 4) != 0 || !get(size) || size > bytes_.size() - at_) return false;
        contents = Reader(bytes_.substr(at_, static_cast<size_t>(size)));
        at_ += static_cast<size_t>(size);
        return true;
    }
    size_t left() const { return bytes_.size() - at_; }
    bool done() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// Everything a save holds, read and checked before any of it goes into the game.
struct Loaded {
    FrameClock clock;
    Camera camera;
    MapView view;
    int32_t selected = -1;
    CommandState commands;
    MenuState menu;
    int32_t frames_per_second = 0;
    std::string note;
    int32_t note_start = 0;
    // Creation indices, checked against the objects once they are read.
    std::vector<int32_t> group;
    std::array<CommandState::KeptGroup, group_numbers> kept_groups;
    int32_t wave_top = -1, next_step_x = 0, next_step_y = 0;
    std::vector<int32_t> blocked, path_mark;
    std::vector<WorldObject> records;
    std::vector<int32_t> list_order;
};

bool finite_within(float v, float bound) { return std::isfinite(v) && std::fabs(v) <= bound; }

bool read_clock(Reader r, Loaded& s, int32_t now) {
    int32_t last = 0;
    if (!r.get(s.clock.frames_run) || !r.get(s.clock.frame_time) || !r.get(last) || !r.done()) return false;
    s.clock.last_frame_clock = absolute(last, now);
    return s.clock.frames_run >= 0 && s.clock.frame_time >= 0;  // 0 before the first frame
}

bool read_view(Reader r, Loaded& s, const MapGrid& grid) {
    if (!r.get(s.camera.camera_x) || !r.get(s.camera.camera_y) || !r.get(s.view.mouse_tile_x) ||
        !r.get(s.view.mouse_tile_y) || !r.done())
        return false;
    return finite_within(s.camera.camera_x, max_camera) && finite_within(s.camera.camera_y, max_camera) &&
           grid.in_grid(s.view.mouse_tile_x, s.view.mouse_tile_y);
}

// A count and that many creation indices.
bool read_ids(Reader& r, std::vector<int32_t>& ids) {
    uint32_t n = 0;
    if (!r.get(n) || r.left() / sizeof(int32_t) < n) return false;
    ids.resize(n);
    return r.take(ids.data(), n * sizeof(int32_t));
}

// Indices of existing objects in ascending order, as a group holds them.
bool group_fits(const std::vector<int32_t>& ids, uint32_t objects) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] < 0 || static_cast<uint32_t>(ids[i]) >= objects || (i > 0 && ids[i] <= ids[i - 1])) return false;
    return true;
}

bool read_commands(Reader r, Loaded& s, const MapGrid& grid, int32_t kinds, int32_t now) {
    CommandState& c = s.commands;
    int32_t mode = 0, status = 0, latch = 0, start = 0;
    uint32_t note_bytes = 0;
    if (!r.get(s.selected) || !r.get(mode) || !r.get(c.chosen_build_kind) || !r.get(c.target_tile_x) ||
        !r.get(c.target_tile_y) || !r.get(status) || !r.get(latch) || !r.get(s.frames_per_second) || !r.get(start) ||
        !r.get(note_bytes) || note_bytes > max_note_bytes)
        return false;
    s.note.resize(note_bytes);
    if (!r.take(s.note.data(), note_bytes) || !read_ids(r, s.group)) return false;
    for (CommandState::KeptGroup& kept : s.kept_groups)
        if (!r.get(kept.selected) || !read_ids(r, kept.members)) return false;
    if (!r.done()) return false;
    s.note_start = absolute(start, now);
    if (mode != order_mode && mode != placement_mode) return false;
    if (status != no_path_step && status != path_unreachable && status != path_step && status != path_arrived)
        return false;
    if (latch != 0 && latch != 1) return false;
    c.command_mode = static_cast<CommandMode>(mode);
    c.selected_path_status = static_cast<PathResult>(status);
    s.menu.menu_click_latch = latch;
    const int32_t lowest_kind = mode == placement_mode ? 0 : no_kind;
    return c.chosen_build_kind >= lowest_kind && c.chosen_build_kind < kinds &&
           grid.in_grid(c.target_tile_x, c.target_tile_y);
}

bool read_path(Reader r, Loaded& s, const MapGrid& grid) {
    if (!r.get(s.wave_top) || !r.get(s.next_step_x) || !r.get(s.next_step_y) || !r.done()) return false;
    return (s.wave_top == -1 || s.wave_top == first_wave_top(grid)) && grid.in_grid(s.next_step_x, s.next_step_y);
}

bool read_layer(Reader& r, std::vector<int32_t>& cells, size_t count) {
    if (r.left() / sizeof(int32_t) < count) return false;
    cells.resize(count);
    return r.take(cells.data(), count * sizeof(int32_t));
}

// The map's tiles, which the save does not hold but must be made on: the
// data digest names the map file start-up read, this the map in the grid.
uint64_t tiles_digest(const MapGrid& grid) {
    const std::span<const int32_t> tiles = grid.layer(layer_tile);
    return hash64(tiles.data(), tiles.size_bytes());
}

// false with other_data set when the grid is not this map's.
bool read_grid(Reader r, Loaded& s, const MapGrid& grid, bool& other_data) {
    int32_t w = 0, h = 0;
    uint64_t tiles = 0;
    if (!r.get(w) || !r.get(h) || !r.get(tiles)) return false;
    if (w != grid.width || h != grid.height || tiles != tiles_digest(grid)) {
        other_data = true;
        return false;
    }
    return read_layer(r, s.blocked, grid.cell_count()) && read_layer(r, s.path_mark, grid.cell_count()) && r.done();
}

// A record any game could hold: its kind and queue entries name kinds, it
// stands on the map, steps only to a neighbour, builds only a kind, shows
// one of the animations.
bool record_fits(const WorldObject& o, const Game& game) {
    const MapGrid& grid = game.map_grid;
    if (kind_at(game.kinds, o.Kind) == nullptr) return false;
    const int32_t kinds = static_cast<int32_t>(game.kinds.object_kinds.size());
    for (const BuildEntry& e : o.ToBuild)
        if (e.code < -1 || e.code > kinds) return false;
    if (o.State < state_idle || o.State > state_building) return false;
    if (o.State == state_building && !o.ToBuild[0].holds_kind()) return false;
    if (o.Stepping != 0 && o.Stepping != 1) return false;
    if (o.StepDir < 0 || o.StepDir > 4) return false;
    if (!grid.in_map(o.TileX, o.TileY) || !grid.in_grid(o.TargetX, o.TargetY) || !grid.in_grid(o.StepX, o.StepY))
        return false;
    if (o.Stepping == 1 && (!grid.in_map(o.StepX, o.StepY) || std::abs(o.StepX - o.TileX) + std::abs(o.StepY - o.TileY) != 1))
        return false;
    if (!is_direction(o.Anim) && !is_walk_anim(o.Anim)) return false;  // wait animations are 1..4
    // A frame past the animation's last is shown as its first (a unit
    // that stops keeps the frame its walk was on).
    if (o.Frame < 0) return false;
    const float bound = max_offset_tiles * static_cast<float>(game.tiles.tile_width + game.tiles.tile_height);
    return finite_within(o.OffsetX, bound) && finite_within(o.OffsetY, bound);
}

bool read_objects(Reader r, Loaded& s, const Game& game, int32_t now) {
    uint32_t n = 0;
    constexpr size_t per_record = sizeof(WorldObject) + sizeof(int32_t) + 1;
    if (!r.get(n) || n == 0 || r.left() / per_record < n) return false;
    s.records.resize(n);
    s.list_order.resize(n);
    std::vector<uint8_t> no_start(n);
    if (!r.take(s.records.data(), n * sizeof(WorldObject)) || !r.take(s.list_order.data(), n * sizeof(int32_t)) ||
        !r.take(no_start.data(), n) || !r.done())
        return false;
    for (size_t i = 0; i < n; ++i) {
        WorldObject& o = s.records[i];
        if (!record_fits(o, game) || no_start[i] > 1) return false;
        o.BuildStart = no_start[i] ? -1 : absolute(o.BuildStart, now);
        o.FrameStart = absolute(o.FrameStart, now);
    }
    std::vector<uint8_t> listed(n, 0);
    for (int32_t id : s.list_order) {
        if (id < 0 || static_cast<uint32_t>(id) >= n || listed[static_cast<size_t>(id)]) return false;
        listed[static_cast<size_t>(id)] = 1;
    }
    if (!group_fits(s.group, n)) return false;
    for (const CommandState::KeptGroup& kept : s.kept_groups)
        if (kept.selected < -1 || kept.selected >= static_cast<int32_t>(n) || !group_fits(kept.members, n)) return false;
    return s.selected >= 0 && static_cast<uint32_t>(s.selected) < n;
}

// Reads and checks the whole save; the reason when it is refused.
const char* read_save(std::string_view bytes, const Game& game, int32_t now, Loaded& s) {
    if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return msg::save_foreign;
    if (bytes.size() < header_size + sizeof(uint64_t)) return msg::save_damaged;
    const std::string_view body = bytes.substr(0, bytes.size() - sizeof(uint64_t));
    uint64_t digest = 0;
    std::memcpy(&digest, bytes.data() + body.size(), sizeof digest);
    if (hash64(body) != digest) return msg::save_damaged;

    Reader r(body.substr(sizeof magic));
    uint32_t version = 0, spare = 0;
    uint64_t data = 0;
    if (!r.get(version) || !r.get(spare) || !r.get(data)) return msg::save_damaged;
    if (version > save_format_version) return msg::save_newer;
    if (version != save_format_version || spare != 0) return msg::save_damaged;
    if (data != data_digest(game)) return msg::save_other_data;

    const MapGrid& grid = game.map_grid;
    const int32_t kinds = static_cast<int32_t>(game.kinds.object_kinds.size());
    bool other_data = false;
    Reader clock, view, commands, path, cells, objects;
    const bool ok = r.section("CLCK", clock) && read_clock(clock, s, now) && r.section("VIEW", view) &&
                    read_view(view, s, grid) && r.section("CMND", commands) &&
                    read_commands(commands, s, grid, kinds, now) && r.section("PATH", path) &&
                    read_path(path, s, grid) && r.section("GRID", cells) && read_grid(cells, s, grid, other_data) &&
                    r.section("OBJS", objects) && read_objects(objects, s, game, now) && r.done();
    if (other_data) return msg::save_other_data;
    return ok ? nullptr : msg::save_damaged;
}

// Puts the checked save into the game; nothing here can refuse.
void put_into_game(Game& game, Loaded& s) {
    game.clock = s.clock;
    game.camera = s.camera;
    game.view = s.view;
    game.menu = s.menu;
    game.panel.frames_per_second = s.frames_per_second;
    game.panel.notice = std::move(s.note);
    game.panel.notice_at = s.note_start;
    // The kept map picture is drawn again: the camera may have moved.
    game.map_picture = MapPicture{};

    // The search lets go of the grid while its layers are put back, and
    // takes it up fresh: what it kept was about the game before.
    MapGrid& grid = game.map_grid;
    grid.watch(nullptr);
    const int32_t stride = grid.stride();
    for (size_t n = 0; n < s.blocked.size(); ++n)
        grid.set_blocked(static_cast<int32_t>(n) % stride, static_cast<int32_t>(n) / stride, s.blocked[n]);
    std::memcpy(grid.wave_marks().data(), s.path_mark.data(), s.path_mark.size() * sizeof(int32_t));
    game.path.wave_top = s.wave_top;
    game.path.next_step_x = s.next_step_x;
    game.path.next_step_y = s.next_step_y;
    ready_path_search(grid, game.path);

    ObjectList list;
    for (size_t id = 0; id < s.records.size(); ++id) {
        ObjectNode& node = list.store.emplace_back();
        node.object = s.records[id];
        node.id = static_cast<int32_t>(id);
    }
    std::vector<ObjectNode*> order;
    order.reserve(s.list_order.size());
    for (int32_t id : s.list_order) order.push_back(&list.store[static_cast<size_t>(id)]);
    list.relink(order);  // the order pass and object pass find it kept
    std::swap(game.objects, list);

    game.commands = s.commands;
    game.commands.selected_object = object_by_id(game.objects, s.selected);
    game.commands.group = std::move(s.group);
    game.commands.kept_groups = std::move(s.kept_groups);
    ready_route_questions(game);
}

}  // namespace

std::string save_game_bytes(Game& game) {
    const int32_t now = game.platform.now_ms();
    const MapGrid& grid = game.map_grid;
    const CommandState& c = game.commands;
    std::string out;
    out.reserve(header_size + 256 + 2 * grid.cell_count() * sizeof(int32_t) +
                game.objects.size() * (sizeof(WorldObject) + sizeof(int32_t) + 1) + sizeof(uint64_t));
    Writer w(out);
    w.bytes(magic, sizeof magic);
    w.put(save_format_version);
    w.put(uint32_t{0});
    w.put(data_digest(game));

    w.begin_section("CLCK");
    w.put(game.clock.frames_run);
    w.put(game.clock.frame_time);
    w.put(relative(game.clock.last_frame_clock, now));
    w.end_section();

    w.begin_section("VIEW");
    w.put(game.camera.camera_x);
    w.put(game.camera.camera_y);
    w.put(game.view.mouse_tile_x);
    w.put(game.view.mouse_tile_y);
    w.end_section();

    w.begin_section("CMND");
    w.put(object_id(game.objects, c.selected_object));
    w.put(static_cast<int32_t>(c.command_mode));
    w.put(c.chosen_build_kind);
    w.put(c.target_tile_x);
    w.put(c.target_tile_y);
    w.put(static_cast<int32_t>(c.selected_path_status));
    w.put(game.menu.menu_click_latch);
    w.put(game.panel.frames_per_second);
    w.put(relative(game.panel.notice_at, now));
    const std::string& note = game.panel.notice;
    const size_t note_bytes = std::min(note.size(), max_note_bytes);
    w.put(static_cast<uint32_t>(note_bytes));
    w.bytes(note.data(), note_bytes);
    auto put_ids = [&](const std::vector<int32_t>& ids) {
        w.put(static_cast<uint32_t>(ids.size()));
        w.bytes(ids.data(), ids.size() * sizeof(int32_t));
    };
    put_ids(c.group);
    for (const CommandState::KeptGroup& kept : c.kept_groups) {
        w.put(kept.selected);
        put_ids(kept.members);
    }
    w.end_section();

    w.begin_section("PATH");
    w.put(game.path.wave_top);
    w.put(game.path.next_step_x);
    w.put(game.path.next_step_y);
    w.end_section();

    w.begin_section("GRID");
    w.put(grid.width);
    w.put(grid.height);
    w.put(tiles_digest(grid));
    const std::span<const int32_t> blocked = grid.layer(layer_blocked);
    const std::span<const int32_t> marks = grid.layer(layer_path_mark);  // the last wave, settled
    w.bytes(blocked.data(), blocked.size_bytes());
    if (marks.size() == grid.cell_count()) {
        w.bytes(marks.data(), marks.size_bytes());
    } else {
        out.append(grid.cell_count() * sizeof(int32_t), '\0');  // never made: all 0
    }
    w.end_section();

    w.begin_section("OBJS");
    const ObjectList::Store& store = game.objects.store;
    w.put(static_cast<uint32_t>(store.size()));
    for (const ObjectNode& node : store) {
        WorldObject o = node.object;
        o.BuildStart = o.BuildStart == -1 ? 0 : relative(o.BuildStart, now);
        o.FrameStart = relative(o.FrameStart, now);
        w.put(o);
    }
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) w.put(n->id);
    for (const ObjectNode& node : store) w.put(static_cast<uint8_t>(node.object.BuildStart == -1 ? 1 : 0));
    w.end_section();

    w.put(hash64(out));
    return out;
}

bool load_game_bytes(Game& game, std::string_view bytes, std::string& reason) {
    Loaded s;
    if (const char* refused = read_save(bytes, game, game.platform.now_ms(), s)) {
        reason = refused;
        return false;
    }
    put_into_game(game, s);
    return true;
}

bool save_game_file(Game& game, const std::string& path, std::string& reason, bool* in_user_folder) {
    const std::string bytes = save_game_bytes(game);
    std::string why;
    if (game.platform.files().write_file(path, bytes.data(), bytes.size(), &why, in_user_folder)) return true;
    reason = msg::save_failed(why);
    return false;
}

bool load_game_file(Game& game, const std::string& path, std::string& reason) {
    // A recorded session keeps the loaded bytes in its journal; its replay
    // loads those, whatever the folder holds by then.
    const std::optional<std::string> bytes =
        journal_session_file(game, game.platform.files().read_file(path, max_save_bytes));
    if (!bytes) {
        reason = game.platform.files().resolve(path) ? msg::save_damaged : msg::save_missing;
        return false;
    }
    return load_game_bytes(game, *bytes, reason);
}

void run_save_keys(Game& game) {
    Platform& p = game.platform;
    SaveKeys& keys = game.save_keys;
    const bool save = p.key_down(key_f5), load = p.key_down(key_f9);
    auto show = [&](const std::string& text) {
        game.panel.notice = text;
        game.panel.notice_at = p.now_ms();
    };
    std::string reason;
    if (save && !keys.save_held) {
        bool in_user_folder = false;
        if (!save_game_file(game, save_file_name, reason, &in_user_folder)) show(reason);
        else show(in_user_folder ? saved_in_user_folder(p, msg::game_saved) : msg::game_saved);
    }
    if (load && !keys.load_held) show(load_game_file(game, save_file_name, reason) ? msg::game_loaded : reason);
    keys.save_held = save;
    keys.load_held = load;
}

}  // namespace kw
