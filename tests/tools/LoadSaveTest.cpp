// Saving at the save point and loading the save again, played through the keyboard as a person plays it, and
// judged by the frames a person sees: the world drawn around the player, the HUD, and the player himself. The
// first child run starts a new game, walks into the save point, saves, loads the save from the pause menu, then
// starts a new game from it and walks onto the pistol's pickup; the second, a fresh start of the game on the same
// user folder, loads the save from the start menu. Two more runs take the automatic save: one starts a new game and
// lets the window lose its focus, which saves the game; the next resumes that save from the start menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/GameSteps.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/peds/PedEntity.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/SaveGameSteps.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"

namespace load_save {

using namespace input_play;
using namespace save_game_steps;

constexpr const char* kChildVariable = "VRX_LOAD_SAVE_CHILD";
constexpr const char* kRunVariable = "VRX_LOAD_SAVE_RUN";
constexpr const char* kDataVariable = "VRX_LOAD_SAVE_DATA";
constexpr const char* kUserVariable = "VRX_LOAD_SAVE_USER";
constexpr int32_t kSlot = 0;
// The slot of the automatic save taken when the window loses its focus, and its file.
constexpr int32_t kAutoSlot = 9;
constexpr const char* kAutoSlotFile = "VRXQZsf10.b";
// Frames let pass after a game starts or loads before it is looked at: the fades of a start are over by then.
constexpr int32_t kSettleFrames = 150;
// Frames a walk to the save point or the pickup may take.
constexpr int32_t kWalkGuard = 450;
// He stops this near the pickup's middle (it is collected from farther off).
constexpr float kOnPickup = 0.3f;

// ---- the child ----

Step Picture(const std::string& label)
{
    return TakePicture("picture " + label, [label](const input_play::Picture& p) {
        Report("look " + label + " " + LookLine(LookAt(p)));
        std::ostringstream d;
        d << "state " << label << " fade " << CGameCamera::fadeValue;
        if (const CPedEntity* ped = CPlayerRecord::ms_players[0].ped) {
            const CVec3 at = ped->GetPosition();
            d << " at " << at.x << " " << at.y << " " << at.z;
        }
        Report(d.str());
        Report("parts " + label + " " + std::to_string(BuiltBodyParts()));
    });
}

// The pistol in his hand.
bool HoldsPistol()
{
    const CPedEntity* ped = Player();
    return ped && ped->weapons[ped->currentSlot].weaponType == testkit::kSamplePickupType && ped->weaponClump;
}

int32_t g_worldStartsBefore = 0;

// Remembers the worlds started so far, before the key that starts another.
Step BeforeWorldStart()
{
    return Do("before the world starts", [] { g_worldStartsBefore = g_worldStarts.load(); });
}

bool AfterRestart() { return g_worldStarts.load() > g_worldStartsBefore && NoMenu() && Running(); }

// From the running game to its pause menu, then to the start-game page.
void ToStartGamePage(std::vector<Step>& s)
{
    s.push_back(Press("pause", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("pause menu", [] { return SettledMainMenu(true) != nullptr; }));
    s.push_back(SelectFlowItem("to start game", "FEP_STG"));
    s.push_back(Press("start game", SDL_SCANCODE_RETURN));
    s.push_back(Wait("start game page", [] { return Settled<StartGameScreen>() != nullptr; }));
}

void ChooseSlotToLoad(std::vector<Step>& s)
{
    SelectSlotToLoad(s, kSlot);
    s.push_back(Press("choose the slot", SDL_SCANCODE_RETURN));
}

void LookAfterStart(std::vector<Step>& s, const std::string& label)
{
    s.push_back(WaitAtMost("running " + label, kStepGuard, AfterRestart));
    s.push_back(Frames("settle " + label, kSettleFrames));
    s.push_back(Picture(label));
}

// The first run: a new game, the walk into the save point, the save, the load from the pause menu, then a new game.
std::vector<Step> FirstRun()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(BeforeWorldStart());
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    LookAfterStart(s, "new");
    // West and a little north of the start: forward and left together, then left alone once he is level with it.
    s.push_back({"walk to the save point", [](int32_t frames) {
                     static bool forward = false;
                     const CPedEntity* ped = CPlayerRecord::ms_players[0].ped;
                     if (frames == 0) {
                         KeyDown(SDL_SCANCODE_W);
                         KeyDown(SDL_SCANCODE_A);
                         forward = true;
                         return false;
                     }
                     if (frames % 15 == 0 && ped) {
                         const CVec3 at = ped->GetPosition();
                         Report("walking " + std::to_string(at.x) + " " + std::to_string(at.y));
                     }
                     if (forward && ped && ped->GetPosition().y > testkit::kSampleSavePoint[1] - 0.5f) {
                         KeyUp(SDL_SCANCODE_W);
                         forward = false;
                     }
                     if (MenuManager::IsOpen() || frames > kWalkGuard) {
                         if (forward)
                             KeyUp(SDL_SCANCODE_W);
                         KeyUp(SDL_SCANCODE_A);
                         g_stepFailed = !MenuManager::IsOpen();
                         return true;
                     }
                     return false;
                 }});
    s.push_back(Wait("save page", [] { return Settled<SaveScreen>() != nullptr; }));
    s.push_back(SelectRow("to the slot", [](int32_t, SelectScreen::Selection* row) {
        auto* slot = dynamic_cast<SaveSelectScreen::SaveSelection*>(row);
        return slot && slot->slot == kSlot;
    }));
    s.push_back(Press("save", SDL_SCANCODE_RETURN));
    s.push_back(Wait("saved box", [] { return Settled<OkScreen>() != nullptr; }));
    s.push_back(Do("saved", [] { Report(std::string("saved ") + Settled<OkScreen>()->message); }));
    s.push_back(Press("ok", SDL_SCANCODE_RETURN));
    s.push_back(Wait("back in the game", [] { return NoMenu() && Running(); }));
    s.push_back(Frames("stand", 30));
    s.push_back(Picture("saved"));
    // The load from the pause menu, confirmed.
    ToStartGamePage(s);
    ChooseSlotToLoad(s);
    s.push_back(Wait("the question", [] { return Settled<YesNoScreen>() != nullptr; }));
    s.push_back(SelectRow("to yes", [](int32_t index, SelectScreen::Selection*) { return index == 1; }));
    s.push_back(BeforeWorldStart());
    s.push_back(Press("yes", SDL_SCANCODE_RETURN));
    LookAfterStart(s, "loaded");
    // A new game after the load.
    ToStartGamePage(s);
    s.push_back(SelectFlowItem("to new game", "FES_NGA"));
    s.push_back(BeforeWorldStart());
    s.push_back(Press("new game", SDL_SCANCODE_RETURN));
    LookAfterStart(s, "new-after-load");
    // The new game has its pistol pickup, as the first one had: he walks onto it and holds the pistol.
    s.push_back(WalkTo("onto the pickup", testkit::kSamplePickup[0], testkit::kSamplePickup[1], kOnPickup, HoldsPistol,
                       kWalkGuard));
    s.push_back(Do("armed", [] {
        const CWeaponInstance& w = Player()->weapons[Player()->currentSlot];
        Report("armed " + std::to_string(w.weaponType) + " " + std::to_string(w.ammoTotal));
    }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// The second run, a fresh start on the same folders: the save loaded from the start menu.
std::vector<Step> SecondRun()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(Wait("start game page", [] { return Settled<StartGameScreen>() != nullptr; }));
    s.push_back(BeforeWorldStart());
    ChooseSlotToLoad(s);
    LookAfterStart(s, "reloaded");
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// The third run: a new game, then the window loses its focus, which saves the game in the automatic slot; the game
// is played on a little.
std::vector<Step> AutoSaveRun()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(BeforeWorldStart());
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    LookAfterStart(s, "before-switch");
    s.push_back(SwitchAway());
    s.push_back(Do("slot", [] {
        Report(std::string("auto slot ") + (CSaveGame::CheckSlot(kAutoSlot, false) ? "1" : "0"));
    }));
    s.push_back(Frames("play on", 30));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// The fourth run, a fresh start on the same folders: the automatic save resumed from the start menu.
std::vector<Step> ResumeRun()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to resume", "FEP_RES"));
    s.push_back(BeforeWorldStart());
    s.push_back(Press("resume", SDL_SCANCODE_RETURN));
    LookAfterStart(s, "resumed");
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    g_reportPrefix = "load-save ";
    gameStepObserver = CountWorldStarts;
    const std::string run = std::getenv(kRunVariable);
    std::vector<Step> steps = run == "2"   ? SecondRun()
                              : run == "3" ? AutoSaveRun()
                              : run == "4" ? ResumeRun()
                                           : FirstRun();
    return RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), std::move(steps));
});

