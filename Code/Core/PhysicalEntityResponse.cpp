/*
 * Turns one contact into impulses, knock-loose decisions and friction for the entities that share
 * it. The contact normal points towards the entity a method is called on, so a negative speed
 * along it means the two are approaching. Hits on static things change this entity alone, while
 * hits between two physical entities go through PairResponse, which first asks KnockLoose whether
 * a partner at rest holds, breaks or comes free. Impulse sizes go back to the caller through p and
 * q. Friction is worked out separately from the sliding speed across the normal.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"

namespace {

// Speed gained per unit of time step. Times Step() it sets the speed below which a body counts as
// resting, and it scales the spring push of soft contacts.
constexpr float kGravity = 0.008f;

float Step() { return CFrameClock::timeStep; }
// A zero divisor gives 0 instead of infinity or NaN, so a body without mass gets no push and its
// speeds stay finite.
float SafeDiv(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// The strength passed in is built from an impulse divided by the mass that took part, so it is
// close to a change of speed and light and heavy bodies compare fairly. The flag is 0 for a
// contact judged to be resting and 1 otherwise.
void Report(CWorldEntity* a, CWorldEntity* b, uint8_t sa, uint8_t sb, const CCollisionContact& c, float strength,
            int32_t flag)
{
    CAudioSystem::ReportCollision(a, b, sa, sb, c.point, &c.normal, false, strength, static_cast<float>(flag), false);
}

// The test for a negative index comes first, so an unset cue ball model cannot match an entity
// whose own model index is also negative.
bool IsCue(const CWorldEntity* e)
{
    return CPhysicalEntity::ms_cueBallModel >= 0 && e->m_modelIndex == CPhysicalEntity::ms_cueBallModel;
}

// Moves an entity that already finished its step back by one step of its own speeds, so the next pass runs it again.
void StepBack(CPhysicalEntity* e)
{
    if (!e->HasFlag(ENTITY_FLAG_COLLISION_DONE))
        return;
    // Negating both speeds before and after ApplySpeed runs the step backwards yet leaves the
    // entity heading the way it was. Call this before giving the entity an impulse: afterwards the
    // speeds would no longer be those it moved with.
    e->moveSpeed = -e->moveSpeed;
    e->turnSpeed = -e->turnSpeed;
    e->ApplySpeed();
    e->moveSpeed = -e->moveSpeed;
    e->turnSpeed = -e->turnSpeed;
    e->m_flags &= ~ENTITY_FLAG_COLLISION_DONE;
}

// Wakes the partner and credits the current player. The value added to statistic 125 is 30 plus a
// remainder below 30, so 30 to 59 for a non-negative random number. Callers then let the pair
// response do the pushing.
void KnockLooseWithStatistics(CWorldEntity* b)
{
    b->SetAtRest(false);
    CPlayerRecord::Get(-1).mayhemCount += 2;
    CStatTracker::AddValue(125, static_cast<float>(30 + GameRandom() % 30));
}

} // namespace

// Speed of the contact point, r being measured from the entity's position. A vehicle with
// PHYS_EXTRA_CONTACT_SPEED touched on surface 65 also gets the speed of its moving part there, so
// the part can strike something while the vehicle itself stands still.
CVec3 CPhysicalEntity::ContactSpeed(const CVec3& r, uint8_t surface, bool withExtra) const
{
    CVec3 v = GetSpeedAtPoint(r);
    if (withExtra && IsVehicle() && HasPhys(PHYS_EXTRA_CONTACT_SPEED) && surface == 65)
        v += static_cast<const CVehicleEntity*>(this)->MovingPartPointSpeed(r);
    return v;
}

// Keeps the strongest impact seen so far: a later one must exceed the stored impulse, and an equal
// one changes nothing. The sign lets a caller flip the normal to suit the side being recorded.
void CPhysicalEntity::RecordImpact(CWorldEntity* other, const CCollisionContact& c, float impulse, float sign)
{
    if (impulse > m_damageImpulse) {
        m_damagePiece = c.pieceA;
        m_damagePieceSpare = 0;
        m_damageImpulse = impulse;
        // Tracking is registered by the address of m_damageEntity, so the old entity has to drop
        // it before the field is overwritten. When the same entity hits again the registration is
        // left alone, which avoids a duplicate.
        if (m_damageEntity != other) {
            if (m_damageEntity)
                m_damageEntity->UntrackPointer(&m_damageEntity);
            m_damageEntity = other;
            if (other)
                other->TrackPointer(&m_damageEntity);
        }
        m_damagePoint = c.point;
        m_damageNormal = c.normal * sign;
        if (IsObject() && c.surfaceB == 65)
            static_cast<CObjectEntity*>(this)->objectFlags |= CObjectEntity::kHitSurface65;
        else if (other && other->GetType() == ENTITY_TYPE_OBJECT && c.surfaceA == 65)
            static_cast<CObjectEntity*>(other)->objectFlags |= CObjectEntity::kHitSurface65;
    }
    // Runs for weak impacts too, since it stands outside the impulse test. The cast is unchecked,
    // so an entity with PHYS_NO_VERTICAL_IMPULSE that meets the cue ball must be a CObjectEntity.
    // A marker still at 255 becomes 53, and any other value becomes 50.
    if (HasPhys(PHYS_NO_VERTICAL_IMPULSE) && other && IsCue(other)) {
        uint8_t& marker = static_cast<CObjectEntity*>(this)->collisionMarker;
        marker = marker == 255 ? 53 : 50;
    }
}

// Response to something that cannot be moved; only this entity changes speed. When the contact is
// already separating it returns false and leaves p as the caller set it.
bool CPhysicalEntity::ApplyFixedCollision(CWorldEntity* other, const CCollisionContact& c, float& p)
{
    const CVec3& n = c.normal;
    float strength;
    if (HasPhys(PHYS_NO_TURN_RESPONSE)) {
        float u = CVec3::Dot(moveSpeed, n);
        if (u >= 0.0f)
            return false;
        // Exactly cancels the approach without a bounce: mass 70 at u = -0.1 gives p = 7, which
        // adds 0.1 along the normal and leaves 0.
        p = -u * m_mass;
        ApplyMoveImpulse(n * p);
        strength = SafeDiv(p, m_mass);
    } else {
        CVec3 r = c.point - GetPosition();
        float u = CVec3::Dot(GetSpeedAtPoint(r), n);
        if (u >= 0.0f)
            return false;
        float m = EffectiveMass(r, n, 1.0f, false, true);
        // Elasticity adds a bounce on top of stopping: effective mass 1000, u = -0.1 and
        // elasticity 0.05 give p = 105, where 100 would just stop the point. A PHYS_FIXED entity
        // skips the push below but still returns p and reports the sound.
        p = -u * (1.0f + m_elasticity) * m;
        if (!HasPhys(PHYS_FIXED)) {
            CVec3 j = n * p;
            // On surfaces steeper than n.z = 0.7 a vehicle keeps 30% of the vertical push, so
            // running into a wall throws it upwards less.
            if (IsVehicle() && n.z < 0.7f)
                j.z = n.z * p * 0.3f;
            // Once the first collision pass is done, vehicles take the push without the turning
            // part, so later passes do not keep adding spin.
            bool applyTurn = !(IsVehicle() && CWorldGrid::firstCollisionPassDone);
            ApplyImpulse(applyTurn, j, r);
        }
        strength = SafeDiv(p, m);
    }
    Report(this, other, c.surfaceA, c.surfaceB, c, strength, 1);
    return true;
}

// Ordinary entities do not change speed here: the changes are summed into accMove and accTurn, so
// further contacts handled before the sums are applied still see the same starting speed. Entities
// with no turn response or with constrained movement are pushed at once instead.
bool CPhysicalEntity::ApplyBuildingCollision(CWorldEntity* other, const CCollisionContact& c, float& p,
                                             CVec3& accMove, CVec3& accTurn)
{
    // An object or vehicle this entity is attached to takes a soft push from the same contact. Its
    // impulse is discarded, because p has to describe this entity alone.
    if (CPhysicalEntity* parent = AsPhysical(attachedTo)) {
        if (parent->IsObject() || parent->IsVehicle()) {
            float discard = 0.0f;
            parent->ApplySoftCollision(other, c, discard);
        }
    }
    const CVec3& n = c.normal;
    if (HasPhys(PHYS_NO_TURN_RESPONSE)) {
        float u = CVec3::Dot(moveSpeed, n);
        if (u >= 0.0f)
            return false;
        p = -u * m_mass;
        ApplyMoveImpulse(n * p);
        Report(this, other, c.surfaceA, c.surfaceB, c, SafeDiv(p, m_mass), 1);
        return true;
    }
    CVec3 r = c.point - GetPosition();
    float u = CVec3::Dot(ContactSpeed(r, c.surfaceA, true), n);
    if (u >= 0.0f)
        return false;
    float m = EffectiveMass(r, n, 1.0f, true, true);
    float g = kGravity * Step();
    bool resting = false;
    if (IsObject() && !HasFlag(ENTITY_FLAG_FRICTION_DONE)) {
        // An object slower than about one step of gravity counts as resting. With a time step of 1
        // the limits are 0.0104 sideways and 0.0208 vertically. The impulse then removes 98% of
        // the approach and adds no bounce, so the object settles instead of jittering.
        float g2 = 1.3f * g;
        if (std::fabs(moveSpeed.x) < g2 && std::fabs(moveSpeed.y) < g2 && std::fabs(moveSpeed.z) < 2.0f * g2) {
            p = -0.98f * u * m;
            resting = true;
        }
    } else if (IsVehicle() && !HasPhys(PHYS_IN_WATER)) {
        const CVehicleEntity& v = *static_cast<const CVehicleEntity*>(this);
        // Zero means the vehicle cannot count as resting. Only the cases below, among them one
        // lying overturned with up.z under -0.3, get a factor that widens the gravity limit. At a
        // time step of 1, a factor of 1.5 allows 0.012 sideways and 0.024 vertically.
        float e = 0.0f;
        if (v.physicsClass == 5)
            e = 1.5f;
        else if (v.physicsClass == 9 && (GetStatus() == 4 || GetStatus() == 5))
            e = 1.7f;
        else if (m_matrix->up.z < -0.3f)
            e = 1.4f;
        if (e > 0.0f && std::fabs(moveSpeed.x) < g * e && std::fabs(moveSpeed.y) < g * e &&
            std::fabs(moveSpeed.z) < 2.0f * g * e) {
            p = -0.95f * u * m;
            resting = true;
        }
    }
    if (!resting) {
        // Bodies that are not resting bounce by their elasticity. Physics class 5 bounces twice as
        // much on surface 43 or on anything steeper than n.z = 0.5.
        float d = m_elasticity;
        if (IsVehicle() && static_cast<const CVehicleEntity*>(this)->physicsClass == 5 &&
            (c.surfaceB == 43 || n.z < 0.5f))
            d *= 2.0f;
        p = -m * u * (1.0f + d);
    }
    CVec3 j = n * p;
    if (!HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED | PHYS_NO_VERTICAL_IMPULSE)) {
        CVec3 move = j * (m_mass > 0.0f ? 1.0f / m_mass : 0.0f);
        CPhysicalEntity* po = AsPhysical(other);
        bool otherFixed = other->IsBuilding() || (po && po->HasPhys(PHYS_FIXED));
        // A vehicle gets 20% more push from a fixed thing on first touch, or at any time while its
        // squared speed is at most 0.1, which is a speed of about 0.32.
        if (IsVehicle() && otherFixed &&
            (!HasFlag(ENTITY_FLAG_TOUCHING_FIXED) || moveSpeed.LengthSquared() <= 0.1f))
            move *= 1.2f;
        accMove += move;
        // Reduced after the move part was taken from j, so vehicles spin 20% less while their
        // change of linear speed is unaffected.
        if (IsVehicle())
            j *= 0.8f;
        // The lever arm runs from the centre of mass rather than from the entity's position, so a
        // push through the centre of mass causes no spin.
        accTurn += CVec3::Cross(r - CentreOfMassOffset(true), j) * (m_turnMass > 0.0f ? 1.0f / m_turnMass : 0.0f);
    } else {
        ApplyImpulse(true, j, r);
    }
    Report(this, other, c.surfaceA, c.surfaceB, c, SafeDiv(p, m), resting ? 0 : 1);
    return true;
}

// Spring and damper response: the push grows with the depth of the contact, plus a part that
// resists the approach speed. It changes this entity alone, and p comes back as a positive size.
bool CPhysicalEntity::ApplySoftCollision(CWorldEntity* other, const CCollisionContact& c, float& p)
{
    if (HasPhys(PHYS_NO_TURN_RESPONSE)) {
        float discard = 0.0f;
        ApplyFixedCollision(other, c, discard);
    }
    CVec3 r = c.point - GetPosition();
    CVec3 v = GetSpeedAtPoint(r);
    CVec3 d = c.normal;
    float k = ms_softDamping;
    const int32_t kind = IsVehicle() ? static_cast<const CVehicleEntity*>(this)->vehicleKind : -1;
    if (kind == 1) {
        // For vehicle kind 1 the push is judged against its own up axis. A contact pressing almost
        // straight down on it is ignored, and one pressing partly down loses that part and acts
        // sideways at full length. Contacts from below use the upright damping.
        const CVec3& up = m_matrix->up;
        float l = CVec3::Dot(d, up);
        if (l < -0.9f)
            return false;
        if (l < 0.0f)
            d = (d - up * l).MakeUnit();
        if (l > 0.5f)
            k = ms_softDampingUpright;
    }
    float u = CVec3::Dot(v, d);
    float m = EffectiveMass(r, d, 1.0f, true, true);
    // Pieces 13 to 16 of a kind 0 vehicle act as springs over the full depth and push even while
    // separating; damping joins in on approach. Taking away 90% of the sideways part leaves d
    // shorter than 1, so a side contact pushes less than p suggests.
    if (kind == 0 && c.pieceA >= 13 && c.pieceA <= 16) {
        p = Step() * kGravity * m * ms_softStiffness * c.depth;
        if (u < 0.0f)
            p -= ms_wheelDamping * u * m;
        const CVec3& right = m_matrix->right;
        d -= right * (CVec3::Dot(d, right) * 0.9f);
        if (p == 0.0f)
            return false;
    } else {
        // Elsewhere the depth is capped, so a deep overlap cannot fling the body out. A separating
        // contact gives no push at all, and p is cleared so the caller does not record one.
        p = Step() * kGravity * m * ms_softStiffness * std::min(c.depth, ms_softDepthCap);
        if (u >= 0.0f) {
            p = 0.0f;
            return false;
        }
        p -= k * u * m;
    }
    ApplyImpulse(true, d * p, r);
    p = std::fabs(p);
    return true;
}

// Hard contact between two movable entities: p receives the impulse of this entity and q that of
// the other, both along the shared normal.
bool CPhysicalEntity::ApplyMovingCollision(CPhysicalEntity* other, const CCollisionContact& c, float& p, float& q)
{
    return PairResponse(other, c, p, q, false);
}

// The same path with the soft rules, which choose other mass factors and leave out some of the
// step-backs of the partner.
bool CPhysicalEntity::ApplySoftMovingCollision(CPhysicalEntity* other, const CCollisionContact& c, float& p, float& q)
{
    return PairResponse(other, c, p, q, true);
}

// Answers 0 or 1 for a finished response, -1 to go on to the pair response.
int32_t CPhysicalEntity::KnockLoose(CPhysicalEntity* b, const CCollisionContact& c, float& p, float& q, bool soft)
{
    // Called while b is at rest. An answer of -1 does not promise that b was freed: PairResponse
    // checks the rest flags again and gives up if b is still at rest.
    const CVec3& n = c.normal;
    const CVec3 r = c.point - GetPosition();
    const bool bObject = b->IsObject();
    if (HasPhys(PHYS_NO_TURN_RESPONSE)) {
        if (soft)
            return ApplySoftCollision(b, c, p) ? 1 : 0;
        float u = CVec3::Dot(moveSpeed, n);
        if (u >= 0.0f)
            return -1;
        if (bObject) {
            CObjectEntity& o = *static_cast<CObjectEntity*>(b);
            p = q = -u * m_mass;
            // An uproot limit of 9999 or more means the object cannot be torn loose. Otherwise the
            // impulse must exceed the limit: mass 70 at u = -0.5 gives 35, which frees an object
            // with limit 30 but treats one with limit 40 as immovable.
            if (b->HasPhys(PHYS_FIXED) || o.UprootLimit() >= 9999.0f || !(o.UprootLimit() < p))
                return ApplyFixedCollision(b, c, p) ? 1 : 0;
            if (CGlass::IsPane(&o)) {
                CGlass::ShatterPane(&o, false, p, moveSpeed, c.point);
                return -1;
            }
            KnockLooseWithStatistics(b);
            return -1;
        }
        if (b->HasPhys(PHYS_FIXED))
            return ApplyFixedCollision(b, c, p) ? 1 : 0;
        b->SetAtRest(false);
        return -1;
    }

    float u = CVec3::Dot(ContactSpeed(r, c.surfaceA, !soft), n);
    if (u >= 0.0f)
        return -1;
    if (!bObject) {
        if (b->HasPhys(PHYS_FIXED))
            return ApplyFixedCollision(b, c, p) ? 1 : 0;
        KnockLooseWithStatistics(b);
        return -1;
    }
    CObjectEntity& o = *static_cast<CObjectEntity*>(b);
    float m = EffectiveMass(r, n, 1.0f, true, true);
    // The bounce is added to the impulse here, so a springy hitter frees things more easily. A
    // body already pressed against something fixed gets no such bonus.
    if (!HasFlag(ENTITY_FLAG_TOUCHING_FIXED))
        u *= 1.0f + m_elasticity;
    p = q = -m * u;
    // A hard hit by vehicle kind 9 counts three times when judging and dealing damage. The impulse
    // p itself stays unscaled.
    const float x = (!soft && IsVehicle() && static_cast<const CVehicleEntity*>(this)->vehicleKind == 9) ? 3.0f : 1.0f;
    if (o.breakKind && x * p > 20.0f) {
        o.TakeDamage(&c.point, n, this, 55, x * p);
        // Losing its collision flag means the object was destroyed by the damage, so there is
        // nothing left to push against. The hitter is slowed by just a share of p, and the answer
        // 0 ends the pair response.
        if (!b->HasFlag(ENTITY_FLAG_USES_COLLISION)) {
            if (soft) {
                if (!HasPhys(PHYS_FIXED))
                    ApplyImpulse(true, n * (0.2f * p), r);
                Report(this, b, c.surfaceA, c.surfaceB, c, SafeDiv(0.2f * p, m), 1);
            } else {
                float divisor = o.Tuning().value7;
                if (!HasPhys(PHYS_FIXED))
                    ApplyImpulse(true, n * SafeDiv(p, 2.0f * divisor), r);
                Report(this, b, c.surfaceA, c.surfaceB, c, SafeDiv(p, m) * 2.0f * divisor, 1);
            }
            return 0;
        }
    }
    // A hitter left unresolved may free the object even below its limit, so it does not stay
    // stuck. A hard contact also requires it to be touching something fixed. PHYS_FIXED and a
    // limit of 9999 still hold.
    const bool forced = soft ? HasFlag(ENTITY_FLAG_UNRESOLVED)
                             : (HasFlag(ENTITY_FLAG_UNRESOLVED) && HasFlag(ENTITY_FLAG_TOUCHING_FIXED));
    // The object holds, so it acts as a static thing and only the hitter is pushed. A pane may
    // still crack from the impulse.
    if (b->HasPhys(PHYS_FIXED) || o.UprootLimit() >= 9999.0f || (p <= o.UprootLimit() && !forced)) {
        if (CGlass::IsPane(&o))
            CGlass::CrackPaneOnImpact(&o, p);
        if (!soft)
            return ApplyFixedCollision(b, c, p) ? 1 : 0;
        bool applyTurn = !(IsVehicle() && CWorldGrid::firstCollisionPassDone);
        CVec3 j = n * p;
        if (IsVehicle() && n.z < 0.7f)
            j.z *= 0.3f;
        ApplyImpulse(applyTurn, j, r);
        Report(this, b, c.surfaceA, c.surfaceB, c, SafeDiv(p, m), 1);
        return 1;
    }
    if (CGlass::IsPane(&o)) {
        CGlass::ShatterPane(&o, false, p, moveSpeed, c.point);
    } else {
        b->SetAtRest(false);
        const int32_t model = b->m_modelIndex;
        // Bit 0x40 marks an object that was knocked loose before. It must be read before it is
        // set, so that the water or the money appears just on the first occasion.
        const bool loose = (o.objectFlags & 0x40) != 0;
        if (ms_fireHydrantModel >= 0 && model == ms_fireHydrantModel) {
            if (!loose)
                CFxSystem::CreateWaterHydrant(b->GetPosition());
            o.objectFlags |= 0x40;
        } else if ((ms_parkingMeterModel >= 0 && model == ms_parkingMeterModel) ||
                   (ms_parkingMeterGModel >= 0 && model == ms_parkingMeterGModel)) {
            if (!loose) {
                const CVec3& at = b->GetPosition();
                CPickupManager::CreateMoneyPickups(GameRandom() % 100, at.x, at.y, at.z);
            }
            o.objectFlags |= 0x40;
        } else if (soft ? !CGlass::IsPane(&o) : !o.Tuning().byte3) {
            o.objectFlags |= 0x40;
        }
    }
    // Tearing out a heavily anchored object, limit above 200, costs the hitter a fifth of the
    // impulse on top of what the pair response takes.
    if (!soft && !HasPhys(PHYS_FIXED) && o.UprootLimit() > 200.0f)
        ApplyImpulse(true, n * (p * 0.2f), r);
    return -1;
}

// Handles two physical entities, with a as this one. Both are brought towards a common speed w
// along the normal, weighted by effective mass, in one of four branches chosen by whether each
// side can turn. False means no pair response took place or KnockLoose ended the contact.
bool CPhysicalEntity::PairResponse(CPhysicalEntity* b, const CCollisionContact& c, float& p, float& q, bool soft)
{
    const CVec3& n = c.normal;
    CPhysicalEntity* a = this;
    const float mA = a->m_mass, mB = b->m_mass;
    const bool aTurn = !a->HasPhys(PHYS_NO_TURN_RESPONSE);
    const bool bTurn = !b->HasPhys(PHYS_NO_TURN_RESPONSE);

    // Mass factors.
    float fb, fc;
    bool onA = false, onB = false;
    // fb and fc multiply the masses of a and b when the common speed is found and are divided out
    // again when the impulses are applied. A factor of 10 thus makes a side dominate w without
    // making it truly heavier. It applies to a when b cannot turn, unless a is constrained.
    const bool bPushesHard = !bTurn && !a->HasPhys(PHYS_VERTICAL_AXIS_ONLY) && (!soft || !a->HasPhys(PHYS_PIVOTED));
    if (bPushesHard) {
        fb = 10.0f;
        onA = b->IsPed() && AsPed(b)->groundEntity == a;
    } else {
        fb = a->HasPhys(PHYS_HEAVY_IN_COLLISIONS) ? 2.0f : 1.0f;
    }
    const bool standingOnB = a->IsPed() && AsPed(a)->groundEntity == b;
    auto heavyFormula = [&]() {
        return (a->IsPed() && AsPed(a)->IsPlayerType() && b->IsVehicle() &&
                (b->GetStatus() == 4 || b->GetStatus() == 5)) ||
               a->HasFlag(ENTITY_FLAG_TOUCHING_FIXED);
    };
    if (!aTurn) {
        if (!soft) {
            // This factor weakens very heavy partners: up to mass 2000 it is 1, and at 7000 it is
            // 1 / (1 + 5000 * 0.0002) = 0.5.
            if (heavyFormula())
                fc = 1.0f / (1.0f + std::max(mB - 2000.0f, 0.0f) * 0.0002f);
            else
                fc = b->HasPhys(PHYS_VERTICAL_AXIS_ONLY) ? 1.0f : 10.0f;
            if (standingOnB) {
                fc = 10.0f;
                onB = true;
            }
        } else {
            if (!b->HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED))
                fc = heavyFormula() ? 1.0f / (1.0f + std::max(mB - 2000.0f, 0.0f) * 0.0002f) : 10.0f;
            else
                fc = b->HasPhys(PHYS_HEAVY_IN_COLLISIONS) ? 2.0f : 1.0f;
            onB = standingOnB;
        }
    } else {
        fc = b->HasPhys(PHYS_HEAVY_IN_COLLISIONS) ? 2.0f : 1.0f;
        if (!soft && a->IsVehicle()) {
            const CVehicleEntity* va = static_cast<const CVehicleEntity*>(a);
            CPhysicalEntity* tow = va->tower ? va->tower : va->towed;
            if (tow && mA > 0.0f)
                fc = (tow->m_mass + mA) / mA;
        }
    }
    // An immovable partner skips the knock-loose step. Clearing onB also drops the special
    // treatment for a ped standing on it.
    bool immovable = (b->HasPhys(PHYS_FIXED) && !b->HasPhys(PHYS_COLLIDES_AS_FIXED)) ||
                     (!soft && b->attachedTo && !b->HasPhys(PHYS_PIVOTED));
    if (immovable)
        onB = false;

    if ((b->m_flags & ENTITY_FLAG_AT_REST_MASK) && !immovable) {
        int32_t done = KnockLoose(b, c, p, q, soft);
        if (done >= 0)
            return done == 1;
        if (b->m_flags & ENTITY_FLAG_AT_REST_MASK)
            return false;
        // A partner just freed has to be on the moving list for the world update to move it.
        if (!b->HasPhys(PHYS_FIXED) && !b->m_movingListNode && !(b->m_flags & ENTITY_FLAG_AT_REST_HARD))
            b->JoinMovingList();
    }

    const float e = 0.5f * (a->m_elasticity + b->m_elasticity);
    const bool aFixedSide = a->HasFlag(ENTITY_FLAG_TOUCHING_FIXED);
    const bool bFixedSide = b->HasFlag(ENTITY_FLAG_TOUCHING_FIXED);
    // Speed wanted after the contact: the common speed w, overshot by the elasticity. With u =
    // -0.2, w = -0.1 and e = 0.5 the result is -0.05. A side already touching something fixed
    // stops at w, so it does not bounce back into that thing.
    auto target = [e](float u, float w, bool touchingFixed) { return touchingFixed ? w : w - (u - w) * e; };
    const CVec3 rA = c.point - a->GetPosition();
    const CVec3 rB = c.point - b->GetPosition();
    const bool stepBackAlways = !soft;

    if (!aTurn && !bTurn) {
        float uA = CVec3::Dot(a->moveSpeed, n), uB = CVec3::Dot(b->moveSpeed, n);
        float w;
        bool bResponds;
        if (!soft && a->HasPhys(PHYS_FIXED | PHYS_FROZEN)) {
            w = uA;
            bResponds = true;
        } else if (!soft && b->HasPhys(PHYS_FIXED | PHYS_FROZEN)) {
            w = uB;
            bResponds = false;
        } else if (!soft && (a->IsPed() && (AsPed(a)->pushFlagByte & 0x80))) {
            // The pushing ped counts four times: with equal masses, uA = -0.1 and uB = 0, the
            // common speed is -0.08 rather than -0.05, so the other side gives way more.
            w = (4.0f * mA * uA + mB * uB) / (4.0f * mA + mB);
            bResponds = true;
        } else if (soft && a->IsPed() && AsPed(a)->pedState == 11) {
            w = (2.0f * mA * uA + mB * uB) / (2.0f * mA + mB);
            bResponds = true;
        } else {
            // Here a adapts alone. If b is moving away at uB = -0.1, a may follow at that speed;
            // if b is coming towards a, w is 0, so a stops but is not driven back.
            w = std::min(uB, 0.0f);
            bResponds = false;
        }
        if (uA - w >= 0.0f)
            return false;
        p = mA * (target(uA, w, aFixedSide) - uA);
        bool skipA = soft ? a->HasPhys(PHYS_FIXED | PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED)
                          : a->HasPhys(PHYS_FIXED | PHYS_FROZEN);
        if (!skipA) {
            a->ApplyMoveImpulse(n * p);
            Report(a, b, c.surfaceA, c.surfaceB, c, SafeDiv(p, mA), 1);
        }
        q = 0.0f;
        if (bResponds) {
            float gB = mB * (target(uB, w, bFixedSide) - uB);
            q = -gB;
            if (!b->HasPhys(PHYS_FIXED | PHYS_FROZEN)) {
                if (stepBackAlways)
                    StepBack(b);
                b->ApplyMoveImpulse(n * gB);
                Report(b, a, c.surfaceB, c.surfaceA, c, SafeDiv(q, mB), 1);
            }
        }
        return true;
    }

    if (!aTurn) {
        // Effective mass of b at the contact, built from its turning and moving parts. With fc =
        // 1, mass and turn mass 1000 and a squared arm of 1, inv is 0.002 and mB2 is 500. A hard
        // hit on a body that can only turn leaves out the moving part.
        CVec3 arm = CVec3::Cross(rB - b->CentreOfMassOffset(true), n);
        float inv = arm.LengthSquared() * SafeDiv(1.0f, fc * b->m_turnMass);
        if (soft || !b->HasPhys(PHYS_VERTICAL_AXIS_ONLY))
            inv += SafeDiv(1.0f, fc * mB);
        float mB2 = SafeDiv(1.0f, inv);
        float d = fb * mA;
        float uA = CVec3::Dot(a->moveSpeed, n);
        float uB = CVec3::Dot(b->ContactSpeed(rB, c.surfaceB, true), n);
        float w = immovable ? uB : SafeDiv(d * uA + mB2 * uB, d + mB2);
        if (uA - w >= 0.0f)
            return false;
        p = d * (target(uA, w, aFixedSide) - uA);
        float gB = mB2 * (target(uB, w, bFixedSide) - uB);
        q = -gB;
        if (!a->HasPhys(PHYS_FIXED | PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED)) {
            CVec3 delta = n * SafeDiv(SafeDiv(p, fb), mA);
            if (onB)
                delta *= 2.0f;
            // A downward push is dropped, so a cannot be pressed into the ground by something
            // above it.
            if (delta.z < 0.0f || a->HasPhys(PHYS_NO_VERTICAL_IMPULSE))
                delta.z = 0.0f;
            a->moveSpeed += delta;
        }
        // While a stands on b, b gets no impulse from it, so the footing is not shaken by its
        // passenger.
        if (!onB && !b->HasPhys(PHYS_FIXED)) {
            if (stepBackAlways)
                StepBack(b);
            b->ApplyImpulse(true, n * SafeDiv(gB, fc), rB);
        }
        Report(a, b, c.surfaceA, c.surfaceB, c, SafeDiv(p, d), 1);
        Report(b, a, c.surfaceB, c.surfaceA, c, SafeDiv(q, mB2), 1);
        return true;
    }

    if (!bTurn) {
        float d = a->EffectiveMass(rA, n, fb, true, soft || !a->HasPhys(PHYS_VERTICAL_AXIS_ONLY));
        float mB2 = fc * mB;
        float uA = CVec3::Dot(a->ContactSpeed(rA, c.surfaceA, true), n);
        float uB = CVec3::Dot(b->moveSpeed, n);
        float w = SafeDiv(uA * d + uB * mB2, d + mB2);
        if (uA - w >= 0.0f)
            return false;
        p = d * (target(uA, w, aFixedSide) - uA);
        float gB = mB2 * (target(uB, w, bFixedSide) - uB);
        q = -gB;
        if (!onA && !a->HasPhys(PHYS_FIXED)) {
            CVec3 j = n * SafeDiv(p, fb);
            if (j.z < 0.0f)
                j.z = 0.0f;
            a->ApplyImpulse(true, j, rA);
        }
        // The push on b, which cannot turn, is split so that its vertical part survives only when
        // it points upwards. If a is almost still and would press b down, the sideways part is
        // halved too. A ped standing on a gets double the push, matching the case with the roles
        // swapped.
        if (!b->HasPhys(PHYS_FIXED)) {
            float h = SafeDiv(gB, fc);
            CVec3 j(n.x * h, n.y * h, 0.0f);
            if (std::fabs(uA) < 0.01f && h * n.z < 0.0f) {
                j.x *= 0.5f;
                j.y *= 0.5f;
            }
            if (h * n.z >= 0.0f)
                j.z = h * n.z;
            if (onA)
                j *= 2.0f;
            if (stepBackAlways)
                StepBack(b);
            b->ApplyMoveImpulse(j);
        }
        Report(a, b, c.surfaceA, c.surfaceB, c, SafeDiv(p, d), 1);
        Report(b, a, c.surfaceB, c.surfaceA, c, SafeDiv(q, mB2), 1);
        return true;
    }

    float d = a->EffectiveMass(rA, n, fb, true, soft || !a->HasPhys(PHYS_VERTICAL_AXIS_ONLY));
    float e2 = b->EffectiveMass(rB, n, fc, true, soft || !b->HasPhys(PHYS_VERTICAL_AXIS_ONLY));
    float uA = CVec3::Dot(a->ContactSpeed(rA, c.surfaceA, true), n);
    float uB = CVec3::Dot(b->ContactSpeed(rB, c.surfaceB, true), n);
    float w = SafeDiv(uA * d + uB * e2, d + e2);
    if (uA - w >= 0.0f)
        return false;
    p = d * (target(uA, w, aFixedSide) - uA);
    float gB = e2 * (target(uB, w, bFixedSide) - uB);
    q = -gB;
    CVec3 jA = n * SafeDiv(p, fb), jB = n * SafeDiv(gB, fc);
    CVec3 ra = rA, rb = rB;
    // Vehicles soften their own response: status 0 shortens the lever arm by 20% for less spin,
    // and on steep contacts 30% of the vertical push remains. After the first pass, a friction
    // impulse takes back 30% of the push.
    if (a->IsVehicle() && !aFixedSide && (soft || !a->HasPhys(PHYS_FIXED))) {
        if (a->GetStatus() == 0)
            ra *= 0.8f;
        if (n.z < 0.7f)
            jA.z *= 0.3f;
        if (CWorldGrid::firstCollisionPassDone)
            a->ApplyFrictionImpulse(jA * -0.3f, ra);
    }
    if (b->IsVehicle() && !bFixedSide && (soft || !b->HasPhys(PHYS_FIXED))) {
        // The normal points away from b, so the steepness test has its sign reversed compared with
        // the one for a.
        if (n.z > -0.7f)
            jB.z *= 0.3f;
        if (b->GetStatus() == 0)
            rb *= 0.8f;
        if (CWorldGrid::firstCollisionPassDone)
            b->ApplyFrictionImpulse(jB * -0.3f, rb);
    }
    // With this cheat on, a vehicle in a hard contact with the player's vehicle loses its gravity
    // flag, whichever side of the pair it is on. Creation source 2 is exempt.
    if (!soft && CCheatCodes::flags[62]) {
        const CWorldEntity* player = CPlayerRecord::GetVehicle(-1, false);
        if (player == a && b->IsVehicle() && static_cast<const CVehicleEntity*>(b)->creationSource != 2)
            b->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        if (player == b && a->IsVehicle() && static_cast<const CVehicleEntity*>(a)->creationSource != 2)
            a->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
    }
    if (!a->HasPhys(PHYS_FIXED))
        a->ApplyImpulse(true, jA, ra);
    if (!b->HasPhys(PHYS_FIXED)) {
        // The step has to be undone first, while b still has the speeds it moved with.
        StepBack(b);
        b->ApplyImpulse(true, jB, rb);
    }
    Report(a, b, c.surfaceA, c.surfaceB, c, SafeDiv(p, d), 1);
    Report(b, a, c.surfaceB, c.surfaceA, c, SafeDiv(q, e2), 1);
    return true;
}

// Slows sliding across the contact, with x as the limit of grip. False means the entity is fixed
// or is not sliding.
bool CPhysicalEntity::ApplyFriction(const CCollisionContact& c, float x)
{
    if (HasPhys(PHYS_FIXED))
        return false;
    const CVec3& n = c.normal;
    if (HasPhys(PHYS_NO_TURN_RESPONSE)) {
        CVec3 t = moveSpeed - n * CVec3::Dot(moveSpeed, n);
        float len = t.Length();
        if (len == 0.0f)
            return false;
        // The correction cannot exceed the sliding speed, so friction does not reverse the motion.
        // With sliding 0.1, step 1, x = 3.5 and mass 70 the amount is 0.05, half the slide. It is
        // collected in m_moveCorrection, and moveSpeed stays unchanged here.
        float amount = std::min(len, Step() * x * (m_mass > 0.0f ? 1.0f / m_mass : 0.0f));
        m_moveCorrection += CVec3(t.x, t.y, 0.0f) * (-amount / len);
        return true;
    }
    CVec3 r = c.point - GetPosition();
    CVec3 v = GetSpeedAtPoint(r);
    CVec3 t = v - n * CVec3::Dot(v, n);
    float s = t.Length();
    if (s == 0.0f)
        return false;
    CVec3 d = t / s;
    // Impulse that would stop the contact point completely. The smaller of this and x is used, so
    // weak grip slows the slide and strong grip ends it.
    float stop = s * EffectiveMass(r, d, 1.0f, false, true);
    ApplyFrictionImpulse(d * -std::min(stop, x), r);

    if (s > 0.1f && CSurfaceTable::ms_table.GetFrictionEffect(c.surfaceB) != 0 &&
        (CSurfaceTable::ms_table.GetFrictionEffect(c.surfaceA) == 1 || IsVehicle())) {
        // A driven vehicle of kind 10 gives no sparks unless the normal lies within about 30
        // degrees of its right axis, that is, unless it is scraping on its side.
        bool quiet = IsVehicle() && static_cast<const CVehicleEntity*>(this)->vehicleKind == 10 &&
                     static_cast<const CVehicleEntity*>(this)->driver &&
                     std::fabs(CVec3::Dot(n, m_matrix->right)) < 0.8667f;
        if (!quiet) {
            CVec3 side = CVec3::Cross(n, moveSpeed).MakeUnit();
            CVec3 dir = d + n * 0.1f;
            for (int32_t i = 0; i < 8; ++i) {
                float k = GameRandomUnit() * 0.4f - 0.2f;
                CFxSystem::EmitSparks(c.point + side * k, dir, 1, 0, s * 12.5f, d * (0.25f * s), 0.1f,
                                                  1.0f);
            }
        }
    }
    return true;
}

// Brings both slides towards a shared speed g along the sliding direction of this entity. If this
// entity is not sliding faster than g there is nothing for it to give up, and the answer is false.
bool CPhysicalEntity::ApplyPairFriction(CPhysicalEntity* b, const CCollisionContact& c, float x)
{
    const CVec3& n = c.normal;
    const CVec3 rA = c.point - GetPosition();
    const CVec3 rB = c.point - b->GetPosition();
    CVec3 vA = GetSpeedAtPoint(rA), vB = b->GetSpeedAtPoint(rB);
    CVec3 tA = vA - n * CVec3::Dot(vA, n), tB = vB - n * CVec3::Dot(vB, n);
    float oA = tA.Length(), oB = tB.Length();
    if (oA == 0.0f)
        return false;
    CVec3 d = tA / oA;
    const float mA = m_mass, mB = b->m_mass;
    const bool aTurn = !HasPhys(PHYS_NO_TURN_RESPONSE), bTurn = !b->HasPhys(PHYS_NO_TURN_RESPONSE);
    // Adds to the pending correction for a body that takes no turning. Bodies held to an axis or
    // pivot are left out, since friction must not shift them.
    auto moveCorrect = [&d](CPhysicalEntity* e, float f, float m) {
        if (e->HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED))
            return;
        CVec3 delta = d * SafeDiv(f, m);
        if (e->HasPhys(PHYS_NO_VERTICAL_IMPULSE))
            delta.z = 0.0f;
        e->m_moveCorrection += delta;
    };
    if (!aTurn && !bTurn) {
        float g = SafeDiv(mA * oA + mB * oB, mA + mB);
        if (oA - g <= 0.0f)
            return false;
        // Equal masses of 70 sliding at 0.2 and 0 meet at g = 0.1, so this side wants an impulse
        // of -7, cut to -Step() * x if grip is weaker. The partner's share has no such cap here.
        moveCorrect(this, std::max(mA * (g - oA), -Step() * x), mA);
        moveCorrect(b, mB * (g - oB), mB);
        return true;
    }
    if (!aTurn) {
        if (b->IsVehicle())
            return false;
        float m2 = b->EffectiveMass(rB, d, 1.0f, false, true);
        float g = SafeDiv(mA * oA + m2 * oB, mA + m2);
        if (oA - g <= 0.0f)
            return false;
        float l = Step() * x;
        moveCorrect(this, std::max(mA * (g - oA), -l), mA);
        if (!b->HasPhys(PHYS_FIXED))
            b->ApplyFrictionImpulse(d * std::min(m2 * (g - oB), l), rB);
        return true;
    }
    if (!bTurn) {
        if (IsVehicle())
            return false;
        float m1 = EffectiveMass(rA, d, 1.0f, false, true);
        float g = SafeDiv(mB * oB + m1 * oA, mB + m1);
        if (oA - g <= 0.0f)
            return false;
        float l = Step() * x;
        if (!HasPhys(PHYS_FIXED))
            ApplyFrictionImpulse(d * std::max(m1 * (g - oA), -l), rA);
        moveCorrect(b, std::min(mB * (g - oB), l), mB);
        return true;
    }
    float m1 = EffectiveMass(rA, d, 1.0f, false, true);
    float m2 = b->EffectiveMass(rB, d, 1.0f, false, true);
    float g = SafeDiv(oA * m1 + oB * m2, m1 + m2);
    if (oA - g <= 0.0f)
        return false;
    // When this side barely moves along the normal, under 0.1414, the grip limit falls to 5% of x,
    // so bodies that merely rest against or slide along each other hardly drag.
    float l = std::fabs(CVec3::Dot(vA, n)) < 0.1414f ? 0.05f * x : x;
    if (!HasPhys(PHYS_FIXED))
        ApplyFrictionImpulse(d * std::max(m1 * (g - oA), -l), rA);
    if (!b->HasPhys(PHYS_FIXED))
        b->ApplyFrictionImpulse(d * std::min(m2 * (g - oB), l), rB);
    return true;
}
