// The flight model (lift, thrust, controls, wind and turn damping) and the water model (buoyancy, planing, rudder,
// capsizing, drag and splashes) that the vehicle classes run once per step.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// While set, a rotor craft's lift axis leans four times as far as its body, and the pad's pitch
// and roll are scaled down to match.
constexpr uint64_t kFlightFlag28 = 1ull << 28;    // vehicle flag word
// Set while the vehicle lies upside down and almost still in the water; cleared when it is not.
constexpr uint64_t kSunk = 1ull << 30;            // vehicle flag word
constexpr int32_t kFlightAmphibiousPlane = 460;
constexpr int32_t kJetModel = 520;
constexpr int32_t kGroundThrustModel = 539;
constexpr int32_t kWeaponDrowned = 53;
constexpr float kMaxMoveSpeed = 1.5f;
constexpr float kMaxTurnSpeed = 0.2f;
constexpr float kMinRudderEffect = 0.05f;   // keeps the rudder's counter-roll finite when steering is lost

// fmax and fmin return the other value when one is not a number, so such an input becomes lo. This
// also keeps asin and acos arguments inside their domain.
float Clamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

const CPlaneEntity* PlaneOf(const CVehicleEntity* v)
{
    // The kind is tested first, so the cast is tried only for kind 4, and callers must expect
    // null.
    return v->vehicleKind == 4 ? dynamic_cast<const CPlaneEntity*>(v) : nullptr;
}

// The jet's nozzle angle: a quarter turn at the largest nozzle value.
float NozzleAngle(const CVehicleEntity* v)
{
    const CPlaneEntity* plane = PlaneOf(v);
    // Half of the largest nozzle value gives a turn of pi / 4; a vehicle that is not a plane gets
    // 0.
    return plane ? static_cast<float>(plane->nozzle) * (kPi / 2.0f) / CPlaneEntity::kNozzleMax : 0.0f;
}
// Zero counts as positive, so the result is 1 or -1 and not 0.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The car-handling values the water model reads by role; which values hold them is this code's choice.
struct WaterRoles {
    // RolesOf fills this struct by position, so its order and the list there must change together.
    float thrust, steeringLoss, roll, drift, waterBrake, waterImpact, rudder, liftLimit;
};
WaterRoles RolesOf(const CCarHandling* h)
{
    // Without handling the values are all zero, which takes the thrust, rudder, drift and brake
    // forces out of the water model.
    if (!h)
        return {};
    return {h->value21to27[0], h->value21to27[2], h->value21to27[3], h->value21to27[4],
            h->value21to27[5], h->value21to27[6], h->value18,         h->value20};
}

CVec3 WorldWind()
{
    return CVec3(CWeatherSystem::windVector.x, CWeatherSystem::windVector.y, 0.0f) * CWeatherSystem::wind;
}

// The pad of the player who drives the vehicle; null for any other driver or status.
CControlPad* DriverPad(const CVehicleEntity* v)
{
    if (v->GetStatus() != VEHICLE_STATUS_PLAYER || !v->driver || !v->driver->IsPlayerType())
        return nullptr;
    const int32_t player = CPlayerRecord::IndexOfPed(v->driver);
    // A ped that is no known player gives a negative index, which must not reach the pad lookup.
    return player >= 0 ? CControlPad::ForPlayer(player) : nullptr;
}

} // namespace

void CVehicleEntity::CeilingExcess(int32_t mode, float height, float* first, float* second)
{
    float excess;
    // Modes 1 and 2 have a ceiling at 500, but heights from 950 up to 1500 count as below it. So
    // 600 gives 100, 1000 gives -1 and 1500 gives 1000. Other modes have a plain ceiling at 800.
    if (mode == 1 || mode == 2) {
        if (height < 500.0f || (height >= 950.0f && height < 1500.0f))
            excess = -1.0f;
        else
            excess = height - 500.0f;
    } else {
        excess = height < 800.0f ? -1.0f : height - 800.0f;
    }
    // Either pointer may be null. Both outputs get the same number, and a negative one means below
    // the ceiling.
    if (first)
        *first = excess;
    if (second)
        *second = excess;
}

