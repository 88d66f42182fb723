/*
 * Checks when riders are thrown off a motorbike, what impacts do to its health and stand, and how
 * driver control works by status. The fixture seats peds on one ready bike; a test then sets the
 * bike's state, calls an entry point and reads the result from the bike or from the event queue in
 * a rider's mind. Seats hold pointers to the peds, so tests that seat riders empty the seats again
 * before TearDown deletes the peds and, after them, the bike.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/InputFakes.h"
#include "tests/Code/ai/TypedLeaf.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

namespace {

class MotorbikeRiderTest : public MotorbikeTestWorld {
protected:
    void SetUp() override
    {
        // The base fills the handling records, so it has to run before the damage multiplier is
        // set and before the bike is constructed from them.
        MotorbikeTestWorld::SetUp();
        CHandlingData::Store().cars[kBikeHandling].value29 = 1.0f;   // collision damage multiplier
        BikeModel();
        bike = NewBike();
        bike->SetStatus(VEHICLE_STATUS_PHYSICS);
        bike->vehicleFlags |= VehicleFlag::canBeDamaged;
        CStatTracker::WriteValue(1, 0.0f);   // no progress total: 0 % complete
    }
    void TearDown() override
    {
        // Zones and input handlers are static and would carry over into the next test.
        CAttributeZones::Reset();
        CInputDevices::Shutdown();
        // Peds go before the base TearDown, which deletes the bikes, so the vehicle they refer to
        // is still there while they are destroyed.
        for (CPedEntity* p : peds)
            delete p;
        peds.clear();
        MotorbikeTestWorld::TearDown();
    }
    // Links both sides: the ped gets its driving state, vehicle and flag, the bike gets the seat.
    // Type 0 yields the player; a negative seat means the driver and 0 upwards is a passenger
    // index.
    CPedEntity* Rider(int32_t type, int32_t seat)
    {
        CPedEntity* p = type == 0 ? Player() : Ped(type);
        p->pedState = PED_DRIVING;
        p->SetVehicle(bike);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        // A passenger slot is registered with the ped by its address. It must be untracked before
        // it is cleared by hand, or the registration stays behind in the ped's list.
        if (seat < 0)
            bike->SetDriver(p);
        else
            bike->passengers[seat] = static_cast<CPedEntity*>(p->TrackPointer(
                reinterpret_cast<CWorldEntity**>(&bike->passengers[seat])));
        peds.push_back(p);
        return p;
    }
    // Gives null when no event of type 8 is queued, which the tests read as "stayed on". The event
    // belongs to the ped's queue and must not be deleted here.
    static const CEventThrownOffBike* Thrown(const CPedEntity* p)
    {
        return static_cast<const CEventThrownOffBike*>(p->mind->eventQueue.FindByType(8));
    }
    // The class 0 to 3 is split over two ped flags, the low bit in 91 and the high bit in 92.
    // Class 2, for example, clears 91 and sets 92.
    static void SetFallOffClass(CPedEntity* p, int32_t c)
    {
        p->SetPedFlag(64 + 27, (c & 1) != 0);
        p->SetPedFlag(64 + 28, (c & 2) != 0);
    }

    CMotorbikeEntity* bike = nullptr;
    std::vector<CPedEntity*> peds;
};

// A side impact (along the bike's right axis) gives K = 1.6 x impulse x 0.45 for an AI rider of a 500 kg bike, and
// 0.42 of that for a player.
TEST_F(MotorbikeRiderTest, KnockOffTable)
{
    // By the formula above, 110 gives 79.2, over 75, and 104 gives 74.88, just under. A player at
    // 110 reaches only about 33.3. For class 3 the bound is 20: 50 gives 36 and 27 gives 19.44.
    struct Case {
        const char* what;
        bool player;
        int32_t driverClass;
        int32_t passengerClass;   // -1: no passenger
        int32_t task;             // the driver's current primary task, 0 none
        int32_t pedType;
        float impulse;
        bool thrown;
    } cases[] = {
        {"AI above 75", false, 0, -1, 0, 4, 110.0f, true},
        {"AI at 75", false, 0, -1, 0, 4, 104.0f, false},
        {"player at the AI's impulse", true, 0, -1, 0, 0, 110.0f, false},
        {"player at 1/0.42 of it", true, 0, -1, 0, 0, 110.0f / 0.42f, true},
        {"class 3 between 20 and 75", false, 3, -1, 0, 4, 50.0f, true},
        {"class 3 at 20", false, 3, -1, 0, 4, 27.0f, false},
        {"class 2 between 20 and 75", false, 2, -1, 0, 4, 50.0f, false},
        {"class 1 driver", false, 1, -1, 0, 4, 500.0f, false},
        {"class 1 passenger", false, 0, 1, 0, 4, 500.0f, false},
        {"ordinary passenger", false, 0, 0, 0, 4, 500.0f, true},
        {"drive-by rider", false, 0, -1, 1022, 4, 500.0f, false},
        {"drive-by cop", false, 0, -1, 1022, 6, 500.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->SetStatus(c.player ? VEHICLE_STATUS_PLAYER : VEHICLE_STATUS_PHYSICS);
        CPedEntity* driver = Rider(c.pedType, -1);
        SetFallOffClass(driver, c.driverClass);
        if (c.task)
            driver->mind->taskManager.AssignPrimary(new TypedLeaf(c.task), 3);
        CPedEntity* passenger = nullptr;
        if (c.passengerClass >= 0) {
            passenger = Rider(4, 0);
            SetFallOffClass(passenger, c.passengerClass);
        }
        // The outcome covers the whole bike: a class 1 passenger keeps the driver on as well,
        // which is why one expected value serves both riders below.
        const int32_t result = CMotorbikeEntity::ApplyRiderKnockOff(bike, CVec3(1, 0, 0), c.impulse);
        EXPECT_EQ(result, c.thrown ? 1 : 0);
        const CEventThrownOffBike* event = Thrown(driver);
        EXPECT_EQ(event != nullptr, c.thrown);
        if (event) {
            EXPECT_EQ(event->cause, 49);
            // The event carries the raw impulse, not the scaled value that was compared with the
            // bound.
            EXPECT_EQ(event->pushForce, c.impulse);
            EXPECT_NE(event->riderFlags & CEventThrownOffBike::kWasDriver, 0);
        }
        if (passenger) {
            const CEventThrownOffBike* other = Thrown(passenger);
            EXPECT_EQ(other != nullptr, c.thrown);
            if (other) {
                EXPECT_EQ(other->riderFlags & 1, 0) << "only the driver posts with flag bit 0";
            }
        }
        // The seats are emptied so the next row starts with a bare bike. The ped itself lives on
        // in the list until TearDown, and the player record is cleared so that a later row does
        // not find this ped there.
        bike->SetDriver(nullptr);
        if (passenger)
            passenger->UntrackPointer(reinterpret_cast<CWorldEntity**>(&bike->passengers[0]));
        bike->passengers[0] = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
}

TEST_F(MotorbikeRiderTest, ProtectedZoneKeepsThePlayerOn)
{
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    CPedEntity* driver = Rider(0, -1);
    driver->SetPosition(CVec3(1, 1, 1));
    CAttributeZones::AddZone(CVec3(0, 0, 0), 0x2, 5, 0, -5, 0, 5, 5);
    CAttributeZones::playerZoneFlags = 0x2;
    // For a player, 1000 scales to 1.6 x 1000 x 0.45 x 0.42 = 302.4, far above 75, so only the
    // zone can keep the rider on. The same hit throws as soon as the zone flags are cleared.
    EXPECT_EQ(CMotorbikeEntity::ApplyRiderKnockOff(bike, CVec3(1, 0, 0), 1000.0f), 0);
    CAttributeZones::playerZoneFlags = 0;
    EXPECT_EQ(CMotorbikeEntity::ApplyRiderKnockOff(bike, CVec3(1, 0, 0), 1000.0f), 1);
    bike->SetDriver(nullptr);
}

TEST_F(MotorbikeRiderTest, ImpactDamageToHealth)
{
    // Worked rows: (125 - 25) / 4 = 25 leaves 975, and armoured (145 - 25) / 12 = 10 leaves 990. A
    // threshold of 0 does not hold damage back, while 1 does for the same impulse. The stop at 1
    // applies only to a bike that was above 1.
    struct Case {
        const char* what;
        float health;
        float impulse;
        float threshold;
        bool armoured;
        float expected;
    } cases[] = {
        {"a quarter of the excess above 25", 1000.0f, 125.0f, 0.0f, false, 975.0f},
        {"armoured: a twelfth", 1000.0f, 145.0f, 0.0f, true, 990.0f},
        {"up to 25 nothing", 1000.0f, 25.0f, 0.0f, false, 1000.0f},
        {"above the threshold nothing", 1000.0f, 125.0f, 1.0f, false, 1000.0f},
        {"never from above 1 to below 1", 10.0f, 1000.0f, 0.0f, false, 1.0f},
        {"from 1 on it may fall", 1.0f, 125.0f, 0.0f, false, -24.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->health = c.health;
        bike->m_damageImpulse = c.impulse;
        bike->SetVehicleFlag(1ull << 15, c.armoured);
        bike->ApplyImpactDamage(0, nullptr, CVec3(), CVec3(0, 0, 1), 49, c.threshold);
        EXPECT_FLOAT_EQ(bike->health, c.expected);
    }

    // Below 250 the fire culprit is kept once.
    bike->health = 300.0f;
    bike->m_damageImpulse = 500.0f;
    bike->ApplyImpactDamage(0, nullptr, CVec3(), CVec3(0, 0, 1), 49, 0.0f);
    EXPECT_LT(bike->health, 250.0f);
    EXPECT_NE(bike->bikeFlags & CMotorbikeEntity::kFireCulpritKept, 0);

    // A scaled impact above 20 knocks a parked bike off its stand.
    bike->bikeFlags = CMotorbikeEntity::kOnStand;
    // With a multiplier of 1 the scaled impact is 21: above the stand's bound of 20, yet below the
    // 25 at which health starts to suffer. The stand must therefore react even to hits that cost
    // no health.
    bike->m_damageImpulse = 21.0f;
    bike->ApplyImpactDamage(0, nullptr, CVec3(), CVec3(0, 0, 1), 49, 0.0f);
    EXPECT_EQ(bike->bikeFlags & CMotorbikeEntity::kOnStand, 0);
}

TEST_F(MotorbikeRiderTest, BothPedalsAtAStandstill)
{
    CPedEntity* driver = Rider(0, -1);
    (void)driver;
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    auto* h = new testkit::FakeInputDevice(0);
    CInputDevices::handler[0] = h;
    // The extra half keeps the value clear of a rounding edge when it is cut to a whole step of
    // 255, so exactly 200 and 160 come out.
    h->down[MAPPING_ACCELERATE] = 200.5f / 255.0f;
    h->down[MAPPING_BRAKE] = 160.5f / 255.0f;
    // The same bike is used as both kinds, so burnout and speed are reset each time. Kind 9 keeps
    // both pedals and burns out; kind 10 nets them, 200 - 160 = 40, and leaves the brake at 0.
    for (int32_t kind : {9, 10}) {
        SCOPED_TRACE(kind);
        bike->vehicleKind = kind;
        bike->burnout = 0;
        bike->moveSpeed = CVec3(0, 0, 0);
        bike->ProcessPlayerControls(0);
        if (kind == 9) {
            EXPECT_EQ(bike->burnout, 1);
            EXPECT_FLOAT_EQ(bike->gasPedal, 200.0f / 255.0f);
            EXPECT_FLOAT_EQ(bike->brakePedal, 160.0f / 255.0f);
        } else {
            EXPECT_EQ(bike->burnout, 0) << "a bicycle never burns out";
            EXPECT_FLOAT_EQ(bike->gasPedal, 40.0f / 255.0f);
            EXPECT_FLOAT_EQ(bike->brakePedal, 0.0f);
        }
    }
    bike->SetDriver(nullptr);
}

TEST_F(MotorbikeRiderTest, NoseDiveThrowsBothRiders)
{
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    CPedEntity* driver = Rider(0, -1);
    CPedEntity* passenger = Rider(4, 0);
    CInputDevices::handler[0] = new testkit::FakeInputDevice(0);
    // The limit is compared as a sine. At 80 degrees nose down, forward.z is about -0.985, well
    // past the -0.174 stored here.
    CHandlingData::Store().bikes[0].values[12 - 1] = std::sin(-10.0f * kDeg);
    // Pitched nose down by 80 degrees with the front wheel still touching.
    CPlacementMatrix& m = bike->GetFullMatrix();
    m.forward = CVec3(0, std::cos(80 * kDeg), -std::sin(80 * kDeg));
    m.up = CVec3(0, std::sin(80 * kDeg), std::cos(80 * kDeg));
    // Index 0 belongs to the front wheel; a timer above 0 counts as ground contact.
    bike->wheelContactTimer[0] = 4.0f;
    bike->ProcessPlayerControls(0);
    for (CPedEntity* p : {driver, passenger}) {
        const CEventThrownOffBike* e = Thrown(p);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->cause, 54);
        EXPECT_EQ(e->side, 1);
    }
    bike->SetDriver(nullptr);
    passenger->UntrackPointer(reinterpret_cast<CWorldEntity**>(&bike->passengers[0]));
    bike->passengers[0] = nullptr;
}

TEST_F(MotorbikeRiderTest, DriverControlByStatus)
{
    struct Case {
        uint8_t status;
        float speed;
        bool ridden;
        float brake;
        bool handbrake;
    } cases[] = {
        {VEHICLE_STATUS_WRECKED, 0.0f, false, 0.05f, true},
        {VEHICLE_STATUS_PLAYER_REMOTE_HOME, 0.0f, true, 1.0f, true},
        {VEHICLE_STATUS_PLAYER_REMOTE_HOME, 0.5f, true, 0.0f, false},
        {VEHICLE_STATUS_ABANDONED, 0.0f, false, 0.0f, true},
        {1, 0.0f, true, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        bike->SetStatus(c.status);
        bike->moveSpeed = CVec3(0, c.speed, 0);
        // The brake starts at 0.5 and the handbrake off, so a row shows what its status wrote.
        // Status 1 leaves both alone, while the remote-held status brakes fully at a standstill
        // and lets go at speed 0.5.
        bike->brakePedal = 0.5f;
        bike->SetVehicleFlag(VehicleFlag::handbrake, false);
        bike->bikeFlags = CMotorbikeEntity::kHighWheelie;
        uint32_t flags = 0;
        EXPECT_EQ(bike->ProcessDriverControl(&flags), 1);
        EXPECT_EQ((flags & CMotorbikeEntity::kStepRidden) != 0, c.ridden);
        EXPECT_FLOAT_EQ(bike->brakePedal, c.brake);
        EXPECT_EQ(bike->HasVehicleFlag(VehicleFlag::handbrake), c.handbrake);
        EXPECT_EQ((bike->bikeFlags & CMotorbikeEntity::kHighWheelie) != 0, c.status == 1)
            << "the high-wheelie mark is cleared after the parked, wrecked and held statuses";
    }
    // A status without handling of its own still returns 1 but leaves the step flags at 0, so the
    // bike does not count as ridden.
    bike->SetStatus(13);
    uint32_t flags = 0;
    EXPECT_EQ(bike->ProcessDriverControl(&flags), 1);
    EXPECT_EQ(flags, 0u);
}

// The player's driver control drops the bike's registrations whose pointer was overwritten without untracking, and
// keeps those that still point at it.
TEST_F(MotorbikeRiderTest, PlayerDriverControlDropsStaleRegistrations)
{
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    Rider(0, -1);
    CInputDevices::handler[0] = new testkit::FakeInputDevice(0);
    // The variable's own address is registered while it is being initialised. That is fine, as
    // only the address is needed at this point.
    CWorldEntity* kept = bike->TrackPointer(&kept);
    CWorldEntity* stale = bike->TrackPointer(&stale);
    // Overwriting without untracking leaves a registration whose slot no longer points at the
    // bike, which is the state the clean-up looks for.
    stale = nullptr;
    auto registered = [this](CWorldEntity** slot) {
        for (const CTrackedRef* r = bike->m_trackedRefs; r; r = r->next)
            if (r->slot == slot)
                return true;
        return false;
    };
    ASSERT_TRUE(registered(&stale));
    uint32_t flags = 0;
    bike->ProcessDriverControl(&flags);
    EXPECT_FALSE(registered(&stale));
    EXPECT_TRUE(registered(&kept));
    // This slot is a local variable. It has to be untracked before the test returns, or the bike's
    // list would hold an address on a dead stack frame when the bike is deleted.
    bike->UntrackPointer(&kept);
    bike->SetDriver(nullptr);
}

} // namespace
