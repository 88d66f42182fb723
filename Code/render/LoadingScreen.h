#pragma once

// Draws a loading frame (loading screen or streaming redraw) at most every 34 ms, so that long loads keep
// the screen alive.
void KeepLoadingScreenAlive();
