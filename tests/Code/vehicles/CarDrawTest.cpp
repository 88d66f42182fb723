/*
 * Tests how a car is posed, lit and drawn: wheel hub heights, steering angles, wheel sizes, a
 * bonnet tearing off, the siren bar, held lights and the draw hooks. A shared fixture builds one
 * collision shape with four wheel lines and hands it to the models made through its car helper.
 * Tests set fields on a car directly, run one step such as PrepareDraw, Draw or PlaceWheel, then
 * read back the car, its frames or what the recorders caught. Much of the state involved is global
 * (surface table, cheat flags, clock, weather, camera, dynamic lights), so the fixture or the test
 * resets or restores what it changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/SurfaceTable.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/CoronaRecorder.h"
#include "testkit/VehicleSoundLog.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

constexpr float kPi = 3.14159265f;

// Level cars whose four wheel lines run 1 unit down from z = 0, with 0.5 of travel on 1.0 of line.
class CarDrawTest : public CarTestWorld {
protected:
    // The base world comes up first. The global surface table is then saved and replaced by a
    // default one, and the cheat flags are zeroed, so earlier tests cannot affect wheel or draw
    // results.
    void SetUp() override
    {
        CarTestWorld::SetUp();
        m_surfaces = CSurfaceTable::ms_table;
        CSurfaceTable::ms_table = CSurfaceTable();
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        // Room for four lines and nothing else must be allocated before Lines() can be filled in
        // below.
        m_shape.AllocateData(0, 0, 4, 0, 0, false);
        // The order fixes the wheel index used by the per-wheel arrays: 0 is left front (-1, 1.5),
        // 1 left rear, 2 right front and 3 right rear.
        const float xs[4] = {-1, -1, 1, 1}, ys[4] = {1.5f, -1.5f, 1.5f, -1.5f};
        for (int32_t i = 0; i < 4; ++i)
            m_shape.data->Lines()[i].Set(CVec3(xs[i], ys[i], 0), CVec3(xs[i], ys[i], -1));
        m_shape.box.Set(CVec3(-1, -2, -1), CVec3(1, 2, 1));
        // The radius covers the whole box: its farthest corner (1, 2, 1) lies about 2.45 from the
        // centre, just inside 2.5.
        m_shape.sphere.Set(CVec3(0, 0, 0), 2.5f);
        m_shape.flags |= COLSHAPE_NOT_EMPTY;
    }
    // Undoes SetUp in the reverse sense, with the base class last because the model definitions
    // walked here belong to its world.
    void TearDown() override
    {
        // The definitions point at the fixture's own m_shape, so they are detached while both
        // still exist; otherwise they would be left holding a shape that goes away with the
        // fixture.
        for (auto& [model, def] : m_defs)
            def->SetCollision(nullptr, false);
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        CSurfaceTable::ms_table = m_surfaces;
        // Dynamic lights queued by a draw step sit in a global list, so the count is cleared to
        // keep them out of the next test.
        CDynamicLights::lightCount = 0;
        CarTestWorld::TearDown();
    }

    // Readies a car for the draw step: the model gets the shared shape and a wheel scale of 0.8
    // front and rear, then the car gets physics status, a matrix and its suspension lengths. Tests
    // that need no wheel lines call Model and NewCar directly instead.
    CCarEntity* DrawCar(int32_t model, std::vector<FrameListCarDef::Part> parts = {})
    {
        FrameListCarDef& def = Model(model, std::move(parts));
        def.SetCollision(&m_shape, false);
        def.frontWheelScale = 0.8f;
        def.rearWheelScale = 0.8f;
        CCarEntity* car = NewCar(model);
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        car->EnsureMatrix();
        for (int32_t i = 0; i < 4; ++i) {
            // A line of 1.0 with 0.5 of travel means compression runs from 0.5, fully pressed, to
            // 1.0, fully drooped. The expected hub heights rest on these two numbers.
            car->probeLineLength[i] = 1.0f;
            car->suspensionTravel[i] = 0.5f;
        }
        return car;
    }

    CCollisionShape m_shape;
    // Holds the global surface table from SetUp until TearDown puts it back.
    CSurfaceTable m_surfaces;
};

// Lowering is gradual, raising is immediate. At compression 1.0 the target is 0 - 0.5 x 1 = -0.5,
// and a hub at 0 covers three quarters of that to reach -0.375. At 0.6 the target is -0.1, so a
// hub at -0.4 jumps there in one step instead of staying below it.
TEST_F(CarDrawTest, HubsEaseThreeQuartersTowardsTheirTargetAndSnapUpWhenTouching)
{
    // Target: the line's start (0) less the travel times (c - 0.5) / 0.5 when that is positive.
    struct Case {
        const char* what;
        float compression, hub, after;
    } cases[] = {
        {"a free wheel eases down to full droop", 1.0f, 0.0f, -0.375f},
        {"a touching wheel below its target snaps up to it", 0.6f, -0.4f, -0.1f},
        {"a touching wheel above its target eases down", 0.9f, 0.0f, -0.3f},
        {"a fully pressed wheel below the line's start snaps to it", 0.4f, -0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        CCarEntity* car = DrawCar(400);
        // Bit 24 marks a wheel-line hit in this step. PrepareDraw moves the hubs only with it set,
        // which the second car below checks by leaving it clear.
        car->vehicleFlags |= 1ull << 24;
        for (int32_t i = 0; i < 4; ++i) {
            car->wheelCompression[i] = c.compression;
            car->wheelHubHeight[i] = c.hub;
        }
        car->PrepareDraw();
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(car->wheelHubHeight[i], c.after, 1e-5f) << c.what << " " << i;
    }
    // Without a wheel-line hit this step the hubs stay where they are.
    CCarEntity* still = DrawCar(401);
    still->wheelHubHeight[0] = 0.25f;
    still->PrepareDraw();
    EXPECT_FLOAT_EQ(still->wheelHubHeight[0], 0.25f);
}

// One wheel of an axle takes the full angle and the other 0.6 of it: steering 0.3 gives the left
// front 0.3 and the right front 0.18, and -0.3 swaps the roles. On the rear axle the sides are
// mirrored, so a rear angle of 0.2 gives the right wheel 0.2 and the left 0.12. Left wheels add
// half a turn.
TEST_F(CarDrawTest, SteeringTurnsOneWheelOfEachAxleLessAndTheLeftWheelsFaceOutward)
{
    struct Case {
        const char* what;
        uint32_t handlingFlags;
        float steer, rearSteer;
        int32_t flags;
        float rf, lf, rr, lr;   // parts 2, 5, 4, 7
    } cases[] = {
        {"steer right", 0, 0.3f, 0.0f, 0, 0.18f, 0.3f + kPi, 0.0f, kPi},
        {"steer left", 0, -0.3f, 0.0f, 0, -0.3f, -0.18f + kPi, 0.0f, kPi},
        {"bit 5 steers the rear against the wheel", 1u << 5, 0.3f, 0.0f, 0, 0.0f, kPi, -0.18f, -0.3f + kPi},
        {"bit 6 takes the rear angle", 1u << 6, 0.3f, 0.2f, 0, 0.18f, 0.3f + kPi, 0.2f, 0.12f + kPi},
        {"flags bit 1 does not steer", 0, 0.3f, 0.0f, 2, 0.0f, kPi, 0.0f, kPi},
    };
    // One car serves all the cases because each case overwrites the three fields the angle is read
    // from.
    CCarEntity* car = DrawCar(400);
    for (const Case& c : cases) {
        car->handlingFlags = c.handlingFlags;
        car->steerAngle = c.steer;
        car->rearSteerAngle = c.rearSteer;
        EXPECT_NEAR(car->WheelSteerAngle(2, c.flags), c.rf, 1e-5f) << c.what;
        EXPECT_NEAR(car->WheelSteerAngle(5, c.flags), c.lf, 1e-5f) << c.what;
        EXPECT_NEAR(car->WheelSteerAngle(4, c.flags), c.rr, 1e-5f) << c.what;
        EXPECT_NEAR(car->WheelSteerAngle(7, c.flags), c.lr, 1e-5f) << c.what;
    }
}

// Checks that PlaceWheel combines size, steering angle and hub height in the wheel frame's matrix
// while keeping the x and y at which the part was mounted.
TEST_F(CarDrawTest, PlacedWheelsCarryScaleSteeringAndHubHeight)
{
    FrameListCarDef::Part parts[] = {{2, CVec3(1.0f, 1.5f, 0.0f)}, {5, CVec3(-1.0f, 1.5f, 0.0f)}};
    CCarEntity* car = DrawCar(400, {parts[0], parts[1]});
    // With a wheel model set, the wheel is drawn at the definition's scale, here 0.8; without one
    // the fitted wheel scale would apply and the expected matrix lengths would not hold.
    static_cast<CVehicleModelDef*>(CModelDefStore::Get(400))->wheelModelId = 1;
    car->handlingFlags = 0;
    car->steerAngle = 0.3f;
    // Hub heights go by wheel line, not by part number: index 2 is the right front wheel, part 2,
    // and index 0 the left front, part 5.
    car->wheelHubHeight[2] = -0.3f;
    car->wheelHubHeight[0] = -0.3f;
    // The tilt from the ride height stays out: flags bit 0.
    car->PlaceWheel(2, 1);
    car->PlaceWheel(5, 1);
    const SgMatrix* rf = SgFrameGetMatrix(car->partFrames[2]);
    const SgMatrix* lf = SgFrameGetMatrix(car->partFrames[5]);
    // The right front wheel turns by 0.6 x 0.3 about z, drawn at its size 0.8.
    EXPECT_NEAR(rf->right.x, 0.8f * std::cos(0.18f), 1e-4f);
    EXPECT_NEAR(rf->right.y, 0.8f * std::sin(0.18f), 1e-4f);
    EXPECT_NEAR(rf->pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(rf->pos.y, 1.5f, 1e-5f);
    EXPECT_NEAR(rf->pos.z, -0.3f, 1e-5f);
    // The left one faces outward: pi + 0.3.
    EXPECT_NEAR(lf->right.x, 0.8f * std::cos(kPi + 0.3f), 1e-4f);
    EXPECT_NEAR(lf->right.y, 0.8f * std::sin(kPi + 0.3f), 1e-4f);
    EXPECT_NEAR(lf->pos.x, -1.0f, 1e-5f);
}

// Front and rear wheels read separate groups of handling bits, and a set bit changes only the
// width; the scale stays at 0.8 throughout. When two front bits are set the lower one decides, so
// bits 9 and 10 together still give 0.8.
TEST_F(CarDrawTest, WheelWidthFollowsTheTyreFlagsExceptOnKindsOneAndTwo)
{
    struct Case {
        const char* what;
        int32_t model, kind;
        uint32_t handlingFlags;
        int32_t part;
        float width;
    } cases[] = {
        {"no flags", 400, 0, 0, 2, 1.0f},
        {"front bit 9", 400, 0, 1u << 9, 5, 0.8f},
        {"the lowest front bit wins", 400, 0, (1u << 9) | (1u << 10), 2, 0.8f},
        {"front bits leave the rear", 400, 0, 1u << 8, 4, 1.0f},
        {"rear bit 15", 400, 0, 1u << 15, 7, 1.25f},
        {"rear bit 14", 400, 0, 1u << 14, 7, 1.1f},
        {"model 571 three times as wide", 571, 0, 0, 2, 3.0f},
        {"kind 1 ignores the flags", 400, 1, 1u << 8, 2, 1.0f},
        {"kind 2 ignores the flags", 400, 2, 1u << 15, 4, 1.0f},
    };
    for (const Case& c : cases) {
        // Cases share model 400, so its definition is built only on first use; DrawCar is called
        // here for the wheel scales it sets, and the car under test is made below.
        if (!CModelDefStore::Get(c.model))
            DrawCar(c.model);
        static_cast<CVehicleModelDef*>(CModelDefStore::Get(c.model))->wheelModelId = 1;
        CCarEntity* car = NewCar(c.model);
        car->vehicleKind = c.kind;
        car->handlingFlags = c.handlingFlags;
        const CCarEntity::CWheelSize size = car->WheelDrawSize(c.part);
        EXPECT_FLOAT_EQ(size.width, c.width) << c.what;
        EXPECT_FLOAT_EQ(size.scale, 0.8f) << c.what;
    }
    // A model without a wheel model of its own draws at the fitted wheel scale, rear by the rear to front sizes.
    FrameListCarDef& own = Model(402);
    own.frontWheelScale = 0.7f;
    own.rearWheelScale = 0.84f;
    CCarEntity* car = NewCar(402);
    car->handlingFlags = 0;
    // The fitted wheel scale is the base here: the front draws at 1.0 and the rear at 1.0 x 0.84 /
    // 0.7 = 1.2.
    car->upgradeFactor = 1.0f;
    EXPECT_FLOAT_EQ(car->WheelDrawSize(2).scale, 1.0f);
    EXPECT_FLOAT_EQ(car->WheelDrawSize(4).scale, 1.2f);
    EXPECT_FLOAT_EQ(car->WheelDrawSize(2).width, 1.0f);
}

// Runs one hinge step on a fully open bonnet just above the limit and exactly on it. At 0.4 the
// bonnet must stay attached, so the comparison has to be a strict one.
TEST_F(CarDrawTest, AnOpenBonnetTearsOffOnlyAboveAForwardSpeedOfPointFour)
{
    VehicleSoundLog sounds;
    for (const float speed : {0.41f, 0.4f}) {
        sounds.Clear();
        CCarEntity* car = DrawCar(400, {{16, CVec3(0.0f, 1.8f, 0.5f)}});
        CVehicleDoor& bonnet = car->doors[0];
        // Door state 1 together with the hinge standing at its open angle sets up an open bonnet
        // that is still attached.
        car->damageState.SetDoorState(0, 1);
        bonnet.angle = bonnet.openAngle;
        bonnet.angularSpeed = 0.05f;
        bonnet.stopState = 1;
        car->moveSpeed = CVec3(0.0f, speed, 0.0f);
        // Equal current and previous speeds leave no acceleration in the step, so only the steady
        // forward speed is put to the test.
        car->prevMoveSpeed = car->moveSpeed;
        // Counted before the step, since a part that tears off becomes a temporary object and
        // other such objects may already exist.
        const int32_t objects = CObjectEntity::temporaryCount;
        car->ProcessHingedPart(16, 0);
        if (speed > 0.4f) {
            EXPECT_EQ(car->damageState.DoorState(0), CVehicleDamageState::kDoorMissing) << speed;
            EXPECT_EQ(CObjectEntity::temporaryCount, objects + 1) << speed;
            // The torn-off sound follows the bonnet.
            ASSERT_EQ(sounds.Events(), std::vector<int32_t>{93});
            ASSERT_NE(sounds.Sounds()[0].entity, nullptr);
            EXPECT_EQ(sounds.Sounds()[0].entity->GetType(), ENTITY_TYPE_OBJECT);
        } else {
            EXPECT_EQ(car->damageState.DoorState(0), 1) << speed;
            EXPECT_EQ(CObjectEntity::temporaryCount, objects) << speed;
            EXPECT_NEAR(bonnet.angle, bonnet.openAngle, 1e-5f);
            EXPECT_TRUE(sounds.Sounds().empty());
        }
    }
}

// The light's colour and the lit coronas run on different patterns: at 300 the light is at full
// strength with no corona lit, and at 950 the light shows (A, A, B) while the lit coronas show (C,
// 0, 0).
TEST_F(CarDrawTest, LightBarPhasesFadeAndCoronasFollowTheGameTime)
{
    // Model 407: A 255, B 0, C 255; the phase is bit 9 of the time, the fades the first 100 and last 99 ms of it.
    const float sixth = 255.0f / 6.0f;
    struct Case {
        uint32_t t;
        float r, g, b;
        int32_t coronas[4];   // 2: (A, A, B), 0: (C, 0, 0), -1: none
    } cases[] = {
        {50, sixth * 0.5f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {300, sixth, 0.0f, 0.0f, {-1, -1, -1, -1}},
        {600, sixth * 0.88f, sixth * 0.88f, 0.0f, {2, 2, 2, -1}},
        {950, sixth * 0.74f, sixth * 0.74f, 0.0f, {-1, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        const CCarEntity::CLightBarState bar = CCarEntity::LightBarAt(407, c.t);
        ASSERT_TRUE(bar.present);
        EXPECT_NEAR(bar.light[0], c.r / 200.0f, 1e-5f) << c.t;
        EXPECT_NEAR(bar.light[1], c.g / 200.0f, 1e-5f) << c.t;
        EXPECT_NEAR(bar.light[2], c.b / 200.0f, 1e-5f) << c.t;
        for (int32_t i = 0; i < 4; ++i) {
            const CCarEntity::CLightBarState::Corona& corona = bar.coronas[i];
            // Colours are compared only for coronas that are lit; for an unlit one nothing but the
            // lit flag matters.
            EXPECT_EQ(corona.lit, c.coronas[i] >= 0) << c.t << " " << i;
            if (c.coronas[i] == 2) {
                EXPECT_EQ(corona.r, 255);
                EXPECT_EQ(corona.b, 0);
            } else if (c.coronas[i] == 0) {
                EXPECT_EQ(corona.r, 255);
                EXPECT_EQ(corona.g, 0);
            }
        }
    }
    // The coronas are spread evenly along the bar.
    const CCarEntity::CLightBarState bar = CCarEntity::LightBarAt(407, 0);
    // Four coronas from -0.9 to 0.9 leave a step of 0.6 between neighbours, which puts the second
    // at -0.3.
    EXPECT_FLOAT_EQ(bar.coronas[0].x, -0.9f);
    EXPECT_NEAR(bar.coronas[1].x, -0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(bar.coronas[3].x, 0.9f);
    EXPECT_FALSE(CCarEntity::LightBarAt(400, 0).present);
}

// While the script holds the vehicle lights, the draw step leaves them as they are, on or off; once the hold clears
// they follow the hour again.
TEST_F(CarDrawTest, HeldLightsKeepTheirStateThroughTheDrawStep)
{
    CCarEntity* car = DrawCar(400);
    car->m_random = 30;
    // The clock and the weather are global, so they are saved here and put back after the loop.
    const uint8_t savedHours = CTimeOfDay::hours, savedMinutes = CTimeOfDay::minutes;
    // Clear weather, so that the lights follow the hour alone.
    const float savedRain = CWeatherSystem::rain, savedFog = CWeatherSystem::foggyness;
    CWeatherSystem::rain = CWeatherSystem::foggyness = 0.0f;
    struct Case {
        const char* what;
        // Zero means no hold; the cases use both 1 and 7 to show that different non-zero values
        // hold the lights.
        uint8_t hold;
        uint8_t hour;
        bool before, after;
    } cases[] = {
        {"held dark at midnight", 1, 0, false, false},
        {"the hold cleared at midnight", 0, 0, false, true},
        {"held lit at noon", 7, 12, true, true},
        {"the hold cleared at noon", 0, 12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptEngine::vehicleLightHold = c.hold;
        CTimeOfDay::hours = c.hour;
        CTimeOfDay::minutes = 0;
        // Each case starts from the opposite of what the hour asks for, so a hold that is ignored,
        // or one that sticks after being cleared, shows up as a wrong flag.
        car->SetVehicleFlag(VehicleFlag::lightsOn, c.before);
        car->PrepareDraw();
        // An expectation lets the loop go on after a failure, so the globals below are still
        // restored.
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::lightsOn), c.after);
    }
    CScriptEngine::vehicleLightHold = 0;
    CTimeOfDay::hours = savedHours;
    CTimeOfDay::minutes = savedMinutes;
    CWeatherSystem::rain = savedRain;
    CWeatherSystem::foggyness = savedFog;
}

// Follows the siren bar from PrepareDraw to its two outputs, the corona requests and the queued
// dynamic light, at a time when the first three coronas are lit.
TEST_F(CarDrawTest, ASirenCarLightsItsBarThroughTheCoronasAndADynamicLight)
{
    CCoronaRecorder coronas;
    // Emptied so that the light queued by this car lands in slot 0, where it is read below.
    CDynamicLights::lightCount = 0;
    // The camera at the bar, so that its light is queued unfaded.
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(10.0f, 20.0f, 5.0f);
    CEnvironmentCycle::current.spriteBrightness = 5.0f;
    CCarEntity* car = DrawCar(407);
    car->GetFullMatrix().position = CVec3(10.0f, 20.0f, 3.0f);
    car->vehicleFlags |= VehicleFlag::sirenOn;
    // 600 is in the second phase at a fade of 0.88, matching the 600 case of the light bar test.
    CFrameClock::gameTimeMs = 600;
    car->PrepareDraw();
    const std::vector<CCoronaRecorder::CRequest> seen = coronas.Requests();
    CEnvironmentCycle::current.spriteBrightness = 10.0f;

    // Corona ids are offsets from the low 32 bits of the car's address, which keeps those of
    // different cars apart. Offsets 21 to 24 belong to the bar, and at this time the fourth is
    // unlit.
    const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car));
    std::vector<uint32_t> bars;
    for (const CCoronaRecorder::CRequest& r : seen)
        if (r.id >= base + 21 && r.id <= base + 24)
            bars.push_back(static_cast<uint32_t>(r.id - base));
    EXPECT_EQ(bars, (std::vector<uint32_t>{21, 22, 23}));
    for (const CCoronaRecorder::CRequest& r : seen) {
        if (r.id == base + 21) {
            EXPECT_EQ(r.entity, car) << "the bar goes with the car";
            // Brightness 5 halves the colour (A, A, B).
            EXPECT_EQ(r.colour.r, 127);
            EXPECT_EQ(r.colour.b, 0);
            EXPECT_NEAR(r.position.x, 10.0f - 0.9f, 1e-5f);
            EXPECT_NEAR(r.position.y, 20.0f + 3.2f, 1e-5f);
            EXPECT_FLOAT_EQ(r.size, 0.4f);
        }
    }
    ASSERT_GE(CDynamicLights::lightCount, 1);
    const CDynamicLight& light = CDynamicLights::lights[0];
    // The light sits 2 above the car's position, at the point where the camera was placed.
    EXPECT_EQ(light.position, CVec3(10.0f, 20.0f, 5.0f));
    EXPECT_FLOAT_EQ(light.radius, 10.0f);
    // 42.5 x 0.88 / 200 gives 0.187; green equals red because this phase shows (A, A, B).
    EXPECT_NEAR(light.red, 255.0f / 6.0f * 0.88f / 200.0f, 1e-5f);
    EXPECT_NEAR(light.green, light.red, 1e-6f);

    // Without the siren nothing of the bar shows.
    CCoronaRecorder::Clear();
    car->vehicleFlags &= ~VehicleFlag::sirenOn;
    // The game time is still 600, so the siren flag is the only thing that changed since the first
    // pass.
    car->PrepareDraw();
    CGameCamera::cameraMatrix.position = savedCamera;
    for (const CCoronaRecorder::CRequest& r : coronas.Requests())
        EXPECT_FALSE(r.id >= base + 21 && r.id <= base + 24);
}

// The render callback is a plain function and the hook lambdas capture nothing, so they report
// through these two lists. The test clears both before each draw.
std::vector<int32_t> g_drawTestFrames;
std::vector<std::string> g_drawTestCalls;

// Stands in for an atomic's drawing and notes the node id of its frame, which records both which
// parts were drawn and in what order.
SgAtomic* RecordAtomicDraw(SgAtomic* atomic)
{
    g_drawTestFrames.push_back(FrameGetNodeId(SgAtomicGetFrame(atomic)));
    return atomic;
}

// With the cheat on, Draw renders the four wheel frames itself and skips the body hook; with it
// off, the body hook is called and no callback fires. In both cases state 30 is set to 1 before
// drawing and put back to its earlier value afterwards.
TEST_F(CarDrawTest, TheWheelsOnlyCheatDrawsJustTheWheelFramesWithCullingOffAround)
{
    CCarEntity* car = DrawCar(400, {{2, CVec3()}, {5, CVec3()}, {4, CVec3()}, {7, CVec3()}, {10, CVec3()},
                                    {16, CVec3()}});
    // Parts 10 and 16 are not wheels. They get the recording callback too, so that drawing them by
    // mistake would show up in the list.
    for (int32_t part : {2, 5, 4, 7, 10, 16}) {
        SgFrame* frame = car->partFrames[part];
        ASSERT_NE(frame, nullptr);
        // The frame's objects form a ring of links embedded in the objects; the walk ends on
        // returning to the list head, and the macro recovers the object from its link.
        for (SgLink* l = frame->objects.next; l != &frame->objects; l = l->next)
            reinterpret_cast<SgAtomic*>(SG_LINK_OWNER(l, SgFrameObject, inFrame))->renderCallback = RecordAtomicDraw;
    }
    g_drawTestCalls.clear();
    CVehicleEntity::ms_drawHooks.setRenderState = [](int32_t state, intptr_t value) {
        g_drawTestCalls.push_back("state " + std::to_string(state) + "=" + std::to_string(value));
    };
    // State 30 stood at 7 before the draw: it is put back to that.
    CVehicleEntity::ms_drawHooks.getRenderState = [](int32_t state) { return static_cast<intptr_t>(state == 30 ? 7 : 0); };
    CVehicleEntity::ms_drawHooks.drawVehicleBody = [](CVehicleEntity*) { g_drawTestCalls.push_back("body"); };
    CVehicleEntity::ms_drawHooks.renderPassMode = [] { return 0; };

    for (const bool wheelsOnly : {true, false}) {
        // Flag 34 is the wheels-only cheat; the fixture clears it again afterwards.
        CCheatCodes::flags[34] = wheelsOnly ? 1 : 0;
        g_drawTestFrames.clear();
        g_drawTestCalls.clear();
        CFrameClock::gameTimeMs = 7000;
        car->Draw();
        // The stored time lies 3000 ahead of the game time: 7000 + 3000 = 10000.
        EXPECT_EQ(car->lastDrawTime, 10000u);
        if (wheelsOnly) {
            EXPECT_EQ(g_drawTestFrames, (std::vector<int32_t>{2, 5, 4, 7}));
            EXPECT_EQ(g_drawTestCalls, (std::vector<std::string>{"state 30=1", "state 30=7"}));
        } else {
            EXPECT_TRUE(g_drawTestFrames.empty());
            EXPECT_EQ(g_drawTestCalls, (std::vector<std::string>{"state 30=1", "body", "state 30=7"}));
        }
    }
}

} // namespace

namespace {

// The plate material belongs to the model and is shared by its cars, so a car's own texture is
// swapped in before the draw and the model's put back after it; otherwise the next car of that
// model would show the wrong plate.
TEST_F(CarDrawTest, TheCarsOwnPlateShowsOnThePlateMaterialOnlyWhileTheCarIsDrawn)
{
    FrameListCarDef& def = Model(400);
    SgMaterial* plate = SgMaterialCreate();
    SgTexture* modelPlate = SgTextureCreate(nullptr);
    SgTexture* ownPlate = SgTextureCreate(nullptr);
    SgMaterialSetTexture(plate, modelPlate);
    def.plateMaterial = plate;
    CCarEntity* car = NewCar(400);
    car->plateTexture = ownPlate;
    SgTextureAddRef(ownPlate);   // the car's reference, released with the car

    const CVehicleDrawHooks hooks = CVehicleDrawHooks::Defaults();
    hooks.carPreRender(car);
    EXPECT_EQ(plate->texture, ownPlate);
    EXPECT_EQ(car->replacementTexture, ownPlate);
    hooks.carPostRender(car);
    EXPECT_EQ(plate->texture, modelPlate);
    // Creation gives one reference and setting it on the material a second. A count other than 2
    // means the swap leaked a reference or dropped one too many.
    EXPECT_EQ(modelPlate->refCount, 2) << "the material's and the test's references are all that is left";

    // A car without a plate of its own leaves the model's.
    CCarEntity* plain = NewCar(400);
    // Run after the first car on purpose: the same material must show the model's plate both
    // during and after this draw.
    hooks.carPreRender(plain);
    EXPECT_EQ(plate->texture, modelPlate);
    hooks.carPostRender(plain);
    EXPECT_EQ(plate->texture, modelPlate);

    // The definition outlives the test body, so it lets go of the material before that is
    // destroyed.
    def.plateMaterial = nullptr;
    SgMaterialDestroy(plate);
    SgTextureDestroy(modelPlate);
    SgTextureDestroy(ownPlate);
}

} // namespace
