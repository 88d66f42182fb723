#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "testkit/DecisionFileWriter.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc15Var = 16;   // a result global
constexpr uint16_t kSc15Var2 = 20;

// The table commands of opcodes 1500 to 1599 over flat ground at height 2; the tables they fill are emptied around
// each test.
class Sc15TableTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        CScriptTaskStatusTable::Init();
        savedScriptCount = CPedSpawner::scriptCount;
        CPedSpawner::scriptCount = 0;
        ClearEffects();
        for (CScriptHandleSlot& s : CScriptEngine::taskSequenceSlots)
            s = CScriptHandleSlot{};
        Ground(2.0f);
    }
    void TearDown() override
    {
        for (CPedEntity* p : made) {
            CWorldGrid::RemoveEntity(p);
            delete p;
        }
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CPedSquad::ClearAll();
        ClearEffects();
        CMissionCleanupList::Init();
        CPedSpawner::scriptCount = savedScriptCount;
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    static void ClearEffects()
    {
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
        for (CScriptHandleSlot& s : CScriptEngine::effect2dSlots)
            s = CScriptHandleSlot{};
    }

    // Loads a script whose code starts at "s" (and may hold further labels) and runs "s" for one frame, as a mission
    // thread when asked.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        return RunAgain("s", mission);
    }
    // Starts another thread of the loaded script at the label, without loading it again.
    CScriptThread* RunAgain(const std::string& label, bool mission)
    {
        CScriptThread* t = StartAt(layout, file, label);
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        return t;
    }
    // Runs further code without starting the engine again, so the tables keep what earlier code put there.
    CScriptThread* RunAgainWith(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        bytes = testkit::WriteScriptFile(file, &layout);
        std::memcpy(ScriptSpace, bytes.data(), std::min<size_t>(bytes.size(), kScriptMainSize));
        return RunAgain("s", mission);
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }
    // Appends the result global to the trace.
    static void TraceVar(ScriptCode& c, uint16_t var = kSc15Var) { c.Op(2503).Global(var); }
    static int32_t Global(uint16_t offset) { return CScriptEngine::ReadGlobalInt(offset); }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static bool Listed(int32_t handle, int32_t type)
    {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    }
    // The task of the first script order queued for the ped, or null.
    static const CTask* OrderedTask(const CPedEntity* p)
    {
        const CEvent* e = p->mind->eventQueue.FindByType(32);
        return e ? static_cast<const CEventScriptOrder*>(e)->task : nullptr;
    }
    // A handle of the same slot with another generation: stale.
    static int32_t Stale(int32_t handle) { return handle ^ (1 << 20); }

    int32_t savedScriptCount = 0;
    std::vector<CPedEntity*> made;
    ScriptFile file;
    ScriptFileLayout layout;
};

} // namespace

// A mission thread takes entries 32-63 and gets -1 once all 32 are open; a thread that is not a mission still has
// entries 0-31 of its own.
TEST_F(Sc15TableTest, SequenceHalvesFillUp)
{
    ScriptCode code;
    code.Label("s");
    for (int32_t i = 0; i < 33; ++i) {
        code.Op(1557).Global(kSc15Var);
        TraceVar(code);
    }
    code.Wait(1000).EndThread();
    code.Label("t").Op(1557).Global(kSc15Var);
    TraceVar(code);
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 33u);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(g_trace[i] & 0xFFFF, 32 + i);
        EXPECT_TRUE(Listed(g_trace[i], CMissionCleanupList::kTaskSequence)) << i;
    }
    EXPECT_EQ(g_trace[32], -1);

    RunAgain("t", false);
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0] & 0xFFFF, 0);
    EXPECT_FALSE(Listed(g_trace[0], CMissionCleanupList::kTaskSequence));
}

