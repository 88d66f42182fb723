#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/GameFlow.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "testkit/SaveStream.h"
#include "testkit/TempFolders.h"

namespace {

using S = CSerialStream;
namespace ss = testkit::savestream;

constexpr uint32_t kUsed = 100000;   // more than one piece
constexpr uint32_t kFlagsGlobal = 1556;
constexpr uint32_t kClearedGlobal = 14368;
constexpr int32_t kMainSlot = 0;
constexpr int32_t kMissionSlot = 7;
constexpr int32_t kBrainSlot = 9;
constexpr int32_t kStreamedSlot = 11;

uint8_t PatternByte(size_t i, uint32_t seed) { return static_cast<uint8_t>((i * 13 + seed) ^ (i >> 9)); }

// A script engine in a known state: a main thread and a mission thread to save, a brain's and a streamed thread
// not to save, a brain record, a resource of each saved thread and an object pair.
class SaveScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CFileAccess::SelectDataFolder("");
        S::syncFlag = false;
        S::failed = false;
        CScriptEngine::Init();
        CScriptEngine::mainSize = kUsed;
        for (uint32_t i = 0; i < kUsed; ++i)
            ScriptSpace[i] = PatternByte(i, 1);
        CScriptEngine::WriteGlobalInt(kFlagsGlobal, (1 << 1) | (1 << 20) | (1 << 4));
        CScriptEngine::WriteGlobalInt(kClearedGlobal, 77);
        for (int32_t i = 0; i < kMissionAreaSize; ++i)
            ScriptSpace[kMissionAreaOffset + i] = PatternByte(static_cast<size_t>(i), 2);
        for (int32_t i = 0; i < kMissionLocalsSize; ++i)
            MissionLocals[i] = PatternByte(static_cast<size_t>(i), 3);

        CScriptBrain& brain = CScriptBrains::brains[3];
        brain = CScriptBrain{5, 1, 2, 1, 7.5f, 321, 40, "BRN"};

        CScriptThread* main = CScriptEngine::StartThreadInSlot(ScriptSpace + 100, kMainSlot);
        ASSERT_NE(main, nullptr);
        std::memcpy(main->name, "MAIN", 5);
        main->ip = ScriptSpace + 500;
        main->returnStack[0] = ScriptSpace + 600;
        main->returnStack[1] = ScriptSpace + 99000;
        main->stackDepth = 2;
        main->locals[3] = 42;
        main->locals[41] = 9000;
        main->wakeTime = 1234;
        main->andOrState = 21;
        CScriptThread* mission = CScriptEngine::StartThreadInSlot(ScriptSpace + kMissionAreaOffset, kMissionSlot);
        ASSERT_NE(mission, nullptr);
        std::memcpy(mission->name, "MIS1", 5);
        mission->isMission = 1;
        mission->usesMissionLocals = 1;
        mission->baseIp = ScriptSpace + kMissionAreaOffset;
        mission->ip = ScriptSpace + kMissionAreaOffset + 10;
        CScriptThread* brainThread = CScriptEngine::StartThreadInSlot(ScriptSpace + 200, kBrainSlot);
        ASSERT_NE(brainThread, nullptr);
        brainThread->brainKind = 0;
        CScriptThread* streamed = CScriptEngine::StartThreadInSlot(ScriptSpace + 300, kStreamedSlot);
        ASSERT_NE(streamed, nullptr);
        streamed->isStreamed = 1;

        CScriptResourceList::entries[74] = {100, main, 2};
        CScriptResourceList::entries[70] = {12, mission, 1};
        CScriptResourceList::entries[60] = {200, brainThread, 2};
        CScriptEngine::objectPairs[0] = 5;
        CScriptEngine::objectPairs[1] = 6;
        CScriptEngine::onMissionVarOffset = 400;
        CScriptEngine::savedWords[4] = -8;
        CScriptEngine::savedByte = 3;
        CSaveGame::offerCheckpointSave = 1;
        CScriptEngine::sideActivity = 1;
        CScriptEngine::missionStateWord = 0;
        CSaveGame::midMissionSave = 0;
        CSaveGame::midMissionLoad = 0;
        CScriptEngine::missionRunning = 0;
        CScriptEngine::restoredMissionSkipCount = 0;
    }
    void TearDown() override
    {
        ss::Finish();
        CScriptEngine::Init();
        CScriptEngine::mainSize = 0;
        CScriptEngine::onMissionVarOffset = 0;
        CScriptEngine::missionRunning = 0;
        CScriptEngine::restoredMissionSkipCount = 0;
        CScriptEngine::savedWords[4] = 0;
        CScriptEngine::savedByte = 0;
        CSaveGame::offerCheckpointSave = 0;
        CScriptEngine::missionStateWord = 0;
        CSaveGame::midMissionSave = CSaveGame::midMissionLoad = CSaveGame::missionStateLoad = 0;
        CSaveGame::pendingMissionText[0] = 0;
        CGameFlow::lastAutoSaveReason = 0;
        CFileAccess::SelectDataFolder("");
    }

    // The block written to a file and read back after the engine was cleared.
    bool RoundTrip(bool sync)
    {
        S::syncFlag = sync;
        EXPECT_TRUE(ss::StartFileWriting("scripts.b"));
        EXPECT_TRUE(CSaveGame::SaveScripts());
        EXPECT_TRUE(ss::FinishFileWriting());
        CScriptEngine::Init();
        CScriptEngine::onMissionVarOffset = 0;
        CScriptEngine::savedWords[4] = 0;
        CScriptEngine::savedByte = 0;
        CSaveGame::offerCheckpointSave = 0;
        EXPECT_TRUE(ss::StartFileReading("scripts.b"));
        S::syncFlag = sync;
        const bool loaded = CSaveGame::LoadScripts();
        S::syncFlag = false;
        return loaded;
    }

    testkit::TempFolders folders;
};

