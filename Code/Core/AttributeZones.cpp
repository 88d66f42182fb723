/*
 * Keeps attribute zones as boxes that may be turned in the x-y plane, and answers which flags hold
 * at a point. AddZone sorts a zone by its flag bits into a general list, a render list or both,
 * and mirror zones have a list of their own. Reset empties the lists by setting their counts to 0.
 * Update refreshes the player's and the camera's flags from the general list.
 */
#include "Code/Core/AttributeZones.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PlayerPedEntity.h"

CAttributeZone CAttributeZones::zones[kZoneCapacity];
int32_t CAttributeZones::zoneCount = 0;
CAttributeZone CAttributeZones::renderZones[kRenderCapacity];
int32_t CAttributeZones::renderZoneCount = 0;
CMirrorZone CAttributeZones::mirrorZones[kMirrorCapacity];
int32_t CAttributeZones::mirrorZoneCount = 0;
uint32_t CAttributeZones::playerZoneFlags = 0;
uint32_t CAttributeZones::cameraZoneFlags = 0;
uint8_t CAttributeZones::restrictedAreaOff = 0;

namespace {

// Truncation toward zero, held within the target's range.
template <typename T>
T Trunc(float v, float lo, float hi)
{
    // NaN does not equal itself and gives 0. The cast is undefined for NaN and for values out of
    // range, so both are dealt with first: 40000 becomes 32767.
    if (!(v == v))
        return 0;
    if (v <= lo)
        return static_cast<T>(lo);
    if (v >= hi)
        return static_cast<T>(hi);
    return static_cast<T>(v);
}
int16_t Short(float v) { return Trunc<int16_t>(v, -32768.0f, 32767.0f); }

// The axes reach from the centre to the sides, and the box is stored as a corner and two full
// edges. Centre (100, 50) with axes (10, 0) and (0, 5) gives corner (90, 45), edges (20, 0) and
// (0, 10).
template <typename Z>
void SetGeometry(Z& z, const CVec3& centre, float a1x, float a1y, float zBottom, float a2x, float a2y, float zTop)
{
    z.cornerX = Short(centre.x - a1x - a2x);
    z.cornerY = Short(centre.y - a1y - a2y);
    z.edge1X = Short(2.0f * a1x);
    z.edge1Y = Short(2.0f * a1y);
    z.edge2X = Short(2.0f * a2x);
    z.edge2Y = Short(2.0f * a2y);
    z.zBottom = Short(zBottom);
    z.zTop = Short(zTop);
}

template <typename Z>
bool BoxContains(const Z& zone, float x, float y, float z)
{
    if (!(z > zone.zBottom && z < zone.zTop))
        return false;
    const float dx = x - zone.cornerX, dy = y - zone.cornerY;
    const float e1x = zone.edge1X, e1y = zone.edge1Y, e2x = zone.edge2X, e2y = zone.edge2Y;
    // Comparing the projection with the edge's squared length avoids a division. For corner (90,
    // 45) and edge (20, 0), x 95 gives 5 * 20 = 100, within 0 to 400. The edges must be at right
    // angles for this to match the box.
    const float m = dx * e1x + dy * e1y;
    if (!(m >= 0.0f && m <= e1x * e1x + e1y * e1y))
        return false;
    const float u = dx * e2x + dy * e2y;
    return u >= 0.0f && u <= e2x * e2x + e2y * e2y;
}

} // namespace

bool CAttributeZone::Contains(float x, float y, float z) const { return BoxContains(*this, x, y, z); }
bool CMirrorZone::Contains(float x, float y, float z) const { return BoxContains(*this, x, y, z); }

void CAttributeZones::Reset()
{
    zoneCount = 0;
    renderZoneCount = 0;
    mirrorZoneCount = 0;
    playerZoneFlags = 0;
    cameraZoneFlags = 0;
}

