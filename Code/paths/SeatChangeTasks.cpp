#include "Code/paths/SeatChangeTasks.h"

#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

bool CTaskSimpleRemoveFromCar::Perform(CPedEntity* ped)
{
    if (!ped)
        return false;
    if (vehicle && vehicle->driver == ped)
        vehicle->driver = nullptr;
    ped->inVehicle = 0;
    ped->vehicle = nullptr;
    return true;
}
