#pragma once
#include <cstdint>

#include "Code/ai/AiTimer.h"
#include "Code/ai/AttractorSeeker.h"

class CPedEntity;

// The timed event scanners of a ped: what it sees and where it walks, each on its own timer, posted as events to its
// queue. None runs before startTime.
class CPedEventScanners {
public:
    static constexpr int32_t kPathInterval = 500;
    static constexpr int32_t kAcquaintanceInterval = 500;
    static constexpr int32_t kAttractivePedInterval = 500;
    static constexpr int32_t kFireInterval = 100;

    int32_t startTime = 0;
    CAiTimer vehicleTimer;
    CAiTimer objectTimer;
    CAttractorSeeker attractors;
    CAiTimer acquaintanceTimer;
    uint8_t acquaintanceAlways = 1;
    uint8_t acquaintanceInVehicle = 0;
    uint8_t acquaintanceOnScriptTask = 0;
    CAiTimer attractivePedTimer;
    CAiTimer fireTimer;

    void Process(CPedEntity* ped);
    // Runs the vehicle-in-path scanner now (unless told to skip or its timer has not started yet).
    void ForceVehicleScan(CPedEntity* ped, bool skip);

    // The single scanners, in the order Process runs them.
    void ScanVehicleInPath(CPedEntity* ped);
    void ScanPedInPath(CPedEntity* ped);
    void ScanObjectInPath(CPedEntity* ped);
    void ScanAcquaintances(CPedEntity* ped);
    void ScanFires(CPedEntity* ped);
    static void CheckFalling(CPedEntity* ped);
    static void CheckBurning(CPedEntity* ped);
    void ScanAttractivePeds(CPedEntity* ped);
    static void CheckTargetInOtherArea(CPedEntity* ped);
    static void CheckEscalator(CPedEntity* ped);
    static void CheckBoardedBoat(CPedEntity* ped);
    static void CheckDying(CPedEntity* ped);

    // The riot rule and the player-visibility score of the acquaintance scanner.
    static bool RiotRuleHolds(const CPedEntity* ped, const CPedEntity* other);
    static float PlayerVisibilityScore(const CPedEntity* ped, const CPedEntity* other);

    // The dying retry time shared by every ped.
    inline static uint32_t ms_dyingRetryTime = 0;
};
