#include "Code/script/MissionCleanupList.h"

// INTERIM: no mission entity is listed yet, so none waits for its surroundings to load.
void CMissionCleanupList::UpdateFrozen() {}
