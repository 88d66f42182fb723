#include "Code/tasks/CoupleTasks.h"

#include "Code/tasks/HoldStillTasks.h"

// INTERIM: the couple holds still together.
CTask* CTaskComplexBeInCouple::MakeNextChild(CPedEntity*) { return new CTaskSimpleHoldStill(0, 1, 0, 8.0f); }

// INTERIM: the couple holds still together.
CTask* CTaskComplexBeInCouple::MakeFirstChild(CPedEntity*) { return new CTaskSimpleHoldStill(0, 1, 0, 8.0f); }
