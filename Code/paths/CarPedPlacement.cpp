/*
 * Places a ped on the path between a vehicle's door point and its seat while an enter or exit anim
 * plays. PlacePedByAnimProgress turns the anim's id and progress into a side factor and a height
 * factor through AnimFactors, then asks SeatPointWorld for the matching point beside the vehicle.
 * It next settles the height against the ground under the door point, blends out the ped's
 * starting offset and writes position and rotation to the ped. The door, mode, remaining offset
 * and blend end time are kept in the object, so one object must serve the whole chain of anims.
 */
#include "Code/paths/CarPedPlacement.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Quaternion.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The -1 given without an anim matches none of the id ranges below, so such a ped takes the
// default branches.
int32_t AnimIdOf(const CAnimBlendAssociation* anim) { return anim ? anim->animId : -1; }

// Progress is not clamped here, and a clip of zero length counts as progress 0 so that nothing
// divides by zero.
float ProgressOf(const CAnimBlendAssociation* anim)
{
    if (!anim || !anim->clip || anim->clip->length <= 0.0f)
        return 0.0f;
    return anim->currentTime / anim->clip->length;
}

// Spherical interpolation along the shorter arc.
CQuaternion Slerp(const CQuaternion& a, CQuaternion b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one of them when the dot product is negative picks
    // the shorter way round.
    if (cosine < 0.0f) {
        b = CQuaternion(-b.x, -b.y, -b.z, -b.w);
        cosine = -cosine;
    }
    float wa = 1.0f - t, wb = t;
    // For nearly equal rotations sin(theta) approaches zero, so the plain linear weights are kept
    // and the normalisation below corrects the length.
    if (cosine < 0.9995f) {
        const float theta = std::acos(std::min(cosine, 1.0f));
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    CQuaternion q(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0.0f ? CQuaternion(q.x / n, q.y / n, q.z / n, q.w / n) : q;
}

CQuaternion HeadingRotation(float heading)
{
    return CQuaternion::FromAxisAngle(CVec3(0.0f, 0.0f, 1.0f), heading);
}

CQuaternion TurnedAboutZ(const CQuaternion& q, float angle)
{
    const CQuaternion r = HeadingRotation(angle);
    // q followed by a turn about the world z axis: r * q.
    return CQuaternion(r.w * q.x + r.x * q.w + r.y * q.z - r.z * q.y, r.w * q.y - r.x * q.z + r.y * q.w + r.z * q.x,
                       r.w * q.z + r.x * q.y - r.y * q.x + r.z * q.w, r.w * q.w - r.x * q.x - r.y * q.y - r.z * q.z);
}

// The ramp of the enter anims' height: rising over (0, r) for r > 0, over (|r|, 1) for r <= 0.
float RisingRamp(float r, float p)
{
    // With r = 0.25, p = 0.1 gives 0.4 and the ramp is full from 0.25 on; with r = -0.4, p = 0.7
    // gives 0.3 / 0.6 = 0.5.
    if (r > 0.0f)
        return std::min(p / r, 1.0f);
    const float a = std::fabs(r);
    return p < a ? 0.0f : (p - a) / (1.0f - a);
}

bool SnapToGround(CVec3& point) { return SnapPointToGround(point); }

} // namespace

bool (*CCarPedPlacement::ms_snapToGround)(CVec3& point) = SnapToGround;

CCarPedPlacement::CCarPedPlacement(const CVec3& offset, uint32_t blendMs, int32_t modeIn, int32_t doorIn)
    : startOffset(offset), groundZ(kNoGround), blendEndTime(CFrameClock::gameTimeMs + blendMs), mode(modeIn),
      door(doorIn)
{
}

// The factor s scales only the sideways offset; the anim group's displacement applies in full even
// at 0. Doors 8 and 9 lie on the +x side, 10 and 11 are mirrored, and door 18 ignores s
// altogether.
CVec3 CCarPedPlacement::SeatPointLocal(CVehicleEntity* v, const CAnimBlendAssociation* anim, float s) const
{
    float side = CCarDoorAccess::SeatSideOffset(v) * s;
    if (v->HasVehicleFlag(1ull << 8) && (door == 9 || door == 11))
        side = 0.0f;

    const int32_t id = AnimIdOf(anim);
    int32_t n;
    // The anim and door together pick which displacement of the group record applies.
    if (id == 378 || id == 379) {
        n = 0;
    } else if ((id >= 373 && id <= 376) || (id >= 380 && id <= 383) || id == 387 || id == 388 || id == 108 ||
               id == 109) {
        n = door == 8 || door == 10 ? 0 : (door == 9 || door == 11 ? 1 : (door == 18 ? 2 : 3));
    } else {
        n = door == 9 || door == 11 ? 1 : (door == 18 ? 2 : 0);
    }
    CCarAnimGroupRecord& record = CCarAnimGroupRecord::ForVehicle(v);
    CVec3 d = record.Displacement(n);
    // Mixes in group 0's displacement by the anim's blend weight: at 0.25, a quarter comes from
    // group 0 and the rest from the vehicle's own group.
    if ((id == 389 || id == 390) && (record.options & CCarAnimGroupRecord::kLockedDoorBlend)) {
        const float w = anim->blendAmount;
        d = CCarAnimGroupRecord::Get(0).Displacement(n) * w + d * (1.0f - w);
    }

    const CVec3 seat = CCarDoorAccess::SeatDummy(v, door);
    CVec3 point = seat;
    if (door == 8 || door == 9)
        point = CVec3(seat.x + side + d.x, seat.y - d.y, seat.z - d.z);
    else if (door == 10 || door == 11)
        point = CVec3(-(seat.x + side) - d.x, seat.y - d.y, seat.z - d.z);
    else if (door == 18)
        return CVec3(seat.x + d.x, seat.y + d.y, seat.z + d.z);

    // EntrySeatPoint yields a world point, so it is taken back into vehicle space here;
    // SeatPointWorld will apply the vehicle matrix again.
    if (v->physicsClass == 9) {
        CVec3 disp(0.0f, 0.0f, 0.0f);
        CVec3 base = seat;
        if (door == 8 || door == 9) {
            disp = CVec3(-d.x, d.y, d.z);
            base.x = seat.x + side;
        } else if (door == 10 || door == 11) {
            disp = d;
            base.x = seat.x - side;
        }
        const CVec3 world = CMotorbikeEntity::EntrySeatPoint(v, base, disp);
        point = MultiplyPoint(v->GetFullMatrix().InverseOrthonormal(), world);
    }
    return point;
}

CVec3 CCarPedPlacement::SeatPointWorld(CVehicleEntity* v, const CAnimBlendAssociation* anim, float s) const
{
    return MultiplyPoint(v->GetFullMatrix(), SeatPointLocal(v, anim, s));
}

void CCarPedPlacement::AnimFactors(CVehicleEntity* v, int32_t id, float p, float* h, float* e)
{
    const CCarAnimGroupRecord& record = CCarAnimGroupRecord::ForVehicle(v);
    const bool model577 = v->m_modelIndex == 577;
    const float r = record.rampEnter;
    *h = 0.0f;
    *e = 0.0f;
    if (id == 108 || id == 109) {
        *h = p;
    } else if (id >= 351 && id <= 354) {
        *h = 1.0f;
        if (model577) {
            *e = 1.0f;
        } else if (std::fabs(r) >= 10.0f) {
            // A rampEnter of magnitude 10 or more carries its ramp offset by 11: 11.4 rises over
            // the first 0.4 of the anim, while -11.4 stays at 0 until 0.4 and then rises, giving
            // 0.5 at p = 0.7.
            const float q = std::fabs(r) - 11.0f;
            if (r - 11.0f > 0.0f)
                *e = std::min(p / q, 1.0f);
            else
                *e = p < q ? 0.0f : (p - q) / (1.0f - q);
        }
    } else if (id >= 355 && id <= 358) {
        *h = 1.0f;
        *e = std::fabs(r) < 10.0f && !model577 ? 0.0f : 1.0f;
    } else if (id >= 359 && id <= 363) {
        *h = 1.0f - p;
        *e = model577 || std::fabs(r) >= 10.0f ? 1.0f : RisingRamp(r, p);
    } else if ((id >= 364 && id <= 366) || (id >= 380 && id <= 383)) {
        *h = 1.0f;
    } else if ((id >= 367 && id <= 372) || id == 386) {
        *e = 1.0f;
    } else if ((id >= 373 && id <= 376) || id == 378 || id == 379 || id == 384 || id == 385 || id == 387 ||
               id == 388) {
        *h = p;
        // The height factor falls here as the side factor grows. A ramp of 0.5 drops it from 1 to
        // 0 over the first half, while -0.5 holds it at 1 until halfway and then drops it.
        const float ramp = record.RampValue(id);
        if (ramp > 0.0f) {
            *e = p < ramp ? 1.0f - p / ramp : 0.0f;
        } else {
            const float a = std::fabs(ramp);
            *e = p < a ? 1.0f : 1.0f - (p - a) / (1.0f - a);
        }
    } else if (id == 389 || id == 390) {
        *h = 1.0f;
        *e = (record.options & CCarAnimGroupRecord::kLockedDoorBlend) ? 1.0f : 0.0f;
    }
}

void CCarPedPlacement::PlacePedByAnimProgress(CPedEntity* ped, CVehicleEntity* v, const CAnimBlendAssociation* anim)
{
    const int32_t id = AnimIdOf(anim);
    const float p = ProgressOf(anim);
    const CPlacementMatrix& vm = v->GetFullMatrix();
    const bool upsideDown = vm.up.z <= -0.8f;
    const bool twoWheeler = v->physicsClass == 9;

    if (mode == 0)
        ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);

    const float vehicleHeading = v->GetHeading();
    float wanted = ped->desiredHeading;
    if (upsideDown)
        wanted = door == 8 || door == 9 ? vehicleHeading - kPi : vehicleHeading;
    else if (door == 18)
        wanted = vehicleHeading + kPi;
    else if (mode != 2)
        wanted = vehicleHeading;
    wanted = WrapAngleToPi(wanted);
    ped->desiredHeading = wanted;

    float h = 0.0f, e = 0.0f;
    if (anim)
        AnimFactors(v, id, p, &h, &e);

    // x is where the ped goes and y is where the ground is looked for: the full door point, except
    // that two-wheelers and mode 2 use x for both.
    const CVec3 own = ped->GetPosition();
    CVec3 x = mode == 2 ? own : SeatPointWorld(v, anim, h);
    CVec3 y = twoWheeler || mode == 2 ? x : SeatPointWorld(v, anim, 1.0f);

    if (v->HasPhys(PHYS_IN_WATER)) {
        groundZ = y.z + (v->physicsClass == 5 && v->IsOverturned() ? 1.0f : 0.0f);
    } else {
        CVec3 snapped = y;
        // Lowest ground height accepted, following the vehicle's sideways tilt. For a level
        // vehicle at z 10 with ride height 1 it is 9.5, so a hit at 9.2 is rejected and the door
        // point's own height is used.
        const float floor =
            vm.position.z - v->RideHeight() + CVec3::Dot(y - vm.position, vm.right) * vm.right.z + 0.5f;
        groundZ = ms_snapToGround && ms_snapToGround(snapped) && snapped.z >= floor ? snapped.z : y.z;
    }

    float w;
    if (mode == 1 || mode == 2) {
        const float z0 = own.z;
        const float fall = ped->moveSpeed.z - 0.008f * CFrameClock::timeStep;
        // Landing: when this frame's fall would pass below groundZ, the ped stops there. Otherwise
        // only the new fall speed is stored and the current height is kept.
        if (groundZ > z0 + fall) {
            ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            w = groundZ;
        } else {
            ped->moveSpeed.z = fall;
            w = z0;
        }
    } else {
        w = x.z;
    }

    float z;
    if (groundZ <= w) {
        // In mode 0, e runs from ground (0) to the computed point (1): ground 10, point 12 and e =
        // 0.25 give 10.5. Other modes keep w.
        z = mode == 0 ? groundZ + e * (w - groundZ) : w;
    } else if (twoWheeler && anim) {
        // Two-wheelers lower than the ground point use a height taken from the vehicle instead:
        // reached halfway through anims 359 to 362, and left gradually over 373 to 376.
        float u = 0.0f;
        if (id >= 359 && id <= 362)
            u = std::min(2.0f * p, 1.0f);
        else if (id >= 373 && id <= 376)
            u = 1.0f - p;
        z = groundZ + u * ((vm.position.z - v->RideHeight() + 1.0f) - groundZ);
    } else {
        z = groundZ + e * (w - groundZ);
    }

    const uint32_t now = CFrameClock::gameTimeMs;
    if (now < blendEndTime) {
        // j is the share of the starting offset still left; with 300 ms to go, half of it is
        // subtracted. It starts at exactly 1 only when blendMs equals kBlendSpanMs.
        const float j = static_cast<float>(blendEndTime - now) / kBlendSpanMs;
        x.x -= j * startOffset.x;
        x.y -= j * startOffset.y;
        startOffset.z = 0.0f;
        const float c = ped->heading;
        float target = WrapAngleToPi(wanted);
        // Keeps the turn under half a circle: from heading 3.0 to -3.0 the target becomes about
        // 3.28, a turn of 0.28 rather than 6.
        if (target - c > kPi)
            target -= 2.0f * kPi;
        else if (c - target > kPi)
            target += 2.0f * kPi;
        ped->heading = c - (1.0f - j) * (c - target);
    } else {
        ped->heading = wanted;
    }

    const bool getOut = id >= 373 && id <= 377;
    const bool getIn = id >= 359 && id <= 363;
    if (getOut || getIn) {
        const CQuaternion vehicleRotation = CQuaternion::FromMatrix(vm);
        CQuaternion from, to;
        if (getOut) {
            from = vehicleRotation;
            to = HeadingRotation(ped->heading);
        } else {
            // Getting in starts from the ped's present matrix, which the previous frame already
            // turned, so the steps build on each other until p reaches 1 and the target is used
            // exactly.
            from = CQuaternion::FromMatrix(ped->GetFullMatrix());
            to = id == 363 ? TurnedAboutZ(vehicleRotation, kPi) : vehicleRotation;
        }
        const CQuaternion q = p <= 0.0f ? from : (p >= 1.0f ? to : Slerp(from, to, p));
        CPlacementMatrix m;
        m.SetRotationFromQuaternion(q);
        m.SetPositionRow(x.x, x.y, z);
        ped->AdoptMatrix(m);
    } else if (upsideDown || h > 0.2f || twoWheeler || v->vehicleKind == 2) {
        ped->SetPosition(CVec3(x.x, x.y, z));
        ped->ApplyHeading();
    } else {
        // Close to the seat the ped takes the vehicle's whole rotation, tilt included, and sits at
        // side factor 0; the x and z worked out above are not used. A ped without an anim also
        // ends here unless the vehicle is upside down, a two-wheeler or of kind 2.
        CPlacementMatrix m = vm;
        const CVec3 seat = MultiplyPoint(vm, SeatPointLocal(v, anim, 0.0f));
        m.SetPositionRow(seat.x, seat.y, seat.z);
        ped->AdoptMatrix(m);
    }
}
