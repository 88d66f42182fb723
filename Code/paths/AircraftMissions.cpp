// The flying drive missions: helicopter and plane flight laws, their per-mission targets, the terrain probes and the
// aerobatics and weapons some missions add.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Turns an aircraft's drive mission into control inputs, one call at a time. FlyAircraftMission
// reads the mission once on entry, sets the target point, heading and flight height, and passes
// them to HeliFly, HeliHoldHeading or PlaneFly, or writes the controls itself. The flight laws
// probe the terrain only periodically and keep the results in the vehicle, so the frames between
// probes fly on stored heights, headings and obstacle state. Sight and firing helpers run after
// the steering. A mission switched during a call is picked up by the next one.
constexpr uint64_t kTargetInSight = 1ull << 36;
constexpr float kGroundProbeLength = 60.0f;
constexpr float kTerrainProbeLength = 200.0f;
// Far above the 150 limit PlaneFly accepts, so a course answered with this height is rejected.
constexpr float kTerrainBlocked = 100000.0f;
// In radians: 6, 3, 0, -20, -40 and -60 degrees. The steepest climb must stay first, because
// TerrainHeightAhead treats a hit at index 0 as a blocked course.
constexpr float kTerrainPitches[6] = {0.10471976f, 0.05235988f, 0.0f, -0.34906587f, -0.69813174f, -1.0471976f};
// 15 degrees between neighbouring trial courses of PlaneFly.
constexpr float kOffsetStep = 0.2617994f;
// 30 degrees: a smaller course error makes PlaneFly try the wanted course alone in its first pass.
constexpr float kCourseSlack = 0.5235988f;
constexpr int32_t kHomingMissile = 20;
constexpr int32_t kHeliGunShot = 19;

// Whether (game time + the entity's seed) crossed a multiple of the period since the previous frame.
bool EveryPeriod(const CVehicleEntity* v, uint32_t period)
{
    // The seed shifts each vehicle's period, so vehicles with different seeds spread their line
    // tests over different frames. A frame longer than the period still answers true just once.
    const uint32_t now = CFrameClock::gameTimeMs + v->m_random;
    const uint32_t before = CFrameClock::history[0] + v->m_random;
    return now / period != before / period;
}

// Without a seed: every vehicle asking with the same period gets true on the same frame.
bool PeriodChanged(uint32_t period) { return CFrameClock::gameTimeMs / period != CFrameClock::history[0] / period; }

float HeadingTo(const CVec3& from, const CVec3& to) { return HeadingOfXY(to.x - from.x, to.y - from.y); }

float OwnHeading(CVehicleEntity* v)
{
    const CVec3& f = v->GetFullMatrix().forward;
    return HeadingOfXY(f.x, f.y);
}

CVec3 HorizontalUnit(const CVec3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // A vector pointing straight up or down has no horizontal direction and gives zero instead of
    // a division by zero.
    return len > 0.0f ? CVec3(v.x / len, v.y / len, 0.0f) : CVec3(0.0f, 0.0f, 0.0f);
}

float HorizontalSpeed(const CVehicleEntity* v) { return std::sqrt(v->moveSpeed.x * v->moveSpeed.x + v->moveSpeed.y * v->moveSpeed.y); }

CVec3 MoveSpeedOf(const CWorldEntity* e)
{
    // The cast of a null pointer is null, so a missing entity counts as standing still.
    if (const CPhysicalEntity* p = dynamic_cast<const CPhysicalEntity*>(e))
        return p->moveSpeed;
    return CVec3(0.0f, 0.0f, 0.0f);
}

// The player's vehicle, or the player's ped on foot.
CWorldEntity* PlayerControlled()
{
    if (CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false))
        return v;
    return CPlayerRecord::GetPed(-1);
}

CVec3 PlayerPoint()
{
    const CWorldEntity* e = PlayerControlled();
    // Without a player entity the missions aim at the world origin.
    return e ? e->GetPosition() : CVec3(0.0f, 0.0f, 0.0f);
}

// The first building hit on the line, with its point.
bool BuildingHit(const CVec3& from, const CVec3& to, CVec3* point)
{
    CCollisionContact contact;
    CWorldEntity* entity = nullptr;
    if (!CWorldGrid::TraceLine(from, to, contact, entity, true, false, false, false, false))
        return false;
    // The point is written only on a hit; callers that need just the yes or no pass null.
    if (point)
        *point = contact.point;
    return true;
}

// Step 2 of the helicopter law's ground probe: the wanted height clears the ground along the heading.
void ProbeGroundAhead(CHelicopterEntity* h, float heading, bool hovering)
{
    // Starting again from the flight height on each probe lets the helicopter sink back once high
    // ground is behind it; otherwise the wanted height could only rise.
    h->wantedHeight = h->flightHeight;
    const CVec3 p = h->GetPosition() + h->moveSpeed * 50.0f;
    // Equal horizontal and downward parts make a 45 degree ray, so the 60 units reach about 42
    // ahead and 42 below the predicted point.
    CVec3 dir(std::cos(heading), std::sin(heading), -1.0f);
    dir.MakeUnit();
    CVec3 hit;
    if (BuildingHit(p, p + dir * kGroundProbeLength, &hit)) {
        const float clearance = hovering ? h->minGroundClearance * 0.5f : h->minGroundClearance;
        // The ground can only raise the height. With a flight height of 25, a hit at 20 and a
        // clearance of 15 the result is 35; a hit at 5 leaves 25.
        h->wantedHeight = std::max(h->wantedHeight, hit.z + clearance);
    }
}

