#pragma once
#include <cstdint>

#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"

struct CBikeHandling;

// The quad bike (vehicle kind 2): four car wheels ridden astride. The rider leans forward and back to pitch it
// (wheelies and stoppies) and steers it in the air; a stabiliser damps pitch and roll under the player. The rider
// record is the motorbike's: its pitch input is the lean input (-1 back .. 1 forward) and its wheel steer the
// smoothed handlebar angle.
class CQuadBikeEntity : public CCarEntity {
public:
    static constexpr float kPitchDampingBase = 0.995f;
    static constexpr float kRollDampingBase = 0.995f;
    static constexpr float kAirTorque = 0.0015f;
    static constexpr int32_t kSuspensionRightPart = 14;
    static constexpr int32_t kSuspensionLeftPart = 15;
    static constexpr int32_t kRearAxlePart = 16;
    static constexpr int32_t kHandlebarsPart = 17;
    static constexpr int32_t kFirstExtraPart = 18;
    static constexpr int32_t kSecondExtraPart = 19;

    CBikeHandling* bikeHandling = nullptr;
    CBikeRiderState riderState;
    float probeLineScale = 0.0f;        // 1 once the wheel probe lines are built
    uint32_t reservedWords[3] = {};
    uint8_t quadFlags = 0;              // the two-wheeler flag byte the ped steps read
    uint8_t stabiliserOn = 1;

    CQuadBikeEntity(int32_t model, uint8_t creationSource);

    float& LeanInput() { return riderState.pitchInput; }

    void ControlStep() override;
    void PrepareDraw() override;
    void ProcessPlayerControls(int32_t player) override;
    void ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim) override;
    void* GetTwoWheelerState() override { return &quadFlags; }
    CBikeRiderState* RiderStateRecord() { return &riderState; }
    void BuildWheelProbeLines() override;
    void Repair() override;
    void ShowPartDamage() override;
    int32_t ProcessDriverControl(uint32_t* driveControlBits) override;

    // The stabiliser's pitch and roll damping of a player-driven quad (the first part of the control step).
    void Stabilise();
    // The rider's lean as a pitch torque, and in the air the yaw or roll a steer input gives.
    void ApplyLeanTorque();
    void ApplyAirControl(float steerX, float pointerX, bool keyboard);
};
static_assert(sizeof(CQuadBikeEntity) <= CEntityPools::kVehicleSlotSize);
