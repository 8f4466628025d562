/*
 * Calls build_rule, and route_rule where walking matters, directly on single objects in a 12 by 12
 * world, and checks what building draws, makes and leaves behind. No frame loop runs: a test
 * places an object, fills its queue, sets the clock with at() and calls the rule, so time stands
 * still between calls. Results are read from the object, the object list, the blocked layer of the
 * grid and the back buffer, which starts out in one background colour so that anything drawn
 * stands out. Objects pile up in the list within a test, so loops reset the grid or count from a
 * starting size.
 */
#include <gtest/gtest.h>

#include <climits>

#include "frame/game.h"
#include "objects/construction.h"
#include "objects/movement.h"
#include "objects/object_list.h"
#include "support/small_world.h"

namespace kw {
namespace {

// These are positions in the order the constructor adds the kinds; adding one in between shifts
// them.
constexpr int32_t builder_kind = 0, hut_kind = 1, worker_kind = 2;
constexpr SpriteSlot hut_image = 13;
constexpr uint32_t background = 0x00102030;

// Row r of the hut's image has colour r + 1 (never the key, never black).
uint32_t hut_row_colour(int32_t r) { return static_cast<uint32_t>(r + 1); }

struct ConstructionTest : ::testing::Test {
    // Has to stay above game, which refers into it: members are set up in the order they are
    // declared.
    test::SmallWorld h{12};
    Game& game = h.game;

    ConstructionTest() {
        add_kind("Bauer", 0.1f, 16, 24, 12);
        add_kind("Huette", 0.0f, 40, 64, hut_image);
        add_kind("Arbeiter", 0.1f, 20, 30, 14);
        game.platform.create_sprite(hut_image, 40, 64);
        Surface& s = *game.platform.sprite(hut_image);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 40; ++x) s.row(y)[x] = hut_row_colour(y);
        h.open_screen();
        // Refills every pixel at its present size. The background is far above 64, the largest row
        // colour, so no image row can be taken for it.
        game.platform.back_buffer().pixels.assign(game.platform.back_buffer().pixels.size(), background);
        // Tile (5, 5) then has its box at (368, 160).
        game.camera.camera_x = 400.0f;
    }

    void add_kind(const char* name, float speed, int32_t w, int32_t hgt, SpriteSlot image) {
        ObjectType k = test::test_kind(name, speed, w, hgt);
        // Only animation 1 gets the image, the one a newly finished building is set to.
        k.anims[1].first_sprite = image;
        h.add_kind(k);
    }

    WorldObject& object(int32_t kind, int32_t x, int32_t y) { return h.place(kind, x, y); }

    // A unit on (5, 5) that began building a hut at 10 000 ms.
    WorldObject& building_unit(int32_t seconds) {
        // Build times are in seconds and the clock in milliseconds, so 5 seconds from 10000 are
        // over at 15000.
        WorldObject& b = object(builder_kind, 5, 5);
        b.State = state_building;
        b.ToBuild[0] = BuildEntry::of(hut_kind);
        b.BuildTime[0] = seconds;
        b.BuildStart = 10000;
        return b;
    }

    // A negative time becomes the upper half of the unsigned clock, which the wrap cases rely on.
    void at(int32_t ms) { h.backend.clock = static_cast<uint32_t>(ms); }

