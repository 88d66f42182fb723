// Save files the game refuses, met as a player meets them from the start menu: a file of random bytes in a slot,
// a save whose byte sum no longer matches, and a save cut in half. Each refusal is told in one line of the log that
// names the slot, the file and why; the player is shown what the menus show of an unusable slot. And a save of a
// world without a mission object, which the game writes and loads like any other. The saves are the game's own: a
// first run lets the window lose its focus, which saves the game automatically, and the parent copies that file
// into slot 0, damaged or whole, for the runs that follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameSteps.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/objects/ObjectEntity.h"
#include "OS/OsLog.h"
#include "testkit/Rng.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/SaveGameSteps.h"
#include "tests/tools/SampleWorldSuite.h"

namespace damaged_save {

using namespace input_play;
using namespace save_game_steps;

constexpr const char* kChildVariable = "VRX_DAMAGED_SAVE_CHILD";
constexpr const char* kRunVariable = "VRX_DAMAGED_SAVE_RUN";
constexpr const char* kDataVariable = "VRX_DAMAGED_SAVE_DATA";
constexpr const char* kUserVariable = "VRX_DAMAGED_SAVE_USER";
constexpr const char* kAutoSlotFile = "VRXQZsf10.b";
constexpr const char* kSlotFile = "VRXQZsf1.b";
constexpr int32_t kSlot = 0;
constexpr int32_t kSettleFrames = 60;

// ---- the child ----

// The objects a mission made, which the pools block keeps.
int32_t MissionObjects()
{
    int32_t n = 0;
    CEntityPool* pool = CEntityPools::ms_objectPool;
    for (int32_t i = 0; pool && i < pool->m_count; ++i)
        if (auto* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i)))
            n += o->ownerKind == OBJECT_OWNER_MISSION ? 1 : 0;
    return n;
}

void StartMenuPlay(std::vector<Step>& s)
{
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
}

