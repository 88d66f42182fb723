#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/CurrentArea.h"

struct SgCamera;
struct SgWorld;
struct SgMatrix;
class TextureDatabase;

// 1 while CGameApp::Initialise runs the mission script's first update.
extern uint8_t scriptStartupRunning;
// Traffic generation's density factor, written by the world update.
extern float trafficDensityScale;

// The order in which the game's systems are brought up, run each frame and torn down.
class CGameApp {
public:
    static constexpr int32_t kMaxTextureDatabases = 16;
    static constexpr int32_t kFpsRingSize = 40;

    // Scene objects made by the post-start step and released by ShutDown.
    static SgCamera* mainCamera;
    // Set once the first game has made the touch widgets.
    inline static uint8_t touchWidgetsCreated = 0;
    // The alternate physics flag a script command sets; the world update does not read it.
    inline static uint8_t alternatePhysics = 0;
    static SgWorld* sceneWorld;
    // The two scene matrices the renderer keeps; destroyed at shut-down.
    static SgMatrix* renderMatrices[2];
    static TextureDatabase* textureDatabases[kMaxTextureDatabases];
    static int32_t textureDatabaseCount;

    static uint8_t lastEventWasFrame;
    static uint8_t compactionRunning;
    static uint32_t fpsRing[kFpsRingSize];
    static uint32_t fpsCount;
    static float overlayAverage;
    static float overlaySum;
    static int32_t overlaySamples;
    static uint8_t debugOverlayOn;
    static CColourRgba clearColour;
    static int32_t lastTrafficSetting;
    static uint8_t inMissionCprace;
    static uint8_t inMissionHeist4;
    // The 3-D size chosen by the last frame (0 x 0 while a menu or a full fade covers the screen).
    static int32_t renderWidth;
    static int32_t renderHeight;
    // The timed black hold of the fades: a start request stamps the game time; the hold ends in a fade in.
    static uint8_t fadeStartRequested;
    static uint8_t fadeHoldActive;
    static uint32_t fadeHoldTimeMs;
    static uint32_t fadeHoldStartMs;
    // The hold a loaded game starts under, in ms of game time.
    static constexpr uint32_t kLoadFadeHoldMs = 1000;
    // Keeps the screen black for `ms` of game time from the next frame the fades are drawn in, then fades it in
    // over 3 seconds.
    static void HoldBlackThenFadeIn(uint32_t ms);
    // Flags the cutscene player writes: a game-state flag cleared when a cutscene's animations load and again at its
    // end, a second flag cleared at the end, and a frame flag set at the end.
    static uint8_t cutsceneStateFlag;
    static uint8_t cutsceneEndFlag;
    static uint8_t cutsceneFrameFlag;
    // The game's mode word (0, 1 or 2); a ped whose vehicle is harmed only gives chase in mode 0.
    inline static int32_t gameMode = 0;

    // The game's handler of application events: 1 done, 0 failed, 2 not handled.
    static int32_t HandleEvent(int32_t code, void* argument);

    static int32_t PreInitialise(int32_t flag);
    static void ShutDown();
    static void Terminate();
    // 1, or 0 when a start-up stage stops (the stage has told why: StartupStopReason).
    static int32_t Initialise(const char* levelFile);
    // Initialise's answer: 0 when the new game cannot start.
    static int32_t StartNewGame();
    static void InitialiseWorld();
    static int32_t ShutDownGame();
    static void ResetForReload();
    static void ReloadGame();
    static void CompactModels();
    // After a load that restored a mid-mission state: the mission's peds and objects are entered in the mission
    // cleanup list again (the loader enters its vehicles), so that the mission's end releases them.
    static void FixUpAfterMissionLoad();
    static void CompactAndStream();
    static void RedrawWhileLoading();
    static int32_t AttachPlugins();

    static void RunFrame(int32_t draw, int32_t first);
    static void Update();
    static void RunFrontEndFrame();
    static int32_t BeginScene();
    static void RenderScene(int32_t fog);
    static void RenderEffects();
    static void Render2d();
    static void RenderFades();
    static void DrawFpsMeter();
    static void DrawDebugOverlay();
    static int32_t ClearScreen(CColourRgba colour, CColourRgba secondColour, int32_t gradient);
    static void EndFrame(int32_t noPresent);

    // The 3-D render width for a screen width and a "MOB_RES" percentage (before rounding to a multiple of 4).
    static int32_t ViewWidth(int32_t screenWidth, int32_t resolutionPercent);
};

// One game frame drawn while loading (`CGameApp::RedrawWhileLoading`), with the texture databases' loading-frame
// mark set while it runs so that the textures it binds are not noted as drawn.
void CGameLoadingFrame();

void SetLoadingMessage(const char* text, const char* detail);
