#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SgDevice.h"
#include "Code/script/ScriptEngine.h"
#include "testkit/InputFakes.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"

namespace {

namespace sf = testkit::savefile;

// A game running over an empty world; save files go to a temporary user folder.
class MenuHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CFileAccess::SelectDataFolder("");
        savedState = CGameFlow::state;
        CGameFlow::state = CGameFlow::kRunning;
        savedHandler = CInputDevices::handler[0];
        CInputDevices::handler[0] = nullptr;
        CInputDevices::suspendCount = 0;
        savedDrawDistance = CMobileSettings::rows[CMobileSettings::kDrawDistance].value;
        savedMultiplier = CGameCamera::drawDistanceMultiplier;
        savedWidgetsCreated = CGameApp::touchWidgetsCreated;
        CGameApp::touchWidgetsCreated = 1;
        CControlPad::ForPlayer(0)->ResetState(true, false);
        CControlPad::ForPlayer(1)->ResetState(true, false);
        ResetFlags();
    }
    void TearDown() override
    {
        MenuManager::CloseAll();
        CLoadingProgress::End();
        GlSetPresentSkip(0);
        CFrameClock::Unpause();
        ResetFlags();
        CControlPad::ForPlayer(0)->ResetState(true, false);
        CControlPad::ForPlayer(1)->ResetState(true, false);
        CInputDevices::handler[0] = savedHandler;
        CInputDevices::suspendCount = 0;
        CMobileSettings::rows[CMobileSettings::kDrawDistance].value = savedDrawDistance;
        CGameCamera::drawDistanceMultiplier = savedMultiplier;
        CGameApp::touchWidgetsCreated = savedWidgetsCreated;
        CGameFlow::state = savedState;
        CSerialStream::saveErrorCode = 0;
        CFileAccess::SelectDataFolder("");
    }
    static void ResetFlags()
    {
        MenuManager::restartRequested = 0;
        MenuManager::loadRequested = 0;
        MenuManager::loadSlot = 0;
        MenuManager::waypointBlip = 0;
        CSaveGame::saveFlowState = 0;
        CScriptEngine::activeMissionPack = 0;
    }
    // A slot file that passes the check.
    void WriteGoodSlot(int32_t slot) const
    {
        sf::File file;
        file.record = sf::Record(sf::VersionWord(3), "SLOT");
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        folders.WriteUser(name, file.Bytes());
    }

    testkit::TempFolders folders;
    testkit::FakeTouchPlatform touch;
    testkit::FakeInputDevice device{1};
    CInputDevice* savedHandler = nullptr;
    int32_t savedState = 0, savedDrawDistance = 0;
    float savedMultiplier = 0.0f;
    uint8_t savedWidgetsCreated = 0;
};

// A load from the start menu only raises the load; in a running game it also restarts the world. A retry reload in
// progress (6) survives, any other retry state goes idle. A slot that fails its check changes no flag.
TEST_F(MenuHandOverTest, LoadSaveSlotRaisesTheFlagsOnlyForAGoodSlot)
{
    WriteGoodSlot(2);
    struct Case {
        const char* name;
        bool running;
        int32_t slot;
        int32_t retryBefore;
        bool ok;
        uint8_t restart;
        int32_t retryAfter;
    } cases[] = {
        {"start menu", false, 2, 0, true, 0, 0},
        {"in game", true, 2, 0, true, 1, 0},
        {"retry countdown goes idle", true, 2, 3, true, 1, 0},
        {"retry reload kept", true, 2, 6, true, 1, 6},
        {"no file", true, 4, 3, false, 0, 3},
    };
    for (const Case& c : cases) {
        ResetFlags();
        CGameFlow::state = c.running ? CGameFlow::kRunning : CGameFlow::kFrontEndIdle;
        CSaveGame::saveFlowState = c.retryBefore;
        CScriptEngine::activeMissionPack = 3;
        MenuManager::loadSlot = -5;
        EXPECT_EQ(LoadSaveSlot(c.slot), c.ok) << c.name;
        EXPECT_EQ(MenuManager::restartRequested, c.restart) << c.name;
        EXPECT_EQ(MenuManager::loadRequested, c.ok ? 1 : 0) << c.name;
        EXPECT_EQ(MenuManager::loadSlot, c.ok ? c.slot : -5) << c.name;
        EXPECT_EQ(CScriptEngine::activeMissionPack, c.ok ? 0 : 3) << c.name;
        EXPECT_EQ(CSaveGame::saveFlowState, c.retryAfter) << c.name;
        if (!c.ok) {
            EXPECT_EQ(CSerialStream::saveErrorCode, CSerialStream::kErrorCheck) << c.name;
        }
    }
}

