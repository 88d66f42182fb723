#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/ai/DecisionTableStore.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc24Var = 16;       // a result global
constexpr uint16_t kSc24TextA = 32;     // 16-byte text globals
constexpr uint16_t kSc24TextB = 48;
constexpr uint16_t kSc24TextResult = 64;
constexpr uint16_t kSc24TextAfter = 80; // the global after the result text

// The commands of opcodes 2400 to 2499 over flat ground.
class Sc24CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(0.0f);
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        CDecisionTableStore::Instance().Init();
        CScriptEngine::helpReserved = 0;
        CScriptEngine::helpOverride = 0;
        CScriptEngine::printHistory = 1;
    }
    void TearDown() override
    {
        CDecisionTableStore::Instance().Init();
        CScriptEngine::helpReserved = 0;
        CScriptEngine::helpOverride = 0;
        CScriptEngine::printHistory = 1;
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Loads `code` (labelled "s", ended by a long wait) and starts a thread there; the first frame is not run.
    CScriptThread* Start(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        file.globalBytes = 128;
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        return t;
    }
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        CScriptThread* t = Start(code, mission);
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        return t;
    }
    bool Test(ScriptCode& code)
    {
        code.Op(2504);
        Run(code);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static char* Global(uint16_t offset) { return reinterpret_cast<char*>(ScriptSpace + offset); }

    ScriptFile file;
    ScriptFileLayout layout;
    int32_t carModel = 0;
};

// 2441 ends the turn without reading operands; an opcode of the block without a case reads none and goes on.
TEST_F(Sc24CommandsTest, EndOfTurnAndCommandsWithoutEffect)
{
    ScriptCode code;
    code.Label("s").Op(2441);
    scripttest::Trace(code, 5);
    code.Op(2402).Op(2425).Op(2481);
    scripttest::Trace(code, 6);
    Start(code);
    Frame();
    EXPECT_TRUE(g_trace.empty()) << "the commands after 2441 ran in the same turn";
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// 2413: slot 11, slots outside the table and a stale vehicle give -1; an empty slot gives -1 too.
TEST_F(Sc24CommandsTest, UpgradeBySlotWithoutUpgrade)
{
    CVehicleEntity* car = Vehicle(carModel, CVec3(5.0f, 0.0f, 1.0f));
    const int32_t h = Handle(car);
    ScriptCode code;
    code.Label("s");
    for (const auto& [handle, slot] : std::vector<std::pair<int32_t, int32_t>>{
             {h, 11}, {h, 17}, {h, -1}, {h, 0}, {h, 3}, {h, 14}, {h + 1, 0}}) {
        code.Op(2413).Int(handle).Int(slot).Global(kSc24Var);
        code.Op(2503).Global(kSc24Var);
    }
    Run(code);
    EXPECT_EQ(g_trace, std::vector<int32_t>(7, -1));
}

// 2424 copies a decision table once: a result variable that already holds a live handle keeps it, and a mission
// thread's copy lands in the mission slots, on the cleanup list and in the resource list.
TEST_F(Sc24CommandsTest, DecisionTableHandleIsKept)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    // The built-in tables sit in the first slots with generation 0; a zeroed variable is no handle of theirs.
    store.slotInUse[0] = 1;
    ScriptCode code;
    code.Label("s")
        .Op(2424).Int(-1).Global(kSc24Var).Op(2503).Global(kSc24Var)
        .Op(2424).Int(-1).Global(kSc24Var).Op(2503).Global(kSc24Var);
    CScriptThread* t = Run(code, true);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_NE(g_trace[0], 0);
    EXPECT_EQ(g_trace[1], g_trace[0]);
    const int32_t slot = CScriptEngine::HandleToIndex(g_trace[0], 7);
    EXPECT_GE(slot, CDecisionTableStore::kMissionRangeStart);
    int32_t copies = 0;
    for (int32_t i = 1; i < CDecisionTableStore::kSlotCount; ++i)
        copies += store.slotInUse[i];
    EXPECT_EQ(copies, 1);
    int32_t listed = 0;
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
        listed += e.type == CMissionCleanupList::kDecisionTable && e.handle == g_trace[0];
    EXPECT_EQ(listed, 1);
    bool held = false;
    for (const CScriptResourceEntry& e : CScriptResourceList::entries)
        held = held || (e.id == g_trace[0] && e.kind == 3 && e.owner == t);
    EXPECT_TRUE(held);
}

// 2424 from a stale source handle leaves the result alone; from a live one an ordinary thread copies into 0-14.
TEST_F(Sc24CommandsTest, DecisionTableFromSourceHandle)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    store.slotInUse[3] = 1;
    const int32_t source = CScriptEngine::MakeHandle(3, 7);
    ScriptCode code;
    code.Label("s")
        .Op(4).Global(kSc24Var).Int(-7)
        .Op(2424).Int(source + (1 << 16)).Global(kSc24Var).Op(2503).Global(kSc24Var)
        .Op(2424).Int(source).Global(kSc24Var).Op(2503).Global(kSc24Var);
    Run(code);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[0], -7);
    const int32_t slot = CScriptEngine::HandleToIndex(g_trace[1], 7);
    EXPECT_GE(slot, 0);
    EXPECT_LT(slot, CDecisionTableStore::kMissionRangeStart);
    EXPECT_NE(slot, 3);
}

