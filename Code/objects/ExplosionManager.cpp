#include "Code/objects/ExplosionManager.h"

// INTERIM: nothing exists yet.
void CExplosionManager::Init() {}
// INTERIM: nothing exists yet.
void CExplosionManager::Update() {}
// INTERIM: nothing exists yet.
void CExplosionManager::Shutdown() {}
