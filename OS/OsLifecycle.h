#pragma once
#include <cstdint>

// The application's active flag: 0 while the application is resigned or in the background (the application
// delegate keeps it).
uint8_t OsIsAppActive();

void OsSetLaunchFinished();
void OsAudioSetContext(void* context);
void* OsAudioGetContext();

// Back to the start state (active, launch not finished); for tests.
void OsAppDelegateReset();
