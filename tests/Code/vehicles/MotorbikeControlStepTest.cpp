#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/Core/SurfaceTable.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/worldfx/FxCore.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/Buoyancy.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

#include "testkit/ExplosionLog.h"

namespace {

// Indices into the surface table's records, which SetUp assigns to adhesion classes.
constexpr uint8_t kRoad = 1;
constexpr uint8_t kSand = 5;

class MotorbikeControlStepTest : public MotorbikeTestWorld {
protected:
    void SetUp() override
    {
        MotorbikeTestWorld::SetUp();
        // A byte copy of the whole global table, because the lines below overwrite entries that
        // other tests would otherwise see; TearDown copies it back.
        std::memcpy(static_cast<void*>(&m_savedSurfaces), &CSurfaceTable::ms_table, sizeof(CSurfaceTable));
        CSurfaceTable& t = CSurfaceTable::ms_table;
        t.records[kRoad].bits = 2;   // adhesion class 2
        t.records[kSand].bits = 4;   // adhesion class 4
        // The tyre (class 0) on classes 2 and 4.
        t.adhesion[2 * CSurfaceTable::kGroupCount + 0] = 0.9f;
        // Same grip as on the road, so a difference between road and sand in a test does not come
        // from this table.
        t.adhesion[4 * CSurfaceTable::kGroupCount + 0] = 0.9f;
        BikeModel();
        bike = NewBike();
        // Otherwise gravity would add to the speeds in each step. The test that needs it switches
        // it on again.
        bike->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        // A set handbrake would hold the rear wheel still and spoil the tests of its spin.
        bike->vehicleFlags &= ~VehicleFlag::handbrake;
    }
    void TearDown() override
    {
        std::memcpy(static_cast<void*>(&CSurfaceTable::ms_table), &m_savedSurfaces, sizeof(CSurfaceTable));
        MotorbikeTestWorld::TearDown();
    }

    // The pitch rate about the right axis after one step.
    float Pitch() const { return CVec3::Dot(bike->turnSpeed, bike->GetFullMatrix().right); }

