#pragma once

// The loading screen's timer, which paces its progress.
class CLoadingScreen {
public:
    // While a loading screen is up: adds the time that passed since the timer was paused to the loading-screen total.
    static void AdjustTimer();
    // INTERIM: whether a loading screen is up; none is shown yet.
    static bool IsUp() { return false; }
};
