/*
 * Drives the crouch task through its life: keeping it alive with input, rolling, giving way to
 * shot lines, running out of time, saving, and being started by the ped's mind. A crouch mostly
 * runs in secondary slot 1 here; the duck from shots runs in a primary slot and shares the
 * crouch's fields and anims. Tests read the task's public state after whole frames or call
 * RequestAbort directly. A polite request does not end a crouch at once: outside a roll it marks
 * the task as finishing, and later frames blend the anims out before the slot empties.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/ai/EventShotLine.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Crouch = CTaskSimpleCrouch;

class CrouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        shooter = world.AddPed();
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        testkit::savestream::Finish();
    }

    CPedTaskManager& Tasks() { return ped->mind->taskManager; }
    Crouch* Secondary() { return static_cast<Crouch*>(Tasks().GetSecondary(1)); }
    // Runs one frame, so the crouch returned has already taken its first step. The task manager
    // owns it. The default limit is negative, which means the crouch does not give way to shots.
    Crouch* StartSecondary(uint8_t mode, int32_t duration = 0, int16_t limit = -1)
    {
        auto* crouch = new Crouch(mode, duration, limit);
        Tasks().AssignSecondary(crouch, 1);
        world.Frame();
        return crouch;
    }
    // Frames until secondary slot 1 is empty, at most the limit; -1 when it never is.
    int32_t FramesUntilGone(int32_t limit)
    {
        for (int32_t f = 1; f <= limit; ++f) {
            world.Frame();
            if (!Tasks().GetSecondary(1))
                return f;
        }
        return -1;
    }

    // The rolls last a little under half a second.
    TaskTestWorld world{{{Crouch::kAnimRollLeft, 0.49f}, {Crouch::kAnimRollRight, 0.49f}}};
    CPedEntity* ped = nullptr;
    CPedEntity* shooter = nullptr;
};

TEST_F(CrouchTest, InputKeepsAModeTwoCrouchGoingAndModeFourNeedsNone)
{
    struct Case {
        const char* what;
        uint8_t mode;
        bool feed;
        int32_t gone;   // frames after the first one until it is gone, -1 never (within 300)
    };
    const Case cases[] = {
        {"mode 2 without input ends in the fifth frame without it", Crouch::MODE_NEEDS_INPUT, false, 5},
        {"mode 2 fed every frame", Crouch::MODE_NEEDS_INPUT, true, -1},
        {"mode 4 never ends for lack of input", Crouch::MODE_KEEP, false, -1},
        {"a shot-line crouch needs no input either", Crouch::MODE_SHOT_LINE, false, -1},
    };
    for (const Case& c : cases) {
        Tasks().DeleteAll();
        Crouch* crouch = StartSecondary(c.mode);
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_CROUCHING)) << c.what;
        ASSERT_NE(crouch->mainAnim, nullptr) << c.what;
        EXPECT_EQ(crouch->mainAnim->animId, Crouch::kAnimCrouch) << c.what;
        // The frame inside StartSecondary is not counted, so a value of 5 means the crouch went in
        // the sixth frame of its life.
        int32_t gone = -1;
        for (int32_t f = 1; f <= 300 && gone < 0; ++f) {
            if (c.feed)
                crouch->SetMoveInput(0.0f, 0.0f);
            world.Frame();
            if (!Tasks().GetSecondary(1))
                gone = f;
        }
        EXPECT_EQ(gone, c.gone) << c.what;
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_CROUCHING), gone < 0) << c.what;
    }
}

TEST_F(CrouchTest, SidewaysPushRollsAndTheRollCannotBeInterrupted)
{
    struct Push {
        float side, forward;
        float sideInput;   // after the push on a fresh crouch
    };
    // A push to the side counts only when it is nearly pure: 0.95 with 0.05 forward gives a full 1
    // in its direction, while 0.9 sideways, or 1.0 with 0.1 or -0.2 on the forward axis, gives 0.
    const Push pushes[] = {{1.0f, 0.0f, 1.0f}, {-0.95f, 0.05f, -1.0f}, {0.9f, 0.0f, 0.0f}, {1.0f, 0.1f, 0.0f},
                           {1.0f, -0.2f, 0.0f}};
    for (const Push& p : pushes) {
        Crouch probe(Crouch::MODE_KEEP, 0, -1);
        probe.SetMoveInput(p.side, p.forward);
        EXPECT_EQ(probe.sideInput, p.sideInput) << p.side << " " << p.forward;
    }

    Crouch* crouch = StartSecondary(Crouch::MODE_KEEP);
    world.Frame();
    crouch->SetMoveInput(1.0f, 0.0f);
    world.Frame();
    ASSERT_NE(crouch->moveAnim, nullptr);
    EXPECT_EQ(crouch->moveAnim->animId, Crouch::kAnimRollRight);

    crouch->SetMoveInput(-1.0f, 0.0f);
    crouch->SetMoveInput(0.0f, -1.0f);
    EXPECT_EQ(crouch->sideInput, 1.0f) << "input during the roll is ignored";
    EXPECT_EQ(crouch->forwardInput, 0.0f);
    EXPECT_FALSE(crouch->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr)) << "a polite abort is refused";
    // A refusal in mid-roll leaves no mark, so the request is not remembered and has to be made
    // again once the roll is over, as happens further down.
    EXPECT_FALSE(crouch->finishing);
    EXPECT_FALSE(crouch->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));

    // At 20 ms a frame this is 500 ms, just over the 490 ms of the roll.
    world.Frames(25);
    EXPECT_EQ(crouch->moveAnim, nullptr) << "the roll has ended";
    EXPECT_EQ(crouch->sideInput, 0.0f);
    crouch->SetMoveInput(0.0f, -1.0f);
    EXPECT_FLOAT_EQ(crouch->forwardInput, -0.07f) << "eased by 0.07 a frame";
    world.Frame();
    ASSERT_NE(crouch->moveAnim, nullptr);
    EXPECT_EQ(crouch->moveAnim->animId, Crouch::kAnimShuffleFwd);
    EXPECT_FLOAT_EQ(crouch->moveAnim->speed, 0.6f);

    // The answer is still false, but this time finishing is set: the crouch will end by itself
    // after its anims have gone.
    EXPECT_FALSE(crouch->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_TRUE(crouch->finishing);
    EXPECT_GT(FramesUntilGone(60), 0) << "it ends once its anims have blended out";
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_CROUCHING));
}

TEST_F(CrouchTest, OfTwoCrouchesOnlyTheOneInSlotOneKeepsItsAnims)
{
    // Both starting orders are tried, because the crouch in secondary slot 1 must win whether it
    // came first or last.
    for (const bool secondaryFirst : {true, false}) {
        Tasks().DeleteAll();
        Crouch* held = nullptr;
        auto* leaf = new Crouch(Crouch::MODE_SHOT_LINE, 3000, 1000);
        if (secondaryFirst) {
            held = StartSecondary(Crouch::MODE_KEEP);
            world.Frames(3);
            Tasks().AssignPrimary(leaf, 2);
        } else {
            Tasks().AssignPrimary(leaf, 2);
            world.Frames(3);
            ASSERT_NE(leaf->mainAnim, nullptr);
            held = new Crouch(Crouch::MODE_KEEP, 0, -1);
            Tasks().AssignSecondary(held, 1);
        }
        world.Frame();
        if (!secondaryFirst) {
            EXPECT_EQ(leaf->mainAnim, nullptr) << "the primary crouch dropped its anims";
            EXPECT_TRUE(leaf->finished);
        }
        world.Frames(20);
        EXPECT_EQ(Tasks().GetPrimary(2), nullptr) << secondaryFirst << ": the primary crouch has ended";
        ASSERT_EQ(Secondary(), held) << secondaryFirst;
        EXPECT_FALSE(held->finished) << secondaryFirst;
        ASSERT_NE(held->mainAnim, nullptr) << secondaryFirst;
        EXPECT_GT(held->mainAnim->blendAmount, 0.99f) << secondaryFirst;
        // Both tasks work on the same ped flag, so the primary crouch must not lower it when it
        // ends while the other goes on.
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_CROUCHING)) << secondaryFirst;
    }
}

TEST_F(CrouchTest, ShotLinesPassThroughWhileTheShotLimitHolds)
{
    CEventShotLine duck(shooter, CVec3(0, 0, 0), CVec3(0, 1, 0), false);
    duck.responseTaskType = 311;
    CEventShotLine other(shooter, CVec3(0, 0, 0), CVec3(0, 1, 0), false);
    other.responseTaskType = 200;
    CEventShotLine sourceless(nullptr, CVec3(0, 0, 0), CVec3(0, 1, 0), false);
    sourceless.responseTaskType = 311;
    struct Case {
        const char* what;
        int32_t duration;
        int16_t limit;
        int32_t framesFirst;
        const CEventShotLine* event;
        bool givesWay;
    };
    // The first step replaces the limit by what is left of the duration: 3000 leaves 2980 after a
    // 20 ms frame and stays open to shots, while 0 leaves nothing and closes. Before that step the
    // 1000 from the constructor still counts, which is why framesFirst decides the first two rows.
    const Case cases[] = {
        {"duration 0, before its first step", 0, 1000, 0, &duck, true},
        {"duration 0, after its first step", 0, 1000, 1, &duck, false},
        {"a duration of seconds keeps the limit up", 3000, 1000, 10, &duck, true},
        {"a negative limit never gives way", 3000, -1, 0, &duck, false},
        {"another response type", 3000, 1000, 1, &other, false},
        {"no source entity", 3000, 1000, 1, &sourceless, false},
    };
    for (const Case& c : cases) {
        Tasks().DeleteAll();
        // A case that gave way ends with a restarted crouch and a raised flag; lowering it here
        // keeps that out of the next case.
        ped->SetPedFlag(PED_FLAG_CROUCHING, false);
        auto* crouch = new Crouch(Crouch::MODE_SHOT_LINE, c.duration, c.limit);
        Tasks().AssignPrimary(crouch, 2);
        world.Frames(c.framesFirst);
        CAnimBlendAssociation* main = crouch->mainAnim;
        // The abort is accepted in every case, so its answer does not tell the two outcomes apart;
        // finished does.
        EXPECT_TRUE(crouch->RequestAbort(ped, ABORT_URGENCY_URGENT, c.event)) << c.what;
        EXPECT_EQ(!crouch->finished, c.givesWay) << c.what << ": giving way leaves the crouch to be restarted";
        EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_CROUCHING)) << c.what;
        if (c.givesWay) {
            EXPECT_EQ(crouch->mainAnim, main) << c.what << ": anims untouched";
            crouch->Restart(ped);
            EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_CROUCHING)) << c.what;
            if (c.limit >= 0) {
                EXPECT_GE(crouch->shotLimit, 1000) << c.what;
                EXPECT_LE(crouch->shotLimit, 2499) << c.what;
            }
        }
    }
}

TEST_F(CrouchTest, DurationsEndThroughAPoliteAbort)
{
    // -1 becomes 65535 ms.
    const uint32_t start = TaskTestWorld::Time();
    Crouch* crouch = StartSecondary(Crouch::MODE_SHOT_LINE, -1, -1);
    EXPECT_EQ(crouch->duration, 65535);
    // The crouch took its first step in the frame after start, and the next step comes in the
    // frame after a clock set 65535 ms later, so exactly 65535 ms have passed. Being equal is not
    // enough to end it.
    TaskTestWorld::SetTime(start + 65535);
    world.Frame();
    EXPECT_FALSE(crouch->finishing) << "not until the time is exceeded";
    // Asked to end in the next frame: the idle blended in fades the crouch anim out at 4 per second (13 frames), and
    // the step after that ends the task.
    EXPECT_EQ(FramesUntilGone(60), 14);

    // Long durations keep a positive shot limit instead of wrapping it negative.
    for (const int32_t duration : {-1, 40000, 32787}) {
        Tasks().DeleteAll();
        Crouch* limited = StartSecondary(Crouch::MODE_SHOT_LINE, duration, 1000);
        // The limit is a 16-bit value with a top of 32767. With 20 ms gone, 32787 lands exactly on
        // it, while 40000 and the 65535 made from -1 lie above and are held there.
        EXPECT_EQ(limited->shotLimit, 32767) << duration;
    }
    Crouch* normal = StartSecondary(Crouch::MODE_SHOT_LINE, 3000, 1000);
    EXPECT_EQ(normal->shotLimit, 2980);
}

TEST_F(CrouchTest, AskedToStopWithNoAnimToWaitForItEndsAtItsNextStep)
{
    auto* crouch = new Crouch(Crouch::MODE_KEEP, 0, -1);
    Tasks().AssignSecondary(crouch, 1);
    // No frame has run, so the crouch has no anim whose end it could wait for; it still answers
    // false and leaves the ending to its step.
    EXPECT_FALSE(crouch->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_EQ(FramesUntilGone(5), 1);
}

TEST_F(CrouchTest, SavedCrouchKeepsModeDurationAndLimit)
{
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        const Crouch saved(Crouch::MODE_NEEDS_INPUT, 6000, -7);
        saved.WriteSave();
        const CTaskSimpleDuckFromShots duck(2500);
        duck.WriteSave();
        // The sync setting adds 24 bytes over the two records, so a reader with the other setting
        // would lose its place.
        EXPECT_EQ(testkit::savestream::Bytes().size(), sync ? 39u : 15u);

        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetTypeId(), 415);
        const auto* crouch = static_cast<const Crouch*>(back.get());
        EXPECT_EQ(crouch->mode, Crouch::MODE_NEEDS_INPUT);
        EXPECT_EQ(crouch->duration, 6000);
        EXPECT_EQ(crouch->shotLimit, -7);

        std::unique_ptr<CTask> duckBack(CTaskFactory::CreateFromSave());
        ASSERT_NE(duckBack, nullptr);
        ASSERT_EQ(duckBack->GetTypeId(), 311);
        EXPECT_EQ(static_cast<const Crouch*>(duckBack.get())->duration, 2500);
        EXPECT_EQ(static_cast<const Crouch*>(duckBack.get())->mode, Crouch::MODE_COWER);
        // Reading exactly as many bytes as were written catches a field that one side handles and
        // the other leaves out.
        EXPECT_EQ(testkit::savestream::Consumed(), testkit::savestream::Bytes().size()) << sync;
        EXPECT_FALSE(CSerialStream::failed);
    }
}

TEST_F(CrouchTest, DuckingCowersAtOnceAndGivesWayToTheNextShotOnlyWhileCowering)
{
    CEventShotLine shot(shooter, CVec3(0, 0, 0), CVec3(0, 1, 0), false);
    shot.responseTaskType = 200;
    auto* duck = new CTaskSimpleDuckFromShots(3000);
    // Before its first step the duck does not give way even to an urgent request. The refusal
    // leaves it usable, so the same object is assigned right after.
    EXPECT_FALSE(duck->RequestAbort(ped, ABORT_URGENCY_URGENT, &shot)) << "not cowering yet";
    Tasks().AssignPrimary(duck, 2);
    world.Frame();
    ASSERT_NE(duck->mainAnim, nullptr);
    EXPECT_EQ(duck->mainAnim->animId, Crouch::kAnimCower);
    // Kept apart because the abort clears mainAnim while the anim itself lives on.
    CAnimBlendAssociation* cower = duck->mainAnim;
    EXPECT_TRUE(duck->RequestAbort(ped, ABORT_URGENCY_ASK, &shot));
    EXPECT_EQ(duck->mainAnim, nullptr);
    // The anim can go on fading after the duck is deleted, so its end must no longer call back
    // into the task.
    EXPECT_EQ(cower->callback, &CDefaultAnimCallback::DefaultAnimCB);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_CROUCHING));
}

TEST_F(CrouchTest, TheMindStartsACrouchThatNeedsInputUnlessOneKeepsGoing)
{
    ped->mind->StartCrouching(6000);
    ASSERT_NE(Secondary(), nullptr);
    EXPECT_EQ(Secondary()->mode, Crouch::MODE_NEEDS_INPUT);
    EXPECT_EQ(Secondary()->duration, 6000);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_CROUCHING)) << "its first step runs at once";
    ped->mind->StartCrouching(0);
    EXPECT_EQ(Secondary()->duration, 0) << "a crouch that needs input is replaced";

    Tasks().DeleteAll();
    Crouch* keep = StartSecondary(Crouch::MODE_KEEP);
    ped->mind->StartCrouching(6000);
    EXPECT_EQ(Secondary(), keep) << "a crouch that keeps going stays";

    ped->mind->StopCrouching();
    EXPECT_TRUE(keep->finishing);
    EXPECT_EQ(ped->requestedMoveState, 1);
    EXPECT_NE(FramesUntilGone(100), -1) << "the asked crouch ends once its anims are out";
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_CROUCHING));
}

TEST_F(CrouchTest, WeaponsThatAllowCrouching)
{
    struct Case {
        int32_t weapon;
        int32_t fireType;
        uint32_t flags;
        int32_t view;
        bool allowed;
    };
    // An instant-hit weapon needs flag 0x2000, while the other fire types listed pass without it.
    // The view then has its say: weapon 43 is refused in view 46, but weapon 34 is refused in view
    // 7 and allowed in 46.
    const Case cases[] = {
        {0, WEAPON_FIRE_MELEE, 0, 0, true},       {22, WEAPON_FIRE_INSTANT_HIT, 0, 0, false},
        {22, WEAPON_FIRE_INSTANT_HIT, 0x2000, 0, true}, {40, WEAPON_FIRE_USE, 0, 0, true},
        {41, WEAPON_FIRE_AREA_EFFECT, 0, 0, true}, {43, WEAPON_FIRE_CAMERA, 0, 0, true},
        {43, WEAPON_FIRE_CAMERA, 0, 46, false},    {34, WEAPON_FIRE_INSTANT_HIT, 0x2000, 7, false},
        {34, WEAPON_FIRE_INSTANT_HIT, 0x2000, 46, true},
    };
    for (const Case& c : cases) {
        ped->CurrentWeapon().weaponType = static_cast<uint32_t>(c.weapon);
        // data refers to the shared weapon table, so the entry is copied first and put back after
        // the check; otherwise the changed values would reach later cases and tests.
        CWeaponData& data = CWeaponData::Get(c.weapon, ped->CurrentWeaponSkill());
        const CWeaponData before = data;
        data.fireType = c.fireType;
        data.flags = c.flags;
        CGameCamera::views[0].mode = c.view;
        EXPECT_EQ(Crouch::IsAllowedForWeapon(ped), c.allowed) << c.weapon << " view " << c.view;
        data = before;
    }
    // The camera views are static as well and outlive this test.
    CGameCamera::views[0].mode = 0;
}

} // namespace
