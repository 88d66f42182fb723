#pragma once
#include <cstdint>

class CPedEntity;
class CVehicleEntity;

// The door and seat vocabulary of getting into and out of vehicles: door ids 8 right front, 9 right rear,
// 10 left front, 11 left rear, 18 the front entry; 0 no door chosen.
struct CCarDoorAccess {
    // The door of a passenger seat; -1 for seats without one.
    static int32_t DoorOfPassengerSeat(const CVehicleEntity* vehicle, int32_t seat);
    // The passenger seat behind a door; -1 for the driver's door and doors without a seat.
    static int32_t SeatOfDoor(const CVehicleEntity* vehicle, int32_t door);
    // INTERIM: the warp into a seat; the ped is seated at once (driver, or the seat behind the door) and counts as
    // driving; no place-in-car task, drive task or relations yet. Always true.
    static bool ForcePedIntoVehicle(CPedEntity* ped, CVehicleEntity* vehicle, int32_t door, bool asDriver);

private:
    // INTERIM: two-wheeler seating by the physics class alone; the handling record's flag 0x200 is not read yet.
    static bool HasTwoWheelerSeating(const CVehicleEntity* vehicle);
};