// Steps go to the open sequence (a ninth is dropped); closing with a stale handle leaves it open; clearing a
// sequence a ped still runs keeps its steps until the ped lets go, and its handle is stale at once.
TEST_F(Sc15TableTest, SequenceStepsCloseAndClear)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // A close with a stale handle.
    ScriptCode again;
    again.Label("s").Op(1557).Global(kSc15Var).Op(1558).Int(0x7FFF0000);
    Run(again);
    const int32_t open = Global(kSc15Var) & 0xFFFF;
    EXPECT_EQ(CScriptTaskListTable::openIndex, open);
    EXPECT_EQ(CScriptTaskListTable::openFlags[open], 1);

    // A left open, then B offered nine steps (8 kept), performed by the ped and cleared while the ped still runs
    // it; the next open takes a third entry.
    ScriptCode build;
    build.Label("s").Op(1557).Global(kSc15Var).Op(1557).Global(kSc15Var2);
    for (int32_t i = 0; i < 9; ++i)
        build.Op(1560).Int(-1).Global(kSc15Var);
    build.Op(1558).Global(kSc15Var2).Op(1560).Int(Handle(ped)).Global(kSc15Var2).Op(1563).Global(kSc15Var2);
    build.Op(1557).Global(kSc15Var);
    Run(build);
    ExpectNoScriptError();
    const int32_t seq = Global(kSc15Var2) & 0xFFFF;
    EXPECT_EQ(CScriptTaskListTable::openIndex, Global(kSc15Var) & 0xFFFF);
    EXPECT_EQ(CScriptTaskListTable::openFlags[seq], 0);
    const CTaskComplexTaskList& list = CScriptTaskListTable::entries[seq];
    for (const CTask* step : list.steps) {
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->GetTypeId(), 275);
    }
    EXPECT_EQ(list.releasePending, 1);
    EXPECT_EQ(CScriptEngine::HandleToIndex(Global(kSc15Var2), 4), -1);
    EXPECT_NE(Global(kSc15Var) & 0xFFFF, seq);
    const CTask* given = OrderedTask(ped);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->GetTypeId(), 275);

    ped->mind->eventQueue.FlushAll(false);
    EXPECT_EQ(list.steps[0], nullptr) << "the last user clears the entry";
    EXPECT_EQ(list.releasePending, 0);
}

// 1560 and 1563 with stale handles give nothing; 1563 on a mission thread still drops the handle from the cleanup
// list; a task status for a ped the command gave nothing is 7, for the waiting order 0.
TEST_F(Sc15TableTest, StaleSequencesAndTaskStatus)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(1557).Global(kSc15Var).Op(1558).Global(kSc15Var);
    code.Op(1582).Int(Handle(ped)).Int(1560).Global(kSc15Var2);
    TraceVar(code, kSc15Var2);
    code.Op(1563).Global(kSc15Var).Op(1560).Int(Handle(ped)).Global(kSc15Var);
    code.Op(1582).Int(Handle(ped)).Int(-1).Global(kSc15Var2);
    TraceVar(code, kSc15Var2);
    code.Op(1557).Global(kSc15Var2).Op(1558).Global(kSc15Var2).Op(1560).Int(Handle(ped)).Global(kSc15Var2);
    code.Op(1582).Int(Handle(ped)).Int(1560).Global(kSc15Var2);
    TraceVar(code, kSc15Var2);
    code.Op(1582).Int(Handle(ped)).Int(1569).Global(kSc15Var2);
    TraceVar(code, kSc15Var2);
    code.Op(1582).Int(-1).Int(-1).Global(kSc15Var2);
    TraceVar(code, kSc15Var2);
    Run(code, true);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7, 7, 0, 7, 7}));
    EXPECT_FALSE(Listed(Global(kSc15Var), CMissionCleanupList::kTaskSequence));

    // Removal of a stale handle still leaves the list.
    const int32_t stale = Global(kSc15Var);
    CMissionCleanupList::Add(stale, CMissionCleanupList::kTaskSequence);
    ScriptCode clear;
    clear.Label("s").Op(1563).Int(stale);
    Run(clear, true);
    EXPECT_FALSE(Listed(stale, CMissionCleanupList::kTaskSequence));
}

