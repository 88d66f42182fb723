/*
 * Drives the steps that seat a ped in a car, take it out, hold it at a door or make a car for it
 * at the roadside, and checks the state they leave on ped and vehicle. The tests call Perform
 * directly, so a return of true means only that the step has ended; whether the ped got a seat or
 * a car is read from the entities afterwards. Seating comes first, because the removal and set-out
 * cases act on peds that an earlier placement put in the car. The event queue, squad table,
 * default decision group and garages are shared between tests, so the tests that fill them also
 * empty them.
 */
#include <gtest/gtest.h>

#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/PedTaskManager.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "tests/Code/paths/TrafficFixture.h"

namespace {

// The global event queue outlives a single test, so it is flushed on both sides: events from
// earlier tests cannot satisfy a FindByType here, and none posted here leak out. The closing flush
// runs before the base teardown, while the fixture is still set up.
class SeatChangeTasksTest : public CarDoorFixture {
protected:
    void SetUp() override
    {
        CarDoorFixture::SetUp();
        CGlobalEventQueue::Flush();
    }
    void TearDown() override
    {
        CGlobalEventQueue::Flush();
        CarDoorFixture::TearDown();
    }
    // Seats the ped in one call and expects the step to finish at once. The task lives on the
    // stack and never enters the ped's task manager.
    static void PlaceAsDriver(CVehicleEntity* v, CPedEntity* ped)
    {
        CTaskSimplePlaceInCar place(v, nullptr);
        EXPECT_TRUE(place.Perform(ped));
    }
    // Returns -1 for an empty default slot, which keeps it apart from type 0, a real task that the
    // player is expected to have after getting out.
    static int32_t DefaultTaskType(const CPedEntity* ped)
    {
        const CTask* t = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault);
        return t ? t->GetTypeId() : -1;
    }
};

TEST_F(SeatChangeTasksTest, DriverPlacementSetsTheStatusByWhoDrivesAndWhatTheCarWas)
{
    // Rows two and three differ only in the ped's creator, and rows one, two and four only in the
    // status before, so a failing row points at the input that decided it. Ped type 0 selects the
    // fixture's player.
    const struct {
        int32_t pedType;
        uint8_t creator;
        uint8_t before;
        uint8_t after;
    } cases[] = {
        {4, PED_CREATOR_RANDOM, VEHICLE_STATUS_PHYSICS, VEHICLE_STATUS_PHYSICS},    // parked car
        {4, PED_CREATOR_RANDOM, VEHICLE_STATUS_TRAFFIC, VEHICLE_STATUS_TRAFFIC},    // traffic keeps its road coupling
        {4, PED_CREATOR_MISSION, VEHICLE_STATUS_TRAFFIC, VEHICLE_STATUS_PHYSICS},   // a mission ped drives under physics
        {4, PED_CREATOR_RANDOM, VEHICLE_STATUS_ABANDONED, VEHICLE_STATUS_PHYSICS},
        {0, PED_CREATOR_RANDOM, VEHICLE_STATUS_TRAFFIC, VEHICLE_STATUS_PLAYER},
    };
    for (const auto& c : cases) {
        PartsVehicle* v = MakeVehicle();
        v->SetStatus(c.before);
        CPedEntity* ped = c.pedType == 0 ? Player() : Ped(c.pedType);
        ped->creatorKind = c.creator;
        PlaceAsDriver(v, ped);
        // The uint8_t fields are cast to int because a stream would print them as characters.
        EXPECT_EQ(v->GetStatus(), c.after) << int(c.before) << " " << int(c.creator) << " " << c.pedType;
        EXPECT_EQ(v->driver, ped);
        EXPECT_EQ(ped->vehicle, v);
        EXPECT_TRUE(ped->IsInVehicle());
        EXPECT_EQ(ped->pedState, PED_DRIVING);
        EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));
        EXPECT_EQ(DefaultTaskType(ped), 709);
    }
}

