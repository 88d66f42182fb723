#pragma once
#include <cstdint>

class CVehicleEntity;
class CWorldEntity;

// INTERIM: traffic generation and the car AI's housekeeping.
class CTrafficControl {
public:
    static void Init();
    static void Update();
    static void ProcessVehicles();
    static void ExpireRememberedVehicles();
    static void ReclaimVehicleSlot();
    static void UpdateHook();
    // A vehicle handed back to physical driving.
    static void SetVehicleUndriven(CWorldEntity* vehicle);
    // The car AI's release of a vehicle being deleted.
    static void ReleaseVehicle(CWorldEntity* vehicle);
    // INTERIM: no vehicle classes exist yet: the request is kept and no vehicle is made.
    static CVehicleEntity* CreateVehicleAt(int32_t model, int32_t flags, float x, float y, float z)
    {
        lastCreateModel = model;
        lastCreateFlags = flags;
        lastCreateX = x, lastCreateY = y, lastCreateZ = z;
        ++createRequests;
        return nullptr;
    }
    inline static int32_t lastCreateModel = -1;
    inline static int32_t lastCreateFlags = 0;
    inline static float lastCreateX = 0.0f, lastCreateY = 0.0f, lastCreateZ = 0.0f;
    inline static int32_t createRequests = 0;
    // INTERIM: set while the debug camera runs: the player's focus point follows the camera.
    inline static uint8_t focusFollowsCamera = 0;
};
