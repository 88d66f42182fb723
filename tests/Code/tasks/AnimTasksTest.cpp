/*
 * Plays single-anim tasks, named-anim tasks and gang hand signs on a ped in a test world and
 * checks when they start, end, refuse an abort and what they save. Most tests put a task into
 * primary slot 3, run frames of 20 ms and count how many pass until the slot is empty, so
 * durations appear as frame ranges. Others call RequestAbort, Duplicate, Perform or WriteSave
 * directly. The hand-sign tests fake streaming by setting load states themselves and then follow
 * the reference counts. Values kept in statics must be put back, since they outlive a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PositionedObject.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskLists.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kCowerAnim = 143;    // "handsCOWER", half a second here
constexpr int32_t kChatAnim = 12;      // "idle_chat", looping in the standard group
constexpr int32_t kScratchAnim = 135;  // "XPRESSscratch"

struct CTaskTestMatrix {
    // A quarter turn to the left about z, at the origin.
    static CPlacementMatrix TurnedLeft()
    {
        CPlacementMatrix m = CPositionedObject::Identity();
        // With these axes a local offset (x, y, z) becomes (-y, x, z) in the world, so a step
        // forward leads towards -x.
        m.right = {0.0f, 1.0f, 0.0f};
        m.forward = {-1.0f, 0.0f, 0.0f};
        m.up = {0.0f, 0.0f, 1.0f};
        return m;
    }
};

using TaskPtr = std::unique_ptr<CTask>;

class AnimTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        testkit::savestream::Finish();
    }

    CPedTaskManager& Tasks() { return ped->mind->taskManager; }
    // Frames until primary slot 3 is empty, at most the limit; -1 when it never is.
    int32_t FramesUntilDone(int32_t limit)
    {
        // The frame in which the slot empties is counted, so a task that ends on its first frame
        // gives 1.
        for (int32_t f = 1; f <= limit; ++f) {
            world.Frame();
            if (!Tasks().GetPrimary(3))
                return f;
        }
        // Negative, so a task that hangs also fails the checks that demand a minimum number of
        // frames.
        return -1;
    }

    // The two listed clips last 0.5 s each, which is 25 frames; the frame ranges below are built
    // on that.
    TaskTestWorld world{{{kCowerAnim, 0.5f}, {kScratchAnim, 0.5f}}};
    CPedEntity* ped = nullptr;
};

TEST_F(AnimTasksTest, PlayAnimStartsEndsWithItsClipAndWaitsWhileTheSameIdPlays)
{
    // 0.5 s at 20 ms a frame: started in frame 1, the clip ends 25 frames of play later.
    Tasks().AssignPrimary(new CTaskSimplePlayAnim(0, kCowerAnim, false, 4.0f), 3);
    world.Frame();
    CAnimBlendAssociation* playing = TaskTestWorld::Anim(ped, kCowerAnim);
    ASSERT_NE(playing, nullptr);
    // The association reports its end through this callback, which is how the task learns that the
    // clip is over.
    EXPECT_EQ(playing->callback, &CTaskSimpleWithAnim::AnimFinishedCB);
    const int32_t frames = FramesUntilDone(100);
    // The range leaves room for the starting frame and for rounding around the 25 frames of play.
    EXPECT_GE(frames, 24);
    EXPECT_LE(frames, 27);

    // Another association of the id (owned by no task) keeps a new task waiting without starting.
    SgClump* clump = ped->GetClump();
    CAnimBlendAssociation* other = AnimClumpAddAssociation(clump, 0, kScratchAnim);
    ASSERT_NE(other, nullptr);
    other->flags |= 0x2;   // looping: it never ends by itself
    auto* waiting = new CTaskSimplePlayAnim(0, kScratchAnim, false, 4.0f);
    Tasks().AssignPrimary(waiting, 3);
    // 40 frames are 800 ms, longer than the 0.5 s clip, so a task that had wrongly started would
    // already be gone.
    world.Frames(40);
    EXPECT_EQ(Tasks().GetPrimary(3), waiting);
    EXPECT_EQ(waiting->anim, nullptr);
    // With the blocking association gone the id is free, and the waiting task starts on the very
    // next frame.
    delete other;
    world.Frame();
    EXPECT_NE(waiting->anim, nullptr);
    // More than 20 frames shows that the clip plays in full from now on, without the waiting time
    // being deducted.
    EXPECT_GT(FramesUntilDone(100), 20);
}

TEST_F(AnimTasksTest, AbortByUrgencyEventAndInterruptibility)
{
    CTask* noTask = nullptr;
    // Stands for an ordinary event; the script order below is the kind that even a task marked not
    // interruptible must accept.
    CEventBuildingContact plainEvent(0, nullptr, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), 1, 1.0f);
    CEventScriptOrder order(3, noTask, 0);
    struct Case {
        const char* what;
        AbortUrgency urgency;
        const CEvent* event;
        bool notInterruptible;
        bool keepAnim;
        // What RequestAbort returns: true when the task has ended at once, false when it goes on,
        // either because it fades out first or because it refuses.
        bool answer;
        float assocBlendDelta;   // of the task's association right after the answer; 99 = not looked at
    };
    const Case cases[] = {
        {"asked: blends out through the idle, answers false", ABORT_URGENCY_ASK, nullptr, false, false, false, 99.0f},
        {"urgent: stops now", ABORT_URGENCY_URGENT, nullptr, false, false, true, 99.0f},
        {"immediate: stops now", ABORT_URGENCY_IMMEDIATE, nullptr, false, false, true, 99.0f},
        {"not interruptible refuses an event", ABORT_URGENCY_URGENT, &plainEvent, true, false, false, 99.0f},
        {"not interruptible takes a script order", ABORT_URGENCY_URGENT, &order, true, false, true, 99.0f},
        {"not interruptible gives way to immediate", ABORT_URGENCY_IMMEDIATE, &plainEvent, true, false, true, 99.0f},
        {"kept anim: asked, answers true at once", ABORT_URGENCY_ASK, nullptr, false, true, true, 99.0f},
    };
    for (const Case& c : cases) {
        Tasks().DeleteAll();
        // The chat anim loops and would not end by itself, so an end seen below comes from the
        // abort.
        auto* task = new CTaskSimplePlayAnim(0, kChatAnim, c.keepAnim, 4.0f);
        if (c.notInterruptible)
            task->flags |= CTaskSimpleWithAnim::ANIM_TASK_NOT_INTERRUPTIBLE;
        Tasks().AssignPrimary(task, 3);
        // 400 ms are more than the 250 ms that a blend at speed 4 takes, so the anim is fully in
        // when the abort arrives.
        world.Frames(20);
        // Kept separately because a successful abort sets the task's own pointer to null while the
        // association may live on.
        CAnimBlendAssociation* assoc = task->anim;
        ASSERT_NE(assoc, nullptr) << c.what;
        EXPECT_EQ(task->RequestAbort(ped, c.urgency, c.event), c.answer) << c.what;
        if (c.answer) {
            EXPECT_TRUE(task->IsFinished()) << c.what;
            EXPECT_EQ(task->anim, nullptr) << c.what;
            // The association can outlast the task, so its callback must no longer lead back to
            // it; the default one takes over.
            EXPECT_EQ(assoc->callback, &CDefaultAnimCallback::DefaultAnimCB) << c.what;
        } else if (!c.event) {
            // Asked politely: the idle of the ped's group fades it and the deletion ends the task.
            EXPECT_NE(assoc->flags & 0x4, 0) << c.what;
            // Answering false does not mean refusal here: the task stays in its slot until the
            // fade is over, within 15 frames or 300 ms.
            const int32_t frames = FramesUntilDone(100);
            EXPECT_GT(frames, 0) << c.what;
            EXPECT_LE(frames, 15) << c.what;
        } else {
            // A refused event leaves everything as it was: same association, task still running.
            EXPECT_FALSE(task->IsFinished()) << c.what;
            EXPECT_EQ(task->anim, assoc) << c.what;
        }
    }
}

TEST_F(AnimTasksTest, TimedAnimOnALoopEndsAfterItsDurationAndTheBlendOut)
{
    // Chat loops; 1000 ms, then a blend-out at speed 4 (250 ms): about 62 frames of 20 ms.
    Tasks().AssignPrimary(new CTaskSimplePlayAnimTimed(0, kChatAnim, 1000, false, 4.0f, -4.0f), 3);
    const int32_t frames = FramesUntilDone(200);
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 66);
    EXPECT_EQ(TaskTestWorld::Anim(ped, kChatAnim), nullptr) << "deleted after blending out";
}

// A task built with an id and name of its own is copied as the plain class: 412 becomes 400 and
// 416 becomes 402. The anim, blend speed, keep flag and duration survive the copy, the special id
// does not.
TEST_F(AnimTasksTest, DuplicatesOfThePlainClassesAnswerTheirOwnType)
{
    const CTaskSimplePlayAnim withId(0, kCowerAnim, 412, "Cower", true, 8.0f);
    TaskPtr copy(withId.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTypeId(), 400);
    const auto* anim = static_cast<const CTaskSimplePlayAnim*>(copy.get());
    EXPECT_EQ(anim->animId, kCowerAnim);
    EXPECT_EQ(anim->blendDelta, 8.0f);
    EXPECT_NE(anim->flags & CTaskSimpleWithAnim::ANIM_TASK_KEEP_ANIM, 0);

    const CTaskSimplePlayAnimTimed timedWithId(0, kChatAnim, 3000, 416, "Chat", false, 4.0f, -4.0f);
    TaskPtr timedCopy(timedWithId.Duplicate());
    ASSERT_NE(timedCopy, nullptr);
    EXPECT_EQ(timedCopy->GetTypeId(), 402);
    EXPECT_EQ(static_cast<const CTaskSimplePlayAnimTimed*>(timedCopy.get())->duration, 3000);
}

TEST_F(AnimTasksTest, NamedAnimEndsByClipEndDeletionOrTimeLimit)
{
    struct Case {
        const char* what;
        const char* anim;
        const char* block;
        int32_t flags;
        int32_t timeLimit;
        bool endAtEnd;
        int32_t minFrames, maxFrames;   // frames until the task is gone; -1 = not within 80
    };
    const Case cases[] = {
        {"block not loaded: ends on its first frame", "handsCOWER", "nosuchblock", 0, -1, true, 1, 1},
        {"clip not in the block: ends on its first frame", "nosuchclip", "ped", 0, -1, true, 1, 1},
        {"end at anim end", "handsCOWER", "ped", 0, -1, true, 24, 27},
        {"time limit", "handsCOWER", "ped", 0, 200, false, 10, 12},
        {"otherwise it waits for the deletion", "handsCOWER", "ped", 0, -1, false, -1, -1},
    };
    for (const Case& c : cases) {
        // Several cases play the same clip, so neither a task nor an association may carry over
        // from the case before.
        Tasks().DeleteAll();
        AnimClumpGiveAssociations(ped->GetClump(), nullptr);
        Tasks().AssignPrimary(
            new CTaskSimplePlayNamedAnim(c.anim, c.block, c.flags, c.timeLimit, false, c.endAtEnd, false, 4.0f, false),
            3);
        // 200 ms of time limit are 10 frames, well before the clip's 25. A missing block or clip
        // gives 1, as the task gives up on its first frame instead of waiting for loading.
        const int32_t frames = FramesUntilDone(80);
        if (c.minFrames < 0) {
            // 80 frames are 1600 ms, over three times the clip length, so the task is really
            // waiting and not just late.
            EXPECT_EQ(frames, -1) << c.what;
        } else {
            EXPECT_GE(frames, c.minFrames) << c.what;
            EXPECT_LE(frames, c.maxFrames) << c.what;
        }
    }

    // The waiting one ends once its association has blended out and is deleted.
    auto* task = static_cast<CTaskSimplePlayNamedAnim*>(Tasks().GetPrimary(3));
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->anim, nullptr);
    // At speed 4 a full blend takes 250 ms to vanish, or 12.5 frames, hence the range of 12 to 15.
    task->anim->blendDelta = -4.0f;
    const int32_t frames = FramesUntilDone(40);
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 15);
}

TEST_F(AnimTasksTest, NamedAnimNotInterruptibleFlushesEventsEveryFrameButScriptOrdersUnlessItEndsByItself)
{
    struct Case {
        int32_t animFlags;
        bool flushes;
    };
    // Flag 0x8 alone switches the flushing off, and adding 0x2 brings it back. Without either flag
    // the queue is flushed as well.
    const Case cases[] = {{0, true}, {0x8, false}, {0x8 | 0x2, true}};
    for (const Case& c : cases) {
        Tasks().DeleteAll();
        AnimClumpGiveAssociations(ped->GetClump(), nullptr);
        CPedEventQueue& queue = ped->mind->eventQueue;
        // Starts from an empty queue, because the exact count is compared below.
        queue.FlushAll(false);
        auto* task = new CTaskSimplePlayNamedAnim("handsCOWER", "ped", c.animFlags, -1, true, true, false, 4.0f, false);
        Tasks().AssignPrimary(task, 3);
        // The task has to be running before the events are posted, so that the next frame is the
        // one that decides about them.
        world.Frame();
        // A wall ahead of the walking ped.
        const CEventBuildingContact contact(0, nullptr, ped->GetFullMatrix().forward * -1.0f, CVec3(), 4, 1.0f);
        const CEventScriptOrder order(3, nullptr, 0);
        ASSERT_NE(queue.Post(contact, 0), nullptr);
        ASSERT_NE(queue.Post(order, 0), nullptr);
        world.Frame();
        // Two events went in. A flush leaves the script order as the single survivor; otherwise
        // both are still there.
        EXPECT_EQ(queue.count, c.flushes ? 1 : 2) << c.animFlags;
        EXPECT_NE(queue.FindByType(32), nullptr) << c.animFlags;
        EXPECT_EQ(queue.FindByType(contact.TypeId()) == nullptr, c.flushes) << c.animFlags;
        // The refusal of the event does not depend on flushing: it holds in all three cases, also
        // where the queue was left alone.
        EXPECT_FALSE(task->RequestAbort(ped, ABORT_URGENCY_URGENT, &contact)) << c.animFlags;
        queue.FlushAll(false);
    }
}

TEST_F(AnimTasksTest, NamedAnimNamesAreCopiedBoundedAndTerminated)
{
    const char* longAnim = "abcdefghijklmnopqrstuvwxyz0123456789";
    const char* longBlock = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const CTaskSimplePlayNamedAnim task(longAnim, longBlock, 0, -1, false, false, false, 4.0f, false);
    // The 36 characters are cut to 23 and the 26 letters of the block name to 15, which leaves one
    // byte of each field for the terminator.
    EXPECT_EQ(std::strlen(task.animName), 23u);
    EXPECT_EQ(std::strncmp(task.animName, longAnim, 23), 0);
    EXPECT_EQ(std::strlen(task.blockName), 15u);
    EXPECT_EQ(std::strncmp(task.blockName, longBlock, 15), 0);
    // No block has the cut name, so there is no clip to find; construction still succeeds.
    EXPECT_EQ(task.clip, nullptr);

    const CTaskSimplePlayNamedAnim loaded("handsCOWER", "PED", 0x8, 500, true, true, true, 8.0f, true);
    EXPECT_NE(loaded.clip, nullptr) << "the block is found whatever the case";
    TaskPtr copy(loaded.Duplicate());
    const auto* named = static_cast<const CTaskSimplePlayNamedAnim*>(copy.get());
    EXPECT_STREQ(named->animName, "handsCOWER");
    EXPECT_EQ(named->animFlags, 0x8);
    EXPECT_EQ(named->timeLimit, 500);
    // The constructor's bool arguments end up in the flags, so comparing those covers them
    // together. The clip pointer is equal too: both tasks refer to the same clip.
    EXPECT_EQ(named->flags, loaded.flags);
    EXPECT_EQ(named->clip, loaded.clip);
}

TEST_F(AnimTasksTest, NamedAnimRootOffsetMovesThePedOnceTurnedByItsMatrix)
{
    CTaskSimplePlayNamedAnim task("handsCOWER", "ped", 0, -1, false, false, true, 4.0f, false);
    // Replaces the whole matrix, so the starting position must be read after this line.
    ped->GetFullMatrix() = CTaskTestMatrix::TurnedLeft();
    const CVec3 start = ped->GetPosition();
    // Set by hand instead of being taken from a clip. Forward 2 and up 0.5 become (-2, 0, 0.5)
    // with the matrix above.
    task.rootOffset = {0.0f, 2.0f, 0.5f};
    // With the finished flag set, Perform goes straight to its ending, which is where a pending
    // offset is applied.
    task.flags |= CTaskSimpleWithAnim::ANIM_TASK_FINISHED;
    task.flags |= CTaskSimplePlayNamedAnim::NAMED_ANIM_ROOT_OFFSET_PENDING;
    EXPECT_TRUE(task.Perform(ped));
    const CVec3 moved = ped->GetPosition();
    // Turned a quarter left, the clip's forward is the world's -x.
    EXPECT_NEAR(moved.x - start.x, -2.0f, 1e-4f);
    EXPECT_NEAR(moved.y - start.y, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.z - start.z, 0.5f, 1e-4f);
    EXPECT_EQ(task.flags & CTaskSimplePlayNamedAnim::NAMED_ANIM_ROOT_OFFSET_PENDING, 0);
    // The pending bit is now clear, so a further call reports the end again but must not move the
    // ped a second time.
    EXPECT_TRUE(task.Perform(ped));
    EXPECT_NEAR(ped->GetPosition().x, moved.x, 1e-6f) << "applied once";
}

// ---- Gang hand signs ----

class GangHandSignTest : public AnimTasksTest {
protected:
    void SetUp() override
    {
        AnimTasksTest::SetUp();
        // The block index is cached in a static and would survive from an earlier test; -1 forces
        // a new lookup.
        CTaskComplexGangHandSign::ms_handsBlock = -1;
        // Defines the hand models for both pairs. They exist but are not marked as loaded, so
        // tests begin in the streaming phase.
        for (int32_t m = 394; m <= 397; ++m)
            ASSERT_NE(CModelDefStore::AddClump(m), nullptr);
        handsBlock = CAnimLibrary::RegisterBlock("ghands");
        ASSERT_GE(handsBlock, 0);
    }
    void TearDown() override
    {
        // The streaming records are shared between tests, so a model marked here must not look
        // loaded to the next one.
        for (int32_t m = 394; m <= 397; ++m)
            MarkLoaded(m, 0);
        AnimTasksTest::TearDown();
    }
    // Pretends that a model has been streamed in (1) or is absent (0) by writing the record's
    // state directly; no file is read. The cast is needed because the accessor returns a const
    // reference.
    static void MarkLoaded(int32_t id, uint8_t state)
    {
        const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id)).state = state;
    }
    int32_t handsBlock = -1;
};

TEST_F(GangHandSignTest, SignAndModelPairFromPedTypeAndModel)
{
    struct Case {
        int32_t pedType;
        int32_t model;
        int32_t sign;   // -1: no first child
        bool secondPair;
    };
    // Signs do not simply follow the ped type: type 14 gets 323 while type 11 gets 324. Within
    // type 11 only models 103, 105 and 107 use the second pair; 104 lies between them and does
    // not.
    const Case cases[] = {
        {7, 10, 320, false},    // GANG1
        {8, 10, 321, false},    // GANG2
        {9, 10, 322, false},    // GANG3
        {10, 10, -1, false},    // GANG4 makes no sign
        {11, 10, 324, false},   // GANG5
        {14, 10, 323, false},   // GANG8
        {4, 10, -1, false},     // a civilian
        {11, 103, 324, true},
        {11, 105, 324, true},
        {11, 107, 324, true},
        {11, 104, 324, false},
    };
    for (const Case& c : cases) {
        ped->pedType = c.pedType;
        ped->m_modelIndex = static_cast<int16_t>(c.model);
        // A sign of -1 asks the task to choose one from the ped; it stays -1 when the ped's type
        // has none.
        CTaskComplexGangHandSign task(-1, 4.0f);
        // The child is not attached to the task here, so the smart pointer is its owner.
        TaskPtr first(task.MakeFirstChild(ped));
        EXPECT_EQ(first != nullptr, c.sign != -1) << c.pedType << " " << c.model;
        EXPECT_EQ(task.sign, c.sign) << c.pedType;
        if (!first)
            continue;
        EXPECT_EQ(first->GetTypeId(), 203);
        // The hold has no duration, because nobody knows how long streaming will take; the task
        // replaces it when the models and the block are there.
        EXPECT_NE(static_cast<CTaskSimpleHoldStill*>(first.get())->endless, 0);
        EXPECT_EQ((task.handFlags & CTaskComplexGangHandSign::HAND_SIGN_SECOND_PAIR) != 0, c.secondPair) << c.model;
    }
    // A sign given is kept whatever the ped type.
    ped->pedType = 4;
    CTaskComplexGangHandSign given(322, 4.0f);
    TaskPtr first(given.MakeFirstChild(ped));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(given.sign, 322);
}

TEST_F(GangHandSignTest, HoldsStillWhileStreamingThenSignsAndReleasesEverything)
{
    ped->pedType = 11;
    // Type 11 with model 10 means sign 324 and the first pair, which is why models 394 and 395 are
    // watched below.
    ped->m_modelIndex = 10;
    auto* task = new CTaskComplexGangHandSign(-1, 4.0f);
    Tasks().AssignPrimary(task, 3);
    CModelDef* left = CModelDefStore::Get(394);
    CModelDef* right = CModelDefStore::Get(395);

    // Models not loaded: the ped holds still.
    world.Frames(3);
    EXPECT_EQ(task->child ? task->child->GetTypeId() : -1, 203);
    EXPECT_EQ(task->handFlags & 0x7, 0);

    // One model in: one reference, taken once.
    MarkLoaded(394, 1);
    // Two frames instead of one: a task that took a reference on each frame would show a count of
    // 2 here.
    world.Frames(2);
    EXPECT_EQ(task->handFlags & 0x7, CTaskComplexGangHandSign::HAND_SIGN_LEFT_MODEL_REF);
    EXPECT_EQ(left->refCount, 1);

    // Both in: the block is looked up; still holding while it is not loaded.
    MarkLoaded(395, 1);
    world.Frames(2);
    EXPECT_EQ(task->handFlags & 0x3, 0x3);
    EXPECT_EQ(right->refCount, 1);
    EXPECT_EQ(CTaskComplexGangHandSign::ms_handsBlock, handsBlock);
    EXPECT_EQ(task->child->GetTypeId(), 203);
    EXPECT_EQ(task->handFlags & CTaskComplexGangHandSign::HAND_SIGN_BLOCK_REF, 0);

    // The block in: one reference and the wait-then-sign list replaces the hold.
    CAnimLibrary::GetBlock(handsBlock)->loaded = 1;
    world.Frame();
    EXPECT_NE(task->handFlags & CTaskComplexGangHandSign::HAND_SIGN_BLOCK_REF, 0);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(handsBlock), 1);
    ASSERT_NE(task->child, nullptr);
    ASSERT_EQ(task->child->GetTypeId(), 244);
    const auto* list = static_cast<const CTaskComplexTaskList*>(task->child);
    ASSERT_NE(list->steps[0], nullptr);
    ASSERT_NE(list->steps[1], nullptr);
    const auto* wait = static_cast<const CTaskSimpleHoldStill*>(list->steps[0]);
    EXPECT_EQ(wait->GetTypeId(), 203);
    // The wait is checked as a range, 0 to 1500 ms, as its exact length is not fixed. Unlike the
    // hold before, it has an end.
    EXPECT_GE(wait->duration, 0);
    EXPECT_LE(wait->duration, 1500);
    EXPECT_EQ(wait->endless, 0);
    EXPECT_EQ(list->steps[1]->GetTypeId(), 425);
    EXPECT_EQ(static_cast<const CTaskSimpleGangHandSign*>(list->steps[1])->sign, 324);

    // The wait runs out, the sign (without its body anims here) ends, and every reference goes.
    const int32_t frames = FramesUntilDone(200);
    EXPECT_GT(frames, 0);
    // The task has been deleted by now and must not be touched. The model definitions belong to
    // the store, so their counts can still be read.
    EXPECT_EQ(left->refCount, 0);
    EXPECT_EQ(right->refCount, 0);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(handsBlock), 0);
    EXPECT_EQ(CObjectEntity::temporaryCount, 0);
}

TEST_F(GangHandSignTest, SignEndsAtOnceWithTooManyTemporaryObjects)
{
    // With this many temporary objects the sign must give up on its first Perform, before it
    // creates a hand object.
    CObjectEntity::temporaryCount = 149;
    CTaskSimpleGangHandSign sign(324, false, false, 4.0f);
    EXPECT_TRUE(sign.Perform(ped));
    EXPECT_EQ(sign.leftHand, nullptr);
    // The counter is static, so it is put back for the tests that follow.
    CObjectEntity::temporaryCount = 0;
}

// ---- Save records ----

TEST_F(AnimTasksTest, RecordsOfTheAnimTasksWithSyncOffAndOn)
{
    struct Case {
        const char* what;
        std::function<CTask*()> make;
        uint32_t bytes;    // sync off
        uint32_t values;   // each gets 4 bytes of counters in sync mode
        int32_t firstField;   // the i32 after the type id, when there is one
    };
    // Sizes add up per field. The 402 record has five values of 4 bytes, 20 in all; the 425 record
    // has three of 4 bytes and two single bytes, 14 in all. A name counts as one value whatever
    // its length.
    const Case cases[] = {
        {"400: type id", [] { return new CTaskSimplePlayAnim(0, 3, false, 4.0f); }, 4, 1, 0},
        {"402: group, id, blends", [] { return new CTaskSimplePlayAnimTimed(5, 9, 777, false, 4.0f, -4.0f); }, 20, 5, 5},
        {"402 with another id: type id alone",
         [] { return new CTaskSimplePlayAnimTimed(5, 9, 777, 413, "HandsUp", false, 4.0f, -4.0f); }, 4, 1, 0},
        {"401: names, flags, blend, limit",
         [] { return new CTaskSimplePlayNamedAnim("handsCOWER", "ped", 0x8, 900, false, true, false, 4.0f, false); },
         4 + 24 + 16 + 12, 6, 0},
        {"425: sign, blend, pair, keep", [] { return new CTaskSimpleGangHandSign(321, true, true, 4.0f); }, 14, 5, 321},
        {"426: sign, blend", [] { return new CTaskComplexGangHandSign(-1, 4.0f); }, 12, 3, -1},
    };
    for (const bool sync : {false, true}) {
        for (const Case& c : cases) {
            // Built anew for each pass through the table, so the two sync modes do not share a
            // task.
            TaskPtr task(c.make());
            testkit::savestream::StartWriting();
            CSerialStream::syncFlag = sync;
            task->WriteSave();
            // Switched off right after writing, because the flag is global and the last part of
            // this test expects plain offsets.
            CSerialStream::syncFlag = false;
            const std::vector<uint8_t>& b = testkit::savestream::Bytes();
            // With sync on, the 402 record grows from 20 to 20 + 4 * 5 = 40 bytes.
            ASSERT_EQ(b.size(), c.bytes + (sync ? 4 * c.values : 0)) << c.what << " sync " << sync;
            int32_t type = 0;
            // Each value is preceded by its counter in sync mode, so the type id moves from offset
            // 0 to 4 and the field after it from 4 to 4 + 4 + 4 = 12.
            std::memcpy(&type, b.data() + (sync ? 4 : 0), 4);
            EXPECT_EQ(type, task->GetTypeId()) << c.what;
            // A first field of 0 in the table means there is no integer to compare: the record
            // ends after the type id or goes on with text.
            if (c.values > 1 && c.firstField != 0) {
                int32_t field = 0;
                std::memcpy(&field, b.data() + (sync ? 12 : 4), 4);
                EXPECT_EQ(field, c.firstField) << c.what;
            }
        }
    }

    // The named anim's text fields are written whole, terminated.
    testkit::savestream::StartWriting();
    const CTaskSimplePlayNamedAnim named("handsCOWER", "ped", 0x8, 900, false, true, false, 4.0f, false);
    named.WriteSave();
    EXPECT_STREQ(reinterpret_cast<const char*>(testkit::savestream::Bytes().data() + 4), "handsCOWER");
    // The anim name occupies 24 bytes from offset 4, so the block name starts at 28. Its 16 bytes
    // end at 44, where flags and blend follow with 4 bytes each, which puts the time limit at 52.
    EXPECT_STREQ(reinterpret_cast<const char*>(testkit::savestream::Bytes().data() + 28), "ped");
    int32_t limit = 0;
    std::memcpy(&limit, testkit::savestream::Bytes().data() + 52, 4);
    EXPECT_EQ(limit, 900);
}

} // namespace
