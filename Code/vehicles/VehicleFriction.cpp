// The shared physics pieces of the vehicle base: tyre friction for four-wheelers and two-wheelers, the answers to
// the collision step (contact treatment and sub-steps), wheel rotation, the tyre nearest a point and the tow link.
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kToyCarModel = 441;
// The kSecond masks are tested against m_physicalFlags and kFirstBit4 against the 64-bit m_flags;
// they are separate words, so a mask must not be used on the other one.
constexpr uint32_t kSecondBit2 = 1u << 2;
constexpr uint32_t kSecondBit3 = 1u << 3;
constexpr uint32_t kSecondBits5To7 = 7u << 5;
constexpr uint32_t kSecondBit12 = 1u << 12;
constexpr uint32_t kSecondBit24 = 1u << 24;
constexpr uint64_t kFirstBit4 = 1ull << 4;

// Which handling values hold the traction loss and the pitch transfer is this code's choice: values 9 and 28.
float TractionLoss(const CVehicleEntity* v) { return v->handling ? v->handling->value9 : 1.0f; }
// Without a handling record both helpers are neutral: a loss of 1 leaves the grip whole, a
// transfer of 0 leaves the turning impulse whole.
float PitchTransfer(const CVehicleEntity* v) { return v->handling ? v->handling->value28 : 0.0f; }
float ReferenceMass() { return CHandlingData::Store().cars[0].mass; }

// A remotely driven vehicle counts as a player's here, so the grip cut by the gas pedal and the
// contact rules treat both alike.
bool PlayerControlled(const CVehicleEntity* v)
{
    const uint8_t s = v->GetStatus();
    return s == VEHICLE_STATUS_PLAYER || s == VEHICLE_STATUS_REMOTE;
}

CVec3 Unit(const CVec3& v)
{
    // A zero vector stays zero instead of dividing by zero, so a vehicle at rest relative to the
    // contact yields a zero impulse in both impulse helpers below.
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : CVec3(0.0f, 0.0f, 0.0f);
}

// The impulse that stops a relative velocity v at an arm r of a body of the given masses.
CVec3 StoppingImpulse(const CVec3& v, const CVec3& r, float mass, float turnMass)
{
    const CVec3 u = Unit(v);
    // The squared lever arm divided by the turning mass adds to the inverse mass, so a hit far
    // from the centre needs less impulse. With speed 2, mass 1000, turning mass 4000 and a squared
    // arm of 4 the sum is 0.002 and the impulse 1000; with no arm it is 2000.
    const float arm = CVec3::Cross(r, u).LengthSquared();
    return u * (v.Length() / (1.0f / mass + arm / turnMass));
}

// The turning share of a friction impulse j (with its turning direction taken from jTurn) at a contact offset.
CVec3 TurningImpulse(const CVec3& jTurn, const CVec3& offset, float mass, float turnMass)
{
    // jTurn is a change of velocity, not yet multiplied by mass; dividing its length by the
    // inverse effective mass turns it into a real impulse.
    const CVec3 u = Unit(jTurn);
    const float arm = CVec3::Cross(offset, u).LengthSquared();
    return u * (jTurn.Length() / (1.0f / mass + arm / turnMass));
}

// Rolling resistance of a wheel without brake or gas.
float RollingResistance(const CVehicleEntity* v, bool twoWheeler, float wanted)
{
    // The result caps the change of forward speed of one wheel, in the same unit as wanted.
    // Heavier vehicles get a smaller cap.
    const float reference = ReferenceMass();
    const float mass = v->m_mass;
    if (twoWheeler) {
        // Close to standstill a kind 10 with a player pressing the accelerator gets no resistance
        // at all, so it can pull away; a driver who is no player has index -1 and keeps the normal
        // value.
        if (v->vehicleKind == 10 && wanted >= -0.05f && wanted <= 0.05f) {
            const int32_t player = v->driver ? CPlayerRecord::IndexOfPed(v->driver) : -1;
            CControlPad* pad = player >= 0 ? CControlPad::ForPlayer(player) : nullptr;
            if (pad && pad->GetAccelerateValue() != 0)
                return 0.0f;
            return reference * 0.5f / (mass + 200.0f);
        }
        return reference * 0.6f / (mass + 200.0f);
    }
    if (v->vehicleKind == 4)
        return 0.0f;
    // The light-mass test comes before the model test, so a toy car below 500 also takes the 0.1
    // factor. With a reference of 1000, a mass of 400 gives 0.25 and a mass of 500 gives 2.
    if (mass < 500.0f)
        return reference * 0.1f / mass;
    if (v->m_modelIndex == kToyCarModel)
        return reference * 0.2f / mass;
    return reference / mass;
}

} // namespace

