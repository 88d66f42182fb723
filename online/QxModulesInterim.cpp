#include "online/QxModules.h"

#include "OS/OsLog.h"

// INTERIM: the account linking module; no record, nothing to step.
int32_t accountlinkInit() { return 1; }
// INTERIM: the account linking module; no record, nothing to step.
void accountlinkUpdate() {}
// INTERIM: the account linking module; no record, nothing to step.
void accountlinkShutdown() {}

// INTERIM: no link is followed by the account-linking module yet.
void accountlinkRemoteCancel() { OsLogString("*** Remote cancel!\n"); }

