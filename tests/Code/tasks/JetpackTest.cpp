/*
 * Tests the jetpack flight task at several levels: physics from fields set directly, input through
 * a fake device and Perform, then aborting, dropping the pack and drawing the nozzles. The base
 * fixture prepares player 0, the pad, the pack model's streaming state and the camera's ground
 * level, which are globals, and puts back the player data and streaming state afterwards. Perform
 * turns input into hover, thrust and strafe and moves the ped; Render reads those same fields to
 * turn the nozzles and fade their effects. Once done is set the flight is over, and both methods
 * act on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/worldfx/FxCore.h"
#include "testkit/FxTestEffects.h"
#include "testkit/InputFakes.h"
#include "testkit/PedSoundLog.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;
using Jetpack = CTaskSimpleJetpackFlight;


// Carries just the two values the abort rules look at, so a row can pair any type with any
// priority.
class JetpackTestEvent : public CEvent {
public:
    JetpackTestEvent(int32_t type, int32_t priority) : type(type), priority(priority) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    // Gives no copy, so this event suits only direct calls such as RequestAbort and not a queue
    // that keeps copies.
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
    int32_t priority;
};

// The drag the flight applies to a speed over a time step.
CVec3 Dragged(const CVec3& v, float step) { return v * std::pow(std::max(0.0f, 1.0f - 0.02f * v.Length()), step); }

class JetpackTest : public ::testing::Test {
protected:
    // The old player data and model state are saved before they are overwritten, because TearDown
    // writes the saved values back.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        savedData = CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].playerData = CPlayerData{};
        savedState = Streamer().records[Jetpack::kPackModel].state;
        // The flight waits until the pack model is loaded, so without this most tests would see no
        // movement.
        Streamer().records[Jetpack::kPackModel].state = RESSTATE_LOADED;
        // The camera's ground level is 0 under a camera that has not moved.
        CGameCamera::cameraMatrix.position = CGameCamera::groundLevelPosition;
        // With the ground at 0, a flyer's z is also his height above ground, which is what the
        // thrust limit depends on.
        CGameCamera::groundLevels[2] = 0.0f;
        Pad()->currentState.LeftStickX = Pad()->currentState.LeftStickY = 0;
        Pad()->jetpackActive = 1;
    }
    void TearDown() override
    {
        CInputDevices::Shutdown();
        Pad()->jetpackActive = 0;
        Streamer().records[Jetpack::kPackModel].state = savedState;
        // Stays null in a test that adds no flyer. Otherwise the global record must let go of the
        // ped here, before the world member is destroyed.
        if (player) {
            player->playerData = nullptr;
            CPlayerRecord::ms_players[0].ped = nullptr;
        }
        CPlayerRecord::ms_players[0].playerData = savedData;
    }
    static CControlPad* Pad() { return CControlPad::ForPlayer(0); }
    // A player in the air at the height, upright, facing +y.
    CPedEntity* AddFlyer(float z)
    {
        player = world.AddPed(0, false);
        // Points into the global record, so the flight works on the fresh data that SetUp put
        // there.
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::currentPlayer = 0;
        player->Teleport(0.0f, 0.0f, z);
        // Both flags are cleared, so the ped counts as airborne now and in the frame before.
        player->SetPedFlag(PED_FLAG_ON_GROUND, false);
        player->SetPedFlag(PED_FLAG_WAS_ON_GROUND, false);
        return player;
    }
    // Puts a fresh device with nothing pressed in slot 0. Calling it again therefore also serves
    // as letting go of every key.
    testkit::FakeInputDevice* Device(int32_t kind)
    {
        CInputDevices::Shutdown();
        auto* d = new testkit::FakeInputDevice(kind);
        CInputDevices::handler[0] = d;
        return d;
    }

    TaskTestWorld world;
    CPedEntity* player = nullptr;
    CPlayerData savedData;
    uint8_t savedState = RESSTATE_NOT_LOADED;
};

// Calls ApplyPhysics directly with the control fields already set, so neither input nor the wait
// for the model plays a part.
TEST_F(JetpackTest, LiftThrustHoverAndDragMoveThePed)
{
    const float sinTilt = std::sin(Jetpack::kMaxTilt);
    const float cosTilt = std::cos(Jetpack::kMaxTilt);
    // Expected speeds are given before drag, and forces grow with the time step. Thrust fades from
    // full at 100 to none at 120: upright it adds 0.0048 * 0.75 = 0.0036, at 110 half of that,
    // 0.0018, and over a step of 1.667 about 0.0030. The tilted row uses cosTilt uncapped, so it
    // holds only while the cosine of kMaxTilt is no more than 0.75.
    struct Row {
        const char* what;
        float step;
        bool hover;
        int8_t thrust;
        float tilt;
        float strafe;
        float height;     // above the camera's ground level
        CVec3 speed;      // before the step
        CVec3 expected;   // before the drag
    } rows[] = {
        {"lift", 1.0f, false, 0, 0.0f, 0.0f, 50.0f, {0, 0, 0}, {0, 0, 0.0064f}},
        {"lift over a longer step", 1.667f, false, 0, 0.0f, 0.0f, 50.0f, {0, 0, 0}, {0, 0, 0.0064f * 1.667f}},
        {"half lift while thrusting down", 1.0f, false, -1, 0.0f, 0.0f, 50.0f, {0, 0, 0}, {0, 0, 0.0032f}},
        {"thrust up, vertical part capped at 0.75", 1.0f, false, 1, 0.0f, 0.0f, 50.0f, {0, 0, 0},
         {0, 0, 0.0064f + 0.0048f * 0.75f}},
        {"full thrust at 100", 1.0f, false, 1, 0.0f, 0.0f, 100.0f, {0, 0, 0}, {0, 0, 0.0064f + 0.0036f}},
        {"half thrust at 110", 1.0f, false, 1, 0.0f, 0.0f, 110.0f, {0, 0, 0}, {0, 0, 0.0064f + 0.0018f}},
        {"no thrust at 120", 1.0f, false, 1, 0.0f, 0.0f, 120.0f, {0, 0, 0}, {0, 0, 0.0064f}},
        {"half thrust at 110 over a longer step", 1.667f, false, 1, 0.0f, 0.0f, 110.0f, {0, 0, 0},
         {0, 0, (0.0064f + 0.0018f) * 1.667f}},
        {"thrust tilted forward", 1.0f, false, 1, Jetpack::kMaxTilt, 0.0f, 50.0f, {0, 0, 0},
         {0, -sinTilt * 0.0048f, 0.0064f + cosTilt * 0.0048f}},
        {"strafe right", 1.0f, false, 0, 0.0f, 1.0f, 50.0f, {0, 0, 0}, {0.0024f, 0, 0.0064f}},
        // Hover holds the ped against gravity, then brakes what is left of its speed.
        {"hover stops a ped slower than 0.003", 1.0f, true, 0, 0.0f, 0.0f, 50.0f, {0.0029f, 0, -0.008f}, {0, 0, 0}},
        {"hover slows 0.0035 by 0.003", 1.0f, true, 0, 0.0f, 0.0f, 50.0f, {0.0035f, 0, -0.008f}, {0.0005f, 0, 0}},
        {"hover slows 0.01 by 0.004", 1.0f, true, 0, 0.0f, 0.0f, 50.0f, {0.01f, 0, -0.008f}, {0.006f, 0, 0}},
        {"hover brake over a longer step", 1.667f, true, 0, 0.0f, 0.0f, 50.0f, {0.01f, 0, -0.008f * 1.667f},
         {0.01f - 0.004f * 1.667f, 0, 0}},
        // A speed of 50 or more leaves no speed at all rather than a broken one.
        {"drag stops a ped at 60", 1.667f, false, 0, 0.0f, 0.0f, 50.0f, {60.0f, 0, 0}, {60.0f, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TaskTestWorld::SetTimeStep(r.step);
        CPedEntity* ped = AddFlyer(r.height);
        ped->moveSpeed = r.speed;
        Jetpack jet(nullptr, 0, nullptr, 10.0f);
        jet.hover = r.hover;
        jet.thrust = r.thrust;
        jet.tilt = r.tilt;
        jet.strafe = r.strafe;
        jet.ApplyPhysics(ped);
        // Drag comes last and works on the speed that the forces have already changed.
        const CVec3 want = Dragged(r.expected, r.step);
        EXPECT_NEAR(ped->moveSpeed.x, want.x, 1e-6f);
        EXPECT_NEAR(ped->moveSpeed.y, want.y, 1e-6f);
        EXPECT_NEAR(ped->moveSpeed.z, want.z, 1e-6f);
        // At speed 60 the drag base is 1 - 1.2 = -0.2. Raised to 1.667 that would be NaN, so the
        // base is held at 0 and the ped stops.
        EXPECT_TRUE(std::isfinite(ped->moveSpeed.x));
        // The flight remembers the speed after drag; the lean is worked out from the change
        // against it in the next step.
        EXPECT_EQ(jet.lastMoveSpeed.x, ped->moveSpeed.x);
    }
}

// Pushes the ped the same way for 40 frames and expects the lean to settle exactly at its limit,
// or at 0 for a ped on the ground.
TEST_F(JetpackTest, LeansFollowTheAccelerationAndStayWithinFortyFiveDegrees)
{
    struct Row {
        const char* what;
        float step;
        CVec3 push;        // speed added before every step
        bool onGround;
        float leanA, leanB;
    } rows[] = {
        {"pushed forward", 1.0f, {0, 0.5f, 0}, false, Jetpack::kMaxLean, 0.0f},
        {"pushed back over longer steps", 1.667f, {0, -0.5f, 0}, false, -Jetpack::kMaxLean, 0.0f},
        {"pushed right", 1.0f, {0.5f, 0, 0}, false, 0.0f, Jetpack::kMaxLean},
        {"on the ground nothing leans", 1.0f, {0, 0.5f, 0}, true, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TaskTestWorld::SetTimeStep(r.step);
        CPedEntity* ped = AddFlyer(50.0f);
        // Has to follow AddFlyer, which clears the flag.
        ped->SetPedFlag(PED_FLAG_ON_GROUND, r.onGround);
        Jetpack jet(nullptr, 0, nullptr, 10.0f);
        jet.hover = true;   // no lift: only the pushes accelerate the ped
        for (int32_t frame = 0; frame < 40; ++frame) {
            // Starting from the remembered speed makes the change in each frame exactly the push,
            // whatever drag and hover braking took off before.
            ped->moveSpeed = jet.lastMoveSpeed + r.push;
            jet.ApplyPhysics(ped);
            // Checked in every frame, because a lean that overshoots and comes back would pass the
            // final check.
            ASSERT_LE(std::fabs(jet.leanA), Jetpack::kMaxLean) << "frame " << frame;
            ASSERT_LE(std::fabs(jet.leanB), Jetpack::kMaxLean) << "frame " << frame;
        }
        EXPECT_NEAR(jet.leanA, r.leanA, 1e-6f);
        EXPECT_NEAR(jet.leanB, r.leanB, 1e-6f);
    }
}

// Runs the whole path from a held mapping through the pad to the flight's fields, for a gamepad
// and for a keyboard.
TEST_F(JetpackTest, FlightInputsSetHoverThrustAndStrafe)
{
    struct Row {
        const char* what;
        int32_t device;     // handler kind; 2 a keyboard
        std::vector<int32_t> held;
        bool hover;
        int8_t thrust;
        // Strafe moves by 0.1 a frame towards the held side, so five frames give 0.5, negative to
        // the left.
        float strafe;       // after five frames
    } rows[] = {
        {"gamepad hover", 1, {MAPPING_HANDBRAKE}, true, 0, 0.0f},
        {"gamepad accelerate", 1, {MAPPING_ACCELERATE}, false, 1, 0.0f},
        {"gamepad brake", 1, {MAPPING_BRAKE}, false, -1, 0.0f},
        {"gamepad look left strafes", 1, {MAPPING_VEHICLE_LOOK_LEFT}, false, 0, -0.5f},
        {"gamepad look right strafes", 1, {MAPPING_VEHICLE_LOOK_RIGHT}, false, 0, 0.5f},
        {"keyboard ascend", 2, {MAPPING_FLIGHT_ASCEND}, false, 1, 0.0f},
        {"keyboard descend", 2, {MAPPING_FLIGHT_DESCEND}, false, -1, 0.0f},
        {"keyboard ascend and descend", 2, {MAPPING_FLIGHT_ASCEND, MAPPING_FLIGHT_DESCEND}, false, 0, 0.0f},
        {"keyboard brake", 2, {MAPPING_BRAKE}, false, -1, 0.0f},
        {"keyboard hover", 2, {MAPPING_HANDBRAKE}, true, 0, 0.0f},
    };
    // Created before the first Perform, so that it catches the loops being started.
    PedSoundLog sounds;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CPedEntity* ped = AddFlyer(50.0f);
        testkit::FakeInputDevice* device = Device(r.device);
        for (int32_t mapping : r.held)
            device->down[mapping] = 1.0f;
        Jetpack jet(nullptr, 0, nullptr, 10.0f);
        for (int32_t frame = 0; frame < 5; ++frame)
            EXPECT_FALSE(jet.Perform(ped));
        EXPECT_EQ(jet.hover, r.hover);
        EXPECT_EQ(jet.thrust, r.thrust);
        EXPECT_NEAR(jet.strafe, r.strafe, 1e-5f);
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_USING_JETPACK));
        // The three engine loops run; five frames of thrust raise loop A by 15 dB a frame, else loop B rises 6.
        EXPECT_EQ(ped->soundEmitter.jetpackActive, 1);
        // Three entries after five frames: each loop is started once and then kept, not started
        // again every frame.
        EXPECT_EQ(sounds.Played(&ped->soundEmitter),
                  (std::vector<std::pair<int16_t, int16_t>>{{19, 26}, {5, 10}, {0, 0}}));
        ASSERT_NE(ped->soundEmitter.jetpackSounds[1], nullptr);
        // Both loops start at -100. Five frames of upward thrust give -100 + 5 * 15 = -25 for the
        // first; without it the second reaches -100 + 5 * 6 = -70. Hovering and thrusting down
        // count as no upward thrust.
        EXPECT_FLOAT_EQ(ped->soundEmitter.jetpackSounds[0]->volume, r.thrust == 1 ? -25.0f : -100.0f);
        EXPECT_FLOAT_EQ(ped->soundEmitter.jetpackSounds[1]->volume, r.thrust == 1 ? -100.0f : -70.0f);
    }
    // Let go, the strafe drifts back by 0.05 a frame.
    CPedEntity* ped = AddFlyer(50.0f);
    Device(1)->down[MAPPING_VEHICLE_LOOK_LEFT] = 1.0f;
    Jetpack jet(nullptr, 0, nullptr, 10.0f);
    for (int32_t frame = 0; frame < 5; ++frame)
        jet.Perform(ped);
    // Swapping in an untouched device releases the key; one more frame then brings the strafe from
    // -0.5 to -0.45.
    Device(1);
    jet.Perform(ped);
    EXPECT_NEAR(jet.strafe, -0.45f, 1e-5f);
}

// A flight whose model is missing must neither end nor move the ped, and the same task must start
// working once the model arrives.
TEST_F(JetpackTest, FlightWaitsForThePackModel)
{
    Streamer().records[Jetpack::kPackModel].state = RESSTATE_NOT_LOADED;
    CPedEntity* ped = AddFlyer(50.0f);
    Jetpack jet(nullptr, 0, nullptr, 10.0f);
    // False means the task goes on, so waiting for the model does not count as finishing.
    EXPECT_FALSE(jet.Perform(ped));
    EXPECT_EQ(ped->moveSpeed.z, 0.0f);   // no physics while waiting
    Streamer().records[Jetpack::kPackModel].state = RESSTATE_LOADED;
    EXPECT_FALSE(jet.Perform(ped));
    EXPECT_GT(ped->moveSpeed.z, 0.0f);
}

TEST_F(JetpackTest, DyingFlyerDriftsWithoutControl)
{
    CPedEntity* ped = AddFlyer(50.0f);
    // Held down all the time, so a thrust of 0 below proves that input is ignored.
    Device(1)->down[MAPPING_ACCELERATE] = 1.0f;
    // Still above zero, yet it already counts as dying.
    ped->health = 0.5f;
    Jetpack jet(nullptr, 0, nullptr, 10.0f);
    // Hover, thrust and tilt start out set, so the first frame has to clear them and not merely
    // leave them alone.
    jet.hover = true;
    jet.thrust = 1;
    jet.tilt = 1.0f;
    for (int32_t frame = 0; frame < 30; ++frame) {
        jet.Perform(ped);
        // Strafe is the one control that may still wander, up to 3 to either side.
        ASSERT_LE(std::fabs(jet.strafe), 3.0f);
        ASSERT_FALSE(jet.hover);
        ASSERT_EQ(jet.thrust, 0);
        ASSERT_EQ(jet.tilt, 0.0f);
    }
}

// Agreeing to an abort and ending the flight are separate results. A player order (58) is agreed
// to while the flight goes on, so a caller cannot take a true return to mean that the pack is off.
TEST_F(JetpackTest, AbortsByEvent)
{
    struct Row {
        const char* what;
        int32_t eventType;   // -1 none
        int32_t priority;
        float health;
        bool onGround;
        // What RequestAbort returns; the next field is whether the flight is over afterwards.
        bool agrees;
        bool done;
    } rows[] = {
        {"no event", -1, 0, 100.0f, false, true, true},
        {"hurt while alive", 9, 70, 100.0f, true, false, false},
        {"hurt while dead in the air", 9, 70, 0.0f, false, false, false},
        {"hurt while dead on the ground", 9, 70, 0.0f, true, true, true},
        {"player order", 58, 0, 100.0f, false, true, false},
        {"low priority", 30, 62, 100.0f, false, false, false},
        {"priority 63", 30, 63, 100.0f, false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CPedEntity* ped = AddFlyer(50.0f);
        ped->health = r.health;
        Jetpack jet(nullptr, 0, nullptr, 10.0f);
        // One frame starts the engine loops, without which the check that they stop would prove
        // nothing.
        jet.Perform(ped);
        // Set only after that frame, so every row begins its flight in the air.
        ped->SetPedFlag(PED_FLAG_ON_GROUND, r.onGround);
        const JetpackTestEvent event(r.eventType, r.priority);
        // The row with type -1 passes no event at all, which ends the flight whatever the ped's
        // state.
        EXPECT_EQ(jet.RequestAbort(ped, ABORT_URGENCY_URGENT, r.eventType < 0 ? nullptr : &event), r.agrees);
        EXPECT_EQ(jet.done, r.done);
        EXPECT_EQ(ped->soundEmitter.jetpackActive, r.done ? 0 : 1);
        EXPECT_EQ(ped->soundEmitter.jetpackSounds[0] != nullptr, !r.done) << "the loops stop with the flight";
        // A finished flight reports true on its next Perform, and a refused abort leaves it
        // running.
        EXPECT_EQ(jet.Perform(ped), r.done);
    }
}

TEST_F(JetpackTest, DroppingThePackLeavesAPickupAndEndsTheFlight)
{
    CPedEntity* ped = AddFlyer(12.0f);
    Jetpack jet(nullptr, 0, nullptr, 10.0f);
    jet.Perform(ped);
    // Set beforehand so that the drop has to clear them.
    jet.hover = true;
    jet.strafe = 0.5f;
    // Starts the pickup list afresh, so the dropped pack can be looked for in slot 0.
    CPickupManager::Init();
    jet.DropJetpack(ped);
    const CPickup& pack = CPickupManager::ms_pickups[0];
    EXPECT_EQ(pack.model, 370);
    EXPECT_EQ(pack.kind, 5);
    EXPECT_EQ(pack.position[2], 99);   // no ground below the flyer: 0.4 above him (12.4, in eighths)
    EXPECT_TRUE(jet.done);
    EXPECT_FALSE(jet.hover);
    EXPECT_EQ(jet.strafe, 0.0f);
    EXPECT_EQ(ped->stowedWeaponType, CPedEntity::kNoWeaponType);
    EXPECT_TRUE(jet.Perform(ped));
    // A second drop leaves no second pack.
    jet.DropJetpack(ped);
    // Kind 0 marks a slot that is still free: the flight was already done, so the second call
    // added nothing.
    EXPECT_EQ(CPickupManager::ms_pickups[1].kind, 0);
    CPickupManager::Shutdown();
}

// The pack with its two nozzle frames, as found when the pack was made.
class JetpackDrawTest : public JetpackTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the clump lives entirely
        // inside its setup.
        JetpackTest::SetUp();
        clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(clump, root);
        for (int32_t i = 0; i < 2; ++i) {
            nozzles[i] = SgFrameCreate();
            // The nozzles sit 0.2 to either side of the root; the turning test checks that drawing
            // keeps this offset.
            nozzles[i]->modelling.pos = {i == 0 ? 0.2f : -0.2f, -0.1f, 0.05f};
            SgFrameAddChild(root, nozzles[i]);
        }
    }
    // The nozzle turned about x and then y by the angles (degrees), at its own position.
    static void ExpectTurned(const SgFrame* nozzle, float xDegrees, float yDegrees)
    {
        SgMatrix m{};
        const SgV3d ax{1.0f, 0.0f, 0.0f}, ay{0.0f, 1.0f, 0.0f};
        // The first turn replaces the zeroed matrix and the second is combined with it. The order
        // matters as soon as both angles are non-zero, as in the row with tilt, turn and strafe.
        SgMatrixRotate(&m, &ax, xDegrees, SG_COMBINE_REPLACE);
        SgMatrixRotate(&m, &ay, yDegrees, SG_COMBINE_PRE);
        const SgMatrix& n = nozzle->modelling;
        const SgV3d got[3] = {n.right, n.up, n.at};
        const SgV3d want[3] = {m.right, m.up, m.at};
        for (int32_t row = 0; row < 3; ++row) {
            EXPECT_NEAR(got[row].x, want[row].x, 1e-4f) << "row " << row;
            EXPECT_NEAR(got[row].y, want[row].y, 1e-4f) << "row " << row;
            EXPECT_NEAR(got[row].z, want[row].z, 1e-4f) << "row " << row;
        }
    }

    void TearDown() override
    {
        // The nozzles hang below the clump's root frame, so they are not destroyed one by one.
        if (clump)
            SgClumpDestroy(clump);
        JetpackTest::TearDown();
    }

    SgClump* clump = nullptr;
    SgFrame* nozzles[2] = {};
};

TEST_F(JetpackDrawTest, NozzlesWobbleWhileHoveringAndOtherwiseFollowTiltTurnAndStrafe)
{
    struct Row {
        const char* what;
        bool hover;
        uint32_t time;
        float tiltDegrees;
        float turn;      // desired heading minus the last heading, radians
        float strafe;
        // Expected angles in degrees. Hovering gives x = 45 * sine, negated for the second nozzle,
        // and y = 45 * cosine for both. Otherwise a turn of 0.1 adds 57.3 to the tilt on one
        // nozzle and takes it off the other, and strafe tips only the nozzle on its side, 0.5
        // giving 22.5. In the last row 30 + 114.6 is cut to 90, while 30 - 114.6 = -84.6 is within
        // the limit.
        float x1, y1, x2, y2;
    } rows[] = {
        // One cycle every 500 ms: a quarter cycle in, the sine is 1.
        {"hover wobble at a quarter cycle", true, 125, 0, 0, 0, 45.0f, 0.0f, -45.0f, 0.0f},
        {"hover wobble at a full cycle", true, 500, 0, 0, 0, 0.0f, 45.0f, 0.0f, 45.0f},
        {"tilt, turn and strafe right", false, 0, 30.0f, 0.1f, 0.5f, 30.0f + 57.29578f, 22.5f, 30.0f - 57.29578f, 0.0f},
        {"turn clamped to 0.2 and tilt to 90", false, 0, 30.0f, 1.0f, -1.0f, 90.0f, 0.0f, 30.0f - 114.59156f, -45.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CPedEntity* ped = AddFlyer(50.0f);
        // Time drives only the hover wobble, so the other rows leave the clock as it is.
        if (r.time)
            TaskTestWorld::SetTime(r.time);
        Jetpack jet(nullptr, 0, nullptr, 10.0f);
        jet.packClump = clump;
        jet.nozzleFrames[0] = nozzles[0];
        jet.nozzleFrames[1] = nozzles[1];
        jet.hover = r.hover;
        jet.tilt = r.tiltDegrees * kPi / 180.0f;
        jet.strafe = r.strafe;
        // Sets the last heading to the present one, so the difference from the desired heading is
        // exactly the row's turn.
        jet.lastHeading = ped->heading;
        ped->desiredHeading = ped->heading + r.turn;
        jet.Render(ped);
        ExpectTurned(nozzles[0], r.x1, r.y1);
        ExpectTurned(nozzles[1], r.x2, r.y2);
        // Turning rewrites the nozzle's matrix, and its position must come through unchanged.
        EXPECT_EQ(nozzles[0]->modelling.pos.x, 0.2f);
        // Drawing stores the heading it used, so the next frame measures its turn from there.
        EXPECT_EQ(jet.lastHeading, ped->heading);
        jet.packClump = nullptr;   // the fixture's clump outlives the task
        jet.nozzleFrames[0] = jet.nozzleFrames[1] = nullptr;
    }
}

TEST_F(JetpackDrawTest, NozzleEffectsFadeInAndOutOverTenFrames)
{
    testkit::FxTestEffects fx(std::vector<std::string>{"jetpack"});
    ASSERT_TRUE(fx.Ok());
    CPedEntity* ped = AddFlyer(50.0f);
    Jetpack jet(nullptr, 0, nullptr, 10.0f);
    jet.packClump = clump;
    jet.nozzleFrames[0] = nozzles[0];
    jet.nozzleFrames[1] = nozzles[1];
    // Drawing does not read the pad, so the thrust that feeds the fade is set directly.
    jet.thrust = 1;
    for (int32_t frame = 1; frame <= 10; ++frame) {
        // The first call creates both effects; later ones only raise the emission by 0.1.
        jet.Render(ped);
        ASSERT_NE(jet.nozzleEffect1, nullptr);
        ASSERT_NE(jet.nozzleEffect2, nullptr);
        EXPECT_NEAR(jet.emission, 0.1f * static_cast<float>(frame), 1e-5f);
        EXPECT_EQ(jet.nozzleEffect2->frozen, 1);
        // The second effect does not run on its own clock: it is frozen at a time that follows the
        // emission, up to 256 at full emission.
        EXPECT_EQ(jet.nozzleEffect2->frozenTime, static_cast<uint16_t>(jet.emission * 256.0f));
    }
    // Compared exactly, although repeatedly adding 0.1 in floating point need not land on 1; the
    // fade has to stop at its limit. The same holds for 0 further down.
    EXPECT_EQ(jet.emission, 1.0f);
    EXPECT_EQ(jet.nozzleEffect1->ReadPlayState(), 0) << "playing";
    EXPECT_NE(jet.nozzleEffect1->flags & CFxEffectInstance::kLocalEmission, 0);
    // The effect keeps its own copy of the nozzle's matrix.
    ASSERT_NE(jet.nozzleEffect1->flags & CFxEffectInstance::kOwnsParent, 0);
    // A different address with the same position shows a copy and not a shared pointer, so the
    // effect does not depend on the frame's own matrix staying in memory.
    EXPECT_NE(jet.nozzleEffect1->parent, SgFrameGetWorldMatrix(nozzles[0]));
    EXPECT_EQ(jet.nozzleEffect1->parent->pos.x, SgFrameGetWorldMatrix(nozzles[0])->pos.x);
    EXPECT_EQ(jet.nozzleEffect1->local.pos.z, -0.15f);
    jet.thrust = 0;
    for (int32_t frame = 1; frame <= 10; ++frame)
        jet.Render(ped);
    EXPECT_EQ(jet.emission, 0.0f);
    // A finished flight takes its effects away.
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 2);
    jet.done = true;
    // Drawing is what drops the effects after the flight has ended, so it has to be called once
    // more after done is set.
    jet.Render(ped);
    EXPECT_EQ(jet.nozzleEffect1, nullptr);
    // Marked: they go with the core's next frames.
    gFxCore.Update(nullptr, 0.02f);
    gFxCore.Update(nullptr, 0.02f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 0);
    // The clump belongs to the fixture, which destroys it in TearDown, so the task must not still
    // hold it when it goes.
    jet.packClump = nullptr;
}

}   // namespace