    // Rows of the hut's column x = 380 (its left edge) that show the image,
    // checked against the image row they must show.
    int32_t drawn_rows() {
        const Surface& screen = game.platform.back_buffer();
        int32_t rows = 0;
        // The hut's image spans screen rows 128..191 (bottom on the tile's
        // bottom corner at 192).
        for (int32_t y = 100; y < 220; ++y) {
            // The hut is 40 pixels wide, columns 380 to 419, so 379 and 420 must stay background.
            // With 16 rows showing, the first is screen row 176, which must have the colour of
            // image row 48: the image is uncovered from its foot and does not slide up.
            const uint32_t p = screen.row(y)[380];
            if (p == background) continue;
            EXPECT_EQ(p, hut_row_colour(y - 128)) << "screen row " << y;
            EXPECT_EQ(screen.row(y)[379], background);
            EXPECT_EQ(screen.row(y)[419], p);
            EXPECT_EQ(screen.row(y)[420], background);
            ++rows;
        }
        return rows;
    }
};

TEST_F(ConstructionTest, RisingImageShowsTheElapsedShareOfBottomRows) {
    struct Case {
        int32_t seconds, elapsed, rows;
    };
    // 1250 of 5000 ms is a quarter of 64 rows, so 16. 4999 ms comes to 63.99 rows and shows 64, so
    // the share is not simply cut down. At -300 the clock is before the start.
    const Case cases[] = {
        {5, 0, 0}, {5, 1250, 16}, {5, 2500, 32}, {5, 4999, 64}, {5, -300, 0},
        {0, 0, 64},   // a build time of 0 shows the whole image
        {-2, 100, 0}, // a negative one nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s after " << c.elapsed << " ms");
        game.platform.back_buffer().pixels.assign(game.platform.back_buffer().pixels.size(), background);
        WorldObject& b = building_unit(c.seconds);
        at(10000 + c.elapsed);
        build_rule(game, b);
        EXPECT_EQ(drawn_rows(), c.rows);
        const Surface& s = *game.platform.sprite(hut_image);
        EXPECT_EQ(s.clip_top, 0);
        EXPECT_EQ(s.clip_height, 64) << "the whole image is shown again afterwards";
        // The cases with a build time of 0 or less also finish and block (5, 5); the reset frees
        // it for the next one.
        game.map_grid.reset(12, 12);
    }
}

TEST_F(ConstructionTest, CompletionAppendsTheBuildingAndTheUnitStepsOff) {
    // The reference is used again after the building is appended, so the list must not move its
    // objects when it grows.
    WorldObject& b = building_unit(5);
    at(14999);
    build_rule(game, b);
    EXPECT_EQ(game.objects.size(), 1u);
    EXPECT_EQ(b.State, state_building);

    at(15000);
    build_rule(game, b);
    ASSERT_EQ(game.objects.size(), 2u);
    // New objects go to the end of the list, so the tail is the one just made.
    const WorldObject& hut = game.objects.tail->object;
    EXPECT_EQ(hut.Kind, hut_kind);
    EXPECT_EQ(hut.State, state_idle);
    EXPECT_TRUE(hut.ToBuild[0].is_none());
    EXPECT_EQ(hut.ToBuild[1], BuildEntry::empty());
    EXPECT_EQ(hut.BuildStart, -1);
    EXPECT_EQ(hut.Anim, 1);
    EXPECT_EQ(hut.TileX, 5);
    EXPECT_EQ(hut.TileY, 5);
    EXPECT_EQ(hut.OffsetX, 32.0f);
    EXPECT_EQ(hut.OffsetY, 32.0f);
    // A new building's target is the tile beside it, one up in x, and serves as its rally tile.
    EXPECT_EQ(hut.TargetX, 6);
    EXPECT_EQ(hut.TargetY, 5);
    EXPECT_EQ(hut.Stepping, 0);
    EXPECT_EQ(game.map_grid.at(5, 5, layer_blocked), 1);

    EXPECT_EQ(b.State, state_idle);
    EXPECT_EQ(b.Stepping, 0);
    EXPECT_TRUE(b.ToBuild[0].is_none());
    EXPECT_EQ(b.BuildStart, -1);
    // Row offset +2 is the last row with a free tile, column offset -2 the first in it.
    EXPECT_EQ(b.TargetX, 3);
    EXPECT_EQ(b.TargetY, 7);
    // Only the target has changed; the walk itself is left to route_rule.
    EXPECT_EQ(b.TileX, 5);
}

TEST_F(ConstructionTest, StepOffSearch) {
    struct Case {
        int32_t x, y;
        bool ring;  // every tile one step away blocked: nothing free and reachable
        int32_t tx, ty;
    };
    // Rows are tried from offset +2 downwards and columns from -2 upwards. From (1, 1) columns -1
    // and 0 are off the map, so (1, 3) comes first; from (12, 12) rows 13 and 14 are off it, which
    // leaves row 12 and column 10. Inside the ring the tiles two steps away are free but cannot be
    // reached, so the unit keeps its own tile as target.
    const Case cases[] = {
        {5, 5, false, 3, 7},
        {5, 5, true, 5, 5},
        {1, 1, false, 1, 3},     // only map tiles count
        {12, 12, false, 10, 12}, // the last row of the map is row offset 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.ring ? " ringed" : ""));
        game.map_grid.reset(12, 12);
        if (c.ring)
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0) game.map_grid.set_blocked(c.x + dx, c.y + dy, 1);
        WorldObject& b = object(builder_kind, c.x, c.y);
        b.State = state_building;
        b.ToBuild[0] = BuildEntry::of(hut_kind);
        b.BuildTime[0] = 1;
        b.BuildStart = 0;
        at(1000);
        build_rule(game, b);
        EXPECT_EQ(b.TargetX, c.tx);
        EXPECT_EQ(b.TargetY, c.ty);
        EXPECT_EQ(b.State, state_idle);
    }
}

