#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;

// Type 918: gets a ped to a point by the footpath route, or by vehicle when the point is far: a vehicle it was given
// or finds near by, or one created for it; it drives there, gets out and walks the rest.
class CTaskComplexTravelToPoint : public CTaskComplex {
public:
    static constexpr int32_t kCreateIntervalMs = 3000;
    static constexpr float kTakeVehicleDistance = 50.0f;   // farther than this from the point a vehicle is taken
    static constexpr float kStandSlowDown = 2.0f;
    static constexpr float kRouteSlowDown = 3.0f;
    static constexpr float kRouteHeightTolerance = 2.0f;

    CVec3 point;
    int32_t moveMode;
    float endRadius;
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t vehicleModel;                // of a vehicle to create; -1 none
    CTaskTimer createTimer;

    CTaskComplexTravelToPoint(const CVec3& at, int32_t mode, int32_t model, float radius);
    CTaskComplexTravelToPoint(int32_t mode, const CVec3& at, CVehicleEntity* vehicleToUse, int32_t model,
                              float radius);
    ~CTaskComplexTravelToPoint() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 918; }
    // Point, move mode, end radius, vehicle handle, vehicle model.
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    // The children by type: 701, 704, 710, 832, 903 and 906.
    CTask* BuildChild(CPedEntity* ped, int32_t type) const;
};
static_assert(sizeof(CTaskComplexTravelToPoint) <= CEntityPools::kTaskSlotSize);
