#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "testkit/KtfWriter.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

class ScriptFileTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        CModelDefStore::Clear();
        CModelDefStore::AddAtomic(120)->SetName("crate");
        CModelDefStore::AddAtomic(121)->SetName("barrel");
    }
    void TearDown() override
    {
        CModelDefStore::Clear();
        OsInputReset();
        ScriptFixture::TearDown();
    }

    // A main script that loops on wait 0, with three model names and six missions (mission i traces 100 + i).
    static ScriptFile SixMissions()
    {
        ScriptCode main;
        main.Label("loop").Wait(0).Jump("loop");
        ScriptFile f = Script(main);
        f.modelNames = {"", "crate", "barrel"};
        for (int32_t i = 0; i < 6; ++i) {
            ScriptCode m;
            m.Label("start");
            scripttest::Trace(m, 100 + i);
            m.Op(2503).Local(5);   // what the mission's local 5 holds at its first command
            m.EndThread();
            f.missions.push_back(m);
        }
        f.fifthValue = 77;
        return f;
    }

    // A thread that calls the mission start, as opcode 1047 does.
    CScriptThread* Caller() { return CScriptEngine::StartThread(ScriptSpace + layout.code); }

    ScriptFileLayout layout;
};

TEST_F(ScriptFileTest, MainFileFillsScriptSpaceAndItsTables)
{
    const ScriptFile file = SixMissions();
    const uint32_t errorsBefore = CScriptEngine::scriptErrorCount;
    layout = Load(file);
    ASSERT_TRUE(CScriptEngine::scriptLoaded);
    ASSERT_LT(bytes.size(), static_cast<size_t>(kScriptMainSize));

    // The whole short file is in script space and the rest stays zero.
    EXPECT_EQ(CScriptEngine::loadedBytes, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(std::memcmp(ScriptSpace, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(std::all_of(ScriptSpace + bytes.size(), ScriptSpace + kScriptSpaceSize, [](uint8_t b) { return !b; }));

    // Model names: entry 0 is never resolved; a name without a definition gives -1.
    EXPECT_EQ(CScriptEngine::modelNameCount, 3);
    EXPECT_STREQ(CScriptEngine::modelNames[1].name, "crate");
    EXPECT_EQ(CScriptEngine::modelNames[0].modelId, 0);
    EXPECT_EQ(CScriptEngine::modelNames[1].modelId, 120);
    EXPECT_EQ(CScriptEngine::modelNames[2].modelId, 121);

    // The mission table's five values and offsets.
    EXPECT_EQ(CScriptEngine::mainSize, static_cast<uint32_t>(layout.mainSize));
    EXPECT_EQ(CScriptEngine::missionCount, 6);
    EXPECT_EQ(CScriptEngine::secondCount, 0);
    EXPECT_EQ(CScriptEngine::fifthValue, 77u);
    EXPECT_EQ(CScriptEngine::largestMissionSize, static_cast<uint32_t>(file.missions[0].Size()));
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(CScriptEngine::missionOffsets[i], static_cast<uint32_t>(layout.missions[static_cast<size_t>(i)]));
    EXPECT_EQ(CScriptEngine::missionOffsets[6], 0u);

    // The threads: all idle, record 95 first; the main thread starts at offset 0 and jumps through the segments.
    EXPECT_EQ(CScriptEngine::activeList, nullptr);
    EXPECT_EQ(CScriptEngine::idleList, &CScriptEngine::threads[95]);
    CScriptEngine::StartMainThread();
    ASSERT_EQ(CScriptEngine::activeList, &CScriptEngine::threads[95]);
    EXPECT_EQ(CScriptEngine::idleList, &CScriptEngine::threads[94]);
    Frame();
    EXPECT_EQ(CScriptEngine::activeList->ip - ScriptSpace, layout.code + file.main.OffsetOf("loop") + 7);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, errorsBefore);
}

TEST_F(ScriptFileTest, MissionPacksReplaceTheMainFileWhenBothFilesOpen)
{
    ScriptFile file = SixMissions();
    file.largestStreamedSize = 40;
    file.streamed = {{"shop", 0, 40}};
    ScriptCode packMain;
    packMain.Label("pack").Wait(0).Jump("pack");
    ScriptFile pack = Script(packMain);
    pack.globalBytes = 200;
    const std::vector<uint8_t> packBytes = testkit::WriteScriptFile(pack);
    const std::vector<uint8_t> mainBytes = testkit::WriteScriptFile(file);
    WriteMain(mainBytes);

    struct Case {
        const char* what;
        bool script, text;
        bool consistent;
        bool packUsed;
    } cases[] = {
        {"both files", true, true, true, true},
        {"no text", true, false, true, false},
        {"no script", false, true, true, false},
        {"a script whose model count does not fit", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::RemoveTree(folders.UserFolder() + "/MPACK");
        std::vector<uint8_t> script = packBytes;
        if (!c.consistent) {
            // Segment 2's count becomes 400: more than the 395 entries of the table.
            const int32_t segment2 = script[3] | script[4] << 8;
            script[static_cast<size_t>(segment2 + 8)] = 400 & 0xFF;
            script[static_cast<size_t>(segment2 + 9)] = 400 >> 8;
        }
        if (c.script)
            folders.WriteUser("MPACK/MPACK1/SCR.SCM", script);
        if (c.text)
            folders.WriteUser("MPACK/MPACK1/TEXT.KTF", testkit::KtfFile{{{"PACKKEY", u"pack"}}, {}, false}.Bytes());
        CScriptEngine::activeMissionPack = 1;
        CTextTable::Unload(false);
        CStreamedScriptStore::Init();
        CStreamedScriptStore::AddName("SHOP");
        const uint32_t errors = CScriptEngine::scriptErrorCount;
        if (!c.script || !c.text)
            OsKeyboardInjectKey('\r');   // Return confirms the "NO_PAK" message

        CScriptEngine::Init();

        ASSERT_TRUE(CScriptEngine::scriptLoaded);
        const std::vector<uint8_t>& expected = c.packUsed ? packBytes : mainBytes;
        EXPECT_EQ(CScriptEngine::loadedBytes, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(std::memcmp(ScriptSpace, expected.data(), expected.size()), 0);
        EXPECT_EQ(CScriptEngine::activeMissionPack, c.packUsed ? 1 : 0);
        // The pack's text is loaded with it; the streamed-script directory belongs to the main file only.
        EXPECT_EQ(CTextTable::missionTextLoaded, c.packUsed ? 1 : 0);
        EXPECT_EQ(CTextTable::Lookup("PACKKEY")[0], c.packUsed ? u'p' : 0);
        EXPECT_EQ(CStreamedScriptStore::slots[0].size, c.packUsed ? 0 : 40);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + (c.consistent ? 0u : 1u));
    }
    CStreamedScriptStore::Init();
}

TEST_F(ScriptFileTest, UnusableMainFilesAreRefusedAndNothingRuns)
{
    ScriptFile good = SixMissions();
    ScriptFileLayout where;
    const std::vector<uint8_t> base = testkit::WriteScriptFile(good, &where);
    auto patch32 = [](std::vector<uint8_t> b, int32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    ScriptFile many = good;
    many.missions.resize(201, good.missions[0]);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"model count 400", patch32(base, where.modelNames + 8, 400)},
        {"model names past the end", patch32(base, where.modelNames + 8, 394)},
        {"mission count 300", patch32(base, where.missionTable + 16, 300)},
        {"201 missions", testkit::WriteScriptFile(many)},
        {"segment 1's jump past the end", patch32(base, 3, static_cast<uint32_t>(base.size()))},
        {"segment 4's jump past the end", patch32(base, where.streamedDirectory + 3, 300000)},
        {"a negative jump", patch32(base, where.missionTable + 3, 0xFFFFFFF0u)},
        {"a file of 5 bytes", std::vector<uint8_t>(base.begin(), base.begin() + 5)},
        {"an empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMain(c.file);
        const uint32_t errors = CScriptEngine::scriptErrorCount;
        CScriptEngine::Init();
        EXPECT_FALSE(CScriptEngine::scriptLoaded);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
        EXPECT_EQ(CScriptEngine::modelNameCount, 0);
        EXPECT_EQ(CScriptEngine::missionCount, 0);
        EXPECT_TRUE(std::all_of(ScriptSpace, ScriptSpace + kScriptMainSize, [](uint8_t b) { return !b; }));
        CScriptEngine::StartMainThread();
        EXPECT_EQ(CScriptEngine::activeList, nullptr);
    }

    // No file at all.
    testkit::RemoveTree(folders.DataFolder() + "/data/script");
    OsBundleIndexReset();
    const uint32_t errors = CScriptEngine::scriptErrorCount;
    CScriptEngine::Init();
    EXPECT_FALSE(CScriptEngine::scriptLoaded);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
}

// The missions under which any ped or vehicle is a camera-marker target come in a segment of their own after the
// streamed-script directory; the main thread jumps over it. A file without one, or whose segment does not hold the
// names, leaves every name empty, also after a file that had them.
TEST_F(ScriptFileTest, TargetScriptNamesComeWithTheScriptFile)
{
    using Names = std::vector<std::string>;
    auto names = [] {
        Names out;
        for (const char (&n)[8] : CLockOnReticles::anyTargetScripts)
            out.emplace_back(n, strnlen(n, sizeof n));
        return out;
    };
    const Names none(5);

    ScriptFile file = SixMissions();
    file.largestStreamedSize = 40;
    file.streamed = {{"shop", 0, 40}};
    file.targetScripts = {"heist", "", "longname"};
    CStreamedScriptStore::Init();
    CStreamedScriptStore::AddName("SHOP");
    layout = Load(file);
    ASSERT_TRUE(CScriptEngine::scriptLoaded);
    ASSERT_GE(layout.targetScripts, 0);
    EXPECT_EQ(names(), (Names{"heist", "", "longname", "", ""}));
    EXPECT_EQ(CStreamedScriptStore::slots[0].size, 40) << "the directory before the names is read as before";
    CScriptEngine::StartMainThread();
    Frame();
    EXPECT_EQ(CScriptEngine::activeList->ip - ScriptSpace, layout.code + file.main.OffsetOf("loop") + 7);
    CStreamedScriptStore::Init();

    const std::vector<uint8_t> good = testkit::WriteScriptFile(file);
    auto patched = [&](int32_t at, uint32_t value, int32_t width = 1) {
        std::vector<uint8_t> b = good;
        for (int32_t i = 0; i < width; ++i)
            b[static_cast<size_t>(layout.targetScripts + at + i)] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    const uint32_t shortJump = static_cast<uint32_t>(layout.targetScripts + 8 + 4 + 5 * 8 - 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Names expected;
    } cases[] = {
        {"again, from the same file", good, {"heist", "", "longname", "", ""}},
        {"no such segment", testkit::WriteScriptFile(SixMissions()), none},
        {"another tag", patched(8, 'X'), none},
        {"not a jump", patched(0, 3), none},
        {"a jump that ends inside the names", patched(3, shortJump, 4), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(CLockOnReticles::anyTargetScripts[4], "stale", 6);
        WriteMain(c.bytes);
        CScriptEngine::Init();
        EXPECT_EQ(names(), c.expected);
    }

    // A mission pack brings its own names.
    ScriptFile pack = SixMissions();
    pack.targetScripts = {"", "", "", "", "packed"};
    folders.WriteUser("MPACK/MPACK3/SCR.SCM", testkit::WriteScriptFile(pack));
    folders.WriteUser("MPACK/MPACK3/TEXT.KTF", testkit::KtfFile{{{"PACKKEY", u"pack"}}, {}, false}.Bytes());
    WriteMain(good);
    CScriptEngine::activeMissionPack = 3;
    CScriptEngine::Init();
    ASSERT_EQ(CScriptEngine::activeMissionPack, 3);
    EXPECT_EQ(names(), (Names{"", "", "", "", "packed"}));
}

TEST_F(ScriptFileTest, MissionStartReadsTheMissionAndRunsItNextFrame)
{
    struct Case {
        const char* what;
        int16_t secondCount;
        int32_t number;
        int32_t loaded;   // the mission that runs, -1 none
        bool refused;
    } cases[] = {
        {"mission 5", 0, 5, 5, false},
        {"mission 0", 0, 0, 0, false},
        {"second count 1: numbers below 65533 do nothing", 1, 5, -1, false},
        {"second count 1: 65534 is mission 1", 1, 65534, 1, false},
        {"second count 1: 65535 is mission 0", 1, 65535, 0, false},
        {"a number past the mission count", 0, 6, -1, true},
        {"mission 250", 0, 250, -1, true},
        {"a negative number", 0, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptFile file = SixMissions();
        file.secondCount = c.secondCount;
        layout = Load(file);
        scripttest::g_trace.clear();
        CScriptThread* caller = Caller();
        std::fill(MissionLocals, MissionLocals + kMissionLocalsSize, uint8_t{0xAB});
        CSaveGame::offerCheckpointSave = 1;
        const uint32_t errors = CScriptEngine::scriptErrorCount;

        EXPECT_EQ(CScriptEngine::StartMission(caller, c.number), 0);

        EXPECT_EQ(caller->scriptError, c.refused);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + (c.refused ? 1u : 0u));
        EXPECT_EQ(CFrameClock::suspendDepth, 0);
        if (c.loaded < 0) {
            EXPECT_EQ(CScriptEngine::activeList, caller);
            EXPECT_EQ(CScriptEngine::missionRunning, 0);
            continue;
        }
        CScriptThread* mission = CScriptEngine::activeList;
        ASSERT_NE(mission, caller);
        uint8_t* area = ScriptSpace + kMissionAreaOffset;
        const std::vector<uint8_t> code = file.missions[static_cast<size_t>(c.loaded)].RelocatableBytes();
        EXPECT_EQ(std::memcmp(area, code.data(), code.size()), 0);
        EXPECT_TRUE(mission->isMission && mission->usesMissionLocals);
        EXPECT_EQ(mission->baseIp, area);
        EXPECT_EQ(mission->ip, area);
        EXPECT_EQ(CScriptEngine::missionRunning, 1);
        EXPECT_EQ(CSaveGame::offerCheckpointSave, 0);
        EXPECT_TRUE(std::all_of(MissionLocals, MissionLocals + kMissionLocalsSize, [](uint8_t b) { return !b; }));

        // The mission's first command runs in the next update, with its locals zero; its end clears the flag.
        EXPECT_TRUE(scripttest::g_trace.empty());
        caller->wakeTime = 0xFFFFFFFFu;
        Frame();
        EXPECT_EQ(scripttest::g_trace, (std::vector<int32_t>{100 + c.loaded, 0}));
        EXPECT_EQ(CScriptEngine::missionRunning, 0);
    }
}

TEST_F(ScriptFileTest, MissionOffsetsPastTheFileAreRefused)
{
    ScriptFile file = SixMissions();
    layout = Load(file);
    CScriptEngine::missionOffsets[2] = static_cast<uint32_t>(bytes.size());
    CScriptEngine::missionOffsets[3] = 0x90000000u;
    for (int32_t n : {2, 3}) {
        CScriptThread* caller = Caller();
        const uint32_t errors = CScriptEngine::scriptErrorCount;
        CScriptEngine::StartMission(caller, n);
        EXPECT_TRUE(caller->scriptError);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
        EXPECT_EQ(CScriptEngine::activeList, caller);
        EXPECT_EQ(CScriptEngine::missionRunning, 0);
    }
}

TEST_F(ScriptFileTest, PackMissionsComeFromThePackFile)
{
    ScriptFile main = SixMissions();
    WriteMain(testkit::WriteScriptFile(main));
    // The pack's missions have the same sizes, so its table holds the main file's offsets too.
    ScriptFile pack = SixMissions();
    for (size_t i = 0; i < pack.missions.size(); ++i) {
        ScriptCode m;
        scripttest::Trace(m, 200 + static_cast<int32_t>(i));
        m.Op(2503).Local(5).EndThread();
        pack.missions[i] = m;
    }
    ScriptFileLayout packLayout;
    folders.WriteUser("MPACK/MPACK2/SCR.SCM", testkit::WriteScriptFile(pack, &packLayout));
    folders.WriteUser("MPACK/MPACK2/TEXT.KTF", testkit::KtfFile{{{"PACKKEY", u"pack"}}, {}, false}.Bytes());
    CScriptEngine::activeMissionPack = 2;
    CScriptEngine::Init();
    layout = packLayout;
    ASSERT_EQ(CScriptEngine::activeMissionPack, 2);

    CScriptThread* caller = Caller();
    caller->wakeTime = 0xFFFFFFFFu;
    CScriptEngine::StartMission(caller, 4);
    Frame();
    EXPECT_EQ(scripttest::g_trace, (std::vector<int32_t>{204, 0}));

    // The pack went away: the check drops it and the main file's mission runs.
    testkit::RemoveTree(folders.UserFolder() + "/MPACK");
    scripttest::g_trace.clear();
    OsKeyboardInjectKey('\r');   // Return confirms the "NO_PAK" message
    CScriptEngine::StartMission(caller, 4);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 0);
    Frame();
    EXPECT_EQ(scripttest::g_trace, (std::vector<int32_t>{104, 0}));
}

// A task left in a free entry of the script brain table by the last game is gone when the engine starts again.
TEST_F(ScriptFileTest, StartingTheEngineClearsTheScriptBrainTable)
{
    CScriptBrainTaskTable::entries[3].task = new CTaskSimpleUseAtm;
    CScriptEngine::Init();
    for (const CScriptBrainTaskTable::Entry& e : CScriptBrainTaskTable::entries) {
        EXPECT_EQ(e.task, nullptr);
        EXPECT_EQ(e.ped, nullptr);
    }
}

} // namespace
