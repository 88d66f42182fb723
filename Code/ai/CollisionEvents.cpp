// Whether a bump, or a near bump, still matters to a ped: the tests of the collision-class events.
#include <cmath>
#include <initializer_list>

#include "Code/Core/NameKey.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/VehicleImpactTasks.h"
#include "Code/tasks/WalkRoundTasks.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kBoatClass = 5;
constexpr uint32_t kObjectFlagNoWalkRound = 0x20;
// The cosines of 160 and 150 degrees: the ped must face the surface to within 20 degrees for the
// first bound and 30 for the second.
constexpr float kFacingCos = -0.9397f;
constexpr float kHeadOnCos = -0.866f;

bool Living(const CPedEntity* ped) { return ped && ped->IsLiving(); }

CVec3 ForwardOf(const CWorldEntity* e)
{
    // An entity without a matrix has its direction worked out from the heading: 0 looks along +Y,
    // and a quarter turn gives (-1, 0, 0).
    if (e->m_matrix)
        return e->m_matrix->forward;
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

// The horizontal part of the normal made unit, against the ped's forward direction.
float FlatDot(const CVec3& normal, const CPedEntity* ped)
{
    // Dropping z first makes a leaning wall count by its direction on the ground: normal (0, -0.8,
    // 0.6) against forward (0, 1, 0) gives -1, not -0.8.
    CVec3 flat(normal.x, normal.y, 0.0f);
    flat.MakeUnit();
    return CVec3::Dot(flat, ForwardOf(ped));
}

CVehicleEntity* AsVehicle(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

// FindTask, CurrentPrimary and CurrentLeaf all go through here, so a null ped or one without a
// mind reads as having no task.
const CPedTaskManager* Tasks(const CPedEntity* ped) { return ped && ped->mind ? &ped->mind->taskManager : nullptr; }

CTask* FindTask(const CPedEntity* ped, int32_t type)
{
    const CPedTaskManager* tasks = Tasks(ped);
    return tasks ? tasks->FindCurrentTaskOfType(type) : nullptr;
}

CTask* CurrentPrimary(const CPedEntity* ped)
{
    const CPedTaskManager* tasks = Tasks(ped);
    return tasks ? tasks->CurrentPrimary() : nullptr;
}

CTask* CurrentLeaf(const CPedEntity* ped)
{
    const CPedTaskManager* tasks = Tasks(ped);
    return tasks ? tasks->CurrentLeaf() : nullptr;
}

// -1 for no task equals none of the type numbers compared below, so callers need no null test of
// their own.
int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

// The first of the partner task types the ped runs, 0 for none.
int32_t PartnerTaskType(const CPedEntity* ped, std::initializer_list<int32_t> types)
{
    // The order of the list decides for a ped that runs two of them, so two peds are comparable
    // only when asked with the same list.
    for (int32_t type : types)
        if (FindTask(ped, type))
            return type;
    return 0;
}

// The vehicle tows the other or is towed by it.
bool IsTowPartner(const CVehicleEntity* vehicle, const CWorldEntity* other)
{
    return other && (vehicle->tower == other || vehicle->towed == other);
}

// Inside means strictly behind all four planes, with height ignored. For normal (1, 0) and offset
// -3, x = 2 gives -1 and is inside, while x = 3 gives 0 and is outside.
bool InsideEdgePlanes(const CVec3 normals[4], const float offsets[4], const CVec3& p)
{
    for (int32_t i = 0; i < 4; ++i)
        if (normals[i].x * p.x + normals[i].y * p.y + offsets[i] >= 0.0f)
            return false;
    return true;
}

// The two escalator step models.
bool IsEscalatorStepModel(int32_t model) { return CTaskSimpleStandOnEscalator::IsEscalatorStep(model); }

// Types 2, 3, 4, 13 and 67 rank above the rest of their class.
bool OutranksCollisionClass(const CEvent& self, const CEvent& other)
{
    // Another event of the class gives way whatever its level; any other is compared by level, and
    // a tie goes to self.
    return IsCollisionClassEvent(&other) || self.PriorityLevel() >= other.PriorityLevel();
}

} // namespace

bool CEventVehicleContact::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped))
        return false;
    // A forced contact skips all the tests below, even the one that there is a vehicle; only the
    // living test stands before it.
    if (forced)
        return true;
    CVehicleEntity* vehicle = AsVehicle(other);
    // The normal must point against the ped's forward: walking straight in gives -1 and goes on,
    // grazing along the side gives about 0 and is dropped.
    if (!vehicle || ped->IsInVehicle() || vehicle->physicsClass == kBoatClass ||
        CVec3::Dot(normal, ForwardOf(ped)) > -0.35f)
        return false;

    CTask* leaf = CurrentLeaf(ped);
    if (IsReachPointTask(leaf)) {
        const CVec3& position = ped->GetPosition();
        const CVec3& target = static_cast<const CTaskSimpleReachBase*>(leaf)->target;
        // A target on the ped's own side of the box can be reached without rounding the vehicle,
        // so the contact is normally dropped.
        if (CPedGeometry::SideOfEntityBox(position, vehicle) == CPedGeometry::SideOfEntityBox(target, vehicle)) {
            // Same side: only a towing pair, whose boxes the route may cross, keeps the contact.
            if (!vehicle->tower && !vehicle->towed)
                return false;
            CVec3 normals[4];
            float offsets[4];
            CPedGeometry::EntityBoxEdgePlanes(vehicle, normals, offsets, position.z);
            // The towing pair's contact is dropped only when ped and target both lie outside the
            // box's edge planes; one end inside keeps it.
            if (!InsideEdgePlanes(normals, offsets, position) && !InsideEdgePlanes(normals, offsets, target))
                return false;
        }
    }

    CTask* primary = CurrentPrimary(ped);
    if (!primary)
        return true;
    if (primary->GetTypeId() == 508) {
        auto* walk = static_cast<CTaskComplexWalkRoundCar*>(primary);
        // The ped is walking round this very car already; a new contact would only start the same
        // walk over.
        if (walk->vehicle == vehicle)
            return false;
        // The ped walks round one half of a towing pair and has bumped the other. This test
        // changes the running task: it is turned to the bumped vehicle with its passing side kept,
        // and the contact still counts.
        if (IsTowPartner(vehicle, walk->vehicle))
            walk->SetVehicle(vehicle, walk->passingSide);
        return true;
    }
    // The reaction to this vehicle is already running; a hit by a different one still counts.
    if (primary->GetTypeId() == 505)
        return static_cast<const CTaskComplexHitByVehicle*>(primary)->vehicle != vehicle;
    return true;
}