// Step 3: the throttle toward the wanted height; answers the value before the clamp.
float HeliThrottle(CHelicopterEntity* h)
{
    // Compares with the height extrapolated from the vertical speed, so the throttle eases off
    // before the wanted height is reached.
    const float diff = h->wantedHeight - (h->GetPosition().z + h->moveSpeed.z * 100.0f);
    // Being too high counts twice as much per unit as being too low: 2 above gives -0.4, 2 below
    // gives 0.2.
    float t = diff > 0.0f ? diff / 10.0f : diff / 5.0f;
    // A jitter of -0.014 to 0.016 keeps the hover from being perfectly still.
    t += static_cast<float>(static_cast<int32_t>(GameRandom() & 15) - 7) * 0.002f;
    h->throttleControl = std::clamp(t, -0.3f, 1.0f);
    // The unclamped value tells HeliFly how strongly a climb is needed even when the control
    // itself is already at 1.
    return t;
}

// The free distance of the forward probe from a point (1000 when clear).
float FreeDistance(const CVec3& from, const CVec3& dir, float length)
{
    CVec3 hit;
    if (!BuildingHit(from, from + dir * length, &hit))
        return 1000.0f;
    return (hit - from).Length();
}

void StartManoeuvre(CVehicleDriveState& d, int32_t manoeuvre, uint32_t ms)
{
    d.manoeuvre = static_cast<int8_t>(manoeuvre);
    d.manoeuvreEndTime = CFrameClock::gameTimeMs + ms;
}

} // namespace

// Steers by heading a and distance b. With approach the pitch eases off near
// driveState.targetPoint; without it the helicopter keeps pushing forward. Negative pitch drives
// it forward and negative roll carries it to its right.
void CTrafficControl::HeliFly(CVehicleEntity* vehicle, bool approach, float a, float b)
{
    auto* h = static_cast<CHelicopterEntity*>(vehicle);
    CVehicleDriveState& d = vehicle->driveState;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CVec3 pos = vehicle->GetPosition();
    const float own = OwnHeading(vehicle);

    const bool hovering = d.driveMission == DriveMission::HeliFollowEntityCareful && b < d.approachDistance &&
                          HorizontalSpeed(vehicle) < 0.01f;
    // A careful follower that has arrived and almost stopped turns a quarter away from the target
    // heading and so stands side-on to it.
    if (hovering)
        a += kPi / 2.0f;

    const CVec3 predicted = pos + vehicle->moveSpeed * 50.0f;
    if (EveryPeriod(vehicle, 500)) {
        ProbeGroundAhead(h, a, hovering);
        const CVec3 dir(std::cos(a), std::sin(a), 0.0f);
        const bool remote = vehicle->HasVehicleFlag(VehicleFlag::isRemoteControlModel);
        // The probe grows with speed: at a horizontal speed of 0.5 it is 80 long, or 55 for a
        // remote-control model.
        const float length = (remote ? 5.0f : 30.0f) + HorizontalSpeed(vehicle) * 100.0f;
        if (BuildingHit(predicted, predicted + dir * length, nullptr)) {
            h->heliFlags |= CHelicopterEntity::kObstacleAhead;
            // Index 0 is 10 units to the right, index 1 to the left. A side that cannot be reached
            // in a straight line counts as 0, and the roll leads to the side with the longer free
            // run; a tie goes right.
            float freeSide[2];
            for (int32_t s = 0; s < 2; ++s) {
                const CVec3 side = pos + m.right * (s == 0 ? 10.0f : -10.0f);
                freeSide[s] = BuildingHit(pos, side, nullptr) ? 0.0f : FreeDistance(side, dir, length);
            }
            h->rollControl = freeSide[0] < freeSide[1] ? 0.5f : -0.5f;
        } else {
            h->heliFlags &= static_cast<uint8_t>(~CHelicopterEntity::kObstacleAhead);
            h->rollControl = 0.0f;
        }
    }
    // This mission ignores obstacles. Clearing on every call, not just on probe frames, keeps a
    // result stored by the probe above from braking the approach.
    if (d.driveMission == DriveMission::HeliLandB) {
        h->heliFlags &= static_cast<uint8_t>(~CHelicopterEntity::kObstacleAhead);
        h->rollControl = 0.0f;
    }
    const bool obstacle = (h->heliFlags & CHelicopterEntity::kObstacleAhead) != 0;

    const float throttle = HeliThrottle(h);
    // Full yaw is reached at an error of 0.5 radians. Wrapping the difference makes it turn the
    // shorter way.
    h->yawControl = std::clamp(-2.0f * WrapAngleRadians(a - own), -1.0f, 1.0f);

    float p;
    if (b > 60.0f || !approach) {
        p = -0.8f;
    } else {
        // Measured from the predicted position, so the easing starts early at speed. With an
        // approach distance of 10 and a predicted distance of 20, q is 10 and the pitch -0.4.
        // Inside the approach distance the pitch of the last call is carried on.
        const float q = traffic::Dist2D(predicted, d.targetPoint) - d.approachDistance;
        p = q >= 0.0f ? q * -0.8f / (30.0f - d.approachDistance) : h->pitchControl;
    }
    if (p < 0.0f) {
        const float off = std::fabs(WrapAngleRadians(own - a));
        // Forward drive fades with the heading error and is gone at 27 degrees: 0.2356 radians off
        // leaves half. The helicopter turns first and then accelerates.
        p *= std::max(1.0f - off / 0.47123894f, 0.0f);
        // Facing more than 90 degrees away while still moving forward, it pitches back to brake.
        // The positive value also skips the cruise speed limit below.
        if (off > kPi / 2.0f && CVec3::Dot(vehicle->moveSpeed, m.forward) > 0.0f)
            p = 0.3f;
    }
    // A strong climb takes precedence over forward flight. A throttle demand of 1.0 halves the
    // pitch and 1.5 cancels it, which is why the unclamped demand is used.
    if (throttle > 0.5f)
        p *= 1.0f - std::min(throttle - 0.5f, 1.0f);
    const CVec3 forward = HorizontalUnit(m.forward);
    if (p < 0.0f) {
        const float forwardSpeed = CVec3::Dot(vehicle->moveSpeed, m.forward);
        // Caps the forward pitch by the missing speed: at cruise speed 40 and a scaled speed of 35
        // it is at most 0.5 strong, and at 40 or more it is 0.
        p = std::max(p, -std::clamp((static_cast<float>(d.cruiseSpeed) - forwardSpeed * 60.0f) / 10.0f, 0.0f, 1.0f));
        // The boost adds speed directly. As the cap above has been applied, it works only while
        // more than 2 below cruise speed.
        if (d.flightBoost != 0 && p < -0.2f && !obstacle)
            vehicle->moveSpeed += forward * (static_cast<float>(d.flightBoost) * 0.001f * CFrameClock::timeStep);
    }
    // Replaces everything computed for the pitch: the nose comes up in proportion to the forward
    // speed, so the helicopter brakes while the stored roll slides it aside.
    if (obstacle)
        p = 2.0f * CVec3::Dot(forward, vehicle->moveSpeed);
    h->pitchControl = std::clamp(p, -1.0f, 1.0f);
}

