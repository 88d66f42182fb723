#include "Code/frontend/MenuManager.h"

#include "Code/Core/GameFlow.h"
#include "Code/frontend/FrontEndOptions.h"

int32_t MenuManager::screenCount = 0;
uint8_t MenuManager::screenPending = 0;

// INTERIM: no menu background yet.
void MenuManager::PrepareBackdrop() {}

namespace {
// INTERIM: the start menu is the screen on the stack.
bool startMenuOpen = false;
} // namespace

// INTERIM: the start menu as one screen on the stack.
void MenuManager::OpenStartMenu()
{
    screenCount = 1;
    startMenuOpen = true;
}

// INTERIM: the data-package screen as one screen on the stack.
void MenuManager::OpenDownloadScreen()
{
    screenCount = 1;
    startMenuOpen = false;
}

// INTERIM: the save-failed screen as one more screen on the stack.
void MenuManager::ShowSaveFailed() { ++screenCount; }

// INTERIM: the pause menu as one screen on the stack.
void MenuManager::OpenPauseMenu()
{
    screenCount = 1;
    startMenuOpen = false;
}
// INTERIM: the load-failed screen as one screen on the stack.
void MenuManager::ShowLoadFailed()
{
    screenCount = 1;
    startMenuOpen = false;
}
// INTERIM: the start menu chooses a new game at once: it closes and the game loop restarts into the game's
// initialisation; no other screens update yet.
void MenuManager::Update()
{
    if (!startMenuOpen || CGameFlow::state != CGameFlow::kFrontEndIdle || CGameFlow::downloadPending)
        return;
    startMenuOpen = false;
    screenCount = 0;
    CFrontEndOptions::restartRequested = 1;
}
// INTERIM: no screens to draw yet.
void MenuManager::Draw() {}
