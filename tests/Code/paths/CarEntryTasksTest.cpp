/*
 * Drives the car entry state machine by hand, with no frame loop behind it. Start installs the
 * first step, Arrive fills in the walk's result as if the ped had reached a door, and Next swaps
 * the current step for whatever the entry picks from the state of ped and car. In between, the
 * tests read the bookkeeping that entries share through the car: doorsEntering, pedsAtDoors and
 * the cruise speed. Arrive has to precede the Next that claims a door, and a started entry gives
 * up its child before its car is deleted. Save records and the entry camera are tested without
 * running steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SerialStream.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/CarEntity.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/SaveStream.h"

namespace {

class CarEntryTasksTest : public CarDoorFixture {
protected:
    void SetUp() override
    {
        CarDoorFixture::SetUp();
        // The flag is static, so a jacking in one test would otherwise leave it set for the next
        // one.
        CTaskComplexCarEntry::jackHelpShown = false;
    }
    // The caller owns the returned car and deletes it at the end of the test.
    CCarEntity* Car()
    {
        auto* car = new CCarEntity(kCarModel, 1, 1);
        car->handling = &m_handling;
        car->EnsureMatrix();
        GiveDoorFrames(car);
        for (CVehicleDoor& d : car->doors)
            d.openAngle = 1.0f;
        // A non-zero speed lets the tests tell a car held still by an entry (0) from one that has
        // its speed back (10).
        car->driveState.cruiseSpeed = 10;
        return car;
    }
    // Gives -1 when there is no child, so an ended task can be compared like any other step.
    static int32_t Type(const CTaskComplex& t) { return t.child ? t.child->GetTypeId() : -1; }
    // Finishes the current step and moves the machine on; false when the entry ended.
    static bool Next(CTaskComplexCarEntry& t, CPedEntity* ped)
    {
        // The argument is evaluated first, so MakeNextChild still sees the old child and can read
        // its results, such as the door the walk arrived at, before SetChild replaces it.
        t.SetChild(t.MakeNextChild(ped));
        return t.child != nullptr;
    }
    // The walk reports its arrival at the door.
    static void Arrive(CTaskComplexCarEntry& t, CVehicleEntity* v, int32_t door)
    {
        // The cast below holds only for the walk step, so the type is asserted first. ASSERT_EQ
        // needs a function that returns void, as this helper does.
        ASSERT_EQ(Type(t), 800);
        auto* walk = static_cast<CTaskComplexGoToCarDoor*>(t.child);
        walk->arrived = true;
        walk->door = door;
        walk->doorPoint = CCarDoorAccess::DoorPosition(v, door);
    }
    static void Start(CTaskComplexCarEntry& t, CPedEntity* ped) { t.SetChild(t.MakeFirstChild(ped)); }
    // A driver entry by the ped from beside the left front door, started and arrived at that door.
    static std::unique_ptr<CTaskComplexCarEntry701> EntryAtLeftFront(CCarEntity* car, CPedEntity* ped)
    {
        // Negative x is the car's left side. The entry comes back with its walk still installed
        // and marked as arrived, so the caller's first Next makes the step at the door.
        ped->SetPosition(CVec3(-3.0f, 0.6f, 0.0f));
        auto entry = std::make_unique<CTaskComplexCarEntry701>(car);
        Start(*entry, ped);
        Arrive(*entry, car, DOOR_LEFT_FRONT);
        return entry;
    }
};

TEST_F(CarEntryTasksTest, DriverEntryWalksAlignsOpensGetsInClosesAndSits)
{
    // The driver's model names two radio stations (each stored plus 1).
    constexpr int32_t kDriverModel = 121;
    CPedModelDef driverModel;
    driverModel.radio1 = 3;
    driverModel.radio2 = 7;
    // The store keeps a raw pointer to this local, which is why the slot is cleared before the
    // test returns.
    CModelDefStore::ms_models[kDriverModel] = &driverModel;
    CCarEntity* car = Car();
    car->radioStation = 0;
    CPedEntity* ped = Ped();
    ped->SetModelIndexOnly(kDriverModel);
    auto entry = EntryAtLeftFront(car, ped);
    ASSERT_TRUE(Next(*entry, ped));
    EXPECT_EQ(Type(*entry), 801);
    EXPECT_EQ(entry->door, DOOR_LEFT_FRONT);
    // With the align step the entry has claimed its door: one door bit, one ped counted, the car
    // stopped with its old speed kept in the entry, and the ped's collision off.
    EXPECT_EQ(car->doorsEntering, CCarDoorAccess::DoorInUseBit(car, DOOR_LEFT_FRONT, true));
    EXPECT_EQ(car->pedsAtDoors, 1);
    EXPECT_EQ(car->driveState.cruiseSpeed, 0);
    EXPECT_EQ(entry->savedCruiseSpeed, 10.0f);
    EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));
    ASSERT_NE(entry->placement, nullptr);
    EXPECT_EQ(entry->GetVehicleInTransit(), car);

    // The steps after aligning (801), in order: open (802), get in (807), close (805) and take the
    // seat (812). Next makes a step without performing it, so anything a step would do to the car
    // is set up by hand.
    const int32_t path[] = {802, 807, 805, 812};
    for (int32_t expected : path) {
        if (expected == 805)
            car->doors[2].Open(1.0f);   // the open anim left the door open
        ASSERT_TRUE(Next(*entry, ped));
        EXPECT_EQ(Type(*entry), expected);
    }
    // Performing the seat step is what makes the ped the driver. The radio still reads 0 here,
    // because it is tuned in the Next call that finds nothing left to do.
    static_cast<CTaskSimple*>(entry->child)->Perform(ped);
    EXPECT_EQ(car->driver, ped);
    EXPECT_EQ(car->radioStation, 0);
    EXPECT_FALSE(Next(*entry, ped));   // seated: the entry is over
    // The new driver tunes the radio to one of its model's stations as the entry ends.
    EXPECT_TRUE(car->radioStation == 3 || car->radioStation == 7) << int(car->radioStation);
    entry.reset();
    EXPECT_EQ(car->doorsEntering, 0);
    EXPECT_EQ(car->pedsAtDoors, 0);
    delete ped;   // its drive step owns the placement it took over
    delete car;
    CModelDefStore::ms_models[kDriverModel] = nullptr;
}

// The door placement starts the ped where he stood and has blended that start away 600 ms after the entry reached
// the door, whatever the clock read then.
TEST_F(CarEntryTasksTest, TheDoorPlacementBlendsFromWhereThePedStoodFor600Ms)
{
    // The clock is global, so its value is saved here and put back at the end.
    const uint32_t savedNow = CFrameClock::gameTimeMs;
    CFrameClock::gameTimeMs = 40000;
    CCarEntity* car = Car();
    CPedEntity* ped = Ped();
    auto entry = EntryAtLeftFront(car, ped);
    ASSERT_TRUE(Next(*entry, ped));
    ASSERT_NE(entry->placement, nullptr);
    // The end time is absolute: 40000 at the door plus 600 gives 40600. Starting from a large
    // clock value shows that it is not counted from zero.
    EXPECT_EQ(entry->placement->blendEndTime, 40600u);
    // The expected start offset runs from the ped to the door point, door minus ped; the opposite
    // sign would fail here.
    const CVec3 offset = CCarDoorAccess::DoorPosition(car, DOOR_LEFT_FRONT) - ped->GetPosition();
    EXPECT_NEAR(entry->placement->startOffset.x, offset.x, 1e-5f);
    EXPECT_NEAR(entry->placement->startOffset.y, offset.y, 1e-5f);
    entry.reset();
    delete car;
    CFrameClock::gameTimeMs = savedNow;
}

TEST_F(CarEntryTasksTest, AnAbortAtAnyStepPutsTheCarAndThePedBackAtRest)
{
    // One fresh car and ped per step. At 800 the ped is still walking and holds no door; at 812 he
    // is already in the seat, so the abort also has to take him out again.
    const int32_t stops[] = {800, 801, 802, 807, 805, 812};
    for (int32_t stop : stops) {
        CCarEntity* car = Car();
        CPedEntity* ped = Ped();
        ped->SetPosition(CVec3(-3.0f, 0.6f, 0.0f));
        auto entry = std::make_unique<CTaskComplexCarEntry701>(car);
        Start(*entry, ped);
        if (stop != 800) {
            Arrive(*entry, car, DOOR_LEFT_FRONT);
            while (Type(*entry) != stop) {
                // The door must be open before the entry leaves 807, so that it picks the close
                // step. Stops 805 and 812 therefore abort with a door that was opened, and the
                // check below wants it shut.
                if (Type(*entry) == 807)
                    car->doors[2].Open(1.0f);
                ASSERT_TRUE(Next(*entry, ped)) << stop;
            }
        }
        if (stop == 812)
            static_cast<CTaskSimple*>(entry->child)->Perform(ped);   // seated when the abort comes
        EXPECT_TRUE(entry->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr)) << stop;
        entry.reset();
        EXPECT_EQ(car->pedsAtDoors, 0) << stop;
        EXPECT_EQ(car->doorsEntering, 0) << stop;
        EXPECT_EQ(car->driver, nullptr) << stop;
        EXPECT_FALSE(ped->IsInVehicle()) << stop;
        EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION)) << stop;
        // The car starts at 10, so this holds both for an abort that had stopped the car and for
        // the one at 800.
        EXPECT_EQ(car->driveState.cruiseSpeed, 10) << stop;
        EXPECT_TRUE(car->IsDoorShutById(DOOR_LEFT_FRONT)) << stop;
        delete car;
    }
}

TEST_F(CarEntryTasksTest, DriverThroughThePassengerDoorHoldsBothFrontDoorsAndASecondPedWaits)
{
    CCarEntity* car = Car();
    CPedEntity* first = Ped();
    first->SetPosition(CVec3(3.0f, 0.6f, 0.0f));
    auto driver = std::make_unique<CTaskComplexCarEntry701>(car);
    Start(*driver, first);
    Arrive(*driver, car, DOOR_RIGHT_FRONT);
    ASSERT_TRUE(Next(*driver, first));
    // A driver who comes in on the right has to slide across to the wheel, so his entry also
    // reserves the left door he is not using.
    EXPECT_EQ(driver->shuffleDoor, DOOR_LEFT_FRONT);
    const uint8_t both = static_cast<uint8_t>(CCarDoorAccess::DoorInUseBit(car, DOOR_RIGHT_FRONT, true) |
                                              CCarDoorAccess::DoorInUseBit(car, DOOR_LEFT_FRONT, true));
    EXPECT_EQ(car->doorsEntering, both);
    // The counter counts peds, not doors: two door bits are set, but one ped is at the car.
    EXPECT_EQ(car->pedsAtDoors, 1);

    CPedEntity* second = Ped();
    second->SetPosition(CVec3(-3.0f, 0.6f, 0.0f));
    auto passenger = std::make_unique<CTaskComplexCarEntry700>(car, DOOR_LEFT_FRONT, false);
    Start(*passenger, second);
    Arrive(*passenger, car, DOOR_LEFT_FRONT);
    ASSERT_TRUE(Next(*passenger, second));
    // The left door is free in itself but reserved by the first entry, so the second ped gets the
    // wait step 810. Its Perform returns false for as long as the reservation stands.
    ASSERT_EQ(Type(*passenger), 810);
    EXPECT_EQ(second->requestedMoveState, 1);
    EXPECT_FALSE(static_cast<CTaskSimple*>(passenger->child)->Perform(second));

    driver.reset();   // the first entry ends: its doors are free again
    EXPECT_TRUE(static_cast<CTaskSimple*>(passenger->child)->Perform(second));
    ASSERT_TRUE(Next(*passenger, second));
    EXPECT_EQ(Type(*passenger), 801);
    // The first entry gave back both bits when it was destroyed, so what is left is the
    // passenger's own claim, without the right door.
    EXPECT_EQ(car->doorsEntering, CCarDoorAccess::DoorInUseBit(car, DOOR_LEFT_FRONT, true));
    passenger.reset();
    delete car;
}

TEST_F(CarEntryTasksTest, AMovingCarKnocksDownANonPlayerButOnlyEndsThePlayersEntry)
{
    for (bool player : {false, true}) {
        CCarEntity* car = Car();
        CPedEntity* ped = player ? Player() : Ped();
        auto entry = EntryAtLeftFront(car, ped);
        ASSERT_TRUE(Next(*entry, ped));
        ASSERT_EQ(Type(*entry), 801);
        // The same speed of 0.15 gives two results: it knocks the non-player down (208), while the
        // player goes on to the open step.
        car->moveSpeed = CVec3(0.15f, 0.0f, 0.0f);
        const bool more = Next(*entry, ped);
        // The knocked-down ped has his collision back at once; the player is still in his entry
        // and keeps it off.
        EXPECT_EQ(ped->HasFlag(ENTITY_FLAG_USES_COLLISION), !player);
        if (player) {
            ASSERT_TRUE(more);   // 0.15 is below the player's limit of 0.2
            EXPECT_EQ(Type(*entry), 802);
            car->moveSpeed = CVec3(0.0f, 0.25f, 0.0f);
            EXPECT_FALSE(Next(*entry, ped));   // over it the entry ends, nobody is knocked down
        } else {
            ASSERT_TRUE(more);
            EXPECT_EQ(Type(*entry), 208);
            EXPECT_EQ(car->pedsAtDoors, 0);   // the knock-down lets go of the door at once
            EXPECT_EQ(car->doorsEntering, 0);
        }
        entry.reset();
        delete car;
    }
}

} // namespace

namespace {

TEST_F(CarEntryTasksTest, ALockedCarPlaysTheHandleAndEndsWithItsSpeedBack)
{
    CCarEntity* car = Car();
    car->doorLock = DOOR_LOCK_LOCKED;
    CPedEntity* ped = Ped();
    auto entry = EntryAtLeftFront(car, ped);
    ASSERT_TRUE(Next(*entry, ped));
    ASSERT_TRUE(Next(*entry, ped));
    // The lock is noticed when the open step would be due: 803 takes the place of 802. The speed
    // returns when the following step 203 is made, one step before the entry ends.
    EXPECT_EQ(Type(*entry), 803);
    EXPECT_EQ(car->driveState.cruiseSpeed, 0);
    ASSERT_TRUE(Next(*entry, ped));
    EXPECT_EQ(Type(*entry), 203);
    EXPECT_EQ(car->driveState.cruiseSpeed, 10);
    EXPECT_FALSE(Next(*entry, ped));
    entry.reset();
    EXPECT_EQ(car->pedsAtDoors, 0);
    delete car;
}

TEST_F(CarEntryTasksTest, FirstStepByWhereThePedIs)
{
    CCarEntity* car = Car();
    CCarEntity* other = Car();
    CPedEntity* ped = Ped();
    // The seat step is run on its own here, a short way to put a ped at the wheel without a whole
    // entry.
    CTaskSimplePlaceInCar seat(car, nullptr);
    seat.Perform(ped);
    CTaskComplexCarEntry701 same(car);
    Start(same, ped);
    EXPECT_EQ(Type(same), 719);   // already in it
    CTaskComplexCarEntry701 another(other);
    Start(another, ped);
    EXPECT_EQ(Type(another), 704);   // gets out of the other one first

    car->SetStatus(VEHICLE_STATUS_WRECKED);
    CTaskComplexCarEntry701 wrecked(car);
    Start(wrecked, Ped());
    EXPECT_EQ(wrecked.child, nullptr);
    CCarEntity* noSeats = Car();
    // No passenger room turns the passenger entry away at once, but a driver entry still starts,
    // since the wheel is not counted among the passenger seats.
    noSeats->maxPassengers = 0;
    CTaskComplexCarEntry700 noRoom(noSeats, 0, false);
    Start(noRoom, Ped());
    EXPECT_EQ(noRoom.child, nullptr);
    CTaskComplexCarEntry701 driverAnyway(noSeats);
    Start(driverAnyway, Ped());
    EXPECT_EQ(Type(driverAnyway), 800);
    // These tasks live on the stack and outlast the cars deleted below, so their steps are dropped
    // first. The two refused entries have no step to drop.
    same.SetChild(nullptr);
    another.SetChild(nullptr);
    driverAnyway.SetChild(nullptr);
    delete noSeats;
    delete other;
    delete car;
}

TEST_F(CarEntryTasksTest, AStrangerAtTheWheelIsPulledOutAndThePlayerSeesTheHelpOnce)
{
    CCarEntity* car = Car();
    CPedEntity* stranger = Ped(7);
    CTaskSimplePlaceInCar seat(car, nullptr);
    seat.Perform(stranger);
    car->doors[2].Open(1.0f);   // the door stands open: no open step
    // Nobody performs the order to get out, so the stranger is still at the wheel in the second
    // round, where the help flag is already set when the entry starts.
    for (int32_t round = 0; round < 2; ++round) {
        CPedEntity* player = Player();
        auto entry = EntryAtLeftFront(car, player);
        ASSERT_TRUE(Next(*entry, player));
        ASSERT_EQ(Type(*entry), 801);
        ASSERT_TRUE(Next(*entry, player));
        EXPECT_EQ(Type(*entry), 820);
        EXPECT_EQ(entry->occupant, stranger);
        EXPECT_TRUE(CTaskComplexCarEntry::jackHelpShown);
        if (round == 0) {
            // A temporary order is built just to get the type id to search for. The order must sit
            // in the stranger's own queue and carry task 824.
            const auto* order = static_cast<const CEventScriptOrder*>(stranger->mind->eventQueue.FindByType(
                CEventScriptOrder(3, nullptr, 0).TypeId()));
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->task->GetTypeId(), 824);
            EXPECT_EQ(order->orderMode, 3);
            EXPECT_EQ(order->overrides, 0);
        }
        entry.reset();
    }
    delete car;
}

TEST_F(CarEntryTasksTest, AJackedDriverInASquadIsOrderedOutThroughItsSquad)
{
    CCarEntity* car = Car();
    CPedEntity* stranger = Ped(7);
    CTaskSimplePlaceInCar seat(car, nullptr);
    seat.Perform(stranger);
    car->doors[2].Open(1.0f);
    const int32_t index = CPedSquad::Allocate();
    ASSERT_GE(index, 0);
    CPedSquad& squad = CPedSquad::squadTable[index];
    squad.AppointLeader(stranger);
    squad.orders.Update();   // the order tables take the members
    CPedEntity* player = Player();
    auto entry = EntryAtLeftFront(car, player);
    ASSERT_TRUE(Next(*entry, player));
    ASSERT_TRUE(Next(*entry, player));
    ASSERT_EQ(Type(*entry), 820);
    const CTask* order = squad.orders.ScriptTaskFor(stranger);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetTypeId(), 824);
    // A squad member gets the same task 824 through the squad's order table, so his own queue must
    // stay without an event of type 32; otherwise he would be ordered out twice.
    EXPECT_EQ(stranger->mind->eventQueue.FindByType(32), nullptr);
    entry.reset();
    delete car;
}

TEST_F(CarEntryTasksTest, SaveRecordsOfEachTypeReloadThroughTheFactory)
{
    CCarEntity* car = Car();
    CPedEntity* target = Ped();
    struct Case {
        std::unique_ptr<CTask> task;
        size_t bytes;
    };
    // The sizes follow the constructor arguments: 8 bytes with just a car, 12 when 728 adds a
    // door, and 13 when 700 takes a door and a bool.
    Case cases[] = {
        {std::make_unique<CTaskComplexCarEntry701>(car), 8},
        {std::make_unique<CTaskComplexCarEntry700>(car, DOOR_RIGHT_REAR, true), 13},
        {std::make_unique<CTaskComplexCarEntry703>(target, 1500), 12},
        {std::make_unique<CTaskComplexCarEntry722>(car), 8},
        {std::make_unique<CTaskComplexCarEntry728>(car, DOOR_RIGHT_FRONT), 12},
    };
    for (Case& c : cases) {
        testkit::savestream::StartWriting();
        c.task->WriteSave();
        EXPECT_EQ(testkit::savestream::Bytes().size(), c.bytes) << c.task->GetTypeId();
        int32_t head[2];
        // Copied out with memcpy because the byte buffer need not be aligned for int32_t. The
        // first word is the type id by which the factory picks the class.
        std::memcpy(head, testkit::savestream::Bytes().data(), sizeof head);
        EXPECT_EQ(head[0], c.task->GetTypeId());
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back{CTaskFactory::CreateFromSave()};
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetTypeId(), c.task->GetTypeId());
        const auto* a = static_cast<const CTaskComplexCarEntry*>(c.task.get());
        const auto* b = static_cast<const CTaskComplexCarEntry*>(back.get());
        // Pointers are compared, so the saved reference must lead back to the same live object.
        // The car and the target ped therefore have to exist until the loop is done.
        EXPECT_EQ(b->vehicle, a->vehicle);
        EXPECT_EQ(b->modeFlags, a->modeFlags);
        EXPECT_EQ(b->doorPreference, a->doorPreference);
        EXPECT_EQ(b->jackTime, a->jackTime);
        EXPECT_EQ(b->targetPed, a->targetPed);
    }
    // 722 takes no door argument, yet it holds the left front door as its preference, and the loop
    // has shown that the reloaded task does too.
    EXPECT_EQ(static_cast<CTaskComplexCarEntry*>(cases[3].task.get())->doorPreference, DOOR_LEFT_FRONT);
    // The array lives until the end of the test, so the tasks are destroyed here, while their car
    // still exists.
    for (Case& c : cases)
        c.task.reset();
    delete car;
}

} // namespace

namespace {

TEST_F(CarEntryTasksTest, EntryCameraTurnsTowardsTheSideThePlayerStandsOn)
{
    CCarEntity* car = Car();
    CPedEntity* player = Player();
    CTaskComplexCarEntry701 entry(car);
    // In the first row the gap to the wanted heading is far beyond 0.1, so it is cut to -0.1 and
    // scaled to -0.01. In the last row the gap is about 0.0078, under the limit, which gives
    // 0.00078.
    const struct {
        float x;        // the player's offset along the car's right axis
        float heading;  // the camera's current heading
        float turn;     // expected heading change
    } cases[] = {
        {-3.0f, 0.0f, -0.01f},   // left side: towards -90 degrees, clamped to 0.1 and scaled by 0.1
        {3.0f, 0.0f, -0.01f},    // right side, mode 0 keeps the same wanted side of the car
        {-3.0f, -1.2f, 0.00078f}, // nearly there: the small remainder, scaled
    };
    for (const auto& c : cases) {
        player->SetPosition(CVec3(c.x, 0.0f, 0.0f));
        // Both outputs start at zero, so a value the call leaves alone reads as 0.
        float pitch = 0.0f, turn = 0.0f;
        CTaskComplexCarEntry::AssistEntryCamera(&entry, player, 5.0f, c.heading, 0.0f, &pitch, &turn);
        EXPECT_NEAR(turn, c.turn, 1e-4f) << c.x << " " << c.heading;
        EXPECT_FLOAT_EQ(pitch, -0.01f);
    }
    // Looking down steeply leaves the pitch alone; helicopters are not assisted.
    float pitch = 0.0f, turn = 0.0f;
    CTaskComplexCarEntry::AssistEntryCamera(&entry, player, 5.0f, 0.0f, -0.5f, &pitch, &turn);
    EXPECT_EQ(pitch, 0.0f);
    car->vehicleKind = 3;
    // The call before may have written a turn, so it is zeroed again; a 0 afterwards then means
    // that this call added nothing.
    turn = 0.0f;
    CTaskComplexCarEntry::AssistEntryCamera(&entry, player, 5.0f, 0.0f, 0.0f, &pitch, &turn);
    EXPECT_EQ(turn, 0.0f);
    delete car;
}

} // namespace