// Eight groups and no ninth; leaders and followers get their follow-orders task; a full group with a player leader
// drops its first follower that no mission owns; removal keeps a player leader's group and ends any other.
TEST_F(Sc15TableTest, PedGroups)
{
    ScriptCode code;
    code.Label("s");
    for (int32_t i = 0; i < 9; ++i) {
        code.Op(1583).Int(1).Global(kSc15Var);
        TraceVar(code);
    }
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 9u);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(g_trace[i] & 0xFFFF, i);
        EXPECT_TRUE(Listed(g_trace[i], CMissionCleanupList::kSquad));
        EXPECT_EQ(CPedSquad::squadTable[i].scriptOwned, 1);
    }
    EXPECT_EQ(g_trace[8], -1);
    const std::vector<int32_t> groups(g_trace.begin(), g_trace.end() - 1);

    // Group 0: a ped leader and two followers.
    CPedEntity* leader = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* first = Ped(4, CVec3(1.0f, 0.0f, 3.0f));
    CPedEntity* second = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    ScriptCode members;
    members.Label("s").Op(1584).Int(groups[0]).Int(Handle(leader));
    members.Op(1585).Int(groups[0]).Int(Handle(first)).Op(1585).Int(groups[0]).Int(Handle(second));
    members.Op(1585).Int(Stale(groups[1])).Int(Handle(leader));
    RunAgainWith(members);
    CPedSquad& squad = CPedSquad::squadTable[0];
    EXPECT_EQ(squad.LeaderPed(), leader);
    EXPECT_TRUE(squad.HasFollower(first));
    EXPECT_TRUE(squad.HasFollower(second));
    for (const CPedEntity* p : {leader, first, second}) {
        const CTask* t = OrderedTask(p);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetTypeId(), 243);
    }
    EXPECT_EQ(static_cast<const CTaskComplexFollowGroupOrders*>(OrderedTask(leader))->leaderFlag, 1);
    EXPECT_EQ(static_cast<const CTaskComplexFollowGroupOrders*>(OrderedTask(first))->leaderFlag, 0);

    // Group 1: a player leads seven followers; the first non-mission follower makes room for an eighth.
    CPedEntity* player = Ped(0, CVec3(5.0f, 5.0f, 3.0f));
    std::vector<CPedEntity*> followers;
    for (int32_t i = 0; i < 8; ++i)
        followers.push_back(Ped(4, CVec3(6.0f + static_cast<float>(i), 5.0f, 3.0f)));
    followers[0]->SetCreatorKind(PED_CREATOR_MISSION);
    ScriptCode full;
    full.Label("s").Op(1584).Int(groups[1]).Int(Handle(player));
    for (CPedEntity* p : followers)
        full.Op(1585).Int(groups[1]).Int(Handle(p));
    RunAgainWith(full);
    CPedSquad& playerSquad = CPedSquad::squadTable[1];
    EXPECT_EQ(playerSquad.LeaderPed(), player);
    EXPECT_EQ(OrderedTask(player), nullptr) << "a player leader gets no follow-orders task";
    EXPECT_TRUE(playerSquad.HasFollower(followers[0])) << "a mission ped stays";
    EXPECT_FALSE(playerSquad.HasFollower(followers[1]));
    for (int32_t i = 2; i < 8; ++i)
        EXPECT_TRUE(playerSquad.HasFollower(followers[i])) << i;

    ScriptCode remove;
    remove.Label("s").Op(1586).Int(groups[0]).Op(1586).Int(groups[1]).Op(1586).Int(Stale(groups[2]));
    RunAgainWith(remove, true);
    EXPECT_EQ(CPedSquad::squadInUse[0], 0);
    EXPECT_EQ(CScriptEngine::HandleToIndex(groups[0], 8), -1);
    EXPECT_EQ(CPedSquad::squadInUse[1], 1);
    EXPECT_EQ(playerSquad.LeaderPed(), player);
    EXPECT_EQ(playerSquad.FollowerTotal(), 0) << "mission followers go too";
    EXPECT_EQ(CPedSquad::squadInUse[2], 1) << "a stale handle removes nothing";
    for (int32_t i : {0, 1})
        EXPECT_FALSE(Listed(groups[i], CMissionCleanupList::kSquad));
    EXPECT_TRUE(Listed(groups[2], CMissionCleanupList::kSquad));
}