// ---- the parent ----

Look FindLook(const ChildRun& run, const std::string& label, bool* found)
{
    Look look;
    *found = ParseLook(run.Find("look " + label), &look);
    return look;
}

ChildRun Play(const std::string& data, const std::string& user, int which)
{
    g_reportPrefix = "load-save ";
    return RunChildGame("load-save-child", {{kChildVariable, "1"},
                                            {kRunVariable, std::to_string(which)},
                                            {kDataVariable, data},
                                            {kUserVariable, user}});
}

// What a person sees in a picture taken `label`, measured against the new game's first picture: the world lit
// around him as bright as then, the HUD's health bar as large, and the player standing where he stood.
void ExpectPlayable(const ChildRun& run, const std::string& label, const Look& start)
{
    bool found = false;
    const Look look = FindLook(run, label, &found);
    ASSERT_TRUE(found) << "no picture " << label << ":" << run.All();
    SCOPED_TRACE(label + ": " + run.Find("look " + label) + " (" + run.Find("state " + label) + ")");
    EXPECT_LT(look.dark, 0.1) << "the screen is black";
    EXPECT_GT(look.mean, start.mean * 0.6) << "the world is not drawn";
    EXPECT_GT(look.hud, start.hud / 2) << "the HUD is not drawn";
    EXPECT_GT(look.player, 0.3) << "the player is not drawn";
}

