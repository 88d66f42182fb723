#include "Code/tasks/UseGunTask.h"

// INTERIM: no gun targets yet.
void CTaskSimpleUseGun::ClearSharedTargets() {}
