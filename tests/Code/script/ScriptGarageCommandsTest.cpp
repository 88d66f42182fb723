/*
 * Runs short scripts made of garage opcodes through the script engine and checks what they leave
 * in the garage table, the trace and the free-respray flag. The fixture adds two garages in a
 * fixed order, so later code reaches them by index. Each test builds a ScriptCode and passes it to
 * Run, which loads it as the main script, starts a thread at label "s" and plays one frame. Garage
 * state is static and outlives a Run, so a second script in the same test continues from what the
 * first one left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/gameplay/GarageManager.h"
#include "ScriptFixture.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// The garage commands over two garages, "Alpha" (type 19) and "beta" (type 11).
class ScGarageTest : public ScriptFixture, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        // The world comes up before the script fixture and goes down after it, so the scripts and
        // garages have a world around them for their whole life.
        SetUpWorld();
        ScriptFixture::SetUp();
        CGarageManager::Init();
        CGarageManager::freeResprays = 0;
        CGarageManager::AddGarage(19, "Alpha", 0, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, 4.0f);
        CGarageManager::AddGarage(11, "beta", 0, 20.0f, 0.0f, 0.0f, 30.0f, 0.0f, 20.0f, 10.0f, 4.0f);
    }
    void TearDown() override
    {
        // The garages are static, so the table is initialised again to leave neither Alpha nor
        // Beta to the next test.
        CGarageManager::Shutdown();
        CGarageManager::Init();
        CGarageManager::freeResprays = 0;
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    // Runs `code` (labelled "s") once in a thread of its own.
    void Run(ScriptCode& code)
    {
        // This appends to the caller's code, so a ScriptCode is good for one Run. Frame moves the
        // clock by only 20 ms, so the 1000 ms wait holds the thread after its commands have run.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s");
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    static CGarage& Alpha() { return CGarageManager::ms_garages[0]; }
    static CGarage& Beta() { return CGarageManager::ms_garages[1]; }
    ScriptFile file;
    ScriptFileLayout layout;
};

TEST_F(ScGarageTest, TargetTypeAndActivationByName)
{
    CVehicleEntity* car = Place<TestVehicle>(50.0f, 50.0f);
    const int32_t handle = CEntityPools::VehicleHandle(car);
    // Starting from another closed state makes the move to STATE_CLOSED by the target command
    // visible.
    Alpha().state = CGarage::STATE_CLOSED_WITH_VEHICLE;
    ScriptCode code;
    code.Label("s")
        .Op(539).ShortText("ALPHA").Int(handle)     // target, found without case
        .Op(539).ShortText("nobody").Int(handle)    // no such garage: nothing
        .Op(697).ShortText("beta")                  // deactivate
        .Op(762).ShortText("beta").Int(256 + 5);    // retype: the type is a byte
    Run(code);
    EXPECT_EQ(Alpha().targetVehicle, car);
    EXPECT_EQ(Alpha().state, CGarage::STATE_CLOSED);
    EXPECT_TRUE(Beta().flags & CGarage::FLAG_DEACTIVATED);
    // The operand was 261, and its low byte is 261 - 256 = 5.
    EXPECT_EQ(Beta().type, 5);
    EXPECT_EQ(Beta().state, CGarage::STATE_OPEN);

    // Activating a closed type-11 garage opens it; a stale car clears a target.
    Beta().type = 11;
    Beta().state = CGarage::STATE_CLOSED;
    CWorldGrid::RemoveEntity(car);
    // The number in handle outlives the car, which gives the next script a stale handle to pass.
    delete car;
    CVehicleEntity* other = Place<TestVehicle>(60.0f, 60.0f);
    // The target is set first, so that the stale handle has something to clear.
    Alpha().SetTarget(other);
    ScriptCode again;
    again.Label("s").Op(665).ShortText("beta").Op(539).ShortText("alpha").Int(handle).Op(665).ShortText("gamma");
    Run(again);
    EXPECT_FALSE(Beta().flags & CGarage::FLAG_DEACTIVATED);
    EXPECT_EQ(Beta().state, CGarage::STATE_OPENING);
    EXPECT_EQ(Alpha().targetVehicle, nullptr);
    delete other;
}

TEST_F(ScGarageTest, OpenCloseAndFreeServices)
{
    Beta().state = CGarage::STATE_OPEN;
    ScriptCode code;
    // Names match in either case, and opening "none" must pass without an error. The operand 7 is
    // stored as 1, since 821 keeps only on or off.
    code.Label("s").Op(864).ShortText("alpha").Op(865).ShortText("BETA").Op(864).ShortText("none").Op(821).Int(7);
    Run(code);
    EXPECT_EQ(Alpha().state, CGarage::STATE_OPENING);
    EXPECT_EQ(Beta().state, CGarage::STATE_CLOSING);
    EXPECT_EQ(CGarageManager::freeResprays, 1);
    ScriptCode off;
    off.Label("s").Op(821).Int(0);
    Run(off);
    EXPECT_EQ(CGarageManager::freeResprays, 0);
}

// The rows of no effect read no operand: the command after each still runs, and none of them retypes a garage or
// touches the free-service flag, while 762 and 821 still take theirs.
TEST_F(ScGarageTest, NoEffectRowsReadNothingAndLeaveTheGaragesAlone)
{
    const std::vector<int32_t> ops = {354, 358, 385, 393, 540, 561, 592, 676, 677, 741, 742, 755, 793, 809, 812, 894,
        899, 937, 980, 986, 991, 993, 1000, 1002, 1033, 1035, 1046, 1071, 1086, 1087, 1088};
    ScriptCode code;
    code.Label("s");
    // Each command is followed by a trace of its own number. A row that took an operand would eat
    // into the trace command behind it, and the trace would no longer equal the list.
    for (int32_t op : ops) {
        code.Op(static_cast<uint16_t>(op));
        scripttest::Trace(code, op);
    }
    Run(code);
    EXPECT_EQ(scripttest::g_trace, ops);
    EXPECT_EQ(Alpha().type, 19);
    EXPECT_EQ(Beta().type, 11);
    EXPECT_EQ(CGarageManager::freeResprays, 0);

    // The trace grows across runs, so it is emptied before the second script.
    scripttest::g_trace.clear();
    ScriptCode with;
    with.Label("s").Op(762).ShortText("alpha").Int(4);
    scripttest::Trace(with, 1);
    with.Op(821).Int(1);
    scripttest::Trace(with, 2);
    Run(with);
    EXPECT_EQ(scripttest::g_trace, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Alpha().type, 4);
    EXPECT_EQ(CGarageManager::freeResprays, 1);
}

} // namespace
