/*
 * Fastens one physical entity to another, makes it follow, and lets it go. The two attach methods
 * store the parent and a placement relative to it, then call UpdateAttachment, which rebuilds the
 * world placement from the parent's frame, checks whether the load must drop off, and otherwise
 * derives its speed from the parent. Release goes through Detach or ReleaseForced. They share
 * attachedTo, whose address is registered with the parent, so it must be untracked before the
 * pointer changes.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/Quaternion.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/CarEntity.h"

namespace {

// The part of the model-530 carrier that objects ride on.
constexpr int32_t kCarrierLiftPart = 20;

bool IsCarrierKind(const CWorldEntity* e)
{
    uint8_t t = e->GetType();
    return t == ENTITY_TYPE_VEHICLE || t == ENTITY_TYPE_OBJECT;
}

// The frame an entity is attached to: a leaning bike's render matrix, the attachment frame of a model-530 carrier
// for an object, else the parent's placement (a parent without a matrix is given one first).
CPlacementMatrix ParentFrame(const CPhysicalEntity* child, CWorldEntity* parent)
{
    if (parent->GetType() == ENTITY_TYPE_VEHICLE) {
        CVehicleEntity* vehicle = static_cast<CVehicleEntity*>(parent);
        if (vehicle->physicsClass == 9)
            if (auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle)) {
                // ApplyLean has to come before leanMatrix is read, so that the rider follows the
                // present lean.
                bike->ApplyLean();
                return bike->leanMatrix;
            }
        const CCarEntity* carrier = vehicle->m_modelIndex == 530 ? dynamic_cast<const CCarEntity*>(vehicle) : nullptr;
        if (child->IsObject() && carrier && carrier->partFrames[kCarrierLiftPart]) {
            CPlacementMatrix frame;
            frame.BindTo(SgFrameGetWorldMatrix(carrier->partFrames[kCarrierLiftPart]), 0);
            frame.Detach();
            return frame;
        }
    }
    return parent->GetFullMatrix();
}

// Rotation of a quaternion that need not be of unit length.
CPlacementMatrix RotationOf(const float q[4])
{
    float x = q[0], y = q[1], z = q[2], w = q[3];
    float len2 = x * x + y * y + z * z + w * w;
    // Dividing by the squared length makes scaling unnecessary: (0, 0, 2, 2) has len2 8 and s
    // 0.25, which gives right (0, 1, 0), a quarter turn about z. An all-zero quaternion gives s 0
    // and so the identity.
    float s = len2 > 0.0f ? 2.0f / len2 : 0.0f;
    CPlacementMatrix r;
    r.MakeIdentity();
    r.right = CVec3(1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y));
    r.forward = CVec3(s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x));
    r.up = CVec3(s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y));
    return r;
}

} // namespace

// The offset is in the parent's axes. A null parent changes nothing, not even an existing
// attachment.
CWorldEntity* CPhysicalEntity::AttachToEntity(CWorldEntity* parent, const CVec3& offset, const CVec3& angles)
{
    if (!parent)
        return nullptr;
    // Attaching again to the same parent skips this block, so the pointer is not registered twice.
    if (attachedTo != parent) {
        if (attachedTo)
            attachedTo->UntrackPointer(&attachedTo);
        attachedTo = parent;
        parent->TrackPointer(&attachedTo);
    }
    m_attachOffset = offset;
    // For a pivoted entity this field holds no angles but its last world position, from which
    // UpdateAttachment works out its speed.
    m_attachAngles = HasPhys(PHYS_PIVOTED) ? GetPosition() : angles;
    // A cleared quaternion sends UpdateAttachment down its angle branch.
    std::fill(std::begin(m_attachRotation), std::end(m_attachRotation), 0.0f);
    ignoredEntity = parent;
    CPhysicalEntity* p = AsPhysical(parent);
    // A fixed entity gives up PHYS_COLLIDES_AS_FIXED while attached and gets it back on release. A
    // loose object on a fixed parent becomes fixed itself, and Detach takes its masses from the
    // object tuning again.
    if (HasPhys(PHYS_FIXED)) {
        m_physicalFlags &= ~PHYS_COLLIDES_AS_FIXED;
    } else if (p && p->HasPhys(PHYS_FIXED) && IsObject() && !HasPhys(PHYS_PIVOTED)) {
        m_physicalFlags |= PHYS_FIXED;
        m_mass = m_turnMass = 99999.9f;
    }
    UpdateAttachment();
    return parent;
}

// A null offset or rotation is worked out from where the entity stands now, so it stays in place
// relative to the parent.
CWorldEntity* CPhysicalEntity::AttachKeepingPlacement(CWorldEntity* parent, const CVec3* offset, const float* rotation)
{
    if (!parent)
        return nullptr;
    const CPlacementMatrix frame = ParentFrame(this, parent);
    if (attachedTo != parent) {
        if (attachedTo)
            attachedTo->UntrackPointer(&attachedTo);
        attachedTo = parent;
        parent->TrackPointer(&attachedTo);
    }
    if (offset) {
        m_attachOffset = *offset;
    } else {
        CVec3 rel = GetPosition() - frame.position;
        // Projects the world offset on the parent's axes, the reverse of what UpdateAttachment
        // does. With the parent at (10, 0, 0), its right axis (0, 1, 0) and the entity at (10, 3,
        // 0), the stored offset is (3, 0, 0).
        m_attachOffset = CVec3(CVec3::Dot(rel, frame.right), CVec3::Dot(rel, frame.forward), CVec3::Dot(rel, frame.up));
    }
    if (rotation) {
        std::copy(rotation, rotation + 4, m_attachRotation);
    } else {
        CPlacementMatrix inv;
        frame.InverseOrthonormalInto(inv);
        // Inverse parent frame times own matrix is the relative rotation; UpdateAttachment
        // multiplies the frame by it to get the own matrix back.
        CQuaternion q = CQuaternion::FromMatrix(MultiplyMatrices(inv, *m_matrix));
        m_attachRotation[0] = q.x;
        m_attachRotation[1] = q.y;
        m_attachRotation[2] = q.z;
        m_attachRotation[3] = q.w;
    }
    CPhysicalEntity* p = AsPhysical(parent);
    if (HasPhys(PHYS_FIXED)) {
        m_physicalFlags &= ~PHYS_COLLIDES_AS_FIXED;
    } else if (p && p->HasPhys(PHYS_FIXED) && IsObject() && !HasPhys(PHYS_PIVOTED)) {
        m_physicalFlags |= PHYS_FIXED;
        m_mass = m_turnMass = 99999.9f;
    }
    // The zero angles matter when the quaternion has no x, y or z part: UpdateAttachment then uses
    // the angles and must arrive at the parent's own orientation.
    if (HasPhys(PHYS_PIVOTED))
        m_attachAngles = GetPosition();
    else
        m_attachAngles = CVec3(0, 0, 0);
    ignoredEntity = parent;
    // This first update may already release the entity. The parent is returned all the same, so
    // only attachedTo tells whether the link holds.
    UpdateAttachment();
    return parent;
}

// Ends the link at once, without the overlap test and the grid re-entry of Detach. The parent
// argument serves only to copy speeds; a fixed entity is stopped instead.
void CPhysicalEntity::ReleaseForced(bool takeSpeeds, CWorldEntity* parent)
{
    SetAtRest(false);
    m_physicalFlags &= ~PHYS_ATTACHED_OBJECT;
    m_spareByte = 0;
    CPhysicalEntity* p = AsPhysical(parent);
    if (HasPhys(PHYS_FIXED)) {
        m_physicalFlags |= PHYS_COLLIDES_AS_FIXED;
        moveSpeed = turnSpeed = CVec3(0, 0, 0);
    } else if (takeSpeeds && p) {
        moveSpeed = p->moveSpeed;
        turnSpeed = p->turnSpeed;
    }
    if (attachedTo)
        attachedTo->UntrackPointer(&attachedTo);
    attachedTo = nullptr;
    m_attachOffset = CVec3(0, 0, 0);
    std::fill(std::begin(m_attachRotation), std::end(m_attachRotation), 0.0f);
    ignoredEntity = nullptr;
    if (IsObject())
        m_elasticity = static_cast<CObjectEntity*>(this)->Tuning().value4;
}

void CPhysicalEntity::UpdateAttachment()
{
    CWorldEntity* parent = attachedTo;
    if (!parent)
        return;
    const CPlacementMatrix frame = ParentFrame(this, parent);

    // 1. Placement.
    CPlacementMatrix placed;
    // w is not tested, since a quaternion with only w turns nothing.
    if (m_attachRotation[0] != 0.0f || m_attachRotation[1] != 0.0f || m_attachRotation[2] != 0.0f) {
        placed = MultiplyMatrices(frame, RotationOf(m_attachRotation));
        placed.position = MultiplyPoint(frame, m_attachOffset);
    } else {
        if (HasPhys(PHYS_PIVOTED)) {
            // A pivoted entity keeps its own orientation and takes only its position from the
            // parent.
            placed = *m_matrix;
        } else {
            CPlacementMatrix r;
            r.MakeIdentity();
            r.TurnAboutXYZ(m_attachAngles.x, m_attachAngles.y, m_attachAngles.z);
            placed = MultiplyMatrices(frame, r);
        }
        placed.position = frame.position + MultiplyDirection(frame, m_attachOffset);
    }
    AdoptMatrix(placed);

    // 2. Attached objects are awake and marked.
    if (IsObject()) {
        if (m_flags & ENTITY_FLAG_AT_REST_MASK)
            SetAtRest(false);
        m_physicalFlags |= PHYS_ATTACHED_OBJECT;
        m_spareByte = 0;
    }

    CPhysicalEntity* p = AsPhysical(parent);

    // 3. Release rules of carrier vehicles.
    if (p && p->IsVehicle() && (IsObject() || IsVehicle())) {
        // The carrier's part position now and at the last step.
        const CCarEntity* carrier = dynamic_cast<const CCarEntity*>(p);
        // A vehicle that is not a car yields 0 for both values, so the part rules below cannot
        // fire for it.
        const int32_t m1 = carrier ? carrier->partAngle : 0;
        const int32_t m2 = carrier ? carrier->prevPartAngle : 0;
        const int32_t model = p->m_modelIndex;
        bool release = false;
        if (model == 530 || model == 406) {
            bool hitBuilding = m_damageEntity && m_damageEntity->IsBuilding();
            // The two models work in opposite ways: 530 drops its load when the part comes back to
            // 0 (5, then 0), 406 when it moves to a new value other than 0 (0, then 5). Hitting a
            // building also frees the load; for 530 the impulse must exceed a tenth of the load's
            // mass.
            if (model == 530)
                release = (m1 == 0 && m2 != 0) ||
                          (m_damageImpulse > 0.1f * m_mass && hitBuilding);
            else
                release = (m1 != 0 && m1 != m2) || (m_damageImpulse > 0.0f && hitBuilding);
            if (!release) {
                // Damage to the carrier shakes the load off in three cases: any impulse while it
                // lies on its side or roof, one above 1 with its forward axis over about 60
                // degrees up, or one above 500 that does not come from below while it moves slower
                // than 0.3.
                float f = p->m_damageImpulse;
                const CPlacementMatrix& pm = *p->m_matrix;
                release = (f > 0.0f && pm.up.z < 0.1f) || (f > 1.0f && pm.forward.z > 0.87f) ||
                          (f > 500.0f && CVec3::Dot(p->m_damageNormal, pm.up) < 0.7f &&
                           p->moveSpeed.LengthSquared() < 0.09f);
            }
            if (release) {
                // This clears attachedTo, so the code after it relies on the local p. The
                // carrier's speeds are copied first and the nudges below add to them.
                ReleaseForced(true, parent);
                if (!HasPhys(PHYS_FIXED)) {
                    float k = GameRandomUnit() * 2.0f - 1.0f;
                    // Impulses are mass times speed, so the factor m_mass gives light and heavy
                    // loads the same change of speed.
                    ApplyMoveImpulse((p->m_matrix->right + p->m_matrix->forward) * (k * 0.01f * m_mass));
                    if (m2 < m1)
                        ApplyMoveImpulse(p->m_matrix->up * (0.02f * m_mass));
                }
                return;
            }
        } else if (IsVehicle()) {
            const CPlacementMatrix& pm = *p->m_matrix;
            // 0.707 is the sine of 45 degrees: a carried vehicle comes off once the carrier rolls
            // or pitches further than that.
            if (std::fabs(pm.right.z) > 0.707f || std::fabs(pm.forward.z) > 0.707f) {
                Detach(false, 0.0f, 0.0f, 1.0f);
                return;
            }
        }
    }

    // 5. A model-363 entity falls off an object that no longer collides.
    if (m_modelIndex == 363 && parent->GetType() == ENTITY_TYPE_OBJECT &&
        !parent->HasFlag(ENTITY_FLAG_USES_COLLISION)) {
        ReleaseForced(false, parent);
        m_flags |= ENTITY_FLAG_USES_COLLISION;
        return;
    }

    // 6. Following the parent.
    if (HasPhys(PHYS_PIVOTED)) {
        CVec3 last = m_attachAngles;
        CVec3 now = GetPosition();
        m_attachAngles = now;
        CVec3 d = now - last;
        // Caps the movement at 2 units, so a jump in position does not become a huge speed. Moving
        // 3 units in a time step of 2 counts as 2 units and gives speed 1.
        if (d.LengthSquared() > 4.0f)
            d = d.MakeUnit() * 2.0f;
        CVec3 speed = d / std::max(CFrameClock::timeStep, 1.0f);
        // The negated change of momentum makes the hanging load lag behind its pivot: mass 100
        // going from 0 to 0.1 gives an impulse of 10 backwards.
        CVec3 j = (speed - moveSpeed) * -m_mass;
        moveSpeed = speed;
        CVec3 c = CentreOfMassOffset(false);
        ApplyImpulse(true, j, c);
        if (p && IsCarrierKind(parent)) {
            // The carrier takes the opposite impulse, at the load's centre of mass measured from
            // the carrier's position.
            if (parent->HasFlag(ENTITY_FLAG_USES_COLLISION) && !p->HasPhys(PHYS_FIXED))
                p->ApplyImpulse(true, -j, c + now - parent->GetPosition());
            // Wrapping picks the shorter way round: headings 3.0 and -3.0 differ by 6.0, which
            // becomes about -0.28. The clamp limits how hard the load is turned towards the
            // parent's heading.
            float diff = std::clamp(WrapAngleToPi(parent->GetHeading() - GetHeading()), -0.5f, 0.5f);
            turnSpeed.z += diff * m_mass * 0.00001f;
        }
    } else if (p && IsCarrierKind(parent)) {
        // Takes the parent's speed at this spot, turning included. AdoptMatrix has already run, so
        // the position is the new one.
        moveSpeed = p->GetSpeedAtPoint(GetPosition() - parent->GetPosition());
        turnSpeed = p->turnSpeed;
    }
}

// b and c turn the launch direction about the x and z axes and s scales it; with both angles 0 it
// is the parent's forward axis.
void CPhysicalEntity::Detach(bool applyImpulse, float b, float c, float s)
{
    CWorldEntity* parent = attachedTo;
    if (!parent)
        return;
    CPhysicalEntity* p = AsPhysical(parent);

    // 1. Keep ignoring the former parent while the two still overlap.
    if (IsVehicle() && parent->GetType() == ENTITY_TYPE_VEHICLE) {
        CCollisionShape* mine = GetCollisionShape();
        CCollisionShape* theirs = parent->GetCollisionShape();
        bool touching = false;
        if (mine && theirs && mine->data) {
            // Hides the shape's lines during the test, since the line arrays below have room for
            // one entry only. The count must be put back because the shape data outlives this
            // call.
            uint8_t lines = mine->data->numLines;
            mine->data->numLines = 0;
            CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
            CCollisionContact lineContacts[1];
            float lineValues[1] = {1.0f};
            touching = CCollisionTests::ShapeVsShape(*m_matrix, *mine, parent->GetFullMatrix(), *theirs, contacts,
                                                     lineContacts, lineValues, false) > 0;
            mine->data->numLines = lines;
        }
        if (touching)
            ignoredEntity = parent;
        else if (ignoredEntity == parent)
            ignoredEntity = nullptr;
    } else {
        ignoredEntity = parent;
    }

    // 2. Launch direction.
    CPlacementMatrix r;
    r.MakeIdentity();
    r.TurnAboutZ(c);
    r.TurnAboutX(b);
    const CVec3 launch = MultiplyMatrices(parent->GetFullMatrix(), r).forward;

    // 3. Re-enter the world as a free entity.
    CWorldGrid::RemoveEntity(this);
    // The state changes while the entity is out of the grid, so it is added again as an awake,
    // unattached one.
    SetAtRest(false);
    m_physicalFlags &= ~PHYS_ATTACHED_OBJECT;
    CWorldGrid::AddEntity(this);

    // 4. Masses.
    bool push = applyImpulse;
    if (HasPhys(PHYS_FIXED)) {
        const CObjectTuning* o = IsObject() ? &static_cast<CObjectEntity*>(this)->Tuning() : nullptr;
        // Tells movable objects from permanently fixed ones: a value1 of 50 becomes the mass and
        // frees the object, while 99999 leaves it fixed, stopped and without a push.
        if (o && o->value1 < 99998.0f) {
            m_physicalFlags &= ~PHYS_FIXED;
            m_mass = o->value1;
            m_turnMass = o->value2;
        } else {
            m_physicalFlags |= PHYS_COLLIDES_AS_FIXED;
            moveSpeed = turnSpeed = CVec3(0, 0, 0);
            push = false;
        }
    }

    // 5, 6. Speed and push.
    if (!HasPhys(PHYS_FIXED) && p)
        moveSpeed = p->moveSpeed + launch * s;
    if (push)
        ApplyImpulseAtPoint(launch * s, launch * (0.5f * s));

    // 7.
    attachedTo->UntrackPointer(&attachedTo);
    attachedTo = nullptr;
    m_attachOffset = CVec3(0, 0, 0);
    std::fill(std::begin(m_attachRotation), std::end(m_attachRotation), 0.0f);
}

void CPhysicalEntity::PlaceAtLocalPoint(CPhysicalEntity* other, const CVec3& point)
{
    if (!other)
        return;
    // Leads the point by nine tenths of this step's movement: speed 0.5 and time step 2 put it 0.9
    // further on.
    CVec3 w = MultiplyPoint(*m_matrix, point) + moveSpeed * (CFrameClock::timeStep * 0.9f);
    // Taken out before the move and added after it, so the grid files the entity under its new
    // position.
    CWorldGrid::RemoveEntity(other);
    CPlacementMatrix m = *m_matrix;
    m.position = w;
    other->AdoptMatrix(m);
    other->moveSpeed = moveSpeed;
    other->SyncRenderFrame();
    CWorldGrid::AddEntity(other);
}

void CPhysicalEntity::PlaceRelativeToVehicle(CPhysicalEntity* vehicle, CPhysicalEntity* object, const CVec3& offset)
{
    if (!vehicle || !object)
        return;
    // Called for its side effect: PlaceAtLocalPoint reads m_matrix directly, so the vehicle must
    // have a matrix by then.
    vehicle->GetFullMatrix();
    vehicle->PlaceAtLocalPoint(object, offset);
}
