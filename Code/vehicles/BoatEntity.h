#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the boat class: a vehicle of physics class 5 and its model, with no water handling of its own yet; the
// wake points the water model adds are counted.
class CBoatEntity : public CVehicleEntity {
public:
    CBoatEntity(int32_t model, uint8_t creationSource) : CVehicleEntity(creationSource)
    {
        physicsClass = 5;
        vehicleKind = 5;
        SetModel(model);
    }
    inline static int32_t wakePoints = 0;
    static void AddWakePoint(CVehicleEntity*, const CVec3&) { ++wakePoints; }
};
