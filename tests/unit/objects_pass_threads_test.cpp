// The object pass makes the rules that touch one object alone, and the part
// of its drawing that follows from the object, ahead of the visits in list
// order, on the worker threads. Held against the literal pass (each object's
// rule and then its drawing, one after the other, caches off) frame by frame
// on a crowd of walking units, builders that start building on arrival, a
// workshop whose units join the pass's tail, a selected walking unit, a
// group and a held left button, with 1, 2, 4 and 8 threads and with the
// caches off: records, list order, commands, blocked cells, screen and
// minimap must agree. The clock moves on with every reading, so a reading
// taken out of its turn shows in the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "objects/object_drawing.h"
#include "objects/object_list.h"
#include "objects/orders.h"
#include "platform/headless/headless_backend.h"
#include "support/walk_distances.h"
#include "support/worker_threads.h"

namespace kw {
namespace {

constexpr int32_t builder_kind = 0, runner_kind = 1, workshop_kind = 2;

// Every eighth reading of the clock is a millisecond later than the one
// before it.
struct TickingBackend : HeadlessBackend {
    uint32_t readings = 0;
    uint32_t now_ms() override { return clock + readings++ / 8; }
};

struct TickingGame {
    TickingBackend backend;
    Platform platform{backend, KW_DATA_DIR};
    Game game{platform};
};

uint64_t fnv(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}
constexpr uint64_t fnv_start = 0xcbf29ce484222325ull;

struct Frame {
    uint64_t records = 0, commands = 0, pictures = 0, blocked = 0;
    size_t objects = 0;
    bool operator==(const Frame&) const = default;
};

enum class Pass { literal, ahead };

// The literal pass: rule, then drawing, object by object along the links.
void literal_pass(ObjectLayer& game) {
    for (ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        run_object_rule(game, n->object);
        draw_object(game, n->object);
    }
    if (game.objects.head != nullptr) finish_object_drawing(game);
}

std::vector<Frame> play(Pass pass, int32_t threads, bool caches, int32_t frames) {
    const test::WorkerThreadsScope scope(threads);
    TickingGame t;
    Game& game = t.game;
    t.platform.set_caches(caches);
    start_up(game);
    std::mt19937 rng(23);
    const std::vector<std::pair<int32_t, int32_t>> open = test::walk_distances(game.map_grid, 6, 6).reached;
    const auto any_open = [&] { return open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(rng)]; };
    // 1 500 units around the start view, most with a target; every 40th a
    // builder sent to build a workshop where it arrives.
    std::vector<int32_t> walkers;
    for (int32_t i = 0; i < 1500; ++i) {
        const auto at = open[std::uniform_int_distribution<size_t>(0, std::min<size_t>(open.size(), 900) - 1)(rng)];
        WorldObject& o = create_object(game, i % 40 == 1 ? builder_kind : runner_kind);
        set_start_values(game, o, at.first, at.second);
        if (i % 5 == 0) continue;  // a fifth stand
        auto target = any_open();
        if (i % 40 == 1) {
            // A site a step or two away, reached within the frames played.
            const auto near = test::walk_distances(game.map_grid, at.first, at.second).reached;
            target = near[std::min<size_t>(near.size() - 1, 1 + static_cast<size_t>(i) % 4)];
            o.ToBuild[0] = BuildEntry::of(workshop_kind);
            o.BuildTime[0] = 0;
        }
        o.TargetX = target.first;
        o.TargetY = target.second;
        walkers.push_back(object_id(game.objects, &o));
    }
    // A workshop sending quick units to a rally tile, into the pass's tail.
    WorldObject& shop = create_object(game, workshop_kind);
    set_start_values(game, shop, 3, 3);
    put_on_building_foot(game.tiles, shop);
    game.map_grid.set_blocked(3, 3, 1);
    shop.TargetX = 9;
    shop.TargetY = 4;
    for (int32_t i = 0; i < build_queue_length; ++i) {
        shop.ToBuild[i] = BuildEntry::of(runner_kind);
        shop.BuildTime[i] = 0;
    }
    shop.State = state_building;
    // A walking unit selected, with a group of others.
    issue_order(game, select_order(walkers[0]));  // a builder, near its site
    std::vector<int32_t> group(walkers.begin(), walkers.begin() + 9);
    std::sort(group.begin(), group.end());
    game.commands.group = group;

    std::vector<Frame> out;
    for (int32_t f = 0; f < frames; ++f) {
        t.backend.clock += 16;
        // Later the left button is held over the crowd now and then:
        // whatever is under it is selected in the pass, before the objects
        // after it are visited.
        t.backend.mouse = {560 + f % 7 * 20, 300 + f % 5 * 30, f >= 40 && f % 6 == 2, false};
        t.platform.poll_mouse();
        game.clock.frame_time = 16;
        draw_map(game);
        if (pass == Pass::literal) {
            literal_pass(game);
        } else {
            object_pass(game);
        }
        Frame fr;
        fr.objects = game.objects.size();
        fr.records = fnv_start;
        for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
            fr.records = fnv(fr.records, &n->id, sizeof n->id);
            fr.records = fnv(fr.records, &n->object, sizeof n->object);
        }
        const CommandState& c = game.commands;
        const int32_t commands[] = {object_id(game.objects, c.selected_object), c.selected_path_status,
                                    c.target_tile_x,  c.target_tile_y, c.command_mode, c.chosen_build_kind,
                                    static_cast<int32_t>(c.group.size())};
        fr.commands = fnv(fnv_start, commands, sizeof commands);
        const Surface& screen = std::as_const(t.platform).back_buffer();
        const Surface* minimap = std::as_const(t.platform).sprite(minimap_view);
        fr.pictures = fnv(fnv_start, screen.pixels.data(), screen.pixels.size() * sizeof(uint32_t));
        fr.pictures = fnv(fr.pictures, minimap->pixels.data(), minimap->pixels.size() * sizeof(uint32_t));
        const auto blocked = game.map_grid.layer(layer_blocked);
        fr.blocked = fnv(fnv_start, blocked.data(), blocked.size_bytes());
        out.push_back(fr);
    }
    return out;
}

TEST(ObjectPassThreads, EveryThreadCountDrawsWhatTheLiteralPassDraws) {
    constexpr int32_t frames = 70;
    const std::vector<Frame> literal = play(Pass::literal, 1, false, frames);
    // The scene does what it is meant to: units come out of the workshop,
    // builders put workshops down, the held button changes the selection.
    ASSERT_EQ(literal.size(), static_cast<size_t>(frames));
    EXPECT_GE(literal.back().objects, literal.front().objects + build_queue_length);
    EXPECT_NE(literal.back().blocked, literal.front().blocked);
    EXPECT_NE(literal.back().commands, literal.front().commands);
    struct Run {
        int32_t threads;
        bool caches;
    };
    std::vector<Run> runs;
    for (const int32_t threads : test::thread_counts) runs.push_back({threads, true});
    runs.push_back({1, false});
    runs.push_back({4, false});
    for (const Run& r : runs) {
        const std::vector<Frame> ahead = play(Pass::ahead, r.threads, r.caches, frames);
        const auto [at, _] = std::mismatch(ahead.begin(), ahead.end(), literal.begin());
        EXPECT_EQ(at - ahead.begin(), frames) << r.threads << " threads, caches " << (r.caches ? "on" : "off")
                                              << ": the frames part at this frame";
    }
}

}  // namespace
}  // namespace kw
