#include "Code/paths/TrafficControl.h"

#include "Code/Core/WorldEntity.h"

// INTERIM: no traffic yet; the focus point stops following the camera.
void CTrafficControl::Init() { focusFollowsCamera = 0; }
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
// INTERIM: only the status change to 3.
void CTrafficControl::SetVehicleUndriven(CWorldEntity* vehicle) { vehicle->SetStatus(3); }
// INTERIM: the car AI's release of a vehicle being deleted: nothing is held.
void CTrafficControl::ReleaseVehicle(CWorldEntity*) {}
