// The mind's collision step: turns the ped's last collision of the frame into contact events and hurts.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kTrainKind = 6;
constexpr int32_t kWeaponVehicle = 49;
constexpr int32_t kWeaponHeavyObject = 54;
constexpr int32_t kBodyPartTorso = 3;
constexpr int32_t kSpeechBump = 28;
constexpr uint64_t kStaticObjectFlags = ENTITY_FLAG_AT_REST_MASK;
// This is 0.05 squared, so speeds are compared without taking a square root.
constexpr float kSlowVehicleSpeedSq = 0.0025f;
constexpr float kPlayerHitCap = 20.0f;

// The walk move state of the ped's reach-point leaf, 1 without one.
int16_t WalkMoveState(const CPedEntity* ped)
{
    const CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    // The cast holds only for a leaf that IsReachPointTask has accepted, so the test has to come
    // first.
    return IsReachPointTask(leaf) ? static_cast<int16_t>(static_cast<const CTaskSimpleReachBase*>(leaf)->moveMode)
                                  : int16_t{1};
}

bool Hates(const CPedEntity* ped, const CPedEntity* other)
{
    // The word holds one bit per ped type, and only the feelings of the first ped are read: the
    // other may well not hate back.
    return (ped->relationWords[4] & CPedTypeRelations::TypeBit(other->pedType)) != 0;
}

// The impulse less what the ped's own walk pushed into the obstacle.
float ImpactLessOwnWalk(const CPedEntity* ped, float impulse)
{
    // Off its feet a ped does not push with its walk, so the whole impulse counts.
    if (!ped->IsStanding())
        return impulse;
    const CVec3& n = ped->m_damageNormal;
    // A negative d means the walk runs against the contact normal, into the obstacle. With d =
    // -0.05, a mass of 70 and an impulse of 5, the walk accounts for 3.5 and 1.5 is left. The
    // result stops at 0, and a walk along or away from the obstacle takes nothing off.
    const float d = n.x * ped->animVelocity[0] + n.y * ped->animVelocity[1];
    return d < 0.0f ? std::max(0.0f, impulse + d * ped->m_mass) : impulse;
}

