#include "Code/paths/PathServicesInterim.h"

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
