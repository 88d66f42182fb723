#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "tests/Code/vehicles/CarKindTestWorld.h"

#include "testkit/ExplosionLog.h"

namespace {

class PlaneTest : public CarKindTestWorld {
protected:
    static constexpr int32_t kPlaneModel = 476;

    void SetUp() override
    {
        CarKindTestWorld::SetUp();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 100000;
        Handling().value3 = 2.0f;    // drag
        Handling().value29 = 1.0f;   // collision damage multiplier
        m_flying = CFlyingHandling{};
        m_flying.values[12 - 1] = 0.5f;   // retracting gear: drag x 0.5 with the gear up
        KindModel(kPlaneModel, 4);
        KindModel(CPlaneEntity::kRemoteModel, 4);
        GameRandomSeed(7);
    }
    void TearDown() override
    {
        CPlaneEntity::hasComponentFrame = nullptr;
        CarKindTestWorld::TearDown();
    }

    CPlaneEntity* NewPlane(float height, int32_t model = kPlaneModel)
    {
        CPlaneEntity* p = NewKind<CPlaneEntity>(model);
        p->specialHandling = &m_flying;
        p->SetPosition(CVec3(0, 0, height));
        p->vehicleFlags |= VehicleFlag::canBeDamaged;
        return p;
    }
    // Runs the gear step until the gear stops moving (at most 100 frames).
    static void SettleGear(CPlaneEntity* p, bool accelerating)
    {
        for (int32_t i = 0; i < 100 && p->gearPosition != 0.0f && p->gearPosition != 1.0f; ++i)
            p->UpdateLandingGear(false, accelerating);
    }

