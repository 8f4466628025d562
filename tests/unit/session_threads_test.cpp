// One seeded session on the default pack, with workshops sending units to
// their rally tiles and group orders for them beside a random player, played
// with 1, 2, 4 and 8 worker threads and with every cache off (every step the
// wave itself, the map drawn anew, keyed pictures drawn pixel by pixel, the
// order read from the links): the objects, the path answers, the runner's
// dump, the grid's layers and the screen after every frame must be the same
// in all of them. KW_SESSION_FRAMES sets the length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "../apps/sim_json.h"
#include "objects/object_list.h"
#include "objects/orders.h"
#include "support/random_player.h"
#include "support/test_game.h"
#include "support/worker_threads.h"

namespace kw {
namespace {

constexpr int32_t runner_kind = 1, workshop_kind = 2;

int64_t session_frames() {
    const char* env = std::getenv("KW_SESSION_FRAMES");
    return env ? std::atoll(env) : 1500;
}

// FNV-1a over bytes.
uint64_t fnv(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}
constexpr uint64_t fnv_start = 0xcbf29ce484222325ull;

// The screen, eight bytes a step: five megabytes a frame.
uint64_t screen_hash(const Surface& screen) {
    uint64_t h = fnv_start;
    const uint32_t* p = screen.pixels.data();
    for (size_t i = 0; i + 1 < screen.pixels.size(); i += 2)
        h = (h ^ (uint64_t{p[i]} | uint64_t{p[i + 1]} << 32)) * 0x100000001b3ull;
    return h;
}

// After every frame, each as a hash: the object records, the path answers
// and the runner's dump, and the path_mark and blocked layers of the map;
// the dump itself of the frame `show`.
struct Session {
    std::vector<uint64_t> dumps, layers, screens;
    std::string shown;
    int32_t units_ordered = 0;
};

enum class Caches { on, off };

Session play(int32_t threads, Caches caches, int64_t frames, int64_t show = -1) {
    const test::WorkerThreadsScope scope(threads);
    Session out;
    test::HeadlessGame h(KW_DATA_DIR);
    h.platform.set_caches(caches == Caches::on);
    start_up(h.game);
    // Two workshops with rally tiles across the map, one in a corner.
    struct Shop {
        int32_t x, y, rally_x, rally_y;
    };
    const Shop shops[] = {{5, 4, 30, 26}, {1, 1, 22, 5}};
    std::vector<WorldObject*> workshops;
    for (const Shop& s : shops) {
        WorldObject& w = create_object(h.game, workshop_kind);
        set_start_values(h.game, w, s.x, s.y);
        put_on_building_foot(h.game.tiles, w);
        h.game.map_grid.set_blocked(s.x, s.y, 1);
        w.TargetX = s.rally_x;
        w.TargetY = s.rally_y;
        workshops.push_back(&w);
    }
    test::RandomPlayer player(h, 20261219);
    for (int64_t f = 0; f < frames; ++f) {
        // Now and then each workshop's queue is filled with quick orders:
        // units come out one a frame onto one tile, for one target.
        if (f % 250 == 10)
            for (WorldObject* w : workshops) {
                for (int32_t i = 0; i < build_queue_length; ++i)
                    if (!w->ToBuild[i].holds_kind()) {
                        w->ToBuild[i] = BuildEntry::of(runner_kind);
                        w->BuildTime[i] = 0;
                        ++out.units_ordered;
                    }
                if (w->State != state_building) {
                    w->State = state_building;
                    w->BuildStart = h.platform.now_ms();
                }
            }
        // And a while later every runner gets one new target, as a group
        // order would give it: those waiting on a rally tile ask together.
        if (f % 250 == 200) {
            const std::pair<int32_t, int32_t> target = f % 500 == 200 ? std::pair{12, 30} : std::pair{28, 8};
            for (ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next)
                if (n->object.Kind == runner_kind) {
                    n->object.TargetX = target.first;
                    n->object.TargetY = target.second;
                }
        }
        player.next_frame();
        run_frame(h.game);
        // The records and the path answers every frame, the whole dump
        // every tenth.
        uint64_t state = fnv_start;
        for (const ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next) {
            state = fnv(state, &n->id, sizeof n->id);
            state = fnv(state, &n->object, sizeof n->object);
        }
        const CommandState& c = h.game.commands;
        const PathSearch& p = h.game.path;
        const int32_t answers[] = {c.selected_path_status, p.wave_top, p.next_step_x, p.next_step_y};
        state = fnv(state, answers, sizeof answers);
        if (f % 10 == 0 || f == show || f + 1 == frames) {
            const std::string dump = json_line(dump_json(h.game));
            if (f == show) out.shown = dump;
            state = fnv(state, dump.data(), dump.size());
        }
        out.dumps.push_back(state);
        const MapGrid& m = h.game.map_grid;
        uint64_t layers = fnv_start;
        for (MapLayer l : {layer_path_mark, layer_blocked}) layers = fnv(layers, m.layer(l).data(), m.layer(l).size_bytes());
        out.layers.push_back(layers);
        out.screens.push_back(screen_hash(std::as_const(h.platform).back_buffer()));
    }
    return out;
}

// The first frame at which two sessions part, or -1.
int64_t first_difference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return i == a.end() && j == b.end() ? -1 : i - a.begin();
}

TEST(SessionThreads, EveryThreadCountPlaysTheSessionOfEveryCacheOff) {
    const int64_t frames = session_frames();
    const Session plain = play(1, Caches::off, frames);
    ASSERT_EQ(static_cast<int64_t>(plain.dumps.size()), frames);
    EXPECT_GT(plain.units_ordered, 0);
    for (int32_t threads : test::thread_counts) {
        const Session s = play(threads, Caches::on, frames);
        const int64_t at = first_difference(s.dumps, plain.dumps);
        if (at >= 0) {
            ADD_FAILURE() << threads << " threads, frame " << at << " (dump after the frame):\n"
                          << play(threads, Caches::on, at + 1, at).shown << "\nwith the caches off:\n"
                          << play(1, Caches::off, at + 1, at).shown;
        }
        EXPECT_EQ(first_difference(s.layers, plain.layers), -1) << threads << " threads";
        EXPECT_EQ(first_difference(s.screens, plain.screens), -1) << threads << " threads: the screens part";
    }
}

// A frame reads the list once for the route questions, the ordering pass
// and the object pass. A crowd of runners made in creation order (so that the
// passes exchange much) over many parts of the list, walking to targets of
// their own, with 1, 2, 4 and 8 threads against the caches off (every pass
// reading the list itself): records, list order and screen must agree frame
// by frame, and the questions the reading hands to the object pass must be
// those the pass would ask itself.
TEST(SessionThreads, ACrowdReadOnceAFramePlaysAsWhenEveryPassReadsTheList) {
    constexpr int32_t units = 3000, frames = 40;
    const auto play_crowd = [&](int32_t threads, Caches caches, bool check_questions) {
        const test::WorkerThreadsScope scope(threads);
        test::HeadlessGame h(KW_DATA_DIR);
        h.platform.set_caches(caches == Caches::on);
        start_up(h.game);
        std::mt19937 rng(7);
        const MapGrid& grid = h.game.map_grid;
        const auto open_tile = [&] {
            for (;;) {
                const auto x = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.width));
                const auto y = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.height));
                if (grid.blocked(x, y) == 0) return std::pair{x, y};
            }
        };
        for (int32_t i = 0; i < units; ++i) {
            WorldObject& o = create_object(h.game, runner_kind);
            const auto [x, y] = open_tile();
            set_start_values(h.game, o, x, y);
            const auto [tx, ty] = open_tile();
            o.TargetX = tx;
            o.TargetY = ty;
        }
        std::vector<uint64_t> out;
        size_t asked = 0;
        for (int32_t f = 0; f < frames; ++f) {
            if (check_questions) {
                // The frame's steps by hand, the questions compared between
                // the ordering and the object pass.
                read_list_ahead(h.game);
                sort_objects_as_read(h.game);
                const std::vector<PathQuestion> read = questions_as_read(h.game);
                const std::vector<PathQuestion> own = route_questions(h.game);
                const auto same = [](const PathQuestion& a, const PathQuestion& b) {
                    return a.from_x == b.from_x && a.from_y == b.from_y && a.to_x == b.to_x && a.to_y == b.to_y;
                };
                EXPECT_TRUE(std::equal(read.begin(), read.end(), own.begin(), own.end(), same)) << "frame " << f;
                asked += own.size();
                object_pass_as_read(h.game);
                h.platform.flip_buffers();
            } else {
                run_frame(h.game);
            }
            uint64_t state = fnv_start;
            for (const ObjectNode* n = h.game.objects.head; n != nullptr; n = n->next) {
                state = fnv(state, &n->id, sizeof n->id);
                state = fnv(state, &n->object, sizeof n->object);
            }
            out.push_back(state);
            if (!check_questions) out.push_back(screen_hash(std::as_const(h.platform).back_buffer()));
        }
        if (check_questions) {
            EXPECT_GT(asked, static_cast<size_t>(frames));  // the crowd does ask
        }
        return out;
    };
    const std::vector<uint64_t> plain = play_crowd(1, Caches::off, false);
    ASSERT_EQ(plain.size(), static_cast<size_t>(2 * frames));
    EXPECT_NE(plain[0], plain[plain.size() - 2]);  // the crowd walks
    for (int32_t threads : test::thread_counts) {
        const std::vector<uint64_t> read = play_crowd(threads, Caches::on, false);
        EXPECT_EQ(first_difference(read, plain), -1) << threads << " threads (a record hash, then a screen, a frame)";
    }
    play_crowd(2, Caches::on, true);
}

}  // namespace
}  // namespace kw
