#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CVehicleEntity;

// Type 1000: a ped fights another until one of them is out of the fight. It never touches the target itself: it
// chooses and supervises one child at a time (fighting or shooting on foot, jacking or attacking the target's
// vehicle, leaving its own vehicle, waiting, taunting) and switches child as the weapon, the target's vehicle or the
// target's life change.
class CTaskComplexAttackPed : public CTaskComplex {
public:
    enum : uint8_t {
        FLAG_DOOR_REACHABLE = 0x04,
        FLAG_DEATH_HANDLED = 0x08,
        FLAG_INSTANT_AIM = 0x10,      // handed to the next gun child once
        FLAG_WAIT_WANTED = 0x20,      // with FLAG_WAITING: wait while the player may not be attacked
        FLAG_WAITING = 0x40,
    };
    static constexpr int32_t kChildTimerMs = 2000;

    uint8_t flags = FLAG_DOOR_REACHABLE;
    CPedEntity* target = nullptr;   // tracked
    uint32_t behaviourFlags;        // handed to the gun child
    int32_t crouchDuration;
    int32_t crouchChance;
    uint8_t coverMode;
    uint32_t startTime;
    int32_t duration;               // ms; below 1 no limit
    CTaskTimer childTimer;

    CTaskComplexAttackPed(CPedEntity* targetPed, int32_t durationMs, uint32_t behaviour, int32_t crouchMs,
                          int32_t crouchPercent, uint8_t cover);
    ~CTaskComplexAttackPed() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1000; }
    // Clears the in-combat flag; the child answers.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id and, for this type only, the target's ped handle.
    void WriteSave() const override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // The task of a save record, read after its type id.
    static CTask* ReadSave();

protected:
    // The target's vehicle when the target sits in it as driver or passenger, else null.
    CVehicleEntity* TargetVehicle() const;
    // Sets the reachable flag to whether the door the target uses can be reached for a jack.
    bool DoorTest();
    bool IsOpenFor(const CPedEntity* ped, const CVehicleEntity* vehicle) const;
    void ApplyArmingRule(CPedEntity* ped) const;
    int32_t ByWeapon(const CPedEntity* ped) const;
    CTask* End(CPedEntity* ped) const;
    int32_t WantedChild(CPedEntity* ped, int32_t current);
    void SetTarget(CPedEntity* ped);
};

// Type 1028: the attack with a search for a target out of sight: after 5 s without seeing it the ped investigates
// the place it was last seen, or looks about when it never saw it.
class CTaskComplexSeekAndAttackPed : public CTaskComplexAttackPed {
public:
    static constexpr float kNeverSeen = -9999.9f;
    static constexpr int32_t kLostSightMs = 5000;

    CVec3 lastSeenPosition;
    int32_t lostSightTime = -1;   // game ms the target went out of sight; -1 in sight

    explicit CTaskComplexSeekAndAttackPed(CPedEntity* targetPed);
    CTask* Duplicate() const override { return new CTaskComplexSeekAndAttackPed(target); }
    int32_t GetTypeId() const override { return 1028; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexAttackPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexSeekAndAttackPed) <= CEntityPools::kTaskSlotSize);
