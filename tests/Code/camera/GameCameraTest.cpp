/*
 * Runs the static CGameCamera through one behaviour at a time and compares the result with numbers
 * that can be worked out by hand. The usual path is Hold, which writes a placement into view 0,
 * then Frame, which runs Update and moves the clock on, then checks on cameraMatrix, the scene
 * frame and the derived globals. Tests of fades, pull-in, near clip and hand-held shake call the
 * method concerned directly, so one call is one step. Camera, clock, water, screen and audio state
 * is global and outlives a test, so the fixture resets part of it and several tests put their own
 * changes back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/tasks/SwimTasks.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"
#include "testkit/WaterFileWriter.h"

namespace {

// The title theme as an entry of the sound list, or no such entry.
void ThemePlays(bool on)
{
    // Switching off also writes event id -1 and a null emitter, so entry 0 no longer matches the
    // theme on any of the three fields.
    CSoundInstance& entry = CSoundList::Get().entries[0];
    entry.active = on ? 1 : 0;
    entry.eventId = on ? 50 : -1;
    entry.emitter = on ? &CAudioSystem::frontEnd : nullptr;
}

// Takes the vector by value, so MakeUnit works on a copy and a temporary can be passed straight
// in.
CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

// The camera over a hand-built world (model 100 is a 40 x 40 square) with a real scene camera.
class CameraTest : public CameraWorldTest {
protected:
    // These values are set after the base fixture so that they hold whatever it did. The 4:3
    // screen of 160 x 120 is what the vertical frustum limits further down are worked from, and a
    // raw step of 1 stands for one 20 ms frame.
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        CFrameClock::timeStepRaw = 1.0f;
        CFrameClock::frameCounter = 1;
        renderWidth = 160;
        renderHeight = 120;
    }
    void TearDown() override
    {
        // The camera skips scene rows that moved too little since the last write. Rows this far
        // from any placement used here make the first frame of the next test exceed that
        // threshold, so it writes its own rows instead of keeping this test's.
        CGameCamera::pushedRows[0] = CGameCamera::pushedRows[1] = CGameCamera::pushedRows[2] =
            CGameCamera::pushedRows[3] = CVec3(-99999.0f, -99999.0f, -99999.0f);
        testkit::ClearWater();
        CCutscenePlayer::cutsceneRunning = 0;
        ThemePlays(false);
        // A sweep in a later test must not go on skipping an entity that belonged to this one.
        CCollisionTests::sweepIgnoredEntity = nullptr;
        CameraWorldTest::TearDown();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::timeStepRaw = 1.0f;
    }
    // Puts view 0 in mode 33 at a placement, so that Update draws exactly that.
    static void Hold(CVec3 source, CVec3 front)
    {
        CCameraView& v = CGameCamera::views[0];
        v.mode = 33;
        v.source = source;
        v.front = front;
        // Up is derived from front, so this has to follow the assignment of front; otherwise the
        // view would carry the up vector of its former direction.
        v.RebuildUp();
        v.fov = 70.0f;
    }
    // Update runs before the counter moves, so a test that sets frameCounter to 0 has its first
    // Update see 0. The 20 ms matches a time step of 1, which makes fifty frames one second.
    void Frame()
    {
        CGameCamera::Update();
        ++CFrameClock::frameCounter;
        CFrameClock::gameTimeMs += 20;
    }
    // A tolerance of 0 asks for equal components, which suits values that are copied or reset
    // rather than computed.
    static void ExpectVec(const CVec3& a, const CVec3& b, float tolerance, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
        EXPECT_NEAR(a.z, b.z, tolerance) << what;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Frame update

TEST_F(CameraTest, ModesOutsideTheTablePlaceTheViewAtTheOriginAndMode33KeepsItsPlacement)
{
    for (int16_t mode : {0, 5, 12, 37, 66}) {
        CGameCamera::views[0].mode = mode;
        // A source away from the origin shows that these modes ignore it: the expected position is
        // (0, 0, 0), not (5, 5, 5).
        CGameCamera::views[0].source = CVec3(5, 5, 5);
        Frame();
        ExpectVec(CGameCamera::cameraMatrix.position, CVec3(0, 0, 0), 1e-6f, "position");
        ExpectVec(CGameCamera::cameraMatrix.forward, CVec3(0, 1, 0), 1e-6f, "forward");
        ExpectVec(CGameCamera::cameraMatrix.up, CVec3(0, 0, 1), 1e-6f, "up");
    }
    Hold(CVec3(3, 4, 5), CVec3(1, 0, 0));
    Frame();
    Frame();
    ExpectVec(CGameCamera::cameraMatrix.position, CVec3(3, 4, 5), 1e-6f, "mode 33 position");
    ExpectVec(CGameCamera::cameraMatrix.forward, CVec3(1, 0, 0), 1e-6f, "mode 33 forward");
    // The scene camera draws the same placement: at is the forward row.
    const SgMatrix* m = SgFrameGetMatrix(frame);
    EXPECT_NEAR(m->pos.x, 3.0f, 1e-5f);
    EXPECT_NEAR(m->at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m->up.z, 1.0f, 1e-5f);
}

// The cut limit lies between 0.29 and 0.31 radians and applies in both directions, hence the
// negative case.
TEST_F(CameraTest, AHeadingChangeAboveThreeTenthsIsACutThatResetsTheFrameState)
{
    struct Case {
        float turn;
        bool cut;
    } cases[] = {{0.29f, false}, {0.31f, true}, {-0.31f, true}};
    for (const Case& c : cases) {
        // Mode 15 from a fixed point looks at the view's fixed target, which turns by c.turn between two frames.
        CGameCamera::Init();
        CCameraView& fixed = CGameCamera::views[0];
        fixed.mode = 15;
        fixed.fixedSource = CVec3(0, -8, 3);
        fixed.useFixedTarget = true;
        fixed.fixedTarget = CVec3(0, 2, 3);
        // Two frames with the target at rest let the previous matrix catch up with the current
        // one, so the turn below is the sole heading change the third frame sees.
        Frame();
        Frame();
        // 0.5 is a marker: a cut puts the pull-in back to 1, while an ordinary frame has to leave
        // 0.5 standing.
        CGameCamera::obstructionPullIn = 0.5f;
        // The target moves on a circle of radius 10 around the source at (0, -8, 3), so the
        // direction becomes (-sin turn, cos turn, 0) and the heading changes by exactly c.turn.
        // With a turn of 0 this gives (0, 2, 3), the starting target.
        fixed.fixedTarget = CVec3(-10.0f * std::sin(c.turn), -8.0f + 10.0f * std::cos(c.turn), 3);
        Frame();
        EXPECT_EQ(CGameCamera::cutThisFrame, c.cut) << c.turn;
        const CCameraView& v = CGameCamera::views[0];
        if (c.cut) {
            EXPECT_EQ(CGameCamera::obstructionPullIn, 1.0f);
            EXPECT_EQ(v.headingChange, 0.0f);
            ExpectVec(v.sourceChange, CVec3(0, 0, 0), 0.0f, "source change");
            // The speed average restarted here, and the previous matrix is this frame's.
            ExpectVec(CGameCamera::speedPrevPosition, CGameCamera::cameraMatrix.position, 0.0f, "speed");
            ExpectVec(CGameCamera::previousMatrix.forward, CGameCamera::cameraMatrix.forward, 1e-5f, "previous");
        } else {
            EXPECT_EQ(CGameCamera::obstructionPullIn, 0.5f);
            EXPECT_NEAR(std::fabs(v.headingChange), 0.29f, 1e-3f);
            EXPECT_FALSE(CGameCamera::previousMatrix.forward == CGameCamera::cameraMatrix.forward);
        }
        // The target stays put now, so the heading change is 0 and the cut flag must last for a
        // single frame.
        Frame();
        EXPECT_FALSE(CGameCamera::cutThisFrame);
    }
}

TEST_F(CameraTest, FieldOfViewWidensForWideScreensAndLodScalesFollowIt)
{
    // With the first argument false the angle is taken as given; with true it is widened for the
    // aspect ratio, from 70 to 81 degrees at 16:9.
    SetCameraFieldOfView(false, 70.0f);
    EXPECT_NEAR(currentFieldOfView, 70.0f, 1e-4f);
    screenAspectRatio = 1.7778f;
    SetCameraFieldOfView(true, 70.0f);
    EXPECT_NEAR(currentFieldOfView, 81.0f, 0.01f);
    screenAspectRatio = 4.0f / 3.0f;

    // The LOD distance scale follows the draw-distance multiplier: 1.25 from the start, 1.2 here.
    CGameCamera::drawDistanceMultiplier = 1.2f;
    // Both scales go as one over the angle: 0.875 x 70 and 1.75 x 35 are both 61.25, and halving
    // the angle likewise doubles 0.96 to 1.92. In the cutscene row the angle is 35, yet the
    // expected scales are those of 70 degrees and not the 1.75 and 1.92 of the row before, while
    // currentFieldOfView still has to become 35.
    struct Case {
        float fov;
        bool cutscene;
        float lodScale, lodDistance;
    } cases[] = {
        {70.0f, false, 0.875f, 0.96f},
        {35.0f, false, 1.75f, 1.92f},
        {35.0f, true, 0.875f, 0.96f},   // a running cutscene keeps the scales
    };
    for (const Case& c : cases) {
        CCutscenePlayer::cutsceneRunning = c.cutscene;
        Hold(CVec3(0, -8, 3), CVec3(0, 1, 0));
        // Hold writes 70 into fov, so the case's own angle has to be stored after it.
        CGameCamera::views[0].fov = c.fov;
        Frame();
        EXPECT_NEAR(currentFieldOfView, c.fov, 1e-4f);
        EXPECT_NEAR(CGameCamera::lodScale, c.lodScale, 1e-5f) << c.fov << c.cutscene;
        EXPECT_NEAR(CGameCamera::lodDistanceScale, c.lodDistance, 1e-5f) << c.fov << c.cutscene;
    }
    // The multiplier is static and the fixture does not reset it, so it goes back to its starting
    // value here.
    CGameCamera::drawDistanceMultiplier = 1.25f;
}

TEST_F(CameraTest, FarClipIsTruncatedToTwoDecimalsAndCopiedForTheSphereTest)
{
    SgCameraSetFarClip(camera, 123.4567f);
    Frame();
    // Rounding 123.4567 would give 123.46; 123.45 shows that the extra digits are cut off. The
    // scene camera and the copy used for culling must agree, or objects near the far plane would
    // be judged by a different distance than they are drawn with.
    EXPECT_FLOAT_EQ(SgCameraGetFarClip(camera), 123.45f);
    EXPECT_FLOAT_EQ(viewFarClip, 123.45f);
    EXPECT_FLOAT_EQ(viewNearClip, 0.3f);
}

TEST_F(CameraTest, UnderwaterFactorRampsOverTheProbeHeight)
{
    // The probe is 0.4 ahead of a camera at z 10 looking along +x.
    Hold(CVec3(0, 0, 10), CVec3(1, 0, 0));
    // The factors fit (level - 10 + 0.6) / 1.2, held between 0 and 1. Level 9.5 gives 0.1 / 1.2 =
    // 0.0833, level 10 gives 0.6 / 1.2 = 0.5, 9.3 falls below 0 and 10.7 would be 1.083.
    struct Case {
        float level;
        float factor;
    } cases[] = {{9.3f, 0.0f}, {9.5f, 0.0833333f}, {10.0f, 0.5f}, {10.7f, 1.0f}};
    for (const Case& c : cases) {
        testkit::SetFlatWater(c.level);
        Frame();
        EXPECT_NEAR(cameraUnderwaterFactor, c.factor, 1e-4f) << c.level;
    }
    // The depth comes from the last case: water at 10.7 over a camera at 10.
    EXPECT_NEAR(cameraDepthBelowWater, 0.7f, 1e-4f);
    testkit::ClearWater();
    Frame();
    EXPECT_EQ(cameraUnderwaterFactor, 0.0f);
    EXPECT_NEAR(cameraDepthBelowWater, 0.7f, 1e-4f);   // kept
}

// A new sample is taken when the frame counter is a multiple of twelve, and the frames after it
// blend from the former sample with a weight that grows by a sixth per frame. The weight is not
// held at 1, so from the seventh frame on the result overshoots the sample.
TEST_F(CameraTest, HeadroomIsSampledEveryTwelveFramesAndBlendedBySixths)
{
    // A ceiling 8 above the point 5 ahead of the camera.
    AddSquare(CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(5, 0, 18));
    Hold(CVec3(0, 0, 10), CVec3(1, 0, 0));
    // Starting at 0 makes the first Update a sampling frame; the fixture's value of 1 would leave
    // the sample eleven frames away.
    CFrameClock::frameCounter = 0;
    for (int32_t n = 0; n < 12; ++n) {
        Frame();
        const float t = static_cast<float>(n + 1) / 6.0f;
        EXPECT_NEAR(CGameCamera::headroom, t * 8.0f, 1e-3f) << n;   // the previous sample was 0
    }
    EXPECT_NEAR(CGameCamera::headroom, 16.0f, 1e-3f);   // weight 2 on the twelfth frame
    // Nothing above: the next sample is 20.
    Hold(CVec3(500, 500, 10), CVec3(1, 0, 0));
    Frame();
    // The counter is 12 here, so a sample of 20 replaces 8 as the newest one and the weight is
    // back at one sixth: 3.333 + 6.667 = 10.
    EXPECT_NEAR(CGameCamera::headroom, 20.0f / 6.0f + 8.0f * 5.0f / 6.0f, 1e-3f);
}

TEST_F(CameraTest, SceneRowsMovedByLessThanTheThresholdAreWrittenAgainUnchanged)
{
    Hold(CVec3(1, 2, 3), CVec3(0, 1, 0));
    Frame();
    // The comparison with 1.0 below is exact, so it proves that the old row was kept and not just
    // that the new one is close. The later move of 0.001, about 1e-6 squared, is above the
    // threshold and does reach the scene.
    Hold(CVec3(1.000001f, 2, 3), CVec3(0, 1, 0));   // squared move 1e-12
    Frame();
    EXPECT_EQ(SgFrameGetMatrix(frame)->pos.x, 1.0f);
    Hold(CVec3(1.001f, 2, 3), CVec3(0, 1, 0));
    Frame();
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(frame)->pos.x, 1.001f);
}

TEST_F(CameraTest, AverageSpeedIsTheDistancePerFrameOverWindowsOfFour)
{
    // The camera advances 0.5 a frame. The first window of four holds distances 0, 0.5, 0.5 and
    // 0.5, which average 0.375; the second holds four full steps and averages 0.5.
    for (int32_t i = 0; i < 9; ++i) {
        Hold(CVec3(static_cast<float>(i) * 0.5f, 0, 0), CVec3(0, 1, 0));
        Frame();
        if (i == 3) {
            EXPECT_NEAR(CGameCamera::averageSpeed, 1.5f / 4.0f, 1e-5f);   // the first frame counts 0
        }
        if (i == 7) {
            EXPECT_NEAR(CGameCamera::averageSpeed, 0.5f, 1e-5f);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Frustum and mirror

namespace {

// Sets the camera matrix, angle and clip distances by hand and derives the culling planes from
// them without running Update. UpdateFrustum has to come last because it reads these values. The
// forward vector must not be parallel to z, since the cross product for right would then be zero.
void LookFromOrigin(CVec3 forward)
{
    CGameCamera::cameraMatrix.forward = forward;
    CGameCamera::cameraMatrix.up = CVec3(0, 0, 1);
    CGameCamera::cameraMatrix.right = CVec3::Cross(CGameCamera::cameraMatrix.up, forward);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    currentFieldOfView = 90.0f;
    viewNearClip = 1.0f;
    viewFarClip = 100.0f;
    CGameCamera::UpdateFrustum(false, true);
}

} // namespace

TEST_F(CameraTest, SphereInViewTestsEachPlaneAndTheClipDistances)
{
    LookFromOrigin(CVec3(0, 1, 0));
    // Half angle 45 degrees; up and down scaled by 120 / 160. The camera's right is -x.
    struct Case {
        const char* what;
        CVec3 centre;
        float radius;
        bool in;
    } cases[] = {
        {"ahead", {0, 10, 0}, 0.0f, true},
        {"exactly at the near clip", {0, 1, 0}, 0.0f, true},
        {"just before the near clip", {0, 0.99f, 0}, 0.0f, false},
        {"reaching past the near clip", {0, 0.5f, 0}, 0.5f, true},
        {"exactly at the far clip", {0, 100, 0}, 0.0f, true},
        {"beyond the far clip", {0, 100.5f, 0}, 0.0f, false},
        {"beyond one side", {-11, 10, 0}, 0.0f, false},
        {"beyond the other side", {11, 10, 0}, 0.0f, false},
        {"touching a side", {-11, 10, 0}, 1.0f, true},
        {"above", {0, 10, 11}, 0.0f, false},
        {"below", {0, 10, -11}, 0.0f, false},
        {"behind", {0, -10, 0}, 0.0f, false},
    };
    // At depth 10 the sides lie at x = 10 and -10, and the top and bottom at 10 x 0.75 = 7.5. A
    // centre at x = -11 is (11 - 10) / 1.414 = 0.71 outside the side plane, so radius 0 misses and
    // radius 1 reaches in. Both clip distances count as inside.
    for (const Case& c : cases)
        EXPECT_EQ(CGameCamera::SphereInView(c.centre, c.radius), c.in) << c.what;

    // A sphere-test radius tests the distance only.
    CGameCamera::SetSphereTestRadius(5.0f);
    // With a test radius of 5 the direction no longer matters, so points behind the camera pass.
    // The sphere's own radius is added to the limit: 5.5 is within 5 + 3, but 6 is not within 5 +
    // 0.
    EXPECT_TRUE(CGameCamera::SphereInView(CVec3(0, -4, 0), 0.0f));
    EXPECT_TRUE(CGameCamera::SphereInView(CVec3(0, -5.5f, 0), 3.0f));
    EXPECT_FALSE(CGameCamera::SphereInView(CVec3(0, 6, 0), 0.0f));
    CGameCamera::SetSphereTestRadius(0.0f);
    // A radius of 0 switches the plane tests back on, and (0, 6, 0) is straight ahead.
    EXPECT_TRUE(CGameCamera::SphereInView(CVec3(0, 6, 0), 0.0f));

    // Behind the camera but seen in a mirror plane at y = 5.
    CGameCamera::SetMirrorPlane(true, nullptr, 0.0f, 1.0f, 0.0f, 5.0f);
    // Mirrored at y = 5 the camera stands at (0, 10, 0) looking along -y, so this point is 20
    // ahead of it. At that depth the upper limit is 20 x 0.75 = 15, which is why the same point
    // raised to z = 30 is out of view.
    EXPECT_TRUE(CGameCamera::SphereInView(CVec3(0, -10, 0), 0.0f));
    EXPECT_FALSE(CGameCamera::SphereInView(CVec3(0, -10, 30), 0.0f));
    CGameCamera::SetMirrorPlane(false, nullptr, 0, 0, 0, 0);
    EXPECT_FALSE(CGameCamera::SphereInView(CVec3(0, -10, 0), 0.0f));
}

TEST_F(CameraTest, AVerticalCameraKeepsADefinedHeading)
{
    LookFromOrigin(CVec3(1, 0, 0));
    EXPECT_NEAR(CGameCamera::viewHeading, kPi / 2.0f, 1e-6f);
    CGameCamera::cameraMatrix.forward = CVec3(0, 0, -1);
    CGameCamera::UpdateFrustum(false, true);
    // A camera looking straight down has no horizontal direction to normalise. The small x written
    // into forward gives it one, which is why horizontalFront comes out as exactly (1, 0) and the
    // inverse matrix stays finite.
    EXPECT_EQ(CGameCamera::cameraMatrix.forward.x, 0.0001f);
    EXPECT_NEAR(CGameCamera::viewHeading, kPi / 2.0f, 1e-6f);   // left as it was
    EXPECT_EQ(CGameCamera::horizontalFront[0], 1.0f);
    EXPECT_EQ(CGameCamera::horizontalFront[1], 0.0f);
    EXPECT_TRUE(std::isfinite(CGameCamera::inverseMatrix.position.x));
}

namespace {

// The handler is a free function with no object to write to, so the recorded orders go into a
// global, which the RecordingQueue constructor empties.
std::vector<uint32_t> g_windingOrders;
void RecordWindingOrder(RqReader& cursor) { g_windingOrders.push_back(cursor.U32()); }

// An unthreaded queue whose winding-order command is recorded when it runs.
struct RecordingQueue {
    // The queue keeps raw pointers into this storage. Members are destroyed after the destructor
    // body has run, so the ring is still there while the queue is being deleted.
    std::vector<uint8_t> ring = std::vector<uint8_t>(1 << 16);
    RenderQueue* queue = new RenderQueue;
    // Member initialisers run before the constructor body, so this still picks up the former queue
    // before the body replaces it.
    RenderQueue* saved = gRenderQueue;
    RecordingQueue()
    {
        queue->threaded = 0;
        queue->useMutex = 0;
        queue->bufferBegin = ring.data();
        queue->bufferEnd = ring.data() + ring.size();
        // Write, commit and read pointers start at the same place, which makes the queue empty.
        queue->writePtr = queue->bufferBegin;
        queue->commitPtr.store(queue->bufferBegin);
        queue->readPtr.store(queue->bufferBegin);
        queue->handlers[rqSetWindingOrder] = RecordWindingOrder;
        gRenderQueue = queue;
        g_windingOrders.clear();
    }
    ~RecordingQueue()
    {
        // The global goes back to the former queue first, so that it does not point at a deleted
        // one.
        gRenderQueue = saved;
        delete queue;
    }
};

} // namespace

TEST_F(CameraTest, MirrorPairAppendsTheWindingOrderAndRestoresEveryMatrix)
{
    Hold(CVec3(1, 2, 3), Unit(CVec3(1, 1, 0)));
    Frame();
    Frame();
    // Created after the two frames, so the recording holds what the mirror calls append and
    // nothing from Update.
    RecordingQueue rq;
    // This copy hides the fixture's scene camera of the same name for the rest of the test; the
    // scene side is reached through frame instead.
    const CPlacementMatrix camera = CGameCamera::cameraMatrix;
    const CPlacementMatrix previous = CGameCamera::previousMatrix;
    const SgMatrix scene = *SgFrameGetMatrix(frame);

    CGameCamera::SetMirrorPlane(true, nullptr, 0.0f, 0.0f, 1.0f, 0.0f);
    CGameCamera::ApplyMirror();
    EXPECT_NEAR(CGameCamera::cameraMatrix.position.z, -3.0f, 1e-5f);
    EXPECT_NEAR(SgFrameGetMatrix(frame)->pos.z, -3.0f, 1e-5f);
    CGameCamera::RemoveMirror();

    // ApplyMirror appends 1 and RemoveMirror appends 0, because a reflection reverses the winding
    // of every triangle and the normal order has to return afterwards.
    EXPECT_EQ(g_windingOrders, (std::vector<uint32_t>{1, 0}));
    // Comparing bytes demands the very same bits. Reflecting the matrices a second time could
    // differ by rounding, so the saved ones have to be put back.
    EXPECT_EQ(std::memcmp(&CGameCamera::cameraMatrix, &camera, 64), 0);
    EXPECT_EQ(std::memcmp(&CGameCamera::previousMatrix, &previous, 64), 0);
    EXPECT_EQ(std::memcmp(SgFrameGetMatrix(frame), &scene, sizeof scene), 0);
    CGameCamera::SetMirrorPlane(false, nullptr, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Obstruction and near clip

TEST_F(CameraTest, AWallPullsTheCameraInAtOnceAndItMovesOutSlowlyOnlyWhileMoving)
{
    CGameCamera::SelectCollisionIndex(5);
    // A wall across the line from the target (origin) to the wanted source at x = 10; the sphere (radius
    // 0.65 x 0.2939 x 10, shrinking with the fraction) touches it at 40 percent.
    const float radius = 0.65f * 0.2939f * 10.0f;
    // The sphere's radius is proportional to the fraction of the way from the target. At 0.4 its
    // centre is at x = 4 and its radius is 0.4 x 1.910 = 0.764, so its front reaches 4.764, which
    // is 0.4 x (10 + 1.910), the position of the wall.
    AddSquare(CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(0.4f * (10.0f + radius), 0, 0));
    CVec3 source(10, 0, 0);
    EXPECT_TRUE(CGameCamera::PullInObstructed(source, CVec3(0, 0, 0)));
    EXPECT_NEAR(CGameCamera::obstructionPullIn, 0.4f, 0.002f);
    EXPECT_NEAR(source.x, 10.0f * CGameCamera::obstructionPullIn, 1e-5f);
    EXPECT_FLOAT_EQ(CGameCamera::cameraCollisionRadius, radius);

    // The wall goes: still, the camera stays; moving, it goes out by at most 0.05 per call.
    CWorldGrid::RemoveEntity(added.back());
    const float pulled = CGameCamera::obstructionPullIn;
    // The method tells a still camera from a moving one by comparing the wanted source with the
    // last one. Storing the same point here makes the next call count as still.
    CGameCamera::lastPullSource = CVec3(10, 0, 0);
    source = CVec3(10, 0, 0);
    EXPECT_FALSE(CGameCamera::PullInObstructed(source, CVec3(0, 0, 0)));
    EXPECT_EQ(CGameCamera::obstructionPullIn, pulled);
    float last = pulled;
    // Each of the twenty calls has to move the camera out, yet the total may not pass 1. Starting
    // near 0.4 leaves 0.6 to cover, 0.03 a call on average, so steps of the full 0.05 throughout
    // would overrun and they have to shrink.
    for (int32_t i = 1; i <= 20; ++i) {
        // PullInObstructed writes the pulled-in point back into source, so the wanted source is
        // set afresh before each call. The 0.02 in y is the movement that lets the camera go out.
        source = CVec3(10, 0.02f * static_cast<float>(i), 0);
        CGameCamera::PullInObstructed(source, CVec3(0, 0, 0));
        EXPECT_LE(CGameCamera::obstructionPullIn - last, 0.05f + 1e-6f);
        EXPECT_GT(CGameCamera::obstructionPullIn, last);
        last = CGameCamera::obstructionPullIn;
    }
    EXPECT_LE(CGameCamera::obstructionPullIn, 1.0f);
    // The wall goes back into the grid so that the grid agrees with the list in added again before
    // the fixture tears down.
    CWorldGrid::AddEntity(added.back());
}

TEST_F(CameraTest, SweepRadiusStaysWithinTheFloorAndTheRecordsMaximum)
{
    struct Case {
        int32_t index;
        float distance;
        float radius;
    } cases[] = {
        {0, 100.0f, 3.0f}, {0, 5.0f, 5.0f * 0.2939f}, {0, 1.0f, 0.65f}, {5, 100.0f, 3.0f},
        {10, 100.0f, 0.65f}, {22, 100.0f, 0.65f},
    };
    for (const Case& c : cases) {
        CGameCamera::SelectCollisionIndex(c.index);
        CVec3 source(c.distance, 0, 50);
        CGameCamera::PullInObstructed(source, CVec3(0, 0, 50));
        EXPECT_NEAR(CGameCamera::cameraCollisionRadius, c.radius, 1e-5f) << c.index << " " << c.distance;
    }

    CVec3 point;
    // The -1 shows that the sweep writes the fraction even when start and end coincide: nothing is
    // hit, and 1 means the whole way is free.
    float f = -1.0f;
    EXPECT_FALSE(CGameCamera::SweepSphere(CVec3(1, 2, 3), CVec3(1, 2, 3), point, f, 0.65f, 0.1f));
    EXPECT_EQ(f, 1.0f);
}

TEST_F(CameraTest, SelectingARecordResetsThePullInOnlyWhenItChanges)
{
    CGameCamera::SelectCollisionRecord(1, 1);   // index 13
    EXPECT_EQ(CGameCamera::cameraCollisionIndex, 13);
    // 0.3 is a marker for a pull-in in progress. Choosing the same record again must keep it, or
    // the camera would jump out to full distance whenever the selection is repeated.
    CGameCamera::obstructionPullIn = 0.3f;
    CGameCamera::SelectCollisionRecord(1, 1);
    EXPECT_EQ(CGameCamera::obstructionPullIn, 0.3f);
    CGameCamera::SelectCollisionRecord(7, 1);   // no record for kind 7
    EXPECT_EQ(CGameCamera::cameraCollisionIndex, 13);
    CGameCamera::SelectCollisionRecord(0, 2);
    EXPECT_EQ(CGameCamera::cameraCollisionIndex, 11);
    EXPECT_EQ(CGameCamera::obstructionPullIn, 1.0f);
}

TEST_F(CameraTest, ATwoWheelerPulledInBelowHalfGetsTheCloseNearClip)
{
    AddSquare(CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(3, 0, 0));
    CVehicleEntity* bike = Place<CVehicleEntity>(-50, -50, 0);
    bike->physicsClass = 9;
    bike->vehicleKind = 2;
    // The bike is not an argument of PullInObstructed; it is known to the call as the entity the
    // sweep ignores. It stands far from the line, so the wall is the only thing in the test that
    // blocks the camera.
    CCollisionTests::sweepIgnoredEntity = bike;
    CGameCamera::SelectCollisionIndex(16);
    SgCameraSetNearClip(camera, 0.3f);
    CVec3 source(10, 0, 0);
    EXPECT_TRUE(CGameCamera::PullInObstructed(source, CVec3(0, 0, 0)));
    // The wall stands at 3 of the 10 units, so the sphere's centre stops before fraction 0.3, well
    // below the half that the close near clip needs.
    EXPECT_LT(CGameCamera::obstructionPullIn, 0.5f);
    EXPECT_FLOAT_EQ(SgCameraGetNearClip(camera), 0.05f);
    // Cleared before the delete, so that the collision code does not keep a pointer to a freed
    // vehicle.
    CCollisionTests::sweepIgnoredEntity = nullptr;
    delete bike;
}

TEST_F(CameraTest, PedsInFrontOfTheLensAreHiddenUntilTheNextUpdate)
{
    // A ped whose one sphere stands 0.1 in front of a camera at (0, 0, 1.6) looking along +x.
    shape.AllocateData(1, 0, 0, 0, 0, false);
    shape.data->spheres[0].Set(CVec3(-0.4f, 0, 1.6f), 0.3f, 0, 0, 0);
    shape.box.Set(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    shape.sphere.Set(CVec3(0, 0, 1), 1.0f);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    CPedEntity* ped = Place<CPedEntity>(0.5f, 0, 0);
    ped->SetModelIndexOnly(kModel);
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
    CWorldGrid::AddEntity(ped);
    added.push_back(ped);
    Hold(CVec3(0, 0, 1.6f), CVec3(1, 0, 0));
    Frame();

    const CVec3 target(3, 0, 1.6f);
    CVec3 source(0, 0, 1.6f);
    // Run first because it sets the collision radius that the near-clip step works with; the next
    // test assigns that radius by hand instead.
    CGameCamera::PullInObstructed(source, target);
    EXPECT_TRUE(CGameCamera::AdjustNearClip(nullptr, nullptr, CVec3(0, 0, 1.6f), target));
    EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_VISIBLE));
    Frame();
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_VISIBLE));
}

TEST_F(CameraTest, NearClipFollowsTheVehicleAndPedRules)
{
    // The ped's one sphere: centre 0.1 ahead of the lens at (0, 0, 1.6), radius 0.3.
    shape.AllocateData(1, 0, 0, 0, 0, false);
    shape.data->spheres[0].Set(CVec3(-0.4f, 0, 1.6f), 0.3f, 0, 0, 0);
    shape.box.Set(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    shape.sphere.Set(CVec3(0, 0, 1), 1.0f);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    CPedEntity* ped = Place<CPedEntity>(0.5f, 0, 0);
    ped->SetModelIndexOnly(kModel);
    CVehicleEntity* aircraft = Place<CVehicleEntity>(0, 0, -100);
    Hold(CVec3(0, 0, 1.6f), CVec3(1, 0, 0));
    Frame();
    CGameCamera::cameraCollisionRadius = 0.65f;

    // Helicopter and plane differ only in kind, so the pair shows that the 0.1 belongs to kind 3.
    // In the last row the ped's sphere spans -0.2 to 0.4 along the view, so it already covers the
    // lens and leaves no gap, and the near clip drops to 0.02.
    struct Case {
        const char* what;
        int32_t kind;        // aircraft kind, -1 no vehicle
        bool inVehicle;      // the ped's in-vehicle flag, -1 kind: the ped is passed
        float pullIn;
        float distance;
        float nearClip;
    } cases[] = {
        {"far target raises to the pull-in", -1, false, 0.8f, 12.0f, 0.8f},
        {"near target leaves it", -1, false, 0.8f, 5.0f, 0.3f},
        {"pulled-in helicopter", 3, false, 0.2f, 5.0f, 0.1f},
        {"pulled-in plane", 4, false, 0.2f, 5.0f, 0.3f},
        {"ped inside a vehicle: the sphere reaches the lens", -1, true, 1.0f, 5.0f, 0.02f},
    };
    for (const Case& c : cases) {
        // Some rules leave the near clip untouched, so each case starts from 0.3 again; otherwise
        // a value from the row before could pass for a result.
        SgCameraSetNearClip(camera, 0.3f);
        CGameCamera::obstructionPullIn = c.pullIn;
        // The kind is stored in a byte, so the table's -1 must not be written to it. The aircraft
        // is not passed in those rows anyway.
        aircraft->vehicleKind = static_cast<uint8_t>(c.kind < 0 ? 0 : c.kind);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.inVehicle);
        CGameCamera::AdjustNearClip(c.kind >= 0 ? aircraft : nullptr, c.inVehicle ? ped : nullptr,
                                    CVec3(0, 0, 1.6f), CVec3(c.distance, 0, 1.6f));
        EXPECT_NEAR(SgCameraGetNearClip(camera), c.nearClip, 1e-6f) << c.what;
    }
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);

    // A player flying the jetpack high above the ground: raised to min(distance x 0.3, pull-in x 2).
    ASSERT_NE(ped->mind, nullptr);
    ped->pedType = 0;
    // The stub stands in for a real jetpack task. The assertion below makes sure the ped's mind
    // finds it, since the rule could not apply without it.
    ped->mind->taskManager.AssignPrimary(new StubTask(1303), 3, 0);
    ASSERT_NE(ped->mind->JetpackTask(), nullptr);
    SgCameraSetNearClip(camera, 0.3f);
    CGameCamera::obstructionPullIn = 1.0f;
    CGameCamera::AdjustNearClip(nullptr, ped, CVec3(0, 0, 40), CVec3(5, 0, 40));
    // The distance is 5, so the two limits are 5 x 0.3 = 1.5 and 1 x 2 = 2, and the smaller one
    // wins.
    EXPECT_NEAR(SgCameraGetNearClip(camera), 1.5f, 1e-6f);
    ped->mind->taskManager.Clear();

    // A swimmer away from any water surface: 0.1 only under water at on-foot zoom 1.
    auto* swim = new CTaskSimpleSwim(nullptr, nullptr);
    ped->mind->taskManager.AssignPrimary(swim, 3, 0);
    ASSERT_EQ(ped->mind->SwimTask(), swim);
    // The zoom level is static and the fixture does not restore it, so it is saved here and put
    // back after the loop.
    const int32_t zoom = CGameCamera::pedZoomLevel;
    struct SwimCase {
        uint16_t state;
        int32_t zoom;
        float nearClip;
    } swims[] = {{CTaskSimpleSwim::SWIM_UNDER_WATER, 1, 0.1f},
                 {CTaskSimpleSwim::SWIM_UNDER_WATER, 2, 0.3f},
                 {CTaskSimpleSwim::SWIM_CRAWL, 1, 0.3f}};
    // The task stays assigned and only its state changes between cases. Each of the two 0.3 rows
    // breaks one condition, which shows that both are needed.
    for (const SwimCase& c : swims) {
        swim->state = c.state;
        CGameCamera::pedZoomLevel = c.zoom;
        SgCameraSetNearClip(camera, 0.3f);
        CGameCamera::AdjustNearClip(nullptr, ped, CVec3(0, 0, 1.6f), CVec3(5, 0, 1.6f));
        EXPECT_NEAR(SgCameraGetNearClip(camera), c.nearClip, 1e-6f) << c.state << " " << c.zoom;
    }
    CGameCamera::pedZoomLevel = zoom;
    ped->mind->taskManager.Clear();
    delete ped;
    delete aircraft;
}

// ---------------------------------------------------------------------------------------------------------------
// Fades, shakes and screen effects

TEST_F(CameraTest, FadesStepTowardsTheirEndAndReportTheirState)
{
    // Direction 0 fades out to 255 and direction 1 fades in to 0. State 2 means fully faded out, 0
    // fully clear and 1 somewhere between.
    CGameCamera::StartFade(0, 0.0f);
    CGameCamera::ProcessFade();
    EXPECT_EQ(CGameCamera::GetFadeState(), 2);
    EXPECT_EQ(CGameCamera::fadeAlpha, 255);
    EXPECT_TRUE(CGameCamera::IsFadeActive());   // one more frame at 255
    CGameCamera::ProcessFade();
    EXPECT_FALSE(CGameCamera::IsFadeActive());

    CGameCamera::StartFade(1, 0.0f);
    CGameCamera::ProcessFade();
    EXPECT_EQ(CGameCamera::GetFadeState(), 0);
    EXPECT_FALSE(CGameCamera::IsFadeActive());

    // One second at 50 steps a second.
    CGameCamera::StartFade(0, 1.0f);
    // Fifty steps cover 255, so each adds 5.1, and 25 of them give 127.5. The instant fade in
    // above left the value at 0, which is where this one starts.
    for (int32_t i = 0; i < 25; ++i)
        CGameCamera::ProcessFade();
    EXPECT_NEAR(CGameCamera::fadeValue, 127.5f, 0.01f);
    // The state is read from the value itself and not from the alpha: 254.9 still counts as under
    // way, and exactly 255 is needed for the end.
    CGameCamera::fadeValue = 254.9f;
    EXPECT_EQ(CGameCamera::GetFadeState(), 1);
    CGameCamera::fadeValue = 255.0f;
    EXPECT_EQ(CGameCamera::GetFadeState(), 2);

    // A negative time counts as an instant fade.
    CGameCamera::StartFade(1, -3.0f);
    EXPECT_EQ(CGameCamera::fadeDuration, 0.0f);
    CGameCamera::ProcessFade();
    EXPECT_EQ(CGameCamera::fadeValue, 0.0f);
    EXPECT_EQ(CGameCamera::fadeAlpha, 0);
}

TEST_F(CameraTest, MusicFollowsTheFadeAfterItsDelayUnlessFrontEndEvent50IsPending)
{
    // In each row delay + duration + 0.1 equals the length of the fade: 1.4 + 0.5 + 0.1 = 2. The
    // music therefore falls silent a tenth of a second before the screen is fully dark.
    struct Case {
        float seconds;
        float delay, duration;
    } cases[] = {{2.0f, 1.4f, 0.5f}, {0.5f, 0.2f, 0.2f}, {0.2f, 0.0f, 0.1f}};
    for (const Case& c : cases) {
        CGameCamera::StartFade(0, c.seconds);
        EXPECT_NEAR(CGameCamera::musicFadeDelay, c.delay, 1e-5f) << c.seconds;
        EXPECT_NEAR(CGameCamera::musicFadeDuration, c.duration, 1e-5f) << c.seconds;
    }
    CGameCamera::StartFade(1, 1.0f);
    EXPECT_NEAR(CGameCamera::musicFadeDuration, 0.3f, 1e-6f);
    EXPECT_EQ(CGameCamera::musicFadeDelay, 0.0f);

    // Fade in from silence over 0.3 s: 0.02 s a step.
    CGameCamera::musicVolume = 0.0f;
    CGameCamera::ProcessMusicFade();
    EXPECT_NEAR(CGameCamera::musicVolume, 0.02f / 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(CAudioDevice::musicFade, CGameCamera::musicVolume);
    EXPECT_FLOAT_EQ(CAudioDevice::effectsFade, CGameCamera::musicVolume);
    ThemePlays(true);
    CGameCamera::ProcessMusicFade();
    // The camera's own volume goes on counting while the theme plays; only the copy to the audio
    // device is held back. The two therefore differ by one step here.
    EXPECT_NEAR(CGameCamera::musicVolume, 0.04f / 0.3f, 1e-5f);
    EXPECT_NEAR(CAudioDevice::musicFade, 0.02f / 0.3f, 1e-5f);   // left alone while the title theme plays

    // A fade out keeps the music for its delay, then lowers it.
    ThemePlays(false);
    CGameCamera::musicVolume = 1.0f;
    CGameCamera::StartFade(0, 2.0f);
    int32_t waited = 0;
    // The bound of 100 ends the loop if the delay never runs out. The check after it allows one
    // call either way because 1.4 is reached by repeated subtraction in floating point.
    while (CGameCamera::musicFadeDelay > 0.0f && waited < 100) {
        CGameCamera::ProcessMusicFade();
        ++waited;
    }
    EXPECT_NEAR(waited, 70, 1);   // 1.4 s
    EXPECT_EQ(CGameCamera::musicVolume, 1.0f);
    CGameCamera::ProcessMusicFade();
    EXPECT_NEAR(CGameCamera::musicVolume, 1.0f - 0.02f / 0.5f, 1e-4f);

    // The script's keep-music flag leaves a fade out's music alone.
    CGameCamera::musicFading = false;
    // musicFading is cleared by hand first, since the fade above left it running; this way the
    // check shows that StartFade did not set it.
    CGameCamera::keepMusicOnFadeOut = true;
    CGameCamera::StartFade(0, 1.0f);
    EXPECT_FALSE(CGameCamera::musicFading);
    CGameCamera::keepMusicOnFadeOut = false;
}

TEST_F(CameraTest, TintTwoTwoTwoFadesToBlack)
{
    // The tint (2, 2, 2) acts as a signal and sets the special flag. The next tint has to clear it
    // again, even one as close as (3, 3, 3).
    CGameCamera::SetFadeTint(2, 2, 2);
    EXPECT_TRUE(CGameCamera::fadeTintSpecial);
    CGameCamera::SetFadeTint(3, 3, 3);
    EXPECT_FALSE(CGameCamera::fadeTintSpecial);
    EXPECT_EQ(CGameCamera::fadeTint.r, 3);
}

TEST_F(CameraTest, AStrongerShakeReplacesADecayedOneAndDistanceWeakensIt)
{
    // After 500 ms the first shake has weakened to between 0.4 and 0.6, so 0.6 replaces it and 0.4
    // does not. The stored strength is the one the shake began with, which is why the refused case
    // still reads 1 and not a decayed value.
    struct Case {
        float second;
        float strength;
    } cases[] = {{0.6f, 0.6f}, {0.4f, 1.0f}};
    for (const Case& c : cases) {
        CGameCamera::shakeStrength = 0.0f;
        CFrameClock::gameTimeMs = 20000;
        CGameCamera::Shake(1.0f);
        CFrameClock::gameTimeMs = 20500;
        CGameCamera::Shake(c.second);
        EXPECT_FLOAT_EQ(CGameCamera::shakeStrength, c.strength) << c.second;
    }

    CGameCamera::shakeStrength = 0.0f;
    CGameCamera::views[0].source = CVec3(0, 0, 0);
    CGameCamera::ShakeFromPoint(1.0f, 50.0f, 0.0f, 0.0f);
    EXPECT_NEAR(CGameCamera::shakeStrength, 0.175f, 1e-6f);
    CGameCamera::shakeStrength = 0.0f;
    // A start time of 0 shows that a shake from 100 units or more is dropped altogether, and does
    // not start one with strength 0.
    CGameCamera::shakeStartTime = 0;
    for (float d : {100.0f, 150.0f}) {
        CGameCamera::ShakeFromPoint(2.0f, d, 0.0f, 0.0f);
        EXPECT_EQ(CGameCamera::shakeStrength, 0.0f) << d;
        EXPECT_EQ(CGameCamera::shakeStartTime, 0u);
    }
}

TEST_F(CameraTest, LetterboxBarsFillTheScreenOutsideSixteenByNine)
{
    renderWidth = 160;
    renderHeight = 120;
    // A 16:9 picture 160 wide is 90 high, so the remaining 30 rows split into two bars of 15. At
    // height 80 the same sum would give -5, which has to be held at 0.
    EXPECT_FLOAT_EQ(CGameCamera::GetLetterboxHeight(), 15.0f);
    renderHeight = 90;
    EXPECT_FLOAT_EQ(CGameCamera::GetLetterboxHeight(), 0.0f);
    renderHeight = 80;
    EXPECT_FLOAT_EQ(CGameCamera::GetLetterboxHeight(), 0.0f);
    renderHeight = 120;
    CGameCamera::filterKind = 0;
    CGameCamera::DrawLetterbox();
    EXPECT_EQ(CGameCamera::blurAlpha, 80);
}

// ---------------------------------------------------------------------------------------------------------------
// Scripted moves and hand-held shake

TEST_F(CameraTest, AnEasedMoveFollowsHalfACosineAndHoldsOnlyWhenAsked)
{
    Hold(CVec3(0, 0, 0), CVec3(0, 1, 0));
    const CVec3 from(0, 0, 0), to(100, 0, 0);
    // The end point comes before the start point here, while StartFovMove below takes the start
    // first.
    CGameCamera::StartPositionMove(to, from, true, 2000.0f);
    const uint32_t start = CFrameClock::gameTimeMs;
    struct Case {
        // The position is 100 x (1 - cos(pi x t)) / 2. A quarter of the 2000 ms gives 100 x (1 -
        // 0.7071) / 2 = 14.6447, and half of it gives 50.
        uint32_t at;
        float x;
    } cases[] = {{500, 14.6447f}, {1000, 50.0f}, {2000, 100.0f}};
    for (const Case& c : cases) {
        CFrameClock::gameTimeMs = start + c.at;
        // Update is called directly because the times are absolute: each case sets the clock from
        // start, and Frame would add 20 ms of its own.
        CGameCamera::Update();
        EXPECT_NEAR(CGameCamera::cameraMatrix.position.x, c.x, 1e-3f) << c.at;
    }
    // Ended without hold: the mode's own placement shows again.
    CFrameClock::gameTimeMs = start + 2020;
    // Mode 33 keeps whatever its source holds, so the source is set to the origin again to give
    // the view a known placement once the move has ended.
    CGameCamera::views[0].source = CVec3(0, 0, 0);
    CGameCamera::Update();
    EXPECT_EQ(CGameCamera::cameraMatrix.position.x, 0.0f);
    // With hold the last value stays.
    CGameCamera::positionMoveHold = true;
    // The move is not started again; the hold flag alone brings back its last value, so that value
    // has to survive the end of the move.
    CGameCamera::Update();
    EXPECT_NEAR(CGameCamera::cameraMatrix.position.x, 100.0f, 1e-3f);
    CGameCamera::positionMoveHold = false;

    // A move of no length takes its end value at once.
    CGameCamera::StartFovMove(true, 70.0f, 30.0f, 0.0f);
    CGameCamera::ProcessFovMove();
    EXPECT_TRUE(CGameCamera::fovMoveActive);
    EXPECT_EQ(CGameCamera::fovMoveValue, 30.0f);

    // A look-at move turns the view towards its point.
    CGameCamera::StartLookAtMove(CVec3(0, 0, 50), CVec3(0, 0, 50), false, 100.0f);
    // The point lies 50 straight above the source, so the direction to it is (0, 0, 1). Start and
    // end of the move are the same, which makes the result independent of the time passed.
    CGameCamera::views[0].source = CVec3(0, 0, 0);
    CGameCamera::Update();
    EXPECT_NEAR(CGameCamera::cameraMatrix.forward.z, 1.0f, 1e-4f);
}

TEST_F(CameraTest, HandheldShakeKeepsItsAnglesWithinLimitsAndRefusesUnknownGenerators)
{
    // A fixed seed gives the same sequence of kicks on each run, so a failure can be repeated.
    GameRandomSeed(1234);
    Hold(CVec3(0, 0, 0), CVec3(0, 1, 0));
    CGameCamera::StartHandheldShake(5, 100000.0f, 0.0f);
    for (int32_t i = 0; i < 200; ++i) {
        CCameraView& v = CGameCamera::views[0];
        v.front = CVec3(0, 1, 0);
        CGameCamera::ProcessHandheldShake();
        EXPECT_NEAR(v.front.y, 1.0f, 1e-6f);   // strength 0 leaves the direction
    }
    // The fixture's TearDown puts the raw step back to 1.
    CFrameClock::timeStepRaw = 3.0f;   // long frames make more kicks
    for (int32_t g = 0; g < CGameCamera::kHandheldShakerCount; ++g) {
        CGameCamera::StartHandheldShake(g, 100000.0f, 1.0f);
        for (int32_t i = 0; i < 500; ++i) {
            CGameCamera::ProcessHandheldShake();
            // The offsets belong to the generator and not to the view, so the limits can be
            // checked without resetting front as the loop above does.
            const HandheldShaker& s = CGameCamera::handheldShakers[g];
            for (int32_t a = 0; a < 3; ++a)
                ASSERT_LE(std::fabs(s.offset[a]), s.limit[a]) << g << " " << a;
        }
    }
    const HandheldShaker& five = CGameCamera::handheldShakers[5];
    EXPECT_NE(five.offset[0], 0.0f);   // strength 0 still advanced the generator
    EXPECT_EQ(five.kickChance, 2);
    EXPECT_FLOAT_EQ(CGameCamera::handheldShakers[2].limit[2], 0.04f);

    // The valid indices are 0 to 5, so -1 and 6 are the nearest wrong ones. The markers 3 and -1
    // have to survive, which shows that a refused call leaves both the chosen generator and the
    // end time as they were.
    for (int32_t bad : {-1, 6, 1000}) {
        CGameCamera::handheldRecord = 3;
        CGameCamera::handheldEnd = -1.0f;
        CGameCamera::StartHandheldShake(bad, 1000.0f, 1.0f);
        EXPECT_EQ(CGameCamera::handheldRecord, 3) << bad;
        EXPECT_EQ(CGameCamera::handheldEnd, -1.0f) << bad;
    }
}
