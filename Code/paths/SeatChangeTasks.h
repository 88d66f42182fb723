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

// INTERIM: the simple task that seats a ped in a vehicle through a door at once (as the driver, or as a passenger in
// the seat behind the door); performing it sets the seat and the ped's in-vehicle state. Its warp flag is kept.
class CTaskSimplePlaceInCar : public CTaskSimple {
public:
    CTaskSimplePlaceInCar(CVehicleEntity* vehicle, int32_t door, bool asDriver)
        : vehicle(vehicle), door(door), asDriver(asDriver)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimplePlaceInCar(vehicle, door, asDriver); }
    int32_t GetTypeId() const override { return -1; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
    CVehicleEntity* vehicle;
    int32_t door;
    bool asDriver;
    bool warp = false;
};
static_assert(sizeof(CTaskSimplePlaceInCar) <= CEntityPools::kTaskSlotSize);

// INTERIM: the passenger form of the task above.
class CTaskSimplePlaceInCarAsPassenger : public CTaskSimplePlaceInCar {
public:
    CTaskSimplePlaceInCarAsPassenger(CVehicleEntity* vehicle, int32_t door) : CTaskSimplePlaceInCar(vehicle, door, false)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimplePlaceInCarAsPassenger(vehicle, door); }
};
