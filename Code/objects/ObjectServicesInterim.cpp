#include "Code/objects/ObjectServicesInterim.h"

#include "Code/Core/PlayerRecord.h"

// INTERIM: nothing exists yet.
void CBreakingObjectManager::Update(float) {}
// INTERIM: nothing exists yet.
void CBreakingObjectManager::Render(int32_t) {}
// INTERIM: nothing exists yet.
void CBreakingObjectManager::ResetPieces() {}
// INTERIM: nothing exists yet.
int32_t CBreakableGeometry::RegisterPlugin() { return 1; }
// INTERIM: nothing exists yet.
void CExplosionManager::Init() {}
// INTERIM: nothing exists yet.
void CExplosionManager::Update() {}
// INTERIM: nothing exists yet.
void CExplosionManager::Shutdown() {}
// INTERIM: nothing exists yet.
void CFurnitureManager::Load() {}
// INTERIM: nothing exists yet.
void CInteriorManager::Update() {}
// INTERIM: nothing exists yet.
void CInteriorManager::Shutdown() {}
// INTERIM: nothing exists yet.
void CLockOnReticles::Init() {}
// INTERIM: no flashes or beams exist yet; only the two players' turret aim markers are drawn.
void CWeaponEffects::Render()
{
    CPlayerRecord::DrawTurretAim(CPlayerRecord::ms_players[0].turretAim, 0);
    CPlayerRecord::DrawTurretAim(CPlayerRecord::ms_players[1].turretAim, 1);
}
// INTERIM: nothing exists yet.
void CWeaponEffects::Shutdown() {}

// INTERIM: no line tests, effects or damage yet; the shot is recorded.
void CWeaponInstance::ShootInstantHit(CWorldEntity*, const CVec3& from, const CVec3& to, float range)
{
    ++shots;
    lastType = type;
    lastFrom = from;
    lastTo = to;
    lastRange = range;
}