// The saved state comes back: the space (with the two globals the load resets), the tables, the saved threads in
// their slots with their names, run state, instruction pointers and return stacks, the mission spaces and the
// saved threads' resources; the brain's and the streamed thread are not saved. With sync counters as well.
TEST_F(SaveScriptsTest, TheScriptStateComesBack)
{
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        SetUp();
        std::vector<uint8_t> space(ScriptSpace, ScriptSpace + kUsed);
        CGameFlow::lastAutoSaveReason = 0;
        ASSERT_TRUE(RoundTrip(sync));

        const uint32_t flags = static_cast<uint32_t>(CScriptEngine::ReadGlobalInt(kFlagsGlobal));
        EXPECT_EQ(flags, 1u << 4);
        EXPECT_EQ(CScriptEngine::ReadGlobalInt(kClearedGlobal), 0);
        CScriptEngine::WriteGlobalInt(kFlagsGlobal, 0);
        CScriptEngine::WriteGlobalInt(kClearedGlobal, 0);
        std::memset(space.data() + kFlagsGlobal, 0, 4);
        std::memset(space.data() + kClearedGlobal, 0, 4);
        EXPECT_TRUE(std::equal(space.begin(), space.end(), ScriptSpace));
        for (int32_t i = 0; i < kMissionAreaSize; ++i)
            ASSERT_EQ(ScriptSpace[kMissionAreaOffset + i], PatternByte(static_cast<size_t>(i), 2)) << i;
        for (int32_t i = 0; i < kMissionLocalsSize; ++i)
            ASSERT_EQ(MissionLocals[i], PatternByte(static_cast<size_t>(i), 3)) << i;

        const CScriptBrain& brain = CScriptBrains::brains[3];
        EXPECT_EQ(brain.script, 5);
        EXPECT_EQ(brain.model, 321);
        EXPECT_EQ(brain.percent, 40);
        EXPECT_FLOAT_EQ(brain.radius, 7.5f);
        EXPECT_STREQ(brain.name, "BRN");
        EXPECT_EQ(CScriptEngine::onMissionVarOffset, 400);
        EXPECT_EQ(CScriptEngine::savedWords[4], -8);
        EXPECT_EQ(CScriptEngine::savedByte, 3);
        // The offer of a checkpoint save comes back; the side-activity flag is written but not read back.
        EXPECT_EQ(CSaveGame::offerCheckpointSave, 1);
        EXPECT_EQ(CScriptEngine::sideActivity, 0);
        EXPECT_EQ(CScriptEngine::objectPairs[0], 5);
        EXPECT_EQ(CScriptEngine::objectPairs[1], 6);

        const CScriptThread& main = CScriptEngine::threads[kMainSlot];
        EXPECT_TRUE(main.isActive);
        EXPECT_STREQ(main.name, "MAIN");
        EXPECT_EQ(main.ip, ScriptSpace + 500);
        EXPECT_EQ(main.returnStack[0], ScriptSpace + 600);
        EXPECT_EQ(main.returnStack[1], ScriptSpace + 99000);
        EXPECT_EQ(main.returnStack[2], nullptr);
        EXPECT_EQ(main.stackDepth, 2);
        EXPECT_EQ(main.locals[3], 42);
        EXPECT_EQ(main.locals[41], 9000);
        EXPECT_EQ(main.wakeTime, 1234u);
        EXPECT_EQ(main.andOrState, 21);
        const CScriptThread& mission = CScriptEngine::threads[kMissionSlot];
        EXPECT_TRUE(mission.isActive);
        EXPECT_TRUE(mission.isMission);
        EXPECT_EQ(mission.baseIp, ScriptSpace + kMissionAreaOffset);
        EXPECT_EQ(mission.ip, ScriptSpace + kMissionAreaOffset + 10);
        EXPECT_STREQ(CSaveGame::currentMissionName, "MIS1");
        EXPECT_FALSE(CScriptEngine::threads[kBrainSlot].isActive);
        EXPECT_FALSE(CScriptEngine::threads[kStreamedSlot].isActive);

        EXPECT_EQ(CScriptResourceList::entries[74].id, 100);
        EXPECT_EQ(CScriptResourceList::entries[74].owner, &main);
        EXPECT_EQ(CScriptResourceList::entries[70].kind, 1);
        EXPECT_EQ(CScriptResourceList::entries[70].owner, &mission);
        EXPECT_EQ(CScriptResourceList::entries[60].kind, 0);

        // A mission thread saved with reason 0 makes a mid-mission save and load.
        EXPECT_EQ(CSaveGame::midMissionSave, 1);
        EXPECT_EQ(CSaveGame::midMissionLoad, 1);
        EXPECT_EQ(CScriptEngine::missionRunning, 1);
        TearDown();
    }
}

