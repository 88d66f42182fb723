#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;
struct CDrivingStyle;

// INTERIM: drive task type 709: the ped drives its vehicle. Only its vehicle (tracked), style and flags are kept; its
// step keeps the ped driving without steering (it never finishes) and it always agrees to stop.
class CTaskSimpleDriveCar : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    const CDrivingStyle* style;
    int32_t driveFlags;

    CTaskSimpleDriveCar(CVehicleEntity* car, const CDrivingStyle* drivingStyle, int32_t flagsIn)
        : style(drivingStyle), driveFlags(flagsIn)
    {
        if (car)
            vehicle = reinterpret_cast<CVehicleEntity*>(
                reinterpret_cast<CWorldEntity*>(car)->TrackPointer(reinterpret_cast<CWorldEntity**>(&vehicle)));
    }
    ~CTaskSimpleDriveCar() override
    {
        if (vehicle)
            reinterpret_cast<CWorldEntity*>(vehicle)->UntrackPointer(reinterpret_cast<CWorldEntity**>(&vehicle));
    }
    CTask* Duplicate() const override { return new CTaskSimpleDriveCar(vehicle, style, driveFlags); }
    int32_t GetTypeId() const override { return 709; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
};

// INTERIM: drive task type 724: drives the vehicle to the target entity. Its arguments are kept (the vehicle and
// the target tracked); its only child is a type-709 drive step.
class CTaskComplexDriveToEntity : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    CWorldEntity* target = nullptr;      // tracked
    int32_t mode;
    int32_t mission;
    float speed;

    CTaskComplexDriveToEntity(CVehicleEntity* car, CWorldEntity* targetEntity, int32_t modeIn, int32_t missionIn,
                              float speedIn)
        : mode(modeIn), mission(missionIn), speed(speedIn)
    {
        if (car)
            vehicle = reinterpret_cast<CVehicleEntity*>(
                reinterpret_cast<CWorldEntity*>(car)->TrackPointer(reinterpret_cast<CWorldEntity**>(&vehicle)));
        if (targetEntity)
            target = targetEntity->TrackPointer(&target);
    }
    ~CTaskComplexDriveToEntity() override
    {
        if (vehicle)
            reinterpret_cast<CWorldEntity*>(vehicle)->UntrackPointer(reinterpret_cast<CWorldEntity**>(&vehicle));
        if (target)
            target->UntrackPointer(&target);
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexDriveToEntity(vehicle, target, mode, mission, speed);
    }
    int32_t GetTypeId() const override { return 724; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleDriveCar(vehicle, nullptr, 0); }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// INTERIM: drive task type 725: the ped drives its vehicle, which keeps its mission, style and cruise speed. Its
// vehicle (tracked) and flag are kept; its only child is a type-709 drive step.
class CTaskComplexDrive : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    bool flag;

    CTaskComplexDrive(CVehicleEntity* car, bool flagIn) : flag(flagIn)
    {
        if (car)
            vehicle = reinterpret_cast<CVehicleEntity*>(
                reinterpret_cast<CWorldEntity*>(car)->TrackPointer(reinterpret_cast<CWorldEntity**>(&vehicle)));
    }
    ~CTaskComplexDrive() override
    {
        if (vehicle)
            reinterpret_cast<CWorldEntity*>(vehicle)->UntrackPointer(reinterpret_cast<CWorldEntity**>(&vehicle));
    }
    CTask* Duplicate() const override { return new CTaskComplexDrive(vehicle, flag); }
    int32_t GetTypeId() const override { return 725; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleDriveCar(vehicle, nullptr, 0); }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// INTERIM: drive task type 711: cruise the roads at the task's speed and style; its arguments are kept.
class CTaskComplexDrive711 : public CTaskComplexDrive {
public:
    uint8_t style;
    float speed;

    CTaskComplexDrive711(CVehicleEntity* car, uint8_t styleIn, float speedIn, bool flagIn)
        : CTaskComplexDrive(car, flagIn), style(styleIn), speed(speedIn)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexDrive711(vehicle, style, speed, flag); }
    int32_t GetTypeId() const override { return 711; }
};

static_assert(sizeof(CTaskSimpleDriveCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDrive711) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDriveToEntity) <= CEntityPools::kTaskSlotSize);
