#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;
class CWorldEntity;

// Traffic generation, removal and bookkeeping, and the operations the AI and scripts call on vehicles.
class CTrafficControl {
public:
    static void Init();
    static void Update();
    static void ProcessVehicles();
    static void ExpireRememberedVehicles();
    static void ReclaimVehicleSlot();
    static void UpdateHook();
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

    // Hands a path-coupled vehicle to the AI driving step under physics; the mission stays.
    static void SwitchToPhysicalDriving(CVehicleEntity* vehicle);
    // Plans a road route of up to 8 nodes from the vehicle to the point: 0 when one was found and the vehicle now
    // drives its first link, 1 when there is none (the vehicle is put back on its nearest road).
    static int32_t SetVehicleDestination(CVehicleEntity* vehicle, const CVec3& point, bool waterValue);
    // Attaches a vehicle to the nearest road: its nodes, links, directions and lanes.
    static void LinkVehicleToRoads(CVehicleEntity* vehicle);
    // Chooses the navigation links of the vehicle's current and next links.
    static void ChooseNavLinks(CVehicleEntity* vehicle);

    // Adds the vehicle to the counters of its creation source, or removes it (floored at 0).
    static void CountVehicle(CVehicleEntity* vehicle, bool remove);

    // Live vehicles by creation source, the random police cars among source 1 and the emergency vehicles on duty.
    inline static int32_t randomCars = 0;
    inline static int32_t randomPoliceCars = 0;
    inline static int32_t missionCars = 0;
    inline static int32_t parkedCars = 0;
    inline static int32_t managedCars = 0;
    inline static int32_t ambulances = 0;
    inline static int32_t fireEngines = 0;
    // INTERIM: set while the debug camera runs: the player's focus point follows the camera.
    inline static uint8_t focusFollowsCamera = 0;
};
