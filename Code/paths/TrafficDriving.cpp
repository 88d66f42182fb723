/*
 * Computes steering, gas, brake and handbrake for AI-driven vehicles. ProcessVehicleAI first
 * settles recordings, frozen physics and lost roads, then combines the current manoeuvre with the
 * controls of the drive mission, which ComputeMissionControls hands to a road-following,
 * point-seeking or special routine. The routines write through the pointers they are given and
 * some leave them untouched, so the caller's starting values matter. Only at the end are the
 * results stored in the vehicle. The drive state in the vehicle carries links, lanes, flags and
 * timers from one frame to the next.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kTurnSlack = 0.4f;
constexpr float kTurnRange = 0.8000001f;
constexpr float kLostRoadMargin = 270.0f;
constexpr float kJoinPull = 0.35f;
constexpr float kNearLink = 40.0f;
constexpr uint32_t kReverseMs = 2000;
constexpr int32_t kPlaneModel = 539;
constexpr int32_t kBicycleKind = 10;

// Gives a unit vector in every case: a vehicle without a matrix counts as facing +y, and one
// pointing straight up or down as facing +x.
CVec3 ForwardXY(const CVehicleEntity* v)
{
    CVec3 f = v->m_matrix ? v->m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
    f.z = 0.0f;
    const float len = std::sqrt(f.x * f.x + f.y * f.y);
    return len > 0.0f ? CVec3(f.x / len, f.y / len, 0.0f) : CVec3(1.0f, 0.0f, 0.0f);
}

float TurnFactor(float unavoided)
{
    // Up to 0.4 radians off course costs no speed; from there the factor falls evenly to 0.4 at
    // 1.2 radians. An angle of 0.8 gives e = 0.4 and a factor of 0.7.
    const float e = std::max(std::fabs(unavoided) - kTurnSlack, 0.0f);
    return e > kTurnRange ? 0.4f : 1.0f - 0.6f * e / kTurnRange;
}

bool AvoidingStyle(uint8_t style) { return DriveStyleRules(style).avoid[OBSTACLE_VEHICLE] != 0; }

// Starts a new push only once the last has run out and the bicycle is more than 3 below its wanted
// speed, so pedalRate is not set afresh on every frame.
void BicyclePush(CVehicleEntity* v, float diff)
{
    if (auto* bicycle = v->vehicleKind == kBicycleKind ? dynamic_cast<CBicycleEntity*>(v) : nullptr;
        bicycle && diff > 3.0f && bicycle->pedalRate <= 0.0f)
        bicycle->pedalRate = 10.0f;
}

// The player's vehicle comes before the player on foot. With neither, the world origin is
// returned, and callers cannot tell that from a real position.
CVec3 PlayerPosition()
{
    if (CVehicleEntity* pv = CPlayerRecord::GetVehicle(-1, false))
        return pv->GetPosition();
    if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
        return ped->GetPosition();
    return CVec3(0.0f, 0.0f, 0.0f);
}

bool LinkLoaded(uint16_t link) { return link != 0xFFFF && CRoadNetwork::NavLinkAt(CNavLinkAddress{link}) != nullptr; }
bool NodeLoaded(CNodeAddress n) { return !n.IsNone() && CRoadNetwork::NodeAt(n) != nullptr; }

} // namespace

float CTrafficControl::MaxSteerForSpeed(const CVehicleEntity* vehicle)
{
    const float s = vehicle->moveSpeed.Length();
    // Less lock at higher speed: 0.7 up to a speed of 0.2, 0.4 at 0.5, and 0.2 from 0.7 on, with
    // no jump between the pieces.
    return std::min(s > 0.7f ? 0.2f : 0.9f - s, 0.7f);
}

void CTrafficControl::ProcessVehicleAI(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // A vehicle that replays a recording keeps the controls it has, unless its slot is marked as
    // steered by the AI.
    if (d.recordingSlot >= 0 && !CCarRecordings::IsSlotAiSteered(d.recordingSlot))
        return;

    // Vehicles of creation source 2 are frozen while the collision under them is not loaded, as
    // physics would have no ground to hold them, and are released and settled when it is back.
    // Kinds 3, 4 and 5 are exempt.
    if (!vehicle->HasPhys(PHYS_NO_COLLISION_WAIT) && vehicle->creationSource == 2 && vehicle->vehicleKind != 3 &&
        vehicle->vehicleKind != 4 && vehicle->vehicleKind != 5) {
        const bool loaded = CCollisionFiles::IsLoadedAt(vehicle->GetPosition(), vehicle->m_area);
        if (vehicle->GetStatus() == VEHICLE_STATUS_PHYSICS_FROZEN && loaded) {
            vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
            if (vehicle->physicsClass == 0)
                static_cast<CCarEntity*>(vehicle)->SettleOnGround();
            else if (vehicle->physicsClass == 9)
                static_cast<CMotorbikeEntity*>(vehicle)->SettleOnGround();
        } else if (vehicle->GetStatus() == VEHICLE_STATUS_PHYSICS && !loaded) {
            vehicle->SetStatus(VEHICLE_STATUS_PHYSICS_FROZEN);
            if (CCarEntity* car = vehicle->vehicleKind == 0 ? dynamic_cast<CCarEntity*>(vehicle) : nullptr)
                for (int32_t w = 0; w < 4; ++w)
                    car->damageState.SetWheelState(w, 0);
        }
    }

    // Cleared before this frame's controls are worked out, so that last frame's blocker does not
    // linger.
    d.SetBlockingVehicle(nullptr);
    CDriveMissions::ApplyMissingTargetRule(d);

    CDriveControls c;
    if (d.HasFlag(DRIVE_FLAG_LOST_ROAD)) {
        // The vehicle brakes gently while the road is lost, including on the frame it is found
        // again. Relinking waits until everything within 270 on each side is loaded.
        c.brake = 0.2f;
        const CVec3 p = vehicle->GetPosition();
        if (CRoadNetwork::AreAreasLoaded(p.x - kLostRoadMargin, p.x + kLostRoadMargin, p.y - kLostRoadMargin,
                                         p.y + kLostRoadMargin)) {
            d.SetFlag(DRIVE_FLAG_LOST_ROAD, false);
            RelinkVehicle(vehicle);
        }
    } else {
        const uint32_t now = CFrameClock::gameTimeMs;
        CDriveMissions::ApplyReverseOutOnStart(d, now);
        // Read after the call above, which may change the manoeuvre. The copy also outlives the
        // expiry below, so a plane manoeuvre that ends on this frame still gets its mission's
        // controls.
        const int32_t m = d.manoeuvre;
        if (CDriveMissions::IsManoeuvre(m)) {
            if (m >= DriveManoeuvre::PlaneLoop && m <= DriveManoeuvre::PlaneTurnCounterClockwise)
                CDriveMissions::EndExpiredManoeuvre(d, now);
            // For these manoeuvres the mission's controls are computed first, so ProcessManoeuvre
            // starts from them and has the last word. For the others it runs first, and the
            // mission steps in only if it returns false.
            const bool missionFirst = m == DriveManoeuvre::Reverse || m == DriveManoeuvre::Marker2 ||
                                      m == DriveManoeuvre::Marker12 ||
                                      (m >= DriveManoeuvre::PlaneLoop && m <= DriveManoeuvre::PlaneTurnCounterClockwise);
            if (missionFirst)
                ComputeMissionControls(vehicle, &c.steer, &c.gas, &c.brake, &c.handbrake);
            if (!CDriveMissions::ProcessManoeuvre(*vehicle, c, MaxSteerForSpeed(vehicle)) && !missionFirst)
                ComputeMissionControls(vehicle, &c.steer, &c.gas, &c.brake, &c.handbrake);
        } else {
            ComputeMissionControls(vehicle, &c.steer, &c.gas, &c.brake, &c.handbrake);
        }
    }

    vehicle->steerAngle = c.steer;
    vehicle->gasPedal = c.gas;
    vehicle->brakePedal = c.brake;
    vehicle->SetVehicleFlag(VehicleFlag::handbrake, c.handbrake);
    // The plane keeps its own throttle and rudder inputs, so they are fed from the same gas and
    // steer values.
    if (auto* plane = vehicle->m_modelIndex == kPlaneModel ? dynamic_cast<CPlaneEntity*>(vehicle) : nullptr) {
        plane->throttleControl = c.gas;
        plane->rudderControl = c.steer;
    }
}

void CTrafficControl::ComputeMissionControls(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                             bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    const int32_t mission = d.driveMission;
    CDriveControls fixed;
    if (CDriveMissions::FixedOutputs(mission, &fixed)) {
        // Only these three missions write their fixed values. Any other mission with fixed outputs
        // returns with the caller's controls unchanged.
        if (mission == DriveMission::Stopped || mission == DriveMission::Halted || mission == DriveMission::Arrived) {
            *steer = fixed.steer;
            *gas = fixed.gas;
            *brake = fixed.brake;
            *handbrake = fixed.handbrake;
        }
        return;
    }
    switch (mission) {
    case 1: case 2: case 4: case 8: case 12: case 15: case 17: case 43: case 52: case 54: case 61:
    case 65: case 66: case 67: case 68:
        FollowRoad(vehicle, steer, gas, brake, handbrake);
        return;
    case 9: case 13: case 24:
        SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, d.targetPoint.x, d.targetPoint.y);
        return;
    case 16: case 55:
        // Without a target the controls keep the values the caller passed in.
        if (d.targetEntity) {
            const CVec3 t = d.targetEntity->GetPosition();
            SteerTowardsPoint(vehicle, d.targetEntity, steer, gas, brake, handbrake, t.x, t.y);
        }
        return;
    case 25: {
        const CVec3 p = PlayerPosition();
        SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, p.x, p.y);
        return;
    }
    case 33:
        FollowRouteToPoint(vehicle, steer, gas, brake, handbrake);
        return;
    case 3:
        RamPlayer(vehicle, steer, gas, brake, handbrake);
        return;
    case 5: case 18:
        InterceptTarget(vehicle, steer, gas, brake, handbrake);
        return;
    case 6: case 19:
        HaltAtTarget(vehicle, steer, gas, brake, handbrake);
        return;
    case 14:
        DriveSimpleToPoint(vehicle, steer, gas, brake, handbrake, d.targetPoint);
        return;
    case 21:
        ShadowPlayer(vehicle, steer, gas, brake, handbrake);
        return;
    case 26:
        BlockPlayerPath(vehicle, steer, gas, brake, handbrake);
        return;
    case 29: case 30: case 31: case 32: {
        if (!d.targetEntity)
            return;
        // Half sizes used when a vehicle has no collision shape, so an offset can still be formed.
        float wa = 1.0f, la = 2.0f, wb = 1.0f, lb = 2.0f;
        if (const CCollisionShape* s = vehicle->GetCollisionShape()) {
            wa = s->box.max.x;
            la = s->box.max.y;
        }
        if (const CCollisionShape* s = d.targetEntity->GetCollisionShape()) {
            wb = s->box.max.x;
            lb = s->box.max.y;
        }
        // Indexed by mission - 29: left, right, behind and ahead of the target, in its own axes.
        // With half widths of 1 and half lengths of 2 the side places are 4 away and the front and
        // rear places 11, centre to centre.
        const CVec3 offsets[4] = {CVec3(-(wa + wb + 2.0f), 0.0f, 0.0f), CVec3(wa + wb + 2.0f, 0.0f, 0.0f),
                                  CVec3(0.0f, -(la + lb + 7.0f), 0.0f), CVec3(0.0f, la + lb + 7.0f, 0.0f)};
        HoldFormation(vehicle, steer, gas, brake, handbrake, offsets[mission - 29]);
        return;
    }
    case 34:
        FollowRecording(vehicle, steer, gas, brake, handbrake);
        return;
    case 44:
        PullAlongsidePlayer(vehicle, steer, gas, brake, handbrake);
        return;
    case 45: case 49:
        ParkOnRoadside(vehicle, steer, gas, brake, handbrake);
        return;
    case 46: case 50:
        ParkAtNode(vehicle, steer, gas, brake, handbrake);
        return;
    case 53:
        EscortTarget(vehicle, steer, gas, brake, handbrake);
        return;
    case 60:
        PassTarget(vehicle, steer, gas, brake, handbrake);
        return;
    case 64:
        FlankPlayer(vehicle, steer, gas, brake, handbrake);
        return;
    default:
        break;
    }
    // Aircraft missions are tried before the general rule, which would treat them as driving on
    // the ground.
    if (FlyAircraftMission(vehicle))
        return;
    // A mission with no law of its own steers at its target (the target entity or the target point).
    CVec3 aim = d.targetPoint;
    if (d.targetEntity)
        aim = d.targetEntity->GetPosition();
    SteerTowardsPoint(vehicle, d.targetEntity, steer, gas, brake, handbrake, aim.x, aim.y);
}

void CTrafficControl::SteerTowardsPoint(CVehicleEntity* vehicle, const CWorldEntity* ignored, float* steer,
                                        float* gas, float* brake, bool* handbrake, float x, float y)
{
    const CVehicleDriveState& d = vehicle->driveState;
    *handbrake = false;
    const CVec3 pos = vehicle->GetPosition();
    const CVec3 fwd = ForwardXY(vehicle);
    const float carHeading = HeadingOfXY(fwd.x, fwd.y);
    const float direct = HeadingOfXY(x - pos.x, y - pos.y);
    // direct is kept beside aim: steering follows the heading bent round obstacles, while the
    // speed further down depends on the true one.
    float aim = direct;
    if (AvoidingStyle(d.driveStyle))
        aim = SteerAroundObstacles(vehicle, ignored, aim, carHeading, 1.0f);
    // Wrapping makes the vehicle turn the short way when the two headings lie on either side of
    // the half-turn jump.
    const float a = WrapAngleRadians(aim - carHeading);
    const float s = vehicle->moveSpeed.Length();
    // The handbrake helps the tail round when the turn is over 0.7 radians, the most the steering
    // can ever give, and the speed is above 0.3, or 18 in cruise-speed units.
    if (s > 0.3f && std::fabs(a) > 0.7f)
        *handbrake = true;
    const float limit = MaxSteerForSpeed(vehicle);
    *steer = std::clamp(a, -limit, limit);

    const float turnFactor = TurnFactor(WrapAngleRadians(direct - carHeading));
    const float wanted = turnFactor * d.cruiseSpeed;
    // moveSpeed is per frame and cruiseSpeed per second, hence the factor of 60.
    const float v = s * 60.0f;
    const float diff = wanted - v;
    *brake = 0.0f;
    // Below 25 the gas grows with the shortfall, so 4 too slow gives 0.4; from 25 on any shortfall
    // gets full gas. Being 6 too fast brakes at 0.3, and the brake never passes 0.5.
    if (diff > 0.0f) {
        *gas = v < 25.0f ? std::min(diff / 10.0f, 1.0f) : 1.0f;
        BicyclePush(vehicle, diff);
    } else {
        *gas = 0.0f;
        *brake = std::min(diff / -20.0f, 0.5f);
    }
}

void CTrafficControl::FollowRoad(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    // Returns without touching the controls. From the next frame on, ProcessVehicleAI handles the
    // lost road.
    if (!LinkLoaded(d.currentNavLink) || !LinkLoaded(d.nextNavLink) || !NodeLoaded(d.currentNode) ||
        !NodeLoaded(d.nextNode)) {
        d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
        return;
    }
    const bool bicycle = vehicle->vehicleKind == kBicycleKind;
    const CVec3 pos = vehicle->GetPosition();
    CVec3 l1, l2, d1, d2;
    // Kept as a lambda because the lane points must be worked out again after AdvanceLink has
    // changed the links and lanes.
    auto lanes = [&] {
        traffic::LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, bicycle, &l1, &d1);
        traffic::LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, bicycle, &l2, &d2);
    };
    lanes();
    float m = std::hypot(pos.x - l1.x, pos.y - l1.y);
    const float sx = l2.x - l1.x, sy = l2.y - l1.y;
    const float dot = sx * (pos.x - l1.x) + sy * (pos.y - l1.y);
    const float span = std::hypot(sx, sy);
    // The lane point counts as reached within 5, within 8 once the vehicle is past it towards the
    // next point, or at any distance when the vehicle lies within about 45 degrees of the line
    // onward. Equal links mean it is turning back. The product test avoids dividing by zero.
    const bool passed = m < 5.0f || (dot > 0.0f && m < 8.0f) || (m * span > 0.0f && dot / (m * span) > 0.7f) ||
                        d.currentNavLink == d.nextNavLink;
    if (passed) {
        // A road mission whose next link cannot be chosen becomes its direct twin and steers at the twin's target.
        if (AdvanceLink(vehicle) != 0 && CDriveMissions::FallBackToDirectTwin(d)) {
            CVec3 aim = d.targetPoint;
            if (d.driveMission == DriveMission::RamPlayer || d.driveMission == DriveMission::InterceptPlayer ||
                d.driveMission == DriveMission::PullAlongsidePlayer)
                aim = PlayerPosition();
            else if (CDriveMissions::NeedsTargetEntity(d.driveMission) && d.targetEntity)
                aim = d.targetEntity->GetPosition();
            SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, aim.x, aim.y);
            return;
        }
        // The advance can lead onto a link that is not loaded; there is nothing to steer by then,
        // so the vehicle stops with full brake.
        if (!LinkLoaded(d.currentNavLink) || !LinkLoaded(d.nextNavLink)) {
            *steer = 0.0f;
            *gas = 0.0f;
            *brake = 1.0f;
            *handbrake = false;
            return;
        }
        lanes();
        m = std::hypot(pos.x - l1.x, pos.y - l1.y);
    }

    const CVec3 fwd = ForwardXY(vehicle);
    const float carHeading = HeadingOfXY(fwd.x, fwd.y);
    CVec3 target = l1;
    // Aims at a spot before the lane point, back along the lane, so the vehicle joins the lane at
    // a shallow angle instead of cutting across. At a distance of 20 the spot lies 7 before the
    // point, and it closes in on the point as the vehicle does.
    if (m <= kNearLink)
        target = l1 - d1 * (m * kJoinPull);
    float aim = HeadingOfXY(target.x - pos.x, target.y - pos.y);
    if (AvoidingStyle(d.driveStyle))
        aim = SteerAroundObstacles(vehicle, nullptr, aim, carHeading, 1.0f);
    const float limit = MaxSteerForSpeed(vehicle);
    *steer = std::clamp(WrapAngleRadians(aim - carHeading), -limit, limit);

    const CDriveStyleRules& rules = DriveStyleRules(d.driveStyle);
    float obstacleFactor = 1.0f;
    // SlowForObstacles gives a speed, so dividing by the cruise speed makes it a factor like the
    // others. A cruise speed of zero would divide by zero and counts as a full stop.
    if (rules.SlowsDown())
        obstacleFactor = d.cruiseSpeed > 0 ? SlowForObstacles(vehicle) / d.cruiseSpeed : 0.0f;
    const uint32_t now = CFrameClock::gameTimeMs;
    if (rules.signals && CTrafficLights::ShouldStop(vehicle, false)) {
        d.lastUnblockedTime = now;
        obstacleFactor = 0.0f;
    }
    // Unlike the light test above, this holds for every driving style. Both renew
    // lastUnblockedTime, so that standing at a light does not count as being stuck.
    if (CTrafficLights::IsEnteringLightJunction(vehicle)) {
        d.lastUnblockedTime = now;
        obstacleFactor = 0.0f;
    }

    // Measured to the lane point itself, not to the pulled-back target or the heading bent round
    // obstacles.
    const float turnFactor = TurnFactor(WrapAngleRadians(HeadingOfXY(l1.x - pos.x, l1.y - pos.y) - carHeading));
    float bendFactor = 1.0f;
    if (m <= kNearLink && d.cruiseSpeed >= 12) {
        // Slows for the bend between this lane and the next. A bend of 1.2 radians or more gives
        // bend = 0.6, so the factor is 0.7 at a distance of 20 and 0.4 at the point itself; bends
        // under 0.1 cost nothing.
        const float y = WrapAngleRadians(HeadingOfXY(d2.x, d2.y) - HeadingOfXY(d1.x, d1.y));
        const float bend = 0.6f * std::min(std::max(std::fabs(y) - 0.1f, 0.0f), 1.1f) / 1.1f;
        bendFactor = 1.0f - (1.0f - m / kNearLink) * bend;
    }
    // The strictest factor wins; multiplying them would slow the vehicle twice for one corner.
    const float wanted = std::min({turnFactor, bendFactor, obstacleFactor}) * d.cruiseSpeed;
    // Only speed along the vehicle's nose counts, so sideways sliding is left out and rolling
    // backwards is negative.
    const float v = CVec3::Dot(vehicle->moveSpeed, vehicle->m_matrix ? vehicle->m_matrix->forward : fwd) * 60.0f;
    const float diff = wanted - v;
    *brake = 0.0f;
    // When the vehicle is meant to stand, it gets the full brake instead of the capped one below,
    // which would let it roll on. One rolling backwards has a positive diff and gets gas instead.
    if (wanted < 0.05f && diff < 0.03f) {
        *brake = 1.0f;
        *gas = 0.0f;
    } else if (diff > 0.0f) {
        *gas = std::min(v < 2.0f ? diff * 0.25f : diff * 0.125f, 1.0f);
        BicyclePush(vehicle, diff);
    } else {
        *gas = 0.0f;
        *brake = std::min(diff / -12.0f, 0.5f);
    }
    *handbrake = false;

    // On these missions a target within 8 and almost exactly to the side cannot be reached by
    // steering forwards, so the vehicle backs up for two seconds to come at it again. The cosine
    // limit of 0.2 means at least about 78 degrees off the vehicle's long axis. A running
    // manoeuvre is not interrupted.
    if ((d.driveMission == 8 || d.driveMission == 12) && !CDriveMissions::IsManoeuvre(d.manoeuvre)) {
        const CVec3 rel = vehicle->GetPosition() - d.targetPoint;
        const float dist = rel.Length();
        const CVec3 f = vehicle->m_matrix ? vehicle->m_matrix->forward : fwd;
        if (dist < 8.0f && dist > 0.0f && std::fabs(CVec3::Dot(rel, f)) / dist < 0.2f) {
            d.manoeuvre = DriveManoeuvre::Reverse;
            d.manoeuvreEndTime = now + kReverseMs;
        }
    }
}
