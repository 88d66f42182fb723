/*
 * Checks one step of aircraft flight and of boat handling on water against hand-worked numbers.
 * The fixture registers a box-shaped model, installs a flat sea through CBuoyancy::ms_water and
 * owns the handling records that the vehicles point to. A test adjusts those records, builds a
 * vehicle with Aircraft or Boat, calls ProcessFlight or ProcessWater, and reads the change in
 * speed. Gravity is not part of these calls, so a vehicle at rest shows just the forces under
 * test. The sea, the wind and the time step are static state that has to be put back, and each
 * test deletes its own vehicles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/ai/PedMind.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

// A flat sea at level 0 that counts its queries.
struct FlatSea {
    static inline int32_t queries = 0;
    // Returning true reports water at whatever point is asked for, so how deep a hull sits depends
    // on its own height and attitude alone.
    static bool Height(float, float, float, bool, float* h)
    {
        ++queries;
        *h = 0.0f;
        return true;
    }
    static bool HeightAndNormal(float x, float y, float z, bool deep, float* h, CVec3* n)
    {
        *n = CVec3(0.0f, 0.0f, 1.0f);
        return Height(x, y, z, deep, h);
    }
};

class FlightWaterModelTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        ResetHandlingData();
        // Replaces the global water queries, which is why TearDown has to restore the defaults.
        CBuoyancy::ms_water = {FlatSea::Height, FlatSea::HeightAndNormal};
        box.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 0.5f));
        model.SetCollision(&box, false);
        CModelDefStore::ms_models[400] = &model;
        flying = CFlyingHandling{};
        // The handling values are numbered from 1, hence the k - 1 when indexing.
        for (int32_t k = 16; k <= 18; ++k)
            flying.values[k - 1] = 1.0f;   // no turn damping
        flying.values[15 - 1] = 1.0f;      // rotor speed kept
        boat = CBoatHandling{};
        for (int32_t k : {1, 2, 9, 10, 11, 12, 13, 14})
            boat.values[k - 1] = 1.0f;
        car = &CHandlingData::Store().cars[3];
        car->mass = 1000.0f;
        car->buoyancy = 10.0f;
    }
    void TearDown() override
    {
        // Wind is static state and would push the aircraft of later tests.
        CWeatherSystem::wind = 0.0f;
        CWeatherSystem::windVector.x = CWeatherSystem::windVector.y = 0.0f;
        CModelDefStore::ms_models[400] = nullptr;
        CBuoyancy::ms_water = CBuoyancyWater::Defaults();
        ResetHandlingData();
        VehicleTestWorld::TearDown();
    }
    // The vehicle points at the fixture's flying record and does not copy it, so a test can change
    // values before or after this call. A source of 2 makes a mission vehicle. The caller deletes
    // the result.
    CVehicleEntity* Aircraft(float height, uint8_t source = 1)
    {
        CVehicleEntity* v = Car(400, source);
        v->specialHandling = &flying;
        v->GetFullMatrix().MakeIdentity();
        v->SetPosition(CVec3(0.0f, 0.0f, height));
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        return v;
    }
    // Builds a level boat of mass 1000 with its origin at height z; at 0 the one-unit-high box is
    // half under water. The caller deletes it.
    CBoatEntity* Boat(float z)
    {
        CBoatEntity* v = new CBoatEntity(400, 1);
        v->m_mass = 1000.0f;
        v->m_turnMass = 2000.0f;
        v->handling = car;
        v->buoyancyConstant = car->buoyancy;
        v->GetFullMatrix().MakeIdentity();
        v->SetPosition(CVec3(0.0f, 0.0f, z));
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        return v;
    }
    CCollisionShape box;
    CVehicleModelDef model;
    CFlyingHandling flying;
    CBoatHandling boat;
    CCarHandling* car = nullptr;
};

TEST_F(FlightWaterModelTest, CeilingBands)
{
    // An excess of -1 means that no ceiling applies. Modes 1 and 2 are limited from 500, are free
    // again at 950 and 1499, and at 1600 are limited once more, still measured from 500: 1600 -
    // 500 = 1100. For mode 6 the ceiling is 800, so 830 gives 30.
    struct Case {
        int32_t mode;
        float height, excess;
    } cases[] = {{1, 499.0f, -1.0f}, {1, 500.0f, 0.0f},   {2, 900.0f, 400.0f}, {1, 950.0f, -1.0f},
                 {2, 1499.0f, -1.0f}, {1, 1600.0f, 1100.0f}, {3, 799.0f, -1.0f}, {6, 830.0f, 30.0f}};
    for (const Case& c : cases) {
        float a = 0.0f, b = 0.0f;
        CVehicleEntity::CeilingExcess(c.mode, c.height, &a, &b);
        EXPECT_EQ(a, c.excess) << c.mode << " at " << c.height;
        EXPECT_EQ(b, c.excess);
    }
}

TEST_F(FlightWaterModelTest, HelicopterWithoutThrottleSettlesSlowly)
{
    CVehicleEntity* heli = Aircraft(100.0f);
    // The two terms add up to 0.004 + 0.0036 = 0.0076, just short of the 0.008 that weight takes
    // per step, hence the slow settling.
    heli->ProcessFlight(6, 0.0f, 0.0f, 0.0f, 0.0f);
    // The pull towards vertical speed 0.5 and the lift 0.45, each x 0.008.
    EXPECT_NEAR(heli->moveSpeed.z, 0.5f * 0.008f + 0.45f * 0.008f, 1e-6f);
    EXPECT_NEAR(heli->moveSpeed.x, 0.0f, 1e-7f);
    // Above its ceiling the lift falls off by 10 / (excess + 10).
    CVehicleEntity* high = Aircraft(810.0f);
    high->ProcessFlight(6, 0.0f, 0.0f, 0.0f, 0.0f);
    // At 810 the excess is 10, so the lift is halved by 10 / (10 + 10) and the total drops to
    // 0.0058.
    EXPECT_NEAR(high->moveSpeed.z, 0.5f * 0.008f + 0.45f * 0.008f * 0.5f, 1e-6f);
    delete high;
    delete heli;
}

TEST_F(FlightWaterModelTest, FixedWingLiftAboveTheCeiling)
{
    flying.values[10 - 1] = 0.02f;   // form lift
    flying.values[11 - 1] = 0.02f;   // angle-of-attack lift
    // The angle of attack for a speed of 1 forward and 0.5 down, about -0.464 radians. Being
    // negative, it adds lift: free3 is about 0.0293 and free1 about 0.0133.
    const float alpha = std::asin(-0.5f / std::sqrt(1.25f));
    const float free3 = 0.02f - alpha * 0.02f;     // mode 3: more than the weight 0.008
    const float free1 = 0.004f - alpha * 0.02f;    // mode 1: form lift limited to 0.004 / f^2
    // Above the ceiling the lift is held to a share of the weight that falls evenly to zero over
    // 50 units: 20 above leaves 0.6, 30 above leaves 0.4, and 50 or more leaves none. Mode 1 adds
    // a further 0.004 that is not cut. At 1000 it is in the free band, so the full lift returns.
    struct Case {
        const char* what;
        int32_t mode;
        float height;
        float rise;   // change of vertical speed
    } cases[] = {
        {"plane below its ceiling", 3, 700.0f, free3},
        {"plane at 830: 0.4 of the weight", 3, 830.0f, 0.4f * 0.008f},
        {"plane at 850: none", 3, 850.0f, 0.0f},
        {"plane at 900: none", 3, 900.0f, 0.0f},
        {"remote plane at 400", 1, 400.0f, 0.004f + free1},
        {"remote plane at 520: 0.6", 1, 520.0f, 0.004f + 0.6f * 0.008f},
        {"remote plane at 1000: not limited", 1, 1000.0f, 0.004f + free1},
    };
    for (const Case& c : cases) {
        CVehicleEntity* plane = Aircraft(c.height);
        plane->moveSpeed = CVec3(0.0f, 1.0f, -0.5f);
        plane->ProcessFlight(c.mode, 0.0f, 0.0f, 0.0f, 0.0f);
        // Subtracting the starting speed of -0.5 leaves the change made by this one step.
        EXPECT_NEAR(plane->moveSpeed.z - -0.5f, c.rise, 1e-6f) << c.what;
        delete plane;
    }
}

TEST_F(FlightWaterModelTest, ClampsAndWind)
{
    CVehicleEntity* fast = Aircraft(100.0f);
    fast->moveSpeed = CVec3(3.0f, 0.0f, 0.0f);
    fast->turnSpeed = CVec3(0.0f, 0.0f, 1.0f);
    // Both speeds start well over their limits, 3 against 1.5 and 1 against 0.2, so the lengths
    // afterwards are the limits themselves.
    fast->ProcessFlight(3, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(fast->moveSpeed.Length(), 1.5f, 1e-5f);
    EXPECT_NEAR(fast->turnSpeed.Length(), 0.2f, 1e-6f);
    delete fast;

    // A side wind pushes through the sideslip term, but not a mission vehicle.
    flying.values[5 - 1] = 0.1f;
    flying.values[14 - 1] = 1.0f;
    CWeatherSystem::wind = 1.0f;
    CWeatherSystem::windVector.x = 1.0f;
    for (uint8_t source : {uint8_t{1}, uint8_t{2}}) {
        CVehicleEntity* v = Aircraft(100.0f, source);
        v->ProcessFlight(3, 0.0f, 0.0f, 0.0f, 0.0f);
        // The aircraft is at rest, so the wind is its whole sideslip: 1 x 0.1 gives 0.1. For
        // source 2 the wind is left out and nothing moves it.
        EXPECT_NEAR(v->moveSpeed.x, source == 2 ? 0.0f : 0.1f, 1e-6f) << int(source);
        delete v;
    }
}

TEST_F(FlightWaterModelTest, NothingWithoutHandlingOrTime)
{
    CVehicleEntity* v = Aircraft(100.0f);
    v->specialHandling = nullptr;
    // The last input is at full, so a missing early exit would show up as vertical speed.
    v->ProcessFlight(6, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(v->moveSpeed.z, 0.0f);
    v->specialHandling = &flying;
    CFrameClock::timeStep = 0.0f;
    v->ProcessFlight(6, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(v->moveSpeed.z, 0.0f);
    // The time step is global, so it is set back to 1 before other code relies on it.
    CFrameClock::timeStep = 1.0f;
    delete v;
}

TEST_F(FlightWaterModelTest, CapsizedStillBoatSinksAndItsDriverDrowns)
{
    CBoatEntity* v = Boat(-5.0f);
    // A turn of about 143 degrees about the forward axis gives up.z = cos(angle) = -0.8, well
    // upside down.
    v->GetFullMatrix().MakeRotationY(std::acos(-0.8f));
    // The position is set again because the matrix has just been rebuilt.
    v->SetPosition(CVec3(0.0f, 0.0f, -5.0f));
    ASSERT_NEAR(v->GetFullMatrix().up.z, -0.8f, 1e-5f);
    CPedEntity* driver = Ped(4);
    v->SetDriver(driver);
    // ProcessWater takes this by reference and carries the submersion from one call to the next,
    // so the second call below reuses it.
    float last = 0.0f;
    EXPECT_TRUE(v->ProcessWater(&boat, last, false, false));
    EXPECT_TRUE(v->HasVehicleFlag(1ull << 30));
    EXPECT_TRUE(v->m_physicalFlags & PHYS_IN_WATER);
    // Sinking reaches the driver in two ways: an event of type 9 in the queue of his mind, and a
    // flag on the ped.
    EXPECT_NE(driver->mind->eventQueue.FindByType(9), nullptr);
    EXPECT_TRUE(driver->HasPedFlag(PED_FLAG_SUNK_IN_VEHICLE));
    // Moving, it is not sunk.
    v->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    v->ProcessWater(&boat, last, false, false);
    // The bit is worked out afresh on each call: sideways speed of 0.2 clears it although the boat
    // is still upside down.
    EXPECT_FALSE(v->HasVehicleFlag(1ull << 30));
    // The driver leaves his seat before either object is deleted, so neither is left pointing at
    // the other.
    v->DropDriver(false);
    delete driver;
    delete v;
}

TEST_F(FlightWaterModelTest, ABoatsHullIsCarriedPointByPointWithoutSpinning)
{
    // Half under water on a flat sea: a level boat rises without rolling or yawing; a rolled one is turned back.
    for (const float roll : {0.0f, 0.2f, -0.2f}) {
        CBoatEntity* v = Boat(0.0f);
        v->GetFullMatrix().MakeRotationY(roll);
        v->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        float last = 0.0f;
        EXPECT_TRUE(v->ProcessWater(&boat, last, false, false));
        EXPECT_GT(v->moveSpeed.z, 0.0f) << roll;
        EXPECT_NEAR(v->turnSpeed.z, 0.0f, 1e-6f) << roll << ": no spin";
        // The part of the turn about the boat's forward axis, that is its roll rate. A righting
        // turn has the opposite sign to the roll, so the product below is negative for 0.2 and
        // -0.2 alike.
        const float rollSpeed = CVec3::Dot(v->turnSpeed, v->GetFullMatrix().forward);
        if (roll == 0.0f)
            EXPECT_NEAR(rollSpeed, 0.0f, 1e-6f);
        else
            EXPECT_LT(rollSpeed * roll, 0.0f) << roll << ": turned back towards level";
        delete v;
    }
}

TEST_F(FlightWaterModelTest, RudderAndThrust)
{
    car->value21to27[0] = 0.01f;   // thrust
    car->value18 = 0.5f;           // rudder
    // Full gas adds 0.4 straight ahead. With the rudder at 0.5 the same push is split into about
    // 0.19 sideways and 0.35 forward, with 0.2 downwards. At z = 2 the rudder is clear of the sea,
    // so gas and steering do nothing.
    struct Case {
        const char* what;
        float z;
        float gas, steer;
        CVec3 speed;
        CVec3 change;   // of the move speed, besides the buoyancy
    } cases[] = {
        {"at rest, rudder over, no gas: no rudder force", 0.0f, 0.0f, 0.5f, CVec3(0.02f, 0.0f, 0.0f), CVec3()},
        {"full gas, rudder over: thrust partly down", 0.0f, 1.0f, 0.5f, CVec3(),
         CVec3(std::sin(0.5f) * 0.4f, std::cos(0.5f) * 0.4f, -0.5f * 0.4f)},
        {"full gas, rudder straight", 0.0f, 1.0f, 0.0f, CVec3(), CVec3(0.0f, 0.4f, 0.0f)},
        {"rudder out of the water", 2.0f, 1.0f, 0.5f, CVec3(), CVec3()},
    };
    for (const Case& c : cases) {
        CBoatEntity* v = Boat(c.z);
        v->gasPedal = c.gas;
        v->steerAngle = c.steer;
        v->moveSpeed = c.speed;
        float last = 0.25f;   // the hull's submersion: not entering the water
        v->ProcessWater(&boat, last, false, false);
        // waterImpact is the buoyancy as an impulse. Divided by the mass of 1000 it becomes a
        // speed, which is taken off so that rudder and thrust remain.
        const CVec3 buoyancy = v->waterImpact * (1.0f / 1000.0f);
        const CVec3 d = v->moveSpeed - c.speed - buoyancy;
        EXPECT_NEAR(d.x, c.change.x, 1e-5f) << c.what;
        EXPECT_NEAR(d.y, c.change.y, 1e-5f) << c.what;
        EXPECT_NEAR(d.z, c.change.z, 1e-5f) << c.what;
        EXPECT_EQ((v->boatFlags & CBoatEntity::kFlagRudderInWater) != 0, c.z < 1.0f) << c.what;
        delete v;
    }
}

TEST_F(FlightWaterModelTest, LostSteeringKeepsTheRudderFinite)
{
    car->value18 = 0.5f;
    car->value21to27[2] = 2.0f;   // steering loss: t = 1 - 2 x forward speed
    CBoatEntity* v = Boat(0.0f);
    v->SetStatus(VEHICLE_STATUS_PLAYER);
    v->gasPedal = 0.2f;
    v->steerAngle = 0.5f;
    // The speed is chosen to make 1 - 2 x 0.5 exactly zero, the value at which dividing by t would
    // give infinity or NaN. The checks ask for finite results, not for particular ones.
    v->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);   // t = 0
    float last = 0.0f;
    v->ProcessWater(&boat, last, false, false);
    EXPECT_TRUE(std::isfinite(v->turnSpeed.x) && std::isfinite(v->turnSpeed.y) && std::isfinite(v->turnSpeed.z));
    EXPECT_TRUE(std::isfinite(v->moveSpeed.Length()));
    delete v;
}

} // namespace
