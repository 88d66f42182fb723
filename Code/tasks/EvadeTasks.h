#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: the evade dive, type 504: its arguments (the entity dived from, the lying time, the direction and the
// turn-first flag) are kept; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexEvadeDive : public CTaskSimple {
public:
    CTaskComplexEvadeDive(CWorldEntity* entity, int32_t lyingTime, const CVec3& direction, uint8_t turnFirst)
        : entity(entity), lyingTime(lyingTime), direction(direction), turnFirst(turnFirst)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexEvadeDive(entity, lyingTime, direction, turnFirst); }
    int32_t GetTypeId() const override { return 504; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CWorldEntity* entity;
    int32_t lyingTime;
    CVec3 direction;
    uint8_t turnFirst;
};

// INTERIM: type 513, the dive that finds its own direction; as the evade dive.
class CTaskComplexDiveAway : public CTaskComplexEvadeDive {
public:
    using CTaskComplexEvadeDive::CTaskComplexEvadeDive;
    CTask* Duplicate() const override { return new CTaskComplexDiveAway(entity, lyingTime, direction, turnFirst); }
    int32_t GetTypeId() const override { return 513; }
};
static_assert(sizeof(CTaskComplexDiveAway) <= CEntityPools::kTaskSlotSize);
