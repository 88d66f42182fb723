#include <gtest/gtest.h>

#include <vector>

#include "Code/gameplay/KillFrenzy.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kKfsVar = 16;   // a result global

// The kill-frenzy commands: 505 and 506 start and read a frenzy, 663 and 664 clear and read kill counts, 797 tests
// the weapon that last damaged a ped. No player ped exists, so a started frenzy hands out nothing.
class KfsCommandsTest : public ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CKillFrenzy::Init();
    }
    void TearDown() override
    {
        CKillFrenzy::Init();
        CKillFrenzy::ClearKillCounts(0);
        CKillFrenzy::ClearKillCounts(1);
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    // Runs `code` (labelled "s") once in a thread of its own.
    void Run(ScriptCode& code)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s");
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }

    ScriptFile file;
    ScriptFileLayout layout;
};

// 505 with the text "DUMMY" starts a frenzy without text, the kills cut to 16 bits and the flag as the delayed-text
// option; 506 reads the state.
TEST_F(KfsCommandsTest, StartsAFrenzyAndReadsItsState)
{
    ScriptCode code;
    code.Label("s").Op(506).Global(kKfsVar).Op(2503).Global(kKfsVar);
    code.Op(505).ShortText("DUMMY").Int(31).Int(120000).Int(65536 + 25).Int(-1).Int(0).Int(0).Int(0).Int(7);
    code.Op(506).Global(kKfsVar).Op(2503).Global(kKfsVar);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{CKillFrenzy::STATE_IDLE, CKillFrenzy::STATE_RUNNING}));
    EXPECT_EQ(CKillFrenzy::weapon, 31);
    EXPECT_EQ(CKillFrenzy::timeLimit, 120000);
    EXPECT_EQ(CKillFrenzy::killsLeft, 25);
    EXPECT_EQ(CKillFrenzy::targets[0], -1);
    EXPECT_EQ(CKillFrenzy::text, nullptr);
    EXPECT_EQ(CKillFrenzy::delayText, 1);
    EXPECT_EQ(CKillFrenzy::specialKillsOnly, 0);
}

// 664 reads a player's count of a model, 663 clears one player's counts.
TEST_F(KfsCommandsTest, KillCountsAreReadAndCleared)
{
    CKillFrenzy::killCounts[kPedModel][0] = 3;
    CKillFrenzy::killCounts[kPedModel][1] = 5;
    ScriptCode code;
    code.Label("s").Op(664).Int(0).Int(kPedModel).Global(kKfsVar).Op(2503).Global(kKfsVar);
    code.Op(664).Int(1).Int(kPedModel).Global(kKfsVar).Op(2503).Global(kKfsVar);
    code.Op(663).Int(1);
    code.Op(664).Int(1).Int(kPedModel).Global(kKfsVar).Op(2503).Global(kKfsVar);
    code.Op(664).Int(0).Int(kPedModel).Global(kKfsVar).Op(2503).Global(kKfsVar);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{3, 5, 0, 3}));
}

// 797: the exact weapon, or the groups 56 and 57; a stale handle is false.
TEST_F(KfsCommandsTest, LastDamageWeaponAndGroups)
{
    CPedEntity* gone = new CPedEntity(4);
    const int32_t goneHandle = CEntityPools::PedHandle(gone);
    delete gone;
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
    const int32_t handle = CEntityPools::PedHandle(ped);
    struct Case {
        uint8_t last;
        int32_t weapon;
        int32_t result;
    } cases[] = {{51, 57, 1}, {51, 56, 0}, {22, 22, 1}, {22, 23, 0}, {3, 56, 1}, {46, 57, 0}, {57, 57, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.last} << " against " << c.weapon);
        ped->lastDamageWeaponType = c.last;
        ScriptCode code;
        code.Label("s").Op(797).Int(handle).Int(c.weapon).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{c.result}));
    }
    ScriptCode stale;
    stale.Label("s").Op(797).Int(goneHandle).Int(22).Op(2504);
    Run(stale);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
}

} // namespace
