/*
 * Puts one test car into a given driver situation, runs its control code and checks the pedals,
 * steering, brakes, horn, centre of mass and drag that come out. The fixture builds the car on a
 * handling record and a model slot of its own. The tests then set the status, the speed and global
 * inputs such as the pad, frame step, rain and wanted level. Most go through ProcessDriverControl,
 * while the pedal and steering tests call ProcessPlayerControls, and the horn and drag tests call
 * their own methods directly. Much of the state is static and shared with other tests, so what is
 * changed has to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/InputFakes.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

constexpr float kDriverTestPi = 3.1415927f;

// A car that records being let go by its tower.
class TowedCar : public CCarEntity {
public:
    TowedCar() : CCarEntity(400, 1, 1) {}
    bool DetachFromTower(bool) override
    {
        // Counts the call without touching the tower link, so a test decides by itself when a
        // tower is present.
        ++detaches;
        return true;
    }
    int32_t detaches = 0;
};

// A remote toy car that records being wrecked.
class WreckedCar : public CCarEntity {
public:
    WreckedCar() : CCarEntity(400, 1, 1) {}
    void Wreck(CWorldEntity* culprit, bool) override
    {
        // Only records the call: the car isn't wrecked, so a test can drive the same object again
        // afterwards.
        ++wrecks;
        lastCulprit = culprit;
    }
    int32_t wrecks = 0;
    CWorldEntity* lastCulprit = nullptr;
};

// The model, the shape and the wanted state are members, because global tables point at them while
// a test runs. TearDown has to take those pointers out again before the members are destroyed.
class CarDriverControlsTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        // A null key in the first row is taken as the sign that the settings table hasn't been
        // filled yet, so Init is skipped once an earlier test has run it.
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        CInputDevices::Shutdown();
        // The reset comes before the record is filled in; done later it would wipe the values set
        // below.
        ResetHandlingData();
        record = &CHandlingData::Store().cars[3];
        record->mass = 1500.0f;
        record->value4 = 0.0f;
        // Centre-of-mass y. Tests that expect the handling's own centre look for y 0.1 and z -0.2.
        record->value5 = 0.1f;
        record->value6 = -0.2f;   // centre-of-mass height
        record->value20 = 30.0f;  // steering lock, degrees
        // The box top of 1.5 is the height that the tilt test multiplies by.
        shape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.5f));
        model.SetCollision(&shape, false);
        model.handlingIndex = 3;
        // Slot 400 is filled before the car is built, as the car is constructed with that model
        // index.
        CModelDefStore::ms_models[400] = &model;
        car = NewCar(new CCarEntity(400, 1, 1));
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        savedRain = CWeatherSystem::rain;
        CWeatherSystem::rain = 0.0f;
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;   // a player made earlier owns it
        // Player 0 uses the fixture's own wanted state, so levels raised by a test don't reach
        // other tests. The saved pointer must go back in TearDown, or the player would keep a
        // pointer to a destroyed member.
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    }
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
        CWeatherSystem::rain = savedRain;
        if (car) {
            // Unlinks the driver before the car goes, since the two are deleted separately. The
            // driver is still null when PlayerDrives wasn't called, and deleting null does
            // nothing.
            car->driver = nullptr;
            delete car;
        }
        delete driver;
        CInputDevices::Shutdown();
        CModelDefStore::ms_models[400] = nullptr;
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        ResetHandlingData();
        VehicleTestWorld::TearDown();
    }
    // Gives any car type the same starting state; the caller owns the result. The handling flags
    // start at zero so that a test turns on just the bits it is about.
    template <class T>
    T* NewCar(T* c)
    {
        c->handling = record;
        c->handlingFlags = 0;
        c->m_mass = 1500.0f;
        c->m_turnMass = 3000.0f;
        // With the identity matrix right is x, forward is y and up is z, so a test sets forward
        // speed simply through moveSpeed.y.
        c->GetFullMatrix().MakeIdentity();
        c->SetStatus(VEHICLE_STATUS_PLAYER);
        return c;
    }
    // Player 0 drives the car; the pad reads its pedals and steering from a touch handler.
    testkit::FakeInputDevice* PlayerDrives()
    {
        driver = Player();
        car->driver = driver;
        // The fixture keeps no pointer to the handler and leaves its clean-up to
        // CInputDevices::Shutdown in TearDown.
        auto* h = new testkit::FakeInputDevice(0);
        CInputDevices::handler[0] = h;
        return h;
    }
    static CControlPad& Pad() { return *CControlPad::ForPlayer(0); }
    static void SetPedal(testkit::FakeInputDevice* h, int32_t mapping, int32_t value)
    {
        // Zero removes the mapping, which means not pressed at all. Other values are placed half a
        // step up, so that scaling by 255 and dropping the fraction gives the value back: 151 is
        // stored as 151.5 / 255, clear of any rounding down to 150.
        if (value == 0)
            h->down.erase(mapping);
        else
            h->down[mapping] = (static_cast<float>(value) + 0.5f) / 255.0f;
    }
    // Callers that don't care about the result bits pass nothing and get a throwaway word. The
    // return value is 1 for the path car and 0 in the other tests that look at it.
    int32_t Drive(uint32_t* bits = nullptr)
    {
        uint32_t local = 0;
        return car->ProcessDriverControl(bits ? bits : &local);
    }

    // Points into the shared handling store, so a change made through it is seen by every car
    // using record 3.
    CCarHandling* record = nullptr;
    CCollisionShape shape;
    CVehicleModelDef model;
    CCarEntity* car = nullptr;
    // Set only by PlayerDrives; TearDown deletes it.
    CPedEntity* driver = nullptr;
    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    float savedRain = 0.0f;
};

TEST_F(CarDriverControlsTest, PlayerPedalsByForwardSpeed)
{
    struct Case {
        const char* what;
        float forward;
        int32_t accelerate, brake;
        float lastGas;
        float gas, brakeOut;
        uint16_t burnout;
    };
    // Here u is accelerator minus brake over 255. Standing still, both pedals must be above 150
    // for a burnout; 150 against 151 gives u = -1/255, which goes to the gas as a slight reverse.
    // While rolling back at 0.1 the accelerator drives on only if the last gas was above 0.5,
    // otherwise it brakes.
    const Case cases[] = {
        {"both at 151 standing: burnout", 0.0f, 151, 151, 0.0f, 151.0f / 255.0f, 151.0f / 255.0f, 1},
        {"accelerator at 150 standing drives with u", 0.0f, 150, 151, 0.0f, -1.0f / 255.0f, 0.0f, 0},
        {"brake at 150 standing drives with u", 0.0f, 151, 150, 0.0f, 1.0f / 255.0f, 0.0f, 0},
        {"forward, brake pressed", 0.2f, 0, 255, 0.0f, 0.0f, 1.0f, 0},
        {"forward, accelerator pressed", 0.2f, 255, 0, 0.0f, 1.0f, 0.0f, 0},
        {"rolling back, last gas 0.6 keeps driving", -0.1f, 255, 0, 0.6f, 1.0f, 0.0f, 0},
        {"rolling back, last gas 0.5 brakes", -0.1f, 255, 0, 0.5f, 0.0f, 1.0f, 0},
        {"rolling back fast brakes", -0.2f, 255, 0, 0.6f, 0.0f, 1.0f, 0},
        {"rolling back, brake pressed reverses", -0.1f, 0, 255, 0.0f, -1.0f, 0.0f, 0},
    };
    testkit::FakeInputDevice* h = PlayerDrives();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPedal(h, MAPPING_ACCELERATE, c.accelerate);
        SetPedal(h, MAPPING_BRAKE, c.brake);
        car->moveSpeed = CVec3(0.0f, c.forward, 0.0f);
        // The gas pedal is input as well as output: the method reads the last value before it
        // writes the new one. The brake starts at 0.5, which no case expects, so a brake left
        // unwritten would show.
        car->gasPedal = c.lastGas;
        car->brakePedal = 0.5f;
        car->burnout = 0;
        car->ProcessPlayerControls(0);
        EXPECT_NEAR(car->gasPedal, c.gas, 1e-6f);
        EXPECT_NEAR(car->brakePedal, c.brakeOut, 1e-6f);
        EXPECT_EQ(car->burnout, c.burnout);
        EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::handbrake));
    }
}

TEST_F(CarDriverControlsTest, PlayerHoldsStopsAndReleases)
{
    testkit::FakeInputDevice* h = PlayerDrives();
    // Full accelerator at forward speed 0.2 would normally give gas 1, so a gas of 0 in the checks
    // below comes from the override and not from the pedals.
    SetPedal(h, MAPPING_ACCELERATE, 255);
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);

    // An arrested driver stops the car.
    driver->pedState = PED_ARRESTED;
    car->ProcessPlayerControls(0);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_EQ(car->gasPedal, 0.0f);
    EXPECT_EQ(car->brakePedal, 1.0f);
    driver->pedState = PED_DRIVING;

    // The release flag lets the brakes go to 0.05 whatever the pedals say.
    car->vehicleFlags |= 1ull << 41;
    car->ProcessPlayerControls(0);
    EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_EQ(car->gasPedal, 0.0f);
    EXPECT_FLOAT_EQ(car->brakePedal, 0.05f);
    car->vehicleFlags &= ~(1ull << 41);

    // Disabled controls brake and limit the speed to 0.28.
    car->moveSpeed = CVec3(0.0f, 0.6f, 0.8f);
    Pad().disableFlags = 0x100;
    car->ProcessPlayerControls(0);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_EQ(car->gasPedal, 0.0f);
    EXPECT_EQ(car->brakePedal, 1.0f);
    EXPECT_NEAR(car->moveSpeed.Length(), 0.28f, 1e-6f);
    EXPECT_NEAR(car->moveSpeed.y / car->moveSpeed.z, 0.75f, 1e-5f);
    Pad().disableFlags = 0;

    // The same with the pad's first script lock, and not for a disabled pad in game state 2.
    struct Case {
        const char* what;
        uint16_t disable;
        uint8_t lock;
        int32_t state;
        bool stops;
    } cases[] = {
        {"locked", 0, 1, 0, true},
        {"disabled in game state 2", 0x100, 0, 2, false},
        {"locked in game state 2", 0, 1, 2, true},
    };
    // Speed and handbrake are set anew for each case because a stopping case changes both. A case
    // that doesn't stop keeps its speed of 0.6, well over the limit, so both checks depend on the
    // same answer. Game state 2 lifts the pad's disable flag but not the script lock.
    for (const Case& c : cases) {
        car->moveSpeed = CVec3(0.0f, 0.6f, 0.0f);
        car->SetVehicleFlag(VehicleFlag::handbrake, false);
        Pad().disableFlags = c.disable;
        Pad().scriptLocks[0] = c.lock;
        CSaveGame::gameStateWord = c.state;
        car->ProcessPlayerControls(0);
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::handbrake), c.stops) << c.what;
        EXPECT_EQ(car->moveSpeed.Length() <= 0.28f + 1e-6f, c.stops) << c.what;
    }
    Pad().disableFlags = 0;
    Pad().scriptLocks[0] = 0;
    CSaveGame::gameStateWord = 0;

    // Gas with the no-gas flag while the engine is off is nothing.
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    // Bit 30 alone isn't enough: with the engine switched on again and the bit still set, the same
    // pedal gives full gas.
    car->vehicleFlags |= 1ull << 30;
    car->vehicleFlags &= ~VehicleFlag::engineOn;
    car->ProcessPlayerControls(0);
    EXPECT_EQ(car->gasPedal, 0.0f);
    car->vehicleFlags |= VehicleFlag::engineOn;
    car->ProcessPlayerControls(0);
    EXPECT_NEAR(car->gasPedal, 1.0f, 1e-6f);
}

TEST_F(CarDriverControlsTest, SteeringSmoothsRearSteersAndWobbles)
{
    PlayerDrives();
    Pad().currentState.LeftStickX = -128;   // full left
    const float lock = 30.0f * kDriverTestPi / 180.0f;

    // The input moves towards the stick at 0.2 per unit of time, so a step of 2 reaches 0.4 of
    // full left, and the wheels turn 0.4 x 30 = 12 degrees. Stick left is negative, but the
    // steering input and angle are positive. At a step of 10 the same rate would overshoot, hence
    // the clamp.
    CFrameClock::timeStep = 2.0f;
    car->ProcessPlayerControls(0);
    EXPECT_NEAR(car->steerInput, 0.4f, 1e-6f);
    EXPECT_NEAR(car->steerAngle, 0.4f * lock, 1e-6f);
    CFrameClock::timeStep = 10.0f;   // clamped to the full input
    car->ProcessPlayerControls(0);
    EXPECT_EQ(car->steerInput, 1.0f);
    CFrameClock::timeStep = 1.0f;

    // Rear steering decays, and turns against the front while the handbrake is on.
    car->handlingFlags |= 1u << 6;
    car->rearSteerAngle = 0.2f;
    car->ProcessPlayerControls(0);
    EXPECT_NEAR(car->rearSteerAngle, 0.18f, 1e-6f);
    Pad().handbrakeLatch = 0;
    car->rearSteerAngle = 0.2f;
    // Bit 19 does put the handbrake on when the car goes through ProcessDriverControl, as the
    // parked and AI car tests show. ProcessPlayerControls ignores it, so the rear angle just
    // decays.
    car->vehicleFlags |= 1ull << 19;   // not a handbrake source
    car->ProcessPlayerControls(0);
    EXPECT_NEAR(car->rearSteerAngle, 0.18f, 1e-6f);

    // The wobble adds its state's offset, then moves on by the draw.
    car->vehicleFlags |= 1ull << 12;
    for (uint8_t state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        // Seeding twice lets the test take the draw first and then have the method meet the same
        // one. This holds only while the wobble takes the first random number after the seed.
        GameRandomSeed(11);
        const uint32_t r = static_cast<uint32_t>(GameRandom()) % 10;
        GameRandomSeed(11);
        car->steerWobbleState = state;
        car->ProcessPlayerControls(0);
        // The offset belongs to the state before the move. It is added on top of full lock, so the
        // wobble can push the angle past the steering lock.
        const float offset = state == 1 ? 0.05f : (state == 2 ? -0.05f : 0.0f);
        EXPECT_NEAR(car->steerAngle, lock + offset, 1e-6f);
        // From rest, a draw of 0 or 1 goes to state 1, 2 or 3 to state 2, and the rest stay. From
        // state 1 or 2, a draw of 0 or 1 returns to rest. A draw of 3 therefore starts a wobble
        // but doesn't end one.
        const uint8_t next = state != 0 ? (r <= 1 ? 0 : state) : (r <= 1 ? 1 : (r <= 3 ? 2 : 0));
        EXPECT_EQ(car->steerWobbleState, next);
    }
    car->vehicleFlags &= ~(1ull << 12);
    car->ProcessPlayerControls(0);
    EXPECT_EQ(car->steerWobbleState, 0);
}

TEST_F(CarDriverControlsTest, HandbrakeWithRearSteering)
{
    PlayerDrives();
    Pad().currentState.LeftStickX = -128;
    car->handlingFlags |= 1u << 6;
    // Starts at the full input that the stick asks for, so the smoothing has nothing left to
    // change and the front angle is exactly the lock.
    car->steerInput = 1.0f;
    driver->pedState = PED_ARRESTED;   // a forced stop puts the handbrake on
    car->rearSteerAngle = 0.2f;
    car->ProcessPlayerControls(0);
    const float lock = 30.0f * kDriverTestPi / 180.0f;
    // The rear angle keeps nine tenths and gains one tenth of the opposite lock: 0.18 - 0.1 x
    // 0.5236 = about 0.128. The odd constant is what 1 - 0.9 gives in float arithmetic.
    EXPECT_NEAR(car->rearSteerAngle, 0.18f - 0.100000024f * lock, 1e-6f);
}

TEST_F(CarDriverControlsTest, FixedSettingsByStatus)
{
    struct Case {
        const char* what;
        uint8_t status;
        float speed;
        bool onEntity;
        bool handbrake;
        float brake;
    };
    // The two speeds lie on either side of the standing limit. A wheel resting on another entity
    // beats the rolling rule: at 0.2 the brake is 0.5 and not 0.
    const Case cases[] = {
        {"abandoned, standing", VEHICLE_STATUS_ABANDONED, 0.05f, false, false, 0.2f},
        {"abandoned, rolling", VEHICLE_STATUS_ABANDONED, 0.2f, false, false, 0.0f},
        {"abandoned on another car", VEHICLE_STATUS_ABANDONED, 0.2f, true, false, 0.5f},
        {"wrecked", VEHICLE_STATUS_WRECKED, 0.2f, false, true, 0.05f},
        {"held, standing", VEHICLE_STATUS_PLAYER_REMOTE_HOME, 0.05f, false, true, 1.0f},
        {"held, rolling", VEHICLE_STATUS_PLAYER_REMOTE_HOME, 0.2f, false, false, 0.0f},
    };
    CWorldEntity* ground = Car();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car->SetStatus(c.status);
        car->moveSpeed = CVec3(c.speed, 0.0f, 0.0f);
        // Steering, gas and horn start away from zero, so the zeros expected below must have been
        // written by the call.
        car->steerAngle = 0.3f;
        car->gasPedal = 0.7f;
        car->hornLevel = 10;
        car->vehicleFlags &= ~(1ull << 33);
        car->wheelGroundEntity[2] = c.onEntity ? ground : nullptr;
        EXPECT_EQ(Drive(), 0);
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::handbrake), c.handbrake);
        EXPECT_FLOAT_EQ(car->brakePedal, c.brake);
        EXPECT_EQ(car->steerAngle, 0.0f);
        EXPECT_EQ(car->gasPedal, 0.0f);
        EXPECT_EQ(car->HasVehicleFlag(1ull << 33), c.onEntity);
        // No alarm sounds, so the horn stops.
        EXPECT_EQ(car->hornLevel, 0);
    }
    // The wheel must let go of the ground car before it is deleted, or the car would hold a
    // dangling pointer into the next calls.
    car->wheelGroundEntity[2] = nullptr;
    delete ground;

    // A parked car whose alarm sounds keeps honking; held brakes win over the parked settings.
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    // A horn timer that is running stands for a sounding alarm; 0xFFFF is an armed but silent one.
    car->hornTimer = 500;
    car->hornLevel = 10;
    car->vehicleFlags |= 1ull << 19;
    EXPECT_EQ(Drive(), 0);
    EXPECT_EQ(car->hornLevel, 10);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_EQ(car->brakePedal, 1.0f);

    // Statuses without driver control leave everything alone.
    for (uint8_t status : {1, 6, 7, 11}) {
        car->SetStatus(status);
        car->gasPedal = 0.7f;
        EXPECT_EQ(Drive(), 0);
        EXPECT_EQ(car->gasPedal, 0.7f);
    }
}

TEST_F(CarDriverControlsTest, TowedCarLetsGoWithoutTower)
{
    TowedCar* towed = NewCar(new TowedCar);
    towed->SetStatus(VEHICLE_STATUS_TOWED);
    towed->gasPedal = 0.5f;
    towed->brakePedal = 0.5f;
    uint32_t bits = 0;
    EXPECT_EQ(towed->ProcessDriverControl(&bits), 0);
    EXPECT_EQ(towed->gasPedal, 0.0f);
    EXPECT_EQ(towed->brakePedal, 0.0f);
    EXPECT_EQ(towed->detaches, 1);
    CVehicleEntity* tower = Car();
    // With a tower linked the count stays at 1, so only the missing tower made the car let go.
    // Track is used again to clear the link before the tower is deleted.
    CVehicleEntity::Track(towed->tower, tower);
    towed->ProcessDriverControl(&bits);
    EXPECT_EQ(towed->detaches, 1);
    CVehicleEntity::Track(towed->tower, static_cast<CVehicleEntity*>(nullptr));
    delete tower;
    delete towed;
}

TEST_F(CarDriverControlsTest, AiCarHeldBrakesAndSandDrag)
{
    constexpr int32_t kSand = 40;
    // The surface table is shared, so the record is saved here and put back at the end.
    const CSurfaceTable::Record saved = CSurfaceTable::ms_table.records[kSand];
    CSurfaceTable::ms_table.records[kSand].bits = 4;
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    car->vehicleFlags |= 1ull << 19;
    // A compression below 1 means that the wheel touches the ground. One wheel on sand is enough
    // for the drag.
    car->wheelCompression[3] = 0.4f;
    car->wheelContacts[3].surfaceB = kSand;
    CWeatherSystem::rain = 0.25f;
    car->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    EXPECT_EQ(Drive(), 0);
    EXPECT_EQ(car->gasPedal, 0.0f);
    EXPECT_EQ(car->brakePedal, 1.0f);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_NE(car->carFlags & 0x40, 0);
    // Rain weakens the drag: a wetness of 0.25 leaves 0.75 of 0.005, so the speed falls from 0.2
    // to 0.19925.
    EXPECT_NEAR(car->moveSpeed.x, 0.2f * (1.0f - 0.75f * 0.005f), 1e-7f);
    // The toy car is spared.
    car->m_modelIndex = 441;
    car->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    Drive();
    EXPECT_EQ(car->moveSpeed.x, 0.2f);
    car->m_modelIndex = 400;
    CSurfaceTable::ms_table.records[kSand] = saved;
}

TEST_F(CarDriverControlsTest, RemoteToyCarWreckedInWater)
{
    CPedEntity* player = Player();
    WreckedCar* toy = NewCar(new WreckedCar);
    // The index is changed only after construction, because the fixture supplies a model for slot
    // 400 alone.
    toy->m_modelIndex = 441;
    toy->SetStatus(VEHICLE_STATUS_REMOTE);
    uint32_t bits = 0;
    toy->ProcessDriverControl(&bits);
    EXPECT_EQ(toy->wrecks, 0);
    EXPECT_EQ(bits, 0u);   // a remote toy car gets no boost
    toy->m_physicalFlags |= PHYS_IN_WATER;
    toy->ProcessDriverControl(&bits);
    EXPECT_EQ(toy->wrecks, 1);
    EXPECT_EQ(toy->lastCulprit, player);
    // The script may spare it.
    CScriptEngine::remoteRunOverDisabled = 1;
    // The toy is still in the water, so a count that stays at 1 comes from the script setting
    // alone.
    toy->ProcessDriverControl(&bits);
    EXPECT_EQ(toy->wrecks, 1);
    CScriptEngine::remoteRunOverDisabled = 0;
    delete toy;
}

TEST_F(CarDriverControlsTest, PathCarAnswersOneAndTurnsItsWheels)
{
    car->SetStatus(VEHICLE_STATUS_TRAFFIC);
    car->moveSpeed = CVec3(0.0f, 0.7f, 0.0f);
    car->hornLevel = 3;
    car->drivenWheelsOnGround = 2;
    car->vehicleFlags |= (1ull << 24) | (1ull << 29);
    // The rotation is a fixed amount per call: 0.7 / 0.35 = 2 takes each wheel from 0.1 to -1.9
    // for both frame steps, so the time step has no part in it.
    for (float step : {1.0f, 2.5f}) {
        SCOPED_TRACE(step);
        CFrameClock::timeStep = step;
        for (float& r : car->wheelRotation)
            r = 0.1f;
        const float forward = CVec3::Dot(car->moveSpeed, car->GetFullMatrix().forward);
        EXPECT_EQ(Drive(), 1);
        for (float r : car->wheelRotation)
            EXPECT_NEAR(r, 0.1f - forward / 0.35f, 1e-5f);
    }
    EXPECT_EQ(car->wheelsOnGround, 4);
    EXPECT_EQ(car->drivenWheelsOnGround, 4);
    EXPECT_EQ(car->prevDrivenWheelsOnGround, 4);
    // The horn loses one level per call, and two calls take it from 3 to 1.
    EXPECT_EQ(car->hornLevel, 1);
    EXPECT_FALSE(car->HasVehicleFlag((1ull << 24) | (1ull << 29)));
}

TEST_F(CarDriverControlsTest, RandomHonkOrRemark)
{
    // The first seed whose draw has low bits d.
    auto seedFor = [](uint32_t d) {
        // Searches upwards until a seed fits; the loop has no other way out, so d must be a value
        // from 0 to 127.
        for (uint32_t seed = 1;; ++seed) {
            GameRandomSeed(seed);
            if ((static_cast<uint32_t>(GameRandom()) & 127u) == d)
                return seed;
        }
    };
    struct Case {
        uint32_t draw;
        uint8_t cooldown;
        int32_t horn;
    };
    // 120 + 150 = 270 wraps to 14 (c = 6: a remark); 2 gives 152 (c = 0: the horn); 107 gives 257 -> 1 (horn);
    // c = 2 honks, c = 4 only speaks.
    const Case cases[] = {{120, 14, 0}, {2, 152, 45}, {107, 1, 45}, {4, 154, 45}, {6, 156, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        // The search has already used up the matching draw, so the generator is seeded again for
        // the method to meet it.
        GameRandomSeed(seedFor(c.draw));
        car->hornCooldown = 0;
        car->hornLevel = 0;
        car->RandomHornOrSpeech();
        EXPECT_EQ(car->hornCooldown, c.cooldown);
        EXPECT_EQ(car->hornLevel, c.horn);
    }
    // A running cooldown only counts down; a sounding alarm or a honk in progress blocks it.
    car->hornCooldown = 5;
    car->hornLevel = 0;
    car->RandomHornOrSpeech();
    EXPECT_EQ(car->hornCooldown, 4);
    car->hornTimer = 800;
    car->RandomHornOrSpeech();
    EXPECT_EQ(car->hornCooldown, 4);
    // An armed alarm doesn't sound, so here it is the honk in progress that blocks the countdown.
    car->hornTimer = 0xFFFF;
    car->hornLevel = 3;
    car->RandomHornOrSpeech();
    EXPECT_EQ(car->hornCooldown, 4);
}

TEST_F(CarDriverControlsTest, TiltLeansTheCentreOfMass)
{
    PlayerDrives();
    Pad().currentState.LeftStickX = 64;
    // Rolled a little so that the right vector points up.
    CPlacementMatrix& m = car->GetFullMatrix();
    m.right = CVec3(0.995f, 0.0f, 0.0998f);
    m.up = CVec3(-0.0998f, 0.0f, 0.995f);
    struct Case {
        uint32_t tilt;
        float height;
    };
    // top 1.5 x (k x 0.08) x 64 / 128
    const Case cases[] = {{1700, -0.2f + 1.5f * 0.16f * 0.5f}, {750, -0.2f + 1.5f * 0.04f * 0.5f}, {500, -0.2f}, {0, -0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        CPlayerRecord::ms_players[0].tiltValue = c.tilt;
        // A height far from any expected one shows that the centre is worked out from the handling
        // record on each call and doesn't build up over frames.
        car->m_centreOfMass.z = 5.0f;
        Drive();
        EXPECT_NEAR(car->m_centreOfMass.z, c.height, 1e-6f);
    }
    // Leaning the other way with the right vector down; upside down the centre drops.
    m.right = CVec3(0.995f, 0.0f, -0.0998f);
    CPlayerRecord::ms_players[0].tiltValue = 1700;
    Drive();
    EXPECT_NEAR(car->m_centreOfMass.z, -0.2f - 1.5f * 0.16f * 0.5f, 1e-6f);
    // Upside down, the tilt of 1700 no longer counts: the centre drops by a fixed 0.04 of the top
    // height, to -0.26.
    m.up = CVec3(0.0f, 0.0f, -1.0f);
    Drive();
    EXPECT_NEAR(car->m_centreOfMass.z, -0.2f - 0.04f * 1.5f, 1e-6f);
    CPlayerRecord::ms_players[0].tiltValue = 0;
}

TEST_F(CarDriverControlsTest, PursuitBoostAndCentreOfMass)
{
    CPedEntity* player = Player();
    CVehicleEntity* playerCar = Car();
    playerCar->GetFullMatrix().MakeIdentity();
    playerCar->SetDriver(player);
    player->SetVehicle(playerCar);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    // Asserted and not just expected, because the chase below depends on the player's car being
    // found this way.
    ASSERT_EQ(CPlayerRecord::GetVehicle(-1, false), playerCar);
    CPlayerRecord::GetWanted(-1)->level = 4;
    playerCar->moveSpeed = CVec3(0.35f, 0.0f, 0.0f);

    car->SetStatus(VEHICLE_STATUS_TOWED);
    car->tower = nullptr;
    car->driveState.driveMission = 2;
    car->suspensionTravel[0] = 0.3f;
    car->rideHeightFront = 0.5f;
    car->m_centreOfMass = CVec3(0.1f, 0.2f, 0.3f);
    car->GetFullMatrix().position = CVec3(10.0f, 0.0f, 0.0f);
    uint32_t bits = 0;
    Drive(&bits);
    EXPECT_EQ(bits, 1u);
    // The height comes from the suspension travel and front ride height set above: 0.09 - 0.5 =
    // -0.41. Only z is replaced; x keeps its value.
    EXPECT_NEAR(car->m_centreOfMass.z, 0.3f * 0.3f - 0.5f, 1e-6f);
    EXPECT_EQ(car->m_centreOfMass.x, 0.1f);

    // Far behind: level 2 as well.
    car->GetFullMatrix().position = CVec3(60.0f, 0.0f, 0.0f);
    // Cleared by hand before each call, so that bits from the previous distance can't be mistaken
    // for new ones.
    bits = 0;
    Drive(&bits);
    EXPECT_EQ(bits, 3u);

    // Below level 4 there is no chase: the handling's centre of mass returns.
    CPlayerRecord::GetWanted(-1)->level = 3;
    bits = 0;
    Drive(&bits);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(car->m_centreOfMass.z, -0.2f);
    // The record's y of 0.1 replaces the 0.2 set above, so the whole centre is reloaded and not
    // just its height.
    EXPECT_EQ(car->m_centreOfMass.y, 0.1f);

    player->SetVehicle(nullptr);
    playerCar->driver = nullptr;
    delete playerCar;
}

// A physics-driven car on a mission with handling bit 16 takes its centre of mass y midway between the starts of
// wheel lines 0 and 1 and marks the mid-wheelbase mode; a shape with a single line has no second start to take and
// falls back to the handling record like a car without a mission.
TEST_F(CarDriverControlsTest, MidWheelbaseCentreNeedsBothWheelLines)
{
    constexpr uint32_t kAllowed = 1u << 16;
    constexpr uint32_t kMidWheelbase = 1u << 3;
    struct Case {
        const char* what;
        int32_t lines;
        int8_t mission;
        uint32_t flags;
        float y;
        bool mid;
    };
    // The lines start at y 1.5 and -0.5, so the midpoint is 0.5. The fallback gives the record's
    // 0.1. With bit 16 clear neither happens, and the preset 0.7 and the mode bit both stay.
    const Case cases[] = {
        {"two lines", 2, 1, kAllowed, 0.5f, true},
        {"one line", 1, 1, kAllowed, 0.1f, false},
        {"no line", 0, 1, kAllowed, 0.1f, false},
        {"no mission", 2, 0, kAllowed, 0.1f, false},
        {"bit 16 clear keeps the centre", 2, 1, 0, 0.7f, true},
    };
    for (const Case& c : cases) {
        CCollisionShape lines;
        lines.box = shape.box;
        lines.AllocateData(0, 0, c.lines, 0, 0, false);
        for (int32_t i = 0; i < c.lines; ++i)
            lines.data->Lines()[i].Set(CVec3(0.0f, i == 0 ? 1.5f : -0.5f, 0.0f), CVec3(0.0f, 0.0f, -1.0f));
        model.SetCollision(&lines, false);
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        car->driveState.driveMission = c.mission;
        // The mode bit is set beforehand, so the fallback cases prove that it gets cleared and not
        // merely left unset.
        car->handlingFlags = c.flags | kMidWheelbase;
        car->m_centreOfMass = CVec3(0.0f, 0.7f, -0.2f);
        Drive();
        EXPECT_NEAR(car->m_centreOfMass.y, c.y, 1e-6f) << c.what;
        EXPECT_EQ((car->handlingFlags & kMidWheelbase) != 0, c.mid) << c.what;
        // The model must stop using the local shape before the loop body ends and destroys it.
        model.SetCollision(&shape, false);
    }
}

TEST_F(CarDriverControlsTest, AlarmNearPoliceRaisesTheWantedLevel)
{
    CPedEntity* player = Player();
    CVehicleEntity* playerCar = Car();
    playerCar->GetFullMatrix().MakeIdentity();
    playerCar->SetDriver(player);
    player->SetVehicle(playerCar);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    playerCar->hornTimer = 3000;   // alarm sounding
    car->SetCountedAsPolice(true);
    // The player's car sits at the origin, so x is the distance between the two. The police car
    // hears the alarm at 15 but not at 21, and the parked, wrecked and held statuses don't react
    // at all.
    car->GetFullMatrix().position = CVec3(15.0f, 0.0f, 0.0f);
    struct Case {
        uint8_t status;
        float distance;
        int32_t wanted;
    };
    const Case cases[] = {{VEHICLE_STATUS_TOWED, 15.0f, 1}, {VEHICLE_STATUS_TOWED, 21.0f, 0},
                          {VEHICLE_STATUS_ABANDONED, 15.0f, 0}, {VEHICLE_STATUS_WRECKED, 15.0f, 0},
                          {VEHICLE_STATUS_PLAYER_REMOTE_HOME, 15.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CPlayerRecord::GetWanted(-1)->level = 0;
        car->SetStatus(c.status);
        car->GetFullMatrix().position = CVec3(c.distance, 0.0f, 0.0f);
        Drive();
        EXPECT_EQ(CPlayerRecord::GetWanted(-1)->level, c.wanted);
    }
    // An armed alarm is silent.
    playerCar->hornTimer = 0xFFFF;
    CPlayerRecord::GetWanted(-1)->level = 0;
    car->SetStatus(VEHICLE_STATUS_TOWED);
    car->GetFullMatrix().position = CVec3(15.0f, 0.0f, 0.0f);
    Drive();
    EXPECT_EQ(CPlayerRecord::GetWanted(-1)->level, 0);
    car->SetCountedAsPolice(false);
    player->SetVehicle(nullptr);
    playerCar->driver = nullptr;
    delete playerCar;
}

TEST_F(CarDriverControlsTest, SoftGroundDrag)
{
    constexpr int32_t kSand = 40;
    // Both records are put back at the end. The checks use EXPECT, so a failed one doesn't skip
    // that.
    CSurfaceTable::Record saved[2] = {CSurfaceTable::ms_table.records[kSand], CSurfaceTable::ms_table.records[0]};
    CSurfaceTable::ms_table.records[kSand].bits = 4;   // adhesion class 4
    CSurfaceTable::ms_table.records[0].bits = 1;
    struct Case {
        const char* what;
        uint8_t surface;
        float speed;
        uint32_t handlingFlags;
        float wetness;
        float factor;       // of the move speed left
        bool flag6, bit3;
    };
    // Slow, the loss is a share of the speed. Fast, it is a fixed amount, so the factor depends on
    // the speed: at 0.35 the car loses 0.3 x 0.0015 = 0.00045 and keeps 0.34955. Wetness counts
    // only up to 0.3, which is why 0.5 leaves 0.7 of the drag. Rough ground slows the car without
    // setting either marker.
    const Case cases[] = {
        {"slow on sand", kSand, 0.1f, 0, 0.0f, 1.0f - 0.005f, true, true},
        {"slow on sand, sand tyres", kSand, 0.1f, 1u << 21, 0.0f, 1.0f - 0.0015f, true, true},
        {"slow on sand, off-road tyres", kSand, 0.1f, 1u << 20, 0.0f, 1.0f - 0.003f, true, true},
        {"slow on wet sand", kSand, 0.1f, 0, 0.5f, 1.0f - 0.005f * 0.7f, true, true},
        // 1 - 2 x 0.35 = 0.3: m = 0.0015 on a direction of length 0.3.
        {"fast on sand", kSand, 0.35f, 0, 0.0f, 1.0f - 0.3f * 0.0015f / 0.35f, false, true},
        // 1 - 2 x 0.5 = 0 < 0.2: m = 0.001.
        {"very fast on sand", kSand, 0.5f, 0, 0.0f, 1.0f - 0.3f * 0.001f / 0.5f, false, true},
        {"rough ground", 178, 0.1f, 0, 0.0f, 1.0f - 0.003f, false, false},
        {"road", 0, 0.1f, 0, 0.0f, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car->wheelCompression[1] = 0.5f;
        car->wheelContacts[1].surfaceB = c.surface;
        car->handlingFlags = c.handlingFlags;
        CWeatherSystem::rain = c.wetness;
        car->moveSpeed = CVec3(c.speed, 0.0f, 0.05f);   // the vertical part is left out
        // Starts with 0x40 clear, so finding it afterwards means that this call set it.
        car->carFlags = 0x30;
        uint32_t bits = 0;
        car->ApplySoftGroundDrag(&bits);
        EXPECT_NEAR(car->moveSpeed.x, c.speed * c.factor, 1e-7f);
        EXPECT_EQ(car->moveSpeed.z, 0.05f);
        EXPECT_EQ((car->carFlags & 0x40) != 0, c.flag6);
        EXPECT_EQ((bits & 8u) != 0, c.bit3);
    }
    // A wheel in the air does not count.
    car->wheelCompression[1] = 1.0f;
    car->wheelContacts[1].surfaceB = kSand;
    car->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
    uint32_t bits = 0;
    car->ApplySoftGroundDrag(&bits);
    EXPECT_EQ(car->moveSpeed.x, 0.1f);
    CSurfaceTable::ms_table.records[kSand] = saved[0];
    CSurfaceTable::ms_table.records[0] = saved[1];
}

TEST_F(CarDriverControlsTest, AirControlRollsAndPitches)
{
    PlayerDrives();
    car->wheelsOnGround = 0;
    car->vehicleKind = 1;   // fixed strength 0.0025
    // Full right stick. Turn mass cancels out of the expected result: 0.0025 x 3000 / 3000 leaves
    // a turn speed of 0.0025.
    Pad().currentState.LeftStickX = 128;
    Drive();
    // Roll: the impulse right x (M x) at the up vector turns the car about its forward axis by M x / turn mass.
    const float m = 0.0025f * 3000.0f;
    EXPECT_NEAR(car->turnSpeed.y, m / 3000.0f, 1e-7f);
    EXPECT_EQ(car->turnSpeed.z, 0.0f);

    // With a wheel down nothing is applied.
    car->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    car->wheelsOnGround = 1;
    Drive();
    EXPECT_EQ(car->turnSpeed.LengthSquared(), 0.0f);

    // Rolling the other way faster than 0.02: no roll input.
    car->wheelsOnGround = 0;
    // The stick still asks for a roll to the right, so an unchanged -0.03 shows that the input was
    // dropped and not merely weakened.
    car->turnSpeed = CVec3(0.0f, -0.03f, 0.0f);
    Drive();
    EXPECT_EQ(car->turnSpeed.y, -0.03f);
}

} // namespace