    CFlyingHandling m_flying{};
};

TEST_F(PlaneTest, ConstructionGivesTheFlightDefaults)
{
    CPlaneEntity* p = NewPlane(0);
    EXPECT_EQ(p->vehicleKind, 4);
    EXPECT_EQ(p->cullDistance, 255);
    EXPECT_TRUE(p->vehicleFlags & (1ull << 10));
    EXPECT_TRUE(p->vehicleFlags & (1ull << 38));
    EXPECT_FLOAT_EQ(p->flightHeight, 15.0f);
    EXPECT_FLOAT_EQ(p->wantedHeight, 25.0f);
    EXPECT_FLOAT_EQ(p->minGroundClearance, 20.0f);
    EXPECT_FLOAT_EQ(p->throttleSetting, 1.0f);
    EXPECT_FLOAT_EQ(p->gearPosition, 0.0f);
    // Model 476 opens its driver's door upward on hinge code 19.
    EXPECT_FLOAT_EQ(p->doors[2].openAngle, 1.8849556f);
    EXPECT_EQ(p->doors[2].doorFlags, 19);
    EXPECT_EQ(p->doors[2].axis, 1);
}

TEST_F(PlaneTest, GearRisesAboveThirtyAndComesDownBelowWithoutThrottle)
{
    Ground(0.0f);
    const struct {
        float height, gear;
        bool accelerating, button;
        float after;
    } cases[] = {
        {40.0f, 0.0f, false, false, 1.0f},   // climbed out: raised by itself
        {40.0f, 0.0f, true, false, 1.0f},
        {20.0f, 1.0f, false, false, 0.0f},   // low and gliding: lowered by itself
        {20.0f, 1.0f, true, false, 1.0f},    // low under power: stays up
        {30.0f, 1.0f, false, false, 0.0f},   // thirty counts as low
        {20.0f, 0.0f, false, false, 0.0f},   // low with the gear down: nothing
        {40.0f, 1.0f, false, false, 1.0f},   // high with the gear up: nothing
        {20.0f, 1.0f, true, true, 0.0f},     // the button lowers it under power
    };
    for (const auto& c : cases) {
        CPlaneEntity* p = NewPlane(c.height);
        if (c.gear == 1.0f)
            p->SetGearUp();
        p->UpdateLandingGear(c.button, c.accelerating);
        SettleGear(p, c.accelerating);
        EXPECT_FLOAT_EQ(p->gearPosition, c.after) << "height " << c.height << " gear " << c.gear;
        const uint8_t wheels = c.after == 1.0f ? 2 : 0;
        for (int32_t w = 0; w < 4; ++w)
            EXPECT_EQ(p->damageState.wheelStates[w], wheels);
    }
}

TEST_F(PlaneTest, GearTravelsOverFiftyStepsAndHidesTheWheelsFromTheStart)
{
    Ground(0.0f);
    CPlaneEntity* p = NewPlane(40.0f);
    p->UpdateLandingGear(false, true);
    EXPECT_NEAR(p->gearPosition, 0.02f, 1e-6f);
    EXPECT_EQ(p->damageState.wheelStates[0], 2);
    // The button mid-way reverses the travel.
    for (int32_t i = 0; i < 10; ++i)
        p->UpdateLandingGear(false, true);
    EXPECT_NEAR(p->gearPosition, 0.22f, 1e-5f);
    p->UpdateLandingGear(true, true);
    EXPECT_NEAR(p->gearPosition, -0.22f, 1e-5f);
    SettleGear(p, true);
    EXPECT_FLOAT_EQ(p->gearPosition, 0.0f);
    EXPECT_EQ(p->damageState.wheelStates[0], 0);
    EXPECT_FLOAT_EQ(p->m_airResistance, 2.0f * 0.5f / 1000.0f);
    p->SetGearUp();
    EXPECT_FLOAT_EQ(p->m_airResistance, 0.5f * 2.0f * 0.5f / 1000.0f);
}

TEST_F(PlaneTest, GearToggleIsRefusedWhileAWheelTouchesOrWithoutARetractingGear)
{
    Ground(0.0f);
    CPlaneEntity* touching = NewPlane(40.0f);
    touching->wheelCompression[3] = 0.95f;
    touching->UpdateLandingGear(true, false);
    EXPECT_FLOAT_EQ(touching->gearPosition, 0.0f);

    CPlaneEntity* fixedGear = NewPlane(40.0f);
    m_flying.values[12 - 1] = 1.0f;
    fixedGear->UpdateLandingGear(true, false);
    EXPECT_FLOAT_EQ(fixedGear->gearPosition, 0.0f);
    m_flying.values[12 - 1] = 0.5f;

    CPlaneEntity* toy = NewPlane(40.0f, CPlaneEntity::kRemoteModel);
    toy->UpdateLandingGear(true, false);
    EXPECT_FLOAT_EQ(toy->gearPosition, 0.0f);
}

TEST_F(PlaneTest, ACollisionLeavesOneHealthPointAndThenWrecks)
{
    // Mass 2000: parts break above 500, the plane wrecks above 1000; a player's plane loses v / 2.
    CPlaneEntity* p = NewPlane(50.0f);
    p->SetStatus(VEHICLE_STATUS_PLAYER);
    p->health = 100.0f;
    const int32_t explosions = ExplosionLog::Count();
    p->ApplyImpactDamage(0, nullptr, p->GetPosition(), CVec3(0, 0, 1), -1, 100.0f);
    EXPECT_FLOAT_EQ(p->health, 50.0f);
    EXPECT_EQ(p->GetStatus(), VEHICLE_STATUS_PLAYER);
    p->ApplyImpactDamage(0, nullptr, p->GetPosition(), CVec3(0, 0, 1), -1, 400.0f);
    EXPECT_EQ(p->GetStatus(), VEHICLE_STATUS_WRECKED) << "the last point is kept and then the plane wrecks";
    EXPECT_FLOAT_EQ(p->health, 0.0f);
    EXPECT_EQ(ExplosionLog::Count(), explosions + 1);

    // An AI plane first goes into its crash spin; a big enough hit wrecks at any health.
    CPlaneEntity* ai = NewPlane(50.0f);
    ai->SetStatus(VEHICLE_STATUS_PHYSICS);
    ai->ApplyImpactDamage(0, nullptr, ai->GetPosition(), CVec3(0, 0, 1), -1, 1001.0f);
    EXPECT_EQ(ai->driveState.driveMission, DriveMission::FallingSpinA);
    EXPECT_FLOAT_EQ(ai->health, 0.0f);
    EXPECT_EQ(ai->GetStatus(), VEHICLE_STATUS_PHYSICS);

    // No damage without an impulse, or when the plane is proof against impacts.
    CPlaneEntity* proof = NewPlane(50.0f);
    proof->m_physicalFlags |= PHYS_IMMUNE_TO_IMPACTS;
    proof->ApplyImpactDamage(0, nullptr, proof->GetPosition(), CVec3(0, 0, 1), -1, 400.0f);
    EXPECT_FLOAT_EQ(proof->health, 1000.0f);
}

TEST_F(PlaneTest, TheControlStepsCollisionRecordAndACrushDamageThePlane)
{
    // The control step hands over its collision record as weapon type 49 with no impulse of its own.
    CPlaneEntity* p = NewPlane(50.0f);
    p->SetStatus(VEHICLE_STATUS_PLAYER);
    p->health = 100.0f;
    p->m_damageImpulse = 100.0f;
    p->ApplyImpactDamage(0, nullptr, p->GetPosition(), CVec3(0, 0, 1), 49, 0.0f);
    EXPECT_FLOAT_EQ(p->health, 50.0f);

    // A crush (type 49 with an impulse) counts as a collision too.
    p->m_damageImpulse = 0.0f;
    p->ApplyImpactDamage(0, nullptr, p->GetPosition(), CVec3(0, 0, 1), 49, 40.0f);
    EXPECT_FLOAT_EQ(p->health, 30.0f);

    // An empty record does nothing.
    p->ApplyImpactDamage(0, nullptr, p->GetPosition(), CVec3(0, 0, 1), 49, 0.0f);
    EXPECT_FLOAT_EQ(p->health, 30.0f);
}

TEST_F(PlaneTest, ThePlayersWreckMarksItsCrewAndAWindingEngineKeepsThePlaneAwake)
{
    // The player's plane: its driver and passengers are marked for the fatal crash; an AI plane spins first.
    for (const uint8_t status : {VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_PHYSICS}) {
        CPlaneEntity* p = NewPlane(50.0f);
        p->SetStatus(status);
        CPedEntity* pilot = Ped(4);
        CPedEntity* passenger = Ped(4);
        p->driver = pilot;
        p->passengers[1] = passenger;
        p->SetHeadlightOverride(2);
        p->Wreck(nullptr, false);
        const bool marked = status == VEHICLE_STATUS_PLAYER;
        // The player's plane blows up and clears the light override; the AI plane only starts to spin.
        EXPECT_EQ(p->HeadlightOverride(), marked ? 0 : 2) << int(status);
        EXPECT_EQ(pilot->HasPedFlag(PED_FLAG_FATAL_CRASH), marked) << int(status);
        EXPECT_EQ(passenger->HasPedFlag(PED_FLAG_FATAL_CRASH), marked) << int(status);
        p->driver = nullptr;
        p->passengers[1] = nullptr;
        delete passenger;
        delete pilot;
    }

    // An abandoned plane's engine winds down; every step of it wakes the plane.
    CPlaneEntity* idle = NewPlane(50.0f);
    idle->SetStatus(VEHICLE_STATUS_ABANDONED);
    idle->enginePower = 0.3f;
    idle->m_counterByte = 7;
    idle->ProcessFlight();
    EXPECT_LT(idle->enginePower, 0.3f);
    EXPECT_EQ(idle->m_counterByte, 0);
}

TEST_F(PlaneTest, ARocketOnTheTailPicksRudderOrElevatorAtRandom)
{
    CPlaneEntity::hasComponentFrame = [](const CPlaneEntity*, int32_t c) { return c >= 16 && c <= 18; };
    CPlaneEntity* p = NewPlane(50.0f);
    std::set<int32_t> chosen;
    for (int32_t i = 0; i < 40; ++i)
        chosen.insert(p->ChooseDamagedComponent(16));
    EXPECT_EQ(chosen, (std::set<int32_t>{16, 17, 18}));
    EXPECT_EQ(p->ChooseDamagedComponent(19), 19);

    // Without a second elevator the choice never lands on it.
    CPlaneEntity::hasComponentFrame = [](const CPlaneEntity*, int32_t c) { return c == 16 || c == 18; };
    chosen.clear();
    for (int32_t i = 0; i < 40; ++i)
        chosen.insert(p->ChooseDamagedComponent(16));
    EXPECT_EQ(chosen, (std::set<int32_t>{16, 18}));

    // A rocket hit damages the chosen part, which starts to swing on a loose panel once.
    CPlaneEntity::hasComponentFrame = [](const CPlaneEntity*, int32_t c) { return c >= 16 && c <= 18; };
    GameRandomSeed(3);
    p->ApplyImpactDamage(0, nullptr, p->GetPosition(), CVec3(0, 0, 1), 21, 0.0f);
    int32_t damaged = -1;
    for (int32_t c = 16; c <= 18; ++c)
        if (p->damageState.AircraftPartState(c) == 1)
            damaged = c;
    ASSERT_NE(damaged, -1);
    EXPECT_EQ(p->swingingPanels[0].partId, damaged);
    EXPECT_GE(p->damageSmokeTime, 2000);
    EXPECT_LE(p->damageSmokeTime, 4000);
    EXPECT_FLOAT_EQ(p->health, 1000.0f) << "a weapon hit carries no impulse";
}

TEST_F(PlaneTest, ADamagedAileronMakesTheRollWobbleWithSpeed)
{
    CPlaneEntity::hasComponentFrame = [](const CPlaneEntity*, int32_t c) { return c == 19; };
    CPlaneEntity* p = NewPlane(50.0f);
    p->SetStatus(VEHICLE_STATUS_PHYSICS);
    p->damageState.SetAircraftPartState(19, 1);
    p->moveSpeed = CVec3(0, 1.0f, 0);   // fast: the full shake of 0.05 either way
    float low = 1.0f, high = -1.0f;
    for (int32_t i = 0; i < 50; ++i) {
        p->rollControl = 0.5f;
        p->ProcessFlight();
        EXPECT_GE(p->rollControl, 0.4f - 0.05f);
        EXPECT_LE(p->rollControl, 0.4f + 0.05f);
        low = std::min(low, p->rollControl);
        high = std::max(high, p->rollControl);
    }
    EXPECT_GT(high - low, 0.03f) << "the roll input wobbles";

    // At rest the damage only weakens the input.
    p->moveSpeed = CVec3(0, 0, 0);
    p->rollControl = 0.5f;
    p->ProcessFlight();
    EXPECT_FLOAT_EQ(p->rollControl, 0.4f);
    EXPECT_FLOAT_EQ(p->pitchControl, 0.0f);
}

TEST_F(PlaneTest, EnginePowerFollowsTheThrottleAndThePlayersCeiling)
{
    const struct {
        uint8_t status;
        float height, throttle, power, throttleAfter;
    } cases[] = {
        {VEHICLE_STATUS_PHYSICS, 100.0f, 1.0f, 0.0034f, 1.0f},     // full power 0.34, one hundredth a step
        {VEHICLE_STATUS_PHYSICS, 100.0f, -1.0f, 0.0005f, -1.0f},   // the lowest power 0.05
        {VEHICLE_STATUS_PHYSICS, 900.0f, 1.0f, 0.0034f, 1.0f},     // the AI has no ceiling
        {VEHICLE_STATUS_PLAYER, 810.0f, 1.0f, 0.00272f, 0.6f},     // 10 above: x (1 - 10 / 50), throttle - 10 / 25
        {VEHICLE_STATUS_PLAYER, 840.0f, 1.0f, 0.00068f, -0.6f},    // 40 above: x 0.2
        {VEHICLE_STATUS_PLAYER, 900.0f, 1.0f, 0.0f, -1.0f},        // far above: no power, throttle cut to -1
    };
    for (const auto& c : cases) {
        CPlaneEntity* p = NewPlane(c.height);
        p->SetStatus(c.status);
        p->throttleControl = c.throttle;
        p->ProcessFlight();
        EXPECT_NEAR(p->enginePower, c.power, 1e-6f) << int(c.status) << " " << c.height;
        EXPECT_NEAR(p->throttleControl, c.throttleAfter, 1e-6f) << int(c.status) << " " << c.height;
    }
}

TEST_F(PlaneTest, DrawingTurnsTheRudderAndSpinsThePropellers)
{
    CPlaneEntity* p = NewPlane(50.0f);
    SgFrame* rudder = SgFrameCreate();
    SgFrame* propeller = SgFrameCreate();
    const SgV3d tail{0.0f, -5.0f, 1.0f};
    SgFrameTranslate(rudder, &tail, SG_COMBINE_REPLACE);
    p->partFrames[CPlaneEntity::kRudderPart] = rudder;
    p->partFrames[CPlaneEntity::kFirstPropellerPart + 1] = propeller;
    p->SetStatus(VEHICLE_STATUS_PHYSICS);
    p->rudderControl = 1.0f;
    p->enginePower = 0.3f;
    p->PrepareDraw();
    // Forty degrees about the vertical (no rudder dummy), in place.
    EXPECT_NEAR(rudder->modelling.right.x, std::cos(0.69813174f), 1e-4f);
    EXPECT_NEAR(std::fabs(rudder->modelling.right.y), std::sin(0.69813174f), 1e-4f);
    EXPECT_NEAR(rudder->modelling.pos.y, -5.0f, 1e-5f);
    EXPECT_NEAR(rudder->modelling.pos.z, 1.0f, 1e-5f);
    EXPECT_NEAR(p->propellerAngle, 0.3f, 1e-6f);
    // The second propeller turns back by the angle about the forward axis.
    EXPECT_NEAR(propeller->modelling.right.x, std::cos(0.3f), 1e-4f);
    EXPECT_NEAR(propeller->modelling.up.y, 1.0f, 1e-4f);
    for (int32_t i = 0; i < 40; ++i)
        p->PrepareDraw();
    EXPECT_GE(p->propellerAngle, 0.0f);
    EXPECT_LT(p->propellerAngle, 6.2831853f);
    p->partFrames[CPlaneEntity::kRudderPart] = nullptr;
    p->partFrames[CPlaneEntity::kFirstPropellerPart + 1] = nullptr;
    SgFrameDestroy(rudder);
    SgFrameDestroy(propeller);
}

// The particles a pre-created effect has in the pool.
std::vector<const CFxParticle*> PreCreatedParticles(int32_t index)
{
    return testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(index));
}

