/*
 * Works out how peds and the doors of a vehicle relate: which door serves which seat, where a ped
 * must stand, whether there is room there, and which door suits a given ped best. The door
 * searches take each standing point from the model's seat dummy, the anim group's displacement and
 * the vehicle matrix, then test it through a replaceable set of world probes. Later parts set a
 * ped down beside or inside a vehicle, fade its anims, tell passengers of a boarding and read the
 * player's stick to see whether an entry should stop. Doors are plain numbers: 10 is the driver's,
 * 8 the front passenger's, 11 and 9 the rear ones behind them, and 18 the front of a two-wheeler.
 */
#include "Code/paths/CarDoorAccess.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Base of the distance FindPassengerDoor gives a door it can't use, about 1412.8 after the factor
// of root two, so that a usable door nearby wins the comparison.
constexpr float kFarAway = 999.0f;

// Without handling data this reads as zero, so each flag test on it simply comes out unset.
uint32_t ModelFlags(const CVehicleEntity* v) { return v->handling ? v->handling->modelFlags : 0u; }

// The type check guards the downcast: a missing model, or one of another type, gives null, and
// callers have to test for that.
const CVehicleModelDef* VehicleModel(const CVehicleEntity* v)
{
    CModelDef* m = CModelDefStore::Get(v->m_modelIndex);
    return m && m->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(m) : nullptr;
}

bool IsPassengerSeatTaken(const CVehicleEntity* v, int32_t seat) { return v->passengers[seat] != nullptr; }

// In these two anim groups the passengers share door 8, whatever seat they hold, so the rules that
// tie one door to one seat need a separate branch.
bool UsesGroup15Or16(const CVehicleEntity* v)
{
    const int32_t g = v->EnterExitAnimGroup();
    return g == 15 || g == 16;
}

float Distance2D(const CVec3& a, const CVec3& b) { return (a - b).Length2D(); }

// Whether the segment from a to b passes within the sphere.
bool SegmentTouchesSphere(const CVec3& a, const CVec3& b, const CVec3& centre, float radius)
{
    // Projects the centre onto the segment and clamps to its ends. With a at 0, b at 10 along x
    // and a radius 2 sphere at (12, 1, 0), t is 1.2 and becomes 1; the squared distance of 5
    // exceeds 4, so there is no touch. A segment of no length keeps t at 0 and tests point a
    // alone, which avoids dividing by zero.
    const CVec3 d = b - a;
    const float len2 = d.LengthSquared();
    float t = 0.0f;
    if (len2 > 0.0f)
        t = std::fmin(std::fmax(CVec3::Dot(centre - a, d) / len2, 0.0f), 1.0f);
    const CVec3 nearest = a + d * t;
    return (nearest - centre).LengthSquared() <= radius * radius;
}

bool DefaultLineClear(const CVec3& start, const CVec3& end)
{
    return CWorldGrid::IsLineClear(start, end, true, false, false, true, false);
}

// Puts the arguments in the order the probe set expects and fixes the remaining search switches;
// callers choose just whether buildings count and which entity to ignore.
CWorldEntity* DefaultSphereContact(const CVec3& c, float radius, bool buildings, const CWorldEntity* ignore)
{
    return CWorldGrid::FindSphereContact(ignore, buildings, true, false, true, false, false, c.x, c.y, c.z, radius);
}

// Writes the height only when it returns true, so the caller's value stands if nothing is found or
// the ceiling lies beyond the range.
bool DefaultProbeUp(const CVec3& p, float range, float* z)
{
    uint8_t found = 0;
    const float h = CWorldGrid::CeilingHeightAbove(&found, p.x, p.y, p.z);
    if (!found || h > p.z + range)
        return false;
    *z = h;
    return true;
}

bool DefaultProbeDown(const CVec3& p, float range, float* z)
{
    uint8_t found = 0;
    CWorldEntity* entity = nullptr;
    const float h = CWorldGrid::GroundHeightBelow(&found, &entity, p.x, p.y, p.z);
    if (!found || h < p.z - range)
        return false;
    *z = h;
    return true;
}

CTask* PrimaryTask(const CPedEntity* ped) { return ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr; }

} // namespace

// Extra room wanted beside a door whose seat is taken, in vehicle space and written for the left
// side; IsDoorClear flips x for doors 8 and 9 so that it points outward there too.
const CVec3 CCarDoorAccess::jackClearanceOffset(-1.8418f, -0.3262f, -0.0127f);

CCarDoorAccess::Probes CCarDoorAccess::Probes::Defaults()
{
    return Probes{DefaultLineClear, DefaultSphereContact, DefaultProbeUp, DefaultProbeDown};
}

// Replacing these redirects the tests in IsDoorClear, and through it both door searches.
// PlacePedBesideDoor and CanPedTakeVehicle call the world grid directly and are not affected.
CCarDoorAccess::Probes CCarDoorAccess::ms_probes = CCarDoorAccess::Probes::Defaults();

bool CCarDoorAccess::HasTwoWheelerSeating(const CVehicleEntity* v)
{
    return v->physicsClass == 9 || (ModelFlags(v) & 0x200u) != 0;
}

// Door 10 and unknown doors share the default set. Each output pointer may be null when the caller
// doesn't need that anim.
void CCarDoorAccess::DoorAnims(int32_t door, int32_t* open, int32_t* closeInside, int32_t* closeOutside)
{
    int32_t a = 355, b = 367, c = 380;
    switch (door) {
    case 8: a = 356, b = 368, c = 381; break;
    case 9: a = 358, b = 370, c = 383; break;
    case 11: a = 357, b = 369, c = 382; break;
    default: break;
    }
    if (open)
        *open = a;
    if (closeInside)
        *closeInside = b;
    if (closeOutside)
        *closeOutside = c;
}

