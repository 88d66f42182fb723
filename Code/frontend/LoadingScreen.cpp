#include "Code/frontend/LoadingScreen.h"

// The loading screen keeps no timer: there is nothing to adjust.
void CLoadingScreen::AdjustTimer() {}
