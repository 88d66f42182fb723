/*
 * Drives boat entities through their control step, wreck, draw preparation and drawing, and checks
 * the numbers that come out against hand-worked values. Each test builds boats through the
 * fixture, writes their fields directly to set up one situation, and steps them without a game
 * loop. Drawing is observed rather than shown: hooks and small pipelines copy render states,
 * vertices and indices into file-level containers, which must be emptied before a new measurement.
 * Much of the state involved is static (cheat flags, input handlers, water hooks, model
 * definitions, kill counts), so it is reset around the tests or put back by the test that changed
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Code/ai/EventTypes.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgRenderState.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/ExplosionLog.h"
#include "testkit/InputFakes.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

// The models are chosen for how boats treat them differently: 472 draws two hull quads, 460 and
// 493 draw none, 460 also keeps its propeller ticking over when idle, and 453 sheds a part when
// wrecked.
constexpr int32_t kSpeedBoat = 452;
constexpr int32_t kSpinnerBoat = 453;
constexpr int32_t kTwoQuadBoat = 472;
constexpr int32_t kAmphibious = 460;
constexpr int32_t kNoQuadBoat = 493;

// What the immediate-mode seam received: vertices per batch and indices per draw.
struct Im3DCapture {
    std::vector<std::vector<CVec3>> batches;   // world positions
    std::vector<uint32_t> indexCounts;
};
Im3DCapture g_im3d;

// Runs as the body of the transform pipeline's single node. It applies the batch's matrix by hand,
// as right * x + up * y + at * z + pos, so tests can compare world coordinates. The matrix is read
// for every vertex, so a batch that has vertices must carry one.
int32_t CaptureTransform(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    const auto* batch = static_cast<const SgIm3DBatch*>(params->data);
    std::vector<CVec3> points;
    for (uint32_t i = 0; i < batch->numVertices; ++i) {
        const SgV3d& p = batch->vertices[i].position;
        const SgMatrix* m = batch->matrix;
        points.emplace_back(m->right.x * p.x + m->up.x * p.y + m->at.x * p.z + m->pos.x,
                            m->right.y * p.x + m->up.y * p.y + m->at.y * p.z + m->pos.y,
                            m->right.z * p.x + m->up.z * p.y + m->at.z * p.z + m->pos.z);
    }
    g_im3d.batches.push_back(points);
    return 1;
}

// Runs as the body of the render node and keeps just the index count; a quad made of two triangles
// shows up as 6.
int32_t CaptureDraw(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    g_im3d.indexCounts.push_back(static_cast<const SgIm3DRenderState*>(params->data)->numIndices);
    return 1;
}

// State changes in the order they were made, so a test can check both the values and the sequence.
std::vector<std::pair<int32_t, intptr_t>> g_states;
// Brings an angle into -pi to pi, the range std::atan2 returns, so that the two can be compared
// directly. An angle of 6.4, for example, becomes about 0.117.
float WrapTest(float a) { return std::remainder(a, 6.2831853f); }
void RecordState(int32_t state, intptr_t value) { g_states.emplace_back(state, value); }
void NoBody(CVehicleEntity*) {}

// Adds boats, a player driver and fixed handling figures to the car test world. It owns the boats
// and the driver: a test that deletes a boat itself must first take it out of m_boats, or TearDown
// would delete it a second time.
class BoatEntityTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        // The flags are static, and one drawing test switches one on, so they are cleared here as
        // well as in TearDown.
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        CInputDevices::Shutdown();
        // An identity matrix puts the camera at the origin. The distances in the fire and wake
        // tests are therefore simply the boats' own coordinates.
        CGameCamera::cameraMatrix.MakeIdentity();
        // The completion figure matters to the damage test, where the player's impulse is scaled
        // by 0.95 as long as the game is not fully completed.
        CStatTracker::WriteValue(1, 0.0f);   // no progress total: 0 % complete
        Handling().mass = 1000.0f;
        Handling().value2 = 4000.0f;
        // The weight per step is 1000 x 0.008 = 8. Dividing by 75 % gives about 10.67, so that
        // three quarters of this buoyancy just carries the boat. The settling and sinking tests
        // depend on this figure.
        Handling().buoyancy = 1000.0f * 0.008f * 100.0f / 75.0f;
        Handling().value20 = 30.0f;
        Handling().value29 = 1.0f;
        // The base SetUp has to run before this, so that these hooks are the ones in force. With
        // the body hook doing nothing, drawing leaves just the recorded states and the captured
        // quads.
        CVehicleEntity::ms_drawHooks.setRenderState = RecordState;
        CVehicleEntity::ms_drawHooks.drawVehicleBody = NoBody;
        CVehicleEntity::ms_drawHooks.visualQuality = [] { return 0; };
        g_states.clear();
        g_im3d = {};
    }
    void TearDown() override
    {
        // The driver is detached before each boat is destroyed, because the fixture deletes the
        // driver separately after the loop.
        for (CBoatEntity* b : m_boats) {
            b->driver = nullptr;
            delete b;
        }
        m_boats.clear();
        delete m_driver;
        CInputDevices::Shutdown();
        for (uint8_t& f : CCheatCodes::flags)
            f = 0;
        CarTestWorld::TearDown();
    }

    // Creates a boat at the origin with an identity matrix and hands it to m_boats. The parts take
    // effect just for the first boat of a model: once the model is registered, later calls reuse
    // that definition and ignore their own list. A test may also register the model beforehand,
    // for instance to give it a collision shape.
    CBoatEntity* NewBoat(int32_t model, uint8_t status = VEHICLE_STATUS_ABANDONED, uint8_t source = 1,
                         std::vector<FrameListCarDef::Part> parts = {})
    {
        if (!CModelDefStore::ms_models[model])
            Model(model, std::move(parts)).vehicleType = 5;
        auto* boat = new CBoatEntity(model, source);
        boat->GetFullMatrix().MakeIdentity();
        boat->SetStatus(status);
        m_boats.push_back(boat);
        return boat;
    }
    // Player 0 at the wheel of the boat, with pedals read from a fake device.
    testkit::FakeInputDevice* PlayerDrives(CBoatEntity* boat)
    {
        // The fixture holds a single driver pointer, so call this at most once per test; a second
        // call would overwrite the pointer that TearDown deletes.
        m_driver = Player();
        boat->driver = m_driver;
        auto* device = new testkit::FakeInputDevice(0);
        CInputDevices::handler[0] = device;
        return device;
    }
    // Presses a pedal to a level from 0 to 255. The added half step keeps rounding from losing a
    // level when the fraction is scaled back and cut to an integer: 128 is stored as 128.5 / 255,
    // which comes back as 128.5 and then 128. Zero removes the entry, since 0.5 / 255 would still
    // count as held down.
    static void SetPedal(testkit::FakeInputDevice* d, int32_t mapping, int32_t value)
    {
        if (value == 0)
            d->down.erase(mapping);
        else
            d->down[mapping] = (static_cast<float>(value) + 0.5f) / 255.0f;
    }
    static void Steps(CBoatEntity* boat, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            boat->ControlStep();
    }

    std::vector<CBoatEntity*> m_boats;
    CPedEntity* m_driver = nullptr;
};

TEST_F(BoatEntityTest, ConstructionTakesTheHandlingAndStartsAnchored)
{
    CBoatEntity* boat = NewBoat(kSpeedBoat);
    EXPECT_EQ(boat->vehicleKind, 5);
    EXPECT_EQ(boat->physicsClass, 5);
    EXPECT_EQ(boat->m_mass, 1000.0f);
    // The expected 2000 is half of the 4000 that SetUp puts into value2.
    EXPECT_EQ(boat->m_turnMass, 2000.0f);
    EXPECT_FLOAT_EQ(boat->buoyancyConstant, Handling().buoyancy);
    EXPECT_EQ(boat->boatFlags, 7);
    EXPECT_EQ(boat->anchorHeading, CBoatEntity::kNoAnchorHeading);
    EXPECT_TRUE(boat->m_physicalFlags & PHYS_IN_WATER);
    EXPECT_TRUE(boat->m_physicalFlags & (1u << 27));
    EXPECT_EQ(boat->hatch.openAngle, 0.6283185f);
    EXPECT_EQ(boat->hatch.doorFlags, 3);
    EXPECT_EQ(NewBoat(484)->hatch.doorFlags, 4);
}

TEST_F(BoatEntityTest, HeldBrakeReversesAndReleasedBrakeGivesBackTheThrottle)
{
    CBoatEntity* boat = NewBoat(kSpeedBoat, VEHICLE_STATUS_PLAYER);
    testkit::FakeInputDevice* pad = PlayerDrives(boat);
    SetPedal(pad, MAPPING_BRAKE, 255);
    // 300 steps are far more than the smoothing needs to bring the brake within 1e-5 of fully
    // pressed. The release below then starts from practically 1.
    for (int32_t i = 0; i < 300; ++i)
        boat->ProcessPlayerControls(0);
    EXPECT_NEAR(boat->brakePedal, 1.0f, 1e-5f);
    EXPECT_NEAR(boat->gasPedal, -0.3f, 1e-5f);

    // Released, with the throttle half down: the smoothed brake falls by a tenth per step and still reverses the
    // boat until it drops below 0.05 (step 29).
    SetPedal(pad, MAPPING_BRAKE, 0);
    SetPedal(pad, MAPPING_ACCELERATE, 128);
    // 0.9 to the 28th power is about 0.0523, still above 0.05, and to the 29th about 0.0471. After
    // 28 steps the boat is therefore still reversing, and one more step sets the brake to 0 and
    // lets the throttle through.
    for (int32_t i = 0; i < 28; ++i)
        boat->ProcessPlayerControls(0);
    EXPECT_LT(boat->gasPedal, 0.0f);
    EXPECT_GT(boat->brakePedal, 0.05f);
    boat->ProcessPlayerControls(0);
    EXPECT_EQ(boat->brakePedal, 0.0f);
    EXPECT_NEAR(boat->gasPedal, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(boat->controllingPlayer, 0);
}

// Every case starts from a speed of 0.3, so the idle and astern cases must wind down while full
// ahead must climb to 0.34. The player cases run long enough to settle at their final speed; the
// abandoned one is checked in mid-decay, at 0.3 x 0.95^10, about 0.18.
TEST_F(BoatEntityTest, PropellerFollowsTheThrottle)
{
    struct Case {
        const char* what;
        int32_t model;
        uint8_t status;
        float gas;
        int32_t steps;
        float expected;
    } cases[] = {
        {"idle boat winds down", kSpeedBoat, VEHICLE_STATUS_PLAYER, 0.0f, 2000, 0.0f},
        {"idle amphibious plane ticks over", kAmphibious, VEHICLE_STATUS_PLAYER, 0.0f, 2000, 0.18f},
        {"full ahead", kSpeedBoat, VEHICLE_STATUS_PLAYER, 1.0f, 400, 0.34f},
        {"full astern", kSpeedBoat, VEHICLE_STATUS_PLAYER, -1.0f, 400, 0.05f},
        {"abandoned boat: x 0.95 per step", kSpeedBoat, VEHICLE_STATUS_ABANDONED, 0.0f, 10,
         0.3f * std::pow(0.95f, 10.0f)},
    };
    for (const Case& c : cases) {
        CBoatEntity* boat = NewBoat(c.model, c.status);
        boat->propellerSpeed = 0.3f;
        for (int32_t i = 0; i < c.steps; ++i) {
            // Written again before each step, so that every step begins with the case's throttle
            // whatever the previous one left in the pedal.
            if (c.status == VEHICLE_STATUS_PLAYER)
                boat->gasPedal = c.gas;
            boat->ControlStep();
        }
        EXPECT_NEAR(boat->propellerSpeed, c.expected, 1e-3f) << c.what;
    }
}

// Damage is the impulse above 25 times a factor that depends on who drives and on a flag. For the
// plain case, 15 x 0.25 = 3.75 is taken from 1000. A boat already under 250 takes no further
// collision damage. In the fatal case 4975 x 0.25 = 1243.75 exceeds the 500 left, so health stops
// at 1 and the burning stage finishes the boat.
TEST_F(BoatEntityTest, CollisionDamageByDriverAndFlag)
{
    struct Case {
        const char* what;
        uint8_t status;
        bool reduced;
        float impulse, health, expectedHealth;
    } cases[] = {
        {"AI boat: (40 - 25) x 0.25", VEHICLE_STATUS_ABANDONED, false, 40.0f, 1000.0f, 996.25f},
        {"AI boat, reduced: (40 - 25) / 12", VEHICLE_STATUS_ABANDONED, true, 40.0f, 1000.0f, 998.75f},
        // The player's impulse is scaled first (x 0.95 below full completion): (38 - 25) x 0.5.
        {"player's boat", VEHICLE_STATUS_PLAYER, false, 40.0f, 1000.0f, 993.5f},
        {"player's boat, reduced: (38 - 25) / 6", VEHICLE_STATUS_PLAYER, true, 40.0f, 1000.0f,
         1000.0f - 13.0f / 6.0f},
        {"below the threshold", VEHICLE_STATUS_ABANDONED, false, 25.0f, 1000.0f, 1000.0f},
        {"already burning", VEHICLE_STATUS_ABANDONED, false, 400.0f, 249.0f, 249.0f},
        {"a fatal blow leaves 1", VEHICLE_STATUS_ABANDONED, false, 5000.0f, 500.0f, 1.0f},
    };
    for (const Case& c : cases) {
        CBoatEntity* boat = NewBoat(kSpeedBoat, c.status);
        CBoatEntity* other = NewBoat(kSpeedBoat);
        boat->SetVehicleFlag(1ull << 15, c.reduced);
        boat->health = c.health;
        // The impulse and the entity that caused it are written by hand, in place of a real
        // collision, and the next control step turns them into damage.
        boat->m_damageImpulse = c.impulse;
        boat->m_damageEntity = other->TrackPointer(&boat->m_damageEntity);
        boat->ControlStep();
        EXPECT_NEAR(boat->health, c.expectedHealth, 1e-3f) << c.what;
        // The culprit is recorded just for the blow that brings health down to 1; lesser hits
        // leave it null.
        EXPECT_EQ(boat->wreckCulprit, c.expectedHealth == 1.0f ? other : nullptr) << c.what;
    }
}

TEST_F(BoatEntityTest, BelowTwoHundredAndFiftyTheBoatBurnsOutAfterFiveSeconds)
{
    // The blueprint has to be loaded first, as the boat can start its fire only from a known
    // effect.
    LoadEffects({"fire_car"});
    CBoatEntity* cool = NewBoat(kSpeedBoat);
    // At 300 the boat is not burning, yet it keeps its burn time. The repaired boat at the end
    // shows that the timer is cleared at higher health, here 461.
    cool->health = 300.0f;
    cool->burnTime = 100.0f;
    cool->ControlStep();
    EXPECT_EQ(cool->fireFx, nullptr);
    EXPECT_EQ(cool->burnTime, 100.0f);

    CBoatEntity* far = NewBoat(kSpeedBoat);
    // Burning at 200 units from the camera, the boat gets no fire effect; the boat at the origin
    // with the same health does.
    far->SetPosition(CVec3(0.0f, 200.0f, 0.0f));
    far->health = 200.0f;
    far->ControlStep();
    EXPECT_EQ(far->fireFx, nullptr);

    CBoatEntity* boat = NewBoat(kSpeedBoat);
    boat->health = 200.0f;
    boat->ControlStep();
    ASSERT_NE(boat->fireFx, nullptr);
    EXPECT_EQ(boat->fireFx->blueprint, gFxCore.HasBlueprint("fire_car"));
    EXPECT_EQ(boat->burnTime, 20.0f);
    EXPECT_NE(CGlobalEventQueue::Instance()->FindByType(79), nullptr);
    // 20 ms a step: 5000 is reached on step 250 and passed on step 251.
    Steps(boat, 249);
    EXPECT_EQ(boat->burnTime, 5000.0f);
    EXPECT_NE(boat->GetStatus(), VEHICLE_STATUS_WRECKED);
    // The count is taken just before the last step and compared as a difference, so explosions
    // logged earlier do not matter.
    const int32_t explosions = ExplosionLog::Count();
    boat->ControlStep();
    EXPECT_EQ(boat->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(boat->health, 0.0f);
    EXPECT_EQ(ExplosionLog::Count(), explosions + 1);
    EXPECT_EQ(ExplosionLog::Last().kind, 6);
    // Wrecked: the fire goes out.
    boat->ControlStep();
    EXPECT_EQ(boat->fireFx, nullptr);
    EXPECT_EQ(boat->burnTime, 0.0f);

    CBoatEntity* repaired = NewBoat(kSpeedBoat);
    repaired->burnTime = 300.0f;
    repaired->health = 461.0f;
    repaired->ControlStep();
    EXPECT_EQ(repaired->burnTime, 0.0f);
}

TEST_F(BoatEntityTest, AnchoredBoatTurnsBackToItsHeading)
{
    CBoatEntity* boat = NewBoat(kSpeedBoat);
    boat->SetPosition(CVec3(3.0f, 4.0f, 0.0f));
    boat->GetFullMatrix().SetHeadingRotation(0.4f);
    // The first step without a stored heading adopts the current one, 0.4, as the heading to hold.
    boat->ControlStep();
    EXPECT_NEAR(boat->anchorHeading, 0.4f, 1e-6f);

    // A knock turns it and pushes it sideways.
    boat->GetFullMatrix().SetHeadingRotation(1.2f);
    boat->moveSpeed = CVec3(0.2f, 0.1f, 0.0f);
    const CVec3 at = boat->GetPosition();
    // A single step undoes the knock completely: the heading snaps back to 0.4 and the horizontal
    // speed is cleared before it can carry the boat away.
    boat->ControlStep();
    EXPECT_NEAR(boat->GetFullMatrix().GetHeading(), 0.4f, 1e-5f);
    EXPECT_EQ(boat->moveSpeed.x, 0.0f);
    EXPECT_EQ(boat->moveSpeed.y, 0.0f);
    EXPECT_NEAR((boat->GetPosition() - at).Length(), 0.0f, 1e-5f);

    // A player at the wheel weighs anchor for good.
    boat->SetStatus(VEHICLE_STATUS_PLAYER);
    // The step clears the anchored flag and also resets the heading to its marker value, so no old
    // heading is left behind.
    boat->ControlStep();
    EXPECT_FALSE(boat->boatFlags & CBoatEntity::kFlagAnchored);
    EXPECT_EQ(boat->anchorHeading, CBoatEntity::kNoAnchorHeading);
}

// New points enter at index 0 and push the others back until the owner's limit is reached. Forty
// points are laid at 0, 3 and so on up to 117. A traffic boat keeps 16 of them, so its oldest is
// number 40 - 16 = 24, at 72; the player's boat keeps 32 and ends at 24.
TEST_F(BoatEntityTest, WakeLengthByOwner)
{
    struct Case {
        const char* what;
        uint8_t status, source;
        int32_t points;
    } cases[] = {
        {"player's boat", VEHICLE_STATUS_PLAYER, 1, 32},
        {"mission boat", VEHICLE_STATUS_PHYSICS, 2, 21},
        {"traffic boat", VEHICLE_STATUS_PHYSICS, 1, 16},
    };
    for (const Case& c : cases) {
        CBoatEntity* boat = NewBoat(kSpeedBoat, c.status, c.source);
        for (int32_t i = 0; i < 40; ++i) {
            boat->AddWakePoint(3.0f * static_cast<float>(i), 0.0f);
            boat->AddWakePoint(3.0f * static_cast<float>(i) + 1.0f, 0.0f);   // within 2 units: no point
        }
        EXPECT_EQ(boat->wakeCount, c.points) << c.what;
        EXPECT_EQ(boat->wakePoints[0][0], 117.0f) << c.what;
        // The oldest kept point; the one before it is dropped.
        EXPECT_EQ(boat->wakePoints[c.points - 1][0], 3.0f * static_cast<float>(40 - c.points)) << c.what;
        EXPECT_EQ(boat->wakeTimes[c.points - 1], CBoatEntity::kWakeLife) << c.what;
    }
}

TEST_F(BoatEntityTest, WakePointsAgeAway)
{
    CBoatEntity* boat = NewBoat(kSpeedBoat);
    boat->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    boat->AddWakePoint(0.0f, 0.0f);
    // The speed is stored as a whole number of hundredths, so 0.5 becomes 50.
    EXPECT_EQ(boat->wakeSpeeds[0], 50);
    boat->AddWakePoint(0.0f, 3.0f);
    EXPECT_EQ(boat->wakeCount, 2);
    // One step of this size ages both points by 100 and leaves them 50; the second takes them
    // below zero, and the wake is dropped as a whole.
    CFrameClock::timeStep = 100.0f;
    boat->ControlStep();
    EXPECT_EQ(boat->wakeCount, 2);
    EXPECT_EQ(boat->wakeTimes[0], 50.0f);
    boat->ControlStep();
    EXPECT_EQ(boat->wakeCount, 0);
    // A dead wake starts again at point 0.
    boat->AddWakePoint(9.0f, 9.0f);
    EXPECT_EQ(boat->wakeCount, 1);
    EXPECT_EQ(boat->wakePoints[0][0], 9.0f);
}

// Following slot 0 shows the rule. It first holds the boat 10 units away, then the one at 5, which
// is nearer than any already kept, then the player's boat at 70, which gets in despite its
// distance. The boats at 20, 30 and 40 stay where they were put.
TEST_F(BoatEntityTest, VisibleWakesAreTheFirstFourInViewThenNearerOnes)
{
    // The camera at the origin looks along +y.
    auto boatAt = [&](float x, float y, uint8_t status = VEHICLE_STATUS_PHYSICS) {
        CBoatEntity* b = NewBoat(kSpeedBoat, status);
        b->SetPosition(CVec3(x, y, 0.0f));
        // One point is enough for the boat to count as having a wake; its coordinates are not
        // looked at here.
        b->wakeCount = 1;
        return b;
    };
    // Pool slots are taken in creation order and walked from the last down.
    CBoatEntity* playerBoat = boatAt(0.0f, 70.0f, VEHICLE_STATUS_PLAYER);
    CBoatEntity* nearest = boatAt(0.0f, 5.0f);
    boatAt(0.0f, -20.0f);   // behind beyond 15
    boatAt(90.0f, 10.0f);   // beyond 80
    CBoatEntity* noWake = boatAt(0.0f, 2.0f);
    noWake->wakeCount = 0;
    CBoatEntity* d = boatAt(0.0f, 40.0f);
    CBoatEntity* c = boatAt(0.0f, 30.0f);
    CBoatEntity* b = boatAt(0.0f, 20.0f);
    CBoatEntity* a = boatAt(0.0f, 10.0f);

    CBoatEntity::CollectVisibleWakes();
    // a, b, c, d fill the slots; `nearest` replaces the nearest of them (a); the player's boat, though far,
    // replaces the then nearest (nearest).
    EXPECT_EQ(CBoatEntity::visibleWakes[0], playerBoat);
    EXPECT_EQ(CBoatEntity::visibleWakes[1], b);
    EXPECT_EQ(CBoatEntity::visibleWakes[2], c);
    EXPECT_EQ(CBoatEntity::visibleWakes[3], d);
    (void)a, (void)nearest;

    // A deleted boat leaves its slot.
    m_boats.erase(std::find(m_boats.begin(), m_boats.end(), c));
    delete c;
    EXPECT_EQ(CBoatEntity::visibleWakes[2], nullptr);
}

TEST_F(BoatEntityTest, WreckSinksTheBoatAndThrowsOffItsPart)
{
    CBoatEntity* boat = NewBoat(kSpinnerBoat, VEHICLE_STATUS_PHYSICS, 1, {{1, CVec3(0.0f, -2.0f, 0.0f)}});
    ASSERT_NE(boat->partFrames[1], nullptr);
    boat->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    // The kill counts are static and outlive the test, so the old value is kept here and put back
    // after the check.
    const int16_t frenzy = CKillFrenzy::killCounts[kSpinnerBoat][0];
    boat->SetVehicleFlag(VehicleFlag::lightsOn, true);

    boat->Wreck(nullptr, false);
    EXPECT_EQ(boat->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_TRUE(boat->m_physicalFlags & (1u << 29));
    EXPECT_EQ(boat->health, 0.0f);
    EXPECT_NEAR(boat->moveSpeed.z, 0.13f, 1e-6f);
    EXPECT_FALSE(boat->HasVehicleFlag(VehicleFlag::lightsOn));
    EXPECT_EQ(CKillFrenzy::killCounts[kSpinnerBoat][0], frenzy + 1) << "counted as destroyed by the player";
    CKillFrenzy::killCounts[kSpinnerBoat][0] = frenzy;

    // The thrown part: an object of model 379 leaving upwards, the part hidden on the boat.
    CObjectEntity* part = nullptr;
    // Takes the first object in the pool, which relies on the thrown part being the sole object
    // there. Empty slots come back as null and the search moves on.
    for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count && !part; ++i)
        part = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->m_modelIndex, 379);
    EXPECT_EQ(part->moveSpeed.z, 0.3f);
    EXPECT_EQ(part->turnSpeed.x, 0.5f);
    EXPECT_FLOAT_EQ(part->m_field1, 0.1066667f) << "the part's third physical value";
    // Moved one unit away from the boat and one up.
    EXPECT_NEAR(part->GetPosition().y, -3.0f, 1e-4f);
    EXPECT_NEAR(part->GetPosition().z, 1.0f, 1e-4f);
    EXPECT_EQ(CFrameClock::gameTimeMs + 20000, part->savedWord);
    // The fixture deletes boats but not objects, so the part is unlinked from the world and then
    // freed here.
    part->RemoveFromWorld();
    delete part;

    // The sinking wreck loses buoyancy step by step down to four fifths of its weight.
    const float start = boat->buoyancyConstant;
    // Each step takes away 1000 x 0.001 x 0.008 = 0.008. From the handling's 10.67 down to 6.4,
    // four fifths of the weight of 8, takes about 534 steps, so 5000 steps also prove that the
    // loss stops. The tolerance of 0.01 leaves room for one step past the floor.
    boat->ControlStep();
    EXPECT_NEAR(boat->buoyancyConstant, start - 1000.0f * 0.001f * 0.008f, 1e-5f);
    Steps(boat, 5000);
    EXPECT_NEAR(boat->buoyancyConstant, 1000.0f * 0.008f * 0.8f, 0.01f);

    // A boat that may not be damaged is not wrecked.
    CBoatEntity* safe = NewBoat(kSpeedBoat);
    safe->SetVehicleFlag(VehicleFlag::canBeDamaged, false);
    safe->Wreck(nullptr, false);
    EXPECT_NE(safe->GetStatus(), VEHICLE_STATUS_WRECKED);
}

TEST_F(BoatEntityTest, PrepareDrawTurnsRuddersAndPropellersAndRunsThePropellerSpray)
{
    LoadEffects({"boat_prop"});
    CBoatEntity* boat = NewBoat(kSpeedBoat, VEHICLE_STATUS_PLAYER, 1,
                                {{3, CVec3(0.0f, -3.0f, 0.0f)}, {8, CVec3(0.5f, -3.0f, 0.0f)},
                                 {9, CVec3(0.5f, -3.0f, 0.0f)}, {10, CVec3(-0.5f, -3.0f, 0.0f)},
                                 {11, CVec3(-0.5f, -3.0f, 0.0f)}});
    boat->steerAngle = 0.5f;
    boat->propellerSpeed = 0.2f;
    // Close to a full turn on purpose: adding the speed of 0.2 gives 6.4, which has to wrap to
    // about 0.117.
    boat->propellerAngle = 6.2f;
    boat->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    boat->PrepareDraw();
    EXPECT_EQ(boat->m_lightLevel, 0.5f);
    EXPECT_NEAR(boat->propellerAngle, 6.4f - 6.2831853f, 1e-5f);
    // The rudder turns about z by minus the steering, keeping its place.
    const SgMatrix* rudder = SgFrameGetMatrix(boat->partFrames[3]);
    EXPECT_NEAR(rudder->right.x, std::cos(-0.5f), 1e-5f);
    EXPECT_NEAR(rudder->right.y, std::sin(-0.5f), 1e-5f);
    EXPECT_NEAR(rudder->pos.y, -3.0f, 1e-5f);
    // Blades turn about y at twice the disc's rate.
    const SgMatrix* blade = SgFrameGetMatrix(boat->partFrames[8]);
    // A turn by a about y gives right = (cos a, 0, -sin a), so the atan2 recovers the blade's
    // angle. Twice 0.117 is expected, about 0.234.
    EXPECT_NEAR(std::atan2(-blade->right.z, blade->right.x), WrapTest(2.0f * boat->propellerAngle), 1e-4f);
    for (CFxEffectInstance* fx : boat->propellerFx) {
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->blueprint, gFxCore.HasBlueprint("boat_prop"));
        EXPECT_EQ(fx->rateScale, 600);
        EXPECT_EQ(fx->ReadPlayState(), 0);
    }
    EXPECT_EQ(boat->previousMoveSpeed.y, 0.3f);

    // Out of the water the spray stops; back in, it starts again.
    boat->m_physicalFlags &= ~PHYS_IN_WATER;
    // The effect is kept and merely stopped: play state 1 is stopped and 0 is running, and the
    // same instance is read again after the boat returns to the water.
    boat->PrepareDraw();
    EXPECT_EQ(boat->propellerFx[0]->ReadPlayState(), 1);
    boat->m_physicalFlags |= 1u << 8;
    boat->PrepareDraw();
    EXPECT_EQ(boat->propellerFx[0]->ReadPlayState(), 0);
}

using FlatSea = StillWater<0>;

TEST_F(BoatEntityTest, UnderWayTheBoatFloatsAndLaysAWakeEveryTwoUnits)
{
    CBuoyancy::ms_water = FlatSea::Hooks();
    CCollisionShape hull;
    hull.box.Set(CVec3(-1.0f, -3.0f, -0.5f), CVec3(1.0f, 3.0f, 1.0f));
    // The model is registered before the boat is made, so that it already has the hull when
    // NewBoat reuses it. The shape is a local variable, which is why the model is detached from it
    // before the test ends.
    Model(kSpeedBoat).vehicleType = 5;
    CModelDefStore::ms_models[kSpeedBoat]->SetCollision(&hull, false);
    CBoatEntity* boat = NewBoat(kSpeedBoat, VEHICLE_STATUS_PLAYER);
    boat->gasPedal = 0.5f;
    // The hull, half under water, is carried point by point: a buoyancy of ten times its weight floats it.
    boat->buoyancyConstant = boat->m_mass * 0.008f * 10.0f;
    for (int32_t i = 0; i < 10; ++i) {
        // Speed and position are both rewritten on every pass. The control step changes the speed
        // but is not followed by a move, so the test places the boat itself; the steps see it at y
        // = 0, 1 and so on up to 9. A gap of exactly 2 lays no point, hence one every 3 units.
        boat->moveSpeed = CVec3(0.0f, 1.0f, 0.0f);
        boat->ControlStep();
        boat->SetPosition(CVec3(0.0f, static_cast<float>(i + 1), 0.0f));
    }
    EXPECT_TRUE(boat->m_physicalFlags & PHYS_IN_WATER);
    EXPECT_GT(boat->waterImpact.z, 0.0f);
    EXPECT_TRUE(boat->boatFlags & CBoatEntity::kFlagRudderInWater);
    // Points at 0, 3, 6 and 9: each more than 2 units past the last.
    EXPECT_EQ(boat->wakeCount, 4);
    EXPECT_EQ(boat->wakePoints[0][1], 9.0f);
    EXPECT_EQ(boat->wakeSpeeds[0], 100);
    CModelDefStore::ms_models[kSpeedBoat]->SetCollision(nullptr, false);
    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
}

TEST_F(BoatEntityTest, ALeftBoatSettlesWithMostOfItsHullUnderWater)
{
    // The handling's buoyancy is the boat's weight over 75 % of a wet hull. The hull's points lift by the square of
    // their weighted depth over the hull's height, so a hull 2.5 high settles with about 75 % of it wet, level and
    // still (a shallower hull rides lower: one 1.5 high needs nearly all of it).
    CBuoyancy::ms_water = FlatSea::Hooks();
    CCollisionShape hull;
    hull.box.Set(CVec3(-1.0f, -3.0f, -1.0f), CVec3(1.0f, 3.0f, 1.5f));
    Model(kSpeedBoat).vehicleType = 5;
    CModelDefStore::ms_models[kSpeedBoat]->SetCollision(&hull, false);
    CBoatHandling water{};
    // The values are numbered from 1, so entry k is stored at index k - 1. Without this damping
    // the boat would go on bobbing instead of coming to rest.
    for (int32_t k = 9; k <= 14; ++k)
        water.values[k - 1] = 0.9f;   // the hull's drag and turn damping
    CBoatEntity* boat = NewBoat(kSpeedBoat);
    boat->boatHandling = &water;
    boat->SetPosition(CVec3(0.0f, 0.0f, 0.5f));
    for (int32_t i = 0; i < 600; ++i) {
        // The control step works out the speeds and ApplyMoveSpeed carries the boat along by them;
        // both are needed for it to sink to its level.
        boat->ControlStep();
        boat->ApplyMoveSpeed();
    }
    // The share of the hull's height below the surface at z = 0. The boat starts at 0.5 with its
    // bottom at -0.5, which is 20 % wet; 75 % corresponds to a position of about -0.875.
    const float wet = (0.0f - (boat->GetPosition().z + hull.box.min.z)) / (hull.box.max.z - hull.box.min.z);
    EXPECT_GT(wet, 0.7f);
    EXPECT_LT(wet, 0.8f);
    EXPECT_NEAR(boat->moveSpeed.z, 0.0f, 1e-3f);
    EXPECT_GT(boat->GetFullMatrix().up.z, 0.999f);
    CModelDefStore::ms_models[kSpeedBoat]->SetCollision(nullptr, false);
    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
}

// Replaces both immediate-mode pipelines with one-node pipelines that record what they receive.
// Tests that draw boats with hull quads belong here, so that nothing reaches a real renderer.
class BoatDrawTest : public BoatEntityTest {
protected:
    void SetUp() override
    {
        BoatEntityTest::SetUp();
        transformNode = Node("transform", CaptureTransform);
        renderNode = Node("render", CaptureDraw);
        transform = OneNode(&transformNode);
        render = OneNode(&renderNode);
        SgIm3DSetTransformPipeline(transform);
        SgIm3DSetRenderPipeline(render, SG_PRIM_TRI_LIST);
    }
    void TearDown() override
    {
        // The pipelines are unhooked before they are destroyed, so immediate mode is not left
        // pointing at freed ones.
        SgIm3DSetRenderPipeline(nullptr, SG_PRIM_TRI_LIST);
        SgIm3DSetTransformPipeline(nullptr);
        SgPipelineDestroy(render);
        SgPipelineDestroy(transform);
        BoatEntityTest::TearDown();
    }
    static SgNodeDefinition Node(const char* name, SgNodeBodyFn body)
    {
        SgNodeDefinition d = {};
        d.name = name;
        d.methods.body = body;
        return d;
    }
    // Nodes can be added just between lock and unlock. The node list ends with a null pointer, and
    // the pipeline to keep is the one that the unlock returns.
    static SgPipeline* OneNode(SgNodeDefinition* def)
    {
        SgPipeline* p = SgPipelineCreate();
        SgPipelineLock(p);
        SgPipelineLockAddNodes(p, nullptr, def, nullptr);
        return SgPipelineUnlock(p);
    }
    // The definitions are members so that they live as long as the pipelines built from them.
    SgNodeDefinition transformNode{}, renderNode{};
    SgPipeline* transform = nullptr;
    SgPipeline* render = nullptr;
};

// Each quad gives 4 vertices and 6 indices. Its corners are given relative to the boat, so with
// the boat at (100, 50, 2) a corner at x = -0.663, y = 3.565 must arrive at 99.337, 53.565.
TEST_F(BoatDrawTest, HullQuadIsDrawnInTheBoatsSpaceAfterTheBoat)
{
    CBoatEntity* boat = NewBoat(kTwoQuadBoat);
    boat->SetPosition(CVec3(100.0f, 50.0f, 2.0f));
    boat->Draw();
    EXPECT_EQ(boat->lastDrawTime, CFrameClock::gameTimeMs + 3000);
    ASSERT_EQ(g_im3d.batches.size(), 2u);
    ASSERT_EQ(g_im3d.batches[0].size(), 4u);
    EXPECT_NEAR(g_im3d.batches[0][0].x, 100.0f - 0.663f, 1e-4f);
    EXPECT_NEAR(g_im3d.batches[0][0].y, 50.0f + 3.565f, 1e-4f);
    EXPECT_NEAR(g_im3d.batches[0][3].x, 100.0f + 1.087f, 1e-4f);
    EXPECT_NEAR(g_im3d.batches[1][3].y, 50.0f - 2.977f, 1e-4f);
    EXPECT_NEAR(g_im3d.batches[1][3].z, 2.381f, 1e-4f);
    EXPECT_EQ(g_im3d.indexCounts, (std::vector<uint32_t>{6u, 6u}));
    // Depth only: no colour written, no fog; the usual blend and fog afterwards.
    const std::vector<std::pair<int32_t, intptr_t>> tail(g_states.end() - 8, g_states.end());
    EXPECT_EQ(tail[1], (std::pair<int32_t, intptr_t>{RS_VERTEX_ALPHA, 1}));
    EXPECT_EQ(tail[2], (std::pair<int32_t, intptr_t>{RS_FOG_ENABLE, 0}));
    EXPECT_EQ(tail[3], (std::pair<int32_t, intptr_t>{RS_SRC_BLEND, 1}));
    EXPECT_EQ(tail[4], (std::pair<int32_t, intptr_t>{RS_DEST_BLEND, 2}));
    EXPECT_EQ(tail[5], (std::pair<int32_t, intptr_t>{RS_FOG_ENABLE, 1}));
    EXPECT_EQ(tail[6], (std::pair<int32_t, intptr_t>{RS_SRC_BLEND, 5}));
    EXPECT_EQ(tail[7], (std::pair<int32_t, intptr_t>{RS_DEST_BLEND, 6}));

    // These models leave before touching any state, unlike the cheat case below, where all eight
    // state changes still happen without a quad.
    for (int32_t model : {kAmphibious, kNoQuadBoat}) {
        g_im3d = {};
        g_states.clear();
        NewBoat(model)->Draw();
        EXPECT_TRUE(g_im3d.batches.empty()) << model;
        EXPECT_TRUE(g_states.empty()) << model;
    }

    // The cheat that hides vehicles skips the quad but still sets and restores the states.
    g_im3d = {};
    g_states.clear();
    CCheatCodes::flags[34] = 1;
    NewBoat(kSpeedBoat)->Draw();
    EXPECT_TRUE(g_im3d.batches.empty());
    EXPECT_EQ(g_states.size(), 8u);
}

} // namespace

namespace {

struct WakeBatch {
    std::vector<SgIm3DVertex> vertices;
    std::vector<uint16_t> indices;
};
std::vector<WakeBatch> g_wakeBatches;

// Copies both arrays, so the checks do not depend on how long the caller's buffers last.
void RecordWakeBatch(const SgIm3DVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount)
{
    g_wakeBatches.push_back({std::vector<SgIm3DVertex>(vertices, vertices + vertexCount),
                             std::vector<uint16_t>(indices, indices + indexCount)});
}

// The water draws a strip of four quads across the wake per segment, fading in over the first points and out
// towards the last, dimmer with distance past 50 units; a segment longer than 13 units is left out.
TEST_F(BoatEntityTest, TheWaterDrawsTheWakeStripOfEachCollectedBoat)
{
    CWaterSurface::batchObserver = RecordWakeBatch;
    CWeatherSystem::windClamped = 0.0f;
    struct Case {
        const char* what;
        float y;
        // The fade runs from 1 at 50 units to 0 at 80: at 60 units it is (80 - 60) / 30, about
        // 0.67.
        float fade;
    } cases[] = {{"near", 0.0f, 1.0f}, {"60 units ahead", 60.0f, 20.0f / 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_wakeBatches.clear();
        CBoatEntity* boat = NewBoat(kSpeedBoat, VEHICLE_STATUS_PHYSICS);
        boat->SetPosition(CVec3(0.0f, c.y, 0.0f));
        const float points[4][2] = {{0, c.y}, {0, c.y - 5}, {0, c.y - 10}, {0, c.y - 30}};
        // The wake is written straight into the boat, since no control step runs here. The gaps
        // are 5, 5 and 20 units, so just the last one exceeds the limit of 13.
        boat->wakeCount = 4;
        for (int32_t j = 0; j < 4; j++) {
            boat->wakePoints[j][0] = points[j][0];
            boat->wakePoints[j][1] = points[j][1];
            boat->wakeTimes[j] = 0.0f;
            boat->wakeSpeeds[j] = 10;
        }
        CWaterSurface::RenderBoatWakes();
        ASSERT_EQ(g_wakeBatches.size(), 1u);
        const WakeBatch& batch = g_wakeBatches[0];
        // Two segments of four quads; the third (20 units) is skipped.
        ASSERT_EQ(batch.vertices.size(), 32u);
        ASSERT_EQ(batch.indices.size(), 48u);
        const uint16_t first[6] = {0, 2, 1, 0, 3, 2};
        for (int32_t i = 0; i < 6; i++)
            EXPECT_EQ(batch.indices[i], first[i]);
        // Point 0 has alpha 0; point 1: (1 - 1/4) x 160 x (0.1 + 0.15) x 1/3 = 10, across the width 0.4, 1, 0.2, 1.
        const float across[4] = {0.4f, 1.0f, 0.2f, 1.0f};
        for (int32_t k = 0; k < 4; k++) {
            EXPECT_EQ(batch.vertices[4 * k].colour[3], 0);
            // Corner 0 of a quad lies at point 0 and corner 3 at point 1. For the far boat the
            // first strip expects 10 x 0.67 x 0.4, about 2.7; the tolerance of 1 covers the cut to
            // a whole byte.
            EXPECT_NEAR(batch.vertices[4 * k + 3].colour[3], 10.0f * c.fade * across[k], 1.0f);
            EXPECT_EQ(batch.vertices[4 * k].colour[0], 255);
            EXPECT_LE(std::fabs(batch.vertices[4 * k].position.z + 0.03f), 0.2f + 1e-5f);
        }
        // Strips lie across the boat's course.
        EXPECT_NE(batch.vertices[0].position.x, batch.vertices[1].position.x);
        EXPECT_EQ(batch.vertices[0].position.y, c.y);
        // The boat goes before the next case starts, or its wake would be drawn as well and the
        // single batch asked for above would no longer hold.
        m_boats.erase(std::find(m_boats.begin(), m_boats.end(), boat));
        delete boat;
    }
    CWaterSurface::batchObserver = nullptr;
}

} // namespace
