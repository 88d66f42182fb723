#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"

// A named axis-aligned box in whole units; navigation zones and map zones share the layout.
struct CZone {
    char name[8];
    char textKey[8];
    int16_t minX, minY, minZ, maxX, maxY, maxZ;
    uint16_t infoIndex;
    uint8_t kind;     // 0 or 1 navigation, 3 map
    uint8_t region;

    bool Contains(const CVec3& p) const
    {
        return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY && p.z >= minZ && p.z <= maxZ;
    }
    int32_t Size() const { return (maxX - minX) + (maxY - minY); }
};
static_assert(sizeof(CZone) == 32);

// Per-name information shared by the navigation zones of one name.
struct CZoneInfo {
    uint8_t values[11];   // 0-2 the densities of gangs 0, 1 and 2
    uint8_t colourR, colourG, colourB, colourA;
    uint8_t flagBytes[2];

    uint16_t GetFlags() const { return static_cast<uint16_t>(flagBytes[0] | (flagBytes[1] << 8)); }
    void SetFlags(uint16_t f)
    {
        flagBytes[0] = static_cast<uint8_t>(f);
        flagBytes[1] = static_cast<uint8_t>(f >> 8);
    }
};
static_assert(sizeof(CZoneInfo) == 17);

// Navigation zones (place names and their information), map zones (region bytes) and the visited grid.
class CZoneMap {
public:
    static constexpr int32_t kNavCapacity = 380;
    static constexpr int32_t kInfoCapacity = 380;
    static constexpr int32_t kMapCapacity = 39;
    static constexpr int32_t kVisitedCells = 100;

    static CZone navZones[kNavCapacity];
    static uint16_t navZoneCount;
    static CZoneInfo zoneInfos[kInfoCapacity];
    static uint16_t zoneInfoCount;
    static CZone mapZones[kMapCapacity];
    static uint16_t mapZoneCount;
    static int32_t currentRegion;
    static uint8_t visited[kVisitedCells];
    static int32_t visitedCount;
    static uint8_t trackingSuspended;
    static uint32_t lastVisitedRun;
    static uint8_t visitedRunYet;

    static void Init();
    // One "zone" line; lines beyond a table's capacity are dropped.
    static void AddZone(const char* name, int32_t kind, int32_t region, const char* textKey, float x1, float y1,
                        float z1, float x2, float y2, float z2);
    static CZone* FindZone(const CVec3& point, bool kind0Only);
    static CZoneInfo* GetZoneInfoAt(const CVec3& point, CZone** outZone);
    static uint8_t GetRegionAt(const CVec3& point);
    static bool IsPointInZone(const CVec3& point, uint64_t nameValue, int32_t mode);
    static int32_t FindZoneIndexByName(const char* name, int32_t mode);
    static const uint16_t* GetZoneText(const CZone* zone);
    static void ResetZoneInfos();
    static void UpdateTerritoryColours(bool suppress);
    static void UpdateVisited();
    static uint8_t IsCellVisited(float x, float y);
    static void ResetVisited();
    static float ZoneGap(const CZone& a, const CZone& b);
    static void PostLoad() {}

    // 8-byte name value of a text: up to 7 characters, zero-padded.
    static uint64_t NameValue(const char* text);

    // The save game's zones block.
    static size_t SaveSize();
    static size_t Save(uint8_t* out, size_t capacity);
    // Restores a block written by Save; on any inconsistency the tables are left freshly initialised and false is
    // returned.
    static bool Load(const uint8_t* data, size_t length);

private:
    static int32_t VisitedIndex(float x, float y);
};