// The wheel's impulse along its forward axis: the drive (the side impulse then held to the grip limit), else what
// stops the rolling, held to the brake or, without brake and gas, the rolling resistance; a stop that takes more
// than the grip limit skids (state 3).
static float ForwardImpulse(const CVehicleEntity* v, bool twoWheeler, bool driveOnly, bool braking, float drive,
                            float brake, float vFwd, float wheelsSharing, float limit, float& s, int32_t& skidState)
{
    // The drive is returned uncut and only the side impulse is clamped, through the reference; the
    // caller's grip circle then limits the two together.
    if (driveOnly) {
        s = std::fmin(std::fmax(s, -limit), limit);
        return drive;
    }
    if (vFwd == 0.0f)
        return 0.0f;
    // Each wheel sharing the load takes its part of the stop: a forward speed of 0.8 shared by
    // four wheels gives -0.2.
    const float wanted = -vFwd / wheelsSharing;
    // With the gas pressed but no drive and no brake, the cap is the brake value, which is 0, and
    // the wheel rolls freely.
    const float c =
        !braking && std::fabs(v->gasPedal) < 0.01f ? RollingResistance(v, twoWheeler, wanted) : brake;
    // A cap above the grip limit means the tyre gives way first. The full stop is returned and the
    // caller's grip circle cuts it if needed, keeping state 3; at 0.005 or slower no skid is
    // reported.
    if (c > limit) {
        if (std::fabs(vFwd) > 0.005f)
            skidState = 3;
        return wanted;
    }
    return std::fmin(std::fmax(wanted, -c), c);
}

// Works in changes of velocity and multiplies by mass only at the end. A forward and a side part
// are found, cut together to a grip circle, then applied once as a straight push and once as a
// turning impulse. skidState goes both ways: the last value lowers the grip, the new one is
// written back. A non-zero brake overrides the drive. wheelsSharing must not be zero, since the
// contact speed is divided by it.
void CVehicleEntity::ApplyWheelFriction(const CVec3& fwd, const CVec3& side, const CVec3& contactVelocity,
                                        const CVec3& contactOffset, float wheelsSharing, int32_t wheelState,
                                        float drive, float brake, float grip, int32_t& skidState, int32_t surfaceNoise)
{
    const bool braking = brake != 0.0f;
    const bool driveOnly = drive != 0.0f && brake == 0.0f;
    const bool player = PlayerControlled(this);
    float limit = CFrameClock::timeStep * grip;
    // Remembered before the state is cleared, because the traction loss must be applied once: here
    // in the limit if the wheel was already skidding, or further down in the scale if it starts to
    // skid now.
    const bool enteredSkidding = skidState != 0;
    if (enteredSkidding) {
        limit *= TractionLoss(this);
        // A player's spinning wheel loses up to a fifth more grip with the pedal: full gas leaves
        // 0.8 of the limit, half gas 0.9.
        if (skidState == 1 && player)
            limit *= 1.0f - std::fabs(gasPedal) * 0.2f;
    }
    skidState = 0;

    const float vFwd = CVec3::Dot(contactVelocity, fwd);
    const float vSide = CVec3::Dot(contactVelocity, side);
    float s = vSide != 0.0f ? -vSide / wheelsSharing : 0.0f;
    // The random factor is centred, so a draw of 0.5 gives no sideways push; the push grows with
    // forward speed up to 0.3.
    if (surfaceNoise == 1)
        s += std::fmin(vFwd, 0.3f) * (0.26f * GameRandomUnit() - 0.13f);

    float f = ForwardImpulse(this, false, driveOnly, braking, drive, brake, vFwd, wheelsSharing, limit, s, skidState);

    if (f * f + s * s > limit * limit) {
        if (skidState != 3) {
            // The drive counts as wheelspin (state 1) from a smaller share of the limit when slow.
            // With a limit of 0.1 and a drive of 0.05, a speed of 0.2 and wheelState 0 need more
            // than 0.06 and give state 2, while a speed of 0.1 needs 0.03 and gives state 1.
            const float l = vFwd > 0.15f && (wheelState == 0 || wheelState == 2) ? 0.6f : 0.3f;
            skidState = driveOnly && std::fabs(f) > limit * l ? 1 : 2;
        }
        float k = enteredSkidding ? 1.0f : TractionLoss(this);
        if (!enteredSkidding && skidState == 1 && player)
            k *= 1.0f - std::fabs(gasPedal) * 0.2f;
        // Both parts shrink by one factor, so the direction of the impulse is kept. For f 0.3, s
        // 0.4, limit 0.25 and k 0.8 the scale is 0.4, which leaves 0.12 and 0.16, a length of 0.2.
        const float scale = limit / std::sqrt(f * f + s * s) * k;
        f *= scale;
        s *= scale;
    }

    if (f == 0.0f && s == 0.0f)
        return;
    const CVec3 j = side * s + fwd * f;
    const float q = PitchTransfer(this);
    CVec3 jTurn = j;
    // Part of the forward impulse is withheld from the turning only, which tames the pitching
    // without changing the braking distance. With q 0.4 and f 0.5 the turning keeps 0.3 under
    // braking and 0.4 under drive.
    if (q > 0.0f && braking)
        jTurn = j - fwd * (f * q);
    else if (q > 0.0f && driveOnly)
        jTurn = j - fwd * (f * q * 0.5f);
    ApplyMoveImpulse(j * m_mass);
    ApplyImpulseAtPoint(TurningImpulse(jTurn, contactOffset, m_mass, m_turnMass), contactOffset);
}

