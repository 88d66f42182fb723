/*
 * Answers whether a zone's territory is shown by asking CGangWarManager, and packs a gang's colour
 * from three tables that share the gang number as index.
 */
#include "Code/gameplay/GangWars.h"

#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/GangWarManager.h"

const uint8_t GangWars::gangColourR[10] = {200, 70, 255, 0, 255, 200, 240, 0, 255, 255};
const uint8_t GangWars::gangColourG[10] = {0, 200, 200, 0, 220, 200, 140, 200, 255, 255};
const uint8_t GangWars::gangColourB[10] = {200, 0, 0, 200, 190, 200, 240, 255, 255, 255};

bool GangWars::IsZoneShown(const void* zoneInfo)
{
    return CGangWarManager::IsZoneAllowed(static_cast<const CZoneInfo*>(zoneInfo));
}

uint32_t GangWars::PackedColour(int32_t gang)
{
    if (gang < 0 || gang > 9)
        return 0xFFFFFFFFu;
    // Gang 1 (70, 200, 0) gives 0x46C800FF. The casts come before the shifts because 200 << 24
    // does not fit a signed int.
    return static_cast<uint32_t>(gangColourR[gang]) << 24 | static_cast<uint32_t>(gangColourG[gang]) << 16 |
           static_cast<uint32_t>(gangColourB[gang]) << 8 | 0xFFu;
}
