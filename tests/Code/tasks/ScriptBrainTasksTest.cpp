/*
 * Checks the brain task that runs copies of tasks stored for a ped, the search for the nearest
 * script attractor, and two steps that write to a ped's mind. The fixture builds a world with one
 * ped, and brain tasks go into its primary slot 3. World frames then move a task from the static
 * per-ped table into a running child, which the tests recognise by its type number. The effect
 * table, the task table and the task log are static too, so each has to be emptied between tests
 * or cases.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "testkit/SightingsWatch.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/tasks/TaskTestTasks.h"

namespace {

using testkit::TaskTestWorld;

// With the time step at 5, one frame covers five of the 20 ms ones, which gives this 100.
constexpr int32_t kRunMs = 100;   // frames of 20 ms

class ScriptBrainTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskLog::Reset();
        ped = world.AddPed();
    }
    void TearDown() override
    {
        // The table outlives the fixture, so an effect left in use would be found by the next
        // test's search.
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
        // The world is a member and is destroyed after this, so the ped can still be written to
        // here.
        ped->m_modelIndex = -1;
    }

    // The slot owns the task. The returned pointer is good only until slot 3 is assigned again or
    // the task ends. The first child is there on return, before a frame has run.
    CTaskComplexScriptBrainTasks* GiveBrainTask()
    {
        auto* brain = new CTaskComplexScriptBrainTasks("brain1");
        ped->mind->taskManager.AssignPrimary(brain, 3);
        return brain;
    }
    // Gives -1 both for an empty slot and for a task without a child, so tests that care about the
    // difference look at the slot itself.
    int32_t ChildType() const
    {
        const CTask* top = ped->mind->taskManager.GetPrimary(3);
        const CTask* child = top ? top->GetChild() : nullptr;
        return child ? child->GetTypeId() : -1;
    }
    // A script effect that the attractor registry takes.
    static CScriptEffectEntry& Effect(int32_t index, const CVec3& at)
    {
        CScriptEffectEntry& e = CScriptEffectTable::entries[index];
        e.inUse = 1;
        // Type 3 is accepted by the registry; one case below changes it to 9 to get an effect that
        // is passed over.
        e.effect.type = 3;
        e.effect.position = at;
        return e;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(ScriptBrainTasksTest, RunsACopyOfEachStoredTaskAndWaitsBetweenUntilTheEndTask)
{
    CTaskComplexScriptBrainTasks* brain = GiveBrainTask();
    EXPECT_EQ(ChildType(), 202) << "nothing stored: a wait";
    EXPECT_EQ(static_cast<const CTaskSimpleTimedWait*>(brain->child)->duration, 2000);

    // The table owns the stored task and Assign returns it, so the test can tell the original from
    // the running copy by address.
    CTask* stored = CScriptBrainTaskTable::Assign(ped, new TestLeaf(3, true, 600));
    world.Frame();
    EXPECT_EQ(ChildType(), 600) << "the wait gives way to the stored task";
    EXPECT_NE(brain->child, stored) << "a copy runs, the table keeps its task";
    EXPECT_EQ(brain->currentTableTask, stored);

    world.Frames(3);
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(ped), nullptr) << "a task that has run leaves the table";
    EXPECT_EQ(brain->currentTableTask, nullptr);
    EXPECT_EQ(ChildType(), 202);

    // Waiting, the wait repeats until a task is stored.
    TaskTestWorld::SetTimeStep(5.0f);
    // 2000 / 100 + 2 = 22 long frames outlast the 2000 ms wait, so the 202 seen afterwards is a
    // later wait, not the first.
    world.Frames(2000 / kRunMs + 2);
    EXPECT_EQ(ChildType(), 202);
    // The step is set through a static function, so it is put back before the remaining frames are
    // counted.
    TaskTestWorld::SetTimeStep(1.0f);

    CScriptBrainTaskTable::Assign(ped, new CTaskSimpleFinishNow);
    // Two frames, because the wait must first give way to the copy before the copy can finish and
    // end the brain task.
    world.Frame();
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << "the end task ends the brain task";
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(ped), nullptr);
}

TEST_F(ScriptBrainTasksTest, ANewStoredTaskReplacesTheRunningCopyWhenItAgrees)
{
    struct Case {
        const char* what;
        bool copyAgrees;
        int32_t childAfter;
    } cases[] = {{"the copy agrees", true, 602}, {"the copy refuses", false, 601}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskLog::Reset();
        CTaskComplexScriptBrainTasks* brain = GiveBrainTask();
        // The -1 keeps the copy running without end, so a change of child can only come from the
        // new stored task, not from the copy finishing.
        auto* first = new TestLeaf(-1, c.copyAgrees, 601);
        CScriptBrainTaskTable::Assign(ped, first);
        world.Frame();
        ASSERT_EQ(ChildType(), 601);
        const int32_t deletesBefore = TaskLog::deletes;
        CTask* second = CScriptBrainTaskTable::Assign(ped, new TestLeaf(-1, true, 602));
        EXPECT_EQ(TaskLog::deletes, deletesBefore + 1) << "Assign deletes the replaced table task itself";
        world.Frame();
        EXPECT_EQ(ChildType(), c.childAfter);
        // In the refusing case first has already been deleted by Assign. Only its address is
        // compared, which shows that the brain task still counts itself as running the old entry.
        EXPECT_EQ(brain->currentTableTask, c.copyAgrees ? second : first);

        // The brain task going deletes the table task whose copy it runs.
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        // The entry goes only if it is the one recorded in currentTableTask. After agreement that
        // is second, so the table is empty; after a refusal the record is still first, so second
        // survives.
        EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(ped), c.copyAgrees ? nullptr : second)
            << "an entry the brain task was not running stays";
        // Removes the entry that the refusing case leaves behind.
        CScriptBrainTaskTable::Clear();
    }
}

TEST_F(ScriptBrainTasksTest, RefusesOnlyAScriptOrderToUseAnAttractor)
{
    CTaskComplexScriptBrainTasks* brain = GiveBrainTask();
    // The refusal depends on the kind of task the order carries: the same urgency with a different
    // task is passed to the child below. The refused order is remembered in attractorOrder.
    const CEventScriptOrder toAttractor(3, new CTaskComplexUseAttractor(nullptr, nullptr), 0);
    EXPECT_FALSE(brain->RequestAbort(ped, ABORT_URGENCY_URGENT, &toAttractor));
    EXPECT_EQ(brain->attractorOrder, 1);

    const CEventScriptOrder other(3, new TestLeaf, 0);
    EXPECT_TRUE(brain->RequestAbort(ped, ABORT_URGENCY_URGENT, &other)) << "the wait agrees";
    auto* stubborn = new CTaskComplexScriptBrainTasks("x");
    // This brain task is never given to a ped; the child is set by hand so that its refusal is
    // what the request returns.
    stubborn->SetChild(new TestLeaf(-1, false));
    EXPECT_FALSE(stubborn->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) << "passed to the child";
    delete stubborn;

    // The temporary original is gone after this statement, so the copy must hold its own name. The
    // name is cut to seven characters: "averylongname" becomes "averylo".
    std::unique_ptr<CTask> copy(CTaskComplexScriptBrainTasks("averylongname").Duplicate());
    const auto* c = static_cast<const CTaskComplexScriptBrainTasks*>(copy.get());
    EXPECT_STREQ(c->scriptName, "averylo");
    EXPECT_EQ(c->attractorOrder, 0);
    EXPECT_EQ(c->currentTableTask, nullptr);
}

TEST_F(ScriptBrainTasksTest, NearestScriptAttractorAdmitsByModelOrPedTypeAndPrefersTheLowerIndexOnATie)
{
    ped->SetPosition(CVec3(0, 0, 0));
    ped->pedType = 7;
    ped->m_modelIndex = 150;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can't capture the ped and build their state
        // through the static helper and table alone.
        void (*set)();
        int32_t expected;   // effect index, -1 none
    } cases[] = {
        {"open effects: the nearer", [] { Effect(0, {5, 0, 0}); Effect(1, {3, 0, 0}); }, 1},
        {"a tie: the lower index", [] { Effect(4, {0, 3, 0}); Effect(2, {3, 0, 0}); }, 2},
        {"restricted with every model slot empty admits no ped",
         [] { Effect(0, {1, 0, 0}).restricted = 1; }, -1},
        {"restricted to the ped's model",
         [] {
             Effect(0, {1, 0, 0}).restricted = 1;
             CScriptEffectTable::entries[0].modelIds[2] = 150;
             Effect(1, {2, 0, 0}).restricted = 1;
             CScriptEffectTable::entries[1].modelIds[0] = 151;
         },
         0},
        {"restricted to the ped's type by a -2 slot",
         [] {
             CScriptEffectEntry& e = Effect(3, {4, 0, 0});
             e.restricted = 1;
             // The -2 makes the ped type at the same index decide. Effect 0 is nearer, at 1
             // against 4, but its slot asks for type 8 and the ped is 7, so effect 3 wins.
             e.modelIds[1] = -2;
             e.pedTypes[1] = 7;
             Effect(0, {1, 0, 0}).restricted = 1;
             CScriptEffectTable::entries[0].modelIds[1] = -2;
             CScriptEffectTable::entries[0].pedTypes[1] = 8;
         },
         3},
        {"an effect without room is passed over",
         [] {
             Effect(0, {1, 0, 0}).effect.type = 9;
             Effect(5, {6, 0, 0});
         },
         5},
        {"none in use", [] {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before each setup, or effects from the previous case would still compete.
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
        c.set();
        const C2dEffect* found = CTaskComplexUseNearestScriptAttractor::FindNearest(ped);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : &CScriptEffectTable::entries[c.expected].effect);
    }
}

TEST_F(ScriptBrainTasksTest, NearestScriptAttractorUsesItInTheModeOfItsType)
{
    // Must come before effect 7 is set up, since this part relies on an empty table.
    CTaskComplexUseNearestScriptAttractor none;
    EXPECT_EQ(none.MakeFirstChild(ped), nullptr) << "no effect: no child";

    Effect(7, {2, 2, 0});
    struct Case {
        // All three are called through the base type, so the child type and mode come from the
        // object's own class.
        CTaskComplexUseNearestScriptAttractor* task;
        int32_t childType;
        int32_t mode;
    } cases[] = {
        {new CTaskComplexUseNearestScriptAttractor, 233, 4},
        {new CTaskComplexBasic261, 259, 6},
        {new CTaskComplexBasic262, 260, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.childType);
        // Created anew for each case, so the counts below cover one child and its copy: one
        // sighting in all, not two.
        testkit::SightingsWatch sightings;
        std::unique_ptr<CTask> child(c.task->MakeFirstChild(ped));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetTypeId(), c.childType);
        const auto* use = static_cast<const CTaskComplexUseAttractor*>(child.get());
        EXPECT_EQ(use->effect, &CScriptEffectTable::entries[7].effect);
        EXPECT_EQ(use->entity, nullptr);
        EXPECT_EQ(use->mode, c.mode);
        // A copy that fell back to the base class would report 233 instead of 259 or 260.
        std::unique_ptr<CTask> copy(use->Duplicate());
        EXPECT_EQ(copy->GetTypeId(), c.childType);
        EXPECT_EQ(static_cast<const CTaskComplexUseAttractor*>(copy.get())->mode, c.mode);
        EXPECT_EQ(sightings.Listed(), 1);
        EXPECT_EQ(sightings.Count(3, ped), 1);
        // The child was handed over to the test and is deleted separately by its unique_ptr.
        delete c.task;
    }
}

TEST_F(ScriptBrainTasksTest, SettingStepsChangeTheMindInOneStepAndRefuseToStop)
{
    CPedMind* mind = ped->mind;
    // The starting values 1, 0, 0 differ from the 0, 1, 2 written below in every place, so a flag
    // that was skipped would show.
    EXPECT_EQ(mind->behaviourFlags[0], 1);
    EXPECT_EQ(mind->behaviourFlags[1], 0);
    EXPECT_EQ(mind->behaviourFlags[2], 0);
    CTaskSimpleSetMindFlags flags(0, 1, 2);
    EXPECT_FALSE(flags.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_TRUE(flags.Perform(ped));
    EXPECT_EQ(mind->behaviourFlags[0], 0);
    EXPECT_EQ(mind->behaviourFlags[1], 1);
    // The 2 shows that the value is stored as given, not reduced to 0 or 1.
    EXPECT_EQ(mind->behaviourFlags[2], 2);

    CTaskSimpleSetDecisionTable table(3);
    EXPECT_FALSE(table.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_TRUE(table.Perform(ped));
    EXPECT_EQ(mind->decisionTable, 3);

    // The same step run by the task manager; 5 differs from the 3 set by hand, so the write must
    // come from this frame.
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleSetDecisionTable(5), 3);
    world.Frame();
    EXPECT_EQ(mind->decisionTable, 5);
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << "done after its step";
}

} // namespace
