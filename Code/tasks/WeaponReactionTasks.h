#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CPedEntity;

// The small tasks of the weapon family: throwing, coughing in gas, one hit reaction and either side of a stealth kill.

// Type 1018, in secondary slot 0: the throw of a thrown weapon. The start anim plays, then the throw itself, which
// releases the projectile at its fire time.
class CTaskSimpleThrowProjectile : public CTaskSimple {
public:
    static constexpr int32_t kAnimStart = 228;       // "WEAPON_start_throw"
    static constexpr int32_t kAnimUnderarm = 229;    // "WEAPON_throwu"
    static constexpr int32_t kAnimOverarm = 230;     // "WEAPON_throw"
    static constexpr int32_t kMaxHoldMs = 533;

    uint8_t finished = 0;
    uint8_t started = 0;    // the start anim has ended
    uint8_t released = 0;   // the hold time is fixed
    CAnimBlendAssociation* anim = nullptr;
    CWorldEntity* targetEntity = nullptr;   // tracked
    CVec3 targetPoint;
    int32_t holdTime;       // the construction time, then the ms the throw was held

    CTaskSimpleThrowProjectile(CWorldEntity* target, const CVec3& point);
    ~CTaskSimpleThrowProjectile() override;
    CTask* Duplicate() const override { return new CTaskSimpleThrowProjectile(targetEntity, targetPoint); }
    int32_t GetTypeId() const override { return 1018; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    // The player's control each frame: the release, a new target entity, a new point. Answers finished.
    bool Update(bool release, CWorldEntity* target, const CVec3* point);
    void StartAnim(CPedEntity* ped);

private:
    void SetTarget(CWorldEntity* target);
    static void ThrowAnimCB(CAnimBlendAssociation* association, void* task);
};

// Type 1021: the AI's throw; it keeps a throw task in slot 0, feeds it the target and faces it.
class CTaskSimpleAimAndThrow : public CTaskSimple {
public:
    uint8_t finished = 0;
    uint8_t created = 0;   // the throw task was put in slot 0
    CWorldEntity* targetEntity = nullptr;   // tracked
    CVec3 targetPoint;

    CTaskSimpleAimAndThrow(CWorldEntity* target, const CVec3* point);
    ~CTaskSimpleAimAndThrow() override;
    CTask* Duplicate() const override { return new CTaskSimpleAimAndThrow(targetEntity, &targetPoint); }
    int32_t GetTypeId() const override { return 1021; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
};

// Type 263: a ped coughs in gas ("gas_cwr") for 1 to 2 s, then stands tired ("idle_tired") for as long again, at
// most 8 to 12 s.
class CTaskSimpleChoke : public CTaskSimple {
public:
    static constexpr int32_t kAnimCough = 21;   // "gas_cwr"
    static constexpr int32_t kAnimTired = 10;   // "idle_tired"
    static constexpr int32_t kWeaponTearGas = 17;

    CWorldEntity* source = nullptr;   // tracked
    CAnimBlendAssociation* anim = nullptr;
    int32_t timer;                    // ms
    uint32_t startTime;
    uint8_t tearGas;                  // the ped does not turn to the source
    uint8_t finished = 0;

    CTaskSimpleChoke(CWorldEntity* from, uint8_t tear);
    ~CTaskSimpleChoke() override;
    CTask* Duplicate() const override { return new CTaskSimpleChoke(source, tearGas); }
    int32_t GetTypeId() const override { return 263; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, source ped handle, tear gas.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // Renewed gas on a ped that already chokes: the cough starts over.
    void Retrigger(CPedEntity* ped, CWorldEntity* from, uint8_t tear);
    static CTask* ReadSave();

private:
    void SetSource(CWorldEntity* from);
};

// Type 1008: one hit reaction anim, chosen from the attacker's fighting style, the body part, the direction and the
// strength.
class CTaskSimpleBeHit : public CTaskSimple {
public:
    static constexpr int32_t kNotChosen = 191;

    CWorldEntity* attacker = nullptr;   // tracked
    uint8_t finished = 0;
    uint8_t started = 0;
    int32_t animId = kNotChosen;
    int32_t animGroup = 0;
    int32_t bodyPart;    // 3 torso
    int32_t strength;
    int32_t direction;   // 0 front, 1 left, 2 back, 3 right
    CAnimBlendAssociation* anim = nullptr;

    CTaskSimpleBeHit(CWorldEntity* by, int32_t part, int32_t dir, int32_t hitStrength);
    ~CTaskSimpleBeHit() override;
    // The copy keeps the chosen anim and whether it was started, so it takes over the running reaction.
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1008; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void StartAnim(CPedEntity* ped);
};

// Type 1027: either side of a knife stealth kill. The killer closes to 1.0 from the victim and plays its kill; the
// victim is stabbed, then dies with 5555.55 damage.
class CTaskSimpleStealthKill : public CTaskSimple {
public:
    static constexpr int32_t kAnimKiller = 348;       // "KILL_Knife_Player"
    static constexpr int32_t kAnimVictimHit = 349;    // "KILL_Knife_Ped_Damage"
    static constexpr int32_t kAnimVictimDie = 350;    // "KILL_Knife_Ped_Die"
    static constexpr int32_t kMaxWaitMs = 10000;
    static constexpr float kDamage = 5555.55f;

    uint8_t killerSide;   // 1 this ped kills, 0 it is the victim
    uint8_t started = 0;
    CWorldEntity* other = nullptr;   // tracked
    int32_t animGroup;
    uint8_t finished = 0;
    CAnimBlendAssociation* anim = nullptr;
    int32_t waitingTime = 0;   // ms spent waiting for the group to stream

    CTaskSimpleStealthKill(uint8_t killer, CPedEntity* otherPed, int32_t group);
    ~CTaskSimpleStealthKill() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1027; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void StartAnim(CPedEntity* ped);

private:
    static void KillAnimCB(CAnimBlendAssociation* association, void* task);
};

static_assert(sizeof(CTaskSimpleThrowProjectile) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleAimAndThrow) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleChoke) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleBeHit) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleStealthKill) <= CEntityPools::kTaskSlotSize);
