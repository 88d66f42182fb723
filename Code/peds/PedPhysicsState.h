#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: the ped fields the physics steps read and write, one record per ped pool slot.
struct CPedPhysicsState {
    const CWorldEntity* owner = nullptr;
    CWorldEntity* standingOn = nullptr;
    uint32_t contactState = 0;  // bit 0 on ground, bit 1 was on ground
    uint32_t flagWord = 0;      // 0x8000 and 0x100000 read by the physics
    uint8_t flagByte = 0;       // top bit: pushes other peds harder
    int32_t pedState = 0;
    bool isPlayer = false;
    bool hasPlayerData = false;
    uint8_t playerLightFlag = 0;
    int32_t task254SubState = -1; // sub-state of the active climb task of a player, -1 for none
    int32_t vehicleHits = 0;      // count of vehicle-hit reactions
    float lastHitImpulse = 0.0f;

    // INTERIM: the ped record behind a ped entity (a scratch record for anything else).
    static CPedPhysicsState& Get(const CWorldEntity* ped);
};
