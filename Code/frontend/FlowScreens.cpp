#include "Code/frontend/FlowScreens.h"

#include "Code/Core/GameFlow.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/render/SgDevice.h"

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
    RequestNewGame();
    MenuManager::CloseAll();
    ResumeGameFromMenu();
    if (IsGameRunning())
        GlSetPresentSkip(2);
}
