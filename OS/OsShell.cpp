#include "OS/OsShell.h"

// INTERIM: no custom-command hook yet.
int32_t OsSendCustomCommand(const char*, const char*) { return 0; }

// INTERIM: the shell answers 0.
int32_t OsShellQuery(int32_t) { return 0; }

// INTERIM: no request flags exist yet.
void OsServeUiRequests() {}
