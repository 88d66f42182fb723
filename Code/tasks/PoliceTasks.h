#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;
class CVehicleEntity;

// INTERIM: task type 1106, a crew member of a police vehicle; only its arguments and flag byte are kept (bit 0
// alone, bit 1 leave the vehicle next, bit 2 first stop), and it stands in the task chains as a leaf that never
// finishes and always agrees to stop.
class CTaskComplexPoliceCarCrew : public CTaskSimple {
public:
    CTaskComplexPoliceCarCrew(CVehicleEntity* vehicle, CPedEntity* partner, CPedEntity* target, bool alone)
        : vehicle(vehicle), partner(partner), target(target), flags(static_cast<uint8_t>((alone ? 1 : 0) | 4))
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexPoliceCarCrew(vehicle, partner, target, flags & 1); }
    int32_t GetTypeId() const override { return 1106; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CVehicleEntity* vehicle;
    CPedEntity* partner;
    CPedEntity* target;
    uint8_t flags;
};
static_assert(sizeof(CTaskComplexPoliceCarCrew) <= CEntityPools::kTaskSlotSize);

// INTERIM: task type 1101, an officer arresting a suspect; only the suspect is kept, and it stands in the task chains
// as a leaf that never finishes and always agrees to stop.
class CTaskComplexArrestPed : public CTaskSimple {
public:
    explicit CTaskComplexArrestPed(CPedEntity* target) : target(target) {}
    CTask* Duplicate() const override { return new CTaskComplexArrestPed(target); }
    int32_t GetTypeId() const override { return 1101; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CPedEntity* target;
};
static_assert(sizeof(CTaskComplexArrestPed) <= CEntityPools::kTaskSlotSize);

// INTERIM: task type 1100, the officer's arrest step; only its suspect is kept, and it never finishes and always
// agrees to stop.
class CTaskSimpleArrestPed : public CTaskSimple {
public:
    explicit CTaskSimpleArrestPed(CPedEntity* target) : target(target) {}
    CTask* Duplicate() const override { return new CTaskSimpleArrestPed(target); }
    int32_t GetTypeId() const override { return 1100; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CPedEntity* target;
};
static_assert(sizeof(CTaskSimpleArrestPed) <= CEntityPools::kTaskSlotSize);
