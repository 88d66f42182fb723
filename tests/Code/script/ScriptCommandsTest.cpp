#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

int32_t Bits(float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
using scripttest::FloatOf;

constexpr uint16_t kA = 16;      // the target global
constexpr uint16_t kB = 24;      // the second operand's global
constexpr uint16_t kZero = 28;   // a global holding 0, the array index

// Where a command's first (variable) operand lives.
using Form = std::function<ScriptCode&(ScriptCode&)>;
struct NamedForm {
    const char* name;
    Form write;
};
const NamedForm kForms[] = {
    {"global", [](ScriptCode& c) -> ScriptCode& { return c.Global(kA); }},
    {"local", [](ScriptCode& c) -> ScriptCode& { return c.Local(3); }},
    {"global array", [](ScriptCode& c) -> ScriptCode& { return c.GlobalArray(kA, kZero, true); }},
    {"local array", [](ScriptCode& c) -> ScriptCode& { return c.LocalArray(3, kZero, true); }},
};

class ScriptCommandsTest : public ScriptFixture {
protected:
    // Runs `code` (labelled "s", ended by the test) for one frame.
    void RunOnce(ScriptCode& code)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s");
        Frame();
    }
    ScriptFile file;
    ScriptFileLayout layout;
};

// Integer and float arithmetic with a literal second operand and with a variable one, for every place the first
// operand can live; the result is traced through the same variable.
TEST_F(ScriptCommandsTest, ArithmeticInEveryOperandForm)
{
    struct Case {
        uint16_t op;
        int32_t a;
        int32_t b;
        bool bIsVariable;
        int32_t expected;
    };
    const Case cases[] = {
        {4, 0, 77, false, 77},
        {5, 0, Bits(2.5f), false, Bits(2.5f)},
        {8, 5, 3, false, 8},
        {8, INT32_MAX, 1, false, INT32_MIN},   // wraps
        {9, Bits(1.5f), Bits(2.0f), false, Bits(3.5f)},
        {12, 5, 7, false, -2},
        {13, Bits(1.0f), Bits(0.25f), false, Bits(0.75f)},
        {16, -6, 7, false, -42},
        {17, Bits(1.5f), Bits(-2.0f), false, Bits(-3.0f)},
        {20, 7, 2, false, 3},
        {20, -7, 2, false, -3},
        {20, 7, 0, false, 0},
        {20, INT32_MIN, -1, false, INT32_MIN},
        {20, 9, -1, false, -9},
        {21, Bits(1.0f), Bits(4.0f), false, Bits(0.25f)},
        {88, 5, 6, true, 11},
        {89, Bits(0.5f), Bits(0.25f), true, Bits(0.75f)},
        {96, 5, 6, true, -1},
        {101, Bits(0.5f), Bits(0.25f), true, Bits(0.25f)},
        {104, 5, 6, true, 30},
        {111, Bits(0.5f), Bits(4.0f), true, Bits(2.0f)},
        {112, 9, 0, true, 0},
        {114, 9, 0, true, 9},
        {114, 9, 2, true, 4},
        {114, INT32_MIN, -1, true, INT32_MIN},
        {116, -9, 2, true, -4},
        {113, Bits(1.0f), Bits(8.0f), true, Bits(0.125f)},
        {132, 1, 0x12345678, true, 0x12345678},
        {140, 0, Bits(-2.75f), true, -2},
        {140, 0, Bits(1e20f), true, INT32_MAX},
        {141, 0, -3, true, Bits(-3.0f)},
    };
    for (const NamedForm& form : kForms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << form.name << " opcode " << c.op << " a " << c.a << " b " << c.b);
            ScriptCode code;
            code.Label("s");
            code.Op(4).Global(kZero).Int(0);
            code.Op(4).Global(kB).Int(c.b);
            form.write(code.Op(4)).Int(c.a);
            form.write(code.Op(c.op));
            if (c.bIsVariable)
                code.Global(kB);
            else
                code.Int(c.b);
            form.write(code.Op(2503));
            g_trace.clear();
            RunOnce(code);
            ASSERT_EQ(g_trace.size(), 1u);
            EXPECT_EQ(g_trace[0], c.expected);
            EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        }
    }
}

TEST_F(ScriptCommandsTest, AbsoluteValuesAndTheSecondOperandAsAnyNumber)
{
    ScriptCode code;
    code.Label("s");
    code.Op(4).Global(kA).Int(-5).Op(148).Global(kA).Op(2503).Global(kA);
    code.Op(4).Global(kA).Int(INT32_MIN).Op(149).Global(kA).Op(2503).Global(kA);
    code.Op(5).Global(kA).Float(-1.5f).Op(150).Global(kA).Op(2503).Global(kA);
    // Short literal forms of the value operand.
    code.Op(4).Global(kA).Int8(-3).Op(8).Global(kA).Int16(1000).Op(2503).Global(kA);
    RunOnce(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{5, INT32_MIN, Bits(1.5f), 997}));
}

// Every compare form: (var, value), (value, var) and (var, var), integer and float, with equal and unequal values.
TEST_F(ScriptCommandsTest, ComparesInEveryForm)
{
    struct Case {
        uint16_t op;
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    const Case cases[] = {
        {24, 5, 5, 0},   {24, 6, 5, 1},   {24, -1, 5, 0},   {26, 6, 5, 1},   {28, 5, 6, 0},
        {32, Bits(1.5f), Bits(1.0f), 1}, {34, Bits(1.0f), Bits(1.5f), 0}, {36, Bits(-2.0f), Bits(-3.0f), 1},
        {40, 5, 5, 1},   {40, 4, 5, 0},   {42, 5, 5, 1},    {44, 4, 5, 0},
        {48, Bits(1.0f), Bits(1.0f), 1}, {50, Bits(0.5f), Bits(1.0f), 0}, {52, Bits(2.0f), Bits(1.0f), 1},
        {56, 5, 5, 1},   {56, 5, 6, 0},   {58, 7, 7, 1},
        {66, Bits(0.5f), Bits(0.5f), 1}, {68, Bits(0.5f), Bits(0.25f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << c.op << " a " << c.a << " b " << c.b);
        ScriptCode code;
        code.Label("s");
        code.Op(4).Global(kA).Int(c.a).Op(4).Global(kB).Int(c.b);
        // The first operand as the variable, the second as a literal or a variable by the opcode's form.
        const bool literalFirst = (c.op >= 26 && c.op <= 27) || (c.op >= 34 && c.op <= 35) ||
                                  (c.op >= 42 && c.op <= 43) || (c.op >= 50 && c.op <= 51);
        if (literalFirst)
            code.Op(c.op).Int(c.a).Global(kB);
        else
            code.Op(c.op).Global(kA).Global(kB);
        code.Op(2504);
        // The negated form answers the other way.
        code.Op(c.op, true).Global(kA).Global(kB).Op(2504);
        g_trace.clear();
        RunOnce(code);
        const int32_t negated = literalFirst ? -1 : !c.expected;
        ASSERT_EQ(g_trace.size(), 2u);
        EXPECT_EQ(g_trace[0], c.expected);
        if (negated >= 0) {
            EXPECT_EQ(g_trace[1], negated);
        }
    }
}

// 120 adds value x step each frame: one second of frames at step 1 adds 50 x value; 126 takes it away again.
TEST_F(ScriptCommandsTest, TimeStepRatesAddAPerSecondValue)
{
    ScriptCode code;
    code.Label("s").Op(5).Global(kA).Float(0.0f).Op(5).Global(kB).Float(100.0f);
    code.Label("loop").Op(120).Global(kA).Float(1.0f).Op(126).Global(kB).Float(2.0f).Wait(0).Jump("loop");
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    CFrameClock::timeStep = 1.0f;
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(FloatOf(CScriptEngine::ReadGlobalInt(kA)), 50.0f, 0.01f);
    EXPECT_NEAR(FloatOf(CScriptEngine::ReadGlobalInt(kB)), 0.0f, 0.01f);
}

// A pad number from the script that names no pad reads as nothing pressed instead of reading past the pads.
TEST_F(ScriptCommandsTest, PadValuesOfAPadNumberWithNoPadAreZero)
{
    for (int32_t pad : {-1, 2, 72, 1208027650}) {
        SCOPED_TRACE(pad);
        g_trace.clear();
        ScriptCode code;
        code.Label("s").Op(226).Int(pad).Int(0).Global(kA).Op(2503).Global(kA);
        RunOnce(code);
        ASSERT_EQ(g_trace.size(), 1u);
        EXPECT_EQ(g_trace[0], 0);
    }
}

// Money added past the account's range stays at its limit.
TEST_F(ScriptCommandsTest, MoneyAddedPastTheIntegerRangeSaturates)
{
    ScriptCode code;
    code.Label("s").Op(265).Int(0).Int(INT32_MAX).Op(265).Int(0).Int(INT32_MAX);
    code.Op(267).Int(0).Global(kA).Op(2503).Global(kA);
    code.Op(265).Int(0).Int(INT32_MIN).Op(265).Int(0).Int(INT32_MIN).Op(267).Int(0).Global(kA).Op(2503).Global(kA);
    RunOnce(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{INT32_MAX, INT32_MIN}));
}

TEST_F(ScriptCommandsTest, RandomNumbersComeFromTheSeededGenerator)
{
    GameRandomSeed(1234);
    int32_t draws[5];
    for (int32_t& d : draws)
        d = GameRandom();
    GameRandomSeed(1234);
    ScriptCode code;
    code.Label("s").Op(152).Global(kA).Op(2503).Global(kA).Op(153).Global(kA).Op(2503).Global(kA);
    RunOnce(code);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(FloatOf(g_trace[0]), static_cast<float>(draws[3]) / 65536.0f);
    EXPECT_GE(FloatOf(g_trace[0]), 0.0f);
    EXPECT_LT(FloatOf(g_trace[0]), 32768.0f);
    EXPECT_EQ(g_trace[1], draws[4]);
}

TEST_F(ScriptCommandsTest, TimeOfDayIsSetReadAndCountedTo)
{
    CTimeOfDay::weekday = 3;
    ScriptCode code;
    code.Label("s").Op(192).Int(13).Int(5);
    code.Op(191).Global(kA).Global(kB).Op(2503).Global(kA).Op(2503).Global(kB);
    code.Op(193).Int(13).Int(5).Global(kA).Op(2503).Global(kA);
    code.Op(193).Int(13).Int(4).Global(kA).Op(2503).Global(kA);
    code.Op(193).Int(14).Int(0).Global(kA).Op(2503).Global(kA);
    RunOnce(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{13, 5, 0, 1439, 55}));
    EXPECT_EQ(CTimeOfDay::weekday, 3);
}

