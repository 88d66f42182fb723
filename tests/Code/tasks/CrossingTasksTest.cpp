/*
 * Checks the tasks that keep a ped at a crossing until the lights let it walk, by setting the game
 * clock to a chosen point of the light cycle and running frames. The ped's task sits in primary
 * slot 3, and progress is read from the innermost child: 902 is the turn, 400 the look both ways,
 * 203 the hold. An empty slot means that the task has ended. The last test writes the tasks to the
 * save stream and reads them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

// One cycle is 32768 ms; a time of kCycleStart + t therefore falls at offset t in the cycle, with
// kCycleStart at 262144.
constexpr uint32_t kCycle = 32768;
constexpr uint32_t kCycleStart = 8 * kCycle;   // a whole number of light cycles

class CrossingTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        ped->heading = 0.0f;
    }
    void TearDown() override { testkit::savestream::StartWriting(); }

    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    // The leaf under the crossing task.
    int32_t LeafType() const
    {
        // Follows the children down to the innermost task. An empty slot gives -1, which matches
        // none of the type ids compared here, so a loop on a type also stops when the task is
        // gone.
        const CTask* t = Slot();
        while (t && t->GetChild())
            t = t->GetChild();
        return t ? t->GetTypeId() : -1;
    }
    // Frames until the slot empties; the game time then.
    uint32_t RunToEnd(int32_t maxFrames)
    {
        // Running out of frames returns the time just the same, so the slot has to be checked to
        // know that the task ended.
        for (int32_t i = 0; i < maxFrames && Slot(); ++i)
            world.Frame();
        return TaskTestWorld::Time();
    }

    // A long look both ways, so that only its blend-out can end it early.
    TaskTestWorld world{{{4, 5.0f}}};
    CPedEntity* ped = nullptr;
};

TEST_F(CrossingTasksTest, PedestrianPhaseBoundaries)
{
    const struct {
        uint32_t t;
        int32_t state;
    } cases[] = {{0, 2}, {23999, 2}, {24000, 0}, {30767, 0}, {30768, 1}, {32767, 1}, {32768, 2}};
    // State 2 covers offsets 0 to 23999, 0 the walk phase up to 30767, and 1 the flashing phase up
    // to 32767; 32768 is offset 0 of the next cycle and gives 2 again.
    for (const auto& c : cases) {
        TaskTestWorld::SetTime(kCycleStart + c.t);
        EXPECT_EQ(CTrafficLights::PedestrianState(), c.state) << c.t;
    }
}

TEST_F(CrossingTasksTest, AWaitFromTheCycleStartLastsUntilTheWalkPhase)
{
    TaskTestWorld::SetTime(kCycleStart);
    ped->mind->taskManager.AssignPrimary(new CTaskComplexWaitForLights, 3);
    world.Frame();
    EXPECT_EQ(LeafType(), 400) << "the look both ways comes first";
    const uint32_t end = RunToEnd(2000);
    EXPECT_EQ(Slot(), nullptr);
    // The walk phase starts at 24000; a ped in its look leaves once the hold after it is supervised.
    EXPECT_GE(end - kCycleStart, 24000u);
    EXPECT_LT(end - kCycleStart, 24000u + 2000u);
}

TEST_F(CrossingTasksTest, APedCaughtInItsLookLeavesAtTheFirstSupervisionOfTheHold)
{
    // The first and the last millisecond of the walk phase.
    for (const uint32_t walk : {24000u, 30767u}) {
        TaskTestWorld::SetTime(kCycleStart + 23000);
        ped->mind->taskManager.AssignPrimary(new CTaskComplexWaitForLights, 3);
        world.Frame();
        ASSERT_EQ(LeafType(), 400);
        TaskTestWorld::SetTime(kCycleStart + walk - 20);
        world.Frame();
        ASSERT_EQ(LeafType(), 400) << walk << ": 20 ms before the walk phase the look goes on";
        // In the walk phase the look refuses and blends out (a quarter second, not its 5 s); the hold that follows
        // is supervised in the same frame and lets go.
        int32_t frames = 0;
        while (LeafType() == 400 && frames < 250) {
            world.Frame();
            ++frames;
        }
        EXPECT_EQ(Slot(), nullptr) << walk;
        // Twenty frames tell the short blend-out from a look played for its full 5 s.
        EXPECT_LE(frames, 20) << walk;
    }
    // A look in the flashing phase plays to its end, then the ped holds still.
    TaskTestWorld::SetTime(kCycleStart + 30768);
    ped->mind->taskManager.AssignPrimary(new CTaskComplexWaitForLights, 3);
    for (int32_t i = 0; i < 300 && LeafType() != 203; ++i)
        world.Frame();
    EXPECT_EQ(LeafType(), 203) << "flashing is not the walk phase";
    // The ped would hold until the next walk phase, so the task is dropped by hand.
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(CrossingTasksTest, FaceAndWaitTurnsFirstAndItsDurationNeverChangesTheWait)
{
    uint32_t ends[2];
    int32_t i = 0;
    for (const int32_t duration : {0, 100000}) {
        TaskTestWorld::SetTime(kCycleStart + 20000);
        // The first run leaves the heading at 0.9, already within 0.2 of the goal 1.0, so without
        // this the second run would have no turn to make.
        ped->heading = 0.0f;
        auto* task = new CTaskComplexFaceAndWaitForLights(duration, 1.0f);
        ped->mind->taskManager.AssignPrimary(task, 3);
        world.Frame();
        ASSERT_EQ(LeafType(), 902);
        const auto* turn = static_cast<const CTaskSimpleAchvHeading*>(task->child);
        EXPECT_FLOAT_EQ(turn->heading, 1.0f);
        EXPECT_FLOAT_EQ(turn->rateFactor, 0.5f);
        EXPECT_FLOAT_EQ(turn->tolerance, 0.2f);
        EXPECT_FALSE(task->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
        // Being 0.1 short of 1.0 is inside the 0.2 tolerance, so the turn ends and the wait for
        // the lights, 224, takes over.
        ped->heading = 0.9f;
        world.Frame();
        EXPECT_EQ(task->child->GetTypeId(), 224);
        ends[i++] = RunToEnd(1000);
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_GE(ends[0] - kCycleStart, 24000u);
}

TEST_F(CrossingTasksTest, LookBeforeCrossingTurnsLooksOnceAndEnds)
{
    // At offset 0 the walk phase is 24 s away, so a task that waited for the lights would still be
    // there after the frames run below.
    TaskTestWorld::SetTime(kCycleStart);
    auto* task = new CTaskComplexLookBeforeCrossing(2000, -0.5f);
    ped->mind->taskManager.AssignPrimary(task, 3);
    world.Frame();
    ASSERT_EQ(LeafType(), 902);
    ped->heading = -0.5f;
    world.Frame();
    EXPECT_EQ(LeafType(), 400);
    RunToEnd(400);
    EXPECT_EQ(Slot(), nullptr) << "ends with the look, whatever the lights";
}

TEST_F(CrossingTasksTest, SaveRecords)
{
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        // Set before the writes and left alone until the reads are done, because writer and reader
        // have to agree on it.
        CSerialStream::syncFlag = sync;
        CTaskComplexWaitForLights().WriteSave();
        CTaskComplexFaceAndWaitForLights(2000, 1.25f).WriteSave();
        CTaskComplexLookBeforeCrossing(1500, -2.0f).WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> wait(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> face(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> look(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(wait && face && look);
        EXPECT_EQ(wait->GetTypeId(), 224);
        ASSERT_EQ(face->GetTypeId(), 225);
        EXPECT_EQ(static_cast<const CTaskComplexFaceAndWaitForLights*>(face.get())->duration, 2000);
        EXPECT_FLOAT_EQ(static_cast<const CTaskComplexFaceAndWaitForLights*>(face.get())->heading, 1.25f);
        ASSERT_EQ(look->GetTypeId(), 227);
        EXPECT_EQ(static_cast<const CTaskComplexLookBeforeCrossing*>(look.get())->duration, 1500);
        EXPECT_FLOAT_EQ(static_cast<const CTaskComplexLookBeforeCrossing*>(look.get())->heading, -2.0f);
    }
    // The flag is static and would stay on for tests that run later.
    CSerialStream::syncFlag = false;
}

} // namespace
