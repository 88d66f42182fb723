#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;

// The tasks of the fight family that set up or wrap the attack task. None is saved beyond its type id.

// Type 1031: a driver gets out, gestures at and attacks the ped that angered it, then drives off when the target gets
// away.
class CTaskComplexRoadRage : public CTaskComplex {
public:
    static constexpr float kGiveUpDistance = 20.0f;

    CPedEntity* target = nullptr;   // tracked

    explicit CTaskComplexRoadRage(CPedEntity* targetPed);
    ~CTaskComplexRoadRage() override;
    CTask* Duplicate() const override { return new CTaskComplexRoadRage(target); }
    int32_t GetTypeId() const override { return 1031; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
};

// Type 1015: attacks the members of a squad one after another.
class CTaskComplexAttackSquad : public CTaskComplex {
public:
    int32_t squadIndex;              // into the eight squads; any other value names no squad
    CPedEntity* target = nullptr;    // tracked; the member being attacked

    CTaskComplexAttackSquad(int32_t squad, CPedEntity* targetPed);
    ~CTaskComplexAttackSquad() override;
    CTask* Duplicate() const override { return new CTaskComplexAttackSquad(squadIndex, target); }
    int32_t GetTypeId() const override { return 1015; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // The nearest living member of the squad that the ped may attack; without one, the target its squad leader
    // chose (unless told to skip the leader).
    CPedEntity* ChooseTarget(CPedEntity* ped, bool skipLeader) const;
};

// Type 1032: a cop that stands its ground and attacks the player only while the player is wanted.
class CTaskComplexPoliceStandGuard : public CTaskComplex {
public:
    CPedEntity* target = nullptr;   // tracked

    explicit CTaskComplexPoliceStandGuard(CPedEntity* targetPed);
    ~CTaskComplexPoliceStandGuard() override;
    CTask* Duplicate() const override { return new CTaskComplexPoliceStandGuard(target); }
    int32_t GetTypeId() const override { return 1032; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 1034: the ped goes to stand behind its nearest armed squad mate and faces the target with it.
class CTaskComplexAlertSquadMate : public CTaskComplex {
public:
    int32_t squadIndex;             // -1: the given target
    CPedEntity* target = nullptr;   // tracked
    CPedEntity* mate = nullptr;     // tracked

    explicit CTaskComplexAlertSquadMate(CPedEntity* targetPed);
    explicit CTaskComplexAlertSquadMate(int32_t squad);
    ~CTaskComplexAlertSquadMate() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1034; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The given target while it lives (squad index -1), else the squad's living leader, else its first living
    // follower; null for a squad index outside the table.
    CPedEntity* ChooseTarget() const;
    // The nearest living member of the ped's own squad, other than the ped, holding a gun.
    static CPedEntity* NearestArmedMate(CPedEntity* ped);

private:
    CTask* BuildRound() const;
};

// Type 1033, a script task-list step: sets the ped's fire-beyond-range flag from bit 0 of the value and ends.
class CTaskSimpleSetFireBeyondRange : public CTaskSimple {
public:
    uint8_t value;

    explicit CTaskSimpleSetFireBeyondRange(uint8_t on) : value(on) {}
    CTask* Duplicate() const override { return new CTaskSimpleSetFireBeyondRange(value); }
    int32_t GetTypeId() const override { return 1033; }
    // It ends on its first step anyway.
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexRoadRage) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAttackSquad) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPoliceStandGuard) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAlertSquadMate) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetFireBeyondRange) <= CEntityPools::kTaskSlotSize);
