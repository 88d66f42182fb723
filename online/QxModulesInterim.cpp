#include "online/QxModules.h"

#include "OS/OsLog.h"

// INTERIM: the licence plates module; no record, nothing to step.
int32_t platesInit() { return 1; }
// INTERIM: the licence plates module; no record, nothing to step.
void platesUpdate() {}
// INTERIM: the licence plates module; no record, nothing to step.
void platesShutdown() {}

// INTERIM: the cloud user storage module; no record, nothing to step.
int32_t cloudInit() { return 1; }
// INTERIM: the cloud user storage module; no record, nothing to step.
void cloudUpdate() {}
// INTERIM: the cloud user storage module; no record, nothing to step.
void cloudShutdown() {}

// INTERIM: the presence message store module; no record, nothing to step.
int32_t presencestoreInit() { return 1; }
// INTERIM: the presence message store module; no record, nothing to step.
void presencestoreUpdate() {}
// INTERIM: the presence message store module; no record, nothing to step.
void presencestoreShutdown() {}

// INTERIM: the presence module; no record, nothing to step.
int32_t presenceInit() { return 1; }
// INTERIM: the presence module; no record, nothing to step.
void presenceUpdate() {}
// INTERIM: the presence module; no record, nothing to step.
void presenceShutdown() {}

// INTERIM: the account linking module; no record, nothing to step.
int32_t accountlinkInit() { return 1; }
// INTERIM: the account linking module; no record, nothing to step.
void accountlinkUpdate() {}
// INTERIM: the account linking module; no record, nothing to step.
void accountlinkShutdown() {}

// INTERIM: the cloud configuration module; no record, nothing to step.
int32_t cloudcfgInit() { return 1; }
// INTERIM: the cloud configuration module; no record, nothing to step.
void cloudcfgUpdate() {}
// INTERIM: the cloud configuration module; no record, nothing to step.
void cloudcfgShutdown() {}

// INTERIM: the linked accounts module; no record, nothing to step.
int32_t linkedInit() { return 1; }
// INTERIM: the linked accounts module; no record, nothing to step.
void linkedUpdate() {}
// INTERIM: the linked accounts module; no record, nothing to step.
void linkedShutdown() {}

// INTERIM: no member file is tracked yet.
void cloudMarkMemberFileChanged(const char*) {}

// INTERIM: the presence slot of the HTTP layer.
char* presenceNextMessage() { return httpPopMessage(2); }

// INTERIM: no link is followed by the account-linking module yet.
void accountlinkRemoteCancel() { OsLogString("*** Remote cancel!\n"); }

// INTERIM: no linked-accounts table is kept yet.
void linkedClear() {}
