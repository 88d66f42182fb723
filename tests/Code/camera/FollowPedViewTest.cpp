/*
 * Steps camera view 0 frame by frame behind a player ped and checks the distance, heading, pitch
 * and position it settles on. The fixture builds an empty world, a ped and a fake controller; a
 * test then sets the ped's facing, speed or position and runs frames through ProcessFollowPed,
 * while the last tests go through CGameCamera::Update or the view's Process to cover the choice of
 * target and follow point. The view keeps part of its state in globals (the recentre latch, last
 * angles, smoothed follow point), so the fixture resets several of them before and after a test. A
 * first frame has to run before a test changes the ped, because that frame places the camera
 * behind it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "testkit/TouchFakes.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/InputFakes.h"
#include "tests/TestConstants.h"

namespace {


// Takes the vector by value because MakeUnit works in place, so the caller's vector keeps its
// length.
CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

// View 0 following a player ped standing at the origin and facing north (+y), over an empty world.
class FollowPedTest : public SceneTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetUpWorld();
        CFrameClock::gameTimeMs = 10000;
        CFrameClock::timeStep = 1.0f;
        CCollisionTests::sweepIgnoredEntity = nullptr;
        currentArea = 0;
        CGameCamera::Init();
        // The distance the mode choice keeps at zoom 2.
        CGameCamera::pedDistance = 1.5f;
        ResetStatics();
        ped = Place<CPedEntity>(0.0f, 0.0f, 0.0f);
        ped->pedType = 0;
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        CGameCamera::SetEntity(view().targetEntity, ped);
        savedHandler = CInputDevices::handler[0];
        CControlPad::ForPlayer(0)->gamepadSource.Button[0] = 0;
    }
    // The ped is deleted on its own and then the entities in added, both before the world and
    // scene are torn down, the reverse of SetUp.
    void TearDown() override
    {
        CGameCamera::Init();
        delete ped;
        for (CWorldEntity* e : added)
            delete e;
        CControlPad::ForPlayer(0)->gamepadSource.Button[0] = 0;
        CInputDevices::handler[0] = savedHandler;
        currentArea = 0;
        ResetStatics();
        TearDownWorld();
        SceneTest::TearDown();
    }
    static void ResetStatics()
    {
        lastFollowDistance = 0.0f;
        recentreLatched = false;
        mouseHeading = mousePitch = 0.0f;
        // -9999 lies far outside the range of a heading or pitch in radians, so no angle from an
        // earlier test can pass for the last one.
        lastFollowPitch = lastFollowHeading = -9999.0f;
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    void Run(int32_t frames)
    {
        // The position is read again for each frame, but nothing here integrates moveSpeed. A test
        // that wants the ped to travel has to call SetPosition between frames.
        for (int32_t i = 0; i < frames; ++i)
            view().ProcessFollowPed(ped->GetPosition(), false);
    }
    // Turns the ped to face the heading (radians, 0 north, counter-clockwise).
    void Face(float heading)
    {
        ped->heading = heading;
        ped->ApplyHeading();
    }
    // Measured to the look-at point, which sits 0.6 above the ped's origin, not to the ped itself.
    float Distance() const { return (view().target - view().source).Length(); }

    CPedEntity* ped = nullptr;
    // Entities a test places besides the ped; TearDown deletes them, so the ped itself must not be
    // added or it would be deleted twice.
    std::vector<CWorldEntity*> added;
    testkit::FakeInputDevice controller{1};
    // UseController stores a pointer to a member of this fixture, so the previous handler must go
    // back before the fixture dies or the global would dangle.
    CInputDevice* savedHandler = nullptr;
    // The player plays with a game controller, whose centre button recentres the view.
    void UseController() { CInputDevices::handler[0] = &controller; }
};

} // namespace

TEST_F(FollowPedTest, TheFirstFrameStandsBehindThePedAtTheZoomDistanceLookingAlongIt)
{
    Run(1);
    const CCameraView& v = view();
    EXPECT_FALSE(v.resetPending);
    // The distance is a base of 2.0 plus pedDistance, here 3.5. The same sum gives 4.9 for a
    // pedDistance of 2.9.
    EXPECT_NEAR(Distance(), 2.0f + 1.5f, 1e-3f);
    EXPECT_NEAR(v.target.z, 0.6f, 1e-4f);
    EXPECT_NEAR(v.source.x, 0.0f, 1e-4f);
    EXPECT_LT(v.source.y, -3.0f);
    EXPECT_GT(v.front.y, 0.95f);
    // The view looks down by the base offset and the zoom-2 offset.
    EXPECT_NEAR(v.pitch, -(0.15f - 0.1f), 1e-4f);
    EXPECT_FLOAT_EQ(v.fov, 70.0f);
    EXPECT_EQ(CGameCamera::cameraCollisionIndex, 5);
}

TEST_F(FollowPedTest, AStillPedDoesNotTurnTheViewUnlessRecentreIsHeld)
{
    // This frame uses up the pending reset while the ped faces north. If the ped turned first, the
    // camera would start behind the new facing and there would be no turn left to observe.
    Run(1);
    Face(30.0f * kPi / 180.0f);
    const float start = view().heading;
    Run(40);
    EXPECT_NEAR(view().heading, start, 1e-4f) << "a still ped leaves the view where it is";

    CControlPad* pad = CControlPad::ForPlayer(0);
    ASSERT_NE(pad, nullptr);
    UseController();
    pad->gamepadSource.Button[0] = 255;   // the controller's centre button
    Run(200);
    // The view's heading is the angle from the look-at point to the camera, so it lies 90 degrees
    // below the ped's heading when directly behind. A ped at 30 degrees faces (-0.5, 0.87), and
    // the camera at -60 degrees stands towards (0.5, -0.87).
    EXPECT_NEAR(view().heading, 30.0f * kPi / 180.0f - kPi / 2.0f, 0.02f) << "recentre turns it behind the ped";

    // A moving ped turns it without the input.
    pad->gamepadSource.Button[0] = 0;
    Face(-30.0f * kPi / 180.0f);
    ped->moveSpeed = CVec3(0.05f, 0.1f, 0.0f);
    const float before = view().heading;
    Run(5);
    // Behind the new facing the heading would be -30 - 90 = -120 degrees, so from about -60 it
    // must fall. Five frames are enough to show the direction, not the end of the turn.
    EXPECT_LT(view().heading, before - 0.001f);
}

TEST_F(FollowPedTest, RunningAtTheCameraPullsTheOrbitPitchTowardsTwentyDegrees)
{
    struct Case {
        const char* what;
        float speed;
        float expected;   // the orbit pitch after 300 frames
    };
    const Case cases[] = {
        {"a still ped keeps the steep orbit", 0.0f, -60.0f * kPi / 180.0f},
        {"a running ped flattens it to 20 degrees", 0.2f, -20.0f * kPi / 180.0f},
    };
    for (const Case& c : cases) {
        // A pending reset makes the next frame place the view afresh, so the second case does not
        // inherit the first one's orbit.
        view().resetPending = true;
        Face(0.0f);
        ped->moveSpeed = CVec3(0, 0, 0);
        Run(1);
        // The camera 60 degrees above the ped, which turns round to run at it.
        const CVec3 t = ped->GetPosition() + CVec3(0, 0, 0.6f);
        view().directionPoint = t + CVec3(0.0f, -2.0f, 2.0f * std::sqrt(3.0f));
        // The offset (0, -2, 3.46) has length 4 and rises at 60 degrees. The camera is on the -y
        // side, so facing pi and moving along -y is running at it.
        Face(kPi);
        ped->moveSpeed = CVec3(0.0f, -c.speed, 0.0f);
        float p = 0.0f;
        for (int32_t i = 0; i < 300; ++i) {
            Run(1);
            // The ped has a speed but is not moved, so t stays valid for the whole loop. The
            // vector runs from the orbit point down to t, which makes a camera above the ped give
            // a negative pitch.
            p = std::asin(Unit(t - view().directionPoint).z);
        }
        EXPECT_NEAR(p, c.expected, 0.01f) << c.what;
    }
}

TEST_F(FollowPedTest, WalkingAtTheCameraShortensTheDistanceToTwoAndAZoomOutJumpsBack)
{
    Run(1);
    EXPECT_NEAR(Distance(), 3.5f, 1e-3f);
    // The ped walks straight at the camera.
    Face(kPi);
    ped->moveSpeed = CVec3(0.0f, -0.1f, 0.0f);
    // The step of 0.1 matches moveSpeed at a time step of 1. Ten steps bring the ped 1.0 closer to
    // a camera that stays put, 3.5 to 2.5; twenty more would leave 0.5, but the distance stops at
    // 2.0 and the camera is pushed back.
    for (int32_t i = 0; i < 10; ++i) {
        ped->SetPosition(ped->GetPosition() + CVec3(0.0f, -0.1f, 0.0f));
        Run(1);
    }
    EXPECT_NEAR(Distance(), 2.5f, 0.02f) << "the camera stays where it was";
    for (int32_t i = 0; i < 20; ++i) {
        ped->SetPosition(ped->GetPosition() + CVec3(0.0f, -0.1f, 0.0f));
        Run(1);
    }
    EXPECT_NEAR(Distance(), 2.0f, 1e-3f) << "never closer than the shortest pull";
    // A longer zoom distance moves the camera out at once.
    ped->moveSpeed = CVec3(0, 0, 0);
    CGameCamera::pedZoomLevel = 3;
    CGameCamera::pedDistance = 2.9f;
    Run(1);
    EXPECT_NEAR(Distance(), 4.9f, 1e-3f);
}

TEST_F(FollowPedTest, StandingOnAMovingTrainKeepsTheCameraWhereItIsRelativeToTheTrain)
{
    // The same vehicle serves both passes, first as kind 0 and then as kind 6, the train, so the
    // kind is what separates the two results.
    CVehicleEntity* train = Place<CVehicleEntity>(0.0f, 0.0f, -1.0f);
    added.push_back(train);
    CVec3 offsets[2];
    for (int32_t onTrain = 0; onTrain < 2; ++onTrain) {
        view().resetPending = true;
        ped->SetPosition(CVec3(0, 0, 0));
        train->vehicleKind = onTrain ? 6 : 0;
        ped->SetGroundEntity(train);
        Run(1);
        const CVec3 speed(0.5f, 0.0f, 0.0f);
        train->moveSpeed = speed;
        ped->moveSpeed = speed;
        // Twenty steps carry the ped 10 units along +x. The vehicle stays where it was placed and
        // just has its moveSpeed set.
        for (int32_t i = 0; i < 20; ++i) {
            ped->SetPosition(ped->GetPosition() + speed);
            Run(1);
        }
        offsets[onTrain] = view().source - ped->GetPosition();
    }
    ped->SetGroundEntity(nullptr);
    EXPECT_NEAR(offsets[1].x, 0.0f, 0.25f) << "on the train the camera rides along behind the ped";
    EXPECT_NEAR(offsets[1].y, -3.5f, 0.05f);
    // A negative x means the camera trails on the side the ped came from.
    EXPECT_LT(offsets[0].x, -1.0f) << "on another vehicle the ped leaves the camera behind";
}

TEST_F(FollowPedTest, TheInteriorRowShortensTheReferenceAndLimitsThePitch)
{
    struct Case {
        int32_t area;
        float referenceDistance;
        float lowestPitch;
    };
    // The lowest pitches are -85 degrees for area 0 and -45 degrees for area 3.
    const Case cases[] = {{0, 4.0f, -1.48353f}, {3, 3.0f, -0.785398f}};
    CGameCamera::pedZoomLevel = 1;
    // The wanted distance becomes 2.0 + 0.25 = 2.25, below both reference distances; the 3.5 of
    // the fixture's setting would exceed the interior's 3.0.
    CGameCamera::pedDistance = 0.25f;
    for (const Case& c : cases) {
        currentArea = c.area;
        view().resetPending = true;
        Run(1);
        const CVec3 t = ped->GetPosition() + CVec3(0, 0, 0.6f);
        EXPECT_NEAR((t - view().directionPoint).Length(), c.referenceDistance, 1e-3f) << c.area;
        // An orbit almost straight above the ped.
        view().directionPoint = t + CVec3(0.0f, -0.2f, 4.0f);
        // The orbit offset (0, -0.2, 4) rises at about 87 degrees, steeper than either limit, so
        // both cases have to come to rest on their limit.
        Run(400);
        EXPECT_NEAR(view().pitch, c.lowestPitch, 0.01f) << c.area;
    }
}

TEST_F(FollowPedTest, PositionsAreQuantisedAndTinyMovesKeepTheLastCoordinate)
{
    // The coordinates have more than four decimals on purpose: an unrounded x of 0.123456 scales
    // to 1234.56, far outside the 0.05 tolerance.
    ped->SetPosition(CVec3(0.123456f, 7.654321f, 0.25f));
    Run(1);
    const CVec3 s = view().source;
    for (float coordinate : {s.x, s.y, s.z})
        EXPECT_NEAR(coordinate * 10000.0f, std::round(coordinate * 10000.0f), 0.05f) << coordinate;
    // The move is a fifth of the 0.0001 step. Rounding alone could still tip a coordinate over to
    // the next step, hence the exact comparison with the previous frame.
    ped->SetPosition(ped->GetPosition() + CVec3(0.00002f, 0.00002f, 0.0f));
    Run(1);
    EXPECT_EQ(view().source.x, s.x);
    EXPECT_EQ(view().source.y, s.y);
}

TEST_F(FollowPedTest, ANonPlayerPedMakesTheViewDoNothing)
{
    ped->pedType = 4;
    view().source = CVec3(1, 2, 3);
    Run(1);
    // The reset is still pending because no frame was processed, so the view would start afresh
    // once it has a player ped.
    EXPECT_TRUE(view().resetPending);
    EXPECT_EQ(view().source.x, 1.0f);
    EXPECT_EQ(view().source.z, 3.0f);
}

TEST_F(FollowPedTest, AHardResetTakesThePedsPositionAndKeepsTheViewDirection)
{
    Run(1);
    // 0.4 is far from the -pi/2 that stands behind this ped, so a view that was simply placed
    // behind it again would fail the heading check.
    view().heading = 0.4f;
    view().pitch = -0.2f;
    followPointSmoothed = CVec3(50, 50, 50);
    followPointVelocity[0] = 1.0f;
    // The position passed in differs from the ped's, which is at the origin; the smoothed point
    // must come out as 0, not 10 or the stale 50.
    view().ProcessFollowPed(CVec3(10, 10, 10), true);
    EXPECT_EQ(followPointSmoothed.x, 0.0f);
    EXPECT_EQ(followPointVelocity[0], 0.0f);
    EXPECT_NEAR(view().target.z, 0.6f, 1e-4f);
    EXPECT_NEAR(view().heading, 0.4f, 0.02f);
}

TEST_F(FollowPedTest, TheCameraUpdateRunsTheViewForAFollowedPlayerPed)
{
    SgCamera* camera = SgCameraCreate();
    SgFrame* frame = SgFrameCreate();
    SgCameraSetFrame(camera, frame);
    CGameCamera::SetSceneCamera(camera);
    // The camera's target choice follows the player's ped.
    CPlayerRecord::ms_players[0].ped = ped;
    CGameCamera::Update();
    CPlayerRecord::ms_players[0].ped = nullptr;
    EXPECT_NEAR(CGameCamera::GetPosition().y, -3.5f, 0.1f);
    EXPECT_GT(CGameCamera::GetViewDirection().y, 0.95f);
    // The global camera pointer is cleared before the scene camera is destroyed, so it does not
    // outlive the object.
    CGameCamera::SetSceneCamera(nullptr);
    SgCameraDestroy(camera);
    SgFrameDestroy(frame);
}

// While the player gets into a car (701, opening the door) the view swings round towards the car's side; look input
// beyond 20 takes the camera back from the assist for the rest of the entry.
TEST_F(FollowPedTest, TheCarEntrySwingsTheViewUntilThePlayerLooks)
{
    CVehicleEntity* car = Place<CVehicleEntity>(2.0f, 0.0f, 0.0f);
    added.push_back(car);
    car->EnsureMatrix();
    car->m_matrix->SetHeadingRotation(0.0f);
    car->SetPosition(CVec3(2.0f, 0.0f, 0.0f));
    Run(1);
    const float start = view().heading;
    Run(10);
    ASSERT_NEAR(view().heading, start, 1e-4f) << "a still ped leaves the view alone";

    // The entry at its door-opening step.
    auto* entry = new CTaskComplexCarEntry701(car);
    ASSERT_NE(entry, nullptr);
    ped->mind->taskManager.AssignPrimary(entry, 3);
    ASSERT_EQ(ped->mind->taskManager.CurrentPrimary(), entry);
    // The door-opening child is attached by hand and no task is processed afterwards, so the entry
    // stays at this step while the view runs.
    entry->SetChild(entry->BuildChild(802, ped));
    ASSERT_NE(entry->child, nullptr);
    ASSERT_EQ(entry->child->GetTypeId(), 802);
    Run(10);
    // The ped has neither moved nor turned since the previous check, which leaves the entry as the
    // cause of the turn.
    EXPECT_GT(std::fabs(view().heading - start), 0.01f) << "the entry assist turns the view";

    testkit::FakeTouchWidget look;
    look.held = 1;
    look.valueX = 30.0f;
    CTouchControls::widgets[175] = &look;
    Run(1);
    // The widget is a local, so its pointer leaves the global table after one frame. The mode
    // stored on the entry task has to keep the assist off from then on.
    CTouchControls::widgets[175] = nullptr;
    EXPECT_EQ(entry->cameraMode, 3);
    Run(60);   // the look's own turn dies away
    const float after = view().heading;
    Run(20);
    EXPECT_NEAR(view().heading, after, 1e-3f) << "no assist once the player has looked";
}

// The view's follow point is the climb's camera point while the player climbs; a frame in another mode drops the
// latched recentre of the follow view.
TEST_F(FollowPedTest, TheFollowPointTakesTheClimbStageAndOtherModesDropTheRecentre)
{
    CPlayerRecord::ms_players[0].ped = ped;
    view().mode = 4;
    auto* climb = new CTaskSimpleClimb(nullptr, CVec3(0.0f, 0.6f, 1.8f), 0, 0, false, 0.0f);
    CAnimBlendAssociation pull;
    pull.animId = 130;   // the pull-up stage
    climb->anim = &pull;
    ped->mind->taskManager.AssignPrimary(climb, 3);
    ASSERT_EQ(ped->mind->ActiveTask254(), climb);
    CVec3 expected;
    climb->GetCameraTarget(ped, expected);
    // Guards the checks below: if the climb's point were close to the ped's position, they could
    // not tell which of the two was followed.
    ASSERT_GT((expected - ped->GetPosition()).Length(), 0.5f);
    followPointSmoothed = CVec3(100.0f, 100.0f, 100.0f);   // too far to be filtered
    view().Process();
    EXPECT_NEAR(followPointSmoothed.x, expected.x, 1e-4f);
    EXPECT_NEAR(followPointSmoothed.y, expected.y, 1e-4f);
    EXPECT_NEAR(followPointSmoothed.z, expected.z, 1e-4f);
    // The animation is a local of this test, so the task lets go of it before the task manager
    // drops the climb.
    climb->anim = nullptr;
    ped->mind->taskManager.AssignPrimary(nullptr, 3);

    Face(30.0f * kPi / 180.0f);
    CControlPad* pad = CControlPad::ForPlayer(0);
    UseController();
    pad->gamepadSource.Button[0] = 255;   // the controller's centre button
    view().Process();
    pad->gamepadSource.Button[0] = 0;
    // The button is already up in this frame, so a latch that is still set was held over from the
    // frame before.
    view().Process();
    EXPECT_TRUE(recentreLatched) << "held once, latched in mode 4";
    view().mode = 3;
    view().Process();
    EXPECT_FALSE(recentreLatched);
    view().mode = 4;
    view().Process();
    // Returning to mode 4 without the button must not bring the dropped recentre back.
    EXPECT_FALSE(recentreLatched);
    CPlayerRecord::ms_players[0].ped = nullptr;
}