TEST_F(SeatChangeTasksTest, DriverPlacementEvictsTheDriverReleasesTheDoorAndLimitsAHeldHorn)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* old = Ped();
    PlaceAsDriver(v, old);
    // The horn timer starts at 65535 and must come down to 15000. The door bits start at 5, and
    // releasing bit 4 leaves 1; the ped count goes from 2 to 1. The leftovers show that the step
    // gives back only its own share and does not zero the fields.
    v->hornTimer = 0xFFFF;
    v->doorsEntering = 4 | 1;
    v->pedsAtDoors = 2;
    // With the engine locked off, seating a new driver must not start it, which the engineOn check
    // below confirms.
    v->SetVehicleFlag(VehicleFlag::engineLockedOff, true);

    CPedEntity* ped = Ped();
    CTaskSimplePlaceInCar place(v, nullptr);
    place.releaseDoorBits = 4;
    place.releasePedCount = 1;
    place.Perform(ped);
    EXPECT_EQ(v->driver, ped);
    EXPECT_FALSE(old->IsInVehicle());
    EXPECT_EQ(old->pedState, PED_IDLE);
    EXPECT_EQ(v->hornTimer, 15000);
    EXPECT_EQ(v->doorsEntering, 1);
    EXPECT_EQ(v->pedsAtDoors, 1);
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::engineOn));

    // A driver who is himself getting out keeps his seat until his own step lets go.
    CPedEntity* next = Ped();
    // The exit task in primary slot 3 is what marks this ped as already getting out; without it
    // the placement below would evict him as it did the first driver.
    ped->mind->taskManager.AssignPrimary(new CTaskComplexGetOutOfCar(v, DOOR_LEFT_FRONT, 0), 3);
    PlaceAsDriver(v, next);
    EXPECT_TRUE(ped->IsInVehicle());
}

TEST_F(SeatChangeTasksTest, ALeaderTakingTheWheelOffersTheBoardingEventOnlyWhenNoSquadEventWaits)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    const float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The response goes into the store's shared default group, so the group is reset at the end of
    // the test.
    store.defaultGroup.rows[store.RowOf(54)].AddResponse(1502, weights, 1, 1);
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting);
        testkit::ResetPedSquads();
        PartsVehicle* car = MakeVehicle();
        CPedEntity* leader = Ped(7);
        CPedEntity* follower = Ped(7);
        const int32_t index = CPedSquad::Allocate();
        ASSERT_GE(index, 0);
        CPedSquad& squad = CPedSquad::squadTable[index];
        squad.AppointLeader(leader);
        squad.Enlist(follower);
        // A waiting event that any offer would outrank.
        CEventForGroup* before = waiting ? new CEventForGroup(leader, nullptr) : nullptr;
        squad.orders.pendingEvent = before;
        PlaceAsDriver(car, leader);
        const CEventForGroup* after = squad.orders.pendingEvent;
        if (waiting) {
            EXPECT_EQ(after, before) << "the waiting event stays";
        } else {
            // Both pointers are asserted before use, since the boarding event of type 54 is not
            // stored directly but wrapped inside a group event.
            ASSERT_NE(after, nullptr);
            ASSERT_NE(after->wrapped, nullptr);
            EXPECT_EQ(after->wrapped->TypeId(), 54);
        }
        // In either pass the test frees whatever event the squad holds, and clears the pointer so
        // that the later squad reset does not find a deleted event.
        delete squad.orders.pendingEvent;
        squad.orders.pendingEvent = nullptr;
        // The leader leaves the seat before the car is deleted, so no ped is still seated in it.
        CTaskSimpleRemoveFromCar out(car, DOOR_LEFT_FRONT, 0);
        out.Perform(leader);
        delete car;
    }
    store.defaultGroup.Reset();
    testkit::ResetPedSquads();
}

TEST_F(SeatChangeTasksTest, OnlyThePlayerInAPoliceCarPostsTheEntryEvent)
{
    for (bool player : {false, true}) {
        CGlobalEventQueue::Flush();
        PartsVehicle* v = MakeVehicle();
        v->SetModelIndexOnly(596);
        PlaceAsDriver(v, player ? Player() : Ped());
        EXPECT_EQ(CGlobalEventQueue::Instance()->FindByType(16) != nullptr, player);
    }
    // The last pass of the loop leaves a type 16 event queued; without this flush the check on the
    // ordinary car would find that one and fail.
    CGlobalEventQueue::Flush();
    PlaceAsDriver(MakeVehicle(), Player());
    EXPECT_EQ(CGlobalEventQueue::Instance()->FindByType(16), nullptr);
}

