#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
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
// INTERIM: car-entry task type 703, the jack: the ped whose seat is wanted (tracked) and the jack time are kept; a
// leaf like type 700. Flag bit 2, which the attack task reads after the jack, is set on its first step.
class CTaskComplexCarEntry703 : public CTaskSimple {
public:
    static constexpr uint8_t kFlagStarted = 0x04;

    CTaskComplexCarEntry703(CWorldEntity* target, int32_t jack) : jackTime(jack)
    {
        targetPed = target ? target->TrackPointer(&targetPed) : nullptr;
    }
    ~CTaskComplexCarEntry703() override
    {
        if (targetPed)
            targetPed->UntrackPointer(&targetPed);
    }
    CTask* Duplicate() const override { return new CTaskComplexCarEntry703(targetPed, jackTime); }
    int32_t GetTypeId() const override { return 703; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override
    {
        flags |= kFlagStarted;
        return false;
    }
    CWorldEntity* targetPed = nullptr;   // tracked
    int32_t jackTime;
    uint8_t flags = 0;
};
static_assert(sizeof(CTaskComplexCarEntry700) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarEntry703) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarEntry701) <= CEntityPools::kTaskSlotSize);
