/*
 * Drives the swimming task frame by frame in a test world whose water lies flat at height 0, and
 * checks its state, pitch, anims, health loss, ripples and answers to abort requests. A ped is
 * placed by its z, so -10 means ten units under the surface. The tests then call Perform by itself
 * or pair it with an anim step through Run. Stick, settings and input device are globals that the
 * task reads, so the fixture resets the stick on both sides of a test and shuts the device down
 * afterwards. A derived fixture at the end repeats the set-up without the swim anim group.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <cmath>
#include <set>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/worldfx/FxCore.h"
#include "testkit/FxTestEffects.h"
#include "Code/worldfx/WaterSurface.h"
#include "testkit/InputFakes.h"
#include "testkit/MobileSettingsTable.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/WaterFileWriter.h"

namespace {

using testkit::TaskTestWorld;
using Swim = CTaskSimpleSwim;

// An event that is nothing but a type and a priority, so the abort test can sit on either side of
// the priority limit. Copy returns null, so it suits calls that merely read the event.
class SwimTestEvent : public CEvent {
public:
    SwimTestEvent(int32_t type, int32_t priority) : type(type), priority(priority) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
    int32_t priority;
};

class SwimTest : public ::testing::Test {
protected:
    SwimTest() : world({}, {Swim::kSwimGroup}) {}
    // Lets a derived fixture choose the anim lengths and groups, for instance none at all.
    SwimTest(const std::map<int32_t, float>& lengths, const std::vector<int32_t>& groups) : world(lengths, groups) {}
    void SetUp() override
    {
        // A fatal failure here skips the test body but TearDown still runs, so TearDown has to
        // cope with members that were not set.
        ASSERT_TRUE(world.Ok());
        // With a step of 1.0 a rate per unit of time equals the change per frame, which the
        // expected numbers below rely on.
        TaskTestWorld::SetTimeStep(1.0f);
        testkit::SetFlatWater(0.0f);
        // The row is looked up by name and its index kept for the pitch test. It is checked before
        // use, since a negative index would write outside the table.
        invertRow = CMobileSettings::FindRow("FEC_ILU");
        ASSERT_GE(invertRow, 0);
        CMobileSettings::rows[invertRow].value = 0;
        Pad()->currentState.LeftStickX = Pad()->currentState.LeftStickY = 0;
    }
    void TearDown() override
    {
        testkit::ClearWater();
        Pad()->currentState.LeftStickX = Pad()->currentState.LeftStickY = 0;
        // The player data belongs to the static player table and not to the ped, so the link is
        // cut while the ped still exists. Tests with plain swimmers leave player null.
        if (player)
            player->playerData = nullptr;
        CInputDevices::Shutdown();
    }
    static CControlPad* Pad() { return CControlPad::ForPlayer(0); }
    // The player record is static and outlives a test, so the move magnitude is set back to zero
    // here; the stick test counts its 0.07 steps from that start.
    CPedEntity* AddPlayer(float z)
    {
        player = world.AddPed(0, false);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        player->playerData->moveInputMagnitude = 0.0f;
        player->playerData->statValue8 = 1000.0f;
        player->Teleport(0.0f, 0.0f, z);
        return player;
    }
    CPedEntity* AddSwimmer(float z)
    {
        CPedEntity* ped = world.AddPed(4, false);
        ped->Teleport(0.0f, 0.0f, z);
        return ped;
    }
    // A swimmer whose tread and anim block are taken as ready, in the given state and anim.
    static void Ready(Swim& swim, uint16_t state, int32_t anim)
    {
        swim.treadReady = true;
        swim.blockReady = false;   // the first frame references the loaded block
        swim.state = state;
        swim.currentAnim = anim;
    }
    // Runs the task for the frames, with the anims and the clock after each.
    void Run(Swim& swim, CPedEntity* ped, int32_t frames)
    {
        // The task runs before the anims advance, so an anim it starts in a frame is in place for
        // that frame's step.
        for (int32_t i = 0; i < frames; ++i) {
            swim.Perform(ped);
            world.AdvanceAnims();
        }
    }

    // Declared ahead of world, so it is constructed first and destroyed last.
    testkit::MobileSettingsTable settings;   // the options the stick reads, put back after each test
    TaskTestWorld world;
    CPedEntity* player = nullptr;
    int32_t invertRow = -1;
};

TEST_F(SwimTest, OutOfWaterTimeAboveFifteenWalksOrRunsOutOfTheWater)
{
    struct Row {
        int32_t anim;       // the stroke swum when leaving
        int32_t moveState;  // requested on the way out
        int32_t outAnim;    // the move anim blended in
    } rows[] = {{Swim::kAnimBreast, 4, 0}, {Swim::kAnimCrawl, 6, 1}, {Swim::kAnimTread, 1, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "anim " << r.anim);
        CPedEntity* ped = AddSwimmer(-1.0f);
        // Move state 1 is requested first, so the 4 and 6 expected for breaststroke and crawl must
        // come from the task itself.
        ped->RequestMoveState(1);
        Swim swim(nullptr, nullptr);
        swim.outOfWaterTime = 15.0f;
        EXPECT_FALSE(swim.Perform(ped));   // exactly 15.0 keeps swimming
        // Set after the first Perform, because that frame may choose an anim of its own and would
        // overwrite the row's stroke.
        swim.currentAnim = r.anim;
        swim.outOfWaterTime = 15.1f;
        EXPECT_TRUE(swim.Perform(ped));
        EXPECT_EQ(ped->requestedMoveState, r.moveState);
        EXPECT_NE(TaskTestWorld::Anim(ped, r.outAnim), nullptr);
    }
}

TEST_F(SwimTest, PitchUnderWaterFollowsTheStickAndStaysWithinEightyDegrees)
{
    struct Row {
        int32_t stickY;
        uint8_t invert;
        float pitch;
    } rows[] = {{-128, 0, Swim::kMaxPitch}, {128, 0, -Swim::kMaxPitch}, {-128, 1, -Swim::kMaxPitch}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "stick " << r.stickY << " invert " << int(r.invert));
        CPedEntity* ped = AddPlayer(-10.0f);   // deep: no surfacing
        CMobileSettings::rows[invertRow].value = r.invert;   // the invert-look setting
        Pad()->currentState.LeftStickY = static_cast<int16_t>(r.stickY);
        Swim swim(nullptr, nullptr);
        Ready(swim, Swim::SWIM_UNDER_WATER, Swim::kAnimGlide);
        // The limit is checked in each of the 150 frames, so an overshoot that is later corrected
        // still fails. The small margin covers float rounding.
        for (int32_t frame = 0; frame < 150; ++frame) {
            swim.Perform(ped);
            world.AdvanceAnims();
            ASSERT_LE(std::fabs(swim.pitch), Swim::kMaxPitch + 1e-6f) << "frame " << frame;
        }
        EXPECT_EQ(swim.state, Swim::SWIM_UNDER_WATER);
        EXPECT_NEAR(swim.pitch, r.pitch, 1e-5f);
    }
}

TEST_F(SwimTest, SwimmerBelowTheFloorIsHeldThere)
{
    CPedEntity* ped = AddSwimmer(-80.0f);
    ped->moveSpeed = CVec3(0.0f, 0.0f, -0.5f);
    Swim swim(nullptr, nullptr);
    swim.Perform(ped);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, Swim::kLowestZ);
    // Holding the position is not enough: the downward speed of 0.5 must go too, or the ped would
    // press below the floor again.
    EXPECT_GE(ped->moveSpeed.z, 0.0f);
}

TEST_F(SwimTest, FollowDistanceIsDrawnOnceFromFourValues)
{
    CPedEntity* leader = AddSwimmer(0.0f);
    leader->Teleport(10.0f, 0.0f, 0.0f);
    std::set<float> seen;
    for (int32_t i = 0; i < 16; ++i) {
        CPedEntity* ped = AddSwimmer(0.0f);
        Swim swim(nullptr, leader);
        swim.Perform(ped);
        const float drawn = swim.followDistance;
        seen.insert(drawn);
        // Leader and follower lie on the x axis at 10 and 0, so the target is the leader's x less
        // the distance: a draw of 2.5 gives 7.5.
        EXPECT_NEAR(swim.targetPoint.x, 10.0f - drawn, 1e-4f);
        EXPECT_EQ(swim.state, Swim::SWIM_BREASTSTROKE);
        for (int32_t frame = 0; frame < 5; ++frame)
            swim.Perform(ped);
        EXPECT_EQ(swim.followDistance, drawn);
    }
    for (float d : seen)
        EXPECT_TRUE(d == 1.5f || d == 2.0f || d == 2.5f || d == 3.0f) << d;
    // If the four values are equally likely, sixteen equal draws have a chance of about one in a
    // billion.
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(SwimTest, SwimmerUnderWaterDrownsEachFrame)
{
    CPedEntity* ped = AddSwimmer(-10.0f);
    ped->health = 100.0f;
    Swim swim(nullptr, nullptr);
    Ready(swim, Swim::SWIM_UNDER_WATER, Swim::kAnimGlide);
    Run(swim, ped, 3);
    // Three frames at one point of health each: 100 becomes 97.
    EXPECT_FLOAT_EQ(ped->health, 97.0f);
    const CEvent* hurt = ped->mind->eventQueue.FindByType(9);
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(static_cast<const CEventHurt*>(hurt)->weaponType, 53);

    // At the surface a swimmer takes no damage.
    CPedEntity* treading = AddSwimmer(-0.5f);
    treading->health = 100.0f;
    Swim tread(nullptr, nullptr);
    Run(tread, treading, 3);
    EXPECT_FLOAT_EQ(treading->health, 100.0f);
}

TEST_F(SwimTest, PlayerEnteringDeeperThanTwoStartsUnderWater)
{
    struct Row {
        float z;
        uint16_t state;
    } rows[] = {{-2.5f, Swim::SWIM_UNDER_WATER}, {-1.5f, Swim::SWIM_TREAD}};
    for (const Row& r : rows) {
        CPedEntity* ped = AddPlayer(r.z);
        Swim swim(nullptr, nullptr);
        // Stops at the first frame where the tread is ready; the cap of 30 turns a tread that
        // never gets ready into a failure instead of a hang.
        for (int32_t frame = 0; frame < 30 && !swim.treadReady; ++frame) {
            swim.Perform(ped);
            world.AdvanceAnims();
        }
        ASSERT_TRUE(swim.treadReady);
        EXPECT_EQ(swim.state, r.state) << "z " << r.z;
        // The fresh dive from treading turns the player head up once Swim_Under is in.
        if (r.state == Swim::SWIM_UNDER_WATER) {
            Run(swim, ped, 2);
            EXPECT_FLOAT_EQ(swim.pitch, Swim::kMaxPitch);
            EXPECT_EQ(swim.pitchRate, 0.0f);
        }
    }
}

TEST_F(SwimTest, StickAndSwimJumpChangeTheState)
{
    CPedEntity* ped = AddPlayer(-0.5f);
    Swim swim(nullptr, nullptr);
    Ready(swim, Swim::SWIM_TREAD, Swim::kAnimTread);
    Run(swim, ped, 1);   // references the anim block
    Pad()->currentState.LeftStickY = -128;
    // The move ratio rises by 0.07 a frame; past 0.5 the player swims breaststroke.
    for (int32_t frame = 1; frame <= 7; ++frame) {
        // Seven frames give 7 * 0.07 = 0.49, still under 0.5, so the player keeps treading. The
        // eighth gives 0.56 and starts the stroke.
        swim.Perform(ped);
        world.AdvanceAnims();
        EXPECT_NEAR(ped->playerData->moveInputMagnitude, 0.07f * frame, 1e-5f);
        EXPECT_EQ(swim.state, Swim::SWIM_TREAD);
    }
    Run(swim, ped, 1);
    EXPECT_EQ(swim.state, Swim::SWIM_BREASTSTROKE);
    EXPECT_NE(TaskTestWorld::Anim(ped, Swim::kAnimBreast), nullptr);

    auto* device = new testkit::FakeInputDevice(1);
    device->released.insert(MAPPING_JUMP);
    CInputDevices::handler[0] = device;
    swim.Perform(ped);
    EXPECT_EQ(swim.state, Swim::SWIM_JUMP_OUT);
    EXPECT_EQ(swim.currentAnim, Swim::kAnimJumpOut);
    // The jump's upward speed, and the lift of the first frame of the anim blending in.
    EXPECT_FLOAT_EQ(ped->moveSpeed.z, 8.0f / ped->m_mass + 0.0024f);
}

TEST_F(SwimTest, RipplesFollowATreadingSwimmerAndEndWithTheTask)
{
    testkit::FxTestEffects fx(std::vector<std::string>{"water_ripples"});
    ASSERT_TRUE(fx.Ok());
    CPedEntity* ped = AddSwimmer(-0.5f);
    {
        // The inner scope destroys the task before the last check, which shows that its destructor
        // ends the effect.
        Swim swim(nullptr, nullptr);
        Run(swim, ped, 3);
        ASSERT_NE(swim.ripples, nullptr);
        EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 1);
        EXPECT_EQ(swim.ripples->ReadPlayState(), 0) << "playing";
        EXPECT_FLOAT_EQ(swim.ripples->local.pos.z, 0.0f);   // raised 0.5 above the ped
    }
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 0);
}

TEST_F(SwimTest, RequestAbortAnswers)
{
    CPedEntity* ped = AddSwimmer(-0.5f);
    CPedEntity* attacker = AddSwimmer(0.0f);
    Swim swim(nullptr, nullptr);
    // The two priorities mark the limit: an urgent request with 70 is refused and one with 71 is
    // accepted. Damage follows another rule: a hit with a ped behind it is accepted even when
    // merely asked for, one without a source is refused even when urgent.
    const SwimTestEvent low(20, 70);
    const SwimTestEvent high(20, 71);
    CEventHurt hitBySomeone(attacker, 0, 22, 3, 0);
    hitBySomeone.result.healthLost = 5.0f;
    CEventHurt hitByNoOne(nullptr, 0, 53, 3, 0);
    hitByNoOne.result.healthLost = 5.0f;
    struct Row {
        AbortUrgency urgency;
        const CEvent* event;
        bool agrees;
    } rows[] = {
        {ABORT_URGENCY_URGENT, nullptr, false}, {ABORT_URGENCY_URGENT, &low, false},
        {ABORT_URGENCY_URGENT, &high, true},    {ABORT_URGENCY_ASK, &hitBySomeone, true},
        {ABORT_URGENCY_URGENT, &hitByNoOne, false}, {ABORT_URGENCY_IMMEDIATE, nullptr, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(swim.RequestAbort(ped, r.urgency, r.event), r.agrees)
            << "urgency " << r.urgency << " event " << (r.event ? r.event->TypeId() : -1);
    EXPECT_EQ(ped->requestedMoveState, 1);
}

}   // namespace

namespace {

// The data without the swim block: the swimmer does not wait for it. A player treading water still jumps out, the
// strokes and the jump the data lacks playing nothing.
class SwimWithoutClipsTest : public SwimTest {
protected:
    SwimWithoutClipsTest() : SwimTest(std::map<int32_t, float>{}, std::vector<int32_t>{}) {}
};

TEST_F(SwimWithoutClipsTest, WithoutTheSwimBlockAPlayerInTheWaterStillJumpsOut)
{
    CPedEntity* ped = AddPlayer(-0.5f);
    Swim swim(nullptr, nullptr);
    // Just the tread is set by hand. blockReady is left to the task, so finding it true two frames
    // later shows that the missing group did not hold it up.
    swim.treadReady = true;
    Run(swim, ped, 2);
    EXPECT_TRUE(swim.blockReady) << "no block to wait for";
    auto* device = new testkit::FakeInputDevice(1);
    device->released.insert(MAPPING_JUMP);
    CInputDevices::handler[0] = device;
    Run(swim, ped, 1);
    EXPECT_EQ(swim.state, Swim::SWIM_JUMP_OUT);
}

} // namespace
