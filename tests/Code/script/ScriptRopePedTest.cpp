/*
 * Runs script command 1283 from a small script and checks the ped, the rope and the tasks that
 * come out of it. RopePed() builds the script, runs one frame and hands back the result that the
 * script itself traced from its global. The two tests then look that handle up in the pools, the
 * rope manager, the cleanup list and the task status table. These are process-wide, so SetUp() and
 * TearDown() reset them and put the two counters back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/tasks/AbseilTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;

constexpr uint16_t kRopePedVar = 16;   // the result global

// Command 1283 over flat ground: a ped of the test ped model let down a new script rope.
class RopePedCommandTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(0.0f);
        CMissionCleanupList::Init();
        CScriptTaskStatusTable::Init();
        CRopeManager::Init();
        // With the counter at 0 the first script rope gets id 100 and the next one 101, which the
        // tests rely on.
        savedCounter = CRopeManager::scriptRopeCounter;
        CRopeManager::scriptRopeCounter = 0;
        savedScriptCount = CPedSpawner::scriptCount;
        CPedSpawner::scriptCount = 0;
    }
    void TearDown() override
    {
        // Ropes go first, while the world they were made in still exists.
        CRopeManager::RemoveAll();
        CRopeManager::Init();
        CRopeManager::scriptRopeCounter = savedCounter;
        CPedSpawner::scriptCount = savedScriptCount;
        CMissionCleanupList::Init();
        ScriptFixture::TearDown();
        TearDownWorld();
        CScriptTaskStatusTable::Init();
    }

    // Runs 1283 with the ped type at (3, 4, 20) once, as a mission thread when asked; answers the result.
    int32_t RopePed(int32_t pedType, bool mission)
    {
        // Command 2503 traces the global after 1283 has stored its result there, so the test sees
        // the value a script would see. The long wait keeps the thread from going any further in
        // the single frame that is run.
        ScriptCode code;
        code.Label("s")
            .Op(1283)
            .Int(pedType)
            .Int(kPedModel)
            .Float(3.0f)
            .Float(4.0f)
            .Float(20.0f)
            .Global(kRopePedVar)
            .Op(2503)
            .Global(kRopePedVar);
        code.Wait(1000).EndThread();
        const testkit::ScriptFile file = Script(code);
        const testkit::ScriptFileLayout layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        // Has to be set before Frame(), since the command looks at the thread's mission mark while
        // it runs.
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        // -2 means that the script did not trace exactly one value; it is kept apart from -1, the
        // command's own answer for no ped.
        return g_trace.size() == 1 ? g_trace[0] : -2;
    }
    // Both type and handle have to match, so an entry of another type with the same number is not
    // taken for the ped.
    static bool Listed(int32_t handle)
    {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == 2 && e.handle == handle)
                return true;
        return false;
    }

    uint8_t savedCounter = 0;
    int32_t savedScriptCount = 0;
};

// Both kinds of thread get the same ped, rope and tasks. What differs is the mission thread's
// cleanup entry and the at-rest flag.
TEST_F(RopePedCommandTest, AMissionPedComesDownANewRope)
{
    for (const bool mission : {true, false}) {
        SCOPED_TRACE(mission);
        const int32_t handle = RopePed(4, mission);
        CPedEntity* ped = CEntityPools::PedFromHandle(handle);
        ASSERT_NE(ped, nullptr);
        Keep(ped);
        // The counter is not reset between the two passes, so the second rope's id is one higher.
        const uintptr_t ropeId = mission ? 100 : 101;
        const int32_t rope = CRopeManager::FindRopeForEntity(ropeId);
        ASSERT_GE(rope, 0);
        // The rope hangs from the very point given to the command, and the ped starts there too.
        EXPECT_EQ(CRopeManager::ropes[rope].points[0], CVec3(3.0f, 4.0f, 20.0f));
        EXPECT_EQ(CRopeManager::ropes[rope].releaseTime, CFrameClock::gameTimeMs + 4000u) << "a script rope";
        EXPECT_EQ(ped->GetPosition(), CVec3(3.0f, 4.0f, 20.0f));

        ASSERT_NE(ped->mind, nullptr);
        auto* abseil = dynamic_cast<CTaskComplexAbseil*>(ped->mind->taskManager.GetPrimary(3));
        ASSERT_NE(abseil, nullptr);
        EXPECT_EQ(abseil->ropeId, ropeId);
        EXPECT_EQ(abseil->flags & 1, 0) << "no helicopter";
        EXPECT_NE(dynamic_cast<CTaskSimpleHoldStill*>(ped->mind->taskManager.GetPrimary(4)), nullptr);
        // The task is recorded under the number of the command that gave it, so a script can ask
        // for its status by 1283.
        EXPECT_GE(CScriptTaskStatusTable::StatusOf(ped, 1283), 0);
        EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
        EXPECT_FALSE(ped->HasPedFlag(31));

        EXPECT_EQ(ped->HasFlag(ENTITY_FLAG_AT_REST_HARD), mission);
        EXPECT_EQ(Listed(handle), mission);
    }
    EXPECT_EQ(CPedSpawner::scriptCount, 2);
}

// With all eight ropes in use the ped still comes, on rope -1 (it lets go at once), and no script id is used up; a
// type no ped can have gives -1 and leaves no rope behind.
TEST_F(RopePedCommandTest, NoRopeOrNoPed)
{
    // Eight ropes with ids 1 to 8 use up the slots; the ids stay clear of the script range that
    // starts at 100.
    for (uintptr_t id = 1; id <= 8; ++id)
        ASSERT_EQ(CRopeManager::AttachRope(id, 8, false, 0, false, nullptr, 0, 50.0f, 50.0f, 30.0f), 1);
    CPedEntity* ped = CEntityPools::PedFromHandle(RopePed(4, true));
    ASSERT_NE(ped, nullptr);
    Keep(ped);
    auto* abseil = dynamic_cast<CTaskComplexAbseil*>(ped->mind->taskManager.GetPrimary(3));
    ASSERT_NE(abseil, nullptr);
    // Rope ids are unsigned, so -1 is widened as a signed value first and then has all its bits
    // set.
    EXPECT_EQ(abseil->ropeId, static_cast<uintptr_t>(static_cast<intptr_t>(-1)));
    EXPECT_EQ(CRopeManager::scriptRopeCounter, 0);
    // Frees the slots again, so that the failure below comes from the ped type and not from a lack
    // of ropes.
    CRopeManager::RemoveAll();

    EXPECT_EQ(RopePed(2, true), -1);
    // The counter still stands at 0, so 100 is the id a new rope would have taken.
    EXPECT_EQ(CRopeManager::FindRopeForEntity(100), -1);
    // The ped without a rope was counted, the refused one was not.
    EXPECT_EQ(CPedSpawner::scriptCount, 1);
}

} // namespace
