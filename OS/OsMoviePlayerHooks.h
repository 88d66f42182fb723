#pragma once

// What the movie module needs of the game view controller and the platform delegate.

// Clears the delegate's paused-by-platform flag.
void OsMovieClearPausedByPlatform();
// The view's physical size in pixels and its content scale.
void OsMovieViewMetrics(float* physWidth, float* physHeight, float* contentScale);
