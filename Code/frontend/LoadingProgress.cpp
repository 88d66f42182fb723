#include "Code/frontend/LoadingProgress.h"

uint8_t CLoadingProgress::active = 0;
int32_t CLoadingProgress::totalSteps = 0;

// INTERIM: the loading screen keeps its state but draws nothing.
void CLoadingProgress::Begin(int32_t total, int32_t flag)
{
    active = 1;
    totalSteps = flag ? 140 : total;
}

// INTERIM: counts steps only.
void CLoadingProgress::AddSteps(int32_t steps) { totalSteps += steps; }

// INTERIM: no textures to release yet.
void CLoadingProgress::End() { active = 0; }

uint16_t CLoadingProgress::messageLines[2][CLoadingProgress::kMessageLength] = {};
int32_t CLoadingProgress::stepsDone = 0;

// INTERIM: counts the step while the screen is active; nothing is drawn.
void CLoadingProgress::Advance()
{
    if (active)
        ++stepsDone;
}

// INTERIM: nothing is drawn.
void CLoadingProgress::Render() {}
