/*
 * These tests drive the cinematic shots of view 0 directly, calling one shot function per
 * simulated frame and then checking the shot's shared globals and the camera position. A shot
 * decides between keeping its set-up and making a new one from the frame counter and the last mode
 * run, so every test depends on how far NextFrame moves the counter: one frame continues a shot,
 * two force a new set-up. The shot state is global and outlives a test, which is why the fixture
 * resets it before and after each one. Walls, ground and lamps are real entities in the world
 * grid, so the shots find or hit them through the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/camera/CameraWorldTest.h"

namespace {

// Kept apart from the fixture's model 100, because adding a square rewrites its model's shape and
// the lamps need model 100's box intact.
constexpr int32_t kShotWallModel = 102;

void ExpectShotPoint(const CVec3& a, const CVec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// View 0 on a still car at (0, 0, 10) facing +y over a hand-built world; walls and ground have a model of their own
// and street lamps use the fixture's 2 x 2 x 2 box.
class CinematicShotsTest : public CameraWorldTest {
protected:
    // The base set-up must come first, since it builds the world the car is placed in. The car
    // becomes the target of both the view and the camera. The fixed seed makes the random parts of
    // each set-up repeatable.
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        wallModel.SetCollision(&wallShape, false);
        CModelDefStore::ms_models[kShotWallModel] = &wallModel;
        car = Place<CVehicleEntity>(0.0f, 0.0f, 10.0f);
        car->GetFullMatrix();
        CGameCamera::SetEntity(view().targetEntity, car);
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        CFrameClock::frameCounter = 1000;
        GameRandomSeed(7);
        ResetShots();
    }
    // View 0 lets go of the car before the car is deleted, and the lamps leave the grid before
    // they are freed, so neither keeps a dangling pointer. Walls belong to the base fixture's
    // list, so the wall model's table entry and shape are cleared only after the base tear-down
    // has removed them.
    void TearDown() override
    {
        ResetShots();
        CModelIdTable::Reset();
        CGameCamera::ReleaseEntity(view().targetEntity);
        CGameCamera::Init();
        delete car;
        for (CWorldEntity* e : lamps) {
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        CameraWorldTest::TearDown();
        CModelDefStore::ms_models[kShotWallModel] = nullptr;
        wallShape.RemoveData();
        CFrameClock::frameCounter = 0;
    }
    // State -1 matches no shot mode, so the next call has to set its shot up. The contact budget
    // goes back to its full 100 frames, and the visibility counters are marked as not started.
    static void ResetShots()
    {
        CGameCamera::cinematicShotState = -1;
        cinematicShotStart = cinematicShotEnd = 0;
        for (int32_t i = 0; i < kCinematicShotModes; ++i) {
            cinematicShotFailed[i] = false;
            cinematicShotVisibility[i] = 0;
            cinematicShotVisibilityStarted[i] = false;
        }
        flyPastShot = FlyPastShot();
        contactPoint = CVec3(0.0f, 0.0f, 0.0f);
        contactFrames = 100;
        cinematicBaseFrame = 0;
        cinematicBaseSource = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::handheldShakers[0] = HandheldShaker();
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    // The next frame, 20 ms on.
    static void NextFrame(uint32_t frames = 1)
    {
        // Passing 2 leaves one frame on which no shot ran, so the next call sets the shot up
        // again; the clock then moves 40 ms.
        CFrameClock::frameCounter += frames;
        CFrameClock::gameTimeMs += 20 * frames;
    }
    // A 40 x 40 square spanned by u and v at p, of the wall model.
    void AddWall(CVec3 u, CVec3 v, CVec3 p) { AddSquareOf(wallShape, kShotWallModel, u, v, p); }
    // An upright street lamp of the fixture's box at the point.
    void AddLamp(CVec3 at)
    {
        // The lamp shots recognise lamps by model id, so this id is pointed at the fixture's box
        // model; tear-down resets the table.
        CModelIdTable::ids[CModelIdTable::Lamppost2] = kModel;
        TestObject* o = Place<TestObject>(at.x, at.y, at.z);
        o->GetFullMatrix();
        o->m_flags |= 0x4;
        CWorldGrid::AddEntity(o);
        lamps.push_back(o);
    }

    CVehicleEntity* car = nullptr;
    // One shape serves every wall, so a second AddWall in the same test would also redefine the
    // first wall's shape.
    CCollisionShape wallShape;
    CAtomicModelDef wallModel;
    std::vector<CWorldEntity*> lamps;
};

using ShotFunction = bool (CCameraView::*)();

} // namespace

TEST_F(CinematicShotsTest, ConsecutiveFramesKeepTheSetUpAndASkippedFrameOrAnotherModeRenewsIt)
{
    ASSERT_TRUE(view().ProcessFlyPastShot());
    const FlyPastShot first = flyPastShot;
    const int32_t started = cinematicShotStart;
    EXPECT_EQ(CGameCamera::cinematicShotState, 56);
    EXPECT_EQ(cinematicShotEnd, started + 20000);
    for (int32_t i = 0; i < 3; ++i) {
        NextFrame();
        ASSERT_TRUE(view().ProcessFlyPastShot());
        EXPECT_EQ(cinematicShotStart, started);
        ExpectShotPoint(flyPastShot.startPoint, first.startPoint, "kept start point");
        EXPECT_EQ(flyPastShot.aheadDistance, first.aheadDistance);
    }
    // A call on the same frame keeps it too.
    ASSERT_TRUE(view().ProcessFlyPastShot());
    EXPECT_EQ(cinematicShotStart, started);

    // One frame without the shot: a new set-up with new random values.
    NextFrame(2);
    ASSERT_TRUE(view().ProcessFlyPastShot());
    // The clock starts at 10000 ms; three kept frames bring it to 10060 and the skipped frame to
    // 10100, which must be the new start.
    EXPECT_EQ(cinematicShotStart, static_cast<int32_t>(CFrameClock::gameTimeMs));
    EXPECT_NE(flyPastShot.aheadDistance, first.aheadDistance);
    EXPECT_NE(flyPastShot.height, first.height);

    // Another shot mode in between renews it as well, even on the next frame.
    car->SetPosition(CVec3(0.0f, 0.0f, 100.0f));
    NextFrame();
    // The car was raised to 100 beforehand because this shot refuses to run below height 80.
    ASSERT_TRUE(view().ProcessAircraftNoseShot());
    EXPECT_EQ(CGameCamera::cinematicShotState, 64);
    const float height = flyPastShot.height;
    NextFrame();
    ASSERT_TRUE(view().ProcessFlyPastShot());
    EXPECT_EQ(CGameCamera::cinematicShotState, 56);
    EXPECT_NE(flyPastShot.height, height);
}

TEST_F(CinematicShotsTest, TheFlyPastFailsOnTheHundredAndFirstFrameAfterItFirstTouchesSomething)
{
    ASSERT_TRUE(view().ProcessFlyPastShot());
    EXPECT_FALSE(flyPastShot.inContact);
    // A ceiling 14 above the camera: its sphere of 15 touches it from the next frame on.
    AddWall(CVec3(1, 0, 0), CVec3(0, 1, 0), cinematicBaseSource + CVec3(0.0f, 0.0f, 14.0f));
    int32_t placed = 0;
    // Frames 0 to 100 succeed and frame 101 returns false. That is about 2 seconds, far short of
    // the 20000 ms duration, so contact ends the shot and not its time limit. The bound of 200
    // only stops the loop if the shot never fails.
    for (int32_t frame = 0; frame < 200; ++frame) {
        NextFrame();
        if (!view().ProcessFlyPastShot())
            break;
        if (frame == 0) {
            EXPECT_TRUE(flyPastShot.inContact);
            EXPECT_EQ(contactFrames, 99);
        }
        ++placed;
    }
    EXPECT_EQ(placed, 101) << "the first touch and 100 frames after it";
    EXPECT_TRUE(cinematicShotFailed[0]);
    // Called on the same frame, so no new set-up can clear the failure.
    EXPECT_FALSE(view().ProcessFlyPastShot()) << "a failed shot answers false until it is set up again";
}

TEST_F(CinematicShotsTest, AHiddenVehicleZoomsOutAndFreezesTheLookPointForThirtyFrames)
{
    ASSERT_TRUE(view().ProcessFlyPastShot());
    // A roof 3 above the car hides it from the camera.
    AddWall(CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0.0f, 1.0f, 13.0f));
    int32_t placed = 0;
    bool zoomedOut = false;
    for (int32_t frame = 0; frame < 200; ++frame) {
        NextFrame();
        if (!view().ProcessFlyPastShot())
            break;
        zoomedOut |= flyPastShot.zoomingOut;
        ++placed;
    }
    // 60 hidden frames use up the visibility, the 61st freezes the look point, 30 frozen frames follow.
    EXPECT_EQ(placed, 61 + 30);
    EXPECT_TRUE(flyPastShot.lookFrozen);
    EXPECT_TRUE(zoomedOut) << "the zoom-out starts once visibility drops below a quarter";
}

TEST_F(CinematicShotsTest, AFlyPastZoomingOutOnAnEmptyOrPastIntervalShowsTheWideView)
{
    struct Case {
        const char* what;
        int32_t startOffset;   // from now
        int32_t endOffset;
        float fov;
    };
    const Case cases[] = {
        {"empty interval", 0, 0, 70.0f},
        {"interval of an earlier shot", -9000, -5000, 70.0f},
        {"half way", -2000, 2000, 46.0f},
    };
    for (const Case& c : cases) {
        ResetShots();
        NextFrame(5);
        ASSERT_TRUE(view().ProcessFlyPastShot()) << c.what;
        // Moving on by just one frame keeps the set-up, so the zoom values written below survive
        // into the next call.
        NextFrame();
        const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
        flyPastShot.zoomingOut = true;
        flyPastShot.zoomOutFov = 22.0f;
        // Two zero offsets give the interval 0 to 0 instead of now to now, so it is both empty and
        // long past.
        flyPastShot.zoomOutStart = c.startOffset == 0 && c.endOffset == 0 ? 0 : now + c.startOffset;
        flyPastShot.zoomOutEnd = c.startOffset == 0 && c.endOffset == 0 ? 0 : now + c.endOffset;
        ASSERT_TRUE(view().ProcessFlyPastShot()) << c.what;
        // Half way through its 4000 ms the zoom from 22 to 70 gives 22 + 0.5 * 48 = 46. An empty
        // interval has no length to divide by and must still give 70.
        EXPECT_NEAR(view().fov, c.fov, 1e-3f) << c.what;
    }
}

TEST_F(CinematicShotsTest, TheStreetLampShotIgnoresLampsWithinFiveOfTheVehicle)
{
    AddLamp(CVec3(3.0f, 3.0f, 10.0f));   // 4.24 across: too near
    EXPECT_FALSE(view().ProcessStreetLampShot()) << "no other lamp";
    AddLamp(CVec3(3.0f, 20.0f, 10.0f));
    // Skipping a frame makes the shot search for lamps again after its failure.
    NextFrame(2);
    ASSERT_TRUE(view().ProcessStreetLampShot());
    // The farther lamp's top corner lowered by half its height.
    ExpectShotPoint(lampShotPoint, CVec3(4.0f, 21.0f, 10.0f), "lamp point");
    // The camera stands one unit from the lamp point, towards the car.
    ExpectShotPoint(view().source, lampShotPoint + CameraMath::Unit(car->GetPosition() - lampShotPoint), "camera");
}

TEST_F(CinematicShotsTest, TheRoadsideSlideRunsFromOneShortOfTheObjectBehindToTwoPastTheOneAhead)
{
    EXPECT_FALSE(view().ProcessRoadsideSlideShot()) << "nothing ahead";
    AddLamp(CVec3(3.0f, 100.0f, 10.0f));
    AddLamp(CVec3(3.0f, -50.0f, 10.0f));
    NextFrame(2);
    ASSERT_TRUE(view().ProcessRoadsideSlideShot());
    // The box is 2 high, so both points are 1 below the tops: S (4, 101, 10) ahead, E (4, -49, 10) behind.
    ExpectShotPoint(slideShotStart, CVec3(4.0f, 101.0f, 10.0f), "ahead point");
    ExpectShotPoint(slideShotEnd, CVec3(4.0f, -49.0f, 10.0f), "behind point");
    ExpectShotPoint(view().source, CVec3(4.0f, -48.0f, 10.0f), "start of the slide");
    NextFrame();
    // Jumps to exactly the end time, which still counts as part of the shot; the following frame,
    // 20 ms later, does not.
    CFrameClock::gameTimeMs = static_cast<uint32_t>(cinematicShotEnd);
    ASSERT_TRUE(view().ProcessRoadsideSlideShot());
    ExpectShotPoint(view().source, CVec3(4.0f, 99.0f, 10.0f), "end of the slide");
    NextFrame();
    EXPECT_FALSE(view().ProcessRoadsideSlideShot()) << "past its 5000 ms";
}

TEST_F(CinematicShotsTest, TheGroundPointShotStandsTowardsPlusXAndPlusY)
{
    EXPECT_FALSE(view().ProcessGroundPointShot()) << "no ground to stand on";
    AddWall(CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0.0f, 0.0f, 0.0f));
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        GameRandomSeed(seed);
        // Without the skipped frame the first point would be kept and the other seeds would test
        // nothing new.
        NextFrame(2);
        ASSERT_TRUE(view().ProcessGroundPointShot()) << "seed " << seed;
        EXPECT_GT(groundShotPoint.x, 0.0f) << "seed " << seed;
        EXPECT_GT(groundShotPoint.y, 0.0f) << "seed " << seed;
        // The ground lies at z = 0, so the point is 2 above it.
        EXPECT_NEAR(groundShotPoint.z, 2.0f, 1e-3f) << "seed " << seed;
        ExpectShotPoint(view().source, groundShotPoint, "camera on the point");
    }
}

// Each shot is refused at 79.9, runs for two frames at 100, ends when the car drops, then starts
// again and ends 1 ms past its duration. The single-frame steps matter: they show a running shot
// ending, not a new set-up being refused.
TEST_F(CinematicShotsTest, AircraftShotsFailBelowHeightEightyAndEndWithTheirDuration)
{
    struct Case {
        const char* what;
        ShotFunction function;
        int32_t duration;
    };
    const Case cases[] = {
        {"sweep", &CCameraView::ProcessAircraftSweepShot, 12000},
        {"orbit", &CCameraView::ProcessAircraftOrbitShot, 7000},
        {"nose", &CCameraView::ProcessAircraftNoseShot, 5000},
    };
    for (const Case& c : cases) {
        ResetShots();
        car->SetPosition(CVec3(0.0f, 0.0f, 79.9f));
        NextFrame(2);
        EXPECT_FALSE((view().*c.function)()) << c.what;
        car->SetPosition(CVec3(0.0f, 0.0f, 100.0f));
        NextFrame(2);
        ASSERT_TRUE((view().*c.function)()) << c.what;
        NextFrame();
        ASSERT_TRUE((view().*c.function)()) << c.what;
        car->SetPosition(CVec3(0.0f, 0.0f, 79.9f));
        NextFrame();
        EXPECT_FALSE((view().*c.function)()) << c.what << ": dropping below 80 ends it";
        car->SetPosition(CVec3(0.0f, 0.0f, 100.0f));
        NextFrame(2);
        ASSERT_TRUE((view().*c.function)()) << c.what;
        NextFrame();
        CFrameClock::gameTimeMs = static_cast<uint32_t>(cinematicShotStart + c.duration + 1);
        EXPECT_FALSE((view().*c.function)()) << c.what << ": past its duration";
    }
    // The nose shot stands the box's length ahead and 5 above.
    ResetShots();
    NextFrame(2);
    ASSERT_TRUE(view().ProcessAircraftNoseShot());
    // The car is at (0, 0, 100) facing +y with a box 2 long, which gives y = 2 and z = 105.
    ExpectShotPoint(cinematicBaseSource, CVec3(0.0f, 2.0f, 105.0f), "nose");
}

TEST_F(CinematicShotsTest, VisibilityCountersRestartPerSetUpOnlyForTheLampAndSlideShots)
{
    // The orbit shot hidden behind a wall for ten frames, then set up anew: its counter carries on.
    car->SetPosition(CVec3(0.0f, 0.0f, 100.0f));
    ASSERT_TRUE(view().ProcessAircraftOrbitShot());
    EXPECT_EQ(cinematicShotVisibility[7], 100);
    const CVec3 camera = cinematicBaseSource;
    // The wall stands upright half way between the car and the camera, wherever the set-up placed
    // it.
    AddWall(CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0.0f, 0.0f, 100.0f) + (camera - CVec3(0, 0, 100)) * 0.5f);
    for (int32_t i = 0; i < 10; ++i) {
        NextFrame();
        view().ProcessAircraftOrbitShot();
    }
    const int32_t lowered = cinematicShotVisibility[7];
    EXPECT_LT(lowered, 100);
    NextFrame(2);
    view().ProcessAircraftOrbitShot();
    // A restarted counter would read 100. The check is not for equality because the car may still
    // be hidden on the new frame, lowering it further.
    EXPECT_LE(cinematicShotVisibility[7], lowered) << "a new set-up keeps the orbit shot's counter";

    // The lamp shot's counter starts at 100 on every set-up.
    cinematicShotVisibility[1] = 12;
    car->SetPosition(CVec3(0.0f, 0.0f, 10.0f));
    AddLamp(CVec3(3.0f, 20.0f, 10.0f));
    NextFrame(2);
    ASSERT_TRUE(view().ProcessStreetLampShot());
    EXPECT_EQ(cinematicShotVisibility[1], 100);
}
