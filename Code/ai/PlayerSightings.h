#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// One entry of the player's sightings.
struct CPlayerSighting {
    int32_t kind = 0;
    uint32_t time = 0;                // game ms when listed
    CWorldEntity* entity = nullptr;   // tracked; free without one
};

// The player's short list of things worth noticing that the player can see: police, criminals, gang members,
// driven vehicles and whatever other systems offer. Each kind has a priority and a hold time, so that important
// sightings displace minor ones and stay listed a while. The list starts disabled and the camera disables it again on
// every update.
class CPlayerSightings {
public:
    static constexpr int32_t kEntries = 8;
    static constexpr int32_t kKinds = 29;
    static constexpr uint32_t kRefreshMs = 500;

    enum : uint8_t {
        FLAG_ENABLED = 0x1,
        FLAG_IN_FRONT = 0x2,     // the entity must lie in front of the camera
        FLAG_UNUSED = 0x4,
        FLAG_HALF_HOLD = 0x8,    // a kind's next time gains half its hold
    };

    using Entry = CPlayerSighting;

    inline static Entry entries[kEntries];
    static const uint8_t kindPriority[kKinds];
    static const uint16_t kindHoldTime[kKinds];
    inline static uint32_t kindNextTime[kKinds] = {};
    inline static uint8_t flags = FLAG_IN_FRONT | FLAG_UNUSED | FLAG_HALF_HOLD;
    inline static uint32_t cacheFrame = 0xFFFFFFFFu;
    inline static uint32_t updateTime = 0;
    inline static float radius = 30.0f;
    inline static CVec3 centre{0.0f, 0.0f, 0.0f};
    inline static CVec3 viewDirection{0.0f, 1.0f, 0.0f};
    inline static int8_t protectedEntry = -1;

    CPlayerSightings() = default;
    // Gives up the references still listed; the one instance goes at exit. With the pools already gone the
    // entities are gone too and the entries are only cleared.
    ~CPlayerSightings();
    CPlayerSightings(const CPlayerSightings&) = delete;
    CPlayerSightings& operator=(const CPlayerSightings&) = delete;

    // May list the entity as a sighting of the kind.
    static void Offer(int32_t kind, CWorldEntity* entity);
    // Every 500 ms while enabled: offers the police, prostitutes, criminals and gang members near the centre, and
    // the vehicles driven there.
    static void Update();
    // Every entry freed, its reference given up; the state of the start of the game.
    static void Reset();
    static bool IsEnabled() { return (flags & FLAG_ENABLED) != 0; }

private:
    static void ComputeCentre();
};
