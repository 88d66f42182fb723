#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: car-entry task type 700 (enter as a passenger); only its arguments are kept, and it stands in the task
// chains as a leaf that never finishes and always agrees to stop.
class CTaskComplexCarEntry700 : public CTaskSimple {
public:
    CTaskComplexCarEntry700(CVehicleEntity* vehicle, int32_t door, bool restart)
        : vehicle(vehicle), door(door), restart(restart)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexCarEntry700(vehicle, door, restart); }
    int32_t GetTypeId() const override { return 700; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CVehicleEntity* vehicle;
    int32_t door;
    bool restart;
};

// INTERIM: car-entry task type 701 (enter as the driver); only its vehicle is kept, a leaf like type 700.
class CTaskComplexCarEntry701 : public CTaskSimple {
public:
    explicit CTaskComplexCarEntry701(CVehicleEntity* vehicle) : vehicle(vehicle) {}
    CTask* Duplicate() const override { return new CTaskComplexCarEntry701(vehicle); }
    int32_t GetTypeId() const override { return 701; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CVehicleEntity* vehicle;
};
static_assert(sizeof(CTaskComplexCarEntry700) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarEntry701) <= CEntityPools::kTaskSlotSize);
