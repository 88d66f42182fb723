#pragma once

#include "Code/Core/WorldEntity.h"

namespace TrafficControlInterim {
// INTERIM: CTrafficControl::SetVehicleUndriven; only the status change to 3.
inline void SetVehicleUndriven(CWorldEntity* vehicle) { vehicle->SetStatus(3); }
} // namespace TrafficControlInterim
