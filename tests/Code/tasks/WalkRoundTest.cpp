/*
 * Checks the tasks that lead a ped on foot round a car, an object or a fire: the route they build,
 * whether the ped turns first, and what ends the walk early. A walk goes in primary slot 3, which
 * builds its route and first child at once; the tests then move the obstacle, the ped or the clock
 * and run frames to see whether the walk keeps the slot. Routes come from a limited supply of
 * waypoint lists, and the outline margin is a static value that a walk may change for a moment, so
 * both must be put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/WalkRoundTasks.h"
#include "Code/tasks/WallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;


// Provides the world, a car and one ped that the cases reuse. The car's outline is its box plus a
// margin of 0.35: 1 + 0.35 = 1.35 across and 2.5 + 0.35 = 2.85 along.
class WalkRoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // A car 2 wide and 5 long at the origin, facing +y: its outline reaches x 1.35 and y 2.85.
        car.reset(new CVehicleEntity);
        car->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f)));
        Place(car.get(), CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        ped = world.AddPed();
    }
    void TearDown() override
    {
        // The walk refers to the car, so it is removed while the car still exists.
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        car.reset();
    }

    static void Place(CWorldEntity* e, const CVec3& at, float heading)
    {
        e->GetFullMatrix().SetHeadingRotation(heading);
        e->GetFullMatrix().position = at;
    }
    void PedAt(const CVec3& at, float heading)
    {
        ped->heading = heading;
        Place(ped, at, heading);
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    // Gives -1 both for an empty slot and for a task without a child, so callers need no null
    // checks.
    int32_t ChildType() const { return Slot() && Slot()->GetChild() ? Slot()->GetChild()->GetTypeId() : -1; }

    TaskTestWorld world;
    std::unique_ptr<CVehicleEntity> car;
    CPedEntity* ped = nullptr;
};

TEST_F(WalkRoundTest, ACloseOrTurnedAwayPedTurnsBeforeWalkingTheRoute)
{
    // Walking from behind the car to a point past its front; the first route point is a back corner.
    struct Case {
        const char* what;
        uint8_t moveState;
        float y;         // the ped stands at (0, y)
        float heading;   // 0 faces the car
        int32_t child;
    };
    // The distance is measured to the first route point, not to the car: from (0, -6) to (1.35,
    // -2.85) it is the root of 1.35 * 1.35 + 3.15 * 3.15, about 3.4. A ped inside the near
    // distance of its pace turns first (902), and so does one that faces away; the others start on
    // the route (905). Faster paces have a larger near distance.
    const Case cases[] = {
        {"walker 3.4 away", 4, -6.0f, 0.0f, 905},
        {"walker 2.5 away, facing it", 4, -5.0f, 0.0f, 905},
        {"walker 2.5 away, facing away", 4, -5.0f, kPi, 902},
        {"walker 1.5 away", 4, -3.5f, 0.0f, 902},
        {"runner 3.4 away (near is 4)", 6, -6.0f, 0.0f, 902},
        {"runner 5.3 away", 6, -8.0f, 0.0f, 905},
        {"sprinter 5.3 away (near is 6)", 7, -8.0f, 0.0f, 902},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PedAt(CVec3(0.0f, c.y, 0.0f), c.heading);
        auto* walk = new CTaskComplexWalkRoundCar(c.moveState, CVec3(0.0f, 8.0f, 0.0f), car.get(), false, 0);
        ped->mind->taskManager.AssignPrimary(walk, 3);
        ASSERT_EQ(Slot(), walk);
        ASSERT_GT(walk->route->count, 0);
        // The ped stands on the car's centre line, so either back corner is a valid choice and
        // only the size of x is checked.
        EXPECT_NEAR(std::fabs(walk->route->points[0].x), 1.35f, 1e-4f);
        EXPECT_NEAR(walk->route->points[0].y, -2.85f, 1e-4f);
        EXPECT_EQ(ChildType(), c.child);
        if (c.child == 902) {
            ASSERT_TRUE(walk->MakeNextChild(ped));
            walk->SetChild(walk->MakeNextChild(ped));
            EXPECT_EQ(ChildType(), 905) << "the route follows the turn";
        }
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(WalkRoundTest, GivingUpOnACarTakesLongerAroundATowingPair)
{
    std::unique_ptr<CVehicleEntity> truck(new CVehicleEntity);
    struct Case {
        uint8_t moveState;
        bool towing;
        int32_t giveUp;
    };
    // Walking gets 20000 and the faster paces 15000. A towed vehicle makes either four times as
    // long: 80000 and 60000.
    const Case cases[] = {{4, false, 20000}, {6, false, 15000}, {7, false, 15000}, {4, true, 80000}, {6, true, 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.giveUp);
        TrackRef(car->towed, c.towing ? truck.get() : nullptr);
        // About 9.2 from the first corner, which is beyond the near distance of all paces used, so
        // the route starts without a turn.
        PedAt(CVec3(0.0f, -12.0f, 0.0f), 0.0f);
        auto* walk = new CTaskComplexWalkRoundCar(c.moveState, CVec3(0.0f, 8.0f, 0.0f), car.get(), false, 0);
        ped->mind->taskManager.AssignPrimary(walk, 3);
        ASSERT_EQ(ChildType(), 905);
        EXPECT_EQ(walk->giveUpTimer.interval, c.giveUp);
        // Just before the time the route goes on; at it the walk gives up and the go-to carries on.
        TaskTestWorld::SetTime(walk->giveUpTimer.start + static_cast<uint32_t>(c.giveUp) - 100);
        world.Frame();
        EXPECT_EQ(Slot(), walk);
        TaskTestWorld::SetTime(walk->giveUpTimer.start + static_cast<uint32_t>(c.giveUp));
        world.Frame();
        EXPECT_EQ(Slot(), nullptr);
        // The truck is freed at the end of this test, before the car, so the car must not keep a
        // reference to it.
        UntrackRef(car->towed);
    }
}

TEST_F(WalkRoundTest, ACarThatMovesOrTurnsEndsTheWalk)
{
    struct Case {
        const char* what;
        CVec3 to;
        float heading;
        bool keeps;
    };
    // The limits lie between a shift of 0.2 and 0.3 and between a facing dot of 0.92 and 0.88.
    const Case cases[] = {
        {"nudged 0.2", CVec3(0.2f, 0.0f, 0.0f), 0.0f, true},
        {"nudged 0.3", CVec3(0.3f, 0.0f, 0.0f), 0.0f, false},
        {"turned 0.4 (dot 0.92)", CVec3(0.0f, 0.0f, 0.0f), 0.4f, true},
        {"turned 0.5 (dot 0.88)", CVec3(0.0f, 0.0f, 0.0f), 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The walk compares the car with where it stood when the walk began, so the car goes back
        // to the origin before the next walk is made.
        Place(car.get(), CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        PedAt(CVec3(0.0f, -12.0f, 0.0f), 0.0f);
        auto* walk = new CTaskComplexWalkRoundCar(4, CVec3(0.0f, 8.0f, 0.0f), car.get(), false, 0);
        ped->mind->taskManager.AssignPrimary(walk, 3);
        ASSERT_EQ(ChildType(), 905);
        Place(car.get(), c.to, c.heading);
        world.Frame();
        // Only the pointer values are compared, because a walk that has ended may no longer be
        // followed.
        EXPECT_EQ(Slot() == walk, c.keeps);
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
    Place(car.get(), CVec3(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(WalkRoundTest, ACloseHuggedCarIsWalkedAlongItsWiderOutline)
{
    // With this flag the outline margin is 0.7 instead of 0.35, which puts the outline at 1 + 0.7
    // = 1.7 across and 2.5 + 0.7 = 3.2 along.
    car->SetVehicleFlag(1ull << 10, true);
    PedAt(CVec3(0.0f, -6.0f, 0.0f), 0.0f);
    auto* walk = new CTaskComplexWalkRoundCar(4, CVec3(0.0f, 6.0f, 0.0f), car.get(), true, 0);
    ped->mind->taskManager.AssignPrimary(walk, 3);
    // The margin is shared by everything that asks for an outline, so a wider value left behind
    // would shift later routes round other cars too.
    EXPECT_FLOAT_EQ(CPedGeometry::OutlineMargin, 0.35f) << "the margin is put back";
    EXPECT_EQ(ChildType(), 902) << "a hugged car is always faced first";
    const CWaypointList& route = *walk->route;
    ASSERT_GE(route.count, 3);
    // From the ped's outline point, round a corner of the 0.7 outline, to the target's outline point.
    EXPECT_NEAR(route.points[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(route.points[0].y, -3.2f, 1e-4f);
    EXPECT_NEAR(std::fabs(route.points[1].x), 1.7f, 1e-4f);
    EXPECT_NEAR(route.points[route.count - 1].x, 0.0f, 1e-4f);
    EXPECT_NEAR(route.points[route.count - 1].y, 3.2f, 1e-4f);
    EXPECT_TRUE(walk->HeadsForCarWithFlag());

    // Both on one side: the route is just the two outline points.
    PedAt(CVec3(-1.0f, -6.0f, 0.0f), 0.0f);
    auto* near = new CTaskComplexWalkRoundCar(4, CVec3(1.0f, -5.0f, 0.0f), car.get(), false, 0);
    // This replaces the first walk, so neither its pointer nor the route reference taken from it
    // may be used below.
    ped->mind->taskManager.AssignPrimary(near, 3);
    EXPECT_FLOAT_EQ(CPedGeometry::OutlineMargin, 0.35f);
    ASSERT_EQ(near->route->count, 2);
    // The car still has the flag, so the wide outline applies to this walk as well, although it
    // was made with false.
    EXPECT_NEAR(near->route->points[0].y, -3.2f, 1e-4f);
    EXPECT_NEAR(near->route->points[1].x, 1.0f, 1e-4f);
    EXPECT_FALSE(near->HeadsForCarWithFlag());
    car->SetVehicleFlag(1ull << 10, false);
}

TEST_F(WalkRoundTest, AWalkWithoutARouteListEndsAtOnce)
{
    std::vector<CWaypointList*> taken;
    // Takes lists until none is left. The loop relies on this class giving null from new when its
    // supply is used up, where ordinary new would throw.
    while (CWaypointList* list = new CWaypointList)
        taken.push_back(list);
    PedAt(CVec3(0.0f, -12.0f, 0.0f), 0.0f);
    // Made only after the supply is used up, so that none of the three can get a list.
    const std::vector<CTask*> walks = {
        new CTaskComplexWalkRoundCar(4, CVec3(0.0f, 8.0f, 0.0f), car.get(), false, 0),
        new CTaskComplexWalkRoundObject(4, CVec3(0.0f, 8.0f, 0.0f), car.get()),
        new CTaskComplexWalkRoundBuilding(4, CVec3(0.0f, 8.0f, 0.0f), CVec3(0.0f, -3.0f, 0.0f),
                                          CVec3(0.0f, -1.0f, 0.0f), false),
    };
    for (CTask* walk : walks) {
        SCOPED_TRACE(walk->GetTypeId());
        ped->mind->taskManager.AssignPrimary(walk, 3);
        // No frame is run: the walk already ends while it is being assigned.
        EXPECT_EQ(Slot(), nullptr);
    }
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT));
    // Given back so that later users find lists again.
    for (CWaypointList* list : taken)
        delete list;
}

TEST_F(WalkRoundTest, AnObstacleThatGoesEndsTheObjectWalkAfterAShortHold)
{
    auto* box = new CObjectEntity;
    box->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 1.0f)));
    Place(box, CVec3(0.0f, 0.0f, 0.0f), 0.0f);
    PedAt(CVec3(0.0f, -8.0f, 0.0f), 0.0f);
    auto* walk = new CTaskComplexWalkRoundObject(4, CVec3(0.0f, 8.0f, 0.0f), box);
    ped->mind->taskManager.AssignPrimary(walk, 3);
    ASSERT_EQ(Slot(), walk);
    EXPECT_EQ(walk->giveUpTimer.interval, 8000);
    EXPECT_EQ(ChildType(), 905);
    // The walk still refers to the box. It has to notice on the next frame that the box is gone
    // and must not read from it.
    delete box;
    world.Frame();
    ASSERT_EQ(ChildType(), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(walk->child)->duration, 500);
    const CTask* hold = walk->child;
    world.Frame();
    EXPECT_EQ(walk->child, hold) << "the hold is not restarted every frame";
    // The frames together must last longer than the hold of 500.
    world.Frames(30);
    EXPECT_EQ(Slot(), nullptr);
}

TEST_F(WalkRoundTest, TheFireDetourKeepsItsStartPosition)
{
    // The target lies inside the fire: it is moved out along the line from the start, not from where the ped is.
    const CVec3 centre(0.0f, 5.0f, 0.0f), target(0.5f, 5.0f, 0.0f);
    // This is the start position the detour has to remember; the ped is moved to (4, 3) further
    // down to tell the two apart.
    PedAt(CVec3(0.0f, 0.0f, 0.0f), 0.0f);
    auto* walk = new CTaskComplexWalkRoundFire(4, centre, target, 2.0f);
    ped->mind->taskManager.AssignPrimary(walk, 3);
    ASSERT_EQ(ChildType(), 900);
    PedAt(CVec3(4.0f, 3.0f, 0.0f), 0.0f);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    // Read again after the frame, which may have replaced the child.
    const auto* step = static_cast<const CTaskSimpleReachPoint*>(walk->child);

    CBoundingSphere fire;
    fire.centre = centre;
    fire.radius = 2.0f;
    CVec3 fromStart, fromHere;
    // The expected points come from the same function with the same input, so comparing them
    // exactly is fair.
    CPedGeometry::PointRoundSphere(ped, fire, CVec3(0.0f, 0.0f, 0.0f), target, fromStart);
    CPedGeometry::PointRoundSphere(ped, fire, ped->GetPosition(), target, fromHere);
    // If both starts gave the same point, the next check would prove nothing.
    ASSERT_FALSE(fromStart == fromHere) << "the fixture tells the two apart";
    EXPECT_TRUE(step->target == fromStart);
    EXPECT_FLOAT_EQ(step->radius, 0.5f);
}

} // namespace
