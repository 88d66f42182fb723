/*
 * Simulates hinged parts and loose panels that react to sudden changes in the vehicle's motion.
 * Both compare the vehicle's present speed at a point with the speed the old move and turn values
 * give there, so callers must save those values before the physics step. A door turns the
 * difference into angular speed about its hinge and then meets its two stops; a panel feeds it
 * into damped springs and writes the result into its scene frame. Angles, offsets and speeds
 * persist between calls.
 */
#include "Code/vehicles/VehicleDoor.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kSwingDampedModel = 544;

float Component(const CVec3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The unit lever of a door's flag code in vehicle space.
CVec3 LeverOfCode(int32_t code)
{
    // Codes 6 to 15 give a zero lever, so neither jolts nor gravity can turn such a part.
    switch (code) {
    case 0: return CVec3(1.0f, 0.0f, 0.0f);
    case 1: return CVec3(0.0f, 1.0f, 0.0f);
    case 2: return CVec3(0.0f, 0.0f, 1.0f);
    case 3: return CVec3(-1.0f, 0.0f, 0.0f);
    case 4: return CVec3(0.0f, -1.0f, 0.0f);
    case 5: return CVec3(0.0f, 0.0f, -1.0f);
    default: return CVec3(0.0f, 0.0f, 0.0f);
    }
}

// The change of velocity at a point of the vehicle since its old speeds.
CVec3 SpeedChangeAt(const CVehicleEntity* v, const CVec3& oldMove, const CVec3& oldTurn, const CVec3& point)
{
    return v->GetSpeedAtPoint(point) - (oldMove + CVec3::Cross(oldTurn, point));
}

} // namespace

// The ratio is measured from angle 0, as in OpenRatio, not from closedAngle. Angular speed
// survives the call unless the new angle is exactly 0, so a part that was swinging goes on
// swinging from its new place.
void CVehicleDoor::Open(float ratio)
{
    previousAngle = angle;
    if (ratio < 1.0f) {
        angle = openAngle * ratio;
        if (angle == 0.0f)
            angularSpeed = 0.0f;
    } else {
        angle = openAngle;
        if (!(doorFlags & kNoStopState))
            stopState = 1;
    }
}

bool CVehicleDoor::IsFullyOpen() const
{
    // Half a radian short of the stop is enough, and signs are ignored: with openAngle 1.5, an
    // angle of 1.0 or -1.0 counts.
    return std::fabs(static_cast<double>(openAngle)) - 0.5 <= std::fabs(static_cast<double>(angle));
}

int32_t CVehicleDoor::Process(CVehicleEntity* vehicle, const CVec3& oldMoveSpeed, const CVec3& oldTurnSpeed,
                              const CVec3& hingeOffset)
{
    const float step = CFrameClock::timeStep;
    CVec3 dv = SpeedChangeAt(vehicle, oldMoveSpeed, oldTurnSpeed, hingeOffset);
    // Gravity enters as an upward jolt of the hinge, which swings the part the same way as a
    // downward pull on it. It is added before the turn into vehicle space because it acts along
    // world z.
    dv.z += step * ((doorFlags & kSoft) ? 0.0016f : 0.008f);
    dv = MultiplyDirectionTransposed(dv, vehicle->GetFullMatrix());

    // The lever turned by the hinge angle about the hinge axis.
    const CVec3 l = LeverOfCode(doorFlags & kLeverMask);
    const float c = std::cos(angle), s = std::sin(angle);
    CVec3 lever;
    if (axis == 0)
        lever = CVec3(l.x, c * l.y - s * l.z, s * l.y + c * l.z);
    else if (axis == 2)
        lever = CVec3(c * l.x - s * l.y, s * l.x + c * l.y, l.z);
    else   // a part hinged on the y axis turns the same way about it
        lever = CVec3(c * l.x + s * l.z, l.y, -s * l.x + c * l.z);
    // The free end lags behind a jolted hinge, hence dv x lever. With a +x lever on a z hinge, a
    // jolt of 0.1 along +y gives -0.1, a turn towards -y.
    const float g = Component(CVec3::Cross(dv, lever), axis > 2 ? 2 : axis);

    if (!(doorFlags & kSpringBack)) {
        // Jolts of 0.001 or less are ignored while the part is nearly still, so it can come to
        // rest.
        if (std::fabs(g) > 0.001f || std::fabs(angularSpeed) > 0.001f)
            angularSpeed += g;
        if (vehicle->physicsClass == 5)
            angularSpeed *= 0.98f;
        else if (vehicle->m_modelIndex == kSwingDampedModel)
            angularSpeed = angularSpeed * 0.92f + angle * -0.01f * step;
        else
            angularSpeed *= 0.97f;
    } else {
        float k = 0.025f, base = 0.98f;
        // With the cinema borders up, or class 0 vehicles off the ground, jolts are ignored and
        // the spring alone brings the part back towards angle 0.
        if (CGameCamera::cinemaBorders || (vehicle->physicsClass == 0 && vehicle->WheelsOnGround() == 0)) {
            k = 0.0f;
            base = 0.95f;
        }
        angularSpeed = (angularSpeed + g * k) * std::pow(base, step) + step * angle * -0.06f;
    }

    // These caps also decide who can latch: a latch needs a speed above 0.1, so a part with
    // kSpringBack or kSlow never reaches it.
    const float limit = (doorFlags & kSpringBack) ? 0.02f : (doorFlags & kSlow) ? 0.05f : 0.5f;
    angularSpeed = std::fmin(std::fmax(angularSpeed, -limit), limit);

    const bool writeState = !(doorFlags & kNoStopState);
    angle += angularSpeed;
    if (writeState)
        stopState = 0;

    // Parts may open towards negative angles, so both comparisons flip: with closed 0 and open
    // -1.2, an angle of -1.3 is beyond the open stop.
    const bool opensUp = openAngle > closedAngle;
    const bool beyondOpen = opensUp ? angle > openAngle : angle < openAngle;
    const bool beyondClosed = opensUp ? angle < closedAngle : angle > closedAngle;
    if (beyondOpen) {
        angle = openAngle;
        angularSpeed *= -0.8f;
        if (writeState)
            stopState = 1;
    } else if (beyondClosed) {
        angle = closedAngle;
        // The speed is tested before any bounce is applied. A latch lasts only while the caller
        // acts on the returned 1, since another call resets stopState to 0 and adds new jolts.
        // Parts with kNoStopState bounce here instead.
        if ((doorFlags & kLatching) && writeState && std::fabs(angularSpeed) > 0.1f) {
            angularSpeed = 0.0f;
            stopState = 4;
            return 1;
        }
        angularSpeed *= (doorFlags & kSoft) ? -0.9f : -0.4f;
        if (writeState)
            stopState = 2;
    }
    return 0;
}

