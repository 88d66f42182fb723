#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: task type 920 that turns the ped toward an entity or a point; it sets the desired heading once and ends.
// The heading step with its rate factor and tolerance stands in as kept arguments.
class CTaskComplexFaceTarget : public CTaskSimple {
public:
    CWorldEntity* entity = nullptr;   // tracked
    CVec3 point;
    float rateFactor;
    float tolerance;

    CTaskComplexFaceTarget(CWorldEntity* target, float rate, float tol);
    CTaskComplexFaceTarget(const CVec3& target, float rate, float tol);
    ~CTaskComplexFaceTarget() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 920; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexFaceTarget) <= CEntityPools::kTaskSlotSize);
