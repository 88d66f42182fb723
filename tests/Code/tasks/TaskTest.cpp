/*
 * Checks the task base classes and their helpers one at a time, without a task manager: who owns a
 * child, how blocks come from the pool, how an animation and its task let go of each other, how a
 * timer freezes, and which bytes a save record holds. The fixture renews the static pools,
 * counters and clock for each test and expects the task pool to be empty at the end, so a test
 * must free what it creates. Table-driven cases run one rule over many inputs, and the record
 * tests add a captured stream whose bytes are compared exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/objects/ObjectEntity.h"
#include "TaskTestTasks.h"
#include "testkit/SaveStream.h"
#include "OS/OsLog.h"

namespace {

// Carries nothing but a type id. Copy returns null, so it suits only code that reads the event
// during the call.
class TestEvent : public CEvent {
public:
    explicit TestEvent(int32_t type) : type(type) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return 0; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
};

// Stands for a task that plays an animation: Perform reports done once the base class has marked
// it finished, which happens through the callback or an accepted abort.
class TestAnimTask : public CTaskSimpleWithAnim {
public:
    explicit TestAnimTask(bool keepAnim) : CTaskSimpleWithAnim(keepAnim) {}
    CTask* Duplicate() const override { return new TestAnimTask((flags & ANIM_TASK_KEEP_ANIM) != 0); }
    int32_t GetTypeId() const override { return 400; }
    bool Perform(CPedEntity*) override { return IsFinished(); }
    // Links both ways: the task points to the animation, and the animation holds the task as
    // callback data. Whichever side goes first has to undo this link.
    void Attach(CAnimBlendAssociation* a)
    {
        anim = a;
        a->SetFinishCallback(AnimFinishedCB, this);
    }
};

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        TaskLog::Reset();
        // The clock is static. The timer test relies on zero, so that a timer of 1000 started at
        // once ends exactly at 1000.
        CFrameClock::gameTimeMs = 0;
    }
    void TearDown() override
    {
        // Must be read before Destroy takes the pool away.
        EXPECT_EQ(InUse(), 0) << "every task block went back to the pool";
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    static int32_t InUse() { return CEntityPools::ms_taskPool->CountInUse(); }
};

// The tests below place children by hand with SetChild, so the maker mainly satisfies the
// constructor.
CTask* ThreeLeaves(int32_t i) { return i < 3 ? new TestLeaf : nullptr; }

TEST_F(TaskTest, SetChildKeepsTheCurrentChildAndReplacesOrDeletesOthers)
{
    auto* parent = new TestSequence(ThreeLeaves);
    auto* first = new TestLeaf;
    parent->SetChild(first);
    EXPECT_EQ(first->parent, parent);
    EXPECT_EQ(parent->GetChild(), first);

    // Setting the child it already has must be a no-op; deleting the old child first would leave
    // the parent with a dangling pointer. The two blocks in use are the parent and first.
    parent->SetChild(first);
    EXPECT_EQ(TaskLog::deletes, 0) << "the current child is not deleted";
    EXPECT_EQ(InUse(), 2);

    auto* second = new TestLeaf;
    parent->SetChild(second);
    EXPECT_EQ(TaskLog::deletes, 1);
    EXPECT_EQ(second->parent, parent);

    // Null is a valid argument: it deletes the current child and leaves the parent with none, so
    // just the parent's block remains.
    parent->SetChild(nullptr);
    EXPECT_EQ(TaskLog::deletes, 2);
    EXPECT_EQ(parent->GetChild(), nullptr);
    EXPECT_EQ(InUse(), 1);
    delete parent;
}

TEST_F(TaskTest, DeletingAComplexTaskDeletesItsWholeChain)
{
    auto* top = new TestSequence(ThreeLeaves);
    auto* middle = new TestSequence(ThreeLeaves);
    auto* bottom = new TestSequence(ThreeLeaves);
    top->SetChild(middle);
    middle->SetChild(bottom);
    bottom->SetChild(new TestLeaf);
    EXPECT_EQ(InUse(), 4);
    EXPECT_FALSE(top->IsLeaf());
    EXPECT_TRUE(bottom->GetChild()->IsLeaf());
    // A single delete runs down the links: three sequences and one leaf make four destructor
    // calls.
    delete top;
    EXPECT_EQ(TaskLog::deletes, 4);
}

TEST_F(TaskTest, ComplexAbortAnswersForItsChild)
{
    auto* top = new TestSequence(ThreeLeaves);
    EXPECT_TRUE(top->RequestAbort(nullptr, ABORT_URGENCY_URGENT, nullptr)) << "nothing running";
    // The complex task passes the urgency down and returns the child's answer, so a refusing leaf
    // makes the whole chain refuse, even at immediate urgency.
    top->SetChild(new TestLeaf(1, false));
    EXPECT_FALSE(top->RequestAbort(nullptr, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_EQ(TaskLog::lastUrgency, ABORT_URGENCY_IMMEDIATE);
    // Replacing the child deletes the refusing leaf without asking it.
    top->SetChild(new TestLeaf(1, true));
    EXPECT_TRUE(top->RequestAbort(nullptr, ABORT_URGENCY_ASK, nullptr));
    delete top;
}

TEST_F(TaskTest, FullPoolBuildsNothing)
{
    std::vector<void*> blocks;
    // operator new returns null when the pool is exhausted, which ends the loop; the count is
    // therefore the pool's capacity.
    while (void* b = CTask::operator new(sizeof(CTask)))
        blocks.push_back(b);
    EXPECT_EQ(blocks.size(), 500u);
    // C++ skips the constructor on a null block only when the class's operator new is declared
    // non-throwing; otherwise it would run on address zero.
    TestLeaf* leaf = new TestLeaf;
    EXPECT_EQ(leaf, nullptr);
    EXPECT_EQ(TaskLog::built, 0) << "no constructor runs on a null block";
    // These blocks never held a constructed task, so they go back through operator delete
    // directly, with no destructor call.
    for (void* b : blocks)
        CTask::operator delete(b);
}

TEST_F(TaskTest, InPoolOnlyForABlockInUse)
{
    TestLeaf* first = new TestLeaf;
    std::vector<void*> blocks;
    while (void* b = CTask::operator new(sizeof(CTask)))
        blocks.push_back(b);
    const void* last = blocks.back();
    // Lies within the pool's memory but not at the start of a block, so a mere range check would
    // wrongly accept it.
    const auto* inside = reinterpret_cast<const uint8_t*>(first) + 8;
    const int32_t onStack = 0;
    struct Case {
        const char* name;
        const void* p;
        bool inPool;
    } cases[] = {
        {"first block", first, true},
        {"last block", last, true},
        {"inside a block", inside, false},
        {"outside the pool", &onStack, false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTask::IsInPool(c.p), c.inPool) << c.name;
    delete first;
    // The address is still the start of a block in the pool; the answer depends on the block being
    // free.
    EXPECT_FALSE(CTask::IsInPool(first)) << "a freed block";
    for (void* b : blocks)
        CTask::operator delete(b);
}

TEST_F(TaskTest, AnimTaskAbortByUrgencyEventAndFlags)
{
    struct Case {
        const char* what;
        bool keep;
        bool notInterruptible;
        uint16_t animFlags;
        AbortUrgency urgency;
        int32_t event;          // 0 none, else the event type; 32 carries a task of orderedType
        int32_t orderedType;
        bool answer;
        // Each row starts at 0.5, so an expected 0.5 means the blend speed was not touched, -4 an
        // ordinary fade-out and -1000 a far quicker one.
        float blendDelta;       // after the call
        bool deleteFlag;
    };
    // A false answer has two forms. In the first row the fade has begun and the delete flag is
    // set, but the task waits for the callback. In the two refusing rows nothing changes: 0.5
    // stays and the flag remains clear.
    const Case cases[] = {
        {"ask: blends out and waits for the callback", false, false, 0x10, ABORT_URGENCY_ASK, 0, 0, false, -4.0f, true},
        {"urgent", false, false, 0x10, ABORT_URGENCY_URGENT, 0, 0, true, -4.0f, true},
        {"immediate", false, false, 0x10, ABORT_URGENCY_IMMEDIATE, 0, 0, true, -1000.0f, true},
        {"immediate drops keep", true, false, 0x10, ABORT_URGENCY_IMMEDIATE, 0, 0, true, -1000.0f, true},
        {"kept anim stops at once", true, false, 0x10, ABORT_URGENCY_ASK, 0, 0, true, 0.5f, true},
        {"not interruptible refuses an event", false, true, 0x10, ABORT_URGENCY_URGENT, 9, 0, false, 0.5f, false},
        {"not interruptible refuses a contact", false, true, 0x10, ABORT_URGENCY_URGENT, 3, 0, false, 0.5f, false},
        {"not interruptible takes a script order", false, true, 0x10, ABORT_URGENCY_URGENT, 32, 203, true, -4.0f,
         true},
        {"not interruptible yields to immediate", false, true, 0x10, ABORT_URGENCY_IMMEDIATE, 9, 0, true, -1000.0f,
         true},
        {"not interruptible without an event", false, true, 0x10, ABORT_URGENCY_URGENT, 0, 0, true, -4.0f, true},
        {"an ordered named anim blends over it", false, false, 0x10, ABORT_URGENCY_URGENT, 32, 401, true, 0.5f, true},
        {"full body fades through the idle anim", false, false, 0, ABORT_URGENCY_URGENT, 0, 0, true, 0.5f, true},
    };
    CPedEntity ped(4);
    for (const Case& c : cases) {
        CAnimBlendAssociation anim;
        anim.flags = c.animFlags;
        anim.blendDelta = 0.5f;
        auto* task = new TestAnimTask(c.keep);
        if (c.notInterruptible)
            task->flags |= CTaskSimpleWithAnim::ANIM_TASK_NOT_INTERRUPTIBLE;
        task->Attach(&anim);
        TestEvent plain(c.event);
        // The test never deletes this leaf, and TearDown expects an empty pool, so the event has
        // to own and free it. For other event types no leaf is built.
        CEventScriptOrder order(0, c.event == 32 ? new TestLeaf(1, true, c.orderedType) : nullptr, 0);
        // The cast gives the branches a common type, and event 0 becomes a null pointer, an abort
        // without a cause.
        const CEvent* event = c.event == 32 ? static_cast<const CEvent*>(&order) : c.event ? &plain : nullptr;

        EXPECT_EQ(task->RequestAbort(&ped, c.urgency, event), c.answer) << c.what;
        EXPECT_FLOAT_EQ(anim.blendDelta, c.blendDelta) << c.what;
        EXPECT_EQ((anim.flags & ANIM_ASSOC_DELETE_FADED) != 0, c.deleteFlag) << c.what;
        EXPECT_EQ(task->IsFinished(), c.answer) << c.what;
        EXPECT_EQ(task->anim == nullptr, c.answer) << c.what;
        // An accepted abort cuts the link at once, so the animation fades on its own under the
        // default callback. Otherwise the task must stay registered, or it would never learn that
        // the animation ended.
        if (c.answer) {
            EXPECT_EQ(anim.callback, &CDefaultAnimCallback::DefaultAnimCB) << c.what;
        } else {
            EXPECT_EQ(anim.callbackData, task) << c.what << ": still finishes through its own callback";
        }
        delete task;
        // Holds for both outcomes: where the abort left the link in place, the destructor has to
        // cut it.
        EXPECT_EQ(anim.callback, &CDefaultAnimCallback::DefaultAnimCB) << c.what << ": no callback into the freed task";
        EXPECT_EQ(anim.callbackData, nullptr) << c.what;
    }
}

TEST_F(TaskTest, AnimTaskFinishesThroughItsCallbackAndNeverCallsBackOnceDeleted)
{
    CAnimBlendAssociation anim;
    anim.blendAmount = 1.0f;
    auto* task = new TestAnimTask(false);
    task->Attach(&anim);
    EXPECT_FALSE(task->Perform(nullptr));
    // Called by hand, as the animation would on finishing. It marks the task finished and clears
    // its anim pointer, so the delete below has no animation left to release.
    anim.callback(&anim, anim.callbackData);
    EXPECT_TRUE(task->Perform(nullptr));
    EXPECT_EQ(task->anim, nullptr);
    delete task;

    struct Case {
        bool keep;
        float amount, delta, after;
    };
    const Case cases[] = {
        {false, 1.0f, 0.0f, -4.0f},   // playing: blended out
        {false, 1.0f, 2.0f, -4.0f},   // blending in: blended out
        {false, 0.5f, -8.0f, -8.0f},  // already fading keeps its speed
        {false, 0.0f, 0.0f, 0.0f},    // invisible: left alone
        {true, 1.0f, 0.0f, 0.0f},     // kept
    };
    // The destructor changes the speed only for an animation that is not kept, is visible and is
    // not already fading. With amount 1 and delta 2 it becomes -4, while -8 stays, since -4 would
    // slow that fade.
    for (const Case& c : cases) {
        CAnimBlendAssociation a;
        a.blendAmount = c.amount;
        a.blendDelta = c.delta;
        auto* t = new TestAnimTask(c.keep);
        t->Attach(&a);
        delete t;
        EXPECT_EQ(a.callback, &CDefaultAnimCallback::DefaultAnimCB);
        EXPECT_EQ(a.callbackData, nullptr);
        EXPECT_EQ(a.callbackKind, static_cast<uint32_t>(ANIM_CALLBACK_FINISH));
        // Expected in all rows, including the kept and the invisible animation, whose speed stays
        // as it was.
        EXPECT_TRUE(a.flags & ANIM_ASSOC_DELETE_FADED);
        EXPECT_FLOAT_EQ(a.blendDelta, c.after) << c.amount << " " << c.delta;
    }
}

TEST_F(TaskTest, TimerRunsFreezesForEventsAndResumesOnTheNextQuery)
{
    CTaskTimer timer;
    // A timer that was never started must not look expired.
    EXPECT_FALSE(timer.IsDone()) << "not started";
    timer.Start(1000);
    CFrameClock::gameTimeMs = 999;
    EXPECT_FALSE(timer.IsDone());
    CFrameClock::gameTimeMs = 1000;
    EXPECT_TRUE(timer.IsDone());

    struct Case {
        int32_t event;
        bool suspends;
    };
    // The event type alone decides whether the timer freezes; the rows cover both outcomes.
    const Case cases[] = {{9, true}, {32, true}, {60, true}, {1, false}, {6, false}, {13, false}, {93, false}};
    for (const Case& c : cases) {
        CFrameClock::gameTimeMs = 10000;
        CTaskTimer t;
        t.Start(1000);
        CFrameClock::gameTimeMs = 10400;
        TestEvent event(c.event);
        // Of the 1000 ms begun at 10000, 400 have passed, so a suspending event stores the
        // remaining 600.
        t.SuspendFor(&event);
        CFrameClock::gameTimeMs = 20000;
        if (c.suspends) {
            // This query does more than read: it restarts the countdown at 20000, which puts the
            // end at 20600. Without it the 600 ms would only start with the query at 20599.
            EXPECT_FALSE(t.IsDone()) << c.event << ": 600 ms left, restarted now";
            CFrameClock::gameTimeMs = 20599;
            EXPECT_FALSE(t.IsDone()) << c.event;
            CFrameClock::gameTimeMs = 20600;
        }
        // A timer that was not suspended ran out at 11000, long before the clock reached 20000.
        EXPECT_TRUE(t.IsDone()) << c.event;
    }
}

TEST_F(TaskTest, ReachPointTasks)
{
    // The neighbours 899, 901, 925 and 927 would expose a check written as a range. The leaf is on
    // the stack, so it takes no pool block.
    for (int32_t type : {0, 203, 899, 900, 901, 907, 925, 926, 927}) {
        TestLeaf leaf(1, true, type);
        EXPECT_EQ(IsReachPointTask(&leaf), type == 900 || type == 926) << type;
    }
    EXPECT_FALSE(IsReachPointTask(nullptr));
}

class TaskRecordTest : public TaskTest {
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so the pools and counters of the base fixture
        // have to be requested here.
        TaskTest::SetUp();
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = false;
    }
    void TearDown() override
    {
        testkit::savestream::Finish();
        TaskTest::TearDown();
    }
    static std::vector<uint8_t> Bytes() { return testkit::savestream::Bytes(); }
    // Copies the value in the machine's own byte order.
    static std::vector<uint8_t> I32(int32_t v)
    {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    }
    static std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Two bytes, low one first: 16384 is 0x4000 and becomes 00 40.
    static std::vector<uint8_t> Counter(uint16_t n) { return {static_cast<uint8_t>(n & 0xff), static_cast<uint8_t>(n >> 8)}; }
};

TEST_F(TaskRecordTest, DefaultRecordIsTheTypeIdWithSyncCountersInSyncMode)
{
    TestLeaf leaf(1, true, 203);
    leaf.WriteSave();
    EXPECT_EQ(Bytes(), I32(203));

    // Starts a fresh capture, so the four bytes above do not count in the next comparison.
    testkit::savestream::StartWriting();
    CSerialStream::syncFlag = true;
    leaf.WriteSave();
    CTaskSaveRecord::WriteI32(20000);
    // In sync mode two counters of two bytes precede each four-byte value. They run on from one
    // value to the next instead of restarting, so the two values take 16 bytes.
    EXPECT_EQ(Bytes(), Cat({Counter(16384), Counter(16385), I32(203), Counter(16386), Counter(16387), I32(20000)}));
    EXPECT_TRUE(CSerialStream::syncFlag);
}

TEST_F(TaskRecordTest, WriterWithParametersEndsAtAMismatchedType)
{
    TestLeaf served(1, true, 1000);
    TestLeaf subclass(1, true, 1028);
    // A subclass saving its type id alone is the record's designed form: nothing is logged for it.
    std::vector<std::string> logged;
    // The sink is a plain function pointer, so the lambda cannot capture and gets the vector
    // through the user pointer.
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &logged);
    EXPECT_TRUE(CTaskSaveRecord::MatchesType(served, 1000));
    EXPECT_FALSE(CTaskSaveRecord::MatchesType(subclass, 1000));
    // Must happen before logged goes out of scope, or a later log line would be pushed into a dead
    // vector.
    OsLogSetSink(nullptr, nullptr);
    EXPECT_TRUE(Bytes().empty()) << "the check writes nothing";
    // The message is evaluated only when the check fails, so front is not called on an empty
    // vector.
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(TaskRecordTest, EntityReferencesByKind)
{
    CPedEntity* ped = new CPedEntity(4);
    CVehicleEntity* car = new CVehicleEntity;
    CObjectEntity* crate = new CObjectEntity;
    // Handles are asked from the pools rather than written as constants, so the expected bytes
    // follow whatever slots the entities received.
    const int32_t pedHandle = CEntityPools::PedHandle(ped);
    const int32_t carHandle = CEntityPools::VehicleHandle(car);
    const int32_t crateHandle = CEntityPools::ObjectHandle(crate);
    struct Case {
        const char* what;
        CWorldEntity* entity;
        CTaskSaveRecord::EntityKinds accepted;
        std::vector<uint8_t> bytes;
    };
    // A reference is the kind followed by the handle, eight bytes in all. Null shrinks to a single
    // zero, and an object the caller does not accept to its kind, 4, with no handle after it.
    const Case cases[] = {
        {"none", nullptr, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT, I32(0)},
        {"ped", ped, CTaskSaveRecord::KINDS_VEHICLE_PED, Cat({I32(3), I32(pedHandle)})},
        {"vehicle", car, CTaskSaveRecord::KINDS_VEHICLE_PED, Cat({I32(2), I32(carHandle)})},
        {"object accepted", crate, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT, Cat({I32(4), I32(crateHandle)})},
        {"object not accepted: kind alone", crate, CTaskSaveRecord::KINDS_VEHICLE_PED, I32(4)},
    };
    for (const Case& c : cases) {
        testkit::savestream::StartWriting();
        CTaskSaveRecord::WriteEntityRef(c.entity, c.accepted);
        EXPECT_EQ(Bytes(), c.bytes) << c.what;
    }
    testkit::savestream::StartWriting();
    // This form has no kind in front, so null is written as -1, unlike the 0 of WriteEntityRef.
    CTaskSaveRecord::WritePedHandle(nullptr);
    EXPECT_EQ(Bytes(), I32(-1));
    // The entities must be gone before TearDown destroys the pools.
    delete crate;
    delete car;
    delete ped;
}

} // namespace