TEST_F(SeatChangeTasksTest, PassengerPlacementTakesTheSeatBehindTheDoorOrStaysOutside)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    CTaskSimplePlaceInCarAsPassenger place(v, DOOR_RIGHT_REAR, nullptr);
    place.Perform(ped);
    const int32_t seat = CCarDoorAccess::SeatOfDoor(v, DOOR_RIGHT_REAR);
    // A negative seat would index before the passenger array, so the test stops here in that case.
    ASSERT_GE(seat, 0);
    EXPECT_EQ(v->passengers[seat], ped);
    EXPECT_TRUE(ped->IsInVehicle());
    EXPECT_EQ(DefaultTaskType(ped), 709);

    // The seat's occupant is getting out, so it is not evicted and the seat is refused: the newcomer stays outside
    // with no vehicle rather than flagged in a vehicle without a seat.
    ped->mind->taskManager.AssignPrimary(new CTaskComplexGetOutOfCar(v, DOOR_RIGHT_REAR, 0), 3);
    CPedEntity* late = Ped();
    // The door bit and ped count are set by hand as if the newcomer were already at the door. A
    // refused placement must still give them back, 2 to 0 and 1 to 0, or the door would stay
    // reserved.
    v->doorsEntering = 2;
    v->pedsAtDoors = 1;
    CTaskSimplePlaceInCarAsPassenger refused(v, DOOR_RIGHT_REAR, nullptr);
    refused.releaseDoorBits = 2;
    refused.releasePedCount = 1;
    EXPECT_TRUE(refused.Perform(late));
    EXPECT_FALSE(late->IsInVehicle());
    EXPECT_EQ(late->vehicle, nullptr);
    EXPECT_EQ(v->passengers[seat], ped);
    EXPECT_EQ(v->doorsEntering, 0);
    EXPECT_EQ(v->pedsAtDoors, 0);

    // Anyone else in the seat is taken out on the spot.
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    CTaskSimplePlaceInCarAsPassenger evicting(v, DOOR_RIGHT_REAR, nullptr);
    evicting.Perform(late);
    EXPECT_EQ(v->passengers[seat], late);
    EXPECT_FALSE(ped->IsInVehicle());
}

TEST_F(SeatChangeTasksTest, RemovingACopFromAPoliceCarStopsItsPoliceCountAndOpensThePoliceLock)
{
    PartsVehicle* v = MakeVehicle();
    v->SetModelIndexOnly(596);
    CPedEntity* cop = Ped(6);
    PlaceAsDriver(v, cop);
    v->SetCountedAsPolice(true);
    // The count must be exactly 1 here, so that the 0 expected later proves the removal took this
    // car off it.
    ASSERT_EQ(CTrafficControl::randomCopCount, 1);
    v->doorLock = DOOR_LOCK_POLICE;
    v->doorsLeaving = 4;
    v->pedsAtDoors = 1;
    CTaskSimpleRemoveFromCar remove(v, DOOR_LEFT_FRONT, 1);
    remove.stayInPlace = 1;
    remove.releaseDoorBits = 4;
    remove.releasePedCount = 1;
    EXPECT_TRUE(remove.Perform(cop));
    EXPECT_EQ(v->driver, nullptr);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(v->doorLock, DOOR_LOCK_UNLOCKED);
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::countedAsPolice));
    EXPECT_EQ(CTrafficControl::randomCopCount, 0);
    EXPECT_EQ(v->doorsLeaving, 0);
    EXPECT_EQ(v->pedsAtDoors, 0);
    EXPECT_FALSE(cop->IsInVehicle());
    EXPECT_TRUE(cop->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_EQ(cop->pedState, PED_IDLE);
    EXPECT_NE(DefaultTaskType(cop), 709);   // no longer driving

    // Any other lock stays, and a player gets the player control back.
    PartsVehicle* car = MakeVehicle();
    CPedEntity* player = Player();
    PlaceAsDriver(car, player);
    car->doorLock = DOOR_LOCK_LOCKED;
    CTaskSimpleRemoveFromCar out(car, DOOR_LEFT_FRONT, 0);
    out.stayInPlace = 1;
    out.Perform(player);
    EXPECT_EQ(car->doorLock, DOOR_LOCK_LOCKED);
    EXPECT_EQ(DefaultTaskType(player), 0);
}

