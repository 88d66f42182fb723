/*
 * Turns a vehicle's mission and manoeuvre codes into steering, gas, brake and handbrake values,
 * and changes those codes when a target is lost, a road mission falls back to its direct twin or a
 * manoeuvre runs out. ProcessManoeuvre works on top of the mission's finished controls, because
 * some manoeuvres reuse or pass them through. It ends an expired manoeuvre first, then overwrites
 * the controls while one is active. The methods share the vehicle's drive state, with end times on
 * the game clock in milliseconds.
 */
#include "Code/paths/DriveMissions.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/paths/VehicleDriveState.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint32_t kWaitAfterCoastTurnMs = 4000;
constexpr uint32_t kReverseOutMs = 2000;
constexpr uint32_t kCoastFlipMs = 1250;

CDriveControls Controls(float steer, float gas, float brake, bool handbrake)
{
    CDriveControls c;
    c.steer = steer;
    c.gas = gas;
    c.brake = brake;
    c.handbrake = handbrake;
    return c;
}

} // namespace

// A false return leaves `out` untouched, so the caller must fill it. Both ends of the range are
// tested because codes are signed: -1 and 69 reach the default case and get zero outputs, while 1
// returns false.
bool CDriveMissions::FixedOutputs(int32_t mission, CDriveControls* out)
{
    switch (mission) {
    case DriveMission::Stopped:
    case DriveMission::Halted:
    case DriveMission::Arrived:
        *out = Controls(0.0f, 0.0f, 0.5f, true);
        return true;
    case DriveMission::Uncontrolled:
    case DriveMission::Uncontrolled27:
    case DriveMission::Uncontrolled28:
        *out = Controls(0.0f, 0.0f, 0.0f, false);
        return true;
    default:
        if (mission < 0 || mission >= DriveMission::Count) {
            *out = Controls(0.0f, 0.0f, 0.0f, false);
            return true;
        }
        return false;
    }
}

bool CDriveMissions::NeedsTargetEntity(int32_t mission)
{
    switch (mission) {
    case DriveMission::ChaseEntityOnRoads:
    case DriveMission::ChaseEntity:
    case DriveMission::InterceptEntityOnRoads:
    case DriveMission::InterceptEntity:
    case DriveMission::HaltAtEntity:
    case DriveMission::Uncontrolled27:
    case DriveMission::Uncontrolled28:
    case DriveMission::FormationLeft:
    case DriveMission::FormationRight:
    case DriveMission::FormationBehind:
    case DriveMission::FormationAhead:
    case DriveMission::PlaneToEntity:
    case DriveMission::EscortEntityOnRoads:
    case DriveMission::EscortEntity:
    case DriveMission::ChaseEntityOnRoadsB:
    case DriveMission::ChaseEntityB:
        return true;
    default:
        return false;
    }
}

// A live target leaves the mission as it is. With the target gone, ChaseEntity turns into Stopped,
// whose outputs are fixed and need no target.
bool CDriveMissions::ApplyMissingTargetRule(CVehicleDriveState& state)
{
    if (state.targetEntity)
        return false;
    if (NeedsTargetEntity(state.driveMission)) {
        state.driveMission = DriveMission::Stopped;
        return true;
    }
    if (state.driveMission == DriveMission::HeliFollowEntity) {
        state.driveMission = DriveMission::HeliFleePlayer;
        return true;
    }
    return false;
}

// GotoPointOnRoads and FollowRouteToPoint both map to GotoPoint, so the road mission cannot be
// recovered from its twin. -1 can mark "no twin" because mission codes start at 0.
int32_t CDriveMissions::DirectTwin(int32_t mission)
{
    switch (mission) {
    case DriveMission::RamPlayerOnRoads: return DriveMission::RamPlayer;
    case DriveMission::InterceptPlayerOnRoads: return DriveMission::InterceptPlayer;
    case DriveMission::GotoPointOnRoads: return DriveMission::GotoPoint;
    case DriveMission::GotoPointOnRoadsB: return DriveMission::GotoPointB;
    case DriveMission::ChaseEntityOnRoads: return DriveMission::ChaseEntity;
    case DriveMission::InterceptEntityOnRoads: return DriveMission::InterceptEntity;
    case DriveMission::PullAlongsidePlayerOnRoads: return DriveMission::PullAlongsidePlayer;
    case DriveMission::FormationLeftOnRoads: return DriveMission::FormationLeft;
    case DriveMission::FormationRightOnRoads: return DriveMission::FormationRight;
    case DriveMission::FormationBehindOnRoads: return DriveMission::FormationBehind;
    case DriveMission::FormationAheadOnRoads: return DriveMission::FormationAhead;
    case DriveMission::FollowRouteToPoint: return DriveMission::GotoPoint;
    default: return -1;
    }
}

