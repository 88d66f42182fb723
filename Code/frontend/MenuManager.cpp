#include "Code/frontend/MenuManager.h"

int32_t MenuManager::screenCount = 0;
uint8_t MenuManager::screenPending = 0;

// INTERIM: no menu background yet.
void MenuManager::PrepareBackdrop() {}

// INTERIM: the start menu as one screen on the stack.
void MenuManager::OpenStartMenu() { screenCount = 1; }

// INTERIM: the data-package screen as one screen on the stack.
void MenuManager::OpenDownloadScreen() { screenCount = 1; }

// INTERIM: the save-failed screen as one more screen on the stack.
void MenuManager::ShowSaveFailed() { ++screenCount; }

// INTERIM: the pause menu as one screen on the stack.
void MenuManager::OpenPauseMenu() { screenCount = 1; }
// INTERIM: the load-failed screen as one screen on the stack.
void MenuManager::ShowLoadFailed() { screenCount = 1; }
// INTERIM: no screens to update yet.
void MenuManager::Update() {}
// INTERIM: no screens to draw yet.
void MenuManager::Draw() {}
