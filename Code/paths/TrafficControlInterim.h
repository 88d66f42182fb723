#pragma once

#include "Code/Core/WorldEntity.h"

namespace TrafficControlInterim {
// INTERIM: CTrafficControl::SetVehicleUndriven; only the status change to 3.
inline void SetVehicleUndriven(CWorldEntity* vehicle) { vehicle->SetStatus(3); }
// INTERIM: the car AI's release of a vehicle being deleted: nothing is held.
inline void ReleaseVehicle(CWorldEntity*) {}
} // namespace TrafficControlInterim