float WrapAngle(float a)
{
    // Takes off whole turns until the angle lies within -pi to pi: 3.5 becomes about -2.78.
    // ComesAtPlayer needs that range, because it compares the size of the angle with both 0 and
    // pi.
    while (a > kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// Whether a moving vehicle comes at the player rather than brushing past: along its length when the player is
// ahead of or behind it, sideways otherwise.
bool ComesAtPlayer(const CPedEntity* player, CVehicleEntity* vehicle)
{
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CCollisionShape* shape = vehicle->GetCollisionShape();
    // Without a shape both extents are zero: the centre becomes the vehicle's own origin and the
    // corner angle 0, so the sideways test below is the one used.
    const CVec3 min = shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 max = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 centre = MultiplyPoint(m, (min + max) * 0.5f);
    const CVec3 toCentre = centre - player->GetPosition();
    const float w = WrapAngle(vehicle->GetHeading() - std::atan2(-toCentre.x, toCentre.y));
    // The angle from the length axis to a corner of the box. A vehicle 2 wide and 4 long gives
    // atan2(2, 4), about 0.46 radians, so a player within some 27 degrees of the nose or tail line
    // counts as ahead or behind.
    const float corner = std::atan2(max.x - min.x, max.y - min.y);
    const CVec3& v = vehicle->moveSpeed;
    float g;
    if (std::fabs(w) < corner || std::fabs(w) > kPi - corner) {
        CVec3 u = player->GetPosition() - vehicle->GetPosition();
        u.MakeUnit();
        g = CVec3::Dot(u, v);
    } else {
        // The sign of w picks the side the player is on. With heading 0 and the player to the
        // right, w is about -pi/2 and the right axis is used, so g is positive when the vehicle
        // slides towards the player.
        g = CVec3::Dot(w > 0.0f ? m.right * -1.0f : m.right, v);
    }
    return g > 0.1f;
}

// A ped riding on a vehicle is hurt by it without a reaction of its own.
void HurtByCarryingVehicle(CPedEntity* ped, CVehicleEntity* vehicle, float impulse)
{
    CPedDamageInfo damage(vehicle, kWeaponVehicle, kBodyPartTorso, 0, impulse);
    // The hurt event is only a local here, used to ask whether it concerns the ped and to take the
    // damage result. It is not put in the event queue, which is why no reaction follows.
    CEventHurt hurt(vehicle, CFrameClock::gameTimeMs, kWeaponVehicle, kBodyPartTorso,
                          CPedGeometry::SideHitBy(ped, vehicle), ped->IsInVehicle() ? 1 : 0);
    if (hurt.ConcernsPed(ped))
        damage.ApplyToPed(ped, hurt.result, true);
}

bool IsAttachedToVehicle(const CPedEntity* ped)
{
    return ped->attachedTo && ped->attachedTo->GetType() == ENTITY_TYPE_VEHICLE;
}

void Post(CPedEntity* ped, const CEvent& event)
{
    if (ped->mind)
        ped->mind->eventQueue.Post(event, 0);
}

void CountPlayerBump(CPedEntity* ped)
{
    if (ped->mind)
        ped->mind->bumpWatch.CountPlayerBump();
}

// The player in a balaclava is heard bumping into things.
void MakeDisguisedNoise(CPedEntity* player, CWorldEntity* entity, float impulse)
{
    if (!player->playerData || !player->playerData->outfit || !player->playerData->outfit->IsWearingBalaclava())
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    float level = 0.0f;
    const CPhysicalEntity* object = entity->GetType() == ENTITY_TYPE_OBJECT ? AsPhysical(entity) : nullptr;
    // An object that turns only about its vertical axis is judged by its spin and not by the
    // impulse. When it turns too slowly or too soon after the last noise, the function ends here
    // and does not fall back to the bump rule.
    if (object && object->HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        if (std::fabs(object->turnSpeed.z) <= 0.04f || now - CPedMind::lastTurningObjectNoiseTime <= 2000)
            return;
        CPedMind::lastTurningObjectNoiseTime = now;
        level = 40.0f;
    } else {
        // Each kind of noise has its own wait, over 2000 ms for turning objects and over 1000 ms
        // for bumps. A bump that is too weak returns before the time is stored, so it does not
        // restart the wait. An impulse of 2 gives level 30, one of 4 gives 40.
        if (impulse <= 1.0f || now - CPedMind::lastBumpNoiseTime <= 1000)
            return;
        CPedMind::lastBumpNoiseTime = now;
        level = impulse > 3.0f ? 40.0f : 30.0f;
    }
    if (CGlobalEventQueue* global = CGlobalEventQueue::Instance())
        global->Post(CEventNoise(player, level), 0);
}

} // namespace

void CPedMind::ProcessCollisionEvents()
{
    CPedEntity* p = ped;
    CWorldEntity* e = p->m_damageEntity;
    const float impulse = p->m_damageImpulse;
    // With nothing hit there is nothing to post, but the vehicle mark must still be cleared, or it
    // would hide a vehicle contact in a later frame.
    if (!e || impulse == 0.0f) {
        hitByVehicleThisFrame = 0;
        return;
    }
    const int16_t moveState = WalkMoveState(p);
    const int16_t piece = p->m_damagePiece;
    const CVec3 normal = p->m_damageNormal;
    const CVec3 point = p->m_damagePoint;

    switch (e->GetType()) {
    case ENTITY_TYPE_BUILDING:
        eventQueue.Post(CEventBuildingContact(piece, e, normal, point, moveState, impulse), 0);
        if (p->IsPlayerType())
            MakeDisguisedNoise(p, e, impulse);
        break;

    case ENTITY_TYPE_VEHICLE: {
        // The ped has already been dealt with as hit by a vehicle, so this contact must not hurt
        // it a second time.
        if (hitByVehicleThisFrame)
            break;
        auto* vehicle = static_cast<CVehicleEntity*>(e);
        const float speedSq = vehicle->moveSpeed.LengthSquared();
        // A standing ped with no ground entity, caught unresolved by a fixed train moving faster
        // than 0.01, is struck with a set 15 and not with the measured impulse.
        if (vehicle->vehicleKind == kTrainKind && vehicle->HasPhys(PHYS_FIXED) &&
            p->HasFlag(ENTITY_FLAG_UNRESOLVED) && p->IsStanding() && speedSq > 0.0001f && !p->groundEntity)
            p->OnStruckByVehicle(vehicle, false, 15.0f);
        const float ownImpact = ImpactLessOwnWalk(p, impulse);
        // Above a speed of 0.05 the vehicle strikes. A player is hit only when it comes at them,
        // with their own walk taken off and at most 20; other peds on foot take the full impulse.
        if (speedSq > kSlowVehicleSpeedSq) {
            if (p->IsPlayerType()) {
                if (ComesAtPlayer(p, vehicle))
                    p->OnStruckByVehicle(vehicle, false, std::min(ownImpact, kPlayerHitCap));
            } else if (IsAttachedToVehicle(p)) {
                HurtByCarryingVehicle(p, vehicle, impulse);
            } else {
                p->OnStruckByVehicle(vehicle, false, impulse);
            }
        } else if (IsAttachedToVehicle(p)) {
            HurtByCarryingVehicle(p, vehicle, impulse);
        } else if (!p->IsPlayerType()) {
            // A slow vehicle is only an obstacle to a ped that is not riding on one. A player gets
            // neither event nor hurt from it.
            eventQueue.Post(CEventVehicleContact(piece, vehicle, normal, point, static_cast<uint8_t>(moveState), 0,
                                                 impulse),
                            0);
        }
        break;
    }

    case ENTITY_TYPE_PED: {
        auto* o = static_cast<CPedEntity*>(e);
        const int16_t otherMoveState = WalkMoveState(o);
        // The event kind depends on who is the player: kind 4 goes to a player, kind 3 to a ped
        // bumped by one, and the plain ped contact to two ordinary peds. The mirrored posts below
        // keep the same rule from the other ped's side.
        if (p->IsPlayerType()) {
            eventQueue.Post(CEventKind4(piece, o, normal, point, moveState, otherMoveState, impulse), 0);
            o->Speak(kSpeechBump);
        } else if (o->IsPlayerType()) {
            eventQueue.Post(CEventKind3(piece, o, normal, point, moveState, otherMoveState, impulse), 0);
            bumpWatch.CountPlayerBump();
            p->Speak(kSpeechBump);
            if (Hates(p, o))
                eventQueue.Post(CEventKind36(o, 200), 0);
        } else {
            eventQueue.Post(CEventPedContact(piece, o, normal, point, moveState, otherMoveState, impulse), 0);
        }
        // The other ped may not have collided itself this frame: it learns of the bump from this side.
        if (!o->m_damageEntity) {
            // The normal is turned round because the other ped sees the contact from the opposite
            // side.
            const CVec3 back = normal * -1.0f;
            if (o->IsPlayerType()) {
                Post(o, CEventKind4(piece, p, back, point, moveState, otherMoveState, impulse));
            } else if (!p->IsPlayerType()) {
                Post(o, CEventPedContact(piece, p, back, point, moveState, otherMoveState, impulse));
            } else {
                Post(o, CEventKind3(piece, p, back, point, moveState, otherMoveState, impulse));
                CountPlayerBump(o);
                if (Hates(o, p))
                    Post(o, CEventKind36(p, 200));
            }
        }
        break;
    }

    case ENTITY_TYPE_OBJECT: {
        const bool isStatic = e->HasFlag(kStaticObjectFlags);
        // An object at rest keeps the full impulse, as it can only lead to a contact event and
        // never to the hurt below.
        const float impact = isStatic ? impulse : ImpactLessOwnWalk(p, impulse);
        const float limit = p->IsPlayerType() ? 2.0f : 1.0f;
        const CPhysicalEntity* object = AsPhysical(e);
        if (impact > limit && p->IsStanding() && !isStatic && e != p->groundEntity &&
            !(object && object->attachedTo == e)) {
            // The amount grows with the impact relative to the limit, cut to a whole number. An
            // impact of 3 costs an ordinary ped 30 but a player 15, since the player's limit is
            // twice as high.
            const float amount = static_cast<float>(static_cast<int32_t>(impact * 10.0f / limit));
            CWeaponInstance::RaiseDamageEvent(p, e, kWeaponHeavyObject, amount, kBodyPartTorso,
                                              p->GetSideOfDirection(normal * -1.0f));
            p->SetDamageEntity(e);
        } else {
            eventQueue.Post(CEventObjectContact(piece, e, normal, point, moveState, impulse), 0);
        }
        if (p->IsPlayerType())
            MakeDisguisedNoise(p, e, impulse);
        break;
    }

    default:
        break;
    }
    hitByVehicleThisFrame = 0;
}