// ---- Door and seat rules ----

int32_t CCarDoorAccess::DoorOfOccupant(const CVehicleEntity* v, const CPedEntity* ped)
{
    // Gives -1 when either argument is null, when the ped is not aboard, or when it sits in a seat
    // above 2 outside the shared-door groups.
    if (!v || !ped)
        return -1;
    if (v->driver == ped)
        return 10;
    for (int32_t seat = 0; seat < CVehicleEntity::kSeats; ++seat) {
        if (v->passengers[seat] != ped)
            continue;
        if (UsesGroup15Or16(v))
            return 8;
        switch (seat) {
        case 0: return HasTwoWheelerSeating(v) ? 11 : 8;
        case 1: return 11;
        case 2: return 9;
        default: return -1;
        }
    }
    return -1;
}

int32_t CCarDoorAccess::DoorOfPassengerSeat(const CVehicleEntity* v, int32_t seat)
{
    if (v->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront))
        return 8;
    switch (seat) {
    case 0: return HasTwoWheelerSeating(v) ? 11 : 8;
    case 1: return 11;
    case 2: return 9;
    default: return -1;
    }
}

// For a car this undoes DoorOfPassengerSeat: 8 to seat 0, 11 to seat 1, 9 to seat 2. The driver's
// door gives -1, since the driver is not held in the passenger array. On a two-wheeler both rear
// sides lead to the one pillion seat.
int32_t CCarDoorAccess::SeatOfDoor(const CVehicleEntity* v, int32_t door)
{
    if (HasTwoWheelerSeating(v))
        return door == 9 || door == 11 ? 0 : -1;
    switch (door) {
    case 8: return 0;
    case 9: return 2;
    case 11: return 1;
    default: return -1;
    }
}

// On a two-wheeler door 8 means the driver, reached from the right side, whereas on a car it means
// the front passenger. Code that handles both must not assume door 8 is a passenger door.
CPedEntity* CCarDoorAccess::OccupantOfDoor(const CVehicleEntity* v, int32_t door)
{
    if (HasTwoWheelerSeating(v)) {
        if (door == 8 || door == 10 || door == 18)
            return v->driver;
        return door == 9 || door == 11 ? v->passengers[0] : nullptr;
    }
    switch (door) {
    case 8: return v->passengers[0];
    case 9: return v->passengers[2];
    case 10: return v->driver;
    case 11: return v->passengers[1];
    default: return nullptr;
    }
}

bool CCarDoorAccess::IsDoorSeatOccupied(const CVehicleEntity* v, int32_t door)
{
    // With a shared passenger door one taken seat doesn't fill the door, so here just the driver's
    // door can count as occupied.
    if (!HasTwoWheelerSeating(v) && UsesGroup15Or16(v))
        return door == 10 && v->driver != nullptr;
    return OccupantOfDoor(v, door) != nullptr;
}

// Bit layout of doorsEntering and doorsLeaving: 10 is 1, 11 is 2, 8 is 4 and 9 is 8, with 18
// sharing the bit of 10. With the two-wheeler table, both sides of one seat are reserved together:
// 5 is doors 8 and 10, 10 is doors 9 and 11.
uint32_t CCarDoorAccess::DoorInUseBit(const CVehicleEntity* v, int32_t door, bool twoWheelerTable)
{
    if (twoWheelerTable && HasTwoWheelerSeating(v)) {
        if (door == 8 || door == 10 || door == 18)
            return 5;
        if (door == 9 || door == 11)
            return 10;
        return 0;
    }
    switch (door) {
    case 8: return 4;
    case 9: return 8;
    case 10: return 1;
    case 11: return 2;
    case 18: return 1;
    default: return 0;
    }
}

// A second layout that follows the door numbers: 8 is 1, 9 is 2, 10 is 4, 11 is 8. It differs from
// DoorInUseBit for single doors, so the two must not be mixed; for example 4 means door 10 here
// but door 8 there.
uint32_t CCarDoorAccess::DoorOrderBit(const CVehicleEntity* v, int32_t door, bool twoWheelerTable)
{
    if (twoWheelerTable && HasTwoWheelerSeating(v))
        return DoorInUseBit(v, door, true);
    if (door >= 8 && door <= 11)
        return 1u << (door - 8);
    return door == 18 ? 4u : 0u;
}

// A door passed as 0 is left out of the test, so one door can be asked about alone. Entering and
// leaving peds count alike.
bool CCarDoorAccess::AreDoorsInUse(const CVehicleEntity* v, int32_t doorA, int32_t doorB)
{
    const uint32_t busy = static_cast<uint32_t>(v->doorsEntering | v->doorsLeaving);
    const uint32_t bits = (doorA ? DoorInUseBit(v, doorA, false) : 0u) | (doorB ? DoorInUseBit(v, doorB, false) : 0u);
    return (busy & bits) != 0;
}

// Sets the outputs to 1 but doesn't clear them, so the caller has to zero them first; that also
// lets results from several doors add up. Either pointer may be null.
void CCarDoorAccess::CheckExitDoor(const CVehicleEntity* v, int32_t door, uint8_t* entering, uint8_t* leaving)
{
    if (door < 8 || door > 11)
        return;
    const uint32_t bit = DoorInUseBit(v, door, false);
    if (entering && (v->doorsEntering & bit))
        *entering = 1;
    if (leaving && (v->doorsLeaving & bit))
        *leaving = 1;
}

