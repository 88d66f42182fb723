#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;

// Detours round something in a walking ped's way.

// INTERIM: type 508, the walk round a standing vehicle: its arguments are kept (the vehicle tracked); a leaf that ends
// at its first step and always agrees to stop. No route is planned yet.
class CTaskComplexWalkRoundCar : public CTaskSimple {
public:
    CTaskComplexWalkRoundCar(uint8_t moveState, const CVec3& target, CWorldEntity* vehicle, bool headsForCar,
                             int8_t passingSide)
        : moveState(moveState), headsForCar(headsForCar), passingSide(passingSide), target(target)
    {
        SetVehicle(vehicle, passingSide);
        restartRequested = 0;
    }
    ~CTaskComplexWalkRoundCar() override { SetVehicle(nullptr, passingSide); }
    CTask* Duplicate() const override
    {
        return new CTaskComplexWalkRoundCar(moveState, target, vehicle, headsForCar, passingSide);
    }
    int32_t GetTypeId() const override { return 508; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    // Another vehicle to walk round: the route starts again.
    void SetVehicle(CWorldEntity* other, int8_t side)
    {
        if (vehicle)
            vehicle->UntrackPointer(&vehicle);
        vehicle = other ? other->TrackPointer(&vehicle) : nullptr;
        passingSide = side;
        restartRequested = 1;
    }

    uint8_t moveState;
    uint8_t headsForCar;
    uint8_t restartRequested = 0;
    int8_t passingSide;
    CVec3 target;
    CWorldEntity* vehicle = nullptr;   // tracked
};

// INTERIM: type 510, the walk round an object or other entity: its arguments are kept (the entity tracked); a leaf
// that ends at its first step and always agrees to stop.
class CTaskComplexWalkRoundObject : public CTaskSimple {
public:
    CTaskComplexWalkRoundObject(int32_t moveState, const CVec3& target, CWorldEntity* obstacle)
        : moveState(moveState), target(target)
    {
        entity = obstacle ? obstacle->TrackPointer(&entity) : nullptr;
    }
    ~CTaskComplexWalkRoundObject() override
    {
        if (entity)
            entity->UntrackPointer(&entity);
    }
    CTask* Duplicate() const override { return new CTaskComplexWalkRoundObject(moveState, target, entity); }
    int32_t GetTypeId() const override { return 510; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }

    int32_t moveState;
    CVec3 target;
    CWorldEntity* entity = nullptr;   // tracked
};

static_assert(sizeof(CTaskComplexWalkRoundCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWalkRoundObject) <= CEntityPools::kTaskSlotSize);
