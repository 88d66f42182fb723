/*
 * Holds fixed tables of tilted boxes and answers which flag bits apply at a point. Callers give a
 * centre and two axes, while a stored zone keeps a corner and two edge vectors in 16-bit whole
 * units. Ordinary, render and mirror zones have separate tables, each with its own count. The
 * inline tests at the end do no geometry: they mask the cached words playerZoneFlags and
 * cameraZoneFlags, so they are as current as the last write to those words.
 */
#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// An oriented box in whole units: corner + s edge1 + t edge2 (s, t in 0..1) between zBottom and zTop.
struct CAttributeZone {
    // Edges are vectors from the corner, not points: corner (10, 20) with edges (30, 0) and (0,
    // 40) covers x 10 to 40 and y 20 to 60.
    int16_t cornerX, cornerY;
    int16_t edge1X, edge1Y, edge2X, edge2Y;
    int16_t zBottom, zTop;
    // Holds bits up to 0x8000, although AddZone takes a 32-bit word.
    uint16_t flags;

    bool Contains(float x, float y, float z) const;
};
static_assert(sizeof(CAttributeZone) == 18);

struct CMirrorZone {
    int16_t cornerX, cornerY;
    int16_t edge1X, edge1Y, edge2X, edge2Y;
    int16_t zBottom, zTop;
    float planeOffset;
    // A stored 71 stands for 0.71, so a unit normal's components, -100 to 100, fit a signed byte.
    int8_t normalX, normalY, normalZ;   // hundredths
    uint8_t mirrorFlags;

    bool Contains(float x, float y, float z) const;
};

// Level-placed boxes whose flag bits change how the game behaves inside them, and the mirror planes.
class CAttributeZones {
public:
    static constexpr int32_t kZoneCapacity = 1300;
    static constexpr int32_t kRenderCapacity = 40;
    static constexpr int32_t kMirrorCapacity = 72;

    static CAttributeZone zones[kZoneCapacity];
    static int32_t zoneCount;
    static CAttributeZone renderZones[kRenderCapacity];
    static int32_t renderZoneCount;
    static CMirrorZone mirrorZones[kMirrorCapacity];
    static int32_t mirrorZoneCount;
    // Shared by the player tests below; one word can carry several zone bits at once.
    static uint32_t playerZoneFlags;
    static uint32_t cameraZoneFlags;
    static uint8_t restrictedAreaOff;

    static void Reset();
    // Zones beyond a table's capacity are dropped; false when anything was dropped.
    static bool AddZone(const CVec3& centre, uint32_t flags, float axis1X, float axis1Y, float zBottom, float axis2X,
                        float axis2Y, float zTop);
    static bool AddMirrorZone(const CVec3& centre, uint32_t flags, float axis1X, float axis1Y, float zBottom,
                              float axis2X, float axis2Y, float zTop, float planeOffset, float normalX, float normalY,
                              float normalZ);

    static uint32_t FlagsAt(float x, float y, float z);
    static uint32_t RenderFlagsAt(float x, float y, float z);
    static CMirrorZone* FindMirrorZone(float x, float y, float z);
    static CAttributeZone* FindCameraZoneAtPlayer();
    static CVec3 ZoneCentre(const CAttributeZone& zone);
    static void Update();

    static bool PlayerInCameraZone1() { return (playerZoneFlags & 0x0001) != 0; }
    static bool PlayerInCameraZone2() { return (playerZoneFlags & 0x0002) != 0; }
    static bool PlayerInCameraZone4() { return (playerZoneFlags & 0x0004) != 0; }
    static bool PlayerZoneFlag04() { return (playerZoneFlags & 0x0004) != 0; }
    static bool PlayerInNoWeatherZone() { return (playerZoneFlags & 0x0008) != 0; }
    static bool CameraInNoWeatherZone() { return (cameraZoneFlags & 0x0008) != 0; }
    static bool PlayerInNoPoliceZone() { return (playerZoneFlags & 0x0010) != 0; }
    static bool PlayerInPursuitStopZone() { return (playerZoneFlags & 0x0100) != 0; }
    static bool PlayerInSparsePedZone() { return (playerZoneFlags & 0x0400) != 0; }
    static bool PlayerInHighDragZone() { return (playerZoneFlags & 0x4000) != 0; }
    static bool PlayerInSparseTrafficZone() { return (playerZoneFlags & 0x8000) != 0; }
};
