/*
 * Puts a vehicle under the current player's remote steering and later records that the steering
 * has ended. GiveNewVehicle builds and places a vehicle while GiveVehicle takes one that exists;
 * both set its status and driving state, park the player's own vehicle, store the new one as the
 * player record's tracked remoteVehicle and turn the camera to it. The old tracked reference has
 * to be released before the new one is stored. EndControl leaves remoteVehicle set and only marks
 * the end as pending in the record.
 */
#include "Code/paths/RemoteControl.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"

namespace {

constexpr uint16_t kRemoteCameraMode = 18;

CPlayerRecord& CurrentRecord() { return CPlayerRecord::ms_players[CPlayerRecord::currentPlayer]; }

// The driving state a remote vehicle starts with.
void ResetRemoteDriving(CVehicleEntity* v)
{
    CVehicleDriveState& d = v->driveState;
    d.manoeuvre = 0;
    d.pathSpeed = 9.0f;
    d.cruiseSpeed = 9;
    d.currentLane = 0;
    d.nextLane = 0;
    d.driveStyle = 0;
    d.driveMission = 0;
}

void ParkOwnVehicle()
{
    if (CVehicleEntity* own = CPlayerRecord::GetVehicle(-1, false))
        own->SetStatus(VEHICLE_STATUS_PLAYER_REMOTE_HOME);
}

void FollowWithCamera(CVehicleEntity* v, uint16_t switchStyle)
{
    CGameCamera::FocusOnEntity(v, kRemoteCameraMode, switchStyle, 1);
    CGameCamera::SetVehicleZoom(1);
}

} // namespace

CVehicleEntity* CRemoteControl::GiveNewVehicle(int32_t model, float x, float y, float z, float heading)
{
    const CVehicleModelDef* def = traffic::VehicleDefOf(model);
    // A model without a definition counts as type 0 and so becomes a CCarEntity, like any type
    // other than 3 and 4.
    const int32_t type = def ? def->vehicleType : 0;
    CVehicleEntity* v;
    if (type == 3)
        v = new CHelicopterEntity(model, 2);
    else if (type == 4)
        v = new CPlaneEntity(model, 2);
    else
        v = new CCarEntity(model, 2, true);
    if (!v)
        return nullptr;

    const float ground = CWorldGrid::GroundHeightBelow(nullptr, nullptr, x, y, z + 2.0f);
    // The matrix must exist before the heading is written through m_matrix. The base height is
    // then added to the ground height, so the origin sits above the ground.
    v->EnsureMatrix();
    v->m_matrix->SetHeadingRotation(heading);
    v->SetPosition(CVec3(x, y, ground + v->GetBaseHeight()));

    v->SetStatus(VEHICLE_STATUS_REMOTE);
    v->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    CTrafficControl::LinkVehicleToRoads(v);
    ResetRemoteDriving(v);
    v->SetVehicleFlag(VehicleFlag::engineOn, !v->HasVehicleFlag(VehicleFlag::engineLockedOff));
    CWorldGrid::AddEntity(v);

    ParkOwnVehicle();
    // A remote vehicle still set is handed back to the AI, as a handover does, before the new one takes its place:
    // its tracked reference would otherwise clear the new vehicle when it dies.
    CPlayerRecord& record = CurrentRecord();
    if (record.remoteVehicle) {
        record.remoteVehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
        UntrackRef(record.remoteVehicle);
    }
    TrackRef(record.remoteVehicle, v);
    FollowWithCamera(v, 1);
    return v;
}

void CRemoteControl::GiveVehicle(CVehicleEntity* vehicle)
{
    CPlayerRecord& record = CurrentRecord();
    CVehicleEntity* previous = record.remoteVehicle;
    // Style 2 is used only when a different vehicle was being steered. Handing over the same
    // vehicle again puts it briefly into physics status, then back to remote, and keeps style 1.
    uint16_t switchStyle = 1;
    if (previous) {
        previous->SetStatus(VEHICLE_STATUS_PHYSICS);
        if (previous != vehicle)
            switchStyle = 2;
    }

    vehicle->SetStatus(VEHICLE_STATUS_REMOTE);
    ResetRemoteDriving(vehicle);
    const bool lockedOff = vehicle->HasVehicleFlag(VehicleFlag::engineLockedOff);
    vehicle->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    vehicle->SetVehicleFlag(VehicleFlag::engineOn, !lockedOff);

    ParkOwnVehicle();
    UntrackRef(record.remoteVehicle);
    TrackRef(record.remoteVehicle, vehicle);
    FollowWithCamera(vehicle, switchStyle);
}

void CRemoteControl::EndControl(int32_t reason)
{
    CPlayerRecord& record = CurrentRecord();
    CVehicleEntity* v = record.remoteVehicle;
    if (!v)
        return;
    // The change of creation source from 2 to 1 goes with removal from the mission cleanup list,
    // so the list no longer holds this vehicle's handle.
    if (v->creationSource == 2) {
        v->SetCreationSource(1, false);
        CMissionCleanupList::Remove(CEntityPools::VehicleHandle(v), CMissionCleanupList::kVehicle);
    }
    v->SetVehicleFlag(VehicleFlag::placedVehicle, false);
    record.remoteEndTime = CFrameClock::gameTimeMs;
    record.remoteEndPending = 1;
    record.remoteEndBlownUp = static_cast<uint8_t>(reason);
    record.remoteEndFade = 1;
}
