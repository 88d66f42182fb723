#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: task type 704 that takes a ped out of the vehicle it sits in; only its arguments are kept.
class CTaskComplexGetOutOfCar : public CTask {
public:
    CTaskComplexGetOutOfCar(CVehicleEntity* vehicle, int32_t door, int32_t delay)
        : CTask(704), vehicle(vehicle), door(door), delay(delay)
    {
    }
    CVehicleEntity* vehicle;
    int32_t door, delay;
};