// A script attractor records its sequence, place, directions and kinds; a stale sequence or a full table gives -1;
// removal frees the entry and stales the handle.
TEST_F(Sc15TableTest, AttractorsFromTheScript)
{
    ScriptCode code;
    code.Label("s").Op(1557).Global(kSc15Var2).Op(1558).Global(kSc15Var2);
    code.Op(1565).Float(3.0f).Float(4.0f).Float(5.0f).Float(0.0f).Float(90.0f).Global(kSc15Var2).Global(kSc15Var);
    TraceVar(code);
    code.Op(1565).Float(3.0f).Float(4.0f).Float(5.0f).Float(0.0f).Float(90.0f).Int(Stale(0x10020)).Global(kSc15Var);
    TraceVar(code);
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[1], -1);
    const int32_t handle = g_trace[0];
    const int32_t index = CScriptEngine::HandleToIndex(handle, 6);
    ASSERT_EQ(index, 0);
    EXPECT_TRUE(Listed(handle, CMissionCleanupList::kEffect2d));
    const CScriptEffectEntry& e = CScriptEffectTable::entries[0];
    EXPECT_EQ(e.inUse, 1);
    EXPECT_EQ(e.distanceLimit, -1.0f);
    EXPECT_EQ(e.taskListEntry, Global(kSc15Var2) & 0xFFFF);
    EXPECT_EQ(e.effect.type, 3);
    EXPECT_EQ(e.effect.data[testkit::kAttractorKindByte], 7);
    EXPECT_EQ(e.effect.position.x, 3.0f);
    EXPECT_EQ(e.effect.position.z, 5.0f);
    auto at = [&](int32_t offset) {
        float v;
        std::memcpy(&v, e.effect.data + offset - 16, 4);
        return v;
    };
    EXPECT_NEAR(at(16), 0.0f, 1e-6f);   // heading 0 faces +y
    EXPECT_NEAR(at(20), 1.0f, 1e-6f);
    EXPECT_NEAR(at(28), -1.0f, 1e-6f);   // heading 90 faces -x
    EXPECT_NEAR(at(32), 0.0f, 1e-6f);
    EXPECT_EQ(at(36), 0.0f);
    EXPECT_EQ(CScriptEffectTable::entries[1].inUse, 0) << "a stale sequence takes no entry";

    // A full table.
    for (int32_t i = 1; i < CScriptEffectTable::kCount; ++i)
        CScriptEffectTable::entries[i].inUse = 1;
    ScriptCode full;
    full.Label("s").Op(1565).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Int(Global(kSc15Var2));
    full.Global(kSc15Var);
    TraceVar(full);
    full.Op(1566).Int(handle).Op(1566).Int(handle);
    RunAgainWith(full, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    EXPECT_EQ(CScriptEffectTable::entries[0].inUse, 0);
    EXPECT_EQ(CScriptEngine::HandleToIndex(handle, 6), -1);
    EXPECT_FALSE(Listed(handle, CMissionCleanupList::kEffect2d));
}

// A ped made at a script attractor: placed there, owned by the mission, its default task by the operand, and an
// order to use the attractor that the status table follows under 1569.
TEST_F(Sc15TableTest, PedAtAnAttractor)
{
    struct Case {
        int32_t defaultTask;
        int32_t type;          // of the default task; 1503 keeps the hold-still every ped starts with
        int32_t roamKind;
    };
    const Case cases[] = {{1466, 203, -1}, {1503, 203, -1}, {1504, 912, 3}, {1502, 912, 0}, {77, 912, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultTask);
        CScriptTaskStatusTable::Init();
        ClearEffects();
        ScriptCode code;
        code.Label("s").Op(1557).Global(kSc15Var2).Op(1558).Global(kSc15Var2);
        code.Op(1565).Float(3.0f).Float(4.0f).Float(2.0f).Float(0.0f).Float(90.0f).Global(kSc15Var2);
        code.Global(kSc15Var2);
        code.Op(1569).Int(4).Int(kPedModel).Global(kSc15Var2).Int(c.defaultTask).Global(kSc15Var);
        code.Op(1582).Global(kSc15Var).Int(1569).Global(kSc15Var2);
        TraceVar(code, kSc15Var2);
        const int32_t before = CPedSpawner::scriptCount;
        Run(code, true);
        ExpectNoScriptError();
        CPedEntity* ped = CEntityPools::PedFromHandle(Global(kSc15Var));
        ASSERT_NE(ped, nullptr);
        made.push_back(ped);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
        EXPECT_EQ(CPedSpawner::scriptCount, before + 1);
        EXPECT_TRUE(Listed(Global(kSc15Var), CMissionCleanupList::kPed));
        EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
        EXPECT_NEAR(ped->GetPosition().x, 3.0f, 1e-4f);
        EXPECT_NEAR(ped->GetPosition().y, 4.0f, 1e-4f);
        EXPECT_NEAR(ped->heading, 3.14159265f / 2.0f, 1e-4f);   // faces the use direction
        const CTask* use = OrderedTask(ped);
        ASSERT_NE(use, nullptr);
        EXPECT_EQ(use->GetTypeId(), 233);
        const CTask* standing = ped->mind->taskManager.GetPrimary(4);
        ASSERT_NE(standing, nullptr);
        EXPECT_EQ(standing->GetTypeId(), c.type);
        if (c.roamKind >= 0) {
            EXPECT_EQ(static_cast<const CTaskComplexRoam*>(standing)->GetVariantKind(), c.roamKind);
        }
    }

    ScriptCode stale;
    stale.Label("s").Op(1569).Int(4).Int(kPedModel).Int(Stale(0x10000)).Int(1503).Global(kSc15Var);
    const int32_t before = CPedSpawner::scriptCount;
    Run(stale, true);
    EXPECT_EQ(Global(kSc15Var), -1);
    EXPECT_EQ(CPedSpawner::scriptCount, before);
}

