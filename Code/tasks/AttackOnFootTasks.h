#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;

// The on-foot children of the attack task. Neither is saved beyond its type id.

// Type 1001: closes in on the target and fights it hand to hand through the fight-control task; taunts a target
// that is down (physical flag 0x100).
class CTaskComplexFightPedOnFoot : public CTaskComplex {
public:
    static constexpr float kChaseDistance = 8.0f;
    static constexpr int32_t kStayWaitMs = 3000;

    CPedEntity* target = nullptr;   // tracked
    CVec3 targetPosition{0.0f, 0.0f, 0.0f};
    float attackRange = 0.0f;
    float chaseDistance = kChaseDistance;
    float fightHeading = 0.0f;
    int32_t waitStart = -1;         // game ms a wait while staying in place began

    explicit CTaskComplexFightPedOnFoot(CPedEntity* targetPed);
    ~CTaskComplexFightPedOnFoot() override;
    CTask* Duplicate() const override { return new CTaskComplexFightPedOnFoot(target); }
    int32_t GetTypeId() const override { return 1001; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // Refreshes the attack range and the target position; true when the target is within the range.
    bool RefreshRange(CPedEntity* ped);
};

// Type 1002: keeps a gunman at a useful distance from the target, with cover, strafing, crouching and approaches,
// and shoots (or throws) through an aim child.
class CTaskComplexShootPedOnFoot : public CTaskComplex {
public:
    enum : int8_t {
        STRAFE_LEFT = 0,
        STRAFE_RIGHT = 1,
        STRAFE_FORWARD = 2,
        STRAFE_BACK = 3,
    };
    enum : uint32_t {
        BEHAVIOUR_CROUCH_IN_VEHICLE = 0x1,   // kept and copied; drives nothing
        BEHAVIOUR_CROUCH_AT_INTERVALS = 0x4,
    };

    CPedEntity* target = nullptr;   // tracked
    uint32_t stopAimingTime = 0;
    uint32_t childTime = 0;
    uint32_t crouchMoveTime = 0;
    uint32_t behaviourFlags;
    int32_t crouchDuration;
    int32_t crouchChance;
    uint32_t crouchDecisionTime = 0;
    uint32_t strafeUntil = 0;
    uint8_t coverMode;              // 0 none, 1 cover points, 2 cover points searched on the far side
    int8_t strafeDirection = STRAFE_LEFT;
    uint8_t strafeFlip = 0;
    uint8_t snapArms;
    CVec3 pedPositionAtBlock{0.0f, 0.0f, 0.0f};
    CVec3 targetPositionAtBlock{0.0f, 0.0f, -9999.0f};
    uint32_t lastBlockedTime = 0;
    uint32_t lastClearTime = 0;
    uint32_t approachStart = 0;

    CTaskComplexShootPedOnFoot(CPedEntity* targetPed, uint32_t behaviour, int32_t crouchMs, int32_t crouchPercent,
                               uint8_t cover, uint8_t instantAim);
    ~CTaskComplexShootPedOnFoot() override;
    CTask* Duplicate() const override
    {
        return new CTaskComplexShootPedOnFoot(target, behaviourFlags, crouchDuration, crouchChance, coverMode,
                                              snapArms);
    }
    int32_t GetTypeId() const override { return 1002; }
    // Refuses a polite request and an urgent one caused by an attack-warning event about its own target.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // Whether a shot from the ped would reach the target, from a cache that is refreshed at most once a period.
    bool HasLineOfFire(CPedEntity* ped);
    // True when the ped stands in its squad leader's line of fire at the target.
    bool InLeadersLineOfFire(CPedEntity* ped) const;

private:
    CTask* AfterShooting(CPedEntity* ped);
    // Steps 1 to 9 of the choice after a shooting child.
    CTask* ChooseAfterShooting(CPedEntity* ped);
    CTask* SeekTarget(float radius) const;
    CTask* BuildApproach(CPedEntity* ped);
    CTask* CoverAimChild(CPedEntity* ped, uint8_t kind);
    CTask* TakeCoverAt(CPedEntity* ped, bool searchFarSide, bool limitToRange);
    void SteerStrafe(CPedEntity* ped, float distance);
};

static_assert(sizeof(CTaskComplexFightPedOnFoot) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexShootPedOnFoot) <= CEntityPools::kTaskSlotSize);
