#pragma once
#include <cstdint>

class CVehicleEntity;

// Helpers shared by the garage units.
namespace garage {
// Takes a vehicle and its occupants out of the world and deletes them.
void DeleteVehicle(CVehicleEntity* v);
// The vehicle in a pool slot, or null when the slot is free.
CVehicleEntity* VehicleAt(int32_t slot);
int32_t VehicleSlots();
} // namespace garage
