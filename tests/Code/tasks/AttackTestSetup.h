#pragma once
// Set-up shared by the attack task tests: a test gun, and peds put behind the wheel and taken out again.
#include <cstdint>

#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"
#include "TaskTestNames.h"

// The weapon record of the type made an instant-hit gun with a 30-round clip, aiming from 35 units and reaching 40.
inline void SetUpTestGun(int32_t type)
{
    CWeaponData& w = CWeaponData::ms_records[type];
    w.fireType = WEAPON_FIRE_INSTANT_HIT;
    w.flags = 0;
    w.targetRange = 35.0f;
    w.weaponRange = 40.0f;
    w.clipSize = 30;
}

// The ped at the wheel of the vehicle.
inline void SeatDriver(CPedEntity* p, CVehicleEntity* v)
{
    p->SetVehicle(v);
    p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    v->driver = p;
}

// The ped out of its vehicle, if it is in one (the vehicle's driver is left as it is).
inline void LeaveVehicle(CPedEntity* p)
{
    if (!p->vehicle)
        return;
    p->SetVehicle(nullptr);
    p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}
