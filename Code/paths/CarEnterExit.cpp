/*
 * Reports an entry point at the vehicle's position, or false with both outputs untouched when null
 * or unreachable.
 */
#include "Code/paths/CarEnterExit.h"

#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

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
