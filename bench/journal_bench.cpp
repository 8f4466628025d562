// The journal's size and the replay's speed, measured in one run.
//
// A minute of play is 3600 frames of a 60 Hz display (16 or 17 ms of the
// session's clock each) with the test's random player at the controls:
// the pointer anywhere, clicks, focus, and now and then a player's order.
// In the 10 000-unit scene the frames take 33 ms and the clock ticks on
// every 500 readings within a frame, as a real clock does while the object
// pass reads it for each unit. Units made after start-up are no part of
// the journal, so that scene's journal measures size, not a replay.
//
// Counters: journal_bytes_per_minute; for the default scene also
// replay_x_real_time (session time over replay time, headless, as the
// runner replays: the frames nobody looks at not painted),
// replay_painted_x_real_time (every frame painted, as a watching window
// does) and record_cost_ratio (frames with the recorder over frames
// without).
#include <benchmark/benchmark.h>

#include <chrono>

#include "objects/object_list.h"
#include "support/journal_session.h"
#include "support/test_game.h"

namespace kw {
namespace {

constexpr int frames_per_minute = 3600;

// The headless clock, ticking on while a frame reads it.
struct TickingBackend : HeadlessBackend {
    uint32_t reads_per_ms = 0;  // 0: still within a frame
    uint32_t reads = 0;
    uint32_t now_ms() override {
        if (reads_per_ms != 0 && ++reads % reads_per_ms == 0) ++clock;
        return clock;
    }
};

// The session clock's start of frame f: 60 Hz, frames of 16 or 17 ms.
uint32_t frame_clock(uint32_t start, int f, int frame_ms) {
    return start + (frame_ms == 0 ? static_cast<uint32_t>(f * 1000 / 60) : static_cast<uint32_t>(f * frame_ms));
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_JournalDefaultScene(benchmark::State& state) {
    for (auto _ : state) {
        // The same minute with and without the recorder, then replayed.
        auto rec = test::JournalGame::recording(KW_DATA_DIR, 1000);
        test::HeadlessGame plain(KW_DATA_DIR);
        plain.backend.clock = 1000;
        start_up(plain.game);
        test::RandomPlayer player(rec->backend, *rec->game, 7), plain_player(plain, 7);
        double recorded_s = 0, plain_s = 0;
        for (int f = 1; f <= frames_per_minute; ++f) {
            player.next_frame();
            rec->backend.clock = frame_clock(1000, f, 0);
            auto t0 = std::chrono::steady_clock::now();
            run_frame(*rec->game);
            recorded_s += seconds_since(t0);
            plain_player.next_frame();
            plain.backend.clock = frame_clock(1000, f, 0);
            t0 = std::chrono::steady_clock::now();
            run_frame(plain.game);
            plain_s += seconds_since(t0);
        }
        rec->recorder().flush();
        const std::string journal = rec->recorder().writer().session();

        // Replayed painting every frame (as a window shows it), and as the
        // runner replays it when nobody watches (only the last frame painted).
        double replay_s[2] = {0, 0};
        for (int unwatched = 0; unwatched < 2; ++unwatched) {
            const auto t0 = std::chrono::steady_clock::now();
            auto play = test::JournalGame::playing(KW_DATA_DIR, journal);
            play->journal.draw_only_when_seen = unwatched == 1;
            for (int f = 1; f <= frames_per_minute; ++f) {
                play->journal.draw_next_frame = f == frames_per_minute;
                run_frame(*play->game);
            }
            replay_s[unwatched] = seconds_since(t0);
            if (play->journal.differing_frame >= 0) state.SkipWithError(play->journal.difference.c_str());
        }

        const double session_s = (frame_clock(1000, frames_per_minute, 0) - 1000) / 1000.0;
        state.counters["journal_bytes_per_minute"] = static_cast<double>(journal.size()) * 60.0 / session_s;
        state.counters["replay_painted_x_real_time"] = session_s / replay_s[0];
        state.counters["replay_x_real_time"] = session_s / replay_s[1];
        state.counters["record_cost_ratio"] = recorded_s / plain_s;
    }
}

void BM_JournalTenThousandUnits(benchmark::State& state) {
    for (auto _ : state) {
        auto g = std::make_unique<test::JournalGame>();
        auto backend = std::make_unique<TickingBackend>();
        TickingBackend& clock = *backend;
        clock.clock = 1000;
        auto recorder = std::make_unique<JournalRecorder>(clock);
        g->journal.recorder = recorder.get();
        g->seam = std::move(recorder);
        g->start(KW_DATA_DIR);
        // 10 000 workers on the open tiles of the start map, walking to
        // targets across it.
        Game& game = *g->game;
        std::mt19937 rng(3);
        const MapGrid& m = game.map_grid;
        for (int i = 0; i < 10000;) {
            const int32_t x = std::uniform_int_distribution<int32_t>(1, m.width)(rng);
            const int32_t y = std::uniform_int_distribution<int32_t>(1, m.height)(rng);
            if (m.blocked(x, y)) continue;
            WorldObject& o = create_object(game, 0);
            set_start_values(game, o, x, y);
            o.TargetX = std::uniform_int_distribution<int32_t>(1, m.width)(rng);
            o.TargetY = std::uniform_int_distribution<int32_t>(1, m.height)(rng);
            ++i;
        }
        test::RandomPlayer player(clock, game, 11);
        const uint64_t before = g->recorder().writer().total_bytes();
        const int frames = 600;  // 20 s of the session at 33 ms a frame
        for (int f = 1; f <= frames; ++f) {
            player.next_frame();
            clock.clock = frame_clock(1000, f, 33);
            clock.reads_per_ms = 500;
            run_frame(game);
            clock.reads_per_ms = 0;
        }
        g->recorder().flush();
        const double session_s = frames * 33 / 1000.0;
        state.counters["journal_bytes_per_minute"] =
            static_cast<double>(g->recorder().writer().total_bytes() - before) * 60.0 / session_s;
    }
}

BENCHMARK(BM_JournalDefaultScene)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalTenThousandUnits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