bool CEventPedContact::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || ped->attachedTo)
        return false;
    const CPedEntity* o = AsPed(other.Get());
    if (!o || ped->IsInVehicle() || o->IsInVehicle() || (o->mind && o->mind->stuckFrames > 30) ||
        (ped->mind && ped->mind->DislikesOrHates(o)))
        return false;
    // Up to move state 3 a bump counts only when the other ped leads its squad; from 4 on, any ped
    // will do.
    if (moveState <= 3) {
        const CPedSquad* squad = FindSquadOfPed(o);
        if (!squad || squad->LeaderPed() != o)
            return false;
    }
    // With a unit normal, -0.5 means the ped must face the other to within 60 degrees.
    if (CVec3::Dot(normal, ForwardOf(ped)) > -0.5f)
        return false;
    const int32_t partner = PartnerTaskType(ped, {1202, 1203});
    // Two peds both running 1202 do not disturb each other; one in 1202 and one in 1203 do.
    if (partner && partner == PartnerTaskType(o, {1202, 1203}))
        return false;
    if (const CTask* primary = CurrentPrimary(ped);
        primary && primary->GetTypeId() == 917 && static_cast<const CTaskComplexAvoidOthPed*>(primary)->other == o)
        return false;
    const CTask* attack = FindTask(ped, 1000);
    // Bumping the attack target is ignored only while 1019 runs beside 1000; without it an
    // attacker reacts to its target like to any other ped.
    if (attack && static_cast<const CTaskComplexAttackPed*>(attack)->target == o && FindTask(ped, 1019))
        return false;
    return true;
}

bool CEventPedContact::Outranks(const CEvent& o) const { return OutranksCollisionClass(*this, o); }

bool CEventObjectContact::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || ped->attachedTo || !other || ped->IsPlayerType() || !Living(ped))
        return false;
    const CWorldEntity* e = other;
    // The type is tested before the cast because objectFlags exists only on objects; contacts with
    // anything else count without that flag.
    return e->GetType() != ENTITY_TYPE_OBJECT ||
           !(static_cast<const CObjectEntity*>(e)->objectFlags & kObjectFlagNoWalkRound);
}

bool CEventObjectContact::IsFacing(const CPedEntity* ped) const { return FlatDot(normal, ped) < kFacingCos; }