// Holds a fixed heading and reaches the point by tilting sideways and forward, without the
// obstacle probe of HeliFly. The height comes from flightHeight and the ground probe, not from z.
void CTrafficControl::HeliHoldHeading(CVehicleEntity* vehicle, float fixed, float x, float y, float z)
{
    auto* h = static_cast<CHelicopterEntity*>(vehicle);
    if (EveryPeriod(vehicle, 500))
        ProbeGroundAhead(h, fixed, false);
    HeliThrottle(h);
    const float own = OwnHeading(vehicle);
    // A quarter of the yaw gain of HeliFly, with full yaw only at 2 radians of error.
    h->yawControl = std::clamp(-0.5f * WrapAngleRadians(fixed - own), -1.0f, 1.0f);
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CVec3 toPoint = CVec3(x, y, z) - vehicle->GetPosition();
    const float sideSpeed = CVec3::Dot(m.right, vehicle->moveSpeed);
    const float t = CVec3::Dot(toPoint, m.right) + sideSpeed * 80.0f;
    h->rollControl = std::clamp(std::fabs(t) >= 5.0f ? t * -0.02f : sideSpeed, -0.75f, 0.75f);
    const float forwardSpeed = CVec3::Dot(m.forward, vehicle->moveSpeed);
    const float u = CVec3::Dot(toPoint, m.forward) + forwardSpeed * 80.0f;
    h->pitchControl = std::clamp(std::fabs(u) >= 5.0f ? u * -0.015f : forwardSpeed, -0.5f, 0.5f);
}

// Casts one ray at the given pitch and heading from the position extrapolated by 50 times the move
// speed. Answers the height of the hit, not its distance, and leaves the output untouched on a
// miss.
bool CTrafficControl::ProbeTerrain(CVehicleEntity* vehicle, float* height, float pitchAngle, float heading)
{
    const CVec3 p = vehicle->GetPosition() + vehicle->moveSpeed * 50.0f;
    const CVec3 dir(std::cos(heading) * std::cos(pitchAngle), std::sin(heading) * std::cos(pitchAngle),
                    std::sin(pitchAngle));
    CVec3 hit;
    if (!BuildingHit(p, p + dir * kTerrainProbeLength, &hit))
        return false;
    *height = hit.z;
    return true;
}

