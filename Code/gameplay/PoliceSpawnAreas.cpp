#include "Code/gameplay/PoliceSpawnAreas.h"

// INTERIM: no police spawn areas yet.
void CPoliceSpawnAreas::Update() {}
// INTERIM: no police spawn areas yet.
void CPoliceSpawnAreas::Reset() {}