// The save reason decides: the save screen's (6) never makes a mid-mission save even while on a mission; a save at
// a mission's end (5) makes the restored mission thread sit out ten updates; the mission-state word 1 forces a
// mid-mission load.
TEST_F(SaveScriptsTest, TheSaveReasonDecidesTheMidMissionState)
{
    struct Case {
        int32_t reason;
        int32_t stateWord;
        uint8_t midSave, midLoad;
        int32_t skip;
    } cases[] = {{6, 0, 0, 0, 0}, {5, 0, 0, 0, 10}, {3, 1, 1, 1, 0}, {0, 0, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SetUp();
        CScriptEngine::WriteGlobalInt(400, 1);   // on a mission
        CGameFlow::lastAutoSaveReason = c.reason;
        CScriptEngine::missionStateWord = c.stateWord;
        ASSERT_TRUE(RoundTrip(false));
        EXPECT_EQ(CSaveGame::midMissionSave, c.midSave);
        EXPECT_EQ(CSaveGame::midMissionLoad, c.midLoad);
        EXPECT_EQ(CSaveGame::missionStateLoad, c.stateWord != 0 ? 1 : 0);
        EXPECT_EQ(CScriptEngine::restoredMissionSkipCount, c.skip);
        EXPECT_EQ(CGameFlow::lastAutoSaveReason, c.reason);
        TearDown();
    }
}

// Values of a save that would index past a table fail the load with the block's error instead.
TEST_F(SaveScriptsTest, HostileValuesFailTheLoad)
{
    // A small engine: no script space in use, one plain thread in slot 2 with one resource (a special model).
    CScriptEngine::Init();
    CScriptEngine::mainSize = 0;
    CScriptThread* t = CScriptEngine::StartThreadInSlot(ScriptSpace + 8, 2);
    ASSERT_NE(t, nullptr);
    CScriptResourceList::entries[5] = {290, t, 2};
    ss::StartWriting();
    ASSERT_TRUE(CSaveGame::SaveScripts());
    const std::vector<uint8_t> good = ss::Bytes();
    ss::Finish();

    constexpr size_t kCount = 4 + 70 * 20 + 8 + 25 * 16 + 20 * 8 + 80 + 80 + 8 * 20 + 18;
    constexpr size_t kThread = kCount + 8;
    constexpr size_t kIp = kThread + 2 + 4 + 256;
    constexpr size_t kResources = kIp + 36;
    constexpr size_t kNameLength = kResources + 2 + 10;
    ASSERT_GT(good.size(), kNameLength + 4);
    {
        uint16_t slot = 0;
        std::memcpy(&slot, good.data() + kThread, 2);
        ASSERT_EQ(slot, 2);
        uint16_t entry = 0;
        std::memcpy(&entry, good.data() + kResources + 2, 2);
        ASSERT_EQ(entry, 5);
    }
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        int32_t size;
    } cases[] = {
        {"script space", 0, kScriptSpaceSize + 1, 4},
        {"brain script past the streamed scripts", 4 + 3 * 20, 82, 2},
        {"brain script below none", 4 + 69 * 20, -2, 2},
        {"thread count", kCount, 97, 4},
        {"thread slot", kThread, 96, 2},
        {"instruction pointer", kIp, kScriptSpaceSize, 4},
        {"return stack", kIp + 8, -4, 4},
        {"resource entry", kResources + 2, 75, 2},
        {"resource owner", kResources + 4, 96, 2},
        {"special model name", kNameLength, 23, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.at, &c.value, static_cast<size_t>(c.size));
        ss::StartReading(bad);
        EXPECT_FALSE(CSaveGame::LoadScripts()) << c.what;
        EXPECT_TRUE(S::failed) << c.what;
        ss::Finish();
    }
    // A texture-dictionary resource of any id is held again without asking for a resource past the id range.
    for (int32_t id : {INT32_MAX, -1}) {
        std::vector<uint8_t> bad = good;
        const uint16_t kind = 1;
        std::memcpy(bad.data() + kResources + 6, &id, 4);
        std::memcpy(bad.data() + kResources + 10, &kind, 2);
        ss::StartReading(bad);
        CSaveGame::LoadScripts();
        ss::Finish();
        EXPECT_EQ(CScriptResourceList::entries[5].id, id);
        EXPECT_EQ(CScriptResourceList::entries[5].kind, 1);
    }
    // The unchanged block loads.
    ss::StartReading(good);
    CScriptResourceList::entries[5] = {};
    EXPECT_TRUE(CSaveGame::LoadScripts());
    EXPECT_EQ(CScriptResourceList::entries[5].id, 290);
}

} // namespace
