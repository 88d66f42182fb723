#pragma once
#include <cstdint>

struct SgTexture;

// INTERIM: the menu screen stack; only the calls and the open test the game core uses.
class MenuManager {
public:
    static int32_t screenCount;     // screens on the stack
    static uint8_t screenPending;
    static bool IsMenuOpen() { return screenCount > 0 || screenPending; }
    // INTERIM: the frames after a menu closes during which the confirm key is ignored; no menu closes yet.
    inline static int32_t inputCooldown = 0;
    static void PrepareBackdrop();
    static void OpenStartMenu();
    static void OpenDownloadScreen();
    static void ShowSaveFailed();
    // INTERIM: the pause menu and load-failed screen as one screen each; the stack is not drawn or updated yet.
    static void OpenPauseMenu();
    static void ShowLoadFailed();
    // INTERIM: the save screen the script's save flow opens; counted only.
    inline static int32_t saveScreensOpened = 0;
    static void OpenSaveScreen() { ++saveScreensOpened; }
    // INTERIM: the rate-the-game prompt, opened only while no menu is; counted only.
    inline static int32_t ratePromptsShown = 0;
    static void ShowRatePrompt()
    {
        if (!IsMenuOpen())
            ++ratePromptsShown;
    }
    // The slider pieces' textures, one reference each while the menu is open.
    inline static SgTexture* sliderEmptyTexture = nullptr;
    inline static SgTexture* sliderFullTexture = nullptr;
    inline static SgTexture* sliderNubTexture = nullptr;
    // Touch navigation: while touchActive the screens hit-test touches, else they show the key/pad highlight. The
    // four touch slots in menu units, their states this frame (0 just released, 1 up, 2 just pressed, 3 held), the
    // times they were pressed (ms) and the slot the hit tests follow.
    inline static uint8_t touchActive = 1;
    inline static float touchPos[4][2] = {};
    inline static int32_t touchState[4] = {};
    inline static uint32_t touchDownTime[4] = {};
    inline static int32_t activeTouch = 0;
    // The map page shown over the top screen, and how far it has faded in (0..1).
    inline static uint8_t mapVisible = 0;
    inline static float mapFade = 0.0f;
    // The bottom bar shows "EXIT" instead of "FEDS_TB".
    inline static uint8_t showExit = 0;
    // The frame's touch bookkeeping: the four slots' positions, states and press times, the active slot, and the
    // switch between touch and key/pad navigation.
    static void SampleTouches();
    // Prepares 2D drawing for the menu: text state, sprite frame and render states.
    static void SetupRenderState();
    // While the touch layout editor is open it takes the menu's update and draw.
    static void Update();
    static void Draw();
    // INTERIM: the waypoint blip handle of the map page (0 none), kept in saves; no map page sets it yet.
    inline static int32_t waypointBlip = 0;
    // INTERIM: the map page's map mode, scale and centre (design units); no map page opens yet.
    inline static uint8_t mapMode = 0;
    inline static float mapScale = 1.0f;
    inline static float mapX = 320.0f;
    inline static float mapY = 224.0f;
};