// Decision files 0-5 load into the script range with a kind-7 handle (cleanup type 9 in a mission), a missing file
// as an empty table; other numbers write -1; a ped takes a loaded table, -1, and ignores a stale handle.
TEST_F(Sc15TableTest, DecisionTables)
{
    const std::string text = testkit::DecisionFileText({});
    for (const char* name : {"m_empty.ped", "MISSION.grp"})
        folders.WriteData(std::string("data/decision/allowed/") + name, text);
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    for (int32_t i = 15; i < CDecisionTableStore::kSlotCount; ++i)
        store.ReleaseSlot(i);

    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s");
    for (int32_t file : {0, 5, 6, -1, 1}) {
        code.Op(1546).Int(file).Global(kSc15Var);
        TraceVar(code);
    }
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 5u);
    // File 1 is missing: its slot still takes the (empty) table.
    for (int32_t i : {0, 1, 4}) {
        const int32_t slot = CScriptEngine::HandleToIndex(g_trace[i], 7);
        EXPECT_GE(slot, 15) << i;
        EXPECT_TRUE(Listed(g_trace[i], CMissionCleanupList::kDecisionTable));
    }
    EXPECT_EQ(g_trace[2], -1);
    EXPECT_EQ(g_trace[3], -1);
    const int32_t table = g_trace[1];

    ScriptCode use;
    use.Label("s").Op(1547).Int(Handle(ped)).Int(table);
    TraceVar(use);
    RunAgainWith(use);
    EXPECT_EQ(ped->mind->decisionTable, CScriptEngine::HandleToIndex(table, 7));
    ScriptCode stale;
    stale.Label("s").Op(1547).Int(Handle(ped)).Int(Stale(table));
    RunAgainWith(stale);
    EXPECT_EQ(ped->mind->decisionTable, CScriptEngine::HandleToIndex(table, 7));
    ScriptCode none;
    none.Label("s").Op(1547).Int(Handle(ped)).Int(-1);
    RunAgainWith(none);
    EXPECT_EQ(ped->mind->decisionTable, -1);
    for (int32_t i = 15; i < CDecisionTableStore::kSlotCount; ++i)
        store.ReleaseSlot(i);
}

