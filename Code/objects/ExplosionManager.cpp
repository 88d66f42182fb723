#include "Code/objects/ExplosionManager.h"

#include "Code/objects/WeaponData.h"

void CExplosionManager::Init()
{
    CWeaponData::Reset();
    // INTERIM: the shot particles, explosions, projectiles and sniper bullets start here; none exist yet.
}
// INTERIM: nothing exists yet.
void CExplosionManager::Update() {}
// INTERIM: nothing exists yet.
void CExplosionManager::Shutdown() {}
