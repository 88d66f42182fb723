#pragma once
#include <cstdint>

class CVehicleEntity;

// The current player's remotely steered vehicle: made new or handed over by the script, ended by the script or by
// the vehicle's destruction.
struct CRemoteControl {
    // A vehicle of the model at (x, y, on the ground sought from z + 2 down), heading in radians, steered remotely;
    // null when the vehicle pool is full.
    static CVehicleEntity* GiveNewVehicle(int32_t model, float x, float y, float z, float heading);
    static void GiveVehicle(CVehicleEntity* vehicle);
    // Reason 0: ended by a script; 1: the vehicle was destroyed. Called only while a remote vehicle is set.
    static void EndControl(int32_t reason);
};
