#include "Code/objects/ObjectEntity.h"

#include "Code/objects/ObjectPhysicsState.h"

// INTERIM: object damage.
void CObjectEntity::TakeDamage(CWorldEntity* object, const CVec3&, const CVec3&, CWorldEntity*, int32_t weapon,
                               float amount)
{
    CObjectPhysicsState& s = CObjectPhysicsState::Get(object);
    ++s.damageCalls;
    s.lastWeapon = weapon;
    s.lastDamage = amount;
}
