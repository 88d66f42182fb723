#include "Code/objects/ExplosionManager.h"

#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"

void CExplosionManager::Init()
{
    CWeaponData::Reset();
    CWeaponInstance::CreatePelletShape();
    // INTERIM: the shot particles, explosions, projectiles and sniper bullets start here; none exist yet.
}
// INTERIM: nothing exists yet.
void CExplosionManager::Update() {}
void CExplosionManager::Shutdown()
{
    CWeaponData::Shutdown();
    CWeaponInstance::FreePelletShape();
    // INTERIM: the shot particles, explosions, projectiles and sniper bullets end here; none exist yet.
}