bool CVehicleDoor::ShouldSwingOpen(CVehicleEntity* vehicle, const CVec3& oldMoveSpeed, const CVec3& oldTurnSpeed,
                                   const CVec3& hingeOffset) const
{
    const CVec3 dv = SpeedChangeAt(vehicle, oldMoveSpeed, oldTurnSpeed, hingeOffset);
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const int32_t code = doorFlags & kLeverMask;
    const CVec3 axes[3] = {m.right, m.forward, m.up};
    // Codes 3 to 5 are codes 0 to 2 reversed: code 4 takes axes[1], forward, and is negated below.
    // The lever is that of the part at angle 0, as the present angle plays no role in this test.
    CVec3 lever = code < 6 ? axes[code % 3] : CVec3(0.0f, 0.0f, 0.0f);
    if (code >= 3)
        lever = lever * -1.0f;
    const float torque = Component(CVec3::Cross(dv, lever), axis > 2 ? 2 : axis);
    // The threshold is drawn anew on each call, so equal jolts may differ in outcome; a draw of
    // 2^30 gives (0.375 + 0.75) * 0.1 = 0.1125.
    const float t = (static_cast<float>(GameRandom()) / 2147483648.0f * 0.75f + 0.75f) * 0.1f;
    return openAngle < closedAngle ? torque < -t : torque > t;
}

void CVehicleLoosePanel::Init(int32_t id, int32_t axisIndex, float push)
{
    // An id of -1 is stored as 0xFFFF, the mark of a free slot.
    partId = static_cast<uint16_t>(id);
    panelAxis = static_cast<uint16_t>(axisIndex);
    pushFactor = push;
    for (int32_t i = 0; i < 3; ++i)
        offsets[i] = offsetSpeeds[i] = 0.0f;
}

void CVehicleLoosePanel::Process(CVehicleEntity* vehicle, SgFrame* partFrame, const CVec3& oldMoveSpeed,
                                 const CVec3& oldTurnSpeed, float stiffness, float damping)
{
    const float step = CFrameClock::timeStep;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const SgV3d& framePos = partFrame->modelling.pos;
    const CVec3 p = MultiplyDirection(m, CVec3(framePos.x, framePos.y, framePos.z));
    const CVec3 dv = MultiplyDirectionTransposed(SpeedChangeAt(vehicle, oldMoveSpeed, oldTurnSpeed, p), m);
    // Limiting each component keeps a hard crash from throwing the panel far out of place in one
    // step.
    auto clamped = [](float v) { return std::fmin(std::fmax(v, -0.1f), 0.1f); };
    const float x = clamped(dv.x), y = clamped(dv.y), z = clamped(dv.z);

    // The offset whose index equals panelAxis gets no push, so after Init it stays at zero.
    switch (panelAxis) {
    case 0:
        offsetSpeeds[1] += pushFactor * z;
        offsetSpeeds[2] += pushFactor * y;
        break;
    case 1:
        offsetSpeeds[0] += pushFactor * z;
        offsetSpeeds[2] += pushFactor * y;
        break;
    default:
        offsetSpeeds[0] += pushFactor * y;
        offsetSpeeds[1] += pushFactor * x;
        break;
    }

    // One value at or below -1 is enough to replace both with the defaults.
    const bool useDefaults = stiffness <= -1.0f || damping <= -1.0f;
    const float s = useDefaults ? (panelAxis == 2 ? 0.02f : 0.1f) : stiffness;
    const float d = useDefaults ? (panelAxis == 2 ? 0.98f : 0.95f) : damping;
    for (int32_t i = 0; i < 3; ++i) {
        // The new speed moves the offset in the same step. With stiffness 0.1, damping 0.95, step
        // 1, offset 0.1 and no speed, the speed becomes -0.0095 and the offset 0.0905.
        offsetSpeeds[i] = (offsetSpeeds[i] - offsets[i] * s * step) * std::pow(d, step);
        offsets[i] += offsetSpeeds[i] * step;
    }

    CPlacementMatrix frame;
    frame.BindTo(&partFrame->modelling, 0);
    // The offsets replace these components instead of being added to them, so the tilt does not
    // build up from frame to frame.
    switch (panelAxis) {
    case 0:
        frame.right.y = offsets[2];
        frame.right.z = offsets[1];
        break;
    case 1:
        frame.forward.x = offsets[2];
        frame.forward.z = offsets[0];
        break;
    default:
        frame.up.x = offsets[1];
        frame.up.y = offsets[0];
        break;
    }
    frame.PushToSceneMatrix();
}
