#include "Code/objects/BreakingObjectManager.h"

// INTERIM: nothing exists yet.
void CBreakingObjectManager::Update(float) {}
// INTERIM: nothing exists yet.
void CBreakingObjectManager::Render(int32_t) {}
// INTERIM: nothing exists yet.
void CBreakingObjectManager::ResetPieces() {}
