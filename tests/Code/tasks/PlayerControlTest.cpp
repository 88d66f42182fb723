/*
 * Checks the player control task: its plain stick arithmetic first, then Perform, RequestAbort and
 * UpdateIdles called straight on a ped, with no world frames run in between. Input reaches the
 * task through static state such as the pad, the camera heading and a touch widget, and results
 * are read from the player data and from the fight, crouch or gun task that a test has placed in a
 * secondary slot. Time rules are reached by repeating Perform at 20 ms a step or by setting the
 * game clock. That state outlives a test, so it is reset or put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TouchFakes.h"
#include "Code/hud/TouchControls.h"
#include "Code/ai/PedAimPose.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"

namespace {

using testkit::TaskTestWorld;
using Control = CTaskSimplePlayerControl;

// An event of a chosen type and priority, for the abort rules.
class ControlTestEvent : public CEvent {
public:
    ControlTestEvent(int32_t type, int32_t priority) : type(type), priority(priority) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
    int32_t priority;
};

// The magnitude is the stick length divided by 60: 128 / 60 = 2.1333 and 30 / 60 = 0.5. The cap
// cuts the first to 1 and leaves the second as it is.
TEST(PlayerControlMath, StickMagnitudeAndButton17Cap)
{
    struct Row {
        int32_t x, y;
        bool capped;
        float magnitude;
    } rows[] = {
        {128, 0, false, 2.1333333f}, {0, -128, false, 2.1333333f}, {128, 0, true, 1.0f},
        {30, 0, true, 0.5f},         {0, 0, false, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " capped " << r.capped);
        EXPECT_NEAR(Control::MoveMagnitude(r.x, r.y, r.capped), r.magnitude, 1e-5f);
    }
}

TEST(PlayerControlMath, MoveRatioStepsAtMostPointZeroSevenPerStepAndDropsWhenForbidden)
{
    // The third argument is the time step, and it scales the limit: a step of 2 from 1.0 toward 0
    // takes off 2 x 0.07 and gives 0.86. When movement is forbidden the ratio falls to 0 in one
    // go, with no easing.
    EXPECT_NEAR(Control::StepMoveRatio(0.0f, 2.13f, 1.0f, true), 0.07f, 1e-6f);
    EXPECT_NEAR(Control::StepMoveRatio(1.0f, 0.0f, 2.0f, true), 0.86f, 1e-6f);
    EXPECT_FLOAT_EQ(Control::StepMoveRatio(0.5f, 0.52f, 1.0f, true), 0.52f);   // never overshoots
    EXPECT_FLOAT_EQ(Control::StepMoveRatio(1.2f, 2.13f, 1.0f, false), 0.0f);
}

TEST(PlayerControlMath, StanceStepCommandsAndIdlePicks)
{
    struct Row {
        float side, forward;
        int32_t command;
    } rows[] = {{0.0f, -0.4f, 3}, {0.1f, 0.4f, 5}, {0.5f, -0.2f, 6}, {-0.5f, 0.2f, 4}, {0.0f, 0.0f, 0}};
    // The axis with the larger size chooses the command, and its sign the direction. For {0.1,
    // 0.4} forward wins and gives 5, for {0.5, -0.2} side wins and gives 6; no push at all gives
    // 0.
    for (const Row& r : rows)
        EXPECT_EQ(Control::StanceStepCommand(r.side, r.forward), r.command) << r.side << "," << r.forward;
    for (int32_t last = -1; last < 4; ++last)
        for (int32_t i = 0; i < 50; ++i) {
            const int32_t pick = Control::PickIdle(last);
            EXPECT_NE(pick, last);
            EXPECT_GE(pick, 0);
            EXPECT_LT(pick, 4);
        }
}

class PlayerControlTest : public ::testing::Test {
protected:
    // Player record, camera heading and pad are static, so earlier tests could leave a pushed
    // stick or a ratio above zero behind; they start from zero here.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        player = world.AddPed(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        player->playerData->moveBlend = 0.0f;
        player->playerData->fightMoveX = player->playerData->fightMoveY = 0.0f;
        CGameCamera::viewHeading = 0.0f;
        Pad()->currentState.LeftStickX = Pad()->currentState.LeftStickY = 0;
    }
    void TearDown() override
    {
        Pad()->currentState.LeftStickX = Pad()->currentState.LeftStickY = 0;
        Pad()->currentState.Button[17] = 0;
        player->playerData = nullptr;
    }
    static CControlPad* Pad() { return CControlPad::ForPlayer(0); }
    CTaskSimpleFight* GiveFight()
    {
        // The fight has no target and sits in secondary slot 0, which makes the control task
        // handle the stick as a fight stance. The manager takes the task over, so the test only
        // reads from it.
        auto* fight = new CTaskSimpleFight(nullptr, 0, 2000);
        player->mind->taskManager.AssignSecondary(fight, 0);
        return fight;
    }

    TaskTestWorld world;
    CPedEntity* player = nullptr;
};

TEST_F(PlayerControlTest, MovingOnFootSetsHeadingAndRatioAndNeverFinishes)
{
    Control task;
    Pad()->currentState.LeftStickY = -128;   // pushed forward
    for (int32_t frame = 1; frame <= 3; ++frame) {
        EXPECT_FALSE(task.Perform(player));
        EXPECT_NEAR(player->playerData->moveBlend, 0.07f * frame, 1e-5f);
    }
    EXPECT_NEAR(player->desiredHeading, Control::StickHeading(0, -128, 0.0f), 1e-5f);
    EXPECT_EQ(task.lastFrame, CFrameClock::frameCounter);
    EXPECT_NE(player->bodyPose.state & CPedAimPose::STATE_LEAN, 0) << "the slope lean is refreshed";

    // Letting go walks the ratio back down at the same rate.
    Pad()->currentState.LeftStickY = 0;
    task.Perform(player);
    EXPECT_NEAR(player->playerData->moveBlend, 0.14f, 1e-5f);
}

TEST_F(PlayerControlTest, FightStanceWithoutTargetEndsAfterTwoSecondsOrAtOnceWhenPulledBack)
{
    Control task;
    CTaskSimpleFight* fight = GiveFight();
    // Stick still: 20 ms a frame at time step 1, so the 100th frame reaches 2000 ms.
    for (int32_t frame = 1; frame < 100; ++frame) {
        // Each call adds 20 ms to standTime: after 99 calls it is 1980 and the stance must still
        // hold. The comparison relies on the leaving commands being numbered from FIGHT_LEAVE_IDLE
        // up.
        task.Perform(player);
        ASSERT_LT(fight->requestedCommand, CTaskSimpleFight::FIGHT_LEAVE_IDLE) << "frame " << frame;
    }
    task.Perform(player);
    EXPECT_EQ(task.standTime, 2000);
    EXPECT_EQ(fight->requestedCommand, CTaskSimpleFight::FIGHT_LEAVE_IDLE);

    Control fresh;
    CTaskSimpleFight* second = GiveFight();
    Pad()->currentState.LeftStickY = 100;   // pulled back, beyond 0.5
    fresh.Perform(player);
    EXPECT_EQ(fresh.standTime, 0);
    EXPECT_EQ(second->requestedCommand, CTaskSimpleFight::FIGHT_LEAVE_WALKING);
}

TEST_F(PlayerControlTest, FightStanceEndsAtOnceWithoutAMeleeWeaponOrOnTheCrouchInput)
{
    {
        // A gun drawn: the stance ends the first frame, with a target close by too.
        CWeaponData& gun = CWeaponData::Get(22, player->CurrentWeaponSkill());
        // Get returns a reference to a shared record, so the whole record is copied here and
        // written back once both passes are done.
        const CWeaponData kept = gun;
        gun.fireType = WEAPON_FIRE_INSTANT_HIT;
        player->weapons[2].weaponType = 22;
        player->currentSlot = 2;
        for (const bool withTarget : {false, true}) {
            SCOPED_TRACE(withTarget ? "with a target" : "without a target");
            CPedEntity* near = world.AddPed(4);
            near->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
            player->SetTargetEntity(withTarget ? near : nullptr);
            Control task;
            CTaskSimpleFight* fight = GiveFight();
            task.Perform(player);
            EXPECT_EQ(fight->requestedCommand, CTaskSimpleFight::FIGHT_LEAVE_IDLE);
            player->SetTargetEntity(nullptr);
        }
        gun = kept;
        player->currentSlot = 0;
    }
    // Fists: the crouch input ends it, also for a ped that ignores crouch requests (the stance reads the touch input
    // alone); only a ped that takes them crouches.
    testkit::FakeTouchWidget crouch;
    crouch.released = 1;
    // The static table now points at a local object, so the slot has to be null again before this
    // function returns.
    CTouchControls::widgets[32] = &crouch;
    {
        player->crouchBlocked = 1;
        Control blocked;
        CTaskSimpleFight* ended = GiveFight();
        blocked.Perform(player);
        EXPECT_EQ(ended->requestedCommand, CTaskSimpleFight::FIGHT_LEAVE_IDLE) << "ended, but not by crouching";
        EXPECT_FALSE(player->HasPedFlag(PED_FLAG_CROUCHING));
        player->crouchBlocked = 0;
    }
    Control task;
    CTaskSimpleFight* fight = GiveFight();
    task.Perform(player);
    CTouchControls::widgets[32] = nullptr;
    EXPECT_GE(fight->requestedCommand, CTaskSimpleFight::FIGHT_LEAVE_IDLE);
    EXPECT_EQ(task.standTime, 20) << "one frame in, long before the two seconds";
}

TEST_F(PlayerControlTest, ALockOnPushIsTakenInThePedsFrameWithTheCameraTurned)
{
    CPedEntity* near = world.AddPed(4);
    near->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
    player->SetTargetEntity(near);
    // A quarter turn moves the forward push wholly onto the ped's side axis, so after one step
    // fightMoveX holds 0.07 in size and fightMoveY stays at 0. Taken in the camera's frame the two
    // would be swapped.
    CGameCamera::viewHeading = 1.5707964f;   // the camera looks across the ped
    Pad()->currentState.LeftStickY = -128;   // pushed forward on the screen
    Control task;
    GiveFight();
    task.Perform(player);
    EXPECT_NEAR(std::fabs(player->playerData->fightMoveX), 0.07f, 1e-4f) << "a push across the ped's frame";
    EXPECT_NEAR(player->playerData->fightMoveY, 0.0f, 1e-4f);
    player->SetTargetEntity(nullptr);
    CGameCamera::viewHeading = 0.0f;
}

TEST_F(PlayerControlTest, RequestAbortAnswers)
{
    Control task;
    EXPECT_FALSE(task.RequestAbort(player, ABORT_URGENCY_ASK, nullptr));
    EXPECT_TRUE(task.RequestAbort(player, ABORT_URGENCY_URGENT, nullptr));

    GiveFight();
    // The two priorities lie on either side of the limit: with a fight in slot 0 an urgent event
    // of priority 60 is refused and one of 61 is accepted.
    const ControlTestEvent low(20, 60);
    const ControlTestEvent high(20, 61);
    EXPECT_FALSE(task.RequestAbort(player, ABORT_URGENCY_URGENT, &low));
    EXPECT_TRUE(task.RequestAbort(player, ABORT_URGENCY_URGENT, &high));   // the fight gives way
    // An immediate request is granted even for the event that was refused before, and it must stop
    // the ped at once by zeroing the ratio.
    player->playerData->moveBlend = 1.0f;
    EXPECT_TRUE(task.RequestAbort(player, ABORT_URGENCY_IMMEDIATE, &low));
    EXPECT_FLOAT_EQ(player->playerData->moveBlend, 0.0f);
}

TEST_F(PlayerControlTest, CrouchWalkFollowsTheStickAndAimingMovementIsNormalised)
{
    Control task;
    auto* crouch = new CTaskSimpleCrouch(1, 0, -1);
    player->mind->taskManager.AssignSecondary(crouch, 1);
    player->SetPedFlag(PED_FLAG_CROUCHING, true);
    Pad()->currentState.LeftStickY = -64;   // half a push forward
    task.Perform(player);
    // Crouch input is scaled by 128, so -64 aims at -0.5. The forward input eases toward that and
    // is checked for its sign only, while moveBlend takes the full 0.5 in the same call.
    EXPECT_FLOAT_EQ(crouch->sideInput, 0.0f);
    EXPECT_LT(crouch->forwardInput, 0.0f);   // eases toward -0.5
    EXPECT_FLOAT_EQ(player->playerData->moveBlend, 0.5f);
    player->SetPedFlag(PED_FLAG_CROUCHING, false);

    // A diagonal full push while aiming is cut to length 1 before the use-gun task gets it.
    CWeaponData& data = CWeaponData::Get(22, 1);
    const uint32_t keptFlags = data.flags;
    data.flags &= ~0x6u;
    auto* gun = new CTaskSimpleUseGun(nullptr, 1, 1, false, 0.0f, 0.0f, 0.0f);
    gun->weaponData = &data;
    player->mind->taskManager.AssignSecondary(gun, 0);
    Pad()->currentState.LeftStickX = 128;
    Pad()->currentState.LeftStickY = -128;
    // Twenty calls give the movement time to settle. A full diagonal is (1, -1) with length 1.414;
    // divided by that, both parts become 0.7071 in size.
    for (int32_t frame = 0; frame < 20; ++frame)
        task.Perform(player);
    EXPECT_NEAR(gun->moveX, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(gun->moveY, -std::sqrt(0.5f), 1e-5f);
    data.flags |= 0x4;   // weapons that hold the ped still while aiming
    for (int32_t frame = 0; frame < 20; ++frame)
        task.Perform(player);
    EXPECT_FLOAT_EQ(gun->moveX, 0.0f);
    EXPECT_FLOAT_EQ(gun->moveY, 0.0f);
    data.flags = keptFlags;
}

TEST_F(PlayerControlTest, TheIdleClockRestartsWhileThePhoneIsOut)
{
    Control task;
    const uint32_t savedNow = CFrameClock::gameTimeMs;
    player->animGroup = 54;   // a player body group
    struct Row {
        const char* what;
        int32_t flag;   // -1 none
        bool restarts;
    } rows[] = {
        {"standing still", -1, false},
        {"busy with the phone", PED_FLAG2_PHONE_BUSY, true},
        {"not looking around", PED_FLAG2_NO_LOOK_AROUND, false},
        {"crouching", PED_FLAG_CROUCHING, true},
    };
    // The clock reads 40000 and the timer 1000, so a restart shows as 40000 and a timer left alone
    // as 1000. PED_FLAG2_NO_LOOK_AROUND leaves the timer alone, though it does keep an idle from
    // starting.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CFrameClock::gameTimeMs = 40000;
        player->playerData->idleTimer = 1000;
        if (r.flag >= 0)
            player->SetPedFlag(r.flag, true);
        player->RequestMoveState(1);
        task.UpdateIdles(player);
        EXPECT_EQ(player->playerData->idleTimer, r.restarts ? 40000 : 1000);
        if (r.flag >= 0)
            player->SetPedFlag(r.flag, false);
    }
    CFrameClock::gameTimeMs = savedNow;
}

// A player standing idle with the "playidles" block loaded in the streamer.
class PlayerIdleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        player = world.AddPed(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        player->animGroup = 54;
        player->RequestMoveState(1);
        resource = Control::kIdleResourceBase + task.idleBlock;
        ASSERT_GE(task.idleBlock, 0);
        // The record is indexed only after the block number has been checked, since a negative
        // idleBlock would point at some other resource.
        saved = Streamer().records[resource];
        Streamer().records[resource].state = RESSTATE_LOADED;
        // The resource gets both marks of a loaded one, the state and a place in the loaded list.
        // TearDown unlinks it first and then writes the saved record back.
        StreamerInsertAfter(kLoadedListHead, resource);
        savedNow = CFrameClock::gameTimeMs;
        Control::lastIdleStart = 0;
    }
    void TearDown() override
    {
        StreamerUnlink(resource);
        Streamer().records[resource] = saved;
        CFrameClock::gameTimeMs = savedNow;
        player->playerData = nullptr;
    }
    bool IdlePlaying() const
    {
        for (int32_t i = 0; i < 4; ++i)
            if (TaskTestWorld::Anim(player, Control::kIdleAnimFirst + i))
                return true;
        return false;
    }

    // Members are built in this order, so the task is created with the world already set up, and
    // its idleBlock is there before SetUp reads it.
    TaskTestWorld world{{{261, 1.0f}, {262, 1.0f}, {263, 1.0f}, {264, 1.0f}}, {Control::kIdleAnimGroup}};
    Control task;
    CPedEntity* player = nullptr;
    int32_t resource = 0;
    CResourceRecord saved{};
    uint32_t savedNow = 0;
};

TEST_F(PlayerIdleTest, AnIdleStartsAfterTwentySecondsUnlessEitherPhoneFlagIsUp)
{
    const int32_t flags[] = {-1, PED_FLAG2_NO_LOOK_AROUND, PED_FLAG2_PHONE_BUSY};
    for (const int32_t flag : flags) {
        SCOPED_TRACE(flag);
        // Timer and last start are both reset on each pass, because the first pass does start an
        // idle. The clock then stands one millisecond past twenty seconds.
        Control::lastIdleStart = 0;
        player->playerData->idleTimer = 0;
        CFrameClock::gameTimeMs = 20001;
        if (flag >= 0)
            player->SetPedFlag(flag, true);
        task.UpdateIdles(player);
        EXPECT_EQ(IdlePlaying(), flag < 0);
        if (flag >= 0)
            player->SetPedFlag(flag, false);
        // Removes the idle of the first pass, which IdlePlaying() would otherwise report again in
        // the flagged passes.
        AnimClumpDestroyAssociations(player->GetClump());
    }
}

TEST_F(PlayerControlTest, FlushGivesThePlayerAFreshControlTask)
{
    player->mind->taskManager.AssignPrimary(new CTaskSimplePlayerControl, 4);
    CTask* before = player->mind->taskManager.GetPrimary(4);
    // After the flush the old pointer is only compared, not followed, as the task behind it may be
    // gone.
    player->mind->FlushAll(true);
    CTask* after = player->mind->taskManager.GetPrimary(4);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetTypeId(), 0);
    EXPECT_NE(after, before);
}

}   // namespace
