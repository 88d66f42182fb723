#include "OS/OsLifecycle.h"

// INTERIM: application delegate's active flag; always active until the lifecycle codes are built.
uint8_t OsIsAppActive() { return 1; }
