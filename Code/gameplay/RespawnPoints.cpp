/*
 * Keeps two lists of restart points and picks where the player comes back after a fall. Both
 * public searches run through one routine that tries, in order, a forced spot, a zone around one
 * centre, and the nearest listed point whose progress requirement is met. The forced spot and the
 * search override are one-shot settings shared by both searches, so the first search that reads
 * one uses it up. Saving writes a flat byte block, and loading resets everything and then reads
 * the same fields in the same order.
 */
#include "Code/gameplay/RespawnPoints.h"

#include <cstring>

#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/StatTracker.h"
#include "OS/OsByteReader.h"

namespace {

constexpr int32_t kProgressStat = 181;

void ClearList(CRespawnList& list)
{
    list.count = 0;
    for (int32_t i = 0; i < CRespawnPoints::kMaxPoints; ++i) {
        list.positions[i] = CVec3(0.0f, 0.0f, 0.0f);
        list.headings[i] = 0.0f;
        list.requiredProgress[i] = 0;
    }
}

bool AddPoint(CRespawnList& list, const CVec3& position, int32_t requiredProgress, float heading)
{
    // The bound keeps the three writes below inside their arrays; a refused point leaves the list
    // unchanged.
    if (list.count >= CRespawnPoints::kMaxPoints)
        return false;
    list.positions[list.count] = position;
    list.headings[list.count] = heading;
    list.requiredProgress[list.count] = requiredProgress;
    ++list.count;
    return true;
}

void FindRestart(const CRespawnList& list, const CRespawnZone& zone, float startBest, CVec3& outPosition,
                 float& outHeading, const CVec3& fall)
{
    if (CRespawnPoints::forcedRestart) {
        outPosition = CRespawnPoints::forcedPosition;
        outHeading = CRespawnPoints::forcedHeading;
        // Cleared on use, so the next restart searches again. Returning here leaves a pending
        // search override in place for that later search.
        CRespawnPoints::forcedRestart = 0;
        return;
    }
    CVec3 from = fall;
    if (CRespawnPoints::searchOverride) {
        from = CRespawnPoints::searchPosition;
        CRespawnPoints::searchOverride = 0;
    }
    // The zone test ignores height and measures from the overridden search point if there was one.
    // A radius of 0 switches it off, which is why Reset needs to clear just the radius.
    if (zone.radius > 0.0f) {
        const float dx = from.x - zone.centre.x;
        const float dy = from.y - zone.centre.y;
        if (dx * dx + dy * dy < zone.radius * zone.radius) {
            outPosition = zone.centre;
            outHeading = zone.heading;
            return;
        }
    }
    const uint8_t region = CZoneMap::GetRegionAt(from);
    const float progress = CStatTracker::ReadValue(kProgressStat);
    // The starting value doubles as a limit: a point whose weighted distance is not below it
    // cannot be chosen.
    float best = startBest;
    int32_t chosen = -1;
    for (int32_t i = 0; i < list.count && i < CRespawnPoints::kMaxPoints; ++i) {
        if (static_cast<float>(list.requiredProgress[i]) > progress)
            continue;
        float d = (list.positions[i] - from).Length();
        // A point in another region counts six times its distance: one 100 units away weighs 600
        // and loses to one 500 units away in the region of the fall. Region 0 at the search point
        // turns the weighting off.
        if (region != 0 && CZoneMap::GetRegionAt(list.positions[i]) != region)
            d *= 6.0f;
        // With a strict comparison, the earlier of two equally weighted points stays chosen.
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    if (chosen < 0)
        return;
    outPosition = list.positions[chosen];
    outHeading = list.headings[chosen];
}

void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // The low byte goes first whatever the machine's byte order: 0x01020304 is stored as 04 03 02
    // 01.
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    PutBytes(out, b, 4);
}
void PutF32(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}
void PutVec(std::vector<uint8_t>& out, const CVec3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}
// A two-byte count, then 20 bytes per point: 12 for the position, 4 for the heading, 4 for the
// progress. A list of two points takes 42 bytes.
void PutList(std::vector<uint8_t>& out, const CRespawnList& list)
{
    const uint8_t count[2] = {uint8_t(list.count), uint8_t(list.count >> 8)};
    PutBytes(out, count, 2);
    for (int32_t i = 0; i < list.count; ++i) {
        PutVec(out, list.positions[i]);
        PutF32(out, list.headings[i]);
        PutU32(out, static_cast<uint32_t>(list.requiredProgress[i]));
    }
}
void PutZone(std::vector<uint8_t>& out, const CRespawnZone& zone)
{
    PutVec(out, zone.centre);
    PutF32(out, zone.radius);
    PutF32(out, zone.heading);
}

bool ReadVec(OsByteReader& r, CVec3& v) { return r.F32(v.x) && r.F32(v.y) && r.F32(v.z); }

// Points beyond the tenth are read past and dropped.
bool ReadList(OsByteReader& r, CRespawnList& list)
{
    uint16_t count = 0;
    if (!r.U16(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CVec3 position;
        float heading = 0.0f;
        int32_t progress = 0;
        if (!ReadVec(r, position) || !r.F32(heading) || !r.S32(progress))
            return false;
        // A refused point does not stop the loop: its bytes are already consumed, so the reader
        // stands at the right place for the fields after this list.
        AddPoint(list, position, progress, heading);
    }
    return true;
}

bool ReadZone(OsByteReader& r, CRespawnZone& zone)
{
    return ReadVec(r, zone.centre) && r.F32(zone.radius) && r.F32(zone.heading);
}

} // namespace

void CRespawnPoints::Reset()
{
    ClearList(hospitals);
    ClearList(policeStations);
    forcedRestart = 0;
    forcedPosition = CVec3(0.0f, 0.0f, 0.0f);
    forcedHeading = 0.0f;
    searchOverride = 0;
    hospitalZone.radius = 0.0f;
    policeZone.radius = 0.0f;
    fadeAfterDeath = 1;
    fadeAfterArrest = 1;
}

bool CRespawnPoints::AddHospitalPoint(const CVec3& position, int32_t requiredProgress, float heading)
{
    return AddPoint(hospitals, position, requiredProgress, heading);
}

bool CRespawnPoints::AddPolicePoint(const CVec3& position, int32_t requiredProgress, float heading)
{
    return AddPoint(policeStations, position, requiredProgress, heading);
}

void CRespawnPoints::FindHospitalRestart(CVec3& outPosition, float& outHeading, float x, float y, float z)
{
    FindRestart(hospitals, hospitalZone, 10000000.0f, outPosition, outHeading, CVec3(x, y, z));
}

void CRespawnPoints::FindPoliceRestart(CVec3& outPosition, float& outHeading, float x, float y, float z)
{
    // This limit is lower than the hospitals' one. With the sixfold weight, a police point in
    // another region drops out from about 16,667 units on.
    FindRestart(policeStations, policeZone, 99999.9f, outPosition, outHeading, CVec3(x, y, z));
}

void CRespawnPoints::SetForcedRestart(const CVec3& position, float heading)
{
    forcedRestart = 1;
    forcedPosition = position;
    forcedHeading = heading;
}

void CRespawnPoints::CancelForcedRestart()
{
    forcedRestart = 0;
}

void CRespawnPoints::OverrideSearchPoint(float x, float y, float z)
{
    searchOverride = 1;
    searchPosition = CVec3(x, y, z);
}

void CRespawnPoints::CancelSearchPointOverride()
{
    searchOverride = 0;
}

// With both lists empty the block is 59 bytes long. The order here is the format, so a change has
// to be made in Load as well.
void CRespawnPoints::Save(std::vector<uint8_t>& out)
{
    PutList(out, hospitals);
    PutList(out, policeStations);
    PutBytes(out, &forcedRestart, 1);
    PutVec(out, forcedPosition);
    PutBytes(out, &fadeAfterDeath, 1);
    PutBytes(out, &fadeAfterArrest, 1);
    PutZone(out, hospitalZone);
    PutZone(out, policeZone);
}

bool CRespawnPoints::Load(const uint8_t* data, size_t size)
{
    // ReadList appends to its list, so both lists have to be empty before reading starts.
    Reset();
    OsByteReader r(data, data ? size : 0);
    const bool ok = ReadList(r, hospitals) && ReadList(r, policeStations) && r.U8(forcedRestart) &&
                    ReadVec(r, forcedPosition) && r.U8(fadeAfterDeath) && r.U8(fadeAfterArrest) &&
                    ReadZone(r, hospitalZone) && ReadZone(r, policeZone);
    // The chain above stops at the first failed read, when earlier fields are already filled.
    // Resetting again drops them, so a failed load leaves the defaults and not half a state.
    if (!ok)
        Reset();
    return ok;
}
