#pragma once
#include <cstdint>

#include "Code/ai/AiTimer.h"

class CPedEntity;

// Raises events when the ped's or its vehicle's health falls through thresholds and when the player keeps bumping
// into the ped. Health values are truncated to whole units; the first update compares with zeros, so a ped's starting
// health raises nothing.
struct CPedBumpWatch {
    static constexpr int32_t kBumpCountMs = 3000;

    uint8_t playerBumps = 0;         // counted at most once per kBumpCountMs
    uint8_t playerBumpsBefore = 0;
    CAiTimer bumpTimer;              // started at construction with duration 0
    uint16_t health = 0;
    uint16_t healthBefore = 0;
    uint16_t vehicleHealth = 0;      // updated only while the ped sits in a vehicle
    uint16_t vehicleHealthBefore = 0;
    uint8_t spare = 0;

    // A bump by the player; bumps closer together than kBumpCountMs count once.
    void CountPlayerBump();
    // Posts 53 (hurt) and 52 (badly hurt) for health, 50 and 51 for the player's 4th and 7th bump.
    void Update(CPedEntity* ped);
};