bool CCarDoorAccess::IsDoorClosedOrFullyOpen(CVehicleEntity* v, int32_t door)
{
    return v->IsDoorPassableById(door) || v->IsDoorFullyOpenById(door);
}

// A missing door needs neither opening nor closing. A door standing ajar needs both, by this test
// and DoorNeedsClosing, and that is exactly the state IsDoorPartlyOpen reports.
bool CCarDoorAccess::DoorNeedsOpening(CVehicleEntity* v, int32_t door)
{
    return !v->IsDoorMissingById(door) && !v->IsDoorFullyOpenById(door);
}

bool CCarDoorAccess::DoorNeedsClosing(CVehicleEntity* v, int32_t door)
{
    return !v->IsDoorMissingById(door) && !v->IsDoorShutById(door);
}

bool CCarDoorAccess::IsDoorPartlyOpen(CVehicleEntity* v, int32_t door)
{
    return !v->IsDoorMissingById(door) && !v->IsDoorFullyOpenById(door) && !v->IsDoorShutById(door);
}

bool CCarDoorAccess::IsVehicleOpenForPed(const CVehicleEntity* v, const CPedEntity* ped) { return v->IsOpenForPed(ped); }

bool CCarDoorAccess::IsVehicleNotWrecked(const CVehicleEntity* v) { return v->GetStatus() != VEHICLE_STATUS_WRECKED; }

bool CCarDoorAccess::IsPedHealthy(const CPedEntity* ped) { return ped->health > 0.0f; }

bool CCarDoorAccess::IsSquadMateOrFriendly(const CPedEntity* ped, const CPedEntity* other)
{
    if (!ped || !other)
        return false;
    // The friendly mark belongs to the other ped and counts for whoever asks, before squads are
    // looked at.
    if (other->friendly)
        return true;
    const CPedSquad* squad = FindSquadOfPed(ped);
    return squad && squad->Contains(other);
}

// ---- Positions and room ----

CVec3 CCarDoorAccess::SeatDummy(const CVehicleEntity* v, int32_t door)
{
    // The dummies are model-space points. Doors 8 and 10 get the same one, as do 9 and 11, so
    // callers negate x themselves for the left side. Without model data the result is the origin,
    // not an error.
    const CVehicleModelDef* model = VehicleModel(v);
    if (!model || !model->structure)
        return CVec3(0.0f, 0.0f, 0.0f);
    if (door == 9 || door == 11)
        return model->structure->dummies[5];
    return model->structure->dummies[model->vehicleType == 5 ? 0 : 4];
}

float CCarDoorAccess::SeatSideOffset(const CVehicleEntity* v)
{
    // Which handling value holds the seat side offset is this code's choice: value 28.
    return v->handling ? v->handling->value28 : 0.0f;
}

// World point where a ped stands to use the door: the seat dummy moved outward by the side offset
// and the anim displacement, then taken through the vehicle matrix. With a seat x of 0.4, a side
// offset of 0.1 and a displacement of 0.5, door 8 lies at x 1.0 and door 10 at -1.0.
CVec3 CCarDoorAccess::DoorPosition(CVehicleEntity* v, int32_t door)
{
    const CVec3 s = SeatDummy(v, door);
    const float side = SeatSideOffset(v);
    CCarAnimGroupRecord& record = CCarAnimGroupRecord::ForVehicle(v);
    const CPlacementMatrix& m = v->GetFullMatrix();
    if (!HasTwoWheelerSeating(v)) {
        // Displacement 0 serves the front doors, 1 the rear ones and 2 the rest. Doors outside 8
        // to 11 keep the bare seat point below.
        const int32_t n = door == 8 || door == 10 ? 0 : (door == 9 || door == 11 ? 1 : 2);
        const CVec3 d = record.Displacement(n);
        CVec3 p = s;
        if (door == 8 || door == 9)
            p = CVec3(s.x + side + d.x, s.y - d.y, s.z - d.z);
        else if (door == 10 || door == 11)
            p = CVec3(-(s.x + side) - d.x, s.y - d.y, s.z - d.z);
        // For these vehicles the height from the dummy and the anim is dropped and worked out from
        // the ride height instead.
        if (v->vehicleKind == 1 || (v->vehicleKind != 4 && (ModelFlags(v) & 0x8u)))
            p.z = 0.95f - v->RideHeight();
        return MultiplyPoint(m, p);
    }
    if (door == 18) {
        const CVec3 d = record.Displacement(2);
        return MultiplyPoint(m, CVec3(s.x - d.x, s.y + d.y, s.z - d.z));
    }
    const CVec3 d = record.Displacement(0);
    // Motorbikes hand over the raw seat and displacement, since EntrySeatPoint does its own
    // placing; the x sign picks the side.
    if (v->physicsClass == 9)
        return CMotorbikeEntity::EntrySeatPoint(v, s, CVec3(door == 8 || door == 9 ? -d.x : d.x, d.y, d.z));
    if (door == 8 || door == 9)
        return MultiplyPoint(m, CVec3(s.x + side + d.x, s.y - d.y, s.z - d.z));
    return MultiplyPoint(m, CVec3(s.x - side - d.x, s.y - d.y, s.z - d.z));
}