    CSurfaceTable m_savedSurfaces;
    CMotorbikeEntity* bike = nullptr;
};

TEST_F(MotorbikeControlStepTest, ParkedBikeRestsAtOnceWhenItsRearLineTouched)
{
    struct Case {
        const char* what;
        float rearLineBefore;
        int32_t stepsToRest;
    };
    // A line below 1.0 in the last step lets the still bike freeze in its first step. Without one
    // it has to stay still until the eleventh.
    const Case cases[] = {{"rear line 3 touched last step", 0.5f, 1}, {"no line touched", 1.0f, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->SetStatus(VEHICLE_STATUS_ABANDONED);
        bike->m_counterByte = 0;
        // The first case ends frozen; left set, the flag would end the second case after 0 steps.
        bike->m_physicalFlags &= ~PHYS_FROZEN;
        bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->prevWheelCompression[3] = c.rearLineBefore;
        int32_t steps = 0;
        // The bound of 20 ends the loop if the bike never freezes, and the step count then fails
        // the check.
        while (!bike->HasPhys(PHYS_FROZEN) && steps < 20) {
            bike->ControlStep();
            ++steps;
        }
        EXPECT_EQ(steps, c.stepsToRest);
        EXPECT_LE(bike->m_counterByte, 10);
    }
}

TEST_F(MotorbikeControlStepTest, BikeOnItsStandTurnsItsBarsAndLeansOntoIt)
{
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    bike->bikeFlags = CMotorbikeEntity::kOnStand;
    // The angles are approached gradually; this many steps let the lean settle at -15 degrees,
    // about -0.262 radians.
    for (int32_t step = 0; step < 400; ++step)
        bike->ControlStep();
    EXPECT_GE(bike->riderState.wheelSteer, 20.0f * kDeg);
    EXPECT_LT(bike->riderState.wheelSteer, 21.5f * kDeg);
    EXPECT_NEAR(bike->riderState.leanAngle, -15.0f * kDeg, 1e-3f);
    EXPECT_TRUE(bike->bikeFlags & CMotorbikeEntity::kOnStand);

    // Tipped past the limits, it is off its stand.
    bike->GetFullMatrix().MakeRotationY(0.5f);
    // 0.5 radians is a roll of about 28.6 degrees, and a single step is enough to clear the flag.
    bike->ControlStep();
    EXPECT_FALSE(bike->bikeFlags & CMotorbikeEntity::kOnStand);
}

TEST_F(MotorbikeControlStepTest, PitchDampingWeighsThePlayersAirborneBikeOnly)
{
    // Pitch factor Kp / (1 + v w^2) for w = 0.1: the player's bike with its front wheel off the ground has v = 88 and
    // Kp = 0.88; an AI bike v = 1 and Kp = 0.9. The rest of the step treats both alike.
    float pitch[2] = {};
    const uint8_t statuses[2] = {VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_PHYSICS};
    for (int32_t i = 0; i < 2; ++i) {
        bike->SetStatus(statuses[i]);
        // Both runs must start from the same pose and speeds, as their results are divided by each
        // other.
        bike->GetFullMatrix().MakeIdentity();
        bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->turnSpeed = CVec3(0.1f, 0.0f, 0.0f);
        bike->ControlStep();
        pitch[i] = Pitch();
    }
    // v w^2 is 88 * 0.01 = 0.88, so the factor is 0.88 / 1.88, about 0.468, and the rate at most
    // 0.0468. This is an upper bound, because the rest of the step may take away more.
    EXPECT_LT(pitch[0], 0.1f * 0.88f / 1.88f * 1.001f);
    // Dividing cancels what the rest of the step does to both: 0.468 / 0.891 is about 0.525.
    EXPECT_NEAR(pitch[0] / pitch[1], (0.88f / 1.88f) / (0.9f / 1.01f), 1e-4f);
}

TEST_F(MotorbikeControlStepTest, EffectiveSteeringIsLimitedByGripAtSpeed)
{
    struct Case {
        const char* what;
        uint8_t status;
        uint8_t rearSurface;
        float lean;
        float factor;   // of the road case
    };
    // The road case must stay first, because the later player cases are measured against its
    // result. The factor of the AI case is not read.
    const Case cases[] = {
        {"player on the road", VEHICLE_STATUS_PLAYER, kRoad, 0.0f, 1.0f},
        {"player, sand under the rear line: bike value 9", VEHICLE_STATUS_PLAYER, kSand, 0.0f, 0.5f},
        {"player leaning into the turn: doubled", VEHICLE_STATUS_PLAYER, kRoad, 0.1f, 2.0f},
        {"AI: the steering angle itself", 1, kRoad, 0.0f, 0.0f},
    };
    const float steer = 0.3f;
    float road = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->SetStatus(c.status);
        bike->GetFullMatrix().MakeIdentity();
        bike->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->steerAngle = steer;
        // Angle and target are equal, so the step has no reason to ease the lean away.
        bike->riderState.leanAngle = bike->riderState.leanTarget = c.lean;
        // A running contact timer makes the front wheel count as on the ground.
        bike->wheelContactTimer[0] = 4.0f;
        for (int32_t i : {2, 3})
            bike->wheelContacts[i].surfaceB = c.rearSurface;
        bike->ControlStep();
        const float w = bike->riderState.wheelSteer;
        if (c.status != VEHICLE_STATUS_PLAYER) {
            EXPECT_FLOAT_EQ(w, steer);
            continue;
        }
        // A result below the steering angle shows that the grip limit was at work. It holds for
        // the doubled case too, so the road value has to stay under about 0.15.
        EXPECT_GT(w, 0.0f);
        EXPECT_LT(w, steer);
        if (c.factor == 1.0f) {
            road = w;
        } else {
            EXPECT_NEAR(w / road, c.factor, 0.01f);
        }
    }
}

TEST_F(MotorbikeControlStepTest, AirborneLeanFollowsTheSteeringWithinTheMaximumLean)
{
    struct Case {
        const char* what;
        uint8_t frontTyre;
        float limit;
    };
    // The limit is kept as a sine, about 0.707, and turned back into an angle in the check below.
    const float maxLean = std::sin(45.0f * kDeg);
    const Case cases[] = {{"intact front tyre", 0, maxLean}, {"burst front tyre: 0.4 of it", 1, 0.4f * maxLean}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->SetStatus(VEHICLE_STATUS_PLAYER);
        bike->GetFullMatrix().MakeIdentity();
        bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->tyreState[0] = c.frontTyre;
        bike->riderState.leanTarget = bike->riderState.leanAngle = 0.0f;
        // Both limits, 0.707 and 0.283, lie below the 0.9 asked for, so it is the limit that sets
        // the lean. A tenth of the way is then about -0.0785 radians with an intact tyre and
        // -0.0287 with a burst one.
        bike->steerAngle = 35.0f * kDeg * 1.8f;   // asks for a lateral acceleration of 0.9 g
        bike->ControlStep();
        // k = 0.9: one step moves a tenth of the way to asin(-limit).
        EXPECT_NEAR(bike->riderState.leanAngle, 0.1f * std::asin(-c.limit), 1e-5f);
    }
}

TEST_F(MotorbikeControlStepTest, AirborneRearWheelSpinsDownForwardAndUpInReverse)
{
    struct Case {
        const char* what;
        float gas;
        float spinAfterThree;
    };
    // Each step in the air changes the rate by -0.1 under gas and by +0.05 in reverse, starting
    // from 0.
    const Case cases[] = {{"gas", 1.0f, -0.3f}, {"reverse", -1.0f, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->SetStatus(VEHICLE_STATUS_PLAYER);
        bike->gear = 1;
        bike->wheelSpinRate[1] = 0.0f;
        bike->gasPedal = c.gas;
        bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        for (int32_t step = 0; step < 3; ++step) {
            // Pose and speed are reset before each step, so the wheel's rate is what carries over.
            bike->GetFullMatrix().MakeIdentity();
            bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            bike->ControlStep();
        }
        EXPECT_NEAR(bike->wheelSpinRate[1], c.spinAfterThree, 1e-5f);
    }
    // The handbrake stops it.
    bike->vehicleFlags |= VehicleFlag::handbrake;
    // The reverse case left the rate at 0.15, so the zero below is the work of the handbrake.
    bike->ControlStep();
    EXPECT_EQ(bike->wheelSpinRate[1], 0.0f);
}

TEST_F(MotorbikeControlStepTest, BurnoutWearsRearGripWhichRecovers)
{
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    bike->gasPedal = 1.0f;
    bike->gear = 1;
    bike->rearGrip = 0.5f;
    // Gives the rear wheel one touching line under a motionless bike. It is called before each
    // ProcessWheels, so that both calls start from the same contact whatever the first one
    // changed.
    auto rearOnTheRoad = [&] {
        bike->GetFullMatrix().MakeIdentity();
        bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->vehicleFlags |= 1ull << 24;   // the lines were tested this frame
        bike->wheelCompression[2] = 0.5f;
        bike->wheelContacts[2].normal = CVec3(0.0f, 0.0f, 1.0f);
        bike->wheelContacts[2].point = bike->GetPosition() + CVec3(0.0f, -0.54f, -0.3f);
        bike->wheelContacts[2].surfaceB = kRoad;
    };
    rearOnTheRoad();
    bike->burnout = 1;
    // Called directly, as a full ControlStep would do more than handle the wheels and could
    // disturb the planted contact.
    bike->ProcessWheels(CMotorbikeEntity::kStepRidden, false);
    EXPECT_EQ(bike->wheelState[1], 1);
    EXPECT_FLOAT_EQ(bike->rearGrip, 0.5f - 0.002f);
    rearOnTheRoad();
    bike->burnout = 0;
    bike->gasPedal = 0.0f;
    bike->ProcessWheels(CMotorbikeEntity::kStepRidden, false);
    // The wear took the grip from 0.5 to 0.498; with burnout and gas off, one step gives back
    // 0.005 and leads to 0.503.
    EXPECT_FLOAT_EQ(bike->rearGrip, 0.498f + 0.005f);
}

TEST_F(MotorbikeControlStepTest, LowHealthBurnsAMotorbikeUntilItIsWrecked)
{
    LoadEffects({"fire_bike"});
    struct Case {
        const char* what;
        bool bicycle;
    };
    for (const Case c : {Case{"motorbike", false}, Case{"bicycle", true}}) {
        SCOPED_TRACE(c.what);
        CMotorbikeEntity* b = c.bicycle ? new CBicycleEntity(kBikeModel, 1) : NewBike();
        // The bicycle is made by hand, so it is added to the base fixture's list; this test does
        // not delete it.
        if (c.bicycle)
            m_bikes.push_back(b);
        b->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        b->GetFullMatrix().MakeIdentity();
        b->SetStatus(VEHICLE_STATUS_ABANDONED);
        // Without this flag a wreck is refused, and the motorbike would never blow up.
        b->vehicleFlags |= VehicleFlag::canBeDamaged;
        b->health = 200.0f;
        const int32_t explosions = ExplosionLog::Count();
        b->ControlStep();
        if (c.bicycle) {
            EXPECT_EQ(b->fireFx, nullptr);
        } else {
            // An ASSERT, because the next check reads through the pointer.
            ASSERT_NE(b->fireFx, nullptr);
            EXPECT_EQ(b->fireFx->blueprint, gFxCore.HasBlueprint("fire_bike"));
        }
        EXPECT_EQ(b->burnTimer, 20.0f);
        // One step has already run, so the count starts at 1. In all 251 steps of 20 ms give 5020,
        // the first value past 5000; after 250 the timer stands at exactly 5000.
        for (int32_t step = 1; step < 251; ++step)
            b->ControlStep();
        EXPECT_EQ(b->burnTimer, 5020.0f);
        // Past 5000 ms a motorbike blows up; the bicycle's wreck does nothing.
        EXPECT_EQ(b->GetStatus(), c.bicycle ? VEHICLE_STATUS_ABANDONED : VEHICLE_STATUS_WRECKED);
        EXPECT_EQ(ExplosionLog::Count(), explosions + (c.bicycle ? 0 : 1));
    }
}

TEST_F(MotorbikeControlStepTest, PlayersWheelieIsPulledTowardsItsAngle)
{
    // Without traction the rear tyre gives no force, so the pitch rate after the step is the wheelie pull alone:
    // dt x 0.5 x m12 x N x stabiliser (0.5) x min(speed, 0.1).
    CHandlingData::Store().cars[kBikeHandling].value8 = 0.0f;
    const float kept = CStatTracker::ReadValue(229);
    CStatTracker::WriteValue(229, 0.0f);   // two-wheeler ability 12 of 1
    const float target = std::sin(35.0f * kDeg);
    struct Case {
        const char* what;
        float below;   // how far the nose is below the wheelie angle (sine)
        float pull;    // N
    };
    // N is 0.1 both at 0.1 and at 0.2 below the angle, as the pull is already fading at the
    // latter. The expected rates are 0.5 * 0.1 * 0.5 * 0.1 = 0.0025 in these two cases, -0.001
    // above the angle and 0 beyond the range.
    const Case cases[] = {
        {"0.1 below: pulled up", 0.1f, 0.1f},
        {"0.2 below: the pull fades", 0.2f, 0.1f},
        {"0.1 above: pulled down", -0.1f, -0.04f},
        {"more than 0.14 above: no pull", -0.2f, 0.0f},
    };
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sine of the pitch is the height of the nose: 0.1 below the target means 0.574 - 0.1
        // = 0.474, a pitch of about 28 degrees.
        bike->GetFullMatrix().MakeRotationX(std::asin(target - c.below));
        // A speed of 0.2 along the nose is above the cap, so min(speed, 0.1) gives 0.1.
        bike->moveSpeed = bike->GetFullMatrix().forward * 0.2f;
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        // A wheelie: the front timers have run out while a rear line still counts as on the
        // ground.
        bike->wheelContactTimer[0] = bike->wheelContactTimer[1] = 0.0f;
        bike->wheelContactTimer[2] = 4.0f;
        bike->wheelContacts[2].normal = bike->GetFullMatrix().up;
        bike->ControlStep();
        EXPECT_NEAR(Pitch(), 0.5f * c.pull * 0.5f * 0.1f, 1e-6f);
    }
    CStatTracker::WriteValue(229, kept);
}

TEST_F(MotorbikeControlStepTest, UnriddenBikeTurnsItsBarsToTheSideItTilts)
{
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    struct Case {
        const char* what;
        float roll;
        float from;
        float after;
    };
    // One step turns the bars by half a degree. The last row starts beyond 25 degrees and is
    // neither turned further nor pulled back to the limit.
    const Case cases[] = {
        {"right axis pointing down: towards -25 degrees", 0.2f, 0.0f, -0.5f},
        {"right axis pointing up: towards +25 degrees", -0.2f, 0.0f, 0.5f},
        {"at the limit it stays", -0.2f, 25.2f, 25.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->GetFullMatrix().MakeRotationY(c.roll);
        bike->moveSpeed = CVec3(0.05f, 0.0f, 0.0f);   // moving: not at rest
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->steerAngle = c.from * kDeg;
        bike->ControlStep();
        EXPECT_NEAR(bike->steerAngle, c.after * kDeg, 1e-6f);
    }
}

TEST_F(MotorbikeControlStepTest, ABikeOnAnEntityThatHasNotMovedYetWaitsForTheSecondPass)
{
    CVehicleEntity* carrier = Car(401);
    carrier->m_flags |= ENTITY_FLAG_COLLISION_DONE;   // still to move this frame
    CBicycleEntity* bicycle = new CBicycleEntity(kBikeModel, 1);
    bicycle->GetFullMatrix().MakeIdentity();
    m_bikes.push_back(bicycle);
    for (CMotorbikeEntity* b : {bike, static_cast<CMotorbikeEntity*>(bicycle)}) {
        SCOPED_TRACE(b->vehicleKind);
        b->SetStatus(VEHICLE_STATUS_ABANDONED);
        // The fixture switched gravity off; here it serves as the sign that a step really ran,
        // because it changes moveSpeed.z.
        b->m_physicalFlags |= PHYS_AFFECTED_BY_GRAVITY;
        b->m_flags |= ENTITY_FLAG_USES_COLLISION;
        // The rear line rests on the carrier, and this is what makes the bike wait.
        b->wheelGroundEntity[3] = carrier;
        CBicycleEntity::pedalTimer = 1.0f;
        // The first pass has to defer the bike and set bit 6; the second has to step it even
        // though the carrier still has not moved.
        for (const uint8_t secondPass : {0, 1}) {
            CWorldGrid::secondControlPass = secondPass;
            // Cleared before each pass, or the second would still see the bit set by the first.
            b->m_flags &= ~ENTITY_FLAG_BIT6;
            b->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            b->ControlStep();
            const bool deferred = secondPass == 0;
            EXPECT_EQ(b->HasFlag(ENTITY_FLAG_BIT6), deferred) << int(secondPass);
            EXPECT_EQ(b->moveSpeed.z == 0.0f, deferred) << int(secondPass) << ": gravity only when stepped";
        }
        // A deferred bicycle stops there too: its pedal timer runs down only in the pass that steps it.
        if (b == bicycle) {
            EXPECT_LT(CBicycleEntity::pedalTimer, 1.0f);
            const float timer = CBicycleEntity::pedalTimer;
            // Back to the first pass, to compare the pedal timer around a step that is deferred.
            CWorldGrid::secondControlPass = 0;
            b->wheelGroundEntity[3] = carrier;   // the stepped pass looked for the ground afresh
            b->ControlStep();
            EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_BIT6));
            EXPECT_EQ(CBicycleEntity::pedalTimer, timer);
        }
        CWorldGrid::secondControlPass = 0;
        // The carrier is deleted below, so neither bike may keep pointing to it.
        b->wheelGroundEntity[3] = nullptr;
    }
    CBicycleEntity::pedalTimer = 0.0f;
    delete carrier;
}

TEST_F(MotorbikeControlStepTest, APlayerOnASunkBikeLosesBreathEachStep)
{
    // Water is found everywhere at a height of 10, far above the bike.
    CBuoyancy::ms_water.sampleHeight = [](float, float, float, bool, float* h) {
        *h = 10.0f;
        return true;
    };
    auto* player = new CPlayerPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    bike->driver = player;
    // The status is not the player's, so the loss of breath must follow from who the driver is.
    bike->SetStatus(VEHICLE_STATUS_PHYSICS);
    bike->buoyancyValue = bike->m_mass * 0.008f * 1.2f;

    bike->ControlStep();   // goes under: the breath starts full
    ASSERT_TRUE(bike->HasPhys(PHYS_IN_WATER));
    // Read after the first step, which fills the breath; the three steps that follow each take one
    // timeStep from it.
    const float full = player->playerData->statValue8;
    for (int32_t step = 1; step <= 3; ++step) {
        bike->ControlStep();
        EXPECT_FLOAT_EQ(player->playerData->statValue8, full - step * CFrameClock::timeStep) << step;
    }

    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
    // Driver and player slot let go of the player before it is deleted, since both outlive it.
    bike->driver = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

} // namespace
