/*
 * Keeps a fixed table of sightings. Update scans a square of the world grid and passes suitable
 * peds and vehicles to Offer, which outside callers can use as well; Offer applies the range, view
 * and line tests and picks the entry to overwrite. Both work from a centre that ComputeCentre
 * places one radius ahead of the player, at most once a frame. The table, flags and timers are
 * static, and a listed entity is held by a tracked reference that must be given up before its
 * entry is reused.
 */
#include "Code/ai/PlayerSightings.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

// An offer can displace an entry at once when its number here is at least as high. A driven
// vehicle (kind 14, priority 5) displaces a police sighting (kind 5, priority 2), but not the
// other way round.
const uint8_t CPlayerSightings::kindPriority[kKinds] = {
    5, 1, 1, 1, 2, 2, 2, 2, 4, 4, 5, 6, 6, 6, 5, 9, 9, 8, 7, 6, 7, 8, 9, 9, 9, 9, 9, 10, 10,
};
// Milliseconds for which an entry resists lower priorities: a driven vehicle (6000) listed at
// 10000 gives way to a police sighting only after 16000.
const uint16_t CPlayerSightings::kindHoldTime[kKinds] = {
    2000, 5000, 5000, 5000, 3000, 3000, 3000, 3000, 3000, 3000, 6000, 6000, 8000, 5000, 6000,
    6000, 6000, 6000, 6000, 5000, 6000, 8000, 5000, 6000, 6000, 6000, 8000, 4000, 4000,
};

namespace {

constexpr int32_t kPoliceKind = 5;
constexpr int32_t kProstituteKind = 4;
constexpr int32_t kCriminalKind = 6;
constexpr int32_t kGangKind = 7;
constexpr int32_t kDrivenVehicleKind = 14;
constexpr uint32_t kPhysFlagBit29 = 1u << 29;

int32_t KindOfPedType(int32_t type)
{
    if (type == 6)
        return kPoliceKind;
    if (type == 22)
        return kProstituteKind;
    if (type == 20)
        return kCriminalKind;
    if (type >= 7 && type <= 16)
        return kGangKind;
    // Other ped types have no kind, and the negative value makes the scan skip them.
    return -1;
}

struct RefreshScan {
    const CPedEntity* player;
};

bool VisitForRefresh(CWorldEntity* e, void* user)
{
    const auto* scan = static_cast<const RefreshScan*>(user);
    if (e == scan->player)
        return true;
    if (e->GetType() == ENTITY_TYPE_PED) {
        auto* ped = static_cast<CPedEntity*>(e);
        const int32_t kind = KindOfPedType(ped->pedType);
        if (ped->pedState == PED_DEAD || kind < 0)
            return true;
        // For a ped in a vehicle the vehicle is offered in its place, but under the ped's kind.
        CWorldEntity* offered = ped->IsInVehicle() && ped->vehicle ? static_cast<CWorldEntity*>(ped->vehicle) : ped;
        CPlayerSightings::Offer(kind, offered);
    } else if (e->GetType() == ENTITY_TYPE_VEHICLE) {
        auto* vehicle = static_cast<CVehicleEntity*>(e);
        const uint8_t mode = vehicle->driveState.driveStyle;
        if (!(vehicle->m_physicalFlags & kPhysFlagBit29) && vehicle->driver && mode != 0 && mode != 6)
            CPlayerSightings::Offer(kDrivenVehicleKind, vehicle);
    }
    return true;
}

} // namespace

void CPlayerSightings::ComputeCentre()
{
    // Offer calls this for each entity it tests, so later calls in a frame reuse the first result.
    if (cacheFrame == CFrameClock::frameCounter)
        return;
    cacheFrame = CFrameClock::frameCounter;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    const CVec3 at = CPlayerRecord::GetPosition(-1);
    const CVec3& camera = CGameCamera::GetPosition();
    // Height is left out, so the camera's tilt does not lift or lower the centre.
    CVec3 dir(at.x - camera.x, at.y - camera.y, 0.0f);
    // Without a player there is no forward either: the centre stays on the player's position.
    if (dir.LengthSquared() > 0.0f)
        dir.MakeUnit();
    else if (player)
        dir = const_cast<CPedEntity*>(player)->GetFullMatrix().forward;
    viewDirection = dir;
    // With radius 30, the player at (0, 0) and the camera due south of it, the centre is (0, 30):
    // the player stands on the edge of the circle, not in its middle.
    centre = CVec3(at.x + radius * dir.x, at.y + radius * dir.y, at.z + radius * dir.z);
}

