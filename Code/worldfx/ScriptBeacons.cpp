/*
 * Fills and frees a fixed table of coloured points by slot number, with the used mark deciding
 * whether a slot is free.
 */
#include "Code/worldfx/ScriptBeacons.h"

#include "Code/hud/HudDisplay.h"

int32_t CScriptBeacons::Add(int32_t colourIndex, float x, float y, float z)
{
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        CScriptBeacon& b = beacons[slot];
        if (b.used)
            continue;
        const CColourRgba colour = CHudColours::GetColour(colourIndex);
        b = CScriptBeacon{1, x, y, z, colour.r, colour.g, colour.b};
        return slot;
    }
    return -1;
}

void CScriptBeacons::Remove(int32_t slot)
{
    if (slot >= 0 && slot < kSlots)
        beacons[slot].used = 0;
}

void CScriptBeacons::RemoveAll()
{
    // Every field returns to its default, whereas Remove clears just the used mark.
    for (CScriptBeacon& b : beacons)
        b = CScriptBeacon{};
}
