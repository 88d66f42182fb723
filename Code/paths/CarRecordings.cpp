#include "Code/paths/CarRecordings.h"

#include "Code/vehicles/VehicleEntity.h"

// INTERIM: no recordings yet.
void CCarRecordings::Init() {}
// INTERIM: no recordings yet.
void CCarRecordings::FreeAll() {}

// INTERIM: a vehicle is played back while its driving state names a playback slot.
bool CCarRecordings::IsPlayingBack(const CVehicleEntity* vehicle)
{
    return vehicle && vehicle->driveState.recordingSlot >= 0;
}