TEST_F(ScriptCommandsTest, DriveByAndPoliceResponseSwitches)
{
    CScriptThread::opcodeBlocks[25] = savedBlock;
    ScriptCode code;
    code.Label("s").Op(1281).Int(1).Int(0).Op(1281).Int(0).Int(7).Op(1281).Int(2).Int(0).Op(2514).Int(0);
    RunOnce(code);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    EXPECT_EQ(CPlayerRecord::Get(0).weaponsInVehicles, 1) << "any non-zero value turns it on";
    EXPECT_EQ(CPlayerRecord::Get(1).weaponsInVehicles, 0);
    EXPECT_EQ(CScriptEngine::policeResponseOn, 0);

    ScriptCode again;
    again.Label("s").Op(1281).Int(1).Int(1).Op(2514).Int(-3);
    RunOnce(again);
    EXPECT_EQ(CPlayerRecord::Get(1).weaponsInVehicles, 1);
    EXPECT_EQ(CScriptEngine::policeResponseOn, 1);
}

// The commands that do nothing read their operands; an opcode without a case ends the thread's turn and the next
// frame goes on after it.
TEST_F(ScriptCommandsTest, NoOpCommandsReadTheirOperandsAndGapsHaveNoCase)
{
    ScriptCode code;
    code.Label("s").Op(0).Op(82).Int(1).Int(2).Int(3).Float(4).Float(5).Int(6).Op(195).Op(196);
    scripttest::Trace(code, 7);
    RunOnce(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7}));
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;

    for (uint16_t gap : {61, 76, 84, 156, 162, 172, 189, 199}) {
        SCOPED_TRACE(gap);
        ScriptCode gapCode;
        gapCode.Label("s").Op(gap);
        scripttest::Trace(gapCode, 1);
        g_trace.clear();
        RunOnce(gapCode);
        EXPECT_TRUE(g_trace.empty());
        Frame();
        EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    }
}

} // namespace

#include "Code/Core/PhysicalEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedSpawner.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/peds/PolicePed.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// The ped commands in a small ped world; the player's model counts as loaded.
class ScriptPedCommandsTest : public ScriptCommandsTest, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptCommandsTest::SetUp();
        savedState = Streamer().records[0].state;
        Streamer().records[0].state = RESSTATE_LOADED;
    }
    void TearDown() override
    {
        Streamer().records[0].state = savedState;
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            if (r.ped && r.ped->IsPlayerType()) {
                CWorldGrid::RemoveEntity(r.ped);
                delete r.ped;
            }
            r.ped = nullptr;
        }
        testkit::ResetPedSquads();
        ScriptCommandsTest::TearDown();
        TearDownWorld();
    }
    void CreatePlayer(float z)
    {
        ScriptCode code;
        code.Label("s").Op(4).Global(kA).Int(99);
        code.Op(83).Int(0).Float(10.0f).Float(20.0f).Float(z).Global(kA).Op(2503).Global(kA);
        RunOnce(code);
    }
    decltype(Streamer().records[0].state) savedState{};
};

TEST_F(ScriptPedCommandsTest, MakesThePlayersPedAtThePointUnderThePlayersControl)
{
    CreatePlayer(5.0f);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    CPedEntity* ped = CPlayerRecord::ms_players[0].ped;
    ASSERT_NE(ped, nullptr);
    EXPECT_TRUE(ped->IsPlayerType());
    EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
    EXPECT_TRUE(ped->IsInWorldList());
    const CVec3 at = ped->GetPosition();
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.y, 20.0f);
    EXPECT_FLOAT_EQ(at.z, 5.0f + ped->GetBaseHeight());
    ASSERT_NE(ped->mind, nullptr);
    EXPECT_NE(dynamic_cast<CTaskSimplePlayerControl*>(ped->mind->taskManager.GetPrimary(4)), nullptr);
}

TEST_F(ScriptPedCommandsTest, AFullPedPoolMakesNothingAndStoresMinusOne)
{
    std::vector<CPedEntity*> filler;
    while (CPedEntity* p = new CPedEntity(4))
        filler.push_back(p);
    CreatePlayer(5.0f);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    EXPECT_EQ(CPlayerRecord::ms_players[0].ped, nullptr);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u);
    for (CPedEntity* p : filler)
        delete p;
}

// 160 reads a ped's position; 155 deletes it, after which its handle names nothing and both commands leave
// everything alone.
TEST_F(ScriptPedCommandsTest, PedPositionAndDeletionThroughAHandle)
{
    CPedEntity* ped = new CPedEntity(4);
    ped->SetPosition(CVec3(1.0f, 2.0f, 3.0f));
    CWorldGrid::AddEntity(ped);
    const int32_t handle = CEntityPools::PedHandle(ped);
    const int32_t peds = CEntityPools::ms_pedPool->CountInUse();
    ScriptCode code;
    code.Label("s").Op(4).Global(kA).Int(-7);
    code.Op(160).Int(handle).Global(kA).Global(kB).Global(kZero);
    code.Op(2503).Global(kA).Op(2503).Global(kB).Op(2503).Global(kZero);
    code.Op(155).Int(handle).Op(4).Global(kA).Int(-7).Op(155).Int(handle);
    code.Op(160).Int(handle).Global(kA).Global(kB).Global(kZero).Op(2503).Global(kA);
    RunOnce(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{Bits(1.0f), Bits(2.0f), Bits(3.0f), -7}));
    EXPECT_EQ(CEntityPools::PedFromHandle(handle), nullptr);
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), peds - 1);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// 155 on the player's own ped deletes it and leaves the player record empty: the next frame's focus is the origin,
// not a read of the deleted ped.
TEST_F(ScriptPedCommandsTest, DeletingThePlayersPedEmptiesItsRecord)
{
    CreatePlayer(5.0f);
    CPedEntity* ped = CPlayerRecord::ms_players[0].ped;
    ASSERT_NE(ped, nullptr);
    const int32_t handle = CEntityPools::PedHandle(ped);
    ScriptCode code;
    code.Label("s").Op(155).Int(handle);
    RunOnce(code);
    EXPECT_EQ(CEntityPools::PedFromHandle(handle), nullptr);
    EXPECT_EQ(CPlayerRecord::ms_players[0].ped, nullptr);
    const CVec3 focus = CPlayerRecord::GetFocusPosition(0);
    EXPECT_EQ(focus.x, 0.0f);
    EXPECT_EQ(focus.y, 0.0f);
    EXPECT_EQ(focus.z, 0.0f);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// 154 by ped type and model: police kinds from the police models, street peds otherwise; placed 1 above the
// point, held still and owned by the script; a mission thread freezes it and lists it for the cleanup.
TEST_F(ScriptPedCommandsTest, CreatePedBuildsByTypeAndModel)
{
    struct Case {
        int32_t type;
        int32_t model;
        bool mission;
        int32_t policeKind;   // -1: not a police ped
    };
    const Case cases[] = {
        {6, 286, false, 4}, {6, 283, true, 7}, {6, 281, false, 0}, {6, 3, false, 3}, {4, kPedModel, true, -1},
        {4, -2, false, -1},   // entry 2 of the model name table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " model " << c.model << " mission " << c.mission);
        const int32_t scriptPeds = CPedSpawner::scriptCount;
        ScriptCode code;
        code.Label("s").Op(154).Int(c.type).Int(c.model).Float(10.0f).Float(20.0f).Float(5.0f).Global(kA);
        code.Op(2503).Global(kA).Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s")->isMission = c.mission ? 1 : 0;
        CScriptEngine::modelNames[2].modelId = kPedModel;
        g_trace.clear();
        Frame();
        ASSERT_EQ(g_trace.size(), 1u);
        CPedEntity* ped = CEntityPools::PedFromHandle(g_trace[0]);
        ASSERT_NE(ped, nullptr);
        auto* cop = dynamic_cast<CPolicePed*>(ped);
        if (c.policeKind >= 0) {
            ASSERT_NE(cop, nullptr);
            EXPECT_EQ(cop->policeKind, c.policeKind);
        } else {
            EXPECT_EQ(cop, nullptr);
            EXPECT_EQ(ped->m_modelIndex, kPedModel);
        }
        EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
        EXPECT_FALSE(ped->HasPedFlag(31));
        EXPECT_TRUE(ped->IsInWorldList());
        EXPECT_FLOAT_EQ(ped->GetPosition().z, 6.0f);
        EXPECT_EQ(ped->HasFlag(ENTITY_FLAG_AT_REST_HARD), c.mission);
        bool listed = false;
        for (int32_t i = 0; i < CMissionCleanupList::count; ++i)
            listed |= CMissionCleanupList::entries[i].type == 2 && CMissionCleanupList::entries[i].handle == g_trace[0];
        EXPECT_EQ(listed, c.mission) << "only a mission thread's ped goes on the cleanup list";
        EXPECT_EQ(CPedSpawner::scriptCount, scriptPeds + 1);
        ASSERT_NE(ped->mind, nullptr);
        EXPECT_NE(dynamic_cast<CTaskSimpleHoldStill*>(ped->mind->taskManager.GetPrimary(4)), nullptr);
        CScriptEngine::DeletePed(ped);
    }
}

TEST_F(ScriptPedCommandsTest, CreatePedOnAFullPoolMakesNothing)
{
    std::vector<CPedEntity*> filler;
    while (CPedEntity* p = new CPedEntity(4))
        filler.push_back(p);
    const int32_t scriptPeds = CPedSpawner::scriptCount;
    const int32_t listed = CMissionCleanupList::count;
    ScriptCode code;
    code.Label("s").Op(154).Int(6).Int(286).Float(0.0f).Float(0.0f).Float(0.0f).Global(kA).Op(2503).Global(kA);
    code.Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s")->isMission = 1;
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    EXPECT_EQ(CPedSpawner::scriptCount, scriptPeds);
    EXPECT_EQ(CMissionCleanupList::count, listed);
    for (CPedEntity* p : filler)
        delete p;
}

// The vehicle commands by handle: position, style, cruise speed (limited by the handling), stop (kept for missions
// 57 and 58) and deletion, after which the handle names nothing and every command leaves everything alone.
TEST_F(ScriptPedCommandsTest, VehicleCommandsThroughAHandle)
{
    CCarHandling handling{};
    handling.transmission.topSpeed = 1.0f;
    CVehicleEntity* car = new CVehicleEntity;
    car->GetFullMatrix().position = CVec3(4.0f, 5.0f, 6.0f);
    CWorldGrid::AddEntity(car);
    CVehicleEntity* kept = new CVehicleEntity;
    CWorldGrid::AddEntity(kept);
    kept->driveState.driveMission = 57;
    car->driveState.driveMission = 8;
    const int32_t handle = CEntityPools::VehicleHandle(car);
    const int32_t keptHandle = CEntityPools::VehicleHandle(kept);

    ScriptCode code;
    code.Label("s").Op(170).Int(handle).Global(kA).Global(kB).Global(kZero);
    code.Op(2503).Global(kA).Op(2503).Global(kB).Op(2503).Global(kZero);
    code.Op(174).Int(handle).Int(3).Op(173).Int(handle).Float(300.5f).Op(169).Int(handle).Op(169).Int(keptHandle);
    code.Wait(0);
    code.Op(173).Int(handle).Float(100.0f).Op(173).Int(keptHandle).Float(-5.0f).Wait(0);
    code.Op(166).Int(handle).Op(166).Int(handle).Op(169).Int(handle).Op(4).Global(kA).Int(-7);
    code.Op(170).Int(handle).Global(kA).Global(kB).Global(kZero).Op(2503).Global(kA);
    code.Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{Bits(4.0f), Bits(5.0f), Bits(6.0f)}));
    EXPECT_EQ(car->driveState.driveStyle, 3);
    EXPECT_EQ(car->driveState.cruiseSpeed, 255);
    EXPECT_EQ(car->driveState.driveMission, 0);
    EXPECT_EQ(kept->driveState.driveMission, 57);
    car->handling = &handling;
    Frame();
    EXPECT_EQ(car->driveState.cruiseSpeed, 60);
    EXPECT_EQ(kept->driveState.cruiseSpeed, 0);
    Frame();
    EXPECT_EQ(g_trace.back(), -7);
    EXPECT_EQ(CEntityPools::VehicleFromHandle(handle), nullptr);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    CWorldGrid::RemoveEntity(kept);
    delete kept;
}

