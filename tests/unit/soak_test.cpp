// A long seeded random session on the default pack, checking the engine's
// invariants as it goes. KW_SOAK_FRAMES sets the length (`make soak` runs
// 200 000 frames; `make test` a short run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/config.h"
#include "frame/frame_loop.h"
#include "frame/start_up.h"
#include "support/random_player.h"
#include "support/test_game.h"

// The address sanitizer keeps freed memory in quarantine, so resident memory
// says nothing about leaks there (it checks those itself).
#if defined(__SANITIZE_ADDRESS__)
#define KW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a compiler without __has_feature cannot parse a call to
// it, even behind a defined() in the same line.
#define KW_ADDRESS_SANITIZER 1
#endif
#endif

namespace kw {
namespace {

// Takes the second number of statm, the resident pages, and counts 4 KiB for a page. The result is
// 0 where the file is missing or does not hold two numbers.
long resident_kib() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Text that is not a number gives 0 from atoll; the session then runs no frames and goes straight
// to the closing checks.
int64_t soak_frames() {
    const char* env = std::getenv("KW_SOAK_FRAMES");
    return env ? std::atoll(env) : 10000;
}

// blocked_before holds the blocked layer as it was at the previous check, indexed by y * (width +
// 1) + x.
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
            // One step along one axis gives a sum of 1; a diagonal step would give 2 and standing
            // still 0.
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
    // A null selection fails here too, since null is never put into the set.
    ASSERT_TRUE(members.count(g.commands.selected_object)) << "selected_object is not a listed record";
    ASSERT_TRUE(g.commands.command_mode == 0 || g.commands.command_mode == 1);
    if (g.commands.command_mode == 0) {
        ASSERT_GE(g.commands.chosen_build_kind, 0);
    }
    // Tiles count from 1, so row 0 and column 0 of the array stay unused. A tile may become
    // blocked between two checks but must not become free again.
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

    test::RandomPlayer player(h, 20261218);
    const int64_t frames = soak_frames();
    // Starts as zeros, so the first check finds no tile that had to stay blocked.
    std::vector<int32_t> blocked(static_cast<size_t>((h.game.map_grid.width + 1) * (h.game.map_grid.height + 1)));
    long rss_start = 0;
    size_t objects_start = 0;

    for (int64_t f = 0; f < frames; ++f) {
        player.next_frame();
        ASSERT_NO_THROW(run_frame(h.game)) << "frame " << f;
        // The baseline is taken after 200 frames, which leaves the memory used by start-up and the
        // first frames out of the growth.
        if (f == 200) {
            rss_start = resident_kib();
            objects_start = h.game.objects.size();
        }
        (void)rss_start;  // unused where the memory check is left out
        (void)objects_start;
        // The check comes before the copy is renewed, so it compares the map with its state 250
        // frames earlier.
        if (f % 250 == 0) {
            check_invariants(h.game, blocked);
            // A failed ASSERT in check_invariants leaves just that function, so the session has to
            // be stopped here.
            if (HasFatalFailure()) return;
            for (int32_t y = 1; y <= h.game.map_grid.height; ++y)
                for (int32_t x = 1; x <= h.game.map_grid.width; ++x)
                    blocked[static_cast<size_t>(y * (h.game.map_grid.width + 1) + x)] =
                        h.game.map_grid.at(x, y, layer_blocked);
        }
    }
    check_invariants(h.game, blocked);
    // front() is evaluated only when the expectation fails, which means there is a message to
    // show.
    EXPECT_TRUE(h.backend.messages.empty()) << h.backend.messages.front().text;
#if !defined(KW_ADDRESS_SANITIZER)
    // Frame 200 is reached only in a run of at least 201 frames; a shorter one has no baseline.
    if (frames > 200) {
        const long grown = resident_kib() - rss_start;
        // Allows 32 MiB plus 4 KiB for a new object: 1000 new objects give 32768 + 4000 = 36768
        // KiB.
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