// Tests room in rising detail: a line from seat to door point, a sphere where the ped would stand,
// then ceiling and ground. The offset, if given, shifts the tested point but not the point
// DoorPosition reports.
bool CCarDoorAccess::IsDoorClear(CVehicleEntity* v, int32_t door, const CVec3* extraOffset)
{
    const bool twoWheeler = HasTwoWheelerSeating(v);
    if (!twoWheeler && (door < 8 || door > 11))
        return false;
    const CPlacementMatrix& m = v->GetFullMatrix();
    // The dummy describes the right side, so it is mirrored for the left doors before going to
    // world space.
    CVec3 s = SeatDummy(v, door);
    if (door == 10 || door == 11)
        s.x = -s.x;
    s = MultiplyPoint(m, s);

    CVec3 p = DoorPosition(v, door);
    if (extraOffset) {
        CVec3 o = *extraOffset;
        if (door == 8 || door == 9)
            o.x = -o.x;
        p += MultiplyDirection(m, o);
    }
    // With the vehicle upside down both points are raised by half a unit in world space, so line
    // and sphere are tested higher up.
    if (m.up.z < 0.0f) {
        s.z += 0.5f;
        p.z += 0.5f;
    }
    CVec3 t = p;
    if (v->physicsClass == 9) {
        t.z += 0.2f;
        p.z += 0.55f;
    } else {
        const float dx = p.x - s.x, dy = p.y - s.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.0f) {
            const float k = (len + 0.35f) / len;
            t.x = s.x + dx * k;
            t.y = s.y + dy * k;
        }
    }
    if (!ms_probes.lineClear(s, t))
        return false;

    // Buildings are left out of the search for physics class 6. Two contacts are excused: the
    // entity this vehicle is attached to, and model 608 beside model 577.
    if (CWorldEntity* hit = ms_probes.sphereContact(p, 0.35f, v->physicsClass != 6, v)) {
        const bool excused = hit == v->attachedTo || (hit->m_modelIndex == 608 && v->m_modelIndex == 577);
        if (!excused)
            return false;
    }
    // A ceiling less than 0.6 above the point refuses the door: with the point at height 10, one
    // at 10.5 blocks and one at 10.7 doesn't.
    float ceiling = 0.0f;
    const bool hasCeiling = ms_probes.probeUp(p, 1000.0f, &ceiling);
    if (hasCeiling && ceiling > p.z && ceiling < p.z + 0.6f)
        return false;
    const int32_t model = v->m_modelIndex;
    // These vehicles may have a door with no ground under it, so they skip the ground probe; for
    // others, finding no ground within 1000 units refuses the door.
    if (v->physicsClass == 5 || model == 417 || model == 435 || model == 460 || model == 539)
        return true;
    float ground = 0.0f;
    if (!ms_probes.probeDown(p, 1000.0f, &ground))
        return false;
    return !hasCeiling || ground <= ceiling;
}

// Moves both ends into vehicle space and tests them against the collision spheres there, which
// saves transforming each sphere. Boxes and triangles are not looked at, and a vehicle without
// collision data counts as not blocking.
bool CCarDoorAccess::IsLineBlockedByVehicle(const CPedEntity* ped, CVehicleEntity* v, const CVec3& point)
{
    if (v->m_modelIndex == 577)
        return false;
    const CCollisionShape* shape = v->GetCollisionShape();
    if (!shape || !shape->data)
        return false;
    const CCollisionShapeData& data = *shape->data;
    const CPlacementMatrix inverse = v->GetFullMatrix().InverseOrthonormal();
    const CVec3 a = MultiplyPoint(inverse, ped->GetPosition());
    const CVec3 b = MultiplyPoint(inverse, point);
    for (int32_t i = 0; i < data.numSpheres; ++i) {
        if (SegmentTouchesSphere(a, b, data.spheres[i].centre, data.spheres[i].radius))
            return true;
    }
    return false;
}

// Writes door and point only on success. Each switch adds a condition that a door must meet;
// distance to the ped then decides between those left.
bool CCarDoorAccess::FindPassengerDoor(const CPedEntity* ped, CVehicleEntity* v, CVec3* point, int32_t* door,
                                       bool skipOccupied, bool skipInUse, bool requireClear)
{
    // The world probes come last because they cost the most. The in-use test looks at peds
    // entering, not at peds leaving.
    auto usable = [&](int32_t d, bool testSeat, int32_t seat) {
        if (testSeat && skipOccupied && seat >= 0 && IsPassengerSeatTaken(v, seat))
            return false;
        if (skipInUse && (v->doorsEntering & DoorInUseBit(v, d, false)))
            return false;
        return !requireClear || IsDoorClear(v, d, nullptr);
    };
    if (UsesGroup15Or16(v)) {
        if (!usable(8, false, -1))
            return false;
        *door = 8;
        *point = DoorPosition(v, 8);
        return true;
    }
    const bool twoWheeler = HasTwoWheelerSeating(v);
    struct Candidate {
        int32_t door;
        bool ok;
    } list[3];
    int32_t count = 0;
    if (twoWheeler) {
        list[count++] = {11, usable(11, true, 0)};
        list[count++] = {9, usable(9, true, 0)};
    } else {
        list[count++] = {8, usable(8, true, 0)};
    }
    const CVehicleModelDef* model = VehicleModel(v);
    if (model && model->doorCount > 2) {
        // Vehicles with this flag may lack rear doors, so a rear door is offered only if its part
        // exists on a physics class 0 vehicle.
        const bool flag8000 = (ModelFlags(v) & 0x8000u) != 0;
        const auto allowed = [&](int32_t part) { return !flag8000 || (v->physicsClass == 0 && v->HasPart(part)); };
        if (allowed(11))
            list[count++] = {11, usable(11, true, 1)};
        if (allowed(9))
            list[count++] = {9, usable(9, true, 2)};
    }
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
        any = any || list[i].ok;
    if (!any)
        return false;
    // Door 8 first, then 11 and 9 each only when strictly nearer than the best so far.
    const CVec3 at = ped->GetPosition();
    const float far = std::sqrt(2.0f) * kFarAway;
    auto distanceOf = [&](int32_t d, CVec3* pos) {
        for (int32_t i = 0; i < count; ++i) {
            if (list[i].door == d && list[i].ok) {
                *pos = DoorPosition(v, d);
                return Distance2D(*pos, at);
            }
        }
        return far;
    };
    CVec3 best(0.0f, 0.0f, 0.0f);
    float bestDistance = distanceOf(8, &best);
    int32_t bestDoor = 8;
    for (int32_t d : {11, 9}) {
        CVec3 pos(0.0f, 0.0f, 0.0f);
        const float dist = distanceOf(d, &pos);
        // Strictly nearer is required, so at equal distance door 8 beats 11 and 11 beats 9.
        if (dist < bestDistance) {
            bestDistance = dist;
            bestDoor = d;
            best = pos;
        }
    }
    if (bestDoor == 8 && bestDistance >= far)
        best = DoorPosition(v, 8);
    *door = bestDoor;
    *point = best;
    return true;
}