bool CAttributeZones::AddZone(const CVec3& centre, uint32_t flags, float axis1X, float axis1Y, float zBottom,
                              float axis2X, float axis2Y, float zTop)
{
    bool kept = true;
    // Either of the bits 0x80 and 0x800 puts the zone in the render list with its low 16 flags.
    // The general list gets it without these two, so 0x882 is stored there as 0x002.
    if (flags & 0x880) {
        if (renderZoneCount < kRenderCapacity) {
            CAttributeZone& z = renderZones[renderZoneCount++];
            SetGeometry(z, centre, axis1X, axis1Y, zBottom, axis2X, axis2Y, zTop);
            z.flags = static_cast<uint16_t>(flags);
        } else {
            kept = false;
        }
    }
    const uint32_t rest = flags & ~0x880u & 0xFFFFu;
    if (rest) {
        if (zoneCount < kZoneCapacity) {
            CAttributeZone& z = zones[zoneCount++];
            SetGeometry(z, centre, axis1X, axis1Y, zBottom, axis2X, axis2Y, zTop);
            z.flags = static_cast<uint16_t>(rest);
        } else {
            kept = false;
        }
    }
    // False means a list was full, though the other may still have taken the zone. Flags of 0
    // store nothing and give true.
    return kept;
}

bool CAttributeZones::AddMirrorZone(const CVec3& centre, uint32_t flags, float axis1X, float axis1Y, float zBottom,
                                    float axis2X, float axis2Y, float zTop, float planeOffset, float normalX,
                                    float normalY, float normalZ)
{
    if (mirrorZoneCount >= kMirrorCapacity)
        return false;
    CMirrorZone& z = mirrorZones[mirrorZoneCount++];
    SetGeometry(z, centre, axis1X, axis1Y, zBottom, axis2X, axis2Y, zTop);
    z.planeOffset = planeOffset;
    // The normal is kept in hundredths: 1 becomes 100 and 0.707 becomes 70.
    z.normalX = Trunc<int8_t>(100.0f * normalX, -128.0f, 127.0f);
    z.normalY = Trunc<int8_t>(100.0f * normalY, -128.0f, 127.0f);
    z.normalZ = Trunc<int8_t>(100.0f * normalZ, -128.0f, 127.0f);
    z.mirrorFlags = static_cast<uint8_t>(flags);
    return true;
}

uint32_t CAttributeZones::FlagsAt(float x, float y, float z)
{
    uint32_t flags = 0;
    for (int32_t i = 0; i < zoneCount; ++i)
        if (zones[i].Contains(x, y, z))
            flags |= zones[i].flags;
    return flags;
}

uint32_t CAttributeZones::RenderFlagsAt(float x, float y, float z)
{
    uint32_t flags = 0;
    for (int32_t i = 0; i < renderZoneCount; ++i)
        if (renderZones[i].Contains(x, y, z))
            flags |= renderZones[i].flags;
    return flags;
}

// Where mirror zones overlap, the one added first wins.
CMirrorZone* CAttributeZones::FindMirrorZone(float x, float y, float z)
{
    for (int32_t i = 0; i < mirrorZoneCount; ++i)
        if (mirrorZones[i].Contains(x, y, z))
            return &mirrorZones[i];
    return nullptr;
}

CAttributeZone* CAttributeZones::FindCameraZoneAtPlayer()
{
    const CVec3 p = CPlayerRecord::GetPosition(-1);
    for (int32_t i = 0; i < zoneCount; ++i)
        if ((zones[i].flags & 0x0002) && zones[i].Contains(p.x, p.y, p.z))
            return &zones[i];
    return nullptr;
}

CVec3 CAttributeZones::ZoneCentre(const CAttributeZone& zone)
{
    return CVec3(zone.cornerX + zone.edge1X / 2.0f + zone.edge2X / 2.0f,
                 zone.cornerY + zone.edge1Y / 2.0f + zone.edge2Y / 2.0f, (zone.zBottom + zone.zTop) / 2.0f);
}

void CAttributeZones::Update()
{
    // Each set of flags is refreshed once in 8 frames, so it can be up to 7 frames old, and the
    // two lookups never share a frame.
    switch (CFrameClock::frameCounter % 8) {
    case 6: {
        const CVec3 p = CPlayerRecord::GetPosition(-1);
        playerZoneFlags = FlagsAt(p.x, p.y, p.z);
        // This repeats on each refresh while the player stays in such a zone. The IsPlayerType
        // test has to come before the cast.
        if ((playerZoneFlags & 0x1000) && restrictedAreaOff == 0) {
            CPedEntity* ped = CPlayerRecord::GetPed(-1);
            if (ped && ped->IsLiving() && ped->IsPlayerType())
                static_cast<CPlayerPedEntity*>(ped)->RaiseWantedLevel(5);
        }
        break;
    }
    case 2: {
        const CVec3 p = CGameCamera::GetViewPosition();
        cameraZoneFlags = FlagsAt(p.x, p.y, p.z);
        break;
    }
    default:
        break;
    }
}
