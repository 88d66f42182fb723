#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: task type 704 that takes a ped out of the vehicle it sits in; only its arguments are kept, and it stands
// in the task chains as a leaf that never finishes and always agrees to stop.
class CTaskComplexGetOutOfCar : public CTaskSimple {
public:
    CTaskComplexGetOutOfCar(CVehicleEntity* vehicle, int32_t door, int32_t delay, uint8_t flagA = 0, uint8_t flagB = 0)
        : vehicle(vehicle), door(door), delay(delay), flagA(flagA), flagB(flagB)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexGetOutOfCar(vehicle, door, delay, flagA, flagB); }
    int32_t GetTypeId() const override { return 704; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CVehicleEntity* vehicle;
    int32_t door, delay;
    uint8_t flagA, flagB;
};
static_assert(sizeof(CTaskComplexGetOutOfCar) <= CEntityPools::kTaskSlotSize);
