/*
 * These tests drive task lists whose steps are templates: a running list performs copies, either
 * from its own steps or from an entry of a static table shared by many users. Most tests fill a
 * list or entry, hand a task to primary slot 3 of a ped, advance frames, then check what ran, what
 * is left and how many users an entry counts. Others follow squad orders through the same
 * copy-and-run path, or write tasks to the save stream and rebuild them. The table, the stream and
 * the record of steps run are static, so the order of resetting, filling, running and clearing
 * matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/TaskLists.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Table = CScriptTaskListTable;

// A step that notes its id when it runs and finishes at once.
std::vector<int32_t> g_ran;
class NoteStep : public CTaskSimple {
public:
    explicit NoteStep(int32_t id) : id(id) {}
    // The copy carries the same id, so what a copied step records in g_ran still names the
    // template it came from.
    CTask* Duplicate() const override { return new NoteStep(id); }
    int32_t GetTypeId() const override { return 9400; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override
    {
        g_ran.push_back(id);
        return true;
    }
    int32_t id;
};

// Gives each test a world with one ped, an empty run record and a save stream opened for writing.
// The helpers build the lists and table entries that the tests run.
class TaskListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown, so ped is not dereferenced while null.
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        g_ran.clear();
        TaskLog::Reset();
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        testkit::savestream::Finish();
    }
    CPedTaskManager& Tasks() { return ped->mind->taskManager; }
    static int32_t InUse() { return CEntityPools::ms_taskPool->CountInUse(); }
    // The caller owns the list until it hands it to a task manager. Step ids equal their places,
    // so ListOf(3, 2) should record 0, 1, 2, 0, 1, 2. With repeat, 0 means one pass, 1 means
    // endless and a larger number is the count of passes.
    static CTaskComplexTaskList* ListOf(int32_t steps, int32_t repeat)
    {
        auto* list = new CTaskComplexTaskList;
        for (int32_t i = 0; i < steps; ++i)
            list->AddStep(new NoteStep(i));
        list->repeatMode = repeat;
        return list;
    }
    // Writes straight into the static table without Open or Close. Steps are added after those
    // already there, so ids match places only when the entry starts empty.
    static void FillEntry(int32_t entry, int32_t steps, int32_t repeat)
    {
        for (int32_t i = 0; i < steps; ++i)
            Table::entries[entry].AddStep(new NoteStep(i));
        Table::entries[entry].repeatMode = repeat;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(TaskListTest, StepsRunAsCopiesOnceForEverOrForAGivenNumberOfPasses)
{
    struct Case {
        const char* what;
        int32_t steps;
        int32_t repeat;
        bool scriptEntry;   // run through a type-275 task on a table entry instead of a list of its own
        std::vector<int32_t> ran;
        bool ends;
    };
    // The endless rows list 22 steps because the test runs two frames and each performs at most
    // 11. The finite rows all fit in that budget: the longest has eight steps, so they have ended
    // by the time they are checked.
    const Case cases[] = {
        {"once", 3, 0, false, {0, 1, 2}, true},
        {"eight places, once", 8, 0, false, {0, 1, 2, 3, 4, 5, 6, 7}, true},
        {"two passes", 3, 2, false, {0, 1, 2, 0, 1, 2}, true},
        {"three passes", 2, 3, false, {0, 1, 0, 1, 0, 1}, true},
        {"for ever", 1, 1, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"empty ends at once", 0, 0, false, {}, true},
        {"entry, two passes", 3, 2, true, {0, 1, 2, 0, 1, 2}, true},
        {"entry, for ever", 2, 1, true, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        // The previous row's task goes first, while the entry it may be using still stands; then
        // the table and the run record are emptied for the next row.
        Tasks().DeleteAll();
        Table::Reset();
        g_ran.clear();
        CTask* task;
        if (c.scriptEntry) {
            FillEntry(7, c.steps, c.repeat);
            task = new CTaskComplexUseScriptTaskList(7);
        } else {
            task = ListOf(c.steps, c.repeat);
        }
        Tasks().AssignPrimary(task, 3);
        world.Frames(2);   // at most 11 steps a frame
        EXPECT_EQ(g_ran, c.ran) << c.what;
        // An ended task has left its slot, so an empty slot 3 is the sign that the list finished
        // rather than ran out of frames.
        EXPECT_EQ(Tasks().GetPrimary(3) == nullptr, c.ends) << c.what;
    }
}

TEST_F(TaskListTest, ANinthStepIsRefusedAndDeleted)
{
    auto* list = ListOf(8, 0);
    // Counted with the list and its eight steps alive. The refused step adds one to the pool and
    // AddStep takes it away again, so an equal count proves that the caller need not delete a
    // refused step.
    const int32_t before = InUse();
    EXPECT_FALSE(list->AddStep(new NoteStep(8)));
    EXPECT_EQ(InUse(), before);
    EXPECT_EQ(list->steps[7]->GetTypeId(), 9400);

    // A copy holds copies of the steps, the repeat mode and the place it has reached, but no passes.
    list->repeatMode = 5;
    list->stepIndex = 3;
    list->passCount = 2;
    std::unique_ptr<CTask> copy(list->Duplicate());
    auto* dup = static_cast<CTaskComplexTaskList*>(copy.get());
    EXPECT_EQ(dup->repeatMode, 5);
    EXPECT_EQ(dup->stepIndex, 3);
    EXPECT_EQ(dup->passCount, 0);
    for (int32_t i = 0; i < 8; ++i) {
        ASSERT_NE(dup->steps[i], nullptr);
        // Distinct pointers with equal ids show a deep copy; sharing steps would let two lists
        // delete the same step.
        EXPECT_NE(dup->steps[i], list->steps[i]);
        EXPECT_EQ(static_cast<NoteStep*>(dup->steps[i])->id, i);
    }
    // This list was not given to a task manager, so the test still owns it. The copy is freed by
    // its unique_ptr.
    delete list;
}

TEST_F(TaskListTest, AClearedEntryKeepsItsStepsUntilItsLastUserHasGone)
{
    // Opening reserves the entry before it has steps. After Close the steps themselves keep it
    // taken, which is why FindFree answers 33 both times.
    const int32_t entry = Table::Open(true);
    EXPECT_EQ(entry, 32) << "mission threads take 32-63";
    EXPECT_EQ(Table::FindFree(true), 33) << "an open entry is not free";
    FillEntry(entry, 2, 1);
    Table::Close();
    EXPECT_EQ(Table::openIndex, -1);
    EXPECT_EQ(Table::FindFree(true), 33) << "nor one with steps";
    EXPECT_EQ(Table::Open(false), 0);
    Table::Close();

    auto* first = new CTaskComplexUseScriptTaskList(entry);
    // The constructor counts the first user and Duplicate the second. Each is then owned by a
    // different ped's manager, so the two can be released separately.
    auto* second = static_cast<CTaskComplexUseScriptTaskList*>(first->Duplicate());
    EXPECT_EQ(Table::entries[entry].userCount, 2) << "a copy is one more user";
    CPedEntity* other = world.AddPed();
    Tasks().AssignPrimary(first, 3);
    other->mind->taskManager.AssignPrimary(second, 3);
    world.Frame();

    // With two users the entry is only marked for release. Its repeat mode is 1, so both tasks
    // would go on without end and are still copying from these steps.
    Table::ClearEntry(entry);
    EXPECT_EQ(Table::entries[entry].releasePending, 1);
    ASSERT_NE(Table::entries[entry].steps[0], nullptr) << "the users run on";
    world.Frames(3);
    EXPECT_NE(Tasks().GetPrimary(3), nullptr);
    EXPECT_EQ(Table::FindFree(true), 33);

    // Deleting the tasks takes the count from 2 to 1 and then to 0. Only the step to 0 deletes the
    // templates, drops the mark and makes the entry free for Open again.
    Tasks().DeleteAll();
    EXPECT_EQ(Table::entries[entry].userCount, 1);
    EXPECT_NE(Table::entries[entry].steps[0], nullptr);
    other->mind->taskManager.DeleteAll();
    EXPECT_EQ(Table::entries[entry].userCount, 0);
    EXPECT_EQ(Table::entries[entry].steps[0], nullptr) << "the last user cleared it";
    EXPECT_EQ(Table::entries[entry].releasePending, 0);
    EXPECT_EQ(Table::FindFree(true), entry);

    // Without users an entry is cleared at once.
    FillEntry(entry, 1, 0);
    Table::ClearEntry(entry);
    EXPECT_EQ(Table::entries[entry].steps[0], nullptr);
}

TEST_F(TaskListTest, AFatalHurtLetsGoOfTheEntryOnce)
{
    FillEntry(5, 1, 1);
    struct Case {
        const char* what;
        bool childAgrees;
        uint8_t killed;
        uint8_t firstHand;
        int32_t eventType;
        bool letsGo;
    };
    // Letting go needs four things together: an agreeing child, a fatal hurt, a first-hand event
    // and the hurt type. Each later row breaks one of them and must keep the entry.
    const Case cases[] = {
        {"fatal first-hand hurt", true, 1, 1, 9, true},
        {"the child refuses", false, 1, 1, 9, false},
        {"not fatal", true, 0, 1, 9, false},
        {"handed on by a friend", true, 1, 0, 9, false},
        {"another event", true, 1, 1, 10, false},
    };
    for (const Case& c : cases) {
        auto* user = new CTaskComplexUseScriptTaskList(5);
        // The child is set by hand, so its answer to the abort can be chosen without running any
        // frames.
        user->SetChild(new TestLeaf(-1, c.childAgrees));
        EXPECT_EQ(Table::entries[5].userCount, 1) << c.what;
        CEventHurt hurt(nullptr, 0, 22, 3, 0);
        hurt.result.killed = c.killed;
        hurt.isFirstHand = c.firstHand;
        class Other : public CEvent {
        public:
            int32_t TypeId() const override { return 10; }
            int32_t PriorityLevel() const override { return 0; }
            CEvent* Copy() const override { return nullptr; }
        } other;
        // The cast gives both branches a common type; pointers to two sibling classes would not
        // convert to each other in a conditional expression.
        const CEvent* event = c.eventType == 9 ? static_cast<const CEvent*>(&hurt) : &other;
        // The result is the child's answer and says nothing about the entry: in the "not fatal"
        // row the abort succeeds, yet entry stays 5 and the count stays 1.
        EXPECT_EQ(user->RequestAbort(ped, ABORT_URGENCY_URGENT, event), c.childAgrees) << c.what;
        // Setting entry to -1 is what records the release. The destructor then finds nothing to
        // give back, so the count stays at 0 instead of dropping below it.
        EXPECT_EQ(user->entry, c.letsGo ? -1 : 5) << c.what;
        EXPECT_EQ(Table::entries[5].userCount, c.letsGo ? 0 : 1) << c.what;
        delete user;
        EXPECT_EQ(Table::entries[5].userCount, 0) << c.what << ": the destructor does not let go twice";
    }

    // A task that has let go makes no child, and its copies count no user.
    CTaskComplexUseScriptTaskList gone(-1);
    EXPECT_EQ(gone.MakeFirstChild(ped), nullptr);
    std::unique_ptr<CTask> copy(gone.Duplicate());
    EXPECT_EQ(Table::entries[5].userCount, 0);
    // Valid entries are 0 to 63, so 64 is the first index past the table.
    CTaskComplexUseScriptTaskList outside(64);
    EXPECT_EQ(outside.MakeFirstChild(ped), nullptr) << "an entry that does not exist is never used";
}

TEST_F(TaskListTest, ANestedListStartsAtTheStepItWasToldAndTheOuterKeepsItsOwn)
{
    FillEntry(9, 4, 0);
    Table::entries[10].AddStep(new CTaskComplexUseScriptTaskList(9));
    EXPECT_EQ(Table::entries[9].userCount, 1) << "a template naming an entry counts too";
    auto* outer = new CTaskComplexUseScriptTaskList(10);
    // Must be set before AssignPrimary, which builds the child at once. The inner task starts at
    // step 2 of four, hence the recorded 2 and 3, and its own nestedStartStep stays -1 so the
    // value is not passed further down.
    outer->nestedStartStep = 2;
    Tasks().AssignPrimary(outer, 3);
    auto* inner = static_cast<CTaskComplexUseScriptTaskList*>(outer->GetChild());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->stepIndex, 2);
    EXPECT_EQ(inner->nestedStartStep, -1);
    EXPECT_EQ(outer->nestedStartStep, 2);
    world.Frame();
    EXPECT_EQ(g_ran, (std::vector<int32_t>{2, 3}));
}

TEST_F(TaskListTest, GroupOrdersFollowTheSquadsChoice)
{
    CPedSquadOrders& orders = CPedSquad::squadTable[2].orders;
    // A ped is matched to its orders by the pointer in an entry, so all are cleared first and only
    // place 4 can answer for this ped.
    for (int32_t i = 0; i < CPedSquadOrders::kEntries; ++i)
        orders.responseTasks[i].ped = orders.secondaryTasks[i].ped = orders.defaultTasks[i].ped = nullptr;
    orders.responseTasks[4].ped = ped;
    orders.defaultTasks[4].ped = ped;
    // Both a response and a default order are present; the response wins, and the default is used
    // once the response is gone.
    orders.responseTasks[4].task = new TestLeaf(-1, true, 9001);
    orders.defaultTasks[4].task = new TestLeaf(-1, true, 9009);

    auto* follow = new CTaskComplexFollowGroupOrders(2, 0);
    Tasks().AssignPrimary(follow, 3);
    ASSERT_NE(follow->GetChild(), nullptr);
    EXPECT_EQ(follow->GetChild()->GetTypeId(), 9001);
    EXPECT_NE(follow->GetChild(), orders.responseTasks[4].task) << "a copy runs, not the template";
    EXPECT_EQ(follow->ped, ped);

    // A changed order replaces an agreeing child on the next frame; a refusing child runs on.
    delete orders.responseTasks[4].task;
    orders.responseTasks[4].task = new TestLeaf(-1, false, 9002);
    world.Frame();
    ASSERT_EQ(follow->GetChild()->GetTypeId(), 9002);
    delete orders.responseTasks[4].task;
    orders.responseTasks[4].task = new TestLeaf(-1, true, 9003);
    world.Frames(3);
    EXPECT_EQ(follow->GetChild()->GetTypeId(), 9002) << "the refusing child keeps running";
    // The waiting order 9003 is not lost while the child refuses: it is taken on the first frame
    // after the child starts to agree.
    static_cast<TestLeaf*>(follow->GetChild())->agrees = true;
    world.Frame();
    EXPECT_EQ(follow->GetChild()->GetTypeId(), 9003);

    // A child that finishes is done with its template: the squad forgets it and the next order follows.
    static_cast<TestLeaf*>(follow->GetChild())->finishOn = 1;
    world.Frame();
    EXPECT_EQ(orders.responseTasks[4].task, nullptr);
    EXPECT_EQ(follow->GetChild()->GetTypeId(), 9009) << "the default template is next";

    // A secondary order goes to its slot once and is dropped when that task has finished.
    orders.secondaryTasks[4].ped = ped;
    orders.secondaryTasks[4].task = new TestLeaf(3, true, 9500);
    orders.secondaryTasks[4].secondarySlot = 2;
    world.Frame();
    // Kept to compare addresses later: a second application would put a new copy in the slot, with
    // the same type but another pointer.
    CTask* applied = Tasks().GetSecondary(2);
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->GetTypeId(), 9500);
    world.Frame();
    EXPECT_EQ(Tasks().GetSecondary(2), applied) << "applied once";
    world.Frames(2);
    EXPECT_EQ(Tasks().GetSecondary(2), nullptr);
    EXPECT_EQ(orders.secondaryTasks[4].task, nullptr) << "the squad's secondary order was dropped";
    EXPECT_EQ(follow->currentSecondaryOrder, nullptr);

    // No order any more: the chain ends once the child agrees.
    delete orders.defaultTasks[4].task;
    orders.defaultTasks[4].task = nullptr;
    // The current child agrees to stop and no response or default template is left, so no next
    // child can be made and the task leaves slot 3.
    world.Frame();
    EXPECT_EQ(Tasks().GetPrimary(3), nullptr);
}

TEST_F(TaskListTest, AnImmediateAbortGivesTheOrdersBack)
{
    CPedSquadOrders& orders = CPedSquad::squadTable[1].orders;
    orders.scriptTasks[0].ped = ped;
    orders.scriptTasks[0].task = new TestLeaf(-1, true, 9100);
    auto* follow = new CTaskComplexFollowGroupOrders(1, 1);
    Tasks().AssignPrimary(follow, 3);
    // The abort is granted at either urgency, so the return value does not tell whether the order
    // was given back.
    EXPECT_TRUE(follow->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_NE(orders.scriptTasks[0].task, nullptr) << "only an immediate abort";
    EXPECT_TRUE(follow->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_EQ(orders.scriptTasks[0].task, nullptr);
    EXPECT_EQ(follow->currentOrder, nullptr);

    // Saved: the ped handle, the squad index and the leader flag; the handle is not used on loading.
    testkit::savestream::StartWriting();
    follow->WriteSave();
    // The first four bytes are the type id that the factory reads, then four for the handle, four
    // for the squad index and one for the flag: 13 in all. The handle therefore starts at offset
    // 4.
    EXPECT_EQ(testkit::savestream::Bytes().size(), 4u + 4 + 4 + 1);
    int32_t handle = 0;
    std::memcpy(&handle, testkit::savestream::Bytes().data() + 4, 4);
    EXPECT_EQ(handle, CSaveGame::GetPedHandle(ped));
    testkit::savestream::ReadBack();
    std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
    ASSERT_NE(back, nullptr);
    const auto* copy = static_cast<const CTaskComplexFollowGroupOrders*>(back.get());
    EXPECT_EQ(copy->squadIndex, 1);
    EXPECT_EQ(copy->leaderFlag, 1);
    EXPECT_EQ(copy->ped, nullptr);

    // A squad index from a save that names no squad gives no orders.
    CTaskComplexFollowGroupOrders nowhere(99, 0);
    EXPECT_EQ(nowhere.MakeFirstChild(ped), nullptr);
}

class TaskListSaveTest : public TaskListTest {
protected:
    static std::vector<uint8_t> I32(int32_t v)
    {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    }
    // Writes raw bytes with the sync counters switched off, then restores the flag, so hand-made
    // records keep the exact layout the caller gives.
    static void Append(const std::vector<uint8_t>& bytes)
    {
        const bool sync = CSerialStream::syncFlag;
        CSerialStream::syncFlag = false;
        CSerialStream::Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        CSerialStream::syncFlag = sync;
    }
};

TEST_F(TaskListSaveTest, TheTableRoundTripsThroughTheFactory)
{
    for (const bool sync : {false, true}) {
        Table::Reset();
        for (int32_t i = 0; i < Table::kEntries; ++i)
            CScriptEngine::taskSequenceSlots[i] = {static_cast<uint8_t>(i & 1), 0,
                                                   static_cast<uint16_t>(1000 + i)};
        Table::openFlags[12] = 1;
        Table::entries[3].AddStep(new CTaskSimpleHoldStill(2000, 0, 0, 8.0f));
        Table::entries[3].AddStep(new CTaskSimpleSetStayInPlace(1));
        Table::entries[3].AddStep(new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_KEEP, 500, -1));
        // This user is itself a template in entry 40 and counts on entry 3. Its step index is
        // moved off 0 so that a lost value would show after loading.
        auto* user = new CTaskComplexUseScriptTaskList(3);
        user->stepIndex = 2;
        Table::entries[40].AddStep(user);
        Table::entries[41].AddStep(new TestLeaf(1, true, 9001));   // a type the factory has no case for
        Table::entries[41].AddStep(new CTaskSimpleShortPause);
        Table::entries[3].repeatMode = 2;

        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        Table::Save();
        // Records after their place's type id: the hold, the stay-in-place, the crouch, the user, the unknown step
        // and the pause; in sync mode every value of a record has its two counters.
        const size_t records = sync ? 8 + 13 + 25 + 32 + 8 + 8 : 4 + 5 + 9 + 16 + 4 + 4;
        // The fixed part is 64 slots of four bytes, 64 open flags and a four-byte type id for each
        // of 512 places: 2368 bytes. The records add 42 bytes without sync and 94 with it, giving
        // 2410 and 2462.
        EXPECT_EQ(testkit::savestream::Bytes().size(), 256u + 64 + 64 * 8 * 4 + records) << sync;

        Table::Reset();
        for (auto& r : CScriptEngine::taskSequenceSlots)
            r = {};
        Table::entries[41].AddStep(new NoteStep(77));   // a place the factory cannot fill keeps its step
        testkit::savestream::ReadBack();
        Table::Load();
        EXPECT_FALSE(CSerialStream::failed) << sync;
        // Equal sizes show that Load read as much as Save wrote, including the record of the type
        // that could not be rebuilt.
        EXPECT_EQ(testkit::savestream::Consumed(), testkit::savestream::Bytes().size()) << sync;

        EXPECT_EQ(CScriptEngine::taskSequenceSlots[7].inUse, 1);
        EXPECT_EQ(CScriptEngine::taskSequenceSlots[7].generation, 1007);
        EXPECT_EQ(Table::openFlags[12], 1);
        ASSERT_NE(Table::entries[3].steps[0], nullptr);
        // The hold's record is its type id alone, so the 2000 given above is not stored and the
        // rebuilt step has 20000.
        EXPECT_EQ(static_cast<CTaskSimpleHoldStill*>(Table::entries[3].steps[0])->duration, 20000);
        EXPECT_EQ(Table::entries[3].steps[1]->GetTypeId(), 204);
        EXPECT_EQ(static_cast<CTaskSimpleCrouch*>(Table::entries[3].steps[2])->duration, 500);
        EXPECT_EQ(Table::entries[3].repeatMode, 0) << "repeat modes are not saved";
        ASSERT_NE(Table::entries[40].steps[0], nullptr);
        EXPECT_EQ(static_cast<CTaskComplexUseScriptTaskList*>(Table::entries[40].steps[0])->stepIndex, 2);
        EXPECT_EQ(Table::entries[3].userCount, 1) << "the rebuilt user counts again";
        EXPECT_EQ(static_cast<NoteStep*>(Table::entries[41].steps[0])->id, 77);
        // The step after the unknown one arrives intact, so skipping that record left the reader
        // at the right position.
        EXPECT_EQ(Table::entries[41].steps[1]->GetTypeId(), 239);
        // The flag is static, and the next user of the stream expects plain records.
        CSerialStream::syncFlag = false;
    }
    Table::Reset();
}

TEST_F(TaskListSaveTest, SavedUsersOutsideTheTableComeBackAsNoTask)
{
    struct Case {
        int32_t entry, step, nested;
        bool rebuilt;
    };
    // A user is rebuilt when entry is 0 to 63, step is 0 to 7 and nested is -1 or 0 to 7. An entry
    // of -1 is legal for a live task that has let go, but from a save it yields no task.
    const Case cases[] = {
        {5, 0, -1, true},   {-1, 7, 7, false},   {64, 0, -1, false}, {-2, 0, -1, false},
        {5, 8, -1, false},  {5, -1, -1, false}, {5, 0, 8, false},   {5, 0, -2, false},
    };
    // Stands for the 256 bytes of slots and 64 open flags that come before the places.
    std::vector<uint8_t> bytes(256 + 64, 0);
    testkit::savestream::StartWriting();
    Append(bytes);
    int32_t place = 0;
    for (const Case& c : cases) {
        // The first 275 is the place's type id, the second opens the task's own record, as Save
        // lays them out.
        Append(I32(275));
        Append(I32(275));
        Append(I32(c.entry));
        Append(I32(c.step));
        Append(I32(c.nested));
        ++place;
    }
    // The eight cases fill the eight places of entry 0; the other 504 hold -1, which marks an
    // empty place. Load reads all 512, so none may be left out.
    for (; place < Table::kEntries * CTaskComplexTaskList::kSteps; ++place)
        Append(I32(-1));
    testkit::savestream::ReadBack();
    Table::Load();
    EXPECT_FALSE(CSerialStream::failed);
    EXPECT_EQ(testkit::savestream::Consumed(), testkit::savestream::Bytes().size()) << "every record read in full";
    for (int32_t i = 0; i < 8; ++i) {
        const CTask* step = Table::entries[0].steps[i];
        EXPECT_EQ(step != nullptr, cases[i].rebuilt) << i;
    }
    // Four refused rows also name entry 5, so a count of 1 shows that a rejected record leaves no
    // user behind.
    EXPECT_EQ(Table::entries[5].userCount, 1) << "only the rebuilt user on entry 5 counts";
    Table::Reset();
}

} // namespace
