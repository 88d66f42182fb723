/*
 * Tests the two single steps behind the go-to tasks, walking to a point and turning to a heading,
 * mostly by calling Perform directly instead of running frames. Perform returns true when a step
 * is over, for whatever reason; for the walk, HasArrived then tells arrival from an abort. The
 * walk keeps state between calls in its side bits, point flags and last position, so the order of
 * calls matters where a test reuses one step. Save tests write a record, rewind the stream and
 * rebuild the task through the factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

class GoToStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        testkit::savestream::StartWriting();
    }
    void TearDown() override { testkit::savestream::StartWriting(); }

    // Speed defaults to zero so that arrival by prediction stays out of tests that do not ask for
    // it.
    void Place(const CVec3& p, const CVec3& speed = CVec3(0.0f, 0.0f, 0.0f))
    {
        ped->SetPosition(p);
        ped->moveSpeed = speed;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

// Three rules meet here. Being inside the radius counts if the height differs by less than the
// limit, so 1.9 passes and 2.5 does not unless height is ignored. Prediction adds one time step of
// movement and must reach the point itself: from 9.0 a speed of 1.0 gets to 10.0, while 0.5 stops
// at 9.5 and fails. Prediction skips the height test, and pass-through turns off both prediction
// and the radius rule.
TEST_F(GoToStepsTest, ArrivalCases)
{
    struct Case {
        const char* what;
        CVec3 ped;
        CVec3 speed;
        float radius;
        bool passThrough;
        bool ignoreHeight;
        bool arrives;
    };
    const CVec3 still(0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"inside the radius", {0.0f, 9.6f, 0.0f}, still, 0.5f, false, false, true},
        {"outside the radius, standing", {0.0f, 9.0f, 0.0f}, still, 0.5f, false, false, false},
        {"on the point: direction (1, 0), arrives", {0.0f, 10.0f, 0.0f}, still, 0.5f, false, false, true},
        {"inside but 2.5 below", {0.0f, 9.6f, -2.5f}, still, 0.5f, false, false, false},
        {"inside, 2.5 below, height ignored", {0.0f, 9.6f, -2.5f}, still, 0.5f, false, true, true},
        {"inside, 1.9 above", {0.0f, 9.6f, 1.9f}, still, 0.5f, false, false, true},
        {"pass-through inside, not crossed", {0.0f, 9.6f, 0.0f}, still, 0.5f, true, false, false},
        {"prediction steps onto the point", {0.0f, 9.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, false, false, true},
        {"prediction short of the point", {0.0f, 9.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0.5f, false, false, false},
        {"prediction off with pass-through", {0.0f, 9.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 0.5f, true, false, false},
        {"prediction works 3 below", {0.0f, 9.0f, -3.0f}, {0.0f, 2.0f, 0.0f}, 0.5f, false, false, true},
    };
    TaskTestWorld::SetTimeStep(1.0f);
    for (const Case& c : cases) {
        ped->SetPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT, c.ignoreHeight);
        Place(c.ped, c.speed);
        CTaskSimpleReachPoint step(4, CVec3(0.0f, 10.0f, 0.0f), c.radius, false, c.passThrough);
        // Starting from the ped's own position keeps movement from an unrelated place out of the
        // single Perform under test.
        step.lastPosition = c.ped;
        EXPECT_EQ(step.Perform(ped), c.arrives) << c.what;
        EXPECT_EQ(step.HasArrived(), c.arrives) << c.what;
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_STEERED_TO_POINT)) << c.what;
    }
}

// The first position is about 0.28 from the point, inside the radius, yet pass-through wants the
// point crossed. The second lies beyond it on both x and y, which completes the crossing. The
// expected heading is atan2(-0.2, 0.2), about -0.785, so turning toward +x is negative.
TEST_F(GoToStepsTest, PassThroughArrivesOnceCrossedAndHeadingPointsAtTarget)
{
    TaskTestWorld::SetTimeStep(1.0f);
    CTaskSimpleReachPoint step(6, CVec3(0.0f, 10.0f, 0.0f), 0.5f, false, true);
    Place(CVec3(-0.2f, 9.8f, 0.0f));
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_EQ(ped->requestedMoveState, 6);
    // Heading toward +x+y from there: atan2(-dx, dy).
    EXPECT_NEAR(ped->desiredHeading, std::atan2(-0.2f, 0.2f), 1e-5f);
    Place(CVec3(0.1f, 10.1f, 0.0f));
    EXPECT_TRUE(step.Perform(ped));
    EXPECT_TRUE(step.HasArrived());
}

// The low four side bits collect on which sides of the target the ped has been. One corner
// supplies two of them and the opposite corner the other two, so a fast ped that jumps over the
// point arrives although both positions are far outside the radius of 0.1.
TEST_F(GoToStepsTest, OvershootOnAllFourSidesArrives)
{
    TaskTestWorld::SetTimeStep(1.0f);
    CTaskSimpleReachPoint step(4, CVec3(0.0f, 0.0f, 0.0f), 0.1f, false, true);
    const CVec3 corners[] = {{-5.0f, -5.0f, 0.0f}, {5.0f, 5.0f, 0.0f}};
    Place(corners[0]);
    step.lastPosition = corners[0];
    EXPECT_FALSE(step.Perform(ped));
    Place(corners[1]);
    // Set by hand, the bit suppresses the arrival that this position would bring. Perform clears
    // it, so the next call from the same place succeeds.
    step.pointFlags |= CTaskSimpleReachPoint::POINT_NO_ARRIVAL;
    EXPECT_FALSE(step.Perform(ped)) << "the no-arrival bit holds for one Perform";
    EXPECT_EQ(step.pointFlags & CTaskSimpleReachPoint::POINT_NO_ARRIVAL, 0);
    EXPECT_TRUE(step.Perform(ped));
    EXPECT_TRUE(step.HasArrived());

    CTaskSimpleReachPoint high(4, CVec3(0.0f, 0.0f, 3.0f), 0.1f, false, true);
    Place(corners[0]);
    high.Perform(ped);
    Place(corners[1]);
    EXPECT_FALSE(high.Perform(ped)) << "more than 2.0 apart in height fills no sides";
    EXPECT_EQ(high.sideFlags & 0x0F, 0);
}

// Masking with 0xD0 drops the four side bits, since sides gathered around the old point mean
// nothing for the new one, and keeps the others. Adding the changed bit 0x20 turns 0xDF into 0xF0.
TEST_F(GoToStepsTest, TargetChangeKeepsLookAndOwnBits)
{
    CTaskSimpleReachPoint step(4, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    step.sideFlags = 0xFF & ~CTaskSimpleReachBase::SIDE_TARGET_CHANGED;
    step.Retarget(CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_EQ(step.sideFlags, 0xDF) << "same target and radius change nothing";
    step.Retarget(CVec3(1.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_EQ(step.sideFlags, (0xDF & 0xD0) | 0x20);
    step.Retarget(CVec3(1.0f, 10.0f, 0.0f), 0.7f);
    EXPECT_FLOAT_EQ(step.radius, 0.7f);

    Place(CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_EQ(step.sideFlags & CTaskSimpleReachBase::SIDE_TARGET_CHANGED, 0) << "cleared by the next Perform";
}

// An asked abort returns false because the step still needs one more Perform to end. The stronger
// urgencies return true, and the caller may go on without another call.
TEST_F(GoToStepsTest, AbortUrgencies)
{
    Place(CVec3(0.0f, 0.0f, 0.0f));
    CTaskSimpleReachPoint step(4, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_FALSE(step.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_TRUE(step.Perform(ped)) << "an asked abort ends it at the next Perform";
    EXPECT_FALSE(step.HasArrived());

    CTaskSimpleReachPoint urgent(4, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_TRUE(urgent.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    CTaskSimpleReachPoint immediate(4, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_TRUE(immediate.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
}

// The constructor's two switches are copied, but progress is not: the arrived, abort and side bits
// start clear, so a copy made in mid-walk begins afresh.
TEST_F(GoToStepsTest, DuplicateCopiesParametersOnly)
{
    CTaskSimpleReachPoint step(7, CVec3(1.0f, 2.0f, 3.0f), 0.5f, true, true);
    step.pointFlags |= CTaskSimpleReachPoint::POINT_ARRIVED | CTaskSimpleReachPoint::POINT_ABORT_ASKED;
    step.sideFlags = 0x1F;
    std::unique_ptr<CTask> copy(step.Duplicate());
    const auto* c = static_cast<const CTaskSimpleReachPoint*>(copy.get());
    EXPECT_EQ(c->GetTypeId(), 900);
    EXPECT_EQ(c->moveMode, 7);
    EXPECT_FLOAT_EQ(c->radius, 0.5f);
    EXPECT_EQ(c->pointFlags, CTaskSimpleReachPoint::POINT_PLAYER_BLEND | CTaskSimpleReachPoint::POINT_PASS_THROUGH);
    EXPECT_EQ(c->sideFlags, 0);
    EXPECT_TRUE(IsReachPointTask(c));
}

// At 9.9 the ped is already within the radius, so only the skipped frame explains the false. That
// call uses up the flag and leaves the desired heading alone; the second one arrives as usual.
TEST_F(GoToStepsTest, JustLeftVehicleSkipsSteeringForAFrame)
{
    Place(CVec3(0.0f, 9.9f, 0.0f));
    ped->desiredHeading = 1.0f;
    ped->SetPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE, true);
    CTaskSimpleReachPoint step(4, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_FALSE(step.Perform(ped)) << "no arrival test in a skipped frame";
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE));
    EXPECT_FLOAT_EQ(ped->desiredHeading, 1.0f);
    EXPECT_TRUE(step.Perform(ped));
}

TEST_F(GoToStepsTest, HeadingStep)
{
    ped->heading = 0.0f;
    CTaskSimpleAchvHeading turn(1.0f, 2.0f, 0.1f);
    EXPECT_FALSE(turn.Perform(ped));
    EXPECT_FLOAT_EQ(ped->desiredHeading, 1.0f);
    EXPECT_EQ(ped->requestedMoveState, 1);
    ped->heading = 0.95f;
    EXPECT_TRUE(turn.Perform(ped));
    // On finishing, the step sets the desired heading to the current one, so the ped stops turning
    // at 0.95 instead of creeping on to 1.0.
    EXPECT_FLOAT_EQ(ped->desiredHeading, 0.95f);

    CTaskSimpleAchvHeading exact(0.0f, 1.0f, 0.0f);
    ped->heading = 0.0f;
    // The difference is exactly 0 here, and the comparison with the tolerance is strict, so 0 < 0
    // fails. Such a turn needs an abort to end it.
    EXPECT_FALSE(exact.Perform(ped)) << "tolerance 0 never finishes by itself";
    EXPECT_FALSE(exact.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_TRUE(exact.Perform(ped));

    CTaskSimpleAchvHeading now(2.0f, 1.0f, 0.1f);
    EXPECT_TRUE(now.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));

    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->desiredHeading = 0.5f;
    CTaskSimpleAchvHeading inCar(2.0f, 1.0f, 0.1f);
    // Inside a vehicle the step finishes at once and does not touch the desired heading.
    EXPECT_TRUE(inCar.Perform(ped));
    EXPECT_FLOAT_EQ(ped->desiredHeading, 0.5f);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

// All three parameters of the turn are stored, unlike in the go-and-turn task, whose record leaves
// out rate and tolerance.
TEST_F(GoToStepsTest, HeadingStepSaveRoundTrip)
{
    CTaskSimpleAchvHeading turn(1.25f, 0.5f, 0.2f);
    turn.WriteSave();
    testkit::savestream::ReadBack();
    std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetTypeId(), 902);
    const auto* t = static_cast<const CTaskSimpleAchvHeading*>(back.get());
    EXPECT_FLOAT_EQ(t->heading, 1.25f);
    EXPECT_FLOAT_EQ(t->rateFactor, 0.5f);
    EXPECT_FLOAT_EQ(t->tolerance, 0.2f);

    // The stream is still set for reading, so it has to be switched back before the second record
    // is written.
    testkit::savestream::StartWriting();
    CTaskSimpleReachPoint walk(4, CVec3(0.0f, 0.0f, 0.0f), 0.5f);
    walk.WriteSave();
    testkit::savestream::ReadBack();
    // The walk does write a record, but the factory answers null for it, so code that loads tasks
    // must accept a null result.
    EXPECT_EQ(CTaskFactory::CreateFromSave(), nullptr) << "a saved go-to builds nothing";
}

} // namespace
