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

// INTERIM: the OK box, the yes/no box, the save screen and the download screen: none draws yet; back closes the
// screen with the answer no (an OK box: its action).
class MessageBoxScreen : public MenuScreen {
public:
    enum Kind { kOk, kYesNo, kSave, kDownload };
    using Action = void (*)();
    MessageBoxScreen(Kind kind, Action onYes, Action onNo = nullptr)
        : MenuScreen(true), kind(kind), onYes(onYes), onNo(onNo)
    {
    }
    void Update(float dt) override;
    void Draw(int32_t) override {}
    // Closes the box, then runs the answer's action (an OK box's action is its yes).
    void Answer(bool yes);

    Kind kind;
    Action onYes;
    Action onNo;
};