// Getting out inside any garage, not only a storage one, clears the car's light override and lights.
TEST_F(SeatChangeTasksTest, LeavingACarInsideAGarageClearsItsLightOverride)
{
    for (const bool inGarage : {false, true}) {
        PartsVehicle* car = MakeVehicle();
        CPedEntity* driver = Ped(4);
        PlaceAsDriver(car, driver);
        // The position is read after seating, so the garage box is centred on the place where the
        // driver will get out.
        const CVec3 p = driver->GetPosition();
        CGarageManager::Init();
        if (inGarage)   // a respray box around the driver
            CGarageManager::AddGarage(5, "spray", 0, p.x - 5.0f, p.y - 5.0f, p.z - 5.0f, p.x + 5.0f, p.y - 5.0f,
                                      p.x - 5.0f, p.y + 5.0f, p.z + 5.0f);
        car->bombState = 0x1b;
        car->SetVehicleFlag(VehicleFlag::lightsOn, true);
        CTaskSimpleRemoveFromCar out(car, DOOR_LEFT_FRONT, 0);
        out.stayInPlace = 1;
        out.Perform(driver);
        // From 0x1b only the bits 0x18 are cleared and the low bits 0x03 survive, so the field
        // must be masked, not zeroed.
        EXPECT_EQ(car->bombState, inGarage ? 0x03 : 0x1b) << inGarage;
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::lightsOn), !inGarage) << inGarage;
        // The garage has to go before the next pass or the next test, or a car there could count
        // as being inside it.
        CGarageManager::Shutdown();
    }
}

TEST_F(SeatChangeTasksTest, SetOutWaitsForTheDoorAcrossWhileSomeoneIsAhead)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* passenger = Ped();
    CTaskSimplePlaceInCarAsPassenger in(v, DOOR_RIGHT_FRONT, nullptr);
    in.Perform(passenger);
    CPedEntity* driver = Ped();
    PlaceAsDriver(v, driver);

    CTaskSimpleCarSetPedOut out(v, DOOR_RIGHT_FRONT);
    v->doorsLeaving = 1;   // door 10 being left: the door across from 8
    EXPECT_FALSE(out.Perform(passenger));
    v->doorsLeaving = 4;   // door 8's own bit does not hold it
    EXPECT_TRUE(out.Perform(passenger));
    v->doorsLeaving = 1;
    // Only the car's pointer is cleared; the driver ped still believes he is seated, and the
    // pointer is put back below. Bit 1 is set again, so this shows that the wait needs both a busy
    // door across and someone ahead.
    v->driver = nullptr;   // no one ahead
    EXPECT_TRUE(out.Perform(passenger));
    // The driver never waits.
    v->driver = driver;
    CTaskSimpleCarSetPedOut driverOut(v, DOOR_LEFT_FRONT);
    // Bit 4 belongs to door 8, across from the driver's own, so this mirrors the case that held
    // the passenger back.
    v->doorsLeaving = 4;
    EXPECT_TRUE(driverOut.Perform(driver));
}

// Creating a car at the roadside needs the road network, the models and the camera of the traffic tests.
class CreateCarAndGetInTest : public TrafficFixture {
protected:
    // The fixture owns the ped through m_peds, so it is deleted even when a failed assertion
    // leaves the test early.
    CPedEntity* MakePed(const CVec3& at)
    {
        CPedEntity* p = new CPedEntity(4);
        p->SetPosition(at);
        m_peds.push_back(p);
        return p;
    }
    void TearDown() override
    {
        for (CPedEntity* p : m_peds)
            delete p;
        m_peds.clear();
        TrafficFixture::TearDown();
    }
    std::vector<CPedEntity*> m_peds;
};

TEST_F(CreateCarAndGetInTest, NeverMakesACarInViewAndGivesUpOnAnUnloadedRoad)
{
    // No road loaded: waits 2000 ms, then gives up without a car.
    {
        CPedEntity* ped = MakePed(CVec3(-50.0f, 20.0f, 0.0f));
        CTaskSimpleCreateCarAndGetIn step(CVec3(-50.0f, 20.0f, 0.0f), kCar);
        EXPECT_FALSE(step.Perform(ped));
        CFrameClock::gameTimeMs += 2000;
        EXPECT_FALSE(step.Perform(ped));
        // Exactly 2000 ms after the first call the step still waits; 2001 ms is the first time
        // past the limit.
        CFrameClock::gameTimeMs += 1;
        EXPECT_TRUE(step.Perform(ped));
        EXPECT_EQ(LiveVehicles(), 0);
    }
    // The road is built only now, because the case above depends on there being none.
    Street();
    // The roadside point in the camera's view: ends at once without a car.
    CGameCamera::SetSphereTestRadius(10000.0f);
    {
        CPedEntity* ped = MakePed(CVec3(-50.0f, 20.0f, 0.0f));
        CTaskSimpleCreateCarAndGetIn step(CVec3(-70.0f, 0.0f, 0.0f), kCar);
        EXPECT_TRUE(step.Perform(ped));
        EXPECT_EQ(LiveVehicles(), 0);
        EXPECT_FALSE(ped->IsInVehicle());
    }
}

