#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: the object fields and tuning values the physics steps read and write, one record per object pool slot.
struct CObjectPhysicsState {
    const CWorldEntity* owner = nullptr;
    float restHeading = -1001.0f;  // above -1000: a hinged object swinging about this heading
    bool swingStop = false;
    uint8_t collisionMarker = 255;
    uint32_t objectFlags = 0;      // 0x40 knocked loose, 0x100 upright check, 0x80000 hit on a moving component
    uint8_t damageResponseKind = 0;
    bool breakableGlass = false;
    // Tuning record.
    float uprootLimit = 10000.0f;
    float breakDivisor = 1.0f;
    bool keepLoose = false;
    float tuningElasticity = 0.0f;
    float tuningMass = 99999.0f;
    float tuningTurnMass = 99999.0f;
    // The velocity given to the pieces of a breaking object and their spread.
    float breakVelocity[3] = {};
    float breakSpread = 0.0f;
    // What the last damage call carried.
    int32_t damageCalls = 0;
    int32_t lastWeapon = -1;
    float lastDamage = 0.0f;

    // INTERIM: the object record behind an object entity (a scratch record for anything else).
    static CObjectPhysicsState& Get(const CWorldEntity* object);
};
