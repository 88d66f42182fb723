/*
 * Drives the go-and-stand, timed go-and-stand and go-and-turn tasks through a small test world and
 * checks which sub-task runs at each stage. A test puts a task in primary slot 3, steps frames,
 * moves the ped by hand and reads the slot's child: 900 walks to the point, 203 stands, 902 turns
 * and 704 leaves a vehicle. The ped does not travel by itself here, so a position change comes
 * from the test or from the timed task's limit. The clock, time step and save stream are shared
 * static state, which is why the fixture and some tests set them again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Wait = CTaskComplexReachPointAndWait;

// An event of any type, for the timer's choice by event class.
class TypedEvent : public CEvent {
public:
    explicit TypedEvent(int32_t t) : type(t) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return 0; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
};

// A failed assertion in SetUp makes the test framework skip the test body, so the tests use ped
// without a null check. The world hands the ped out and nothing here deletes it.
class GoAndStandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        // Facing +y from the origin.
        ped->GetFullMatrix().SetHeadingRotation(0.0f);
        // The matrix and the heading field are separate stores of the same direction. SettleBlend
        // depends on the matrix, the turn task on the field, so both start at zero.
        ped->heading = 0.0f;
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        TaskTestWorld::SetTimeStep(1.0f);
    }
    void TearDown() override { testkit::savestream::StartWriting(); }

    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    CTask* Child() const { return Slot() ? Slot()->GetChild() : nullptr; }
    // Gives -1 both for an empty slot and for a task with no child, so comparing types needs no
    // null check first.
    int32_t ChildType() const { return Child() ? Child()->GetTypeId() : -1; }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

// The slow-down distance is 2.0 and the limit belongs to the faster side: 1.9 gives a walk (4),
// exactly 2.0 still a run (6). Mode 7 also drops to 6 below 10 units and holds from 10.0 on. Mode
// 6 is not raised however far the point is, and 4 stays 4 on both sides of the slow-down distance.
TEST_F(GoAndStandTest, MoveModeByDistance)
{
    struct Case {
        int32_t mode;
        float distance;   // along +y
        int32_t expected;
    };
    const Case cases[] = {
        {7, 1.9f, 4}, {7, 2.0f, 6}, {7, 9.99f, 6}, {7, 10.0f, 7}, {7, 50.0f, 7},
        {6, 1.9f, 4}, {6, 2.0f, 6}, {6, 1000.0f, 6}, {4, 0.5f, 4}, {4, 50.0f, 4},
    };
    for (const Case& c : cases) {
        const Wait wait(c.mode, CVec3(0.0f, c.distance, 0.0f), false, false, 0.5f, 2.0f);
        EXPECT_EQ(wait.AdjustMoveMode(ped, c.mode), c.expected) << c.mode << " at " << c.distance;
    }
}

TEST_F(GoAndStandTest, SettleWidensTheRadiusAndDropsSlowDownAndPassThrough)
{
    struct Case {
        int32_t mode;
        float radius;
        float expectedRadius;
    };
    // With settle on, the radius has a floor of 0.5 for the walk and 1.0 for modes 6 and 7; larger
    // values pass unchanged. So mode 4 turns 0.1 into 0.5 but keeps 0.8.
    const Case cases[] = {{4, 0.1f, 0.5f}, {4, 0.8f, 0.8f}, {6, 0.5f, 1.0f}, {7, 0.2f, 1.0f}, {7, 1.5f, 1.5f}};
    for (const Case& c : cases) {
        Wait wait(c.mode, CVec3(0.0f, 5.0f, 0.0f), true, true, c.radius, 3.0f);
        EXPECT_FLOAT_EQ(wait.radius, c.expectedRadius) << c.mode << " " << c.radius;
        EXPECT_EQ(wait.slowDownDistance, 0.0f);
        EXPECT_EQ(wait.flags & Wait::WAIT_PASS_THROUGH, 0);
        // A retarget keeps the limits.
        wait.SetTarget(CVec3(1.0f, 5.0f, 0.0f), 0.05f, 2.0f);
        EXPECT_FLOAT_EQ(wait.radius, c.mode < 5 ? 0.5f : 1.0f);
        EXPECT_EQ(wait.slowDownDistance, 0.0f);
    }
    // The control case: with settle off, the same small radius, the slow-down distance and
    // pass-through are all kept as given.
    const Wait plain(4, CVec3(0.0f, 5.0f, 0.0f), true, false, 0.1f, 3.0f);
    EXPECT_FLOAT_EQ(plain.radius, 0.1f);
    EXPECT_FLOAT_EQ(plain.slowDownDistance, 3.0f);
    EXPECT_NE(plain.flags & Wait::WAIT_PASS_THROUGH, 0);
}

// The blend rate for the stop follows from how many half steps remain. At speed 0.1 and time step
// 1, half a step is 0.05, so 2.0 units are 40 half steps and the rate is 50 / 39, about 1.28. At
// 0.06 the formula gives 50 / 0.2 = 250, which is cut to 16. At exactly 0.05 the divisor would be
// zero and closer in it would be negative, so those cases must yield 16 directly. A nearly still
// ped gets the plain 8.
TEST_F(GoAndStandTest, SettleBlend)
{
    ASSERT_NEAR(ped->GetFullMatrix().forward.y, 1.0f, 1e-5f);
    struct Case {
        const char* what;
        float forwardSpeed;
        float pointY;
        float blend;
    };
    const Case cases[] = {
        {"standing still", 0.005f, 5.0f, 8.0f},
        {"at the point", 0.1f, 0.0f, 16.0f},
        {"past the point", 0.1f, -1.0f, 16.0f},
        {"within half a step: the mend", 0.1f, 0.04f, 16.0f},
        {"exactly half a step", 0.1f, 0.05f, 16.0f},
        {"far: 50 / (2 / 0.05 - 1)", 0.1f, 2.0f, 50.0f / 39.0f},
        {"near: capped", 0.1f, 0.06f, 16.0f},
    };
    for (const Case& c : cases) {
        ped->animVelocity[0] = 0.0f;
        ped->animVelocity[1] = c.forwardSpeed;
        const Wait wait(4, CVec3(0.0f, c.pointY, 0.0f), false, true, 0.5f, 0.0f);
        const float b = wait.SettleBlend(ped);
        EXPECT_NEAR(b, c.blend, 1e-4f) << c.what;
        EXPECT_GT(b, 0.0f) << c.what;
    }
}

// The remaining distances are 20, 5, 1.5 and 0.2, one for each stage. The last lies inside the
// radius of 0.5, so the walk ends and the stand replaces it within the same frame.
TEST_F(GoAndStandTest, GoesSlowsArrivesAndStands)
{
    ped->mind->taskManager.AssignPrimary(new Wait(7, CVec3(0.0f, 20.0f, 0.0f), false, false, 0.5f, 2.0f), 3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    // Mode changes are written into the running child instead of building a new one, so this
    // pointer serves until arrival replaces the child. It must not be read after that.
    auto* step = static_cast<CTaskSimpleReachPoint*>(Child());
    EXPECT_EQ(step->moveMode, 7);
    EXPECT_EQ(ped->requestedMoveState, 7);
    ped->SetPosition(CVec3(0.0f, 15.0f, 0.0f));
    world.Frame();
    EXPECT_EQ(step->moveMode, 6) << "sprint drops to a run inside 10 units";
    ped->SetPosition(CVec3(0.0f, 18.5f, 0.0f));
    world.Frame();
    EXPECT_EQ(step->moveMode, 4) << "a walk inside the slow-down distance";
    ped->SetPosition(CVec3(0.0f, 19.8f, 0.0f));
    world.Frame();
    ASSERT_EQ(ChildType(), 203);
    const auto* wait = static_cast<const Wait*>(Slot());
    EXPECT_TRUE(wait->HasArrived());
    const auto* hold = static_cast<const CTaskSimpleHoldStill*>(Child());
    EXPECT_EQ(hold->duration, 1);
    EXPECT_FLOAT_EQ(hold->blendDelta, 8.0f);
    world.Frames(3);
    EXPECT_EQ(Slot(), nullptr) << "the stand ends the task";
}

// An asked abort is refused at first: the go-to ends on the next frame and the task moves on to
// its stand. HasArrived must stay false then, so a caller can tell a broken-off walk from a
// completed one although both end in a 203 child.
TEST_F(GoAndStandTest, AnAbortedGoToIsNoArrival)
{
    ped->mind->taskManager.AssignPrimary(new Wait(4, CVec3(0.0f, 20.0f, 0.0f), false, true, 0.5f, 2.0f), 3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    EXPECT_FALSE(Slot()->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    world.Frame();
    ASSERT_EQ(ChildType(), 203);
    EXPECT_FALSE(static_cast<const Wait*>(Slot())->HasArrived());
    const auto* hold = static_cast<const CTaskSimpleHoldStill*>(Child());
    EXPECT_EQ(hold->duration, 2000) << "a settling stop";
    EXPECT_EQ(hold->finishOnIdle, 1);
}

// SetTarget compares before it acts. An equal target leaves the child alone, so repeating it costs
// no restart; a new one raises the changed flag, and the next frame builds a fresh child and
// clears the flag.
TEST_F(GoAndStandTest, ATargetChangeRestartsTheGoTo)
{
    auto* wait = new Wait(4, CVec3(0.0f, 20.0f, 0.0f), false, false, 0.5f, 2.0f);
    ped->mind->taskManager.AssignPrimary(wait, 3);
    world.Frame();
    const CTask* first = Child();
    ASSERT_EQ(ChildType(), 900);
    wait->SetTarget(CVec3(0.0f, 20.0f, 0.0f), 0.5f, 2.0f);
    world.Frame();
    EXPECT_EQ(Child(), first) << "the same target changes nothing";
    wait->SetTarget(CVec3(5.0f, 20.0f, 0.0f), 0.5f, 2.0f);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    EXPECT_NE(Child(), first);
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleReachPoint*>(Child())->target.x, 5.0f);
    EXPECT_EQ(wait->flags & Wait::WAIT_TARGET_CHANGED, 0);
}

TEST_F(GoAndStandTest, APedInAVehicleLeavesItFirst)
{
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    ped->vehicle = car.get();
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->mind->taskManager.AssignPrimary(new Wait(4, CVec3(0.0f, 20.0f, 0.0f), false, false, 0.5f, 2.0f), 3);
    // No frame has run yet: assigning the task already creates its first child, so the vehicle
    // check is made at that moment.
    EXPECT_EQ(ChildType(), 704);
    // Flagged in the car without a seat in it, the ped is only tidied out and goes on on foot.
    world.Frame();
    EXPECT_FALSE(ped->IsInVehicle());
    EXPECT_EQ(ChildType(), 900);
    // The car dies at the end of this body, before the fixture's world. The task, the flag and the
    // pointer are cleared first so that nothing refers to it during teardown.
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->vehicle = nullptr;
}

TEST_F(GoAndStandTest, TimedLimitPausesForEventsButNotBumpsAndThenPlacesThePed)
{
    world.AddGround(0.0f);
    const CVec3 point(3.0f, 20.0f, 0.0f);
    auto* timed = new CTaskComplexReachPointAndWaitTimed(4, point, 1000, 0.5f, 2.0f);
    ped->mind->taskManager.AssignPrimary(timed, 3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    EXPECT_EQ(timed->timer.interval, 1000);

    // A non-collision event takes the ped over for 2000 ms: the limit keeps its remaining time.
    world.Frames(10);   // 200 ms
    const TypedEvent death(10);
    // The second call must not measure the remaining time again or push the limit further; it has
    // to leave the result of the first as it was.
    timed->SuspendTimer(&death);
    timed->SuspendTimer(&death);   // the responder may pause twice in one frame
    // The clock jumps by twice the whole limit. Had the timer kept running, the next frame would
    // find it expired and move the ped.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 2000);
    world.Frame();
    EXPECT_EQ(ChildType(), 900) << "still walking after the pause";
    // Y is still 0, which shows that the limit has not placed the ped at the point.
    EXPECT_EQ(ped->GetPosition().y, 0.0f);

    // A bump does not pause it.
    const TypedEvent bump(1);
    timed->SuspendTimer(&bump);
    // Zero here also shows that the earlier pause was used up by the frame after the jump.
    EXPECT_EQ(timed->timer.restartPending, 0);
    // Frames are 20 ms, so 38 of them make 760 ms, and the frame after the jump brings it to 780.
    world.Frames(38);   // 780 ms more, 1000 in all
    EXPECT_EQ(ped->GetPosition().y, 0.0f);
    world.Frames(2);
    EXPECT_NEAR(ped->GetPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(ped->GetPosition().y, 20.0f, 1e-5f);
    EXPECT_NEAR(ped->GetPosition().z, 1.0f, 1e-5f) << "placed 1 above the ground found";
    world.Frames(2);
    EXPECT_EQ(Slot(), nullptr) << "placed at the point, the go-to arrives and the ped stands";
}

// The abort passes its event on to the timer. Type 10 leaves a restart pending, while type 1, the
// bump, lets the limit run on. The abort itself succeeds at once in both cases.
TEST_F(GoAndStandTest, AnUrgentAbortPausesTheLimitOnlyForNonCollisionEvents)
{
    for (const int32_t type : {10, 1}) {
        auto* timed = new CTaskComplexReachPointAndWaitTimed(4, CVec3(0.0f, 20.0f, 0.0f), 1000, 0.5f, 2.0f);
        ped->mind->taskManager.AssignPrimary(timed, 3);
        world.Frame();
        const TypedEvent event(type);
        EXPECT_TRUE(timed->RequestAbort(ped, ABORT_URGENCY_URGENT, &event));
        EXPECT_EQ(timed->timer.restartPending, type == 10 ? 1 : 0) << type;
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

// Three stages: walk, a stop of zero length, then turn. The stop is over within the frame it
// starts in, so the child goes from 900 to 902 without 203 being visible between frames.
TEST_F(GoAndStandTest, GoAndTurn)
{
    ped->mind->taskManager.AssignPrimary(new CTaskComplexReachPointAndTurn(6, CVec3(0.0f, 5.0f, 0.0f), 1.0f, 0.5f,
                                                                           0.5f, 0.2f),
                                         3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    EXPECT_EQ(static_cast<const CTaskSimpleReachPoint*>(Child())->moveMode, 6);
    ped->SetPosition(CVec3(0.0f, 4.8f, 0.0f));
    world.Frame();
    ASSERT_EQ(ChildType(), 902) << "the 0 ms stop passes at once";
    const auto* turn = static_cast<const CTaskSimpleAchvHeading*>(Child());
    EXPECT_FLOAT_EQ(turn->heading, 1.0f);
    EXPECT_FLOAT_EQ(turn->rateFactor, 0.5f);
    EXPECT_FLOAT_EQ(turn->tolerance, 0.2f);
    // 0.9 is 0.1 away from the wanted 1.0 and inside the tolerance of 0.2, so the turn finishes
    // and the slot empties.
    ped->heading = 0.9f;
    world.Frame();
    EXPECT_EQ(Slot(), nullptr);
}

TEST_F(GoAndStandTest, SaveRecords)
{
    // A timed go-and-stand comes back as a plain one without its limit; settle and pass-through are not saved.
    const CTaskComplexReachPointAndWaitTimed timed(7, CVec3(1.0f, 2.0f, 3.0f), 5000, 0.75f, 2.5f);
    // Radius, rate and tolerance are deliberately unlike the defaults, which makes it visible
    // below that they are not saved.
    const CTaskComplexReachPointAndTurn turn(6, CVec3(4.0f, 5.0f, 6.0f), -1.5f, 2.0f, 1.0f, 0.1f);
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        timed.WriteSave();
        turn.WriteSave();
        testkit::savestream::ReadBack();
        // Records carry no name to look up here: they come back in the order written, so the
        // go-and-stand must be read before the turn.
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetTypeId(), 903);
        EXPECT_EQ(dynamic_cast<CTaskComplexReachPointAndWaitTimed*>(back.get()), nullptr);
        const auto* w = static_cast<const Wait*>(back.get());
        EXPECT_EQ(w->moveMode, 7);
        EXPECT_FLOAT_EQ(w->target.z, 3.0f);
        EXPECT_FLOAT_EQ(w->radius, 0.75f);
        EXPECT_FLOAT_EQ(w->slowDownDistance, 2.5f);

        std::unique_ptr<CTask> back2(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back2);
        ASSERT_EQ(back2->GetTypeId(), 904);
        const auto* t = static_cast<const CTaskComplexReachPointAndTurn*>(back2.get());
        EXPECT_EQ(t->moveMode, 6);
        EXPECT_FLOAT_EQ(t->target.y, 5.0f);
        EXPECT_FLOAT_EQ(t->heading, -1.5f);
        // Written as 2.0, 1.0 and 0.1, these three return as the defaults 0.5, 0.5 and 0.2. Mode,
        // target and heading survive.
        EXPECT_FLOAT_EQ(t->radius, 0.5f);
        EXPECT_FLOAT_EQ(t->rateFactor, 0.5f);
        EXPECT_FLOAT_EQ(t->tolerance, 0.2f);
    }
    // The flag is static and would otherwise carry over into later tests in the same process.
    CSerialStream::syncFlag = false;
}

} // namespace
