#include "Code/tasks/TaskServicesInterim.h"

// INTERIM: no scratch tasks yet.
void CTaskPool::ReleaseScratch() {}
// INTERIM: no gun targets yet.
void CTaskSimpleUseGun::ClearSharedTargets() {}
// INTERIM: no jetpack resources yet.
void CJetpackTasks::Shutdown() {}
