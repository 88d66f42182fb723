#include "Code/vehicles/MotorbikeEntity.h"

#include "Code/paths/TrafficControl.h"

// INTERIM: the lean is the vehicle's stored angle; nothing is written to the render object yet.
CPlacementMatrix CMotorbikeEntity::ApplyLean(CVehicleEntity* bike)
{
    CPlacementMatrix lean;
    lean.MakeRotationY(bike->leanAngle);
    return MultiplyMatrices(bike->GetFullMatrix(), lean);
}

// INTERIM: the road AI's part of the two-wheeler's control step.
void CMotorbikeEntity::ControlStep()
{
    constexpr uint64_t kScannedForObstacles = 1ull << 13;
    SetVehicleFlag(kScannedForObstacles, false);
    ScatterTrafficWhilePadDisabled();
    CTrafficControl::CheckReroute(this);
    const uint8_t status = GetStatus();
    if (status == VEHICLE_STATUS_TRAFFIC || status == VEHICLE_STATUS_PHYSICS || status == VEHICLE_STATUS_PHYSICS_FROZEN)
        CTrafficControl::UpdateDrivingMission(this);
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