// Answers the highest hit along a heading, so hits at 40 and 25 give 40. Starting from 0, a course
// without hits, or with hits below 0 only, answers 0.
float CTrafficControl::TerrainHeightAhead(CVehicleEntity* vehicle, float heading)
{
    float highest = 0.0f;
    for (int32_t i = 0; i < 6; ++i) {
        float h = 0.0f;
        if (!ProbeTerrain(vehicle, &h, kTerrainPitches[i], heading))
            continue;
        // Terrain that even the 6 degree climb runs into cannot be cleared in time, so the lower
        // rays are not needed.
        if (i == 0)
            return kTerrainBlocked;
        highest = std::max(highest, h);
    }
    return highest;
}

// Once a second it picks a course and height from the terrain; on every call it turns them into
// rudder, roll and pitch. For 4 seconds after the last wheel contact a simpler take-off law is
// used instead.
void CTrafficControl::PlaneFly(CVehicleEntity* vehicle)
{
    auto* plane = static_cast<CPlaneEntity*>(vehicle);
    CVehicleDriveState& d = vehicle->driveState;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const float own = OwnHeading(vehicle);
    const uint32_t now = CFrameClock::gameTimeMs;
    const float step = CFrameClock::timeStep;

    if (EveryPeriod(vehicle, 1000)) {
        float base = plane->wantedHeading;
        if (d.manoeuvre == DriveManoeuvre::PlaneTurnCounterClockwise)
            base = own + 2.0f;
        else if (d.manoeuvre == DriveManoeuvre::PlaneTurnClockwise)
            base = own - 2.0f;
        else if (d.manoeuvre == DriveManoeuvre::PlaneHoldCourse)
            base = own;
        // The fallback when every trial course is refused: turn back from the wanted heading and
        // climb to 500. The search below overwrites both values on success.
        plane->wantedHeight = 500.0f;
        plane->steeringHeading = plane->wantedHeading + kPi;
        const float diff = WrapAngleRadians(own - base);
        // The range runs from the base course toward the own heading and half as far beyond. With
        // diff 0.8 it is 0 to 1.2, so the first pass tries 0, 0.26, 0.52, 0.79 and 1.05, courses
        // that need less turning.
        const float c = std::fabs(diff) < kCourseSlack ? 0.0f : 1.5f * diff;
        const float low = std::min(0.0f, c), high = std::max(0.0f, c);
        float offsets[19];
        // Integer division gives 0, then one step down and one up, then two, out to nine steps or
        // 135 degrees on either side, so small detours are tried first.
        for (int32_t i = 1; i <= 19; ++i)
            offsets[i - 1] = (i % 2 == 1 ? 1.0f : -1.0f) * kOffsetStep * static_cast<float>(i / 2);
        bool found = false;
        // The first pass takes the offsets inside the range, the second those outside. The flag
        // ends the outer loop, as the break leaves only the inner one.
        for (int32_t pass = 0; pass < 2 && !found; ++pass)
            for (float t : offsets) {
                const bool inside = t >= low && t <= high;
                if (inside != (pass == 0))
                    continue;
                const float terrain = TerrainHeightAhead(vehicle, base + t);
                if (terrain < 150.0f) {
                    plane->steeringHeading = plane->wantedHeading + 1.1f * t;
                    // Terrain at 100 with a clearance of 30 asks for 130, unless the mission's
                    // flight height is higher.
                    plane->wantedHeight = std::max(terrain + plane->minGroundClearance, plane->flightHeight);
                    found = true;
                    break;
                }
            }
    }

    const bool remote = vehicle->HasVehicleFlag(VehicleFlag::isRemoteControlModel);
    // The speed threshold, in the scaled units of A, below which the plane must not pull up hard.
    const float o = remote ? 7.0f : 32.0f;
    const float A = CVec3::Dot(vehicle->moveSpeed, HorizontalUnit(m.forward)) * 60.0f;

    // A compression below 1 means the wheel touches the ground. Each contact restarts the take-off
    // timer, so touching down in flight also brings back the take-off law.
    for (float c : plane->wheelCompression)
        if (c < 1.0f)
            plane->takeOffTime = now;
    if (now - plane->takeOffTime < 4000) {
        // The nose stays down until the threshold speed is reached, then lifts at 0.4, while the
        // rudder holds the ground heading and the roll stays neutral.
        plane->pitchControl = A < o ? 0.0f : 0.4f;
        plane->rudderControl = std::clamp(-10.0f * WrapAngleRadians(plane->groundHeading - own), -1.0f, 1.0f);
        plane->rollControl = 0.0f;
    } else {
        // Asked again on each call until the gear has reached 1, and only once the take-off phase
        // is over.
        if (plane->gearPosition != 1.0f)
            plane->SetGearUp();
        const float B = vehicle->GetPosition().z + vehicle->moveSpeed.z * 100.0f;
        const float pitchAngle = std::asin(std::clamp(m.forward.z, -1.0f, 1.0f));
        // The wanted pitch angle, at its limit from a height error of 12. Below the threshold
        // speed the climb is held to 0.25, since a steeper one would cost more speed.
        float C = std::clamp((plane->wantedHeight - B) / 30.0f, -0.4f, 0.4f);
        if (A < o)
            C = std::min(C, 0.25f);
        // The change since the last call extrapolates the pitch angle, which damps the swing
        // around the wanted angle.
        float e = (C - (pitchAngle + (pitchAngle - plane->previousPitchAngle) * 100.0f / step)) * 0.5f;
        // Stored only after its use above; earlier, the measured change would be 0. The previous
        // roll angle below follows the same order.
        plane->previousPitchAngle = pitchAngle;

        const float dHeading = WrapAngleRadians(plane->steeringHeading - own);
        const float bankLimit = remote ? 0.7f : 0.9f;
        const float bank = std::clamp(-1.5f * dHeading, -bankLimit, bankLimit);
        // Small errors are corrected by rudder alone with the wings level: a heading error of 0.05
        // gives bank -0.075, rudder -0.3 and no roll. An error of 0.4 gives bank and rudder -0.6
        // and a wanted roll of 0.6.
        plane->rudderControl = std::fabs(bank) < 0.1f ? 4.0f * bank : bank;
        float w = std::fabs(bank) < 0.1f ? 0.0f : -bank;
        // A slow plane banks less. With a threshold of 32 the full bank is allowed from 38.4, half
        // at 30.4 and none at 22.4 or below.
        if (A < 1.2f * o)
            w *= std::max((1.2f * o - A) / (-0.5f * o) + 1.0f, 0.0f);
        const float across = std::sqrt(m.right.x * m.right.x + m.right.y * m.right.y);
        // The sign of up.z extends the angle past 90 degrees, so a plane on its back is told apart
        // from an upright one with the same wing slope.
        const float rollAngle = std::atan2(m.right.z, m.up.z < 0.0f ? -across : across);
        const float E = WrapAngleRadians(
            w - (rollAngle + (rollAngle - plane->previousRollAngle) * 30.0f / std::max(step, 1.0f)));
        plane->previousRollAngle = rollAngle;
        plane->rollControl = std::clamp(-E, -1.0f, 1.0f);
        const float gain = std::fabs(0.23f * rollAngle);
        // Banking costs lift, so the nose is raised with the roll angle. A nose-down command keeps
        // at least half its strength: -0.4 with a gain of 0.207 becomes -0.2, not -0.193.
        e = e < 0.0f ? std::min(e + gain, e / 2.0f) : e + gain;
        plane->pitchControl = std::clamp(e, -1.0f, 1.0f);
    }
    plane->throttleControl = plane->throttleSetting;
    // Comes last to override the pitch of either law. The loop ends early when the forward speed,
    // measured horizontally, drops under 20.
    if (d.manoeuvre == DriveManoeuvre::PlaneLoop) {
        plane->pitchControl = 1.0f;
        if (A < 20.0f)
            d.manoeuvre = DriveManoeuvre::None;
    }
}

