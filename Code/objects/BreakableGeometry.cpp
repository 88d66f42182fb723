#include "Code/objects/BreakableGeometry.h"

// INTERIM: nothing exists yet.
int32_t CBreakableGeometry::RegisterPlugin() { return 1; }
