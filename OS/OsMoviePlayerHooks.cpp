#include "OS/OsMoviePlayerHooks.h"

#include "OS/IOSViewController.h"

// INTERIM: the platform delegate's paused-by-platform flag; no delegate keeps one yet.
void OsMovieClearPausedByPlatform() {}

// INTERIM: the game view controller's physical size and content scale; the render size at scale 1.
void OsMovieViewMetrics(float* physWidth, float* physHeight, float* contentScale)
{
    *physWidth = static_cast<float>(OsScreenWidth());
    *physHeight = static_cast<float>(OsScreenHeight());
    *contentScale = 1.0f;
}