bool CCarDoorAccess::FindDriverDoor(CPedEntity* ped, CVehicleEntity* v, CVec3* point, int32_t* door)
{
    // The door argument is input as well as output: its value on entry is the door wished for, so
    // callers must set it, with 0 for no wish.
    const int32_t wish = door ? *door : 0;
    const CVec3 p10 = DoorPosition(v, 10);
    const CVec3 p8 = DoorPosition(v, 8);
    // A taken seat means someone has to be pulled out, so the door is tested with the clearance
    // offset added. The point returned stays the plain door position.
    const CVec3* driverOffset = v->driver ? &jackClearanceOffset : nullptr;
    const CVec3* passengerOffset = v->passengers[0] ? &jackClearanceOffset : nullptr;
    auto answer = [&](int32_t d, const CVec3& p) {
        *door = d;
        *point = p;
        return true;
    };

    // Two-wheelers may also be taken from the front, door 18, and need no extra room to pull a
    // rider off, so the offsets are dropped for them afterwards.
    const bool motorbike = v->physicsClass == 9 && v->vehicleKind != 10;
    const bool kind2 = v->physicsClass != 9 && v->vehicleKind == 2;
    if (motorbike || kind2) {
        const CTask* primary = PrimaryTask(ped);
        const CPlacementMatrix& m = v->GetFullMatrix();
        const CVec3 to = ped->GetPosition() - m.position;
        // Bearing of the ped as seen from the vehicle, relative to its heading. With the vehicle
        // at the origin facing 0 and the ped at (1, 3) it is about -0.32, inside the limit of
        // 0.5236 or 30 degrees either side of the nose. The right vector's z test also demands
        // that the vehicle isn't leaning over much.
        const float off = WrapAngleToPi(std::atan2(-to.x, to.y) - v->GetHeading());
        if ((!primary || primary->GetTypeId() != 700) && std::fabs(m.right.z) < 0.1f &&
            std::fabs(off) < 0.5235988f) {
            bool tryFront = false;
            if (ped->IsPlayerType()) {
                // A player needs to be moving fast enough and have no other door in mind, or to
                // ask for door 18 outright. Other peds without that wish must pass a test of type,
                // move state and stats.
                tryFront = (ped->playerData && ped->playerData->moveBlend > 1.5f && wish == 0) || wish == 18;
            } else {
                tryFront = wish == 18 ||
                           (ped->pedType != 6 && ped->requestedMoveState == 6 && wish == 0 && ped->pedStats &&
                            ped->pedStats->byte2 > 65);
            }
            if (tryFront && IsDoorClear(v, 18, nullptr))
                return answer(18, DoorPosition(v, 18));
        }
        driverOffset = passengerOffset = nullptr;
    } else if (v->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront) || v->HasVehicleFlag(VehicleFlag::lowSeating)) {
        driverOffset = passengerOffset = nullptr;
    }

    const CVec3 at = ped->GetPosition();
    // Larger than a realistic distance, so a nearer door behind the towed vehicle loses the
    // comparison below. It isn't ruled out: it can still be chosen when the other door has no
    // room.
    const float blocked = std::sqrt(2.0f) * 999.9f;
    float d10 = Distance2D(p10, at);
    float d8 = Distance2D(p8, at);
    if (v->towed) {
        if (d10 < d8) {
            if (IsLineBlockedByVehicle(ped, v->towed, p10))
                d10 = blocked;
        } else if (IsLineBlockedByVehicle(ped, v->towed, p8)) {
            d8 = blocked;
        }
    }

    // With this flag doors may be absent. If just one front door exists it is the sole candidate,
    // whatever the wish or distance; with neither there is no way in.
    if (v->physicsClass == 0 && (ModelFlags(v) & 0x8000u)) {
        const bool has10 = v->HasPart(10);
        const bool has8 = v->HasPart(8);
        if (!has10) {
            if (!has8)
                return false;
            return IsDoorClear(v, 8, driverOffset) ? answer(8, p8) : false;
        }
        if (!has8)
            return IsDoorClear(v, 10, driverOffset) ? answer(10, p10) : false;
    }

    // A wish comes before distance and before the check for a friendly driver below. If the wished
    // door has no room, the normal choice goes on.
    if (wish != 0 && IsDoorClear(v, wish, driverOffset)) {
        if (wish == 8)
            return answer(8, p8);
        if (wish == 10)
            return answer(10, p10);
        return false;
    }
    if (v->driver && IsSquadMateOrFriendly(ped, v->driver))
        return false;
    // The driver's side is tried first when it is strictly nearer or when the vehicle allows
    // reaching free seats from the front; the passenger side is the fallback.
    if (v->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront) || d10 < d8) {
        if (IsDoorClear(v, 10, driverOffset))
            return answer(10, p10);
        if (IsDoorClear(v, 8, passengerOffset))
            return answer(8, p8);
        return false;
    }
    if (!IsDoorClear(v, 8, passengerOffset))
        return IsDoorClear(v, 10, driverOffset) ? answer(10, p10) : false;
    const CPedEntity* front = v->passengers[0];
    // Even with door 8 nearer and clear, the driver's door is preferred if using 8 would disturb a
    // friendly front passenger or a ped already getting in there. Door 8 is still the answer when
    // 10 has no room.
    const bool preferDriverSide =
        (front && !HasTwoWheelerSeating(v) && (IsSquadMateOrFriendly(ped, front) || v->creationSource == 2)) ||
        (v->doorsEntering & DoorInUseBit(v, 8, false));
    if (preferDriverSide && IsDoorClear(v, 10, driverOffset))
        return answer(10, p10);
    return answer(8, p8);
}

