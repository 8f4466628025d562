// kachelwerk-sim: the engine on the headless backend, driven by a script.
//
//   kachelwerk-sim [--data DIR] [--clock MS] [--editor [MAP]] [SCRIPT]
//   kachelwerk-sim [--data DIR] --replay JOURNAL [SCRIPT]
//
// DIR is the program folder (default: the folder of this executable); the
// clock reads MS when start-up begins and moves only as the script says.
// --editor runs the map editor instead of the game, on Maps\MAP (a name
// ending in ".map"; TestMap.map when absent). SCRIPT is read from standard
// input when absent or "-".
//
// --replay plays a journal back frame by frame: the input and the clock
// come from it, so a script may only say when to stop and look (frames N,
// dump, info, grid, path, shot); the frames left after the script are played
// to the end; only the frames a command looks at (the last of each `frames`,
// the journal's last, those with Enter held) are painted. The first frame
// whose state differs from the journal's ends
// the run with status 1, saying which frame and which parts of the state.
// KW_JOURNAL=FILE records the session a script drives into FILE.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <optional>
#include <string>

#include "base/config.h"
#include "base/keys.h"
#include "base/messages.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/save_game.h"
#include "frame/session_journal.h"
#include "frame/start_up.h"
#include "mapgen/map_generator.h"
#include "platform/workers.h"
#include "world/map_file.h"
#include "path/wave.h"
#include "platform/bmp.h"
#include "platform/headless/headless_backend.h"
#include "platform/safe_write.h"
#include "sim_editor.h"
#include "sim_json.h"
#include "sim_pointer.h"
#include "sim_script.h"

using namespace kw;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kachelwerk-sim [--data DIR] [--clock MS] [--editor [MAP]] [SCRIPT]\n"
                 "       kachelwerk-sim [--data DIR] --replay JOURNAL [SCRIPT]\n");
    return 2;
}

