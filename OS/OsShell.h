#pragma once
#include <cstdint>

// Bridges from the engine to the application shell.
#include "OS/OsShellBridges.h"

// Serves the UI thread's pending requests from engine threads (present, keyboard, movie) while the UI thread
// waits for one of them.
void OsServeUiRequests();