void CPlayerSightings::Offer(int32_t kind, CWorldEntity* entity)
{
    if (!entity || !(flags & FLAG_ENABLED) || kind < 0 || kind >= kKinds)
        return;
    ComputeCentre();
    const CVec3& at = entity->GetPosition();
    if (std::hypot(at.x - centre.x, at.y - centre.y) > radius)
        return;
    const CVec3& camera = CGameCamera::GetPosition();
    if ((flags & FLAG_IN_FRONT) && CVec3::Dot(at - camera, viewDirection) < 0.0f)
        return;
    if (!CWorldGrid::IsLineClear(camera, at, true, false, false, false, false))
        return;

    const uint32_t now = CFrameClock::gameTimeMs;
    Entry* taken = nullptr;
    for (int32_t i = 0; i < kEntries && !taken; ++i) {
        Entry& e = entries[i];
        if (!e.entity || e.kind == 0) {
            taken = &e;
            continue;
        }
        // A stored kind outside the tables is read as kind 0, which keeps the lookups below within
        // bounds.
        const int32_t held = e.kind >= 0 && e.kind < kKinds ? e.kind : 0;
        // An occupied entry gives way only if it is not the protected one, the new kind's waiting
        // time is over, and its own hold has run out or its priority is not higher.
        const bool replaceable = i != protectedEntry && now > kindNextTime[kind] &&
                                 (now > e.time + kindHoldTime[held] || kindPriority[kind] >= kindPriority[held]);
        if (replaceable)
            taken = &e;
    }
    if (!taken)
        return;
    // The old entity's reference must go before the field is overwritten.
    UntrackRef(taken->entity);
    TrackRef(taken->entity, entity);
    taken->kind = kind;
    taken->time = now;
    // With the half-hold flag a police sighting (3000) listed at 10000 bars its kind from
    // displacing entries until after 11500; free entries stay open to it.
    kindNextTime[kind] = now + ((flags & FLAG_HALF_HOLD) ? kindHoldTime[kind] / 2 : 0);
}

void CPlayerSightings::Update()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // The unsigned difference stays right when the millisecond clock wraps.
    if (now - updateTime < kRefreshMs)
        return;
    updateTime = now;
    ComputeCentre();
    RefreshScan scan{CPlayerRecord::GetPed(-1)};
    // The square encloses the circle around the centre; Offer's own distance test drops what lies
    // in the corners.
    const CRectF rect{centre.x - radius, centre.y + radius, centre.x + radius, centre.y - radius};
    CWorldGrid::ScanRect(rect, SCAN_VEHICLES | SCAN_PEDS, VisitForRefresh, &scan);
}

namespace {
// All data is static; this instance exists so that the destructor runs at exit.
CPlayerSightings s_sightings;
}

CPlayerSightings::~CPlayerSightings()
{
    const bool live = CEntityPools::IsCreated();
    for (Entry& e : entries) {
        if (live)
            UntrackRef(e.entity);
        e.entity = nullptr;
    }
}

void CPlayerSightings::Reset()
{
    for (Entry& e : entries) {
        UntrackRef(e.entity);
        e = Entry{};
    }
    for (uint32_t& t : kindNextTime)
        t = 0;
    flags = FLAG_IN_FRONT | FLAG_UNUSED | FLAG_HALF_HOLD;
    // Any value but the current frame makes the next ComputeCentre work afresh instead of keeping
    // the old centre.
    cacheFrame = CFrameClock::frameCounter - 1;
    updateTime = 0;
    radius = 30.0f;
    protectedEntry = -1;
}
