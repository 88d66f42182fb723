#include "Code/objects/ExplosionManager.h"

#include "Code/objects/WeaponData.h"

void CExplosionManager::Init()
{
    CWeaponData::Reset();
    // INTERIM: the shot particles, explosions, projectiles and sniper bullets start here; none exist yet.
}
// INTERIM: nothing exists yet.
void CExplosionManager::Update() {}
void CExplosionManager::Shutdown()
{
    CWeaponData::Shutdown();
    // INTERIM: the shot particles, explosions, projectiles, sniper bullets and the pellet shape end here; none exist
    // yet.
}
