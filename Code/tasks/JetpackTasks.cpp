#include "Code/tasks/JetpackTasks.h"

// INTERIM: no jetpack resources yet.
void CJetpackTasks::Shutdown() {}
