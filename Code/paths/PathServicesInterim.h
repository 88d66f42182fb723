#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/RoadNetworkInterim.h"
#include "Code/tasks/TaskServicesInterim.h"

class CPedEntity;
class CVehicleEntity;

// INTERIM: traffic generation and the car AI's housekeeping.
class CTrafficControl {
public:
    static void Init();
    static void Update();
    static void ProcessVehicles();
    static void ExpireRememberedVehicles();
    static void ReclaimVehicleSlot();
    static void UpdateHook();
};

// INTERIM: the car recordings and their playback slots.
class CCarRecordings {
public:
    static void Init();
    static void FreeAll();
};

// INTERIM: the police road blocks.
class CRoadBlocks {
public:
    static void Init();
    static void Update();
};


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

// INTERIM: the entry points of vehicles.
class CCarEnterExit {
public:
    // INTERIM: reachable as the vehicle says; the point is the vehicle's position.
    static bool FindEntryPoint(const CPedEntity* ped, const CVehicleEntity* vehicle, CVec3* point, int32_t* value);
};
