#include "Code/objects/WeaponInstance.h"

// INTERIM: no line tests, effects or damage yet; the shot is recorded.
void CWeaponInstance::ShootInstantHit(CWorldEntity*, const CVec3& from, const CVec3& to, float range)
{
    ++shots;
    lastType = type;
    lastFrom = from;
    lastTo = to;
    lastRange = range;
}