// A z of -100 or below means the ground: for placing the player and a ped, and for the camera's sphere test.
TEST_F(ScriptPedCommandsTest, GroundHeightForLowZ)
{
    Ground(7.0f);
    const CPlacementMatrix savedCamera = CGameCamera::cameraMatrix;
    const float savedRadius = CGameCamera::sphereTestRadiusSquared;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 7.0f);
    CGameCamera::SetSphereTestRadius(1.0f);
    CPedEntity* walker = Ped(4, CVec3(0.0f, 0.0f, 30.0f));
    ScriptCode code;
    code.Label("s").Op(161).Int(CEntityPools::PedHandle(walker)).Float(3.0f).Float(4.0f).Float(-100.0f);
    code.Op(194).Float(0.0f).Float(0.0f).Float(-100.0f).Float(0.5f).Op(2504);
    code.Op(194).Float(0.0f).Float(0.0f).Float(100.0f).Float(0.5f).Op(2504);
    code.Op(83).Int(0).Float(1.0f).Float(2.0f).Float(-100.0f).Global(kA);
    RunOnce(code);
    CGameCamera::cameraMatrix = savedCamera;
    CGameCamera::sphereTestRadiusSquared = savedRadius;
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0}));
    const CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->GetPosition().z, 7.0f + player->GetBaseHeight(), 0.01f);
    EXPECT_FLOAT_EQ(walker->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(walker->GetPosition().y, 4.0f);
    EXPECT_NEAR(walker->GetPosition().z, 7.0f + walker->GetBaseHeight(), 0.01f);
}

} // namespace

#include "Code/Core/GameFlow.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/Markers.h"
#include "testkit/WorldEffectsLog.h"
#include "tests/Code/paths/RoadFixture.h"

namespace {

// The vehicle and area commands over flat ground at height 2 with a loaded car model; a road runs along y = 0 from
// x = 0 to 80 when a test lays it.
class ScriptVehicleCommandsTest : public ScriptPedCommandsTest {
protected:
    static constexpr int32_t kCarModel = 400;

    void SetUp() override
    {
        ScriptPedCommandsTest::SetUp();
        CRoadNetwork::Init();
        CTrafficControl::Init();
        MarkerLog::Clear();
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kCarModel] = &carDef;
        savedCarState = Streamer().records[kCarModel].state;
        Streamer().records[kCarModel].state = RESSTATE_LOADED;
        Ground(2.0f);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
        CModelDefStore::ms_models[kCarModel] = nullptr;
        Streamer().records[kCarModel].state = savedCarState;
        MarkerLog::Clear();
        CTrafficControl::Init();
        CRoadNetwork::Init();
        ScriptPedCommandsTest::TearDown();
    }

    // The road, and a stretch of another road network at y = 25 that it does not reach.
    void LayRoad()
    {
        std::vector<int32_t> n;
        for (int32_t i = 0; i < 5; ++i) {
            n.push_back(road.AddCarNode(20.0f * i, 0.0f, 2.0f));
            if (i > 0)
                road.Connect(n[i - 1], n[i], 20, 0, road.AddNavLink(n[i - 1], n[i], 1, 1));
        }
        const int32_t a = road.AddCarNode(-25.0f, 25.0f, 2.0f), b = road.AddCarNode(-5.0f, 25.0f, 2.0f);
        road.Node(a).region = road.Node(b).region = 2;
        road.Connect(a, b, 20, 0, road.AddNavLink(a, b, 1, 1));
        for (int32_t area : road.UsedAreas())
            ASSERT_TRUE(LoadAreaBytes(area, road.BuildArea(area)));
    }

    // A car facing +x.
    static CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* car = new CCarEntity(kCarModel, 2, true);
        car->EnsureMatrix();
        car->m_matrix->right = CVec3(0.0f, -1.0f, 0.0f);
        car->m_matrix->forward = CVec3(1.0f, 0.0f, 0.0f);
        car->m_matrix->up = CVec3(0.0f, 0.0f, 1.0f);
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        return car;
    }

    // Runs `code` once in a thread of its own.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        Frame();
        return t;
    }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    decltype(Streamer().records[0].state) savedCarState{};
    testkit::RoadNetworkWriter road;
};

// The area tests look at a ped (or the vehicle it sits in) or a vehicle; corners may come in either order and the
// bounds count as inside; a handle that names nothing answers false and marks nothing.
TEST_F(ScriptVehicleCommandsTest, TheSecondPlayersArrivalForgetsTheRememberedVehicles)
{
    CCarEntity* first = Car(CVec3(5.0f, 5.0f, 2.5f));
    CCarEntity* second = Car(CVec3(15.0f, 5.0f, 2.5f));
    for (const int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        CTrafficControl::RememberVehicle(first);
        CTrafficControl::RememberVehicle(second);
        ScriptCode code;
        code.Label("s").Op(83).Int(index).Float(30.0f + 10.0f * index).Float(20.0f).Float(-100.0f).Global(kA);
        RunOnce(code);
        ASSERT_NE(CPlayerRecord::ms_players[index].ped, nullptr);
        // The first player keeps them; the two-player game starts without them.
        EXPECT_EQ(CTrafficControl::IsRememberedVehicle(first), index == 0);
        EXPECT_EQ(CTrafficControl::IsRememberedVehicle(second), index == 0);
    }
}

