#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CPedEntity;
class CVehicleEntity;
class CWorldEntity;

// INTERIM: type 820, the jacker's pull-out: the occupant behind the door is taken out of its seat on the spot and the
// step ends; no pull-out or dragged-out anim plays yet. Its arguments are kept.
class CTaskSimpleCarPullOut : public CTaskSimple {
public:
    CTaskSimpleCarPullOut(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement, bool flag);
    ~CTaskSimpleCarPullOut() override;
    CTask* Duplicate() const override { return new CTaskSimpleCarPullOut(vehicle, door, placement, flag); }
    int32_t GetTypeId() const override { return 820; }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        return urgency == ABORT_URGENCY_IMMEDIATE;
    }
    bool Perform(CPedEntity* ped) override;
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    CCarPedPlacement* placement;
    bool flag;
};

// INTERIM: type 824, an occupant's side of being jacked; the jacker's pull-out takes it out, so this ends at once.
class CTaskComplexCarBeJacked : public CTaskSimple {
public:
    CTaskComplexCarBeJacked(CVehicleEntity* vehicle, int32_t door) : vehicle(vehicle), door(door) {}
    CTask* Duplicate() const override { return new CTaskComplexCarBeJacked(vehicle, door); }
    int32_t GetTypeId() const override { return 824; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CVehicleEntity* vehicle;   // not dereferenced
    int32_t door;
};

// INTERIM: type 826, a rider knocked off a two-wheeler: taken out of the seat on the spot, no anim; its arguments are
// kept.
class CTaskSimpleCarKnockedOffBike : public CTaskSimple {
public:
    CTaskSimpleCarKnockedOffBike(CVehicleEntity* vehicle, int32_t door, int32_t jackTime, CWorldEntity* jacker,
                                 int32_t eventValue);
    ~CTaskSimpleCarKnockedOffBike() override;
    CTask* Duplicate() const override
    {
        return new CTaskSimpleCarKnockedOffBike(vehicle, door, jackTime, nullptr, eventValue);
    }
    int32_t GetTypeId() const override { return 826; }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        return urgency == ABORT_URGENCY_IMMEDIATE;
    }
    bool Perform(CPedEntity* ped) override;
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    int32_t jackTime;
    CWorldEntity* jacker;   // not dereferenced
    int32_t eventValue;
};
