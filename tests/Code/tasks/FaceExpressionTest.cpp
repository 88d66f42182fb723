/*
 * Drives the facial-expression, rude-gesture and set-secondary tasks in a small simulated world
 * and compares their children, timers and anims with fixed values. Tasks run in two ways: placed
 * in a ped's secondary slot and stepped by world.Frame(), or held by the test and stepped by
 * calling Perform() with world.AdvanceAnims() in between. Both ways move the same clock in 100 ms
 * steps, so durations turn into frame counts. A request made on the face task takes effect in the
 * next frame, so the tests run one before they look at its child.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;
using TaskPtr = std::unique_ptr<CTask>;

constexpr int32_t kTalk = 160;
constexpr int32_t kGum = 161;
constexpr int32_t kChat = 12;
constexpr int32_t kGesture = 144;

class FaceExpressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a world
        // that did not come up.
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(5.0f);   // 100 ms frames
        ped = world.AddPed();
    }

    CPedTaskManager& Tasks() { return ped->mind->taskManager; }
    SgClump* Clump() { return ped->GetClump(); }
    // A face task without gum in the ped's facial slot.
    CTaskComplexFaceExpressions* GiveFace(bool gum = false, CPedEntity* who = nullptr)
    {
        who = who ? who : ped;
        auto* face = new CTaskComplexFaceExpressions;
        // The constructor draws this flag at random. It is overwritten before the task is
        // assigned, or a gum step could turn up where a test expects a plain wait (202).
        face->chewsGum = gum;
        who->mind->taskManager.AssignSecondary(face, CPedTaskManager::kSlotFacial);
        return face;
    }
    // A missing task gives -1, so a lost child shows up as a failed comparison and not as a crash.
    static int32_t TypeOf(const CTask* t) { return t ? t->GetTypeId() : -1; }
    static int32_t KindOf(const CTask* t)
    {
        // The cast is valid for type 303 alone, so the type is checked first; a wait or an empty
        // child yields -1, which is also the value for "no expression".
        return TypeOf(t) == 303 ? static_cast<const CTaskSimpleFaceExpression*>(t)->kind : -1;
    }
    void RunFor(uint32_t ms)
    {
        // Whole frames run until the end time is reached, so a length that is no multiple of 100
        // ms is rounded up: 5100 takes 51 frames, 5150 would take 52.
        const uint32_t end = TaskTestWorld::Time() + ms;
        while (TaskTestWorld::Time() < end)
            world.Frame();
    }
    bool AnyFaceAnim()
    {
        // The range also covers the talking face (160) and the gum (161), so a false result means
        // that the whole face is at rest.
        for (int32_t id = 154; id <= 161; ++id)
            if (TaskTestWorld::Anim(ped, id))
                return true;
        return false;
    }

    // The faces and the chat hold for longer than any step here; the gesture lasts its one second.
    TaskTestWorld world{{{154, 60.0f}, {155, 60.0f}, {156, 60.0f}, {157, 60.0f}, {160, 60.0f}, {161, 60.0f},
                         {kChat, 60.0f}}};
    CPedEntity* ped = nullptr;
};

TEST_F(FaceExpressionTest, AboutTwentyNinePercentChewGumAndPlayersNever)
{
    // A fixed seed makes the share of chewers the same in each run.
    GameRandomSeed(1234);
    int32_t gum = 0;
    constexpr int32_t kDraws = 20000;
    for (int32_t i = 0; i < kDraws; ++i)
        gum += CTaskComplexFaceExpressions().chewsGum ? 1 : 0;
    // Of 20000 draws about 5800 should chew; the tolerance lets the count lie between 5500 and
    // 6100, over four standard deviations (about 64 draws) each way.
    EXPECT_NEAR(static_cast<double>(gum) / kDraws, 0.29, 0.015);

    // A chewer alternates 5 s waits with 5 s gum steps.
    CTaskComplexFaceExpressions* face = GiveFace(true);
    EXPECT_EQ(TypeOf(face->child), 202);
    // One frame more than the 5 s wait, so that the change to the gum step has surely happened.
    RunFor(5100);
    EXPECT_EQ(KindOf(face->child), 8);
    EXPECT_NE(TaskTestWorld::Anim(ped, kGum), nullptr);
    RunFor(5100);
    EXPECT_EQ(TypeOf(face->child), 202) << "gum follows only a wait";

    CPedEntity* player = world.AddPed(0);
    CTaskComplexFaceExpressions* playerFace = GiveFace(true, player);
    // GiveFace set the flag to true, yet it is false once the task has been assigned to a player:
    // being a player overrides the draw.
    EXPECT_FALSE(playerFace->chewsGum);
    RunFor(5100);
    EXPECT_EQ(TypeOf(playerFace->child), 202);
    EXPECT_EQ(TaskTestWorld::Anim(player, kGum), nullptr);
}

TEST_F(FaceExpressionTest, AnExpressionStepShowsItsAnimForItsDurationAndAKindWithoutOneEndsAtOnce)
{
    // Kinds 4 and 5 share the anims of 2 and 3. Kind 7 is left out because it is the talking face,
    // which the chat test covers; -1 in the anim column marks kinds that have nothing to show.
    const struct {
        int32_t kind;
        int32_t anim;
    } cases[] = {{0, 154}, {1, 155}, {2, 156}, {3, 157}, {4, 156}, {5, 157}, {8, 161},
                 {6, -1},  {9, -1},  {-1, -1}};
    for (const auto& c : cases) {
        CTaskSimpleFaceExpression step(c.kind, 1000);
        if (c.anim < 0) {
            EXPECT_TRUE(step.Perform(ped)) << c.kind;
            EXPECT_FALSE(AnyFaceAnim()) << c.kind;
            continue;
        }
        const uint32_t start = TaskTestWorld::Time();
        ASSERT_FALSE(step.Perform(ped)) << c.kind;
        CAnimBlendAssociation* anim = TaskTestWorld::Anim(ped, c.anim);
        ASSERT_NE(anim, nullptr) << c.kind;
        EXPECT_EQ(anim->blendDelta, 4.0f);
        // The first Perform() above started the timer, so ten advances of 100 ms bring the step to
        // its end at exactly 1000 ms.
        while (!step.Perform(ped))
            world.AdvanceAnims();
        EXPECT_EQ(TaskTestWorld::Time() - start, 1000u) << c.kind;
        EXPECT_EQ(anim->blendDelta, -4.0f);
        EXPECT_NE(anim->flags & ANIM_ASSOC_DELETE_FADED, 0);
        // At -4.0 a full blend is gone after 0.25 s, which is three frames. The anim must have
        // left before the next row, since a face that is still showing would disturb its checks.
        world.Frames(5);
        EXPECT_FALSE(AnyFaceAnim()) << c.kind;
    }

    // The same expression already showing is not started twice; a vanished anim ends the step.
    CTaskSimpleFaceExpression first(2, 5000), second(2, 5000);
    EXPECT_FALSE(first.Perform(ped));
    EXPECT_TRUE(second.Perform(ped));
    // A drop of 1000 per second empties any blend within one 100 ms advance, and the flag then has
    // the anim deleted. This takes the face away long before the 5000 ms are over.
    TaskTestWorld::Anim(ped, 156)->blendDelta = -1000.0f;
    TaskTestWorld::Anim(ped, 156)->flags |= ANIM_ASSOC_DELETE_FADED;
    world.AdvanceAnims();
    EXPECT_TRUE(first.Perform(ped));
}

TEST_F(FaceExpressionTest, ARequestOfTheRunningKindRestartsItAndAFollowUpComesAfterTheStep)
{
    CTaskComplexFaceExpressions* face = GiveFace();
    face->SetExpression(3, 2000, -1, 0);
    world.Frame();
    CTask* step = face->child;
    ASSERT_EQ(KindOf(step), 3);
    // The request is used up when the step starts; -1 means that nothing is pending.
    EXPECT_EQ(face->requestedKind, -1);
    RunFor(1500);

    // 1500 of the 2000 ms have passed. The same kind is asked for again, this time with kind 1 for
    // 700 ms to follow.
    face->SetExpression(3, 2000, 1, 700);
    world.Frame();
    EXPECT_EQ(face->child, step) << "restarted in place";
    const auto* s = static_cast<const CTaskSimpleFaceExpression*>(step);
    EXPECT_EQ(s->duration, 2000);
    // The clock moves on after the tasks have run, so the restart carries the time of one frame
    // ago.
    EXPECT_EQ(static_cast<uint32_t>(s->startTime), TaskTestWorld::Time() - TaskTestWorld::FrameMs());
    // This reaches 1900 ms after the restart but 3400 ms after the first start, so the step could
    // not still be there on its old timer. The next 400 ms go past the new end.
    RunFor(1800);
    EXPECT_EQ(face->child, step) << "the restarted timer still runs";
    RunFor(400);
    EXPECT_EQ(KindOf(face->child), 1) << "the follow-up";
    EXPECT_EQ(face->nextKind, -1);
    RunFor(800);
    EXPECT_EQ(TypeOf(face->child), 202);

    // Another kind replaces the step and blends the old face out.
    face->SetExpression(1, 3000, -1, 0);
    world.Frame();
    face->SetExpression(2, 3000, -1, 0);
    world.Frame();
    EXPECT_EQ(KindOf(face->child), 2);
    const CAnimBlendAssociation* old = TaskTestWorld::Anim(ped, 155);
    // The old anim may already have been deleted or may still be fading; both are fine, as long as
    // it is not held.
    EXPECT_TRUE(!old || old->blendDelta < 0.0f);

    // Stop ends it; a stop without an expression step is ignored.
    face->StopExpression();
    world.Frame();
    EXPECT_EQ(TypeOf(face->child), 202);
    EXPECT_FALSE(face->stopRequested);
    // With only a wait running, the flag must stay down; left standing, it could cut short an
    // expression requested later.
    face->StopExpression();
    EXPECT_FALSE(face->stopRequested);

    // A ped that no longer lives drops its expression.
    face->SetExpression(0, 9000, -1, 0);
    world.Frame();
    ASSERT_EQ(KindOf(face->child), 0);
    ped->pedState = PED_DEAD;
    world.Frame();
    EXPECT_EQ(TypeOf(face->child), 202);
}

TEST_F(FaceExpressionTest, ChattingShowsTheTalkingFaceAtRandomSpeedsUntilTheChatEnds)
{
    CTaskComplexFaceExpressions* face = GiveFace();
    // A running expression and a waiting follow-up are set up first, to show that the chat pushes
    // out the one and drops the other.
    face->SetExpression(1, 1000, 2, 1000);
    world.Frame();
    CAnimBlendAssociation* chat = AnimClumpBlendAnimation(Clump(), 0, kChat, 1000.0f);
    ASSERT_NE(chat, nullptr);
    world.Frame();
    EXPECT_TRUE(face->chatting);
    EXPECT_EQ(face->nextKind, -1);
    EXPECT_EQ(KindOf(face->child), 7);
    CAnimBlendAssociation* talk = TaskTestWorld::Anim(ped, kTalk);
    ASSERT_NE(talk, nullptr);

    std::set<float> speeds;
    int32_t changes = 0;
    float last = talk->speed;
    for (int32_t f = 0; f < 200; ++f) {
        world.Frame();
        ASSERT_EQ(KindOf(face->child), 7);
        // A change counts when the speed differs from the frame before. At about 40 % a frame, 200
        // frames give some 80 changes, and the bounds of 50 and 110 leave 30 on either side.
        changes += talk->speed != last ? 1 : 0;
        last = talk->speed;
        speeds.insert(last);
        EXPECT_GE(last, 0.5f);
        EXPECT_LT(last, 3.0f);
    }
    EXPECT_GT(changes, 50);
    EXPECT_LT(changes, 110) << "about 40 % of the frames";

    // Other expressions give way to the talking face while it plays.
    CTaskSimpleFaceExpression other(0, 5000);
    EXPECT_TRUE(other.Perform(ped));

    chat->blendDelta = -1000.0f;
    chat->flags |= ANIM_ASSOC_DELETE_FADED;
    world.AdvanceAnims();
    world.Frame();
    EXPECT_FALSE(face->chatting);
    EXPECT_EQ(TypeOf(face->child), 202);
    EXPECT_LT(talk->blendDelta, 0.0f);
}

TEST_F(FaceExpressionTest, TheFaceTaskGivesWayOnlyToAnImmediateAbort)
{
    CTaskComplexFaceExpressions* face = GiveFace();
    EXPECT_FALSE(face->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_FALSE(face->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_TRUE(face->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    TaskPtr copy(face->Duplicate());
    EXPECT_EQ(TypeOf(copy.get()), 305);
    // The copy holds no child: the running step is not carried over.
    EXPECT_EQ(copy->GetChild(), nullptr);
}

TEST_F(FaceExpressionTest, ARudeGesturePlaysOnceAndAPoliteAbortWaitsForItsFadeOut)
{
    {
        CTaskSimpleRudeGesture gesture;
        EXPECT_FALSE(gesture.Perform(ped));
        CAnimBlendAssociation* anim = TaskTestWorld::Anim(ped, kGesture);
        ASSERT_EQ(anim, gesture.anim);
        EXPECT_EQ(anim->flags & (ANIM_ASSOC_DELETE_AT_END | ANIM_ASSOC_DELETE_FADED),
                  ANIM_ASSOC_DELETE_AT_END | ANIM_ASSOC_DELETE_FADED);
        int32_t frames = 0;
        // The cap of 100 frames ends the loop even if the gesture never finishes; the check after
        // it then fails.
        while (!gesture.Perform(ped) && frames < 100) {
            world.AdvanceAnims();
            ++frames;
        }
        EXPECT_GE(frames, 10) << "plays its one-second anim";
        EXPECT_LT(frames, 100);
        EXPECT_EQ(gesture.anim, nullptr);
    }
    {
        CTaskSimpleRudeGesture gesture;
        gesture.Perform(ped);
        world.AdvanceAnims();
        // The refusal still has an effect: the anim starts to fade, and the step reports its end
        // once that anim is gone.
        EXPECT_FALSE(gesture.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
        EXPECT_EQ(gesture.anim->blendDelta, -4.0f);
        EXPECT_FALSE(gesture.Perform(ped));
        int32_t frames = 0;
        while (!gesture.Perform(ped) && frames < 100) {
            world.AdvanceAnims();
            ++frames;
        }
        EXPECT_GT(frames, 1);
        EXPECT_LT(frames, 5) << "a quarter second of fade at -4.0";
        EXPECT_EQ(TaskTestWorld::Anim(ped, kGesture), nullptr);
    }
    {
        auto* gesture = new CTaskSimpleRudeGesture;
        gesture->Perform(ped);
        CAnimBlendAssociation* anim = gesture->anim;
        // An urgent abort is granted at once while the anim is still fading, so the step lets go
        // of it and the default callback takes the place of its own. Otherwise the anim's end
        // would call into a task that has been deleted.
        EXPECT_TRUE(gesture->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
        EXPECT_EQ(gesture->anim, nullptr);
        EXPECT_EQ(anim->callback, &CDefaultAnimCallback::DefaultAnimCB);
        delete gesture;
        world.Frames(10);   // the fading anim no longer reaches the deleted task
        EXPECT_EQ(TaskTestWorld::Anim(ped, kGesture), nullptr);
    }
}

TEST_F(FaceExpressionTest, ASetSecondaryStepGivesACopyOrClearsTheSlot)
{
    auto* gestureTemplate = new CTaskSimpleRudeGesture;
    CTaskSimpleSetSecondaryTask give(true, CPedTaskManager::kSlotUpperBody, gestureTemplate);
    EXPECT_TRUE(give.Perform(ped));
    CTask* given = Tasks().GetSecondary(CPedTaskManager::kSlotUpperBody);
    EXPECT_EQ(TypeOf(given), 302);
    // The slot receives a duplicate, so the template stays with the step and the two can be
    // deleted independently.
    EXPECT_NE(given, gestureTemplate);
    EXPECT_FALSE(give.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));

    TaskPtr copy(give.Duplicate());
    const auto* c = static_cast<const CTaskSimpleSetSecondaryTask*>(copy.get());
    EXPECT_TRUE(c->give);
    EXPECT_EQ(c->slot, CPedTaskManager::kSlotUpperBody);
    EXPECT_EQ(TypeOf(c->task), 302);
    EXPECT_NE(c->task, gestureTemplate);

    // The slot's task is asked to end; the step waits for the slot to empty.
    world.Frame();
    ASSERT_NE(TaskTestWorld::Anim(ped, kGesture), nullptr);
    CTaskSimpleSetSecondaryTask clear(false, CPedTaskManager::kSlotUpperBody, nullptr);
    EXPECT_FALSE(clear.Perform(ped));
    EXPECT_EQ(TaskTestWorld::Anim(ped, kGesture)->blendDelta, -4.0f);
    int32_t frames = 0;
    // The fade takes about three frames, and the manager needs a frame to see that the gesture is
    // over and empty the slot, hence the limit of six.
    while (!clear.Perform(ped) && frames < 50) {
        world.Frame();
        ++frames;
    }
    EXPECT_LT(frames, 6);
    EXPECT_EQ(Tasks().GetSecondary(CPedTaskManager::kSlotUpperBody), nullptr);

    // An occupant that refuses an urgent abort keeps its slot, and the step tries again.
    CTaskComplexFaceExpressions* face = GiveFace();
    // The face task gives way to an immediate abort alone, which makes it a fitting occupant that
    // refuses.
    CTaskSimpleSetSecondaryTask replace(true, CPedTaskManager::kSlotFacial, new CTaskSimpleRudeGesture);
    EXPECT_FALSE(replace.Perform(ped));
    EXPECT_EQ(Tasks().GetSecondary(CPedTaskManager::kSlotFacial), face);
}

} // namespace
