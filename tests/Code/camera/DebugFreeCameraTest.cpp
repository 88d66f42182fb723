#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"

namespace {

// Where the last vehicle moved by the debug camera was put, and how often.
CVec3 freeCamPlacedAt{0.0f, 0.0f, 0.0f};
int32_t freeCamPlaceCount = 0;

// A vehicle that records its set-position operation.
class FreeCamCar : public CVehicleEntity {
public:
    void PlaceAt(float x, float y, float z) override
    {
        freeCamPlacedAt = CVec3(x, y, z);
        ++freeCamPlaceCount;
    }
};

// Mode 44 on view 0 with the second player's pad cleared; the player's ped stands at (0, 0, 0).
class DebugFreeCameraTest : public CameraWorldTest {
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        ResetPlayerRecords();
        pad = CControlPad::ForPlayer(1);
        savedCurrent = pad->currentState;
        savedPrevious = pad->previousState;
        pad->currentState = CPadInputState{};
        pad->previousState = CPadInputState{};
        player = new CPedEntity(0);
        player->EnsureMatrix();
        player->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CPlayerRecord::ms_players[0].ped = player;
        view().mode = 44;
        freeCameraSpeed = 0.0f;
        freeCamPlaceCount = 0;
    }
    void TearDown() override
    {
        pad->currentState = savedCurrent;
        pad->previousState = savedPrevious;
        freeCameraSpeed = 0.0f;
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        player->SetVehicle(nullptr);
        CGameCamera::Init();
        ResetPlayerRecords();
        delete player;
        delete car;
        CameraWorldTest::TearDown();
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    // One frame with these buttons held (the previous frame's become the previous state).
    void Frame(std::initializer_list<int32_t> held = {})
    {
        pad->previousState = pad->currentState;
        pad->currentState = CPadInputState{};
        for (int32_t b : held)
            pad->currentState.Button[b] = 255;
        view().ProcessDebugFreeCamera();
    }
    // Past the first frame, at the point, looking along +x with nothing to follow.
    void StartAt(const CVec3& at)
    {
        Frame();
        view().source = at;
    }

    CControlPad* pad = nullptr;
    CPadInputState savedCurrent{};
    CPadInputState savedPrevious{};
    CPedEntity* player = nullptr;
    FreeCamCar* car = nullptr;
};

TEST_F(DebugFreeCameraTest, StartsAtItsPointWithoutATargetAndRunsInItsMode)
{
    CGameCamera::SetEntity(view().targetEntity, player);
    SgCameraSetNearClip(camera, 1.0f);
    view().Process();
    EXPECT_FALSE(view().resetPending);
    EXPECT_EQ(view().targetEntity, nullptr) << "the target is let go";
    EXPECT_FLOAT_EQ(view().source.x, 796.0f);
    EXPECT_FLOAT_EQ(view().source.y, -937.0f);
    EXPECT_FLOAT_EQ(view().source.z, 40.0f);
    EXPECT_FLOAT_EQ(view().fov, 70.0f);
    EXPECT_FLOAT_EQ(Near(), 0.3f);
    // Nothing to look at: it looks along +x with a level up.
    EXPECT_FLOAT_EQ(view().front.x, 1.0f);
    EXPECT_NEAR(view().up.z, 1.0f, 1e-6f);
}

TEST_F(DebugFreeCameraTest, SpeedButtonsStepByATenthUpToSeventyAndStopAtOnce)
{
    StartAt(CVec3(0.0f, 0.0f, 10.0f));
    for (int32_t i = 0; i < 5; ++i)
        Frame({10});
    EXPECT_NEAR(freeCameraSpeed, 0.5f, 1e-5f);
    // Moved along +x by 0.1 + 0.2 + ... + 0.5.
    EXPECT_NEAR(view().source.x, 1.5f, 1e-4f);
    Frame();
    EXPECT_EQ(freeCameraSpeed, 0.0f) << "neither button: stopped at once";
    for (int32_t i = 0; i < 3; ++i)
        Frame({12});
    EXPECT_NEAR(freeCameraSpeed, -0.3f, 1e-5f);
    // Both held: the faster button wins.
    Frame({10, 12});
    EXPECT_NEAR(freeCameraSpeed, -0.2f, 1e-5f);

    struct Case {
        float from;
        int32_t button;
        float expected;
    };
    const Case cases[] = {{69.95f, 10, 70.0f}, {70.0f, 10, 70.0f}, {-69.95f, 12, -70.0f}, {-70.0f, 12, -70.0f}};
    for (const Case& c : cases) {
        view().source = CVec3(0.0f, 0.0f, 10.0f);
        freeCameraSpeed = c.from;
        Frame({c.button});
        EXPECT_FLOAT_EQ(freeCameraSpeed, c.expected) << c.from;
    }
}

TEST_F(DebugFreeCameraTest, StickTurnsPitchAndHeadingAndAPitchBelowTheLimitKeepsTheSpeed)
{
    StartAt(CVec3(0.0f, 0.0f, 10.0f));
    view().pitch = 0.0f;
    view().heading = 0.0f;
    pad->currentState.LeftStickY = 50;
    pad->currentState.LeftStickX = 19;
    view().ProcessDebugFreeCamera();
    EXPECT_NEAR(view().pitch, kPi / 180.0f, 1e-6f);
    EXPECT_NEAR(view().heading, 0.02617994f, 1e-6f);
    pad->currentState = CPadInputState{};

    // Pushed below the lower pitch limit: the pitch is clamped and the speed only held within its limits.
    view().pitch = -1.6f;
    freeCameraSpeed = 80.0f;
    view().ProcessDebugFreeCamera();
    EXPECT_FLOAT_EQ(view().pitch, -1.5620697f);
    EXPECT_FLOAT_EQ(freeCameraSpeed, 70.0f);
    view().pitch = 1.6f;
    view().ProcessDebugFreeCamera();
    EXPECT_FLOAT_EQ(view().pitch, 1.5620697f);
    EXPECT_EQ(freeCameraSpeed, 0.0f);
}

TEST_F(DebugFreeCameraTest, FliesTowardsItsTargetButNotBelowTheFloor)
{
    StartAt(CVec3(0.0f, 0.0f, -440.0f));
    TestObject* deep = Place<TestObject>(0.0f, 0.0f, -1000.0f);
    CGameCamera::SetEntity(view().targetEntity, deep);
    freeCameraSpeed = 20.0f;
    Frame({10});
    EXPECT_FLOAT_EQ(view().source.z, -450.0f);
    EXPECT_FLOAT_EQ(view().front.z, -1.0f);
    CGameCamera::ReleaseEntity(view().targetEntity);
    delete deep;
}

TEST_F(DebugFreeCameraTest, ButtonThreeMovesThePlayerOrItsVehicleToTheCamera)
{
    StartAt(CVec3(100.0f, 200.0f, 30.0f));
    Frame({3});
    EXPECT_FLOAT_EQ(player->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(player->GetPosition().y, 200.0f);
    EXPECT_FLOAT_EQ(player->GetPosition().z, 30.0f);
    // Held, not newly pressed: nothing moves.
    view().source = CVec3(5.0f, 6.0f, 7.0f);
    Frame({3});
    EXPECT_FLOAT_EQ(player->GetPosition().x, 100.0f);

    // In a vehicle the vehicle is moved through its set-position operation, and the ped is left.
    car = new FreeCamCar;
    car->EnsureMatrix();
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->SetVehicle(car);
    Frame();
    view().source = CVec3(-50.0f, 60.0f, 12.0f);
    Frame({3});
    EXPECT_EQ(freeCamPlaceCount, 1);
    EXPECT_FLOAT_EQ(freeCamPlacedAt.x, -50.0f);
    EXPECT_FLOAT_EQ(freeCamPlacedAt.y, 60.0f);
    EXPECT_FLOAT_EQ(freeCamPlacedAt.z, 12.0f);
    EXPECT_FLOAT_EQ(player->GetPosition().x, 100.0f);
}

TEST_F(DebugFreeCameraTest, PastTheWorldEdgeItComesBackByWholeUnits)
{
    struct Case {
        float from;
        float expected;
    };
    const Case cases[] = {
        {2760.5f, 2749.5f},   // the last value at or below 2750 in one-unit steps
        {2751.0f, 2750.0f},   // the edge itself is inside
        {2750.0f, 2750.0f},
        {-2760.25f, -2749.25f},
        {-2750.0f, -2750.0f},
        {1234.5f, 1234.5f},
        // Too far out for single precision to step by one unit: it still ends, at the edge.
        {1.0e9f, 2750.0f},
        {-3.0e7f, -2750.0f},
        {3.0e38f, 2750.0f},
    };
    for (const Case& c : cases) {
        // No target, speed 0: the camera stays where it is put, then the limits act on x and y alike.
        StartAt(CVec3(c.from, c.from, 10.0f));
        Frame();
        EXPECT_FLOAT_EQ(view().source.x, c.expected) << c.from;
        EXPECT_FLOAT_EQ(view().source.y, c.expected) << c.from;
    }
}

} // namespace