// Follows the same path as ApplyWheelFriction, but wheelState plays no part, lateralGrip limits
// the side impulse further, and the turning impulse is split so that the tyre can pitch and steer
// the body without leaning it.
void CVehicleEntity::ApplyTwoWheelerFriction(const CVec3& fwd, const CVec3& side, const CVec3& contactVelocity,
                                             const CVec3& contactOffset, float wheelsSharing, int32_t wheelState,
                                             float drive, float brake, float grip, int32_t& skidState,
                                             int32_t surfaceNoise, float lateralGrip, bool frontWheel)
{
    (void)wheelState;
    const bool braking = brake != 0.0f;
    const bool driveOnly = drive != 0.0f && brake == 0.0f;
    const bool reversing = brake == 0.0f && drive < 0.0f;
    const bool player = PlayerControlled(this);
    float limit = CFrameClock::timeStep * grip;
    const bool enteredSkidding = skidState != 0;
    if (enteredSkidding) {
        limit *= TractionLoss(this);
        if (skidState == 1 && player)
            limit *= 1.0f - std::fabs(gasPedal) * 0.2f;
    }
    skidState = 0;

    const float vFwd = CVec3::Dot(contactVelocity, fwd);
    const float vSide = CVec3::Dot(contactVelocity, side);
    float s = 0.0f;
    // Surface values 2 and 3 give no side impulse, so the wheel slides sideways freely; value 1
    // adds a weaker random push than on four wheels.
    if (surfaceNoise != 2 && surfaceNoise != 3) {
        s = vSide != 0.0f ? -vSide / wheelsSharing : 0.0f;
        if (surfaceNoise == 1)
            s += std::fmin(vFwd, 0.12f) * (0.1f * GameRandomUnit() - 0.05f);
    }

    float f = ForwardImpulse(this, true, driveOnly, braking, drive, brake, vFwd, wheelsSharing, limit, s, skidState);

    const float sum = f * f + s * s;
    if (sum > limit * limit) {
        // Wheelspin is told by speed here: a driven wheel beyond the limit is state 1 below a
        // forward speed of 0.1, rolling backwards included, and state 2 otherwise.
        if (skidState != 3)
            skidState = driveOnly && vFwd < 0.1f ? 1 : 2;
        float k = enteredSkidding ? 1.0f : TractionLoss(this);
        if (!enteredSkidding && skidState == 1 && player)
            k *= 1.0f - std::fabs(gasPedal) * 0.2f;
        const float scale = limit / std::sqrt(sum) * k;
        f *= scale;
        s *= scale;
        if (lateralGrip < 1.0f)
            s *= lateralGrip;
    } else {
        // Inside the grip circle a second, smaller circle cuts the side part and leaves the
        // forward part alone, without raising a skid. With limit 0.1, g 0.5, f 0 and s 0.08, s
        // drops to 0.05.
        const float g = lateralGrip * (enteredSkidding ? 1.0f : TractionLoss(this));
        if (sum > limit * g * limit * g)
            s *= limit * g / std::sqrt(sum);
    }

    if (f == 0.0f && s == 0.0f)
        return;
    const CVec3 j = side * s + fwd * f;
    const float q = PitchTransfer(this);
    CVec3 jTurn = j;
    if (q > 0.0f && braking)
        jTurn = j - fwd * (f * q);
    else if (q > 0.0f && driveOnly)
        jTurn = j - fwd * (f * q * 0.5f);
    ApplyMoveImpulse(j * m_mass);

    // The turning impulse split along the body's right and forward axes.
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 t = TurningImpulse(jTurn, contactOffset, m_mass, m_turnMass);
    const CVec3& r = m.right;
    const CVec3& w = m.forward;
    // The part along the right axis is taken out first. What remains, with its offset, lies in the
    // forward and up plane and can only pitch the body; it is withheld from a front wheel that
    // brakes or reverses.
    const float tr = CVec3::Dot(t, r);
    if (!(frontWheel && (reversing || braking)))
        ApplyImpulseAtPoint((t - r * tr) * 2.0f, contactOffset - r * CVec3::Dot(r, contactOffset));
    // Acting on the forward axis, the sideways part turns the body about its up axis and adds no
    // roll.
    ApplyImpulseAtPoint(r * tr, w * CVec3::Dot(contactOffset, w));
}

