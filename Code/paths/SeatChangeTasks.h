#pragma once

#include "Code/tasks/Task.h"

class CPedEntity;
class CVehicleEntity;

// INTERIM: the simple task that takes a ped out of his vehicle at once; performing it only clears the ped's seat.
class CTaskSimpleRemoveFromCar : public CTask {
public:
    explicit CTaskSimpleRemoveFromCar(CVehicleEntity* vehicle) : CTask(-1), vehicle(vehicle) {}
    bool Perform(CPedEntity* ped);
    CVehicleEntity* vehicle;
};
