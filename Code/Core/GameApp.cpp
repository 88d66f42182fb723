#include "Code/Core/GameApp.h"

#include "Code/frontend/FrontEndOptions.h"

// INTERIM: no game world yet; a pending load still ends the loop pass so that the restart performs it.
void CGameApp::StartNewGame()
{
    if (CFrontEndOptions::startGamePending)
        CFrontEndOptions::restartRequested = 1;
}

// INTERIM: nothing to shut down yet.
int32_t CGameApp::ShutDownGame() { return 1; }

// INTERIM: nothing to reset yet.
void CGameApp::ResetForReload() {}

// INTERIM: nothing to reload yet.
void CGameApp::ReloadGame() {}
