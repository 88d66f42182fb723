/*
 * Checks how a script command's progress on a ped is tracked, from the queued order through the
 * running task until nothing is left to follow. A test records an order or a task in an entry of
 * the static table, lets the ped's responder and PedIntelligence::Update run, and then reads back
 * a status number for that ped and command. Status is stored, so a change in the queue or the task
 * slots shows up at the next refresh. The last two tests cover the brain task table, which holds
 * one task per ped and deletes the tasks it replaces or refuses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedIntelligence.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// The two command numbers serve as keys here: a query finds an entry by ped and command together,
// so the tests need two that differ.
constexpr int32_t kSequenceCommand = 1560;
constexpr int32_t kOtherCommand = 1639;

// A leaf that counts its deletions, to see who deletes the brain table's tasks.
class CountedLeaf : public TypedLeaf {
public:
    explicit CountedLeaf(int32_t type) : TypedLeaf(type) {}
    ~CountedLeaf() override { ++deleted; }
    // Static, so the count carries over from one test to the next. A test that reads it must set
    // it to 0 first, as both brain table tests do.
    static inline int32_t deleted = 0;
};

// Gives each test an emptied status table and one ped. The table is static, and several tests rely
// on entry 0 being the first free one, so leftovers from an earlier test would break them.
class ScriptTaskStatusTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CScriptTaskStatusTable::Init();
        ped = world.AddPed();
    }

    // What a script command does for a ped in no squad: posts the order and records the queued copy.
    CScriptTaskStatusEntry& Order(CPedEntity* p, CTask* task, int32_t mode = 3, int32_t command = kSequenceCommand)
    {
        // Post returns the event that sits in the queue, not the temporary passed in, which dies
        // at the end of this statement. The entry has to record the returned pointer, because
        // orders are later matched by address.
        auto* queued = static_cast<CEventScriptOrder*>(p->mind->eventQueue.Post(CEventScriptOrder(mode, task, 0), 0));
        EXPECT_NE(queued, nullptr);
        const int32_t i = CScriptTaskStatusTable::FirstFree();
        EXPECT_GE(i, 0);
        CScriptTaskStatusEntry& e = CScriptTaskStatusTable::entries[i];
        // The entry starts at status 0 and names an order but no task yet. The task pointer is
        // filled in once the responder has started the order.
        e.SetWaitingOrder(p, command, queued);
        return e;
    }
    // The responder's step, then the table's per-frame step.
    void Frame(CPedEntity* p)
    {
        // The responder goes first so that the refresh sees what became of the order in the same
        // frame. With the steps swapped, an order started now would still read 0 until the next
        // frame.
        p->mind->responder.Process();
        PedIntelligence::Update();
    }
    // Passing -1 as the command matches whichever entry of the ped comes first. A result of -1
    // means that no entry matched.
    int32_t Status(const CPedEntity* p, int32_t command = kSequenceCommand) const
    {
        return CScriptTaskStatusTable::StatusOf(p, command);
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

// Walks one order through its whole life: 0 while queued, 1 while running, 2 while an event
// response holds it back, 1 again, and -1 once its task is gone.
TEST_F(ScriptTaskStatusTableTest, AnOrderIsFollowedFromTheQueueToTheTaskAndForgottenWhenTheTaskIsGone)
{
    Order(ped, new TypedLeaf(600));
    // A refresh without the responder finds the order still in the queue, so the status stays 0.
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), 0) << "queued";

    Frame(ped);
    // The order was posted with mode 3, and its task turns up in primary slot 3.
    CTask* started = ped->mind->taskManager.GetPrimary(3);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->GetTypeId(), 600);
    EXPECT_EQ(Status(ped), 1) << "the responder started it";

    // A task in primary slot 2 comes before the one in slot 3. The script's task stays in its slot
    // but is no longer the current one, which the refresh reports as 2.
    ped->mind->taskManager.AssignPrimary(new TypedLeaf(700), 2);
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), 2) << "waiting in slot 3 behind an event response";
    ped->mind->taskManager.AssignPrimary(nullptr, 2);
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), 1) << "running again once the response has ended";

    // With slot 3 emptied, the entry's task is found nowhere. The refresh resets the entry, so the
    // ped disappears from the table and index 0 can be handed out again.
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), -1);
    EXPECT_FALSE(CScriptTaskStatusTable::HasPed(ped));
    EXPECT_EQ(CScriptTaskStatusTable::FirstFree(), 0) << "the entry is free again";
}

// Skips the queue and records tasks that are already in a slot. The setter writes status 1
// whatever the slot is, and the refresh then replaces it with the value that the slot calls for.
TEST_F(ScriptTaskStatusTableTest, TasksGivenStraightToTheTaskManagerReadByTheirSlot)
{
    struct Case {
        const char* what;
        int32_t slot;        // primary 0..4, or 10 + secondary slot
        bool busyBelow;      // another task in primary slot 2
        int32_t status;
    } cases[] = {
        {"current primary task", 3, false, 1},
        {"default task while slot 3 is empty", 4, false, 1},
        {"slot 3 behind an event response", 3, true, 2},
        {"slot 4 behind an event response", 4, true, 2},
        {"secondary slot 4", 14, false, 6},
        {"secondary slot 0 while an event response runs", 10, true, 6},
        {"event response slot, not running", 1, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedTaskManager& tasks = ped->mind->taskManager;
        // Clears the tasks of the previous row, since a leftover in slot 2 or 3 would change which
        // task is current in this one.
        tasks.DeleteAll();
        CTask* given = new TypedLeaf(800);
        // The row that tests slot 1 puts the other task in slot 0 instead of 2, because a task in
        // slot 2 would not hold back one in slot 1.
        if (c.busyBelow)
            tasks.AssignPrimary(new TypedLeaf(700), c.slot == 1 ? 0 : 2);
        // Values from 10 up stand for secondary slots: 14 becomes secondary slot 4 and 10 becomes
        // secondary slot 0.
        if (c.slot >= 10)
            tasks.AssignSecondary(given, c.slot - 10);
        else
            tasks.AssignPrimary(given, c.slot);
        CScriptTaskStatusTable::entries[0].SetStartedTask(ped, kOtherCommand, given);
        EXPECT_EQ(Status(ped, kOtherCommand), 1) << "recorded as started";
        PedIntelligence::Update();
        EXPECT_EQ(Status(ped, kOtherCommand), c.status);
        // Frees the entry before the next row deletes the task that it names.
        CScriptTaskStatusTable::entries[0].Reset();
    }
}

// Covers two ways of losing an order that was never started. Flushing the event queue alone leaves
// the stored status at 0 until the next refresh, while flushing the mind brings the table up to
// date within the call.
TEST_F(ScriptTaskStatusTableTest, AnOrderLeftInTheQueueForgottenAtTheNextRefresh)
{
    // Flushed before the responder saw it: -1 after the next frame.
    Order(ped, new TypedLeaf(600));
    ped->mind->eventQueue.FlushAll(false);
    EXPECT_EQ(Status(ped), 0) << "until the table looks again";
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), -1);

    // A mind flush looks at once.
    Order(ped, new TypedLeaf(600));
    ped->mind->FlushAll(false);
    EXPECT_EQ(Status(ped), -1);
}

// An order that the running task will not give way to goes back into the queue as a new event. The
// entry has to move to that new event each time, or it would name one that is gone and lose the
// order.
TEST_F(ScriptTaskStatusTableTest, AnOrderRefusedByABusyTaskFollowsEachNewQueuedCopy)
{
    CPedTaskManager& tasks = ped->mind->taskManager;
    // The second argument sets whether the task agrees to be interrupted. It is false here, so the
    // responder cannot replace the task in slot 3 until the test changes it.
    auto* busy = new TypedLeaf(500, false);
    tasks.AssignPrimary(busy, 3);
    tasks.AssignPrimary(new TypedLeaf(700), 2);
    CScriptTaskStatusEntry& entry = Order(ped, new TypedLeaf(600));

    // Kept for comparing addresses only. The event it points to may be gone after the next frame,
    // so it must not be dereferenced.
    const CEvent* previous = entry.order;
    // Three rounds show that the hand-over works again from a copy, not just from the order first
    // recorded.
    for (int32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Frame(ped);
        // Script orders have type 32, which is why the result can be cast to CEventScriptOrder.
        const auto* queued = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        ASSERT_NE(queued, nullptr);
        EXPECT_NE(queued, previous) << "a new copy every time the task refuses";
        EXPECT_EQ(entry.order, queued);
        EXPECT_EQ(CScriptTaskStatusTable::FindByOrder(queued), &entry);
        EXPECT_EQ(Status(ped), 0);
        previous = queued;
    }

    // From here the task gives way, so one more frame starts the order. The entry then swaps its
    // order pointer for the task pointer and its status goes from 0 to 1. The busy pointer is not
    // used after that frame, as its slot has gone to the new task.
    busy->agrees = true;
    Frame(ped);
    EXPECT_EQ(tasks.GetPrimary(2), nullptr) << "the event response is dropped";
    ASSERT_NE(tasks.GetPrimary(3), nullptr);
    EXPECT_EQ(tasks.GetPrimary(3)->GetTypeId(), 600);
    EXPECT_EQ(entry.order, nullptr);
    EXPECT_EQ(entry.task, tasks.GetPrimary(3));
    EXPECT_EQ(Status(ped), 1);
}

// With no room for a new copy, the order that is already in the queue stays there, marked to be
// kept, and the entry's pointer remains good.
TEST_F(ScriptTaskStatusTableTest, AnOrderTheFullQueueCannotTakeBackStaysQueuedAndNamed)
{
    CPedTaskManager& tasks = ped->mind->taskManager;
    tasks.AssignPrimary(new TypedLeaf(500, false), 3);
    tasks.AssignPrimary(new TypedLeaf(700), 2);
    CScriptTaskStatusEntry& entry = Order(ped, new TypedLeaf(600));
    // The queue is full when the responder tries to put the order back.
    int32_t filler = 0;
    // The bound of 32 ends the loop even if Post stops adding events before the count reaches the
    // maximum; the assertion below then reports it.
    while (ped->mind->eventQueue.count < CPedEventQueue::kMaxEvents && filler < 32) {
        ped->mind->eventQueue.Post(CEventScriptOrder(4, new TypedLeaf(601 + filler), 0), 0);
        ++filler;
    }
    ASSERT_EQ(ped->mind->eventQueue.count, CPedEventQueue::kMaxEvents);
    CEvent* top = ped->mind->eventQueue.TopEvent();
    ASSERT_EQ(top, static_cast<CEvent*>(entry.order)) << "the recorded order outranks the later ones";
    // Calls the responder's building step directly on the top event, so the queue is still full at
    // the moment when the order is refused.
    ped->mind->responder.BuildResponse(*top);
    EXPECT_EQ(static_cast<CEvent*>(entry.order), top) << "the entry keeps naming the order left in the queue";
    EXPECT_EQ(Status(ped), 0);
    EXPECT_EQ(ped->mind->eventQueue.count, CPedEventQueue::kMaxEvents);
    EXPECT_EQ(static_cast<CEventScriptOrder*>(top)->keepQueued, 1) << "marked to stay queued";
}

// Lookups scan from index 0 upwards, so the order of the entries decides the answer when a ped has
// more than one. Entry 2 holds the secondary task and entry 5 the primary one, which makes the two
// answers differ.
TEST_F(ScriptTaskStatusTableTest, StatusQueriesTakeTheFirstEntryOfThePedInTableOrder)
{
    CPedEntity* other = world.AddPed();
    auto* a = new TypedLeaf(1);
    auto* b = new TypedLeaf(2);
    ped->mind->taskManager.AssignPrimary(a, 3);
    ped->mind->taskManager.AssignSecondary(b, 4);
    CScriptTaskStatusTable::entries[2].SetStartedTask(ped, kOtherCommand, b);
    CScriptTaskStatusTable::entries[5].SetStartedTask(ped, kSequenceCommand, a);
    PedIntelligence::Update();

    EXPECT_EQ(Status(ped, kOtherCommand), 6);
    EXPECT_EQ(Status(ped, kSequenceCommand), 1);
    EXPECT_EQ(Status(ped, -1), 6) << "any command: the first entry of the ped";
    EXPECT_EQ(Status(ped, 1000), -1);
    EXPECT_EQ(Status(other, -1), -1);
    EXPECT_EQ(Status(nullptr, -1), -1);
    EXPECT_TRUE(CScriptTaskStatusTable::HasPed(ped));
    EXPECT_FALSE(CScriptTaskStatusTable::HasPed(other));
    // Entries 0 and 1 were never filled, so the first free index lies below the ones in use.
    EXPECT_EQ(CScriptTaskStatusTable::FirstFree(), 0);

    // A setter reuses an entry: the old ped and task are let go.
    CScriptTaskStatusTable::entries[2].SetWaitingOrder(other, kOtherCommand, nullptr);
    // Entry 2 now belongs to the other ped, so the scan for this ped goes on to entry 5 and
    // returns 1 instead of 6.
    EXPECT_EQ(Status(ped, -1), 1);
    EXPECT_EQ(CScriptTaskStatusTable::entries[2].task, nullptr);
    EXPECT_EQ(CScriptTaskStatusTable::entries[2].status, 0);

    // Fills the remaining gaps while leaving entries 2 and 5 alone. One task can be named by many
    // entries, because the table merely records it. With no gap left, FirstFree returns -1.
    for (int32_t i = 0; i < CScriptTaskStatusTable::kEntries; ++i)
        if (CScriptTaskStatusTable::entries[i].IsFree())
            CScriptTaskStatusTable::entries[i].SetStartedTask(other, kOtherCommand, a);
    EXPECT_EQ(CScriptTaskStatusTable::FirstFree(), -1);
}

TEST_F(ScriptTaskStatusTableTest, ADestroyedPedLeavesEntriesThatTheNextRefreshFrees)
{
    // Created by hand, not through the world, because the test deletes this ped itself.
    auto* doomed = new CPedEntity(4);
    ASSERT_NE(doomed, nullptr);
    auto* task = new TypedLeaf(600);
    doomed->mind->taskManager.AssignPrimary(task, 3);
    CScriptTaskStatusTable::entries[0].SetStartedTask(doomed, kSequenceCommand, task);
    // Entry 1 has a ped but nothing to follow. It shows that the refresh frees an entry whose ped
    // is gone, yet leaves this one at status 1.
    CScriptTaskStatusTable::entries[1].SetStartedTask(ped, kSequenceCommand, nullptr);
    delete doomed;
    EXPECT_EQ(CScriptTaskStatusTable::entries[0].ped, nullptr) << "the tracked pointer is cleared";
    EXPECT_NE(CScriptTaskStatusTable::FirstFree(), 0) << "the stale task still holds the entry";
    PedIntelligence::Update();
    EXPECT_EQ(CScriptTaskStatusTable::FirstFree(), 0);
    // A reset entry has command -1 and status 3, which is how a free entry can be told from one
    // that holds status 0.
    EXPECT_EQ(CScriptTaskStatusTable::entries[0].commandId, -1);
    EXPECT_EQ(CScriptTaskStatusTable::entries[0].status, 3);
    EXPECT_EQ(Status(ped), 1) << "an entry with a ped but neither order nor task is left as it is";
}

// Tasks handed over through a squad or the brain table may never reach the ped's task manager. The
// refresh therefore asks the holder whether it still has the recorded task: status 4 for the
// squad, 5 for the brain table.
TEST_F(ScriptTaskStatusTableTest, SquadAndBrainTasksKeepTheirStatusWhileTheirHolderHasThem)
{
    // The squad route: the member's script template.
    const int32_t index = CPedSquad::Allocate();
    ASSERT_GE(index, 0);
    CPedSquad::squadTable[index].Enlist(ped);
    CPedSquad* squad = FindSquadOfPed(ped);
    ASSERT_NE(squad, nullptr);
    CPedSquadMemberTask& member = squad->orders.scriptTasks[0];
    member.ped = ped;
    member.task = new TypedLeaf(600);
    CScriptTaskStatusTable::entries[0].SetSquadTask(ped, kSequenceCommand, member.task);

    // The brain route: the brain table's task.
    CPedEntity* brainPed = world.AddPed();
    CTask* brainTask = CScriptBrainTaskTable::Assign(brainPed, new TypedLeaf(601));
    ASSERT_NE(brainTask, nullptr);
    CScriptTaskStatusTable::entries[1].SetRegisteredTask(brainPed, kSequenceCommand, brainTask);

    // Several refreshes in a row show that the status is kept and does not fade after the first
    // look.
    for (int32_t frame = 0; frame < 3; ++frame)
        PedIntelligence::Update();
    EXPECT_EQ(Status(ped), 4) << "not in the task manager, still the squad's";
    EXPECT_EQ(Status(brainPed), 5) << "not in the task manager, still the brain table's";

    // The replacements carry the same type numbers as before, 600 and 601, so comparing types
    // alone would wrongly keep the old statuses.
    member.Reset();
    member.ped = ped;
    member.task = new TypedLeaf(600);
    CScriptBrainTaskTable::Assign(brainPed, new TypedLeaf(601));
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), -1) << "the squad holds another template now";
    EXPECT_EQ(Status(brainPed), -1) << "the brain table holds another task now";

    // A member that leaves the squad loses its entry too.
    CScriptTaskStatusTable::entries[0].SetSquadTask(ped, kSequenceCommand, member.task);
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), 4);
    squad->Expel(ped);
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), -1);
}

// A restored entry has a command, a status and a ped, but no order or task. The refresh leaves
// such an entry as it is, so the loaded status 1 is still there after the update.
TEST_F(ScriptTaskStatusTableTest, ALoadedEntryKeepsItsCommandStatusAndPed)
{
    const int32_t handle = CEntityPools::PedHandle(ped);
    EXPECT_TRUE(CScriptTaskStatusTable::RestoreEntry(3, kSequenceCommand, 1, handle));
    EXPECT_TRUE(CScriptTaskStatusTable::RestoreEntry(4, kOtherCommand, 2, -1));
    EXPECT_TRUE(CScriptTaskStatusTable::RestoreEntry(5, -1, 6, handle));
    // Indexes 128 and -1 lie outside the table and are refused with false. The stored command of
    // -1 above is different: that call succeeds but leaves the entry free.
    EXPECT_FALSE(CScriptTaskStatusTable::RestoreEntry(128, kSequenceCommand, 1, handle));
    EXPECT_FALSE(CScriptTaskStatusTable::RestoreEntry(-1, kSequenceCommand, 1, handle));
    PedIntelligence::Update();
    EXPECT_EQ(Status(ped), 1);
    EXPECT_EQ(Status(ped, kOtherCommand), -1) << "handle -1 restores no ped";
    EXPECT_EQ(CScriptTaskStatusTable::entries[5].status, 3) << "a stored command of -1 leaves the entry reset";
}

// Checks who deletes a task. Assign takes over the task it is given, so the caller must not delete
// it, even when the table is full and the result is null.
TEST(ScriptBrainTaskTableTest, StoresOneTaskPerPedAndRefusesANewPedWhenFull)
{
    TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CountedLeaf::deleted = 0;
    CPedEntity* first = world.AddPed();

    auto* a = new CountedLeaf(1);
    EXPECT_EQ(CScriptBrainTaskTable::Assign(first, a), a);
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(first), a);
    auto* b = new CountedLeaf(2);
    EXPECT_EQ(CScriptBrainTaskTable::Assign(first, b), b);
    EXPECT_EQ(CountedLeaf::deleted, 1) << "the replaced task is deleted by the table";
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(first), b);
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(nullptr), nullptr);

    std::vector<CPedEntity*> peds{first};
    // Starts at 1 because the first ped already has an entry; this loop takes the remaining ones.
    for (int32_t i = 1; i < CScriptBrainTaskTable::kEntries; ++i) {
        peds.push_back(world.AddPed());
        ASSERT_NE(CScriptBrainTaskTable::Assign(peds.back(), new TypedLeaf(3)), nullptr);
    }
    CPedEntity* late = world.AddPed();
    EXPECT_EQ(CScriptBrainTaskTable::Assign(late, new CountedLeaf(4)), nullptr);
    EXPECT_EQ(CountedLeaf::deleted, 2) << "a refused task is deleted";
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(late), nullptr);
    // Replacing needs no free entry, so this works on a full table. The count reaches 3: the first
    // replaced task, the refused one, and now the second task of this ped. The uncounted TypedLeaf
    // objects do not add to it.
    EXPECT_NE(CScriptBrainTaskTable::Assign(first, new TypedLeaf(5)), nullptr) << "a ped with an entry still gets in";
    EXPECT_EQ(CountedLeaf::deleted, 3);
}

TEST(ScriptBrainTaskTableTest, AnEntryFreedByADestroyedPedDropsItsTaskWhenReused)
{
    TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CountedLeaf::deleted = 0;
    auto* gone = new CPedEntity(4);
    ASSERT_NE(CScriptBrainTaskTable::Assign(gone, new CountedLeaf(1)), nullptr);
    // Deleting the ped clears the entry's ped pointer but leaves its task in place. That task is
    // deleted when the entry is taken again, which brings the count to 1.
    delete gone;
    EXPECT_EQ(CScriptBrainTaskTable::entries[0].ped, nullptr);
    CPedEntity* next = world.AddPed();
    auto* task = new TypedLeaf(2);
    EXPECT_EQ(CScriptBrainTaskTable::Assign(next, task), task);
    EXPECT_EQ(CScriptBrainTaskTable::entries[0].task, task);
    EXPECT_EQ(CountedLeaf::deleted, 1) << "the task of the destroyed ped is not lost in the pool";
}

} // namespace
