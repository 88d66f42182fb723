#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

// INTERIM: task type 935, investigating a disturbance at a point: the point and the entity (tracked) are kept; the
// lines, looks and walk to the place are not built, so it ends on its first step.
class CTaskComplexInvDisturb : public CTaskSimple {
public:
    CVec3 point;
    CWorldEntity* entity = nullptr;   // tracked

    CTaskComplexInvDisturb(const CVec3& place, CWorldEntity* source) : point(place)
    {
        entity = source ? source->TrackPointer(&entity) : nullptr;
    }
    ~CTaskComplexInvDisturb() override
    {
        if (entity)
            entity->UntrackPointer(&entity);
    }
    CTask* Duplicate() const override { return new CTaskComplexInvDisturb(point, entity); }
    int32_t GetTypeId() const override { return 935; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskComplexInvDisturb) <= CEntityPools::kTaskSlotSize);