bool CEventBuildingContact::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || ped->IsPlayerType())
        return false;
    // A normal with z above 0.707 belongs to a surface tilted less than 45 degrees, one to stand
    // on rather than to avoid. Entity flag bit 6 lifts that exemption, so even the top of such an
    // entity counts.
    const bool floor = normal.z > 0.707f && !(other && other->HasFlag(ENTITY_FLAG_BIT6));
    if (moveState == 1 || floor || ped->attachedTo)
        return false;
    const float x = FlatDot(normal, ped);
    if (x > -0.422f)
        return false;
    const CPedEventResponder* responder = ped->mind ? &ped->mind->responder : nullptr;
    const CEvent* current = responder ? responder->CurrentEvent() : nullptr;
    // While a contact with the same building is being answered, a repeat needs a more direct
    // approach. At x = -0.45 the first contact counts and the repeat does not; at -0.55 both do.
    if (current && current->TypeId() == 6 && static_cast<const CEventBuildingContact*>(current)->other == other &&
        x > -0.5f)
        return false;
    return !FindTask(ped, 267) && (!responder || responder->CurrentEventType() != 31);
}

bool CEventBuildingContact::IsHeadOn(const CPedEntity* ped) const { return FlatDot(normal, ped) < kHeadOnCos; }

bool CEventBuildingContact::IsSmallObstacle() const
{
    const CWorldEntity* building = other;
    if (!building)
        return false;
    // The flag settles it before the shape is read, so such an entity is small even without a
    // collision shape.
    if (building->HasFlag(ENTITY_FLAG_BIT6))
        return true;
    const CCollisionShape* shape = building->GetCollisionShape();
    if (!shape)
        return false;
    // Under 6 both ways on the ground is small at any height; under 2 high, one short side is
    // enough. A 5 x 5 x 20 pillar and a 30 x 1 x 1.5 wall are small, a 30 x 1 x 3 wall is not.
    const CVec3 size = shape->box.max - shape->box.min;
    const bool narrow = size.x < 6.0f && size.y < 6.0f;
    return narrow || (size.z < 2.0f && (size.x < 6.0f || size.y < 6.0f));
}

bool CEventPedComing::ConcernsPed(CPedEntity* p) const
{
    const CPedEntity* o = AsPed(ped.Get());
    if (!Living(p) || !o || flag == 1)
        return false;
    const int32_t partner = PartnerTaskType(p, {1202, 1215, 1203});
    if (partner && partner == PartnerTaskType(o, {1202, 1215, 1203}))
        return false;
    // The ped follows the other's footsteps, so being near it is the aim and nothing to avoid.
    if (const CTask* follow = FindTask(p, 936);
        follow && static_cast<const CTaskComplexFollowPedFootsteps*>(follow)->target == o)
        return false;
    if (const CTask* attack = p->mind ? p->mind->FindTaskInPrimaryChains(1000) : nullptr;
        attack && static_cast<const CTaskComplexAttackPed*>(attack)->target == o)
        return false;
    // A ped that is not walking to a point has no route for the other to cross, so the event
    // lapses.
    return IsReachPointTask(CurrentLeaf(p));
}

bool CEventPedComing::Outranks(const CEvent& o) const { return OutranksCollisionClass(*this, o); }

bool CEventKind67::Outranks(const CEvent& o) const { return OutranksCollisionClass(*this, o); }

bool CEventKind44::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || ped->IsPlayerType() || !Living(ped))
        return false;
    CWorldEntity* object = entity;
    const CPhysicalEntity* physical = AsPhysical(object);
    // An object attached to the ped moves along with it and cannot stand in its way.
    if (!object || flag == 1 || ped->attachedTo || (physical && physical->attachedTo == ped) ||
        object->HasFlag(0x20))
        return false;
    const CCollisionShape* shape = object->GetCollisionShape();
    if (!shape)
        return false;
    const CVec3 size = shape->box.max - shape->box.min;
    // A box that is nearly flat in any one direction is no obstacle: 2 x 2 x 0.005 is dropped.
    if (size.x < 0.01f || size.y < 0.01f || size.z < 0.01f)
        return false;
    const CTask* primary = CurrentPrimary(ped);
    if (!primary)
        return true;
    // Type 939 would be asked the same, but no task of that type is ever built.
    return primary->GetTypeId() != 510 || static_cast<const CTaskComplexWalkRoundObject*>(primary)->entity != object;
}

