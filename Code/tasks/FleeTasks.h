#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskSaveRecord.h"

// INTERIM: type 911, fleeing an entity along the paths: the entity (tracked), the arguments and the mode field (7
// unless set) are kept; without the route search it is a leaf that never finishes and always agrees to stop.
class CTaskComplexSmartFleeEntity : public CTaskSimple {
public:
    CWorldEntity* entity = nullptr;   // tracked
    int32_t arg1, arg2, arg3;
    float farDistance, speed;
    int32_t mode = 7;

    CTaskComplexSmartFleeEntity(CWorldEntity* from, int32_t a1, int32_t a2, int32_t a3, float far, float rate)
        : arg1(a1), arg2(a2), arg3(a3), farDistance(far), speed(rate)
    {
        entity = from ? from->TrackPointer(&entity) : nullptr;
    }
    ~CTaskComplexSmartFleeEntity() override
    {
        if (entity)
            entity->UntrackPointer(&entity);
    }
    CTask* Duplicate() const override
    {
        auto* copy = new CTaskComplexSmartFleeEntity(entity, arg1, arg2, arg3, farDistance, speed);
        if (copy)
            copy->mode = mode;
        return copy;
    }
    int32_t GetTypeId() const override { return 911; }
    // The entity fled from (any entity kind); the rest is rebuilt from fixed values.
    void WriteSave() const override
    {
        CTaskSaveRecord::WriteTypeId(*this);
        if (!CTaskSaveRecord::MatchesType(*this, 911))
            return;
        CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
};
static_assert(sizeof(CTaskComplexSmartFleeEntity) <= CEntityPools::kTaskSlotSize);
