#pragma once
#include <cstdint>

#include "Code/gameplay/OnscreenCounters.h"

struct CZone;

// Chooses, once a frame, the place name and the vehicle name the HUD announces.
class CZoneNameDisplay {
public:
    static CZone* shownZone;
    // The mission clock and counters, one static record kept with this display.
    static COnscreenCounters timers;

    static void Init();
    static void Update();
    static void UpdateZone();
    // Display text of the navigation zone at (x, y) at the player's height.
    static const uint16_t* ZoneTextAt(float x, float y);
};
