/*
 * Steps the game from boot to play, one state per Update call, and decides what follows when the
 * inner game loop ends. The usual path is front end, start-up data, download check, idle, running;
 * GameInitialisation is entered from idle when a load is requested, or from kGameInit, which
 * HandleRestart sets for a first new game. Once running, Update paces frames and sends them
 * through eventRelay. A failed start does not stop on the spot: it sets the exit status and
 * quitRequested. AutoSave reads the same state and saves only while running.
 */
#include "Code/Core/GameFlow.h"

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/MobileSettings.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/DataPackages.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/StartupSteps.h"
#include "OS/OsInput.h"
#include "OS/OsLog.h"
#include "OS/OsShell.h"
#include "OS/OsShellBridges.h"
#include "OS/OsThread.h"

int32_t CGameFlow::state = 0;
int32_t CGameFlow::flowRanOnce = 0;
uint8_t CGameFlow::downloadPending = 0;
// Cleared by any HandleRestart that continues the loop, so the kGameInit branch can be taken only
// by the first one.
uint8_t CGameFlow::firstStartPending = 1;
int32_t CGameFlow::lastAutoSaveReason = 0;
uint8_t CGameFlow::skipRequested = 0;
CGameFlow::RelayFn CGameFlow::eventRelay = RelayAppEvent;
CGameFlow::SleepFn CGameFlow::sleepMicroseconds = OsSleepMicroseconds;
CGameFlow::StageFn CGameFlow::bootDataStage = InitialiseBootData;
CGameFlow::StageFn CGameFlow::gameDataStage = LoadGameDataOnce;

namespace {

// Refreshes the pads before testing them; the first source that reports input ends the search.
bool InputArrived()
{
    CControlPad::UpdateAll();
    if (CGameFlow::skipRequested || CActionBindings::FirstNewControllerButton() != 0 ||
        CControlPad::HasAnyInput(CControlPad::ForPlayer(0)->currentState) || CTouchControls::IsWidgetReleased(161, nullptr, 1))
        return true;
    for (int32_t key : {53, 67, 69, 27}) {
        if (OsKeyJustPressed(key))
            return true;
    }
    return false;
}

void StartupData()
{
    // The second stage runs whatever the first answered; either failing ends the game thread after this pass. A
    // missing or broken data file has been reported by its reader; the game cannot run without it, and the process
    // says so in its exit status.
    const bool bootLoaded = CGameFlow::bootDataStage() != 0;
    const bool dataLoaded = CGameFlow::gameDataStage() != 0;
    if (!bootLoaded || !dataLoaded) {
        OsLogString("vrx: the game cannot start without its data files");
        OsSetExitStatus(1);
        g_appWindow.quitRequested = 1;
    }
    CGameFlow::state = CGameFlow::kDownloadCheck;
}

void DownloadCheck()
{
    // The answer is kept because the idle state goes on calling CDataPackages::Update for as long
    // as it is set.
    CGameFlow::downloadPending = CDataPackages::NeedsDownload() ? 1 : 0;
    if (CGameFlow::downloadPending)
        MenuManager::OpenDownloadScreen();
    else
        MenuManager::OpenStartMenu();
    CGameFlow::bankLoaderGate = 0;
    CGameFlow::state = CGameFlow::kFrontEndIdle;
    CFrontEndOptions::SetPlatformLanguage();
}

// On failure the state is left as it was, not kRunning, so HandleRestart does not shut down a game
// that never started.
void GameInitialisation()
{
    CAudioSystem::PlayFrontEndTheme();
    CLoadingProgress::Begin(false, true);
    // A load's blocks fill the rest of the bar.
    if (MenuManager::loadRequested)
        CLoadingProgress::SetTotal(30, true);
    if (!CGameApp::StartNewGame()) {
        // A start-up stage stopped and has told why: the game ends as a start without its data does, with the cause
        // on the screen until the player has read it.
        OsLogString("vrx: the game cannot start without its data files");
        OsSetExitStatus(1);
        CLoadingProgress::End();
        CFrontEndOptions::ShowStartFailure(StartupStopReason());
        g_appWindow.quitRequested = 1;
        return;
    }
    CGameFlow::state = CGameFlow::kRunning;
    CFrontEndOptions::audioFrontEndActive = 0;
    CAudioSystem::Start();
    // With a load pending the bar stays up; HandleRestart ends it after the reload.
    if (!MenuManager::loadRequested)
        CLoadingProgress::End();
}

void Running()
{
    int32_t rate = 30;
    if (!MenuManager::IsOpen() && CScriptEngine::twoPlayerFrameRate)
        rate = 20;
    g_appWindow.frameRate = rate;
    // A frame is due only when the scaled time exceeds the frame period. With 1000 ticks per
    // millisecond the divisor is 1, so at rate 30 an elapsed value of 33334 runs a frame and 33333
    // sleeps; at rate 20 the limit is 50000. While framesAllowed is 0 it sleeps however late it
    // is.
    const float elapsed = static_cast<float>(CFrameClock::MicrosecondsSinceUpdate());
    const float ticksPerMs = static_cast<float>(CFrameClock::GetTicksPerMillisecond());
    if (framesAllowed.load(std::memory_order_relaxed) &&
        elapsed / (ticksPerMs * 0.001f) > 1000000.0f / static_cast<float>(rate)) {
        OsInputFrameAdvance(1);
        // Code 26 carries the number 1 in the pointer itself; it must not be dereferenced.
        CGameFlow::eventRelay(26, reinterpret_cast<void*>(static_cast<intptr_t>(1)));
    } else {
        CGameFlow::sleepMicroseconds(100);
    }
}

} // namespace