void CVehicleEntity::ResolveWheelCollisions(bool applySpeed, float* wheelCompression)
{
    if (!m_matrix)
        return;
    // Every retry below starts from this pose, so the distance moved does not add up over the
    // attempts.
    const CPlacementMatrix saved = *m_matrix;
    m_flags &= ~(1ull << 4);
    ClearCollisionState();
    m_damageImpulse = 0.0f;
    m_physicalFlags &= ~((1u << 12) | (1u << 15));
    // A compression of 1 stands for a wheel line that found nothing, as TakeWheelLineHits accepts
    // only values below 1. The caller's array needs four elements, and it is left untouched when
    // there is no matrix.
    for (int32_t i = 0; i < 4; ++i)
        wheelCompression[i] = 1.0f;
    if (applySpeed) {
        ApplySpeed();
        bool hit = CheckCollisions();
        // Moves at most six times in all: once, then up to five times from the saved pose while
        // the check still reports a hit. If the last try hits too, its pose stays.
        for (int32_t again = 0; hit && again < 5; ++again) {
            *m_matrix = saved;
            ApplySpeed();
            hit = CheckCollisions();
        }
    } else {
        // Bit 0 is taken out for the duration of the check and put back only if it was set before.
        const uint64_t bit0 = m_flags & 1ull;
        m_flags &= ~1ull;
        CheckCollisions();
        m_flags |= bit0;
    }
    m_flags = (m_flags & ~(1ull << 4)) | (1ull << 5);
}

float CVehicleEntity::WheelAngularSpeed(int32_t mode, const CVec3& forward, const CVec3& moveSpeed, float radius)
{
    if (mode == 1)
        return -1.1f;
    if (mode == 3)
        return 0.0f;
    // Rolling forward gives a negative angle: a speed of 0.5 on a radius of 0.25 gives -2. The
    // radius must not be zero.
    return -CVec3::Dot(moveSpeed, forward) / radius;
}

// Bit 1 of the result means the rear half and bit 0 the right side: 0 front left, 1 front right, 2
// rear left, 3 rear right. Two-wheelers give 0 or 2. Height is ignored, and a point exactly on a
// dividing line counts as rear or left.
int32_t CVehicleEntity::TyreAt(float x, float y)
{
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 d(x - GetPosition().x, y - GetPosition().y, 0.0f);
    int32_t result = 0;
    if (d.x * m.forward.x + d.y * m.forward.y <= 0.0f)
        result |= 2;
    if (!IsTwoWheeler() && d.x * m.right.x + d.y * m.right.y > 0.0f)
        result |= 1;
    return result;
}