TEST_F(ScriptVehicleCommandsTest, AreaTestsByRectangleAndBox)
{
    CPedEntity* walker = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    CPedEntity* rider = Ped(4, CVec3(50.0f, 50.0f, 3.0f));
    CCarEntity* car = Car(CVec3(10.0f, 2.0f, 3.0f));
    rider->SetVehicle(car);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedEntity* gonePed = new CPedEntity(4);
    const int32_t goneHandle = CEntityPools::PedHandle(gonePed);
    delete gonePed;
    CVehicleEntity* goneVehicle = new CVehicleEntity;
    const int32_t goneVehicleHandle = CEntityPools::VehicleHandle(goneVehicle);
    delete goneVehicle;
    const int32_t w = CEntityPools::PedHandle(walker), r = CEntityPools::PedHandle(rider);
    const int32_t c = CEntityPools::VehicleHandle(car);

    struct Case {
        const char* what;
        uint16_t op;
        int32_t handle;
        CVec3 a, b;
        bool inside;
        bool named = true;
    };
    const Case cases[] = {
        {"ped in the rectangle", 163, w, {0, 0, 0}, {10, 10, 0}, true},
        {"corners the other way", 163, w, {10, 10, 0}, {0, 0, 0}, true},
        {"on the bound", 163, w, {5, 5, 0}, {8, 8, 0}, true},
        {"outside", 163, w, {6, 0, 0}, {10, 10, 0}, false},
        {"a rider by its vehicle", 163, r, {9, 1, 0}, {11, 3, 0}, true},
        {"not by the rider's own place", 163, r, {40, 40, 0}, {60, 60, 0}, false},
        {"ped in the box", 164, w, {0, 0, 2}, {10, 10, 4}, true},
        {"ped under the box", 164, w, {0, 0, 4}, {10, 10, 8}, false},
        {"a rider in the box by its vehicle", 164, r, {9, 1, 3}, {11, 3, 3}, true},
        {"vehicle in the rectangle", 176, c, {10, 2, 0}, {0, 0, 0}, true},
        {"vehicle outside the rectangle", 176, c, {11, 0, 0}, {20, 10, 0}, false},
        {"vehicle in the box", 177, c, {0, 0, 0}, {20, 20, 5}, true},
        {"vehicle above the box", 177, c, {0, 0, 0}, {20, 20, 2.5f}, false},
        {"a ped handle that names nothing", 163, goneHandle, {-100, -100, 0}, {100, 100, 0}, false, false},
        {"a ped handle that names nothing, box", 164, goneHandle, {-100, -100, -100}, {100, 100, 100}, false, false},
        {"a vehicle handle that names nothing", 176, goneVehicleHandle, {-100, -100, 0}, {100, 100, 0}, false, false},
        {"a vehicle handle that names nothing, box", 177, goneVehicleHandle, {-100, -100, -100}, {100, 100, 100},
         false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const bool box = k.op == 164 || k.op == 177;
        ScriptCode code;
        code.Label("s").Op(2500).Op(k.op).Int(k.handle).Float(k.a.x).Float(k.a.y);
        if (box)
            code.Float(k.a.z);
        code.Float(k.b.x).Float(k.b.y);
        if (box)
            code.Float(k.b.z);
        code.Int(1).Op(2504);
        g_trace.clear();
        MarkerLog::Clear();
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.inside ? 1 : 0}));
        EXPECT_EQ(MarkerLog::RingCount(), k.named ? 1 : 0);
    }
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// The area marker: centred on the area with half sizes to the larger corner, 2 above the ground for a rectangle and
// halfway up a box; none with the switch at 0; one owner per thread and command site, the same on every frame.
TEST_F(ScriptVehicleCommandsTest, AreaMarkersOnePerThreadAndCommand)
{
    CPedEntity* walker = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    const int32_t w = CEntityPools::PedHandle(walker);
    ScriptCode code;
    code.Label("s").Op(163).Int(w).Float(10.0f).Float(-4.0f).Float(0.0f).Float(6.0f).Int(1);
    code.Op(164).Int(w).Float(0.0f).Float(0.0f).Float(1.0f).Float(4.0f).Float(8.0f).Float(5.0f).Int(1);
    code.Op(163).Int(w).Float(0.0f).Float(0.0f).Float(1.0f).Float(1.0f).Int(0);
    code.Wait(0).Jump("s");
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    StartAt(layout, file, "s");
    Frame();
    ASSERT_EQ(MarkerLog::RingCount(), 4);
    const MarkerLog::Ring* q = MarkerLog::Rings().data();
    EXPECT_EQ(q[0].position, CVec3(5.0f, 1.0f, 4.0f)) << "2 above the ground at the centre";
    EXPECT_FLOAT_EQ(q[0].halfX, 5.0f);
    EXPECT_FLOAT_EQ(q[0].halfY, 5.0f);
    EXPECT_EQ(q[1].position, CVec3(2.0f, 4.0f, 3.0f)) << "halfway up the box";
    EXPECT_FLOAT_EQ(q[1].halfX, 2.0f);
    EXPECT_FLOAT_EQ(q[1].halfY, 4.0f);
    std::vector<uint64_t> owners;
    for (int32_t i = 0; i < 4; ++i)
        owners.push_back(q[i].ownerId);
    std::vector<uint64_t> distinct = owners;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "two threads, two sites each";

    MarkerLog::Clear();
    Frame();
    ASSERT_EQ(MarkerLog::RingCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(MarkerLog::Rings()[i].ownerId, owners[i]) << "the same marker next frame";
}

// 165 makes the vehicle through the traffic code: on the ground for z -100, standing on its base height, abandoned
// and on no mission; a mission thread's vehicle is frozen and listed for the cleanup. A full pool makes nothing.
TEST_F(ScriptVehicleCommandsTest, CreateVehicleThroughTheTrafficCode)
{
    struct Case {
        float z;
        bool mission;
        int32_t model;
        float expectedZ;   // before the base height
    };
    const Case cases[] = {{-100.0f, false, kCarModel, 2.0f}, {7.0f, true, kCarModel, 7.0f}, {-100.0f, true, -3, 2.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "z " << k.z << " mission " << k.mission);
        ScriptCode code;
        code.Label("s").Op(165).Int(k.model).Float(3.0f).Float(4.0f).Float(k.z).Global(kA).Op(2503).Global(kA);
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s")->isMission = k.mission ? 1 : 0;
        CScriptEngine::modelNames[3].modelId = kCarModel;
        g_trace.clear();
        Frame();
        ASSERT_EQ(g_trace.size(), 1u);
        CVehicleEntity* v = CEntityPools::VehicleFromHandle(g_trace[0]);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->m_modelIndex, kCarModel);
        EXPECT_FLOAT_EQ(v->GetPosition().x, 3.0f);
        EXPECT_NEAR(v->GetPosition().z, k.expectedZ + 0.5f, 0.01f);
        EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
        EXPECT_EQ(v->HasFlag(ENTITY_FLAG_AT_REST_HARD), k.mission);
        int32_t listed = 0;
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            listed += e.type == 1 && e.handle == g_trace[0];
        EXPECT_EQ(listed, k.mission ? 1 : 0);
    }

    std::vector<CVehicleEntity*> filler;
    while (CVehicleEntity* v = new CVehicleEntity)
        filler.push_back(v);
    ScriptCode code;
    code.Label("s").Op(4).Global(kA).Int(99).Op(165).Int(kCarModel).Float(3.0f).Float(4.0f).Float(5.0f).Global(kA);
    code.Op(2503).Global(kA);
    g_trace.clear();
    Run(code, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    EXPECT_EQ(CMissionCleanupList::count, 0) << "nothing listed";
    for (CVehicleEntity* v : filler)
        delete v;
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;

    // A model id past the last model names no model: nothing is made.
    ScriptCode past;
    past.Label("s").Op(165).Int(kModelCount + 65680).Float(3.0f).Float(4.0f).Float(5.0f).Global(kA);
    past.Op(2503).Global(kA);
    g_trace.clear();
    Run(past, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
}

// 167 sends a vehicle to a point: on mission 8 along a planned road route, on mission 9 straight at a point no route
// reaches; the target stands on the vehicle's base height (the ground for z -100); the traffic AI drives it, its
// engine runs unless locked off, a stopped cruise speed becomes 1 and the order is timed. Missions 57 and 58 stay.
TEST_F(ScriptVehicleCommandsTest, DriveToAPoint)
{
    LayRoad();
    struct Case {
        const char* what;
        CVec3 target;
        int8_t mission;
        uint8_t cruise;
        bool lockedOff;
        int8_t expectedMission;
        uint8_t expectedCruise;
        float expectedZ;
    };
    const Case cases[] = {
        {"along the road", {79.0f, 1.0f, 2.0f}, 0, 0, false, 8, 1, 2.0f},
        {"where the road does not lead", {-15.0f, 25.0f, -100.0f}, 0, 5, true, 9, 5, 2.0f},
        {"kept mission 57", {79.0f, 1.0f, 6.0f}, 57, 1, false, 57, 1, 6.0f},
        {"kept mission 58", {79.0f, 1.0f, 6.0f}, 58, 2, false, 58, 2, 6.0f},
    };
    CFrameClock::gameTimeMs = 50000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CCarEntity* car = Car(CVec3(1.0f, 1.0f, 2.5f));
        car->driveState.driveMission = k.mission;
        car->driveState.cruiseSpeed = k.cruise;
        car->SetVehicleFlag(VehicleFlag::engineLockedOff, k.lockedOff);
        car->SetVehicleFlag(VehicleFlag::engineOn, k.lockedOff);
        ScriptCode code;
        code.Label("s").Op(167).Int(CEntityPools::VehicleHandle(car)).Float(k.target.x).Float(k.target.y);
        code.Float(k.target.z);
        Run(code);
        const CVehicleDriveState& d = car->driveState;
        EXPECT_EQ(d.driveMission, k.expectedMission);
        EXPECT_EQ(d.cruiseSpeed, k.expectedCruise);
        EXPECT_EQ(d.targetPoint, CVec3(k.target.x, k.target.y, k.expectedZ + 0.5f));
        EXPECT_EQ(car->GetStatus(), 3);
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::engineOn), !k.lockedOff);
        EXPECT_EQ(d.lastUnblockedTime, CFrameClock::gameTimeMs);
        CWorldGrid::RemoveEntity(car);
        delete car;
    }
}