// 2443 and 2444 join two texts when they fit with a terminator in 16 or 8 characters; otherwise the result stays as
// it was and the next command still runs. Full texts have no terminator and are measured within their variables.
TEST_F(Sc24CommandsTest, TextJoins)
{
    struct Case {
        const char* what;
        int32_t op;
        std::string a, b;
        std::string expected;   // "" when the result must stay
    };
    const Case cases[] = {
        {"15 characters", 2443, "ABCDEFGH", "IJKLMNO", "ABCDEFGHIJKLMNO"},
        {"16 characters", 2443, "ABCDEFGH", "IJKLMNOP", ""},
        {"a full text and nothing", 2443, "ABCDEFGHIJKLMNOP", "", ""},
        {"7 short characters", 2444, "ABCD", "EFG", "ABCDEFG"},
        {"8 short characters", 2444, "ABCD", "EFGH", ""},
        {"a full short text and nothing", 2444, "ABCDEFGH", "", ""},
    };
    for (const Case& c : cases) {
        const bool longTexts = c.op == 2443;
        const size_t size = longTexts ? 16 : 8;
        ScriptCode code;
        code.Label("s").Op(c.op);
        for (uint16_t var : {kSc24TextA, kSc24TextB, kSc24TextResult})
            if (longTexts)
                code.GlobalLongText(var);
            else
                code.GlobalShortText(var);
        scripttest::Trace(code, 1);
        Start(code);
        char* a = Global(kSc24TextA);
        char* b = Global(kSc24TextB);
        char* result = Global(kSc24TextResult);
        // Every text is followed by letters, so a text without a terminator runs on.
        std::memset(a, 'x', kSc24TextAfter + 16 - kSc24TextA);
        std::memset(a, 0, size);
        std::memset(b, 0, size);
        std::memcpy(a, c.a.data(), c.a.size());
        std::memcpy(b, c.b.data(), c.b.size());
        std::memcpy(result, "prev", 5);
        Frame();
        EXPECT_EQ(g_trace, std::vector<int32_t>{1}) << c.what;
        if (c.expected.empty())
            EXPECT_STREQ(result, "prev") << c.what;
        else
            EXPECT_EQ(std::string(result, strnlen(result, size)), c.expected) << c.what;
        EXPECT_EQ(result[size], 'x') << c.what << ": the join wrote past the result";
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << c.what << ": " << CScriptEngine::lastScriptError;
    }
}

// 2493 reserves help texts for the thread (and frees them), 2494 reports it; 2497 keeps the next help's history
// flag as its low byte.
TEST_F(Sc24CommandsTest, HelpReservationAndHistoryFlag)
{
    ScriptCode reserve;
    reserve.Label("s").Op(2493).Int(1).Op(2494).Op(2504).Op(2497).Int(0x100);
    CScriptThread* t = Run(reserve);
    EXPECT_EQ(g_trace, std::vector<int32_t>{1});
    EXPECT_EQ(t->commandFlag, 1);
    EXPECT_EQ(CScriptEngine::helpReserved, 1);
    EXPECT_EQ(CScriptEngine::helpOverride, 0);
    EXPECT_EQ(CScriptEngine::printHistory, 0);

    ScriptCode release;
    release.Label("s").Op(2493).Int(0).Op(2494).Op(2504).Op(2497).Int(1);
    t = Run(release);
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
    EXPECT_EQ(t->commandFlag, 0);
    EXPECT_EQ(CScriptEngine::helpOverride, 1);
    EXPECT_EQ(CScriptEngine::printHistory, 1);
}

// 2455 writes and 2456 adds to their statistics from float operands.
TEST_F(Sc24CommandsTest, StatisticsTakeFloats)
{
    CStatTracker::Init();
    ScriptCode code;
    code.Label("s").Op(2455).Float(2.0f).Op(2456).Float(1.0f).Op(2456).Float(2.0f);
    Run(code);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(228), 2.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(224), 3.0f);
    CStatTracker::Init();
}

