#pragma once
#include <cstdint>

#include "Code/frontend/SelectScreen.h"

// The row that edits one row of the player option table: a slider (left and right step it 20 times a second, a
// touch drags it) or a list of named values (accept and right step on, left back; both wrap). A change takes effect
// at once.
class SelectScreen::SettingSelection : public SelectScreen::Selection {
public:
    SettingSelection(const char* textKey, int32_t setting);
    void Draw(SelectScreen* screen, float x, float y, float width, float height, float selected) override;
    float GetTitleWidth() const override { return 0.6f; }
    const uint16_t* GetTitle() override;
    void HandleInput(SelectScreen* screen, float dt) override;
    void RestoreDefault() override;
    void OnDeselect() override;

    const char* textKey;
    int32_t setting;
    float stepAccumulator = 0.0f;   // a share of a slider step built up by held input, within -1..1
    float sliderLeft = 0.0f;        // the slider as last drawn, menu units
    float sliderRight = 0.0f;
    uint8_t grabbed = 0;            // a touch holds the slider

private:
    // What a changed value of the row sets going at once.
    void Applied();
};

// The game options page: traffic, targeting and camera height, the online account's sign-in and restore defaults.
class GameOptionsScreen : public CharArtSelectScreen {
public:
    GameOptionsScreen();
};

// The display page: brightness and subtitles, and restore defaults.
class DisplayScreen : public CharArtSelectScreen {
public:
    DisplayScreen();
};

// The audio page: effects and music volume, auto retune, the radio station by name and by its logo, and restore
// defaults. The chosen station plays while the page is open.
class AudioScreen : public CharArtSelectScreen {
public:
    // The strip of the 12 station logos; a release on a logo selects its station at once.
    class RadioStationSelection : public SelectScreen::SettingSelection {
    public:
        static constexpr int32_t kLogoCount = 12;

        RadioStationSelection();
        ~RadioStationSelection() override;
        RadioStationSelection(const RadioStationSelection&) = delete;
        RadioStationSelection& operator=(const RadioStationSelection&) = delete;
        void Draw(SelectScreen* screen, float x, float y, float width, float height, float selected) override;
        void HandleInput(SelectScreen* screen, float dt) override;

        SgTexture* logos[kLogoCount] = {};   // one reference each; a missing logo stays null
        // The strip as last drawn, menu units.
        float stripLeft = 0.0f, stripTop = 0.0f, stripRight = 0.0f, stripBottom = 0.0f;
    };

    AudioScreen();
    void Draw(int32_t stackIndex) override;
    void Back() override;

    // Restores the page's rows and hands them to the audio at once.
    static void OnRestoreDefaults(SelectScreen* screen, int32_t arg);
};

// The language page: one row per language; choosing one switches the text at once and the page stays open.
class LanguageScreen : public CharArtSelectScreen {
public:
    LanguageScreen();

    static void English(SelectScreen* screen, int32_t arg);
    static void French(SelectScreen* screen, int32_t arg);
    static void German(SelectScreen* screen, int32_t arg);
    static void Italian(SelectScreen* screen, int32_t arg);
    static void Spanish(SelectScreen* screen, int32_t arg);
    static void Russian(SelectScreen* screen, int32_t arg);
    static void Japenese(SelectScreen* screen, int32_t arg);
};