// Statistics change by command (never below 0), the text shadow of the next text line, the perception ranges of a
// ped or of every mission ped, the road load box, and the operand-only commands stay in step with the code.
TEST_F(Sc15TableTest, StatisticsTextRangesAndOperands)
{
    constexpr int32_t kIntStat = 130, kFloatStat = 3;
    const float savedInt = CStatTracker::ReadValue(kIntStat), savedFloat = CStatTracker::ReadValue(kFloatStat);
    struct Case {
        int32_t op;
        int32_t stat;
        float start, value, expected;
    };
    const Case cases[] = {
        {1571, kIntStat, 5.0f, 4.0f, 9.0f},        {1572, kFloatStat, 1.5f, 0.25f, 1.75f},
        {1573, kIntStat, 5.0f, 9.0f, 0.0f},        {1574, kFloatStat, 1.0f, 2.5f, 0.0f},
        {1575, kIntStat, 5.0f, 3.0f, 5.0f},        {1575, kIntStat, 5.0f, 8.0f, 8.0f},
        {1576, kFloatStat, 1.0f, 2.5f, 2.5f},      {1577, kIntStat, 5.0f, 2.0f, 2.0f},
        {1578, kFloatStat, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        CStatTracker::WriteValue(c.stat, c.start);
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(c.stat);
        if (c.op % 2 == 0)
            code.Float(c.value);
        else
            code.Int(static_cast<int32_t>(c.value));
        Run(code);
        ExpectNoScriptError();
        EXPECT_EQ(CStatTracker::ReadValue(c.stat), c.expected) << c.op;
    }
    CStatTracker::WriteValue(kIntStat, savedInt);
    CStatTracker::WriteValue(kFloatStat, savedFloat);

    CPedEntity* own = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* mission1 = Ped(4, CVec3(1.0f, 0.0f, 3.0f));
    CPedEntity* mission2 = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CPedEntity* random = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
    mission1->SetCreatorKind(PED_CREATOR_MISSION);
    mission2->SetCreatorKind(PED_CREATOR_MISSION);
    const bool savedBoxOn = CRoadNetwork::ms_loadBoxOn;
    ScriptCode code;
    code.Label("s").Op(1549).Int(0x1203).Int(10).Int(20).Int(30).Int(40);
    code.Op(1551).Int(-1).Float(25.0f).Op(1551).Int(Handle(own)).Float(7.0f);
    code.Op(1513).Int(1).Int(2).Op(1590);
    for (int32_t i = 0; i < 9; ++i)
        code.Int(i);
    code.Op(1503).Op(1581);
    code.Op(1542).Float(10.0f).Float(-5.0f).Float(-20.0f).Float(30.0f);
    scripttest::Trace(code, 99);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{99}));
    const CScriptTextLine& line = CScriptEngine::textLines[CScriptEngine::textLineCount];
    EXPECT_EQ(line.shadowOffset, 3);
    EXPECT_EQ(line.shadowColour.r, 10);
    EXPECT_EQ(line.shadowColour.a, 40);
    EXPECT_EQ(own->mind->perceptionRange, 7.0f);
    EXPECT_EQ(own->mind->sightRange, 7.0f);
    for (const CPedEntity* p : {mission1, mission2}) {
        EXPECT_EQ(p->mind->perceptionRange, 25.0f);
        EXPECT_EQ(p->mind->sightRange, 25.0f);
    }
    EXPECT_EQ(random->mind->perceptionRange, CPedMind::kRange);
    EXPECT_TRUE(CRoadNetwork::ms_loadBoxOn);
    EXPECT_EQ(CRoadNetwork::ms_loadBox[0], -20.0f);
    EXPECT_EQ(CRoadNetwork::ms_loadBox[1], 10.0f);
    EXPECT_EQ(CRoadNetwork::ms_loadBox[2], -5.0f);
    EXPECT_EQ(CRoadNetwork::ms_loadBox[3], 30.0f);
    ScriptCode clear;
    clear.Label("s").Op(1543);
    Run(clear);
    EXPECT_FALSE(CRoadNetwork::ms_loadBoxOn);
    CRoadNetwork::ms_loadBoxOn = savedBoxOn;
    CScriptEngine::InitTextLinesAndDrawItems();
}

// The formation missions take the target vehicle unless the vehicle is in a falling spin; playback control of a
// vehicle without playback does nothing, and a stale vehicle is ignored.
TEST_F(Sc15TableTest, VehicleTargetsAndPlayback)
{
    const int32_t model = BoxModel(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 1.0f));
    CVehicleEntity* car = Vehicle(model, CVec3(0.0f, 0.0f, 3.0f));
    CVehicleEntity* target = Vehicle(model, CVec3(10.0f, 0.0f, 3.0f));
    for (int32_t op : {1521, 1522, 1523, 1524}) {
        car->driveState.driveMission = 1;
        car->driveState.SetTargetEntity(nullptr);
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(op)).Int(Handle(car)).Int(Handle(target));
        Run(code);
        ExpectNoScriptError();
        EXPECT_EQ(car->driveState.driveMission, 29 + (op - 1521)) << op;
        EXPECT_EQ(car->driveState.targetEntity, target) << op;
    }
    car->driveState.driveMission = DriveMission::FallingSpinA;
    ScriptCode spin;
    spin.Label("s").Op(1522).Int(Handle(car)).Int(Handle(target));
    spin.Op(1550).Int(Handle(car)).Op(2504);
    spin.Op(1516).Int(Handle(car)).Op(1517).Int(Handle(car)).Op(1518).Int(Handle(car)).Op(1516).Int(-1);
    spin.Op(1550).Int(-1).Op(2504);
    Run(spin);
    ExpectNoScriptError();
    EXPECT_EQ(car->driveState.driveMission, DriveMission::FallingSpinA);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 0}));
    car->driveState.SetTargetEntity(nullptr);
}

