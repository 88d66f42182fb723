#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/streaming/CollisionShape.h"

class CWorldEntity;

// INTERIM: the vehicle fields the physics steps read and write, one record per vehicle pool slot.
struct CVehiclePhysicsState {
    const CWorldEntity* owner = nullptr;
    int8_t kind = 0;              // 0 car, 1 and others by model, 6 train, 9 motorbike, 10 bicycle
    int8_t physicsClass = 0;      // 0 car, 5 boat, 9 bike, 11 three-wheel
    uint32_t collisionFlags = 0;  // bit 0 doubles elasticity; 0x1000000 collision step done
    uint8_t flagByte2 = 0;        // bit 0x2 keeps a resting vehicle checked
    int16_t contactTimer = -1;
    uint8_t vehicleByte = 0;
    int16_t mechanism1 = 0, mechanism2 = 0;
    bool hasRider = false;
    CWorldEntity* towPartner = nullptr;
    float wheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CCollisionContact wheelContacts[4] = {};
    CVec3 wheelContactOffsets[4] = {};

    // INTERIM: the vehicle record behind a vehicle entity (a scratch record for anything else).
    static CVehiclePhysicsState& Get(const CWorldEntity* vehicle);
};