// 168 puts a vehicle on the roads to drive around (mission 1, 57 and 58 kept) with the end of a driving order; 175
// sets any mission with the engine rule and the order time but leaves the cruise speed; 171 moves a vehicle to a
// point standing on its base height. Handles that name nothing change nothing.
TEST_F(ScriptVehicleCommandsTest, DriveAroundSetMissionAndPlace)
{
    LayRoad();
    CFrameClock::gameTimeMs = 60000;
    CCarEntity* wanderer = Car(CVec3(21.0f, 1.0f, 2.5f));
    CCarEntity* kept = Car(CVec3(41.0f, 1.0f, 2.5f));
    CCarEntity* ordered = Car(CVec3(-10.0f, -10.0f, 2.5f));
    kept->driveState.driveMission = 58;
    wanderer->driveState.cruiseSpeed = 0;
    ordered->driveState.cruiseSpeed = 0;
    ordered->SetVehicleFlag(VehicleFlag::engineLockedOff, true);
    ordered->SetVehicleFlag(VehicleFlag::engineOn, true);
    CVehicleEntity* gone = new CVehicleEntity;
    const int32_t goneHandle = CEntityPools::VehicleHandle(gone);
    delete gone;

    ScriptCode code;
    code.Label("s").Op(168).Int(CEntityPools::VehicleHandle(wanderer)).Op(168).Int(CEntityPools::VehicleHandle(kept));
    code.Op(175).Int(CEntityPools::VehicleHandle(ordered)).Int(12);
    code.Op(171).Int(CEntityPools::VehicleHandle(ordered)).Float(-5.0f).Float(6.0f).Float(-100.0f);
    code.Op(167).Int(goneHandle).Float(1.0f).Float(1.0f).Float(1.0f).Op(168).Int(goneHandle);
    code.Op(171).Int(goneHandle).Float(1.0f).Float(1.0f).Float(1.0f).Op(175).Int(goneHandle).Int(3);
    Run(code);

    EXPECT_FALSE(wanderer->driveState.currentNode.IsNone()) << "on the road";
    EXPECT_EQ(wanderer->driveState.driveMission, 1);
    EXPECT_EQ(wanderer->driveState.cruiseSpeed, 1);
    EXPECT_TRUE(wanderer->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(wanderer->driveState.lastUnblockedTime, CFrameClock::gameTimeMs);
    EXPECT_EQ(kept->driveState.driveMission, 58);
    EXPECT_FALSE(kept->driveState.currentNode.IsNone());

    EXPECT_EQ(ordered->driveState.driveMission, 12);
    EXPECT_EQ(ordered->driveState.cruiseSpeed, 0);
    EXPECT_FALSE(ordered->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(ordered->driveState.lastUnblockedTime, CFrameClock::gameTimeMs);
    EXPECT_FLOAT_EQ(ordered->GetPosition().x, -5.0f);
    EXPECT_FLOAT_EQ(ordered->GetPosition().y, 6.0f);
    EXPECT_NEAR(ordered->GetPosition().z, 2.5f, 0.05f) << "on the ground, on its base height";
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

} // namespace

#include "Code/Core/NameKey.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"

namespace {

// The message commands over a small text table.
class ScriptMessageCommandsTest : public ScriptCommandsTest {
protected:
    void SetUp() override
    {
        ScriptCommandsTest::SetUp();
        CScreenMessages::Init();
        savedRows = CTextTable::mainRows;
        savedRowCount = CTextTable::mainRowCount;
        static const uint16_t kTexts[][8] = {{'H', 'i', 0}, {'~', 'z', '~', 'S', 'u', 'b', 0}, {'F', 'a', 'i', 'l', 0}};
        const char* keys[] = {"HELLO", "SUB1", "M_FAIL"};
        for (int32_t i = 0; i < 3; ++i)
            rows[i] = {kTexts[i], NameKeyUpperCase(keys[i])};
        std::sort(rows, rows + 3, [](const CTextKeyRow& a, const CTextKeyRow& b) { return a.hash < b.hash; });
        CTextTable::mainRows = rows;
        CTextTable::mainRowCount = 3;
    }
    void TearDown() override
    {
        CTextTable::mainRows = savedRows;
        CTextTable::mainRowCount = savedRowCount;
        CScreenMessages::Init();
        CFrontEndOptions::subtitles = 1;
        CScriptEngine::printHistory = 1;
        CSaveGame::saveFlowState = 0;
        CSaveGame::offerCheckpointSave = 0;
        CControlPad::ResetAll();
        ScriptCommandsTest::TearDown();
    }

    // Runs `code` once in a thread of that name.
    void RunNamed(ScriptCode& code, const char* name)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        scripttest::NameThread(StartAt(layout, file, "s"), name);
        Frame();
    }

    CTextKeyRow rows[3];
    CTextKeyRow* savedRows = nullptr;
    uint32_t savedRowCount = 0;
};

// 186 shows the label's text in style slot style - 1; 187 queues a brief and 188 shows one now, passing the flag and
// remembering it unless the print-history byte was cleared, which they set again; 190 clears briefs and big
// messages.
TEST_F(ScriptMessageCommandsTest, BigMessagesBriefsAndClearing)
{
    const uint16_t* hi = CTextTable::Lookup("HELLO");
    ScriptCode code;
    code.Label("s").Op(186).ShortText("HELLO").Int(3000).Int(2);
    code.Op(187).ShortText("HELLO").Int(2000).Int(7).Op(187).ShortText("M_FAIL").Int(1000).Int(0);
    RunNamed(code, "intro");
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].text, hi);
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].duration, 3000);
    EXPECT_EQ(CScreenMessages::briefs[0].text, hi);
    EXPECT_STREQ(CScreenMessages::briefs[0].key, "HELLO");
    EXPECT_EQ(CScreenMessages::briefs[0].duration, 2000);
    EXPECT_EQ(CScreenMessages::briefs[0].callerValue, 7);
    EXPECT_EQ(CScreenMessages::briefs[0].remember, 1);
    EXPECT_EQ(CScreenMessages::briefs[1].text, CTextTable::Lookup("M_FAIL"));

    CScriptEngine::printHistory = 0;
    ScriptCode now;
    now.Label("s").Op(188).ShortText("M_FAIL").Int(500).Int(3);
    RunNamed(now, "intro");
    EXPECT_EQ(CScreenMessages::briefs[0].text, CTextTable::Lookup("M_FAIL"));
    EXPECT_EQ(CScreenMessages::briefs[0].callerValue, 3);
    EXPECT_EQ(CScreenMessages::briefs[0].remember, 0) << "the cleared byte holds the brief out of the history";
    EXPECT_EQ(CScriptEngine::printHistory, 1);

    ScriptCode clear;
    clear.Label("s").Op(190);
    RunNamed(clear, "intro");
    for (const CScreenMessage& b : CScreenMessages::briefs)
        EXPECT_EQ(b.text, nullptr);
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].text, nullptr);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// A style number at the bottom of the integer range names no slot: 186 shows nothing rather than overflowing.
TEST_F(ScriptMessageCommandsTest, BigMessageStyleAtTheIntegerLimitShowsNothing)
{
    ScriptCode code;
    code.Label("s").Op(186).ShortText("HELLO").Int(3000).Int(INT32_MIN);
    RunNamed(code, "intro");
    for (const auto& slot : CScreenMessages::bigMessages)
        EXPECT_EQ(slot[0].text, nullptr);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// Texts beginning "~z~" are briefed only while subtitles are on; other texts always.
TEST_F(ScriptMessageCommandsTest, SubtitleTextsFollowTheSubtitlesOption)
{
    struct Case {
        uint16_t op;
        const char* label;
        uint8_t subtitles;
        bool shown;
    };
    const Case cases[] = {
        {187, "SUB1", 0, false}, {188, "SUB1", 0, false}, {187, "SUB1", 1, true},
        {188, "SUB1", 1, true},  {187, "HELLO", 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.op << " " << k.label << " subtitles " << int{k.subtitles});
        CScreenMessages::Init();
        CFrontEndOptions::subtitles = k.subtitles;
        ScriptCode code;
        code.Label("s").Op(k.op).ShortText(k.label).Int(1000).Int(0);
        RunNamed(code, "intro");
        EXPECT_EQ(CScreenMessages::briefs[0].text != nullptr, k.shown);
    }
}

// Failure messages start the save flow's countdown (state 2) while a checkpoint save is on offer and the flow is
// idle, except in "desert5"; "mtbiker" showing "RACES_8" starts it whatever the state; two briefs ask pad 0 to offer
// the steering help.
TEST_F(ScriptMessageCommandsTest, SpecialLabels)
{
    struct Case {
        uint16_t op;
        const char* label;
        const char* thread;
        uint8_t offer;
        int32_t state, expectedState;
        bool steeringHelp;
    };
    const Case cases[] = {
        {186, "M_FAIL", "intro", 1, 0, 2, false},   {186, "M_FAIL", "intro", 0, 0, 0, false},
        {186, "M_FAIL", "desert5", 1, 0, 0, false}, {186, "M_FAIL", "intro", 1, 5, 5, false},
        {187, "DES9_42", "intro", 1, 0, 2, false},  {187, "DES9_42", "desert5", 1, 0, 0, false},
        {187, "M_FAIL", "intro", 1, 0, 0, false},   {186, "DES9_42", "intro", 1, 0, 0, false},
        {186, "RACES_8", "mtbiker", 0, 0, 2, false}, {186, "RACES_8", "mtbiker", 0, 5, 2, false},
        {186, "RACES_8", "intro", 1, 0, 0, false},  {187, "WUZ1_DA", "intro", 0, 0, 0, true},
        {187, "GAR2_10", "intro", 0, 0, 0, true},   {188, "WUZ1_DA", "intro", 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.op << " " << k.label << " in " << k.thread << " offer "
                                        << int{k.offer} << " state " << k.state);
        CControlPad::ResetAll();
        CSaveGame::offerCheckpointSave = k.offer;
        CSaveGame::saveFlowState = k.state;
        ScriptCode code;
        code.Label("s").Op(k.op).ShortText(k.label).Int(1000).Int(1);
        RunNamed(code, k.thread);
        EXPECT_EQ(CSaveGame::saveFlowState, k.expectedState);
        EXPECT_EQ(CControlPad::ForPlayer(0)->steeringHelpPending != 0, k.steeringHelp);
    }
}

} // namespace

#include "Code/Core/BuildingEntity.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/StreamedScriptStore.h"

namespace {

// The upside-down watch counts the clamped frame time while the up axis points down (or lies low with fewer than
// four wheels down) and the vehicle's own test agrees; a watch of a vehicle that is gone is freed.
TEST_F(ScriptVehicleCommandsTest, UpsideDownWatchByUpAxisWheelsAndOwnTest)
{
    struct Case {
        const char* what;
        float upZ;
        uint8_t wheels;
        bool counts;
    } cases[] = {
        {"on its roof", -1.0f, 4, true},
        {"on its roof, no wheels down", -0.95f, 0, true},
        {"on its side, 2 wheels down: not overturned by its own test", 0.2f, 2, false},
        {"tipped back: its own test disagrees", -0.5f, 4, false},
        {"upright, no wheels down", 0.9f, 0, false},
    };
    CFrameClock::timeStepRaw = 5.0f;   // clamped to 3: 60 ms
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
        car->m_matrix->up.z = k.upZ;
        car->wheelsOnGround = k.wheels;
        CScriptUpsideDownWatch& watch = CScriptEngine::upsideDownWatches[2];
        watch = {CEntityPools::VehicleHandle(car), 500};
        CScriptEngine::UpdateUpsideDownCars();
        EXPECT_EQ(CScriptEngine::IsVehicleUpsideDown(car), k.counts);
        EXPECT_EQ(watch.time, k.counts ? 560u : 0u);
        CWorldGrid::RemoveEntity(car);
        delete car;
        CScriptEngine::UpdateUpsideDownCars();
        EXPECT_EQ(watch.vehicle, -1);
    }
    CFrameClock::timeStepRaw = 1.0f;
}

// A driven car is measured only once more than the interval has passed; a wanted warp waits until the car is out
// of view and takes the first nearest road node whose roadside point is unseen and free.
TEST_F(ScriptVehicleCommandsTest, StuckWatchMeasuresAfterItsIntervalAndWarpsUnseenOntoFreeGround)
{
    LayRoad();
    CCarEntity* car = Car(CVec3(31.0f, 9.0f, 3.0f));
    car->SetDriver(Ped(4, CVec3(31.0f, 9.0f, 3.0f)));
    const int32_t handle = CEntityPools::VehicleHandle(car);
    CScriptVehicleWatch& w = CScriptEngine::vehicleWatches[4];
    w = CScriptVehicleWatch{};
    w.vehicle = handle;
    w.radius = 1.0f;
    w.interval = 2000;
    CFrameClock::gameTimeMs = 10000;
    CScriptEngine::UpdateStuckCars();
    EXPECT_EQ(w.lastCheckTime, 10000u);

    CFrameClock::gameTimeMs = 12000;
    CScriptEngine::UpdateStuckCars();
    EXPECT_EQ(w.stuck, 0) << "2000 ms is not more than the interval";
    EXPECT_EQ(w.lastCheckTime, 10000u);
    CFrameClock::gameTimeMs = 12001;
    CScriptEngine::UpdateStuckCars();
    EXPECT_EQ(w.stuck, 1);
    EXPECT_EQ(w.lastCheckTime, 12001u);

    // The two nearest nodes' roadside points; a ped stands on the first unless a row moves it away.
    CNodeAddress previous{};
    const CNodeAddress first = CRoadNetwork::FindNthNearestNode(0, false, 0, false, false, &previous, 31, 9, 3, 1e6f);
    const CNodeAddress second = CRoadNetwork::FindNthNearestNode(0, false, 1, false, false, &previous, 31, 9, 3, 1e6f);
    bool loaded = false;
    const CVec3 firstPoint = CRoadNetwork::RoadsidePoint(first, &loaded);
    ASSERT_TRUE(loaded);
    const CVec3 secondPoint = CRoadNetwork::RoadsidePoint(second, &loaded);
    ASSERT_TRUE(loaded);
    CPedEntity* blocker = Ped(4, firstPoint);

    w.warpEnabled = w.warpIfStuck = 1;
    const CVec3 far(500.0f, 500.0f, 0.0f);
    struct Case {
        const char* what;
        CVec3 camera;
        int8_t nodes;
        bool blocked;
        const CVec3* warpedTo;
    } cases[] = {
        {"the car can be seen", CVec3(31.0f, 9.0f, 3.0f), 2, true, nullptr},
        {"one try, onto a ped", far, 1, true, nullptr},
        {"two tries, the second point seen", secondPoint, 2, true, nullptr},
        {"two tries", far, 2, true, &secondPoint},
        {"one try, the nearest free", far, 1, false, &firstPoint},
    };
    CGameCamera::SetSphereTestRadius(0.5f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        car->SetPosition(CVec3(31.0f, 9.0f, 3.0f));
        CWorldGrid::RemoveEntity(blocker);
        blocker->GetFullMatrix().position = k.blocked ? firstPoint : CVec3(-20.0f, -20.0f, 3.0f);
        CWorldGrid::AddEntity(blocker);
        CGameCamera::cameraMatrix.position = k.camera;
        w.warpNodes = k.nodes;
        w.stuck = 1;
        CScriptEngine::UpdateStuckCars();
        const CVec3 at = car->GetPosition();
        if (k.warpedTo) {
            EXPECT_FLOAT_EQ(at.x, k.warpedTo->x);
            EXPECT_FLOAT_EQ(at.y, k.warpedTo->y);
            EXPECT_EQ(w.stuck, 0) << "placing the car clears its stuck byte";
        } else {
            EXPECT_FLOAT_EQ(at.x, 31.0f);
            EXPECT_FLOAT_EQ(at.y, 9.0f);
        }
    }
    CGameCamera::SetSphereTestRadius(0.0f);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);

    CWorldGrid::RemoveEntity(car);
    delete car;
    CScriptEngine::UpdateStuckCars();
    EXPECT_EQ(w.vehicle, -1);
    EXPECT_EQ(w.lastPosition[0], -5000.0f);
    w = CScriptVehicleWatch{};
}