class LoadSaveTest : public SampleWorldSuite<> {};

TEST_F(LoadSaveTest, ALoadedSaveShowsTheWorldTheHudAndThePlayer)
{
    ASSERT_TRUE(s_worldWritten);
    const std::string user = s_folders->Root() + "/player";
    testkit::WriteFile(user + "/.keep", "", 0);

    // The save, the load in the same game and a new game after it.
    const ChildRun first = Play(s_folders->DataFolder(), user, 1);
    const std::string seen = first.All();
    ASSERT_TRUE(first.ended && first.status == 0) << "the first run did not end cleanly:" << seen;
    ASSERT_EQ(first.Find("stuck"), "") << seen;
    ASSERT_TRUE(first.Has("step quit")) << seen;
    EXPECT_EQ(first.Find("saved"), "FES_SSC") << seen;
    bool found = false;
    const Look start = FindLook(first, "new", &found);
    ASSERT_TRUE(found) << seen;
    // The measures tell a playable frame: at the start the frame is lit, the health bar and the player drawn.
    ASSERT_LT(start.dark, 0.1) << seen;
    ASSERT_GT(start.hud, 500) << seen;
    ASSERT_GT(start.player, 0.3) << seen;
    ExpectPlayable(first, "saved", start);
    ExpectPlayable(first, "loaded", start);
    // The load built his body from his outfit: the five parts of the default outfit.
    EXPECT_EQ(first.Find("parts loaded"), "5") << seen;
    ExpectPlayable(first, "new-after-load", start);
    // A new game started from inside a game has the pistol's pickup: walked onto, the pistol is in his hand.
    EXPECT_EQ(first.Find("armed"), std::to_string(testkit::kSamplePickupType) + " 30") << seen;

    // A fresh start of the game on the same user folder, the save loaded from the start menu.
    const ChildRun second = Play(s_folders->DataFolder(), user, 2);
    const std::string again = second.All();
    ASSERT_TRUE(second.ended && second.status == 0) << "the second run did not end cleanly:" << again;
    ASSERT_EQ(second.Find("stuck"), "") << again;
    ASSERT_TRUE(second.Has("step quit")) << again;
    ExpectPlayable(second, "reloaded", start);
    EXPECT_EQ(second.Find("parts reloaded"), "5") << again;

    // What the runs left in the user folder: the level caches, under the names the game gives them (a user file's
    // name keeps its backslashes).
    EXPECT_TRUE(testkit::FileExists(user + "/MODELS\\MINFO.BIN"));
    EXPECT_TRUE(testkit::FileExists(user + "/CINFO.BIN"));
}

// A game saved automatically when the window lost its focus, resumed after a fresh start: the script was wherever
// its threads were, not at a save point, and the game still shows the world, the HUD and the player.
TEST_F(LoadSaveTest, AGameResumedFromTheAutomaticSaveIsNotLeftBlack)
{
    ASSERT_TRUE(s_worldWritten);
    const std::string user = s_folders->Root() + "/resumer";
    testkit::WriteFile(user + "/.keep", "", 0);

    const ChildRun saving = Play(s_folders->DataFolder(), user, 3);
    const std::string seen = saving.All();
    ASSERT_TRUE(saving.ended && saving.status == 0) << "the saving run did not end cleanly:" << seen;
    ASSERT_EQ(saving.Find("stuck"), "") << seen;
    ASSERT_TRUE(saving.Has("step quit")) << seen;
    EXPECT_EQ(saving.Find("auto slot"), "1") << "the automatic slot holds a whole save:" << seen;
    ASSERT_TRUE(testkit::FileExists(user + "/" + kAutoSlotFile)) << seen;
    bool found = false;
    const Look start = FindLook(saving, "before-switch", &found);
    ASSERT_TRUE(found) << seen;
    ASSERT_LT(start.dark, 0.1) << seen;

    const ChildRun resuming = Play(s_folders->DataFolder(), user, 4);
    const std::string again = resuming.All();
    ASSERT_TRUE(resuming.ended && resuming.status == 0) << "the resuming run did not end cleanly:" << again;
    ASSERT_EQ(resuming.Find("stuck"), "") << again;
    ASSERT_TRUE(resuming.Has("step quit")) << again;
    ExpectPlayable(resuming, "resumed", start);
}

} // namespace load_save
