#include "Code/objects/InteriorManager.h"

// INTERIM: nothing exists yet.
void CInteriorManager::Update() {}
// INTERIM: nothing exists yet.
void CInteriorManager::Shutdown() {}
