#include "Code/objects/ExplosionManager.h"

#include "Code/objects/SniperBullets.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"

void CExplosionManager::Init()
{
    CWeaponData::Reset();
    CWeaponInstance::CreatePelletShape();
    // INTERIM: the shot particles, explosions and projectiles start here; none exist yet.
    CSniperBullets::Init();
}
void CExplosionManager::Update()
{
    // INTERIM: the shot particles, explosions and projectiles update here; none exist yet.
    CSniperBullets::Update();
}
void CExplosionManager::Shutdown()
{
    CWeaponData::Shutdown();
    CWeaponInstance::FreePelletShape();
    // INTERIM: the shot particles, explosions and projectiles end here; none exist yet.
    CSniperBullets::Shutdown();
}
