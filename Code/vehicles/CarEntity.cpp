#include "Code/vehicles/CarEntity.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/paths/TrafficControl.h"

namespace {
constexpr int32_t kNoYieldSirenModel = 423;
}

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
    // Traffic ahead of the player's siren makes way, every eighth frame.
    if ((CFrameClock::frameCounter & 7) == 5 && HasVehicleFlag(VehicleFlag::sirenOn) && HasSiren() &&
        m_modelIndex != kNoYieldSirenModel && CPlayerRecord::GetVehicle(-1, false) == this)
        CTrafficControl::YieldToSiren(this);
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
