#pragma once
#include <cstdint>

struct CZone;

// Chooses, once a frame, the place name and the vehicle name the HUD announces.
class CZoneNameDisplay {
public:
    static CZone* shownZone;

    static void Init();
    static void Update();
    static void UpdateZone();
    // Display text of the navigation zone at (x, y) at the player's height.
    static const uint16_t* ZoneTextAt(float x, float y);
};
