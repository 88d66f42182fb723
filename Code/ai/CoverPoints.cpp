/*
 * Keeps a fixed table of places near the player where a ped can shelter from a threat: beside
 * parked cars, behind upright objects and at points stored in building models. Update drops stale
 * entries and, on staggered frames, offers new ones to Add, which refuses duplicates and crowded
 * spots. A ped claims a place with FindForPed, turns it into a world position with
 * GetCoverPosition, which answers only a ped holding a claim, and gives it up through ReleaseUser.
 * The place table, its count and the list of buildings in range are shared by all of these, so a
 * slot must be emptied through Free to keep count and references in step.
 */
#include "Code/ai/CoverPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint8_t kCoverEffectType = 9;
constexpr uint8_t kNoHeading = 255;
constexpr float kMinSpacing = 0.8f;
constexpr float kFacingSpacing = 2.0f;
// Lower than kNewObjectUpZ on purpose of hysteresis: an object is added above 0.95 and dropped
// below 0.9, so one resting at 0.92 keeps its slot but would not gain a new one.
constexpr float kUprightZ = 0.9f;
constexpr float kNewObjectUpZ = 0.95f;
// Twice kParkedSpeed, so a listed car rocking at 0.007 stays listed although it is too fast to be
// added.
constexpr float kMovingSpeed = 0.01f;
constexpr float kParkedSpeed = 0.005f;
constexpr uint64_t kParkedCarFlag = 1ull << 50;
constexpr float kSearchRange = 15.0f;
constexpr float kSearchHeight = 4.0f;
constexpr float kStayNearSlack = 4.0f;
constexpr float kObjectClearance = 0.4f;
constexpr float kSideOffset = 0.75f;
constexpr float kThreatHeight = 7.0f;
constexpr float kSpotLimit = 1000000.0f;
// Sizes the array in GetCoverPosition and bounds the writes in CoverSpotsBesideBox, so both must
// keep using the same value.
constexpr int32_t kMaxSpots = 24;

// An entity without a matrix counts as fully upright.
float UpZ(const CWorldEntity* e) { return e->m_matrix ? e->m_matrix->up.z : 1.0f; }

