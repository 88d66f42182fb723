#pragma once

#include "Code/frontend/LoadingProgress.h"

// What other units ask of the loading screen.
class CLoadingScreen {
public:
    // Called when a paused read resumes; the loading screen keeps no timer, so there is nothing to adjust.
    static void AdjustTimer();
    static bool IsUp() { return CLoadingProgress::active != 0; }
};
