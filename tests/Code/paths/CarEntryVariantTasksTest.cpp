/*
 * Tests the tasks built around the plain car entry: timed entries, joining as a passenger, sliding
 * across the seats, boarding a boat and stealing a car. Steps are changed by hand through
 * MakeFirstChild and MakeNextChild, while SuperviseChild stands for one tick: it returns the
 * current child to keep it, or another task that the caller must install or delete. Time comes
 * from the global CFrameClock::gameTimeMs, which the tests push forward to either side of a limit.
 * Children are dropped before the ped and vehicle they refer to are deleted.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/BoatSeatTasks.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/SpeechLog.h"

namespace {

class CarEntryVariantTasksTest : public CarDoorFixture {
protected:
    // Lives as long as the test, although the tests read the log through static functions.
    SpeechLog speech;
    static int32_t Type(const CTaskComplex& t) { return t.child ? t.child->GetTypeId() : -1; }
    // Installing a child does not start it, so nested tasks need one Start call per level.
    static void Start(CTaskComplex& t, CPedEntity* ped) { t.SetChild(t.MakeFirstChild(ped)); }
    // A ped beside the car, walking to it under a started entry of the timed task.
    static void StartWalking(CTaskComplexEnterCarTimed& t, CPedEntity* ped)
    {
        // Six units to the left of the car, so the entry begins with a walk. Two levels are
        // started: the timed task makes the entry, and the entry makes the walk.
        ped->SetPosition(CVec3(-6.0f, 0.0f, 0.0f));
        Start(t, ped);
        ASSERT_NE(t.child, nullptr);
        auto* entry = static_cast<CTaskComplexCarEntry*>(t.child);
        Start(*entry, ped);
        ASSERT_EQ(Type(*entry), 800);
    }
};

TEST_F(CarEntryVariantTasksTest, ATimedDriverEntryStillWalkingWhenTheTimeIsUpSeatsThePed)
{
    // With a free wheel the late ped is put straight into the seat; with somebody already driving,
    // the running entry is kept even though the time is up.
    const struct {
        bool driverPresent;
        int32_t placed;   // the step at 3000 ms: 812, or the entry (701) kept
    } cases[] = {{false, 812}, {true, 701}};
    for (const auto& c : cases) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* owner = Ped();
        if (c.driverPresent)
            car->SetDriver(owner);
        CPedEntity* ped = Ped();
        CTaskComplexEnterCarAsDriverTimed timed(car, 3000);
        StartWalking(timed, ped);
        // The clock has not moved since the timer was started, so start + 2999 is one millisecond
        // short and start + 3000 is the first moment at which the time counts as up.
        const uint32_t start = CFrameClock::gameTimeMs;
        CFrameClock::gameTimeMs = start + 2999;
        EXPECT_EQ(timed.SuperviseChild(ped), timed.child);
        CFrameClock::gameTimeMs = start + 3000;
        CTask* next = timed.SuperviseChild(ped);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetTypeId(), c.placed) << c.driverPresent;
        // A different task has been returned but not installed; SetChild makes it the child in
        // place of the entry.
        if (next != timed.child) {
            timed.SetChild(next);
            auto* place = static_cast<CTaskSimplePlaceInCar*>(next);
            EXPECT_TRUE(place->warp);
            place->Perform(ped);
            EXPECT_EQ(car->driver, ped);
            EXPECT_EQ(timed.MakeNextChild(ped), nullptr);   // the task ends with its seat change
        }
        timed.SetChild(nullptr);
        // The owner was put at the wheel by hand, so he is taken off it before he is deleted.
        if (c.driverPresent)
            car->DropDriver(true);
        delete ped;
        delete owner;
        delete car;
    }
}

TEST_F(CarEntryVariantTasksTest, OnlyEventsOutsideTheCollisionClassesPauseTheEntryTimer)
{
    const CEventKind33 collision;
    const CEventKind45 other(nullptr);
    const struct {
        const CEvent* event;
        bool paused;
    } cases[] = {{&collision, false}, {&other, true}};
    for (const auto& c : cases) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* ped = Ped();
        CTaskComplexEnterCarAsPassengerTimed timed(car, 0, 3000, false);
        StartWalking(timed, ped);
        const uint32_t start = CFrameClock::gameTimeMs;
        CFrameClock::gameTimeMs = start + 1000;
        // After 1000 of the 3000 ms, 2000 are left. A collision event leaves the timer running;
        // the other one stops it with those 2000 in hand.
        timed.SuspendTimer(c.event);
        // The ped is taken over for a long while, then the entry goes on.
        CFrameClock::gameTimeMs = start + 60000;
        CTask* next = timed.SuperviseChild(ped);
        ASSERT_NE(next, nullptr);
        if (!c.paused) {
            EXPECT_EQ(next->GetTypeId(), 811);   // its time ran on and is up
            // The returned task was never installed as a child, so it belongs to the test.
            delete next;
        } else {
            // The first tick after a pause restarts the timer instead of judging it, so the 59
            // seconds in between do not count. The new limit is start + 60000 + 2000: kept at
            // 1999, up at 2000.
            EXPECT_EQ(next, timed.child);        // restarted with the 2000 ms left
            CFrameClock::gameTimeMs = start + 60000 + 1999;
            EXPECT_EQ(timed.SuperviseChild(ped), timed.child);
            CFrameClock::gameTimeMs = start + 60000 + 2000;
            next = timed.SuperviseChild(ped);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->GetTypeId(), 811);
            delete next;
        }
        timed.SetChild(nullptr);
        delete ped;
        delete car;
    }
}

TEST_F(CarEntryVariantTasksTest, AJoiningPassengerTriesFifteenEntriesAndSpeaksToAPlayerLeaderOnce)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* ped = Ped();
    {
        CTaskComplexJoinCarAsPassenger join(car, nullptr, false, 4);
        Start(join, ped);
        int32_t entries = 0;
        while (join.child) {
            // Counted before moving on, so the very first entry is included in the 15.
            if (Type(join) == 712)
                ++entries;
            join.SetChild(join.MakeNextChild(ped));
            // Stops the loop with a failure if the task keeps making new entries instead of giving
            // up.
            ASSERT_LE(entries, 20);
        }
        EXPECT_EQ(entries, 15);
    }

    CPedEntity* player = Player();
    CTaskComplexJoinCarAsPassenger join(car, player, true, 4);
    Start(join, ped);
    EXPECT_EQ(Type(join), 903);
    SpeechLog::Voice(ped);
    const int32_t before = SpeechLog::Lines();
    join.SuperviseChild(ped);
    EXPECT_EQ(join.spoken, 0);   // not at its get-in step yet
    // The remark depends on what the ped is doing in his own primary slot, not on the join task's
    // child, which was never changed here. That is why a get-in step is planted there.
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleCarGetIn(car, DOOR_RIGHT_FRONT, nullptr),
                                         CPedTaskManager::kSlotPrimaryTask);
    join.SuperviseChild(ped);
    // The second tick finds the same get-in step still running and must stay silent: one line
    // spoken, not two.
    join.SuperviseChild(ped);
    EXPECT_EQ(join.spoken, 1);
    EXPECT_EQ(SpeechLog::Lines() - before, 1);
    EXPECT_EQ(SpeechLog::Said(ped), 35);
    join.SetChild(nullptr);
    // The planted step refers to the car, so it is removed before ped and car are deleted.
    ped->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotPrimaryTask);
    delete player;
    delete ped;
    delete car;
}

TEST_F(CarEntryVariantTasksTest, ShufflingOverStopsWhenTheTargetSeatIsTaken)
{
    // The wheel is checked after the slide across, not before it: both cases start with 808, and
    // the taken seat shows up in the step that follows.
    const struct {
        bool driverPresent;
        int32_t next;
    } cases[] = {{true, -1}, {false, 812}};
    for (const auto& c : cases) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* owner = Ped();
        if (c.driverPresent)
            car->SetDriver(owner);
        CPedEntity* ped = Ped();
        CTaskSimplePlaceInCarAsPassenger seat(car, DOOR_RIGHT_FRONT, nullptr);
        seat.Perform(ped);
        ASSERT_EQ(car->passengers[0], ped);
        CTaskComplexShuffleSeats shuffle(car);
        Start(shuffle, ped);
        EXPECT_EQ(Type(shuffle), 808);
        EXPECT_EQ(shuffle.sourceDoor, DOOR_RIGHT_FRONT);
        shuffle.SetChild(shuffle.MakeNextChild(ped));
        EXPECT_EQ(Type(shuffle), c.next) << c.driverPresent;
        if (c.driverPresent) {
            // Finding the wheel taken leaves the ped in the passenger seat he started from.
            EXPECT_EQ(car->passengers[0], ped);
        } else {
            // Taking the wheel must also empty the old seat, or the ped would be listed in the car
            // twice.
            static_cast<CTaskSimple*>(shuffle.child)->Perform(ped);
            EXPECT_EQ(car->driver, ped);
            EXPECT_EQ(car->passengers[0], nullptr);
        }
        shuffle.SetChild(nullptr);
        if (c.driverPresent)
            car->DropDriver(true);
        delete ped;
        delete owner;
        delete car;
    }
}

TEST_F(CarEntryVariantTasksTest, TheSeatWalkRetargetsWhenTheBoatDriftsMoreThanTwoTenths)
{
    // Drifts on either side of the 0.2 limit: 0.15 leaves the running walk alone, 0.25 gives it a
    // new target.
    const struct {
        float drift;
        bool retarget;
    } cases[] = {{0.15f, false}, {0.25f, true}};
    for (const auto& c : cases) {
        PartsVehicle* boat = MakeVehicle(5, 5, kBoatModel);
        CPedEntity* ped = Ped();
        ped->SetPosition(CVec3(0.0f, -3.0f, 0.0f));
        CTaskComplexGoToCarSeatPoint walk(boat);
        Start(walk, ped);
        ASSERT_EQ(Type(walk), 903);
        auto* reach = static_cast<CTaskComplexReachPointAndWait*>(walk.child);
        // The inner task is started too, so that it is really walking; a ped who already stands
        // still gets no target updates, as the end of the loop shows.
        Start(*reach, ped);
        ASSERT_NE(reach->child, nullptr);
        ASSERT_NE(reach->child->GetTypeId(), 203);
        const CVec3 first = reach->target;
        EXPECT_EQ(first, kFrontSeat);
        // Cleared so that the flag, if set below, can only come from the supervise call after the
        // drift.
        reach->flags &= static_cast<uint8_t>(~CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED);

        boat->SetPosition(CVec3(c.drift, 0.0f, 0.0f));
        walk.SuperviseChild(ped);
        // Two targets are kept: the outer task's own follows the boat on every call here, while
        // the inner walk's changes only beyond the limit.
        EXPECT_FLOAT_EQ(walk.target.x, kFrontSeat.x + c.drift);   // the task follows the point in both cases
        EXPECT_EQ(reach->target == first, !c.retarget) << c.drift;
        EXPECT_EQ((reach->flags & CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED) != 0, c.retarget);

        // Standing at the point: no more updates.
        reach->SetChild(new CTaskSimpleHoldStill(0, 0, 0, 8.0f));
        const CVec3 held = reach->target;
        // A further move of 1.0 is well over the limit, so an unchanged target shows that the
        // hold-still step, not the distance, stops the updates.
        boat->SetPosition(CVec3(c.drift + 1.0f, 0.0f, 0.0f));
        walk.SuperviseChild(ped);
        EXPECT_EQ(reach->target, held);
        walk.SetChild(nullptr);
        EXPECT_EQ(walk.arrived, 0);
        delete ped;
        delete boat;
    }
}

TEST_F(CarEntryVariantTasksTest, ABoatSeatsItsDriverWithTheAnimOfItsModelFlag)
{
    // Bit 0x400 selects anim 60. The 0x8 row shows that another bit being set still gives 81.
    const struct {
        uint32_t modelFlags;
        int32_t anim;
    } cases[] = {{0x400u, 60}, {0u, 81}, {0x8u, 81}};
    for (const auto& c : cases) {
        m_boatHandling.modelFlags = c.modelFlags;
        PartsVehicle* boat = MakeVehicle(5, 5, kBoatModel);
        CPedEntity* ped = Ped();
        CTaskComplexPlayCarSitAnim sit(boat);
        Start(sit, ped);
        ASSERT_NE(sit.child, nullptr);
        const auto* play = static_cast<const CTaskSimplePlayAnim*>(sit.child);
        EXPECT_EQ(play->animGroup, 0);
        EXPECT_EQ(play->animId, c.anim) << std::hex << c.modelFlags;
        EXPECT_EQ(play->blendDelta, 1.0f);
        // The sit anim refuses an urgent abort and stays in place as the child.
        EXPECT_FALSE(sit.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
        sit.SetChild(nullptr);
        delete ped;
        delete boat;
    }
}

TEST_F(CarEntryVariantTasksTest, BoatEntryWalksSitsAndTakesTheWheelOnlyFromTheDeck)
{
    PartsVehicle* boat = MakeVehicle(5, 5, kBoatModel);
    CPedEntity* ped = Ped();
    CTaskComplexEnterBoatAsDriver enter(boat);
    EXPECT_EQ(enter.MakeFirstChild(ped), nullptr);   // not standing on the boat
    // The ped has to be standing on this boat; without it as ground entity no first step was made
    // above.
    ped->SetGroundEntity(boat);
    Start(enter, ped);
    ASSERT_EQ(Type(enter), 830);
    // The walk is never run here, so its arrival is set by hand; the next step is chosen from it.
    static_cast<CTaskComplexGoToCarSeatPoint*>(enter.child)->arrived = 1;
    enter.SetChild(enter.MakeNextChild(ped));
    ASSERT_EQ(Type(enter), 831);
    enter.SetChild(enter.MakeNextChild(ped));
    ASSERT_EQ(Type(enter), 812);
    static_cast<CTaskSimple*>(enter.child)->Perform(ped);
    EXPECT_EQ(boat->driver, ped);
    EXPECT_EQ(enter.MakeNextChild(ped), nullptr);
    enter.SetChild(nullptr);
    ped->SetGroundEntity(nullptr);
    delete ped;
    delete boat;
}

TEST_F(CarEntryVariantTasksTest, ACarThiefGivesUpAfterTenSecondsOrHandsTheCarToTrafficAndDrivesOff)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* owner = Ped();
    car->SetDriver(owner);
    CPedEntity* thief = Ped(20);
    thief->SetPosition(CVec3(-6.0f, 0.0f, 0.0f));
    {
        CTaskComplexCar702 steal(car);
        Start(steal, thief);
        ASSERT_EQ(Type(steal), 701);
        EXPECT_EQ(steal.previousDriver, owner);
        // The entry inside the theft is started as well, so the thief is on his way when the time
        // limit is tested.
        Start(*static_cast<CTaskComplexCarEntry*>(steal.child), thief);
        const uint32_t start = CFrameClock::gameTimeMs;
        // The limit is 10000 ms, inclusive: at 9999 the entry is kept, at 10000 step 202 replaces
        // it and the theft then ends.
        CFrameClock::gameTimeMs = start + 9999;
        EXPECT_EQ(steal.SuperviseChild(thief), steal.child);
        CFrameClock::gameTimeMs = start + 10000;
        CTask* next = steal.SuperviseChild(thief);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetTypeId(), 202);
        steal.SetChild(next);
        EXPECT_EQ(steal.MakeNextChild(thief), nullptr);
    }
    // The wheel has to be free before the thief can be seated in the second half.
    car->DropDriver(true);

    CTaskComplexCar702 steal(car);
    Start(steal, thief);
    CTaskSimplePlaceInCar seat(car, nullptr);
    // Seating the thief directly skips the walk. The theft then finds him in the car when its
    // entry is over and goes on to 827 instead of ending.
    seat.Perform(thief);
    SpeechLog::Voice(thief);
    steal.SetChild(steal.MakeNextChild(thief));
    EXPECT_EQ(Type(steal), 827);
    EXPECT_EQ(SpeechLog::Said(thief), 146);
    steal.SetChild(steal.MakeNextChild(thief));
    ASSERT_EQ(Type(steal), 726);
    const auto* drive = static_cast<const CTaskComplexDriveToEntity*>(steal.child);
    EXPECT_EQ(drive->mission, 1);
    EXPECT_EQ(drive->driveStyle, 2);
    EXPECT_EQ(drive->speed, 40.0f);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::recklessDriver));
    EXPECT_TRUE(thief->HasPedFlag(64 + 43));
    // Values that differ from the expected ones, so the checks below prove that ending the theft
    // itself writes mission 1 and cruise speed 10.
    car->driveState.driveMission = 7;
    car->driveState.cruiseSpeed = 33;
    EXPECT_EQ(steal.MakeNextChild(thief), nullptr);
    EXPECT_EQ(car->driveState.driveMission, 1);
    EXPECT_EQ(car->driveState.cruiseSpeed, 10);
    steal.SetChild(nullptr);
    delete thief;
    delete owner;
    delete car;
}

} // namespace
