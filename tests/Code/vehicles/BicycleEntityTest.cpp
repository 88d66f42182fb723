#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/Core/FrameClock.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/hud/TouchControls.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

namespace {

class BicycleEntityTest : public MotorbikeTestWorld {
protected:
    void SetUp() override
    {
        MotorbikeTestWorld::SetUp();
        CBicycleEntity::pedalTimer = 0.0f;
        std::vector<FrameListCarDef::Part> parts = BikeParts();
        parts.push_back({7, CVec3(0.0f, 0.0f, -0.1f)});
        parts.push_back({8, CVec3(0.1f, 0.0f, -0.1f)});
        parts.push_back({9, CVec3(-0.1f, 0.0f, -0.1f)});
        BikeModel(kBikeModel, parts);
    }
    void TearDown() override
    {
        CBicycleEntity::pedalTimer = 0.0f;
        CInputDevices::Shutdown();
        for (CPedEntity* p : peds)
            delete p;
        peds.clear();
        MotorbikeTestWorld::TearDown();
    }
    CBicycleEntity* NewBicycle()
    {
        auto* b = new CBicycleEntity(kBikeModel, 1);
        b->GetFullMatrix().MakeIdentity();
        b->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        m_bikes.push_back(b);
        return b;
    }
    std::vector<CPedEntity*> peds;
};

// A part's local matrix posed by a rotation about one axis (radians), optionally a second one after it, at a point.
SgMatrix Posed(const SgV3d& axis, float angle, const SgV3d* axis2, float angle2, const CVec3& at)
{
    SgMatrix m{};
    SgMatrixRotate(&m, &axis, angle * 57.29578f, SG_COMBINE_REPLACE);
    if (axis2)
        SgMatrixRotate(&m, axis2, angle2 * 57.29578f, SG_COMBINE_POST);
    const SgV3d p{at.x, at.y, at.z};
    SgMatrixTranslate(&m, &p, SG_COMBINE_POST);
    return m;
}

void ExpectMatrix(const SgMatrix& want, const SgFrame* frame, const char* what)
{
    const SgMatrix& got = *SgFrameGetMatrix(const_cast<SgFrame*>(frame));
    const SgV3d* w[4] = {&want.right, &want.up, &want.at, &want.pos};
    const SgV3d* g[4] = {&got.right, &got.up, &got.at, &got.pos};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(g[i]->x, w[i]->x, 1e-5f) << what << " row " << i;
        EXPECT_NEAR(g[i]->y, w[i]->y, 1e-5f) << what << " row " << i;
        EXPECT_NEAR(g[i]->z, w[i]->z, 1e-5f) << what << " row " << i;
    }
}

constexpr SgV3d kX{1.0f, 0.0f, 0.0f};
constexpr SgV3d kY{0.0f, 1.0f, 0.0f};
constexpr SgV3d kZ{0.0f, 0.0f, 1.0f};

// A bicycle's rider group is the group drawing on the model's animation block, kept within the bicycle groups 7..9.
TEST_F(BicycleEntityTest, TheRiderGroupIsTheGroupOfTheModelsAnimationBlock)
{
    struct Case {
        const char* block;
        int32_t group;
    } const cases[] = {{"bmx", 7}, {"mtb", 8}, {"choppa", 9}, {"bikes", 7}};
    FrameListCarDef& def = static_cast<FrameListCarDef&>(*CModelDefStore::ms_models[kBikeModel]);
    for (const Case& c : cases) {
        def.animFileIndex = CAnimLibrary::RegisterBlock(c.block);
        EXPECT_EQ(NewBicycle()->riderState.animGroup, c.group) << c.block;
    }
    def.animFileIndex = -1;
}

