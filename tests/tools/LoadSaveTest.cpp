// Saving at the save point and loading the save again, played through the keyboard as a person plays it, and
// judged by the frames a person sees: the world drawn around the player, the HUD, and the player himself. The
// first child run starts a new game, walks into the save point, saves, loads the save from the pause menu and
// then starts a new game from it; the second, a fresh start of the game on the same user folder, loads the save
// from the start menu. Two more runs take the automatic save: one starts a new game and lets the window lose its
// focus, which saves the game; the next resumes that save from the start menu.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedEntity.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/SampleWorldSuite.h"

namespace load_save {

using namespace input_play;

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
// Frames the walk to the save point may take.
constexpr int32_t kWalkGuard = 450;

// ---- the child: what a frame shows ----

struct Look {
    double mean = 0.0;     // luminance of the whole frame, 0..255
    double dark = 0.0;     // share of near-black pixels
    int32_t hud = 0;       // pixels of the health bar's red in the top right quarter
    double player = 0.0;   // share of pixels not of the grass in the box where the player stands
};

Look LookAt(const Picture& p)
{
    Look look;
    int64_t n = 0, dark = 0;
    double sum = 0.0;
    for (int32_t y = 0; y < p.height; y += 2)
        for (int32_t x = 0; x < p.width; x += 2) {
            const uint8_t* c = p.At(x, y);
            const double l = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            sum += l;
            dark += l < 16.0 ? 1 : 0;
            n++;
        }
    look.mean = sum / static_cast<double>(std::max<int64_t>(n, 1));
    look.dark = static_cast<double>(dark) / static_cast<double>(std::max<int64_t>(n, 1));
    // The health bar, the only strong red up there (the script's rectangle is magenta, the sky blue).
    for (int32_t y = 0; y < p.height / 4; ++y)
        for (int32_t x = p.width / 2; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            look.hud += c[0] >= 200 && c[1] <= 80 && c[2] <= 80 ? 1 : 0;
        }
    // The camera sits behind him: below the horizon in the middle of the frame he stands on the grass.
    int64_t box = 0, other = 0;
    for (int32_t y = p.height * 55 / 100; y < p.height * 88 / 100; ++y)
        for (int32_t x = p.width * 46 / 100; x < p.width * 54 / 100; ++x) {
            const uint8_t* c = p.At(x, y);
            other += c[1] > c[0] && c[1] > c[2] ? 0 : 1;
            box++;
        }
    look.player = static_cast<double>(other) / static_cast<double>(std::max<int64_t>(box, 1));
    return look;
}

Step Picture(const std::string& label)
{
    return TakePicture("picture " + label, [label](const input_play::Picture& p) {
        const Look look = LookAt(p);
        std::ostringstream s;
        s << "look " << label << " " << look.mean << " " << look.dark << " " << look.hud << " " << look.player;
        Report(s.str());
        std::ostringstream d;
        d << "state " << label << " fade " << CGameCamera::fadeValue;
        if (const CPedEntity* ped = CPlayerRecord::ms_players[0].ped) {
            const CVec3 at = ped->GetPosition();
            d << " at " << at.x << " " << at.y << " " << at.z;
        }
        Report(d.str());
        // The body parts the last build of the player's model took from the player archive.
        int32_t parts = 0;
        for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
            parts += COutfitBuilder::partBones[slot][0] != -1 ? 1 : 0;
        Report("parts " + label + " " + std::to_string(parts));
    });
}

// Worlds started (a new game, a load), counted by the game's own start-up steps.
std::atomic<int32_t> g_worldStarts{0};
int32_t g_worldStartsBefore = 0;

void CountWorldStarts(const char* call)
{
    if (std::strcmp(call, "InitialiseWorld()") == 0 || std::strcmp(call, "InitialiseGameStage3()") == 0)
        g_worldStarts++;
}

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
    s.push_back(SelectFlowItem("to load", "FET_LG"));
    s.push_back(Press("load", SDL_SCANCODE_RETURN));
    s.push_back(Wait("load page", [] { return Settled<LoadScreen>() != nullptr; }));
    s.push_back(SelectRow("to the slot", [](int32_t, SelectScreen::Selection* row) {
        auto* slot = dynamic_cast<SaveSelectScreen::SaveSelection*>(row);
        return slot && slot->slot == kSlot;
    }));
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

// The window loses its focus and gets it back, as when the player switches to another application and back. Both
// go into SDL's queue at once: while the application is inactive no frame runs to push the second.
Step SwitchAway()
{
    return {"switch away", [](int32_t frames) {
                if (frames == 0)
                    for (const Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
                        SDL_Event e{};
                        e.type = SDL_WINDOWEVENT;
                        e.window.event = event;
                        SDL_PushEvent(&e);
                    }
                return frames >= 20;
            }};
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

class ChildEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv(kChildVariable))
            return;
        g_reportPrefix = "load-save ";
        gameStepObserver = CountWorldStarts;
        const std::string run = std::getenv(kRunVariable);
        std::vector<Step> steps = run == "2"   ? SecondRun()
                                  : run == "3" ? AutoSaveRun()
                                  : run == "4" ? ResumeRun()
                                               : FirstRun();
        std::exit(RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), std::move(steps)));
    }
};
const ::testing::Environment* const g_childEnvironment = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

// ---- the parent ----

Look FindLook(const ChildRun& run, const std::string& label, bool* found)
{
    Look look;
    std::istringstream in(run.Find("look " + label));
    *found = static_cast<bool>(in >> look.mean >> look.dark >> look.hud >> look.player);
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
