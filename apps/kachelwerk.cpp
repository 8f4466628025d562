// kachelwerk: the engine on a real screen.
//
// Takes no arguments and reads no settings: the data lies in folders beside
// the executable, which is made the working directory first so that every
// relative data path, and the screenshot, resolve against it. The user's
// folder ($XDG_DATA_HOME/kachelwerk) lies over it: its maps and packs are
// read first, and the screenshot goes there when the program folder takes
// no writes.
//
// Every session is recorded in a journal held in memory, which F8 writes
// beside the program. KW_JOURNAL=FILE streams it to FILE as well while the
// game runs; KW_REPLAY=FILE plays a journal back in the window instead of
// playing (Escape stops watching).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/session_journal.h"
#include "frame/start_up.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// A path from the environment, as the shell that started us meant it.
std::string path_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    std::string path = value;
    if (path[0] == '/') return path;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

[[noreturn]] void run(kw::Backend& backend, kw::SessionJournal& journal) {
    kw::Platform platform(backend, ".");
    platform.files().set_user_folder(kw::user_data_folder());
    kw::Game game(platform);
    game.journal = &journal;
    kw::begin_journal_start_up(game);
    kw::start_up(game);
    kw::begin_journal_frames(game);
    if (journal.recorder != nullptr && !journal.recorder->stream_error().empty())
        std::fprintf(stderr, "kachelwerk: the journal cannot be written: %s\n", journal.recorder->stream_error().c_str());
    kw::run_frame_loop(game);
}

}  // namespace

int main() {
    const std::string journal_path = path_from_environment("KW_JOURNAL");
    const std::string replay_path = path_from_environment("KW_REPLAY");
    const std::string folder = kw::executable_folder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kachelwerk: cannot enter the program folder %s\n", folder.c_str());
        return 1;
    }
    std::unique_ptr<kw::Backend> backend = kw::make_sdl_backend();
    kw::SessionJournal journal;
    if (!replay_path.empty()) {
        kw::JournalReader reader;
        std::string error;
        if (!kw::open_journal_to_play(kw::FileSystem(".", kw::user_data_folder()), replay_path, reader, journal.frames_to_play, error)) {
            std::fprintf(stderr, "kachelwerk: %s\n", error.c_str());
            return 1;
        }
        kw::JournalPlayer player(*backend, std::move(reader));
        player.pace(true);
        journal.player = &player;
        journal.end_with_journal = true;
        run(player, journal);
    }
    kw::JournalRecorder recorder(*backend);
    if (!journal_path.empty()) recorder.stream_to(journal_path);
    journal.recorder = &recorder;
    run(recorder, journal);
}
