#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;
class CWorldEntity;

// The built-in weapons of a few vehicle models: machine guns, rockets, homing and free missiles, and model 520's
// flares and lock-on. Run once per control step by the vehicle kinds.
class CVehicleWeapons {
public:
    // Weapon kinds in `builtInWeapon`.
    enum : uint8_t { kNone = 0, kGun = 1, kRockets = 2, kHomingMissile = 3, kFreeMissile = 4 };
    static constexpr uint64_t kAiWantsToFire = 1ull << 36;

    static void ProcessVehicleWeapons(CVehicleEntity* vehicle);
    // The driving player's fire and secondary kind (0 none, 1 free, 2 homing); answers the lock target.
    static CWorldEntity* ReadWeaponInput(CVehicleEntity* vehicle, bool* fire, int32_t* secondaryKind);
    // Model 520's flares and lock from its pad inputs: the flare widget, a secondary tap and the lock-on latch.
    static CWorldEntity* ReadJetInput(CVehicleEntity* vehicle, bool flarePressed, bool secondaryTap, bool latched,
                                      int32_t* secondaryKind);
    static void FireGun(CVehicleEntity* vehicle);
    static void FireRockets(CVehicleEntity* vehicle, int32_t kind, bool checkInterval);
    static void FireHomingMissile(CVehicleEntity* vehicle, CWorldEntity* target, int32_t kind, bool checkInterval);
    static void FireFreeMissile(CVehicleEntity* vehicle, int32_t kind, bool checkInterval);
    // Points in the vehicle's space: the gun's muzzle (for model 476 gun 0..2) and the launcher of a kind.
    static CVec3 MuzzlePoint(const CVehicleEntity* vehicle, int32_t gun);
    static CVec3 LaunchPoint(const CVehicleEntity* vehicle, int32_t kind);
    static CWorldEntity* FindLockTarget(CVehicleEntity* vehicle, CWorldEntity* previous);
    static int32_t MuzzleFlashCount(const CVehicleEntity* vehicle);
    static float WeaponTargetingValue(const CVehicleEntity* vehicle);
    static void ShowMuzzleFlash(CVehicleEntity* vehicle, int32_t weapon, const CVec3& muzzle, const CVec3& shotStart,
                                int32_t index);
    // The aircraft's rate-of-fire byte; 16 for every other vehicle.
    static uint8_t FireRate(const CVehicleEntity* vehicle);

    // The pad inputs of the driving player, replaceable by tests: fire (the vehicle-fire input reports 2), a
    // secondary tap, the flare widget, the lock-on latch and the alternative fire input (the car-weapon button).
    struct PadInputs {
        bool fire;
        bool secondaryTap;
        bool flare;
        bool latched;
        bool altFire;
    };
    // The game switch that lets model 464 fire with the alternative fire input as well.
    inline static bool remoteAltFire = false;
    // The bullet-trace option: each shot draws a trace from its start.
    inline static bool traceShots = false;
    // The structure dummy that holds a model's gun point ("miscpos_a").
    static constexpr int32_t kGunPointDummy = 13;
    inline static PadInputs (*readPad)(CVehicleEntity* vehicle) = nullptr;
};