// Turns the ped to the vehicle's heading and checks the spot where it stands; PlaceOutsideVehicle
// moves it if that spot is blocked. A null vehicle means the ped's own one.
void CCarDoorAccess::PlacePedBesideDoor(CPedEntity* ped, CVehicleEntity* v, int32_t door)
{
    if (!v)
        v = ped->vehicle;
    if (!v)
        return;
    const float heading = v->m_matrix ? std::atan2(-v->m_matrix->forward.x, v->m_matrix->forward.y) : v->GetHeading();
    ped->heading = ped->desiredHeading = heading;
    ped->ApplyHeading();

    if (v->physicsClass == 5) {
        if (ModelFlags(v) & 0x400u)
            ped->SetPosition(ped->GetPosition() + v->GetFullMatrix().up * 0.5f);
        // Tries a small nudge first, 0.3 down or 0.3 back depending on the vehicle flag, and
        // undoes it if the ped still collides, so the full move outside starts from the original
        // position.
        if (ped->ProbeCollisions(false)) {
            bool freed = false;
            if (v->HasVehicleFlag(1ull << 30)) {
                ped->GetPosition().z -= 0.3f;
                if (!ped->ProbeCollisions(false))
                    return;
                ped->GetPosition().z += 0.3f;
            } else {
                const CVec3 back = ped->GetFullMatrix().forward * 0.3f;
                ped->SetPosition(ped->GetPosition() - back);
                freed = !ped->ProbeCollisions(false);
                if (!freed)
                    ped->SetPosition(ped->GetPosition() + back);
            }
            if (!freed) {
                ped->PlaceOutsideVehicle(door, v, true);
                return;
            }
        }
        // The ped keeps nine tenths of the vehicle's speed plus a slight push down: (1, 0, 0)
        // becomes (0.9, 0, -0.1).
        ped->moveSpeed = CVec3(v->moveSpeed.x * 0.9f, v->moveSpeed.y * 0.9f, v->moveSpeed.z * 0.9f - 0.1f);
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        if (!ped->groundEntity)
            ped->SetGroundEntity(v);
        return;
    }

    // This is shared state for the grid's line tests. It has to be cleared on the way out, so a
    // return added between here and the end would leave later line tests ignoring this vehicle.
    CWorldGrid::lineTestIgnoredEntity = v;
    const CVec3 at = ped->GetPosition();
    bool blocked = false;
    // Two spheres of radius 0.4, one 0.2 below and one 0.2 above the ped's position, together
    // cover a height of 1.2.
    for (float dz : {-0.2f, 0.2f}) {
        CWorldEntity* hit =
            CWorldGrid::FindSphereContact(v, true, true, false, false, false, false, at.x, at.y, at.z + dz, 0.4f);
        if (hit && hit != v->attachedTo)
            blocked = true;
    }
    // The spheres can't notice a wall standing between vehicle and ped, so a line from the
    // vehicle's position is tested as well.
    if (!blocked && !CWorldGrid::IsLineClear(v->GetPosition(), at, true, false, false, true, false))
        blocked = true;
    if (blocked)
        ped->PlaceOutsideVehicle(door, v, true);
    CWorldGrid::lineTestIgnoredEntity = nullptr;
}

