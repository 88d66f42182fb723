/*
 * Checks a car's control step and the calculations around it: wheel probe lines, freezing at rest,
 * wheel contact timers, drive and steering limits, axle angles, fire, water and deferral to a
 * second pass. The fixture puts one handling record and one model into the static stores and
 * builds a car on them, and each test changes that state before calling ControlStep or one helper
 * directly. Several inputs are static and outlive a test: cheat flags, camera position, water
 * hooks, surface records and the second-pass marker. A test that changes water, surface record
 * bits or the pass marker puts them back itself, while the fixture clears the cheats and handling
 * data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "OS/OsLog.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

constexpr float kStepTestPi = 3.1415927f;

// Holds one player-status car at the origin with an identity matrix. The shape and model are
// members of the fixture and the store keeps only a pointer to the model, so the car has to go
// before they do.
class CarControlStepTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        ResetHandlingData();
        record = &CHandlingData::Store().cars[3];
        record->id = 3;
        record->mass = 1500.0f;
        record->value8 = 0.8f;             // traction
        record->value17 = 0.0004f * 8.0f;  // brake
        record->value20 = 30.0f;           // steering lock
        record->value21to27[0] = 2.0f;     // suspension force
        record->value21to27[3] = 0.3f;     // upper limit
        record->value21to27[4] = -0.15f;   // lower limit
        record->transmission.driveType = 'R';
        record->transmission.gearCount = 5;
        record->transmission.topSpeed = 1.0f;
        record->transmission.reverseTopSpeed = -0.3f;
        record->transmission.engineAcceleration = 0.01f;
        record->transmission.engineInertia = 10.0f;
        // Setup runs once the gear count, top speeds, acceleration and inertia are filled in, so
        // that it works from these values.
        record->transmission.Setup();
        shape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.5f));
        // A radius of 1 does not cover the box, whose far corner is about 2.69 away. The probe
        // line test relies on this to see the sphere grow.
        shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f);
        model.SetCollision(&shape, false);
        model.handlingIndex = 3;
        model.frontWheelScale = 0.7f;
        model.rearWheelScale = 0.8f;
        // The model is registered under 400 with its shape, handling index and wheel scales
        // already set, because the car on the next line is created from that id.
        CModelDefStore::ms_models[400] = &model;
        car = new CCarEntity(400, 1, 1);
        car->handling = record;
        car->handlingFlags = 0;
        car->m_mass = 1500.0f;
        car->m_turnMass = 3000.0f;
        // Without gravity a car at rest keeps zero speed, which the freezing test needs. A test
        // that wants gravity sets the flag again.
        car->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        car->GetFullMatrix().MakeIdentity();
        car->SetStatus(VEHICLE_STATUS_PLAYER);
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The car is deleted while its model is still registered and its shape still has data;
        // only then are both taken away.
        delete car;
        shape.RemoveData();
        CModelDefStore::ms_models[400] = nullptr;
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        ResetHandlingData();
        VehicleTestWorld::TearDown();
    }

    CCarHandling* record = nullptr;
    CCollisionShape shape;
    CVehicleModelDef model;
    CCarEntity* car = nullptr;
};

// The probe line of a wheel starts at the upper suspension limit and ends half a wheel size below
// the lower one. Travel is 0.3 + 0.15 = 0.45, so a front line of wheel size 0.7 ends at -0.5 and
// is 0.8 long.
TEST_F(CarControlStepTest, ProbeLinesGiveRideAndHubHeights)
{
    car->BuildWheelProbeLines();
    ASSERT_NE(shape.data, nullptr);
    ASSERT_EQ(shape.data->numLines, 4);
    const CCollisionLine* lines = shape.data->Lines();
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Wheels 0 and 2 are the front ones and take the front scale; 1 and 3 take the rear scale.
        const float size = (i == 0 || i == 2) ? 0.7f : 0.8f;
        EXPECT_FLOAT_EQ(lines[i].start.z, 0.3f);
        EXPECT_FLOAT_EQ(lines[i].end.z, -0.15f - size / 2.0f);
        EXPECT_FLOAT_EQ(car->suspensionTravel[i], 0.45f);
        EXPECT_FLOAT_EQ(car->probeLineLength[i], 0.45f + size / 2.0f);
    }
    // 1 - 1/(4k) = 0.875 of the travel.
    EXPECT_FLOAT_EQ(car->rideHeightFront, 0.35f + 0.45f * 0.875f - 0.3f);
    // In numbers the front ride height is 0.35 + 0.39375 - 0.3 = 0.44375 and the rear one 0.49375.
    EXPECT_FLOAT_EQ(car->rideHeightRear, 0.4f + 0.45f * 0.875f - 0.3f);
    EXPECT_FLOAT_EQ(car->wheelHubHeight[0], 0.35f - car->rideHeightFront);
    // A rear hub is also measured from the front ride height: 0.4 - 0.44375 = -0.04375.
    EXPECT_FLOAT_EQ(car->wheelHubHeight[3], 0.4f - car->rideHeightFront);
    // The box reaches down to the front line's end; the sphere covers the box.
    EXPECT_FLOAT_EQ(shape.box.min.z, -0.5f);
    EXPECT_FLOAT_EQ(shape.sphere.radius, CVec3(1.0f, 2.0f, 1.5f).Length());

    // A suspension force of 0 leaves the settling term out instead of dividing by zero.
    record->value21to27[0] = 0.0f;
    car->BuildWheelProbeLines();
    EXPECT_FLOAT_EQ(car->rideHeightFront, 0.35f - 0.3f);
    EXPECT_TRUE(std::isfinite(car->rideHeightRear));
}

// The counter climbs by one in each quiet step up to 10 and stays there. The step that finds it
// already at 10 sets the frozen flag, and movement clears both.
TEST_F(CarControlStepTest, ParkedCarFreezesOnItsEleventhQuietStep)
{
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    for (int32_t step = 1; step <= 10; ++step) {
        car->ControlStep();
        EXPECT_FALSE(car->HasPhys(PHYS_FROZEN)) << step;
        EXPECT_EQ(car->m_counterByte, step);
    }
    car->ControlStep();
    EXPECT_TRUE(car->HasPhys(PHYS_FROZEN));
    EXPECT_EQ(car->m_counterByte, 10);
    for (int32_t step = 0; step < 5; ++step) {
        car->ControlStep();
        EXPECT_TRUE(car->HasPhys(PHYS_FROZEN));
        EXPECT_EQ(car->m_counterByte, 10);
    }
    // A push wakes it.
    car->moveSpeed = CVec3(0.05f, 0.0f, 0.0f);
    car->ControlStep();
    EXPECT_FALSE(car->HasPhys(PHYS_FROZEN));
    EXPECT_EQ(car->m_counterByte, 0);
}

TEST_F(CarControlStepTest, WreckedCarInWaterNearTheCameraNeverFreezes)
{
    car->SetStatus(VEHICLE_STATUS_WRECKED);
    struct Case {
        float distance;
        bool freezes;
    };
    for (const Case c : {Case{30.0f, false}, Case{60.0f, true}}) {
        SCOPED_TRACE(c.distance);
        // Both cases share one car, so the counter and the frozen flag left by the first are
        // cleared before the second.
        car->m_counterByte = 0;
        car->m_physicalFlags &= ~PHYS_FROZEN;
        CGameCamera::cameraMatrix.position = CVec3(c.distance, 0.0f, 0.0f);
        bool frozen = false;
        // Twenty steps are well past the eleven a quiet car needs, so a car that has not frozen by
        // then is being kept awake. The water flag is set before each step so that every step sees
        // it.
        for (int32_t step = 0; step < 20; ++step) {
            car->m_physicalFlags |= PHYS_IN_WATER;
            car->ControlStep();
            frozen = frozen || car->HasPhys(PHYS_FROZEN);
        }
        EXPECT_EQ(frozen, c.freezes);
    }
}

// Contact is kept as a timer per wheel: a touching wheel sets it to 4 and each later step without
// contact takes off the time step. The ground counts follow the timers, not the momentary touch.
TEST_F(CarControlStepTest, LiftedWheelCountsAsOnTheGroundForFourTimeUnits)
{
    record->transmission.driveType = 'F';
    for (int32_t i = 0; i < 4; ++i) {
        car->suspensionTravel[i] = 0.2f;
        car->probeLineLength[i] = 0.4f;
    }
    CFrameClock::timeStep = 1.5f;
    // The probe fraction 0.75 is compression 0.5 along the travel. Flag 24 says the wheel lines have already been
    // tested this step, so the collision passes leave the fraction alone.
    car->wheelCompression[0] = 0.75f;
    car->vehicleFlags |= 1ull << 24;
    car->ControlStep();
    EXPECT_EQ(car->wheelContactTimer[0], 4.0f);
    EXPECT_EQ(car->wheelsOnGround, 1);
    EXPECT_EQ(car->drivenWheelsOnGround, 1);
    EXPECT_FLOAT_EQ(car->prevWheelCompression[0], 0.5f);
    EXPECT_EQ(car->wheelCompression[0], 1.0f);
    // With a time step of 1.5 the timer runs 4, 2.5, 1, and then stops at 0 instead of going to
    // -0.5.
    const float timers[] = {2.5f, 1.0f, 0.0f};
    for (float left : timers) {
        car->ControlStep();
        EXPECT_FLOAT_EQ(car->wheelContactTimer[0], left);
        EXPECT_EQ(car->wheelsOnGround, left > 0.0f ? 1 : 0);
    }
    // The wheel left the count in the last step only, so the previous count still shows 1.
    EXPECT_EQ(car->prevDrivenWheelsOnGround, 1);
    EXPECT_EQ(car->drivenWheelsOnGround, 0);

    // A zero-length probe line leaves its compression alone rather than making it NaN.
    car->probeLineLength[2] = 0.0f;
    car->wheelCompression[2] = 0.5f;
    car->vehicleFlags |= 1ull << 24;
    car->ControlStep();
    EXPECT_FLOAT_EQ(car->prevWheelCompression[2], 0.5f);
}

TEST_F(CarControlStepTest, TractionAccelerationAndSteeringLimits)
{
    // Comes to 0.0008, the unscaled traction that the expected values below are multiples of.
    const float base = 0.8f * 0.004f * 0.25f;
    car->vehicleFlags |= VehicleFlag::engineOn;
    car->gasPedal = 1.0f;
    car->gear = 1;
    car->drivenWheelsOnGround = 2;
    car->SetStatus(VEHICLE_STATUS_PHYSICS);

    // The transmission keeps a clutch state; every call starts from the same one.
    auto limits = [this](float forward, uint32_t bits) {
        car->gear = 1;
        car->gearRevFraction = 0.0f;
        car->driveForceFactor = 0.0f;
        return car->ComputeDriveLimits(forward, bits);
    };
    // A car that is not the player's: boost level 1 scales traction by 1.2 and acceleration by 1.4, the cheat adds
    // level 2's 1.3 and 1.4.
    const CCarEntity::DriveLimits plain = limits(0.1f, 0);
    EXPECT_FLOAT_EQ(plain.traction, base);
    EXPECT_GT(plain.acceleration, 0.0f);
    const CCarEntity::DriveLimits level1 = limits(0.1f, 1);
    EXPECT_FLOAT_EQ(level1.traction, base * 1.2f);
    CCheatCodes::flags[35] = 1;
    const CCarEntity::DriveLimits cheat = limits(0.1f, 0);
    // The cheat multiplies traction by 4 x 1.2 x 1.3 = 6.24 here, and acceleration by 1.4 x 1.4 =
    // 1.96.
    EXPECT_FLOAT_EQ(cheat.traction, base * 4.0f * 1.2f * 1.3f);
    EXPECT_NEAR(cheat.acceleration / level1.acceleration, 1.4f, 1e-4f);
    EXPECT_NEAR(cheat.acceleration, level1.acceleration / 1.4f * 1.96f, 1e-6f);

    // The player's car: the cheat's four times the traction, its acceleration unscaled.
    CPedEntity* player = Player();
    car->SetDriver(player);
    player->SetVehicle(car);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    // The scaling depends on whether this is the player's vehicle, so the link from the player
    // record to the car has to hold before the next call means anything.
    ASSERT_EQ(CPlayerRecord::GetVehicle(-1, false), car);
    const CCarEntity::DriveLimits playerCheat = limits(0.1f, 0);
    EXPECT_NEAR(playerCheat.acceleration, level1.acceleration / 1.4f, 1e-6f);
    EXPECT_FLOAT_EQ(playerCheat.traction, base * 4.0f);
    CCheatCodes::flags[35] = 0;
    player->SetVehicle(nullptr);
    car->driver = nullptr;

    // Steering limit of a player-driven car at speed with a front wheel down.
    car->SetStatus(VEHICLE_STATUS_PLAYER);
    CSurfaceTable::ms_table.adhesion[0] = 0.9f;   // classes 0 on 0
    // The bits of these two surface records are zeroed for the steering cases and put back at the
    // end, since the table is shared by the whole program.
    const uint64_t saved60 = CSurfaceTable::ms_table.records[60].bits, saved1 = CSurfaceTable::ms_table.records[1].bits;
    CSurfaceTable::ms_table.records[60].bits = 0;
    CSurfaceTable::ms_table.records[1].bits = 0;
    car->wheelContactTimer[0] = 2.0f;
    const float lock = 30.0f * kStepTestPi / 180.0f;
    const float f = 0.5f;
    // The sine is 16 x 0.0008 x 0.9 / 0.25 = 0.046, and its angle divided by the 30 degree lock
    // gives a scale of about 0.088. At a forward speed of 0.01 the quotient is about 115; clamping
    // it to 1 keeps asin defined, and the scale then ends at 1.
    const float limited = std::asin(std::min(16.0f * base * 0.9f / (f * f), 1.0f)) / lock;
    struct Case {
        const char* what;
        float forward, side, steer;
        bool handbrake;
        float scale;
    };
    // The limit applies when steering has the same sign as the sideways speed or there is no
    // slide. Opposite signs, low speed or the handbrake leave the full lock available.
    const Case cases[] = {
        {"limited at speed", f, 0.0f, 0.2f, false, std::min(limited, 1.0f)},
        {"slow", 0.01f, 0.0f, 0.2f, false, 1.0f},
        {"counter-steering a slide", f, 0.06f, -0.2f, false, 1.0f},
        {"sliding the other way", f, -0.06f, 0.2f, false, 1.0f},
        {"steering into the slide", f, 0.06f, 0.2f, false, std::min(limited, 1.0f)},
        {"handbrake", f, 0.0f, 0.2f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car->moveSpeed = CVec3(c.side, c.forward, 0.0f);
        car->steerAngle = c.steer;
        car->SetVehicleFlag(VehicleFlag::handbrake, c.handbrake);
        EXPECT_NEAR(car->ComputeDriveLimits(c.forward, 0).steerScale, c.scale, 1e-6f);
    }
    EXPECT_LT(limited, 1.0f);
    // Not limited without a front contact.
    car->wheelContactTimer[0] = 0.0f;
    car->SetVehicleFlag(VehicleFlag::handbrake, false);
    EXPECT_EQ(car->ComputeDriveLimits(f, 0).steerScale, 1.0f);
    CSurfaceTable::ms_table.records[60].bits = saved60;
    CSurfaceTable::ms_table.records[1].bits = saved1;
}

// An axle that is given no angle gets -999. Bit 5 moves the steering to the rear axle with its
// sign reversed, 0.3 becoming -0.3, and wins over bit 6, which otherwise lets the rear axle use
// its own angle.
TEST_F(CarControlStepTest, AxleSteering)
{
    car->steerAngle = 0.3f;
    car->rearSteerAngle = -0.1f;
    struct Case {
        uint32_t flags;
        float front, rear;
    };
    const Case cases[] = {{0, 0.3f, -999.0f}, {1u << 5, -999.0f, -0.3f}, {1u << 6, 0.3f, -0.1f},
                          {(1u << 5) | (1u << 6), -999.0f, -0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        car->handlingFlags = c.flags;
        float front = 0.0f, rear = 0.0f;
        car->AxleSteerAngles(&front, &rear);
        EXPECT_EQ(front, c.front);
        EXPECT_EQ(rear, c.rear);
    }
}

TEST_F(CarControlStepTest, PathCarEndsTheStepEarly)
{
    // A car on its path returns from the driver control: no fire step, no clean-up.
    // A burning car shows whether the fire step ran by its burn timer.
    car->SetStatus(VEHICLE_STATUS_TRAFFIC);
    car->health = 100.0f;
    car->burnTimer = 0.0f;
    car->ControlStep();
    EXPECT_EQ(car->burnTimer, 0.0f);
    // The same car off its path is the control case: its timer now rises, so the zero above came
    // from the early return and not from a health too high to burn.
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    car->ControlStep();
    EXPECT_GT(car->burnTimer, 0.0f);
}

// Water everywhere at height 10.
using DeepWater = StillWater<10>;

TEST_F(CarControlStepTest, ABuoyancyOfZeroInTheWaterStepPutsNoInfinityIntoTheCarAndIsLoggedOnce)
{
    std::vector<std::string> lines;
    // The sink writes into a local vector, so it has to be removed before this test returns.
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &lines);
    CBuoyancy::ms_water = DeepWater::Hooks();
    // A handling id that nothing has reported yet (the report is once per id for the whole run).
    static int32_t nextId = 41;
    record->id = nextId++;
    // The colon ends the number, so that id 41 is not also found in a line about 410.
    const std::string name = "handling " + std::to_string(record->id) + ":";
    record->buoyancy = 0.0f;
    car->buoyancyValue = 0.0f;
    car->GetFullMatrix().position = CVec3(0.0f, 0.0f, 5.0f);
    for (int32_t step = 0; step < 3; ++step) {
        // The speeds are set afresh for each step, so every pass starts from the same finite
        // motion and a bad value can only come from that pass.
        car->moveSpeed = CVec3(0.1f, 0.2f, -0.3f);
        car->turnSpeed = CVec3(0.01f, 0.0f, 0.02f);
        car->ProcessWater();
        for (const CVec3& v : {car->moveSpeed, car->turnSpeed}) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << step;
        }
        EXPECT_TRUE(std::isfinite(car->buoyancyValue));
    }
    OsLogSetSink(nullptr, nullptr);
    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
    int32_t named = 0;
    for (const std::string& line : lines)
        named += line.find(name) != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(car->HasPhys(PHYS_TOUCHING_WATER)) << "the car still touches the water";
}

// A car resting on another entity has to be stepped after it. In the first pass the car only marks
// itself with bit 6 and returns; in the second pass it is stepped even if the carrier has still
// not moved.
TEST_F(CarControlStepTest, ACarOnAnEntityThatHasNotMovedYetWaitsForTheSecondPass)
{
    CVehicleEntity* carrier = Car(401);
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    car->m_physicalFlags |= PHYS_AFFECTED_BY_GRAVITY;
    car->m_flags |= ENTITY_FLAG_USES_COLLISION;
    // One wheel standing on the carrier is enough to make the car wait.
    car->wheelGroundEntity[2] = carrier;
    struct Case {
        const char* what;
        bool carrierMovedYet;
        uint8_t secondPass;
        bool deferred;
    } cases[] = {
        {"first pass, carrier still to move", false, 0, true},
        {"second pass", false, 1, false},
        {"first pass, carrier moved already", true, 0, false},
    };
    for (const Case& c : cases) {
        // Here a set collision-done flag stands for a carrier that still has to move, and a
        // cleared one for a carrier that has moved.
        carrier->m_flags = c.carrierMovedYet ? (carrier->m_flags & ~ENTITY_FLAG_COLLISION_DONE)
                                             : (carrier->m_flags | ENTITY_FLAG_COLLISION_DONE);
        CWorldGrid::secondControlPass = c.secondPass;
        car->m_flags &= ~ENTITY_FLAG_BIT6;
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        car->ControlStep();
        EXPECT_EQ(car->HasFlag(ENTITY_FLAG_BIT6), c.deferred) << c.what;
        // Gravity is on and the speed starts at zero, so a vertical speed still exactly zero shows
        // that the step did not run.
        EXPECT_EQ(car->moveSpeed.z == 0.0f, c.deferred) << c.what << ": gravity only when stepped";
    }
    CWorldGrid::secondControlPass = 0;
    // The wheel's pointer is cleared before the carrier is deleted, so the car is not left
    // pointing at freed memory.
    car->wheelGroundEntity[2] = nullptr;
    delete carrier;
}

TEST_F(CarControlStepTest, APlayerInASunkCarLosesBreathEachStep)
{
    CBuoyancy::ms_water = DeepWater::Hooks();
    auto* player = new CPlayerPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    car->driver = player;
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    // Comes to 1500 x 0.008 x 1.2 = 14.4, set in both the record and the car so that the two
    // agree.
    record->buoyancy = car->buoyancyValue = car->m_mass * 0.008f * 1.2f;
    CPlacementMatrix& m = car->GetFullMatrix();
    // Up and right are both reversed, which turns the car half a revolution about its forward
    // axis. The matrix stays a proper rotation, which reversing up alone would not give.
    m.up = CVec3(0.0f, 0.0f, -1.0f);
    m.right = CVec3(-1.0f, 0.0f, 0.0f);
    car->GetFullMatrix().position = CVec3(0.0f, 0.0f, 5.0f);

    car->ControlStep();   // goes under: the breath starts full
    ASSERT_TRUE(car->HasPhys(PHYS_IN_WATER));
    const float full = player->playerData->statValue8;
    for (int32_t step = 1; step <= 3; ++step) {
        car->ControlStep();
        // Breath falls by one time step per control step, counted from the value after the step
        // that sank the car.
        EXPECT_FLOAT_EQ(player->playerData->statValue8, full - step * CFrameClock::timeStep) << step;
    }
    EXPECT_TRUE(player->HasPhys(PHYS_TOUCHING_WATER));

    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
    // The player is deleted here but the car only in TearDown, so the car and the player record
    // both have to drop their pointers first.
    car->driver = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

} // namespace