// Modes 1 and 2 sweep between A and B for good, mode 4 stops at A and forgets it, mode 3 follows its entity; the
// base and head objects turn to the target.
TEST_F(ScriptVehicleCommandsTest, SearchlightsSweepStopAndFollow)
{
    CScriptEngine::InitWorldAids();
    CScriptEngine::searchlightSlots[0].inUse = 1;
    CScriptSearchlight& light = CScriptEngine::searchlights[0];
    light.moveState = static_cast<int8_t>(0x80 | 1);
    light.pointA = CVec3(3.0f, 0.0f, 0.0f);
    light.pointB = CVec3(-3.0f, 0.0f, 0.0f);
    light.speed = 2.0f;
    std::vector<float> xs;
    for (int32_t i = 0; i < 10; ++i) {
        CScriptEngine::UpdateSearchlights();
        xs.push_back(light.target.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{2, 3, 1, -1, -3, -1, 1, 3, 1, -1}));

    light.target = CVec3(0.0f, 0.0f, 0.0f);
    light.moveState = static_cast<int8_t>(0x80 | 4);
    for (int32_t i = 0; i < 4; ++i)
        CScriptEngine::UpdateSearchlights();
    EXPECT_EQ(light.target, CVec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(light.moveState, static_cast<int8_t>(0x80));
    EXPECT_EQ(light.pointA, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(light.speed, 0.0f);

    CPedEntity* walker = Ped(4, CVec3(0.0f, 10.0f, 0.0f));
    auto* base = new CObjectEntity;
    base->EnsureMatrix();
    base->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    TrackRef(light.follow, static_cast<CWorldEntity*>(walker));
    TrackRef(light.base, static_cast<CWorldEntity*>(base));
    light.target = CVec3(0.0f, 0.0f, 0.0f);
    light.speed = 4.0f;
    light.moveState = static_cast<int8_t>(0x80 | 3);
    CScriptEngine::UpdateSearchlights();
    EXPECT_EQ(light.target, CVec3(0.0f, 4.0f, 0.0f));
    walker->SetPosition(CVec3(-2.0f, 5.0f, 0.0f));
    CScriptEngine::UpdateSearchlights();
    EXPECT_EQ(light.target, CVec3(-2.0f, 5.0f, 0.0f)) << "within reach it snaps";
    const CVec3 forward = base->GetFullMatrix().forward;
    EXPECT_NEAR(forward.x, -2.0f / std::sqrt(29.0f), 1e-4f);
    EXPECT_NEAR(forward.y, 5.0f / std::sqrt(29.0f), 1e-4f);

    CScriptEngine::searchlightCount = 1;
    CScriptEngine::RemoveSearchlight(CScriptEngine::searchlightSlots[0].generation << 16);
    EXPECT_EQ(CScriptEngine::searchlightSlots[0].inUse, 0);
    EXPECT_EQ(light.base, nullptr);
    EXPECT_EQ(light.follow, nullptr);
    EXPECT_EQ(CScriptEngine::searchlightCount, 0);
    delete base;
    CScriptEngine::InitWorldAids();
}

// Spheres are drawn every frame as red pulsing markers under their own ids; the model lists and the buildings the
// script changed.
TEST_F(ScriptVehicleCommandsTest, SpheresModelListsAndBuildingsPutBack)
{
    CScriptEngine::InitWorldAids();
    CScriptEngine::sphereSlots[3].inUse = 1;
    CScriptEngine::spheres[3] = {77, CVec3(1.0f, 2.0f, 3.0f), 4.5f};
    const int32_t placed = MarkerLog::MarkerCount();
    CScriptEngine::DrawSpheres();
    EXPECT_EQ(MarkerLog::MarkerCount(), placed + 1);
    const MarkerLog::Marker& m = MarkerLog::Last();
    EXPECT_EQ(m.id, 77u);
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.position, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m.r, 255);
    EXPECT_EQ(m.g + m.b, 0);
    EXPECT_EQ(m.a, 228);
    EXPECT_EQ(m.pulsePeriod, 2048);
    EXPECT_FLOAT_EQ(m.size, 4.5f);
    EXPECT_FLOAT_EQ(m.pulse, 0.1f);
    CVec3 centre;
    float radius = 0.0f;
    EXPECT_TRUE(CScriptEngine::GetSphere(3 | 1 << 16, &centre, &radius));
    EXPECT_FLOAT_EQ(radius, 4.5f);
    EXPECT_FALSE(CScriptEngine::GetSphere(3 | 2 << 16, &centre, &radius)) << "a stale generation";

    EXPECT_FALSE(CScriptEngine::IsModelSuppressed(400));
    CScriptEngine::suppressedModels[39] = 400;
    CScriptEngine::suppressedModels2[0] = 401;
    EXPECT_TRUE(CScriptEngine::IsModelSuppressed(400));
    EXPECT_FALSE(CScriptEngine::IsModelSuppressed2(400));
    EXPECT_TRUE(CScriptEngine::IsModelSuppressed2(401));

    CBuildingEntity swapped, hidden;
    swapped.SetModelIndexOnly(150);
    CWorldGrid::AddEntity(&swapped);
    hidden.m_flags &= ~(ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION);
    CScriptEngine::modelSwaps[24] = {&swapped, 401};
    CScriptEngine::hiddenBuildings[19] = &hidden;
    CScriptEngine::UndoModelSwaps();
    CScriptEngine::RestoreHiddenBuildings();
    EXPECT_EQ(swapped.m_modelIndex, 401);
    EXPECT_EQ(CScriptEngine::modelSwaps[24].building, nullptr);
    EXPECT_TRUE(hidden.HasFlag(ENTITY_FLAG_VISIBLE) && hidden.HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_EQ(CScriptEngine::hiddenBuildings[19], nullptr);
    CWorldGrid::RemoveEntity(&swapped);
    CScriptEngine::InitWorldAids();
}

} // namespace

namespace {

int32_t CleanupEntries(int32_t type, int32_t handle)
{
    int32_t n = 0;
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
        n += e.type == type && e.handle == handle;
    return n;
}

// 217 remembers the car a ped sits in as the mission's player vehicle once; a ped on foot answers -1.
TEST_F(ScriptVehicleCommandsTest, RememberedPlayerVehicle)
{
    CCarEntity* car = Car(CVec3(10.0f, 2.0f, 3.0f));
    car->creationSource = 1;
    CPedEntity* rider = Ped(4, CVec3(10.0f, 2.0f, 3.0f));
    rider->SetVehicle(car);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedEntity* walker = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    const int32_t c = CEntityPools::VehicleHandle(car);
    ScriptCode code;
    code.Label("s").Op(217).Int(CEntityPools::PedHandle(rider)).Global(kA).Op(2503).Global(kA);
    code.Op(217).Int(CEntityPools::PedHandle(rider)).Global(kA).Op(2503).Global(kA);
    code.Op(217).Int(CEntityPools::PedHandle(walker)).Global(kA).Op(2503).Global(kA);
    Run(code, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{c, c, -1}));
    EXPECT_EQ(CScriptEngine::playerVehicleHandle, c);
    EXPECT_EQ(car->creationSource, 2);
    EXPECT_EQ(CScriptEngine::playerVehicleFlag, 1);
    EXPECT_EQ(CleanupEntries(1, c), 1);
    CScriptEngine::playerVehicleHandle = -1;
}

// The locate tests of a ped: the means decide once inside; the marker's owner differs per thread and site.
TEST_F(ScriptVehicleCommandsTest, PedLocateTestsByMeans)
{
    CPedEntity* walker = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    walker->SetPedFlag(PED_FLAG_ON_GROUND, true);   // standing still
    CPedEntity* rider = Ped(4, CVec3(50.0f, 50.0f, 3.0f));
    CCarEntity* car = Car(CVec3(10.0f, 2.0f, 3.0f));
    rider->SetVehicle(car);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    const int32_t w = CEntityPools::PedHandle(walker), r = CEntityPools::PedHandle(rider);
    struct Case {
        uint16_t op;
        int32_t ped;
        bool inside;
    } cases[] = {
        {236, w, true},  {237, w, true},  {238, w, false}, {236, r, true},  {237, r, false}, {238, r, true},
        {254, w, true},  {255, w, true},  {256, w, false}, {256, r, true},  {239, w, true},  {240, r, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.op << " " << (k.ped == w ? "on foot" : "in a car"));
        ScriptCode code;
        const CVec3 centre = k.ped == w ? CVec3(6.0f, 4.0f, 3.0f) : CVec3(9.0f, 3.0f, 3.0f);
        code.Label("s").Op(k.op).Int(k.ped).Float(centre.x).Float(centre.y);
        if (k.op >= 254)
            code.Float(centre.z);
        code.Float(2.0f).Float(2.0f);
        if (k.op >= 254)
            code.Float(1.0f);
        code.Int(0).Op(2504);
        g_trace.clear();
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.inside ? 1 : 0}));
    }

    // Ped near ped: 243 asks for ped a on foot, 244 in a vehicle.
    ScriptCode near;
    near.Label("s").Op(242).Int(w).Int(r).Float(5.0f).Float(5.0f).Int(0).Op(2504);
    near.Op(243).Int(w).Int(r).Float(5.0f).Float(5.0f).Int(0).Op(2504);
    near.Op(244).Int(w).Int(r).Float(5.0f).Float(5.0f).Int(0).Op(2504);
    near.Op(242).Int(w).Int(r).Float(4.0f).Float(2.0f).Int(0).Op(2504);
    g_trace.clear();
    Run(near);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 1, 0, 0})) << "centred on the rider's car";

    // One site run by two threads gives two markers with two owners.
    ScriptCode two;
    two.Label("s").Op(236).Int(w).Float(0.0f).Float(0.0f).Float(1.0f).Float(1.0f).Int(1).Wait(0).Jump("s");
    file = Script(two);
    layout = Load(file);
    StartAt(layout, file, "s");
    StartAt(layout, file, "s");
    MarkerLog::Clear();
    Frame();
    ASSERT_EQ(MarkerLog::RingCount(), 2);
    EXPECT_NE(MarkerLog::Rings()[0].ownerId, MarkerLog::Rings()[1].ownerId);
    EXPECT_FLOAT_EQ(MarkerLog::Rings()[0].position.z, 4.0f) << "2 above the ground";
}

