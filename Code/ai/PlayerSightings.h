#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: the local player's list of 8 sightings; offers are only counted, with the last kind and entity kept.
class CPlayerSightings {
public:
    inline static int32_t offers = 0;
    // Whether the list takes offers at all.
    inline static uint8_t active = 0;
    inline static int32_t lastKind = -1;
    inline static const CWorldEntity* lastEntity = nullptr;

    static void Offer(int32_t kind, const CWorldEntity* entity)
    {
        ++offers;
        lastKind = kind;
        lastEntity = entity;
    }
};
