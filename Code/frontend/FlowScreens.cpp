#include "Code/frontend/FlowScreens.h"

#include "Code/Core/GameFlow.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"

void MainMenuScreen::Update(float dt)
{
    MenuScreen::Update(dt);
    if (pause) {
        if (MenuInput::BackPressed())
            Back();
        return;
    }
    if (CGameFlow::state != CGameFlow::kFrontEndIdle || CGameFlow::downloadPending)
        return;
    MenuManager::CloseAll();
    CFrontEndOptions::restartRequested = 1;
}

void MessageBoxScreen::Update(float dt)
{
    MenuScreen::Update(dt);
    if (!MenuInput::BackPressed())
        return;
    void (*action)() = onOk;
    Back();
    if (action)
        action();
}