// The retry checkpoint (slot 9): the state is 6 whether or not the slot checks; only a good slot asks for the load.
TEST_F(MenuHandOverTest, TheRetryCheckpointReloadsSlotNine)
{
    LoadRetryCheckpoint();
    EXPECT_EQ(CSaveGame::saveFlowState, 6);
    EXPECT_EQ(MenuManager::restartRequested, 0);
    EXPECT_EQ(MenuManager::loadRequested, 0);

    WriteGoodSlot(9);
    CSaveGame::saveFlowState = 5;
    LoadRetryCheckpoint();
    EXPECT_EQ(CSaveGame::saveFlowState, 6);
    EXPECT_EQ(MenuManager::restartRequested, 1);
    EXPECT_EQ(MenuManager::loadRequested, 1);
    EXPECT_EQ(MenuManager::loadSlot, 9);
}

// The retry prompt: no leaves the retry sequence idle; yes starts the loading screen after the close and reloads
// the checkpoint. A new game and the return to the start menu clear the retry state too.
TEST_F(MenuHandOverTest, TheRetryPromptsAnswers)
{
    WriteGoodSlot(9);
    for (bool yes : {false, true}) {
        ResetFlags();
        CSaveGame::saveFlowState = 5;
        MenuManager::ShowRetryPrompt();
        MenuManager::ApplyPendingScreen();
        auto* box = dynamic_cast<YesNoScreen*>(MenuManager::Top());
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->title, "FESZ_MF");
        EXPECT_STREQ(box->message, "FESZ_RM");
        EXPECT_EQ(box->hasBack, 0) << "answered, never left";
        if (yes)
            YesNoScreen::YesFunc(box, 0);
        else
            YesNoScreen::NoFunc(box, 0);
        EXPECT_FALSE(MenuManager::IsOpen()) << yes;
        EXPECT_EQ(CSaveGame::saveFlowState, yes ? 6 : 0) << yes;
        EXPECT_EQ(MenuManager::loadRequested, yes ? 1 : 0) << yes;
        EXPECT_EQ(CLoadingProgress::active.load(), yes ? 1 : 0) << yes;
        EXPECT_EQ(GlGetPresentSkip(), yes ? 1 : 2) << yes;
        CLoadingProgress::End();
    }

    ResetFlags();
    CSaveGame::saveFlowState = 5;
    RequestNewGame();
    EXPECT_EQ(CSaveGame::saveFlowState, 0);
    EXPECT_EQ(MenuManager::restartRequested, 1);
    EXPECT_EQ(MenuManager::loadRequested, 0);

    CSaveGame::saveFlowState = 5;
    MenuManager::ReturnToStartMenu();
    EXPECT_EQ(CSaveGame::saveFlowState, 0);
}