// 2496 finds a car of handling category 1 or 2 in the rectangle of one side and a width (either side of it by the
// width's sign); -1 when none is in it.
TEST_F(Sc24CommandsTest, VehicleInAngledArea)
{
    CCarHandling handling{};
    CVehicleEntity* car = Vehicle(carModel, CVec3(5.0f, 2.0f, 1.0f));
    car->handling = &handling;
    struct Case {
        const char* what;
        float x1, y1, x2, y2, width;
        int32_t model;
        bool found;
    };
    const Case cases[] = {
        {"along x, width to the left", 0.0f, 0.0f, 10.0f, 0.0f, 4.0f, -1, true},
        {"along x, on the other side", 0.0f, 0.0f, 10.0f, 0.0f, -4.0f, -1, false},
        {"along -x, width to the left", 10.0f, 0.0f, 0.0f, 0.0f, -4.0f, -1, true},
        {"too short", 0.0f, 0.0f, 4.0f, 0.0f, 4.0f, -1, false},
        {"too narrow", 0.0f, 0.0f, 10.0f, 0.0f, 1.0f, -1, false},
        {"diagonal", 0.0f, -5.0f, 10.0f, 5.0f, 4.0f, -1, true},
        {"its model", 0.0f, 0.0f, 10.0f, 0.0f, 4.0f, carModel, true},
        {"another model", 0.0f, 0.0f, 10.0f, 0.0f, 4.0f, carModel + 1, false},
    };
    for (const Case& c : cases) {
        ScriptCode code;
        code.Label("s")
            .Op(2496).Float(c.x1).Float(c.y1).Float(c.x2).Float(c.y2).Float(c.width).Int(c.model).Global(kSc24Var)
            .Op(2503).Global(kSc24Var);
        Run(code);
        EXPECT_EQ(g_trace, std::vector<int32_t>{c.found ? Handle(car) : -1}) << c.what;
    }
    // A category the search does not take.
    handling.modelFlags = 2u << 16;
    ScriptCode code;
    code.Label("s")
        .Op(2496).Float(0.0f).Float(0.0f).Float(10.0f).Float(0.0f).Float(4.0f).Int(-1).Global(kSc24Var)
        .Op(2503).Global(kSc24Var);
    Run(code);
    EXPECT_EQ(g_trace, std::vector<int32_t>{-1});
    car->handling = nullptr;
}

// The population switches are stored inverted: 0 turns gangs everywhere on and random police off.
TEST_F(Sc24CommandsTest, PopulationSwitches)
{
    ScriptCode off;
    off.Label("s").Op(2435).Int(0).Op(2462).Int(0);
    Run(off);
    EXPECT_EQ(CPedSpawner::gangsEverywhere, 1);
    EXPECT_EQ(CPedSpawner::noPolice, 1);
    EXPECT_EQ(CPedSpawner::noPoliceCars, 1);
    ScriptCode on;
    on.Label("s").Op(2435).Int(1).Op(2462).Int(3);
    Run(on);
    EXPECT_EQ(CPedSpawner::gangsEverywhere, 0);
    EXPECT_EQ(CPedSpawner::noPolice, 0);
    EXPECT_EQ(CPedSpawner::noPoliceCars, 0);
}

// 2404 makes a colour grid in the first free of the two menu slots, -1 with both in use.
TEST_F(Sc24CommandsTest, ColourGridMenus)
{
    CMenuBoxes::RemoveAll();
    ScriptCode code;
    code.Label("s");
    for (int32_t i = 0; i < 3; ++i) {
        code.Op(2404).ShortText(i == 0 ? "dummy" : "TITLE").Float(20.0f).Float(30.0f).Float(10.0f).Int(12).Int(1)
            .Int(0).Int(0).Global(kSc24Var);
        code.Op(2503).Global(kSc24Var);
    }
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 1, -1}));
    ASSERT_TRUE(CMenuBoxes::exists[0]);
    EXPECT_EQ(CMenuBoxes::menus[0]->kind, 1);
    EXPECT_EQ(CMenuBoxes::menus[0]->columnCount, CMenuBoxes::kGridSide) << "a grid is at most 8 cells wide";
    CMenuBoxes::RemoveAll();
}

// 2405 and 2406 on a ped that does not swim: false, and the state variable keeps its value.
TEST_F(Sc24CommandsTest, SwimQueriesWithoutSwimming)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 1.0f));
    const int32_t h = CEntityPools::PedHandle(ped);
    ScriptCode code;
    code.Label("s")
        .Op(4).Global(kSc24Var).Int(-7)
        .Op(2405).Int(h).Op(2504)
        .Op(2406).Int(h).Global(kSc24Var).Op(2503).Global(kSc24Var)
        .Op(2406).Int(h + 1).Global(kSc24Var).Op(2503).Global(kSc24Var);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, -7, -7}));
}

// 2463 sets the ped's flag from bit 0 of the value, or for -1 adds the flag step to the sequence being built.
TEST_F(Sc24CommandsTest, FireBeyondRangeFlagAndStep)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 1.0f));
    const int32_t h = CEntityPools::PedHandle(ped);
    ScriptCode on;
    on.Label("s").Op(2463).Int(h).Int(3);
    Run(on);
    EXPECT_TRUE(ped->HasPedFlag(64 + 41));
    ScriptCode off;
    off.Label("s").Op(2463).Int(h).Int(2);
    Run(off);
    EXPECT_FALSE(ped->HasPedFlag(64 + 41));

    CScriptTaskListTable::Init();
    ScriptCode step;
    step.Label("s").Op(2463).Int(-1).Int(1);
    Start(step);
    const int32_t sequence = CScriptTaskListTable::Open(false);
    Frame();
    const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequence);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->steps[0], nullptr);
    EXPECT_EQ(list->steps[0]->GetTypeId(), 1033);
    CScriptTaskListTable::Init();
}

} // namespace
