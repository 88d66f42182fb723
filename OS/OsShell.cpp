#include "OS/OsShell.h"

// INTERIM: no request flags exist yet.
void OsServeUiRequests() {}
