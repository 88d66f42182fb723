#include "Code/frontend/LoadingProgress.h"

uint16_t CLoadingProgress::messageLines[2][CLoadingProgress::kMessageLength] = {};

void CLoadingProgress::Begin(bool oneFrame, bool nextSplash)
{
    firstFrame = 1;
    active = 1;
    percent = 0.0f;
    stepTotal = kDefaultTotal;
    if (!oneFrame) {
        stepCount = -1;
        if (nextSplash && splashIndex <= 0)
            ++splashIndex;
    }
    Render();
    firstFrame = 0;
    if (oneFrame)
        End();
}

void CLoadingProgress::SetTotal(int32_t n, bool add) { stepTotal = add ? n + kDefaultTotal : n; }

void CLoadingProgress::Advance()
{
    if (!active)
        return;
    percent = static_cast<float>(stepCount) * 99.999f / static_cast<float>(stepTotal);
    ++stepCount;
    Render();
}

// INTERIM: the splash and the bar are not drawn yet.
void CLoadingProgress::Render() {}

// INTERIM: no splash textures are loaded yet, so there is nothing to release.
void CLoadingProgress::End() { active = 0; }
