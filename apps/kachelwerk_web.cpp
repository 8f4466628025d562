// kachelwerk in the browser: the engine on the page's canvas.
//
// main starts the game on the pack the page holds (/pack) and hands the
// frame to the browser's animation callback; it returns at once, and every
// frame after it is one call of the callback. The page may start the game
// again on a pack dropped onto it (kw_play_pack). Arguments, from the page's
// address: --clock MS --step MS set a fixed clock that starts at MS and moves
// by the step before each frame, as the headless runner's does; --paused
// runs frames only as kw_allow_frames lets it (tests step the game);
// --walkers N adds N units of the first kind on free tiles, each sent to
// another free tile (the scene of the frame-rate figures).
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "base/keys.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/session_journal.h"
#include "frame/start_up.h"
#include "objects/object_list.h"
#include "platform/journal_backend.h"
#include "platform/web/web_backend.h"

EM_JS(void, kw_page_ended, (int status), {
    if (Module["programEnded"]) Module["programEnded"](status);
});
EM_JS(void, kw_page_offer, (const char* path), {
    if (Module["offerDownload"]) Module["offerDownload"](UTF8ToString(path));
});

namespace {

using namespace kw;

// The game on the page's backend, recorded in a journal as on the desktop
// (F8 writes a copy).
struct Session {
    std::unique_ptr<WebBackend> backend;
    std::unique_ptr<JournalRecorder> recorder;
    std::unique_ptr<SessionJournal> journal;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
    bool enter_seen = false;
};

Session session;
WebClock page_clock;
int64_t frames_allowed = -1;  // -1: no limit
int64_t frames_run = 0;
double frame_work_ms = 0;  // the frames' own work, summed
bool running = false;
int32_t walkers = 0;

// Units on free tiles, each with a free tile to walk to, from a fixed seed.
void add_walkers(Game& game, int32_t count) {
    const MapGrid& grid = game.map_grid;
    if (game.kinds.object_kinds.empty() || grid.width <= 0 || grid.height <= 0) return;
    std::mt19937 random(1000);
    std::uniform_int_distribution<int32_t> column(1, grid.width), row(1, grid.height);
    auto free_tile = [&] {
        for (int tries = 0; tries < 1000; ++tries) {
            const int32_t x = column(random), y = row(random);
            if (grid.blocked(x, y) == 0) return std::pair{x, y};
        }
        return std::pair{1, 1};
    };
    for (int32_t i = 0; i < count; ++i) {
        const auto [x, y] = free_tile();
        WorldObject& unit = create_object(game, 0);
        set_start_values(game, unit, x, y);
        const auto [tx, ty] = free_tile();
        unit.TargetX = tx;
        unit.TargetY = ty;
    }
}

void end_session(int status) {
    emscripten_cancel_main_loop();
    running = false;
    kw_page_ended(status);
}

void frame() {
    if (!running || frames_allowed == 0) return;
    if (frames_allowed > 0) --frames_allowed;
    const double begun = emscripten_get_now();
    session.backend->frame_begins();
    try {
        run_frame(*session.game);
    } catch (const ProgramEnded& end) {
        frame_work_ms += emscripten_get_now() - begun;
        ++frames_run;
        end_session(end.status);
        return;
    }
    frame_work_ms += emscripten_get_now() - begun;
    ++frames_run;
    // Enter saves the screenshot in every frame it is held; the page offers
    // it once a press.
    const bool enter = session.platform->key_down(key_enter);
    if (enter && !session.enter_seen) {
        const std::string kept = session.platform->files().user_folder() + "/ScreenShot.bmp";
        kw_page_offer(access(kept.c_str(), F_OK) == 0 ? kept.c_str() : "ScreenShot.bmp");
    }
    session.enter_seen = enter;
}

bool start_game(const char* folder) {
    if (running) emscripten_cancel_main_loop();
    running = false;
    session.game.reset();
    session.platform.reset();
    session.journal.reset();
    session.recorder.reset();
    session.backend.reset();
    session.enter_seen = false;
    if (chdir(folder) != 0) return false;
    // The program folder takes no writes, as an installed program's: what
    // the game writes (screenshots, journals) goes to the user folder, which
    // the page keeps in the browser's storage.
    chmod(folder, 0555);
    session.backend = make_web_backend(page_clock);
    session.recorder = std::make_unique<JournalRecorder>(*session.backend);
    session.journal = std::make_unique<SessionJournal>();
    session.journal->recorder = session.recorder.get();
    session.platform = std::make_unique<Platform>(*session.recorder, ".");
    session.platform->files().set_user_folder(user_data_folder());
    session.game = std::make_unique<Game>(*session.platform);
    session.game->journal = session.journal.get();
    try {
        begin_journal_start_up(*session.game);
        start_up(*session.game);
        begin_journal_frames(*session.game);
    } catch (const ProgramEnded& end) {
        kw_page_ended(end.status);
        return false;
    }
    add_walkers(*session.game, walkers);
    running = true;
    emscripten_set_main_loop(frame, 0, false);
    return true;
}

}  // namespace

extern "C" {

// Starts the game again on the pack in folder (a dropped pack); answers 1
// when it runs, 0 when start-up ended it (its box is on the page).
EMSCRIPTEN_KEEPALIVE int kw_play_pack(const char* folder) { return start_game(folder) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void kw_allow_frames(int n) {
    if (frames_allowed >= 0 && n > 0) frames_allowed += n;
}
EMSCRIPTEN_KEEPALIVE double kw_frames_run() { return static_cast<double>(frames_run); }
EMSCRIPTEN_KEEPALIVE double kw_frame_work_ms() { return frame_work_ms; }
EMSCRIPTEN_KEEPALIVE int kw_running() { return running ? 1 : 0; }

}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--clock") == 0 && has_value) {
            page_clock.fixed = true;
            page_clock.start = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--step") == 0 && has_value) {
            page_clock.fixed = true;
            page_clock.step = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--walkers") == 0 && has_value) {
            walkers = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--paused") == 0) {
            frames_allowed = 0;
        }
    }
    start_game("/pack");
    return 0;
}
