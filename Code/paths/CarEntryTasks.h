#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: car-entry task type 700 (enter as a passenger); only its arguments are kept.
class CTaskComplexCarEntry700 : public CTask {
public:
    CTaskComplexCarEntry700(CVehicleEntity* vehicle, int32_t door, bool restart)
        : CTask(700), vehicle(vehicle), door(door), restart(restart)
    {
    }
    CVehicleEntity* vehicle;
    int32_t door;
    bool restart;
};

// INTERIM: car-entry task type 701 (enter as the driver); only its vehicle is kept.
class CTaskComplexCarEntry701 : public CTask {
public:
    explicit CTaskComplexCarEntry701(CVehicleEntity* vehicle) : CTask(701), vehicle(vehicle) {}
    CVehicleEntity* vehicle;
};
