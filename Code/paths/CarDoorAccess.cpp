#include "Code/paths/CarDoorAccess.h"

#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

bool CCarDoorAccess::HasTwoWheelerSeating(const CVehicleEntity* vehicle) { return vehicle->physicsClass == 9; }

int32_t CCarDoorAccess::DoorOfPassengerSeat(const CVehicleEntity* vehicle, int32_t seat)
{
    if (vehicle->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront))
        return 8;
    switch (seat) {
    case 0: return HasTwoWheelerSeating(vehicle) ? 11 : 8;
    case 1: return 11;
    case 2: return 9;
    default: return -1;
    }
}

int32_t CCarDoorAccess::SeatOfDoor(const CVehicleEntity* vehicle, int32_t door)
{
    if (HasTwoWheelerSeating(vehicle))
        return door == 9 || door == 11 ? 0 : -1;
    switch (door) {
    case 8: return 0;
    case 9: return 2;
    case 11: return 1;
    default: return -1;
    }
}

bool CCarDoorAccess::ForcePedIntoVehicle(CPedEntity* ped, CVehicleEntity* vehicle, int32_t door, bool asDriver)
{
    if (!ped || !vehicle)
        return true;
    if (asDriver) {
        vehicle->SetDriver(ped);
    } else if (!vehicle->AddPassengerAtSeat(ped, SeatOfDoor(vehicle, door))) {
        return true;
    }
    ped->SetVehicle(vehicle);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->pedState = PED_DRIVING;
    return true;
}