// 263 makes an object of a model name entry, owned by the script kind of its thread; 264 deletes it; 280 and 281
// answer true for entities that are gone; 297 seats its new ped at once and makes none of a model that is not one.
TEST_F(ScriptVehicleCommandsTest, ObjectsDeathTestsAndAPedMadeInACar)
{
    const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    CScriptEngine::modelNames[3].modelId = model;
    struct Case {
        bool mission, streamed;
        uint8_t owner;
    } cases[] = {{false, false, 2}, {true, false, 2}, {false, true, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mission " << k.mission << " streamed " << k.streamed);
        ScriptCode code;
        code.Label("s").Op(263).Int(-3).Float(4.0f).Float(5.0f).Float(-100.0f).Global(kA).Op(2503).Global(kA);
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptEngine::modelNames[3].modelId = model;
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = k.mission ? 1 : 0;
        t->isStreamed = k.streamed ? 1 : 0;
        g_trace.clear();
        Frame();
        ASSERT_EQ(g_trace.size(), 1u);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(g_trace[0]);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_modelIndex, model);
        EXPECT_EQ(object->ownerKind, k.owner);
        EXPECT_FLOAT_EQ(object->GetPosition().x, 4.0f);
        EXPECT_GE(object->GetPosition().z, 2.0f) << "on the ground";
        EXPECT_EQ(CleanupEntries(3, g_trace[0]), k.mission ? 1 : 0);
        ScriptCode drop;
        drop.Label("s").Op(264).Int(g_trace[0]);
        Run(drop, k.mission);
        EXPECT_EQ(CEntityPools::ObjectFromHandle(g_trace[0]), nullptr);
        EXPECT_EQ(CleanupEntries(3, g_trace[0]), 0);
    }

    CCarEntity* car = Car(CVec3(10.0f, 2.0f, 3.0f));
    CCarEntity* wreck = Car(CVec3(20.0f, 2.0f, 3.0f));
    wreck->SetStatus(VEHICLE_STATUS_WRECKED);
    CPedEntity* gone = new CPedEntity(4);
    const int32_t goneHandle = CEntityPools::PedHandle(gone);
    delete gone;
    CCarEntity* goneCar = Car(CVec3(30.0f, 2.0f, 3.0f));
    const int32_t goneCarHandle = CEntityPools::VehicleHandle(goneCar);
    CWorldGrid::RemoveEntity(goneCar);
    delete goneCar;
    CPedEntity* alive = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    ScriptCode tests;
    tests.Label("s").Op(280).Int(goneHandle).Op(2504).Op(280).Int(CEntityPools::PedHandle(alive)).Op(2504);
    tests.Op(281).Int(goneCarHandle).Op(2504).Op(281).Int(CEntityPools::VehicleHandle(wreck)).Op(2504);
    tests.Op(281).Int(CEntityPools::VehicleHandle(car)).Op(2504);
    tests.Op(297).Int(CEntityPools::VehicleHandle(car)).Int(4).Int(kPedModel).Global(kA).Op(2503).Global(kA);
    // A model operand that names no model makes no ped.
    tests.Op(297).Int(CEntityPools::VehicleHandle(car)).Int(4).Int(25000).Global(kB).Op(2503).Global(kB);
    g_trace.clear();
    Run(tests, true);
    ASSERT_EQ(g_trace.size(), 7u);
    EXPECT_EQ(g_trace[6], -1);
    EXPECT_EQ(std::vector<int32_t>(g_trace.begin(), g_trace.begin() + 5), (std::vector<int32_t>{1, 0, 1, 1, 0}));
    CPedEntity* seated = CEntityPools::PedFromHandle(g_trace[5]);
    ASSERT_NE(seated, nullptr);
    EXPECT_TRUE(seated->IsInVehicle());
    EXPECT_EQ(seated->vehicle, car);
    EXPECT_EQ(car->driver, seated);
    EXPECT_EQ(seated->creatorKind, PED_CREATOR_MISSION);
    EXPECT_EQ(CleanupEntries(2, g_trace[5]), 1);
    CMissionCleanupList::Init();
    CWorldGrid::RemoveEntity(seated);
    delete seated;
}

// After a load the saved object pairs hang together again: the first object from the second, which stops
// colliding; a pair whose handles no longer name live objects is cleared.
TEST_F(ScriptVehicleCommandsTest, ALoadHangsTheSavedObjectPairsAgain)
{
    const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    auto make = [&](float x) {
        auto* object = new CObjectEntity;
        object->SetModelIndexOnly(model);
        object->EnsureMatrix();
        object->SetPosition(CVec3(x, 0.0f, 3.0f));
        object->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(object);
        return object;
    };
    CObjectEntity* first = make(0.0f);
    CObjectEntity* second = make(5.0f);
    CObjectEntity* gone = make(10.0f);
    const int32_t g = CEntityPools::ObjectHandle(gone);
    CWorldGrid::RemoveEntity(gone);
    delete gone;
    CScriptEngine::ClearObjectPairs();
    CScriptEngine::objectPairs[4] = CEntityPools::ObjectHandle(first);
    CScriptEngine::objectPairs[5] = CEntityPools::ObjectHandle(second);
    CScriptEngine::objectPairs[8] = g;
    CScriptEngine::objectPairs[9] = CEntityPools::ObjectHandle(second);
    CSaveGame::RestoreObjectPairs();
    EXPECT_EQ(first->m_lod, second);
    EXPECT_EQ(second->m_lodUsers, 1);
    EXPECT_FALSE(second->m_flags & ENTITY_FLAG_USES_COLLISION);
    EXPECT_EQ(CScriptEngine::objectPairs[4], CEntityPools::ObjectHandle(first));
    EXPECT_EQ(CScriptEngine::objectPairs[8], -1);
    EXPECT_EQ(CScriptEngine::objectPairs[9], -1);
    for (CObjectEntity* object : {first, second}) {
        CWorldGrid::RemoveEntity(object);
        delete object;
    }
    CScriptEngine::ClearObjectPairs();
}

// 2087 hangs the first object from the second: the first's level-of-detail reference takes the second, whose user
// count grows and which stops colliding; the pair goes into the highest free entry once. Dead handles, an object
// given itself and a loop back to the object change nothing.
TEST_F(ScriptVehicleCommandsTest, AttachingAnObjectToAnObject)
{
    const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    auto make = [&](float x) {
        auto* object = new CObjectEntity;
        object->SetModelIndexOnly(model);
        object->EnsureMatrix();
        object->SetPosition(CVec3(x, 0.0f, 3.0f));
        object->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(object);
        return object;
    };
    CObjectEntity* child = make(0.0f);
    CObjectEntity* parent = make(5.0f);
    CObjectEntity* gone = make(10.0f);
    const int32_t c = CEntityPools::ObjectHandle(child), p = CEntityPools::ObjectHandle(parent);
    const int32_t g = CEntityPools::ObjectHandle(gone);
    CWorldGrid::RemoveEntity(gone);
    delete gone;
    CScriptEngine::ClearObjectPairs();

    ScriptCode attach;
    attach.Label("s").Op(2087).Int(c).Int(p).Op(2087).Int(c).Int(p);
    attach.Op(2087).Int(p).Int(p).Op(2087).Int(p).Int(c).Op(2087).Int(c).Int(g).Op(2087).Int(g).Int(p);
    Run(attach);
    EXPECT_EQ(child->m_lod, parent);
    EXPECT_EQ(parent->m_lodUsers, 1) << "the same pair twice counts once";
    EXPECT_EQ(parent->m_lod, nullptr) << "neither to itself nor back to the object hanging from it";
    EXPECT_EQ(child->m_lodUsers, 0);
    EXPECT_FALSE(parent->m_flags & ENTITY_FLAG_USES_COLLISION);
    EXPECT_TRUE(child->m_flags & ENTITY_FLAG_USES_COLLISION);
    EXPECT_EQ(CScriptEngine::objectPairs[18], c);
    EXPECT_EQ(CScriptEngine::objectPairs[19], p);
    EXPECT_EQ(std::count(std::begin(CScriptEngine::objectPairs), std::end(CScriptEngine::objectPairs), -1), 18);

    // The table fills from its highest free entry down and then keeps no further pair.
    constexpr int32_t kFarSlot = 0x7f000000;   // handles of slots no pool has: they cannot meet a real one
    for (int32_t i = 0; i < 10; ++i)
        CScriptEngine::RecordObjectPair(kFarSlot + i, kFarSlot + 100 + i);
    EXPECT_EQ(CScriptEngine::objectPairs[0], kFarSlot + 8);
    EXPECT_EQ(std::count(std::begin(CScriptEngine::objectPairs), std::end(CScriptEngine::objectPairs), kFarSlot + 9),
              0);
    CObjectEntity* hanging = make(20.0f);
    CObjectEntity* holder = make(25.0f);
    ASSERT_TRUE(CScriptEngine::AttachObjectToObject(CEntityPools::ObjectHandle(hanging),
                                                    CEntityPools::ObjectHandle(holder)));
    EXPECT_EQ(hanging->m_lod, holder);

    // Deleting the object that hangs lowers the count; deleting the one it hangs from clears the reference.
    CWorldGrid::RemoveEntity(child);
    delete child;
    EXPECT_EQ(parent->m_lodUsers, 0);
    CWorldGrid::RemoveEntity(holder);
    delete holder;
    EXPECT_EQ(hanging->m_lod, nullptr);
    for (CObjectEntity* object : {parent, hanging}) {
        CWorldGrid::RemoveEntity(object);
        delete object;
    }
    CScriptEngine::ClearObjectPairs();
}

} // namespace

#include <cstdlib>

#include "Code/scene/SgStream.h"
#include "Code/tasks/ScriptBrainTasks.h"

namespace {

// A streamed script's bytes as the streamer hands them over: through a memory stream of the archive entry.
bool LoadStreamed(int32_t slot, std::vector<uint8_t> bytes)
{
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    return SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg) &&
           CStreamedScriptStore::LoadFromStream(&stream, slot);
}