// The pause menu saves player 0's disable flags and disables the pad; closing puts them back, suspends a handler's
// input for a frame, and sets the pad's latch and timers and the draw distance from "MOB_DD".
TEST_F(MenuHandOverTest, FreezeAndResumeRestoreThePad)
{
    struct Case {
        bool handler;
        int32_t drawDistance;
        float multiplier;
    } cases[] = {{false, 0, 0.875f}, {true, 100, 1.75f}, {true, 40, 1.225f}};
    for (const Case& c : cases) {
        CControlPad* pad0 = CControlPad::ForPlayer(0);
        CControlPad* pad1 = CControlPad::ForPlayer(1);
        CInputDevices::handler[0] = c.handler ? &device : nullptr;
        CInputDevices::suspendCount = 0;
        CMobileSettings::rows[CMobileSettings::kDrawDistance].value = c.drawDistance;
        pad0->disableFlags = 0x0420;
        pad0->currentState.Button[3] = 255;
        pad0->lastInputTime = pad1->lastInputTime = 77;
        pad0->inputBlockFrames = 0;

        FreezeGameForMenu();
        EXPECT_EQ(MenuHandOver::savedPadDisableFlags, 0x0420);
        EXPECT_EQ(pad0->disableFlags, 1);
        EXPECT_EQ(pad0->currentState.Button[3], 0);

        CFrameClock::Pause();
        pad0->disableFlags = 0x0008;   // a mission's change while the menu is open is not kept
        ResumeGameFromMenu();
        EXPECT_EQ(pad0->disableFlags, 0x0420);
        EXPECT_EQ(CInputDevices::suspendCount, c.handler ? 1 : 0);
        EXPECT_FALSE(CFrameClock::IsPaused());
        EXPECT_EQ(pad0->inputBlockFrames, 1);
        EXPECT_EQ(pad0->lastInputTime, 0u);
        EXPECT_EQ(pad1->lastInputTime, 0u);
        EXPECT_FLOAT_EQ(CGameCamera::drawDistanceMultiplier, c.multiplier) << c.drawDistance;
    }

    // The first close makes the HUD's touch widgets, later ones keep them.
    CGameApp::touchWidgetsCreated = 0;
    ResumeGameFromMenu();
    EXPECT_EQ(CGameApp::touchWidgetsCreated, 1);
    int32_t first = -1;
    for (int32_t i = 0; i < CTouchControls::kWidgetSlots && first < 0; ++i)
        if (CTouchControls::widgets[i])
            first = i;
    ASSERT_GE(first, 0);
    CTouchWidget* const made = CTouchControls::widgets[first];
    ResumeGameFromMenu();
    EXPECT_EQ(CTouchControls::widgets[first], made);
    CTouchControls::DeleteAllWidgets();

    // The yes/no screens save the flags themselves.
    CControlPad::ForPlayer(0)->disableFlags = 0x0002;
    SavePadDisableFlags();
    EXPECT_EQ(MenuHandOver::savedPadDisableFlags, 0x0002);
}

// A restart request: the flag, the waypoint blip dropped, the statistics' trackers and standing display reset, the
// screen black at once and fading in.
TEST_F(MenuHandOverTest, ARestartRequestClearsTheWaypointAndBlacksOut)
{
    MenuManager::waypointBlip = 5;
    CGameCamera::fadeValue = 0.0f;
    CStatTracker::trackers.foot = 700;
    CStatTracker::trackers.driving = 12.5f;
    CStatTracker::trackers.lastShownStanding = 300.0f;
    CStatTracker::standingCheat = 1;
    RequestGameRestart();
    EXPECT_EQ(CStatTracker::trackers.foot, 0);
    EXPECT_EQ(CStatTracker::trackers.driving, 0.0f);
    EXPECT_EQ(CStatTracker::trackers.lastShownStanding, CStatTracker::kNoStanding);
    EXPECT_EQ(CStatTracker::trackers.previousStanding, CStatTracker::kNoStanding);
    EXPECT_EQ(CStatTracker::standingCheat, 0);
    EXPECT_EQ(MenuManager::restartRequested, 1);
    EXPECT_EQ(MenuManager::loadRequested, 0);
    EXPECT_EQ(MenuManager::waypointBlip, 0);
    EXPECT_EQ(CGameCamera::fadeValue, 255.0f);
    EXPECT_EQ(CGameCamera::fadeDirection, 1);
    EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 2.0f);
    EXPECT_EQ(CTouchControls::GetWidget(156), nullptr);
    CGameCamera::fading = false;
    CGameCamera::fadeDirection = 0;
    CGameCamera::fadeValue = 0.0f;
    CGameCamera::fadeDuration = 0.0f;
}

// The slot scan again for the screens, with the error of a failed save still there to report; cloud slots.
TEST_F(MenuHandOverTest, SlotTitlesKeepTheErrorAndCloudSlots)
{
    WriteGoodSlot(1);
    CSerialStream::saveErrorCode = 3;
    RefreshSlotTitles();
    EXPECT_EQ(CSerialStream::saveErrorCode, 3);
    EXPECT_EQ(CSaveGame::slotStatus[0], 1);
    EXPECT_EQ(CSaveGame::slotStatus[1], 0);
    CSaveGame::ScanSlots();
    EXPECT_NE(CSerialStream::saveErrorCode, 3);

    EXPECT_TRUE(DeleteSaveSlot(1));
    EXPECT_FALSE(CSaveGame::CheckSlot(1, false));

    for (int32_t slot = -1; slot <= 10; ++slot)
        EXPECT_EQ(IsCloudSlot(slot), slot == 6 || slot == 7) << slot;
}

} // namespace
