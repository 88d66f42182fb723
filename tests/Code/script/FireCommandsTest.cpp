/*
 * Runs small compiled scripts that start, test and remove fires, then compares the fire registry
 * with the handles the scripts stored in global variables. RunFireScript completes a script, loads
 * it, starts its thread and runs one frame; FireOf turns a stored handle back into a registry
 * entry. Fires and burning entities point at each other, so the tests look at both sides, and
 * TearDown puts the fires out while the entities still exist.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/gameplay/FireRegistry.h"
#include "Code/script/ScriptEngine.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;

// Globals are addressed four apart because a handle is a 32-bit value; offset 24, used below, is
// the next free one.
constexpr uint16_t kFireCmdVar = 16;    // the first fire handle
constexpr uint16_t kFireCmdVar2 = 20;   // the second

// The script's fire commands over the fire registry, with peds and vehicles of the ped test world.
class FireCommandsTest : public ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CFireRegistry::Init();
    }
    void TearDown() override
    {
        // Comes before TearDownWorld, so that no fire is left pointing at a deleted ped or car.
        CFireRegistry::ExtinguishAll();
        CFireRegistry::Init();
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    // Runs `code` (labelled "s") once in a thread of its own.
    void RunFireScript(ScriptCode& code)
    {
        // The wait ends the thread's work for this frame, so the single Frame call below runs the
        // commands once. Both commands are appended to the caller's code, which should be passed
        // in just once.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s");
        // Cleared after loading and starting, so the trace holds values from this run alone.
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Gives null for a handle that no longer matches its entry, for instance after the fire was
    // put out.
    static CFireInstance* FireOf(int32_t handle)
    {
        const int32_t index = CScriptEngine::HandleToIndex(handle, 5);
        return index >= 0 ? &CFireRegistry::fires[index] : nullptr;
    }

    ScriptFile file;
    testkit::ScriptFileLayout layout;
};

TEST_F(FireCommandsTest, AScriptFireIsStartedTestedAndRemovedByItsHandle)
{
    ScriptCode code;
    code.Label("s");
    code.Op(719).Float(3.0f).Float(4.0f).Float(0.5f).Int(2).Int(2).Global(kFireCmdVar);
    // Op 2504 follows each 720 and adds one value to the trace, hence the two entries expected at
    // the end.
    code.Op(720).Global(kFireCmdVar).Op(2504);
    code.Op(721).Global(kFireCmdVar);
    code.Op(720).Global(kFireCmdVar).Op(2504);
    RunFireScript(code);

    const int32_t handle = CScriptEngine::ReadGlobalInt(kFireCmdVar);
    // The low 16 bits are the registry index. It is taken directly because the fire is already out
    // and FireOf would return null, while the entry still keeps its position and spread count.
    const int32_t index = handle & 0xFFFF;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, CFireRegistry::kFires);
    const CFireInstance& fire = CFireRegistry::fires[index];
    EXPECT_EQ(fire.position, CVec3(3.0f, 4.0f, 0.5f));
    EXPECT_EQ(fire.spreadCount, 2);
    EXPECT_FALSE(fire.IsActive()) << "721 put it out";
    EXPECT_EQ(FireOf(handle), nullptr) << "and the handle is stale";
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 0})) << "720: burning, then a stale handle";
}

TEST_F(FireCommandsTest, FiresOnACarAndAPedAndTheRemovalOfEveryScriptFire)
{
    CVehicleEntity* car = Vehicle(kPedModel, CVec3(5.0f, 5.0f, 0.0f));
    CPedEntity* ped = Ped(4, CVec3(-5.0f, 5.0f, 0.0f));
    CVehicleEntity* gone = Vehicle(kPedModel, CVec3(0.0f, 0.0f, 0.0f));
    // The handle is taken while the car exists; deleting the car then makes it stale.
    const int32_t goneHandle = CEntityPools::VehicleHandle(gone);
    // Vehicle() put this car last in the list, so pop_back drops the right one; left in, it would
    // be deleted again at tear-down.
    entities.pop_back();
    CWorldGrid::RemoveEntity(gone);
    delete gone;
    // Started without the script, as the counterpart that op 794 must spare.
    CFireInstance* ordinary = CFireRegistry::StartFireAt(nullptr, 100000, 0, 10.0f, 10.0f, 0.0f);
    ASSERT_NE(ordinary, nullptr);

    ScriptCode code;
    code.Label("s");
    code.Op(805).Int(CEntityPools::VehicleHandle(car)).Global(kFireCmdVar);
    code.Op(806).Int(CEntityPools::PedHandle(ped)).Global(kFireCmdVar2);
    code.Op(805).Int(goneHandle).Global(24);
    RunFireScript(code);

    CFireInstance* carFire = FireOf(CScriptEngine::ReadGlobalInt(kFireCmdVar));
    CFireInstance* pedFire = FireOf(CScriptEngine::ReadGlobalInt(kFireCmdVar2));
    ASSERT_TRUE(carFire && pedFire);
    EXPECT_EQ(car->fire, carFire);
    EXPECT_EQ(carFire->entity, car);
    EXPECT_EQ(carFire->position, car->GetPosition());
    EXPECT_EQ(carFire->strength, 1.0f);
    EXPECT_EQ(carFire->spreadCount, 0);
    EXPECT_EQ(ped->fire, pedFire);
    EXPECT_EQ(CScriptEngine::ReadGlobalInt(24), -1) << "no fire for a stale car";

    // Op 794 takes no handles. The two fire pointers stay usable after it, because they point into
    // the registry's fixed array.
    ScriptCode removal;
    removal.Label("s").Op(794);
    RunFireScript(removal);
    EXPECT_FALSE(carFire->IsActive());
    EXPECT_FALSE(pedFire->IsActive());
    EXPECT_EQ(car->fire, nullptr);
    EXPECT_EQ(ped->fire, nullptr);
    EXPECT_TRUE(ordinary->IsActive()) << "794 leaves ordinary fires";
}

} // namespace