// Starts a random manoeuvre for a plane near the player's vehicle. Each call has a chance of 1 in
// 256 for each kind, so how often they occur depends on the call rate.
void CTrafficControl::PlaneAerobatics(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // A running manoeuvre is never replaced by a new one.
    if (CDriveMissions::IsManoeuvre(d.manoeuvre))
        return;
    CVehicleEntity* player = CPlayerRecord::GetVehicle(-1, false);
    if (!player)
        return;
    const CVec3 pos = vehicle->GetPosition(), at = player->GetPosition();
    if ((pos - at).Length() >= 70.0f || std::fabs(pos.z - at.z) >= 15.0f)
        return;
    CVec3 away = pos - at;
    away.MakeUnit();
    // Positive when the plane is ahead of the player's vehicle. The loop asks for 0.7, within
    // about 45 degrees of its nose; the others accept the whole front half.
    const float dot = CVec3::Dot(away, player->GetFullMatrix().forward);
    switch (GameRandom() & 0xFF) {
    case 12:
        if (dot > 0.0f)
            StartManoeuvre(d, DriveManoeuvre::PlaneHoldCourse, 1500 + (GameRandom() & 1023));
        break;
    case 13:
        if (dot > 0.0f)
            StartManoeuvre(d, DriveManoeuvre::PlaneTurnClockwise, 700 + (GameRandom() & 511));
        break;
    case 14:
        if (dot > 0.0f)
            StartManoeuvre(d, DriveManoeuvre::PlaneTurnCounterClockwise, 700 + (GameRandom() & 511));
        break;
    case 15:
        if (dot > 0.7f)
            StartManoeuvre(d, DriveManoeuvre::PlaneLoop, 3000 + (GameRandom() & 2047));
        break;
    default:
        break;
    }
}

