#include "Code/paths/SeatChangeTasks.h"

#include "Code/paths/CarDoorAccess.h"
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

bool CTaskSimplePlaceInCar::Perform(CPedEntity* ped)
{
    if (!ped || !vehicle)
        return true;
    if (asDriver) {
        vehicle->SetDriver(ped);
    } else {
        const int32_t seat = CCarDoorAccess::SeatOfDoor(vehicle, door);
        if (!(seat >= 0 ? vehicle->AddPassengerAtSeat(ped, seat) : vehicle->AddPassenger(ped)))
            return true;
    }
    ped->SetVehicle(vehicle);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    return true;
}
