#include "Code/gameplay/RopeManager.h"

// INTERIM: no ropes yet.
void CRopeManager::Init() {}
// INTERIM: no ropes yet.
void CRopeManager::Update() {}
// INTERIM: no ropes yet.
void CRopeManager::Render() {}
// INTERIM: no ropes yet.
void CRopeManager::Shutdown() {}