// Sets the flag when the target is nearer than 150 and within about 37 degrees of the nose. It
// judges distance and angle only, without a line test.
void CTrafficControl::UpdateTargetInSight(CVehicleEntity* vehicle, CWorldEntity* target)
{
    // Cleared first, so each early return below leaves the target marked as not in sight.
    vehicle->vehicleFlags &= ~kTargetInSight;
    if (!target || vehicle->builtInWeapon > 1)
        return;
    CVec3 to = target->GetPosition() - vehicle->GetPosition();
    if (to.Length() >= 150.0f)
        return;
    to.MakeUnit();
    if (CVec3::Dot(to, vehicle->GetFullMatrix().forward) > 0.8f)
        vehicle->vehicleFlags |= kTargetInSight;
}

void CTrafficControl::FireRocketsAtTarget(CVehicleEntity* vehicle, CWorldEntity* target)
{
    if (!target || !PeriodChanged(2000))
        return;
    CVec3 to = target->GetPosition() - vehicle->GetPosition();
    const float distance = to.Length();
    // The lower bound keeps rockets from being launched right beside the target.
    if (!(distance > 30.0f && distance <= 160.0f))
        return;
    to.MakeUnit();
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    if (CVec3::Dot(to, m.forward) <= 0.8f)
        return;
    // Starts 4 ahead of and 3 below the centre, away from the launching vehicle's own body.
    const CVec3 from = m.position + m.forward * 4.0f - m.up * 3.0f;
    CProjectileManager::LaunchProjectile(vehicle, kHomingMissile, &m.forward, target, from, 0.0f);
}

void CTrafficControl::FireGunAtTarget(CVehicleEntity* vehicle, CWorldEntity* target)
{
    if (!target || (vehicle->builtInWeapon != 0 && vehicle->builtInWeapon != 4) || !PeriodChanged(250))
        return;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CVec3 to = target->GetPosition() - m.position;
    if (to.Length() >= 80.0f)
        return;
    const float along = CVec3::Dot(to, m.forward);
    // Subtracting the part along the nose leaves the distance from the nose axis, so the target
    // must lie within 7 of that line, however far along it.
    if ((to - m.forward * along).Length() >= 7.0f)
        return;
    // Shots come once per 250 ms step, so the parity alternates the sides: 1000 ms gives step 4,
    // the left, and 1250 ms gives step 5, the right.
    const float side = (CFrameClock::gameTimeMs / 250) & 1 ? 1.5f : -1.5f;
    const CVec3 from = m.position + m.forward * 4.0f + m.right * side;
    CProjectileManager::LaunchProjectile(vehicle, kHeliGunShot, &m.forward, target, from, 0.0f);
}

