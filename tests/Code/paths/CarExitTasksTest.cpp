/*
 * Checks how a ped leaves a vehicle, mostly by stepping the exit task by hand: a test seats a ped,
 * asks the task for one child after another, and compares the child's type number and the
 * vehicle's door bookkeeping at each step. The children are rarely run, so no animation plays
 * between steps. The usual path goes from the sitting delay (719) through the slow-down wait (809)
 * to the choice at the door: climbing out (813), jumping (814) or leaving without an anim (815).
 * Seating has to come first and must end with the vehicle at rest, because its speed decides
 * between climbing and jumping.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/JackingTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/SaveStream.h"
#include "testkit/SpeechLog.h"

namespace {

class CarExitTasksTest : public CarDoorFixture {
protected:
    // Which sides of the vehicle (+x right, -x left) have no room at their doors.
    static inline bool s_blockRight = false;
    static inline bool s_blockLeft = false;

    // The two switches are static, so a value set by one test would still be there in the next;
    // they are cleared here each time. The base set-up runs first so that the probe installed
    // below is the one that stays.
    void SetUp() override
    {
        CarDoorFixture::SetUp();
        s_blockRight = s_blockLeft = false;
        // The lambda captures nothing and reads the static switches when it is called, so a test
        // can change them at any time without installing the probe again. The side is taken from
        // the sign of the line's end in x: an end at 2 is blocked by the right switch, one at -2
        // by the left, and an end at exactly 0 is clear.
        CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3& end) {
            return !((s_blockRight && end.x > 0.0f) || (s_blockLeft && end.x < 0.0f));
        };
    }
    // Returns a car that the test itself deletes. Cruise speed 20 and mission 3 are marker values:
    // a test that reads 0 afterwards knows that the exit stopped the car. The handling record
    // belongs to the fixture, so every car made here shares it.
    CCarEntity* Car()
    {
        auto* car = new CCarEntity(kCarModel, 1, 1);
        car->handling = &m_handling;
        car->EnsureMatrix();
        car->driveState.cruiseSpeed = 20;
        car->driveState.driveMission = 3;
        return car;
    }
    // Seats the ped by performing the one-step seating task once on the stack, without a task
    // manager. The vehicle is settled afterwards, since speed left over from seating could push a
    // later exit over the 0.01 limit and turn it into a jump.
    static void SeatDriver(CVehicleEntity* v, CPedEntity* ped)
    {
        CTaskSimplePlaceInCar place(v, nullptr);
        place.Perform(ped);
        Settle(v);
    }
    static void SeatPassenger(CVehicleEntity* v, CPedEntity* ped, int32_t door)
    {
        CTaskSimplePlaceInCarAsPassenger place(v, door, nullptr);
        place.Perform(ped);
        Settle(v);
    }
    // Seating dips the light test vehicles: they are put back at rest.
    static void Settle(CVehicleEntity* v)
    {
        v->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        v->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }
    // Gives -1 for a task without a child, which is how the tests recognise that a complex task
    // has nothing left to do.
    static int32_t Type(const CTaskComplex& t) { return t.child ? t.child->GetTypeId() : -1; }
    static void Start(CTaskComplex& t, CPedEntity* ped) { t.SetChild(t.MakeFirstChild(ped)); }
    // The next child is built while the finished one is still attached, because the task picks its
    // next step by looking at the child it has. Only then does SetChild replace it. The finished
    // child counts as done although it never ran.
    static int32_t Next(CTaskComplex& t, CPedEntity* ped)
    {
        t.SetChild(t.MakeNextChild(ped));
        return Type(t);
    }
    // Runs the exit from its start to the step after the slow-down wait.
    static int32_t ToDoorChoice(CTaskComplexGetOutOfCar& t, CPedEntity* ped)
    {
        // The first two steps are the same for every ped that uses this helper, so they are
        // checked here. They are EXPECT checks because a gtest ASSERT cannot be used in a function
        // that returns a value.
        Start(t, ped);
        EXPECT_EQ(Type(t), 719);
        EXPECT_EQ(Next(t, ped), 809);
        return Next(t, ped);
    }
};

TEST_F(CarExitTasksTest, ThePedSitsOnForTheDelayBeforeTheDoorChecks)
{
    CCarEntity* car = Car();
    CPedEntity* ped = Ped();
    SeatDriver(car, ped);
    CPedTaskManager& tm = ped->mind->taskManager;
    // This test goes through the real task manager instead of the step helpers, so the 2000 ms
    // delay is measured against the game clock.
    tm.AssignPrimary(new CTaskComplexGetOutOfCar(car, 0, 2000, true), CPedTaskManager::kSlotPrimaryTask);
    const uint32_t start = CFrameClock::gameTimeMs;
    // 1999 is the last millisecond at which the ped must still be sitting. No door may be reserved
    // during the delay, or other peds would find it taken too early.
    for (uint32_t t : {0u, 1000u, 1999u}) {
        CFrameClock::gameTimeMs = start + t;
        tm.Update();
        EXPECT_EQ(tm.CurrentLeaf()->GetTypeId(), 719) << t;
        EXPECT_EQ(car->doorsLeaving, 0);
    }
    // At exactly 2000 ms the delay is over. The car is at rest, so the slow-down wait ends within
    // the same update and the leaf goes straight from 719 to 813.
    CFrameClock::gameTimeMs = start + 2000;
    tm.Update();
    EXPECT_EQ(tm.CurrentLeaf()->GetTypeId(), 813);
    EXPECT_EQ(car->doorsLeaving, CCarDoorAccess::DoorInUseBit(car, DOOR_LEFT_FRONT, true));
    EXPECT_EQ(car->pedsAtDoors, 1);
    // Deleting the tasks in the middle of the get-out has to give back both the door bit and the
    // count of peds at the doors. The car is deleted last so that these can still be read.
    tm.DeleteAll();
    EXPECT_EQ(car->doorsLeaving, 0);
    EXPECT_EQ(car->pedsAtDoors, 0);
    delete car;
}

TEST_F(CarExitTasksTest, ADriverStopsTheCarOnlyWithStopVehicleFirstAndAPlayerHandsItOver)
{
    const struct {
        bool player;
        bool stop;
        // The mode the slow-down wait is built with. It is 2 whenever the vehicle need not stop
        // first; otherwise it is 1 for an ordinary ped and 0 for the player.
        int32_t waitMode;
        uint8_t cruise;
        uint8_t mission;
        uint8_t status;
    } rows[] = {
        {false, true, 1, 0, 0, VEHICLE_STATUS_PHYSICS},
        {false, false, 2, 20, 3, VEHICLE_STATUS_PHYSICS},
        {true, true, 0, 20, 3, VEHICLE_STATUS_PLAYER_REMOTE_HOME},
        {true, false, 2, 20, 3, VEHICLE_STATUS_PLAYER_REMOTE_HOME},
    };
    for (const auto& r : rows) {
        CCarEntity* car = Car();
        CPedEntity* ped = r.player ? Player() : Ped();
        SeatDriver(car, ped);
        // Status, cruise speed and mission are set again after seating, so that each row starts
        // from the same values and a change can only come from the exit steps.
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        car->driveState.cruiseSpeed = 20;
        car->driveState.driveMission = 3;
        CTaskComplexGetOutOfCar t(car, 0, 0, r.stop);
        Start(t, ped);
        ASSERT_EQ(Next(t, ped), 809);
        EXPECT_EQ(static_cast<CTaskSimpleCarWaitToSlowDown*>(t.child)->mode, r.waitMode);
        // Untouched while the ped still waits in the seat.
        EXPECT_EQ(car->driveState.cruiseSpeed, 20);
        // Here the wait is over and the driver gives up the car. With stop-first an ordinary
        // driver leaves cruise speed and mission at 0. A player's exit leaves both at 20 and 3 and
        // changes the status instead, whichever way the stop flag is set.
        EXPECT_EQ(Next(t, ped), 813);
        EXPECT_EQ(t.door, DOOR_LEFT_FRONT);
        EXPECT_EQ(car->driveState.cruiseSpeed, r.cruise) << r.player << r.stop;
        EXPECT_EQ(car->driveState.driveMission, r.mission) << r.player << r.stop;
        EXPECT_EQ(car->GetStatus(), r.status) << r.player << r.stop;
        EXPECT_EQ(ped->pedState, PED_NONE);
        ASSERT_NE(t.placement, nullptr);
        EXPECT_EQ(t.placement->mode, 0);
        EXPECT_EQ(t.placement->door, DOOR_LEFT_FRONT);
        // The child is dropped while the car still exists, and the car is deleted after it.
        t.SetChild(nullptr);
        delete car;
    }
}

TEST_F(CarExitTasksTest, WithoutStopVehicleFirstTheWaitIsCutShortEachFrame)
{
    CCarEntity* car = Car();
    CPedEntity* ped = Ped();
    SeatDriver(car, ped);
    // Half a unit per frame is far above walking-out speed, so the wait has no reason of its own
    // to end.
    car->moveSpeed = CVec3(0.5f, 0.0f, 0.0f);
    for (bool stop : {false, true}) {
        CTaskComplexGetOutOfCar t(car, 0, 0, stop);
        // The task is put straight into the slow-down step, skipping the sitting delay.
        t.SetChild(t.BuildChild(809, ped));
        // Build with mode 1 so only the supervisor can end the wait early.
        static_cast<CTaskSimpleCarWaitToSlowDown*>(t.child)->mode = 1;
        // The supervisor returns the child it already has, meaning that the step goes on. What it
        // changes is the mode of that child: 1 becomes 2 when the vehicle need not stop, and stays
        // 1 otherwise.
        EXPECT_EQ(t.SuperviseChild(ped), t.child);
        EXPECT_EQ(static_cast<CTaskSimpleCarWaitToSlowDown*>(t.child)->mode, stop ? 1 : 2) << stop;
    }
    delete car;
}

TEST_F(CarExitTasksTest, ABlockedDoorSendsThePedToItsNeighbourOrOutWithoutAnim)
{
    const struct {
        const char* name;
        // Doors are numbered 8 and 9 on the right, front and rear, and 10 and 11 on the left. A
        // ped may slide over only within its own row: 8 to 10, or 9 to 11.
        int32_t seatDoor;     // the door of the leaving ped's seat
        bool withDriver;
        // Bit 0 stands for the left front door here. With it set, the ped at door 8 cannot cross
        // to door 10 and leaves from its own seat without an anim.
        uint8_t enteringBits; // doors another ped is getting in through
        uint32_t handlingFlags;
        uint32_t parts;
        bool blockRight, blockLeft;
        int32_t step;
        // The door the task ends up with. When the neighbour cannot be used either, this goes back
        // to the ped's own door, as in the last row, where both sides are blocked and step 815
        // still names door 8.
        int32_t door;
    } rows[] = {
        {"clear", DOOR_RIGHT_FRONT, false, 0, 0, ~0u, false, false, 813, DOOR_RIGHT_FRONT},
        {"8 blocked, no driver", DOOR_RIGHT_FRONT, false, 0, 0, ~0u, true, false, 813, DOOR_LEFT_FRONT},
        {"8 blocked, a driver", DOOR_RIGHT_FRONT, true, 0, 0, ~0u, true, false, 815, DOOR_RIGHT_FRONT},
        {"8 blocked, 10 entered", DOOR_RIGHT_FRONT, false, 1, 0, ~0u, true, false, 815, DOOR_RIGHT_FRONT},
        {"10 has no part", DOOR_RIGHT_FRONT, false, 0, 0x8000, ~(1u << 10), true, false, 815, DOOR_RIGHT_FRONT},
        {"9 blocked", DOOR_RIGHT_REAR, true, 0, 0, ~0u, true, false, 813, DOOR_LEFT_REAR},
        {"every door blocked", DOOR_RIGHT_FRONT, false, 0, 0, ~0u, true, true, 815, DOOR_RIGHT_FRONT},
    };
    for (const auto& r : rows) {
        PartsVehicle* v = MakeVehicle();
        v->parts = r.parts;
        // The flags sit in the handling record shared by the fixture's vehicles, so each row
        // writes them, including the rows that want 0, and the test clears them at its end.
        m_handling.modelFlags = r.handlingFlags;
        s_blockRight = r.blockRight;
        s_blockLeft = r.blockLeft;
        CPedEntity* ped = Ped();
        SeatPassenger(v, ped, r.seatDoor);
        // A driver blocks the way only for the front passenger, since he sits at door 10. The rear
        // row of the table has a driver too, and its ped still crosses from door 9 to door 11.
        if (r.withDriver)
            SeatDriver(v, Ped());
        v->doorsEntering = r.enteringBits;
        CTaskComplexGetOutOfCar t(v, 0, 0, true);
        EXPECT_EQ(ToDoorChoice(t, ped), r.step) << r.name;
        EXPECT_EQ(t.door, r.door) << r.name;
        // Comparing the whole value, not just one bit, also shows that the blocked door was not
        // left reserved when the ped moved to the other one.
        EXPECT_EQ(v->doorsLeaving, CCarDoorAccess::DoorInUseBit(v, r.door, true)) << r.name;
        EXPECT_EQ(v->pedsAtDoors, 1) << r.name;
        t.SetChild(nullptr);
    }
    m_handling.modelFlags = 0;
}

TEST_F(CarExitTasksTest, AMovingVehicleTurnsTheExitIntoAJumpAndTheLandingByKind)
{
    // At rest below 0.01 of horizontal speed; faster, the ped jumps.
    for (const auto& [speed, step] : {std::pair{0.0f, 813}, {0.009f, 813}, {0.011f, 814}, {0.3f, 814}}) {
        CCarEntity* car = Car();
        CPedEntity* ped = Ped();
        SeatDriver(car, ped);
        car->moveSpeed = CVec3(speed, 0.0f, 0.0f);
        // Stop-first and hurry are both off, so the car keeps its speed up to the choice at the
        // door and the speed alone selects the step.
        CTaskComplexGetOutOfCar t(car, 0, 0, false, false);
        EXPECT_EQ(ToDoorChoice(t, ped), step) << speed;
        EXPECT_EQ(car->pedsAtDoors, 1);
        t.SetChild(nullptr);
        delete car;
    }

    // After the jump: two-wheelers and car kind 2 are done, an interrupted jump or a flagged ped is taken off the
    // seat list, anyone else lets the door go and stands up.
    const struct {
        int32_t physicsClass, kind;
        bool interrupted, flag51;
        int32_t next;
        uint8_t pedsAtDoors;
    } rows[] = {
        {9, 9, false, false, -1, 1}, {0, 2, false, false, -1, 1}, {0, 0, true, false, 816, 1},
        {0, 0, false, true, 816, 1}, {0, 0, false, false, 206, 0},
    };
    for (const auto& r : rows) {
        PartsVehicle* v = MakeVehicle(r.physicsClass, r.kind);
        CPedEntity* ped = Ped();
        SeatDriver(v, ped);
        ped->SetPedFlag(51, r.flag51);
        CTaskComplexGetOutOfCar t(v, DOOR_LEFT_FRONT, 0);
        // The test enters at the jump and so skips the step that normally reserves the door; the
        // reservation is made by hand. The count therefore starts at 1. It stays 1 where the task
        // ends or goes on to 816, and drops to 0 only where the ped lets the door go before
        // standing up (206).
        t.ReserveExitDoor(ped);
        t.jumpInterrupted = r.interrupted;
        t.SetChild(t.BuildChild(814, ped));
        EXPECT_EQ(Next(t, ped), r.next) << r.physicsClass << r.kind << r.interrupted << r.flag51;
        EXPECT_EQ(v->pedsAtDoors, r.pedsAtDoors);
        t.SetChild(nullptr);
    }
}

TEST_F(CarExitTasksTest, WhoMayLeaveAndWhoWaits)
{
    // Being arrested or carrying the no-exit flag holds back only the player; other peds start the
    // normal delay (719) regardless. A ped that is not in the vehicle gets the waiting step 202,
    // whoever it is.
    const struct {
        bool player;
        int32_t state;
        bool noExitFlag;
        bool seated;
        int32_t first;
    } rows[] = {
        {true, PED_DRIVING, false, true, 719},  {true, PED_ARRESTED, false, true, 202},
        {true, PED_DRIVING, true, true, 202},   {false, PED_ARRESTED, false, true, 719},
        {false, PED_DRIVING, true, true, 719},  {false, PED_IDLE, false, false, 202},
    };
    for (const auto& r : rows) {
        CCarEntity* car = Car();
        CPedEntity* ped = r.player ? Player() : Ped();
        if (r.seated)
            SeatDriver(car, ped);
        ped->pedState = r.state;
        // Flag number 70, the same one that both no-exit rows switch on. It is written for every
        // row, so a row with false clears it explicitly.
        ped->SetPedFlag(64 + 6, r.noExitFlag);
        CTaskComplexGetOutOfCar t(car, 0, 0);
        Start(t, ped);
        EXPECT_EQ(Type(t), r.first) << r.player << " " << r.state << " " << r.noExitFlag;
        if (r.first == 202) {
            // Waiting for good; a ped already outside is only tidied off the seat list.
            EXPECT_EQ(t.SuperviseChild(ped)->GetTypeId(), r.seated ? 202 : 816);
        }
        t.SetChild(nullptr);
        delete car;
    }

    // A boat is left by being taken off at once.
    PartsVehicle* boat = MakeVehicle(5, 5, kBoatModel);
    CPedEntity* sailor = Ped();
    SeatDriver(boat, sailor);
    CTaskComplexGetOutOfCar t(boat, 0, 0);
    Start(t, sailor);
    ASSERT_EQ(Type(t), 716);
    // The boat task is itself a complex task. Starting the outer task only creates it, so its own
    // first child has to be started separately.
    auto* leave = static_cast<CTaskComplexLeaveBoat*>(t.child);
    leave->SetChild(leave->MakeFirstChild(sailor));
    ASSERT_EQ(Type(*leave), 816);
    // One Perform of step 816 is enough to take the sailor off: he is no longer in a vehicle and
    // the boat has no driver. With that done the outer task has no further step.
    static_cast<CTaskSimple*>(leave->child)->Perform(sailor);
    EXPECT_FALSE(sailor->IsInVehicle());
    EXPECT_EQ(boat->driver, nullptr);
    EXPECT_EQ(Next(t, sailor), -1);
}

TEST_F(CarExitTasksTest, TheDyingExitEndsInTheDeathAnimOutside)
{
    CCarEntity* car = Car();
    CPedEntity* ped = Ped();
    SeatDriver(car, ped);
    CTaskComplexLeaveCarAndDie t(car, 0, 0);
    // The dying exit turns hurry on by itself; the constructor is not given it. The slow-down wait
    // is accordingly built in mode 2, so a dying ped does not wait for the car to stop.
    EXPECT_TRUE(t.hurry);
    Start(t, ped);
    EXPECT_EQ(ped->pedState, PED_DIE);
    EXPECT_EQ(Next(t, ped), 809);
    EXPECT_EQ(static_cast<CTaskSimpleCarWaitToSlowDown*>(t.child)->mode, 2);
    // At a clear door a dying ped falls out instead of climbing out.
    EXPECT_EQ(Next(t, ped), 823);
    EXPECT_TRUE(static_cast<CTaskComplexCarDraggedOut*>(t.child)->fallOut);
    t.SetChild(nullptr);

    const struct {
        // The step that has just ended decides the death anim: 36 after the fall-out (823), 15
        // after a jump or a plain removal. Only the removal blends in at 4 and plays at full
        // speed; the other two use 1000 and half speed.
        int32_t finished;
        int32_t anim;
        float blend, speed;
    } rows[] = {
        {823, 36, 1000.0f, 0.5f},
        {814, 15, 1000.0f, 0.5f},
        {816, 15, 4.0f, 1.0f},
    };
    for (const auto& r : rows) {
        CTaskComplexLeaveCarAndDie d(car, DOOR_LEFT_FRONT, 0);
        // Locked again for each row, because the first row's fall-out unlocks the car and would
        // otherwise hide what the later rows do.
        car->doorLock = DOOR_LOCK_POLICE;
        d.SetChild(d.BuildChild(r.finished, ped));
        ASSERT_EQ(Next(d, ped), 212) << r.finished;
        const auto* die = static_cast<const CTaskSimpleDie*>(d.child);
        EXPECT_EQ(die->animGroup, 0);
        EXPECT_EQ(die->animId, r.anim) << r.finished;
        EXPECT_FLOAT_EQ(die->blendDelta, r.blend) << r.finished;
        EXPECT_FLOAT_EQ(die->speed, r.speed) << r.finished;
        // Only the fall-out unlocks a police lock.
        EXPECT_EQ(car->doorLock, r.finished == 823 ? DOOR_LOCK_UNLOCKED : DOOR_LOCK_POLICE);
    }
    delete car;
}

TEST_F(CarExitTasksTest, AnExitBrokenOffPartWayLeavesTheDoorsAtRest)
{
    enum How { kImmediate, kHurtDuringWait, kDeleted, kPlainEventDuringGetOut };
    for (How how : {kImmediate, kHurtDuringWait, kDeleted, kPlainEventDuringGetOut}) {
        CCarEntity* car = Car();
        CPedEntity* ped = Ped();
        SeatPassenger(car, ped, DOOR_RIGHT_REAR);
        // Held by a unique_ptr so that one of the cases can destroy the task in the middle of its
        // run.
        auto t = std::make_unique<CTaskComplexGetOutOfCar>(car, 0, 0, true);
        Start(*t, ped);
        Next(*t, ped);
        // During the slow-down wait no door has been chosen yet, so this case reserves one by
        // hand; otherwise there would be nothing for the abort to release. The other cases go one
        // step further and get their reservation from the task.
        if (how == kHurtDuringWait) {
            t->ReserveExitDoor(ped);
            ASSERT_EQ(Type(*t), 809);
        } else {
            ASSERT_EQ(Next(*t, ped), 813);
        }
        ASSERT_EQ(car->pedsAtDoors, 1);
        ASSERT_NE(car->doorsLeaving, 0);
        bool kept = false;
        switch (how) {
        // An immediate abort cannot leave the ped halfway through the door: it succeeds and takes
        // the ped off the passenger list on the spot.
        case kImmediate:
            EXPECT_TRUE(t->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
            EXPECT_FALSE(ped->IsInVehicle());
            EXPECT_FALSE(car->CarriesPassenger(ped));
            break;
        case kHurtDuringWait: {
            // The result is marked as a kill before the event is passed on. In that form an urgent
            // abort is accepted during the wait.
            CEventHurt hurt(nullptr, 0, 0, 3, 0, 1);
            hurt.result.killed = 1;
            EXPECT_TRUE(t->RequestAbort(ped, ABORT_URGENCY_URGENT, &hurt));
            break;
        }
        case kDeleted: t.reset(); break;
        case kPlainEventDuringGetOut: {
            // An event without special meaning for the exit is refused once the ped is climbing
            // out. The task goes on, so its reservation has to stay.
            CEventKind55 other;
            EXPECT_FALSE(t->RequestAbort(ped, ABORT_URGENCY_URGENT, &other));
            kept = true;
            break;
        }
        }
        EXPECT_EQ(car->pedsAtDoors, kept ? 1 : 0) << how;
        EXPECT_EQ(car->doorsLeaving != 0, kept) << how;
        // For the refused case this is where the door is finally released. For the aborted ones
        // the destructor runs after the release, and the count must stay 0 instead of being
        // lowered a second time.
        t.reset();
        EXPECT_EQ(car->pedsAtDoors, 0) << how;
        EXPECT_EQ(car->doorsLeaving, 0) << how;
        delete car;
    }
}

TEST_F(CarExitTasksTest, AfterGettingOutTheDoorIsShutUnlessAHurriedPedLeavesItSwinging)
{
    const uint32_t savedNow = CFrameClock::gameTimeMs;
    // The clock is pinned to a known value for the blend time compared below. It is global, so the
    // old value is put back at the end.
    CFrameClock::gameTimeMs = 40000;
    const struct {
        bool hurry;
        int32_t lock;
        int32_t next;
        uint8_t doorState;
    } rows[] = {
        {false, DOOR_LOCK_UNLOCKED, 806, 0},
        {true, DOOR_LOCK_LOCKED, 806, 0},
        {true, DOOR_LOCK_UNLOCKED, 816, 1},
    };
    for (const auto& r : rows) {
        CCarEntity* car = Car();
        CPedEntity* ped = Ped();
        SeatDriver(car, ped);
        // The door is set half open before the exit, so there is something to shut or to leave
        // swinging.
        car->doors[2].openAngle = 1.0f;
        car->doors[2].Open(0.5f);
        car->doorLock = r.lock;
        CTaskComplexGetOutOfCar t(car, 0, 0, true, r.hurry);
        ASSERT_EQ(ToDoorChoice(t, ped), 813);
        // The get-out placement starts at the seat: nothing to blend from.
        EXPECT_EQ(t.placement->blendEndTime, CFrameClock::gameTimeMs);
        // Only a hurried ped at an unlocked car skips the shutting step 806 and goes straight to
        // 816, which leaves the door in state 1. If the car is locked, even a hurried ped shuts
        // the door.
        EXPECT_EQ(Next(t, ped), r.next) << r.hurry << r.lock;
        EXPECT_EQ(t.placement->mode, 2);
        EXPECT_EQ(car->damageState.DoorStateById(DOOR_LEFT_FRONT), r.doorState) << r.hurry << r.lock;
        if (r.next == 806) {
            EXPECT_EQ(Next(t, ped), 816);
        }
        t.SetChild(nullptr);
        delete car;
    }
    CFrameClock::gameTimeMs = savedNow;
}

TEST_F(CarExitTasksTest, SaveRecordsOfEachTypeReloadThroughTheFactory)
{
    CCarEntity* car = Car();
    // Each task is paired with the size of its save record. The sizes agree with four bytes each
    // for the type number, the car and every integer, and one per flag: the first is 4 + 4 + 4 + 4
    // + 1 + 1 = 18. A field added or widened changes the size and breaks the match with existing
    // saves.
    const std::pair<std::unique_ptr<CTask>, size_t> cases[] = {
        {std::make_unique<CTaskComplexGetOutOfCar>(car, DOOR_RIGHT_REAR, 1500, true, false), 18},
        {std::make_unique<CTaskComplexLeaveCarAndDie>(car, DOOR_LEFT_FRONT, 300), 16},
        {std::make_unique<CTaskComplexCar706>(car, 8, CVec3(1.0f, 2.0f, 3.0f), 250, 1), 29},
        {std::make_unique<CTaskComplexCar707>(car, 0, 100, 1), 17},
        {std::make_unique<CTaskComplexCarWaitThenFlee>(car, 7), 12},
        {std::make_unique<CTaskComplexLeaveAnyCar>(600, true, false), 10},
        {std::make_unique<CTaskComplexLeaveBoat>(car, 3), 12},
        {std::make_unique<CTaskComplexPassengerLeaveCar>(car), 8},
    };
    for (const auto& [task, bytes] : cases) {
        testkit::savestream::StartWriting();
        task->WriteSave();
        EXPECT_EQ(testkit::savestream::Bytes().size(), bytes) << task->GetTypeId();
        testkit::savestream::ReadBack();
        // The factory receives no type from the caller; it has to find it in the record, which is
        // why the type number must be written first.
        std::unique_ptr<CTask> back{CTaskFactory::CreateFromSave()};
        ASSERT_NE(back, nullptr) << task->GetTypeId();
        EXPECT_EQ(back->GetTypeId(), task->GetTypeId());
        // Written again, the reloaded task gives the same bytes.
        const std::vector<uint8_t> first = testkit::savestream::Bytes();
        // The first record has been copied by now, since the buffer is about to be written again.
        // Comparing bytes covers every saved field without naming any.
        testkit::savestream::StartWriting();
        back->WriteSave();
        EXPECT_EQ(testkit::savestream::Bytes(), first) << task->GetTypeId();
    }
    delete car;
}

TEST_F(CarExitTasksTest, APassengerWaitsForTheSeatsAheadThenLeavesFromTheFront)
{
    CCarEntity* car = Car();
    CPedEntity* front = Ped();
    CPedEntity* back = Ped();
    SeatPassenger(car, front, DOOR_RIGHT_FRONT);
    SeatPassenger(car, back, DOOR_LEFT_REAR);
    CTaskComplexPassengerLeaveCar t(car);
    Start(t, back);
    EXPECT_EQ(Type(t), 709);
    // Returning the same child means that the wait goes on: somebody still sits in the seat ahead.
    EXPECT_EQ(t.SuperviseChild(back), t.child);

    // The front passenger is removed directly, without an exit of his own, so his seat is free at
    // the next supervision.
    CTaskSimpleRemoveFromCar(car, DOOR_RIGHT_FRONT, 1).Perform(front);
    CTask* next = t.SuperviseChild(back);
    ASSERT_NE(next, nullptr);
    t.SetChild(next);
    ASSERT_EQ(Type(t), 704);
    // The rear ped has been moved to the first passenger place, so he leaves through the front
    // door and not through his own.
    EXPECT_EQ(car->passengers[0], back);
    EXPECT_TRUE(static_cast<CTaskComplexGetOutOfCar*>(t.child)->stopVehicleFirst);

    // The ped is placed outside at x = 2 by hand, since the get-out child never ran. The walking
    // target is then measured from there.
    back->SetPosition(CVec3(2.0f, 0.0f, 0.0f));
    ASSERT_EQ(Next(t, back), 900);
    const CVec3 target = static_cast<CTaskSimpleReachPoint*>(t.child)->target;
    // Right of the ped by 1..2 and ahead or behind by 1..2.
    EXPECT_GE(target.x - 2.0f, 1.0f);
    EXPECT_LE(target.x - 2.0f, 2.0f);
    EXPECT_GE(std::fabs(target.y), 1.0f);
    EXPECT_LE(std::fabs(target.y), 2.0f);
    EXPECT_EQ(Next(t, back), -1);
    delete car;
}

TEST_F(CarExitTasksTest, WaitThenFleeComplainsUntilTheTimeIsUpAndAMovingCarLetsItGo)
{
    CCarEntity* car = Car();
    CPedEntity* driver = Ped();
    CPedEntity* ped = Ped();
    SeatDriver(car, driver);
    SeatPassenger(car, ped, DOOR_RIGHT_FRONT);
    SpeechLog speech;
    SpeechLog::Voice(ped);
    CTaskComplexCarWaitThenFlee t(car, 0);
    Start(t, ped);
    ASSERT_EQ(Type(t), 709);
    // The first supervision makes the ped speak and keeps him waiting. It comes before the clock
    // is moved on, so the time is not yet up.
    EXPECT_EQ(t.SuperviseChild(ped), t.child);
    EXPECT_EQ(SpeechLog::Said(ped), 227);

    // Time up in a moving car: the ped complains and stays while the car may not be left.
    CFrameClock::gameTimeMs += CTaskComplexCarWaitThenFlee::kWaitMs;
    car->moveSpeed = CVec3(0.02f, 0.0f, 0.0f);
    EXPECT_EQ(t.SuperviseChild(ped), t.child);
    EXPECT_EQ(SpeechLog::Said(ped), 347);

    // With the car at rest and the time still up, the next supervision hands back a new task in
    // place of the waiting child. The speed was the only thing holding the ped.
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    CTask* next = t.SuperviseChild(ped);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->GetTypeId(), 706);
    const auto* flee = static_cast<const CTaskComplexCar706*>(next);
    EXPECT_EQ(flee->door, 0);
    EXPECT_EQ(flee->point, car->GetPosition());
    // The returned task belongs to nobody until it is attached. Attaching it and then clearing the
    // child frees it.
    t.SetChild(next);
    t.SetChild(nullptr);
    delete car;
}

} // namespace
