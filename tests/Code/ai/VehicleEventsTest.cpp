/*
 * Checks the vehicle events themselves: which peds they concern, which crimes they report to the
 * player's wanted state, and how a rider is thrown, unseated and put down beside the vehicle. The
 * fixture supplies peds, vehicles and a wanted state that the global player record borrows for the
 * length of a test. Asking ConcernsPed can change an event, since the wrecked and the thrown-off
 * event remember what a question told them, so the order of the expectations matters. The
 * throwing, unseating and placing calls act on the rider directly, and their results are read from
 * his speed, seat, position, heading and flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"
#include "testkit/WantedWatch.h"

namespace {

using testkit::TaskTestWorld;

class VehicleEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The player record borrows the fixture's own wanted state, so that queued crimes can be
        // counted here. TearDown must take the pointer back before that member is destroyed.
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        GameRandomSeed(7);
    }
    void TearDown() override
    {
        // Cleared before the vehicles are deleted, so that the global cannot be left naming one of
        // them.
        CWorldGrid::lineTestIgnoredEntity = nullptr;
        for (CPedEntity* p : peds)
            p->SetVehicle(nullptr);
        for (CVehicleEntity* v : vehicles) {
            v->SetDriver(nullptr);
            // The slot is taken by reference because its own address was tracked in Seat, and it
            // has to be untracked before the vehicle holding it is freed.
            for (CPedEntity*& p : v->passengers)
                if (p)
                    p->UntrackPointer(reinterpret_cast<CWorldEntity**>(&p));
            delete v;
        }
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
    CPedEntity* Ped(int32_t type, const CVec3& at = CVec3(0, 0, 0))
    {
        CPedEntity* p = world.AddPed(type);
        p->SetPosition(at);
        peds.push_back(p);
        return p;
    }
    // Unlike peds, vehicles are deleted by the fixture. Those made with the default position all
    // share the origin, which matters only to tests that measure distances or lines.
    CVehicleEntity* Vehicle(const CVec3& at = CVec3(0, 0, 0), int32_t physicsClass = 0)
    {
        auto* v = new CVehicleEntity;
        v->GetFullMatrix().MakeIdentity();
        v->SetPosition(at);
        v->physicsClass = physicsClass;
        v->m_mass = 500.0f;
        vehicles.push_back(v);
        return v;
    }
    // A negative seat is the driver's. For a passenger the address of the slot is tracked first
    // and the slot filled after; the ped's own vehicle and flag are set for both kinds of seat.
    static void Seat(CVehicleEntity* v, CPedEntity* p, int32_t seat)
    {
        if (seat < 0)
            v->SetDriver(p);
        else
            p->TrackPointer(reinterpret_cast<CWorldEntity**>(&v->passengers[seat]));
        if (seat >= 0)
            v->passengers[seat] = p;
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }

    TaskTestWorld world;
    CWantedState wanted;
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;
};

TEST_F(VehicleEventsTest, WhoIsConcernedByTheVehicleEvents)
{
    CVehicleEntity* car = Vehicle();
    CVehicleEntity* other = Vehicle(CVec3(50, 0, 0));
    CPedEntity* driver = Ped(4);
    CPedEntity* passenger = Ped(4);
    CPedEntity* attacker = Ped(4, CVec3(5, 0, 0));
    Seat(car, driver, -1);
    Seat(car, passenger, 0);
    // The two stand on either side of the radius of 10 given to the nearby event. The burning
    // event is given no radius, yet must part them in the same way.
    CPedEntity* near = Ped(4, CVec3(9, 0, 0));
    CPedEntity* far = Ped(4, CVec3(11, 0, 0));
    CPedEntity* player = Ped(0, CVec3(1, 0, 0));
    CPedEntity* elsewhere = Ped(4);
    Seat(other, elsewhere, -1);
    CPedEntity* lone = Ped(4);
    CVehicleEntity* empty = Vehicle(CVec3(0, 30, 0));
    // He sits in a passenger seat with no driver present, which is why the harmed event concerns
    // him although it passes over the passenger of the driven car.
    Seat(empty, lone, 1);

    const CEventKind41 harmed(car, attacker, 22);
    const CEventKind41 harmedByNobody(car, nullptr, 22);
    const CEventKind41 emptyHarmed(empty, attacker, 22);
    const CEventVehicleBurning burning(car);
    const CEventKind75 nearby(car, 10.0f);
    struct Case {
        const char* what;
        // A reference, since a copy would slice the event to its base; the events therefore have
        // to be declared before the table and outlive it.
        const CEvent& event;
        CPedEntity* ped;
        bool concerned;
    } cases[] = {
        {"the driver of a shot car", harmed, driver, true},
        {"a passenger of a driven car", harmed, passenger, false},
        {"a passenger of a car without driver", emptyHarmed, lone, true},
        {"someone else", harmed, near, false},
        {"no attacker", harmedByNobody, driver, false},
        {"burning: on foot at 9 units", burning, near, true},
        {"burning: on foot at 11 units", burning, far, false},
        {"burning: its passenger", burning, passenger, true},
        {"burning: seated in another car", burning, elsewhere, false},
        {"burning: a player", burning, player, false},
        {"radius: on foot at 9 units", nearby, near, true},
        {"radius: on foot at 11 units", nearby, far, false},
        {"radius: an occupant", nearby, driver, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.event.ConcernsPed(c.ped), c.concerned) << c.what;

    // A seated follower of a squad leaves the burning car to its leader.
    const int32_t index = CPedSquad::Allocate();
    ASSERT_GE(index, 0);
    // The table has just shown this passenger as concerned, so enlisting him under a leader is the
    // one change behind the opposite answer. The squad table is shared, hence the Disband
    // afterwards.
    CPedSquad::squadTable[index].AppointLeader(near);
    CPedSquad::squadTable[index].Enlist(passenger);
    EXPECT_FALSE(burning.ConcernsPed(passenger));
    CPedSquad::Disband(index);

    // The harmed event's source is the driver of a vehicle attacker.
    const CEventKind73 rammed(empty, car, 49);
    EXPECT_EQ(rammed.SourceEntity(), driver);
}

TEST_F(VehicleEventsTest, WreckedEventLatchesTheLeavingFlag)
{
    CVehicleEntity* car = Vehicle();
    CPedEntity* leaving = Ped(4);
    leaving->SetVehicle(car);   // just out, still holding the car as his vehicle
    leaving->mind->taskManager.AssignPrimary(new TypedLeaf(704), 3);
    CPedEntity* walker = Ped(4);
    walker->SetVehicle(car);

    // Asking is what sets the latch. The walker is refused only while nobody getting out has been
    // asked about, so swapping the first two questions would make his answer true.
    CEventVehicleWrecked wrecked(car);
    EXPECT_FALSE(wrecked.ConcernsPed(walker)) << "on foot and not getting out";
    EXPECT_EQ(wrecked.leaving, 0);
    EXPECT_TRUE(wrecked.ConcernsPed(leaving));
    EXPECT_EQ(wrecked.leaving, 1);
    // Once latched, later questions only ask whose vehicle it is.
    EXPECT_TRUE(wrecked.ConcernsPed(walker));
}

TEST_F(VehicleEventsTest, CrimesWitnessedByCops)
{
    CVehicleEntity* bike = Vehicle(CVec3(0, 0, 0), 9);
    CPedEntity* player = Ped(0);
    CPedEntity* cop = Ped(6, CVec3(4, 0, 0));
    // Stands about as near as the cop, so the ped type decides whose report counts, not the
    // distance.
    CPedEntity* civilian = Ped(4, CVec3(4, 2, 0));
    CPedEntity* rider = Ped(4);
    CPlayerRecord::ms_players[0].ped = player;

    // The count moves only on the cop's reports: 0 after the civilian, then 1 with kind 5. The
    // shot at the vehicle later adds a second crime of kind 8.
    CEventThrownOffBike knocked(bike, CVec3(), CVec3(1, 0, 0), 49, 0, 0, player, 1.0f, 0.0f, 0);
    knocked.ReportPlayerCrime(civilian);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 0);
    knocked.ReportPlayerCrime(cop);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 1);
    EXPECT_EQ(testkit::LastQueuedKind(wanted), 5);
    // The same fall seen by the same cop, but caused by a ped of type 4, so nothing is added to
    // the player's crimes.
    CEventThrownOffBike byRider(bike, CVec3(), CVec3(1, 0, 0), 49, 0, 0, rider, 1.0f, 0.0f, 0);
    byRider.ReportPlayerCrime(cop);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 1) << "no player culprit";

    CEventKind41 shot(bike, player, 22);
    shot.ReportPlayerCrime(civilian);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 1);
    shot.ReportPlayerCrime(cop);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 2);
    EXPECT_EQ(testkit::LastQueuedKind(wanted), 8);
}

TEST_F(VehicleEventsTest, ThrownRiderConcernsAndCopies)
{
    CVehicleEntity* bike = Vehicle(CVec3(0, 0, 0), 9);
    CPedEntity* driver = Ped(4);
    CPedEntity* seats[4] = {Ped(4), Ped(4), Ped(4), Ped(4)};
    // Four seats are allowed, so that the fourth passenger is turned down by the event's own limit
    // of three and not for want of a seat.
    bike->maxPassengers = 4;
    Seat(bike, driver, -1);
    for (int32_t i = 0; i < 4; ++i)
        Seat(bike, seats[i], i);
    CPedEntity* bystander = Ped(4);

    CEventThrownOffBike thrown(bike, CVec3(), CVec3(0, 0, 1), 54, 1, 0, nullptr, 0.0f, 0.0f, 0);
    EXPECT_FALSE(thrown.ConcernsPed(bystander));
    EXPECT_FALSE(thrown.ConcernsPed(seats[3])) << "only the first three passengers";
    EXPECT_TRUE(thrown.ConcernsPed(seats[2]));
    // The flag is written by the question itself: still unset after a passenger was asked about,
    // set once the driver was. The copies made further down carry it on.
    EXPECT_EQ(thrown.riderFlags & CEventThrownOffBike::kWasDriver, 0);
    EXPECT_TRUE(thrown.ConcernsPed(driver));
    EXPECT_NE(thrown.riderFlags & CEventThrownOffBike::kWasDriver, 0);

    // A rider who never falls off (class 1) is concerned only when the raiser asked for it (flag bit 8).
    seats[0]->SetPedFlag(64 + 27, true);
    EXPECT_FALSE(thrown.ConcernsPed(seats[0]));
    // 0x100 is 1 << 8. Everything else matches the first event, so this bit alone overrides the
    // ped's flag.
    const CEventThrownOffBike forced(bike, CVec3(), CVec3(0, 0, 1), 54, 1, 0, nullptr, 0.0f, 0.0f, 0x100);
    EXPECT_TRUE(forced.ConcernsPed(seats[0]));

    // Freezing the vehicle is enough to stop the event, even for the driver it concerned a moment
    // ago.
    bike->SetStatus(VEHICLE_STATUS_PHYSICS_FROZEN);
    EXPECT_FALSE(thrown.ConcernsPed(driver));

    // Copies keep the rider flags but not the seat exit.
    thrown.doorId = 10;
    CEventThrownOffBike copy(thrown);
    EXPECT_EQ(copy.doorId, 0);
    EXPECT_EQ(copy.riderFlags, thrown.riderFlags);
    EXPECT_EQ(copy.cause, 54);
    CEventThrownOffBike target;
    target.doorId = 9;
    target.CopyFrom(thrown);
    EXPECT_EQ(target.doorId, 9);
    EXPECT_EQ(target.vehicle.Get(), bike);
}

TEST_F(VehicleEventsTest, ThrowingTheRiderByCauseAndSide)
{
    CVehicleEntity* bike = Vehicle(CVec3(0, 0, 0), 9);
    bike->vehicleKind = 9;
    CPedEntity* rider = Ped(4);
    // A mass of 50 makes the divisions below easy to follow, as an impulse changes the speed by
    // impulse / 50.
    rider->m_mass = 50.0f;
    const CVec3 velocity(0.1f, 0.2f, 0.0f);

    struct Case {
        int32_t cause;
        int32_t side;
        CVec3 bikeSpeed;
        int32_t anim;
    } cases[] = {
        {0, 1, CVec3(0, 0.5f, 0), 191},   {55, 3, CVec3(0, 0.5f, 0), 191}, {54, 2, CVec3(0, 0, 0), 106},
        {54, 0, CVec3(0, 0, 0), 26},      {49, 3, CVec3(0, 0, 0), 22},     {53, 0, CVec3(0.5f, 0, 0.3f), 120},
        {51, 0, CVec3(0, 0, 0), 106},     {51, 0, CVec3(0, 0.5f, 0), 106}, {51, 1, CVec3(0, 0.5f, 0), 25},
        {51, 3, CVec3(0, 0.1f, 0), 23},   {51, 7, CVec3(0, 0, 0), 15},
    };
    for (const Case& c : cases) {
        bike->moveSpeed = c.bikeSpeed;
        // The nines are a marker showing whether a cause replaces the rider's speed or adds to it.
        // They vanish for causes 0 and 55, which leave exactly the given velocity, and remain for
        // cause 51 at side 0.
        rider->moveSpeed = CVec3(9, 9, 9);
        CEventThrownOffBike e(bike, velocity, CVec3(1, 0, 0), c.cause, c.side, 0, nullptr, 10.0f, 0.0f, 0);
        EXPECT_EQ(e.ThrowRider(rider), c.anim) << c.cause << " side " << c.side;
        const CVec3 v = rider->moveSpeed;
        switch (c.cause) {
        case 0:
        case 55:
            EXPECT_EQ(v, velocity) << "only the rider velocity";
            break;
        case 54:
            // ratio 0.1 x -0.3 x 10 sideways, and 3..5 up as an impulse on a rider of mass 50.
            EXPECT_NEAR(v.x, velocity.x - 0.3f / 50.0f, 1e-5f);
            // The given velocity has no z part, so multiplying by the mass gives back the random
            // upward impulse of 3 to 5.
            EXPECT_GE(v.z * 50.0f, 3.0f);
            EXPECT_LT(v.z * 50.0f, 5.0f);
            break;
        case 49:
            // The sideways push is divided by the rider's 50, taking x from 0.1 to 0.094. The lift
            // is divided by 70 instead, so it lies between about 0.043 and 0.071.
            EXPECT_NEAR(v.x, velocity.x - 0.3f / 50.0f, 1e-5f);
            EXPECT_GE(v.z, 3.0f / 70.0f);
            EXPECT_LT(v.z, 5.0f / 70.0f);
            EXPECT_TRUE(rider->HasPedFlag(PED_FLAG_DEATH_CLEARED_B)) << "marked as thrown";
            break;
        case 53:
            EXPECT_EQ(v, CVec3(0.1f, 0.0f, 0.0f));
            break;
        default:
            // Cause 51 ends up here. At rest the marker speed becomes 9 - 6/50 = 8.88 forward and
            // 9 + 5/50 = 9.1 up. For the rows with another side only the animation is checked.
            if (c.side == 0 && c.bikeSpeed == CVec3(0, 0, 0)) {
                EXPECT_EQ(v, CVec3(9.0f, 9.0f - 6.0f / 50.0f, 9.0f + 5.0f / 50.0f)) << "up x 5 - forward x 6 at rest";
            } else if (c.side == 0) {
                EXPECT_EQ(v, CVec3(9, 9, 9)) << "no push from a moving bike";
            }
            break;
        }
    }

    // A bicycle pushes less but lifts more.
    bike->vehicleKind = 10;
    bike->moveSpeed = CVec3();
    CEventThrownOffBike e(bike, velocity, CVec3(1, 0, 0), 49, 0, 0, nullptr, 10.0f, 0.0f, 0);
    EXPECT_EQ(e.ThrowRider(rider), 26);
    // The push is now 0.2 where it was 0.3, so x ends at 0.1 - 0.2/50 = 0.096, while the lift may
    // reach 6/70, up from 5/70.
    EXPECT_NEAR(rider->moveSpeed.x, velocity.x - 0.2f / 50.0f, 1e-5f);
    EXPECT_GE(rider->moveSpeed.z, 3.0f / 70.0f);
    EXPECT_LT(rider->moveSpeed.z, 6.0f / 70.0f);
}

TEST_F(VehicleEventsTest, TakingTheRiderOffChoosesTheSeatExit)
{
    // The exit does not simply follow the seat number. In class 9 both passenger seats tried share
    // 11, while in class 0 the seats 0, 1 and 2 give 8, 11 and 9; the driver gets 10 in both.
    struct Case {
        int32_t physicsClass;
        int32_t seat;
        uint8_t door;
    } cases[] = {{9, -1, 10}, {9, 0, 11}, {9, 2, 11}, {0, -1, 10}, {0, 0, 8}, {0, 1, 11}, {0, 2, 9}};
    for (const Case& c : cases) {
        CVehicleEntity* v = Vehicle(CVec3(0, 0, 0), c.physicsClass);
        CPedEntity* rider = Ped(4);
        Seat(v, rider, c.seat);
        CEventThrownOffBike e(v, CVec3(), CVec3(), 49, 0, 0, nullptr, 0.0f, 0.0f, 0);
        // Both sides of the link must be gone afterwards: the ped no longer counts as seated, and
        // his slot in the vehicle is null.
        e.TakeRiderOff(rider);
        EXPECT_EQ(e.doorId, c.door) << c.physicsClass << " seat " << c.seat;
        EXPECT_FALSE(rider->IsInVehicle());
        EXPECT_EQ(c.seat < 0 ? v->driver : v->passengers[c.seat], nullptr);
    }
}

TEST_F(VehicleEventsTest, PlacingTheRiderBesideAWall)
{
    world.AddGround(-5.0f);
    // A wall between the car at the origin and the rider 2 units along x; its top lies 0.2 above both.
    const int32_t low = world.BoxModel(CVec3(1.0f, -3.0f, -4.0f), CVec3(1.2f, 3.0f, 1.2f));
    world.AddBuilding(low, CVec3(0, 0, 0));
    CVehicleEntity* car = Vehicle(CVec3(0, 0, 1));
    CPedEntity* rider = Ped(4, CVec3(2, 0, 1));
    CEventThrownOffBike e(car, CVec3(), CVec3(), 51, 0, 0, nullptr, 0.0f, 0.0f, 0);
    // Not made through the fixture, so the test deletes it itself, and only after checking that
    // the rider's tracked link to it has been given up.
    auto* ridden = new CVehicleEntity;
    TrackRef(rider->secondVehicleLink, ridden);
    ASSERT_EQ(ridden->CountTrackedPointers(), 1);
    ASSERT_TRUE(e.PlaceRiderBeside(rider));
    EXPECT_EQ(rider->secondVehicleLink, nullptr);
    EXPECT_EQ(ridden->CountTrackedPointers(), 0) << "the link is released, not only cleared";
    delete ridden;
    EXPECT_NEAR(rider->GetPosition().z, 1.6f, 1e-4f) << "0.6 higher clears the wall";
    EXPECT_FLOAT_EQ(rider->heading, 0.0f);
    EXPECT_TRUE(rider->HasPedFlag(PED_FLAG_DEATH_CLEARED_B));
    EXPECT_EQ(CWorldGrid::lineTestIgnoredEntity, nullptr);

    // A wall too high for either try goes on to the seat exit: neither 0.6 up nor 0.6 down is kept.
    const int32_t high = world.BoxModel(CVec3(1.0f, -3.0f, -4.0f), CVec3(1.2f, 3.0f, 10.0f));
    // Same footprint, but reaching z 10, so raising the rider by 0.6 no longer clears it. He is
    // put back at height 1 for the second try.
    world.AddBuilding(high, CVec3(0, 0, 0));
    rider->SetPosition(CVec3(2, 0, 1));
    const bool placed = e.PlaceRiderBeside(rider);
    // Where the rider ends up is left open; only the two heights of the failed tries, 1 + 0.6 and
    // 1 - 0.6, are ruled out.
    const float z = rider->GetPosition().z;
    EXPECT_GT(std::fabs(z - 1.6f), 1e-3f);
    EXPECT_GT(std::fabs(z - 0.4f), 1e-3f);
    // The ignored entity has to be reset on this path as well, not just when the first try
    // succeeds.
    EXPECT_EQ(CWorldGrid::lineTestIgnoredEntity, nullptr);
    (void)placed;

    // Upside down, the rider faces the other way.
    CVehicleEntity* flipped = Vehicle(CVec3(-20, 0, 1));
    CPlacementMatrix& m = flipped->GetFullMatrix();
    // Turning both up and right around while keeping forward is half a roll, so the matrix stays a
    // proper rotation.
    m.up = CVec3(0, 0, -1);
    m.right = CVec3(-1, 0, 0);
    CPedEntity* other = Ped(4, CVec3(-22, 0, 1));
    CEventThrownOffBike f(flipped, CVec3(), CVec3(), 51, 0, 0, nullptr, 0.0f, 0.0f, 0);
    f.PlaceRiderBeside(other);
    // Pi and minus pi are the same direction, so the sign is dropped before comparing.
    EXPECT_NEAR(std::fabs(other->heading), 3.14159265f, 1e-4f);
}

} // namespace
