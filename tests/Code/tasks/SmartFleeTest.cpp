/*
 * Drives the flee tasks by hand: MakeFirstChild and SetChild install a child, SuperviseChild
 * stands for one frame, and MakeNextChild for the moment a child has ended. A flight from an
 * entity (911) wraps a flight from a point (910), which wraps a roam (912), preceded by leaving
 * the car (714) when the ped sits in one. Distance, time or an abort request replaces the roam
 * with a short hold (203), after which the flight ends or winds down. Orders travel downward
 * through plain fields such as fleePoint, pointChanged and moveMode, so the checks write a field
 * and look at the next supervision. The last test runs the same chain under the real task manager.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "TaskTestTasks.h"
#include "testkit/SightingsWatch.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Gives each test a new world with one ped at the origin, and puts the process-wide state (event
// queue, task log, random seed) into a known condition.
class SmartFleeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a null
        // ped.
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        // The queue outlives a single test; events left in it could satisfy or spoil a later
        // FindByType.
        CGlobalEventQueue::Flush();
        TaskLog::Reset();
        // A fixed seed makes draws from the game's generator repeat from run to run.
        GameRandomSeed(4321);
    }
    // Runs before the fixture's members are destroyed, so events that refer to a ped are dropped
    // while the world still exists.
    void TearDown() override { CGlobalEventQueue::Flush(); }

    // A missing task gives -1, so a wrong or absent child shows up as a failed comparison instead
    // of a null access.
    static int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }
    // The cast is unchecked and valid only while the child is the roam, type 912.
    static CTaskComplexRoam* Roam(const CTaskComplex& task) { return static_cast<CTaskComplexRoam*>(task.child); }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

// Directions are eight 45-degree sectors counted clockwise from +y, and the one chosen points from
// the flee point to the ped. With the ped at (5, 5) and the point at (10, 10), away is (-5, -5),
// which is 225 degrees or sector 5.
TEST_F(SmartFleeTest, RoamsInTheSectorPointingAway)
{
    struct Case {
        CVec3 ped;
        CVec3 point;
        uint8_t direction;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, 0},    // away is +y
        {{0.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 5.0f}, 2},    // +x; the point's height does not count
        {{5.0f, 5.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, 5},    // -x-y
        {{0.0f, 0.0f, 0.0f}, {3.0f, -3.0f, 0.0f}, 7},     // -x+y
    };
    for (const Case& c : cases) {
        // The position must be set before the child is made, because MakeFirstChild records it as
        // startPosition and derives the direction from it.
        ped->SetPosition(c.ped);
        // The arguments after the point are the scream flag, the time limit in milliseconds (-1
        // for none) and the safe distance.
        CTaskComplexSmartFleePoint flee(c.point, 0, -1, 60.0f);
        flee.SetChild(flee.MakeFirstChild(ped));
        EXPECT_EQ(flee.startPosition, c.ped);
        EXPECT_EQ(flee.direction, c.direction);
        ASSERT_EQ(TypeOf(flee.child), 912);
        const CTaskComplexRoam* roam = Roam(flee);
        EXPECT_EQ(roam->GetVariantKind(), CTaskComplexRoam::KIND_FLEE);
        EXPECT_EQ(roam->moveMode, 7);
        EXPECT_EQ(roam->direction, c.direction);
        EXPECT_FALSE(roam->HasHabits());
        EXPECT_EQ(roam->nodeRadius, 0.5f);
    }
}

// Leaving the car comes first, and the direction is worked out again afterwards, since the ped may
// get out on another side of the point.
TEST_F(SmartFleeTest, APedInAVehicleGetsOutThenRoamsAwayFromWhereItStands)
{
    auto car = std::make_unique<CVehicleEntity>();
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->vehicle = car.get();
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CTaskComplexSmartFleePoint flee(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 714);
    const auto* leave = static_cast<CTaskComplexLeaveAnyCar*>(flee.child);
    EXPECT_EQ(leave->delay, 0);
    EXPECT_EQ(leave->stopVehicleFirst, 0);
    EXPECT_EQ(leave->hurry, 1);
    // The start position is already recorded while the ped sits in the car.
    EXPECT_EQ(flee.startPosition, CVec3(0.0f, 0.0f, 0.0f));

    // Out of the car on the far side of the point: now away is -y.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    // The ped outlives the local car, so its pointer is cleared before the car is destroyed at the
    // end of the test.
    ped->vehicle = nullptr;
    ped->SetPosition(CVec3(0.0f, -20.0f, 0.0f));
    // The ped at (0, -20) and the point at (0, -10) give (0, -10) as the way out, sector 4.
    // Keeping the sector from the first call, 0, would send the ped back past the point.
    flee.SetChild(flee.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 912);
    EXPECT_EQ(flee.direction, 4);
    EXPECT_EQ(Roam(flee)->direction, 4);
}

// Two conditions must hold together: farther than the safe distance from the flee point and
// farther than it from where the flight began. Both are measured in 3-D and both are strict, so
// exactly 10 does not count.
TEST_F(SmartFleeTest, StopsOnlyWhenBeyondTheSafeDistanceFromThePointAndTheStart)
{
    // Starting 5 from the point with a safe distance of 10.
    ped->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
    CTaskComplexSmartFleePoint flee(CVec3(0.0f, 0.0f, 0.0f), 0, -1, 10.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    // SuperviseChild answers with the same child to go on and with a new task to replace it, so
    // comparing pointers tells the two apart.
    CTask* roam = flee.child;
    struct Case {
        CVec3 at;
        bool stops;
    };
    const Case cases[] = {
        {{0.0f, 12.0f, 0.0f}, false},    // beyond the point's distance, 7 from the start
        {{0.0f, 15.0f, 0.0f}, false},    // exactly 10 from the start: not beyond
        {{0.0f, -6.0f, 0.0f}, false},    // 11 from the start, 6 from the point
        {{0.0f, 9.0f, 8.5f}, false},     // 12.4 from the point, 9.4 from the start
        {{0.0f, 12.0f, 8.0f}, true},     // 7 from the start on the ground but 10.6 in 3-D
        {{0.0f, 15.5f, 0.0f}, true},
        {{8.0f, 12.0f, 6.0f}, true},     // 15.6 and 11.7
    };
    for (const Case& c : cases) {
        ped->SetPosition(c.at);
        // The answer is not passed to SetChild, so the flight keeps its roam and the next row
        // starts from the same state.
        CTask* answer = flee.SuperviseChild(ped);
        if (!c.stops) {
            EXPECT_EQ(answer, roam) << c.at.x << ", " << c.at.y << ", " << c.at.z;
            continue;
        }
        ASSERT_EQ(TypeOf(answer), 203) << c.at.x << ", " << c.at.y << ", " << c.at.z;
        const auto* hold = static_cast<CTaskSimpleHoldStill*>(answer);
        // With zero duration and no endless flag the hold is over at once; it merely blends the
        // movement out before the task ends.
        EXPECT_EQ(hold->duration, 0);
        EXPECT_EQ(hold->endless, 0);
        EXPECT_EQ(hold->finishOnIdle, 0);
        EXPECT_EQ(hold->blendDelta, 8.0f);
        // A replacement that was never installed still belongs to the test.
        delete answer;
    }
}

// A flight at mode 7 ends right after the hold, while one at mode 6 adds a wind-down: an animation
// followed by a tired idle of two seconds.
TEST_F(SmartFleeTest, TheEndingDependsOnTheMoveMode)
{
    struct Case {
        int32_t moveMode;
        bool looksAround;
    };
    for (const Case c : {Case{7, false}, Case{6, true}}) {
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CTaskComplexSmartFleePoint flee(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 5.0f);
        flee.moveMode = c.moveMode;
        flee.SetChild(flee.MakeFirstChild(ped));
        // This is 30 from the point and 20 from the start, both beyond the safe distance of 5.
        ped->SetPosition(CVec3(0.0f, 20.0f, 0.0f));
        flee.SetChild(flee.SuperviseChild(ped));
        ASSERT_EQ(TypeOf(flee.child), 203);
        // The child that has just ended is the hold, so this call picks what follows the stop.
        flee.SetChild(flee.MakeNextChild(ped));
        if (!c.looksAround) {
            EXPECT_EQ(flee.child, nullptr) << "a single zero-length hold";
            continue;
        }
        ASSERT_EQ(TypeOf(flee.child), 244);
        const auto* list = static_cast<CTaskComplexTaskList*>(flee.child);
        ASSERT_EQ(TypeOf(list->steps[0]), 400);
        EXPECT_EQ(static_cast<CTaskSimplePlayAnim*>(list->steps[0])->animId, 165);
        EXPECT_EQ(static_cast<CTaskSimplePlayAnim*>(list->steps[0])->blendDelta, 4.0f);
        ASSERT_EQ(TypeOf(list->steps[1]), 219);
        EXPECT_EQ(static_cast<CTaskSimpleTiredIdle*>(list->steps[1])->duration, 2000);
        // Once the list has run, no child is left to build and the flight is over.
        EXPECT_EQ(flee.MakeNextChild(ped), nullptr);
    }
}

// A flight can be stopped by its time limit or by a polite abort; both show as a hold at the next
// supervision instead of an immediate end.
TEST_F(SmartFleeTest, TimeLimitAndAskAbortStopTheRoam)
{
    TaskTestWorld::SetTime(50000);
    CTaskComplexSmartFleePoint endless(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
    // A duration of -1 leaves the timer unstarted, so no amount of elapsed time can end this
    // flight.
    EXPECT_FALSE(endless.timer.started);
    endless.SetChild(endless.MakeFirstChild(ped));
    CTask* roam = endless.child;
    TaskTestWorld::SetTime(5000000);
    EXPECT_EQ(endless.SuperviseChild(ped), roam) << "no limit";
    // Asked to stop, it answers for the roam (which agrees) and stops at its next frame.
    EXPECT_TRUE(endless.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    // The duration still reads -1 after the request, so a pending stop cannot be recognised from
    // this field.
    EXPECT_EQ(endless.duration, -1);
    CTask* stop = endless.SuperviseChild(ped);
    EXPECT_EQ(TypeOf(stop), 203);
    delete stop;

    TaskTestWorld::SetTime(100000);
    CTaskComplexSmartFleePoint timed(CVec3(0.0f, -10.0f, 0.0f), 0, 3000, 60.0f);
    timed.SetChild(timed.MakeFirstChild(ped));
    roam = timed.child;
    // Started at 100000 with 3000 to run, the limit is still open after 2999 ms and is reached at
    // exactly 3000.
    TaskTestWorld::SetTime(102999);
    EXPECT_EQ(timed.SuperviseChild(ped), roam);
    TaskTestWorld::SetTime(103000);
    stop = timed.SuperviseChild(ped);
    EXPECT_EQ(TypeOf(stop), 203);
    // The flight takes ownership of the hold here, so this one is not deleted by the test.
    timed.SetChild(stop);
    // The timer is still expired, but a flight that is already holding must not build a second
    // hold, or it would restart the stop every frame.
    EXPECT_EQ(timed.SuperviseChild(ped), stop) << "the hold is kept";
}

// A moved point is taken up by the running roam, which is turned in place and not rebuilt. A time
// limit starts over with the change, while a flight without a limit stays without one.
TEST_F(SmartFleeTest, APointChangeTurnsTheRoamAndRestartsOnlyARunningTimer)
{
    TaskTestWorld::SetTime(10000);
    struct Case {
        int32_t duration;
        bool timerRuns;
    };
    for (const Case c : {Case{-1, false}, Case{5000, true}}) {
        TaskTestWorld::SetTime(10000);
        CTaskComplexSmartFleePoint flee(CVec3(0.0f, -10.0f, 0.0f), 0, c.duration, 60.0f);
        flee.SetChild(flee.MakeFirstChild(ped));
        CTaskComplexRoam* roam = Roam(flee);
        ASSERT_EQ(roam->direction, 0);
        flee.moveMode = 6;
        TaskTestWorld::SetTime(14000);
        // Same direction: the roam is left alone.
        flee.fleePoint = CVec3(1.0f, -10.0f, 0.0f);
        // This flag asks the next supervision to work out the direction again, and that
        // supervision clears it.
        flee.pointChanged = 1;
        EXPECT_EQ(flee.SuperviseChild(ped), roam);
        EXPECT_EQ(flee.pointChanged, 0);
        EXPECT_EQ(roam->moveMode, 6) << "the move mode is pushed every frame";
        EXPECT_FALSE(roam->flags & CTaskComplexRoam::ROAM_DIRECTION_CHANGED);
        // The point moved to the other side.
        flee.fleePoint = CVec3(10.0f, 0.0f, 0.0f);
        // Away from (10, 0) is -x, sector 6, so the roam must get the new direction together with
        // its changed flag.
        flee.pointChanged = 1;
        EXPECT_EQ(flee.SuperviseChild(ped), roam);
        EXPECT_EQ(flee.direction, 6);
        EXPECT_EQ(roam->direction, 6);
        EXPECT_TRUE(roam->flags & CTaskComplexRoam::ROAM_DIRECTION_CHANGED);
        EXPECT_EQ(flee.timer.started != 0, c.timerRuns);
        // The change at 14000 moves the end to 19000; counted from the first start at 10000, the
        // limit would have run out at 15000.
        if (c.timerRuns) {
            TaskTestWorld::SetTime(18999);
            EXPECT_EQ(flee.SuperviseChild(ped), roam) << "the limit counts again from the change";
            TaskTestWorld::SetTime(19000);
            CTask* stop = flee.SuperviseChild(ped);
            EXPECT_EQ(TypeOf(stop), 203);
            delete stop;
        }
    }
}

// When the flight builds its stopping hold, it passes the nodes and direction of its roam to the
// ordinary roam in the default slot, so that the ped can go on along the path it is on.
TEST_F(SmartFleeTest, TheEverydayRoamTakesOverThePath)
{
    const CNodeAddress a{1, 2}, b{1, 3};
    CTaskComplexSmartFleePoint flee(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    CTaskComplexRoam* running = Roam(flee);
    // Distinct nodes and a direction other than the computed 0 make copied values recognisable.
    running->previousNode = a;
    running->nextNode = b;
    running->direction = 3;

    auto* everyday = new CTaskComplexRoamNormal(4, 6, true, 0.5f);
    ped->mind->taskManager.AssignPrimary(everyday, CPedTaskManager::kSlotDefault);
    // Building the hold directly exercises the hand-over without first having to meet a stop
    // condition.
    CTask* stop = flee.BuildChild(ped, 203);
    EXPECT_EQ(TypeOf(stop), 203);
    delete stop;
    EXPECT_EQ(everyday->previousNode, a);
    EXPECT_EQ(everyday->nextNode, b);
    EXPECT_EQ(everyday->direction, 3);
    EXPECT_TRUE(everyday->flags & CTaskComplexRoam::ROAM_PATH_COPIED);

    // Any other default task is left alone.
    ped->mind->taskManager.AssignPrimary(new TestLeaf(-1, true, 203), CPedTaskManager::kSlotDefault);
    // The default slot now holds a task that is not a roam, so writing path fields into it would
    // damage a foreign object; the hold must still be built.
    stop = flee.BuildChild(ped, 203);
    EXPECT_EQ(TypeOf(stop), 203);
    delete stop;
}

// Looking back belongs to mode 6; at mode 7 the ped never turns its head, and a flight that is
// stopping takes back a look already in progress.
TEST_F(SmartFleeTest, LooksBackOnlyWhileRunningAndNotWhenStopping)
{
    for (const int32_t mode : {7, 6}) {
        // A look from the previous round could still be blending, so it is cancelled and a frame
        // is run before the test relies on there being none.
        CPedIkRequests::CancelLookAt(ped, 0);
        world.Frame();
        ASSERT_FALSE(CPedIkRequests::HasLookAt(ped));
        CTaskComplexSmartFleePoint flee(CVec3(0.0f, -10.0f, 0.0f), 0, -1, 60.0f);
        flee.moveMode = mode;
        flee.SetChild(flee.MakeFirstChild(ped));
        // A look need not start at the first supervision, so up to 200 are tried. At mode 7 all
        // 200 pass, which makes the missing look meaningful.
        for (int32_t i = 0; i < 200 && !CPedIkRequests::HasLookAt(ped); ++i)
            EXPECT_EQ(flee.SuperviseChild(ped), flee.child);
        EXPECT_EQ(CPedIkRequests::HasLookAt(ped), mode == 6) << mode;
        if (mode == 6) {
            EXPECT_EQ(CPedIkRequests::GetLookAtTarget(ped), nullptr) << "a look at the point";
            // Once the roam is replaced the look is cancelled.
            flee.SetChild(new TestLeaf(-1, false, 203));
            // The cancelled look fades over several frames, so the world is stepped along with the
            // supervision before the final check.
            for (int32_t i = 0; i < 30; ++i) {
                EXPECT_EQ(flee.SuperviseChild(ped), flee.child);
                world.Frame();
            }
            EXPECT_FALSE(CPedIkRequests::HasLookAt(ped)) << "blended out and none asked for again";
        }
    }
}

// A duplicate carries the settings over but not the progress. The two flights differ in one point:
// the copy of a point flight returns to mode 7, while the copy of an entity flight keeps its mode.
TEST_F(SmartFleeTest, CopiesStartFresh)
{
    TaskTestWorld::SetTime(10000);
    CTaskComplexSmartFleePoint flee(CVec3(1.0f, 2.0f, 3.0f), 1, 4000, 30.0f);
    flee.moveMode = 6;
    TaskTestWorld::SetTime(13000);
    std::unique_ptr<CTask> copy(flee.Duplicate());
    ASSERT_EQ(TypeOf(copy.get()), 910);
    const auto& point = static_cast<const CTaskComplexSmartFleePoint&>(*copy);
    EXPECT_EQ(point.fleePoint, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.scream, 1);
    EXPECT_EQ(point.safeDistance, 30.0f);
    EXPECT_EQ(point.moveMode, 7);
    // The copy counts its limit from the moment of copying, 13000, and not from the original's
    // start at 10000.
    EXPECT_EQ(point.timer.start, 13000u);

    CPedEntity* threat = world.AddPed();
    CTaskComplexSmartFleeEntity fleeEntity(threat, 1, 5000, 700, 45.0f, 2.0f);
    fleeEntity.moveMode = 4;
    fleeEntity.timer.Start(700);
    // This frees the first copy, so the reference named point must not be used from here on.
    copy.reset(fleeEntity.Duplicate());
    ASSERT_EQ(TypeOf(copy.get()), 911);
    const auto& entity = static_cast<const CTaskComplexSmartFleeEntity&>(*copy);
    EXPECT_EQ(entity.entity, threat);
    EXPECT_EQ(entity.scream, 1);
    EXPECT_EQ(entity.duration, 5000);
    EXPECT_EQ(entity.recheckInterval, 700);
    EXPECT_EQ(entity.safeDistance, 45.0f);
    EXPECT_EQ(entity.moveThreshold, 2.0f);
    EXPECT_EQ(entity.moveMode, 4);
    EXPECT_FALSE(entity.timer.started);
}

// The stored point follows the threat when two conditions meet: the recheck interval is over and
// the threat has moved more than the threshold from the stored point. The move mode, in contrast,
// is handed down at every supervision.
TEST_F(SmartFleeTest, FleeEntityMovesThePointAfterTheEntity)
{
    TaskTestWorld::SetTime(20000);
    CPedEntity* threat = world.AddPed();
    threat->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    // The watch must exist before the child is made, because the sighting is offered during
    // MakeFirstChild.
    testkit::SightingsWatch sightings;
    CTaskComplexSmartFleeEntity flee(threat, 1, 7000, 1000, 45.0f, 1.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    EXPECT_EQ(sightings.Listed(), 1);
    EXPECT_EQ(sightings.Count(13, ped), 1);
    ASSERT_EQ(TypeOf(flee.child), 910);
    auto* child = static_cast<CTaskComplexSmartFleePoint*>(flee.child);
    EXPECT_EQ(child->fleePoint, CVec3(0.0f, -10.0f, 0.0f));
    EXPECT_EQ(child->scream, 1);
    EXPECT_EQ(child->duration, 7000);
    EXPECT_EQ(child->safeDistance, 45.0f);

    struct Step {
        uint32_t time;
        CVec3 threatAt;
        int32_t moveMode;
        bool follows;
        bool posts;
    };
    // The interval first ends at 21000, but the timer is restarted only by a row that follows. The
    // follow at 21002 therefore puts the next one at 22002 and the one after at 23002.
    const Step steps[] = {
        {20500, {0.0f, -20.0f, 0.0f}, 7, false, false},   // timer not over yet
        {21000, {0.0f, -10.9f, 0.0f}, 7, false, false},   // over, but moved only 0.9
        {21001, {0.0f, -11.0f, 0.0f}, 7, false, false},   // exactly the threshold
        {21002, {0.0f, -11.5f, 0.0f}, 7, true, true},     // tested again the next frame
        {21500, {0.0f, -30.0f, 0.0f}, 6, false, false},   // the timer was started again
        {22002, {0.0f, -30.0f, 0.0f}, 6, true, true},
        {23002, {0.0f, -40.0f, 0.0f}, 4, true, false},    // walking peds do not spread the flight
    };
    for (const Step& s : steps) {
        CGlobalEventQueue::Flush();
        TaskTestWorld::SetTime(s.time);
        threat->SetPosition(s.threatAt);
        flee.moveMode = s.moveMode;
        // Clearing these fields lets every row show what its own supervision wrote and not a
        // leftover from the row before.
        child->pointChanged = 0;
        child->scream = 0;
        EXPECT_EQ(flee.SuperviseChild(ped), child) << s.time;
        EXPECT_EQ(child->moveMode, s.moveMode) << s.time;
        EXPECT_EQ(child->pointChanged, s.follows ? 1 : 0) << s.time;
        EXPECT_EQ(child->fleePoint == s.threatAt, s.follows) << s.time;
        EXPECT_EQ(child->scream, s.follows ? 1 : 0) << s.time;
        const CEvent* fled = CGlobalEventQueue::Instance()->FindByType(65);
        ASSERT_EQ(fled != nullptr, s.posts) << s.time;
        if (fled) {
            // The event names the ped that flees, not the threat.
            EXPECT_EQ(static_cast<const CEventKind65*>(fled)->ped.Get(), ped);
        }
    }
}

TEST_F(SmartFleeTest, FleeEntityWithoutItsEntity)
{
    // None from the start: no child, the task ends at once.
    CTaskComplexSmartFleeEntity orphan(nullptr, 0, -1, 1000, 60.0f, 1.0f);
    EXPECT_EQ(orphan.MakeFirstChild(ped), nullptr);

    // Gone while fleeing: the child is asked to stop and stops at its next frame.
    auto car = std::make_unique<CVehicleEntity>();
    car->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    CTaskComplexSmartFleeEntity flee(car.get(), 0, -1, 1000, 60.0f, 1.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(flee.child), 910);
    auto* child = static_cast<CTaskComplexSmartFleePoint*>(flee.child);
    // The point flight gets its own roam here, so the later stop request has a running child to
    // deal with.
    child->SetChild(child->MakeFirstChild(ped));
    // Destroying the car clears the task's pointer to it, which is how the task notices the loss
    // without touching freed memory.
    car.reset();
    EXPECT_EQ(flee.entity, nullptr);
    EXPECT_EQ(flee.SuperviseChild(ped), child);
    EXPECT_EQ(child->duration, -1);
    CTask* stop = child->SuperviseChild(ped);
    EXPECT_EQ(TypeOf(stop), 203);
    delete stop;
    // With the entity gone there is nothing to build a new flight from, so the outer task ends
    // too.
    EXPECT_EQ(flee.MakeNextChild(ped), nullptr);
}

// Here the manager builds and supervises the whole chain, so the test checks that the stop of the
// inner flight also ends the outer one.
TEST_F(SmartFleeTest, RunsUnderTheTaskManagerUntilSafe)
{
    CPedEntity* threat = world.AddPed();
    threat->SetPosition(CVec3(0.0f, -5.0f, 0.0f));
    auto* flee = new CTaskComplexSmartFleeEntity(threat, 0, -1, 1000, 20.0f, 1.0f);
    // The manager owns the task from here; neither flee nor point may be used after the loop in
    // which the task ends.
    ped->mind->taskManager.AssignPrimary(flee, CPedTaskManager::kSlotPrimaryTask);
    world.Frames(3);
    ASSERT_EQ(TypeOf(flee->child), 910);
    const auto* point = static_cast<const CTaskComplexSmartFleePoint*>(flee->child);
    EXPECT_EQ(TypeOf(point->child), 912);
    EXPECT_EQ(point->direction, 0);
    // Carried far from both the threat and the start, the ped stops and the task ends.
    ped->SetPosition(CVec3(0.0f, 40.0f, 0.0f));
    // The limit of 20 frames turns a flight that never ends into a failed check instead of a hang.
    for (int32_t frame = 0; frame < 20 && ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotPrimaryTask);
         ++frame)
        world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotPrimaryTask), nullptr);
}

} // namespace
