/*
 * Checks how the camera changes view, in three groups that build on one static camera state.
 * StartViewTransition freezes the old view as the start, picks phases and durations, and puts view
 * 0 in its new mode at once. BlendTransition, called directly or through Update, then draws the
 * way from that start to wherever the view now stands, with the game clock deciding how far it has
 * got. ChooseTarget picks the car or the ped the camera follows. Since the state is static, a test
 * has to write the fields it depends on before the call, and SetUp and TearDown reset the camera
 * around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"
#include "tests/TestConstants.h"

namespace {


// The camera with the player's ped and a car in an empty world; view 0 starts in mode 33 (it keeps what it is
// given), looking north from the origin.
class ViewSwitchTest : public SceneTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetUpWorld();
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = 10000;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 1;
        CCollisionTests::sweepIgnoredEntity = nullptr;
        screenAspectRatio = 4.0f / 3.0f;
        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        car = new CVehicleEntity;
        car->EnsureMatrix();
        CPlayerRecord::ms_players[0].ped = ped;
        CGameCamera::Init();
        CGameCamera::vehicleZoomLevel = 2;
        Place(CVec3(0, 0, 0), CVec3(0, 10, 0), 70.0f);
    }
    // The player records and the camera are static and outlive the test, so both are reset before
    // the ped and the car they may point to are deleted.
    void TearDown() override
    {
        // A test may leave a stub task assigned, so the task manager is emptied while the ped
        // still exists.
        if (ped->mind)
            ped->mind->taskManager.Clear();
        Seat(false);
        ped->SetVehicle(nullptr);
        ResetPlayerRecords();
        CGameCamera::Init();
        // These three are written after Init, so the next test starts from them whatever Init does
        // with them.
        CGameCamera::transitionOverride = false;
        CGameCamera::cinematicShotIndex = 30;
        CGameCamera::vehicleZoomLevel = 2;
        delete ped;
        delete car;
        TearDownWorld();
        SceneTest::TearDown();
    }
    static CCameraView& View() { return CGameCamera::views[0]; }
    // The view's own placement, as its mode function would leave it.
    static void Place(CVec3 source, CVec3 target, float fov)
    {
        // Writes only the fields below. Heading, pitch, sourceChange, fovChange and the target
        // entity keep their values, so a test can set those first and call this afterwards.
        CCameraView& v = View();
        v.mode = 33;
        v.source = source;
        v.target = target;
        // The direction goes in at full length (10 for the default placement), and it has to be in
        // place before RebuildUp works out the up vector that belongs to it.
        v.front = target - source;
        v.RebuildUp();
        v.fov = fov;
    }
    // Leaving only clears the flag and keeps the vehicle pointer. That is the state of a ped
    // standing beside a car it is getting into, and it is why TearDown clears the pointer
    // separately.
    void Seat(bool inside)
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, inside);
        if (inside)
            ped->SetVehicle(car);
    }
    // The blend's frame at a time after the switch (ms).
    static void BlendAt(uint32_t ms, CVec3& source, CVec3& front, float& fov)
    {
        // The clock is set from the start of the transition and not advanced, so calls may go
        // backwards in time, as from 600 ms to 400 ms. The up vector is dropped.
        CFrameClock::gameTimeMs = CGameCamera::transitionStartTime + ms;
        CVec3 up;
        CGameCamera::BlendTransition(source, front, up, fov);
    }
    // Compares each component by itself; a tolerance of 0 demands an exact copy.
    static void ExpectVec(const CVec3& a, const CVec3& b, float tolerance, const std::string& what)
    {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
        EXPECT_NEAR(a.z, b.z, tolerance) << what;
    }

    // Both are created in SetUp and deleted in TearDown. The camera and the player record only
    // borrow them.
    CPedEntity* ped = nullptr;
    CVehicleEntity* car = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The switch

TEST_F(ViewSwitchTest, EachModePairTakesTheTimingOfTheFirstMatchingRow)
{
    // The phases are shares of the duration and add up to 1 in each row: 0.25 of 1800 ms gives a
    // first phase of 450 ms, and the other 1350 ms are the second.
    struct Case {
        int16_t from;
        uint16_t to;
        bool fast;
        float phase1, phase2;
        uint32_t duration, lookDuration;
    };
    // The pair alone does not always decide. 18 to 4 takes 800 ms with the fast flag and 1350 ms
    // without it. A cut is a blend of 1 ms with no first phase, not a duration of 0.
    const Case cases[] = {
        {28, 11, false, 0.25f, 0.75f, 1800, 600},
        {4, 18, false, 0.1f, 0.9f, 750, 600},
        {53, 18, false, 0.1f, 0.9f, 750, 600},
        {35, 18, false, 0.1f, 0.9f, 750, 600},
        {15, 4, false, 0.05f, 0.95f, 1350, 600},
        {35, 4, false, 0.2f, 0.8f, 1000, 600},   // before the 350 ms row
        {18, 4, true, 0.02f, 0.98f, 800, 600},
        {18, 4, false, 0.25f, 0.75f, 1350, 600},
        {11, 28, false, 0.1f, 0.9f, 350, 350},
        {53, 4, false, 0.1f, 0.9f, 350, 350},
        {41, 18, false, 0.0f, 1.0f, 1, 600},     // a head view cuts
        {52, 22, false, 0.0f, 1.0f, 1, 600},
        {46, 18, false, 0.0f, 1.0f, 1, 600},
        {7, 18, false, 0.25f, 0.75f, 1350, 600}, // a weapon view is no head view
        {4, 53, false, 0.0f, 1.0f, 400, 350},
        {4, 16, false, 0.25f, 0.75f, 1350, 600},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.from) + " to " + std::to_string(c.to);
        Place(CVec3(0, 0, 0), CVec3(0, 10, 0), 70.0f);
        // Has to follow Place, which puts the view in mode 33. The fast flag is written by hand
        // too, as ChooseTarget is not run here.
        View().mode = c.from;
        CGameCamera::targetMovingFast = c.fast;
        CGameCamera::StartViewTransition(c.to);
        EXPECT_EQ(View().mode, c.to) << what;
        EXPECT_TRUE(CGameCamera::transitionActive) << what;
        EXPECT_EQ(CGameCamera::transitionStartTime, CFrameClock::gameTimeMs) << what;
        EXPECT_FLOAT_EQ(CGameCamera::positionPhase1, c.phase1) << what;
        EXPECT_FLOAT_EQ(CGameCamera::positionPhase2, c.phase2) << what;
        EXPECT_EQ(CGameCamera::transitionDuration, c.duration) << what;
        // Following the player, the look-at part has its own length and one phase.
        EXPECT_EQ(CGameCamera::transitionTargetDuration, c.lookDuration) << what;
        EXPECT_EQ(CGameCamera::targetPhase1, 0.0f) << what;
        EXPECT_EQ(CGameCamera::targetPhase2, 1.0f) << what;
    }
}

// With followingPlayer off, the look-at part takes the phases and duration of the position. Even
// the row from the table gets 1350 ms for both, where a followed player would get 600 ms for the
// look-at.
TEST_F(ViewSwitchTest, AScriptCameraTakesTheOverrideAndBlendsTheLookAtWithThePosition)
{
    struct Case {
        const char* what;
        bool override;
        int32_t duration;   // written to the override as it stands
        float phase1, phase2;
        uint32_t expected;
    };
    const Case cases[] = {
        {"no override: the table", false, 0, 0.25f, 0.75f, 1350},
        {"override", true, 2000, 0.1f, 0.9f, 2000},
        {"zero duration is a cut", true, 0, 0.1f, 0.9f, 1},
        {"negative duration is a cut", true, -5, 0.1f, 0.9f, 1},
    };
    for (const Case& c : cases) {
        Place(CVec3(0, 0, 0), CVec3(0, 10, 0), 70.0f);
        CGameCamera::followingPlayer = false;
        CGameCamera::transitionOverride = c.override;
        CGameCamera::overridePhase1 = c.phase1;
        CGameCamera::overridePhase2 = c.phase2;
        CGameCamera::overrideDuration = c.duration;
        CGameCamera::StartViewTransition(16);
        // The duration ends up unsigned, so -5 carried over as it stands would become 4294967291
        // ms, a blend of many days. Zero and negative values both have to come out as 1.
        EXPECT_EQ(CGameCamera::transitionDuration, c.expected) << c.what;
        EXPECT_EQ(CGameCamera::transitionTargetDuration, c.expected) << c.what;
        EXPECT_FLOAT_EQ(CGameCamera::positionPhase1, c.phase1) << c.what;
        EXPECT_FLOAT_EQ(CGameCamera::targetPhase1, c.phase1) << c.what;
        EXPECT_FLOAT_EQ(CGameCamera::targetPhase2, c.phase2) << c.what;
    }

    // Through the script's setter: a zero duration blends for one millisecond, so the next frame shows the new view.
    Place(CVec3(0, 0, 0), CVec3(0, 10, 0), 70.0f);
    CGameCamera::followingPlayer = false;
    // The setter takes the phases as whole percentages, so 10 and 90 stand for 0.1 and 0.9.
    CGameCamera::SetTransitionTiming(0, 10, 90);
    // Mode 33 is chosen because Update runs the view's mode, and this one leaves the placement
    // written next as it is.
    CGameCamera::StartViewTransition(33);
    Place(CVec3(20, 0, 0), CVec3(20, 10, 0), 50.0f);
    CFrameClock::gameTimeMs += 20;
    CGameCamera::Update();
    EXPECT_FALSE(CGameCamera::transitionActive);
    ExpectVec(CGameCamera::cameraMatrix.position, CVec3(20, 0, 0), 1e-5f, "cut");
}

// Only the switches between 4 and 18 keep the record. The fields get recognisable values first, so
// a rebuild shows as tick counter 0 and look side 3.
TEST_F(ViewSwitchTest, GettingIntoACarKeepsTheViewRecordAndOtherSwitchesRebuildItKeepingTheHeading)
{
    CCameraView& v = View();
    struct Case {
        int16_t from;
        uint16_t to;
        bool kept;
    };
    for (const Case& c : {Case{4, 18, true}, Case{18, 4, true}, Case{4, 16, false}, Case{18, 3, false}}) {
        const std::string what = std::to_string(c.from) + " to " + std::to_string(c.to);
        Place(CVec3(0, 0, 0), CVec3(0, 10, 0), 70.0f);
        v.mode = c.from;
        v.tickCounter = 5;
        v.resetPending = false;
        v.lookSide = 1;
        v.heading = 0.7f;
        CGameCamera::StartViewTransition(c.to);
        EXPECT_EQ(v.mode, c.to) << what;
        EXPECT_EQ(v.tickCounter, c.kept ? 5 : 0) << what;
        EXPECT_EQ(v.resetPending, !c.kept) << what;
        EXPECT_EQ(v.lookSide, c.kept ? 1 : 3) << what;
        // Unlike resetPending, this one is set whether the record was kept or rebuilt.
        EXPECT_TRUE(v.resetPending2) << what;
        // A switch to mode 4 may set the heading itself, as the presets test shows for 15 to 4, so
        // it is left out of this check.
        if (c.to != 4) {
            EXPECT_FLOAT_EQ(v.heading, 0.7f) << what;
        }
        // The view takes the camera's target and fixed points either way.
        EXPECT_EQ(v.targetEntity, CGameCamera::targetEntity) << what;
    }
}

TEST_F(ViewSwitchTest, ModePresetsTurnThePedAndTheViewAsTheNewModeExpects)
{
    CCameraView& v = View();
    CGameCamera::SetEntity(CGameCamera::targetEntity, ped);

    // Into a head view: the heading of the player's forward axis as atan2(x, y), level pitch.
    ped->heading = 0.5f;
    // The expected heading is read from the matrix, so the new heading has to be written into it
    // first.
    ped->ApplyHeading();
    const CVec3 f = ped->GetFullMatrix().forward;
    v.mode = 4;
    v.pitch = 0.3f;
    CGameCamera::StartViewTransition(41);
    // The arguments are x, y and not y, x: this angle is measured from north (+y), while the view
    // angles checked further down are measured from +x.
    EXPECT_NEAR(v.heading, std::atan2(f.x, f.y), 1e-6f);
    EXPECT_EQ(v.pitch, 0.0f);

    // Out of it: the ped faces where the view looked.
    v.front = CVec3(1, 1, 0);
    CGameCamera::StartViewTransition(4);
    // The view's angle counts from +x and a ped's heading from +y, hence the quarter turn: front
    // (1, 1, 0) lies at pi/4 and the ped gets -pi/4. The desired heading gets the same value, so
    // the ped has no turn left to make.
    EXPECT_NEAR(ped->heading, kPi / 4.0f - kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(ped->desiredHeading, kPi / 4.0f - kPi / 2.0f, 1e-6f);

    // Out of the car on foot: realigned 55 degrees off the view's back direction.
    v.mode = 18;
    v.front = CVec3(0, 1, 0);
    // The switch raises this flag and nothing in this test lowers it again, so it is cleared
    // before each check that depends on it.
    CGameCamera::realignedThisFrame = false;
    CGameCamera::StartViewTransition(4);
    EXPECT_TRUE(CGameCamera::realignedThisFrame);
    // Looking north is pi/2, its back direction adds pi, and 55 degrees are 0.959931 rad. The sum,
    // about 5.672, is expected as it stands and not wrapped below pi.
    EXPECT_NEAR(v.realignHeading, kPi / 2.0f + kPi + 0.959931f, 1e-5f);

    // Into the car: the view's heading, unless the zone view just ended.
    v.mode = 4;
    CGameCamera::realignedThisFrame = false;
    CGameCamera::StartViewTransition(18);
    EXPECT_TRUE(CGameCamera::realignedThisFrame);
    EXPECT_NEAR(v.realignHeading, kPi / 2.0f, 1e-6f);
    // The switch just made left the view in mode 18, so the starting mode has to be written again.
    v.mode = 4;
    CGameCamera::zoneViewEnded = true;
    CGameCamera::StartViewTransition(18);
    EXPECT_FALSE(CGameCamera::realignedThisFrame);

    // On foot after the zone view: behind the view's direction; a retarget asks for the heading alignment.
    v.mode = 15;
    v.front = CVec3(1, 0, 0);
    // A value other than zero, so that the zero expected below can only come from the switch.
    v.realignHeading = 2.0f;
    CGameCamera::retargetedThisFrame = true;
    CGameCamera::alignToHeading = false;
    CGameCamera::StartViewTransition(4);
    // Behind a view along +x is half a turn. Comparing the cosine accepts pi and -pi alike.
    EXPECT_NEAR(std::cos(v.heading), -1.0f, 1e-6f);
    EXPECT_EQ(v.realignHeading, 0.0f);
    EXPECT_TRUE(CGameCamera::alignToHeading);
    // zoneViewEnded has stayed on since the second switch into the car. Both flags are lowered so
    // they do not affect the switches below.
    CGameCamera::zoneViewEnded = CGameCamera::retargetedThisFrame = false;

    // The death view looks down 15 degrees; the vehicle follow views start without heading speed.
    CGameCamera::StartViewTransition(29);
    EXPECT_NEAR(v.pitch, 0.2617994f, 1e-7f);
    v.headingSpeed = 0.2f;
    CGameCamera::StartViewTransition(22);
    EXPECT_EQ(v.headingSpeed, 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// The blend

TEST_F(ViewSwitchTest, TheBlendCarriesTheStartMotionThenEasesToTheNewView)
{
    CGameCamera::followingPlayer = false;
    // 20 and 80 percent of 1000 ms: the first phase runs to 200 ms and the second fills the
    // remaining 800.
    CGameCamera::SetTransitionTiming(1000, 20, 80);
    // The motion has to be there before the switch, which takes it as the start motion. Place,
    // called after the switch, does not touch it.
    View().sourceChange = CVec3(1, 0, 0);
    View().fovChange = 2.0f;
    CGameCamera::StartViewTransition(16);
    // The start was frozen by the switch, so this moves only the goal of the blend: x from 0 to
    // 10, field of view from 70 to 50.
    Place(CVec3(10, 0, 0), CVec3(10, 10, 0), 50.0f);

    CVec3 s, f;
    float fov = 0.0f;
    // First phase: the start plus its motion, eased out to the start.
    BlendAt(0, s, f, fov);
    ExpectVec(s, CVec3(1, 0, 0), 1e-5f, "phase 1 start");
    EXPECT_NEAR(fov, 72.0f, 1e-4f);
    // Half of the first phase has passed, so half of the start motion of 1 is left.
    BlendAt(100, s, f, fov);
    ExpectVec(s, CVec3(0.5f, 0, 0), 1e-5f, "phase 1 half");
    BlendAt(200, s, f, fov);
    ExpectVec(s, CVec3(0, 0, 0), 1e-5f, "phase 1 end");
    // Second phase: from the frozen first-phase values to the view, w = 0.5 - 0.5 cos(pi t).
    BlendAt(600, s, f, fov);
    // (600 - 200) / 800 = 0.5 gives w = 0.5: x is halfway from 0 to 10, and the field of view
    // halfway from 70 to 50.
    ExpectVec(s, CVec3(5, 0, 0), 1e-4f, "phase 2 half");
    EXPECT_NEAR(fov, 60.0f, 1e-4f);
    // (400 - 200) / 800 = 0.25 gives w of about 0.146 and x of about 1.46. Going back in time
    // works because a second-phase frame is computed from the frozen values and not from the frame
    // before.
    BlendAt(400, s, f, fov);
    ExpectVec(s, CVec3(10.0f * (0.5f - 0.5f * std::cos(0.25f * kPi)), 0, 0), 1e-4f, "phase 2 quarter");
    ExpectVec(CGameCamera::shownSource, s, 0.0f, "shown");
    // Far past the end the progress stays at 1. This frame follows the one at x of about 1.46, so
    // the source change checked last is 10 - 1.46, about 8.54.
    BlendAt(5000, s, f, fov);
    ExpectVec(s, CVec3(10, 0, 0), 1e-4f, "clamped end");
    ExpectVec(f, CVec3(0, 1, 0), 1e-5f, "front");
    EXPECT_NEAR(fov, 50.0f, 1e-4f);
    // The view's frame changes follow what was drawn.
    EXPECT_NEAR(View().sourceChange.x, 10.0f - 10.0f * (0.5f - 0.5f * std::cos(0.25f * kPi)), 1e-4f);
}

TEST_F(ViewSwitchTest, WithoutAFirstPhaseTheBlendStartsFromTheFrozenValues)
{
    CGameCamera::followingPlayer = false;
    CGameCamera::SetTransitionTiming(1000, 0, 100);
    CGameCamera::StartViewTransition(16);
    Place(CVec3(10, 0, 0), CVec3(10, 10, 0), 50.0f);
    // With no first phase to fill them, the values written here are what the blend starts from.
    CGameCamera::blendSource = CVec3(4, 0, 0);
    CGameCamera::blendFov = 30.0f;
    CVec3 s, f;
    float fov = 0.0f;
    // Halfway, w is 0.5: the source goes from 4 to 10 and shows 7, the field of view from 30 to 50
    // and shows 40. The look-at point goes from x 0 to 10 and shows 5.
    BlendAt(500, s, f, fov);
    ExpectVec(s, CVec3(7, 0, 0), 1e-4f, "source");
    EXPECT_NEAR(fov, 40.0f, 1e-4f);
    // The look-at part restarts from the start target.
    ExpectVec(CGameCamera::shownTarget, CVec3(5, 10, 0), 1e-4f, "target");
}

TEST_F(ViewSwitchTest, FollowingThePlayerTheSourceStaysAtLeast1Point3FromTheLookAtPoint)
{
    // followingPlayer is not written here, so the test relies on the state Init leaves in SetUp.
    CGameCamera::StartViewTransition(16);
    Place(CVec3(0, 9.5f, 5), CVec3(0, 10, 0), 70.0f);
    CVec3 s, f;
    float fov = 0.0f;
    BlendAt(5000, s, f, fov);
    // Only the horizontal distance counts. The source is about 5.02 away in space but 0.5 away on
    // the ground, so it moves back along y to 10 - 1.3 = 8.7 and keeps its height of 5.
    ExpectVec(s, CVec3(0, 8.7f, 5), 1e-4f, "pushed out");

    // Farther away, the source is left alone.
    Place(CVec3(0, 5, 5), CVec3(0, 10, 0), 70.0f);
    BlendAt(5000, s, f, fov);
    ExpectVec(s, CVec3(0, 5, 5), 1e-5f, "far");
}

TEST_F(ViewSwitchTest, AChainedSwitchStartsFromWhatWasShown)
{
    CGameCamera::followingPlayer = false;
    CGameCamera::SetTransitionTiming(1000, 0, 100);
    CGameCamera::StartViewTransition(16);
    Place(CVec3(10, 0, 0), CVec3(10, 10, 0), 50.0f);
    CVec3 s, f;
    float fov = 0.0f;
    // Halfway through, the drawn source is at x = 5 while the view itself stands at 10, so the two
    // possible starts can be told apart.
    BlendAt(500, s, f, fov);
    const CVec3 shown = s;

    // Unchained: the view's own placement; chained: the shown one.
    CGameCamera::StartViewTransition(3);
    ExpectVec(CGameCamera::startSource, CVec3(10, 0, 0), 0.0f, "unchained");
    // No frame is drawn between the two switches, so the shown values are still those of the blend
    // at 500 ms. The zero tolerances below check that they are taken over exactly.
    CGameCamera::chainTransition = true;
    CGameCamera::StartViewTransition(16);
    ExpectVec(CGameCamera::startSource, shown, 0.0f, "chained");
    ExpectVec(CGameCamera::startTarget, CGameCamera::shownTarget, 0.0f, "chained target");
    EXPECT_EQ(CGameCamera::startHeading, CGameCamera::shownHeading);
}

TEST_F(ViewSwitchTest, UpdateDrawsTheBlendAndEndsItAfterItsDuration)
{
    CGameCamera::followingPlayer = false;
    CGameCamera::SetTransitionTiming(100, 0, 100);
    CGameCamera::StartViewTransition(33);
    Place(CVec3(10, 0, 0), CVec3(10, 10, 0), 70.0f);
    // Both flags are raised by hand so that the end of the blend can be seen to lower them.
    CGameCamera::chainTransition = true;
    CGameCamera::requestDeferred = true;

    CFrameClock::gameTimeMs += 50;
    CGameCamera::Update();
    EXPECT_TRUE(CGameCamera::transitionActive);
    EXPECT_NEAR(CGameCamera::cameraMatrix.position.x, 5.0f, 1e-4f);
    // 101 ms after the start, just past the duration of 100. The drawn position is now the view's
    // own.
    CFrameClock::gameTimeMs += 51;
    CGameCamera::Update();
    EXPECT_FALSE(CGameCamera::transitionActive);
    EXPECT_FALSE(CGameCamera::chainTransition);
    EXPECT_FALSE(CGameCamera::requestDeferred);
    EXPECT_NEAR(CGameCamera::cameraMatrix.position.x, 10.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------------------------
// The target choice

TEST_F(ViewSwitchTest, TheTargetIsThePlayersCarOrPedByStateTaskAndZoom)
{
    struct Case {
        const char* what;
        bool inside;
        int32_t state;
        int32_t task;   // type of the current task, 0 none
        bool twoPlayer;
        int32_t zoom;
        int32_t lock;
        bool targetCar;
        bool viewOnPed;   // the active view's target became the ped
    };
    // Two targets are checked because they can differ: while the ped is getting in, the camera's
    // target is the ped but the view's target stays on the car.
    const Case cases[] = {
        {"on foot", false, PED_IDLE, 0, false, 2, DOOR_LOCK_UNLOCKED, false, true},
        {"driving", true, PED_DRIVING, 0, false, 2, DOOR_LOCK_UNLOCKED, true, false},
        {"another task in the car", true, PED_DRIVING, 1017, false, 2, DOOR_LOCK_UNLOCKED, true, false},
        {"shooting from the car", true, PED_DRIVING, 1022, false, 2, DOOR_LOCK_UNLOCKED, false, true},
        {"shooting from the car, two players", true, PED_DRIVING, 1022, true, 2, DOOR_LOCK_UNLOCKED, true, false},
        {"getting in", false, PED_ENTER_CAR, 0, false, 2, DOOR_LOCK_UNLOCKED, false, false},
        {"getting into a locked car", false, PED_ENTER_CAR, 0, false, 2, DOOR_LOCK_LOCKED, false, false},
        {"jacking", false, PED_CARJACK, 0, false, 2, DOOR_LOCK_UNLOCKED, false, false},
        {"opening the door", false, PED_OPEN_DOOR, 0, false, 2, DOOR_LOCK_UNLOCKED, false, false},
        {"seated, entering", true, PED_ENTER_CAR, 0, false, 2, DOOR_LOCK_UNLOCKED, true, false},
        {"seated, entering a locked car", true, PED_ENTER_CAR, 0, false, 2, DOOR_LOCK_LOCKED, true, false},
        {"getting out", true, PED_EXIT_CAR, 0, false, 2, DOOR_LOCK_UNLOCKED, false, false},
        {"dragged out", true, PED_DRAGGED_FROM_CAR, 0, false, 2, DOOR_LOCK_UNLOCKED, false, false},
        {"arrested in the seat view", true, PED_ARRESTED, 0, false, 0, DOOR_LOCK_UNLOCKED, false, false},
        {"arrested farther out", true, PED_ARRESTED, 0, false, 2, DOOR_LOCK_UNLOCKED, true, false},
    };
    // The loop goes through the mind in every round, so the test stops here if the ped has none.
    ASSERT_NE(ped->mind, nullptr);
    for (const Case& c : cases) {
        CGameCamera::Init();
        CGameCamera::vehicleZoomLevel = c.zoom;
        // The camera starts without a target and the view starts on the car, so a camera target
        // has to come from ChooseTarget, and a view on the ped shows that it was changed.
        CGameCamera::SetEntity(CGameCamera::targetEntity, nullptr);
        CGameCamera::SetEntity(View().targetEntity, car);
        ped->mind->taskManager.Clear();
        // The stub is not deleted here; the Clear of the next round or of TearDown removes it.
        if (c.task)
            ped->mind->taskManager.AssignPrimary(new StubTask(c.task), 3, 0);
        // The ped has the car as its vehicle even in the rows on foot; only the flag written by
        // Seat tells whether it is inside.
        ped->SetVehicle(car);
        Seat(c.inside);
        ped->pedState = c.state;
        car->doorLock = c.lock;
        // A ped in the second record is what makes it a two-player game. The same ped serves for
        // both players.
        CPlayerRecord::ms_players[1].ped = c.twoPlayer ? ped : nullptr;
        CGameCamera::ChooseTarget();
        // The two pointer types have no common type of their own, so one is cast to the base class
        // for the choice to compile.
        EXPECT_EQ(CGameCamera::targetEntity, c.targetCar ? static_cast<CWorldEntity*>(car) : ped) << c.what;
        EXPECT_EQ(View().targetEntity, c.viewOnPed ? static_cast<CWorldEntity*>(ped) : car) << c.what;
    }
}

TEST_F(ViewSwitchTest, TheTargetChoiceWaitsForARunningTransitionAndLeavesAFocusAlone)
{
    enum Result { kLeftOnTheCar, kThePed };
    struct Case {
        const char* what;
        bool following;
        int32_t requester;
        int32_t shot;
        bool transition;
        bool retarget;
        bool nullTarget;
        bool inside;
        Result result;
    };
    // A running transition holds the choice back, but a pending retarget overrides that. A script
    // focus is left alone as long as it has a target; without one the ped is taken.
    const Case cases[] = {
        {"following, no transition", true, 0, 30, false, false, false, false, kThePed},
        {"following during a transition", true, 0, 30, true, false, false, false, kLeftOnTheCar},
        {"following during a transition, retarget", true, 0, 30, true, true, false, false, kThePed},
        {"script focus", false, 1, 30, false, false, false, false, kLeftOnTheCar},
        {"script focus without a target", false, 1, 30, false, false, true, false, kThePed},
        {"game shot", false, 2, 3, false, false, false, false, kThePed},
        {"game shot during a transition", false, 2, 3, true, false, false, false, kLeftOnTheCar},
        // Shots 7 and 8 take the ped first while the player is on foot, and the pass stops there.
        {"game shot 7 on foot", false, 2, 7, true, false, false, false, kThePed},
        {"game shot 8 in a car", false, 2, 8, false, false, false, true, kLeftOnTheCar},
    };
    CCameraView& v = View();
    for (const Case& c : cases) {
        CGameCamera::Init();
        CGameCamera::followingPlayer = c.following;
        CGameCamera::focusRequester = c.requester;
        CGameCamera::cinematicShotIndex = c.shot;
        // Only the flag is raised, with no switch made, because the wait depends on the flag
        // alone.
        CGameCamera::transitionActive = c.transition;
        CGameCamera::retargetPending = c.retarget;
        // Starting on the car makes a choice of the ped visible as a change.
        CGameCamera::SetEntity(CGameCamera::targetEntity, c.nullTarget ? nullptr : car);
        CGameCamera::SetEntity(v.targetEntity, car);
        ped->SetVehicle(car);
        Seat(c.inside);
        CGameCamera::ChooseTarget();
        EXPECT_EQ(CGameCamera::targetEntity, c.result == kThePed ? static_cast<CWorldEntity*>(ped) : car) << c.what;
    }
}

TEST_F(ViewSwitchTest, ACarTargetMovesFastAboveASquaredSpeedOf0Point3)
{
    // 0.25 + 0.09 = 0.34 is above the limit and 0.25 + 0.04 = 0.29 below it. The plain speeds,
    // about 0.58 and 0.54, would both be above 0.3, so the pair also shows that the squared speed
    // is compared.
    for (const auto& [speed, fast] : {std::pair{CVec3(0.5f, 0.3f, 0), true}, std::pair{CVec3(0.5f, 0.2f, 0), false}}) {
        CGameCamera::followingPlayer = false;
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        car->moveSpeed = speed;
        CGameCamera::ChooseTarget();
        EXPECT_EQ(CGameCamera::targetMovingFast, fast) << speed.y;
    }
    // The ped's squared speed is 2, far above the limit, yet the flag stays off because the speed
    // rule is for a car target.
    CGameCamera::SetEntity(CGameCamera::targetEntity, ped);
    ped->moveSpeed = CVec3(1, 1, 0);
    CGameCamera::ChooseTarget();
    EXPECT_FALSE(CGameCamera::targetMovingFast);
}