int32_t CVehicleEntity::CountCollisionSubsteps(uint8_t* smallStep, uint8_t* mediumStep)
{
    const float step = CFrameClock::timeStep;
    const float distanceSq = step * step * moveSpeed.LengthSquared();
    // 0.16 is the square of 0.4, so a move shorter than 0.4 in this frame needs one step. This
    // exit leaves both output flags untouched; they are only ever set to 1, so the caller has to
    // clear them.
    if ((m_physicalFlags & kSecondBit2) || distanceSq < 0.16f)
        return 1;
    float length;
    if (GetStatus() == VEHICLE_STATUS_PLAYER)
        length = IsTwoWheeler() ? 0.15f : 0.2f;
    else
        length = distanceSq > 0.32f ? 0.3f : 0.4f;
    // Rounded up, so no step is longer than the chosen length. A move of 0.7 takes 3 steps for a
    // four-wheeler not driven by the local player, 4 with the player and 5 on a player's
    // two-wheeler.
    const int32_t count = static_cast<int32_t>(std::ceil(std::sqrt(distanceSq) / length));

    const CCollisionShape* shape = GetCollisionShape();
    if (shape) {
        const CPlacementMatrix& m = GetFullMatrix();
        const CVec3 extent = shape->box.max - shape->box.min;
        const CVec3 axes[3] = {m.right, m.forward, m.up};
        const float sizes[3] = {extent.x, extent.y, extent.z};
        float t = 0.0f;
        // Finds the largest share of its own box the vehicle crosses in one frame: 0.7 forward in
        // a box 4 long is 0.175. Flat axes are skipped to avoid dividing by zero; at 2 or more
        // neither flag is set.
        for (int32_t i = 0; i < 3; ++i)
            if (sizes[i] > 0.0f)
                t = std::fmax(t, std::fabs(CVec3::Dot(moveSpeed, axes[i])) * step / sizes[i]);
        if (IsTwoWheeler())
            t *= 1.5f;
        if (t < 1.0f) {
            if (smallStep)
                *smallStep = 1;
        } else if (t < 2.0f) {
            if (mediumStep)
                *mediumStep = 1;
        }
    }
    return count;
}

