#pragma once
#include <cstdint>

struct CVehicleDriveState;
class CVehicleEntity;

// What the AI does with a vehicle. Codes 69..127 and all negative codes behave as Uncontrolled.
namespace DriveMission {
enum : int8_t {
    Stopped = 0,
    Cruise = 1,
    RamPlayerOnRoads = 2,
    RamPlayer = 3,
    InterceptPlayerOnRoads = 4,
    InterceptPlayer = 5,
    HaltAtPlayer = 6,
    Uncontrolled = 7,
    GotoPointOnRoads = 8,
    GotoPoint = 9,
    Halted = 10,
    Arrived = 11,
    GotoPointOnRoadsB = 12,
    GotoPointB = 13,
    GotoPointSimple = 14,
    ChaseEntityOnRoads = 15,
    ChaseEntity = 16,
    InterceptEntityOnRoads = 17,
    InterceptEntity = 18,
    HaltAtEntity = 19,
    FlyToPoint = 20,
    ShadowPlayer = 21,
    PlaneToPoint = 22,
    HeliAttackRunIn = 23,
    GotoPointC = 24,
    HeadForPlayer = 25,
    BlockPlayerPath = 26,
    Uncontrolled27 = 27,
    Uncontrolled28 = 28,
    FormationLeft = 29,
    FormationRight = 30,
    FormationBehind = 31,
    FormationAhead = 32,
    FollowRouteToPoint = 33,
    FollowRecording = 34,
    PlaneChasePlayer = 35,
    PlaneHeading = 36,
    PlaneToEntity = 37,
    HeliHeading = 38,
    HeliFollowEntity = 39,
    HeliToEntity = 40,
    HeliFollowEntityCareful = 41,
    HeliFleePlayer = 42,
    PullAlongsidePlayerOnRoads = 43,
    PullAlongsidePlayer = 44,
    ParkOnRoadside = 45,
    ParkAtNode = 46,
    HeliLand = 47,
    HeliLandB = 48,
    ParkOnRoadsideFinal = 49,
    ParkAtNodeFinal = 50,
    HeliHoverNearEntity = 51,
    EscortEntityOnRoads = 52,
    EscortEntity = 53,
    ChaseEntityOnRoadsB = 54,
    ChaseEntityB = 55,
    HeliAttackRunOut = 56,
    FallingSpinA = 57,
    FallingSpinB = 58,
    PlaneChasePlayerB = 59,
    PassEntity = 60,
    PassEntityOnRoads = 61,
    PlaneAttack = 62,
    PlaneAttackPlayer = 63,
    FlankPlayer = 64,
    FormationLeftOnRoads = 65,
    FormationRightOnRoads = 66,
    FormationBehindOnRoads = 67,
    FormationAheadOnRoads = 68,
    Count = 69,
};
}

// Short manoeuvres that override the mission until their end time; 0 and codes outside 1..24 mean none.
namespace DriveManoeuvre {
enum : int8_t {
    None = 0,
    Wait = 1,
    Marker2 = 2,
    Reverse = 3,
    HandbrakeTurnA = 4,
    HandbrakeTurnB = 5,
    HandbrakeStraight = 6,
    SwerveA = 7,
    SwerveB = 8,
    Forward = 9,
    CoastTurnA = 10,
    CoastTurnB = 11,
    Marker12 = 12,
    ReverseTurnA = 13,
    ReverseTurnB = 14,
    PlaneLoop = 15,
    PlaneHoldCourse = 16,
    PlaneTurnClockwise = 17,
    PlaneTurnCounterClockwise = 18,
    TurnHarder = 19,
    CoastTurnThenWaitA = 20,
    CoastTurnThenWaitB = 21,
    ReverseStraight = 22,
    Boost = 23,
    Brake = 24,
};
}

// The AI's outputs for one step: steering angle, gas (negative reverses), brake and handbrake.
struct CDriveControls {
    float steer = 0.0f;
    float gas = 0.0f;
    float brake = 0.0f;
    bool handbrake = false;
};

// What a manoeuvre's outputs depend on besides the mission's own.
struct CManoeuvreContext {
    float forwardSpeed = 0.0f;   // move speed along the vehicle's forward axis
    float steerLimit = 0.0f;     // the steering limit at the present speed
    float currentSteer = 0.0f;   // the vehicle's present steering angle
    float timeStep = 1.0f;
    uint32_t now = 0;
    uint32_t endTime = 0;
    bool expiring = false;       // the manoeuvre ended in this step
};

// The mission and manoeuvre tables and the mission changes the driving step makes.
class CDriveMissions {
public:
    // Missions 0, 10 and 11 stop; 7, 27, 28 and every code outside 0..68 give no output. True with `out` filled for
    // those; false for missions whose outputs their own law computes.
    static bool FixedOutputs(int32_t mission, CDriveControls* out);

    // Whether the mission refers to `targetEntity`.
    static bool NeedsTargetEntity(int32_t mission);
    // A mission whose target entity is gone becomes Stopped (HeliFollowEntity becomes HeliFleePlayer); true when the
    // mission changed. Run at the start of every AI step.
    static bool ApplyMissingTargetRule(CVehicleDriveState& state);

    // The direct twin a road mission falls back to when no road route is found, or -1 for missions without one.
    static int32_t DirectTwin(int32_t mission);
    // Switches a road mission to its direct twin; true when it had one.
    static bool FallBackToDirectTwin(CVehicleDriveState& state);

    // A vehicle that parked backs out, its node memory reversed, once it is given a mission other than Stopped and
    // Arrived; true when that started now.
    static bool ApplyReverseOutOnStart(CVehicleDriveState& state, uint32_t now);

    static bool IsManoeuvre(int32_t manoeuvre) { return manoeuvre >= DriveManoeuvre::Wait && manoeuvre <= DriveManoeuvre::Brake; }
    // Active from its start up to and including its end time; the two markers stay until cleared by their owner.
    static bool IsManoeuvreActive(const CVehicleDriveState& state, uint32_t now);
    // Ends a manoeuvre whose end time has passed and applies its expiry action; true when it ended in this call.
    static bool EndExpiredManoeuvre(CVehicleDriveState& state, uint32_t now);
    // The outputs while a manoeuvre is active (or expiring, for TurnHarder's last brake), given the mission's.
    static CDriveControls ManoeuvreOutputs(int32_t manoeuvre, const CDriveControls& mission,
                                           const CManoeuvreContext& context);

    // One AI step of a vehicle's manoeuvre: ends an expired one, then, while one is active, replaces the mission's
    // outputs in `controls` and gives Boost its push. True when a manoeuvre decided the outputs.
    static bool ProcessManoeuvre(CVehicleEntity& vehicle, CDriveControls& controls, float steerLimit);
};