TEST_F(PlaneTest, DamageSmokePuffsAgainstTheFlightUntilItBurnsOutAndTheFlightSoundIsHandedOn)
{
    LoadEffects({"fire_med"}, true);
    CPlaneEntity* p = NewPlane(50.0f);
    p->SetStatus(VEHICLE_STATUS_PHYSICS);
    p->damageSmokeFx = gFxCore.CreateEffectByName("fire_med", CVec3(1.0f, 2.0f, 53.0f), nullptr, true);
    ASSERT_NE(p->damageSmokeFx, nullptr);
    p->damageSmokeTime = 30;
    p->pendingFlightSoundMs = 40;
    p->moveSpeed = CVec3(0, 0.5f, 0);
    p->ControlStep();
    const std::vector<const CFxParticle*> planeSmokePuffs = PreCreatedParticles(CFxSystem::FX_SMOKE_HUGE);

    EXPECT_EQ(p->soundEmitter.engineTrouble, 40);
    EXPECT_EQ(p->pendingFlightSoundMs, 0u);
    ASSERT_EQ(planeSmokePuffs.size(), 2u);
    for (const CFxParticle* puff : planeSmokePuffs) {
        EXPECT_NEAR(puff->position.z, 53.0f, 0.01f) << "the later puff a twentieth of a second on";
        EXPECT_NEAR(puff->velocity.y, p->moveSpeed.y * -5.0f, 1e-5f);
        EXPECT_EQ(puff->alpha, 51) << "0.2";
        EXPECT_NEAR(puff->life, 0.1f, 1e-5f) << "a tenth of the emitter's life of 1 s";
        EXPECT_EQ(puff->red, 0);
    }
    ASSERT_NE(p->damageSmokeFx, nullptr) << "10 ms of smoke left";
    p->ControlStep();
    EXPECT_EQ(p->damageSmokeFx, nullptr);
    EXPECT_EQ(p->soundEmitter.engineTrouble, 0) << "a step without a stall hands on 0";
}

