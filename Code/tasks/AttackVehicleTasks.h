#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: task type 1022, shooting from a vehicle seat at a target entity or point; only its arguments are kept
// (the target is not read), and it stands in the task chains as a leaf that never finishes and always agrees to stop.
class CTaskSimpleShootFromVehicle : public CTaskSimple {
public:
    CTaskSimpleShootFromVehicle(CWorldEntity* target, const CVec3* point, float frequency, int8_t sideMode,
                                int8_t rightSide, float giveUpDistance)
        : target(target), hasPoint(point != nullptr), point(point ? *point : CVec3(0.0f, 0.0f, 0.0f)),
          frequency(frequency), sideMode(sideMode), rightSide(rightSide), giveUpDistance(giveUpDistance)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskSimpleShootFromVehicle(target, hasPoint ? &point : nullptr, frequency, sideMode, rightSide,
                                               giveUpDistance);
    }
    int32_t GetTypeId() const override { return 1022; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CWorldEntity* target;
    bool hasPoint;
    CVec3 point;
    float frequency;
    int8_t sideMode, rightSide;
    float giveUpDistance;
};
static_assert(sizeof(CTaskSimpleShootFromVehicle) <= CEntityPools::kTaskSlotSize);
