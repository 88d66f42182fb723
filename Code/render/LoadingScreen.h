#pragma once
#include <cstdint>

// Draws a loading frame (loading screen or streaming redraw) at most every 34 ms, so that long loads keep
// the screen alive.
void KeepLoadingScreenAlive();

// The millisecond clock the rate is measured with (null: the platform's); the next call may draw at once.
void LoadingScreenSetClock(uint32_t (*clock)());