// A member joining a squad whose leader sits in a vehicle with room: the squad's table answers 1512 with boarding as
// a passenger and the ride to the leader's task (once), 1513 with a squad event about the vehicle.
TEST_F(Sc15TableTest, MemberJoinsALeaderInAVehicle)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    const int32_t model = BoxModel(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 1.0f));
    CVehicleEntity* car = Vehicle(model, CVec3(0.0f, 0.0f, 3.0f));
    for (int32_t response : {1512, 1513}) {
        SCOPED_TRACE(response);
        const int32_t slot = store.CopyIntoFreeSlot(-1, 1, 1);
        ASSERT_GE(slot, 0);
        store.ClearRow(slot, 54);
        store.AddResponse(slot, 54, response, 100.0f, 100.0f, 100.0f, 100.0f, 1, 1);
        CPedEntity* leader = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        leader->SetVehicle(car);
        leader->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        car->SetDriver(leader);
        CPedEntity* member = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
        ScriptCode code;
        code.Label("s").Op(1583).Int(0).Global(kSc15Var).Op(1584).Global(kSc15Var).Int(Handle(leader));
        Run(code);
        const int32_t group = CScriptEngine::HandleToIndex(Global(kSc15Var), 8);
        ASSERT_GE(group, 0);
        CPedSquad& squad = CPedSquad::squadTable[group];
        squad.SetDecisionTable(slot);
        ScriptCode join;
        join.Label("s").Op(1585).Int(Global(kSc15Var)).Int(Handle(member));
        RunAgainWith(join);
        ExpectNoScriptError();
        ASSERT_TRUE(squad.HasFollower(member));
        if (response == 1512) {
            const CTask* board = squad.orders.TaskInTable(member, squad.orders.responseTasks);
            ASSERT_NE(board, nullptr);
            EXPECT_EQ(board->GetTypeId(), 700);
            const CTask* ride = squad.orders.DefaultTaskFor(member);
            ASSERT_NE(ride, nullptr);
            ASSERT_EQ(ride->GetTypeId(), 244);
            ASSERT_NE(static_cast<const CTaskComplexTaskList*>(ride)->steps[0], nullptr);
            EXPECT_EQ(static_cast<const CTaskComplexTaskList*>(ride)->steps[0]->GetTypeId(), 709);
            EXPECT_TRUE(member->HasPedFlag(64 + 25));
        } else {
            EXPECT_NE(squad.orders.pendingEvent, nullptr);
            EXPECT_EQ(squad.orders.TaskInTable(member, squad.orders.responseTasks), nullptr);
        }
        car->SetDriver(nullptr);
        CPedSquad::ClearAll();
        store.ReleaseSlot(slot);
    }
}

// The mission's end frees the attractors, sequences and groups its thread made.
TEST_F(Sc15TableTest, MissionEndFreesWhatTheThreadMade)
{
    ScriptCode code;
    code.Label("s").Op(1557).Global(kSc15Var2).Op(1558).Global(kSc15Var2);
    code.Op(1565).Float(1.0f).Float(2.0f).Float(3.0f).Float(0.0f).Float(0.0f).Global(kSc15Var2).Global(kSc15Var);
    code.Op(1583).Int(0).Global(kSc15Var2 + 4);
    Run(code, true);
    ExpectNoScriptError();
    const int32_t attractor = CScriptEngine::HandleToIndex(Global(kSc15Var), 6);
    ASSERT_GE(attractor, 0);
    ASSERT_GE(CScriptEngine::HandleToIndex(Global(kSc15Var2), 4), 0);
    const int32_t group = CScriptEngine::HandleToIndex(Global(kSc15Var2 + 4), 8);
    ASSERT_GE(group, 0);
    CMissionCleanupList::Process();
    EXPECT_EQ(CScriptEffectTable::entries[attractor].inUse, 0);
    EXPECT_EQ(CScriptEngine::HandleToIndex(Global(kSc15Var), 6), -1);
    EXPECT_EQ(CScriptEngine::HandleToIndex(Global(kSc15Var2), 4), -1);
    EXPECT_EQ(CPedSquad::squadInUse[group], 0);
}