TEST_F(CreateCarAndGetInTest, OutOfViewTheCarIsMadeTrackedAndReleasedOrAFullPoolEndsTheStep)
{
    Street();
    // Moving the camera far away takes the roadside point out of view, without which the step
    // would end before making a car.
    CGameCamera::cameraMatrix.position = CVec3(2000.0f, 2000.0f, 0.0f);
    CPedEntity* ped = MakePed(CVec3(-70.0f, 30.0f, 0.0f));
    CMissionCleanupList::Init();
    {
        CTaskSimpleCreateCarAndGetIn step(CVec3(-70.0f, 0.0f, 0.0f), kCar);
        // The new car is frozen until its surroundings are loaded; the step waits for that.
        EXPECT_FALSE(step.Perform(ped));
        ASSERT_EQ(LiveVehicles(), 1);
        ASSERT_NE(step.createdVehicle, nullptr);
        EXPECT_TRUE(step.createdVehicle->HasFlag(ENTITY_FLAG_AT_REST_HARD));
        // Clears the frozen flag by hand, standing in for the surroundings having loaded, so the
        // second call can go on to seat the ped.
        step.createdVehicle->m_flags &= ~ENTITY_FLAG_AT_REST_HARD;
        EXPECT_TRUE(step.Perform(ped));
        ASSERT_EQ(LiveVehicles(), 1);
        EXPECT_TRUE(ped->IsInVehicle());
        ASSERT_NE(ped->vehicle, nullptr);
        EXPECT_EQ(ped->vehicle->driver, ped);
        EXPECT_EQ(step.createdVehicle, nullptr);   // made ordinary and let go
        EXPECT_EQ(ped->vehicle->creationSource, 1) << "made ordinary";
        EXPECT_EQ(CMissionCleanupList::count, 0) << "and off the mission's cleanup list";
    }
    // The step has let go of its reference, so the car is reached through the ped and kept for the
    // next case.
    CVehicleEntity* made = ped->vehicle;
    CTaskSimpleRemoveFromCar out(made, DOOR_LEFT_FRONT, 1);
    out.stayInPlace = 1;
    out.Perform(ped);

    // A step waiting on its car while the car is deleted: the reference clears, and nothing is released later.
    {
        CTaskSimpleCreateCarAndGetIn step(CVec3(-70.0f, 0.0f, 0.0f), kCar);
        // Registers the address of the step's own member, as if the step had made this car, so
        // that deleting the car nulls the member. The step must outlive that registration.
        step.createdVehicle = static_cast<CVehicleEntity*>(
            made->TrackPointer(reinterpret_cast<CWorldEntity**>(&step.createdVehicle)));
        made->m_flags |= 0x4ull;
        // The step has to be still waiting at this point, or the deletion below would not test a
        // pending reference.
        EXPECT_FALSE(step.Perform(ped));
        CWorldGrid::RemoveEntity(made);
        delete made;
        EXPECT_EQ(step.createdVehicle, nullptr);
        // With its reference gone the step could try for another car; putting the point in view
        // makes it end instead, and the count of 0 shows that none was made.
        CGameCamera::SetSphereTestRadius(1.0e8f);   // a new car would be in view now
        EXPECT_TRUE(step.Perform(ped));
        EXPECT_EQ(LiveVehicles(), 0);
    }
    EXPECT_EQ(CMissionCleanupList::count, 0);
    // Shrinks the view radius again so that the next step ends because of the full pool and not
    // because the point is in view.
    CGameCamera::SetSphereTestRadius(0.001f);

    // A full vehicle pool: nothing to get into, the step ends.
    std::vector<CVehicleEntity*> fill;
    // Ends when the allocation yields null, so it relies on the vehicle class's operator new
    // returning null from a full pool instead of throwing.
    while (CVehicleEntity* v = new CVehicleEntity(1))
        fill.push_back(v);
    CPedEntity* other = MakePed(CVec3(-30.0f, 30.0f, 0.0f));
    CTaskSimpleCreateCarAndGetIn full(CVec3(-30.0f, 0.0f, 0.0f), kCar);
    EXPECT_TRUE(full.Perform(other));
    EXPECT_FALSE(other->IsInVehicle());
    // Gives the pool slots back before the fixture's teardown.
    for (CVehicleEntity* v : fill)
        delete v;
}

} // namespace
