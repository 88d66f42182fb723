/*
 * Runs a family of tasks, which differ by type id and anim id, through one table so that each row
 * meets the same assertions on its fields, its duplicate and its saved bytes. The rows hold
 * factories, and the timed ones build with 700, so one number serves the duration checks. Saved
 * output goes through a shared stream buffer that has to be restarted before a record is measured;
 * the fixture opens it before a test and finishes it afterwards. The last tests cover what the
 * table cannot: a copy of a running task and a task whose id was overwritten.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Code/frontend/SerialStream.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

using TaskPtr = std::unique_ptr<CTask>;

class NamedAnimTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        testkit::savestream::Finish();
    }
    // Restarting the stream first keeps earlier bytes out of the result. The size is divided by 4,
    // so a trailing partial value would be dropped. The values come out clean only while
    // CSerialStream::syncFlag is off, since sync puts four more bytes in front of each one.
    static std::vector<int32_t> Record(const CTask& task)
    {
        testkit::savestream::StartWriting();
        task.WriteSave();
        std::vector<int32_t> values(testkit::savestream::Bytes().size() / 4);
        std::memcpy(values.data(), testkit::savestream::Bytes().data(), values.size() * 4);
        return values;
    }

    TaskTestWorld world;
};

// timed has to agree with the class that make builds, because the checks static_cast to the timed
// or the untimed base on its word alone.
struct Member {
    std::function<CTask*()> make;
    int32_t type;
    int32_t animId;
    bool timed;
};

// A timed row must pass 700 to its constructor, as the tests compare with that number and not with
// a column. The ids have gaps (414 is followed by 416), so a row cannot be found by id arithmetic.
const Member kMembers[] = {
    {[] { return new CTaskSimpleHailTaxi; }, 229, 13, false},
    {[] { return new CTaskSimpleHailTaxiAndPause(700); }, 279, 13, true},
    {[] { return new CTaskSimpleHitFromBack; }, 403, 34, false},
    {[] { return new CTaskSimpleHitFromFront; }, 404, 32, false},
    {[] { return new CTaskSimpleHitFromLeft; }, 405, 33, false},
    {[] { return new CTaskSimpleHitFromRight; }, 406, 35, false},
    {[] { return new CTaskSimpleHitByGunFromRear; }, 407, 30, false},
    {[] { return new CTaskSimpleHitByGunFromFront; }, 408, 28, false},
    {[] { return new CTaskSimpleHitByGunFromLeft; }, 409, 29, false},
    {[] { return new CTaskSimpleHitByGunFromRight; }, 410, 31, false},
    {[] { return new CTaskSimpleHitWall; }, 411, 38, false},
    {[] { return new CTaskSimpleCower; }, 412, 143, false},
    {[] { return new CTaskSimpleHandsUp(700); }, 413, 142, true},
    {[] { return new CTaskSimpleHitFromBehind; }, 414, 40, false},
    {[] { return new CTaskSimpleChat(700); }, 416, 12, true},
    {[] { return new CTaskSimpleDetonate(700); }, 419, 48, true},
    {[] { return new CTaskSimpleUseAtm; }, 420, 151, false},
    {[] { return new CTaskSimpleScratchHead; }, 421, 135, false},
    {[] { return new CTaskSimpleLookAbout(700); }, 422, 9, true},
    {[] { return new CTaskSimpleAbseil; }, 423, 152, false},
};

TEST_F(NamedAnimTasksTest, EveryMemberFixesGroupAnimTypeAndBlendAndCopiesItself)
{
    for (const Member& m : kMembers) {
        TaskPtr task(m.make());
        ASSERT_NE(task, nullptr) << m.type;
        TaskPtr copy(task->Duplicate());
        ASSERT_NE(copy, nullptr) << m.type;
        // The copy meets the same assertions as its source, so a field lost in Duplicate fails
        // here.
        for (const CTask* t : {task.get(), copy.get()}) {
            EXPECT_EQ(t->GetTypeId(), m.type);
            const CTask& original = *task;
            // Compares dynamic types, which catches a copy that has the right id but is of another
            // class.
            EXPECT_EQ(typeid(*t), typeid(original)) << m.type;
            if (m.timed) {
                const auto* a = static_cast<const CTaskSimplePlayAnimTimed*>(t);
                EXPECT_EQ(a->animGroup, 0) << m.type;
                EXPECT_EQ(a->animId, m.animId) << m.type;
                EXPECT_EQ(a->blendDelta, 4.0f) << m.type;
                EXPECT_EQ(a->blendOutDelta, -4.0f) << m.type;
                EXPECT_EQ(a->duration, 700) << m.type;
                EXPECT_EQ(a->timer.started, 0) << m.type;
                EXPECT_EQ(a->flags & CTaskSimpleWithAnim::ANIM_TASK_KEEP_ANIM, 0) << m.type;
                EXPECT_FALSE(static_cast<const CTaskSimpleNamedAnimTimed*>(t)->IsAmbientAnim());
            } else {
                const auto* a = static_cast<const CTaskSimplePlayAnim*>(t);
                EXPECT_EQ(a->animGroup, 0) << m.type;
                EXPECT_EQ(a->animId, m.animId) << m.type;
                EXPECT_EQ(a->blendDelta, 4.0f) << m.type;
                EXPECT_EQ(a->flags & CTaskSimpleWithAnim::ANIM_TASK_KEEP_ANIM, 0) << m.type;
                EXPECT_FALSE(static_cast<const CTaskSimpleNamedAnim*>(t)->IsAmbientAnim());
            }
        }
    }
}

TEST_F(NamedAnimTasksTest, ChatCopyIsANewUnstartedChat)
{
    CPedEntity* ped = world.AddPed();
    CTaskSimpleChat chat(3000);
    chat.Perform(ped);
    ASSERT_NE(chat.anim, nullptr);
    // Without a started timer on the source, the zero in the copy would prove nothing.
    ASSERT_NE(chat.timer.started, 0);
    TaskPtr copy(chat.Duplicate());
    // Null for a copy of a mere base class, so the next assert checks the class as well.
    const auto* c = dynamic_cast<const CTaskSimpleChat*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetTypeId(), 416);
    EXPECT_EQ(c->animId, 12);
    EXPECT_EQ(c->duration, 3000);
    EXPECT_EQ(c->anim, nullptr);
    EXPECT_EQ(c->timer.started, 0);
}

TEST_F(NamedAnimTasksTest, RecordsAreTheTypeIdAndForTheTimedOnesTheDuration)
{
    for (const bool sync : {false, true}) {
        for (const Member& m : kMembers) {
            TaskPtr task(m.make());
            testkit::savestream::StartWriting();
            CSerialStream::syncFlag = sync;
            task->WriteSave();
            // Reset before the first assertion that can leave the test: the flag is static and
            // would change the layout of later records.
            CSerialStream::syncFlag = false;
            const size_t values = m.timed ? 2 : 1;
            // A timed record holds two values, so it takes 8 bytes, or 16 with sync.
            ASSERT_EQ(testkit::savestream::Bytes().size(), values * (sync ? 8 : 4)) << m.type << " sync " << sync;
            int32_t type = 0;
            // With sync the payload is the second half of each 8-byte entry: the type id at offset
            // 4 and the duration at 12, against 0 and 4 without it.
            std::memcpy(&type, testkit::savestream::Bytes().data() + (sync ? 4 : 0), 4);
            EXPECT_EQ(type, m.type);
            if (m.timed) {
                int32_t duration = 0;
                std::memcpy(&duration, testkit::savestream::Bytes().data() + (sync ? 12 : 4), 4);
                EXPECT_EQ(duration, 700) << m.type;
            }
        }
    }
    EXPECT_EQ(Record(CTaskSimpleCower()), (std::vector<int32_t>{412}));
    EXPECT_EQ(Record(CTaskSimpleLookAbout(5000)), (std::vector<int32_t>{422, 5000}));
}

TEST_F(NamedAnimTasksTest, AMemberWithAnOverwrittenTypeIdWritesThatIdAlone)
{
    CTaskSimpleHitFromFront hit;
    // The record begins with the current typeId field, not with a constant of the class.
    hit.typeId = 499;
    EXPECT_EQ(Record(hit), (std::vector<int32_t>{499}));
    CTaskSimpleHandsUp hands(2500);
    // 414 is the id of another member in the table, so the duration is dropped for any mismatch
    // with the class, not just for an unknown id.
    hands.typeId = 413 + 1;
    EXPECT_EQ(Record(hands), (std::vector<int32_t>{414})) << "no duration after a mismatch";
}

} // namespace