TEST_F(PlaneTest, ADamagedPartSmokesFromItsFrameUnlessThePlaneHasSunk)
{
    LoadEffects({}, true);
    CPlaneEntity::hasComponentFrame = [](const CPlaneEntity*, int32_t c) { return c == 19; };
    CPlaneEntity* p = NewPlane(50.0f);
    p->GetFullMatrix().MakeIdentity();
    p->SetPosition(CVec3(0, 0, 50));
    SgFrame* aileron = SgFrameCreate();
    const SgV3d wing{3.0f, 0.0f, 0.0f};
    SgFrameTranslate(aileron, &wing, SG_COMBINE_REPLACE);
    p->partFrames[CPlaneEntity::kAileronPart] = aileron;
    p->SetStatus(VEHICLE_STATUS_PLAYER);
    p->damageState.SetAircraftPartState(19, 2);
    p->moveSpeed = CVec3(0, 1.0f, 0);
    p->ProcessFlight();
    const std::vector<const CFxParticle*> puffs = PreCreatedParticles(CFxSystem::FX_SMOKE_HUGE);
    ASSERT_EQ(puffs.size(), 1u);
    const CFxParticle& puff = *puffs[0];
    EXPECT_NEAR(puff.position.x, 3.0f, 0.5f + 1e-4f);
    EXPECT_NEAR(puff.position.z, 50.0f, 0.5f + 1e-4f);
    EXPECT_NEAR(puff.life, 0.5f, 1e-5f) << "an aileron at level 2 smokes for 0.25 x 2 of the emitter's 1 s";
    EXPECT_GE(puff.velocity.y, 12.5f * 0.9f - 1e-4f);
    EXPECT_LE(puff.velocity.y, 12.5f * 1.1f + 1e-4f);

    p->vehicleFlags |= CPlaneEntity::kFlagUnderWater;
    p->ProcessFlight();
    EXPECT_EQ(PreCreatedParticles(CFxSystem::FX_SMOKE_HUGE).size(), 1u) << "no more";
    p->partFrames[CPlaneEntity::kAileronPart] = nullptr;
    SgFrameDestroy(aileron);
}