// Streamed scripts and brains over the ped world, with an empty store and brain table.
class StreamedScriptTest : public ScriptPedCommandsTest {
protected:
    void SetUp() override
    {
        ScriptPedCommandsTest::SetUp();
        CStreamedScriptStore::Init();
        CScriptBrains::Init();
    }
    void TearDown() override
    {
        for (CObjectEntity* object : objects)
            delete object;
        CScriptBrainTaskTable::Clear();
        CScriptBrains::Init();
        CStreamedScriptStore::Init();
        CPlayerRecord::Get(0).ped = nullptr;
        ScriptPedCommandsTest::TearDown();
    }
    // The engine with the directory of the names "SHOP" (60 bytes) and "BAR" (30 bytes), the largest 60; the store
    // registered "Shop", "bar" and "nomatch" in that order.
    void LoadDirectory()
    {
        CStreamedScriptStore::AddName("Shop");
        CStreamedScriptStore::AddName("bar");
        CStreamedScriptStore::AddName("nomatch");
        ScriptFile f = Script(ScriptCode().Wait(0));
        f.largestStreamedSize = 60;
        f.streamed = {{"BAR", 0, 30}, {"SHOP", 0, 60}, {"other", 0, 10}};
        Load(f);
    }
    // A script in slot 0 that traces 1 and 2 around a skipped 99 through a label relative to its buffer, then ends.
    void LoadTracingScript(int32_t brainKindTrace = 0)
    {
        LoadDirectory();
        ScriptCode s;
        scripttest::Trace(s, 1);
        s.Jump("skip");
        scripttest::Trace(s, 99);
        s.Label("skip");
        scripttest::Trace(s, 2);
        if (brainKindTrace)
            s.Op(2503).Local(0).Op(2503).Local(1);
        s.EndThread();
        std::vector<uint8_t> bytes = s.RelocatableBytes();
        bytes.resize(60);
        ASSERT_TRUE(LoadStreamed(0, bytes));
    }
    CObjectEntity* Object(int32_t model, const CVec3& at)
    {
        auto* object = new CObjectEntity;
        object->SetModelIndexOnly(model);
        object->SetPosition(at);
        objects.push_back(object);
        return object;
    }
    std::vector<CObjectEntity*> objects;
};

TEST_F(StreamedScriptTest, TheDirectorySizesRegisteredNamesAndLoadsAreChecked)
{
    LoadDirectory();
    EXPECT_EQ(CStreamedScriptStore::largestSize, 60u);
    EXPECT_EQ(CStreamedScriptStore::slots[0].size, 60);
    EXPECT_EQ(CStreamedScriptStore::slots[0].directoryIndex, 1);
    EXPECT_EQ(CStreamedScriptStore::slots[1].size, 30);
    EXPECT_EQ(CStreamedScriptStore::slots[1].directoryIndex, 0);
    EXPECT_EQ(CStreamedScriptStore::slots[2].directoryIndex, -1) << "no entry of that name";
    EXPECT_EQ(CStreamedScriptStore::FindByName(1), 0);
    EXPECT_EQ(CStreamedScriptStore::FindByName(0), 1);
    EXPECT_EQ(CStreamedScriptStore::FindByName(2), -1);

    EXPECT_TRUE(LoadStreamed(0, std::vector<uint8_t>(60, 7)));
    EXPECT_FALSE(LoadStreamed(1, std::vector<uint8_t>(20, 7))) << "the entry gives less than the size";
    EXPECT_EQ(CStreamedScriptStore::slots[1].data, nullptr);
    EXPECT_FALSE(LoadStreamed(2, std::vector<uint8_t>(20, 7))) << "no size";
    CStreamedScriptStore::slots[1].size = 61;
    EXPECT_FALSE(LoadStreamed(1, std::vector<uint8_t>(61, 7))) << "above the largest size";
    CStreamedScriptStore::Free(0);
    EXPECT_EQ(CStreamedScriptStore::slots[0].data, nullptr);
}

TEST_F(StreamedScriptTest, AStartedScriptJumpsInsideItsBufferAndHoldsAUseWhileItRuns)
{
    LoadTracingScript();
    CScriptThread* t = CStreamedScriptStore::StartScript(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->isStreamed, 1);
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 1);
    EXPECT_EQ(CStreamedScriptStore::StartScript(1), nullptr) << "not loaded";
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 0) << "its end gave the use back";
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
}

// Two 50 % brains for one model, drawn from the game's seeded generator: the first entry's draw comes first, the
// second is drawn only when it fails; the ped then waits for the script, which is not loaded.
TEST_F(StreamedScriptTest, ModelBrainsDrawInOrderOneDrawEach)
{
    LoadDirectory();
    CScriptBrains::AddModelBrain(1, kPedModel, 50, 0, 255, -1.0f);
    CScriptBrains::AddModelBrain(1, kPedModel, 50, 0, 255, -1.0f);
    const auto passes = [](int32_t r) { return static_cast<int32_t>((r & 0xFFFF) / 65536.0f * 100.0f) < 50; };
    for (bool firstPasses : {true, false}) {
        SCOPED_TRACE(firstPasses);
        uint32_t seed = 1;
        int32_t third = 0;
        for (;; ++seed) {
            GameRandomSeed(seed);
            const int32_t a = GameRandom(), b = GameRandom();
            third = GameRandom();
            if (passes(a) == firstPasses && (firstPasses || passes(b)))
                break;
        }
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        GameRandomSeed(seed);
        CScriptBrains::TryStartForEntity(ped, 0);
        EXPECT_EQ(ped->brain, firstPasses ? 0 : 1);
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_BRAIN_WAITING));
        if (!firstPasses) {
            EXPECT_EQ(GameRandom(), third) << "two draws, no more";
        }
        CScriptBrains::TryStartForEntity(ped, 0);
        EXPECT_EQ(ped->brain, firstPasses ? 0 : 1) << "a waiting ped is not drawn again";
        CScriptBrains::ForgetEntity(ped, ped->brain);
    }
    CScriptBrains::AddModelBrain(1, 300, 100, 1, 4, 0.0f);
    EXPECT_FLOAT_EQ(CScriptBrains::brains[2].radius, 5.0f);
    EXPECT_EQ(CScriptBrains::brains[2].group, 4);
}

// An object brain whose script is loaded starts when the object is made; one whose script is not loaded starts
// once the script is in and the player's focus comes within the radius.
TEST_F(StreamedScriptTest, ObjectBrainsStartByLoadAndDistance)
{
    LoadTracingScript();
    CScriptBrains::AddModelBrain(0, 300, 100, 1, 4, 3.0f);
    CScriptBrains::AddModelBrain(1, 301, 100, 1, 4, 3.0f);
    CObjectEntity* near = Object(300, CVec3(100.0f, 0.0f, 0.0f));
    CScriptBrains::TryStartForEntity(near, 1);
    EXPECT_EQ(CScriptBrains::ObjectState(near), 3u) << "loaded: started whatever the distance";
    ASSERT_NE(CScriptEngine::activeList, nullptr);
    EXPECT_EQ(CScriptEngine::activeList->locals[0], CEntityPools::ObjectHandle(near));
    EXPECT_EQ(CScriptEngine::activeList->brainKind, 1);

    CObjectEntity* far = Object(301, CVec3(10.0f, 0.0f, 0.0f));
    CScriptBrains::TryStartForEntity(far, 1);
    EXPECT_EQ(CScriptBrains::ObjectState(far), 1u);
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 0.0f));
    CPlayerRecord::Get(0).ped = player;
    std::vector<uint8_t> bytes(30, 0);
    bytes[0] = 78;   // end thread
    ASSERT_TRUE(LoadStreamed(1, bytes));
    CScriptBrains::ScanAroundPlayer();
    EXPECT_EQ(CScriptBrains::ObjectState(far), 1u) << "the player is 10 away";
    player->SetPosition(CVec3(8.0f, 0.0f, 0.0f));
    CScriptBrains::ScanAroundPlayer();
    EXPECT_EQ(CScriptBrains::ObjectState(far), 3u);
    EXPECT_TRUE(CScriptBrains::IsObjectInBrainRange(far, CVec3(8.0f, 0.0f, 0.0f)));

    // The brain ends with its script: the object waits for the player again and the use is given back.
    Frame();
    EXPECT_EQ(CScriptBrains::ObjectState(far), 1u);
    EXPECT_EQ(CStreamedScriptStore::slots[1].useCount, 0);

    CScriptBrains::EnableGroup(4, false);
    CObjectEntity* off = Object(300, CVec3(0.0f, 0.0f, 0.0f));
    CScriptBrains::TryStartForEntity(off, 1);
    EXPECT_EQ(CScriptBrains::ObjectState(off), 0u) << "a switched-off group starts nothing";
}

// Named brains: found without regard to case, counted per user, started at once on a ped with its argument; a
// script id of -1 registers nothing. When its thread ends the ped is let go with a type-1801 task.
TEST_F(StreamedScriptTest, NamedBrainsStartAtOnceAndLetTheirPedGo)
{
    LoadTracingScript(1);
    CScriptBrains::AddNamedBrain(-1, "ghost", 5);
    CScriptBrains::AddNamedBrain(1, "Guard", 3);
    CScriptBrains::AddNamedBrain(0, "Cook", 5);
    EXPECT_EQ(CScriptBrains::brains[0].script, 1) << "the -1 script took no entry";
    EXPECT_FALSE(CScriptBrains::IsNamedBrainLoaded("ghost"));
    EXPECT_FALSE(CScriptBrains::IsNamedBrainLoaded("GUARD")) << "kind 3 is no attractor brain";
    EXPECT_TRUE(CScriptBrains::IsNamedBrainLoaded("COOK"));
    CScriptBrains::AddNamedBrainUse("cook");
    CScriptBrains::AddNamedBrainUse("cook");
    CScriptBrains::RemoveNamedBrainUse("cook");
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 1);
    CScriptBrains::RemoveNamedBrainUse("cook");

    CPedEntity* guard = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CScriptBrains::StartBrainByName("GUARD", guard, 3);
    EXPECT_TRUE(guard->HasPedFlag(PED_FLAG2_BRAIN_WAITING)) << "its script is not loaded";
    CScriptBrains::StartBrain(0, guard, 0);
    EXPECT_TRUE(guard->HasPedFlag(PED_FLAG2_BRAIN_WAITING)) << "no thread: it keeps waiting";
    EXPECT_EQ(guard->brain, 0);

    CPedEntity* cook = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CScriptBrains::StartNamedBrainNow("cook", cook, 7);
    EXPECT_TRUE(cook->HasPedFlag(PED_FLAG2_BRAIN_RUNNING));
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 1);
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 2, CEntityPools::PedHandle(cook), 7}));
    EXPECT_FALSE(cook->HasPedFlag(PED_FLAG2_BRAIN_RUNNING));
    const CTask* task = CScriptBrainTaskTable::TaskForPed(cook);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetTypeId(), 1801);
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 0);
    CScriptBrainTaskTable::ForgetTask(task);
    CScriptBrains::ForgetEntity(guard, guard->brain);
}

} // namespace
