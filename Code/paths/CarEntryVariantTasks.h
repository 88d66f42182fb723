#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: type 702, stealing a vehicle as its driver and driving off; only the vehicle is kept; a leaf that ends at
// its first step and always agrees to stop.
class CTaskComplexCar702 : public CTaskSimple {
public:
    explicit CTaskComplexCar702(CVehicleEntity* vehicle) : vehicle(vehicle) {}
    CTask* Duplicate() const override { return new CTaskComplexCar702(vehicle); }
    int32_t GetTypeId() const override { return 702; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CVehicleEntity* vehicle;
};
static_assert(sizeof(CTaskComplexCar702) <= CEntityPools::kTaskSlotSize);
