#include "Code/frontend/LoadingScreen.h"

// INTERIM: the loading screen keeps no timer yet, so there is nothing to adjust.
void CLoadingScreen::AdjustTimer() {}