bool CDriveMissions::FallBackToDirectTwin(CVehicleDriveState& state)
{
    const int32_t twin = DirectTwin(state.driveMission);
    if (twin < 0)
        return false;
    state.driveMission = static_cast<int8_t>(twin);
    return true;
}

// The flag is cleared in the step that starts the reverse, so one setting gives one reverse. While
// the mission is Stopped or Arrived the flag stays set and waits for new orders.
bool CDriveMissions::ApplyReverseOutOnStart(CVehicleDriveState& state, uint32_t now)
{
    if (!state.HasFlag(DRIVE_FLAG_REVERSE_OUT_ON_START) || state.driveMission == DriveMission::Stopped ||
        state.driveMission == DriveMission::Arrived)
        return false;
    state.SetFlag(DRIVE_FLAG_REVERSE_OUT_ON_START, false);
    state.manoeuvre = DriveManoeuvre::ReverseStraight;
    state.manoeuvreEndTime = now + kReverseOutMs;
    // With current node A and next node B this leaves current B, next A and previous A. The copy
    // is needed because the next line overwrites currentNode.
    const CNodeAddress current = state.currentNode;
    state.currentNode = state.nextNode;
    state.nextNode = current;
    state.previousNode = current;
    return true;
}

bool CDriveMissions::IsManoeuvreActive(const CVehicleDriveState& state, uint32_t now)
{
    if (!IsManoeuvre(state.manoeuvre))
        return false;
    if (state.manoeuvre == DriveManoeuvre::Marker2 || state.manoeuvre == DriveManoeuvre::Marker12)
        return true;
    // The end time itself still counts as active. EndExpiredManoeuvre uses the same bound, so a
    // timed manoeuvre is either active or expired, with no gap between.
    return now <= state.manoeuvreEndTime;
}

bool CDriveMissions::EndExpiredManoeuvre(CVehicleDriveState& state, uint32_t now)
{
    const int32_t m = state.manoeuvre;
    if (!IsManoeuvre(m) || m == DriveManoeuvre::Marker2 || m == DriveManoeuvre::Marker12 ||
        now <= state.manoeuvreEndTime)
        return false;
    // Cleared before the switch so that a case below can chain a new manoeuvre; a case that sets
    // nothing leaves None.
    state.manoeuvre = DriveManoeuvre::None;
    switch (m) {
    // The vehicle was held still by the manoeuvre, so both times move up to now and the pause does
    // not count as being blocked or stuck.
    case DriveManoeuvre::Wait:
    case DriveManoeuvre::Brake:
        state.lastUnblockedTime = now;
        state.lastMovingTime = now;
        break;
    case DriveManoeuvre::Reverse:
    case DriveManoeuvre::ReverseTurnA:
    case DriveManoeuvre::ReverseTurnB:
        state.lastUnblockedTime = now;
        break;
    // The turn hands over to a 4000 ms wait: expiring at 10000, it waits until 14000. The call
    // still returns true although a manoeuvre is active again.
    case DriveManoeuvre::CoastTurnThenWaitA:
    case DriveManoeuvre::CoastTurnThenWaitB:
        state.manoeuvre = DriveManoeuvre::Wait;
        state.manoeuvreEndTime = now + kWaitAfterCoastTurnMs;
        break;
    default:
        break;
    }
    return true;
}