// The numbered rules run in order and the first match decides, so moving one changes the outcome
// for entities that fit several. Output pointers may be null, and flags are only set, so the
// caller clears them.
void CVehicleEntity::ClassifyContact(CWorldEntity* other, int32_t firstPass, uint8_t* ignore, uint8_t* touchOnly,
                                     uint8_t* forceResponse, uint8_t* asWheelContact)
{
    auto set = [](uint8_t* flag) {
        if (flag)
            *flag = 1;
    };
    const bool playerControlled = PlayerControlled(this);
    // Only these three types carry physical state; for the others the pointer stays null and the
    // flags read as 0, which makes the later bit tests fail.
    CPhysicalEntity* physical = other->GetType() == ENTITY_TYPE_VEHICLE || other->GetType() == ENTITY_TYPE_PED ||
                                        other->GetType() == ENTITY_TYPE_OBJECT
                                    ? static_cast<CPhysicalEntity*>(other)
                                    : nullptr;
    const uint32_t otherSecond = physical ? physical->m_physicalFlags : 0;
    const CModelDef* otherModel = CModelDefStore::Get(other->m_modelIndex);
    const uint32_t modelFlags = otherModel ? otherModel->flags : 0;

    // 1.
    if (other->GetType() == ENTITY_TYPE_PED) {
        const CPedEntity* ped = static_cast<const CPedEntity*>(other);
        if (ped->IsInVehicle() && ped->vehicle == this) {
            set(ignore);
            return;
        }
    }
    if ((m_physicalFlags & kSecondBit24) && !playerControlled) {
        // The kind sits in bits 11 to 14 of the model flags: 0x1000 shifted by 11 gives 2, which
        // is ignored.
        const uint32_t kind = (modelFlags >> 11) & 15;
        if (kind == 1 || kind == 2 || (modelFlags & (1u << 10))) {
            set(ignore);
            return;
        }
    }
    // 2.
    if (ignoredEntity == other || (physical && physical->ignoredEntity == this)) {
        set(touchOnly);
        // ResolveWheelCollisions clears this bit before its passes, so afterwards it tells whether
        // such a contact was met.
        m_physicalFlags |= kSecondBit12;
        return;
    }
    // 3.
    if (attachedTo == other) {
        set(touchOnly);
        return;
    }
    if (physical && physical->attachedTo == this) {
        set(ignore);
        m_physicalFlags |= kSecondBit12;
        return;
    }
    // 4.
    if ((m_physicalFlags & kSecondBit2) && (otherSecond & kSecondBit2)) {
        set(ignore);
        return;
    }
    // 5.
    if ((m_flags & kFirstBit4) && other->GetType() == ENTITY_TYPE_VEHICLE && (otherSecond & kSecondBit2) &&
        !(otherSecond & kSecondBit3)) {
        set(touchOnly);
        m_physicalFlags |= kSecondBit12;
        return;
    }
    // 6.
    const bool eitherBit4 = (m_flags & kFirstBit4) || (other->m_flags & kFirstBit4);
    // Any one of the three bits is enough. The rule returns even when it sets nothing, so these
    // entities never reach the forced response of rule 9.
    if (otherSecond & kSecondBits5To7) {
        if (firstPass)
            set(touchOnly);
        else if (eitherBit4)
            set(asWheelContact);
        return;
    }

    bool decided = false;
    if (other->GetType() != ENTITY_TYPE_OBJECT) {
        // 7.
        auto small = [](int32_t model) { return model == kToyCarModel || model == 564 || model == 594; };
        const bool otherMovable = other->GetType() == ENTITY_TYPE_VEHICLE || other->GetType() == ENTITY_TYPE_PED;
        // A small model on the other side is enough by itself, but a small vehicle of our own
        // still collides normally with buildings.
        if (small(other->m_modelIndex) || (small(m_modelIndex) && otherMovable)) {
            set(touchOnly);
            m_physicalFlags |= kSecondBit12;
            decided = true;
        } else if (other == static_cast<CWorldEntity*>(tower) || other == static_cast<CWorldEntity*>(towed)) {
            set(asWheelContact);
            m_physicalFlags |= kSecondBit12;
            decided = true;
        }
    } else {
        // 8.
        CObjectEntity* object = static_cast<CObjectEntity*>(other);
        const CPlacementMatrix& om = object->GetFullMatrix();
        if ((object->objectFlags & (1u << 8)) && om.up.z < 0.66f) {
            set(ignore);
            // The fallen object remembers this vehicle, so the next contact already ends at rule 2
            // as a touch.
            object->ignoredEntity = this;
            decided = true;
        } else if (other->m_modelIndex >= 374 && other->m_modelIndex <= 381) {
            set(ignore);
            decided = true;
        } else if ((object->objectFlags & (1u << 6)) || object->ownerKind == 3 ||
                   !(other->m_flags & ((1ull << 2) | (1ull << 18)))) {
            if (m_modelIndex == 406 || m_modelIndex == 486 || m_modelIndex == 530) {
                if (eitherBit4) {
                    set(asWheelContact);
                    decided = true;
                }
            } else if (!IsTwoWheeler() && object->breakKind < 20) {
                const CCollisionShape* shape = object->GetCollisionShape();
                if (shape && shape->box.max.x < 1.0f && shape->box.max.y < 1.0f && shape->box.max.z < 1.0f) {
                    // The far corner of the object's extent as a world point, against the vehicle's height in the
                    // world and in its own frame.
                    const CVec3 e = MultiplyPoint(om, shape->box.max - shape->box.min);
                    const CPlacementMatrix& m = GetFullMatrix();
                    // Either test is enough: a small object below the vehicle's centre, in world
                    // height or along its own up axis on a slope, is merely touched.
                    if (e.z < GetPosition().z || CVec3::Dot(e - GetPosition(), m.up) < 0.0f) {
                        set(touchOnly);
                        decided = true;
                    }
                }
            }
        }
    }
    // 9.
    if (!decided && (other->m_flags & kFirstBit4))
        set(forceResponse);
}

