/*
 * Holds named spheres and boxes in fixed arrays and works out which active ones contain a given
 * point. Zones are added or switched by name; Update then rebuilds two lists of array indices, one
 * for spheres and one for boxes. Those lists stay as they are until the next test that is not
 * skipped.
 */
#include "Code/audio/SoundZones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Code/Core/FixedPoint.h"
#include "Code/Core/FrameClock.h"
#include "OS/OsLog.h"

namespace {

void CopyName(char (&out)[8], const char* name)
{
    // Zeroing first and copying at most seven characters guarantees a terminator. A null name is
    // stored as an empty one.
    std::memset(out, 0, sizeof out);
    if (name)
        std::strncpy(out, name, sizeof out - 1);
}

} // namespace

// Resetting the counts is enough, since entries beyond them are not read.
void CSoundZones::Clear()
{
    sphereCount = 0;
    boxCount = 0;
    sphereHitCount = 0;
    boxHitCount = 0;
}

void CSoundZones::AddSphere(const char* name, int32_t id, bool active, float x, float y, float z, float radius)
{
    if (sphereCount >= kMaxSpheres) {
        OsLogFormat("Sound zone %s refused: no room for more than %d spheres", name ? name : "", kMaxSpheres);
        return;
    }
    SoundSphereZone& zone = spheres[sphereCount++];
    CopyName(zone.name, name);
    zone.id = static_cast<int16_t>(id);
    zone.flags = active ? 1 : 0;
    zone.centre[0] = x;
    zone.centre[1] = y;
    zone.centre[2] = z;
    zone.radius = radius;
}

// Corners are stored in eighths of a unit, so a stored 20 stands for 2.5. The first corner must be
// the lower one on all three axes, as Update tests against it as the minimum.
void CSoundZones::AddBox(const char* name, int32_t id, bool active, float x1, float y1, float z1, float x2, float y2,
                         float z2)
{
    if (boxCount >= kMaxBoxes) {
        OsLogFormat("Sound zone %s refused: no room for more than %d boxes", name ? name : "", kMaxBoxes);
        return;
    }
    SoundBoxZone& zone = boxes[boxCount++];
    CopyName(zone.name, name);
    zone.id = static_cast<int16_t>(id);
    zone.flags = active ? 1 : 0;
    zone.minCorner[0] = ToEighths(x1);
    zone.minCorner[1] = ToEighths(y1);
    zone.minCorner[2] = ToEighths(z1);
    zone.maxCorner[0] = ToEighths(x2);
    zone.maxCorner[1] = ToEighths(y2);
    zone.maxCorner[2] = ToEighths(z2);
}

// Changes all zones of that name, ignoring case, and touches only bit 0 of their flags. The hit
// lists follow at the next test.
void CSoundZones::SetActive(const char* name, bool active)
{
    if (!name)
        return;
    for (int32_t i = 0; i < std::min(sphereCount, kMaxSpheres); ++i)
        if (strcasecmp(spheres[i].name, name) == 0)
            spheres[i].flags = static_cast<uint8_t>((spheres[i].flags & ~1u) | (active ? 1u : 0u));
    for (int32_t i = 0; i < std::min(boxCount, kMaxBoxes); ++i)
        if (strcasecmp(boxes[i].name, name) == 0)
            boxes[i].flags = static_cast<uint8_t>((boxes[i].flags & ~1u) | (active ? 1u : 0u));
}

void CSoundZones::Update(int32_t force, float x, float y, float z)
{
    const float dx = x - lastPosition[0], dy = y - lastPosition[1], dz = z - lastPosition[2];
    // Without force the test runs on one frame in 16 (6, 22, 38 and so on), or at once after a
    // move of 20 units. The move is measured from the last tested point, so small steps add up.
    if (!force && CFrameClock::frameCounter % 16 != 6 && std::sqrt(dx * dx + dy * dy + dz * dz) < 20.0f)
        return;
    lastPosition[0] = x;
    lastPosition[1] = y;
    lastPosition[2] = z;
    sphereHitCount = 0;
    boxHitCount = 0;
    for (int32_t i = 0; i < sphereCount && sphereHitCount < kMaxHits; ++i) {
        const SoundSphereZone& s = spheres[i];
        if (!(s.flags & 1))
            continue;
        const float sx = x - s.centre[0], sy = y - s.centre[1], sz = z - s.centre[2];
        // A point exactly on the surface is outside, as it is for boxes. When the hit list is
        // full, zones with lower indices have won.
        if (s.radius > std::sqrt(sx * sx + sy * sy + sz * sz))
            sphereHits[sphereHitCount++] = i;
    }
    for (int32_t i = 0; i < boxCount && boxHitCount < kMaxHits; ++i) {
        const SoundBoxZone& b = boxes[i];
        if (!(b.flags & 1))
            continue;
        const float p[3] = {x, y, z};
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k)
            inside = static_cast<float>(b.minCorner[k]) / 8.0f < p[k] && p[k] < static_cast<float>(b.maxCorner[k]) / 8.0f;
        if (inside)
            boxHits[boxHitCount++] = i;
    }
}
