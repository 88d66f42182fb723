/*
 * Checks how a ped that has run or walked into a wall reacts, searches for a way round it and
 * gives up, along with the smaller tasks for hitting a wall, climbing and cowering. The search
 * goes in steps: SearchStep probes along the wall until it finds an end, and after the last
 * attempt it falls back to a point away from the wall. Some tests call it directly on a local task
 * and others let frames drive it from primary slot 3, where the reaction, the turn and the route
 * follow one another as children. Walls are real entities in the static world grid and must be
 * taken out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/WallTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;
using Walk = CTaskComplexWalkRoundBuilding;

// Keeps one ped at the origin facing +y, so a wall at y 1 stands right ahead of it. The walls
// start empty and each test adds its own.
class WallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        ped = world.AddPed();
        ped->heading = 0.0f;
        ped->GetFullMatrix().SetHeadingRotation(0.0f);
        ped->GetFullMatrix().position = CVec3(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        // The grid does not belong to the fixture, so a wall left in it could block the probes of
        // a later test.
        for (CWorldEntity* wall : walls)
            CWorldGrid::RemoveEntity(wall);
    }

    // A wall standing between the heights -2 and 3 over the ground rectangle.
    void Wall(float x0, float y0, float x1, float y1)
    {
        // The rectangle goes into the model itself and the building stands at the origin, so the
        // box coordinates are also the world coordinates.
        const int32_t model = world.BoxModel(CVec3(x0, y0, -2.0f), CVec3(x1, y1, 3.0f));
        ASSERT_GE(model, 0);
        walls.push_back(world.AddBuilding(model, CVec3(0.0f, 0.0f, 0.0f)));
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    int32_t ChildType() const { return Slot() && Slot()->GetChild() ? Slot()->GetChild()->GetTypeId() : -1; }
    // Search steps until a route is found or the limit; the steps made.
    int32_t Search(Walk& walk, int32_t limit)
    {
        int32_t steps = 0;
        while (!walk.Has(Walk::ROUTE_FOUND) && steps < limit) {
            walk.SearchStep(ped);
            ++steps;
        }
        return steps;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    std::vector<CWorldEntity*> walls;
};

TEST_F(WallTest, TheReactionDependsOnThePace)
{
    struct Case {
        uint8_t moveState;
        int32_t child;   // -1: no reaction, the task ends
    };
    // 411 plays "HIT_wall", 421 "XPRESSscratch".
    for (const Case& c : {Case{6, 411}, Case{7, 411}, Case{4, 421}, Case{1, 421}, Case{5, -1}}) {
        SCOPED_TRACE(c.moveState);
        ped->mind->taskManager.AssignPrimary(
            new Walk(c.moveState, CVec3(0, 6, 0), CVec3(0, 1, 0), CVec3(0, -1, 0), false), 3);
        EXPECT_EQ(ChildType(), c.child);
        // The flag is raised only when there is a reaction. Pace 5 comes last, after four cases
        // that raised it, so this also shows that removing a task lowers the flag again.
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT), c.child >= 0);
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(WallTest, BothSidesFindTheNearWallEnd)
{
    // A wall ahead reaching far to the right (toward the target) and ending 3 to the left.
    Wall(-3.0f, 1.0f, 30.0f, 2.0f);
    const CVec3 target(10.0f, 6.0f, 0.0f);
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both sides" : "toward the target only");
        // The normal is given a slope of 0.3 on purpose; the task must flatten it, so that the
        // search stays level.
        Walk walk(4, target, CVec3(0.0f, 1.0f, 0.0f), CVec3(0.0f, -1.0f, 0.3f), both);
        EXPECT_FLOAT_EQ(walk.normal.z, 0.0f);
        // The limit of 25 is above the 20 steps that the longer search needs. Going only toward
        // the target, 19 attempts of about one unit cannot reach the wall's end at x 30, while the
        // end at x -3 is a few attempts away.
        const int32_t steps = Search(walk, 25);
        ASSERT_TRUE(walk.Has(Walk::ROUTE_FOUND));
        if (both) {
            EXPECT_LE(steps, 5) << "about one unit further along the wall each attempt";
            ASSERT_GE(walk.route->count, 1);
            EXPECT_LT(walk.route->points[0].x, -3.0f);
            // The wall's face is at y 1, so the point lies at 1 - 0.35 = 0.65.
            EXPECT_NEAR(walk.route->points[0].y, 0.65f, 1e-4f) << "0.35 off the wall";
            EXPECT_NEAR(walk.route->points[0].z, -0.5f, 1e-4f);
        } else {
            EXPECT_EQ(steps, 20) << "19 probing attempts, then the fallback";
            // Even the fallback must not use the left end, which was not searched in this mode.
            for (int32_t i = 0; i < walk.route->count; ++i)
                EXPECT_GT(walk.route->points[i].x, -3.0f);
        }
    }
}

TEST_F(WallTest, EveryProbeBlockedAtFirstGoesStraightToTheFallback)
{
    // The contact lies beyond a wall from the ped, so every probe line is blocked; the fallback probes straight
    // back from the wall, where a second wall may stand.
    Wall(-5.0f, 1.0f, 5.0f, 2.0f);
    struct Case {
        const char* what;
        float backWallFace;   // y of the back wall's near face; 0 for none
        bool added;
    };
    const Case cases[] = {
        {"open behind", 0.0f, true},
        {"a wall 0.9 behind: the point kept 0.35 short of it", -0.9f, true},
        {"a wall 0.2 behind: too close for a point", -0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.backWallFace < 0.0f)
            Wall(-5.0f, -3.0f, 5.0f, c.backWallFace);
        Walk walk(4, CVec3(0.0f, 6.0f, 0.0f), CVec3(0.0f, 3.0f, 0.0f), CVec3(0.0f, -1.0f, 0.0f), true);
        walk.SearchStep(ped);
        EXPECT_FALSE(walk.Has(Walk::ROUTE_FOUND));
        // A first step with every probe blocked uses up all the attempts at once instead of trying
        // the same again.
        EXPECT_EQ(walk.attempts, Walk::kMaxAttempts);
        walk.SearchStep(ped);
        ASSERT_TRUE(walk.Has(Walk::ROUTE_FOUND)) << "the very next step";
        ASSERT_EQ(walk.route->count, c.added ? 1 : 0);
        EXPECT_EQ(walk.Has(Walk::FALLBACK_STORED), c.added);
        // After the wall hit: a turn toward the found point, or, with no point at all, giving up against the wall.
        walk.SetChild(new CTaskSimpleHitWall);
        std::unique_ptr<CTask> next(walk.MakeNextChild(ped));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetTypeId(), c.added ? 902 : CTaskSimpleHitWall::kTypeId);
        EXPECT_EQ(walk.Has(Walk::GIVEN_UP), !c.added);
        if (c.added) {
            // The probes start 0.5 below the ped's position, so distances are measured from there.
            const CVec3 p(0.0f, 0.0f, -0.5f);
            const CVec3 point = walk.route->points[0];
            const CVec3 d = point - p;
            EXPECT_LT(d.y, 0.0f) << "away from the wall";
            if (c.backWallFace < 0.0f) {
                // Along the probe, the wall face lies 0.35 beyond the point.
                const float toFace = d.Length() * (c.backWallFace / d.y);
                EXPECT_NEAR(toFace - d.Length(), 0.35f, 1e-3f);
            } else {
                EXPECT_GE(d.Length(), 1.0f);
                EXPECT_LE(d.Length(), std::sqrt(5.0f) + 1e-4f);
            }
        }
        // The back wall leaves both the grid and the list. Otherwise the next case would still
        // meet it, and TearDown would remove it a second time.
        if (c.backWallFace < 0.0f) {
            CWorldGrid::RemoveEntity(walls.back());
            walls.pop_back();
        }
    }
}

TEST_F(WallTest, ARouteIsWalkedAfterTheReactionOrGivenUp)
{
    Wall(-3.0f, 1.0f, 30.0f, 2.0f);
    auto* walk = new Walk(6, CVec3(10.0f, 6.0f, 0.0f), CVec3(0.0f, 1.0f, 0.0f), CVec3(0.0f, -1.0f, 0.0f), true);
    ped->mind->taskManager.AssignPrimary(walk, 3);
    ASSERT_EQ(ChildType(), 411);
    int32_t frames = 0;
    // Each frame of the reaction also advances the search. The near end takes at most 5 steps,
    // which is why 6 frames are enough.
    while (ChildType() == 411 && frames++ < 10)
        world.Frame();
    EXPECT_LE(frames, 6) << "the wall-hit is cut short once a way is found";
    ASSERT_EQ(ChildType(), 905);
    EXPECT_TRUE(walk->Has(Walk::ROUTE_STARTED));
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT));

    // Stuck on the route: the ped hits the wall and gives up.
    ped->mind->stuckFrames = 31;
    world.Frame();
    EXPECT_EQ(ChildType(), 411);
    EXPECT_TRUE(walk->Has(Walk::GIVEN_UP));
    ped->mind->stuckFrames = 0;
}

TEST_F(WallTest, AChaserGivesUpWhenItsTargetMovesAway)
{
    CPedEntity* chased = world.AddPed();
    chased->GetFullMatrix().position = CVec3(0.0f, 6.0f, 0.0f);
    for (const float moved : {3.5f, 4.5f}) {
        SCOPED_TRACE(moved);
        // The distance moved counts from where the target was when the walk was made, so the
        // target goes back before each new walk.
        chased->GetFullMatrix().position = CVec3(0.0f, 6.0f, 0.0f);
        auto* walk = new Walk(4, chased, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 1.0f, 0.0f), CVec3(0.0f, -1.0f, 0.0f),
                              false);
        ped->mind->taskManager.AssignPrimary(walk, 3);
        ASSERT_EQ(ChildType(), 421);
        // The limit is 4: a shift of 3.5 keeps the walk going, while 4.5 ends it and leaves the
        // ped holding still for 1000.
        chased->GetFullMatrix().position = CVec3(moved, 6.0f, 0.0f);
        world.Frame();
        EXPECT_EQ(walk->Has(Walk::GIVEN_UP), moved > 4.0f);
        if (moved > 4.0f) {
            ASSERT_EQ(ChildType(), 203);
            EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(walk->child)->duration, 1000);
        }
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(WallTest, TheWallHitStepFinishesItsAnimUnlessStoppedUrgently)
{
    auto* hit = new CTaskSimpleRunIntoWall;
    ped->mind->taskManager.AssignPrimary(hit, 3);
    world.Frame();
    CAnimBlendAssociation* anim = TaskTestWorld::Anim(ped, 38);
    ASSERT_TRUE(anim) << "\"HIT_wall\"";
    // A polite request is refused but still starts the fade, and the step keeps its pointer until
    // the anim is over. An urgent one drops the pointer and marks the step finished at once.
    EXPECT_FALSE(hit->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_FLOAT_EQ(anim->blendDelta, -4.0f);
    EXPECT_EQ(hit->anim, anim) << "the step still waits for its anim";
    EXPECT_TRUE(hit->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_EQ(hit->anim, nullptr);
    EXPECT_TRUE(hit->finished);
}

TEST_F(WallTest, ClimbingAfterTheWallHitAndCoweringAfterTheTurn)
{
    CTaskComplexHitWallThenClimb climb;
    // The children are made and set by hand, which walks through the sequence without playing any
    // anim. A null next child means that the sequence is over.
    climb.SetChild(climb.MakeFirstChild(ped));
    ASSERT_EQ(climb.child->GetTypeId(), 411);
    climb.SetChild(climb.MakeNextChild(ped));
    ASSERT_EQ(climb.child->GetTypeId(), 211);
    EXPECT_EQ(static_cast<const CTaskComplexLeap*>(climb.child)->mode, 0);
    EXPECT_EQ(climb.MakeNextChild(ped), nullptr);

    // Turned to face against the direction, then cowering.
    CTaskComplexTurnAndCower cower(nullptr, CVec3(1.0f, 0.0f, 0.0f));
    cower.SetChild(cower.MakeFirstChild(ped));
    ASSERT_EQ(cower.child->GetTypeId(), 902);
    const auto* turn = static_cast<const CTaskSimpleAchvHeading*>(cower.child);
    EXPECT_FLOAT_EQ(turn->heading, DirectionAngleRadians(-1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(turn->rateFactor, 2.0f);
    cower.SetChild(cower.MakeNextChild(ped));
    EXPECT_EQ(cower.child->GetTypeId(), 412);
    EXPECT_EQ(cower.MakeNextChild(ped), nullptr);
}

} // namespace
