/*
 * Drives units through run_object_rule one frame at a time and checks how a journey unfolds. One
 * frame picks the next step without moving, the following ones shift the foot offset, and the last
 * hands the unit over to the neighbouring tile and recentres it. Frame time and clock are set by
 * hand, so frame counts can be asserted exactly. Further tests cover journeys that fail, are
 * called back or end in building, and how the selected unit's path status and target marker follow
 * along.
 */
#include <gtest/gtest.h>

#include "frame/game.h"
#include "objects/movement.h"
#include "objects/object_list.h"
#include "support/small_world.h"
#include "world/projection.h"

namespace kw {
namespace {

struct MovementTest : ::testing::Test {
    // Columns up to 12 are on this map; the off-map test aims at column 13.
    test::SmallWorld h{12};
    Game& game = h.game;

    MovementTest() {
        h.add_kind(test::test_kind("Walker", 0.1f));
        // With the kind's speed of 0.1 this gives 0.1 * 10 = 1 pixel per frame; the frame counts
        // below depend on it.
        game.clock.frame_time = 10;
        h.backend.clock = 5000;
    }

    // Tests that set only TargetX rely on a placed unit already having its own row as TargetY.
    WorldObject& unit(int32_t x, int32_t y) { return h.place(0, x, y); }

    // One frame of the object pass's rules for the unit, without drawing.
    void frame(WorldObject& o) { run_object_rule(game, o); }
};

TEST(ObjectsMovement, WalkToWait) {
    // Walk animations 8..11 map to waits 1..4 by subtracting 7; other numbers, 0 and 12 included,
    // come back unchanged.
    const int cases[][2] = {{8, 1}, {9, 2}, {10, 3}, {11, 4}, {1, 1}, {4, 4}, {7, 7}, {12, 12}, {0, 0}};
    for (auto [walk, wait] : cases) EXPECT_EQ(walk_to_wait(walk), wait) << walk;
}

TEST_F(MovementTest, OneStepInEachDirectionTakesThirtySevenFrames) {
    struct Case {
        int32_t tx, ty, dir, walk_anim, wait_anim;
    };
    const Case cases[] = {{4, 5, 1, 8, 1}, {5, 6, 2, 9, 2}, {5, 4, 3, 10, 3}, {6, 5, 4, 11, 4}};
    for (const Case& c : cases) {
        WorldObject& o = unit(5, 5);
        o.TargetX = c.tx;
        o.TargetY = c.ty;
        frame(o);  // the route frame moves nothing
        EXPECT_EQ(o.Stepping, 1);
        EXPECT_EQ(o.State, state_travelling);
        EXPECT_EQ(o.StepDir, c.dir);
        EXPECT_EQ(o.StepX, c.tx);
        EXPECT_EQ(o.StepY, c.ty);
        EXPECT_EQ(o.OffsetX, 32.0f);
        EXPECT_EQ(o.Anim, 1);

        int32_t left_diamond = 0, moving = 0;
        // The cap of 100 turns a step that never ends into a failed count instead of a hang.
        while (o.Stepping == 1 && moving < 100) {
            frame(o);
            ++moving;
            // Keeps the first frame outside the diamond; 0 means the foot has not left it yet.
            if (left_diamond == 0 && point_in_diamond(o.OffsetX, o.OffsetY, 64, 32) == 0) left_diamond = moving;
            // The hand-over frame has already switched tile and animation, so these checks hold
            // only while the step is still running.
            if (o.Stepping == 1) {
                EXPECT_EQ(o.Anim, c.walk_anim);
                EXPECT_EQ(o.TileX, 5);
                EXPECT_EQ(o.TileY, 5);
            }
        }
        // Tile centres lie 32 across and 16 down apart, sqrt(32 * 32 + 16 * 16) = 35.78 pixels.
        // The edge is halfway, at 17.89, so frame 18 is the first outside, and frame 36 completes
        // the step.
        EXPECT_EQ(left_diamond, 18) << "direction " << c.dir;
        EXPECT_EQ(moving, 36) << "direction " << c.dir;
        EXPECT_EQ(o.TileX, c.tx);
        EXPECT_EQ(o.TileY, c.ty);
        EXPECT_EQ(o.OffsetX, 32.0f);
        EXPECT_EQ(o.OffsetY, 16.0f);
        EXPECT_EQ(o.State, state_idle);
        EXPECT_EQ(o.StepDir, 0);
        EXPECT_EQ(o.Anim, c.wait_anim);
        EXPECT_EQ(o.Frame, 0);
    }
}

TEST_F(MovementTest, FootPointMovesAlongTheTileEdge) {
    WorldObject& o = unit(5, 5);
    o.TargetX = 6;
    frame(o);
    // The first frame only chose the step; this one moves the foot.
    frame(o);
    // d = 1 pixel: dx = sqrt(1 / 1.25), dy = dx / 2.
    EXPECT_FLOAT_EQ(o.OffsetX, 32.0f + 0.894427191f);
    EXPECT_FLOAT_EQ(o.OffsetY, 16.0f + 0.4472135955f);
}

TEST_F(MovementTest, LongerJourneyAndHandOverUnderAFractionalCamera) {
    game.camera.camera_y = 0.5f;
    WorldObject& o = unit(2, 2);
    o.TargetX = 5;
    o.TargetY = 4;
    int32_t frames = 0;
    // Reaching the tile is not enough: the loop also waits for the step to finish. The route is 3
    // + 2 = 5 steps, and at 37 frames each that is 185, inside the bounds below.
    while ((o.TileX != 5 || o.TileY != 4 || o.Stepping == 1) && frames < 1000) {
        frame(o);
        ++frames;
    }
    EXPECT_EQ(o.TileX, 5);
    EXPECT_EQ(o.TileY, 4);
    EXPECT_EQ(o.State, state_idle);
    // Five steps of about 36 moving frames and one route frame each.
    EXPECT_GE(frames, 5 * 36);
    EXPECT_LE(frames, 5 * 38);
}

TEST_F(MovementTest, MoveOrderOntoTheTileBeingLeftArrivesAtOnce) {
    WorldObject& o = unit(5, 5);
    o.TargetX = 6;
    frame(o);
    for (int i = 0; i < 10; ++i) frame(o);
    ASSERT_EQ(o.Stepping, 1);
    // TileX stays 5 until the hand-over, so this makes the target the unit's current tile. The
    // next frame drops the half-done step and recentres the foot, and walk animation 11 becomes
    // wait 4.
    o.TargetX = 5;
    frame(o);
    EXPECT_EQ(o.TileX, 5);
    EXPECT_EQ(o.OffsetX, 32.0f);
    EXPECT_EQ(o.OffsetY, 16.0f);
    EXPECT_EQ(o.Stepping, 0);
    EXPECT_EQ(o.StepDir, 0);
    EXPECT_EQ(o.State, state_idle);
    EXPECT_EQ(o.Anim, 4);
}

TEST_F(MovementTest, PlacementOnOwnTileStaysTravellingWithoutStep) {
    WorldObject& o = unit(5, 5);
    game.commands.selected_object = &o;
    // A marker value: a path request for the selected unit would overwrite it.
    game.commands.selected_path_status = static_cast<PathResult>(7);
    o.State = state_travelling;
    o.ToBuild[0] = BuildEntry::of(0);
    o.BuildTime[0] = 3;
    // Building starts when a step ends on the target. No step is taken here, so the order stays
    // pending and BuildStart stays -1.
    for (int i = 0; i < 3; ++i) frame(o);
    EXPECT_EQ(o.State, state_travelling);
    EXPECT_EQ(o.Stepping, 0);
    EXPECT_EQ(o.BuildStart, -1);
    EXPECT_EQ(game.commands.selected_path_status, 7) << "no path was asked for";
}

TEST_F(MovementTest, UnreachableSiteIsKeptAndTheUnitStops) {
    WorldObject& o = unit(5, 5);
    WorldObject& other = unit(1, 1);
    game.commands.selected_object = &o;
    game.commands.target_tile_x = 9;
    game.commands.target_tile_y = 9;
    game.map_grid.set_blocked(9, 9, 1);
    // Both units get the same hopeless order, so the results differ only through selection.
    for (WorldObject* w : {&o, &other}) {
        w->State = state_travelling;
        w->ToBuild[0] = BuildEntry::of(0);
        w->TargetX = 9;
        w->TargetY = 9;
        w->Anim = 9;
        w->Frame = 3;
    }
    h.backend.clock = 7777;
    game.commands.selected_path_status = path_step;
    // The unselected unit goes first, while the status still holds the value set above; a stray
    // write would show.
    frame(other);
    EXPECT_EQ(game.commands.selected_path_status, 1) << "only the selected object writes the status";
    frame(o);
    EXPECT_EQ(game.commands.selected_path_status, path_unreachable);
    for (WorldObject* w : {&o, &other}) {
        EXPECT_EQ(w->State, state_idle);
        EXPECT_EQ(w->Stepping, 0);
        // Walk animation 9 falls back to its wait, 9 - 7 = 2, and restarts at frame 0 from the
        // current clock.
        EXPECT_EQ(w->Anim, 2);
        EXPECT_EQ(w->Frame, 0);
        EXPECT_EQ(w->FrameStart, 7777);
        EXPECT_EQ(w->TargetX, w->TileX);
        EXPECT_EQ(w->TargetY, w->TileY);
        // Only the journey is given up; the build order stays in the queue.
        EXPECT_EQ(w->ToBuild[0], BuildEntry::of(0));
    }
    EXPECT_EQ(game.commands.target_tile_x, 5) << "the marker jumps back onto the selected unit";
    EXPECT_EQ(game.commands.target_tile_y, 5);
}

TEST_F(MovementTest, SelectedUnitReportsAStep) {
    WorldObject& o = unit(5, 5);
    game.commands.selected_object = &o;
    game.commands.target_tile_x = 8;
    o.TargetX = 8;
    frame(o);
    EXPECT_EQ(game.commands.selected_path_status, path_step);
    EXPECT_EQ(game.commands.target_tile_x, 8);
}

// The walk's end on its target is reported for the selected unit only; the
// steps before it keep reporting a step.
TEST_F(MovementTest, SelectedUnitReportsTheEndOfItsWalk) {
    WorldObject& o = unit(5, 5);
    WorldObject& other = unit(3, 3);
    game.commands.selected_object = &o;
    o.TargetX = 7;
    other.TargetX = 4;
    // Two steps need about 74 frames, so 300 leaves ample room and still ends the loop if the unit
    // gets stuck.
    for (int i = 0; i < 300 && (o.TileX != 7 || o.Stepping != 0); ++i) {
        frame(o);
        if (o.TileX != 7) {
            EXPECT_EQ(game.commands.selected_path_status, path_step) << "frame " << i;
        }
    }
    ASSERT_EQ(o.TileX, 7);
    EXPECT_EQ(game.commands.selected_path_status, path_arrived);
    // Put back to a step so that an arrival written by the other unit would be noticed.
    game.commands.selected_path_status = path_step;
    for (int i = 0; i < 300 && (other.TileX != 4 || other.Stepping != 0); ++i) frame(other);
    ASSERT_EQ(other.TileX, 4);
    EXPECT_EQ(game.commands.selected_path_status, path_step) << "another unit's arrival leaves the line";
}

TEST_F(MovementTest, TargetOffTheMapIsNotSearched) {
    WorldObject& o = unit(12, 5);
    game.commands.selected_object = &o;
    o.TargetX = 13;
    // The mark must survive, showing that the path layer was left alone.
    game.map_grid.set_path_mark(3, 3, 99);
    frame(o);
    EXPECT_EQ(game.commands.selected_path_status, path_unreachable);
    EXPECT_EQ(game.path.wave_top, -1);
    EXPECT_EQ(game.map_grid.at(3, 3, layer_path_mark), 99);
    EXPECT_EQ(o.TargetX, 12);
    EXPECT_EQ(o.State, state_idle);
}

TEST_F(MovementTest, ArrivalWithAPendingOrderStartsBuilding) {
    WorldObject& o = unit(5, 5);
    o.State = state_travelling;
    o.ToBuild[0] = BuildEntry::of(0);
    o.TargetX = 6;
    h.backend.clock = 123456;
    // One route frame and 36 moving frames; the last one arrives, switches to building and stamps
    // BuildStart with the clock.
    for (int i = 0; i < 37; ++i) frame(o);
    EXPECT_EQ(o.TileX, 6);
    EXPECT_EQ(o.State, state_building);
    EXPECT_EQ(o.BuildStart, 123456);
    EXPECT_EQ(o.Stepping, 0);
}

TEST_F(MovementTest, ZeroFrameTimeDoesNotMoveOrChangeTheAnimation) {
    WorldObject& o = unit(5, 5);
    o.TargetX = 6;
    frame(o);
    // The step is already chosen, but the distance is now 0.1 * 0 = 0, so the unit stays mid-step
    // in its wait animation.
    game.clock.frame_time = 0;
    frame(o);
    EXPECT_EQ(o.OffsetX, 32.0f);
    EXPECT_EQ(o.Anim, 1);
    EXPECT_EQ(o.Stepping, 1);
}

}  // namespace
}  // namespace kw