TEST_F(ConstructionTest, MoveOrderGivenWhileBuildingIsKept) {
    WorldObject& b = building_unit(1);
    // The target differs from the unit's own tile, so there is an order to keep and no step-off
    // tile is chosen.
    b.TargetX = 9;
    b.TargetY = 2;
    at(11000);
    build_rule(game, b);
    EXPECT_EQ(b.TargetX, 9);
    EXPECT_EQ(b.TargetY, 2);
    route_rule(game, b);
    EXPECT_EQ(b.Stepping, 1) << "the wave goes round the new building";
}

TEST_F(ConstructionTest, CompletionTimeIsWrapSafe) {
    struct Case {
        int32_t start, now, seconds;
        bool done;
    };
    // From INT32_MAX - 1000 to INT32_MIN is 1001 ms, and 3998 more make 4999. In the third row the
    // build time in milliseconds no longer fits in 32 bits and must not wrap to a small number.
    // Times of 0 or less are done at once.
    const Case cases[] = {
        {INT32_MAX - 1000, INT32_MIN + 3998, 5, false},  // 4999 ms across the clock's wrap
        {INT32_MAX - 1000, INT32_MIN + 3999, 5, true},
        {0, INT32_MAX, INT32_MAX, false},  // a build time beyond the clock's range
        {100, 100, 0, true},
        {100, 100, -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.now << ", " << c.seconds << " s");
        game.map_grid.reset(12, 12);
        WorldObject& b = building_unit(c.seconds);
        b.BuildStart = c.start;
        // Objects of earlier cases are still in the list, so only the growth counts.
        const size_t before = game.objects.size();
        at(c.now);
        build_rule(game, b);
        EXPECT_EQ(game.objects.size() - before, c.done ? 1u : 0u);
    }
}

