#include "online/QxModules.h"

#include "OS/OsLog.h"

// INTERIM: the licence plates module; no record, nothing to step.
int32_t platesInit() { return 1; }
// INTERIM: the licence plates module; no record, nothing to step.
void platesUpdate() {}
// INTERIM: the licence plates module; no record, nothing to step.
void platesShutdown() {}

// INTERIM: the legal documents module; no record, nothing to step.
int32_t docInit() { return 1; }
// INTERIM: the legal documents module; no record, nothing to step.
void docUpdate() {}
// INTERIM: the legal documents module; no record, nothing to step.
void docShutdown() {}

// INTERIM: the avatar module; no record, nothing to step.
int32_t avatarInit() { return 1; }
// INTERIM: the avatar module; no record, nothing to step.
void avatarUpdate() {}
// INTERIM: the avatar module; no record, nothing to step.
void avatarShutdown() {}

// INTERIM: the countries module; no record, nothing to step.
int32_t countriesInit() { return 1; }
// INTERIM: the countries module; no record, nothing to step.
void countriesUpdate() {}
// INTERIM: the countries module; no record, nothing to step.
void countriesShutdown() {}

// INTERIM: the account linking module; no record, nothing to step.
int32_t accountlinkInit() { return 1; }
// INTERIM: the account linking module; no record, nothing to step.
void accountlinkUpdate() {}
// INTERIM: the account linking module; no record, nothing to step.
void accountlinkShutdown() {}

// INTERIM: the crews module; no record, nothing to step.
int32_t crewsInit() { return 1; }
// INTERIM: the crews module; no record, nothing to step.
void crewsUpdate() {}
// INTERIM: the crews module; no record, nothing to step.
void crewsShutdown() {}

// INTERIM: the social-app id module; no record, nothing to step.
int32_t socialappInit() { return 1; }
// INTERIM: the social-app id module; no record, nothing to step.
void socialappUpdate() {}
// INTERIM: the social-app id module; no record, nothing to step.
void socialappShutdown() {}

// INTERIM: the telemetry module; no record, nothing to step.
int32_t telemetryInit() { return 1; }
// INTERIM: the telemetry module; no record, nothing to step.
void telemetryUpdate() {}
// INTERIM: the telemetry module; no record, nothing to step.
void telemetryShutdown() {}

// INTERIM: the profile statistics module; no record, nothing to step.
int32_t profilestatsInit() { return 1; }
// INTERIM: the profile statistics module; no record, nothing to step.
void profilestatsUpdate() {}
// INTERIM: the profile statistics module; no record, nothing to step.
void profilestatsShutdown() {}

// INTERIM: no avatar is kept yet.
void avatarClear() {}

// INTERIM: no link is followed by the account-linking module yet.
void accountlinkRemoteCancel() { OsLogString("*** Remote cancel!\n"); }

// INTERIM: no crews are kept yet.
void crewsClear() {}

// INTERIM: no social-app id is kept yet.
void socialappClear() {}