TEST_F(PlaneTest, DrawingSwingsALoosePanelByTheJoltAndCastsAShadow)
{
    CPlaneEntity* p = NewPlane(50.0f);
    p->GetFullMatrix().MakeIdentity();
    SgFrame* aileron = SgFrameCreate();
    const SgV3d wing{3.0f, 0.0f, 0.0f};
    SgFrameTranslate(aileron, &wing, SG_COMBINE_REPLACE);
    p->partFrames[CPlaneEntity::kAileronPart] = aileron;
    p->swingingPanels[0].Init(CPlaneEntity::kAileronPart, 0, -0.02f);
    p->prevMoveSpeed = CVec3(0, 0, 0);
    p->moveSpeed = CVec3(0, 0, 0.05f);   // a jolt upward since the last frame
    // A blob shadow of full strength, queued for the frame as the plane counts as remote-controlled here (a plane
    // that barely moves would keep a cached one instead).
    const uint16_t savedStrength = CEnvironmentCycle::current.shadowStrength;
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CEnvironmentCycle::current.shadowStrength = 120;
    CGameCamera::cameraMatrix.position = p->GetPosition() + CVec3(5.0f, 0.0f, 0.0f);
    CShadowStore::numFrameShadows = 0;
    p->vehicleFlags |= VehicleFlag::isRemoteControlModel;
    p->PrepareDraw();
    p->vehicleFlags &= ~VehicleFlag::isRemoteControlModel;
    CEnvironmentCycle::current.shadowStrength = savedStrength;
    CGameCamera::cameraMatrix.position = savedCamera;
    EXPECT_NE(p->swingingPanels[0].offsetSpeeds[1], 0.0f);
    EXPECT_EQ(p->prevMoveSpeed.z, 0.05f) << "this frame's speed is kept for the next";
    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    EXPECT_EQ(CShadowStore::frameShadows[0].intensity, 120) << "unfaded near the camera";
    EXPECT_EQ(CShadowStore::frameShadows[0].texture, CShadowStore::textures[CShadowStore::TEX_RCBARON]);
    EXPECT_EQ(CShadowStore::frameShadows[0].flags & 5, 5) << "the also and include flags of a remote-controlled one";
    CShadowStore::numFrameShadows = 0;

    // Without a further jolt the panel springs back toward rest.
    const float swing = p->swingingPanels[0].offsets[1];
    for (int32_t i = 0; i < 400; ++i)
        p->PrepareDraw();
    EXPECT_LT(std::fabs(p->swingingPanels[0].offsets[1]), std::fabs(swing));
    p->partFrames[CPlaneEntity::kAileronPart] = nullptr;
    SgFrameDestroy(aileron);
}