CDriveControls CDriveMissions::ManoeuvreOutputs(int32_t manoeuvre, const CDriveControls& mission,
                                                const CManoeuvreContext& c)
{
    switch (manoeuvre) {
    case DriveManoeuvre::Wait:
        return Controls(0.0f, 0.0f, 0.2f, false);
    case DriveManoeuvre::Reverse:
        // Steers opposite to the mission while backing out. Above 0.04 forward speed it brakes
        // first, and gives reverse gas once the vehicle has slowed.
        return c.forwardSpeed <= 0.04f ? Controls(-mission.steer, -0.5f, 0.0f, false)
                                       : Controls(-mission.steer, 0.0f, 0.5f, false);
    case DriveManoeuvre::HandbrakeTurnA:
        return Controls(1.0f, 0.0f, 0.0f, true);
    case DriveManoeuvre::HandbrakeTurnB:
        return Controls(-1.0f, 0.0f, 0.0f, true);
    case DriveManoeuvre::HandbrakeStraight:
        return Controls(0.0f, 0.0f, 0.0f, true);
    case DriveManoeuvre::SwerveA:
        return Controls(1.0f, 1.0f, 0.0f, false);
    case DriveManoeuvre::SwerveB:
        return Controls(-1.0f, 1.0f, 0.0f, false);
    case DriveManoeuvre::Forward:
        return Controls(0.0f, 0.5f, 0.0f, false);
    case DriveManoeuvre::CoastTurnA:
    case DriveManoeuvre::CoastTurnB:
    case DriveManoeuvre::CoastTurnThenWaitA:
    case DriveManoeuvre::CoastTurnThenWaitB: {
        const bool a = manoeuvre == DriveManoeuvre::CoastTurnA || manoeuvre == DriveManoeuvre::CoastTurnThenWaitA;
        // With an end time of 5000, the A turn steers -0.25 up to 3750 and 0.25 from 3751 on.
        float steer = a ? -0.25f : 0.25f;
        // The steering flips sign for the last 1250 ms.
        if (c.now + kCoastFlipMs > c.endTime)
            steer = -steer;
        return Controls(steer, 0.0f, 0.001f, false);
    }
    case DriveManoeuvre::ReverseTurnA:
        return Controls(c.steerLimit, -0.75f, 0.0f, false);
    case DriveManoeuvre::ReverseTurnB:
        return Controls(-c.steerLimit, -0.75f, 0.0f, false);
    case DriveManoeuvre::TurnHarder: {
        // Moves the steering away from centre by 0.05 per unit of timeStep: 0.2 becomes 0.25 at a
        // step of 1. Exactly 0 takes the negative side and becomes -0.05.
        float steer = c.currentSteer + (c.currentSteer > 0.0f ? 0.05f : -0.05f) * c.timeStep;
        if (steer > 0.5f)
            steer = 0.5f;
        if (steer < -0.5f)
            steer = -0.5f;
        return Controls(steer, 0.0f, c.expiring ? 1.0f : 0.0f, false);
    }
    case DriveManoeuvre::ReverseStraight:
        return c.forwardSpeed <= 0.1f ? Controls(0.0f, -0.5f, 0.0f, false) : Controls(0.0f, 0.0f, 0.5f, false);
    case DriveManoeuvre::Boost:
        return Controls(c.currentSteer, 1.0f, 0.0f, false);
    case DriveManoeuvre::Brake:
        return Controls(0.0f, 0.0f, 1.0f, false);
    default:
        // The markers, the plane manoeuvres (whose law reads the manoeuvre itself) and no manoeuvre.
        return mission;
    }
}

bool CDriveMissions::ProcessManoeuvre(CVehicleEntity& vehicle, CDriveControls& controls, float steerLimit)
{
    CVehicleDriveState& state = vehicle.driveState;
    const uint32_t now = CFrameClock::gameTimeMs;
    // The code and end time are copied before EndExpiredManoeuvre can clear them, because
    // TurnHarder's last step still needs both.
    const int32_t before = state.manoeuvre;
    const uint32_t endBefore = state.manoeuvreEndTime;
    const bool ended = EndExpiredManoeuvre(state, now);

    CManoeuvreContext c;
    const CVec3 forward = vehicle.m_matrix ? vehicle.m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
    c.forwardSpeed = CVec3::Dot(vehicle.moveSpeed, forward);
    c.steerLimit = steerLimit;
    c.currentSteer = vehicle.steerAngle;
    c.timeStep = CFrameClock::timeStep;
    c.now = now;

    int32_t m;
    // TurnHarder gets one more step after its time has passed, with `expiring` set for full brake.
    // Other expired manoeuvres go on to the test below, where a coast turn that has just become
    // Wait takes effect in the same step.
    if (ended && before == DriveManoeuvre::TurnHarder) {
        m = before;
        c.endTime = endBefore;
        c.expiring = true;
    } else if (IsManoeuvreActive(state, now)) {
        m = state.manoeuvre;
        c.endTime = state.manoeuvreEndTime;
    } else {
        return false;
    }
    controls = ManoeuvreOutputs(m, controls, c);
    if (m == DriveManoeuvre::Boost)
        vehicle.moveSpeed += forward * (0.012f * c.timeStep);
    return true;
}
