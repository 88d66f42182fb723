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
float FloatOf(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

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
