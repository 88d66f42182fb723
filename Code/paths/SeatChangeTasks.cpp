#include "Code/paths/SeatChangeTasks.h"

#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

bool CTaskSimpleRemoveFromCar::Perform(CPedEntity* ped)
{
    if (!ped)
        return false;
    if (vehicle && vehicle->driver == ped)
        vehicle->SetDriver(nullptr);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
    return true;
}