bool CEventKind56::ConcernsPed(CPedEntity* ped) const
{
    if (!ped)
        return false;
    const CTask* entry = FindTask(ped, 701);
    CTask* leaf = CurrentLeaf(ped);
    // A player-type ped is concerned only while a task moves it: a car entry (701) or a walk to a
    // point.
    if (ped->IsPlayerType() && !entry && !IsReachPointTask(leaf))
        return false;
    if (!Living(ped) || ped->IsInVehicle() || flag == 1)
        return false;
    CVehicleEntity* vehicle = AsVehicle(entity);
    if (CTask* walk = FindTask(ped, 508)) {
        auto* round = static_cast<CTaskComplexWalkRoundCar*>(walk);
        // The same retargeting as in CEventVehicleContact, but here the answer is false either
        // way, since the running walk deals with the vehicle.
        if (vehicle && round->vehicle != vehicle && IsTowPartner(vehicle, round->vehicle))
            round->SetVehicle(vehicle, round->passingSide);
        return false;
    }
    if (ped->attachedTo || !vehicle)
        return false;
    if (vehicle->vehicleKind == -1 || vehicle->vehicleKind == 7 || vehicle->vehicleKind == 8)
        return false;

    CVec3 target;
    bool haveTarget = false;
    // The walk's target is taken first; a car entry found below replaces it with its own target
    // point, as the leaf may be just one leg of the way to the car.
    if (TypeOf(leaf) == 900) {
        target = static_cast<const CTaskSimpleReachBase*>(leaf)->target;
        haveTarget = true;
    }
    if (entry) {
        const auto* enter = static_cast<const CTaskComplexCarEntry*>(entry);
        if (enter->vehicle == vehicle && vehicle->vehicleKind == 4)
            return false;
        target = enter->GetTargetPoint();
        haveTarget = true;
    }
    // With no destination known, the vehicle counts as in the way.
    if (!haveTarget)
        return true;
    CVec3 nearest;
    CPedGeometry::NearestPointOnEntityBox(ped, vehicle, nearest);
    // Seen from the box point nearest the ped, the target must lie on another side; on the same
    // side the vehicle does not block the way.
    return CPedGeometry::SideOfEntityBox(nearest, vehicle) != CPedGeometry::SideOfEntityBox(target, vehicle);
}

bool CEventKind46::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || moveState == 1)
        return false;
    const CTask* leaf = CurrentLeaf(ped);
    if (!IsReachPointTask(leaf))
        return false;
    CCollisionSphere fire;
    fire.Set(position, radius, 0, 0, 0);
    CVec3 entry, exit;
    // Concerned only if the straight line from the ped to its walk target cuts the sphere; the
    // entry and exit points are required by the call and not used.
    return CCollisionTests::ClipSegmentToSphere(fire, ped->GetPosition(),
                                                static_cast<const CTaskSimpleReachBase*>(leaf)->target, entry, exit);
}

// Both helpers accept a null ped, and Living then makes the answer false.
bool CEventKind59::ConcernsPed(CPedEntity* ped) const { return !FindTask(ped, 604) && Living(ped); }

bool CEventKind33::ConcernsPed(CPedEntity* ped) const
{
    if (!ped)
        return false;
    const int32_t primary = TypeOf(CurrentPrimary(ped));
    if (primary == 108 || primary == 513 || primary == 240 || TypeOf(CurrentLeaf(ped)) == 207)
        return false;
    // The plain fields are read first, so the geometry is asked only about a free ped that uses
    // collision.
    if (ped->m_damageEntity || !ped->HasFlag(ENTITY_FLAG_USES_COLLISION) || ped->attachedTo ||
        !CPedGeometry::IsPedUnsupported(ped))
        return false;
    return Living(ped);
}

bool CEventKind58::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || !ped->fire || ped->HasPhys(PHYS_IMMUNE_TO_FIRE) || TypeOf(CurrentPrimary(ped)) == 250)
        return false;
    // An empty secondary slot gives -1, which differs from 255, so the ped without a task there is
    // still concerned.
    const CTask* upper = ped->mind ? ped->mind->taskManager.GetSecondary(4) : nullptr;
    return TypeOf(upper) != 255 && Living(ped);
}

bool CEventKind74::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || ped->IsPlayerType() || !ped->groundEntity)
        return false;
    return IsEscalatorStepModel(ped->groundEntity->m_modelIndex);
}

int32_t CEventKind93::PriorityLevel() const
{
    const CPedEntity* stuck = AsPed(ped.Get());
    if (!stuck || !stuck->mind || stuck->mind->responder.CurrentEventType() == 93)
        return 63;
    int32_t waiting = 0;
    for (const CEvent* e : stuck->mind->eventQueue.events)
        waiting += e ? 1 : 0;
    // The level follows the ped's queue: one waiting event leaves it at 63, two raise it to 75. It
    // can thus change between two calls.
    return waiting > 1 ? 75 : 63;
}

bool CEventKind93::ConcernsPed(CPedEntity* p) const
{
    return p && !p->HasPedFlag(PED_FLAG_ON_GROUND) && p->mind && p->mind->stuckWatch.result != 0;
}

bool CEventKind93::Outranks(const CEvent& other) const
{
    // Against levels up to 73 this wins even at its own 63. Above that, or against another of type
    // 93, the real levels count: a 74 is beaten at 75 but not at 63.
    if (other.PriorityLevel() <= 73 && other.TypeId() != 93)
        return true;
    return PriorityLevel() >= other.PriorityLevel();
}
