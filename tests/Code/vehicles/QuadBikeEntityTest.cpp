/*
 * Drives a quad bike through its separate control steps and through the whole driver control, on a
 * test world with known handling numbers. Most tests take a fresh quad, set wheel contact, speed
 * and pedals by hand, run one step and compare the turn speed with a closed formula. The torques
 * scale with the turn mass and are divided by it again, so the expected rates do not depend on its
 * 4000. Handling values go into a shared store that the quad reaches through a pointer, and each
 * test writes them before the step that reads them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/TrackedRef.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/vehicles/QuadBikeEntity.h"
#include "testkit/InputFakes.h"
#include "tests/Code/vehicles/CarKindTestWorld.h"

namespace {

constexpr int32_t kQuad = 471;

// Quads on the test's car handling (turn mass 4000) and the first bike handling record.
class QuadBikeTest : public CarKindTestWorld {
protected:
    // The four values differ, so a lean step that read the wrong slot of the bike record would
    // miss its expected rate.
    static constexpr float kWheelieFactor = 0.02f;
    static constexpr float kStoppieFactor = 0.03f;
    static constexpr float kForwardLimit = 0.05f;
    static constexpr float kBackLimit = 0.04f;

    void SetUp() override
    {
        CarKindTestWorld::SetUp();
        // Slots are written as n - 1 because they are counted from one: b[4 - 1] is index 3 of the
        // record. The same habit returns in the tests that set slots 7 and 11.
        float* b = CHandlingData::Store().bikes[0].values;
        b[1 - 1] = kForwardLimit;
        b[2 - 1] = kStoppieFactor;
        b[3 - 1] = kBackLimit;
        b[4 - 1] = kWheelieFactor;
    }
    CQuadBikeEntity* Quad()
    {
        // The model is registered by the first call only; later calls in the same test build
        // further quads on it.
        if (!CModelDefStore::ms_models[kQuad])
            KindModel(kQuad, 2);
        CQuadBikeEntity* quad = NewKind<CQuadBikeEntity>(kQuad);
        quad->SetStatus(VEHICLE_STATUS_PLAYER);
        // The expected turn rates are worked out about the origin, so the centre of mass is put
        // there.
        quad->m_centreOfMass = CVec3(0.0f, 0.0f, 0.0f);
        return quad;
    }
    // Puts the front pair (wheels 0 and 2) and the rear pair (1 and 3) on or off the ground. A
    // compression of 1.0 is a wheel line that meets nothing; 0.5 is a contact half way along it.
    static void Wheels(CQuadBikeEntity* quad, bool front, bool rear)
    {
        quad->wheelCompression[0] = quad->wheelCompression[2] = front ? 0.5f : 1.0f;
        quad->wheelCompression[1] = quad->wheelCompression[3] = rear ? 0.5f : 1.0f;
    }
    // The pitch rate about the quad's right axis and the roll rate about its forward axis.
    static float Pitch(CQuadBikeEntity* q) { return CVec3::Dot(q->turnSpeed, q->GetFullMatrix().right); }
    static float Roll(CQuadBikeEntity* q) { return CVec3::Dot(q->turnSpeed, q->GetFullMatrix().forward); }
};

TEST_F(QuadBikeTest, AQuadIsACarKindWithTheRiderRecordAndTheTwoWheelerByte)
{
    CQuadBikeEntity* quad = Quad();
    // The kind says quad while the physics class stays at 0, so code that branches on the class
    // and code that branches on the kind see different answers.
    EXPECT_EQ(quad->vehicleKind, 2);
    EXPECT_EQ(quad->physicsClass, 0);
    EXPECT_EQ(quad->riderState.animGroup, 10);
    // The quad points into the store instead of holding a copy, which is why later tests can tune
    // it through the store.
    EXPECT_EQ(quad->bikeHandling, &CHandlingData::Store().bikes[0]);
    EXPECT_EQ(quad->probeLineScale, 1.0f);
    EXPECT_EQ(quad->GetTwoWheelerState(), &quad->quadFlags);
    EXPECT_EQ(quad->quadFlags & 1, 0);
    // The car's wheel lines, moved 0.15 outwards for a quad.
    const CCollisionLine* lines = quad->GetCollisionShape()->data->Lines();
    EXPECT_FLOAT_EQ(lines[0].start.x, -1.15f);
    EXPECT_FLOAT_EQ(lines[2].start.x, 1.15f);

    // Wheel, door and flag are spoiled first so that the repair has something to undo.
    quad->damageState.SetWheelState(1, 1);
    quad->damageState.SetDoorState(2, 0);
    quad->SetVehicleFlag(VehicleFlag::showsPartDamage, true);
    quad->Repair();
    EXPECT_EQ(quad->damageState.WheelState(1), 0);
    // Repair does not give the quad its doors back: door 2 was set to 0 and ends as missing.
    EXPECT_EQ(quad->damageState.DoorState(2), CVehicleDamageState::kDoorMissing);
    EXPECT_FALSE(quad->HasVehicleFlag(VehicleFlag::showsPartDamage));
}

TEST_F(QuadBikeTest, TheRidersLeanPitchesTheQuad)
{
    const float m = 4000.0f;
    // Each torque is the lean times a factor. Leaning back at speed 0.2 uses the capped speed 0.1:
    // -1 x 0.02 x 0.1 = -0.002 per unit of turn mass, so the pitch rate rises by 0.002. At speed
    // 0.05 the cap is not reached and the rise is 0.001. In the air the factor is 0.0015 whatever
    // the speed.
    struct Case {
        const char* what;
        float lean;
        bool onGround;
        float speed;
        float brake;
        bool handbrake;
        float pitchRate;
        float torque;   // e; the pitch rate grows by -e / turn mass
    } cases[] = {
        {"leaning back at speed: a wheelie", -1.0f, true, 0.2f, 0.0f, false, 0.0f, -1.0f * m * kWheelieFactor * 0.1f},
        {"slow: by the speed", -1.0f, true, 0.05f, 0.0f, false, 0.0f, -1.0f * m * kWheelieFactor * 0.05f},
        {"braking while leaning back: none", -1.0f, true, 0.2f, 0.5f, false, 0.0f, 0.0f},
        {"handbrake while leaning back: none", -1.0f, true, 0.2f, 0.0f, true, 0.0f, 0.0f},
        {"back past the pitch limit: none", -1.0f, true, 0.2f, 0.0f, false, kBackLimit, 0.0f},
        {"airborne back, standing still", -1.0f, false, 0.0f, 0.0f, false, 0.0f, -1.0f * m * 0.0015f},
        {"airborne forward, fast", 0.5f, false, 0.5f, 0.0f, false, 0.0f, 0.5f * m * 0.0015f},
        {"forward braking: a stoppie", 0.5f, true, 0.2f, 1.0f, false, 0.0f, 0.5f * m * kStoppieFactor * 0.1f},
        {"forward without the brake: none", 0.5f, true, 0.2f, 0.0f, false, 0.0f, 0.0f},
        {"forward past the pitch limit: none", 0.5f, true, 0.2f, 1.0f, false, -kForwardLimit, 0.0f},
    };
    for (const Case& c : cases) {
        // The step adds to the turn speed, so every case starts on a quad of its own.
        CQuadBikeEntity* quad = Quad();
        Wheels(quad, c.onGround, c.onGround);
        quad->LeanInput() = c.lean;
        quad->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        quad->brakePedal = c.brake;
        quad->SetVehicleFlag(VehicleFlag::handbrake, c.handbrake);
        // The matrix is still unrotated, so a turn speed along x is pure pitch. The two limit
        // cases start exactly at the limit, which already stops the torque.
        quad->turnSpeed = CVec3(c.pitchRate, 0.0f, 0.0f);
        quad->ApplyLeanTorque();
        EXPECT_NEAR(Pitch(quad), c.pitchRate - c.torque / m, 1e-7f) << c.what;
    }
}

TEST_F(QuadBikeTest, TheStabiliserDampsPitchAndRollAndLetsAWheelieGoPastItsBalance)
{
    // Slot 11 holds the sine of the balance angle, not the angle, because it is compared with the
    // z of the forward vector. Here sin(0.6) is about 0.565.
    const float wheelie = std::sin(0.6f);
    CHandlingData::Store().bikes[0].values[11 - 1] = wheelie;
    // The pitch rate w becomes w x base / (1 + weight x w x w). On all wheels, 0.05 x 0.995 / (1 +
    // 0.5 x 0.0025) gives about 0.04969. With the front up, the base falls as the nose nears or
    // passes the balance angle, so the damping there is stronger.
    struct Case {
        const char* what;
        bool front, rear;
        float forwardZ;
        float pitchBase;
        float pitchWeight;
    } cases[] = {
        {"on all wheels", true, true, 0.0f, 0.995f, 0.5f},
        {"airborne", false, false, 0.3f, 0.995f, 0.995f},
        {"front up, level", false, true, 0.0f, 0.995f, 0.995f},
        {"front up, near the wheelie angle", false, true, wheelie - 0.1f, 0.995f - 0.025f, 0.995f},
        {"front up, far past it", false, true, 0.95f, 0.995f - 0.07f, 0.995f},
    };
    const float wx = 0.05f, wy = 0.04f;
    for (const Case& c : cases) {
        CQuadBikeEntity* quad = Quad();
        Wheels(quad, c.front, c.rear);
        // The case gives the z of the forward vector; its arcsine is the nose-up angle from which
        // a matching orthonormal matrix is built.
        const float a = std::asin(c.forwardZ);
        CPlacementMatrix& m = quad->GetFullMatrix();
        m.right = CVec3(1.0f, 0.0f, 0.0f);
        m.forward = CVec3(0.0f, std::cos(a), std::sin(a));
        m.up = CVec3(0.0f, -std::sin(a), std::cos(a));
        // The turn speed is composed from the tilted axes, so pitch and roll can be read back
        // separately even with the nose up.
        quad->turnSpeed = m.right * wx + m.forward * wy;
        quad->Stabilise();
        EXPECT_NEAR(Pitch(quad), wx * c.pitchBase / (1.0f + c.pitchWeight * wx * wx), 1e-6f) << c.what;
        EXPECT_NEAR(Roll(quad), wy * 0.995f / (1.0f + wy * wy), 1e-6f) << c.what;
    }
}

TEST_F(QuadBikeTest, AirborneSteeringYawsWithTheHandbrakeAndRollsOtherwise)
{
    // Handbrake selects yaw, coasting selects roll, and gas without the handbrake turns off both.
    struct Case {
        const char* what;
        bool handbrake;
        float gas;
        float steerX;
        CVec3 turnChange;   // in units of turn mass x 0.0015 x l / turn mass
    } cases[] = {
        {"handbrake: yaw", true, 0.0f, 64.0f, {0.0f, 0.0f, -1.0f}},
        {"no handbrake, coasting: roll", false, 0.0f, 64.0f, {0.0f, 1.0f, 0.0f}},
        {"accelerating: nothing", false, 0.5f, 64.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        CQuadBikeEntity* quad = Quad();
        quad->SetVehicleFlag(VehicleFlag::handbrake, c.handbrake);
        quad->gasPedal = c.gas;
        quad->ApplyAirControl(c.steerX, 0.0f, false);
        // A steer of 64 counts as 0.5, so the change is 0.5 x 0.0015 = 0.00075 about the chosen
        // axis.
        const float unit = 0.5f * 0.0015f;
        EXPECT_NEAR(quad->turnSpeed.x, c.turnChange.x * unit, 1e-7f) << c.what;
        EXPECT_NEAR(quad->turnSpeed.y, c.turnChange.y * unit, 1e-7f) << c.what;
        EXPECT_NEAR(quad->turnSpeed.z, c.turnChange.z * unit, 1e-7f) << c.what;
    }
    // A keyboard's small steer gives way to the pointer's movement, held to 1.5.
    CQuadBikeEntity* quad = Quad();
    quad->SetVehicleFlag(VehicleFlag::handbrake, true);
    // The steer of 2 is small enough to be replaced; the pointer's 400 is held to 1.5, giving a
    // yaw of -0.00225.
    quad->ApplyAirControl(2.0f, 400.0f, true);
    EXPECT_NEAR(quad->turnSpeed.z, -1.5f * 0.0015f, 1e-7f);
}

TEST_F(QuadBikeTest, ThePlayersRiderLeansWithThePadAndStopsWhenHeCannotRide)
{
    CHandlingData::Store().bikes[0].values[7 - 1] = 0.9f;   // handlebar smoothing
    CQuadBikeEntity* quad = Quad();
    CPedEntity* rider = Player();
    // The driver is assigned directly, so the test also has to clear the pointer before it deletes
    // the rider.
    quad->driver = rider;
    CControlPad& pad = *CControlPad::ForPlayer(0);

    // A disabled pad drops the lean; the handlebars settle toward the steering.
    pad.disableFlags = 1;
    quad->LeanInput() = -0.8f;
    quad->riderState.wheelSteer = 0.5f;
    Wheels(quad, true, true);
    uint32_t bits = 0;
    EXPECT_EQ(quad->ProcessDriverControl(&bits), 0);
    EXPECT_EQ(quad->LeanInput(), 0.0f);
    // Without a steering factor only the smoothing acts: 0.9 of the last angle.
    EXPECT_NEAR(quad->riderState.wheelSteer, 0.45f, 1e-6f);
    EXPECT_EQ(Pitch(quad), 0.0f);

    // An arrested rider brakes hard with the handbrake on, and his lean does nothing.
    pad.disableFlags = 0;
    rider->pedState = PED_ARRESTED;
    // With this lean and speed and the wheels down, a free rider would raise the nose, so a pitch
    // of 0 shows that the arrest suppressed it.
    quad->LeanInput() = -1.0f;
    quad->gasPedal = 1.0f;
    quad->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    quad->ProcessDriverControl(&bits);
    EXPECT_TRUE(quad->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_EQ(quad->gasPedal, 0.0f);
    EXPECT_EQ(quad->brakePedal, 1.0f);
    EXPECT_EQ(Pitch(quad), 0.0f);

    quad->driver = nullptr;
    delete rider;
}

// In the air only a keyboard lets the pointer's movement stand in for a small steer; a controller does not.
TEST_F(QuadBikeTest, ThePointerSteersAnAirborneQuadOnlyFromAKeyboard)
{
    CPedEntity* rider = Player();
    // The pointer movement is a static shared by all pads; it is saved here and put back at the
    // end so that later tests do not steer by it.
    const float savedPointer = CControlPad::pointerDeltaX;
    CControlPad::pointerDeltaX = 400.0f;
    struct Case {
        int32_t deviceKind;
        // Only device kind 2 is a keyboard. No handbrake or gas is set, so the steering shows up
        // as roll: 1.5 x 0.0015 = 0.00225. The test takes the absolute value, so its sign is left
        // open.
        float roll;   // turn speed about the forward axis
    } const cases[] = {{1, 0.0f}, {0, 0.0f}, {2, 1.5f * 0.0015f}};
    for (const Case& c : cases) {
        auto* device = new testkit::FakeInputDevice(c.deviceKind);
        CInputDevices::handler[0] = device;
        CQuadBikeEntity* quad = Quad();
        quad->driver = rider;
        Wheels(quad, false, false);
        uint32_t bits = 0;
        quad->ProcessDriverControl(&bits);
        EXPECT_NEAR(std::fabs(Roll(quad)), c.roll, 1e-7f) << "device kind " << c.deviceKind;
        quad->driver = nullptr;
        // The handler slot is emptied before the device is deleted, so it does not keep a dangling
        // pointer into the next case.
        CInputDevices::handler[0] = nullptr;
        delete device;
    }
    CControlPad::pointerDeltaX = savedPointer;
    delete rider;
}

// The player's driver control drops the quad's registrations whose pointer was overwritten without untracking.
TEST_F(QuadBikeTest, PlayerDriverControlDropsStaleRegistrations)
{
    CPedEntity* rider = Player();
    CQuadBikeEntity* quad = Quad();
    quad->driver = rider;
    // TrackPointer registers the address of the local and returns the quad, so using the variable
    // in its own initialiser is fine: only its address is taken.
    CWorldEntity* kept = quad->TrackPointer(&kept);
    CWorldEntity* stale = quad->TrackPointer(&stale);
    stale = nullptr;
    // Walks the quad's list of registrations and compares slot addresses, not what the slots hold,
    // since the stale slot now holds null.
    auto registered = [quad](CWorldEntity** slot) {
        for (const CTrackedRef* r = quad->m_trackedRefs; r; r = r->next)
            if (r->slot == slot)
                return true;
        return false;
    };
    // Overwriting the pointer must leave the registration in place, or the check after the driver
    // control would prove nothing.
    ASSERT_TRUE(registered(&stale));
    uint32_t bits = 0;
    quad->ProcessDriverControl(&bits);
    EXPECT_FALSE(registered(&stale));
    EXPECT_TRUE(registered(&kept));
    // The slot is a local variable, so its registration has to go before the function returns and
    // the address dies.
    quad->UntrackPointer(&kept);
    quad->driver = nullptr;
    delete rider;
}

TEST_F(QuadBikeTest, DrawingTurnsTheHandlebarsAndTheFrontArms)
{
    // Quad() is not used here because its model is registered without these three parts.
    KindModel(472, 2, {{CQuadBikeEntity::kHandlebarsPart, CVec3(0.0f, 1.0f, 0.5f)},
                       {CQuadBikeEntity::kSuspensionLeftPart, CVec3(-0.5f, 1.5f, 0.0f)},
                       {CQuadBikeEntity::kSuspensionRightPart, CVec3(0.5f, 1.5f, 0.0f)}});
    CQuadBikeEntity* quad = NewKind<CQuadBikeEntity>(472);
    quad->riderState.wheelSteer = 0.5f;
    quad->wheelHubHeight[0] = 0.3f;
    quad->wheelHubHeight[2] = 0.3f;
    quad->PrepareDraw();
    const SgMatrix* bars = SgFrameGetMatrix(quad->partFrames[CQuadBikeEntity::kHandlebarsPart]);
    // A steer of 0.5 turns the bars by -0.2 radians, a factor of -0.4. The turn leaves the part's
    // position as the model gave it.
    EXPECT_NEAR(bars->right.y, std::sin(-0.2f), 1e-4f);
    EXPECT_NEAR(bars->pos.z, 0.5f, 1e-5f);
    // Both arms rise by atan2(0.3, 1), mirrored.
    const SgMatrix* left = SgFrameGetMatrix(quad->partFrames[CQuadBikeEntity::kSuspensionLeftPart]);
    const SgMatrix* right = SgFrameGetMatrix(quad->partFrames[CQuadBikeEntity::kSuspensionRightPart]);
    EXPECT_NEAR(left->right.z, -right->right.z, 1e-5f);
    // The sine of atan2(0.3, 1) is 0.3 / sqrt(1.09), about 0.287.
    EXPECT_NEAR(std::fabs(left->right.z), std::sin(std::atan2(0.3f, 1.0f)), 1e-4f);
    EXPECT_NEAR(left->pos.x, -0.5f, 1e-5f);
}

} // namespace