void CVehicleEntity::ProcessFlight(int32_t mode, float yaw, float pitch, float roll, float throttle)
{
    const CFlyingHandling* fh = static_cast<const CFlyingHandling*>(specialHandling);
    const float step = CFrameClock::timeStep;
    // Written as a negated comparison so that a step that is not a number is refused along with
    // zero and negative ones.
    if (!fh || !(step > 0.0f))
        return;
    // Numbers the handling values from 1, so V(1) reads values[0].
    auto V = [fh](int32_t k) { return fh->values[k - 1]; };
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 right = m.right, forward = m.forward, up = m.up;
    const CVec3 com = CentreOfMassOffset(true);
    // Pushes at a point given from the centre of mass, so the axis passed in serves as the lever
    // arm.
    auto turnAt = [&](const CVec3& j, const CVec3& axisPoint) { ApplyImpulseAtPoint(j, com + axisPoint); };

    CControlPad* pad = DriverPad(this);
    const bool rotor = mode == 2 || mode == 6;
    // The marker is compared before the inputs are overwritten. Any other value passed by the
    // caller is used as given and not replaced by the pad.
    const bool yawFromPad = yaw == kReadFromPad, pitchFromPad = pitch == kReadFromPad;
    const bool rollFromPad = roll == kReadFromPad, throttleFromPad = throttle == kReadFromPad;
    const int32_t partAxis = pad ? pad->GetVehiclePartUpDown(true, this, false, 0.0f) : 0;
    if (throttleFromPad) {
        // Full accelerator gives 1, full brake -1, and both together cancel to 0. With no pad the
        // marker is replaced by 0.
        throttle = pad ? static_cast<float>(pad->GetAccelerateValue() - pad->GetBrakeValue()) / 255.0f : 0.0f;
        // An axis reading of -1 to 1 is ignored as rest. Beyond that it replaces the pedals: 64
        // gives a throttle of 0.5.
        if (rotor && std::abs(partAxis) > 1)
            throttle = static_cast<float>(partAxis) / 128.0f;
    }
    // Rotor modes read the stick later, because the chosen control scheme decides which axis it
    // moves.
    if (!rotor) {
        if (yawFromPad)
            yaw = pad ? static_cast<float>(pad->GetVehicleSteerX()) / 128.0f : 0.0f;
        if (pitchFromPad) {
            pitch = pad ? static_cast<float>(pad->GetVehicleSteerY()) / 128.0f : 0.0f;
            if (std::abs(partAxis) > 1)
                pitch = -static_cast<float>(partAxis) / 128.0f;
        }
    }

    // Vehicles with creation source 2 fly as if there were no wind.
    const CVec3 wind = creationSource == 2 ? CVec3(0.0f, 0.0f, 0.0f) : WorldWind();
    // Drag and lift work from the speed relative to the air, with V(14) setting how much of the
    // wind counts.
    const CVec3 air = moveSpeed - wind * V(14);
    float excess = -1.0f;
    CeilingExcess(mode, GetPosition().z, &excess, nullptr);
    const bool aboveCeiling = excess >= 0.0f;

    if (rotor) {
        // Raising the factor to the power of the step makes the decay independent of step length:
        // a factor of 0.9 leaves 0.81 over a step of 2, the same as two steps of 1.
        moveSpeed = moveSpeed * std::pow(V(15), step);

        CVec3 u = up;
        if (m_modelIndex == kJetModel) {
            const float a = NozzleAngle(this);
            // Swings the jet's lift axis from straight up towards straight ahead as the nozzle
            // turns.
            u = up * std::cos(a) + forward * std::sin(a);
        }
        if (vehicleFlags & kFlightFlag28)
            u = CVec3(std::sin(4.0f * std::asin(Clamp(up.x, -1.0f, 1.0f))),
                      std::sin(4.0f * std::asin(Clamp(up.y, -1.0f, 1.0f))),
                      std::cos(4.0f * std::acos(Clamp(up.z, -1.0f, 1.0f))));

        float w = CVec3::Dot(air, u);
        // Speed along the lift axis is doubled when it is positive, so rising is held back more
        // strongly than sinking.
        if (w > 0.0f)
            w *= 2.0f;
        // Gives half of the pull counted as weight further below when vertical speed is zero, and
        // fades out at a rising speed of 0.5. At rest with no throttle, the 0.45 on the next line
        // brings the total to 0.95 of that weight.
        ApplyMoveImpulse(CVec3(0.0f, 0.0f, step * m_mass * (0.5f - moveSpeed.z) * 0.008f));
        float lift = throttle * V(1) + 0.45f - w * V(2);
        // At the ceiling the factor is 1; 10 units above it, it is 10 / 20, so the lift is halved.
        if (aboveCeiling)
            lift *= 10.0f / (excess + 10.0f);
        ApplyMoveImpulse(u * (0.008f * lift * m_mass * step));

        // Self-levelling.
        const float level = V(10) * V(11) * m_turnMass * step;
        // When upside down the levelling turn has a fixed size and only its direction follows the
        // tilt. Its size equals the limit of the clamped version below.
        if (up.z <= 0.0f) {
            turnAt(up * (right.z > 0.0f ? -level : level), right);
            turnAt(up * (forward.z > 0.0f ? -level : level), forward);
        } else {
            // Upright here means leaning with the wind: the target is straight up plus the scaled
            // wind, made unit length. The zero length case avoids a division by zero.
            CVec3 target = wind * V(14) + CVec3(0.0f, 0.0f, 1.0f);
            const float length = target.Length();
            target = length > 0.0f ? target / length : CVec3(0.0f, 0.0f, 1.0f);
            // Limits the tilt that is answered to V(10), so a large lean does not bring a turn
            // beyond that limit.
            const float pr = Clamp(CVec3::Dot(right, target), -V(10), V(10));
            const float pf = Clamp(CVec3::Dot(forward, target), -V(10), V(10));
            turnAt(up * -(step * m_turnMass * V(11) * pr), right);
            turnAt(up * -(step * m_turnMass * V(11) * pf), forward);
        }

        // The pad's control schemes.
        if (pad) {
            const float steerX = static_cast<float>(pad->GetVehicleSteerX()) / 128.0f;
            const float steerY = static_cast<float>(pad->GetVehicleSteerY()) / 128.0f;
            const bool schemeB = CFrontEndOptions::controlScheme != 0;
            if (pitchFromPad)
                pitch = steerY;
            // In scheme 0 the stick's sideways axis rolls, while the second axis or, failing that,
            // the look buttons turn the craft. In the other schemes the stick turns it and the
            // look buttons roll it.
            if (!schemeB) {
                if (rollFromPad)
                    roll = -steerX;
                if (yawFromPad) {
                    const int32_t second = pad->GetVehiclePartLeftRight(true, false);
                    yaw = std::abs(second) > 1 ? static_cast<float>(second) / 128.0f
                          : pad->IsLookLeftPressed(true) ? -1.0f
                          : pad->IsLookRightPressed(true) ? 1.0f
                                                 : 0.0f;
                }
            } else {
                if (yawFromPad)
                    yaw = steerX;
                if (rollFromPad)
                    roll = pad->IsLookRightPressed(true) ? -1.0f : pad->IsLookLeftPressed(true) ? 1.0f : 0.0f;
            }
            if ((vehicleFlags & kFlightFlag28) && V(8) != 0.0f && V(11) != 0.0f) {
                // Makes up for the fourfold lift axis by cutting the lean the stick asks for to a
                // quarter. With V(8) equal to V(11), asin gives 90 degrees, a quarter is 22.5, and
                // the scale is about 0.38.
                const float scale = V(11) * std::sin(std::asin(Clamp(V(8) / V(11), -1.0f, 1.0f)) * 0.25f) / V(8);
                pitch *= scale;
                roll *= scale;
            }
        } else {
            // With no pad the marker values must become zero here, otherwise they would be used
            // below as control input.
            if (yawFromPad)
                yaw = 0.0f;
            if (pitchFromPad)
                pitch = 0.0f;
            if (rollFromPad)
                roll = 0.0f;
        }

        turnAt(up * (pitch * V(8) * m_turnMass * step), forward);
        turnAt(up * (roll * V(6) * m_turnMass * step), right);
        const float s = CVec3::Dot(air, right);
        // Multiplying by the absolute value keeps the sign while the force grows with the square:
        // a slip of -0.2 gives -0.04, so the push is against the slip either way.
        ApplyMoveImpulse(right * -(V(5) * s * std::fabs(s) * m_mass * step));
        turnAt(right * (step * m_turnMass * (yaw * V(3) - std::fabs(s) * V(4) * s)), forward * -1.0f);
        turnAt(forward * (yaw * V(3) * m_turnMass * step), right);
    } else {
        // Mode 1 gets half the weight as constant lift, to which the wing lift below is added.
        if (mode == 1)
            ApplyMoveImpulse(CVec3(0.0f, 0.0f, m_mass * 0.004f * step));

        // Stick normalisation: a diagonal stick reaches as far as a straight one.
        float angle = std::atan2(pitch, yaw);
        const float quarter = kPi / 2.0f;
        // Measures the angle from the nearest axis. A straight stick gives a factor of 1; a
        // diagonal of 0.707 on both axes is 45 degrees off and gives 1.414, which brings each axis
        // back to 1. A centred stick also gives 1.
        angle = angle - quarter * std::round(angle / quarter);
        const float stick = 1.0f / std::cos(angle);

        const float f = CVec3::Dot(air, forward);
        // Throttle from -1 to 1 becomes 0 to full thrust, so no input still gives half. The ground
        // thrust model uses the throttle directly and can push backwards.
        float thrust = m_modelIndex == kGroundThrustModel ? throttle * V(1) : (throttle + 1.0f) * V(1) * 0.5f;
        // Thrust is strongest at a forward speed equal to the size of V(2) and drops with the
        // square of the distance from it, down to zero. With V(2) at 0.5 and a speed near 0, the
        // factor is about 1 - 0.65 * 0.25 = 0.84.
        if (f > 0.0f && V(2) < 1.0f) {
            if (V(2) >= 0.0f)
                thrust *= std::fmax(0.0f, 1.0f - 0.65f * (f - V(2)) * (f - V(2)));
            else
                thrust *= std::fmax(0.0f, 1.0f - 3.0f * (f + V(2)) * (f + V(2)));
        }
        if (physicsClass == 0) {
            const bool airborne = WheelsOnGround() == 0;
            if (!airborne || m_modelIndex == kGroundThrustModel) {
                // On the ground the half thrust of a resting throttle must go, or the aircraft
                // would roll off by itself. Braking pushes back only once it has almost stopped,
                // and this push ends when the backward speed reaches about 0.13 at full brake.
                if (!(throttle > 0.0f)) {
                    const float ground = CVec3::Dot(moveSpeed, forward);
                    thrust = throttle < 0.0f && ground < 0.02f ? std::fmin(0.0f, throttle - 7.76f * f) * V(1) : 0.0f;
                }
            }
        }
        if (mode == 5)
            thrust *= 0.1f;

        CVec3 thrustAxis = forward;
        if (m_modelIndex == kJetModel) {
            const float a = NozzleAngle(this);
            thrustAxis = forward * std::cos(a) + up * std::sin(a);
        }
        ApplyMoveImpulse(thrustAxis * (0.008f * thrust * m_mass * step));

        const float s = CVec3::Dot(air, right);
        ApplyMoveImpulse(right * -(V(5) * s * std::fabs(s) * m_mass * step));

        const CCollisionShape* shape = GetCollisionShape();
        // Yaw and pitch act at the rear end of the box. Without a shape the lever has no length.
        const CVec3 tail = forward * (shape ? shape->box.min.y : 0.0f);
        const float r = CVec3::Dot(GetSpeedAtPoint(tail), right);
        float fYaw = f;
        if (m_modelIndex == kGroundThrustModel)
            fYaw = f > 0.0f ? std::fmax(f, thrust) : std::fmin(f, thrust);
        // The first part steers and grows with forward speed, so the rudder has no grip at a
        // standstill. The second part slows a tail that is already swinging sideways.
        ApplyImpulseAtPoint(right * (m_turnMass * step * (fYaw * yaw * stick * V(3) - std::fabs(r) * V(4) * r)), tail);

        // When roll is left to the pad, the yaw input banks the aircraft too, so one stick axis
        // does both.
        const float rollInput = rollFromPad ? yaw * stick : roll;
        ApplyImpulseAtPoint(right * (f * V(6) * rollInput * m_turnMass * step), up);
        const CVec3 level = CVec3::Cross(forward, CVec3(0.0f, 0.0f, 1.0f)) * (up.z > 0.0f ? 1.0f : -1.0f);
        // Rights the wings. The term is zero when the right axis is level and fades out as the
        // nose points straight up or down, where level has no clear meaning.
        const float stability = V(7) * (1.0f - std::fabs(forward.z)) * (right.z > 0.0f ? -1.0f : 1.0f) *
                                (1.0f - CVec3::Dot(right, level)) * 0.5f * m_turnMass * step;
        ApplyImpulseAtPoint(right * stability, up);

        const float p = CVec3::Dot(GetSpeedAtPoint(tail), up);
        ApplyImpulseAtPoint(up * (m_turnMass * step * (-std::fabs(p) * V(9) * p - f * pitch * stick * V(8))), tail);

        // The lower bound avoids a division by zero in still air.
        const float airSpeed = std::fmax(air.Length(), 0.01f);
        const float alpha = std::asin(Clamp(CVec3::Dot(air, up) / airSpeed, -1.0f, 1.0f));
        CPlaneEntity* plane = vehicleKind == 4 ? dynamic_cast<CPlaneEntity*>(this) : nullptr;
        // Past about 42 degrees of downward motion through the air, sound time is built up in
        // milliseconds, counting 50 steps to the second: a step of 1 adds 20.
        if (plane && alpha < -0.7330383f)
            plane->pendingFlightSoundMs += static_cast<uint32_t>(step / 50.0f * 1000.0f);

        float c = V(10);
        if (plane && plane->gearPosition < 1.0f)
            c *= V(13);
        // Keeps the basic wing lift in mode 1 at 0.004 at most. With the constant 0.004 above,
        // level flight then just reaches the weight of 0.008 however fast the aircraft goes.
        if (mode == 1 && f * f * c > 0.004f)
            c = 0.004f / (f * f);
        // A negative angle, when the aircraft sinks through the air, adds lift, and a positive one
        // takes it away.
        float lift = step * m_mass * f * f * (c - alpha * V(11));
        const float weight = step * m_mass * 0.008f;
        if (lift > weight && aboveCeiling)
            lift = std::fmax(0.0f, 1.0f - excess / 50.0f) * 0.008f * m_mass * step;
        ApplyMoveImpulse(up * lift);
    }

    // Turn damping about the body axes.
    const float speed = moveSpeed.Length();
    // How strongly the turn is damped. In modes 1, 3 and 5 it depends on speed, so at a standstill
    // the power is 0 and nothing is damped.
    float k = 1.0f;
    switch (mode) {
    case 1: k = 6.0f * speed; break;
    case 3: case 5: k = 2.0f * speed; break;
    case 6: k = speed + 1.0f; break;
    default: k = 1.0f; break;
    }
    const CVec3 axes[3] = {right, forward, up};
    for (int32_t i = 0; i < 3; ++i) {
        const float retention = V(16 + i), part = V(19 + i);
        const float component = CVec3::Dot(turnSpeed, axes[i]);
        float change;
        // change is the new value less the old one, so adding it leaves the damped turn. A turn of
        // 0.1 with a retention of 0.9 and k of 1 changes by -0.01. With a positive part value,
        // fast turns are damped more than slow ones.
        if (part <= 0.0f)
            change = component * std::pow(retention, k) - component;
        else
            change = component * (std::pow(retention / (component * component * part + 1.0f), step) - 1.0f) * k;
        turnSpeed += axes[i] * change;
    }

    // The limits come after every impulse of the step. They shorten the vector and keep its
    // direction, so a speed of 3.0 is halved.
    const float move = moveSpeed.Length();
    if (move > kMaxMoveSpeed)
        moveSpeed = moveSpeed * (kMaxMoveSpeed / move);
    const float turn = turnSpeed.Length();
    if (turn > kMaxTurnSpeed)
        turnSpeed = turnSpeed * (kMaxTurnSpeed / turn);
}