TEST_F(BicycleEntityTest, KindAnimGroupAndWheelBase)
{
    CBicycleEntity* b = NewBicycle();
    EXPECT_EQ(b->vehicleKind, 10);
    EXPECT_EQ(b->physicsClass, 9);
    EXPECT_EQ(b->riderState.animGroup, 7) << "outside 7..9 the first bicycle group";
    // The test model's wheels sit at y 0.7 and -0.7 under the chassis.
    EXPECT_NEAR(b->wheelBase, 1.4f, 1e-5f);
    EXPECT_NEAR(b->frontWheelShare, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(CBicycleEntity::HandlingFactor(), 0.07f);

    // Never blown up, no tyre bursts.
    b->health = 100.0f;
    b->Wreck(nullptr, false);
    EXPECT_NE(b->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_FALSE(b->PunctureTyre(0, true));
}

TEST_F(BicycleEntityTest, HopLiftsOnlyWithBothWheelsDownAndBlocksEveryBicycle)
{
    CBicycleEntity* a = NewBicycle();
    CBicycleEntity* other = NewBicycle();
    a->SetStatus(VEHICLE_STATUS_PHYSICS);
    struct Case {
        float front, rear;
        bool hops;
    } cases[] = {{4.0f, 0.0f, false}, {0.0f, 4.0f, false}, {4.0f, 4.0f, true}};
    for (const Case& c : cases) {
        a->moveSpeed = CVec3(0, 0, 0);
        CBicycleEntity::pedalTimer = 0.0f;
        a->wheelContactTimer[0] = c.front;
        a->wheelContactTimer[2] = c.rear;
        a->hopCharge = 25.0f;
        a->OnHopAnimEnd();
        if (c.hops) {
            // b = 2 at full charge: 500 x 2 x 0.06 up on a 500 kg bike.
            EXPECT_NEAR(a->moveSpeed.z, 0.12f, 1e-5f);
            EXPECT_EQ(CBicycleEntity::pedalTimer, 0.5f);
        } else {
            EXPECT_EQ(a->moveSpeed.z, 0.0f);
            EXPECT_EQ(CBicycleEntity::pedalTimer, 0.0f);
        }
    }
    // The timer is shared: each bicycle's step counts it down by its own step, and neither may hop meanwhile.
    other->SetStatus(VEHICLE_STATUS_ABANDONED);
    a->SetStatus(VEHICLE_STATUS_ABANDONED);
    CFrameClock::timeStep = 5.0f;   // 0.1 s
    a->ControlStep();
    EXPECT_NEAR(CBicycleEntity::pedalTimer, 0.4f, 1e-5f);
    other->ControlStep();
    EXPECT_NEAR(CBicycleEntity::pedalTimer, 0.3f, 1e-5f);
    for (int32_t i = 0; i < 4; ++i)
        other->ControlStep();
    EXPECT_EQ(CBicycleEntity::pedalTimer, 0.0f) << "kept within 0..0.5";
}

TEST_F(BicycleEntityTest, NoBurnoutAndThePedalPush)
{
    CBicycleEntity* b = NewBicycle();
    CPedEntity* rider = Player();
    peds.push_back(rider);
    rider->pedState = PED_DRIVING;
    b->SetDriver(rider);
    b->SetStatus(VEHICLE_STATUS_PLAYER);
    auto* h = new testkit::FakeInputDevice(0);
    CInputDevices::handler[0] = h;
    h->down[MAPPING_ACCELERATE] = 200.5f / 255.0f;
    h->down[MAPPING_BRAKE] = 160.5f / 255.0f;
    uint32_t flags = 0;
    // The statistics' workout grows by the sprint rate (27) while sprinting, by the plain rate (26) otherwise.
    const float savedRates[3] = {CStatTracker::rates[26], CStatTracker::rates[27], CStatTracker::rates[42]};
    const int32_t frameMs = static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
    ASSERT_GT(frameMs, 0);
    // Fat 200, muscle 50, no stamina and no cycling skill make the pedalling ability 1.
    const float savedFat = CStatTracker::ReadValue(21), savedMuscle = CStatTracker::ReadValue(23);
    const float savedStamina = CStatTracker::ReadValue(22), savedCycling = CStatTracker::ReadValue(230);
    CStatTracker::WriteValue(21, 200.0f);
    CStatTracker::WriteValue(23, 50.0f);
    CStatTracker::WriteValue(22, 0.0f);
    CStatTracker::WriteValue(230, 0.0f);
    CStatTracker::rates[26] = 10.0f;
    CStatTracker::rates[27] = 30.0f;
    CStatTracker::rates[42] = 1.0e6f;
    CStatTracker::trackers.workout = 0;
    b->ProcessDriverControl(&flags);
    EXPECT_EQ(CStatTracker::trackers.workout, frameMs * 3) << "told of the sprint";
    EXPECT_EQ(b->burnout, 0);
    EXPECT_FLOAT_EQ(b->gasPedal, 40.0f / 255.0f);
    EXPECT_FLOAT_EQ(b->brakePedal, 0.0f);
    EXPECT_NE(flags & CMotorbikeEntity::kStepRidden, 0u);
    EXPECT_FLOAT_EQ(b->pedalRate, 5.0001f) << "the accelerate control alone sprints";

    // A sprinting rider with the rear wheel down is pushed forward; at a standstill Q = 2.4 is held to 2.
    b->moveSpeed = CVec3(0, 0, 0);
    b->wheelCompression[2] = 0.5f;
    h->down.erase(MAPPING_BRAKE);
    b->ProcessDriverControl(&flags);
    EXPECT_NEAR(b->moveSpeed.y, 0.008f * 2.0f * 0.25f, 1e-5f);

    // Without the accelerate control the rider does not sprint, and the statistics hear so; the control step
    // clears the sprint bit before each driver control.
    h->down.erase(MAPPING_ACCELERATE);
    b->bikeFlags = static_cast<uint8_t>(b->bikeFlags & ~CMotorbikeEntity::kRiderTucked);
    const int32_t workout = CStatTracker::trackers.workout;
    b->ProcessDriverControl(&flags);
    EXPECT_EQ(CStatTracker::trackers.workout, workout) << "neither sprinting nor pedalling: no workout";
    CStatTracker::trackers.workout = 0;
    CStatTracker::rates[26] = savedRates[0];
    CStatTracker::rates[27] = savedRates[1];
    CStatTracker::rates[42] = savedRates[2];
    CStatTracker::WriteValue(21, savedFat);
    CStatTracker::WriteValue(23, savedMuscle);
    CStatTracker::WriteValue(22, savedStamina);
    CStatTracker::WriteValue(230, savedCycling);

    // Statuses 4, 5 and 9 stop pedalling.
    b->SetStatus(VEHICLE_STATUS_ABANDONED);
    b->ProcessDriverControl(&flags);
    EXPECT_EQ(b->pedalRate, 0.0f);
    b->SetDriver(nullptr);
}

TEST_F(BicycleEntityTest, AnExhaustedRiderKicksThePedalsOnEachReleaseOfTheAccelerateWidget)
{
    CBicycleEntity* b = NewBicycle();
    auto* rider = new CPlayerPedEntity(0);
    peds.push_back(rider);
    CPlayerRecord::ms_players[0].ped = rider;
    rider->pedState = PED_DRIVING;
    b->SetDriver(rider);
    b->SetStatus(VEHICLE_STATUS_PLAYER);
    rider->playerData->firstAbility = 0.0f;   // no sprint energy
    rider->playerData->statValue7 = -50.0f;   // out of stamina
    testkit::FakeTouchWidget accelerate;
    CTouchControls::widgets[2] = &accelerate;
    uint32_t flags = 0;
    b->pedalRate = 3.0f;
    accelerate.released = 1;
    b->ProcessDriverControl(&flags);
    EXPECT_FLOAT_EQ(b->pedalRate, 4.9f) << "the tap counts while riding";
    accelerate.released = 0;
    b->ProcessDriverControl(&flags);
    EXPECT_NEAR(b->pedalRate, 4.5f, 1e-5f) << "without a tap the pedals slow down";
    CTouchControls::widgets[2] = nullptr;
    b->SetDriver(nullptr);
    CPlayerRecord::ms_players[0].ped = nullptr;
}

TEST_F(BicycleEntityTest, OnTheRoadABicyclesWheelsRollAWholeUnitPerStep)
{
    // Driven along the road (status 2) at 0.3 forward with a half step: the motorbike's wheels roll by the step's
    // length, the bicycle's by a whole unit.
    CBicycleEntity* bicycle = NewBicycle();
    CMotorbikeEntity* motorbike = NewBike();
    CFrameClock::timeStep = 0.5f;
    for (CMotorbikeEntity* v : {motorbike, static_cast<CMotorbikeEntity*>(bicycle)}) {
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
        v->wheelRotation[0] = 0.0f;
        uint32_t flags = 0;
        v->ProcessDriverControl(&flags);
    }
    CFrameClock::timeStep = 1.0f;
    const float perUnit = -0.3f / (0.6f * 0.5f);   // front wheel size 0.6
    EXPECT_NEAR(motorbike->wheelRotation[0], 0.5f * perUnit, 1e-5f);
    EXPECT_NEAR(bicycle->wheelRotation[0], perUnit, 1e-5f);
}

TEST_F(BicycleEntityTest, DrawPreparationPosesChassisCrankPedalsAndHandlebars)
{
    CBicycleEntity* b = NewBicycle();
    b->SetStatus(VEHICLE_STATUS_ABANDONED);
    const CVec3* rest = b->partRestPositions;
    // The front wheel's travel is 0.1 up, the rear's 0.04 down, over the 1.4 wheel base; the chassis sits halfway.
    b->wheelPartHeight[0] = rest[4].z;
    b->wheelPartHeight[1] = rest[5].z;
    b->wheelHubHeight[0] = rest[4].z + 0.1f;
    b->wheelHubHeight[1] = rest[5].z - 0.04f;
    b->riderState.leanAngle = 0.2f;
    b->riderState.wheelSteer = 0.3f;
    b->pedalWobble = 0.05f;
    b->crankAngle = 1.0f;
    b->pedalAngle[0] = b->pedalAngle[1] = -1.0f;
    b->tyreState[0] = b->tyreState[1] = 1;
    b->wheelRotation[0] = b->wheelRotation[1] = 1.2f;
    b->PrepareDraw();

    const float pitch = std::atan2(0.1f + 0.04f, 1.4f) - 0.05f * 0.2f;
    const float low = b->GetCollisionShape()->box.min.z;
    const float lift = 0.5f * -0.04f + 0.5f * 0.1f + 0.9f * low * (1.0f - std::cos(0.2f));
    ExpectMatrix(Posed(kX, pitch, &kY, 0.2f + 0.05f, rest[1] + CVec3(0.0f, 0.0f, lift)), b->partFrames[1], "chassis");
    ExpectMatrix(Posed(kX, 1.0f, nullptr, 0.0f, rest[7]), b->partFrames[7], "chainset");
    ExpectMatrix(Posed(kX, -1.0f, nullptr, 0.0f, rest[8]), b->partFrames[8], "right pedal");
    ExpectMatrix(Posed(kX, -1.0f, nullptr, 0.0f, rest[9]), b->partFrames[9], "left pedal");
    // The front wheel stays at its stored place whatever its travel; burst tyres wobble 0.02 and 0.04.
    ExpectMatrix(Posed(kX, 1.2f, &kZ, std::sin(1.2f) * 0.02f, rest[4]), b->partFrames[4], "front wheel");
    ExpectMatrix(Posed(kX, 1.2f, &kZ, std::sin(1.2f) * 0.04f, rest[5]), b->partFrames[5], "rear wheel");
    // Part 6 is the handlebars, turned with the forks on a parked bicycle and straight while ridden.
    const float rake = 30.0f * kDeg;
    const SgV3d steerAxis{0.0f, std::sin(rake), -std::cos(rake)};
    ExpectMatrix(Posed(steerAxis, -0.3f, nullptr, 0.0f, rest[6]), b->partFrames[6], "parked handlebars");
    b->SetStatus(VEHICLE_STATUS_PHYSICS);
    b->PrepareDraw();
    ExpectMatrix(Posed(kX, 0.0f, nullptr, 0.0f, rest[6]), b->partFrames[6], "ridden handlebars");
}

TEST_F(BicycleEntityTest, DrawPreparationLightsNoLamps)
{
    const uint8_t hours = CTimeOfDay::hours, minutes = CTimeOfDay::minutes, lightsSwitch = CCheatCodes::vehicleLightsSwitch;
    CTimeOfDay::hours = 0;
    CTimeOfDay::minutes = 0;
    CCheatCodes::vehicleLightsSwitch = 1;
    CBicycleEntity* b = NewBicycle();
    b->SetStatus(VEHICLE_STATUS_PHYSICS);
    b->vehicleFlags |= 1ull << 24;
    b->PrepareDraw();
    EXPECT_FALSE(b->HasVehicleFlag(VehicleFlag::lightsOn)) << "a motorbike switches its lamps on here";
    CTimeOfDay::hours = hours;
    CTimeOfDay::minutes = minutes;
    CCheatCodes::vehicleLightsSwitch = lightsSwitch;
}

} // namespace
