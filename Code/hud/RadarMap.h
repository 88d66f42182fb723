#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the radar's blips and tiles.
class CRadarMap {
public:
    static void Init();
    // INTERIM: places the world markers of the blips; no blips exist yet.
    static void PlaceBlipMarkers() {}
    // INTERIM: removes every blip bound to an entity (kind 2 = ped, with its pool handle); no blips exist yet, the
    // call is counted.
    static void RemoveBlipsForEntity(int32_t kind, int32_t handle)
    {
        ++blipRemovals;
        lastRemovedKind = kind;
        lastRemovedHandle = handle;
    }
    // INTERIM: a blip bound to an entity (kind 2 = ped, its pool handle) with colour, display and name; no blips are
    // drawn yet, the last one asked for is kept and its handle is the count of blips asked for.
    static int32_t AddBlipForEntity(int32_t kind, int32_t handle, uint32_t colour, int32_t display, const char* name)
    {
        lastBlipKind = kind;
        lastBlipHandle = handle;
        lastBlipColour = colour;
        lastBlipDisplay = display;
        lastBlipName = name;
        return ++blipsAdded;
    }
    inline static int32_t blipsAdded = 0;
    inline static int32_t lastBlipKind = 0;
    inline static int32_t lastBlipHandle = -1;
    inline static uint32_t lastBlipColour = 0;
    inline static int32_t lastBlipDisplay = 0;
    inline static const char* lastBlipName = nullptr;
    // INTERIM: a blip's scale and its flag bit 3, kept for the last blip.
    static void SetBlipScale(int32_t, int32_t scale) { lastBlipScale = scale; }
    static void SetEntityBlipMark(int32_t, bool on) { lastBlipMarked = on; }
    inline static int32_t lastBlipScale = 0;
    inline static bool lastBlipMarked = false;
    // INTERIM: the radar colour table's entries as red, green, blue; white until the table is read.
    static void ColourEntry(int32_t, uint8_t& r, uint8_t& g, uint8_t& b) { r = g = b = 255; }
    inline static int32_t blipRemovals = 0;
    inline static int32_t lastRemovedKind = 0;
    inline static int32_t lastRemovedHandle = -1;
    static void ReleaseTiles();
    // Asks for the radar tiles around a point (a blocking area load).
    static void RequestTilesAround(const CVec3& point);
    static void Shutdown();
};
