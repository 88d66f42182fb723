#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: type 935, investigating a disturbance at a point (with the entity that caused it, or none); the arguments
// are kept; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexInvDisturb : public CTaskSimple {
public:
    CTaskComplexInvDisturb(const CVec3& point, CWorldEntity* entity) : point(point), entity(entity) {}
    CTask* Duplicate() const override { return new CTaskComplexInvDisturb(point, entity); }
    int32_t GetTypeId() const override { return 935; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CVec3 point;
    CWorldEntity* entity;
};
static_assert(sizeof(CTaskComplexInvDisturb) <= CEntityPools::kTaskSlotSize);
