#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgCamera;
class CVehicleEntity;

class CGarageManager {
public:
    static void Init(SgCamera* camera);
    static void Update();
    static void DrawMessages();
    static void Shutdown();
    // INTERIM: no garage exists yet, so no door model, no point inside one and nothing to release.
    static bool IsGarageDoorModel(int32_t) { return false; }
    static bool IsPointInGarage(const CVec3&) { return false; }
    static void ReleaseVehicle(CVehicleEntity*) {}
};
