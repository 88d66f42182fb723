#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/RoadNetwork.h"

class CWorldEntity;
class CVehicleEntity;

// Driving styles: which obstacle and signal rules the AI applies.
namespace DriveStyle {
enum : uint8_t {
    Cautious = 0,
    Orderly = 1,
    Evasive = 2,
    Heedless = 3,
    CautiousNoSignals = 4,
    EvasiveWithSignals = 5,
    EvasivePedSafe = 6,
    Count = 7,
};
}

// How much an obstacle slows a style down: the slowed speed as found, or the mean of slowed and unslowed.
enum : uint8_t {
    SLOWDOWN_NONE = 0,
    SLOWDOWN_HALF = 1,
    SLOWDOWN_FULL = 2,
};

// Obstacle classes a style rule names.
enum : int32_t {
    OBSTACLE_VEHICLE = 0,
    OBSTACLE_PED = 1,
    OBSTACLE_OBJECT = 2,
};

// What one driving style switches on, per obstacle class.
struct CDriveStyleRules {
    uint8_t avoid[3];      // steer around vehicles, peds, objects
    uint8_t slowDown[3];   // SLOWDOWN_* for vehicles, peds, objects
    uint8_t signals;       // stops at traffic signals

    // The speed to drive at once an obstacle of the class has slowed the vehicle.
    float SlowedSpeed(int32_t obstacleClass, float slowed, float unslowed) const;
    // Whether the style slows for any obstacle class.
    bool SlowsDown() const
    {
        return slowDown[0] != SLOWDOWN_NONE || slowDown[1] != SLOWDOWN_NONE || slowDown[2] != SLOWDOWN_NONE;
    }
};

// The rules of a style; a value outside the table gets those of the default style.
const CDriveStyleRules& DriveStyleRules(uint8_t style);

// driveFlags bits.
enum : uint16_t {
    DRIVE_FLAG_BLOCKED_BY_VEHICLE = 1u << 0,
    DRIVE_FLAG_PED_AHEAD = 1u << 1,
    DRIVE_FLAG_BIT2 = 1u << 2,
    DRIVE_FLAG_KEEP_INNER_LANE = 1u << 3,
    DRIVE_FLAG_KEEP_OUTER_LANE = 1u << 4,
    DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL = 1u << 5,
    DRIVE_FLAG_ROUTE_OPTION = 1u << 6,
    DRIVE_FLAG_TIME_LIMIT = 1u << 7,
    DRIVE_FLAG_LOST_ROAD = 1u << 8,
    DRIVE_FLAG_REVERSE_OUT_ON_START = 1u << 9,
};

// What the AI should do with a vehicle, how fast, where it is on the roads and where it goes. Embedded in the
// vehicle; the vehicle constructor gives it the creation time and the first lane-change countdown.
struct CVehicleDriveState {
    static constexpr int32_t kRouteCapacity = 8;

    CNodeAddress currentNode;
    CNodeAddress nextNode;
    CNodeAddress previousNode;
    uint32_t linkStartTime = 0;
    int32_t linkDuration = 1000;
    uint16_t currentNavLink = 0xFFFF;
    uint16_t nextNavLink = 0xFFFF;
    uint16_t previousNavLink = 0xFFFF;
    uint32_t lastUnblockedTime = 0;
    uint32_t lastMovingTime = 0;
    int8_t previousLinkDir = 0;
    int8_t currentLinkDir = 1;
    int8_t nextLinkDir = 1;
    int8_t currentLane = 0;
    int8_t nextLane = 0;
    uint8_t driveStyle = DriveStyle::Cautious;
    int8_t driveMission = 0;
    int8_t manoeuvre = 0;
    uint32_t manoeuvreEndTime = 0;
    uint32_t lastUnstickTime = 0;
    uint8_t unstickStep = 0;
    uint8_t rerouteCounter = 0;
    float pathSpeed = 10.0f;
    float pathTargetSpeed = 0.0f;
    uint8_t cruiseSpeed = 10;
    int8_t nextNodeSignal = 0;
    float speedFactor = 1.0f;
    uint8_t hoverDistance = 0;
    uint8_t flightBoost = 0;
    uint8_t leadDistance = 0;
    uint16_t driveFlags = 0;
    uint8_t chaseDistance = 20;
    uint8_t escortDistance = 10;
    uint8_t approachDistance = 10;
    uint8_t laneChangeCountdown = 0;
    uint8_t groundProbeCount = 0;
    CVec3 targetPoint{0.0f, 0.0f, 0.0f};
    CNodeAddress routeNodes[kRouteCapacity];
    int16_t routeNodeCount = 0;
    CWorldEntity* targetEntity = nullptr;      // tracked while set through SetTargetEntity
    CVehicleEntity* blockingVehicle = nullptr; // tracked
    int8_t recordingSlot = -1;
    uint8_t wanderState = 0;

    // The creation-time defaults that depend on the clock and the random generator.
    void InitTimes(uint32_t now);

    // Removes the first planned route node.
    void DropFirstRouteNode();

    bool HasFlag(uint16_t bit) const { return (driveFlags & bit) != 0; }
    void SetFlag(uint16_t bit, bool on)
    {
        driveFlags = static_cast<uint16_t>(on ? (driveFlags | bit) : (driveFlags & ~bit));
    }

    // The two entity references, replaced with their tracking; null clears.
    void SetTargetEntity(CWorldEntity* entity);
    void SetBlockingVehicle(CVehicleEntity* vehicle);
    // Drops both references and their tracking (the owning vehicle is going away).
    void ReleaseReferences();
};