// The switch looks at the state once, so a state set during a call is first acted on by the next
// call.
void CGameFlow::Update()
{
    switch (state) {
    case kFrontEnd:
        MenuManager::InitBackgroundPan();
        state = kStartupData;
        break;
    // These states last a single pass, each leading to the input wait that follows it.
    case 1:
    case 3:
        ++state;
        break;
    case 2:
    case 4:
        if (InputArrived())
            ++state;
        break;
    case kStartupData:
        StartupData();
        break;
    case kDownloadCheck:
        DownloadCheck();
        break;
    case kFrontEndIdle:
        g_appWindow.frameRate = 30;
        eventRelay(27, nullptr);
        if (downloadPending)
            downloadPending = CDataPackages::Update() ? 1 : 0;
        // Starts the game straight from idle, without passing through kGameInit.
        if (MenuManager::loadRequested)
            GameInitialisation();
        break;
    case kGameInit:
        GameInitialisation();
        break;
    case kRunning:
        Running();
        break;
    default:
        break;
    }
    flowRanOnce = 1;
}

// Turns frames off first, so Running only sleeps until they are allowed again. Without a restart
// request the game is shut down, but only if it reached kRunning.
bool CGameFlow::HandleRestart()
{
    framesAllowed.store(0, std::memory_order_relaxed);
    CFrontEndOptions::ReleaseTextures();
    if (!MenuManager::restartRequested) {
        if (state == kRunning)
            CGameApp::ShutDownGame();
        if (!CDataPackages::NeedsDownload())
            CAudioSystem::Shutdown();
        return false;
    }
    CCheatCodes::Reset();
    CFrameClock::ResetHistory();
    // A requested load wins even on the first start. Otherwise the first start leaves the building
    // of the game to the next Update, and later ones reset and reload in place.
    if (MenuManager::loadRequested) {
        CGameApp::ResetForReload();
        CGameApp::ReloadGame();
        MenuManager::loadRequested = 0;
    } else if (firstStartPending) {
        CFrameClock::ResetHistory();
        state = kGameInit;
    } else {
        CCheatCodes::Reset();
        CGameApp::ResetForReload();
        CFrameClock::ResetHistory();
        CGameApp::ReloadGame();
        MenuManager::restartRequested = 0;
    }
    firstStartPending = 0;
    MenuManager::restartRequested = 0;
    CLoadingProgress::End();
    return true;
}

// Reasons 0 and 5 save whenever the game is running, 1 to 4 only off mission, and others never.
// Both exits close the long operation opened here.
int32_t CGameFlow::AutoSave(int32_t reason, const char* text)
{
    CFrameClock::BeginLongOperation();
    // Sent before the state is looked at, so the command goes out even when nothing is saved.
    if (reason == 5)
        OsSendCustomCommand("Analytic", text ? text : "");
    lastAutoSaveReason = reason;
    bool save = false;
    if (state == kRunning) {
        if (reason == 0 || reason == 5)
            save = true;
        else if (reason >= 1 && reason <= 4)
            save = !CScriptEngine::IsOnMission();
    }
    if (!save) {
        CFrameClock::EndLongOperation();
        return 0;
    }
    if (reason == 0 || reason == 4)
        CHudDisplay::ShowHelp("CKP_SAV", CTextTable::Lookup("CKP_SAV"));
    // Reasons 1 and 2 write slot 8, the others slot 9: reason 4 off mission shows the help text
    // and saves to 9.
    const int32_t result = CSaveGame::SaveToSlot(reason == 1 || reason == 2 ? 8 : 9, true);
    // The stream's failure flag is cleared so that it does not count against the next save. The
    // function still returns 1 after a failed attempt.
    if (result != 0 || CSerialStream::failed) {
        CSerialStream::failed = false;
        MenuManager::ShowSaveFailed();
    }
    CSaveGame::ScanSlots();
    CFrameClock::EndLongOperation();
    return 1;
}
