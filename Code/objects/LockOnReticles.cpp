#include "Code/objects/LockOnReticles.h"

// INTERIM: nothing exists yet.
void CLockOnReticles::Init() {}
