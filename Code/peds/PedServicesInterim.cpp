#include "Code/peds/PedServicesInterim.h"

// INTERIM: no ped type data yet.
void CPedEntity::InitStatics() {}
// INTERIM: no ped states yet, so every ped lives.
bool CPedEntity::IsLiving(const CWorldEntity*) { return true; }
// INTERIM: no player ped statics yet.
void CPlayerPedEntity::InitStatics() {}
// INTERIM: no player HUD markers yet.
void CPlayerPedEntity::DrawHud(CWorldEntity*) {}
// INTERIM: no target information yet.
void CPlayerPedEntity::DrawTargetInfo(CWorldEntity*, int32_t, float, float) {}
// INTERIM: no targeting helpers yet.
void CPlayerPedEntity::RenderTargeting(CWorldEntity*) {}
// INTERIM: no population yet.
void CPedSpawner::Init() {}
// INTERIM: no population yet.
void CPedSpawner::Update(int32_t) {}
// INTERIM: no population yet.
void CPedSpawner::UpdateGroups() {}
