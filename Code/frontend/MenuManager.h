#pragma once
#include <cstdint>

struct SgTexture;
class MenuScreen;

// The menu: a stack of screens owned here. While a screen is on the stack or waiting to enter it the menu owns the
// frame and the game world stands still behind it. A new screen never enters mid-frame: it waits as the pending
// screen while the old top fades out.
class MenuManager {
public:
    // Backdrop pan, in texture units: window size, target, current top-left and where the pan began.
    inline static float panWindow[2] = {0.0f, 0.0f};
    inline static float panTarget[2] = {0.0f, 0.0f};
    inline static float panPos[2] = {0.0f, 0.0f};
    inline static float panStart[2] = {0.0f, 0.0f};
    // The stack; the top is the last entry. Screens and the pending one are owned.
    inline static uint32_t capacity = 0;
    inline static uint32_t count = 0;
    inline static MenuScreen** screens = nullptr;
    inline static MenuScreen* pending = nullptr;
    // One reference each while the menu is open.
    inline static SgTexture* bgMapTexture = nullptr;
    inline static SgTexture* sliderEmptyTexture = nullptr;
    inline static SgTexture* sliderFullTexture = nullptr;
    inline static SgTexture* sliderNubTexture = nullptr;
    inline static SgTexture* adjustBackTexture = nullptr;
    inline static SgTexture* adjustBack2Texture = nullptr;
    // Hand-over flags the game flow reads when its running loop ends: rebuild the world, and load `loadSlot` into it.
    inline static uint8_t restartRequested = 0;
    inline static uint8_t loadRequested = 0;
    inline static int32_t loadSlot = 0;
    // The radar blip of the map waypoint (0 none), kept in saves.
    inline static int32_t waypointBlip = 0;
    // The menu was reopened over an absent world: no map page, art backdrop.
    inline static uint8_t worldHidden = 0;
    // Touch navigation: while touchActive the screens hit-test touches, else they show the key/pad highlight. The
    // four touch slots in menu units, their states this frame (0 just released, 1 up, 2 just pressed, 3 held), the
    // times they were pressed (ms) and the slot the hit tests follow.
    inline static uint8_t touchActive = 1;
    inline static float touchPos[4][2] = {};
    inline static int32_t touchState[4] = {};
    inline static uint32_t touchDownTime[4] = {};
    inline static int32_t activeTouch = 0;
    // The map page's view: half the side of the world map in canvas units (300..1100), the canvas position of the
    // world origin, the world point under the cursor, and the flag that makes the radar's coordinate operations use
    // this view while the page updates or draws.
    inline static float mapScale = 1100.0f;
    inline static float mapCentre[2] = {320.0f, 224.0f};
    inline static float mapCursor[2] = {0.0f, 0.0f};
    inline static uint8_t mapTransforms = 0;
    // Player 0 uses a game controller (refreshed each update; the map page reads it).
    inline static uint8_t padInput = 0;
    // The map page shown over the top screen, and how far it has faded in (0..1).
    inline static uint8_t mapVisible = 0;
    inline static float mapFade = 0.0f;
    // The bottom bar shows "EXIT" instead of "FEDS_TB".
    inline static uint8_t showExit = 0;
    // The time (s) of the previous update.
    inline static double lastUpdateTime = 0.0;

    static bool IsOpen() { return count != 0 || pending != nullptr; }
    static MenuScreen* Top();
    // now = false: the screen waits as pending and enters at the next update once the top has faded out.
    static void PushScreen(MenuScreen* screen, bool now);
    // now = false with two or more screens: the screen below becomes pending (a step back). Popping the last screen
    // closes the menu and resumes the game unless keepOpen.
    static void PopScreen(bool now, bool keepOpen);
    static void ApplyPendingScreen();
    // Take and release the menu's textures and pause the clock.
    static void Open();
    static void Close();
    // Closes the menu at once from inside a handler; the caller resumes the game.
    static void CloseAll();
    static void InitBackgroundPan();
    static void Update();
    static void Draw();

    // Openers: each leaves one screen pending (an older pending screen entering first).
    static void OpenPauseMenu();
    static void OpenStartMenu();
    static void ReturnToStartMenu();
    static void OpenDownloadScreen();
    static void OpenSaveScreen();
    static void ShowLoadFailed();
    static void ShowSaveFailed();
    static void ShowRetryPrompt();
    static void ShowRatePrompt();

    // The frame's touch bookkeeping: the four slots' positions, states and press times, the active slot, and the
    // switch between touch and key/pad navigation.
    static void SampleTouches();
    // Prepares 2D drawing for the menu: text state, sprite frame and render states.
    static void SetupRenderState();

    // The frames after a menu closed during which the touch widgets ignore the confirm key (platform key 0, which
    // is also the menus' back key): every close sets it, each update counts it down.
    static constexpr int32_t kInputCooldownFrames = 2;
    inline static int32_t inputCooldown = 0;
};