// Each test can refuse, roughly from cheap to costly, with the world trace last. It checks the
// vehicle's kind, origin and state, who drives it, and whether the ped's squad has a claim on it.
bool CCarDoorAccess::CanPedTakeVehicle(CVehicleEntity* v, CPedEntity* ped)
{
    if (v->vehicleKind == 3 || v->vehicleKind == 4 || v->vehicleKind == 11)
        return false;
    if (v->physicsClass != 0 && v->physicsClass != 9)
        return false;
    if (v->creationSource != 1 && v->creationSource != 3 && ped->vehicle != v)
        return false;
    const CPlacementMatrix& m = v->GetFullMatrix();
    // An up z below 0.3 is a tilt of more than about 72 degrees. The refusal applies once the
    // vehicle is at rest; while it still moves, these tests let it through.
    if ((m.up.z < 0.0f || (m.up.z < 0.3f && v->WheelsOnGround() < 4)) && v->IsAtRest(false))
        return false;
    if (!v->HasSeatPoint() || v->IsPoliceModel())
        return false;
    if (const CPedEntity* d = v->driver) {
        // Ped types outside 0 to 31 get an empty mask, because shifting by such an amount is
        // undefined; the relation tests then find nothing.
        const uint32_t bit = d->pedType >= 0 && d->pedType < 32 ? 1u << d->pedType : 0u;
        if (d->creatorKind == PED_CREATOR_MISSION || d->IsPlayerType() || d->pedType == ped->pedType ||
            (ped->relationWords[0] & bit) || (ped->relationWords[1] & bit) || IsSquadMateOrFriendly(ped, d))
            return false;
    }
    if (const CPedSquad* squad = FindSquadOfPed(ped)) {
        for (const CPedEntity* member : squad->members.slots) {
            if (!member)
                continue;
            if (member->vehicle == v && member->IsInVehicle())
                return false;
            // A squad member already on its way counts like one inside. The casts rely on type ids
            // 700 and 701 belonging to exactly these task classes.
            const CTask* t = PrimaryTask(member);
            const int32_t type = t ? t->GetTypeId() : -1;
            if ((type == 700 && static_cast<const CTaskComplexCarEntry700*>(t)->vehicle == v) ||
                (type == 701 && static_cast<const CTaskComplexCarEntry701*>(t)->vehicle == v))
                return false;
        }
    }
    if (v->fire || v->health <= 600.0f || v->IsOverturned() || v->IsLyingSideways())
        return false;
    const CCollisionShape* shape = v->GetCollisionShape();
    // Reaches from the centre to 1.5 beyond the nose: a box from -2.5 to 2.5 along y gives 4.0. A
    // hit on the vehicle itself counts as free, anything else as blocked ahead.
    const float reach = (shape ? (shape->box.max.y - shape->box.min.y) * 0.5f : 0.0f) + 1.5f;
    CCollisionContact contact;
    CWorldEntity* hit = nullptr;
    if (CWorldGrid::TraceLine(m.position, m.position + m.forward * reach, contact, hit, true, true, false, false,
                              false))
        return hit == v;
    return true;
}

bool CCarDoorAccess::DriverDoorLockProbe(const CVehicleEntity*, int32_t, const CPedEntity*) { return false; }

// ---- Animation ----

void CCarDoorAccess::StopPartialAnimsAndIdle(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // A blend delta this steep fades the anim out almost at once, and the flag has it deleted when
    // faded. It stays in the list during the walk, so fetching the next one from it is valid.
    for (CAnimBlendAssociation* a = AnimClumpGetAssociationWithFlags(clump, 0x1000); a; a = a->GetNextWithFlags(0x1000)) {
        a->flags |= ANIM_ASSOC_DELETE_FADED;
        a->blendDelta = -1000.0f;
    }
    AnimClumpBlendAnimation(clump, ped->animGroup, 3, 1000.0f);
}

void CCarDoorAccess::StopFlagged16Anims(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    for (CAnimBlendAssociation* a = AnimClumpGetAssociationWithFlags(clump, ANIM_ASSOC_PARTIAL); a;
         a = a->GetNextWithFlags(ANIM_ASSOC_PARTIAL)) {
        a->flags |= ANIM_ASSOC_DELETE_FADED;
        a->blendDelta = -1000.0f;
    }
}

void CCarDoorAccess::BlendSeatedAnim(CVehicleEntity* v, CPedEntity* ped, bool asDriver)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    int32_t group = 0;
    int32_t anim = 0;
    // On a two-wheeler driver and passenger use the same anim number, and the ride group makes the
    // difference between vehicles. Other vehicles use group 0 with the anim chosen by role and
    // seat height.
    if (v->GetTwoWheelerState()) {
        group = CMotorbikeEntity::RideAnimGroup(v);
        anim = 194;
    } else if (asDriver && v->physicsClass == 5) {
        anim = (ModelFlags(v) & 0x400u) ? 60 : 81;
    } else if (asDriver) {
        anim = v->HasVehicleFlag(VehicleFlag::lowSeating) ? 61 : 60;
    } else {
        anim = v->HasVehicleFlag(VehicleFlag::lowSeating) ? 65 : 64;
    }
    AnimClumpBlendAnimation(clump, group, anim, 1000.0f);
    ped->SetAllAnimsStopped();
}

// Tells passengers, not the driver. Each event carries the door of the ped that receives it, not
// the door being boarded, so it is worked out anew for each seat.
void CCarDoorAccess::TellOccupantsOfBoarding(CVehicleEntity* v, const CPedEntity* exceptPed, CPedEntity* boardingPed)
{
    // Both limits are needed: maxPassengers is the vehicle's own count, kSeats the size of the
    // array.
    for (int32_t seat = 0; seat < v->maxPassengers && seat < CVehicleEntity::kSeats; ++seat) {
        CPedEntity* p = v->passengers[seat];
        if (!p || p == exceptPed || p->HasPedFlag(55) || !p->mind)
            continue;
        p->mind->eventQueue.Post(CEventVehicleBoarded(boardingPed, v, DoorOfOccupant(v, p)), 0);
    }
}

