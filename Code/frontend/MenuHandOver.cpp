/*
 * Moves play between the running game and the menu. Opening the pause menu blacks the picture and
 * parks player 0's disable flags, and closing it puts the flags back after a pad reset. Restarts,
 * new games and loads are only requested here: they clear what the old world left in the HUD,
 * radar and camera, then leave flags on `MenuManager`. A load checks its slot before it raises any
 * of those flags, and all loads go through one helper that keeps the mission-retry state intact.
 */
#include "Code/frontend/MenuHandOver.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SgDevice.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"

namespace {

constexpr bool kCloudSlots = true;
constexpr int32_t kWaypointWidget = 156;

// Player 0's pad cleared for a clean start, with the pad module's per-frame leftovers.
void ResetPlayerPad()
{
    CControlPad::ForPlayer(0)->ResetState(false, true);
    CControlPad::pointerDeltaX = 0.0f;
    CControlPad::pointerDeltaY = 0.0f;
    CControlPad::mouseScratch = {};
    CControlPad::mouseCurrent = {};
    CControlPad::mousePrevious = {};
    CControlPad::fireSuppression = 0.0f;
    CControlPad::pinchReference = 0.0f;
    CControlPad::pinchReferenceValid = 0;
    CControlPad::handbrakeLatchStatic = 0;
}

// Steps 2 to 4 of a load request, for a slot whose check passed.
void RequestLoad(int32_t slot)
{
    // With no game running there is no world to drop, so only the load flags are raised.
    if (IsGameRunning())
        RequestGameRestart();
    CScriptEngine::activeMissionPack = 0;
    MenuManager::loadSlot = slot;
    MenuManager::loadRequested = 1;
    // `LoadRetryCheckpoint` has already set the reloading state, which must survive this call; any
    // other state falls back to idle for an ordinary load.
    if (CSaveGame::saveFlowState != MenuHandOver::kRetryReloading)
        CSaveGame::saveFlowState = MenuHandOver::kRetryIdle;
}

} // namespace

bool IsGameRunning() { return CGameFlow::state == CGameFlow::kRunning; }

void FreezeGameForMenu()
{
    // The frame is ended only if the clear succeeded, and without a main camera nothing is drawn
    // at all.
    if (CGameApp::mainCamera && CGameApp::ClearScreen(CColourRgba(0, 0, 0, 255), CColourRgba(0, 0, 0, 255), 0))
        CGameApp::EndFrame(0);
    CControlPad* pad = CControlPad::ForPlayer(0);
    // The flags must be read before the next line overwrites them with 1, or closing the menu
    // would leave the pad disabled.
    MenuHandOver::savedPadDisableFlags = pad->disableFlags;
    pad->disableFlags = 1;
    ResetPlayerPad();
}

void SavePadDisableFlags() { MenuHandOver::savedPadDisableFlags = CControlPad::ForPlayer(0)->disableFlags; }

void ResumeGameFromMenu()
{
    if (CInputDevices::handler[0])
        CInputDevices::suspendCount = 1;
    if (!CGameApp::touchWidgetsCreated) {
        CTouchControls::CreateWidgets();
        CGameApp::touchWidgetsCreated = 1;
    }
    // The pad is reset first and gets its saved disable flags further down, so the reset cannot
    // disturb the restored value.
    ResetPlayerPad();
    CFrameClock::Unpause();
    CFrameClock::Update();
    UsageTelemetry::Save();
    CControlPad* pad0 = CControlPad::ForPlayer(0);
    pad0->inputBlockFrames = 1;
    pad0->lastInputTime = 0;
    CControlPad::ForPlayer(1)->lastInputTime = 0;
    pad0->disableFlags = MenuHandOver::savedPadDisableFlags;
    const float drawDistance = static_cast<float>(CMobileSettings::GetValue(CMobileSettings::kDrawDistance));
    // The setting works as a percentage: 0 gives 0.875, 50 gives 1.3125 and 100 gives 1.75.
    CGameCamera::drawDistanceMultiplier = 0.875f + 0.875f * 0.01f * drawDistance;
    // The key that closed the menu does not confirm a touch widget as well.
    MenuManager::inputCooldown = MenuManager::kInputCooldownFrames;
}

void RequestGameRestart()
{
    // The exercise trackers' unsaved timers start over with the new world.
    CStatTracker::trackers = CStatTracker::Trackers{};
    CAudioSystem::ResetForMenu();
    MenuManager::restartRequested = 1;
    // Zero means no waypoint. Clearing the handle with the blip keeps the menu from using a stale
    // one in the new world.
    if (MenuManager::waypointBlip) {
        CRadarMap::RemoveBlip(MenuManager::waypointBlip);
        MenuManager::waypointBlip = 0;
    }
    CStatTracker::UpdateStanding(true);
    CHudDisplay::SetZoneName(nullptr, true);
    CGameCamera::SetFadeTint(0, 0, 0);
    CGameCamera::StartFade(0, 0.0f);
    // Processed between the two starts, so the zero-length fade takes effect before the two-second
    // one replaces it.
    CGameCamera::ProcessFade();
    CGameCamera::StartFade(1, 2.0f);
    if (CHelpWidget* help = CHelpWidget::InSlot())
        help->Clear(true);
    CInputDevices::ResetCurrentHandler();
    CTouchControls::DeleteWidget(kWaypointWidget);
}

void RequestNewGame()
{
    CSaveGame::saveFlowState = MenuHandOver::kRetryIdle;
    RequestGameRestart();
}

bool LoadSaveSlot(int32_t slot)
{
    if (!CSaveGame::CheckSlot(slot, true))
        return false;
    RequestLoad(slot);
    return true;
}

void LoadRetryCheckpoint()
{
    // Set before the load is requested, because `RequestLoad` looks at this state to decide
    // whether to reset it.
    CSaveGame::saveFlowState = MenuHandOver::kRetryReloading;
    CMissionCleanupList::Process();
    if (!CSaveGame::CheckSlot(MenuHandOver::kRetrySlot, true))
        return;
    RequestLoad(MenuHandOver::kRetrySlot);
}

void BeginLoadingScreen(bool isNewGame)
{
    CLoadingProgress::Begin(isNewGame, !isNewGame);
    GlSetPresentSkip(1);
}

bool DeleteSaveSlot(int32_t slot) { return CSaveGame::DeleteSlot(slot) == 1; }

void RefreshSlotTitles()
{
    const int32_t error = CSerialStream::saveErrorCode;
    CSaveGame::ScanSlots();
    CSerialStream::saveErrorCode = error;
}

bool IsCloudSlot(int32_t slot) { return kCloudSlots && (slot == 6 || slot == 7); }
