#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// The aircraft put into the sky around the player: small planes now and then, airliners over the open country, a
// patrol helicopter in busy or riot areas and jets against a heavily wanted player who flies. One decision every 32
// frames, at most one aircraft a decision, always on a path across the camera's view.
class CAircraftTraffic {
public:
    static constexpr int32_t kPatrolHeli = 497;
    static constexpr int32_t kJet = 520;
    static constexpr int32_t kAirliners[2] = {592, 577};
    static constexpr int32_t kSmallPlanes[8] = {512, 511, 511, 476, 476, 476, 476, 512};

    inline static uint8_t aircraftTrafficEnabled = 0;
    inline static uint32_t aircraftSpawnPending = 0;
    inline static uint32_t pendingAircraftModel = 0;
    inline static uint32_t lastAircraftSpawnTime = 0;

    static void Init();
    // Switching the traffic off deletes the random-traffic helicopters and planes already flying.
    static void SetEnabled(bool flag);
    static void Update();
    // A point `large` (340) or 140 units from the player, a target across the camera's view and the heading and
    // height between them.
    static void FindSpawnPoint(CVec3* position, CVec3* target, float* heading, float* height, bool large);

private:
    static void CreatePending();
};
