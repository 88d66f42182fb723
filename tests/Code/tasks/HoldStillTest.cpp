/*
 * Runs the tasks that keep a ped standing, pausing, turning about or crouching, and those that
 * just set a ped flag. Tests put a task into primary slot 4 of the ped's task manager, advance the
 * world in frames of 20 ms and see in which frame the slot empties. The manager owns what it is
 * given, so a raw task pointer is good only while its slot still holds it. Crouches live in
 * secondary slot 1 and run beside the primary task. Saving is checked by writing a task to the
 * shared test stream and letting the factory rebuild it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

// Anim ids looked up on the ped's clump. They show which anim a task has started, since the tasks
// are watched from outside.
constexpr int32_t kIdle = 3;
constexpr int32_t kWalk = 0;
constexpr int32_t kTired = 10;
constexpr int32_t kTurn = 136;

class HoldStillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        testkit::savestream::StartWriting();
    }
    // The save stream is shared, so it is left empty for whichever test comes next.
    void TearDown() override { testkit::savestream::StartWriting(); }

    CPedTaskManager& Tasks() { return ped->mind->taskManager; }
    // Frames until the default slot is empty, at most the limit.
    int32_t FramesUntilDone(int32_t limit)
    {
        for (int32_t f = 1; f <= limit; ++f) {
            // The frame runs before the slot is looked at, so a task that ends in its very first
            // step gives 1, not 0.
            world.Frame();
            if (!Tasks().GetPrimary(4))
                return f;
        }
        // The task is still in its slot at this point, and the caller has to clear it before the
        // next case.
        return -1;
    }
    // The task written and read back through the factory.
    static std::unique_ptr<CTask, void (*)(CTask*)> RoundTrip(const CTask& task)
    {
        // Starting afresh makes the buffer hold this task alone, which lets callers check its
        // exact size afterwards. ReadBack must follow the write, because the factory reads from
        // the start of what was written.
        testkit::savestream::StartWriting();
        task.WriteSave();
        testkit::savestream::ReadBack();
        return {CTaskFactory::CreateFromSave(), [](CTask* t) { delete t; }};
    }

    // TURN_180 lasts a little under half a second: it ends in the 25th frame of 20 ms.
    TaskTestWorld world{{{kTurn, 0.49f}}};
    CPedEntity* ped = nullptr;
};

TEST_F(HoldStillTest, EndsByItsDurationOrNever)
{
    struct Case {
        const char* what;
        int32_t duration;
        uint8_t endless;
        int32_t frames;   // frames of 20 ms until it has ended, -1 never (within 300)
        bool idleAnim;
    };
    // The timer starts in the first step, so a hold takes one frame plus its duration divided by
    // 20 ms, rounded up. 100 ms gives 1 + 5 = 6 frames, 2000 ms gives 1 + 100 = 101 and 1 ms gives
    // 2. At 0 ms the first step already finds the time used up, unless the endless flag is set.
    const Case cases[] = {
        {"0 ms ends at its first step", 0, 0, 1, true},
        {"1 ms, a one-step pause", 1, 0, 2, true},
        {"100 ms", 100, 0, 6, true},
        {"2000 ms", 2000, 0, 101, true},
        {"negative: no timer, no idle anim", -1, 0, -1, false},
        {"endless", 0, 1, -1, true},
    };
    for (const Case& c : cases) {
        ped->mind->taskManager.DeleteAll();
        TaskTestWorld::SetTime(TaskTestWorld::kStartTime);
        // Another move state is requested first, so the 1 checked below must have been written by
        // the hold. Even the case that ends at its first step writes it.
        ped->RequestMoveState(6);
        Tasks().AssignPrimary(new CTaskSimpleHoldStill(c.duration, c.endless, 0, 8.0f), 4);
        EXPECT_EQ(FramesUntilDone(300), c.frames) << c.what;
        EXPECT_EQ(ped->requestedMoveState, 1) << c.what;
        EXPECT_EQ(TaskTestWorld::Anim(ped, kIdle) != nullptr, c.idleAnim) << c.what;
        // An idle left on the clump would make the next case see an anim it did not start, which
        // matters most for the negative duration.
        if (CAnimBlendAssociation* idle = TaskTestWorld::Anim(ped, kIdle))
            delete idle;
    }
}

TEST_F(HoldStillTest, AbortAlwaysAgreesAndEndsATimedHoldAtItsNextStep)
{
    struct Case {
        const char* what;
        int32_t duration;
        uint8_t endless;
        AbortUrgency urgency;
        bool endsNextStep;
    };
    const Case cases[] = {
        {"asked, negative duration", -1, 0, ABORT_URGENCY_ASK, true},
        {"asked, long hold", 999999, 0, ABORT_URGENCY_ASK, true},
        {"asked, endless: agrees but runs on", 0, 1, ABORT_URGENCY_ASK, false},
        {"urgent leaves the timer alone", 999999, 0, ABORT_URGENCY_URGENT, false},
        {"immediate leaves the timer alone", -1, 0, ABORT_URGENCY_IMMEDIATE, false},
    };
    for (const Case& c : cases) {
        Tasks().DeleteAll();
        auto* hold = new CTaskSimpleHoldStill(c.duration, c.endless, 0, 8.0f);
        Tasks().AssignPrimary(hold, 4);
        // Three frames let the hold take its first steps, so the abort meets a running task and
        // not a fresh one.
        world.Frames(3);
        ASSERT_EQ(Tasks().GetPrimary(4), hold) << c.what;
        // The answer is true even where the hold runs on, so a caller cannot take it as proof that
        // the task is about to end.
        EXPECT_TRUE(hold->RequestAbort(ped, c.urgency, nullptr)) << c.what;
        world.Frame();
        EXPECT_EQ(Tasks().GetPrimary(4) == nullptr, c.endsNextStep) << c.what;
    }
}

TEST_F(HoldStillTest, AskedAtGameTimeZeroItStillEndsAtItsNextStep)
{
    TaskTestWorld::SetTime(0);
    auto* hold = new CTaskSimpleHoldStill(999999, 0, 0, 8.0f);
    Tasks().AssignPrimary(hold, 4);
    // The request arrives before the hold has taken any step and with the clock at 0. The first
    // frame must still end it, despite the long duration.
    hold->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    EXPECT_EQ(FramesUntilDone(3), 1);
}

TEST_F(HoldStillTest, FinishOnIdleEndsOnceTheIdleIsFullyIn)
{
    // The second pass is the control: with the same anims but without the flag, the hold must
    // outlast all 20 frames.
    for (const bool finishOnIdle : {true, false}) {
        Tasks().DeleteAll();
        SgClump* clump = ped->GetClump();
        ASSERT_NE(clump, nullptr);
        // A walk already playing makes the idle fade in at 8 per second instead of starting at full weight.
        delete TaskTestWorld::Anim(ped, kIdle);
        AnimClumpBlendAnimation(clump, 0, kWalk, 8.0f);
        // The duration is far longer than the 20 frames watched, so only the idle can end this
        // hold.
        Tasks().AssignPrimary(new CTaskSimpleHoldStill(99999, 0, finishOnIdle, 8.0f), 4);
        const int32_t frames = FramesUntilDone(20);
        if (finishOnIdle) {
            // At 8 per second the idle needs 1/8 s to reach full weight, which is 6.25 frames of
            // 20 ms. The bounds accept 6 to 9 frames and so leave room for the starting step.
            EXPECT_GT(frames, 5) << "not before the idle is in";
            EXPECT_LT(frames, 10);
        } else {
            EXPECT_EQ(frames, -1);
        }
    }
}

TEST_F(HoldStillTest, PlayerInputIsResetAndACrouchIsFedInsteadOfTheIdle)
{
    CPlayerData data;
    // A value other than zero, so that the reset by the hold can be seen.
    data.moveInputMagnitude = 1.5f;
    ped->playerData = &data;
    ped->pedType = 0;
    Tasks().AssignPrimary(new CTaskSimpleHoldStill(0, 1, 0, 8.0f), 4);
    world.Frame();
    EXPECT_EQ(data.moveInputMagnitude, 0.0f);
    // The data is a local of this test, so the ped must let go of it before it goes out of scope.
    ped->playerData = nullptr;
    ped->pedType = 4;

    // A crouch that needs input every frame keeps going while a held-still ped feeds it.
    Tasks().DeleteAll();
    delete TaskTestWorld::Anim(ped, kIdle);
    Tasks().AssignSecondary(new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_NEEDS_INPUT, 0, -1), 1);
    // The crouch gets one frame alone to set its flag. The hold looks at the ped's state when it
    // steps and must find it crouching already.
    world.Frame();
    ASSERT_TRUE(ped->HasPedFlag(PED_FLAG_CROUCHING));
    Tasks().AssignPrimary(new CTaskSimpleHoldStill(0, 1, 0, 8.0f), 4);
    world.Frames(20);
    EXPECT_NE(Tasks().GetSecondary(1), nullptr);
    EXPECT_EQ(TaskTestWorld::Anim(ped, kIdle), nullptr) << "no idle blended over the crouch";
}

TEST_F(HoldStillTest, SavedHoldComesBackAsA20SecondHold)
{
    // The three holds differ from the restored values in different fields, so none of the saved
    // settings can slip through unnoticed.
    for (const CTaskSimpleHoldStill& saved : {CTaskSimpleHoldStill(0, 1, 0, 8.0f), CTaskSimpleHoldStill(-1, 0, 1, 4.0f),
                                              CTaskSimpleHoldStill(999999, 1, 0, 8.0f)}) {
        auto back = RoundTrip(saved);
        // As only the id is written, the values below come from the factory and not from the
        // stream. An endless hold therefore turns finite when it is loaded.
        EXPECT_EQ(testkit::savestream::Bytes().size(), 4u) << "the type id alone";
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetTypeId(), 203);
        const auto* hold = static_cast<const CTaskSimpleHoldStill*>(back.get());
        EXPECT_EQ(hold->duration, 20000);
        EXPECT_EQ(hold->endless, 0);
        EXPECT_EQ(hold->finishOnIdle, 0);
        EXPECT_EQ(hold->blendDelta, 8.0f);
    }
}

TEST_F(HoldStillTest, ShortPauseEndsTwoSecondsAfterItsFirstStep)
{
    auto* pause = new CTaskSimpleShortPause;
    // The clock moves on by 2000 ms, the whole length of the pause. If the time were counted from
    // construction, it would end in its first step.
    world.Frames(100);   // made long before it runs
    const uint32_t first = TaskTestWorld::Time();
    Tasks().AssignPrimary(pause, 4);
    // One frame starts the timer and 2000 / 20 = 100 more use it up.
    EXPECT_EQ(FramesUntilDone(200), 101) << "the first step at " << first << " ms, the last 2000 ms later";
    EXPECT_EQ(RoundTrip(CTaskSimpleShortPause())->GetTypeId(), 239);
}

TEST_F(HoldStillTest, TurnAboutRefusesEveryAbortAndEndsWhenItsAnimHasPlayed)
{
    // Any rate other than 0 will do, so that the freeze during the turn shows.
    ped->turnRate = 7.0f;
    auto* turn = new CTaskSimpleTurn180;
    Tasks().AssignPrimary(turn, 4);
    world.Frame();
    ASSERT_NE(TaskTestWorld::Anim(ped, kTurn), nullptr);
    EXPECT_EQ(ped->turnRate, 0.0f);
    for (AbortUrgency u : {ABORT_URGENCY_ASK, ABORT_URGENCY_URGENT, ABORT_URGENCY_IMMEDIATE})
        EXPECT_FALSE(turn->RequestAbort(ped, u, nullptr)) << u;
    // This way of clearing asks each task first and respects a refusal, while DeleteAll further
    // down removes the turn regardless.
    Tasks().AbortAndDeleteAll();
    EXPECT_EQ(Tasks().GetPrimary(4), turn) << "a clearing of the ped keeps it";
    // The clip ends in the 25th frame and the next step notices.
    EXPECT_EQ(FramesUntilDone(100), 25);
    EXPECT_EQ(ped->turnRate, 15.0f) << "back to the ped statistics' rate";

    // Deleted while its anim plays, it never calls back into its freed block.
    auto* again = new CTaskSimpleTurn180;
    Tasks().AssignPrimary(again, 4);
    world.Frame();
    CAnimBlendAssociation* anim = TaskTestWorld::Anim(ped, kTurn);
    ASSERT_NE(anim, nullptr);
    // The anim stays on the clump after its task is gone, so deleting the task must also point the
    // anim's callback back to the default.
    Tasks().DeleteAll();
    EXPECT_EQ(anim->callback, &CDefaultAnimCallback::DefaultAnimCB);
    // 60 frames are 1200 ms, well past the 0.49 s clip, so the end of the anim is reached with no
    // task behind it.
    world.Frames(60);
}

TEST_F(HoldStillTest, TiredIdlePlaysForItsDurationAndBlendsOut)
{
    Tasks().AssignPrimary(new CTaskSimpleTiredIdle(500), 4);
    world.Frame();
    CAnimBlendAssociation* tired = TaskTestWorld::Anim(ped, kTired);
    ASSERT_NE(tired, nullptr);
    EXPECT_EQ(ped->requestedMoveState, 1);
    // The first frame started the timer, and 500 / 20 = 25 more end it.
    EXPECT_EQ(FramesUntilDone(100), 25);
    // The anim is still there to be read because it fades out instead of stopping. From full
    // weight, -4 per second takes a quarter of a second.
    EXPECT_EQ(tired->blendDelta, -4.0f);

    auto back = RoundTrip(CTaskSimpleTiredIdle(2000));
    ASSERT_NE(back, nullptr);
    // Unlike the plain hold, this task does save its duration.
    EXPECT_EQ(static_cast<CTaskSimpleTiredIdle*>(back.get())->duration, 2000);
}

TEST_F(HoldStillTest, FlagStepsSetTheirFlagAndEndAtOnce)
{
    struct Case {
        // Owned by the manager once assigned. It is deleted there when it ends, so the type id and
        // the saved copy are taken beforehand.
        CTask* task;
        int32_t flag;
        bool on;
    };
    const Case cases[] = {
        {new CTaskSimpleSetStayInPlace(1), PED_FLAG_STAY_IN_PLACE, true},
        {new CTaskSimpleSetStayInPlace(0), PED_FLAG_STAY_IN_PLACE, false},
        {new CTaskSimpleSetNoTaunts(1), PED_FLAG_NO_TAUNTS, true},
        {new CTaskSimpleSetNoTaunts(0), PED_FLAG_NO_TAUNTS, false},
    };
    for (const Case& c : cases) {
        const int32_t type = c.task->GetTypeId();
        auto back = RoundTrip(*c.task);
        EXPECT_EQ(testkit::savestream::Bytes().size(), 5u) << type << ": type id and value byte";
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetTypeId(), type);
        // The flag is first set to the opposite, so the step has to change it in every case.
        ped->SetPedFlag(c.flag, !c.on);
        Tasks().AssignPrimary(c.task, 4);
        EXPECT_EQ(FramesUntilDone(1), 1);
        EXPECT_EQ(ped->HasPedFlag(c.flag), c.on) << type;
        static_cast<CTaskSimple*>(back.get())->Perform(ped);
        EXPECT_EQ(ped->HasPedFlag(c.flag), c.on) << "the copy read back carries the value";
    }
}

TEST_F(HoldStillTest, CrouchSwitch)
{
    // Mode 0 on a ped that is not crouching: nothing.
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(0), 4);
    world.Frame();
    EXPECT_EQ(Tasks().GetSecondary(1), nullptr);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_CROUCHING));

    // Mode 1 starts a crouch that keeps going without input.
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(1), 4);
    // The switch sits in the primary slot and only places or changes the crouch in the secondary
    // slot. It is done within one frame, while the crouch goes on.
    world.Frame();
    auto* crouch = static_cast<CTaskSimpleCrouch*>(Tasks().GetSecondary(1));
    ASSERT_NE(crouch, nullptr);
    EXPECT_EQ(crouch->mode, CTaskSimpleCrouch::MODE_KEEP);
    world.Frames(3);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_CROUCHING));

    // Mode 1 on a crouch already in mode 4: nothing, not even a restart.
    const uint32_t started = crouch->startTime;
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(1), 4);
    world.Frame();
    // The same pointer and an unchanged start time together show that the crouch was neither
    // replaced nor started again.
    EXPECT_EQ(Tasks().GetSecondary(1), crouch);
    EXPECT_EQ(crouch->startTime, started);

    // A crouch in another mode is switched, not replaced.
    crouch->mode = CTaskSimpleCrouch::MODE_NEEDS_INPUT;
    crouch->duration = 3000;
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(1), 4);
    world.Frame();
    EXPECT_EQ(Tasks().GetSecondary(1), crouch);
    EXPECT_EQ(crouch->mode, CTaskSimpleCrouch::MODE_KEEP);
    EXPECT_EQ(crouch->duration, 0);

    // Toggling a running crouch asks it to stop; it winds down through its anims.
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(-1), 4);
    world.Frame();
    EXPECT_TRUE(crouch->finishing);
    // The winding down takes several frames, and the crouch is deleted at its end. The old pointer
    // must not be used after this.
    world.Frames(30);
    EXPECT_EQ(Tasks().GetSecondary(1), nullptr);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_CROUCHING));

    // Mode 1 while the crouch is already winding down: a fresh one takes its place.
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(1), 4);
    world.Frames(3);
    auto* winding = static_cast<CTaskSimpleCrouch*>(Tasks().GetSecondary(1));
    ASSERT_NE(winding, nullptr);
    winding->mode = CTaskSimpleCrouch::MODE_NEEDS_INPUT;
    // The crouch is now finishing but still fills the slot, so the switch has to look beyond the
    // slot being taken.
    winding->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    Tasks().AssignPrimary(new CTaskSimpleSetCrouch(1), 4);
    world.Frame();
    auto* fresh = static_cast<CTaskSimpleCrouch*>(Tasks().GetSecondary(1));
    ASSERT_NE(fresh, nullptr);
    // A new task may get the address of the freed one, so mode and finishing are compared here
    // instead of pointers.
    EXPECT_EQ(fresh->mode, CTaskSimpleCrouch::MODE_KEEP);
    EXPECT_FALSE(fresh->finishing);

    auto back = RoundTrip(CTaskSimpleSetCrouch(-1));
    ASSERT_NE(back, nullptr);
    // The toggle value is negative, so the sign has to survive writing and reading.
    EXPECT_EQ(static_cast<CTaskSimpleSetCrouch*>(back.get())->mode, -1);
}

} // namespace