TEST_F(PlaneTest, GearDoorsOpenWithTheGearsTravel)
{
    CPlaneEntity* p = NewPlane(50.0f);
    SgFrame* doors[3] = {SgFrameCreate(), SgFrameCreate(), SgFrameCreate()};
    for (int32_t i = 0; i < 3; ++i)
        p->partFrames[CPlaneEntity::kFirstGearDoorPart + i] = doors[i];
    const SgV3d untouched = doors[2]->modelling.right;
    const struct {
        float gear;
        float angle;
    } cases[] = {{0.0f, 0.0f}, {-0.5f, 0.5f * 1.4835298f}, {0.25f, 0.25f * 1.4835298f}, {1.0f, 1.4835298f}};
    for (const auto& c : cases) {
        p->gearPosition = c.gear;
        p->PrepareDraw();
        // Model 476: the first two doors turn about y, opposite ways; it has no third.
        EXPECT_NEAR(doors[0]->modelling.right.x, std::cos(c.angle), 1e-4f) << c.gear;
        EXPECT_NEAR(std::fabs(doors[0]->modelling.right.z), std::sin(c.angle), 1e-4f) << c.gear;
        EXPECT_NEAR(doors[0]->modelling.right.z, -doors[1]->modelling.right.z, 1e-4f) << c.gear;
        EXPECT_NEAR(doors[0]->modelling.up.y, 1.0f, 1e-4f) << "about y only";
        EXPECT_EQ(doors[2]->modelling.right.x, untouched.x);
        EXPECT_EQ(doors[2]->modelling.right.z, untouched.z);
    }
    for (int32_t i = 0; i < 3; ++i) {
        p->partFrames[CPlaneEntity::kFirstGearDoorPart + i] = nullptr;
        SgFrameDestroy(doors[i]);
    }
}

TEST_F(PlaneTest, AileronsDropAsFlapsWhileTheGearIsNotFullyUp)
{
    m_flying.values[13 - 1] = 1.5f;   // a plane with flaps
    CPlaneEntity* p = NewPlane(50.0f);
    SgFrame* left = SgFrameCreate();
    SgFrame* right = SgFrameCreate();
    SgFrame* gearDoor = SgFrameCreate();
    p->partFrames[CPlaneEntity::kAileronPart] = left;
    p->partFrames[CPlaneEntity::kAileronPart + 1] = right;
    p->SetStatus(VEHICLE_STATUS_PHYSICS);
    const struct {
        bool door;
        float gear, drop, stretch;
    } cases[] = {
        {true, 0.0f, 0.3f, 1.5f},      // gear down: the full drop, half as long again
        {true, -0.5f, 0.15f, 1.25f},   // lowering half way
        {true, 1.0f, 0.0f, 1.0f},      // gear up: no flaps
        {false, 0.0f, 0.0f, 1.0f},     // no gear-door frame: no flaps
    };
    for (const auto& c : cases) {
        p->partFrames[CPlaneEntity::kFirstGearDoorPart] = c.door ? gearDoor : nullptr;
        p->gearPosition = c.gear;
        p->PrepareDraw();
        // About the x axis: the y axis turns toward z by the drop and is stretched along y.
        EXPECT_NEAR(left->modelling.up.y, std::cos(c.drop) * c.stretch, 1e-4f) << c.gear << " " << c.door;
        EXPECT_NEAR(left->modelling.up.z, std::sin(c.drop), 1e-4f) << c.gear << " " << c.door;
        EXPECT_NEAR(right->modelling.up.z, std::sin(c.drop), 1e-4f) << "the mirrored axis drops the same side";
    }
    for (int32_t part : {CPlaneEntity::kAileronPart, CPlaneEntity::kAileronPart + 1, CPlaneEntity::kFirstGearDoorPart})
        p->partFrames[part] = nullptr;
    SgFrameDestroy(left);
    SgFrameDestroy(right);
    SgFrameDestroy(gearDoor);
}

