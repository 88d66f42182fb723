/*
 * Tests small tasks without a task manager: leaf tasks are stepped by hand against the test clock,
 * and others are only built, copied or written to the save stream. The clock and the save stream
 * are shared, so a test sets the time or starts a new record before it relies on them. Tables of
 * factory functions give each row a fresh task, because a task that has run or been asked to abort
 * keeps that state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/SmallTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"
#include "testkit/SpeechLog.h"
#include "Code/audio/PedVoiceEmitter.h"

namespace {

using testkit::TaskTestWorld;

using TaskPtr = std::unique_ptr<CTask>;

class SmallTasksTest : public ::testing::Test {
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
    static std::vector<int32_t> Record(const CTask& task)
    {
        testkit::savestream::StartWriting();
        task.WriteSave();
        std::vector<int32_t> values(testkit::savestream::Bytes().size() / 4);
        std::memcpy(values.data(), testkit::savestream::Bytes().data(), values.size() * 4);
        return values;
    }
    // Steps the leaf by hand until it finishes, at most the limit; the clock advances a frame after each step.
    static int32_t StepsUntilDone(CTaskSimple& task, CPedEntity* ped, int32_t limit)
    {
        // Steps are counted from 1 and the clock moves only after an unfinished step, so a task
        // that ends at once returns 1 with the time unchanged. -1 means the limit was reached.
        for (int32_t s = 1; s <= limit; ++s) {
            if (task.Perform(ped))
                return s;
            TaskTestWorld::SetTime(TaskTestWorld::Time() + TaskTestWorld::FrameMs());
        }
        return -1;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(SmallTasksTest, FinishingAndAbortingTheLeaves)
{
    const uint32_t frameMs = TaskTestWorld::FrameMs();
    struct Case {
        const char* what;
        // Called once for each row; the caller owns the new task.
        std::function<CTaskSimple*()> make;
        int32_t abortBeforeFirstStep;   // -1 none, else the urgency
        bool abortAnswer;
        int32_t steps;   // until done; -1 not within 200
    };
    // The first step starts the timer at 0 ms elapsed, so at 20 ms a frame the step that sees 1000
    // ms is number 51.
    const int32_t msSteps = static_cast<int32_t>(1000 / frameMs) + 1;
    // Agreeing to an abort and finishing are separate. The timed wait agrees and ends at its next
    // step, the spoken line agrees but runs its full time, and the endless wait agrees only to the
    // immediate urgency and even then never finishes by itself.
    const Case cases[] = {
        {"timed wait of 0 ms", [] { return new CTaskSimpleTimedWait(0); }, -1, false, 1},
        {"timed wait of 1000 ms", [] { return new CTaskSimpleTimedWait(1000); }, -1, false, msSteps},
        {"timed wait aborted first", [] { return new CTaskSimpleTimedWait(1000); }, 0, true, 1},
        {"wait forever", [] { return new CTaskSimpleWaitForever; }, -1, false, -1},
        {"wait forever refuses ask", [] { return new CTaskSimpleWaitForever; }, 0, false, -1},
        {"wait forever refuses urgent", [] { return new CTaskSimpleWaitForever; }, 1, false, -1},
        {"wait forever accepts immediate", [] { return new CTaskSimpleWaitForever; }, 2, true, -1},
        {"finish now", [] { return new CTaskSimpleFinishNow; }, -1, false, 1},
        {"finish now agrees", [] { return new CTaskSimpleFinishNow; }, 1, true, 1},
        {"speak line for 1000 ms", [] { return new CTaskSimpleSpeakLine(77, 1000); }, -1, false, msSteps},
        {"speak line agrees", [] { return new CTaskSimpleSpeakLine(77, 1000); }, 0, true, msSteps},
        {"719 without a vehicle ends with its drive step", [] { return new CTaskSimpleCar719(nullptr, 2000); }, -1,
         false, 1},
    };
    for (const Case& c : cases) {
        // Each row starts at the same time, whatever the rows before it used up.
        TaskTestWorld::SetTime(TaskTestWorld::kStartTime);
        TaskPtr owner(c.make());
        auto& task = static_cast<CTaskSimple&>(*owner);
        if (c.abortBeforeFirstStep >= 0) {
            EXPECT_EQ(task.RequestAbort(ped, static_cast<AbortUrgency>(c.abortBeforeFirstStep), nullptr), c.abortAnswer)
                << c.what;
        }
        EXPECT_EQ(StepsUntilDone(task, ped, 200), c.steps) << c.what;
    }
}

TEST_F(SmallTasksTest, SpeakLineSaysItsLineEveryStep)
{
    SpeechLog speech;
    SpeechLog::Voice(ped);
    CTaskSimpleSpeakLine line(77, 100);
    TaskTestWorld::SetTime(TaskTestWorld::kStartTime);
    const int32_t steps = StepsUntilDone(line, ped, 50);
    // 100 ms at 20 ms a frame gives 5 + 1 = 6 steps.
    EXPECT_EQ(steps, static_cast<int32_t>(100 / TaskTestWorld::FrameMs()) + 1);
    EXPECT_EQ(SpeechLog::Said(ped), 77);
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[ped->voiceEmitter.speechSlot].startTime,
              static_cast<uint32_t>(TaskTestWorld::kStartTime))
        << "asked at once, without a delay";
    // Every step asks again: a line that ended is followed by another.
    CTaskSimpleSpeakLine again(77, 100);
    for (int32_t i = 0; i < 2; ++i) {
        // Silences the first line, so that the second pass can only find 77 if the step asked for
        // it again.
        SpeechLog::Hush();
        again.Perform(ped);
        EXPECT_EQ(SpeechLog::Said(ped), 77) << i;
    }
}

TEST_F(SmallTasksTest, FixedArgumentClassesRunTheirBasesWithTheirModesAndIds)
{
    const CTaskComplexBasic261 a;
    const CTaskComplexBasic262 b;
    EXPECT_EQ(a.GetTypeId(), 261);
    EXPECT_EQ(a.mode, 6);
    EXPECT_EQ(b.GetTypeId(), 262);
    EXPECT_EQ(b.mode, 7);
    const CTaskComplexScriptLeap leap;
    EXPECT_EQ(leap.GetTypeId(), 267);
    EXPECT_EQ(leap.mode, 1);
    const CTaskComplexCar726 drive(nullptr);
    EXPECT_EQ(drive.GetTypeId(), 726);
    EXPECT_EQ(drive.mission, 1);
    EXPECT_EQ(drive.driveStyle, 2);
    EXPECT_EQ(drive.speed, 40.0f);
    EXPECT_EQ(drive.targetEntity, nullptr);
    const CTaskComplexCar729 to(nullptr, ped);
    EXPECT_EQ(to.GetTypeId(), 729);
    EXPECT_EQ(to.mission, 54);
    EXPECT_EQ(to.driveStyle, 3);
    EXPECT_EQ(to.targetEntity, ped);

    const CTask* originals[] = {&a, &b, &leap, &drive, &to};
    for (const CTask* t : originals) {
        TaskPtr copy(t->Duplicate());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTypeId(), t->GetTypeId());
        const CTask& made = *copy;
        // The id alone would not show a copy made as the base class, so the dynamic types are
        // compared. The reference to the copy lets typeid see the real object.
        EXPECT_EQ(typeid(made), typeid(*t));
    }
    TaskPtr toCopy(to.Duplicate());
    EXPECT_EQ(static_cast<const CTaskComplexCar729*>(toCopy.get())->targetEntity, ped);
    TaskPtr waitCopy(CTaskSimpleTimedWait(1234).Duplicate());
    EXPECT_EQ(static_cast<const CTaskSimpleTimedWait*>(waitCopy.get())->duration, 1234);
    // The copy takes over the duration but its timer has not begun, so it would wait the whole
    // 1234 ms from its own first step.
    EXPECT_EQ(static_cast<const CTaskSimpleTimedWait*>(waitCopy.get())->timer.started, 0);
}

TEST_F(SmallTasksTest, RecordsWithSyncOffAndOn)
{
    struct Case {
        const char* what;
        std::function<CTask*()> make;
        std::vector<int32_t> values;
    };
    // A lambda cannot capture a member by name, so the ped is held in a local variable.
    CPedEntity* target = ped;
    const int32_t pedHandle = CEntityPools::PedHandle(ped);
    // A record starts with the type id, followed by what that type needs to be rebuilt. A missing
    // vehicle is -1. A missing target is a single 0 with no handle after it, while a ped target is
    // 3 and then its handle, so 729 varies in length.
    const Case cases[] = {
        {"201", [] { return new CTaskSimpleWaitForever; }, {201}},
        {"202", [] { return new CTaskSimpleTimedWait(1500); }, {202, 1500}},
        {"301", [] { return new CTaskSimpleSpeakLine(44, 900); }, {301, 44, 900}},
        {"719 without a vehicle", [] { return new CTaskSimpleCar719(nullptr, 2000); }, {719, -1, 2000}},
        {"1801", [] { return new CTaskSimpleFinishNow; }, {1801}},
        {"267", [] { return new CTaskComplexScriptLeap; }, {267}},
        {"261", [] { return new CTaskComplexBasic261; }, {261}},
        {"262", [] { return new CTaskComplexBasic262; }, {262}},
        {"726", [] { return new CTaskComplexCar726(nullptr); }, {726, -1}},
        {"729 with no target", [] { return new CTaskComplexCar729(nullptr, nullptr); }, {729, -1, 0}},
        {"729 to a ped", [target] { return new CTaskComplexCar729(nullptr, target); }, {729, -1, 3, pedHandle}},
    };
    for (const bool sync : {false, true}) {
        for (const Case& c : cases) {
            TaskPtr task(c.make());
            testkit::savestream::StartWriting();
            // The flag is global and stays on only for this one write, so that no later record is
            // written in the longer form.
            CSerialStream::syncFlag = sync;
            task->WriteSave();
            CSerialStream::syncFlag = false;
            const std::vector<uint8_t>& bytes = testkit::savestream::Bytes();
            // With sync on a value takes 8 bytes instead of 4: the three values of 301 fill 24
            // bytes rather than 12. A wrong size stops the test before the copies below could read
            // past the end.
            ASSERT_EQ(bytes.size(), c.values.size() * (sync ? 8 : 4)) << c.what << " sync " << sync;
            for (size_t i = 0; i < c.values.size(); ++i) {
                int32_t v = 0;
                // With sync on the value is the second half of its 8 bytes, so value 1 is read at
                // 8 + 4 = 12; with sync off it is at 4.
                std::memcpy(&v, bytes.data() + i * (sync ? 8 : 4) + (sync ? 4 : 0), 4);
                EXPECT_EQ(v, c.values[i]) << c.what << " value " << i;
            }
        }
    }
}

} // namespace
