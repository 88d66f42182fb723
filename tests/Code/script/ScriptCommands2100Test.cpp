#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/TimeOfDay.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/Core/NameKey.h"
#include "Code/gameplay/Shops.h"
#include "Code/peds/Outfit.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc21Var = 16;    // result globals
constexpr uint16_t kSc21Var2 = 20;
constexpr uint16_t kSc21Var3 = 24;
constexpr uint16_t kSc21Text = 32;   // an 8-byte text global

// The commands of opcodes 2100 to 2199 over flat ground at height 2.
class Sc21CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(2.0f);
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        CZoneMap::Init();
        CScriptBrains::Init();
        savedDate[0] = CTimeOfDay::day;
        savedDate[1] = CTimeOfDay::month;
        savedDate[2] = CTimeOfDay::weekday;
    }
    void TearDown() override
    {
        CZoneMap::Init();
        CScriptBrains::Init();
        CStreamedScriptStore::Init();
        CScriptTaskListTable::Init();
        for (int32_t& s : CPedSquad::defaultTaskSequence)
            s = -1;
        CGameCamera::scriptAngleLimits[0] = CGameCamera::scriptAngleLimits[1] = 0.0f;
        CTimeOfDay::day = savedDate[0];
        CTimeOfDay::month = savedDate[1];
        CTimeOfDay::weekday = savedDate[2];
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` (labelled "s") for the frames in a thread of its own; with `sequence` a sequence is open while it
    // runs. Script errors are counted, not failed on.
    void Run(ScriptCode& code, int32_t frames = 1, bool sequence = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        thread = StartAt(layout, file, "s");
        g_trace.clear();
        for (int32_t i = 0; i < frames; ++i)
            Frame();
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        code.Op(2504);
        Run(code);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    CObjectEntity* Object(const CVec3& at, uint32_t objectFlags = 0)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f)));
        o->EnsureMatrix();
        o->SetPosition(at);
        o->objectFlags |= objectFlags;
        CWorldGrid::AddEntity(o);
        return o;
    }
    static int32_t GlobalInt(uint16_t offset) { return CScriptEngine::ReadGlobalInt(offset); }
    static float GlobalFloat(uint16_t offset) { return FloatOf(GlobalInt(offset)); }

    ScriptFile file;
    ScriptFileLayout layout;
    CScriptThread* thread = nullptr;
    int32_t sequenceIndex = -1;
    int32_t carModel = 0;
    uint8_t savedDate[3] = {};
};

// A switch of n cases with case values 10, 20, 30, ...; case i traces i, the default traces -1. The start command
// carries 7 pairs and each continuation 9, padded with zero pairs.
ScriptCode Sc21Switch(int32_t value, int32_t cases, int32_t countOperand)
{
    ScriptCode code;
    code.Label("s").Op(2161).Int(value).Int(countOperand).Int(1).LabelRef("default");
    int32_t pair = 0;
    const auto addPairs = [&](int32_t slots) {
        for (int32_t k = 0; k < slots; ++k, ++pair) {
            if (pair < cases)
                code.Int(10 * (pair + 1)).LabelRef("case" + std::to_string(pair + 1));
            else
                code.Int(0).Int(0);
        }
    };
    addPairs(7);
    while (pair < cases) {
        code.Op(2162);
        addPairs(9);
    }
    code.Op(2503).Int(-2).Wait(1000).EndThread();
    code.Label("default").Op(2503).Int(-1).Wait(1000).EndThread();
    for (int32_t i = 1; i <= cases; ++i)
        code.Label("case" + std::to_string(i)).Op(2503).Int(i).Wait(1000).EndThread();
    return code;
}

// The multi-way jump finds the case of the value over 1, 20 and 75 cases (start plus 0, 2 and 8 continuations) and
// takes the default for values below, between and above the cases.
TEST_F(Sc21CommandsTest, SwitchJumpsToTheCaseOrTheDefault)
{
    struct Case {
        int32_t cases, value, expected;
    };
    const Case table[] = {
        {1, 10, 1},    {1, 5, -1},    {1, 11, -1},
        {20, 200, 20}, {20, 10, 1},   {20, 110, 11}, {20, 5, -1}, {20, 205, -1}, {20, 201, -1},
        {75, 750, 75}, {75, 10, 1},   {75, 380, 38}, {75, 70, 7}, {75, 80, 8},   {75, -3, -1}, {75, 755, -1},
    };
    for (const Case& c : table) {
        ScriptCode code = Sc21Switch(c.value, c.cases, c.cases);
        Run(code);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        EXPECT_EQ(g_trace, std::vector<int32_t>{c.expected}) << c.cases << " cases, value " << c.value;
    }
}

// A case count outside 1..75 would run past the case table or search from index -1: the thread stops with a script
// error and nothing after the switch runs.
TEST_F(Sc21CommandsTest, SwitchWithABadCaseCountStopsTheThread)
{
    for (int32_t count : {0, -1, 76, 300}) {
        CScriptEngine::scriptErrorCount = 0;
        ScriptCode code = Sc21Switch(10, 1, count);
        Run(code);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 1u) << count;
        EXPECT_TRUE(g_trace.empty()) << count;
        EXPECT_FALSE(thread->isActive) << count;
    }
    // A continuation without a start has no switch to add to.
    CScriptEngine::scriptErrorCount = 0;
    ScriptCode stray;
    stray.Label("s").Op(2162);
    for (int32_t k = 0; k < 9; ++k)
        stray.Int(0).Int(0);
    stray.Op(2503).Int(1);
    Run(stray);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 1u);
    EXPECT_TRUE(g_trace.empty());
}

// 2132 and 2149 read no operands and end the turn: the next command runs in the next frame. An opcode of the block
// without a case reads nothing and the thread goes on.
TEST_F(Sc21CommandsTest, BareYieldsEndTheTurnAndCaselessOpcodesGoOn)
{
    ScriptCode code;
    code.Label("s").Op(2503).Int(1).Op(2132).Op(2503).Int(2).Op(2149).Op(2503).Int(3).Op(2104).Op(2198).Op(2503).Int(4);
    Run(code);
    EXPECT_EQ(g_trace, std::vector<int32_t>{1});
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 2}));
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// Damage with and without armour first; a ped brought to 0 health or below gets 0 and a dying order.
TEST_F(Sc21CommandsTest, PedDamageTakesArmourFirstAndOrdersDeath)
{
    struct Case {
        float armour, health;
        int32_t amount, armourFirst;
        float armourAfter, healthAfter;
        bool dies;
    };
    const Case table[] = {
        {50.0f, 100.0f, 30, 1, 20.0f, 100.0f, false}, {50.0f, 100.0f, 80, 1, 0.0f, 70.0f, false},
        {50.0f, 100.0f, 50, 1, 0.0f, 100.0f, false},  {50.0f, 100.0f, 30, 0, 50.0f, 70.0f, false},
        {10.0f, 20.0f, 30, 1, 0.0f, 0.0f, true},      {0.0f, 20.0f, 45, 0, 0.0f, 0.0f, true},
    };
    for (const Case& c : table) {
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        ASSERT_NE(ped->mind, nullptr);
        ped->armour = c.armour;
        ped->health = c.health;
        ScriptCode code;
        code.Label("s").Op(2129).Int(Handle(ped)).Int(c.amount).Int(c.armourFirst);
        Run(code);
        EXPECT_FLOAT_EQ(ped->armour, c.armourAfter) << c.amount;
        EXPECT_FLOAT_EQ(ped->health, c.healthAfter) << c.amount;
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        EXPECT_EQ(order != nullptr, c.dies) << c.amount;
        if (order) {
            EXPECT_NE(dynamic_cast<const CTaskComplexDying*>(order->task), nullptr);
        }
    }
}

// The flag commands on peds: 2134 and 2174 clear their bits for a non-zero operand, 2175 and 2139 set theirs.
TEST_F(Sc21CommandsTest, PedFlagCommandsTakeTheirSense)
{
    struct Case {
        int32_t op, operand, flag;
        bool expected;
    };
    const Case table[] = {
        {2134, 0, 24, true},      {2134, 1, 24, false},     {2174, 0, 64 + 9, true}, {2174, 5, 64 + 9, false},
        {2175, 1, 64 + 14, true}, {2175, 0, 64 + 14, false}, {2139, 1, 22, true},    {2139, 0, 22, false},
    };
    for (const Case& c : table) {
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        ped->SetPedFlag(c.flag, !c.expected);
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(Handle(ped)).Int(c.operand);
        Run(code);
        EXPECT_EQ(ped->HasPedFlag(c.flag), c.expected) << c.op << " " << c.operand;
    }

    // For -1 the no-taunts switch becomes a step of the open sequence.
    ScriptCode step;
    step.Label("s").Op(2139).Int(-1).Int(1);
    Run(step, 1, true);
    const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
    ASSERT_NE(list, nullptr);
    const auto* task = dynamic_cast<const CTaskSimpleSetNoTaunts*>(list->steps[0]);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->value, 1);
}

// The vehicle and object stores: bit 42, bit 4 of flag byte C, bytes A and B, integer D, the area; the object's entity
// bit 22. Stale handles change nothing.
TEST_F(Sc21CommandsTest, VehicleAndObjectStores)
{
    CVehicleEntity* car = Vehicle(carModel, CVec3(5.0f, 0.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(-5.0f, 0.0f, 2.0f));
    ScriptCode code;
    code.Label("s")
        .Op(2126).Int(Handle(car)).Int(1)
        .Op(2130).Int(Handle(car)).Int(7)
        .Op(2131).Int(Handle(car)).Int(0x1A5)
        .Op(2113).Int(Handle(car)).Int(9)
        .Op(2168).Int(Handle(car)).Int(-123456)
        .Op(2112).Int(Handle(car)).Int(3)
        .Op(2165).Int(Handle(object)).Int(1)
        .Op(2126).Int(Handle(car) + 1).Int(0)
        .Op(2111).Int(Handle(car)).Global(kSc21Var);
    Run(code);
    EXPECT_TRUE(car->HasVehicleFlag(1ull << 42));
    EXPECT_EQ(car->scriptFlagByteC, 1u << 4);
    EXPECT_EQ(car->scriptByteA, 0xA5);
    EXPECT_EQ(car->scriptByteB, 9);
    EXPECT_EQ(car->scriptIntegerD, -123456);
    EXPECT_EQ(car->m_area, 3);
    EXPECT_NE(object->m_flags & (1ull << 22), 0u);
    EXPECT_NEAR(GlobalFloat(kSc21Var), 1.0f, 1e-5f);

    ScriptCode off;
    off.Label("s").Op(2126).Int(Handle(car)).Int(0).Op(2130).Int(Handle(car)).Int(0).Op(2165).Int(Handle(object)).Int(0);
    Run(off);
    EXPECT_FALSE(car->HasVehicleFlag(1ull << 42));
    EXPECT_EQ(car->scriptFlagByteC, 0u);
    EXPECT_EQ(object->m_flags & (1ull << 22), 0u);
}

// The date: read, and moved on a day with the month and the weekday wrapping.
TEST_F(Sc21CommandsTest, DateAdvancesAcrossMonthAndYearEnds)
{
    struct Case {
        uint8_t day, month, weekday, dayAfter, monthAfter, weekdayAfter;
    };
    const Case table[] = {{31, 12, 7, 1, 1, 1}, {29, 2, 3, 1, 3, 4}, {30, 4, 1, 1, 5, 2}, {14, 6, 5, 15, 6, 6}};
    for (const Case& c : table) {
        CTimeOfDay::day = c.day;
        CTimeOfDay::month = c.month;
        CTimeOfDay::weekday = c.weekday;
        ScriptCode code;
        code.Label("s").Op(2190).Op(2101).Global(kSc21Var).Global(kSc21Var2);
        Run(code);
        EXPECT_EQ(GlobalInt(kSc21Var), c.dayAfter) << int(c.day) << "/" << int(c.month);
        EXPECT_EQ(GlobalInt(kSc21Var2), c.monthAfter) << int(c.day) << "/" << int(c.month);
        EXPECT_EQ(CTimeOfDay::weekday, c.weekdayAfter);
    }
}

// Animation commands on an object that plays nothing: no progress, the setters do nothing and their operands are
// still read, the test is false.
TEST_F(Sc21CommandsTest, ObjectAnimationCommandsWithoutTheAnimation)
{
    CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 2.0f));
    CScriptEngine::WriteGlobalInt(kSc21Var, 12345);
    ScriptCode code;
    code.Label("s")
        .Op(2105).Int(Handle(object)).LongText("door_open").Global(kSc21Var)
        .Op(2106).Int(Handle(object)).LongText("door_open").Float(0.5f)
        .Op(2102).Int(Handle(object)).LongText("door_open").Float(2.0f)
        .Op(2103).Int(Handle(object)).LongText("door_open").Op(2504);
    Run(code);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    EXPECT_EQ(GlobalFloat(kSc21Var), 0.0f);
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
}

// Move speed in units per second goes in divided by 50 and comes back multiplied; 2110 keeps the ped where it is.
TEST_F(Sc21CommandsTest, PedSpeedAndRotation)
{
    CPedEntity* ped = Ped(4, CVec3(1.0f, 2.0f, 3.0f));
    const CVec3 at = ped->GetPosition();
    ScriptCode code;
    code.Label("s")
        .Op(2108).Int(Handle(ped)).Float(5.0f).Float(-10.0f).Float(2.5f)
        .Op(2109).Int(Handle(ped)).Global(kSc21Var).Global(kSc21Var2).Global(kSc21Var3)
        .Op(2110).Int(Handle(ped)).Float(0.0f).Float(0.0f).Float(90.0f);
    Run(code);
    EXPECT_NEAR(ped->moveSpeed.x, 0.1f, 1e-6f);
    EXPECT_NEAR(ped->moveSpeed.y, -0.2f, 1e-6f);
    EXPECT_NEAR(GlobalFloat(kSc21Var), 5.0f, 1e-4f);
    EXPECT_NEAR(GlobalFloat(kSc21Var2), -10.0f, 1e-4f);
    EXPECT_NEAR(GlobalFloat(kSc21Var3), 2.5f, 1e-4f);
    EXPECT_NEAR(ped->GetHeading(), 3.1415927f / 2.0f, 1e-4f);
    EXPECT_NEAR((ped->GetPosition() - at).Length(), 0.0f, 1e-5f);
}

// The nearest object with the grab flag 0x20 within the radius, -1 when none qualifies.
TEST_F(Sc21CommandsTest, NearestGrabbableObject)
{
    Object(CVec3(1.0f, 0.0f, 2.0f));   // nearest, without the flag
    CObjectEntity* flaggedNear = Object(CVec3(0.0f, 2.0f, 2.0f), 0x20);
    Object(CVec3(0.0f, -3.0f, 2.0f), 0x20);
    ScriptCode code;
    code.Label("s")
        .Op(2150).Float(0.0f).Float(0.0f).Float(2.0f).Float(5.0f).Global(kSc21Var)
        .Op(2150).Float(40.0f).Float(40.0f).Float(2.0f).Float(5.0f).Global(kSc21Var2);
    Run(code);
    EXPECT_EQ(GlobalInt(kSc21Var), Handle(flaggedNear));
    EXPECT_EQ(GlobalInt(kSc21Var2), -1);
}

// 2180 registers a kind-5 brain by name for the streamed-script slot of the id; an id that names no script adds none.
TEST_F(Sc21CommandsTest, NamedBrainForAStreamedScript)
{
    CStreamedScriptStore::Init();
    CStreamedScriptStore::slots[3].directoryIndex = 12;
    ScriptCode code;
    code.Label("s").Op(2180).Int(12).ShortText("BOUNCER").Op(2180).Int(99).ShortText("NOBODY");
    Run(code);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    int32_t named = 0;
    for (const CScriptBrain& b : CScriptBrains::brains) {
        if (b.script == -1)
            continue;
        ++named;
        EXPECT_EQ(b.script, 3);
        EXPECT_EQ(b.kind, 5);
        EXPECT_EQ(std::string(b.name, strnlen(b.name, sizeof b.name)), "BOUNCER");
    }
    EXPECT_EQ(named, 1);
}

// Zones: the name of the smallest zone at a point into a text variable, the empty-text test, and the 4-bit field of
// a named zone's information record.
TEST_F(Sc21CommandsTest, ZoneNameAndZoneInfoField)
{
    CZoneMap::AddZone("BIGZONE", 0, 1, "BIGZONE", -100.0f, -100.0f, -50.0f, 100.0f, 100.0f, 50.0f);
    CZoneMap::AddZone("SMALL", 0, 1, "SMALL", -10.0f, -10.0f, -50.0f, 10.0f, 10.0f, 50.0f);
    const int32_t small = CZoneMap::FindZoneIndexByName("SMALL", 2);
    ASSERT_GE(small, 0);
    CZoneInfo& info = CZoneMap::zoneInfos[CZoneMap::navZones[small].infoIndex];
    info.SetFlags(0xF0FF);

    ScriptCode empty;
    empty.Label("s").Op(2116).GlobalShortText(kSc21Text);
    EXPECT_TRUE(Test(empty));

    ScriptCode code;
    code.Label("s")
        .Op(2115).Float(1.0f).Float(1.0f).Float(0.0f).GlobalShortText(kSc21Text)
        .Op(2164).ShortText("SMALL").Int(0x1A)
        .Op(2164).ShortText("NOWHERE").Int(3)
        .Op(2119).GlobalShortText(kSc21Text).Op(2504);
    Run(code);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ScriptSpace + kSc21Text)), "SMALL");
    EXPECT_EQ(info.GetFlags(), 0xFAFF);
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
}

// The angle limits in degrees become radians; 2145 is true while the second is 0.
TEST_F(Sc21CommandsTest, AngleLimits)
{
    ScriptCode set;
    set.Label("s").Op(2136).Int(0).Float(90.0f).Float(0.0f).Op(2145).Int(0);
    EXPECT_TRUE(Test(set));
    EXPECT_NEAR(CGameCamera::scriptAngleLimits[0], 3.1415927f / 2.0f, 1e-6f);
    ScriptCode again;
    again.Label("s").Op(2136).Int(0).Float(0.0f).Float(-45.0f).Op(2145).Int(0);
    EXPECT_FALSE(Test(again));
    EXPECT_NEAR(CGameCamera::scriptAngleLimits[1], -3.1415927f / 4.0f, 1e-6f);
}

// Putting a ped outside (area 0) clears its interior timer, and for the player the interior lighting and the colour
// override; another area leaves them.
TEST_F(Sc21CommandsTest, PedAreaOutsideEndsInteriorState)
{
    struct Case {
        int32_t pedType, area;
        bool cleared, lightingCleared;
    };
    const Case table[] = {{0, 0, true, true}, {4, 0, true, false}, {0, 5, false, false}};
    for (const Case& c : table) {
        CPedEntity* ped = Ped(c.pedType, CVec3(0.0f, 0.0f, 3.0f));
        ped->m_area = 7;
        ped->interiorTimer = 1234;
        CScriptEngine::interiorLighting = 1;
        CEnvironmentCycle::extraActive = 1;
        ScriptCode code;
        code.Label("s").Op(2144).Int(Handle(ped)).Int(c.area);
        Run(code);
        EXPECT_EQ(ped->m_area, c.area);
        EXPECT_EQ(ped->interiorTimer == 0, c.cleared) << c.pedType << " " << c.area;
        EXPECT_EQ(CScriptEngine::interiorLighting == 0, c.lightingCleared) << c.pedType << " " << c.area;
        EXPECT_EQ(CEnvironmentCycle::extraActive == 0, c.lightingCleared) << c.pedType << " " << c.area;
    }
    CScriptEngine::interiorLighting = 0;
    CEnvironmentCycle::extraActive = 0;
}

// 2171 dresses the player and marks the clothing item of the texture's name key as bought, whatever the letter case.
TEST_F(Sc21CommandsTest, OutfitPartMarksTheClothingBought)
{
    COutfit outfit;
    outfit.Clear();
    CPlayerRecord::Get(0).playerData.outfit = &outfit;
    const int32_t savedCount = CShops::priceCount;
    const CShops::PriceEntry savedFirst = CShops::prices[0];
    CShops::priceCount = 1;
    CShops::prices[0] = CShops::PriceEntry{static_cast<int32_t>(NameKeyUpperCase("VEST")), {-1, -1}, {0, 0}, 0};

    ScriptCode code;
    code.Label("s").Op(2171).Int(0).LongText("vest").LongText("vest").Int(0);
    Run(code);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    EXPECT_EQ(outfit.textureKeys[0], NameKeyUpperCase("vest"));
    EXPECT_TRUE(CShops::IsBought(static_cast<int32_t>(NameKeyUpperCase("VEST"))));

    CShops::prices[0] = savedFirst;
    CShops::priceCount = savedCount;
    CPlayerRecord::Get(0).playerData.outfit = nullptr;
}

} // namespace