void CVehicleEntity::FollowTower(bool posAlreadyChecked, bool correctPosition)
{
    CVehicleEntity* t = tower;
    if (GetStatus() != VEHICLE_STATUS_TOWED || !t)
        return;
    const float step = CFrameClock::timeStep;
    CVec3 hook, coupling;
    const bool hooked = TowHookPosition(hook, true) && t->TowCouplingPosition(coupling, true, this);
    const CPlacementMatrix& m = GetFullMatrix();
    const CPlacementMatrix& tm = t->GetFullMatrix();
    // The link breaks when a hook point is missing, the gap exceeds 0.7 (or the time step, if
    // larger), the two face more than about 114 degrees apart, or one is upside down to the other.
    // The missing point is tested first, so unset positions are not compared.
    if (!hooked || (hook - coupling).Length() > std::fmax(step, 0.7f) || CVec3::Dot(m.forward, tm.forward) < -0.4f ||
        CVec3::Dot(m.up, tm.up) < 0.0f) {
        DetachFromTower(true);
        return;
    }
    if ((t->m_modelIndex == 525 || t->m_modelIndex == 531) && CCarEntity::MovablePartPosition(t) > 19900)
        return;

    const CVec3 hookOffset = hook - GetPosition();
    CVec3 v;
    // Closes 30 percent of the gap per frame: a gap of 0.5 at step 2 gives a speed of 0.075, which
    // moves 0.15. For steps below 1 the divisor stays 1. The other branch matches the speeds at
    // the two hook points.
    if (correctPosition && !posAlreadyChecked)
        v = (coupling - hook) * (0.3f / std::fmax(step, 1.0f));
    else
        v = t->GetSpeedAtPoint(coupling - t->GetPosition()) - GetSpeedAtPoint(hookOffset);
    if (vehicleKind == 11 && CCarEntity::TrailerPivot(this) == -1000.0f)
        v = v - m.up * CVec3::Dot(v, m.up);
    // The lever arm is measured from the centre of mass, while the impulse is applied at an offset
    // from the position.
    const CVec3 r = hookOffset - CentreOfMassOffset(true);
    ApplyImpulse(true, StoppingImpulse(v, r, m_mass, m_turnMass), hookOffset);
}

void CVehicleEntity::PullTowed(bool skipPull, bool correctPosition)
{
    CVehicleEntity* t = towed;
    if (!t)
        return;
    CVec3 hook, coupling;
    if (!t->TowHookPosition(hook, true) || !TowCouplingPosition(coupling, true, t))
        return;
    if ((m_modelIndex == 525 || m_modelIndex == 531) && CCarEntity::MovablePartPosition(this) > 19900)
        return;
    const float step = CFrameClock::timeStep;
    const CVec3 couplingOffset = coupling - GetPosition();
    CVec3 v = t->GetSpeedAtPoint(hook - t->GetPosition()) - GetSpeedAtPoint(couplingOffset);
    if (!skipPull) {
        // The heavier this vehicle is against its load, the less it gives way: 3000 pulling 1000
        // takes 0.125 of the speed difference, equal masses 0.25. The position branch closes 10
        // percent of the gap, against 30 on the towed side.
        if (!correctPosition)
            v = v * ((1.0f - m_mass / (m_mass + t->m_mass)) * 0.5f);
        else
            v = (hook - coupling) * (0.1f / std::fmax(step, 1.0f));
    }
    if (t->vehicleKind == 11 && CCarEntity::TrailerPivot(t) == -1000.0f) {
        const CVec3& up = t->GetFullMatrix().up;
        v = v - up * CVec3::Dot(v, up);
    }
    const CVec3 r = couplingOffset - CentreOfMassOffset(true);
    ApplyImpulse(true, StoppingImpulse(v, r, m_mass, m_turnMass), couplingOffset);
    m_damagePieceSpare = 0;   // the collision-response byte
}

bool CVehicleEntity::TakeWheelLineHits(CWorldEntity* other, int32_t lines, const float* lineValues,
                                       const CCollisionContact* lineContacts, const float* limit,
                                       const CWheelLines& wheels)
{
    CVehicleEntity* otherVehicle =
        other->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(other) : nullptr;
    bool hit = false;
    for (int32_t i = 0; i < std::min(lines, 4); ++i) {
        const float f = lineValues[i];
        // limit holds the value to beat for each wheel, so a hit that is no nearer changes
        // nothing. The negated form also rejects a value that is not a number.
        if (!(f < 1.0f && f < limit[i]))
            continue;
        hit = true;
        wheels.compression[i] = f;
        wheels.contacts[i] = lineContacts[i];
        wheelLightLevels[i] = lineContacts[i].lightingB;
        if (otherVehicle || other->GetType() == ENTITY_TYPE_OBJECT) {
            Track(wheels.groundEntity[i], other);
            wheels.groundOffset[i] = lineContacts[i].point - other->GetPosition();
            if (otherVehicle)
                wheelLightLevels[i] = otherVehicle->wheelLightLevels[i];
        }
        // Overwritten by each accepted line, so the highest-numbered wheel that hit decides.
        lastSurface = lineContacts[i].surfaceB;
        if (other->IsBuilding()) {
            Track(buildingUnder, other);
            constexpr uint64_t kCopied = (1ull << 30) | (1ull << 31);
            // Both bits are cleared first, so a bit that is off in the building is taken over too.
            m_flags = (m_flags & ~kCopied) | (other->m_flags & kCopied);
        }
    }
    return hit;
}
