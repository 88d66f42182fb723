/*
 * Steps an object's motion and answers the collision code's questions about it. ControlStep first
 * handles riding on a carrier, then counts still steps towards rest, runs the base step, and last
 * applies water, special cases and the hinge spring to the speeds that step left. ClassifyContact
 * sets the flags for a contact and CountCollisionSubsteps says how finely to split a move. A
 * restHeading above -1000 marks a hinge whose rest position is known, and the spring runs only
 * then.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/Buoyancy.h"

namespace {

constexpr uint64_t kEntityFlag0x10 = 1ull << 4;
constexpr uint64_t kEntityFlag0x20 = 1ull << 5;
constexpr uint64_t kEntityFlag0x1000 = 1ull << 12;
constexpr uint64_t kRestOrFrozen = ENTITY_FLAG_AT_REST_MASK;

bool Named(const CWorldEntity* e, const char* name)
{
    const CModelDef* m = e->GetModel();
    return m && m->nameKey == NameKeyUpperCase(name);
}

bool IsModelId(const CWorldEntity* e, CModelIdTable::Name name)
{
    const int32_t id = CModelIdTable::ids[name];
    return CModelIdTable::IsSet(id) && e->m_modelIndex == id;
}

void ZeroSpeeds(CPhysicalEntity* e)
{
    e->moveSpeed = e->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    e->m_moveCorrection = e->m_turnCorrection = CVec3(0.0f, 0.0f, 0.0f);
}

const CPhysicalEntity* PhysicalOrNull(const CWorldEntity* e)
{
    return e && e->IsPhysical() ? static_cast<const CPhysicalEntity*>(e) : nullptr;
}

// The turning part of an impulse at a point (an offset from the position) alone.
void ApplyTurnImpulse(CPhysicalEntity* e, CVec3 j, CVec3 point)
{
    if (e->HasPhys(PHYS_NO_TURN_RESPONSE))
        return;
    float inertia = e->m_turnMass;
    if (e->HasPhys(PHYS_PIVOTED))
        inertia += 0.5f * e->m_mass * e->m_centreOfMass.z * e->m_centreOfMass.z;
    if (inertia == 0.0f)
        return;
    const CVec3 c = e->CentreOfMassOffset(true);
    if (e->HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        j.z = 0.0f;
        point.z = 0.0f;
    }
    e->turnSpeed += CVec3::Cross(point - c, j) * (1.0f / inertia);
}

} // namespace

bool CObjectEntity::IsAnimatedClump() const
{
    const CModelDef* model = GetModel();
    return m_renderObject && m_renderObject->type == SG_OBJECT_CLUMP && model &&
           (model->flags & MODEL_FLAG_ANIMATED_CLUMP);
}

void CObjectEntity::SetAtRest(bool on)
{
    CWorldEntity::SetAtRest(on);
    // The first wake of a hinged object records its heading as the rest heading; later wakes keep
    // it, or the spring would pull towards wherever the object was last left.
    if (!on && HasPhys(PHYS_VERTICAL_AXIS_ONLY) && restHeading <= -1000.0f)
        restHeading = GetHeading();
    m_physicalFlags &= ~PHYS_HIT_SWING_LIMIT;
}

void CObjectEntity::ControlStep()
{
    const bool animated = IsAnimatedClump();

    // Carried on the back of a dumper or a forklift.
    CWorldEntity* hit = m_damageEntity;
    if (m_damageImpulse > 0.0f && (objectFlags & kHitSurface65) && !attachedTo &&
        !IsModelId(this, CModelIdTable::IndusMagnet) && !IsModelId(this, CModelIdTable::PlayerHarness) &&
        !IsModelId(this, CModelIdTable::MiniMagnet) && !IsModelId(this, CModelIdTable::DynWrekingBall) &&
        !HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED) && hit && hit->GetType() == ENTITY_TYPE_VEHICLE &&
        (hit->m_modelIndex == 530 || hit->m_modelIndex == 406) && !CRopeManager::IsEntityHeld(this)) {
        auto* vehicle = static_cast<CPhysicalEntity*>(hit);
        if (breakKind != 0 && m_damageImpulse > 5.0f)
            TakeDamage(&m_damagePoint, m_damageNormal, vehicle, 49, m_damageImpulse);
        // A normal with z above 0.3 is taken as lying on the vehicle. Clearing the counter keeps
        // the object from going to rest before it is attached.
        if (m_damageNormal.z > 0.3f) {
            m_counterByte = 0;
            // Compared with the vehicle's speed at this very point, so an object riding along on a
            // turning vehicle counts as still; a squared 0.0001 is a speed of 0.01.
            const CVec3 carried = vehicle->GetSpeedAtPoint(GetPosition() - vehicle->GetPosition());
            if ((moveSpeed - carried).LengthSquared() < 0.0001f && turnSpeed.LengthSquared() < 0.0001f) {
                AttachKeepingPlacement(vehicle, nullptr, nullptr);
                m_elasticity = 0.2f;
            }
        }
    }
    objectFlags &= ~kHitSurface65;

    // Rest detection.
    const float step = CFrameClock::timeStep;
    if (!HasFlag(kRestOrFrozen | kEntityFlag0x10) &&
        !HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED | PHYS_NO_VERTICAL_IMPULSE)) {
        CVec3& avgMove = m_extraVectors[0];
        CVec3& avgTurn = m_extraVectors[1];
        // Each average halves its past: with step 1 (limit 0.003) an average of 0.1 and no further
        // speed gives 0.0031 after five steps and 0.0016 after six. The eleventh still step in a
        // row brings rest, so one slow moment at the top of a bounce does not.
        avgMove = (avgMove + moveSpeed) * 0.5f;
        avgTurn = (avgTurn + turnSpeed) * 0.5f;
        const float limit = step * 0.003f;
        if (avgMove.LengthSquared() < limit * limit && avgTurn.LengthSquared() < limit * limit) {
            ++m_counterByte;
            if (m_counterByte > 10 && !HasPhys(PHYS_ATTACHED_OBJECT)) {
                // Held at 10, so the next still step triggers this again: an animated clump is not
                // put to rest and comes back here to have its speeds zeroed.
                m_counterByte = 10;
                if (!animated)
                    SetAtRest(true);
                ZeroSpeeds(this);
                return;
            }
        } else {
            m_counterByte = 0;
        }
    }

    // A resting object skips only the base step; the water test below still runs and can wake it.
    if (!HasFlag(kRestOrFrozen))
        CPhysicalEntity::ControlStep();
    if (animated)
        SetAtRest(false);

    // Water.
    CVec3 point(0.0f, 0.0f, 0.0f), impulse(0.0f, 0.0f, 0.0f);
    if (CBuoyancy::Process(this, point, impulse, buoyancy)) {
        m_physicalFlags |= PHYS_IN_WATER | PHYS_TOUCHING_WATER;
        SetAtRest(false);
        ApplyImpulse(true, impulse, point);
        // Raised to the time step so that the loss does not depend on the frame rate: step 2 gives
        // 0.97 squared, 0.9409.
        const float damping = std::pow(0.97f, step);
        moveSpeed = moveSpeed * damping;
        turnSpeed = turnSpeed * damping;
    } else if (!Named(this, "bouy")) {
        m_physicalFlags &= ~PHYS_TOUCHING_WATER;
    }

    // A knocked-over object that explodes vanishes sooner or later.
    if (Tuning().byte4 && (objectFlags & kReactionUsed) && HasFlag(ENTITY_FLAG_VISIBLE) && (GameRandom() & 31) == 10) {
        // Reached with a chance of 1 in 32 per step. The object itself stays alive, unseen,
        // without collision or gravity; clearing the visible flag also keeps this block from
        // running again while it is hidden.
        m_flags &= ~(ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION);
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        m_physicalFlags = (m_physicalFlags & ~PHYS_AFFECTED_BY_GRAVITY) | PHYS_IMMUNE_TO_EXPLOSIONS;
        DestroyDrawable();
    }

    if (Named(this, "rcbomb")) {
        const CVec3 forward = GetFullMatrix().forward;
        // A push against the motion, applied one unit behind the position, swings the nose towards
        // the flight direction. Scaling by the turn mass cancels the division inside the helper,
        // unless the object is pivoted.
        ApplyTurnImpulse(this, moveSpeed * (m_turnMass * -0.05f), forward * -1.0f);
        // At a squared speed of 5 and more the drag base is 0 or below: the bomb stops.
        const float base = 1.0f - 0.2f * moveSpeed.LengthSquared();
        moveSpeed = base > 0.0f ? moveSpeed * std::pow(base, step) : CVec3(0.0f, 0.0f, 0.0f);
    }

    if (HasFlag(ENTITY_FLAG_BIG))
        m_flags |= kEntityFlag0x20;

    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY) && restHeading > -1000.0f)
        HingeSpring();
}

void CObjectEntity::HingeSpring()
{
    float heading = GetHeading();
    // Brings the heading within half a turn of the rest heading: with rest 3.0, a heading of -3.0
    // becomes 3.28, so the spring pulls back 0.28 instead of nearly a full turn.
    if (heading > restHeading + kPi)
        heading -= 2.0f * kPi;
    else if (heading < restHeading - kPi)
        heading += 2.0f * kPi;
    const float difference = restHeading - heading;
    if (std::fabs(difference) > 0.5235988f)
        objectFlags |= kSwungOpen;
    const float push = std::clamp(difference, -0.3f, 0.3f);
    const float step = CFrameClock::timeStep;
    // No push is added once the object turns towards rest at 0.02 or more, which bounds the
    // spring's own speed; a difference of 1 counts as 0.3 and adds 0.0006 per unit step.
    if ((push > 0.0f && turnSpeed.z < 0.02f) || (push < 0.0f && turnSpeed.z > -0.02f))
        turnSpeed.z += push * 0.002f * step;
    if (difference != 0.0f && (objectFlags & kLockingHinge))
        CAudioSystem::ReportObjectSwing(this);
    // A locking hinge stops here at any speed; another one must also be slow, or it swings on
    // through.
    if (std::fabs(difference) < 0.01f && !HasFlag(kRestOrFrozen | kEntityFlag0x10) &&
        ((objectFlags & kLockingHinge) || std::fabs(turnSpeed.z) < 0.01f)) {
        SetAtRest(true);
        ZeroSpeeds(this);
        if ((objectFlags & kLockingHinge) && (objectFlags & kSwungOpen)) {
            m_physicalFlags |= PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;
            objectFlags &= ~kSwungOpen;
            SnapToRestHeading();
        }
    }
}

void CObjectEntity::SnapToRestHeading()
{
    if (!HasPhys(PHYS_VERTICAL_AXIS_ONLY) || restHeading <= -1000.0f)
        return;
    if (m_matrix) {
        const CVec3 position = m_matrix->position;
        m_matrix->SetHeadingRotation(restHeading);
        m_matrix->position = position;
    } else {
        m_placement.heading = restHeading;
    }
    SetAtRest(true);
    ZeroSpeeds(this);
    WritePlacementToRenderObject();
}

void CObjectEntity::LockHinged()
{
    // Set before the checks in SnapToRestHeading, so an object without a hinge becomes immovable
    // too, where it stands.
    m_physicalFlags |= PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;
    objectFlags &= ~kSwungOpen;
    SnapToRestHeading();
}

void CObjectEntity::PlaceAt(float x, float y, float z)
{
    // Taken out under the old position and put back under the new one, so the grid does not hold
    // it where it no longer is.
    CWorldGrid::RemoveEntity(this);
    SetPosition(CVec3(x, y, z));
    WritePlacementToRenderObject();
    SyncRenderFrame();
    CWorldGrid::AddEntity(this);
}

// The outputs are only ever set to 1, never cleared, so the caller must zero them first: the last
// rule reads noResponse. The other entity must not be null. Rules 1 and 2 and the lamp case return
// early and so miss the last rule.
void CObjectEntity::ClassifyContact(CWorldEntity* other, int32_t reversed, uint8_t* skip, uint8_t* noResponse,
                                    uint8_t* treatAsStatic, uint8_t* soft)
{
    const CPhysicalEntity* o = PhysicalOrNull(other);
    const bool ownFlag10 = HasFlag(kEntityFlag0x10);
    const bool otherFlag10 = other->HasFlag(kEntityFlag0x10);
    const bool either10 = ownFlag10 || otherFlag10;

    // 1. The ignored entity either way round.
    if (other == ignoredEntity || (o && o->ignoredEntity == this)) {
        *noResponse = 1;
        return;
    }
    // 2. Attached to each other or to the same entity.
    if (other == attachedTo || (o && o->attachedTo == this) || (o && attachedTo && o->attachedTo == attachedTo)) {
        *skip = 1;
        return;
    }
    const bool noVertical = HasPhys(PHYS_NO_VERTICAL_IMPULSE);
    const bool gravity = HasPhys(PHYS_AFFECTED_BY_GRAVITY);
    if (noVertical && !gravity) {
        // 3.
        if (o && o->HasPhys(PHYS_NO_VERTICAL_IMPULSE) && !reversed) {
            if (either10)
                *soft = 1;
        } else {
            *skip = 1;
        }
    } else if (noVertical) {
        // 4.
        if (reversed)
            *skip = 1;
        else if (either10)
            *soft = 1;
    } else if (HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED)) {
        // 5.
        if (reversed || ownFlag10)
            *skip = 1;
        else if (otherFlag10)
            *(other->HasFlag(kEntityFlag0x1000) ? treatAsStatic : soft) = 1;
    } else {
        // 6.
        const uint8_t type = other->GetType();
        const bool vehicleOrPed = type == ENTITY_TYPE_VEHICLE || type == ENTITY_TYPE_PED;
        const float upZ = GetFullMatrix().up.z;
        // An up z below 0.66 is a lean of more than about 49 degrees. Remembering the vehicle
        // makes rule 1 end its later contacts at once.
        if ((objectFlags & kLamp) && (upZ < 0.66f || ownFlag10) && vehicleOrPed) {
            *noResponse = 1;
            if (type == ENTITY_TYPE_VEHICLE)
                ignoredEntity = other;
            return;
        }
        if (type == ENTITY_TYPE_VEHICLE) {
            if (other->m_modelIndex >= 374 && other->m_modelIndex <= 381) {
                *skip = 1;
            } else if ((objectFlags & kReactionUsed) || ownerKind == OBJECT_OWNER_TEMPORARY || !HasFlag(kRestOrFrozen)) {
                const int32_t model = other->m_modelIndex;
                if (model == 406 || model == 486 || model == 530) {
                    if (either10)
                        *soft = 1;
                } else if (breakKind < 20) {
                    // A small loose object whose tested point lies below the vehicle's origin, in
                    // world height or along the vehicle's up axis, gets no response, so the
                    // vehicle passes over it.
                    const CCollisionShape* shape = GetCollisionShape();
                    if (shape && shape->box.max.x < 1.0f && shape->box.max.y < 1.0f && shape->box.max.z < 1.0f) {
                        const CVec3 top = MultiplyPoint(GetFullMatrix(), shape->box.max - shape->box.min);
                        CPlacementMatrix& vm = other->GetFullMatrix();
                        if (top.z < vm.position.z || CVec3::Dot(top - vm.position, vm.up) < 0.0f) {
                            *noResponse = 1;
                            ignoredEntity = other;
                        }
                    }
                }
            }
        } else if (type == ENTITY_TYPE_PED) {
            if (m_modelIndex == 342 && GetPosition().z < other->GetPosition().z)
                *skip = 1;
        } else if (type == ENTITY_TYPE_OBJECT && o && !o->attachedTo) {
            const auto* object = static_cast<const CObjectEntity*>(o);
            // Another object with an uproot limit acts as static if it has more than a tenth of
            // this one's mass: against 100, a mass of 20 does and a mass of 5 does not.
            if (object->UprootLimit() > 0.0f &&
                (o->m_physicalFlags & (PHYS_FIXED | PHYS_COLLIDES_AS_FIXED)) != PHYS_FIXED &&
                o->m_mass > m_mass * 0.1f)
                *treatAsStatic = 1;
        }
    }
    // 7.
    if (!*noResponse && (reversed || ownFlag10))
        *soft = 1;
}

// Takes the first rule that fits and returns 1 to 255: enough substeps that none covers more than
// the chosen length, up to the cap.
int32_t CObjectEntity::CountCollisionSubsteps(uint8_t*, uint8_t*)
{
    const float t = CFrameClock::timeStep;
    const CCollisionShape* shape = GetCollisionShape();
    const uint8_t response = Tuning().byte2;
    // Substeps for a squared distance per unit step against a radius: at most 255.
    const auto bySpeed = [t](float d, float r) {
        // Step 2, squared speed 1 and radius 0.3 give 2 / 0.3 = 6.7, so 7 substeps.
        const float e = t * t * d;
        if (e < r * r)
            return 1;
        return static_cast<int32_t>(std::min(std::ceil(std::sqrt(e) / r), 255.0f));
    };
    if (HasPhys(PHYS_NO_VERTICAL_IMPULSE) || response == 5)
        return bySpeed(moveSpeed.LengthSquared(), shape ? shape->sphere.radius : 0.3f);
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        const float extent = shape ? std::max({std::fabs(shape->box.min.x), std::fabs(shape->box.max.x),
                                               std::fabs(shape->box.min.y), std::fabs(shape->box.max.y)})
                                   : 0.0f;
        // Speed at the widest reach of the hinge: turn speed 0.1 at 2.5 units gives 0.25, so 3
        // substeps.
        const float e = std::fabs(turnSpeed.z * extent);
        return e > 0.1f ? static_cast<int32_t>(std::min(std::ceil(e / 0.1f), 255.0f)) : 1;
    }
    if (HasPhys(PHYS_PIVOTED)) {
        const CVec3 corner = shape ? MultiplyDirection(GetFullMatrix(), shape->box.max) : CVec3(0.0f, 0.0f, 0.0f);
        return bySpeed(GetSpeedAtPoint(corner).LengthSquared(), 0.15f);
    }
    if (ownerKind == OBJECT_OWNER_TEMPORARY && !(objectFlags & kRemembered))
        return 1;
    if (response == 1) {
        const CPlacementMatrix& m = GetFullMatrix();
        const float top = shape ? shape->box.max.z : 0.0f, bottom = shape ? shape->box.min.z : 0.0f;
        const float d = std::max(GetSpeedAtPoint(m.up * top).LengthSquared(),
                                 GetSpeedAtPoint(m.up * bottom).LengthSquared());
        return bySpeed(d, 0.3f);
    }
    if ((objectFlags & kRemembered) || response == 2 || response == 4) {
        const CVec3 size = shape ? shape->box.max - shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
        // Half the thinnest side bounds each substep, so a flat object is not carried past its own
        // thickness. With no thickness the division is avoided: 255 if it moves, else 1.
        const float h = std::min({size.x, size.y, size.z}) * 0.5f;
        const float s = t * t * moveSpeed.LengthSquared();
        if (h <= 0.0f)
            return s > 0.0f ? 255 : 1;
        if (s < h * h)
            return 1;
        return static_cast<int32_t>(std::min(std::ceil(std::sqrt(s) / h), 255.0f));
    }
    return bySpeed(moveSpeed.LengthSquared(), 0.3f);
}
