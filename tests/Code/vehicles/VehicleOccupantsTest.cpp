/*
 * Puts a vehicle entity through seating, boarding, leaving, locking, horn and siren use and
 * deletion, and compares its fields and return values with expected ones. The fixture gives each
 * test new pools, cleared player records, pad and traffic counters, and a fixed clock and random
 * seed. Tests with a table run one scenario per row, with the row's name or value printed on
 * failure. The weapon record's slot, the touch widget table and the model store entry lie outside
 * the fixture's reset, so the tests that change them put them back before they end. Vehicles and
 * peds are mostly deleted by the test itself, and the order matters where one still points at the
 * other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

using VehicleOccupantsTest = VehicleTestWorld;

// Marks a model loaded (or not) in the streamer's records, for the rewards that need the weapon models.
void SetModelLoaded(int32_t id, bool loaded)
{
    // GetRecord hands out a const reference to the streamer's own record. The cast lets the test
    // write to that record in place, so code that asks the streamer sees the new state.
    CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
    r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    // Clearing the flags drops any hold left on the model, so a later check of the hold flag sees
    // only what the vehicle did.
    r.flags = 0;
}

// Covers both ways a seat empties: by DropPassenger, which also lowers the count, and by the ped's
// deletion, which nulls the seat pointer but leaves the count until FixPassengerCount recounts.
TEST_F(VehicleOccupantsTest, SeatsAreTrackedAndClearedWhenTheirPedDies)
{
    CVehicleEntity* v = Car();
    v->maxPassengers = 2;
    CPedEntity* a = Ped();
    CPedEntity* b = Ped();
    CPedEntity* c = Ped();
    EXPECT_TRUE(v->AddPassenger(a));
    EXPECT_TRUE(v->AddPassenger(b));
    EXPECT_FALSE(v->AddPassenger(c));   // only the model's seats are used
    EXPECT_EQ(v->passengers[0], a);
    EXPECT_EQ(v->passengers[1], b);
    EXPECT_EQ(v->passengerCount, 2);
    EXPECT_TRUE(v->CarriesPassenger(b));
    EXPECT_FALSE(v->CarriesPassenger(c));

    v->DropPassenger(c);   // not aboard: nothing
    EXPECT_EQ(v->passengerCount, 2);
    v->DropPassenger(a);
    EXPECT_EQ(v->passengers[0], nullptr);
    EXPECT_EQ(v->passengerCount, 1);
    // Taking a ped out must also unregister the seat's pointer from it. With the seat empty,
    // nothing tracked may still refer to this ped.
    EXPECT_EQ(a->CountTrackedPointers(), 0);

    v->SetDriver(c);
    EXPECT_TRUE(v->IsDrivenBy(c));
    // The ped is deleted while it still drives. The vehicle's pointer is tracked by the ped, so it
    // becomes null instead of dangling.
    delete c;
    EXPECT_EQ(v->driver, nullptr);
    delete b;
    EXPECT_EQ(v->passengers[1], nullptr);
    EXPECT_EQ(v->passengerCount, 1);   // the count only follows the seats when fixed
    v->FixPassengerCount();
    EXPECT_EQ(v->passengerCount, 0);
    delete v;
    delete a;
}

// With three passenger seats the valid indices are 0 to 2, so 2 is the last good seat and 3 the
// first bad one. A refused ped must end up in no seat and leave the count alone.
TEST_F(VehicleOccupantsTest, AddPassengerAtSeatTakesOnlyThatSeat)
{
    struct Case {
        const char* what;
        int32_t seat;
        bool frontBoarding;   // vehicle flag 9: any free seat
        bool taken;
        int32_t seated;       // where the ped ends up (-1 nowhere)
    } cases[] = {
        {"a free seat", 2, false, false, 2},      {"an occupied seat", 1, false, true, -1},
        {"past the model's seats", 3, false, false, -1}, {"a negative seat", -1, false, false, -1},
        {"front boarding takes the first free seat", 2, true, false, 0},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Car();
        v->maxPassengers = 3;
        CPedEntity* other = Ped();
        CPedEntity* p = Ped();
        // Another ped fills the wanted seat first. The request for seat 1 must then fail without
        // moving either ped.
        if (c.taken)
            v->AddPassengerAtSeat(other, c.seat);
        if (c.frontBoarding)
            v->vehicleFlags |= VehicleFlag::anyFreeSeatFromFront;
        // Read after the other ped has boarded, so in the occupied row the count is expected to
        // stay at 1, while a successful boarding adds exactly one.
        const uint8_t before = v->passengerCount;
        EXPECT_EQ(v->AddPassengerAtSeat(p, c.seat), c.seated >= 0) << c.what;
        // Looks at all eight seat slots and not just the model's three, so a ped written to a
        // wrong slot, or to two slots, is noticed.
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(v->passengers[i] == p, i == c.seated) << c.what << " seat " << i;
        EXPECT_EQ(v->passengerCount, before + (c.seated >= 0 ? 1 : 0)) << c.what;
        delete v;
        delete p;
        delete other;
    }
}

// Boarding pushes the vehicle with an impulse proportional to the ped's mass. For the driver it is
// 70 * -0.02 = -1.4, which over the mass of 1000 gives a speed of -0.0014. At offset x = 1 the
// same push over the turn mass of 2000 gives a turn of 0.0007.
TEST_F(VehicleOccupantsTest, BoardingDipsTheVehicle)
{
    CVehicleEntity* car = Car();
    car->SetPosition(CVec3(0, 0, 0));
    CPedEntity* ped = Ped();
    ped->m_mass = 70.0f;
    ped->SetPosition(CVec3(1.0f, 0.0f, 5.0f));
    car->SetDriver(ped);
    EXPECT_NEAR(car->moveSpeed.z, 70.0f * -0.02f / 1000.0f, 1e-7f);
    // At the ped's horizontal offset (1, 0, 0) a downward push turns the car about its forward axis.
    EXPECT_NEAR(car->turnSpeed.y, 70.0f * 0.02f / 2000.0f, 1e-7f);
    // The driver's dip is wiped out so that the passenger's can be measured alone.
    car->moveSpeed = car->turnSpeed = CVec3(0, 0, 0);
    CPedEntity* passenger = Ped();
    passenger->m_mass = 70.0f;
    // The passenger is straight above the car's position. A vertical push with no sideways offset
    // has no lever arm, so the car must not turn. The height of 5 adds nothing.
    passenger->SetPosition(CVec3(0.0f, 0.0f, 5.0f));
    car->AddPassenger(passenger);
    // A passenger pushes ten times as hard as a driver: 70 * -0.2 / 1000 = -0.014.
    EXPECT_NEAR(car->moveSpeed.z, 70.0f * -0.2f / 1000.0f, 1e-6f);
    EXPECT_NEAR(car->turnSpeed.LengthSquared(), 0.0f, 1e-12f);

    CVehicleEntity* bike = Car();
    bike->physicsClass = 9;
    // A leaning up axis of unit length shows that a bike is pushed along its own up direction and
    // not along the world's. The -0.0014 splits into -0.00084 along y and -0.00112 along z, and no
    // turn is added.
    bike->m_matrix->up = CVec3(0.0f, 0.6f, 0.8f);
    CPedEntity* rider = Ped();
    rider->m_mass = 70.0f;
    bike->SetDriver(rider);
    EXPECT_NEAR(bike->moveSpeed.y, 70.0f * -0.02f * 0.6f / 1000.0f, 1e-7f);
    EXPECT_NEAR(bike->moveSpeed.z, 70.0f * -0.02f * 0.8f / 1000.0f, 1e-7f);
    EXPECT_EQ(bike->turnSpeed, CVec3(0, 0, 0));
    delete car;
    delete bike;
    delete ped;
    delete passenger;
    delete rider;
}

// DropDriver returns the ped it removed, or null if there was none, and marks the vehicle
// abandoned in either case. The engine ends up on when the player leaves or when the caller asks
// to keep it, and off for a street ped or an empty seat.
TEST_F(VehicleOccupantsTest, DropDriverAbandonsTheVehicleAndDecidesTheEngine)
{
    struct Case {
        const char* what;
        int32_t driver;   // 0 none, 1 a street ped, 2 the player
        bool keepEngine;
        bool engineOn;
    } cases[] = {
        {"no driver", 0, false, false},  {"a street ped", 1, false, false}, {"the player", 2, false, true},
        {"kept for a street ped", 1, true, true},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Car();
        // Starts from a status other than abandoned, so the later check proves that DropDriver
        // changed it.
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        CPedEntity* d = c.driver == 0 ? nullptr : c.driver == 1 ? Ped() : Player();
        if (d)
            v->SetDriver(d);
        EXPECT_EQ(v->DropDriver(c.keepEngine), d) << c.what;
        EXPECT_EQ(v->driver, nullptr) << c.what;
        EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED) << c.what;
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::engineOn), c.engineOn) << c.what;
        if (d) {
            EXPECT_EQ(d->CountTrackedPointers(), 0) << c.what;
        }
        // The player's record is emptied before the ped it may name is deleted, so the next row
        // starts with no current player ped.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete v;
        delete d;
    }
}

// The reward depends on the model and is given to the player only. The last row puts a street ped
// in a model that pays the player, and the player must gain nothing from it.
TEST_F(VehicleOccupantsTest, EntryRewardsAreGivenOnceToThePlayer)
{
    // The calorie reward passes through the statistics, so these need known values before the
    // first entry.
    CStatTracker::Init();
    CPedEntity* player = Player();
    CPlayerRecord& record = CPlayerRecord::ms_players[0];
    record.maxHealth = 100;
    record.maxArmour = 150;

    struct Case {
        int32_t model;
        bool player;
    } cases[] = {{416, true}, {420, true}, {438, true}, {427, true}, {588, true}, {420, false}};
    for (const Case& c : cases) {
        // One player ped serves all the rows, so its health, armour and money go back to values
        // below any reward before each one.
        player->health = 90.0f;
        player->armour = 10.0f;
        record.money = 0;
        CPedEntity* other = Ped();
        CPedEntity* ped = c.player ? player : other;
        CVehicleEntity* v = Car(c.model);
        v->SetDriver(ped);
        v->DropDriver(false);
        // Both entries use the same vehicle, because the pending flag that limits the reward
        // belongs to the vehicle. A repeated reward would leave 24 in money instead of 12.
        v->SetDriver(ped);   // the second entry gives nothing
        const bool given = c.player;
        // The flag is checked only in rows where the reward was given, since a vehicle that the
        // player has not entered may keep its reward pending.
        EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::entryRewardPending) && given) << c.model;
        // 588 gives 40 calories, which the statistics turn into health up to the maximum.
        EXPECT_EQ(player->health, given && (c.model == 416 || c.model == 588) ? 100.0f : 90.0f) << c.model;
        EXPECT_EQ(record.money, given && (c.model == 420 || c.model == 438) ? 12 : 0) << c.model;
        EXPECT_EQ(player->armour, given && c.model == 427 ? 150.0f : 10.0f) << c.model;
        v->DropDriver(false);
        delete v;
        delete other;
    }
}

// This reward takes two steps: entering puts a hold on model 349, and leaving hands over weapon 25
// and releases the hold. A second round on the same vehicle must not add ammunition.
TEST_F(VehicleOccupantsTest, ThePoliceCameraComesWhenThePlayerLeavesOnce)
{
    const int32_t savedSlot = CWeaponData::ms_records[25].slot;
    // The slot is forced to 9 so that the ammunition can be read from a known place in the ped's
    // weapons. The table is static, so the old value is saved and restored at the end.
    CWeaponData::ms_records[25].slot = 9;
    CPedEntity* player = Player();
    SetModelLoaded(349, true);
    CVehicleEntity* v = Car(596);
    v->SetDriver(player);
    EXPECT_NE(CResourceStreamer::GetRecord(349).flags & RESFLAG_GAME_HOLD, 0);
    EXPECT_FALSE(player->HasWeapon(25));   // nothing on entering

    v->DropDriver(false);
    EXPECT_TRUE(player->HasWeapon(25));
    EXPECT_EQ(player->weapons[9].ammoTotal, 5);
    EXPECT_EQ(CResourceStreamer::GetRecord(349).flags & RESFLAG_GAME_HOLD, 0);

    v->SetDriver(player);
    v->DropDriver(false);
    EXPECT_EQ(player->weapons[9].ammoTotal, 5);   // once only
    SetModelLoaded(349, false);
    CWeaponData::ms_records[25].slot = savedSlot;
    delete v;
}

// The search for an occupant begins at a random seat and must find a lone passenger from any
// beginning. The test tries seeds until each of the eight starts has occurred.
TEST_F(VehicleOccupantsTest, PickRandomOccupantFindsTheOnlyPassengerFromEveryStart)
{
    CVehicleEntity* v = Car();
    EXPECT_EQ(v->PickRandomOccupant(), nullptr);
    CPedEntity* driver = Ped();
    v->SetDriver(driver);
    EXPECT_EQ(v->PickRandomOccupant(), nullptr);   // the driver is never picked
    CPedEntity* p = Ped();
    // With the ped in the last seat, a start at any other seat has to go on past empty ones to
    // find it.
    v->AddPassengerAtSeat(p, 7);
    std::set<int32_t> starts;
    // The limit of 1000 seeds stops the loop if some start never occurs. The size check after the
    // loop then reports it.
    for (uint32_t seed = 1; starts.size() < 8 && seed < 1000; ++seed) {
        GameRandomSeed(seed);
        // Scales the low 16 bits of the draw to 0 to 7. For example, 8192 * 8 / 65536 = 1 and
        // 65535 gives 7.
        starts.insert((GameRandom() & 0xFFFF) * 8 / 65536);
        // Seeding again with the same value makes PickRandomOccupant begin from the same draw that
        // was just recorded.
        GameRandomSeed(seed);
        EXPECT_EQ(v->PickRandomOccupant(), p) << seed;
    }
    EXPECT_EQ(starts.size(), 8u);
    delete v;
    delete driver;
    delete p;
}

// Checks the paths that must return without creating a ped: an occupied seat gives back its
// occupant, while a cab's seat 0, a seat index past the last one and a driverless script vehicle
// give null.
TEST_F(VehicleOccupantsTest, OccupantsOnlyAskTheSpawnerWhereTheyMay)
{
    CVehicleEntity* cab = Car(420);
    const int32_t peds = CEntityPools::ms_pedPool->CountInUse();
    EXPECT_EQ(cab->EnsurePassenger(0, 4, 0), nullptr);
    // A null result alone would not show that nothing was spawned, so the number of peds in the
    // pool is compared as well.
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), peds);
    CPedEntity* p = Ped();
    cab->AddPassengerAtSeat(p, 2);
    EXPECT_EQ(cab->EnsurePassenger(2, 4, 0), p);
    // Seat indices run from 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(cab->EnsurePassenger(8, 4, 0), nullptr);

    CVehicleEntity* scripted = Car(400, 2);
    EXPECT_EQ(scripted->EnsureDriver(4, 0), nullptr);
    CPedEntity* d = Ped();
    scripted->SetDriver(d);
    EXPECT_EQ(scripted->EnsureDriver(4, 0), d);
    delete cab;
    delete scripted;
    delete p;
    delete d;
}

// The base case is a traffic vehicle with one seated passenger, which is removable. Each row
// changes a single condition, so a wrong answer points at that condition.
TEST_F(VehicleOccupantsTest, OccupantsAreRemovableOnlyWhenNobodyIsBusy)
{
    struct Case {
        const char* what;
        void (*setup)(CVehicleEntity* v, CPedEntity* p);
        bool removable;
    } cases[] = {
        {"seated traffic", [](CVehicleEntity*, CPedEntity*) {}, true},
        {"a ped at a door", [](CVehicleEntity* v, CPedEntity*) { v->pedsAtDoors = 1; }, false},
        {"a ped getting out", [](CVehicleEntity* v, CPedEntity*) { v->MarkDoorLeaving(0x4); }, false},
        {"a mission ped", [](CVehicleEntity*, CPedEntity* p) { p->creatorKind = PED_CREATOR_MISSION; }, false},
        {"an occupant not seated", [](CVehicleEntity*, CPedEntity* p) { p->pedState = PED_ENTER_CAR; }, false},
        {"a dead occupant", [](CVehicleEntity*, CPedEntity* p) { p->pedState = PED_DEAD; }, true},
        {"a script vehicle", [](CVehicleEntity* v, CPedEntity*) { v->SetCreationSource(2, true); }, false},
        {"a managed vehicle", [](CVehicleEntity* v, CPedEntity*) { v->SetCreationSource(4, true); }, false},
        {"a parked vehicle", [](CVehicleEntity* v, CPedEntity*) { v->SetCreationSource(3, true); }, true},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Car();
        CPedEntity* p = Ped();
        // Seated is the normal state, set before the row's change so that the rows about ped state
        // can overwrite it.
        p->pedState = PED_DRIVING;
        v->AddPassenger(p);
        c.setup(v, p);
        EXPECT_EQ(v->OccupantsAreRemovable(), c.removable) << c.what;
        // The rows change the source without moving any counter, so the vehicle is still counted
        // under source 1. Going back to 1 lets the destructor lower the counter that the
        // constructor raised.
        v->SetCreationSource(1, true);
        delete v;
        delete p;
    }
}

// Each vehicle is counted under its current source, and a police vehicle also in the cop count.
// The rule tested is that every rise has exactly one matching fall, whether calls are repeated,
// the source changes or the vehicle is deleted.
TEST_F(VehicleOccupantsTest, CountersFollowSourceChangesAndPoliceToggles)
{
    CVehicleEntity* a = Car(596, 1);
    CVehicleEntity* b = Car(596, 1);
    EXPECT_EQ(CTrafficControl::randomVehicleCount, 2);
    a->SetCountedAsPolice(true);
    // The repeated call must do nothing. Counting it again would make the total 3 for two cars.
    a->SetCountedAsPolice(true);
    b->SetCountedAsPolice(true);
    EXPECT_EQ(CTrafficControl::randomCopCount, 2);

    a->SetCreationSource(2, false);   // into the script's hands: off the random and police counts, once
    EXPECT_EQ(CTrafficControl::randomVehicleCount, 1);
    EXPECT_EQ(CTrafficControl::randomCopCount, 1);
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 1);
    EXPECT_FALSE(a->HasVehicleFlag(VehicleFlag::countedAsPolice));

    a->SetCreationSource(2, false);   // no change
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 1);
    a->SetCreationSource(3, true);    // initial only: no counter moves
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 1);
    EXPECT_EQ(CTrafficControl::parkedVehicleCount, 0);
    // Returns to the source under which the vehicle is counted, so its deletion lowers the mission
    // count and not the parked one.
    a->SetCreationSource(2, true);

    b->SetCountedAsPolice(false);
    b->SetCountedAsPolice(false);
    EXPECT_EQ(CTrafficControl::randomCopCount, 0);
    // Counted again just before deletion, so that the destructor itself has to take the car off
    // the police count.
    b->SetCountedAsPolice(true);
    delete a;
    delete b;
    EXPECT_EQ(CTrafficControl::randomVehicleCount, 0);
    EXPECT_EQ(CTrafficControl::randomCopCount, 0);
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 0);
}

// The lock value is the row of the table, and the three questions are answered independently. Lock
// 3 opens for a street ped but not for a player, and lock 7 lets the doors swing although neither
// ped may enter. The player here is just a ped of type 0 that is not in the player record, so the
// answer follows the ped's type.
TEST_F(VehicleOccupantsTest, DoorLockTable)
{
    CPedEntity* player = Ped(0);
    CPedEntity* street = Ped(4);
    // Open for a player, open for a street ped, doors may swing.
    const bool table[8][3] = {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    CVehicleEntity* v = Car();
    for (int32_t lock = 0; lock < 8; ++lock) {
        v->doorLock = lock;
        EXPECT_EQ(v->IsOpenForPed(player), table[lock][0]) << lock;
        EXPECT_EQ(v->IsOpenForPed(street), table[lock][1]) << lock;
        EXPECT_EQ(v->DoorsCanSwingOpen(), table[lock][2]) << lock;
    }
    delete v;
    delete player;
    delete street;
}

// The rows bracket the limits: 0.005 of linear speed and 0.01 of turning still count as rest,
// while 0.02 and 0.03 do not. Passing true ignores the linear speed but not the turning. An
// upright boat is at rest whatever its speeds, yet one on its side at 0.5 is not, even with linear
// speed ignored.
TEST_F(VehicleOccupantsTest, RestAndLeavingTests)
{
    struct Case {
        const char* what;
        int32_t physicsClass;
        int32_t kind;
        CVec3 up;
        CVec3 move;
        CVec3 turn;
        bool atRest;
        bool atRestIgnoringLinear;
    } cases[] = {
        {"a still car", 0, 0, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, true, true},
        {"a car rolling at 0.02", 0, 0, {0, 0, 1}, {0.02f, 0, 0}, {0, 0, 0}, false, true},
        {"a car falling", 0, 0, {0, 0, 1}, {0, 0, -0.06f}, {0, 0, 0}, false, true},
        {"a car turning", 0, 0, {0, 0, 1}, {0, 0, 0}, {0, 0, 0.03f}, false, false},
        {"an upright boat moving", 5, 5, {0, 0, 1}, {0.5f, 0, 0}, {0, 0, 1}, true, true},
        {"a boat on its side moving", 5, 5, {1, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, false, false},
        {"a car on its side, still", 0, 0, {1, 0, 0}, {0.005f, 0, 0}, {0, 0, 0.01f}, true, true},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Car();
        v->physicsClass = c.physicsClass;
        v->vehicleKind = c.kind;
        v->m_matrix->up = c.up;
        v->moveSpeed = c.move;
        v->turnSpeed = c.turn;
        EXPECT_EQ(v->IsAtRest(false), c.atRest) << c.what;
        EXPECT_EQ(v->IsAtRest(true), c.atRestIgnoringLinear) << c.what;
        delete v;
    }
}

// A ped may leave only within a speed range that depends on the kind of vehicle. A refusal
// normally slows the vehicle by a tenth, as in 0.8 to 0.72, so repeated calls bring it towards a
// stop. The slow helicopter loses 0.016 instead of the 0.005 that a tenth would take. A bike with
// a pillion refuses without slowing, and a granted exit leaves the speed as it was.
TEST_F(VehicleOccupantsTest, CanLeaveNowLetsABailOutThroughAndDampsTheRest)
{
    struct Case {
        const char* what;
        int32_t physicsClass;
        int32_t kind;
        float speed;         // along x
        bool passenger;      // a first passenger who is not the ped
        bool leaves;
        float speedAfter;
    } cases[] = {
        {"a slow bike", 9, 9, 0.2f, false, false, 0.18f},
        {"a fast bike", 9, 9, 0.3f, false, true, 0.3f},
        {"a bike with a pillion", 9, 9, 0.3f, true, false, 0.3f},
        {"a slow car", 0, 0, 0.2f, false, false, 0.18f},
        {"a car at bail-out speed", 0, 0, 0.5f, false, true, 0.5f},
        {"a car too fast", 0, 0, 0.8f, false, false, 0.72f},
        {"a fast helicopter", 0, 3, 0.4f, false, true, 0.4f},
        {"a slow helicopter", 0, 3, 0.05f, false, false, 0.05f - 0.016f},
        {"a faster slow helicopter", 0, 3, 0.3f, false, false, 0.27f},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Car();
        v->physicsClass = c.physicsClass;
        v->vehicleKind = c.kind;
        v->moveSpeed = CVec3(c.speed, 0, 0);
        CPedEntity* ped = Ped();
        CPedEntity* other = Ped();
        if (c.passenger)
            v->AddPassengerAtSeat(other, 0);
        // Boarding pushes the vehicle, so the speeds are set again after the passenger is in and
        // the expected values start from exact numbers.
        v->moveSpeed = CVec3(c.speed, 0, 0);
        v->turnSpeed = CVec3(0, 0, 0);
        EXPECT_EQ(v->CanLeaveNow(ped), c.leaves) << c.what;
        EXPECT_NEAR(v->moveSpeed.x, c.speedAfter, 1e-6f) << c.what;
        delete v;
        delete ped;
        delete other;
    }
}

// The category comes from bits 16 to 19 of the model flags. No bit gives 1, a single bit gives 2,
// 3, 5 or 4 in rising bit order, and any combination gives 0, as does a vehicle without a handling
// record.
TEST_F(VehicleOccupantsTest, HandlingCategoryRoofAndModelSets)
{
    CCarHandling handling{};
    CVehicleEntity* v = Car();
    EXPECT_EQ(v->HandlingCategory(), 0);   // no handling record
    v->handling = &handling;
    const int32_t categories[16] = {1, 2, 3, 0, 5, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t bits = 0; bits < 16; ++bits) {
        // The constant fills neighbouring bits with ones to show that they are ignored. With bits
        // = 2 the flags are 0xF0F2FFFF and the category is still 3.
        handling.modelFlags = (bits << 16) | 0xF0F0FFFFu;
        EXPECT_EQ(v->HandlingCategory(), categories[bits]) << bits;
    }

    handling.modelFlags = 0x800;   // an open top
    // On an open-top model the roof depends on the extras: the pair 1 and 2 means no roof, and 1
    // and 0 means a roof.
    v->extras[0] = 1;
    v->extras[1] = 2;
    EXPECT_FALSE(v->HasRoof());
    v->extras[1] = 0;
    EXPECT_TRUE(v->HasRoof());

    struct Model {
        int32_t id;
        bool siren, police, closeView;
    } models[] = {
        {400, false, false, true}, {407, true, false, false}, {416, true, false, false},
        {432, false, true, false}, {523, true, true, true},   {530, false, false, false},
    };
    for (const Model& m : models) {
        v->SetModelIndexOnly(m.id);
        EXPECT_EQ(v->HasSiren(), m.siren) << m.id;
        EXPECT_EQ(v->IsPoliceModel(), m.police) << m.id;
        EXPECT_EQ(v->UsesCloseInteriorView(), m.closeView) << m.id;
    }
    v->SetModelIndexOnly(400);
    // Model 400 had the close view in the loop above, so the false result here is due to vehicle
    // flag bit 10 alone.
    v->vehicleFlags |= 1ull << 10;
    EXPECT_FALSE(v->UsesCloseInteriorView());
    delete v;
}

// The search returns the lowest free spot, or -1 when none is left. The number of spots depends on
// the vehicle kind: six for the default one, two for kind 9, which is full at 0x3, and none for
// kind 5, which gives -1 even with no bit set.
TEST_F(VehicleOccupantsTest, PedSpotsAndRopeKind)
{
    CVehicleEntity* v = Car();
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v->FirstFreePedSpot(), i);
        v->SetPedSpot(i, true);
    }
    EXPECT_EQ(v->FirstFreePedSpot(), -1);
    v->SetPedSpot(3, false);
    EXPECT_EQ(v->FirstFreePedSpot(), 3);
    v->vehicleKind = 9;
    v->pedSpotBits = 0x3;
    EXPECT_EQ(v->FirstFreePedSpot(), -1);
    v->vehicleKind = 5;
    v->pedSpotBits = 0;
    EXPECT_EQ(v->FirstFreePedSpot(), -1);

    // The rope kind shares a byte with other state and occupies bits 5 and 6. Only the low two
    // bits of the argument fit, so 6 is stored as 2, which is 0x40 in place. The byte goes from
    // 0x9F to 0xDF with its other bits kept.
    v->bombState = 0x9F;
    v->SetRopeKind(6);
    EXPECT_EQ(v->RopeKind(), 2);
    EXPECT_EQ(v->bombState, (0x9F & ~0x60) | 0x40);
    delete v;
}

// The horn widget (7): held for a time (seconds; 0 not held) and released this frame.
testkit::FakeTouchWidget g_hornWidget;
// Puts the fake widget in the static table and sets its state for the coming frame. The table
// keeps a plain address, so the widget has to outlive the calls, and a test that uses this must
// clear the entry when it finishes.
void Horn(float hold, bool tapped)
{
    CTouchControls::widgets[7] = &g_hornWidget;
    g_hornWidget.held = hold > 0.0f ? 1 : 0;
    g_hornWidget.holdTime = hold;
    g_hornWidget.released = tapped ? 1 : 0;
}

// The steps run in order on one ambulance, and each starts with the siren as the previous one left
// it. The horn is decided before the tap switches the siren, which is why a tap while holding can
// end with both off.
TEST_F(VehicleOccupantsTest, SirenAndHornFollowThePlayersWidget)
{
    CPedEntity* player = Player();
    CVehicleEntity* ambulance = Car(416);
    ambulance->SetDriver(player);
    struct Step {
        float hold;
        bool tapped;
        bool sirenAfter;
        int32_t hornAfter;
    } steps[] = {
        {0.5f, false, false, 1},   // held with the siren off: the horn sounds
        {0.0f, true, true, 0},     // tapped: the siren comes on
        {0.5f, false, true, 0},    // held with the siren on: silent
        {0.5f, true, false, 0},    // tapped while held: the siren goes off; the horn was decided with it on
        {0.5f, false, false, 1},   // and the next hold sounds the horn
        {0.1f, false, false, 0},   // a light touch is no hold
    };
    for (const Step& s : steps) {
        Horn(s.hold, s.tapped);
        ambulance->ProcessHornAndSiren(true);
        EXPECT_EQ(ambulance->HasVehicleFlag(VehicleFlag::sirenOn), s.sirenAfter) << s.hold << s.tapped;
        EXPECT_EQ(ambulance->hornLevel, s.hornAfter) << s.hold << s.tapped;
    }

    // The widget reports nothing to a vehicle the player does not drive or while the pad is disabled.
    CVehicleEntity* car = Car(400);
    // The widget is held and tapped at once, so a horn level of 0 in the next checks comes from
    // the missing driver, the disabled pad or the false argument, not from a lack of input.
    Horn(1.0f, true);
    car->ProcessHornAndSiren(true);
    EXPECT_EQ(car->hornLevel, 0);
    car->SetDriver(player);
    CControlPad::ForPlayer(0)->disableFlags = 1;
    car->ProcessHornAndSiren(true);
    EXPECT_EQ(car->hornLevel, 0);
    CControlPad::ForPlayer(0)->disableFlags = 0;
    car->ProcessHornAndSiren(false);
    EXPECT_EQ(car->hornLevel, 0);
    // The same held widget sounds the horn once all the conditions are met, which confirms that
    // the zeros above came from the conditions.
    car->ProcessHornAndSiren(true);
    EXPECT_EQ(car->hornLevel, 1);
    // A sounding alarm ignores the player's horn; a held one does not.
    car->hornTimer = 3000;
    // With the widget let go, a timer of 3000 keeps the horn level at 1, whereas 0xFFFF lets the
    // released widget set it to 0.
    Horn(0.0f, false);
    car->ProcessHornAndSiren(true);
    EXPECT_EQ(car->hornLevel, 1);
    car->hornTimer = 0xFFFF;
    car->ProcessHornAndSiren(true);
    EXPECT_EQ(car->hornLevel, 0);
    // A helicopter's driver has no horn.
    car->hornTimer = 0;
    car->vehicleKind = 3;
    Horn(1.0f, false);
    car->ProcessHornAndSiren(true);
    EXPECT_EQ(car->hornLevel, 0);
    Horn(0.0f, false);
    // The table is static, so the pointer to the fake widget is removed before other tests can
    // reach it.
    CTouchControls::widgets[7] = nullptr;
    delete ambulance;
    delete car;
}

// The timer drops by 20 per unit of time step, so a step of 2.5 takes 1000 to 950. A remainder of
// 15 stops at 0 instead of wrapping round the 16-bit range. Reaching 0 silences the horn, but a
// timer already at 0 leaves the horn alone, and 0xFFFF never counts down.
TEST_F(VehicleOccupantsTest, TheAlarmTimerCountsTwentyMillisecondsPerStepUnit)
{
    CVehicleEntity* v = Car();
    struct Case {
        uint16_t timer;
        float step;
        uint16_t after;
        int32_t hornAfter;
    } cases[] = {
        {1000, 1.0f, 980, 7}, {1000, 2.5f, 950, 7}, {20, 1.0f, 0, 0}, {15, 1.0f, 0, 0},
        {0xFFFF, 3.0f, 0xFFFF, 7}, {0, 1.0f, 0, 7},
    };
    for (const Case& c : cases) {
        v->hornTimer = c.timer;
        // An arbitrary nonzero level, so that an untouched horn (7) can be told from one that was
        // switched off (0).
        v->hornLevel = 7;
        CFrameClock::timeStep = c.step;
        v->UpdateHornTimer();
        EXPECT_EQ(v->hornTimer, c.after) << c.timer << " " << c.step;
        EXPECT_EQ(v->hornLevel, c.hornAfter) << c.timer << " " << c.step;
    }
    delete v;
}

// The call deletes the vehicle but not its occupants, which the test must still delete. Each
// occupant is reported as a kill, so a driver and one passenger raise statistic 121 by 2.
TEST_F(VehicleOccupantsTest, DeleteWithOccupantsReportsEachOccupant)
{
    CVehicleEntity* v = Car();
    CPedEntity* d = Ped();
    CPedEntity* p = Ped();
    v->SetDriver(d);
    v->AddPassenger(p);
    const float kills = CStatTracker::ReadValue(121);
    const float killsThisMission = CStatTracker::ReadValue(176);
    // The slot is looked up beforehand because the pointer is invalid after the deletion. The pool
    // can then be asked about the slot alone.
    const int32_t slot = CEntityPools::ms_vehiclePool->IndexOf(v);
    v->DeleteWithOccupants();
    EXPECT_EQ(CStatTracker::ReadValue(121), kills + 2.0f) << "both counted as the player's kills";
    // The fixture does not reset the statistics, so both values are written back for the tests
    // that follow.
    CStatTracker::WriteValue(121, kills);
    CStatTracker::WriteValue(176, killsThisMission);
    EXPECT_FALSE(CEntityPools::ms_vehiclePool->IsInUse(slot));
    EXPECT_EQ(d->CountTrackedPointers(), 0);
    delete d;
    delete p;
}

TEST_F(VehicleOccupantsTest, ModelPointsSeatsDriveByAndPaintVariants)
{
    CCollisionShape box;
    box.box.Set(CVec3(-1, -2, -0.5f), CVec3(1, 2, 1));
    CVehicleStructure structure{};
    CVehicleModelDef model;
    model.SetCollision(&box, false);
    model.structure = &structure;
    model.AddRemap("paint_a");
    model.AddRemap("paint_b");
    // The store now points at a local object. The entry is set to null at the end, after the
    // vehicle that uses the model has been deleted.
    CModelDefStore::ms_models[400] = &model;
    CVehicleEntity* v = Car(400);
    v->SetPosition(CVec3(100, 0, 0));

    // The weak point in world space when the model has one, else the position.
    EXPECT_EQ(v->ModelPointOrPosition(), CVec3(100, 0, 0));
    // Until now the point was all zeros, which counts as absent. Once set, it is moved by the
    // vehicle's position, so x becomes 100 + 0.5 = 100.5.
    structure.dummies[8] = CVec3(0.5f, -1.5f, 0.2f);
    EXPECT_EQ(v->ModelPointOrPosition(), CVec3(100.5f, -1.5f, 0.2f));
    v->vehicleFlags &= ~VehicleFlag::hasWeakPoint;
    EXPECT_EQ(v->ModelPointOrPosition(), CVec3(100, 0, 0));

    // The box reaches from 99 to 101 along x in world space. A point at 101.5 is outside, but a
    // margin of 0.5 moves the limit to exactly 101.5, and the edge counts as inside.
    EXPECT_TRUE(v->IsPointInBounds(100.9f, 1.9f, 0.9f, 0.0f));
    EXPECT_FALSE(v->IsPointInBounds(101.5f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(v->IsPointInBounds(101.5f, 0.0f, 0.0f, 0.5f));

    EXPECT_FALSE(v->HasSeatPoint());
    structure.dummies[4] = CVec3(0.4f, 0.2f, 0.1f);
    EXPECT_TRUE(v->HasSeatPoint());
    v->vehicleKind = 11;
    EXPECT_FALSE(v->HasSeatPoint());
    v->vehicleKind = 5;   // boats use the first point
    EXPECT_FALSE(v->HasSeatPoint());
    v->vehicleKind = 0;

    CCarHandling handling{};
    v->handling = &handling;
    CPedEntity* driver = Ped();
    CPedEntity* front = Ped();
    CPedEntity* back = Ped();
    v->SetDriver(driver);
    v->AddPassengerAtSeat(front, 0);
    v->AddPassengerAtSeat(back, 1);
    // Both the animation group and the vehicle kind can forbid a drive-by. Group 13 excludes only
    // the back seat, group 15 and kind 3 exclude everyone, and kind 9 with group 0 allows all
    // three.
    struct Case {
        int32_t group, kind;
        bool driver, front, back;
    } cases[] = {{0, 0, true, true, true}, {13, 0, true, true, false}, {15, 0, false, false, false},
                 {0, 3, false, false, false}, {0, 9, true, true, true}};
    for (const Case& c : cases) {
        handling.enterExitAnimGroup = static_cast<uint8_t>(c.group);
        v->vehicleKind = c.kind;
        EXPECT_EQ(v->AllowsDriveByFor(driver), c.driver) << c.group << " " << c.kind;
        EXPECT_EQ(v->AllowsDriveByFor(front), c.front) << c.group << " " << c.kind;
        EXPECT_EQ(v->AllowsDriveByFor(back), c.back) << c.group << " " << c.kind;
    }

    EXPECT_EQ(v->CurrentVariantIndex(), -1);
    // A chosen variant is only stored as pending and does not become current until a draw takes it
    // over, which the test imitates by hand below.
    v->SetCurrentVariant(1);
    EXPECT_STREQ(v->pendingPaintVariant, "paint_b");
    v->paintVariant = v->pendingPaintVariant;   // what the next draw does
    v->pendingPaintVariant = nullptr;
    EXPECT_EQ(v->CurrentVariantIndex(), 1);
    v->SetCurrentVariant(1);   // already current: nothing pending
    EXPECT_EQ(v->pendingPaintVariant, nullptr);
    v->SetCurrentVariant(3);   // an empty entry clears the current one
    EXPECT_EQ(v->paintVariant, nullptr);
    // Variant 0 becomes pending first, so the null after -1 shows that a request still waiting is
    // cancelled.
    v->SetCurrentVariant(0);
    v->SetCurrentVariant(-1);
    EXPECT_EQ(v->pendingPaintVariant, nullptr);

    v->groundLightFront = 0x12;
    v->groundLightRear = 0x34;
    v->CopyGroundLightLevels();
    EXPECT_EQ(v->wheelLightLevels[1], 0x12);
    EXPECT_EQ(v->wheelLightLevels[2], 0x34);
    delete v;
    delete driver;
    delete front;
    delete back;
    // The model is about to go out of scope, so the static store must not keep its address.
    CModelDefStore::ms_models[400] = nullptr;
}

} // namespace
