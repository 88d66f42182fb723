/*
 * Checks how a ped runs from a point or from an entity, with children told apart by their type
 * ids. Most tests stand in for the task manager: they call MakeFirstChild, SuperviseChild and
 * MakeNextChild by hand and pass the result to SetChild. Getting the current child back from
 * SuperviseChild means it carries on; another task replaces it, and null from MakeNextChild ends
 * the task. The last test runs a whole flight through the world's own frames instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "TaskTestTasks.h"
#include "testkit/SightingsWatch.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

class FleeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        // The event queue and the task log are shared by all tests in the process, so leftovers
        // from an earlier one must go first.
        CGlobalEventQueue::Flush();
        TaskLog::Reset();
        // A fixed seed makes the random step targets repeat from run to run.
        GameRandomSeed(1234);
    }
    // TearDown runs before the fixture's members are destroyed, so queued events that refer to a
    // ped go before the world does.
    void TearDown() override { CGlobalEventQueue::Flush(); }

    // Null gives -1, so a missing child shows up as a failed comparison instead of a crash.
    static int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(FleeTest, StepTargetsLieThreeToSixAwayWithinTheTurnAtThePedsHeight)
{
    struct Case {
        CVec3 ped;
        CVec3 point;
        CVec3 away;   // unit, in the ground plane
    };
    // The away direction is ped minus point, flattened and scaled to length 1. In the second case
    // (5, 5) - (2, 1) is (3, 4), of length 5, which gives (0.6, 0.8).
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{5.0f, 5.0f, 3.0f}, {2.0f, 1.0f, -20.0f}, {0.6f, 0.8f, 0.0f}},   // height of the point ignored
        {{-4.0f, 2.0f, 1.5f}, {-4.0f, 2.0f, 9.0f}, {1.0f, 0.0f, 0.0f}},   // straight above: +x
    };
    for (const Case& c : cases) {
        ped->SetPosition(c.ped);
        CTaskComplexFleePoint flee(c.point, 0, -1, 60.0f);
        float minR = 10.0f, maxR = 0.0f, minA = 1.0f, maxA = -1.0f;
        // Many draws are needed for the coverage checks after the loop: with an even spread only
        // about one radius in 30 falls below 3.1.
        for (int32_t i = 0; i < 2000; ++i) {
            flee.ComputeStepTarget(ped);
            const CVec3 d = flee.stepTarget - c.ped;
            // In the second case the point lies 23 below the ped, which must not tilt the step.
            EXPECT_EQ(flee.stepTarget.z, c.ped.z);
            const float r = d.Length2D();
            // Turned clockwise by a: the cross product's z is -sin a.
            const float a = std::atan2(-(c.away.x * d.y - c.away.y * d.x), c.away.x * d.x + c.away.y * d.y);
            ASSERT_GE(r, 3.0f - 1e-4f);
            ASSERT_LT(r, 6.0f + 1e-4f);
            // A positive angle is a turn to the right: with away (0, 1) and d (1, 4), a is
            // atan2(1, 4), about 0.245.
            ASSERT_GE(a, -0.33f - 1e-4f);
            ASSERT_LT(a, 0.33f + 1e-4f);
            minR = std::min(minR, r), maxR = std::max(maxR, r), minA = std::min(minA, a), maxA = std::max(maxA, a);
        }
        // The draws cover the ranges.
        EXPECT_LT(minR, 3.1f);
        EXPECT_GT(maxR, 5.9f);
        EXPECT_LT(minA, -0.3f);
        EXPECT_GT(maxA, 0.3f);
    }
}

TEST_F(FleeTest, FleePointChildrenInTurn)
{
    // A ped far beyond the safe distance still sprints once, then takes the last step and the ending.
    ped->SetPosition(CVec3(0.0f, 100.0f, 0.0f));
    // The ped stands 100 from the point with a safe distance of 10. The first child does not
    // depend on that distance; it counts when the next one is chosen.
    CTaskComplexFleePoint flee(CVec3(0.0f, 0.0f, 0.0f), 0, -1, 10.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 900);
    const auto* sprint = static_cast<CTaskSimpleReachPoint*>(flee.child);
    EXPECT_EQ(sprint->moveMode, 7);
    EXPECT_EQ(sprint->radius, 0.5f);
    EXPECT_EQ(sprint->pointFlags, 0);
    EXPECT_EQ(sprint->target, flee.stepTarget);

    flee.SetChild(flee.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 903);
    const auto* last = static_cast<CTaskComplexReachPointAndWait*>(flee.child);
    EXPECT_EQ(last->moveMode, 7);
    EXPECT_EQ(last->target, flee.stepTarget);
    EXPECT_EQ(last->radius, 0.5f);
    EXPECT_EQ(last->slowDownDistance, 2.0f);
    // Just these two bits must be clear; others in the flags are not looked at.
    EXPECT_EQ(last->flags & (CTaskComplexReachPointAndWait::WAIT_PASS_THROUGH |
                             CTaskComplexReachPointAndWait::WAIT_SETTLE),
              0);

    flee.SetChild(flee.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 244);
    // The ending is a list of two steps, a look-around animation and then a tired idle of 2000 ms.
    const auto* list = static_cast<CTaskComplexTaskList*>(flee.child);
    ASSERT_EQ(TypeOf(list->steps[0]), 400);
    const auto* look = static_cast<CTaskSimplePlayAnim*>(list->steps[0]);
    EXPECT_EQ(look->animGroup, 0);
    EXPECT_EQ(look->animId, 165);
    EXPECT_EQ(look->blendDelta, 4.0f);
    ASSERT_EQ(TypeOf(list->steps[1]), 219);
    EXPECT_EQ(static_cast<CTaskSimpleTiredIdle*>(list->steps[1])->duration, 2000);
    EXPECT_EQ(list->steps[2], nullptr);

    EXPECT_EQ(flee.MakeNextChild(ped), nullptr);

    // Close to the point, sprint steps follow each other: 3 to 6 a step never gets past 60 from 0.
    ped->SetPosition(CVec3(0.0f, 1.0f, 0.0f));
    CTaskComplexFleePoint near(CVec3(0.0f, 0.0f, 0.0f), 0, -1, 60.0f);
    // The ped is not moved between the two calls, so it is still 1 from the point when the second
    // child is chosen.
    near.SetChild(near.MakeFirstChild(ped));
    near.SetChild(near.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(near.child), 900);
}

TEST_F(FleeTest, APedInAVehicleGetsOutFirst)
{
    // Declared before the task, the car is destroyed after it, so the exit child never outlives
    // the vehicle.
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CTaskComplexFleePoint flee(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
    // The flag alone is not being in a vehicle.
    CTask* first = flee.MakeFirstChild(ped);
    EXPECT_EQ(TypeOf(first), 900);
    // This child was never handed to SetChild, so the test has to delete it.
    delete first;

    ped->vehicle = car.get();
    flee.SetChild(flee.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 714);
    const auto* leave = static_cast<CTaskComplexLeaveAnyCar*>(flee.child);
    EXPECT_EQ(leave->delay, 0);
    EXPECT_EQ(leave->stopVehicleFirst, 1);
    EXPECT_EQ(leave->hurry, 0);
    // Flag and pointer are cleared together, as if the exit had finished; the flight then starts
    // with its first sprint.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->vehicle = nullptr;
    flee.SetChild(flee.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(flee.child), 900);
}

TEST_F(FleeTest, TimeLimitAndAskAbortEndInTheLookAround)
{
    TaskTestWorld::SetTime(50000);
    // No limit: never over by time.
    CTaskComplexFleePoint endless(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
    EXPECT_FALSE(endless.timer.started);
    endless.SetChild(endless.MakeFirstChild(ped));
    CTask* step = endless.child;
    TaskTestWorld::SetTime(5000000);
    EXPECT_EQ(endless.SuperviseChild(ped), step);

    // An ask-abort switches the next frame in a step to the ending, and answers for the child.
    endless.SetChild(new TestLeaf(-1, false, 900));
    EXPECT_FALSE(endless.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_EQ(TaskLog::lastUrgency, ABORT_URGENCY_ASK);
    EXPECT_EQ(endless.duration, -1);
    // The leaf refused to stop, yet the request is remembered and the next supervision brings the
    // ending.
    CTask* ending = endless.SuperviseChild(ped);
    EXPECT_EQ(TypeOf(ending), 244);
    delete ending;
    endless.SetChild(new TestLeaf(-1, true, 903));
    EXPECT_TRUE(endless.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));

    // A time limit ends a step once it has run out, but not the ending or the vehicle exit.
    TaskTestWorld::SetTime(100000);
    // The 3000 ms count from 100000: at 102999 the step goes on, at 103000 the limit is reached
    // and counts as over.
    CTaskComplexFleePoint timed(CVec3(0.0f, -10.0f, 0.0f), 0, 3000, 60.0f);
    timed.SetChild(timed.MakeFirstChild(ped));
    step = timed.child;
    TaskTestWorld::SetTime(102999);
    EXPECT_EQ(timed.SuperviseChild(ped), step);
    TaskTestWorld::SetTime(103000);
    ending = timed.SuperviseChild(ped);
    EXPECT_EQ(TypeOf(ending), 244);
    timed.SetChild(ending);
    // The clock still reads 103000, so the limit has run out here too; the ending must not be
    // replaced by a new one.
    EXPECT_EQ(timed.SuperviseChild(ped), ending);
    timed.SetChild(new TestLeaf(-1, true, 714));
    EXPECT_EQ(TypeOf(timed.SuperviseChild(ped)), 714);
}

TEST_F(FleeTest, PointChangeStartsOverAndRestartsOnlyARunningTimer)
{
    TaskTestWorld::SetTime(10000);
    CTaskComplexFleePoint endless(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
    endless.SetChild(endless.MakeFirstChild(ped));
    endless.fleePoint = CVec3(0.0f, 10.0f, 0.0f);
    endless.pointChanged = 1;
    CTask* fresh = endless.SuperviseChild(ped);
    ASSERT_EQ(TypeOf(fresh), 900);
    // The old step is still alive as the task's child, so a new task cannot share its address.
    EXPECT_NE(fresh, endless.child);
    EXPECT_EQ(endless.pointChanged, 0);
    EXPECT_FALSE(endless.timer.started);
    // Now running away from the new point: toward -y.
    EXPECT_LT(static_cast<CTaskSimpleReachPoint*>(fresh)->target.y, -2.0f);
    endless.SetChild(fresh);

    CTaskComplexFleePoint timed(CVec3(0.0f, -10.0f, 0.0f), 0, 5000, 60.0f);
    timed.SetChild(timed.MakeFirstChild(ped));
    TaskTestWorld::SetTime(14000);
    // The flag alone starts the flight over, even with the point unchanged. The limit would have
    // ended at 15000; counted again from 14000 it ends at 19000.
    timed.pointChanged = 1;
    timed.SetChild(timed.SuperviseChild(ped));
    TaskTestWorld::SetTime(18999);
    EXPECT_EQ(TypeOf(timed.SuperviseChild(ped)), 900) << "the limit counts again from the change";
    TaskTestWorld::SetTime(19000);
    CTask* ending = timed.SuperviseChild(ped);
    EXPECT_EQ(TypeOf(ending), 244);
    delete ending;
}

TEST_F(FleeTest, FleeEntityFollowsTheEntityOnceTheRecheckTimerIsOver)
{
    TaskTestWorld::SetTime(20000);
    CPedEntity* threat = world.AddPed();
    threat->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    testkit::SightingsWatch sightings;
    // Scream, duration and safe distance (1, 7000, 45) are passed on to the child. The 1000 is the
    // recheck time in ms and the last 1.0 how far the entity must move before the child is given a
    // new point.
    CTaskComplexFleeEntity flee(threat, 1, 7000, 1000, 45.0f, 1.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    EXPECT_EQ(sightings.Listed(), 1);
    EXPECT_EQ(sightings.Count(13, ped), 1);
    ASSERT_EQ(TypeOf(flee.child), 908);
    auto* child = static_cast<CTaskComplexFleePoint*>(flee.child);
    EXPECT_EQ(child->fleePoint, CVec3(0.0f, -10.0f, 0.0f));
    EXPECT_EQ(child->scream, 1);
    EXPECT_EQ(child->duration, 7000);
    EXPECT_EQ(child->safeDistance, 45.0f);

    struct Step {
        uint32_t time;
        CVec3 threatAt;
        bool follows;
    };
    // The timer starts at 20000 and is over at 21000. Movement is measured from the point last
    // taken, y = -10, so -11.5 is 1.5 away and is followed. That restarts the timer at 21002, and
    // the next follow comes at 22002.
    const Step steps[] = {
        {20500, {0.0f, -20.0f, 0.0f}, false},   // timer not over yet
        {21000, {0.0f, -10.9f, 0.0f}, false},   // over, but moved only 0.9
        {21001, {0.0f, -11.0f, 0.0f}, false},   // exactly the threshold: not beyond it
        {21002, {0.0f, -11.5f, 0.0f}, true},    // tested again the next frame, and beyond
        {21500, {0.0f, -30.0f, 0.0f}, false},   // the timer was started again
        {22002, {0.0f, -30.0f, 0.0f}, true},
    };
    for (const Step& s : steps) {
        CGlobalEventQueue::Flush();
        TaskTestWorld::SetTime(s.time);
        threat->SetPosition(s.threatAt);
        // The child itself is not supervised in this loop, so the test clears its flags; a 1 left
        // by the 21002 row would fail the next.
        child->pointChanged = 0;
        child->scream = 0;
        // Following writes the new point into the running child; it does not make another one.
        EXPECT_EQ(flee.SuperviseChild(ped), child) << s.time;
        EXPECT_EQ(child->pointChanged, s.follows ? 1 : 0) << s.time;
        EXPECT_EQ(child->fleePoint == s.threatAt, s.follows) << s.time;
        EXPECT_EQ(child->scream, s.follows ? 1 : 0) << s.time;
        const CEvent* fled = CGlobalEventQueue::Instance()->FindByType(65);
        ASSERT_EQ(fled != nullptr, s.follows) << s.time;
        if (fled) {
            EXPECT_EQ(static_cast<const CEventKind65*>(fled)->ped.Get(), ped);
        }
    }
}

TEST_F(FleeTest, FleeEntityWhoseEntityIsGone)
{
    auto car = std::make_unique<CVehicleEntity>();
    car->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    CTaskComplexFleeEntity flee(car.get(), 0, -1, 1000, 60.0f, 1.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 908);
    auto* child = static_cast<CTaskComplexFleePoint*>(flee.child);
    child->SetChild(child->MakeFirstChild(ped));
    // Destroying the car clears the task's reference to it, so the task sees null and not a
    // dangling pointer.
    car.reset();
    EXPECT_EQ(flee.entity, nullptr);

    // The child is asked to stop and finishes through its ending.
    EXPECT_EQ(flee.SuperviseChild(ped), child);
    EXPECT_EQ(child->duration, -1);
    CTask* ending = child->SuperviseChild(ped);
    EXPECT_EQ(TypeOf(ending), 244);
    delete ending;
    EXPECT_EQ(flee.MakeNextChild(ped), nullptr);

    // Gone before the first frame: nothing to run from, so no child.
    CTaskComplexFleeEntity orphan(nullptr, 0, -1, 1000, 60.0f, 1.0f);
    EXPECT_EQ(orphan.MakeFirstChild(ped), nullptr);
}

TEST_F(FleeTest, RunsUnderTheTaskManagerToTheEnd)
{
    // A ped in the open with no movement: it is placed at each step target to finish the steps.
    CTaskComplexFleePoint* flee = new CTaskComplexFleePoint(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 12.0f);
    // From here the manager holds the task. The loop checks that the slot still has it before each
    // use of the pointer, and 200 frames cap a flight that never ends.
    ped->mind->taskManager.AssignPrimary(flee, 3);
    int32_t sprints = 0;
    bool lookedAround = false;
    for (int32_t frame = 0; frame < 200 && ped->mind->taskManager.GetPrimary(3) == flee; ++frame) {
        const int32_t type = TypeOf(flee->child);
        if (type == 900 || type == 903) {
            // This counts frames spent in a sprint step, not separate sprints.
            sprints += type == 900;
            ped->SetPosition(flee->stepTarget);
        }
        // The type was read before the frame runs, since the task may end during it.
        lookedAround = lookedAround || type == 244;
        world.Frame();
        world.AdvanceAnims();
    }
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << "the task ended";
    EXPECT_TRUE(lookedAround);
    EXPECT_GE(sprints, 1);
    // One step is enough: from 10 away, the shortest at the widest turn adds about 2.84, which is
    // past 12.
    EXPECT_GT((ped->GetPosition() - CVec3(0.0f, -10.0f, 0.0f)).Length(), 12.0f);
}

} // namespace
