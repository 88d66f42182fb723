#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The fallback of every shot list: the in-vehicle follow view of the player's vehicle, as a game request with a cut.
void TakeFallbackView()
{
    CGameCamera::cinematicShotRunning = true;
    if (CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false))
        CGameCamera::FocusOnEntity(vehicle, 18, 2, 2);
}

} // namespace

// INTERIM: the plane shots; the fallback view.
void CGameCamera::SelectPlaneShot() { TakeFallbackView(); }
// INTERIM: the shots of handling category 3; the fallback view.
void CGameCamera::SelectHandling3Shot() { TakeFallbackView(); }
// INTERIM: the train shots; the fallback view.
void CGameCamera::SelectTrainShot() { TakeFallbackView(); }
// INTERIM: the boat shots; the fallback view.
void CGameCamera::SelectBoatShot() { TakeFallbackView(); }
// INTERIM: the road vehicle shots; the fallback view.
void CGameCamera::SelectVehicleShot() { TakeFallbackView(); }