TEST_F(ConstructionTest, QueuedOrdersCompleteBackToBackAndWalkToTheRallyTile) {
    game.map_grid.reset(12, 12);
    WorldObject& hut = object(hut_kind, 4, 4);
    // The hut is placed and not built here, so its tile has to be blocked by hand as completion
    // would do.
    game.map_grid.set_blocked(4, 4, 1);
    hut.TargetX = 5;  // its rally tile
    hut.State = state_building;
    hut.BuildStart = 1000;
    const int32_t seconds[3] = {1, 2, 3};
    for (int32_t i = 0; i < 3; ++i) {
        hut.ToBuild[i] = BuildEntry::of(worker_kind);
        hut.BuildTime[i] = seconds[i];
    }
    // Each order starts when the one before it ends: 1000 + 1000, then + 2000, then + 3000.
    const int32_t finish[3] = {2000, 4000, 7000};
    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        at(finish[n] - 1);
        build_rule(game, hut);
        EXPECT_EQ(game.objects.size(), static_cast<size_t>(1 + n));
        at(finish[n]);
        build_rule(game, hut);
        ASSERT_EQ(game.objects.size(), static_cast<size_t>(2 + n));
        WorldObject& made = game.objects.tail->object;
        EXPECT_EQ(made.Kind, worker_kind);
        EXPECT_EQ(made.TileX, 4);
        EXPECT_EQ(made.TileY, 4);
        EXPECT_EQ(made.OffsetX, 32.0f);
        EXPECT_EQ(made.OffsetY, 16.0f);
        EXPECT_EQ(made.TargetX, 5);
        EXPECT_EQ(made.TargetY, 4);
        // It leaves the blocked tile it was made on for the rally tile.
        route_rule(game, made);
        EXPECT_EQ(made.Stepping, 1);
        EXPECT_EQ(made.StepX, 5);
        EXPECT_EQ(made.StepDir, 4);
        if (n < 2) {
            EXPECT_EQ(hut.State, state_building);
            EXPECT_EQ(hut.BuildStart, finish[n]);
            EXPECT_EQ(hut.ToBuild[0], BuildEntry::of(worker_kind));
            EXPECT_EQ(hut.BuildTime[0], seconds[n + 1]);
            // The queue moves up by one after each completion, so slot 2 is free after the first
            // and slot 1 after the second.
            EXPECT_EQ(hut.ToBuild[2 - n], BuildEntry::empty());
        }
    }
    EXPECT_EQ(hut.State, state_idle);
    EXPECT_EQ(hut.ToBuild[0], BuildEntry::empty());
    // Moving up must also leave the far slots empty, with no old build time behind.
    EXPECT_EQ(hut.ToBuild[11], BuildEntry::empty());
    EXPECT_EQ(hut.BuildTime[11], 0);
    EXPECT_EQ(hut.TargetX, 5) << "a building keeps its rally tile";
    // A producing building shows nothing of what it makes.
    for (uint32_t p : game.platform.back_buffer().pixels) ASSERT_EQ(p, background);
}

TEST_F(ConstructionTest, UnitMadeByAUnitStaysWhereItWasMade) {
    WorldObject& b = building_unit(0);
    b.ToBuild[0] = BuildEntry::of(worker_kind);
    // The building in the test above hands its target on to what it makes; a unit must not, so the
    // new worker's target is the tile it stands on.
    b.TargetX = 9;  // a move order for the builder is no rally tile
    b.TargetY = 2;
    at(10000);
    build_rule(game, b);
    ASSERT_EQ(game.objects.size(), 2u);
    const WorldObject& made = game.objects.tail->object;
    EXPECT_EQ(made.TargetX, 5);
    EXPECT_EQ(made.TargetY, 5);
    EXPECT_EQ(made.OffsetY, 16.0f);
    EXPECT_EQ(game.map_grid.at(5, 5, layer_blocked), 0) << "a unit blocks nothing";
}

TEST_F(ConstructionTest, EntryWithoutABuildableKindEndsBuilding) {
    // Only kinds 0 to 2 exist, so 9 names none. The clock is well past the 11000 at which a valid
    // order would be done, yet building just stops.
    for (BuildEntry e : {BuildEntry::empty(), BuildEntry::none(), BuildEntry::of(9)}) {
        WorldObject& b = building_unit(1);
        b.ToBuild[0] = e;
        at(20000);
        build_rule(game, b);
        EXPECT_EQ(b.State, state_idle);
    }
    // The three objects are the builders placed by the loop itself.
    EXPECT_EQ(game.objects.size(), 3u) << "nothing was made";
}

}  // namespace
}  // namespace kw
