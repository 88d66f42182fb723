#include "Code/vehicles/CarEntity.h"

#include "Code/paths/TrafficControl.h"

CCarEntity::CCarEntity(int32_t model, uint8_t creationSource, uint8_t, int32_t kind) : CVehicleEntity(creationSource)
{
    physicsClass = kind == 11 ? 11 : 0;
    vehicleKind = kind;
    SetModel(model);
}

// INTERIM: the road AI's part of the car's control step.
void CCarEntity::ControlStep()
{
    constexpr uint64_t kScannedForObstacles = 1ull << 13;
    SetVehicleFlag(kScannedForObstacles, false);
    CTrafficControl::CheckReroute(this);
    CPhysicalEntity::ControlStep();
    if (GetStatus() == VEHICLE_STATUS_TRAFFIC) {
        CTrafficControl::ProcessPathCoupled(this);
        return;
    }
    if (GetStatus() == VEHICLE_STATUS_PHYSICS || GetStatus() == VEHICLE_STATUS_PHYSICS_FROZEN)
        CTrafficControl::ProcessVehicleAI(this);
    if (!HasVehicleFlag(kScannedForObstacles))
        CTrafficControl::WarnPedsAround(this);
}
