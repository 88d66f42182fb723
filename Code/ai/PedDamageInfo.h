#pragma once
#include <cstdint>

class CWorldEntity;
class CPedEntity;

// INTERIM: the record of one hit on a ped: source, weapon type, body part and amount. Applying it only takes the
// amount off the health and notes the hit on the ped; no scaling, armour or kill decision yet.
struct CPedDamageInfo {
    CWorldEntity* source;
    int32_t weaponType;
    int32_t bodyPart;
    float amount;

    CPedDamageInfo(CWorldEntity* source, int32_t weaponType, int32_t bodyPart, float amount)
        : source(source), weaponType(weaponType), bodyPart(bodyPart), amount(amount)
    {
    }
    // INTERIM: see the record's comment.
    void ApplyToPed(CPedEntity* ped) const;
};