// The flight model reads the plane's own state: a gear that is not fully up multiplies the lift by the flying
// handling's value 13, the jet's nozzle turns its thrust toward up (a quarter turn at 5000), and a stalling plane
// adds the step's milliseconds to the flight sound it hands on.
TEST_F(PlaneTest, TheFlightModelReadsTheGearAndTheNozzleAndCountsTheStall)
{
    KindModel(CPlaneEntity::kNozzleModel, 4);
    m_flying.values[10 - 1] = 0.001f;   // form lift
    m_flying.values[13 - 1] = 2.0f;     // lift factor while the gear is down
    const struct {
        float gear;
        float liftZ;
    } gears[] = {{1.0f, 0.00025f}, {0.0f, 0.0005f}, {0.5f, 0.0005f}, {-0.5f, 0.0005f}};
    for (const auto& c : gears) {
        CPlaneEntity* p = NewPlane(100.0f);
        p->gearPosition = c.gear;
        p->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        p->ProcessFlight(3, 0.0f, 0.0f, 0.0f, -1.0f);
        EXPECT_NEAR(p->moveSpeed.z, c.liftZ, 1e-6f) << "gear " << c.gear;
        EXPECT_EQ(p->pendingFlightSoundMs, 0u);
    }

    m_flying.values[10 - 1] = 0.0f;
    m_flying.values[1 - 1] = 1.0f;   // thrust
    m_flying.values[2 - 1] = 1.0f;   // no fall-off with speed
    const struct {
        uint16_t nozzle;
        float forward, up;
    } nozzles[] = {{0, 0.008f, 0.0f}, {5000, 0.0f, 0.008f}, {2500, 0.008f * 0.70710678f, 0.008f * 0.70710678f}};
    for (const auto& c : nozzles) {
        CPlaneEntity* jet = NewPlane(100.0f, CPlaneEntity::kNozzleModel);
        jet->nozzle = c.nozzle;
        jet->ProcessFlight(3, 0.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(jet->moveSpeed.y, c.forward, 1e-6f) << "nozzle " << c.nozzle;
        EXPECT_NEAR(jet->moveSpeed.z, c.up, 1e-6f) << "nozzle " << c.nozzle;
    }

    m_flying.values[1 - 1] = 0.0f;
    CPlaneEntity* stalling = NewPlane(100.0f);
    stalling->moveSpeed = CVec3(0.0f, 0.1f, -1.0f);
    stalling->ProcessFlight(3, 0.0f, 0.0f, 0.0f, -1.0f);
    stalling->ProcessFlight(3, 0.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(stalling->pendingFlightSoundMs, 40u) << "20 ms a step of 1.0";
}

// The wheels of a plane hang below gear frames: each rest height moves up by the gear's drop, so the wheel frame is
// placed on its gear and not twice as low.
TEST_F(PlaneTest, WheelRestHeightsAreMeasuredFromTheGear)
{
    FrameListCarDef& def = KindModel(519, 4);
    SgClump* clump = reinterpret_cast<SgClump*>(def.sceneObject);
    SgFrame* wheel = FindFrameByNodeId(clump, 5);
    ASSERT_NE(wheel, nullptr);
    SgFrame* root = SgFrameGetParent(wheel);
    SgFrame* gear = SgFrameCreate();
    const SgV3d drop{0.0f, 0.0f, -1.25f};
    SgFrameTranslate(gear, &drop, SG_COMBINE_REPLACE);
    SgFrameRemoveChild(wheel);
    SgFrameAddChild(gear, wheel);
    SgFrameAddChild(root, gear);
    CPlaneEntity* hanging = NewPlane(0.0f, 519);
    CPlaneEntity* level = NewPlane(0.0f);
    EXPECT_NEAR(hanging->wheelHubHeight[0] - hanging->wheelHubHeight[2], 1.25f, 1e-5f)
        << "the lowered wheel rests 1.25 higher on its gear than the wheel on the body";
    EXPECT_FLOAT_EQ(level->wheelHubHeight[0], level->wheelHubHeight[2]);
}

// The amphibious plane sprays from its hull only while in the water, with the strength of its last buoyancy.
TEST_F(PlaneTest, TheAmphibiousPlaneSpraysFromItsHullInTheWater)
{
    LoadEffects({}, true);
    KindModel(460, 4);
    CGameCamera::cameraMatrix.MakeIdentity();
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 5.0f, 2.0f);
    CFrameClock::frameCounter = 3;
    for (const bool inWater : {true, false}) {
        CPlaneEntity* p = NewPlane(2.0f, 460);
        p->m_flags |= ENTITY_FLAG_VISIBLE;
        p->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        p->buoyancyLength = 10.0f;
        if (inWater)
            p->m_physicalFlags |= 1u << 8;   // in the water
        const size_t before = PreCreatedParticles(CFxSystem::FX_BOATSPLASH).size();
        p->PrepareDraw();
        const size_t splashes = PreCreatedParticles(CFxSystem::FX_BOATSPLASH).size() - before;
        EXPECT_EQ(splashes, inWater ? 2u : 0u);
    }
    CFrameClock::frameCounter = 0;
}

} // namespace

namespace {

// The hover pad on level ground with all four wheels compressed to 0.5 on lines 1.0 long.
CPlaneEntity* CompressedHoverPad(CPlaneEntity* p)
{
    p->SetStatus(VEHICLE_STATUS_PHYSICS);
    p->m_mass = 1000.0f;
    p->m_turnMass = 1.0e9f;
    p->m_centreOfMass = CVec3(0, 0, 0);
    p->moveSpeed = CVec3(0, 0, 0);
    for (int32_t i = 0; i < 4; ++i) {
        p->probeLineLength[i] = 1.0f;
        p->suspensionTravel[i] = 0.5f;
        p->wheelCompression[i] = 0.5f;
        p->wheelContactTimer[i] = 4.0f;
        p->wheelContacts[i] = CCollisionContact{};
        p->wheelContacts[i].normal = CVec3(0, 0, 1);
    }
    return p;
}

} // namespace

