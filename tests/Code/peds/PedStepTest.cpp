/*
 * Exercises what a ped does in one frame: turning, taking speed from its anims and the ground,
 * holding look poses, running tasks, bleeding, fading and making footsteps. Some tests call one
 * part on its own, others run the whole ControlStep to check the order of the parts. The clock,
 * frame counter, camera and second-pass switch are globals that the tests write directly, so a
 * value left behind reaches the next test. Tests that need a clump use a second fixture, which
 * starts the scene engine before the world is built and stops it after the world is gone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/ai/Event.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/SoundList.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/Task.h"
#include "Code/worldfx/ShadowStore.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/SceneDevice.h"
#include "testkit/PedSoundLog.h"
#include "testkit/ShadowLog.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

// A leaf that counts its steps and asks for a move state.
class CountingTask : public CTaskSimple {
public:
    // The type can be chosen because the code under test looks at task types: 1017 in the
    // secondary slot makes a ped count as armed.
    explicit CountingTask(int32_t type = 9100, int32_t* performs = nullptr) : type(type), performs(performs) {}
    // The copy shares the counter's address, so steps of the original and the copy add up in one
    // number.
    CTask* Duplicate() const override { return new CountingTask(type, performs); }
    int32_t GetTypeId() const override { return type; }
    // Agrees to any abort, so the task never holds up one that is to replace it.
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override
    {
        if (performs)
            ++*performs;
        ped->RequestMoveState(1);
        return false;
    }
    int32_t type;
    int32_t* performs;
};

class PedStepTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override
    {
        TearDownWorld();
        // One test shortens the step. Turn limits and anim speeds depend on it, so the next test
        // must start from 1 again.
        CFrameClock::timeStep = 1.0f;
    }
    static float Wrap(float a)
    {
        // fmod keeps the sign of its input, so a negative rest is lifted by a full turn: -90
        // degrees becomes 270. The result lies between 0 and a full turn.
        a = std::fmod(a, 2.0f * kPi);
        return a < 0.0f ? a + 2.0f * kPi : a;
    }
};

TEST_F(PedStepTest, ThePlayerTurnsTheShortWay)
{
    CPedEntity* player = Ped(0, CVec3(0, 0, 1));
    player->heading = 0.0f;
    // The plain difference is +350 degrees, the short way is -10. That is under the limit of 15,
    // so one step reaches the goal.
    player->desiredHeading = 350.0f * kDeg;
    player->UpdateHeading();
    EXPECT_NEAR(player->heading, 350.0f * kDeg, 1e-4f) << "10 degrees to the right, within one step's 15";
    // The player's factor is the share of the limit used and is positive even in this right turn;
    // a street ped's right turn makes it negative.
    EXPECT_NEAR(player->turnFactor, 10.0f / 15.0f, 1e-5f);
}

TEST_F(PedStepTest, AReversingStreetPedStartsSlowAndSpeedsUp)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // The old factor points the other way, so it is dropped and the turn starts at a tenth of the
    // limit instead of at half.
    ped->turnFactor = 0.5f;   // was turning left
    ped->heading = 0.0f;
    ped->desiredHeading = 270.0f * kDeg;   // now a right turn
    const float maxTurn = 15.0f * kDeg;
    float turned = 0.0f;
    for (int32_t step = 1; step <= 4; ++step) {
        const float before = ped->heading;
        ped->UpdateHeading();
        // A right turn lowers the heading and passes below zero on the first step: 0 to 358.5
        // degrees gives -358.5, which wraps to the 1.5 really turned.
        const float delta = Wrap(before - ped->heading);
        turned += delta;
        EXPECT_NEAR(delta, maxTurn * 0.1f * static_cast<float>(step), 1e-5f) << step;
        // The factor is raised after it has been used. Step 1 turns 1.5 degrees and leaves -0.2,
        // step 2 turns 3 and leaves -0.3; after four steps the ped has turned 15 of the 90
        // degrees.
        EXPECT_NEAR(ped->turnFactor, -0.1f * static_cast<float>(step + 1), 1e-5f) << step;
    }
    EXPECT_NEAR(ped->heading, Wrap(-turned), 1e-5f);
    EXPECT_NEAR(maxTurn * 0.1f, 0.026f, 0.0005f);
}

TEST_F(PedStepTest, TurningOnTheSpotAndItsEnd)
{
    // Move state 1 is standing still, 2 and 3 are turning on the spot to the left and right. A
    // wanted heading of -90 degrees is a right turn and is stored as 270. States 2 and 3 fall back
    // to 1 once half a degree or less is left.
    struct Case {
        const char* what;
        int32_t type;
        int32_t requested;
        float desired;
        bool armed;
        int32_t expected;
    } cases[] = {
        {"still, turning left", 4, 1, 90.0f, false, 2},
        {"still, turning right", 4, 1, -90.0f, false, 3},
        {"no move request, turning", 4, 0, 90.0f, false, 2},
        {"walking keeps walking", 4, 4, 90.0f, false, 4},
        {"an armed ped does not shuffle round", 4, 1, 90.0f, true, 1},
        {"a player does not shuffle round", 0, 1, 90.0f, false, 1},
        {"the turn is done", 4, 2, 0.5f, false, 1},
        {"the turn right is done", 4, 3, -0.5f, false, 1},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped(c.type, CVec3(0, 0, 1));
        ped->heading = 0.0f;
        ped->desiredHeading = Wrap(c.desired * kDeg);
        ped->RequestMoveState(c.requested);
        // A leftover twist that the update has to clear in all the cases, also where the move
        // state stays as it was.
        ped->bodyPose.twist = 0.3f;
        if (c.armed)
            ped->mind->taskManager.AssignSecondary(new CountingTask(1017), 0);
        ped->UpdateHeading();
        EXPECT_EQ(ped->requestedMoveState, c.expected) << c.what;
        EXPECT_FLOAT_EQ(ped->bodyPose.twist, 0.0f) << c.what;
    }
}

TEST_F(PedStepTest, SmallTurnsOfAStreetPedAreHalved)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->turnFactor = 1.0f;
    ped->heading = 0.0f;
    ped->desiredHeading = 10.0f * kDeg;   // within the limit, above a tenth of it
    ped->UpdateHeading();
    // The limit is 15 degrees, so 10 lies between a tenth of it, 1.5, and the whole. The step and
    // the factor are both halved: 5 degrees, and 1 becomes 0.5.
    EXPECT_NEAR(ped->heading, 5.0f * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(ped->turnFactor, 0.5f);
    ped->desiredHeading = ped->heading + 1.0f * kDeg;   // below a tenth: taken whole
    ped->UpdateHeading();
    EXPECT_NEAR(ped->heading, 6.0f * kDeg, 1e-5f);
    // 1 / 15 is about 0.067, which is raised to the floor of 0.1.
    EXPECT_NEAR(ped->turnFactor, 0.1f, 1e-5f) << "|delta| / max, at least 0.1";
}

TEST_F(PedStepTest, AnimVelocityFromRootMotionAndTheStep)
{
    struct Case {
        float step;
        float heading;
        CVec3 root;
        float vx, vy;
    } cases[] = {
        {1.0f, 0.0f, {0, 0.2f, 0}, 0.0f, 0.2f},
        {0.5f, 0.0f, {0, 0.2f, 0}, 0.0f, 0.4f},
        {0.005f, 0.0f, {0, 2.0f, 0}, 0.0f, 0.02f},   // below 0.01: root motion x 0.01
        {1.0f, 90.0f, {0, 0.2f, 0}, -0.2f, 0.0f},
        {1.0f, 0.0f, {0.1f, 0, 0}, 0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        CFrameClock::timeStep = c.step;
        // Both headings are equal, so UpdateHeading has nothing to turn and the result shows the
        // root motion alone.
        ped->heading = ped->desiredHeading = c.heading * kDeg;
        ped->ApplyHeading();
        ped->rootMotion = c.root;
        ped->UpdateHeading();
        EXPECT_NEAR(ped->animVelocity[0], c.vx, 1e-5f) << c.step << " " << c.heading;
        EXPECT_NEAR(ped->animVelocity[1], c.vy, 1e-5f) << c.step << " " << c.heading;
    }
}

TEST_F(PedStepTest, GroundVelocityIsTakenOverWithinTheGroundsLimit)
{
    const int32_t box = BoxModel(CVec3(-1, -2, -0.5f), CVec3(1, 2, 0.5f));
    struct Case {
        const char* what;
        int32_t physicsClass;
        bool ground;
        bool lying;
        // On a vehicle this is the resulting speed, on plain ground the change from the starting
        // speed; the check below tells the two apart.
        float expected;
    } cases[] = {
        {"plain ground: the anims' speed at once", 0, false, false, 0.0f},
        {"lying on plain ground: a little each step", 0, false, true, -0.01f},
        {"on a car: a little each step", 0, true, false, 0.01f},
        {"on a boat: at once", 5, true, false, 0.3f},
    };
    for (const Case& c : cases) {
        CVehicleEntity* car = Vehicle(box, CVec3(0, 0, 0.5f));
        car->physicsClass = static_cast<uint8_t>(c.physicsClass);
        car->moveSpeed = CVec3(0.3f, 0, 0);
        CPedEntity* player = Ped(0, CVec3(0, 0, 2));   // the boat rule for feet is the non-players'
        player->SetPedFlag(PED_FLAG_ON_GROUND, true);
        player->SetPedFlag(PED_FLAG2_LYING, c.lying);
        player->moveSpeed = CVec3(0, 0, 0);
        if (c.ground)
            player->SetGroundEntity(car);
        if (c.lying)
            player->moveSpeed = CVec3(0.02f, 0, 0);
        player->ApplyGroundVelocity();
        const float start = c.lying ? 0.02f : 0.0f;
        EXPECT_NEAR(player->moveSpeed.x, c.ground ? c.expected : start + c.expected, 1e-5f) << c.what;
    }
}

TEST_F(PedStepTest, LookPosesHoldTheirEndTime)
{
    CFrameClock::gameTimeMs = 5000;
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    CPedEntity* player = Ped(0, CVec3(3, 0, 1));
    for (CPedEntity* p : {ped, player}) {
        p->StartLookAtHeading(false, 1.0f);
        EXPECT_TRUE(p->HasPedFlag(PED_FLAG_LOOK_HEADING));
        EXPECT_FLOAT_EQ(p->lookHeading, 1.0f);
        p->EndLook();
        EXPECT_FALSE(p->HasPedFlag(PED_FLAG_LOOK_HEADING));
        EXPECT_TRUE(p->HasPedFlag(PED_FLAG_LOOK_HEADING_ENDING));
    }
    // The clock stands at 5000, so the end of a look is held for 4000 on a street ped and 2000 on
    // a player.
    EXPECT_EQ(ped->lookPoseEndTime, 9000);
    EXPECT_EQ(player->lookPoseEndTime, 7000);
    ped->StartLookAtHeading(false, 2.0f);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_LOOK_HEADING)) << "still blending out";
    // With true the new look goes through although the old one is still ending, and the end time
    // is wiped. That is why the hold below can start from 0.
    ped->StartLookAtHeading(true, 2.0f);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_LOOK_HEADING));
    EXPECT_EQ(ped->lookPoseEndTime, 0);
    ped->HoldLookFor(300);
    EXPECT_EQ(ped->lookPoseEndTime, 5300);
    // The end time of 5300 is still ahead of the clock at 5000, so the 900 is ignored rather than
    // added or swapped in.
    ped->HoldLookFor(900);
    EXPECT_EQ(ped->lookPoseEndTime, 5300) << "only once the hold has run out";
}

TEST_F(PedStepTest, TheStepRunsTheMindsTasksAfterThePhysics)
{
    Ground(0.0f);
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    int32_t performs = 0;
    ped->mind->taskManager.AssignPrimary(new CountingTask(9100, &performs), 3, 0);
    // A walk is requested before the step and the task asks for standing still during it. The
    // final state and speed together therefore show which ran first.
    ped->RequestMoveState(4);
    ped->rootMotion = CVec3(0, 0.1f, 0);
    ped->ControlStep();
    EXPECT_EQ(performs, 1);
    // The task asked for a still ped after the physics saw a walker: gravity ran, and the walk's speed was applied.
    EXPECT_EQ(ped->requestedMoveState, 1);
    EXPECT_LT(ped->moveSpeed.z, 0.0f);
    EXPECT_NEAR(ped->moveSpeed.y, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(ped->ceilingHeight, 99999.99f);
}

TEST_F(PedStepTest, APedOnSomethingStillToMoveWaitsForTheSecondPass)
{
    const int32_t box = BoxModel(CVec3(-1, -2, -0.5f), CVec3(1, 2, 0.5f));
    CVehicleEntity* car = Vehicle(box, CVec3(0, 0, 0.5f));
    CPedEntity* ped = Ped(4, CVec3(0, 0, 2));
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    ped->SetGroundEntity(car);
    // With this flag on the car below, the first pass puts the ped off: the step only sets
    // ENTITY_FLAG_BIT6 and leaves the tasks alone.
    car->m_flags |= ENTITY_FLAG_COLLISION_DONE;
    int32_t performs = 0;
    ped->mind->taskManager.AssignPrimary(new CountingTask(9100, &performs), 3, 0);
    ped->ControlStep();
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_BIT6));
    EXPECT_EQ(performs, 0);
    CWorldGrid::secondControlPass = 1;
    ped->ControlStep();
    // The switch is global and is turned off right after the one step that needs it.
    CWorldGrid::secondControlPass = 0;
    // One over both passes: the put-off step must not run the tasks a second time.
    EXPECT_EQ(performs, 1);
    EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_BIT6)) << "the physical step clears it";
}

TEST_F(PedStepTest, PruningRunsOnceIn32FramesOnEachPedsOwnFrame)
{
    for (uint16_t seed : {0, 5, 31}) {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 10));
        ped->m_random = seed;
        CWorldEntity* stale = nullptr;
        CWorldEntity* other = Ped(4, CVec3(5, 0, 10));
        // TrackPointer registers the address of the variable, not just its value, so a later
        // change of the variable can be noticed.
        stale = ped->TrackPointer(&stale);
        stale = other;   // the registration no longer matches its pointer
        int32_t prunedAt = -1;
        // 64 frames cover two rounds of 32, enough to meet the ped's frame whatever its seed. The
        // loop stops at the first frame on which the registration is gone.
        for (uint32_t frame = 0; frame < 64 && prunedAt < 0; ++frame) {
            CFrameClock::frameCounter = frame;
            ped->ControlStep();
            if (ped->CountTrackedPointers() == 0)
                prunedAt = static_cast<int32_t>(frame);
        }
        // Pruning runs when frame plus seed is a multiple of 32: seed 0 at frame 0, seed 5 at
        // frame 27, seed 31 at frame 1. The mask turns 32 into 0 for seed 0.
        EXPECT_EQ(prunedAt, (32 - seed) & 31) << seed;
    }
}

TEST_F(PedStepTest, BloodDropsOnEveryFourthFrameWhileBleeding)
{
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 10);
    CPedEntity* ped = Ped(4, CVec3(0, 0, 10));
    ped->bleedCountdown = 100;
    const size_t before = ShadowLog::Decals().size();
    for (uint32_t frame = 0; frame < 8; ++frame) {
        CFrameClock::frameCounter = frame;
        ped->ControlStep();
    }
    // Eight frames in a row hold two multiples of four, while the countdown falls by one on each
    // step, from 100 to 92.
    EXPECT_EQ(ShadowLog::Decals().size() - before, 2u);
    EXPECT_EQ(ped->bleedCountdown, 92);
    EXPECT_EQ(ShadowLog::Decals().back().texture, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL]);
    EXPECT_EQ(ShadowLog::Decals().back().red, 200);
    EXPECT_NEAR(ShadowLog::Decals().back().position.z, 11.0f, 0.5f);
    // Out of the camera's 50 units nothing is dropped, though the countdown runs.
    CGameCamera::cameraMatrix.position = CVec3(100, 0, 10);
    for (uint32_t frame = 8; frame < 16; ++frame) {
        CFrameClock::frameCounter = frame;
        ped->ControlStep();
    }
    EXPECT_EQ(ShadowLog::Decals().size() - before, 2u);
    EXPECT_EQ(ped->bleedCountdown, 84);
    // The camera is global, so it goes back to the origin for later tests.
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
}

TEST_F(PedStepTest, MoveAnimSpeedFollowsTheSlope)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    CAnimBlendAssociation walk;
    struct Case {
        uint8_t kind;
        float pitch;
        uint16_t seed;
        float speed;
    } cases[] = {
        {PED_CREATOR_MISSION, 0.5f, 0, 1.3f},     {PED_CREATOR_MISSION, -0.5f, 0, 0.7f},
        {PED_CREATOR_MISSION, 0.1f, 0, 1.1f},     {PED_CREATOR_RANDOM, 0.5f, 0, 1.5f},
        {PED_CREATOR_RANDOM, -0.5f, 0, 0.9f},     {PED_CREATOR_RANDOM, 0.0f, 0, 1.2f},
        {PED_CREATOR_RANDOM, 0.0f, 65535, 0.8f},
    };
    for (const Case& c : cases) {
        ped->creatorKind = c.kind;
        ped->bodyPose.lean = c.pitch;
        ped->m_random = c.seed;
        walk.speed = 1.0f;
        ped->SetMoveAnimSpeed(&walk);
        EXPECT_NEAR(walk.speed, c.speed, 1e-5f) << int(c.kind) << " " << c.pitch << " " << c.seed;
    }
    // The ped is still the random one with seed 65535 from the last row, so without this flag the
    // speed would become 0.8.
    ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, true);
    walk.speed = 1.0f;
    ped->SetMoveAnimSpeed(&walk);
    EXPECT_FLOAT_EQ(walk.speed, 1.0f);
}

// Peds with a frame clump that carries the game's and the animation system's extensions.
class PedClumpStepTest : public PedStepTest {
protected:
    int32_t display = 0;
    testkit::SceneDevice* device = nullptr;
    CAnimClip clip;

    void SetUp() override
    {
        // The order matters: the modules and plugins are attached before the engine is opened and
        // before a clump is made, because the clumps of these tests carry their extensions. An
        // ASSERT that fails here ends SetUp, and the test body is not run.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        device = new testkit::SceneDevice;
        PedStepTest::SetUp();
        // One second long, so that times within the clip can be read as shares of it.
        clip.length = 1.0f;
    }
    void TearDown() override
    {
        // Undone in reverse order: the peds with their clumps go first, then the device, then the
        // engine.
        PedStepTest::TearDown();
        delete device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
    CPedEntity* ClumpPed(int32_t type, const CVec3& at)
    {
        CPedEntity* ped = Ped(type, at);
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgFrameAddChild(root, SgFrameCreate());
        SgClumpSetFrame(clump, root);
        // The root and its child are set first, so the animation data is built over a complete
        // frame tree. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        EXPECT_NE(AnimClumpInitialise(clump), nullptr);
        ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
        return ped;
    }
    CAnimBlendAssociation* Association(CPedEntity* ped, uint16_t flags, int16_t animId = 50)
    {
        CAnimBlendAssociation* a = new CAnimBlendAssociation;
        a->flags = flags;
        a->animId = animId;
        // Full blend and no change under way, so a blendDelta other than 0 later on was set by the
        // code under test.
        a->blendAmount = 1.0f;
        a->blendDelta = 0.0f;
        a->clip = &clip;
        AnimClumpAddAssociation(ped->GetClump(), a);
        return a;
    }
};

TEST_F(PedClumpStepTest, PedsFadeInAndThoseToBeRemovedFadeOut)
{
    CPedEntity* ped = ClumpPed(4, CVec3(0, 0, 10));
    struct Case {
        int32_t alpha;
        bool leaving;
        int32_t expected;
    } cases[] = {{250, false, 255}, {0, false, 16}, {255, false, 255}, {5, true, 0}, {255, true, 247}};
    for (const Case& c : cases) {
        SetClumpAlpha(ped->GetClump(), c.alpha);
        ped->SetPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN, c.leaving);
        ped->ControlStep();
        EXPECT_EQ(GetClumpAlpha(ped->GetClump()), c.expected) << c.alpha << (c.leaving ? " leaving" : "");
    }
}

TEST_F(PedClumpStepTest, MovementAnimsByMoveState)
{
    CPedEntity* ped = ClumpPed(4, CVec3(0, 0, 1));
    // Three kinds of anim side by side: a partial one, a partial one marked
    // ANIM_ASSOC_PARTIAL_NOT_ROOT and one that is not partial. A walk must fade out just the
    // first.
    CAnimBlendAssociation* gesture = Association(ped, 0x10);
    CAnimBlendAssociation* kept = Association(ped, 0x10 | ANIM_ASSOC_PARTIAL_NOT_ROOT);
    CAnimBlendAssociation* body = Association(ped, 0);
    ped->currentMoveState = 1;

    ped->RequestMoveState(5);
    ped->UpdateMoveAnim();
    EXPECT_EQ(ped->currentMoveState, 5);
    EXPECT_FLOAT_EQ(gesture->blendDelta, 0.0f) << "move state 5 blends nothing";

    ped->SetPedFlag(PED_FLAG_LOOK_SECONDARY, true);
    ped->SetPedFlag(PED_FLAG_LOOK_HEADING, true);
    ped->RequestMoveState(4);
    ped->UpdateMoveAnim();
    EXPECT_EQ(ped->currentMoveState, 4);
    EXPECT_FLOAT_EQ(gesture->blendDelta, -2.0f) << "a walk fades the partial anims out";
    EXPECT_TRUE(gesture->flags & 0x4);
    EXPECT_FLOAT_EQ(kept->blendDelta, 0.0f);
    EXPECT_FLOAT_EQ(body->blendDelta, 0.0f);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_LOOK_SECONDARY));
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_LOOK_HEADING));

    ped->RequestMoveState(0);
    ped->UpdateMoveAnim();
    EXPECT_EQ(ped->currentMoveState, 0);

    // Dying, crouching and attached peds keep their anims.
    ped->pedState = PED_DIE;
    ped->RequestMoveState(4);
    ped->UpdateMoveAnim();
    EXPECT_EQ(ped->currentMoveState, 0);
}

TEST_F(PedClumpStepTest, FootstepsMakeSoundsNoiseAndEffects)
{
    CPedEntity* player = ClumpPed(0, CVec3(0, 0, 1));
    player->playerData = &CPlayerRecord::ms_players[0].playerData;
    player->SetPedFlag(PED_FLAG_ON_GROUND, true);
    player->SetPedFlag(PED_FLAG2_BONES_CURRENT, true);
    player->SetPedFlag(PED_FLAG_BLOODY_FEET, true);
    player->bloodyFootprintCountdown = 500;
    player->RequestMoveState(7);
    CAnimBlendAssociation* run = Association(player, 0x100, 2);
    CGlobalEventQueue* global = CGlobalEventQueue::Instance();
    // Events left in the global queue would upset the count of 1 expected below.
    global->FlushAll(false);
    const size_t decals = ShadowLog::Decals().size();
    PedSoundLog sounds;
    const auto isStep = [](const CSoundInstance* s) {
        return s->bankSlot == 41 && s->soundIndex >= 1 && s->soundIndex <= 5;
    };

    // The first footstep lies at a fifteenth of the clip, the second half a clip later.
    run->currentTime = 0.1f;
    // A footstep counts if its time falls within the step just played. At 0.1 that is 0.05 to 0.1,
    // which holds 1/15, about 0.067; at 0.6 it is 0.55 to 0.6, which holds 0.567; at 0.3 it holds
    // neither.
    run->timeStep = 0.05f;
    player->ProcessFootsteps();
    ASSERT_EQ(global->count, 1);
    EXPECT_EQ(global->events[0]->TypeId(), 62);
    auto played = sounds.Sounds(&player->soundEmitter);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(isStep(played[0]));
    // A sprint step at 0 dB; a ped that is not the current player's is 3 dB quieter, with up to 3 dB either way.
    EXPECT_GE(played[0]->volume, -6.0f);
    EXPECT_LE(played[0]->volume, 0.0f);
    EXPECT_FLOAT_EQ(played[0]->speed, 1.2f);
    EXPECT_EQ(ShadowLog::Decals().size(), decals + 1) << "a bloody footprint";
    // One footprint costs 20 of the countdown: 500 - 20.
    EXPECT_EQ(player->bloodyFootprintCountdown, 480);
    EXPECT_FLOAT_EQ(player->stepBobAngle, 2.0f * kPi) << "the first association is a movement anim";

    run->currentTime = 0.6f;
    player->ProcessFootsteps();
    played = sounds.Sounds(&player->soundEmitter);
    // The log keeps the first sound, so the count is the total so far and the new one is at index
    // 1.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(isStep(played[1]));
    EXPECT_EQ(global->count, 1) << "the second footstep makes no noise event";

    run->currentTime = 0.3f;
    player->ProcessFootsteps();
    EXPECT_EQ(sounds.Sounds(&player->soundEmitter).size(), 2u) << "between the footsteps";

    // Another anim in full blend covers the footsteps.
    Association(player, 0, 3);
    // The same time made a footstep at the start, so the silence now comes from the second anim.
    run->currentTime = 0.1f;
    player->ProcessFootsteps();
    EXPECT_EQ(sounds.Sounds(&player->soundEmitter).size(), 2u);
}

TEST_F(PedClumpStepTest, ALandingStepLeavesFootprintsAtItsTwoSteps)
{
    CPedEntity* ped = ClumpPed(4, CVec3(0, 0, 1));
    ASSERT_TRUE(ped->mind);
    ped->SetPedFlag(PED_FLAG2_BONES_CURRENT, true);
    ped->SetPedFlag(PED_FLAG_BLOODY_FEET, true);
    auto* land = new CTaskSimpleLand(122);
    ped->mind->taskManager.AssignPrimary(land, 3);
    land->anim = Association(ped, 0, 122);
    land->anim->timeStep = 0.05f;
    struct Case {
        bool flag;
        float time;
        int32_t decals;
    } cases[] = {{true, 0.12f, 1}, {true, 0.22f, 1}, {true, 0.16f, 0}, {false, 0.12f, 0}};
    for (const Case& c : cases) {
        // A footprint uses up part of the countdown, so both blood values are restored for each
        // row.
        ped->bloodyFootprintCountdown = 500;
        ped->SetPedFlag(PED_FLAG_BLOODY_FEET, true);
        ped->SetPedFlag(PED_FLAG_UNTARGETABLE_B, c.flag);
        land->anim->currentTime = c.time;
        const size_t decals = ShadowLog::Decals().size();
        ped->ProcessFootsteps();
        EXPECT_EQ(ShadowLog::Decals().size() - decals, static_cast<size_t>(c.decals))
            << c.time << (c.flag ? "" : " flag clear");
    }
    // The anim belongs to the ped's clump and was lent to the task by hand. It is taken back
    // first, so that removing the task cannot reach it.
    land->anim = nullptr;
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

} // namespace
