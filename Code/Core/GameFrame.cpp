/*
 * Runs and draws one pass of the game. RunFrame picks the 3D size, advances the clock, lets Update
 * step the world, then draws either the full scene (BeginScene, RenderScene, RenderEffects,
 * Render2d) or a cleared screen, with menu, fades and text on top. RunFrontEndFrame is the shorter
 * pass without a world, and ClearScreen with EndFrame bracket a plain picture drawn by a caller.
 * Drawing happens between the begin and end of the main camera's update, so the early returns are
 * placed where no update is open. The static fields carry fade holds, mission latches and frame
 * rate samples from one frame to the next.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/AppEvents.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/CreditsRoll.h"
#include "Code/frontend/DataPackages.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/PedToPlayerConversation.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/widgets/HudWidgets.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/RenderLists.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/render/RenderServices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimDebugInfo.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamingServices.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/vehicles/TrainTracks.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/Aircraft.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/MovingScenery.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/SkidMarks.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/WaterCannons.h"
#include "Code/worldfx/WaterCreatures.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/worldfx/WorldRenderer.h"
#include "OS/OsDevice.h"
#include "OS/OsThread.h"

// Written at fpsCount modulo the size, so the slot about to be overwritten holds the oldest time.
uint32_t CGameApp::fpsRing[kFpsRingSize] = {};
uint32_t CGameApp::fpsCount = 0;
float CGameApp::overlayAverage = 0.0f;
float CGameApp::overlaySum = 0.0f;
int32_t CGameApp::overlaySamples = 0;
uint8_t CGameApp::debugOverlayOn = 0;
CColourRgba CGameApp::clearColour = {0, 0, 0, 0};
// Last frame's traffic setting; Update compares against it to act on a change once.
int32_t CGameApp::lastTrafficSetting = 0;
// These two latches stay set until the mission ends, whatever script name is reported in the
// meantime.
uint8_t CGameApp::inMissionCprace = 0;
uint8_t CGameApp::inMissionHeist4 = 0;
int32_t CGameApp::renderWidth = 0;
int32_t CGameApp::renderHeight = 0;
// Keeps the start of the hold open until RenderFades next runs unpaused and stamps the time.
uint8_t CGameApp::fadeStartRequested = 0;
uint8_t CGameApp::fadeHoldActive = 0;
uint8_t CGameApp::cutsceneStateFlag = 0;
uint8_t CGameApp::cutsceneEndFlag = 0;
uint8_t CGameApp::cutsceneFrameFlag = 0;
uint32_t CGameApp::fadeHoldTimeMs = 0;
uint32_t CGameApp::fadeHoldStartMs = 0;

namespace {

constexpr int32_t kRowTraffic = 4;   // "MOB_TRA"

// Tangent of half the field of view: the factor is pi / 360, turning degrees into half-angle
// radians. A field of 90 gives tan(45 degrees) = 1.
float ViewWindow() { return std::tan(currentFieldOfView * 0.008726646f); }

// Next multiple of 4, leaving exact multiples alone: 640 stays 640, 641 becomes 644.
int32_t RoundUp4(int32_t v) { return (v + 3) & ~3; }

uint32_t MillisecondsSinceClockUpdate() { return CFrameClock::MicrosecondsSinceUpdate() / 1000; }

// Sizes the main camera to the screen and makes it the current camera.
void SizeMainCamera()
{
    GAME_STEP(SizeCameraToScreen(CGameApp::mainCamera, nullptr, ViewWindow(), screenAspectRatio));
    GAME_STEP(SetCurrentCamera(CGameApp::mainCamera));
}

CPedEntity* PlayerPed() { return CPlayerRecord::GetPed(-1); }

// Cuts the text at 127 characters to leave room for the terminator. Going through uint8_t keeps
// characters above 127 from being sign-extended.
void DrawText(const char* text, float x, float y)
{
    uint16_t wide[128];
    int32_t n = 0;
    for (; text[n] && n < 127; ++n)
        wide[n] = static_cast<uint8_t>(text[n]);
    wide[n] = 0;
    CTextRenderer::DrawString(wide, x, y);
}

} // namespace

// The percentage applies only to the part of the width above 640, so the view never drops below
// that on a wider screen at 0 percent or more. A width of 1920 at 50 gives 640 + 1280 * 50 / 100 =
// 1280.
int32_t CGameApp::ViewWidth(int32_t screenWidth, int32_t resolutionPercent)
{
    if (screenWidth <= 640)
        return screenWidth;
    return 640 + (screenWidth - 640) * resolutionPercent / 100;
}

// With draw 0 the world is updated and nothing is drawn. A finished picture is not shown at the
// end of this function; the next drawing run shows it, and passing first skips that in the 3D
// branch.
void CGameApp::RunFrame(int32_t draw, int32_t first)
{
    // Handled before the render size is chosen, so a menu opened here already turns the 3D scene
    // off for this frame.
    if (pauseMenuRequested.load(std::memory_order_relaxed)) {
        GAME_STEP(MenuManager::OpenPauseMenu());
        pauseMenuRequested.store(0, std::memory_order_relaxed);
    }

    const int32_t screenWidth = OsScreenWidth();
    const int32_t screenHeight = OsScreenHeight();
    const int32_t viewWidth = ViewWidth(screenWidth, CMobileSettings::GetValue(CMobileSettings::kResolution));
    // A size of 0 by 0 means no 3D scene this frame. Testing the screen width here also keeps the
    // division below from dividing by zero.
    if (MenuManager::IsOpen() || CGameCamera::GetFadeState() == 2 || screenWidth <= 0) {
        renderWidth = 0;
        renderHeight = 0;
    } else {
        renderWidth = RoundUp4(viewWidth);
        // Keeps the screen's proportions: 1920 by 1080 with a view width of 1280 gives 1080 * 1280
        // / 1920 = 720.
        renderHeight = RoundUp4(static_cast<int32_t>(static_cast<uint32_t>(screenHeight) * static_cast<uint32_t>(viewWidth) /
                                                     static_cast<uint32_t>(screenWidth)));
    }
    GAME_STEP(EmuSetRenderSize(renderWidth, renderHeight));
    const bool has3d = renderWidth != 0;

    // A redraw made while loading draws the world as it stands: no time passes and nothing updates.
    const bool redrawOnly = CControlPad::redrawOnly != 0;
    if (!redrawOnly)
        GAME_STEP(CFrameClock::Update());
    GAME_STEP(CScreenSprite::BeginFrame());
    GAME_STEP(CTextRenderer::InitFrame());
    // Emptied ahead of Update, so lights added during this frame do not pile up on the last
    // frame's.
    CDynamicLights::lightCount = 0;
    if (!redrawOnly)
        GAME_STEP(Update());
    // Audio and the scene lights are serviced on redraws and undrawn runs too.
    GAME_STEP(CAudioSystem::Update());
    GAME_STEP(UpdateSceneWorldLights(sceneWorld));
    if (!draw)
        return;

    if (CControlPad::hudWidget && CPlayerInfoWidget::IsPanelVisible(CControlPad::hudWidget))
        GAME_STEP(CTouchControls::IsWidgetTouched(160, nullptr, 1));
    GAME_STEP(CTouchControls::UpdateAll());
    GAME_STEP(CCreditsRoll::CheckSkip());
    GAME_STEP(CCoronaRegistry::Update());

    if (has3d) {
        if (!first)
            GAME_STEP(AppCameraShowRaster(mainCamera));
        // The passes from here to the shadow update come before BeginScene opens the main camera.
        // PrepareVisibleEntities has to precede RenderScene, which draws from the lists it fills.
        GAME_STEP(CMirrorPass::RenderCarReflection());
        GAME_STEP(CWorldRenderer::SetupFrame());
        GAME_STEP(CWorldRenderer::PrepareVisibleEntities());
        GAME_STEP(CMirrorPass::RenderMirror());
        GAME_STEP(CWorldGrid::ProcessPedMinds());
        GAME_STEP(CRealTimeShadowManager::Update());
        if (CWeatherSystem::lightningFlash) {
            // A lightning flash whitens the sky's lower colour for the frame.
            for (uint16_t& c : CEnvironmentCycle::current.skyBottom)
                c = 255;
        }
        // A failed BeginScene has left no camera update open, so there is nothing to end before
        // returning.
        if (!GAME_STEP(BeginScene()))
            return;
        GAME_STEP(SetDefaultRenderStates());
        // Must be set before RenderScene, which derives its near clip from this far clip.
        GAME_STEP(SgCameraSetFarClip(mainCamera, CEnvironmentCycle::current.farClip));
        GAME_STEP(SgCameraSetFogDistance(mainCamera, CEnvironmentCycle::current.fogStart));
        GAME_STEP(CMirrorPass::DrawMirrorSurfaces(0));
        GAME_STEP(RenderScene(1));
        // The weapons of the peds drawn in the scene, in one pass after them.
        GAME_STEP(RenderPedWeapons());
        GAME_STEP(CMirrorPass::DrawMirrorSurfaces(1));
        GAME_STEP(RenderDeferredAtomics());
        GAME_STEP(FreeDeferredAtomics());
        // Effects are left out of a redraw.
        if (!redrawOnly)
            GAME_STEP(RenderEffects());
        if ((CGameCamera::filterKind == 0 || CGameCamera::filterKind == 2) && CGameCamera::cinemaBordersLevel > 0.0f)
            GAME_STEP(CGameCamera::SetBlurAlpha(150));
        GAME_STEP(CGameCamera::DrawColourFilter());
        GAME_STEP(Render2d());
    } else {
        // While loading, the previous picture is shown even on a first frame.
        if (!first || CLoadingProgress::active)
            GAME_STEP(AppCameraShowRaster(mainCamera));
        GAME_STEP(SetScreenAspectRatio());
        // The 3D branch gets its camera sized by BeginScene; this branch has to do it itself.
        SizeMainCamera();
        GAME_STEP(SgCameraClear(mainCamera, &clearColour, 2));
        if (!GAME_STEP(AppCameraBeginUpdate()))
            return;
    }

    // Needed here as well as in Render2d, which the branch without 3D does not call.
    if (EmuIsRenderTargetActive())
        GAME_STEP(EmuResolveRenderTarget(1));
    if (MenuManager::IsOpen())
        GAME_STEP(MenuManager::Draw());
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    // Drawn after the scene and the menu so that a fade covers both; the late HUD pass follows and
    // stays on top of it.
    GAME_STEP(RenderFades());
    GAME_STEP(CHudDisplay::DrawLate());

    if (has3d) {
        GAME_STEP(DrawDebugOverlay());
        GAME_STEP(EmuSetBrighten(1));
        GAME_STEP(CScreenMessages::BuildTexts(0));
        GAME_STEP(CTextRenderer::DrawQueuedText());
        GAME_STEP(CCreditsRoll::Draw());
        GAME_STEP(EmuSetBrighten(0));
        GAME_STEP(CCreditsRoll::Draw());
    } else {
        GAME_STEP(EmuSetBrighten(1));
        GAME_STEP(CTextRenderer::DrawQueuedText());
        GAME_STEP(CCreditsRoll::Draw());
        GAME_STEP(EmuSetBrighten(0));
    }

    GAME_STEP(CInputDevices::DrawDeferred());
    if (CFrontEndOptions::showFps) {
        GAME_STEP(DrawFpsMeter());
        // The queue was already drawn above, so the meter's text needs a draw of its own.
        GAME_STEP(CTextRenderer::DrawQueuedText());
    }
    // Closes whichever update is open: the one RenderScene began again, or the one from the branch
    // without 3D.
    GAME_STEP(SgCameraEndUpdate(mainCamera));
    GAME_STEP(CInputDevices::DetectDevices());
}

// Input comes first so that the rest of the frame sees fresh pads, then streaming, whose cost
// decides how much spawning the frame can afford. The world steps run only when unpaused; the last
// two calls run either way.
void CGameApp::Update()
{
    GAME_STEP(CControlPad::UpdateAll());
    GAME_STEP(CTouchControls::ProcessTouches());
    GAME_STEP(CInputDevices::ResumeInput());

    GAME_STEP(CFrameStats::ms_stats.Begin());
    const uint32_t beforeStreamingUs = CFrameClock::MicrosecondsSinceUpdate();
    GAME_STEP(CResourceStreamer::Update());
    const uint32_t afterStreamingUs = CFrameClock::MicrosecondsSinceUpdate();
    CFrameStats::ms_stats.sample[2] = afterStreamingUs - beforeStreamingUs;
    // Each reading is cut to whole milliseconds before they are subtracted, so the budget is
    // coarse: readings of 1900 and 5100 microseconds become 1 and 5, which counts as 4 although
    // 3.2 passed.
    const uint32_t beforeStreaming = beforeStreamingUs / 1000;
    const uint32_t afterStreaming = afterStreamingUs / 1000;

    GAME_STEP(CCutscenePlayer::Update());
    if (!CFrameClock::codePause.load(std::memory_order_relaxed) && !CCutscenePlayer::pauseWorld)
        GAME_STEP(MenuManager::Update());

    GAME_STEP(CZoneMap::UpdateVisited());
    const CVec3 listener = CGameCamera::GetPosition();
    GAME_STEP(CSoundZones::Update(0, listener.x, listener.y, listener.z));
    // Reset outside the pause test, so the count goes back to zero on paused frames too.
    CWeatherSystem::downwashSourceCount = 0;

    if (!CFrameClock::IsPaused()) {
        GAME_STEP(CScreenSprite::FrameHook());
        GAME_STEP(CScreenSprite::BeginFrame());
        GAME_STEP(CTextRenderer::InitFrame());
        GAME_STEP(CCheatCodes::Update());
        GAME_STEP(CTimeOfDay::Update());
        GAME_STEP(CWeatherSystem::Update());
        GAME_STEP(CScriptEngine::Update());
        GAME_STEP(CRoadNetwork::UpdateAreaStreaming(false));
        GAME_STEP(CTrainTracks::Update());
        GAME_STEP(CPoliceHeliManager::Update());
        GAME_STEP(CKillFrenzy::Update());
        GAME_STEP(CSkidMarks::Update());
        GAME_STEP(CGlass::Update());
        GAME_STEP(CWantedState::UpdateHelicopterPermission());
        GAME_STEP(CFireRegistry::AgeSpreadCells());
        GAME_STEP(CPoliceSpawnAreas::Update());
        GAME_STEP(CFireRegistry::Update());

        // Ped population within a time budget: a heavy streaming frame does not also spawn.
        const uint32_t streamingMs = afterStreaming - beforeStreaming;
        // Starting from the streaming time makes a heavy frame skip traffic as well. After 4 ms of
        // streaming the ped spawner gets 0 and the value stays 4, above the limit of 3 tested
        // before CTrafficControl::Update. After 1 ms the value becomes the spawner's own time, and
        // traffic runs if that was 3 or less.
        uint32_t populationMs = streamingMs;
        if (streamingMs <= 3) {
            const uint32_t start = MillisecondsSinceClockUpdate();
            GAME_STEP(CPedSpawner::Update(1));
            // A second spawning step follows on devices of any tier but 2, and its time counts
            // toward the budget too.
            if (OsDevicePerformanceTier() != 2)
                GAME_STEP(CPedSpawner::Update(1));
            populationMs = MillisecondsSinceClockUpdate() - start;
        } else {
            GAME_STEP(CPedSpawner::Update(0));
        }

        GAME_STEP(CExplosionManager::Update());
        if (!CCutscenePlayer::cutsceneRunning)
            GAME_STEP(CParkedCarSpawners::Update());
        GAME_STEP(CParkedCarSpawners::UpdateHook());
        GAME_STEP(CSky::Update());
        GAME_STEP(CMovingScenery::Update());
        GAME_STEP(CWaterCannons::Update());
        GAME_STEP(CBirds::Update());
        GAME_STEP(CZoneNameDisplay::Update());
        GAME_STEP(CWorldGrid::Process());

        const int32_t traffic = CMobileSettings::GetValue(kRowTraffic);
        // Setting 1 forces 0.5 on every frame, while 0 and 2 write 1.0 only on the frame they are
        // chosen. A density written elsewhere therefore survives under 0 and 2. Going from 1 to 2
        // restores 1.0 once.
        if (traffic == 1)
            trafficDensityScale = 0.5f;
        else if ((traffic == 0 && lastTrafficSetting != 0) || (traffic == 2 && lastTrafficSetting != 2))
            trafficDensityScale = 1.0f;
        lastTrafficSetting = traffic;
        if (CScriptEngine::IsOnMission()) {
            const char* mission = CScriptEngine::GetRunningScriptName();
            if (std::strcmp(mission, "cprace") == 0)
                inMissionCprace = 1;
            if (std::strcmp(mission, "heist4") == 0)
                inMissionHeist4 = 1;
            // Applied after the player's setting and therefore stronger: with setting 1 this
            // mission still runs at 0.75. If both latches are set, the heist4 value wins because
            // it is written last.
            if (inMissionCprace)
                trafficDensityScale = 0.75f;
            if (inMissionHeist4)
                trafficDensityScale = 1.0f;
        } else {
            inMissionCprace = 0;
            inMissionHeist4 = 0;
        }

        GAME_STEP(CFrameStats::ms_stats.End());

        // A world freeze stops only this group; the steps around it continue as long as the game
        // is not paused.
        if (!CFrameClock::worldFreeze) {
            GAME_STEP(CPickupManager::Update());
            GAME_STEP(CTrafficControl::ExpireRememberedVehicles());
            GAME_STEP(CGarageManager::Update());
            GAME_STEP(CInteriorLinkMarkers::Update());
            GAME_STEP(CStuntJumps::Update());
            GAME_STEP(CWorldMarkers::Update());
            GAME_STEP(CRopeManager::UpdateAll());
        }

        GAME_STEP(CEnvironmentCycle::Update());
        GAME_STEP(CPedSpawner::UpdateArea());
        GAME_STEP(CGameCamera::Update());
        GAME_STEP(CAttributeZones::Update());
        GAME_STEP(CTwoPlayerGame::Update());
        GAME_STEP(CGangWarManager::Update());
        GAME_STEP(CConversations::Update());
        GAME_STEP(CPedToPlayerConversation::Update());
        GAME_STEP(CTrafficControl::UpdateHook());
        GAME_STEP(CCoronaRegistry::RequestSunCoronas());
        GAME_STEP(CSky::UpdateRotation());
        GAME_STEP(CShadowStore::Update());
        GAME_STEP(CProceduralGrass::Update(CGameCamera::GetPosition()));
        GAME_STEP(UpdateDayNightFactor());
        GAME_STEP(CVehicleDirt::Update());
        if (populationMs <= 3)
            GAME_STEP(CTrafficControl::Update());
        GAME_STEP(CRoadBlocks::Update());
        GAME_STEP(CTrafficControl::ProcessVehicles());
        GAME_STEP(CTrafficControl::ReclaimVehicleSlot());
        GAME_STEP(CFxSystem::Update());
        GAME_STEP(CBreakingObjectManager::Update(CFrameClock::timeStep));
        GAME_STEP(CInteriorManager::Update());
        GAME_STEP(CProceduralObjects::Update());
        // timeStep counts fiftieths of a second, so the division gives seconds: 1.0 becomes 0.02.
        GAME_STEP(CWaterCreatures::Update(CFrameClock::timeStep / 50.0f));
    }

    // Paused (at the start, or by something this frame): only the camera and the police helicopters move.
    if (CFrameClock::IsPaused()) {
        // Asked again because a step above may have paused the game. An open menu keeps the camera
        // still.
        if (!MenuManager::IsOpen())
            GAME_STEP(CGameCamera::Update());
        GAME_STEP(CPoliceHeliManager::Update());
    }

    GAME_STEP(CConversations::LateUpdate());
    GAME_STEP(CWaterSurface::Update());
}

// Unlike RunFrame, this shows its own picture at the end, so nothing is left over for the next
// frame.
void CGameApp::RunFrontEndFrame()
{
    GAME_STEP(SetScreenAspectRatio());
    GAME_STEP(CFrameClock::Update());
    GAME_STEP(CScreenSprite::FrameHook());
    GAME_STEP(CScreenSprite::BeginFrame());
    GAME_STEP(CTextRenderer::InitFrame());
    GAME_STEP(CControlPad::UpdateAll());
    GAME_STEP(MenuManager::Update());
    // The menu update may have asked to quit; leaving here, before the camera update opens, needs
    // no clean-up.
    if (g_appWindow.quitRequested.load(std::memory_order_acquire))
        return;
    // Sleeping 16000 microseconds holds the front end to about 62 frames a second at most.
    GAME_STEP(CGameFlow::sleepMicroseconds(16000));
    if (!CDataPackages::NeedsDownload())
        GAME_STEP(CAudioSystem::Update());
    SizeMainCamera();
    GAME_STEP(SgCameraClear(mainCamera, &clearColour, 2));
    if (!GAME_STEP(AppCameraBeginUpdate()))
        return;
    GAME_STEP(SetDefaultRenderStates());
    GAME_STEP(MenuManager::Draw());
    GAME_STEP(DrawAnimDebugInfo());
    GAME_STEP(RenderFades());
    GAME_STEP(CHudDisplay::DrawLate());
    GAME_STEP(DrawDebugOverlay());
    GAME_STEP(EmuSetBrighten(1));
    GAME_STEP(CScreenMessages::BuildTexts(0));
    GAME_STEP(CTextRenderer::DrawQueuedText());
    GAME_STEP(CCreditsRoll::Draw());
    GAME_STEP(EmuSetBrighten(0));
    GAME_STEP(CTextRenderer::DrawQueuedText());
    GAME_STEP(SgCameraEndUpdate(mainCamera));
    GAME_STEP(AppCameraShowRaster(mainCamera));
}

// Returns 1 with the main camera's update open, or 0 with none open. RunFrame relies on this to
// know whether it has anything to end.
int32_t CGameApp::BeginScene()
{
    SizeMainCamera();
    // The clear uses 3 instead of 2 when the player is above height 500 or not living, or the
    // camera is below 0.1. Without a player ped only the camera's height counts.
    int32_t flags = 2;
    CPedEntity* ped = PlayerPed();
    if ((ped && ped->GetPosition().z > 500.0f) || CGameCamera::GetPosition().z < 0.1f || (ped && !ped->IsLiving()))
        flags = 3;
    const uint16_t* top = CEnvironmentCycle::current.skyTop;
    // The casts keep the low byte of each channel, so values must stay within 0 to 255; 256 would
    // turn into 0.
    const CColourRgba sky(static_cast<uint8_t>(top[0]), static_cast<uint8_t>(top[1]), static_cast<uint8_t>(top[2]), 255);
    GAME_STEP(SgCameraClear(mainCamera, &sky, flags));
    if (!GAME_STEP(AppCameraBeginUpdate()))
        return 0;
    GAME_STEP(SetDefaultRenderStates());
    if (CGameCamera::sceneCameraMatrix.attached)
        GAME_STEP(CGameCamera::sceneCameraMatrix.PullFromSceneMatrix());
    GAME_STEP(CSky::RenderBackdrop());
    return 1;
}

// Draws back to front by kind: sky, solid world, water, transparent objects, shadows, then clouds
// and rain. Mirror mode 0 draws everything; mode 3 drops grass, horizon, water and the plugin
// hook. The camera update must be open on entry and is open again on return.
void CGameApp::RenderScene(int32_t fog)
{
    if (fog)
        GAME_STEP(EmuSetFog(&CEnvironmentCycle::current));
    // The update is closed while the near clip changes and reopened afterwards, so what follows is
    // drawn with the new value.
    GAME_STEP(SgCameraEndUpdate(mainCamera));
    const float nearClip = SgCameraGetNearClip(mainCamera);
    const float farClip = SgCameraGetFarClip(mainCamera);
    // Pushes the near plane out by 1/16384 of the clip range: near 0.9 and far 800 give about
    // 0.949.
    GAME_STEP(SgCameraSetNearClip(mainCamera, nearClip + (farClip - nearClip) * 0.00006103515625f));
    GAME_STEP(SgCameraBeginUpdate(mainCamera));
    // The model render callbacks measure from this camera; the world renderer's scan filled the entity lists.
    SetupRenderDistances(mainCamera);

    // Sky objects neither test nor write depth, so whatever is drawn later covers them regardless
    // of distance.
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    const int32_t mode = CMirrorPass::mirrorMode;
    if (mode == 0) {
        GAME_STEP(CAircraft::RenderTrails());
        GAME_STEP(CSky::RenderSkyObjects());
    }
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_SHADE_MODE, 2);
    if (mode != 3)
        GAME_STEP(CProceduralGrass::Render());
    GAME_STEP(CWorldRenderer::RenderEarlyBuildings());
    if (mode != 3)
        GAME_STEP(CSky::RenderHorizon());
    GAME_STEP(CWorldRenderer::RenderVisibleEntities());
    if (mode != 3) {
        // Above water, this list goes down first so that the surface can blend over it, and the
        // other alpha lists follow the water.
        GAME_STEP(CWorldRenderer::RenderAlphaListBeforeWater());
        if (!CGameCamera::IsUnderwater()) {
            SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
            GAME_STEP(CWaterSurface::Render());
            SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
        }
    }
    // Mode 3 draws the transparent lists only at the highest value tested for car reflections, 3.
    if (mode != 3 || CMobileSettings::GetValue(CMobileSettings::kCarReflections) == 3)
        GAME_STEP(CWorldRenderer::RenderAlphaLists());
    // Breaking objects take two passes, with the shadows drawn in between.
    GAME_STEP(CBreakingObjectManager::Render(0));
    if (!CShadowStore::shadowsDisabled && !CMirrorPass::renderingReflection) {
        // Setting 0 still draws the shadows of pass 1; setting 1 adds those of pass 0, and setting
        // 2 wraps pass 0 in a separate shadow pass. The purge runs at any setting.
        const int32_t shadows = CMobileSettings::GetValue(CMobileSettings::kShadows);
        GAME_STEP(CShadowStore::PurgeStaticShadows());
        if (shadows == 2)
            GAME_STEP(EmuBeginShadowPass());
        if (shadows != 0) {
            GAME_STEP(CShadowStore::RenderStaticShadows(0));
            GAME_STEP(CShadowStore::RenderFrameShadows(0));
            // Scales a strength of 0 to 255 into 0 to 0.45, so 128 gives about 0.226.
            if (shadows == 2)
                GAME_STEP(EmuEndShadowPass(CEnvironmentCycle::current.shadowStrength / 255.0f * 0.45f));
        }
        GAME_STEP(CShadowStore::RenderStaticShadows(1));
        GAME_STEP(CShadowStore::RenderFrameShadows(1));
    }
    GAME_STEP(CBreakingObjectManager::Render(1));
    if (mode != 3)
        GAME_STEP(CRenderPlugins::RenderHook());
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    if (mode == 0) {
        GAME_STEP(CSky::RenderCloudLayers());
        GAME_STEP(CWeatherSystem::RenderRainStreaks());
        GAME_STEP(CSky::RenderSunReflection());
        if (CMobileSettings::GetValue(CMobileSettings::kVisualQuality) == 3)
            GAME_STEP(CCoronaRegistry::Render());
    }
    // Seen from below, the surface is drawn last, over everything already in the scene.
    if (CGameCamera::IsUnderwater() && mode != 3) {
        SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
        GAME_STEP(CWaterSurface::Render());
        SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    }
}

// Adds the blended effects over the finished scene, so the camera update must still be open.
// Visual quality 0 leaves out skid marks and glass. Post-processing comes last because it works on
// the picture the other steps have built up.
void CGameApp::RenderEffects()
{
    const int32_t quality = CMobileSettings::GetValue(CMobileSettings::kVisualQuality);
    GAME_STEP(CBirds::Render());
    SgRenderStateSet(RS_TEXTURE_ADDRESS, 1);
    if (quality > 0)
        GAME_STEP(CSkidMarks::Render());
    GAME_STEP(CRopeManager::DrawAll());
    if (quality > 0)
        GAME_STEP(CGlass::Render());
    GAME_STEP(RenderAlphaStates());
    GAME_STEP(CCoronaRegistry::RenderReflections());
    GAME_STEP(CFxSystem::Render());
    GAME_STEP(CWaterCannons::Render());
    // Helicopter and script searchlights share one set of render states, so either kind being
    // present opens the bracket, and the restore must follow both draws.
    if (CPoliceHeliManager::HasSearchLights() || CScriptEngine::searchlightCount > 0) {
        GAME_STEP(CPoliceHeliManager::SetSearchLightStates());
        GAME_STEP(CPoliceHeliManager::DrawSearchLights());
        GAME_STEP(CScriptEngine::RenderSearchlights());
        GAME_STEP(CPoliceHeliManager::RestoreRenderStates());
    }
    GAME_STEP(CLockOnReticles::Draw());
    CControlPad* pad = CControlPad::ForPlayer(0);
    // The targeting display is held back while any disable flag is set on pad 0.
    if (pad && pad->disableFlags == 0)
        GAME_STEP(CPlayerPedEntity::RenderTargeting(PlayerPed()));
    GAME_STEP(CWorldMarkers::Render());
    GAME_STEP(CDynamicLights::RenderGroundSpots());
    GAME_STEP(CWorldRenderer::RenderHiddenPlayerVehicle());
    GAME_STEP(CPostProcessing::Render());
}

void CGameApp::Render2d()
{
    // The 3D picture is resolved before any 2D drawing, so the HUD lands on top of it.
    if (EmuIsRenderTargetActive())
        GAME_STEP(EmuResolveRenderTarget(0));
    // With depth off, the order of the calls below alone decides what covers what. The blend pair
    // mixes by source alpha, which text and HUD edges depend on.
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    GAME_STEP(CPickupManager::DrawTexts());
    if (CGameCamera::cinemaBorders)
        GAME_STEP(CGameCamera::DrawLetterbox());
    GAME_STEP(CAudioSystem::DrawRadioStationName());
    GAME_STEP(CHudDisplay::Draw());
    GAME_STEP(CTouchControls::DrawPass(0));
    GAME_STEP(EmuSetBrighten(1));
    GAME_STEP(CWorldMarkers::DrawLabels());
    GAME_STEP(COnscreenCounters::Process());
    GAME_STEP(CScreenMessages::BuildTexts(1));
    GAME_STEP(CKillFrenzy::Draw());
    GAME_STEP(CGarageManager::DrawMessage());
    // Flushes the text queued by the steps above while brightening is still on; moved below the
    // next call, it would be drawn without it.
    GAME_STEP(CTextRenderer::DrawQueuedText());
    GAME_STEP(EmuSetBrighten(0));
    if (CHudDisplay::showPlayerMarkers)
        GAME_STEP(CPlayerPedEntity::DrawHud(PlayerPed()));
    if (CHudDisplay::showTargetInfo)
        GAME_STEP(CPlayerPedEntity::DrawTargetInfo(PlayerPed(), 1, 0.0f, 0.0f));
}

// Only arms the hold; RenderFades carries it out. Calling it again before the hold ends starts the
// time over with the new length.
void CGameApp::HoldBlackThenFadeIn(uint32_t ms)
{
    fadeStartRequested = 1;
    fadeHoldActive = 1;
    fadeHoldTimeMs = ms;
}

void CGameApp::RenderFades()
{
    // While paused no fade is drawn, and a requested hold stays pending.
    if (CFrameClock::IsPaused())
        return;
    if (fadeStartRequested) {
        // Counting begins with the first unpaused frame after the request, so a delay before that
        // frame does not shorten the black.
        fadeHoldStartMs = CFrameClock::gameTimeMs;
        fadeStartRequested = 0;
    }
    if (fadeHoldActive) {
        // The test is strict: a hold of 500 started at 10000 is still black at 10500 and fades in
        // from 10501.
        if (CFrameClock::gameTimeMs - fadeHoldStartMs > fadeHoldTimeMs) {
            fadeHoldActive = 0;
            GAME_STEP(CGameCamera::StartFade(1, 3.0f));
            // Run at once so that the alpha read below already belongs to the new fade.
            GAME_STEP(CGameCamera::ProcessFade());
            GAME_STEP(CGameCamera::ProcessMusicFade());
        } else {
            GAME_STEP(CGameCamera::SetFadeTint(0, 0, 0));
            // Repeated on every held frame, which overrides any other fade started during the
            // hold.
            GAME_STEP(CGameCamera::StartFade(0, 0.0f));
            GAME_STEP(CGameCamera::ProcessFade());
        }
    }
    if (CGameCamera::fadeAlpha != 0) {
        CColourRgba colour(CGameCamera::fadeTint.r, CGameCamera::fadeTint.g, CGameCamera::fadeTint.b,
                           CGameCamera::fadeAlpha);
        // The special tint keeps the alpha but replaces the colour with black.
        if (CGameCamera::fadeTintSpecial)
            colour = CColourRgba(0, 0, 0, CGameCamera::fadeAlpha);
        // Reaches 5 pixels past each screen edge so that no border is left uncovered.
        GAME_STEP(CScreenSprite::DrawRect(-5.0f, -5.0f, static_cast<float>(OsScreenWidth() + 5),
                                          static_cast<float>(OsScreenHeight() + 5), colour));
    }
}

// Takes a time stamp on each call, so the figure measures how often the meter is drawn. The text
// is only queued here; RunFrame draws it.
void CGameApp::DrawFpsMeter()
{
    fpsRing[fpsCount % kFpsRingSize] = OsTimeMilliseconds();
    ++fpsCount;
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetBoxColour(CColourRgba(0, 0, 0, 128));
    CTextRenderer::SetTextScale(1.12f);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetFullJustify(0);
    CTextRenderer::SetWrapLimit(640.0f);
    CTextRenderer::SetProportionalSpacing(0);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, 255));
    const uint32_t c = fpsCount;
    // The last 39 frame intervals; the ring holds nothing meaningful before 40 frames.
    const uint32_t span = fpsRing[(c - 1) % kFpsRingSize] - fpsRing[c % kFpsRingSize];
    // 39000 is 39 intervals times 1000 ms, so it has to change together with the ring size. A span
    // of 1300 ms gives 30.00, and a span of 0 shows 0 instead of dividing by it.
    const float fps = span ? 39000.0f / static_cast<float>(span) : 0.0f;
    char text[32];
    std::snprintf(text, sizeof text, "FPS: %.2f", static_cast<double>(fps));
    // The position is laid out for 640 by 448 and scaled up: on a 1280 by 896 screen it becomes 8,
    // 400.
    DrawText(text, static_cast<float>(OsScreenWidth()) / 640.0f * 4.0f, static_cast<float>(OsScreenHeight()) / 448.0f * 200.0f);
}

// Needs player 0's ped, whose position is printed, and stays hidden under a menu.
void CGameApp::DrawDebugOverlay()
{
    if (MenuManager::IsOpen() || !debugOverlayOn)
        return;
    if (!CPlayerRecord::GetPed(0))
        return;
    const float step = CFrameClock::timeStep;
    // Steps shorter than one millisecond are left out, which also keeps a zero step from dividing.
    // A step of 1.0 is 20 ms and adds 50 frames a second; 0.04 is 0.8 ms, cut to 0, and sets the
    // average to 0.
    if (static_cast<int32_t>(step / 50.0f * 1000.0f) != 0) {
        overlaySum += 50.0f / step;
        ++overlaySamples;
        overlayAverage = overlaySum / static_cast<float>(overlaySamples) + 0.05f;
    } else {
        overlayAverage = 0.0f;
    }
    // Starts the average over after 31 samples, so it follows recent speed and not the whole
    // session. The next frame's figure then rests on a single sample.
    if (overlaySamples > 30) {
        overlaySum = 0.0f;
        overlaySamples = 0;
    }
    const float width = static_cast<float>(OsScreenWidth());
    const float height = static_cast<float>(OsScreenHeight());
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetWrapLimit(width / 640.0f * 640.0f);
    CTextRenderer::SetTextScale(height / 448.0f * 0.66f);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 0, 200));
    CTextRenderer::SetShadowColour(CColourRgba(64, 64, 64, 255));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, 255));
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetTextScale(0.77f);
    CTextRenderer::SetAlignment(1);
    // The line height is asked for after the typeface and scale are set, as it places the row one
    // line above the bottom edge.
    const float y = height - CTextRenderer::GetLineHeight();
    char text[96];
    std::snprintf(text, sizeof text, "FrameRate: %.1f", static_cast<double>(overlayAverage));
    DrawText(text, 4.0f, y);
    const CVec3 p = CPlayerRecord::GetPosition(0);
    // The buffer can be reused because DrawText widens the characters into its own array.
    std::snprintf(text, sizeof text, "Player: X:%4.0f Y:%4.0f Z:%.1f", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    DrawText(text, width / 2.0f, y);
    std::snprintf(text, sizeof text, "Version: %s", "69XXX6");
    DrawText(text, width - 88.0f, y);
}

// On 1 the camera update is left open for the caller to draw into and close with EndFrame. On 0
// none was opened, so EndFrame must not follow.
int32_t CGameApp::ClearScreen(CColourRgba colour, CColourRgba secondColour, int32_t gradient)
{
    GAME_STEP(SetScreenAspectRatio());
    // Full alpha keeps an earlier text fade from carrying over into this picture.
    CTextRenderer::SetFadeAlpha(255);
    SizeMainCamera();
    GAME_STEP(SgCameraClear(mainCamera, &colour, 2));
    if (!GAME_STEP(AppCameraBeginUpdate()))
        return 0;
    GAME_STEP(CScreenSprite::BeginFrame());
    // The plain clear has already filled the screen with colour; the gradient is drawn over it,
    // blending secondColour into colour.
    if (gradient)
        GAME_STEP(CScreenSprite::DrawRectGradient(0.0f, 0.0f, static_cast<float>(OsScreenWidth()),
                                                  static_cast<float>(OsScreenHeight()), secondColour, secondColour, colour,
                                                  colour));
    return 1;
}

// Closes the update opened by ClearScreen. With noPresent set, the finished picture is kept back
// and the caller has to show it.
void CGameApp::EndFrame(int32_t noPresent)
{
    GAME_STEP(SgCameraEndUpdate(mainCamera));
    if (!noPresent)
        GAME_STEP(AppCameraShowRaster(mainCamera));
}
