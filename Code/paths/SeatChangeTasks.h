#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;
class CVehicleEntity;

// INTERIM: the simple task that takes a ped out of his vehicle at once; performing it only clears the ped's seat.
class CTaskSimpleRemoveFromCar : public CTaskSimple {
public:
    explicit CTaskSimpleRemoveFromCar(CVehicleEntity* vehicle) : vehicle(vehicle) {}
    CTask* Duplicate() const override { return new CTaskSimpleRemoveFromCar(vehicle); }
    int32_t GetTypeId() const override { return -1; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
    CVehicleEntity* vehicle;
};
static_assert(sizeof(CTaskSimpleRemoveFromCar) <= CEntityPools::kTaskSlotSize);