TEST_F(PlaneTest, TheHoverPadShowsNoTurningWheelsAndItsLiftStiffensTheSprings)
{
    KindModel(CPlaneEntity::kHoverPadModel, 4);
    Handling().value21to27[0] = 1.0f;   // suspension force level
    Handling().value21to27[5] = 0.5f;   // suspension bias

    struct Case {
        int32_t model;
        bool rotationsCleared;
    } const cases[] = {{CPlaneEntity::kHoverPadModel, true}, {kPlaneModel, false}};
    for (const Case& c : cases) {
        CPlaneEntity* p = NewPlane(0.0f, c.model);
        p->SetStatus(VEHICLE_STATUS_PHYSICS);
        for (float& r : p->wheelRotation)
            r = 1.25f;
        p->ControlStep();
        for (float r : p->wheelRotation)
            EXPECT_EQ(r, c.rotationsCleared ? 0.0f : 1.25f) << c.model;
    }

    // The springs push harder by a quarter of the lift, either way of the throttle.
    float lift[3] = {};
    const float throttles[3] = {0.0f, 1.0f, -1.0f};
    for (int32_t i = 0; i < 3; ++i) {
        CPlaneEntity* p = CompressedHoverPad(NewPlane(0.0f, CPlaneEntity::kHoverPadModel));
        p->throttleControl = throttles[i];
        p->ProcessWheels();
        lift[i] = p->moveSpeed.z;
    }
    ASSERT_GT(lift[0], 0.0f);
    EXPECT_NEAR(lift[1], lift[0] * 1.25f, lift[0] * 1e-4f);
    EXPECT_NEAR(lift[2], lift[0] * 1.25f, lift[0] * 1e-4f);
    CPlaneEntity* other = CompressedHoverPad(NewPlane(0.0f));
    other->throttleControl = 1.0f;
    other->ProcessWheels();
    EXPECT_GT(other->moveSpeed.z, 0.0f);
}

TEST_F(PlaneTest, TheHoverPadGripsFourTimesHarderWhileItsLiftIsOff)
{
    KindModel(CPlaneEntity::kHoverPadModel, 4);
    const float base = 1.0f * 0.004f * 0.25f;   // traction 1.0 of the shared handling
    struct Case {
        int32_t model;
        float lift;
        float traction;
    } const cases[] = {
        {CPlaneEntity::kHoverPadModel, 0.0f, base * 4.0f},
        {CPlaneEntity::kHoverPadModel, 0.5f, base},
        {CPlaneEntity::kHoverPadModel, -0.5f, base},
        {kPlaneModel, 0.0f, base},
    };
    for (const Case& c : cases) {
        CPlaneEntity* p = NewPlane(0.0f, c.model);
        p->throttleControl = c.lift;
        EXPECT_FLOAT_EQ(p->ComputeDriveLimits(0.0f, 0).traction, c.traction) << c.model << " lift " << c.lift;
    }
}

TEST_F(PlaneTest, ThePadsLatchedFlightInputHoldsWhileTheRudderOrThrottleIsSet)
{
    CPlaneEntity* p = NewPlane(50.0f);
    CPedEntity* pilot = Ped(4);
    p->driver = pilot;
    pilot->SetVehicle(p);
    pilot->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPlayerRecord::ms_players[0].ped = pilot;
    CPlayerRecord::currentPlayer = 0;
    CControlPad& pad = *CControlPad::ForPlayer(0);
    pad.planeLatch = 0;
    p->throttleControl = 0.8f;
    p->rudderControl = -0.5f;

    // Asked without enable (as the game asks) it answers 0 and leaves the controls alone.
    EXPECT_EQ(pad.GetPlaneLatchedInput(false), 0);
    EXPECT_FLOAT_EQ(p->throttleControl, 0.8f);
    // Enabled: the first ask clears both controls and answers 1; later asks answer 1 while either is set.
    EXPECT_EQ(pad.GetPlaneLatchedInput(true), 1);
    EXPECT_EQ(p->throttleControl, 0.0f);
    EXPECT_EQ(p->rudderControl, 0.0f);
    p->rudderControl = 0.2f;
    EXPECT_EQ(pad.GetPlaneLatchedInput(true), 1);
    p->rudderControl = 0.0f;
    EXPECT_EQ(pad.GetPlaneLatchedInput(true), 0);
    EXPECT_EQ(pad.planeLatch, 0);

    CPlayerRecord::ms_players[0].ped = nullptr;
    pilot->SetVehicle(nullptr);
    p->driver = nullptr;
    delete pilot;
    CControlPad::ResetAll();
}