// True means the mission was handled here; false, for other vehicle kinds and missions, leaves the
// controls untouched.
bool CTrafficControl::FlyAircraftMission(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    const int32_t mission = d.driveMission;
    const bool heli = vehicle->vehicleKind == 3;
    const bool plane = vehicle->vehicleKind == 4;
    if (!heli && !plane)
        return false;
    const CVec3 pos = vehicle->GetPosition();
    const uint32_t now = CFrameClock::gameTimeMs;

    if (heli) {
        auto* h = static_cast<CHelicopterEntity*>(vehicle);
        // Zero or above is a heading to hold while flying; a negative value lets the helicopter
        // face its course.
        const float fixed = static_cast<CCarEntity*>(vehicle)->forcedHeading;
        // Follow (39, 41) and fly to (40) an entity.
        auto follow = [&](bool toEntity) {
            CWorldEntity* e = d.targetEntity;
            // Without an entity the controls of the last call stay as they are.
            if (!e)
                return;
            const CVec3 at = e->GetPosition();
            d.targetPoint = at;
            // The lead point lies in front of the entity. It steers HeliFly, while the distances
            // below and the fixed-heading flight use the entity itself.
            if (!toEntity && d.leadDistance != 0)
                d.targetPoint = at + e->GetFullMatrix().forward * static_cast<float>(d.leadDistance);
            const float dd = traffic::Dist2D(pos, at);
            // At least 6 up, and at least 25 while more than 50 away: a target at height 3 gives
            // 25 from 80 away and 6 from 40 away.
            h->flightHeight = std::max(at.z, 6.0f);
            if (dd > 50.0f)
                h->flightHeight = std::max(h->flightHeight, 25.0f);
            if (fixed >= 0.0f)
                HeliHoldHeading(vehicle, fixed, at.x, at.y, at.z);
            else
                HeliFly(vehicle, true, HeadingTo(pos, d.targetPoint), dd);
            if (toEntity)
                return;
            if (d.HasFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL) && dd < 25.0f) {
                if (CPedEntity* ped = dynamic_cast<CPedEntity*>(e)) {
                    // A roaming ped breaks into a sprint.
                    CTask* task = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
                    if (task && task->GetTypeId() == 912)
                        static_cast<CTaskComplexRoam*>(task)->moveMode = 7;
                } else if (CVehicleEntity* car = dynamic_cast<CVehicleEntity*>(e)) {
                    const uint8_t status = car->GetStatus();
                    // Cars in any other status are left alone, yet the flag is cleared below all
                    // the same, so the reaction comes at most once.
                    if (status == VEHICLE_STATUS_TRAFFIC || status == VEHICLE_STATUS_PHYSICS) {
                        car->SetStatus(VEHICLE_STATUS_PHYSICS);
                        car->driveState.cruiseSpeed = 100;
                        car->driveState.driveStyle = DriveStyle::Evasive;
                        car->driveState.driveMission = DriveMission::Cruise;
                    }
                }
                d.SetFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL, false);
            }
            // After 50 seconds since the helicopter's creation the pursuit turns into flight from
            // the player.
            if (d.HasFlag(DRIVE_FLAG_TIME_LIMIT) && now - vehicle->creationTime > 50000) {
                d.SetFlag(DRIVE_FLAG_TIME_LIMIT, false);
                d.driveMission = DriveMission::HeliFleePlayer;
            }
        };

        switch (mission) {
        case DriveMission::FlyToPoint:
            if (fixed >= 0.0f)
                HeliHoldHeading(vehicle, fixed, d.targetPoint.x, d.targetPoint.y, d.targetPoint.z);
            else
                HeliFly(vehicle, true, HeadingTo(pos, d.targetPoint), traffic::Dist2D(pos, d.targetPoint));
            return true;
        case DriveMission::HeliAttackRunIn:
        case DriveMission::HeliAttackRunOut: {
            const CVec3 player = PlayerPoint();
            const float dist = traffic::Dist2D(pos, player);
            // The gap between 15 and 18 keeps the helicopter from flipping between the two runs at
            // one distance. The heading below still follows the mission read on entry.
            if (mission == DriveMission::HeliAttackRunIn && dist < 15.0f)
                d.driveMission = DriveMission::HeliAttackRunOut;
            else if (mission == DriveMission::HeliAttackRunOut && dist > 18.0f)
                d.driveMission = DriveMission::HeliAttackRunIn;
            float heading = HeadingTo(pos, player);
            if (mission == DriveMission::HeliAttackRunOut)
                heading += kPi;
            h->flightHeight = player.z;
            d.targetPoint = player;
            HeliFly(vehicle, false, heading, dist + 50.0f);
            CWorldEntity* target = PlayerControlled();
            UpdateTargetInSight(vehicle, target);
            FireGunAtTarget(vehicle, target);
            return true;
        }
        case DriveMission::HeliHeading:
            HeliFly(vehicle, false, h->wantedHeading, 1000.0f);
            return true;
        case DriveMission::HeliFollowEntity:
        case DriveMission::HeliFollowEntityCareful:
            follow(false);
            if (mission == DriveMission::HeliFollowEntityCareful && vehicle->health < 300.0f)
                d.driveMission = DriveMission::HeliFleePlayer;
            return true;
        case DriveMission::HeliToEntity:
            follow(true);
            if (vehicle->health < 230.0f)
                d.driveMission = DriveMission::HeliFleePlayer;
            return true;
        case DriveMission::HeliFleePlayer:
            HeliFly(vehicle, false, HeadingTo(pos, PlayerPoint()) + kPi, 1000.0f);
            return true;
        case DriveMission::HeliLand:
        case DriveMission::HeliLandB: {
            // Runs before the touchdown test, so the zeroed controls below have the last word. The
            // lowered heights reach wantedHeight with the next ground probe.
            HeliFly(vehicle, true, HeadingTo(pos, d.targetPoint), traffic::Dist2D(pos, d.targetPoint));
            if (traffic::Dist2D(pos, d.targetPoint) < 10.0f && HorizontalSpeed(vehicle) < 0.05f) {
                h->minGroundClearance = 0.0f;
                h->flightHeight = 0.0f;
                bool touching = false;
                for (float c : h->wheelCompression)
                    touching = touching || c < 1.0f;
                if (touching)
                    h->yawControl = h->pitchControl = h->rollControl = h->throttleControl = 0.0f;
            }
            return true;
        }
        case DriveMission::HeliHoverNearEntity: {
            CWorldEntity* e = d.targetEntity;
            if (!e)
                return true;
            const CVec3 at = e->GetPosition();
            const float hover = static_cast<float>(d.hoverDistance);
            const float dist = traffic::Dist2D(pos, at);
            // With a hover distance of 30 it follows from beyond 60, closes in down to 30, holds
            // between 30 and 15 and backs off below 15.
            if (dist > 2.0f * hover) {
                follow(false);
                return true;
            }
            const CPlacementMatrix& m = vehicle->GetFullMatrix();
            // The quarter turn keeps the entity on the right side, so negative roll moves toward
            // it and positive roll away from it.
            const float g = WrapAngleRadians(HeadingTo(pos, at) + kPi / 2.0f - OwnHeading(vehicle));
            h->yawControl = std::clamp(-g, -1.0f, 1.0f);
            const float level = at.z + 15.0f;
            // Writes the wanted height directly, 15 above the entity, without the ground probe the
            // other missions use.
            h->flightHeight = h->wantedHeight = level;
            d.targetPoint = at;
            const float diff = level - (pos.z + vehicle->moveSpeed.z * 100.0f);
            // The added 0.3 holds the throttle up around the wanted height, and the clamp at 0
            // means it sinks without downward thrust.
            float t = (diff > 0.0f ? diff / 10.0f : diff / 5.0f) + 0.3f;
            t += static_cast<float>(static_cast<int32_t>(GameRandom() & 15) - 7) * 0.002f;
            h->throttleControl = std::clamp(t, 0.0f, 1.0f);
            if (dist < hover / 2.0f)
                h->rollControl = 0.5f;
            else if (dist > hover)
                h->rollControl = -0.5f;
            else
                h->rollControl = CVec3::Dot(vehicle->moveSpeed, m.right);
            h->pitchControl = dist < 1.5f * hover ? CVec3::Dot(vehicle->moveSpeed, m.forward) : 0.0f;
            return true;
        }
        case DriveMission::FallingSpinB: {
            // The seed's parity stays the same from call to call, so the spin keeps its direction.
            // The plane's spin below picks its side the same way.
            const bool odd = (vehicle->m_random & 1) != 0;
            h->pitchControl = -0.3f;
            h->yawControl = odd ? h->crashYawRate : -h->crashYawRate;
            h->rollControl = odd ? 1.0f : -1.0f;
            h->throttleControl = -0.5f;
            return true;
        }
        default:
            return false;
        }
    }

    auto* p = static_cast<CPlaneEntity*>(vehicle);
    switch (mission) {
    case DriveMission::PlaneToPoint:
        p->wantedHeading = HeadingTo(pos, d.targetPoint);
        PlaneFly(vehicle);
        return true;
    case DriveMission::PlaneChasePlayer:
    case DriveMission::PlaneChasePlayerB: {
        const CWorldEntity* player = PlayerControlled();
        const CVec3 at = PlayerPoint();
        const CVec3 speed = MoveSpeedOf(player);
        // Aims at where the player will be after 50 times the current speed; a missing player
        // counts as motionless at the origin.
        p->wantedHeading = HeadingTo(pos, at + speed * 50.0f);
        p->flightHeight = at.z + speed.z * 50.0f;
        PlaneFly(vehicle);
        CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
        if (playerVehicle && playerVehicle->HandlingCategory() == 5)
            PlaneAerobatics(vehicle);
        // Uses the vehicle only: with the player on foot the flag is cleared and no rocket is
        // launched.
        UpdateTargetInSight(vehicle, playerVehicle);
        FireRocketsAtTarget(vehicle, playerVehicle);
        return true;
    }
    case DriveMission::PlaneHeading:
        PlaneFly(vehicle);
        return true;
    case DriveMission::PlaneToEntity:
        // If the entity is gone, the plane flies on with its last heading and height.
        if (d.targetEntity) {
            const CVec3 at = d.targetEntity->GetPosition();
            p->wantedHeading = HeadingTo(pos, at);
            p->flightHeight = at.z;
        }
        PlaneFly(vehicle);
        return true;
    case DriveMission::FallingSpinA: {
        const float side = (vehicle->m_random & 1) != 0 ? 1.0f : -1.0f;
        p->rudderControl = side;
        p->rollControl = side;
        p->pitchControl = -0.3f;
        p->throttleControl = 0.0f;
        return true;
    }
    case DriveMission::PlaneAttack:
    case DriveMission::PlaneAttackPlayer: {
        CWorldEntity* target = mission == DriveMission::PlaneAttack ? d.targetEntity : PlayerControlled();
        // State 1 is a break from the attack: the plane flies to a point stored in targetPoint and
        // resumes the attack within 50 of it.
        if (d.wanderState == 1) {
            p->wantedHeading = HeadingTo(pos, d.targetPoint);
            p->flightHeight = d.targetPoint.z;
            if (traffic::Dist2D(pos, d.targetPoint) < 50.0f)
                d.wanderState = 0;
        } else if (target) {
            const CVec3 aim = target->GetPosition() + MoveSpeedOf(target) * 50.0f;
            p->wantedHeading = HeadingTo(pos, aim);
            p->flightHeight = aim.z;
            // A chance of 1 in 1024 per call. The point lies 50 above the aim with random x and y
            // offsets, and steers the plane from the next call on.
            if ((GameRandom() & 1023) == 500) {
                d.wanderState = 1;
                const float dx = traffic::RandomTimes(600.0f) - 300.0f;
                const float dy = traffic::RandomTimes(600.0f) - 300.0f;
                d.targetPoint = aim + CVec3(dx, dy, 50.0f);
            }
        }
        PlaneFly(vehicle);
        // Runs during a break too, so rockets can still go out if the target happens to lie ahead.
        UpdateTargetInSight(vehicle, target);
        FireRocketsAtTarget(vehicle, target);
        return true;
    }
    default:
        return false;
    }
}
