/*
 * Checks a go-to step that moves at a continuous speed by mixing the walk, run and sprint
 * animations, and a follow task that uses such a step to keep a ped at an offset from a moving
 * entity. The follow task works out a target point and a wanted speed from the distance, then
 * feeds both to its child. A target beyond the near distance gets an ordinary go-to child (906)
 * and a close one the speed-blended child (926). Animation amounts are read after an update, since
 * that is when a requested blend shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;
using AtSpeed = CTaskSimpleReachPointAtSpeed;
using Follow = CTaskComplexFollowEntityAtOffset;

// Places one ped at the origin facing +y, and uses a time step of 1.0 so that per-frame changes
// come out as round numbers.
class SpeedGoToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        ped->heading = 0.0f;
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        TaskTestWorld::SetTimeStep(1.0f);
    }

    // The blend amount of the anim after the clump's next update; -1 when it is gone.
    float Amount(int32_t animId) const
    {
        const CAnimBlendAssociation* a = TaskTestWorld::Anim(ped, animId);
        return a ? a->blendAmount : -1.0f;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

// Modes 4, 6 and 7 map to 1, 2 and 3, the speeds at which walk, run and sprint each play alone;
// the other modes tried give 0.
TEST_F(SpeedGoToTest, SpeedForMoveMode)
{
    const std::pair<int32_t, float> cases[] = {{4, 1.0f}, {5, 0.0f}, {6, 2.0f}, {7, 3.0f}, {1, 0.0f}, {8, 0.0f}};
    for (const auto& [mode, speed] : cases)
        EXPECT_FLOAT_EQ(AtSpeed::SpeedForMoveMode(mode), speed) << mode;
}

TEST_F(SpeedGoToTest, MoveAnimsBlendBySpeed)
{
    struct Case {
        float speed;
        float walk, run, sprint;   // -1: not playing
        int32_t state;
    };
    // From a walk at 1.0 each time; -1 amounts are removed.
    const Case cases[] = {
        {0.5f, 1.0f, -1.0f, -1.0f, 4}, {1.0f, 1.0f, -1.0f, -1.0f, 4}, {1.25f, 0.75f, 0.25f, -1.0f, 6},
        {2.0f, 0.0f, 1.0f, -1.0f, 6},  {2.5f, -1.0f, 0.5f, 0.5f, 7},  {3.0f, -1.0f, 0.0f, 1.0f, 7},
    };
    for (const Case& c : cases) {
        // A step at 1.0 brings the ped back to a plain walk, so the rows do not depend on their
        // order.
        AtSpeed start(1.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
        start.SetMoveAnimsBySpeed(ped);
        world.AdvanceAnims();
        AtSpeed step(c.speed, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
        step.SetMoveAnimsBySpeed(ped);
        EXPECT_EQ(ped->requestedMoveState, c.state) << c.speed;
        EXPECT_EQ(ped->currentMoveState, c.state) << c.speed;
        EXPECT_EQ(step.moveMode, c.state) << c.speed;
        world.AdvanceAnims();
        EXPECT_FLOAT_EQ(Amount(0), c.walk) << c.speed;
        EXPECT_FLOAT_EQ(Amount(1), c.run) << c.speed;
        EXPECT_FLOAT_EQ(Amount(2), c.sprint) << c.speed;
    }
}

// Covers both ends of the range: a speed above 3.0 is ignored and leaves the current movement
// running, while 0 replaces the movement with the idle animation.
TEST_F(SpeedGoToTest, StandingAndAboveTheTopSpeed)
{
    AtSpeed run(2.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    run.SetMoveAnimsBySpeed(ped);
    world.AdvanceAnims();

    AtSpeed fast(3.5f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    fast.SetMoveAnimsBySpeed(ped);
    EXPECT_EQ(ped->requestedMoveState, 6) << "above 3.0 nothing changes";
    // The ignored call also leaves the step's own mode at the value it was built with.
    EXPECT_EQ(fast.moveMode, 4);
    world.AdvanceAnims();
    EXPECT_FLOAT_EQ(Amount(1), 1.0f);

    AtSpeed stand(0.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    stand.SetMoveAnimsBySpeed(ped);
    EXPECT_EQ(ped->requestedMoveState, 1);
    EXPECT_NE(TaskTestWorld::Anim(ped, 3), nullptr) << "the idle blends in";
    world.AdvanceAnims();
    EXPECT_EQ(TaskTestWorld::Anim(ped, 0), nullptr);
    EXPECT_EQ(TaskTestWorld::Anim(ped, 1), nullptr);

    // Moving again drops the idle and restarts the walk.
    AtSpeed walk(1.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    walk.SetMoveAnimsBySpeed(ped);
    world.AdvanceAnims();
    EXPECT_EQ(TaskTestWorld::Anim(ped, 3), nullptr);
    EXPECT_FLOAT_EQ(Amount(0), 1.0f);
}

// Follows one step through its life in the task manager: it turns the ped, accepts a new speed on
// the way and ends by itself inside the radius.
TEST_F(SpeedGoToTest, GoesToThePointAndStops)
{
    auto* step = new AtSpeed(1.5f, CVec3(-10.0f, 10.0f, 0.0f), 0.5f);
    ped->mind->taskManager.AssignPrimary(step, 3);
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), step);
    // Headings count counterclockwise from +y, so a point at (-10, 10) needs atan2(10, 10), about
    // 0.785.
    EXPECT_NEAR(ped->desiredHeading, std::atan2(10.0f, 10.0f), 1e-4f) << "turned toward the point";
    EXPECT_EQ(ped->requestedMoveState, 6);
    step->SetSpeed(0.5f);
    world.Frame();
    EXPECT_EQ(ped->requestedMoveState, 4);
    // This is 0.3 from the target, inside the radius of 0.5. The step ends during the next frame
    // and its pointer must not be used afterwards.
    ped->SetPosition(CVec3(-9.7f, 10.0f, 0.0f));
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << "within the radius the step ends";

    AtSpeed other(2.0f, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_TRUE(other.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
}

// Adds a car 30 ahead of the ped, facing +y, as the entity to be followed.
class OffsetFollowTest : public SpeedGoToTest {
protected:
    void SetUp() override
    {
        SpeedGoToTest::SetUp();
        car.reset(new CVehicleEntity);
        car->GetFullMatrix().SetHeadingRotation(0.0f);
        car->GetFullMatrix().position = CVec3(0.0f, 30.0f, 0.0f);
    }
    // The follow task is removed while the car it refers to still exists.
    void TearDown() override { ped->mind->taskManager.AssignPrimary(nullptr, 3); }

    // The cast is unchecked; slot 3 must hold a follow task or nothing.
    Follow* Slot() const { return static_cast<Follow*>(ped->mind->taskManager.GetPrimary(3)); }
    int32_t ChildType() const { return Slot() && Slot()->child ? Slot()->child->GetTypeId() : -1; }

    std::unique_ptr<CVehicleEntity> car;
};

// The argument is the squared distance. The expected speeds fit 3 times the square root of a share
// that rises from 0 at 0.2 to a half at 1 and to 1 at 5. At 0.5 the share is 0.3 / 0.8 * 0.5 =
// 0.1875, and 3 * 0.433 is 1.299. Without the third constructor argument the result is capped at
// 2.
TEST_F(OffsetFollowTest, WantedSpeedByDistance)
{
    struct Case {
        float distance;
        float capped, uncapped;
    };
    const Case cases[] = {
        {0.19f, 0.0f, 0.0f},           {0.5f, 1.2990f, 1.2990f},   {1.0f, 2.0f, 2.1213f},
        {2.0f, 2.0f, 2.3717f},         {5.0f, 2.0f, 3.0f},         {6.0f, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        const Follow capped(car.get(), CVec3(0, 0, 0), false, -1, 10.0f, 40.0f, false, 0.0f);
        const Follow uncapped(car.get(), CVec3(0, 0, 0), true, -1, 10.0f, 40.0f, false, 0.0f);
        EXPECT_NEAR(capped.SpeedForDistance(c.distance * c.distance), c.capped, 1e-3f) << c.distance;
        EXPECT_NEAR(uncapped.SpeedForDistance(c.distance * c.distance), c.uncapped, 1e-3f) << c.distance;
    }
}

TEST_F(OffsetFollowTest, TheSpeedClimbsToTheCapInTenFramesAndStandsAtThePoint)
{
    // Offset beside the car; near distance large enough for the speed-blended go-to.
    ped->mind->taskManager.AssignPrimary(new Follow(car.get(), CVec3(2.0f, 0.0f, 0.0f), false, -1, 40.0f, 60.0f,
                                                    false, 0.0f),
                                         3);
    world.Frame();
    EXPECT_EQ(ChildType(), 203) << "a short hold first";
    // Limits the wait for the go-to child, so a follow stuck in its hold fails the next assert.
    int32_t guard = 0;
    while (ChildType() != 926 && ++guard < 20)
        world.Frame();
    ASSERT_EQ(ChildType(), 926);
    // The car stands at (0, 30) facing +y, so an offset of 2 to its right is (2, 30).
    EXPECT_FLOAT_EQ(Slot()->targetPoint.x, 2.0f);
    EXPECT_FLOAT_EQ(Slot()->targetPoint.y, 30.0f);
    // The go-to is built at 0 and supervised in the frame it starts: 0.2 per frame from then.
    EXPECT_NEAR(static_cast<const AtSpeed*>(Slot()->child)->speed, 0.2f, 1e-4f);
    // The speed grows by 0.2 a frame and reaches 2.0 in the tenth; the two frames after that show
    // that it stays there.
    for (int32_t frame = 2; frame <= 12; ++frame) {
        world.Frame();
        const float speed = static_cast<const AtSpeed*>(Slot()->child)->speed;
        EXPECT_NEAR(speed, std::min(0.2f * frame, 2.0f), 1e-4f) << frame;
    }
    // Within 0.2 of the point the ped stands.
    ped->SetPosition(CVec3(2.1f, 29.9f, 0.0f));
    world.Frames(3);
    EXPECT_FLOAT_EQ(Slot()->wantedSpeed, 0.0f);
    EXPECT_EQ(ped->requestedMoveState, 1);
}

// The offset is turned into the car's frame: 1 to the right adds 1 to y and 3 forward takes 3 from
// x. The car's movement over the step, 0.5 * 2.0, adds another 1 to y, giving (-3, 32).
TEST_F(OffsetFollowTest, TheTargetPointLeadsAMovingTargetInItsOwnFrame)
{
    car->GetFullMatrix().SetHeadingRotation(1.5707964f);   // facing -x: right is +y
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    TaskTestWorld::SetTimeStep(2.0f);
    Follow follow(car.get(), CVec3(1.0f, 3.0f, 9.0f), false, -1, 10.0f, 40.0f, true, 0.0f);
    follow.UpdateTargetPoint(ped);
    EXPECT_NEAR(follow.targetPoint.x, -3.0f, 1e-4f);
    EXPECT_NEAR(follow.targetPoint.y, 30.0f + 1.0f + 1.0f, 1e-4f);
    EXPECT_NEAR(follow.targetPoint.z, 0.0f, 1e-4f) << "the offset's height is not used";
    EXPECT_NEAR(follow.distanceSq, 9.0f + 32.0f * 32.0f, 1e-2f);
}

TEST_F(OffsetFollowTest, FarTargetsAreWalkedToAndTheFollowEndsBeyondTheFarDistanceOrItsTime)
{
    ped->mind->taskManager.AssignPrimary(new Follow(car.get(), CVec3(0, 0, 0), false, -1, 10.0f, 40.0f, false, -1.0f),
                                         3);
    world.Frames(4);
    ASSERT_EQ(ChildType(), 906);
    // The distance of 41 exceeds the far distance of 40, so the follow gives up within one frame.
    car->GetFullMatrix().position = CVec3(0.0f, 41.0f, 0.0f);
    world.Frame();
    EXPECT_EQ(Slot(), nullptr);

    // At a distance of 5 the car is inside the near distance of 10, so the speed-blended child is
    // expected this time.
    car->GetFullMatrix().position = CVec3(0.0f, 5.0f, 0.0f);
    ped->mind->taskManager.AssignPrimary(new Follow(car.get(), CVec3(0, 0, 0), false, 200, 10.0f, 40.0f, false, 1.0f),
                                         3);
    world.Frames(4);
    ASSERT_EQ(ChildType(), 926);
    // A step of 1.0 is 20 ms, so 14 frames make 280 ms, more than the limit of 200.
    world.Frames(10);
    EXPECT_EQ(Slot(), nullptr) << "its time ran out";
}

} // namespace
