#pragma once
#include <cstdint>

class CCarEntity;

// The packed record of what is broken on a four-wheeled vehicle: engine, wheels, six doors, lamps and panels.
// Aircraft of the car family read the panel word as 2-bit part states by part id.
class CVehicleDamageState {
public:
    float burstTyreGrip = 0.0f;        // grip the car gives a burst wheel; left to the car
    uint8_t engineDamage = 0;          // 0 sound .. 250 destroyed
    uint8_t wheelStates[4] = {};       // 0 intact, 1 burst, 2 missing
    uint8_t doorStates[6] = {};        // 0 shut, 1 open, 2 damaged shut, 3 damaged swinging, 4 missing
    uint32_t lightStates = 0;          // sixteen 2-bit states
    uint32_t panelStates = 0;          // eight 4-bit states: 0 intact, 1 damaged, 2 loose, 3 detached

    static constexpr uint8_t kMaxEngineDamage = 250;
    static constexpr uint8_t kDoorMissing = 4;

    void Reset();

    uint8_t EngineDamage() const { return engineDamage; }
    void SetEngineDamage(uint32_t v)
    {
        engineDamage = static_cast<uint8_t>(v < kMaxEngineDamage ? v : kMaxEngineDamage);
    }

    // Wheel indices are the caller's responsibility (0 to 3).
    uint8_t WheelState(int32_t n) const { return wheelStates[n]; }
    void SetWheelState(int32_t n, uint8_t s) { wheelStates[n] = s; }

    // Doors 0 to 5; any other index reads as missing and is ignored on write.
    uint8_t DoorState(int32_t n) const { return n >= 0 && n < 6 ? doorStates[n] : kDoorMissing; }
    void SetDoorState(int32_t n, uint8_t s)
    {
        if (n >= 0 && n < 6)
            doorStates[n] = s;
    }
    // Door ids 8 to 11 (right front, right rear, left front, left rear).
    uint8_t DoorStateById(int32_t id) const { return DoorState(DoorIndexOfId(id)); }
    void SetDoorStateById(int32_t id, uint8_t s) { SetDoorState(DoorIndexOfId(id), s); }
    static int32_t DoorIndexOfId(int32_t id);

    // Light and panel indices wrap within their word.
    uint8_t LightState(int32_t n) const { return static_cast<uint8_t>((lightStates >> (2 * (n & 15))) & 3u); }
    void SetLightState(int32_t n, uint8_t s);
    uint8_t PanelState(int32_t n) const { return static_cast<uint8_t>((panelStates >> (4 * (n & 7))) & 15u); }
    void SetPanelState(int32_t n, uint8_t s);

    // Part ids 12 and up, two bits each.
    uint8_t AircraftPartState(int32_t p) const;
    void SetAircraftPartState(int32_t p, uint8_t s);

    // Advances panel n one step (a loose panel falls off only by chance); 1 when it advanced.
    int32_t ProgressPanelDamage(int32_t n);
    // Advances aircraft part p one step up to 2; 1 when it advanced.
    int32_t ProgressAircraftPartDamage(int32_t p);

    // Collision damage to the component a damage code names; 1 when the hit counted.
    int32_t ApplyComponentDamage(CCarEntity* car, int32_t code, float amount);
    // The damage of a vehicle blowing up; keepWheels (lowest bit) spares the wheels.
    void ApplyBlowUpDamage(uint32_t keepWheels);

    // Part ids of panels 0 to 6 and doors 0 to 5; -1 where there is none.
    static int32_t PanelPartId(int32_t n);
    static int32_t DoorPartId(int32_t n);
};
