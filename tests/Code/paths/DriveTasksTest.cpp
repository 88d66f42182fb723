/*
 * Steps the tasks that peds run while driving or riding in a car, and checks the orders they write
 * into the vehicle's driveState, the events they post, their nodding and smoking, and their save
 * records. Tasks are driven by hand instead of by a game loop: a complex task gets its child from
 * MakeFirstChild through SetChild and is then asked what comes next, while a simple task has
 * Perform called once per frame and returns true when finished. Time limits are crossed by writing
 * CFrameClock directly. Static state that the tests change is saved first and put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "Code/Core/WaypointList.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/frontend/SerialStream.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/TaskLists.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/SaveStream.h"

namespace {

// Adds two pieces of static state to the car fixture: the global event queue and the near-camera
// hook. Both outlive a single test, so they are reset on the way in and on the way out.
class DriveTasksTest : public CarDoorFixture {
protected:
    void SetUp() override
    {
        CarDoorFixture::SetUp();
        // An event left over from an earlier test would be found by FindByType and taken for a new
        // report.
        CGlobalEventQueue::Flush();
        m_savedNear = CTaskSimpleDriveCar::ms_nearCamera;
        // A constant answer keeps the results independent of where a camera stands. The lambda
        // captures nothing, which is what lets it convert to the plain function pointer.
        CTaskSimpleDriveCar::ms_nearCamera = [](const CPedEntity*) { return false; };
    }
    // Undoes SetUp in reverse order, so the base fixture is torn down last.
    void TearDown() override
    {
        CTaskSimpleDriveCar::ms_nearCamera = m_savedNear;
        CGlobalEventQueue::Flush();
        CarDoorFixture::TearDown();
    }
    // Seats the ped by running the real placing task, so the ped also receives its drive task. A
    // failed ASSERT here leaves only this helper, and the calling test continues.
    static void SeatAsDriver(CVehicleEntity* v, CPedEntity* ped)
    {
        CTaskSimplePlaceInCar place(v, nullptr);
        place.Perform(ped);
        ASSERT_EQ(v->driver, ped);
    }
    // The door decides the seat: DOOR_RIGHT_FRONT leads to passenger seat 0, a rear door to
    // another one.
    static void SeatAsPassenger(CVehicleEntity* v, CPedEntity* ped, int32_t door)
    {
        CTaskSimplePlaceInCarAsPassenger place(v, door, nullptr);
        place.Perform(ped);
        ASSERT_TRUE(ped->IsInVehicle());
    }
    // The drive task the seating handed the ped.
    static CTaskSimpleDriveCar* DriveTaskOf(const CPedEntity* ped)
    {
        CTask* t = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault);
        // The slot holds a plain CTask, so the type id is checked before the cast. An empty slot
        // or a different task gives null, which callers must test for.
        return t && t->GetTypeId() == 709 ? static_cast<CTaskSimpleDriveCar*>(t) : nullptr;
    }
    // Gives the car known orders, so that a later change or restoration can be told apart. The
    // cruise speed is a whole number here, although the tasks take theirs as a float.
    static void SetOrders(CVehicleEntity* v, uint8_t style, int8_t mission, uint8_t cruise)
    {
        v->driveState.driveStyle = style;
        v->driveState.driveMission = mission;
        v->driveState.cruiseSpeed = cruise;
    }
    bool (*m_savedNear)(const CPedEntity*) = nullptr;
};

// Each case starts from style 1, mission 5 and cruise speed 30. An expected value equal to one of
// these means that the task leaves that order alone: 710 turns 1, 5, 30 into 6, 5, 12, so its
// mission is untouched. Fractions are cut and not rounded, as 20.7 becoming 20 shows.
TEST_F(DriveTasksTest, ComplexDrivesGiveTheirOrdersAndPutTheOldOnesBackWhenDeleted)
{
    CPedEntity* target = Ped();
    struct Case {
        const char* name;
        // A factory and not a finished task, because each case builds its own car and the task
        // needs that car when it is constructed.
        std::function<CTaskComplexDrive*(CVehicleEntity*)> make;
        uint8_t style;
        int8_t mission;
        uint8_t cruise;
        bool targetSet;
    };
    const Case cases[] = {
        {"725 keeps the vehicle's orders", [](CVehicleEntity* v) { return new CTaskComplexDrive(v, -1, 4, 33.0f); },
         1, 5, 30, false},
        {"711 cruises at the integer part of its speed",
         [](CVehicleEntity* v) { return new CTaskComplexDrive711(v, 3, 10.5f); }, 3, 1, 10, false},
        {"724 drives its mission at its target",
         [target](CVehicleEntity* v) { return new CTaskComplexDriveToEntity(v, target, 15, 2, 20.7f); }, 2, 15, 20,
         true},
        {"710 sets speed and style, the destination comes later",
         [](CVehicleEntity* v) {
             return new CTaskComplexDriveToPosition(v, CVec3(100.0f, 0.0f, 0.0f), 0, -1, 6, 12.0f, 4.0f);
         },
         6, 5, 12, false},
    };
    for (const Case& c : cases) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* ped = Ped();
        SeatAsDriver(car, ped);
        SetOrders(car, 1, 5, 30);
        std::unique_ptr<CTaskComplexDrive> drive(c.make(car));
        // Making the first child is the step that stores the old orders and writes the new ones;
        // the checks below depend on it having run.
        drive->SetChild(drive->MakeFirstChild(ped));
        ASSERT_NE(drive->child, nullptr) << c.name;
        EXPECT_EQ(drive->child->GetTypeId(), 709) << c.name;
        EXPECT_EQ(drive->saved, 1) << c.name;
        EXPECT_EQ(car->driveState.driveStyle, c.style) << c.name;
        EXPECT_EQ(car->driveState.driveMission, c.mission) << c.name;
        EXPECT_EQ(car->driveState.cruiseSpeed, c.cruise) << c.name;
        EXPECT_EQ(car->driveState.targetEntity, c.targetSet ? target : nullptr) << c.name;
        // Deletes the task while the car still exists, so the restored orders can be read from the
        // car.
        drive.reset();
        EXPECT_EQ(car->driveState.driveStyle, 1) << c.name;
        EXPECT_EQ(car->driveState.driveMission, 5) << c.name;
        EXPECT_EQ(car->driveState.cruiseSpeed, 30) << c.name;
        delete ped;
        delete car;
    }
    delete target;
}

// Arrival has two separate conditions, and the 2.9 units to the point tell them apart. With radius
// 1.0 the car is outside the radius, so only mission 0 within 3 units ends the drive; with radius
// 3.0 the distance alone is enough.
TEST_F(DriveTasksTest, DriveToPositionArrivesAtThreeUnitsOnlyWhenStopped)
{
    const CVec3 point(2.9f, 0.0f, 0.0f);   // the car stands at the origin
    const struct {
        int8_t mission;
        float radius;
        bool ends;
    } cases[] = {
        {0, 1.0f, true},    // stopped within 3 units
        {8, 1.0f, false},   // still driving there: not inside its radius yet
        {8, 3.0f, true},    // inside the arrival radius, whatever the mission
    };
    for (const auto& c : cases) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* ped = Ped();
        SeatAsDriver(car, ped);
        CTaskComplexDriveToPosition drive(car, point, 7, -1, 0, 10.0f, c.radius);
        drive.SetChild(drive.MakeFirstChild(ped));
        // Set after MakeFirstChild, which may write orders of its own; set earlier, the case's
        // mission could be lost before SuperviseChild looks at it.
        car->driveState.driveMission = c.mission;
        // A null result means that the task is finished; otherwise a child is returned and the
        // drive continues.
        CTask* next = drive.SuperviseChild(ped);
        EXPECT_EQ(next == nullptr, c.ends) << int(c.mission) << " " << c.radius;
        EXPECT_EQ(drive.arrived, c.ends ? 1 : 0);
        if (c.ends) {
            // The first case already had mission 0, so it is the third, going from 8 to 0, that
            // shows arrival stopping the car.
            EXPECT_EQ(car->driveState.driveMission, 0);
        }
        // The task itself lives until the end of the loop body, after the ped and the car are
        // gone, so its child is dropped while both still exist.
        drive.SetChild(nullptr);
        delete ped;
        delete car;
    }
}

// Three things must hold together: the ped is a random one, he sits in passenger seat 0, and
// nobody drives. The second and third cases each break one of the first two and must stay without
// an order.
TEST_F(DriveTasksTest, ARandomFrontPassengerOfADriverlessCarTakesOverAfter4000Ms)
{
    const struct {
        uint8_t creator;
        int32_t door;
        bool orders;
    } cases[] = {
        {PED_CREATOR_RANDOM, DOOR_RIGHT_FRONT, true},
        {PED_CREATOR_MISSION, DOOR_RIGHT_FRONT, false},
        {PED_CREATOR_RANDOM, DOOR_LEFT_REAR, false},   // not passenger seat 0
    };
    for (const auto& c : cases) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* ped = Ped();
        ped->creatorKind = c.creator;
        SeatAsPassenger(car, ped, c.door);
        CTaskSimpleDriveCar drive(car, nullptr, false);
        // The clock is not set back between cases, so each one measures from its own start.
        const uint32_t start = CFrameClock::gameTimeMs;
        // 3999 is the last millisecond that must pass without an order; the frame at 4000 brings
        // it.
        for (uint32_t t : {0u, 2000u, 3999u}) {
            CFrameClock::gameTimeMs = start + t;
            EXPECT_FALSE(drive.Perform(ped));
            EXPECT_EQ(ped->mind->eventQueue.FindByType(32), nullptr) << t;
        }
        CFrameClock::gameTimeMs = start + 4000;
        drive.Perform(ped);
        const CEvent* order = ped->mind->eventQueue.FindByType(32);
        ASSERT_EQ(order != nullptr, c.orders) << int(c.creator) << " " << c.door;
        // For the two cases without an order, null is the expected result and there is nothing
        // more to look at.
        if (order) {
            const CTask* list = static_cast<const CEventScriptOrder*>(order)->task;
            ASSERT_NE(list, nullptr);
            // The casts to the list and its steps are unchecked, so the type ids are compared
            // first. The order is a sequence: 704 runs before 711, which then drives at speed 10
            // with style 0.
            ASSERT_EQ(list->GetTypeId(), 244);
            const auto* steps = static_cast<const CTaskComplexTaskList*>(list);
            ASSERT_NE(steps->steps[0], nullptr);
            ASSERT_NE(steps->steps[1], nullptr);
            EXPECT_EQ(steps->steps[0]->GetTypeId(), 704);
            EXPECT_EQ(steps->steps[1]->GetTypeId(), 711);
            const auto* drive711 = static_cast<const CTaskComplexDrive711*>(steps->steps[1]);
            EXPECT_EQ(drive711->speed, 10.0f);
            EXPECT_EQ(drive711->driveStyle, 0);
        }
        delete ped;
        delete car;
    }
}

// The drive task finds what the ped holds through the hold task in secondary slot 4 and starts the
// smoking by setting an animation on that task. The animation depends on the seat: 169 for the
// driver, 170 for a passenger.
TEST_F(DriveTasksTest, ASeatedPedWithACigaretteSmokesNowAndThen)
{
    constexpr uint16_t kCigarette = 1485, kBottle = 1486;
    const uint16_t savedCigarette = CPedSquad::cigaretteModel;
    // The model that counts as a cigarette is a static setting, so the test fixes it to a known
    // number and restores it at the end.
    CPedSquad::cigaretteModel = kCigarette;
    const struct {
        const char* what;
        uint16_t carried;
        bool driver;
        int32_t anim;
    } cases[] = {
        {"a driver smokes", kCigarette, true, 169},
        {"a passenger smokes his own way", kCigarette, false, 170},
        {"a bottle is not smoked", kBottle, true, CTaskSimpleHoldEntity::kNoAnim},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PartsVehicle* car = MakeVehicle();
        CPedEntity* ped = Ped();
        if (c.driver)
            SeatAsDriver(car, ped);
        else
            SeatAsPassenger(car, ped, DOOR_RIGHT_FRONT);
        auto* object = new CObjectEntity;
        object->SetModelIndexOnly(c.carried);
        auto* hold = new CTaskSimpleHoldEntity(object, nullptr, 6, 16, CTaskSimpleHoldEntity::kNoAnim, 0, true);
        ped->mind->taskManager.AssignSecondary(hold, 4);
        CTaskSimpleDriveCar drive(car, nullptr, false);
        // One draw in 60 wins: a few hundred frames are sure to bring one.
        for (int32_t frame = 0; frame < 600 && hold->animId == CTaskSimpleHoldEntity::kNoAnim; ++frame)
            drive.Perform(ped);
        // For the bottle the loop runs through all 600 frames, since the animation has to remain
        // kNoAnim.
        EXPECT_EQ(hold->animId, c.anim);
        EXPECT_EQ(hold->animGroup, 0);
        // The hold task refers to the object, so the slot is emptied before the object is deleted.
        ped->mind->taskManager.AssignSecondary(nullptr, 4);
        delete object;
        delete ped;
        delete car;
    }
    CPedSquad::cigaretteModel = savedCigarette;
}

TEST_F(DriveTasksTest, ThePlayersPoliceCarIsReportedAtOnceAndThenEvery2000Ms)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* player = Player();
    SeatAsDriver(car, player);
    // Changed before the first Perform, so the frame at 0 ms already sees this model and must
    // report.
    car->SetModelIndexOnly(596);
    CTaskSimpleDriveCar drive(car, nullptr, false);
    const uint32_t start = CFrameClock::gameTimeMs;
    const struct {
        uint32_t t;
        // The interval counts from the last report: 1999 is still too early, 2000 reports, 3000 is
        // only 1000 ms later and stays silent, and 4000 reports again.
        bool report;
    } frames[] = {{0, true}, {20, false}, {1999, false}, {2000, true}, {3000, false}, {4000, true}};
    for (const auto& f : frames) {
        CFrameClock::gameTimeMs = start + f.t;
        drive.Perform(player);
        EXPECT_EQ(CGlobalEventQueue::Instance()->FindByType(16) != nullptr, f.report) << f.t;
        // Emptied after each frame, so an event that is found was posted by that frame's Perform.
        CGlobalEventQueue::Flush();
    }
    delete player;
    delete car;
}

// Sets two ways of ending side by side. At 2000 ms the timed task finishes while the plain drive
// step goes on, and that one finishes only once the ped is out of the car.
TEST_F(DriveTasksTest, TheDriveStepEndsWhenThePedLeavesAndTheTimedOneWhenItsTimeIsUp)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* ped = Ped();
    SeatAsDriver(car, ped);
    CTaskSimpleCar719 timed(car, 2000);
    CTaskSimpleDriveCar drive(car, nullptr, false);
    const uint32_t start = CFrameClock::gameTimeMs;
    EXPECT_FALSE(timed.Perform(ped));
    EXPECT_FALSE(drive.Perform(ped));
    CFrameClock::gameTimeMs = start + 1999;
    EXPECT_FALSE(timed.Perform(ped));
    CFrameClock::gameTimeMs = start + 2000;
    EXPECT_TRUE(timed.Perform(ped));
    EXPECT_FALSE(drive.Perform(ped));
    // Takes the ped out through the real task, so the drive step sees the same state as after an
    // ordinary removal.
    CTaskSimpleRemoveFromCar out(car, DOOR_LEFT_FRONT, 0);
    out.Perform(ped);
    ASSERT_FALSE(ped->IsInVehicle());
    EXPECT_TRUE(drive.Perform(ped));
    delete ped;
    delete car;
}

TEST_F(DriveTasksTest, AnOverturnedCarPostsItsEventOnceTwoSecondsHavePassed)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* ped = Ped();
    SeatAsDriver(car, ped);
    CPlacementMatrix& m = car->GetFullMatrix();
    // Negating both up and right is a half turn about the remaining axis, so the matrix stays a
    // rotation; negating only one would make it a mirror image.
    m.up = CVec3(0.0f, 0.0f, -1.0f);
    m.right = CVec3(-1.0f, 0.0f, 0.0f);
    CTaskSimpleDriveCar drive(car, nullptr, false);
    CFrameClock::timeStep = 1.0f;   // 20 ms a frame
    car->moveSpeed = car->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);   // at rest after the seating's dip
    // 100 frames of 20 ms add up to exactly 2000, at which no event is posted yet; frame 101
    // brings it. The time comes from timeStep, as the test does not move gameTimeMs.
    for (int32_t frame = 1; frame <= 100; ++frame)
        drive.Perform(ped);
    EXPECT_EQ(drive.overturnedTime, 2000u);
    EXPECT_EQ(ped->mind->eventQueue.FindByType(45), nullptr);
    drive.Perform(ped);
    EXPECT_NE(ped->mind->eventQueue.FindByType(45), nullptr);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.right = CVec3(1.0f, 0.0f, 0.0f);
    drive.Perform(ped);
    // A single upright frame clears the whole count, so separate short rolls do not add up.
    EXPECT_EQ(drive.overturnedTime, 0u);
    delete ped;
    delete car;
}

// The tempo is drawn at random, so 40 seeds are tried to cover more of the range. The period is
// 60000 ms divided by the beats: 60 beats give 1000 ms, and 119 give 504 in integer division.
TEST_F(DriveTasksTest, OccupantsNodToOneSharedTempoOf60To119BeatsAMinute)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        PartsVehicle* car = MakeVehicle();
        CPedEntity* driver = Ped();
        CPedEntity* passenger = Ped();
        SeatAsDriver(car, driver);
        SeatAsPassenger(car, passenger, DOOR_RIGHT_FRONT);
        CTaskSimpleDriveCar* first = DriveTaskOf(driver);
        CTaskSimpleDriveCar* second = DriveTaskOf(passenger);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        first->FindBeat(driver);
        EXPECT_GE(first->beatPeriod, 1000 * 60 / 119) << seed;
        EXPECT_LE(first->beatPeriod, 1000) << seed;
        // Moves the clock between the two calls, so a passenger who started a beat of his own
        // would get a different beatStart. Equal values show that he took over the driver's.
        CFrameClock::gameTimeMs += 777;
        second->FindBeat(passenger);
        EXPECT_EQ(second->beatStart, first->beatStart);
        EXPECT_EQ(second->beatPeriod, first->beatPeriod);
        delete passenger;
        delete driver;
        delete car;
    }
}

TEST_F(DriveTasksTest, NoddingStartsOnlyInOrdinaryCars)
{
    const struct {
        int32_t physicsClass;
        int32_t kind;
        // The first two rows share physics class 0 and differ only in kind, so the kind alone is
        // enough to prevent nodding.
        bool nods;
    } cases[] = {{0, 0, true}, {0, 2, false}, {5, 5, false}};
    for (const auto& c : cases) {
        PartsVehicle* car = MakeVehicle(c.physicsClass, c.kind);
        CPedEntity* driver = Ped();
        SeatAsDriver(car, driver);
        CTaskSimpleDriveCar drive(car, nullptr, false);
        bool nodded = false;
        // A nod need not start on the first call, so up to 5000 are made. The loop stops at the
        // first nod; cars without nodding go through all of them.
        for (int32_t frame = 0; frame < 5000 && !nodded; ++frame) {
            drive.VibeToRadio(driver, true);
            nodded = drive.HasFlag(CTaskSimpleDriveCar::kNodding);
        }
        EXPECT_EQ(nodded, c.nods) << c.physicsClass << " " << c.kind;
        delete driver;
        delete car;
    }
}

TEST_F(DriveTasksTest, TheNodFadeStopsAtZeroSoThatLaterNodsCanStart)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* driver = Ped();
    SeatAsDriver(car, driver);
    CTaskSimpleDriveCar drive(car, nullptr, false);
    // Traced: 0.12, 0.07, 0.02, and then 0 in place of -0.03. Since the value is set to zero at
    // the limit, the exact float comparison below holds.
    drive.bobBlend = 0.12f;   // three falls of 0.05 would leave it below 0
    for (int32_t frame = 0; frame < 3; ++frame)
        drive.VibeToRadio(driver, false);
    EXPECT_EQ(drive.bobBlend, 0.0f);
    bool nodded = false;
    for (int32_t frame = 0; frame < 5000 && !nodded; ++frame) {
        drive.VibeToRadio(driver, true);
        nodded = drive.HasFlag(CTaskSimpleDriveCar::kNodding);
    }
    EXPECT_TRUE(nodded);
    delete driver;
    delete car;
}

// The route task and its current child each keep their own vehicle pointer, and deleting the car
// must clear both. The route then continues through its points, 10, 20, 30, with children that
// have no vehicle.
TEST_F(DriveTasksTest, AWaypointRouteWhoseVehicleIsDeletedDrivesOnWithoutIt)
{
    PartsVehicle* car = MakeVehicle();
    CWaypointList route;
    route.Add(CVec3(10.0f, 0.0f, 0.0f));
    route.Add(CVec3(20.0f, 0.0f, 0.0f));
    route.Add(CVec3(30.0f, 0.0f, 0.0f));
    CPedEntity* ped = Ped();
    {
        CTaskComplexDriveWaypoints drive(car, route, 0, -1, 2, 15.0f, 3.0f);
        drive.SetChild(drive.MakeFirstChild(ped));
        ASSERT_NE(drive.child, nullptr);
        auto* step = static_cast<CTaskComplexDriveToPosition*>(drive.child);
        EXPECT_EQ(step->GetTypeId(), 710);
        EXPECT_EQ(step->vehicle, car);
        EXPECT_EQ(step->targetPoint.x, 10.0f);
        delete car;
        EXPECT_EQ(drive.vehicle, nullptr);
        EXPECT_EQ(step->vehicle, nullptr);
        drive.SetChild(drive.MakeNextChild(ped));
        ASSERT_NE(drive.child, nullptr);
        // Read again because SetChild has replaced the child, and the old pointer must not be used
        // any more.
        step = static_cast<CTaskComplexDriveToPosition*>(drive.child);
        EXPECT_EQ(step->vehicle, nullptr);
        EXPECT_EQ(step->targetPoint.x, 20.0f);
        drive.SetChild(drive.MakeNextChild(ped));
        ASSERT_NE(drive.child, nullptr);
        EXPECT_EQ(drive.MakeNextChild(ped), nullptr);   // after the last point
        drive.SetChild(nullptr);
    }
    delete ped;
}

// Each task is written, rebuilt from the record and written again. A field lost or changed in
// loading would show up as different bytes in the second record, and the fixed sizes catch a
// changed layout that reads and writes consistently.
TEST_F(DriveTasksTest, SaveRecordsReloadThroughTheFactoryAndWriteTheSameBytesAgain)
{
    PartsVehicle* car = MakeVehicle();
    CPedEntity* target = Ped();
    CWaypointList route;
    route.Add(CVec3(1.0f, 2.0f, 3.0f));
    route.Add(CVec3(4.0f, 5.0f, 6.0f));
    struct Case {
        std::unique_ptr<CTask> task;
        // The expected record length. The two rows for CTaskComplexDriveToEntity differ by 4
        // bytes, because a target adds to the record only when there is one.
        size_t bytes;
    };
    Case cases[] = {
        {std::make_unique<CTaskSimpleDriveCar>(car, nullptr, false), 8},
        {std::make_unique<CTaskSimpleCarDriveManoeuvre>(car, 7, 1500), 16},
        {std::make_unique<CTaskComplexDrive>(car, 410, 3, 17.5f), 20},
        {std::make_unique<CTaskComplexDrive711>(car, 2, 10.5f), 16},
        {std::make_unique<CTaskComplexDriveToEntity>(car, target, 15, 0, 10.0f), 20},
        {std::make_unique<CTaskComplexDriveToEntity>(car, nullptr, 4, 0, 10.0f), 16},
        {std::make_unique<CTaskComplexDriveToPosition>(car, CVec3(9.0f, 8.0f, 7.0f), 3, 411, 5, 22.0f, 4.5f), 40},
        {std::make_unique<CTaskComplexDriveWaypoints>(car, route, 1, -1, 2, 12.0f, 3.5f), 128},
        {std::make_unique<CTaskComplexStealNearbyCar>(), 4},
        {std::make_unique<CTaskComplexEnterCarAsPassengerTimed>(car, 0, 20000, false), 8},
        {std::make_unique<CTaskComplexEnterCarAsDriverTimed>(car, 20000), 8},
        {std::make_unique<CTaskComplexEnterBoatAsDriver>(car), 8},
        {std::make_unique<CTaskComplexJoinCarAsPassenger>(car, target, true, 6), 17},
        {std::make_unique<CTaskComplexCar702>(car), 8},
        {std::make_unique<CTaskComplexShuffleSeats>(car), 8},
    };
    for (Case& c : cases) {
        testkit::savestream::StartWriting();
        c.task->WriteSave();
        // Kept as a copy, since the stream is started anew before the second record is written.
        const std::vector<uint8_t> written = testkit::savestream::Bytes();
        EXPECT_EQ(written.size(), c.bytes) << c.task->GetTypeId();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back{CTaskFactory::CreateFromSave()};
        ASSERT_NE(back, nullptr) << c.task->GetTypeId();
        EXPECT_EQ(back->GetTypeId(), c.task->GetTypeId());
        testkit::savestream::StartWriting();
        back->WriteSave();
        EXPECT_EQ(testkit::savestream::Bytes(), written) << c.task->GetTypeId();
    }

    // A route record holds 1 to 8 points; any other count is refused.
    for (int32_t count : {0, 9, -1}) {
        testkit::savestream::StartWriting();
        // Index 7 is the route task, so rows added above it in the table must move this number
        // too.
        cases[7].task->WriteSave();
        std::vector<uint8_t> bytes = testkit::savestream::Bytes();
        // Overwrites the four bytes at offset 8, where the record keeps its point count. 0 and 9
        // lie just outside the permitted range, and -1 checks that a negative count is refused as
        // well.
        std::memcpy(bytes.data() + 8, &count, 4);
        testkit::savestream::StartReading(bytes);
        std::unique_ptr<CTask> back{CTaskFactory::CreateFromSave()};
        EXPECT_EQ(back, nullptr) << count;
    }
    testkit::savestream::StartWriting();
    // The table would otherwise keep the tasks until the end of the test, so they are deleted here
    // while the car and the target still exist.
    for (Case& c : cases)
        c.task.reset();
    delete target;
    delete car;
}

} // namespace
