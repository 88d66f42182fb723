#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: task type 704 that takes a ped out of the vehicle it sits in; only its arguments are kept, and it stands
// in the task chains as a leaf that never finishes and always agrees to stop.
class CTaskComplexGetOutOfCar : public CTaskSimple {
public:
    CTaskComplexGetOutOfCar(CVehicleEntity* vehicle, int32_t door, int32_t delay, bool stopVehicleFirst = false,
                            bool hurry = false)
        : vehicle(vehicle), door(door), delay(delay), stopVehicleFirst(stopVehicleFirst), hurry(hurry)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexGetOutOfCar(vehicle, door, delay, stopVehicleFirst, hurry);
    }
    int32_t GetTypeId() const override { return 704; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CVehicleEntity* vehicle;
    int32_t door, delay;
    bool stopVehicleFirst, hurry;
};

// INTERIM: task type 705 that takes a dead or dying occupant out of the vehicle; its arguments are kept, a leaf like
// type 704.
class CTaskComplexLeaveCarAndDie : public CTaskComplexGetOutOfCar {
public:
    using CTaskComplexGetOutOfCar::CTaskComplexGetOutOfCar;
    CTask* Duplicate() const override
    {
        return new CTaskComplexLeaveCarAndDie(vehicle, door, delay, stopVehicleFirst, hurry);
    }
    int32_t GetTypeId() const override { return 705; }
};
// INTERIM: task type 714 that takes a ped out of whatever vehicle it is in; its arguments are kept, a leaf like
// type 704.
class CTaskComplexLeaveAnyCar : public CTaskSimple {
public:
    CTaskComplexLeaveAnyCar(int32_t delay, bool stopVehicleFirst, bool hurry)
        : delay(delay), stopVehicleFirst(stopVehicleFirst), hurry(hurry)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexLeaveAnyCar(delay, stopVehicleFirst, hurry); }
    int32_t GetTypeId() const override { return 714; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t delay;
    bool stopVehicleFirst, hurry;
};
static_assert(sizeof(CTaskComplexGetOutOfCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLeaveCarAndDie) <= CEntityPools::kTaskSlotSize);
