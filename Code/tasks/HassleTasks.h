#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
struct CPedSquad;

// INTERIM: type 1212, a gang hassling a ped (the ped, the mode and the range of its time in ms); the arguments are
// kept; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexHasslePed : public CTaskSimple {
public:
    CTaskComplexHasslePed(CWorldEntity* target, int32_t mode, int32_t minTimeMs, int32_t maxTimeMs)
        : target(target), mode(mode), minTimeMs(minTimeMs), maxTimeMs(maxTimeMs)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexHasslePed(target, mode, minTimeMs, maxTimeMs); }
    int32_t GetTypeId() const override { return 1212; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CWorldEntity* target;
    int32_t mode;
    int32_t minTimeMs;
    int32_t maxTimeMs;
};
static_assert(sizeof(CTaskComplexHasslePed) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 257, a squad member staring at a ped near its leader (the squad, the ped (tracked) and the stare time
// in ms are kept); a leaf that ends at its first step and always agrees to stop.
class CTaskComplexStareAtPed : public CTaskSimple {
public:
    CPedSquad* squad;
    CWorldEntity* ped = nullptr;   // tracked
    int32_t stareTimeMs;

    CTaskComplexStareAtPed(CPedSquad* ownSquad, CWorldEntity* other, int32_t timeMs) : squad(ownSquad), stareTimeMs(timeMs)
    {
        ped = other ? other->TrackPointer(&ped) : nullptr;
    }
    ~CTaskComplexStareAtPed() override
    {
        if (ped)
            ped->UntrackPointer(&ped);
    }
    CTask* Duplicate() const override { return new CTaskComplexStareAtPed(squad, ped, stareTimeMs); }
    int32_t GetTypeId() const override { return 257; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskComplexStareAtPed) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 1205, a gang hassling a car from the places round it (the car (tracked), the kept place, the mode,
// the tolerance and the clearance are kept); a leaf that ends at its first step and always agrees to stop.
class CTaskComplexHassleVehicle : public CTaskSimple {
public:
    CWorldEntity* vehicle = nullptr;   // tracked
    int32_t place;                     // -1: not kept
    int32_t mode;
    float tolerance;
    float clearance;

    CTaskComplexHassleVehicle(CWorldEntity* car, int32_t keptPlace, int32_t hassleMode, float tol, float clear)
        : place(keptPlace), mode(hassleMode), tolerance(tol), clearance(clear)
    {
        vehicle = car ? car->TrackPointer(&vehicle) : nullptr;
    }
    ~CTaskComplexHassleVehicle() override
    {
        if (vehicle)
            vehicle->UntrackPointer(&vehicle);
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexHassleVehicle(vehicle, place, mode, tolerance, clearance);
    }
    int32_t GetTypeId() const override { return 1205; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskComplexHassleVehicle) <= CEntityPools::kTaskSlotSize);
