#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

// INTERIM: task type 918 that gets a ped to a point on foot or by vehicle; only its arguments are kept, and it
// stands in the task chains as a leaf that finishes at once and always agrees to stop.
class CTaskComplexTravelToPoint : public CTaskSimple {
public:
    CTaskComplexTravelToPoint(int32_t moveMode, const CVec3& point, int32_t vehicleModel, float radius)
        : moveMode(moveMode), point(point), vehicleModel(vehicleModel), radius(radius)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexTravelToPoint(moveMode, point, vehicleModel, radius); }
    int32_t GetTypeId() const override { return 918; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    int32_t moveMode;
    CVec3 point;
    int32_t vehicleModel;
    float radius;
};
static_assert(sizeof(CTaskComplexTravelToPoint) <= CEntityPools::kTaskSlotSize);
