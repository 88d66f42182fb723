#pragma once
#include "Code/frontend/MenuScreen.h"

// INTERIM: the main menu: the start menu starts a new game at once once the front end idles; the pause menu closes
// on back. Neither draws yet.
class MainMenuScreen : public MenuScreen {
public:
    MainMenuScreen(bool hasBack, bool isPause) : MenuScreen(hasBack), pause(isPause) {}
    void Update(float dt) override;
    void Draw(int32_t) override {}
    bool HasArt() const override { return true; }
    bool IsPause() const override { return pause; }
    bool AllowsMap() const override { return true; }

    bool pause;
};
