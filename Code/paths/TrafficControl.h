#pragma once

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
};
