#include "Code/tasks/TaskPool.h"

// INTERIM: no scratch tasks yet.
void CTaskPool::ReleaseScratch() {}