void print_line(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The map command: a generated map of w x h from the seed, read as the game
// reads a map file, the path search readied for it; the objects and the
// camera stay. The minimap picture is painted afresh.
bool make_generated_map(Game& game, int32_t w, int32_t h, uint32_t seed, std::string& error) {
    if (w < smallest_generated_side || h < smallest_generated_side || w > 4096 || h > 4096) {
        error = "map sides run from " + std::to_string(smallest_generated_side) + " to 4096";
        return false;
    }
    const std::string text = map_text(generate_map(w, h, seed));
    // The picture starts black, as the one start-up paints the start map on.
    if (Surface* image = game.platform.sprite(minimap_image)) std::fill(image->pixels.begin(), image->pixels.end(), 0u);
    if (!read_map_text(game, text, worker_threads())) {
        error = "the generated map did not load";
        return false;
    }
    ready_path_search(game.map_grid, game.path);
    return true;
}

// The save and load commands, on host paths as the shot command writes
// them; answers the event line: saved or loaded, or refused with the reason.
SimJson save_or_load(Game& game, const SimCommand& c) {
    SimJson event;
    std::string reason;
    bool done = false;
    if (c.kind == SimCommand::save) {
        const std::string bytes = save_game_bytes(game);
        std::string why;
        done = write_file_safely(c.word, bytes.data(), bytes.size(), &why);
        if (!done) reason = msg::save_failed(why);
    } else {
        std::ifstream in(c.word, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        std::string bytes;
        if (!in || size < 0) {
            reason = msg::save_missing;
        } else if (static_cast<uint64_t>(size) > max_save_bytes) {
            reason = msg::save_damaged;
        } else {
            bytes.resize(static_cast<size_t>(size));
            in.seekg(0);
            in.read(bytes.data(), size);
            if (!in) reason = msg::save_damaged;
            else done = load_game_bytes(game, bytes, reason);
        }
    }
    const bool saving = c.kind == SimCommand::save;
    event["event"] = done ? (saving ? "saved" : "loaded") : (saving ? "not_saved" : "not_loaded");
    event["file"] = c.word;
    if (!done) event["reason"] = json_text(reason);
    return event;
}

// Runs the script against a started game, or the editor when one is given;
// answers the exit status.
// The first difference of a replay, as an event and on standard error.
int report_difference(const SessionJournal& journal) {
    SimJson event;
    event["event"] = "replay_differs";
    event["frame"] = journal.differing_frame;
    event["parts"] = journal.differing_parts;
    event["difference"] = json_text(journal.difference);
    print_line(json_line(event));
    std::fprintf(stderr, "kachelwerk-sim: the replay goes another way at frame %lld: %s\n",
                 static_cast<long long>(journal.differing_frame), journal.difference.c_str());
    return 1;
}

// Between frames the runner's own looks at the game are no part of the
// session the journal records or plays.
void hold_journal(Game& game, bool held) {
    if (game.journal == nullptr) return;
    if (game.journal->recorder != nullptr) game.journal->recorder->hold(held);
    if (game.journal->player != nullptr) game.journal->player->hold(held);
}

int run_script(std::istream& in, HeadlessBackend& backend, Game& game, EditorState* editor) {
    hold_journal(game, true);
    SessionJournal* replay = game.journal != nullptr && game.journal->player != nullptr ? game.journal : nullptr;
    // Runs n frames of ms each (in a replay: the journal's next n frames);
    // answers the exit status when the program ended.
    auto run_frames = [&](int32_t n, int32_t ms) -> std::optional<int> {
        for (int32_t i = 0; i < n; ++i) {
            if (replay != nullptr) {
                if (replay->differing_frame >= 0) return report_difference(*replay);
                if (game.clock.frames_run >= replay->frames_to_play) return std::nullopt;
                // What a command after these frames looks at is painted:
                // their last frame, and the journal's.
                replay->draw_next_frame = i + 1 == n || game.clock.frames_run + 1 == replay->frames_to_play;
            } else {
                backend.clock += static_cast<uint32_t>(ms);
            }
            hold_journal(game, false);
            try {
                if (editor) run_editor_frame(game, *editor);
                else run_frame(game);
            } catch (const ProgramEnded& end) {
                if (end.status == 0) {
                    SimJson event;
                    event["event"] = "shut_down";
                    event["frame"] = game.clock.frames_run;
                    print_line(json_line(event));
                }
                return end.status == 0 ? 0 : 1;
            }
            hold_journal(game, true);
            if (replay != nullptr && replay->differing_frame >= 0) return report_difference(*replay);
        }
        return std::nullopt;
    };
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        SimCommand c;
        std::string error, output;
        if (editor && editor_sim_line(line, game, *editor, output, error)) {
            if (!error.empty()) {
                std::fprintf(stderr, "kachelwerk-sim: line %ld: %s\n", number, error.c_str());
                return 2;
            }
            if (!output.empty()) print_line(output);
            continue;
        }
        if (!parse_sim_line(line, c, error)) {
            std::fprintf(stderr, "kachelwerk-sim: line %ld: %s\n", number, error.c_str());
            return 2;
        }
        const bool gives_input = c.kind == SimCommand::mouse || c.kind == SimCommand::mouse_tile ||
                                 c.kind == SimCommand::mouse_object || c.kind == SimCommand::hold ||
                                 c.kind == SimCommand::release || c.kind == SimCommand::focus ||
                                 c.kind == SimCommand::key;
        if (replay != nullptr && gives_input) {
            std::fprintf(stderr, "kachelwerk-sim: line %ld: in a replay the input comes from the journal\n", number);
            return 2;
        }
        switch (c.kind) {
            case SimCommand::skip: break;
            case SimCommand::mouse:
                backend.mouse.x = std::max(0, std::min(c.a, screen_width - 1));
                backend.mouse.y = std::max(0, std::min(c.b, screen_height - 1));
                break;
            case SimCommand::mouse_tile:
            case SimCommand::mouse_object: {
                ScreenPoint p;
                const bool found = c.kind == SimCommand::mouse_tile ? tile_centre_point(game, c.a, c.b, p, error)
                                                                    : object_click_point(game, c.a, p, error);
                if (!found) {
                    std::fprintf(stderr, "kachelwerk-sim: line %ld: %s\n", number, error.c_str());
                    return 2;
                }
                backend.mouse.x = p.x;
                backend.mouse.y = p.y;
                break;
            }
            case SimCommand::hold:
            case SimCommand::release: {
                const bool down = c.kind == SimCommand::hold;
                if (c.word == "left") backend.mouse.left = down;
                else if (c.word == "right") backend.mouse.right = down;
                else if (c.word == "enter") backend.keys.down[key_enter] = down;
                else if (c.word == "ctrl") backend.keys.down[key_left_ctrl] = down;
                else if (c.word == "arrow_left") backend.keys.down[key_arrow_left] = down;
                else if (c.word == "arrow_right") backend.keys.down[key_arrow_right] = down;
                else if (c.word == "arrow_up") backend.keys.down[key_arrow_up] = down;
                else if (c.word == "arrow_down") backend.keys.down[key_arrow_down] = down;
                else backend.keys.down[key_escape] = down;
                break;
            }
            case SimCommand::focus: backend.focus = c.word == "on"; break;
            case SimCommand::frames:
                if (auto status = run_frames(c.a, c.b)) return *status;
                break;
            case SimCommand::key:
                // Down for one frame, up for the next: one press.
                for (int32_t code : c.keys) backend.keys.down[static_cast<size_t>(code)] = true;
                if (auto status = run_frames(1, 10)) return *status;
                for (int32_t code : c.keys) backend.keys.down[static_cast<size_t>(code)] = false;
                if (auto status = run_frames(1, 10)) return *status;
                break;
            case SimCommand::dump: print_line(json_line(dump_json(game))); break;
            case SimCommand::info: print_line(json_line(info_json(game))); break;
            case SimCommand::grid: print_line(json_line(grid_json(game))); break;
            case SimCommand::path: {
                const MapGrid& m = game.map_grid;
                if (c.a < 0 || c.a > m.width || c.c < 0 || c.c > m.width || c.b < 0 || c.b > m.height || c.d < 0 ||
                    c.d > m.height) {
                    std::fprintf(stderr, "kachelwerk-sim: line %ld: path coordinates outside the grid\n", number);
                    return 2;
                }
                int32_t r = next_path_step(game.map_grid, game.path, c.a, c.b, c.c, c.d);
                print_line(json_line(path_json(game, r)));
                break;
            }
            case SimCommand::map:
                if (!make_generated_map(game, c.a, c.b, static_cast<uint32_t>(c.c), error)) {
                    std::fprintf(stderr, "kachelwerk-sim: line %ld: %s\n", number, error.c_str());
                    return 2;
                }
                break;
            case SimCommand::minimap: print_line(json_line(minimap_json(game))); break;
            case SimCommand::unit:
                // A new object standing on the tile, as start-up makes its three.
                if (kind_at(game.kinds, c.a) == nullptr || !game.map_grid.in_map(c.b, c.c)) {
                    std::fprintf(stderr, "kachelwerk-sim: line %ld: no such kind or tile\n", number);
                    return 2;
                }
                set_start_values(game, create_object(game, c.a), c.b, c.c);
                break;
            case SimCommand::save:
            case SimCommand::load: print_line(json_line(save_or_load(game, c))); break;
            case SimCommand::shot:
                if (!write_bmp24(game.platform.back_buffer(), c.word))
                    std::fprintf(stderr, "kachelwerk-sim: line %ld: could not write %s\n", number, c.word.c_str());
                break;
        }
    }
    if (replay != nullptr) {
        const int64_t left = replay->frames_to_play - game.clock.frames_run;
        if (left > 0)
            if (auto status = run_frames(static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)), 0)) return *status;
        if (replay->differing_frame >= 0) return report_difference(*replay);
        SimJson event;
        event["event"] = "replayed";
        event["frames"] = game.clock.frames_run;
        print_line(json_line(event));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = executable_folder();
    std::string script = "-";
    std::string replay_path;
    uint32_t clock = 0;
    bool have_script = false;
    bool editing = false;
    std::string map = "TestMap.map";
    auto names_map = [](const std::string& s) {
        return s.size() > 4 && (s.compare(s.size() - 4, 4, ".map") == 0 || s.compare(s.size() - 4, 4, ".MAP") == 0);
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--editor") {
            editing = true;
            if (i + 1 < argc && names_map(argv[i + 1])) map = argv[++i];
        } else if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--replay" && i + 1 < argc) {
            replay_path = argv[++i];
        } else if (a == "--clock" && i + 1 < argc) {
            char* end = nullptr;
            unsigned long long v = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0' || v > UINT32_MAX) return usage();
            clock = static_cast<uint32_t>(v);
        } else if (!have_script && (a == "-" || a.rfind("--", 0) != 0)) {
            script = a;
            have_script = true;
        } else {
            return usage();
        }
    }
    const bool replaying = !replay_path.empty();
    if (replaying && editing) return usage();

    // A shot being written when a signal ends the run leaves no temporary.
    end_writes_cleanly_on_signals();
    HeadlessBackend backend;
    backend.clock = clock;
    backend.on_message = [](const MessageRecord& m) {
        SimJson event;
        event["event"] = "message_box";
        event["title"] = json_text(m.title);
        event["text"] = json_text(m.text);
        event["icon"] = m.icon == MessageIcon::warning ? "warning" : "none";
        print_line(json_line(event));
    };
    // The backend the engine runs on: the headless one, or a journal's
    // recorder or player around it.
    SessionJournal journal;
    std::unique_ptr<JournalPlayer> player;
    std::unique_ptr<JournalRecorder> recorder;
    Backend* seam = &backend;
    if (replaying) {
        JournalReader reader;
        std::string error;
        if (!open_journal_to_play(FileSystem(data), replay_path, reader, journal.frames_to_play, error)) {
            std::fprintf(stderr, "kachelwerk-sim: %s\n", error.c_str());
            return 2;
        }
        player = std::make_unique<JournalPlayer>(backend, std::move(reader));
        journal.player = player.get();
        journal.draw_only_when_seen = true;
        seam = player.get();
    } else if (const char* record = std::getenv("KW_JOURNAL"); record != nullptr && *record != '\0' && !editing) {
        recorder = std::make_unique<JournalRecorder>(backend);
        recorder->stream_to(record);
        journal.recorder = recorder.get();
        seam = recorder.get();
    }
    Platform platform(*seam, data);
    Game game(platform);
    if (journal.player != nullptr || journal.recorder != nullptr) game.journal = &journal;
    EditorState editor;
    try {
        if (editing) {
            start_editor(game, editor, map);
        } else {
            begin_journal_start_up(game);
            start_up(game);
            begin_journal_frames(game);
        }
    } catch (const ProgramEnded& end) {
        return end.status == 0 ? 0 : 1;
    }
    if (replaying && journal.differing_frame >= 0) return report_difference(journal);

    EditorState* edited = editing ? &editor : nullptr;
    int status = 0;
    if (replaying && !have_script) {
        std::istringstream none;
        status = run_script(none, backend, game, edited);
    } else if (script == "-") {
        status = run_script(std::cin, backend, game, edited);
    } else {
        std::ifstream in(script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kachelwerk-sim: cannot read %s\n", script.c_str());
            return 2;
        }
        status = run_script(in, backend, game, edited);
    }
    if (recorder) recorder->flush();
    return status;
}
