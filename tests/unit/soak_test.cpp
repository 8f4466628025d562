// A long seeded random session on the default pack, checking the engine's
// invariants as it goes. KW_SOAK_FRAMES sets the length (`make soak` runs
// 200 000 frames; `make test` a short run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <set>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "support/test_game.h"
#include "world/projection.h"

// The address sanitizer keeps freed memory in quarantine, so resident memory
// says nothing about leaks there (it checks those itself).
#if defined(__SANITIZE_ADDRESS__)
#define KW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_ADDRESS_SANITIZER 1
#endif
#endif

namespace kw {
namespace {

long resident_kib() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

int64_t soak_frames() {
    const char* env = std::getenv("KW_SOAK_FRAMES");
    return env ? std::atoll(env) : 10000;
}

void check_invariants(const Game& g, const std::vector<int32_t>& blocked_before) {
    const MapGrid& m = g.map_grid;
    const int32_t kinds = static_cast<int32_t>(g.kinds.object_kinds.size());
    std::set<const WorldObject*> members;
    size_t count = 0;
    for (const ObjectNode* n = g.objects.head; n; n = n->next, ++count) {
        const WorldObject& o = n->object;
        members.insert(&o);
        ASSERT_TRUE(m.in_map(o.TileX, o.TileY)) << "object " << n->id << " off the map";
        ASSERT_GE(o.Kind, 0);
        ASSERT_LT(o.Kind, kinds);
        if (o.Stepping) {
            const int32_t dx = o.StepX - o.TileX, dy = o.StepY - o.TileY;
            ASSERT_EQ(std::abs(dx) + std::abs(dy), 1) << "object " << n->id << " steps to a non-neighbour";
            ASSERT_TRUE(m.in_map(o.StepX, o.StepY));
        }
        for (const BuildEntry& e : o.ToBuild) {
            ASSERT_GE(e.code, -1);
            if (e.holds_kind()) {
                ASSERT_LT(e.kind(), kinds);
            }
        }
        if (o.State == state_building) {
            ASSERT_TRUE(o.ToBuild[0].holds_kind()) << "object " << n->id;
        }
    }
    ASSERT_EQ(count, g.objects.size()) << "the list lost or repeated a record";
    ASSERT_TRUE(members.count(g.commands.selected_object)) << "selected_object is not a listed record";
    ASSERT_TRUE(g.commands.command_mode == 0 || g.commands.command_mode == 1);
    if (g.commands.command_mode == 0) {
        ASSERT_GE(g.commands.chosen_build_kind, 0);
    }
    for (int32_t y = 1; y <= m.height; ++y)
        for (int32_t x = 1; x <= m.width; ++x)
            if (blocked_before[static_cast<size_t>(y * (m.width + 1) + x)]) {
                ASSERT_EQ(m.at(x, y, layer_blocked), 1) << "blocked cleared at " << x << "," << y;
            }
}

TEST(Soak, RandomSessionKeepsTheInvariants) {
    test::HeadlessGame h(KW_DATA_DIR);
    // The clock starts just below 2^32 so that it wraps early in the run.
    h.backend.clock = 0xFFFFFFFFu - 20000u;
    ASSERT_NO_THROW(start_up(h.game));

    std::mt19937 rng(20261218);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int64_t frames = soak_frames();
    std::vector<int32_t> blocked(static_cast<size_t>((h.game.map_grid.width + 1) * (h.game.map_grid.height + 1)));
    long rss_start = 0;
    size_t objects_start = 0;

    // Besides random input, now and then a short plan of frames that a player
    // would give: click an object, click one of its menu icons, and for a
    // unit click a site on the map; so that building and production happen.
    std::deque<std::function<void()>> plan;
    auto press_at = [&](int32_t x, int32_t y) {
        plan.push_back([&, x, y] { h.backend.mouse = {x, y, true, false}; });
        plan.push_back([&] { h.backend.mouse.left = false; });
    };
    auto plan_orders = [&] {
        const Game& g = h.game;
        auto n = static_cast<size_t>(pick(0, static_cast<int>(g.objects.size()) - 1));
        const WorldObject& o = g.objects.store[n].object;
        const ObjectType& k = g.kinds.object_kinds[static_cast<size_t>(o.Kind)];
        const TileOrigin origin = tile_origin(g, o.TileX, o.TileY);
        press_at(origin.x + static_cast<int32_t>(o.OffsetX), origin.y + static_cast<int32_t>(o.OffsetY) - k.height / 2);
        const bool building = k.speed == 0.0f;
        for (int i = 0, presses = building ? pick(1, 4) : 1; i < presses; ++i)
            press_at(screen_width - 90 + pick(0, 1) * 30 + 12, (building ? 270 : 150) + 12);
        if (!building) press_at(pick(60, screen_width - 160), pick(60, screen_height - 60));
    };

    for (int64_t f = 0; f < frames; ++f) {
        const int roll = pick(0, 99);
        if (!plan.empty()) {
            plan.front()();
            plan.pop_front();
        } else if (roll < 2) {
            plan_orders();
        } else if (roll < 20) {  // the pointer somewhere: the map, an edge, the menu
            const int where = pick(0, 9);
            if (where < 6) {
                h.backend.mouse.x = pick(0, screen_width - 101);
                h.backend.mouse.y = pick(0, screen_height - 1);
            } else if (where < 8) {
                h.backend.mouse.x = screen_width - 90 + pick(0, 2) * 30 + pick(0, 30);
                h.backend.mouse.y = (pick(0, 1) ? 150 : 270) + pick(0, 2) * 40 + pick(0, 30);
            } else {
                h.backend.mouse.x = pick(0, 1) ? pick(0, 49) : pick(screen_width - 49, screen_width - 1);
                h.backend.mouse.y = pick(0, screen_height - 1);
            }
        } else if (roll < 30) {
            h.backend.mouse.left = !h.backend.mouse.left;
        } else if (roll < 38) {
            h.backend.mouse.right = !h.backend.mouse.right;
        } else if (roll == 38) {
            h.backend.focus = !h.backend.focus;
        }
        const int t = pick(0, 999);
        h.backend.clock += t < 5 ? 0u : t < 990 ? static_cast<uint32_t>(pick(1, 40)) : static_cast<uint32_t>(pick(0, 2000));

        ASSERT_NO_THROW(run_frame(h.game)) << "frame " << f;
        if (f == 200) {
            rss_start = resident_kib();
            objects_start = h.game.objects.size();
        }
        (void)rss_start;  // unused where the memory check is left out
        (void)objects_start;
        if (f % 250 == 0) {
            check_invariants(h.game, blocked);
            if (HasFatalFailure()) return;
            for (int32_t y = 1; y <= h.game.map_grid.height; ++y)
                for (int32_t x = 1; x <= h.game.map_grid.width; ++x)
                    blocked[static_cast<size_t>(y * (h.game.map_grid.width + 1) + x)] =
                        h.game.map_grid.at(x, y, layer_blocked);
        }
    }
    check_invariants(h.game, blocked);
    EXPECT_TRUE(h.backend.messages.empty()) << h.backend.messages.front().text;
#if !defined(KW_ADDRESS_SANITIZER)
    if (frames > 200) {
        const long grown = resident_kib() - rss_start;
        const long allowed = 32 * 1024 + static_cast<long>(h.game.objects.size() - objects_start) * 4;
        EXPECT_LT(grown, allowed) << "memory grew by " << grown << " KiB with "
                                  << h.game.objects.size() - objects_start << " new objects";
    }
#endif
    std::printf("soak: %lld frames, %zu objects, clock %u\n", static_cast<long long>(frames), h.game.objects.size(),
                h.backend.clock);
}

}  // namespace
}  // namespace kw