// Decides from the running step which way the player ought to be pushing, then asks whether the
// stick points clearly elsewhere. Without a child task, or with one not listed, the ped's own
// heading is the reference.
bool CCarDoorAccess::PlayerWantsToBreakOff(CPedEntity* ped, CVehicleEntity* v, uint32_t startTime, const CTask* child)
{
    float b = ped->heading;
    bool doorStep = false;
    if (child) {
        switch (child->GetTypeId()) {
        case 704: case 802: case 803: case 804: case 820:
            doorStep = true;
            [[fallthrough]];
        case 203: case 208: case 801: case 805: case 807: case 808: case 812: case 816: case 829: {
            const CPlacementMatrix& m = v->GetFullMatrix();
            const bool right = CVec3::Dot(ped->GetPosition() - m.position, m.right) > 0.0f;
            // Turns the reference toward the vehicle: a ped on the right should face left, which
            // is heading plus a quarter turn. Upside down, the right vector points to the other
            // side, so half a turn is added.
            b = v->GetHeading() + (right ? kPi / 2.0f : -kPi / 2.0f);
            if (m.up.z < 0.0f)
                b += kPi;
            b = WrapAngleToPi(b);
            break;
        }
        default: break;
        }
    }
    // Fire ends the attempt before the pad is looked at, even with controls disabled.
    if (v->fire)
        return true;
    CControlPad* pad = CControlPad::ForPlayer(ped == CPlayerRecord::ms_players[1].ped ? 1 : 0);
    if (!pad || pad->disableFlags)
        return false;
    // Outside the door steps the stick and button are ignored for the first 500 ms, so the push
    // that led up to the entry doesn't cancel it at once. The unsigned difference stays right when
    // the clock wraps.
    if (!doorStep && CFrameClock::gameTimeMs - startTime < 500u)
        return false;
    if (doorStep && pad->IsEnterExitPressed())
        return true;
    return StickBreaksOff(static_cast<float>(pad->GetPedMoveX()), static_cast<float>(pad->GetPedMoveY()),
                          CGameCamera::viewHeading, b);
}

namespace {

// How far the stick's camera-relative heading lies from the reference heading, 0 to pi.
float StickOffset(float x, float y, float cameraHeading, float b)
{
    float angle = DirectionAngleRadians(0.0f, 0.0f, -x, y) - cameraHeading;
    // Brings the angle within half a turn of the reference, so the difference is the short way
    // round. An angle of 3.0 against -3.0 becomes -3.283 and gives 0.283 rather than 6.0.
    while (angle > b + kPi)
        angle -= 2.0f * kPi;
    while (angle < b - kPi)
        angle += 2.0f * kPi;
    return std::fabs(angle - b);
}

// The stick must be past 96 of 128: (60, 80) has length 100 and counts, while (96, 0) gives
// exactly 0.75 and doesn't.
bool StickPushed(float x, float y) { return std::sqrt(x * x + y * y) / 128.0f > 0.75f; }

} // namespace

bool CCarDoorAccess::StickBreaksOff(float x, float y, float cameraHeading, float b)
{
    return StickPushed(x, y) && StickOffset(x, y, cameraHeading, b) > 0.7853982f;
}

// Not the plain opposite of StickBreaksOff: a stick at rest gives false in both. When pushed, an
// offset of exactly 45 degrees counts as heading toward.
bool CCarDoorAccess::StickHeadsToward(float x, float y, float cameraHeading, float b)
{
    return StickPushed(x, y) && StickOffset(x, y, cameraHeading, b) <= 0.7853982f;
}

bool PlayerStickTowardDoor(const CPedEntity* ped, CVehicleEntity* vehicle, int32_t door, const CTask* running)
{
    // The running task has to exist, but its type plays no part in the answer.
    if (!ped || !vehicle || !running || !ped->IsPlayerType())
        return false;
    CControlPad* pad = CControlPad::ForPlayer(ped == CPlayerRecord::ms_players[1].ped ? 1 : 0);
    if (!pad || pad->disableFlags)
        return false;
    // The heading the ped would face walking straight to the door.
    const CVec3 at = ped->GetPosition();
    const CVec3 doorAt = CCarDoorAccess::DoorPosition(vehicle, door);
    const float toDoor = DirectionAngleRadians(doorAt.x, doorAt.y, at.x, at.y);
    return CCarDoorAccess::StickHeadsToward(static_cast<float>(pad->GetPedMoveX()),
                                            static_cast<float>(pad->GetPedMoveY()), CGameCamera::viewHeading, toDoor);
}

bool CCarDoorAccess::ForcePedIntoVehicle(CPedEntity* ped, CVehicleEntity* v, int32_t door, bool asDriver)
{
    if (asDriver) {
        // The placing task is run once by hand from the stack and doesn't go through the task
        // manager, unlike the drive task below, which is allocated and assigned in slot 3.
        CTaskSimplePlaceInCar place(v, nullptr);
        place.warp = true;
        place.Perform(ped);
        if (ped->mind)
            ped->mind->taskManager.AssignPrimary(
                new CTaskComplexDrive711(v, v->driveState.driveStyle, static_cast<float>(v->driveState.cruiseSpeed), true),
                3);
        return true;
    }
    // Used further down to decide whom the newcomer gets along with; -1 for a door without a
    // passenger seat means no fellow passengers are visited.
    const int32_t seat = HasTwoWheelerSeating(v) ? (door == 9 || door == 11 ? 0 : -1) : SeatOfDoor(v, door);
    CTaskSimplePlaceInCarAsPassenger place(v, door, nullptr);
    place.warp = true;
    place.Perform(ped);
    if (v->physicsClass == 9 && ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskComplexDrive(v, false), 3);
    // Marks each ped's type in the other's first relation word. Peds created by a mission keep
    // their own word as it is, and types outside 0 to 31 are skipped because they have no bit.
    auto respect = [](CPedEntity* a, CPedEntity* b) {
        if (!a || !b)
            return;
        if (a->creatorKind != PED_CREATOR_MISSION && b->pedType >= 0 && b->pedType < 32)
            a->relationWords[0] |= 1u << b->pedType;
        if (b->creatorKind != PED_CREATOR_MISSION && a->pedType >= 0 && a->pedType < 32)
            b->relationWords[0] |= 1u << a->pedType;
    };
    respect(ped, v->driver);
    // Covers the passengers in lower seats: someone put in seat 2 is paired with seats 0 and 1,
    // someone in seat 0 with the driver alone. Empty seats fall out at the null check.
    for (int32_t s = 0; s < seat; ++s)
        respect(ped, v->passengers[s]);
    return true;
}
