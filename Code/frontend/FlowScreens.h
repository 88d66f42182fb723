#pragma once
#include "Code/frontend/MenuScreen.h"

struct SgTexture;

// A top level of the menu: a carousel of large icons on a wide arc near the bottom, the selected icon's title under
// it and, outside the game, artwork in six slanted strips that changes every 14 s or so.
class FlowScreen : public MenuScreen {
public:
    using Handler = void (*)();
    struct Item {
        SgTexture* icon;   // one reference
        const char* titleKey;
        Handler handler;
    };

    FlowScreen(bool hasBack, bool isPause);
    ~FlowScreen() override;
    void Update(float dt) override;
    void Draw(int32_t stackIndex) override;
    void OnEnter() override { scrollPos = static_cast<float>(selected); }
    // The artwork carries on from the screen on top now when that one has any.
    void TakeOver(MenuScreen* previousTop) override;
    bool HasArt() const override { return true; }
    bool IsPause() const override { return isPause != 0; }
    bool AllowsMap() const override { return true; }

    // Appends an item; its icon is taken by name from the menu textures.
    void AddItem(const char* iconName, const char* titleKey, Handler handler);

    static void OnStats();
    static void OnBriefs();

    uint8_t isPause = 0;
    SgTexture* presentsTexture = nullptr;   // "menu_mainpresents", one reference
    uint8_t hasBriefs = 0;
    SgTexture* currentArt = nullptr;        // "menu_main%d", one reference each
    SgTexture* nextArt = nullptr;
    float artTimer = 5.0f;
    int32_t artLayout = 0;
    float screenLeft = 0.0f;
    float screenRight = 640.0f;
    uint32_t selected = 0;
    float scrollPos = 0.0f;
    uint8_t tapPending = 0;
    uint32_t itemCapacity = 0;
    uint32_t itemCount = 0;
    Item* items = nullptr;
    float lastTouchX = 0.0f;
    float lastTouchY = 0.0f;
    float swipeTotal = 0.0f;
    uint32_t touchDownMs = 0;

private:
    void RunSelected();
};

// The start menu (resume, play, settings) and the pause menu (resume, settings, statistics, briefs, start game).
class MainMenuScreen : public FlowScreen {
public:
    MainMenuScreen(bool hasBack, bool isPause);
    void Update(float dt) override;
    void Back() override;

    static void OnResume();
    static void OnSettings();
    static void OnStartGame();
    // The resume slot holds a save that checks.
    static bool HasResumeSave();

    // The slot the resume item loads, -1 until first needed: the newer of slots 8 and 9.
    inline static int32_t resumeSlot = -1;
};

// The settings page: controls, game options, display, audio and language. Leaving it writes the settings file.
class SettingsScreen : public FlowScreen {
public:
    SettingsScreen();
    void Back() override;

    static void OnAdjustControls();
    static void OnGameOptions();
    static void OnDisplayOptions();
    static void OnSoundOptions();
    static void OnLanguageOptions();
};

// New game, load or delete.
class StartGameScreen : public FlowScreen {
public:
    StartGameScreen();

    static void OnNewGameCheck();
    static void OnLoadGame();
    static void OnDeleteGame();
};
