#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CVehicleEntity;

// INTERIM: task type 709, the ped drives its vehicle (719 the variant that shares its constructor); a leaf that
// keeps the vehicle and does nothing else yet.
class CTaskSimpleDriveCar : public CTaskSimple {
public:
    CTaskSimpleDriveCar(CVehicleEntity* vehicle, int32_t typeId = 709) : vehicle(vehicle), typeId(typeId) {}
    static CTaskSimpleDriveCar* Create(CVehicleEntity* vehicle) { return new CTaskSimpleDriveCar(vehicle); }
    CTask* Duplicate() const override { return new CTaskSimpleDriveCar(vehicle, typeId); }
    int32_t GetTypeId() const override { return typeId; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CVehicleEntity* vehicle;
    int32_t typeId;
};