bool CVehicleEntity::ProcessWater(const CBoatHandling* boatHandling, float& lastWaterLevel, bool applyTurn,
                                  bool suppressed)
{
    const float step = CFrameClock::timeStep;
    // Numbered from 1, with 0 for a missing boat record. ApplyHullDrag uses 1 in that case, so
    // that its decay factors stay neutral.
    auto BV = [boatHandling](int32_t k) { return boatHandling ? boatHandling->values[k - 1] : 0.0f; };
    const WaterRoles roles = RolesOf(handling);
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 right = m.right, forward = m.forward, up = m.up;
    const CVec3 com = CentreOfMassOffset(true);
    // Boats keep their own water record and a buoyancy constant that a sinking wreck lowers.
    CBoatEntity* boat = vehicleKind == 5 ? dynamic_cast<CBoatEntity*>(this) : nullptr;
    const float constant = boat ? boat->buoyancyConstant : handling ? handling->buoyancy : 0.0f;

    // A hull (physics class 5) takes the buoyancy spread over its points, each point turning it.
    const bool hull = physicsClass == 5;
    CVec3 point(0.0f, 0.0f, 0.0f), buoyancy(0.0f, 0.0f, 0.0f);
    // When no buoyancy is found the function ends here, and lastWaterLevel keeps the value from
    // the last wet step.
    if (!(hull ? CBuoyancy::ProcessWithForces(this, point, buoyancy, 0, constant)
               : CBuoyancy::Process(this, point, buoyancy, constant))) {
        m_physicalFlags &= ~PHYS_IN_WATER;
        return false;
    }
    const float b = buoyancy.z;
    const float weight = step * m_mass * 0.008f;
    const float level = CBuoyancy::ms_buoyancy.submersion;
    const bool still = std::fabs(moveSpeed.x) < 0.05f && std::fabs(moveSpeed.y) < 0.05f;
    bool floating = true;
    // Buoyancy below a tenth of the weight does not count as floating, yet the small push is still
    // applied and the rest of the step runs.
    if (b < weight * 0.1f) {
        floating = false;
        m_physicalFlags &= ~PHYS_IN_WATER;
        vehicleFlags &= ~kSunk;
    } else {
        m_physicalFlags |= PHYS_IN_WATER;
        // Capsized means well past upside down and nearly still. A boat that is thrown over at
        // speed does not lose its driver at once.
        if (up.z < -0.6f && still) {
            vehicleFlags |= kSunk;
            if (driver) {
                driver->SetPedFlag(PED_FLAG_SUNK_IN_VEHICLE, true);
                if (driver->IsPlayerType()) {
                    CPedDamageResult result;
                    // The damage equals the driver's whole health. A player takes it directly;
                    // another ped takes it through a hurt event, which is also posted to his mind
                    // if he has one.
                    CPedDamageInfo(this, kWeaponDrowned, 3, 0, driver->health).ApplyToPed(driver, result, true);
                } else {
                    CEventHurt hurt(this, CFrameClock::gameTimeMs, kWeaponDrowned, 3, 0);
                    if (hurt.ConcernsPed(driver))
                        CPedDamageInfo(this, kWeaponDrowned, 3, 0, driver->health).ApplyToPed(driver, hurt.result, true);
                    else
                        hurt.result.handled = 1;
                    if (driver->mind)
                        driver->mind->eventQueue.Post(hurt, 0);
                }
            }
        } else {
            vehicleFlags &= ~kSunk;
        }
    }

    const bool amphibious = m_modelIndex == kFlightAmphibiousPlane;
    // Once capsized and still, the amphibious plane keeps only 3 percent of its buoyancy.
    ApplyMoveImpulse(amphibious && up.z < -0.6f && still ? buoyancy * 0.03f : buoyancy);
    if (applyTurn && !hull)
        ApplyImpulseAtPoint(buoyancy * 0.4f, point);

    const float forwardSpeed = CVec3::Dot(moveSpeed, forward);
    bool righting = false;
    if (amphibious) {
        // For the amphibious plane rearSteerAngle holds the game time at which the righting period
        // ends, and 0 means that none is running.
        const bool windowOpen = rearSteerAngle != 0.0f;
        // Starts the righting for a steep nose-down fall that is just touching the water, with
        // buoyancy between 1 and 40 percent of the weight. Once started it goes on without these
        // conditions.
        if (windowOpen || (forward.z < -0.5f && up.z > -0.5f && moveSpeed.z < -0.15f && b > 0.01f * weight &&
                           b < 0.4f * weight)) {
            righting = true;
            ApplyImpulseAtPoint(forward * (-0.00017f * forward.z * b * m_turnMass * step), com + up);
            // Takes half of the forward speed on each step of the righting period.
            ApplyMoveImpulse(forward * (-0.5f * m_mass * forwardSpeed));
            const float now = static_cast<float>(CFrameClock::gameTimeMs);
            // The first step sets the end 300 ms ahead. The first step after that time sets it
            // back to 0, so a new dive can start it again.
            if (rearSteerAngle == 0.0f)
                rearSteerAngle = now + 300.0f;
            else if (now > rearSteerAngle)
                rearSteerAngle = 0.0f;
        }
    }

    if (!righting) {
        // Planing lift.
        if (floating && !suppressed && up.z > 0.0f) {
            // The amphibious plane lifts even with no gas and loses the lift only at -1. Other
            // craft need forward gas above 0.05.
            const float g = amphibious ? gasPedal + 1.0f : (gasPedal > 0.05f ? gasPedal : 0.0f);
            if (g != 0.0f) {
                // Lift grows with buoyancy and the square of the speed but is held to BV(5) times
                // the weight.
                const float lift = std::fmin(step * BV(4) * b * moveSpeed.LengthSquared() * 0.5f * g,
                                             step * BV(5) * 0.008f * m_mass);
                ApplyMoveImpulse(up * lift);
                ApplyImpulseAtPoint(up * lift, point - forward * BV(6));
            }
        }

        // Propulsion and rudder.
        const float horizontal = std::sqrt(moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y);
        if (up.z > -0.6f && (std::fabs(gasPedal) > 0.05f || horizontal > 0.01f)) {
            if (boat && floating && moveSpeed.Length() > 0.05f)
                boat->AddWakePoint(GetPosition().x, GetPosition().y);
            // The share of steering that is left. A loss of 0.4 leaves 0.6, or 0.8 with the
            // handbrake, which halves the loss. Only the player's craft loses steering this way.
            float t = 1.0f;
            if (GetStatus() == VEHICLE_STATUS_PLAYER) {
                float loss = roles.steeringLoss * forwardSpeed;
                if (vehicleFlags & VehicleFlag::handbrake)
                    loss *= 0.5f;
                t = Clamp(1.0f - loss, 0.0f, 1.0f);
            }
            const CCollisionShape* shape = GetCollisionShape();
            const CVec3 rudderLocal(0.0f, (shape ? shape->box.min.y : 0.0f) * BV(1),
                                    (shape ? shape->box.min.z : 0.0f) * BV(2));
            const CVec3 rudder = MultiplyDirection(m, rudderLocal);
            const CVec3 rudderWorld = GetPosition() + rudder;
            float wave = 0.0f;
            const bool water =
                CBuoyancy::ms_water.sampleHeight(rudderWorld.x, rudderWorld.y, rudderWorld.z, false, &wave);
            // Depth of the rudder below the surface. With no water there, -1 sends the code into
            // the branch for a rudder out of the water.
            const float d = water ? wave - rudderWorld.z : -1.0f;
            if (d <= -0.5f) {
                if (boat)
                    boat->boatFlags = static_cast<uint8_t>(boat->boatFlags & ~CBoatEntity::kFlagRudderInWater);
            } else {
                // Grip rises with depth: at -0.5 it is 0, at the surface 0.25, and from 0.5 down
                // it is full.
                const float k = std::fmin(1.0f, (d + 0.5f) * (d + 0.5f));
                if (boat)
                    boat->boatFlags |= CBoatEntity::kFlagRudderInWater;
                const float steer = std::sin(t * steerAngle);
                if (std::fabs(gasPedal) > 0.01f && !amphibious) {
                    const CVec3 direction(steer, std::cos(t * steerAngle), -std::fabs(steerAngle));
                    CVec3 j = MultiplyDirection(m, direction) * (m_mass * roles.thrust * gasPedal * k * 40.0f);
                    if (j.z > 0.2f)
                        j.z = (1.2f - j.z) * (1.2f - j.z) + 0.2f;
                    // In the suppressed form the drive only moves the craft and does not turn it.
                    // Reverse is five times as strong sideways and ahead, and a downward push is
                    // dropped.
                    if (suppressed) {
                        CVec3 js = j * step;
                        if (gasPedal < 0.0f) {
                            js.x *= 5.0f;
                            js.y *= 5.0f;
                        }
                        js.z = std::fmax(js.z, 0.0f);
                        ApplyMoveImpulse(js);
                    } else {
                        ApplyMoveImpulse(j * step);
                        ApplyImpulseAtPoint(j * step, rudder - up * BV(3));
                        ApplyImpulseAtPoint(right * (-CVec3::Dot(j, right) * roles.roll * step), com + up);
                    }
                }
                // The rudder alone steers while there is little gas. With more gas the turned
                // thrust above does the steering, except for the amphibious plane, which has no
                // thrust there.
                if (!suppressed && (std::fabs(gasPedal) < 0.5f || amphibious)) {
                    float force = std::fmin(roles.rudder * forwardSpeed, m_turnMass * 0.01f);
                    if (std::fabs(gasPedal) > 0.01f)
                        force *= GetStatus() != VEHICLE_STATUS_PLAYER ? (0.55f - std::fabs(gasPedal)) * 5.0f : 2.6f;
                    // With gas applied, its sign decides the turn, not the direction of travel.
                    // With none, the sign of the forward speed stays.
                    if (gasPedal != 0.0f)
                        force = std::fabs(force) * Sign(gasPedal);
                    const CVec3 side = right * (steer * force * k * step);
                    ApplyMoveImpulse(side);
                    ApplyImpulseAtPoint(side, rudder);
                    // The counter-roll divides by the steering effect; a lost rudder keeps it finite.
                    const float effect = std::fmax(t, kMinRudderEffect);
                    ApplyImpulseAtPoint(right * (0.75f * steer * force / effect * std::fmax(step, 0.01f)), com + up);
                }
            }
        }

        // Drift and brake.
        const CVec3 across = CVec3::Cross(forward, CVec3(0.0f, 0.0f, 1.0f));
        if (roles.drift != 0.0f) {
            // Leans the sideways axis by 0.3 of itself turned a quarter, so (1, 0) becomes (1,
            // 0.3), and the drift push is not purely sideways.
            const CVec3 skewed(across.x - 0.3f * across.y, across.y + 0.3f * across.x, across.z);
            ApplyMoveImpulse(skewed *
                             (-0.1f * level * m_mass * step * roles.drift * CVec3::Dot(moveSpeed, across)));
        }
        if (GetStatus() == VEHICLE_STATUS_PLAYER && (vehicleFlags & VehicleFlag::handbrake) && forwardSpeed > 0.0f)
            ApplyMoveImpulse(forward * (-0.1f * level * m_mass * step * forwardSpeed * roles.waterBrake));
    }

    if (!applyTurn) {
        if (floating && !suppressed && !righting)
            ApplyHullDrag(boatHandling, level);
        if (!(amphibious && rearSteerAngle != 0.0f)) {
            const float rollPart = CVec3::Dot(turnSpeed, forward);
            const float yawPart = CVec3::Dot(turnSpeed, up);
            turnSpeed += forward * (rollPart * std::pow(BV(13), step) - rollPart);
            turnSpeed += up * (yawPart * std::pow(BV(14), step) - yawPart);
            const float p = CVec3::Dot(turnSpeed, right);
            // Fast pitching is damped much harder than slow: a turn of 0.1 divides by 11, one of
            // 0.01 by only 1.1.
            const float change = (p * std::pow(BV(12), step) / (p * p * 1000.0f + 1.0f) - p) * m_turnMass;
            ApplyImpulseAtPoint(up * change, com + forward);
        }
    }

    // Entering water fast.
    if (floating && !suppressed && up.z > 0.0f && !righting) {
        // Compares the submersion with that of the last wet step. A gain of 0.03 gives 300, enough
        // for the impact below, while the sound also depends on BV(7).
        const int32_t rise = static_cast<int32_t>((level - lastWaterLevel) * 10000.0f);
        const float loud = static_cast<float>(rise) * BV(7);
        if (loud > 200.0f)
            soundEmitter.OnEvent(99, loud);
        if (rise > 200) {
            const float q = static_cast<float>(rise) * -0.01f * roles.waterImpact;
            // The upward push is limited so that it does not carry the vertical speed past
            // liftLimit, and below zero it is dropped.
            const float lift = std::fmin(static_cast<float>(rise) * 0.001f * moveSpeed.LengthSquared(),
                                         roles.liftLimit - moveSpeed.z);
            const CVec3 j = (forward * (q * forwardSpeed) + CVec3(0.0f, 0.0f, std::fmax(0.0f, lift))) * m_mass;
            ApplyMoveImpulse(j);
            ApplyImpulseAtPoint(j, point);
        }
    }

    // Stored only after the entry test, which would otherwise compare the level with itself.
    lastWaterLevel = level;
    if (boat)
        boat->waterImpact = buoyancy;
    else if (CCarEntity* car = physicsClass == 0 ? dynamic_cast<CCarEntity*>(this) : nullptr)
        car->buoyancyLength = buoyancy.Length();
    return floating;
}