// A new game, then the window loses its focus and gets it back: the game saves itself in the automatic slot.
std::vector<Step> SavingRun()
{
    std::vector<Step> s;
    StartMenuPlay(s);
    s.push_back(WaitAtMost("running", kStepGuard, [] { return Running() && NoMenu(); }));
    s.push_back(Frames("settle", kSettleFrames));
    s.push_back(Do("objects", [] { Report("mission objects " + std::to_string(MissionObjects())); }));
    s.push_back(SwitchAway());
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// Play on the start menu with nothing but slot 0's random bytes: the game starts a new game at once.
std::vector<Step> RandomBytesRun()
{
    std::vector<Step> s;
    StartMenuPlay(s);
    s.push_back(WaitAtMost("what play opens", kStepGuard, [] {
        return Settled<StartGameScreen>() != nullptr || (Running() && NoMenu());
    }));
    s.push_back(Do("opened", [] {
        Report(std::string("opened ") + (Settled<StartGameScreen>() ? "start game page" : "new game"));
    }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// Play, then the load page's slot 0: the slot loads, or a box tells that it could not be loaded.
std::vector<Step> LoadRun()
{
    std::vector<Step> s;
    StartMenuPlay(s);
    s.push_back(Wait("start game page", [] { return Settled<StartGameScreen>() != nullptr; }));
    SelectSlotToLoad(s, kSlot);
    s.push_back(Do("before", [] { g_worldStarts = 0; }));
    s.push_back(Press("choose the slot", SDL_SCANCODE_RETURN));
    s.push_back(WaitAtMost("loaded or told", kStepGuard, [] {
        return Settled<OkScreen>() != nullptr || (g_worldStarts.load() > 0 && Running() && NoMenu());
    }));
    s.push_back(Do("outcome", [] {
        if (const OkScreen* box = Settled<OkScreen>())
            Report(std::string("outcome box ") + box->message);
        else
            Report("outcome loaded");
    }));
    s.push_back(Frames("look", 30));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

void ForwardLog(const char* text, void*) { child_game::Report(std::string("log ") + text); }

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    g_reportPrefix = "damaged-save ";
    gameStepObserver = CountWorldStarts;
    OsLogSetSink(ForwardLog, nullptr);
    const std::string run = std::getenv(kRunVariable);
    std::vector<Step> steps = run == "save" ? SavingRun() : run == "random" ? RandomBytesRun() : LoadRun();
    const int status = RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), std::move(steps));
    OsLogSetSink(nullptr, nullptr);
    return status;
});

// ---- the parent ----

ChildRun Play(const std::string& data, const std::string& user, const char* run)
{
    g_reportPrefix = "damaged-save ";
    return RunChildGame("damaged-save-child",
                        {{kChildVariable, "1"}, {kRunVariable, run}, {kDataVariable, data}, {kUserVariable, user}});
}

// The log lines of a run that hold every one of the parts.
std::vector<std::string> LogLines(const ChildRun& run, const std::vector<std::string>& parts)
{
    std::vector<std::string> found;
    for (const std::string& r : run.reports) {
        if (r.rfind("log ", 0) != 0)
            continue;
        bool all = true;
        for (const std::string& part : parts)
            all = all && r.find(part) != std::string::npos;
        if (all)
            found.push_back(r.substr(4));
    }
    return found;
}

class DamagedSaveTest : public SampleWorldSuite<> {};

TEST_F(DamagedSaveTest, ARefusedSaveIsToldWithItsSlotFileAndReasonAndASaveWithoutMissionObjectsLoads)
{
    ASSERT_TRUE(s_worldWritten);
    const std::string data = s_folders->DataFolder();
    const std::string saver = s_folders->Root() + "/saver";
    testkit::WriteFile(saver + "/.keep", "", 0);
    const ChildRun saving = Play(data, saver, "save");
    ASSERT_TRUE(saving.ended && saving.status == 0) << saving.All();
    ASSERT_TRUE(saving.Has("step quit")) << saving.All();
    // The world saved holds no object a mission made.
    EXPECT_EQ(saving.Find("mission objects"), "0") << saving.All();
    const std::vector<uint8_t> save = testkit::ReadFile(saver + "/" + kAutoSlotFile);
    // A user folder of its own, holding the file in slot 0.
    const auto Folder = [](const std::string& name, const std::vector<uint8_t>& slotFile) {
        const std::string user = s_folders->Root() + "/" + name;
        testkit::WriteFile(user + "/" + kSlotFile, slotFile.data(), slotFile.size());
        return user;
    };
    ASSERT_GE(save.size(), 65000u) << saving.All();

    // Random bytes: no usable save, so Play starts a new game at once; the log tells why slot 0 is passed over.
    std::vector<uint8_t> noise(100000);
    testkit::SeededRng rng(7);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(rng.Next() >> 56);
    const ChildRun random = Play(data, Folder("random", noise), "random");
    ASSERT_TRUE(random.ended && random.status == 0) << random.All();
    EXPECT_EQ(random.Find("opened"), "new game") << random.All();
    const std::vector<std::string> randomLines =
        LogLines(random, {"save slot 0 (VRXQZsf1.b)", "not listed as a save", "version word", "length: 100000 bytes"});
    EXPECT_EQ(randomLines.size(), 1u) << random.All();

    // One byte changed: listed, and refused when chosen, with the box and one line naming the byte sum.
    std::vector<uint8_t> changed = save;
    changed[changed.size() / 2] ^= 0x5A;
    const ChildRun sum = Play(data, Folder("sum", changed), "load");
    ASSERT_TRUE(sum.ended && sum.status == 0) << sum.All();
    EXPECT_EQ(sum.Find("outcome"), "box FES_LCE") << sum.All();
    EXPECT_EQ(LogLines(sum, {"save slot 0 (VRXQZsf1.b)", "refused", "byte sum", "all its blocks are there"}).size(), 1u) << sum.All();

    // Cut in half: the same, the line naming the block the file ends in.
    const std::vector<uint8_t> half(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(save.size() / 2));
    const ChildRun cut = Play(data, Folder("cut", half), "load");
    ASSERT_TRUE(cut.ended && cut.status == 0) << cut.All();
    EXPECT_EQ(cut.Find("outcome"), "box FES_LCE") << cut.All();
    EXPECT_EQ(LogLines(cut, {"save slot 0 (VRXQZsf1.b)", "refused", "it ends in block", "cut short"}).size(), 1u)
        << cut.All();

    // Whole, without a mission object: it loads.
    const ChildRun whole = Play(data, Folder("whole", save), "load");
    ASSERT_TRUE(whole.ended && whole.status == 0) << whole.All();
    EXPECT_EQ(whole.Find("outcome"), "loaded") << whole.All();
    EXPECT_TRUE(LogLines(whole, {"save slot 0"}).empty()) << whole.All();
    EXPECT_TRUE(LogLines(whole, {"Loading error"}).empty()) << whole.All();
}

} // namespace damaged_save
