#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/TaskLists.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Markers.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc22Var = 16;   // an integer global
constexpr uint16_t kSc22Var2 = 20;
constexpr uint16_t kSc22Text = 32;  // a 16-character text global (32..47)

// The commands of opcodes 2200 to 2299 over flat ground at height 0.
class Sc22CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(0.0f);
        pedModel.firstMask = 1;
        CMenuBoxes::RemoveAll();
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 1280;
        renderHeight = 896;
        CPedSpawner::scriptCount = 0;
        for (CScriptAnimOverride& o : CScriptEngine::animOverrides)
            o = CScriptAnimOverride{};
    }
    void TearDown() override
    {
        CMenuBoxes::RemoveAll();
        renderWidth = savedWidth;
        renderHeight = savedHeight;
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        for (CScriptAnimOverride& o : CScriptEngine::animOverrides)
            o = CScriptAnimOverride{};
        if (attractorModel) {
            attractorModel->firstEffect = -1;
            attractorModel->effectCount = 0;
        }
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` (labelled "s") for one frame in a thread of its own; `prepare` runs on the thread first.
    CScriptThread* Run(ScriptCode& code, bool mission = false,
                       const std::function<void(CScriptThread*)>& prepare = nullptr)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptTaskStatusTable::Init();
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        if (prepare)
            prepare(t);
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        return t;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code, const std::function<void(CScriptThread*)>& prepare = nullptr)
    {
        code.Op(2504);
        Run(code, false, prepare);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // The integer the code leaves in a global, traced.
    static ScriptCode& TraceGlobal(ScriptCode& code, uint16_t var) { return code.Op(2503).Global(var); }

    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    static const CTask* OrderedTask(CPedEntity* ped)
    {
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    // A building carrying one brain attractor (kind 5) of the name, 1 unit above its origin.
    CBuildingEntity* AttractorBuilding(const CVec3& at, const char* name)
    {
        static C2dEffect* effect = CModelDefStore::NewEffect();
        const int32_t model = BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 2.0f));
        attractorModel = CModelDefStore::Get(model);
        std::memset(effect, 0, sizeof *effect);
        effect->type = 3;
        effect->position = CVec3(0.0f, 0.0f, 1.0f);
        effect->SetByte(52, 5);
        std::strncpy(reinterpret_cast<char*>(effect->data + (56 - 16)), name, 8);
        attractorModel->firstEffect = -1;
        attractorModel->effectCount = 0;
        attractorModel->AddEffect(effect);
        return Building(model, at);
    }

    ScriptFile file;
    ScriptFileLayout layout;
    int32_t savedWidth = 0, savedHeight = 0;
    CModelDef* attractorModel = nullptr;
};

// The bit tests take the bit number & 31; the set and clear forms change only that bit of the variable.
TEST_F(Sc22CommandsTest, BitOperationsTakeTheBitNumberModulo32)
{
    struct Case {
        uint16_t op;
        int32_t value, bit;
        bool expected;
    };
    const Case cases[] = {
        {2228, 5, 34, true},            // bit 2
        {2233, 5, 33, false},           // bit 1
        {2230, INT32_MIN, -1, true},    // bit 31
        {2231, 1, 32, true},            // bit 0
    };
    for (const Case& c : cases) {
        ScriptCode code;
        code.Label("s").Op(c.op).Int(c.value).Int(c.bit);
        EXPECT_EQ(Test(code), c.expected) << c.op << " " << c.value << " bit " << c.bit;
    }

    ScriptCode change;
    change.Label("s").Op(4).Global(kSc22Var).Int(0x10)
        .Op(2234).Global(kSc22Var).Int(33)    // sets bit 1
        .Op(2239).Global(kSc22Var).Int(63);   // sets bit 31
    TraceGlobal(change, kSc22Var)
        .Op(2240).Global(kSc22Var).Int(36)    // clears bit 4
        .Op(2245).Global(kSc22Var).Int(1);    // clears bit 1
    TraceGlobal(change, kSc22Var);
    Run(change);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{static_cast<int32_t>(0x80000012u), INT32_MIN}));
}

// The text compares look at 16 characters of the variable, which need not end in a zero.
TEST_F(Sc22CommandsTest, TextVariableComparesSixteenCharacters)
{
    struct Case {
        const char* variable;   // 16 bytes are stored
        const char* string;
        bool expected;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOQ", false},
        {"SHORT", "SHORT", true},
        {"SHORT", "SHORTER", false},
        {"short", "SHORT", false},
    };
    for (const Case& c : cases) {
        for (uint16_t op : {2297, 2298}) {
            ScriptCode code;
            code.Label("s").Op(op).GlobalLongText(kSc22Text).LongText(c.string);
            const bool result = Test(code, [&](CScriptThread*) {
                std::memset(ScriptSpace + kSc22Text, 0, 16);
                std::memcpy(ScriptSpace + kSc22Text, c.variable,
                            std::min<size_t>(16, std::strlen(c.variable)));
                // The byte after the variable is not part of it.
                ScriptSpace[kSc22Text + 16] = 'Z';
            });
            EXPECT_EQ(result, c.expected) << op << " " << c.variable << " / " << c.string;
        }
    }
}

// The two menu boxes: the first free slot, -1 with both in use; "DUMMY" in any case is no text; queries on an
// absent box give -99; operands outside the tables change nothing.
TEST_F(Sc22CommandsTest, MenuBoxesInTwoSlots)
{
    ScriptCode create;
    create.Label("s");
    for (int32_t i = 0; i < 3; ++i) {
        create.Op(2260).ShortText(i == 0 ? "dummy" : "MTITLE").Float(64.0f).Float(44.8f).Float(100.0f).Int(6)
            .Int(256 + 1).Int(0).Int(2).Global(kSc22Var);
        TraceGlobal(create, kSc22Var);
    }
    Run(create);
    ASSERT_EQ(g_trace, (std::vector<int32_t>{0, 1, -1}));
    const CMenuBox& first = *CMenuBoxes::menus[0];
    EXPECT_EQ(first.titleKey[0], 0) << "DUMMY in lower case is no title";
    EXPECT_STREQ(CMenuBoxes::menus[1]->titleKey, "MTITLE");
    EXPECT_EQ(first.columnCount, 4);
    EXPECT_FLOAT_EQ(first.x, 128.0f);
    EXPECT_FLOAT_EQ(first.y, 89.6f);
    EXPECT_FLOAT_EQ(first.columnWidths[0], 200.0f);
    EXPECT_EQ(first.interactive, 1) << "the option is passed as a byte";
    EXPECT_EQ(first.background, 0);
    EXPECT_EQ(first.columnAlign[0], 2);

    // Menu 0 goes; the next menu takes its slot while menu 1 lives.
    ScriptCode again;
    again.Label("s").Op(2266).Int(0)
        .Op(2263).Int(0).Global(kSc22Var);
    TraceGlobal(again, kSc22Var).Op(2264).Int(0).Global(kSc22Var);
    TraceGlobal(again, kSc22Var).Op(2264).Int(2).Global(kSc22Var);
    TraceGlobal(again, kSc22Var).Op(2263).Int(-1).Global(kSc22Var);
    TraceGlobal(again, kSc22Var)
        .Op(2260).ShortText("MTITLE").Float(0.0f).Float(0.0f).Float(50.0f).Int(2).Int(1).Int(1).Int(0)
        .Global(kSc22Var);
    TraceGlobal(again, kSc22Var);
    Run(again);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-99, -99, -99, -99, 0}));
    EXPECT_EQ(CMenuBoxes::count, 2);
}

// A column's keys (DUMMY rows left empty), cells with one and two numbers, row activity and the highlight, and
// operands outside the tables ignored.
TEST_F(Sc22CommandsTest, MenuColumnsCellsAndRows)
{
    ScriptCode code;
    code.Label("s").Op(2260).ShortText("DUMMY").Float(0.0f).Float(0.0f).Float(50.0f).Int(2).Int(1).Int(1).Int(0)
        .Global(kSc22Var)
        .Op(2267).Int(0).Int(0).ShortText("HEAD");
    for (int32_t row = 0; row < 12; ++row)
        code.ShortText(row == 1 ? "Dummy" : row < 4 ? "ROWKEY" : "DUMMY");
    code.Op(2286).Int(0).Int(1).Int(2).ShortText("CELL").Int(7)
        .Op(2287).Int(0).Int(1).Int(3).ShortText("CELL2").Int(8).Int(9)
        .Op(2286).Int(0).Int(4).Int(0).ShortText("BAD").Int(1)
        .Op(2286).Int(0).Int(0).Int(12).ShortText("BAD").Int(1)
        .Op(2287).Int(5).Int(0).Int(0).ShortText("BAD").Int(1).Int(1)
        .Op(2262).Int(0).Int(1).Int(1)
        .Op(2262).Int(0).Int(4).Int(1)
        .Op(2265).Int(0).Int(0).Int(0)
        .Op(2263).Int(0).Global(kSc22Var2);
    TraceGlobal(code, kSc22Var2);
    Run(code);
    const CMenuBox& box = *CMenuBoxes::menus[0];
    EXPECT_STREQ(box.headerKeys[0], "HEAD");
    EXPECT_STREQ(box.cellKeys[0][0], "ROWKEY");
    EXPECT_EQ(box.cellKeys[0][1][0], 0) << "a DUMMY row key leaves the row empty";
    EXPECT_STREQ(box.cellKeys[0][3], "ROWKEY");
    EXPECT_EQ(box.rowCount, 4);
    EXPECT_STREQ(box.cellKeys[1][2], "CELL");
    EXPECT_EQ(box.cellNumber1[1][2], 7);
    EXPECT_EQ(box.cellNumber2[1][2], -1);
    EXPECT_EQ(box.cellNumber1[1][3], 8);
    EXPECT_EQ(box.cellNumber2[1][3], 9);
    EXPECT_EQ(box.columnAlign[1], 1);
    // Row 0 switched off: the highlight skips the empty row 1 to row 2.
    EXPECT_EQ(g_trace, (std::vector<int32_t>{2}));
    for (int32_t column = 0; column < CMenuBoxes::kColumns; ++column)
        for (int32_t row = 0; row < CMenuBoxes::kRows; ++row)
            EXPECT_STRNE(box.cellKeys[column][row], "BAD") << column << "," << row;
}

// 2206 and 2277 take the nearest population ped within the radius, as a mission ped; the best distance is kept as a
// whole number. Peds in squads, dying, flagged or (for 2277) marked not to be taken are passed over.
TEST_F(Sc22CommandsTest, RandomPedsForTheMission)
{
    CPedEntity* inSquad = nullptr;
    // The engine's start empties the squads, so the squad is made after it.
    auto take = [&](uint16_t op, float radius, bool mission = false) {
        ScriptCode code;
        code.Label("s").Op(op).Float(0.0f).Float(0.0f).Float(1.0f).Float(radius).Global(kSc22Var);
        TraceGlobal(code, kSc22Var);
        Run(code, mission, [&](CScriptThread*) {
            if (inSquad)
                CPedSquad::squadTable[CPedSquad::Allocate()].Enlist(inSquad);
        });
        return g_trace.empty() ? -2 : g_trace[0];
    };

    EXPECT_EQ(take(2206, 50.0f), -1) << "no ped at all";

    inSquad = Ped(4, CVec3(1.0f, 0.0f, 1.0f));
    CPedEntity* dying = Ped(4, CVec3(1.5f, 0.0f, 1.0f));
    dying->pedState = 55;
    CPedEntity* flagged = Ped(4, CVec3(2.0f, 0.0f, 1.0f));
    flagged->SetPedFlag(35, true);
    CPedEntity* noTaking = Ped(4, CVec3(2.5f, 0.0f, 1.0f));
    noTaking->SetPedFlag(64 + 23, true);
    CPedEntity* missionPed = Ped(4, CVec3(2.8f, 0.0f, 1.0f));
    missionPed->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* nearer = Ped(4, CVec3(3.2f, 0.0f, 1.0f));  // 3.2 is not below 3
    CPedEntity* far = Ped(4, CVec3(3.7f, 0.0f, 1.0f));     // scanned first, best distance kept as 3

    EXPECT_EQ(take(2277, 3.0f), -1) << "only excluded peds within 3";
    EXPECT_EQ(take(2206, 50.0f), Handle(noTaking)) << "2206 does not look at the not-taken flag";
    EXPECT_EQ(noTaking->creatorKind, PED_CREATOR_MISSION);
    EXPECT_EQ(CPedSpawner::scriptCount, 1);
    EXPECT_EQ(CMissionCleanupList::count, 0) << "outside a mission nothing is listed";

    // The nearer ped comes second in the scan from the highest slot and does not beat the truncated distance.
    const int32_t taken = take(2277, 50.0f, true);
    EXPECT_EQ(taken, Handle(far));
    EXPECT_NE(taken, Handle(nearer));
    bool listed = false;
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
        listed = listed || (e.type == CMissionCleanupList::kPed && e.handle == taken);
    EXPECT_TRUE(listed) << "a mission lists the ped for its cleanup";
    EXPECT_EQ(take(2277, 50.0f), Handle(nearer));
    EXPECT_EQ(take(2277, 50.0f), -1);

    // 2206 needs the ped model's takeable bit.
    CPedEntity* other = Ped(4, CVec3(0.5f, 0.0f, 1.0f));
    pedModel.firstMask = 0;
    EXPECT_EQ(take(2206, 50.0f), -1);
    EXPECT_EQ(take(2277, 50.0f), Handle(other));
    testkit::ResetPedSquads();
}

// 2208 sends the ped to the nearest brain attractor of the name (any name when empty); in a brain thread the thread
// ends there instead and the ped is told through an attractor event.
TEST_F(Sc22CommandsTest, UseAttractor)
{
    CBuildingEntity* building = AttractorBuilding(CVec3(4.0f, 0.0f, 0.0f), "BARMAN");
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 1.0f));

    struct Case {
        const char* name;
        float radius;
        bool found;
    };
    const Case cases[] = {
        {"barman", 10.0f, true},
        {"", 10.0f, true},
        {"COOK", 10.0f, false},
        {"BARMAN", 2.0f, false},
    };
    for (const Case& c : cases) {
        ScriptCode code;
        code.Label("s").Op(2208).Int(Handle(ped)).Float(c.radius).Int(0).Float(0.0f).Float(0.0f).Float(0.0f)
            .ShortText(c.name);
        EXPECT_EQ(Test(code), c.found) << c.name << " within " << c.radius;
        const CTask* task = OrderedTask(ped);
        EXPECT_EQ(task != nullptr && task->GetTypeId() == 233, c.found) << c.name;
        ped->mind->eventQueue.FlushAll(false);
    }

    ScriptCode brain;
    brain.Label("s").Op(2208).Int(Handle(ped)).Float(10.0f).Int(0).Float(0.0f).Float(0.0f).Float(0.0f)
        .ShortText("BARMAN");
    scripttest::Trace(brain, 1);
    CScriptThread* t = Run(brain, false, [](CScriptThread* thread) {
        thread->brainKind = 1;
        thread->locals[0] = -1;
    });
    EXPECT_TRUE(g_trace.empty()) << "the commands after it never run";
    EXPECT_EQ(t->isActive, 0);
    for (CScriptThread* a = CScriptEngine::activeList; a; a = a->next)
        EXPECT_NE(a, t);
    const auto* event = static_cast<const CEventAttractor*>(ped->mind->eventQueue.FindByType(27));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->responseTaskType, 233);
    EXPECT_EQ(event->entity, building);
    EXPECT_EQ(ped->mind->scanners.attractors.LastEffect(), event->effect);

    // For -1 the search starts at the given point and the task becomes a step of the sequence being built.
    ScriptCode step;
    step.Label("s").Op(2208).Int(-1).Float(3.0f).Int(0).Float(5.0f).Float(0.0f).Float(0.0f).ShortText("BARMAN");
    int32_t sequence = -1;
    EXPECT_TRUE(Test(step, [&](CScriptThread*) { sequence = CScriptTaskListTable::Open(false); }));
    const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequence);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->steps[0], nullptr);
    EXPECT_EQ(list->steps[0]->GetTypeId(), 233);
    CScriptTaskListTable::Init();

    // The ped's own attractor is left out of its next search.
    ScriptCode again;
    again.Label("s").Op(2208).Int(Handle(ped)).Float(10.0f).Int(0).Float(0.0f).Float(0.0f).Float(0.0f)
        .ShortText("BARMAN");
    EXPECT_FALSE(Test(again));
}

// 2275 and 2276: an object in the rectangle given by one side and a width (and between two heights), through the
// NOT rule.
TEST_F(Sc22CommandsTest, ObjectInAngledArea)
{
    struct Case {
        CVec3 at;
        bool in2d, in3d;
    };
    // The side runs from (0, 0) to (10, 0); the width lies towards +y.
    const Case cases[] = {
        {CVec3(5.0f, 2.0f, 1.0f), true, true},
        {CVec3(5.0f, -2.0f, 1.0f), false, false},
        {CVec3(11.0f, 2.0f, 1.0f), false, false},
        {CVec3(-0.5f, 2.0f, 1.0f), false, false},
        {CVec3(5.0f, 3.5f, 1.0f), false, false},
        {CVec3(5.0f, 2.0f, 6.0f), true, false},
    };
    for (const Case& c : cases) {
        CObjectEntity* object = Object(c.at);
        for (bool negate : {false, true}) {
            ScriptCode flat;
            flat.Label("s").Op(2275, negate).Int(Handle(object)).Float(0.0f).Float(0.0f).Float(10.0f).Float(0.0f)
                .Float(3.0f).Int(0);
            EXPECT_EQ(Test(flat), c.in2d != negate) << c.at.x << "," << c.at.y << "," << c.at.z << " not " << negate;
            ScriptCode box;
            box.Label("s").Op(2276, negate).Int(Handle(object)).Float(0.0f).Float(0.0f).Float(5.0f).Float(10.0f)
                .Float(0.0f).Float(0.0f).Float(3.0f).Int(1);
            EXPECT_EQ(Test(box), c.in3d != negate) << c.at.x << "," << c.at.y << "," << c.at.z << " not " << negate;
        }
        CWorldGrid::RemoveEntity(object);
    }
}

// 2280 keeps one entry per model and name in the table of eight, taking the highest free entry.
TEST_F(Sc22CommandsTest, ModelAnimationBlockTable)
{
    ScriptCode code;
    code.Label("s").Op(2280).Int(kPedModel).ShortText("GANGS").Op(2280).Int(kPedModel).ShortText("GANGS")
        .Op(2280).Int(kPedModel).ShortText("COP");
    Run(code);
    const auto& table = CScriptEngine::animOverrides;
    EXPECT_EQ(table[7].model, kPedModel);
    EXPECT_STREQ(table[7].name, "GANGS");
    EXPECT_EQ(table[6].model, kPedModel);
    EXPECT_STREQ(table[6].name, "COP");
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(table[i].model, -1) << i;
}

// 2211 switches the gang wars' ignore-missions rule; 2227 picks their single zone by the zone's name, and a name of
// no zone leaves it as it was.
TEST_F(Sc22CommandsTest, GangWarSwitches)
{
    CZone savedZones[CZoneMap::kNavCapacity];
    std::memcpy(savedZones, CZoneMap::navZones, sizeof savedZones);
    const uint16_t savedCount = CZoneMap::navZoneCount;
    CZoneMap::navZoneCount = 0;
    CZoneMap::AddZone("PARK", 0, 0, "PARK1", -10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 20.0f);
    CZoneMap::AddZone("DOCKS", 0, 0, "DOCK1", 20.0f, 20.0f, -10.0f, 40.0f, 40.0f, 20.0f);

    ScriptCode code;
    code.Label("s").Op(2211).Int(1).Op(2227).ShortText("DOCKS").Op(2227).ShortText("NOWHERE");
    Run(code);
    EXPECT_EQ(CGangWarManager::ignoreMissions, 1);
    EXPECT_EQ(CGangWarManager::singleZoneInfo, CZoneMap::navZones[1].infoIndex);

    CGangWarManager::ignoreMissions = 0;
    CGangWarManager::singleZoneInfo = -1;
    std::memcpy(CZoneMap::navZones, savedZones, sizeof savedZones);
    CZoneMap::navZoneCount = savedCount;
}

// 2200 switches the cranes' lower, raise and drop controls; the mission cleanup switches all three on again.
TEST_F(Sc22CommandsTest, CraneSwitchesComeBackOnAfterTheMission)
{
    ScriptCode code;
    code.Label("s").Op(2200).Int(0).Int(5).Int(0);
    Run(code);
    EXPECT_EQ(CRopeManager::craneLowerOn, 0);
    EXPECT_EQ(CRopeManager::craneRaiseOn, 1);
    EXPECT_EQ(CRopeManager::craneDropOn, 0);
    ScriptCode off;
    off.Label("s").Op(2200).Int(0).Int(0).Int(0);
    Run(off);
    CMissionCleanupList::Process();
    EXPECT_EQ(CRopeManager::craneLowerOn, 1);
    EXPECT_EQ(CRopeManager::craneRaiseOn, 1);
    EXPECT_EQ(CRopeManager::craneDropOn, 1);
    CRopeManager::craneLowerOn = CRopeManager::craneRaiseOn = CRopeManager::craneDropOn = 0;
}

// 2216 shows markers beyond 150 units; the mission cleanup hides them again.
TEST_F(Sc22CommandsTest, FarMarkersShowUntilTheMissionCleanup)
{
    CWorldMarkers::SetShowFarMarkers(0);
    ScriptCode code;
    code.Label("s").Op(2216).Int(7);
    Run(code);
    EXPECT_EQ(CWorldMarkers::showFarMarkers, 1);
    CMissionCleanupList::Process();
    EXPECT_EQ(CWorldMarkers::showFarMarkers, 0);
}

// 2295 gives the texture and model keys of an outfit part; a part without a model slot has no model key.
TEST_F(Sc22CommandsTest, OutfitPartKeys)
{
    COutfit outfit{};
    outfit.Clear();
    for (int32_t i = 0; i < COutfit::kModelSlots; ++i)
        outfit.modelKeys[i] = 100u + static_cast<uint32_t>(i);
    for (int32_t i = 0; i < COutfit::kTextureParts; ++i)
        outfit.textureKeys[i] = 200u + static_cast<uint32_t>(i);
    CPlayerRecord::Get(0).playerData.outfit = &outfit;
    auto keys = [&](int32_t part) {
        ScriptCode code;
        code.Label("s").Op(2295).Int(0).Int(part).Global(kSc22Var).Global(kSc22Var2);
        TraceGlobal(code, kSc22Var);
        TraceGlobal(code, kSc22Var2);
        Run(code);
        return g_trace;
    };
    EXPECT_EQ(keys(2), (std::vector<int32_t>{202, 103}));
    EXPECT_EQ(keys(14), (std::vector<int32_t>{214, 106}));
    EXPECT_EQ(keys(5), (std::vector<int32_t>{205, 0})) << "an overlay part has no model slot";
    EXPECT_EQ(keys(30), (std::vector<int32_t>{0, 0}));
    CPlayerRecord::Get(0).playerData.outfit = nullptr;
}

// 2299 stores a friend style 0-2 in a live entity blip only.
TEST_F(Sc22CommandsTest, BlipFriendStyle)
{
    CRadarMap::Init();
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 1.0f));
    const int32_t entityBlip = CRadarMap::AddBlipForEntity(BLIP_PED, Handle(ped), 1, 3, nullptr);
    const int32_t pointBlip = CRadarMap::AddBlipForPoint(BLIP_POINT, 1, 3, 5.0f, 5.0f, 0.0f, nullptr);
    ASSERT_GE(entityBlip, 0);
    ASSERT_GE(pointBlip, 0);
    ScriptCode code;
    code.Label("s").Op(2299).Int(entityBlip).Int(2).Op(2299).Int(pointBlip).Int(1).Op(2299).Int(entityBlip).Int(3);
    Run(code);
    EXPECT_EQ(CRadarMap::blips[CRadarMap::GetBlipIndex(entityBlip)].Appearance(), 2);
    EXPECT_EQ(CRadarMap::blips[CRadarMap::GetBlipIndex(pointBlip)].Appearance(), 0);
    CRadarMap::Init();
}

// Opcodes of the block without a case read no operands: the next command runs.
TEST_F(Sc22CommandsTest, OpcodesWithoutACaseReadNothing)
{
    ScriptCode code;
    code.Label("s");
    for (uint16_t op : {2201, 2202, 2205, 2209, 2218, 2222, 2224, 2252, 2253, 2254, 2255, 2261})
        code.Op(op);
    scripttest::Trace(code, 7);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7}));
}

// 2221 puts a ped into the area behind the nearest entry marker within the radius; for a player the visited markers
// and the interior lighting follow.
TEST_F(Sc22CommandsTest, PedIntoTheAreaOfAnEntryMarker)
{
    CInteriorLinkMarkers::Init();
    const int32_t lit = CInteriorLinkMarkers::AddMarker(5, 0, 3, 0, 24, 2, "shop", 10.0f, 10.0f, 0.0f, 0.0f, 4.0f, 2.0f,
                                                        10.0f, 15.0f, 0.0f, 0.0f, 0u);
    const int32_t outside = CInteriorLinkMarkers::AddMarker(0, 0, 0, 0, 24, 2, "street", -10.0f, -10.0f, 0.0f, 0.0f,
                                                            4.0f, 2.0f, -10.0f, -5.0f, 0.0f, 0.0f, 0u);
    ASSERT_GE(lit, 0);
    ASSERT_GE(outside, 0);
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 1.0f));
    CPedEntity* player = Ped(0, CVec3(1.0f, 0.0f, 1.0f));
    auto enter = [&](CPedEntity* who, float x, float y, float radius) {
        ScriptCode code;
        code.Label("s").Op(2221).Int(Handle(who)).Float(x).Float(y).Float(radius);
        Run(code);
    };

    enter(ped, 0.0f, 0.0f, 3.0f);
    EXPECT_EQ(ped->m_area, 0) << "no marker within the radius";
    enter(ped, 11.0f, 11.0f, 3.0f);
    EXPECT_EQ(ped->m_area, 5);
    EXPECT_EQ(ped->interiorLink, CInteriorLinkMarkers::GetMarker(lit));
    EXPECT_EQ(CInteriorLinkMarkers::visitedCount, 0) << "only a player's markers are remembered";

    CEnvironmentCycle::extraActive = 0;
    enter(player, 11.0f, 11.0f, 3.0f);
    EXPECT_EQ(player->m_area, 5);
    EXPECT_EQ(CInteriorLinkMarkers::visitedCount, 1);
    EXPECT_EQ(CEnvironmentCycle::extraActive, 1);
    EXPECT_EQ(CEnvironmentCycle::extraHourSlot, 2);
    enter(player, -11.0f, -11.0f, 3.0f);
    EXPECT_EQ(player->m_area, 0);
    EXPECT_EQ(player->interiorLink, nullptr);
    EXPECT_EQ(CEnvironmentCycle::extraActive, 0);
    CInteriorLinkMarkers::Shutdown();
}

// 2292 sets the player's recruit limit; followers over it leave, mission peds stay.
TEST_F(Sc22CommandsTest, FollowerLimitSendsTheSurplusAway)
{
    CPedEntity* leader = Ped(0, CVec3(0.0f, 0.0f, 1.0f));
    CPlayerRecord::Get(0).ped = leader;
    std::vector<CPedEntity*> followers;
    for (int32_t i = 0; i < 4; ++i)
        followers.push_back(Ped(4, CVec3(2.0f + static_cast<float>(i), 0.0f, 1.0f)));
    followers[0]->creatorKind = PED_CREATOR_MISSION;
    int32_t squad = -1;
    ScriptCode code;
    code.Label("s").Op(2292).Int(2);
    Run(code, false, [&](CScriptThread*) {
        squad = CPedSquad::Allocate();
        CPlayerRecord::Get(0).playerData.squadIndex = squad;
        CPedSquad::squadTable[squad].AppointLeader(leader);
        for (CPedEntity* f : followers)
            CPedSquad::squadTable[squad].Enlist(f);
    });
    ASSERT_GE(squad, 0);
    const CPedSquad& group = CPedSquad::squadTable[squad];
    EXPECT_EQ(CPlayerRecord::Get(0).playerData.RecruitLimit(), 2);
    EXPECT_EQ(group.FollowerTotal(), 2);
    EXPECT_TRUE(group.HasFollower(followers[0])) << "a mission ped stays";
    EXPECT_FALSE(group.HasFollower(followers[1]));
    EXPECT_FALSE(group.HasFollower(followers[2]));
    EXPECT_TRUE(group.HasFollower(followers[3]));
    CPlayerRecord::Get(0).playerData.squadIndex = -1;
    CPlayerRecord::Get(0).ped = nullptr;
    testkit::ResetPedSquads();
}

} // namespace