void CVehicleEntity::ApplyHullDrag(const CBoatHandling* boatHandling, float waterFactor)
{
    const float step = CFrameClock::timeStep;
    auto BV = [boatHandling](int32_t k) { return boatHandling ? boatHandling->values[k - 1] : 1.0f; };
    const CPlacementMatrix& m = GetFullMatrix();
    const float forwardSpeed = CVec3::Dot(moveSpeed, m.forward);
    float drag = handling ? handling->value3 : 0.0f;
    if (m_modelIndex == kFlightAmphibiousPlane)
        drag *= 30.0f;
    // The 0.05 keeps some drag when the craft hardly moves. The water factor is squared, so a
    // half-sunk hull has a quarter of the load.
    const float load = m_mass * drag * 0.001f * waterFactor * waterFactor * (forwardSpeed * forwardSpeed + 0.05f);
    // A load of 1 halves the factor that the three decay values share; no load leaves it at 1.
    const float b = 1.0f / std::fabs(1.0f + load);
    const float fx = std::pow(BV(9) * b, step / 2.0f);
    const float fy = std::pow(BV(10) * b, step / 2.0f);
    const float fz = std::pow(BV(11) * b, step / 2.0f);
    const float x = CVec3::Dot(moveSpeed, m.right);
    const float y = forwardSpeed;
    const float z = CVec3::Dot(moveSpeed, m.up);
    const float newY = y * fy;
    // Sinking loses only half as much speed as rising: with fz at 0.8, a rising speed keeps 0.8 of
    // itself and a sinking one 0.9.
    const float newZ = z > 0.0f ? z * fz : z * ((1.0f - fz) * 0.5f + fz);
    moveSpeed = m.right * (x * fx) + m.forward * newY + m.up * newZ;
    // The forward speed lost is also applied below the centre of mass, so the drag tips the nose
    // as well as slowing the craft.
    ApplyImpulseAtPoint(m.forward * ((newY - y) * m_mass), CentreOfMassOffset(true) - m.up);
}