// Distance in the ground plane; callers that care about height test z separately.
float Horizontal(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

CVec3 PlayerPosition() { return CPlayerRecord::GetPosition(-1); }

CVec3 FlatUnit(float x, float y)
{
    CVec3 v(x, y, 0.0f);
    v.MakeUnit();
    return v;
}

float BoundingRadius(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

// The first building in range of the player that is not listed yet.
struct BuildingScan {
    CVec3 player;
    CWorldEntity* found;
};

bool IsListed(const CWorldEntity* building)
{
    for (const CEntityDListNode* n = CCoverPoints::buildingsInRange; n; n = n->next)
        if (n->item == building)
            return true;
    return false;
}

// Returns true to pass over a building and false once one is stored, so a scan yields a single
// building. The radius is added to the range, which makes the test reach the edge of the bounding
// sphere and not its centre.
bool VisitBuilding(CWorldEntity* e, void* user)
{
    auto* scan = static_cast<BuildingScan*>(user);
    if ((e->GetBoundingSphereCentre() - scan->player).Length() > BoundingRadius(e) + CCoverPoints::kBuildingRange ||
        IsListed(e))
        return true;
    scan->found = e;
    return false;
}

} // namespace

// Effect places use their stored position; cars and objects are read live from the entity, so the
// result follows one that has shifted slightly.
CVec3 CCoverPoints::PlaceOf(const CCoverPlace& place)
{
    if (place.kind == CCoverPlace::KIND_EFFECT || !place.entity)
        return place.position;
    return place.entity->GetPosition();
}

void CCoverPoints::Free(CCoverPlace& place)
{
    // Makes a second call harmless; without it count would be decremented twice for one slot.
    if (place.kind == CCoverPlace::KIND_FREE)
        return;
    UntrackRef(place.entity);
    UntrackRef(place.user1);
    UntrackRef(place.user2);
    place.entity = nullptr;
    place.kind = CCoverPlace::KIND_FREE;
    --count;
}

void CCoverPoints::Init()
{
    // References are untracked before the next loop overwrites the slots, since afterwards the
    // tracked pointers would be gone.
    for (CCoverPlace& place : places)
        Free(place);
    for (CCoverPlace& place : places)
        place = CCoverPlace{};
    count = 0;
    FreeEntityDoubleList(buildingsInRange);
}

// Silently does nothing when the table is full or the spot is refused. An effect must come with a
// position, because PlaceOf reads the stored one for that kind.
void CCoverPoints::Add(uint8_t kind, CWorldEntity* entity, const CVec3* position, uint8_t heading)
{
    if (count > kMaxPlaces - 1)
        return;
    const CVec3 at = position ? *position : (entity ? entity->GetPosition() : CVec3(0.0f, 0.0f, 0.0f));
    for (const CCoverPlace& place : places) {
        if (place.kind == CCoverPlace::KIND_FREE)
            continue;
        if (place.kind == kind) {
            // One entry per car or object, matched by entity and not by distance, so rescanning
            // the pools adds nothing twice.
            if ((kind == CCoverPlace::KIND_OBJECT || kind == CCoverPlace::KIND_CAR) && place.entity == entity)
                return;
            if (kind == CCoverPlace::KIND_EFFECT && position && place.position.x == position->x &&
                place.position.y == position->y && place.position.z == position->z)
                return;
        }
        const float d2 = (PlaceOf(place) - at).LengthSquared();
        // The byte subtraction wraps, so headings on both sides of zero compare correctly: 250
        // against 10 gives 240, which is above 223 and counts as alike. The window is about 45
        // degrees either way.
        const uint8_t turn = static_cast<uint8_t>(place.heading - heading);
        const bool alike = turn < 32 || turn > 223;
        // Places facing differently may stand 0.8 apart, those facing alike need 2.0. At a
        // distance of 1.5, headings 10 and 250 clash while 10 and 100 do not. Cars and objects all
        // carry heading 255, so among themselves the wider spacing applies.
        if (d2 < kMinSpacing * kMinSpacing || (alike && d2 < kFacingSpacing * kFacingSpacing))
            return;
    }
    for (CCoverPlace& place : places) {
        if (place.kind != CCoverPlace::KIND_FREE)
            continue;
        // Wipes whatever the previous occupant left behind, including position and users.
        place = CCoverPlace{};
        place.kind = kind;
        place.heading = heading;
        ++count;
        // Buildings of the generic placement slot are never destroyed and are not tracked.
        if (entity && entity->GetType() == ENTITY_TYPE_BUILDING && entity->m_placementSlot == 0)
            place.entity = entity;
        else
            TrackRef(place.entity, entity);
        if (position)
            place.position = *position;
        return;
    }
}

void CCoverPoints::AddEffectsOfBuilding(CWorldEntity* building)
{
    CModelDef* model = building->GetModel();
    if (!model)
        return;
    const CPlacementMatrix& m = building->GetFullMatrix();
    for (int32_t i = 0; i < model->effectCount; ++i) {
        const C2dEffect* effect = model->GetEffect(i);
        if (!effect || effect->type != kCoverEffectType)
            continue;
        CVec3 local(0.0f, 0.0f, 0.0f);
        // The effect data starts with two 4-byte floats, the x and y of the facing direction in
        // model space; memcpy reads them without relying on the alignment of the bytes.
        std::memcpy(&local.x, effect->data, 4);
        std::memcpy(&local.y, effect->data + 4, 4);
        const CVec3 dir = MultiplyDirection(m, local);
        // Angle 0 points along +y and grows towards -x, the same convention Faces decodes. atan2
        // can return a negative angle, hence the shift into 0 to two pi.
        float angle = std::atan2(-dir.x, dir.y);
        if (angle < 0.0f)
            angle += kTwoPi;
        const CVec3 at = MultiplyPoint(m, effect->position);
        // Scaling by 255 keeps even a full turn inside a byte. A direction of (-1, 0) gives a
        // quarter turn, 63.75, stored as 63.
        const auto heading = static_cast<uint8_t>(static_cast<int32_t>(angle * 255.0f / kTwoPi));
        Add(CCoverPlace::KIND_EFFECT, building, &at, heading);
    }
}

void CCoverPoints::Update()
{
    // Pruning runs on every call, before the frame-dependent scans, so slots freed here can be
    // refilled in the same call.
    for (CCoverPlace& place : places) {
        switch (place.kind) {
        case CCoverPlace::KIND_OBJECT:
            if (!place.entity || UpZ(place.entity) < kUprightZ)
                Free(place);
            break;
        case CCoverPlace::KIND_CAR:
            if (!place.entity || static_cast<const CPhysicalEntity*>(place.entity)->moveSpeed.Length() > kMovingSpeed)
                Free(place);
            break;
        case CCoverPlace::KIND_EFFECT:
            if (!place.entity)
                Free(place);
            break;
        default:
            break;
        }
    }

    const CVec3 player = PlayerPosition();
    const uint32_t f = CFrameClock::frameCounter;
    // The three scans never share a frame: 26 and 28 leave remainders 2 and 4 modulo 8, while the
    // building pass needs 5. This spreads the cost, and new cars or objects are noticed once in 32
    // frames.
    if (f % 32 == 26) {
        // A missing pool starts the index at -1, which skips the loop.
        for (int32_t i = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count - 1 : -1; i >= 0; --i) {
            auto* car = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (car && car->physicsClass == 0 && car->moveSpeed.Length() < kParkedSpeed &&
                (car->vehicleFlags & kParkedCarFlag) && Horizontal(car->GetPosition(), player) < kScanRange)
                Add(CCoverPlace::KIND_CAR, car, nullptr, kNoHeading);
        }
    } else if (f % 32 == 28) {
        for (int32_t i = CEntityPools::ms_objectPool ? CEntityPools::ms_objectPool->m_count - 1 : -1; i >= 0; --i) {
            auto* object = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
            if (object && UpZ(object) > kNewObjectUpZ && object->IsLowUprightObstacle() &&
                Horizontal(object->GetPosition(), player) < kScanRange)
                Add(CCoverPlace::KIND_OBJECT, object, nullptr, kNoHeading);
        }
    } else if (f % 8 == 5) {
        for (CEntityDListNode* n = buildingsInRange; n;) {
            // Fetched first because the node may be unlinked below.
            CEntityDListNode* next = n->next;
            auto* building = static_cast<CWorldEntity*>(n->item);
            if ((building->GetBoundingSphereCentre() - player).Length() > BoundingRadius(building) + kBuildingRange) {
                // The places of a building leave together with it; once it is unlisted, a later
                // scan can add its effects afresh.
                for (CCoverPlace& place : places)
                    if (place.kind != CCoverPlace::KIND_FREE && place.entity == building)
                        Free(place);
                UnlinkEntityDoubleNode(buildingsInRange, n);
            }
            n = next;
        }
        // While the player is in a vehicle no new buildings are taken in, though the pruning above
        // still runs.
        if (!CPlayerRecord::GetVehicle(-1, false)) {
            BuildingScan scan{player, nullptr};
            const CRectF rect{player.x - kBuildingRange, player.y + kBuildingRange, player.x + kBuildingRange,
                              player.y - kBuildingRange};
            CWorldGrid::ScanRect(rect, SCAN_BUILDINGS, VisitBuilding, &scan);
            if (scan.found) {
                AddEffectsOfBuilding(scan.found);
                // Listed even if its model yielded no places; otherwise each scan could stop at
                // the same building again and not reach the others.
                PushEntityDoubleList(buildingsInRange, scan.found);
            }
        }
    }
}

// True if the threat lies in the half plane in front of the place, by the sign of a dot product;
// height is ignored. Heading 64 is a quarter turn, facing -x, so a threat with a smaller x than
// the place is faced.
bool CCoverPoints::Faces(const CCoverPlace& place, const CVec3& threat)
{
    const float angle = static_cast<float>(place.heading) * kTwoPi / 256.0f;
    return std::cos(angle) * (threat.y - place.position.y) - std::sin(angle) * (threat.x - place.position.x) > 0.0f;
}

// Picks the nearest usable place under 15 units away and claims it for the ped, so a non-null
// result normally has to be paired with ReleaseUser. Returns null and claims nothing when no place
// qualifies.
CCoverPlace* CCoverPoints::FindForPed(CPedEntity* ped, const CVec3& threat, bool stayNear)
{
    const CVec3 at = ped->GetPosition();
    const float pedToThreat = Horizontal(at, threat);
    CCoverPlace* best = nullptr;
    float bestDistance = kSearchRange;
    for (CCoverPlace& place : places) {
        if (place.kind == CCoverPlace::KIND_FREE)
            continue;
        if (!place.entity) {
            Free(place);
            continue;
        }
        // A car shelters two peds, any other place just one.
        if (place.kind == CCoverPlace::KIND_CAR ? (place.user1 && place.user2) : place.user1 != nullptr)
            continue;
        if (place.kind == CCoverPlace::KIND_EFFECT && !Faces(place, threat))
            continue;
        const CVec3 spot = PlaceOf(place);
        if (std::fabs(spot.z - at.z) >= kSearchHeight)
            continue;
        const float c = Horizontal(spot, at);
        if (c >= bestDistance)
            continue;
        // Rejects places that would take the ped much farther from the threat: at 20 units from
        // it, the spot must be less than 24 away.
        if (stayNear && !(Horizontal(spot, threat) < pedToThreat + kStayNearSlack))
            continue;
        best = &place;
        bestDistance = c;
    }
    // A car with one user slot left may already hold this ped, which must not take the second slot
    // too.
    if (!best || best->user1 == ped || best->user2 == ped)
        return best;
    if (!best->user1)
        TrackRef(best->user1, ped);
    else if (!best->user2)
        TrackRef(best->user2, ped);
    return best;
}

// Appends up to two spots and returns the new total. The corner nearest the threat and the one
// opposite are left out; each remaining side corner yields a spot shifted towards the opposite
// corner, along the sheltered side. The total comes back unchanged if the threat is 7 or more
// above or below the box origin.
int32_t CCoverPoints::CoverSpotsBesideBox(CVec3* spots, int32_t spotCount, const CVec3& min, const CVec3& max,
                                          const CPlacementMatrix& m, const CVec3& threat, float limit)
{
    if (std::fabs(threat.z - m.position.z) >= kThreatHeight)
        return spotCount;
    const CVec3 corners[4] = {
        MultiplyPoint(m, CVec3(min.x, min.y, 0.0f)),
        MultiplyPoint(m, CVec3(min.x, max.y, 0.0f)),
        MultiplyPoint(m, CVec3(max.x, max.y, 0.0f)),
        MultiplyPoint(m, CVec3(max.x, min.y, 0.0f)),
    };
    int32_t nearest = 0;
    // On a tie the lower index wins, as the comparison is strict.
    for (int32_t i = 1; i < 4; ++i)
        if (Horizontal(corners[i], threat) < Horizontal(corners[nearest], threat))
            nearest = i;
    // The corners run around the box, so two steps on is always the diagonal one.
    const CVec3& far = corners[(nearest + 2) % 4];
    for (int32_t i = 0; i < 4; ++i) {
        if (i == nearest || i == (nearest + 2) % 4)
            continue;
        const CVec3& c = corners[i];
        if (spotCount > kMaxSpots - 1 || Horizontal(c, threat) > limit)
            continue;
        // For a box from (-1, -2) to (1, 2), unrotated at the origin, and a threat at (0, -10),
        // corner (-1, 2) moves one unit to (0, 2), then 0.75 straight away from the threat to (0,
        // 2.75).
        const CVec3 along = FlatUnit(far.x - c.x, far.y - c.y);
        const CVec3 away = FlatUnit(c.x + along.x - threat.x, c.y + along.y - threat.y);
        spots[spotCount++] = CVec3(c.x + along.x + kSideOffset * away.x, c.y + along.y + kSideOffset * away.y, c.z);
    }
    return spotCount;
}

bool CCoverPoints::GetCoverPosition(CCoverPlace* place, const CPedEntity* ped, const CVec3& threat, CVec3& out)
{
    if (!place || !ped || (place->user1 != ped && place->user2 != ped))
        return false;
    switch (place->kind) {
    case CCoverPlace::KIND_EFFECT:
        out = place->position;
        return true;
    case CCoverPlace::KIND_OBJECT: {
        if (!place->entity)
            return false;
        const CCollisionShape* shape = place->entity->GetCollisionShape();
        // Uses the larger horizontal extent as a radius, so the object's rotation does not matter.
        // Extents of 0.5 and 0.3 put the ped 0.9 from the centre, opposite the threat.
        const float r = (shape ? std::max(shape->box.max.x, shape->box.max.y) : 0.0f) + kObjectClearance;
        const CVec3 o = place->entity->GetPosition();
        const CVec3 d = FlatUnit(threat.x - o.x, threat.y - o.y);
        out = CVec3(o.x - d.x * r, o.y - d.y * r, o.z);
        return true;
    }
    case CCoverPlace::KIND_CAR: {
        if (!place->entity)
            return false;
        const CCollisionShape* shape = place->entity->GetCollisionShape();
        if (!shape)
            return false;
        CVec3 spots[kMaxSpots];
        const int32_t n = CoverSpotsBesideBox(spots, 0, shape->box.min, shape->box.max,
                                              place->entity->GetFullMatrix(), threat, kSpotLimit);
        // Both side spots are needed for the comparison below; a threat too far above or below the
        // car gives none, and the call fails.
        if (n != 2)
            return false;
        const CVec3 at = ped->GetPosition();
        out = Horizontal(spots[0], at) < Horizontal(spots[1], at) ? spots[0] : spots[1];
        return true;
    }
    default:
        return false;
    }
}

// Besides testing, this frees a slot in use whose entity is gone, so the place may be empty
// afterwards. Cars and objects pass whatever the threat's direction, as their shelter spot is
// worked out from it on demand.
bool CCoverPoints::IsValidAgainst(CCoverPlace* place, float x, float y, float z)
{
    if (!place)
        return false;
    if (place->kind != CCoverPlace::KIND_FREE && !place->entity) {
        Free(*place);
        return false;
    }
    if (place->kind == CCoverPlace::KIND_FREE)
        return false;
    return place->kind != CCoverPlace::KIND_EFFECT || Faces(*place, CVec3(x, y, z));
}

// Gives up only this ped's claim; the place stays listed, and a second ped behind the same car
// keeps its own. A ped without a claim changes nothing.
void CCoverPoints::ReleaseUser(CCoverPlace* place, const CPedEntity* ped)
{
    if (!place || !ped)
        return;
    if (place->user1 == ped)
        UntrackRef(place->user1);
    else if (place->user2 == ped)
        UntrackRef(place->user2);
}
