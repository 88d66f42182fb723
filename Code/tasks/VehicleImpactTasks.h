#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;

// What a ped on foot does in the frame a moving vehicle hits it.

// Type 505: run down, bumped (then knocked down) or a step out of the way, by the impact strength.
class CTaskComplexHitByVehicle : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    float strength;
    int32_t impactDirection = 0;         // 0 front, 1 left, 2 back, 3 right
    int32_t lyingTime = 1000;            // ms

    CTaskComplexHitByVehicle(CVehicleEntity* hitter, float impactStrength);
    ~CTaskComplexHitByVehicle() override;
    CTask* Duplicate() const override { return new CTaskComplexHitByVehicle(vehicle, strength); }
    int32_t GetTypeId() const override { return 505; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 506: the fatal hit, applied in one frame.
class CTaskSimpleRunDownByVehicle : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    float strength;

    CTaskSimpleRunDownByVehicle(CVehicleEntity* hitter, float impactStrength);
    ~CTaskSimpleRunDownByVehicle() override;
    CTask* Duplicate() const override { return new CTaskSimpleRunDownByVehicle(vehicle, strength); }
    int32_t GetTypeId() const override { return 506; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 507: the survivable bump, applied in one frame.
class CTaskSimpleBumpedByVehicle : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    float strength;
    bool killed = false;

    CTaskSimpleBumpedByVehicle(CVehicleEntity* hitter, float impactStrength);
    ~CTaskSimpleBumpedByVehicle() override;
    CTask* Duplicate() const override { return new CTaskSimpleBumpedByVehicle(vehicle, strength); }
    int32_t GetTypeId() const override { return 507; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexHitByVehicle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleRunDownByVehicle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleBumpedByVehicle) <= CEntityPools::kTaskSlotSize);
