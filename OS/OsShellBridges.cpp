#include "OS/OsShellBridges.h"

// INTERIM: stat-event hook bridge of the application shell; no hook exists yet, so the event is dropped.
void OsSendStatEvent(const char* /*event*/, const char* /*name*/, const char* /*value*/) {}

// INTERIM: stat-event flush of the application shell; nothing is queued yet.
void OsFlushStatEvents() {}
