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

// INTERIM: the game options page: its title and back only.
class GameOptionsScreen : public CharArtSelectScreen {
public:
    GameOptionsScreen() : CharArtSelectScreen("FEH_LOA", true) {}
};

// INTERIM: the display page: its title and back only.
class DisplayScreen : public CharArtSelectScreen {
public:
    DisplayScreen() : CharArtSelectScreen("FEH_DIS", true) {}
};

// INTERIM: the audio page: its title and back only.
class AudioScreen : public CharArtSelectScreen {
public:
    AudioScreen() : CharArtSelectScreen("FEH_AUD", true) {}
};

// INTERIM: the language page: its title and back only.
class LanguageScreen : public CharArtSelectScreen {
public:
    LanguageScreen() : CharArtSelectScreen("FEH_LAN", true) {}
};
