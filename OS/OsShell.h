#pragma once
#include <cstdint>

// Bridges from the engine to the application shell.
// INTERIM: stands in for the shell's custom-command bridge.
int32_t OsSendCustomCommand(const char* command, const char* value);
// INTERIM: stands in for the shell's state query (answers 0).
int32_t OsShellQuery(int32_t code);
// Serves the UI thread's pending requests from engine threads (present, keyboard, movie) while the UI thread
// waits for one of them.
// INTERIM: stands in for the display-link routine's request service.
void OsServeUiRequests();
