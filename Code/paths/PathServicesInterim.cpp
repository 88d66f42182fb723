#include "Code/paths/PathServicesInterim.h"

#include "Code/vehicles/VehicleEntityInterim.h"

// INTERIM: no traffic yet.
void CTrafficControl::Init() {}
// INTERIM: no traffic yet.
void CTrafficControl::Update() {}
// INTERIM: no traffic yet.
void CTrafficControl::ProcessVehicles() {}
// INTERIM: no traffic yet.
void CTrafficControl::ExpireRememberedVehicles() {}
// INTERIM: no traffic yet.
void CTrafficControl::ReclaimVehicleSlot() {}
// INTERIM: empty hook.
void CTrafficControl::UpdateHook() {}
// INTERIM: no recordings yet.
void CCarRecordings::Init() {}
// INTERIM: no recordings yet.
void CCarRecordings::FreeAll() {}
// INTERIM: no road blocks yet.
void CRoadBlocks::Init() {}
// INTERIM: no road blocks yet.
void CRoadBlocks::Update() {}

bool CCarEnterExit::FindEntryPoint(const CPedEntity*, const CVehicleEntity* vehicle, CVec3* point, int32_t* value)
{
    if (!vehicle || !vehicle->entryReachable)
        return false;
    if (point)
        *point = vehicle->GetPosition();
    if (value)
        *value = 0;
    return true;
}
