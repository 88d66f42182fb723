#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/ai/AiTimer.h"

class CPedEntity;
class CPedSquadOrders;
class CTask;
struct CPedSquad;

// Up to 30 peds, compacted on removal.
struct CPedSquadPedList {
    static constexpr int32_t kCapacity = 30;

    int32_t count = 0;
    CPedEntity* peds[kCapacity] = {};

    bool Add(CPedEntity* ped);
    void RemoveAt(int32_t index);

    // The occupied follower slots 0..6 in slot order.
    static void FromFollowers(CPedSquadPedList& list, const CPedSquad* squad);
    // Peds of the ped pool with that ped type, from the pool's highest index down.
    static void FromPedType(CPedSquadPedList& list, int32_t pedType);
    // Drops the peds marked as no squad attackers.
    static void DropExcluded(CPedSquadPedList& list);
    // Keeps the peds already attacking a ped of that ped type.
    static void KeepAttackersOf(CPedSquadPedList& list, int32_t pedType);
    // Moves the peds holding a weapon that is not a melee weapon, while the other list has room.
    static void MoveGunners(CPedSquadPedList& to, CPedSquadPedList& from);
};

// Pairs each attacker with the nearest target (horizontal distance) that has room left; each target takes at most
// max(2, ceil(attackers / targets)). Assignments are target list indices, -1 for none (always so without targets).
void DistributeAttackers(const CPedSquadPedList& attackers, const CPedSquadPedList& targets, int32_t* assignment);
// A target per slot of the own squad from the other squad: nearest living pairs first, the rest the other squad's
// living leader or else its first living follower. Null where none.
void PairSquads(const CPedSquad* own, const CPedSquad* other, CPedEntity* targets[8]);

// What a squad's response to a squad event keeps running: a fight against a ped, a gang or a squad. Orders live in
// their own pool of 16 blocks.
class CPedSquadOrder {
public:
    static constexpr int32_t kBlocks = 16;
    static constexpr size_t kBlockSize = 48;

    CPedSquadOrder() = default;
    CPedSquadOrder(const CPedSquadOrder&) = delete;
    CPedSquadOrder& operator=(const CPedSquadOrder&) = delete;
    virtual ~CPedSquadOrder() = default;
    // Plans the squad's response templates.
    virtual void Assign(CPedSquadOrders* orders) = 0;
    // The per-frame step: the order itself, or null once it has finished.
    virtual CPedSquadOrder* Update(CPedSquadOrders* orders) = 0;
    // No response entry holds a template.
    virtual bool IsFinished(const CPedSquadOrders* orders) const;
    virtual void Idle() {}
    virtual int32_t KindId() const = 0;

    // A free block scanned from the one after the last handed out, wrapping once; null when all are taken.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    // The pool's state, for the pool's users and tests: bit 7 free, bits 0-6 the generation.
    static uint8_t blockFlags[kBlocks];
    static int32_t resumeIndex;
    // Every block free, generations 0, scans from block 0.
    static void ResetPool();
    // -1 for an address that is not a block.
    static int32_t BlockOf(const void* p);
};

// Holds the target ped as a tracked pointer.
class CPedSquadOrderTargeted : public CPedSquadOrder {
public:
    CPedEntity* target = nullptr;   // tracked

    explicit CPedSquadOrderTargeted(CPedEntity* targetPed);
    ~CPedSquadOrderTargeted() override;
};

// Kind 4: one plan of an attack, made on the stack by the attack order.
class CPedSquadOrderAttackPlan : public CPedSquadOrderTargeted {
public:
    int32_t targetSquad;   // -1 none

    CPedSquadOrderAttackPlan(CPedEntity* targetPed, int32_t squadIndex)
        : CPedSquadOrderTargeted(targetPed), targetSquad(squadIndex)
    {
    }
    void Assign(CPedSquadOrders* orders) override;
    CPedSquadOrder* Update(CPedSquadOrders*) override { return this; }
    int32_t KindId() const override { return 4; }
};

// Kind 1: attacks the target ped (or its squad), re-planned every 3000 ms.
class CPedSquadOrderAttack : public CPedSquadOrderTargeted {
public:
    int32_t targetSquad;   // -1 none
    CAiTimer timer;

    CPedSquadOrderAttack(CPedEntity* targetPed, int32_t squadIndex)
        : CPedSquadOrderTargeted(targetPed), targetSquad(squadIndex)
    {
    }
    void Assign(CPedSquadOrders* orders) override;
    CPedSquadOrder* Update(CPedSquadOrders* orders) override;
    int32_t KindId() const override { return 1; }
};

// Kind 6: spreads the followers already fighting a gang over that gang's peds, then attacks as kind 1.
class CPedSquadOrderGangAttack : public CPedSquadOrderAttack {
public:
    int32_t targetPedType;   // negative: plain attack

    CPedSquadOrderGangAttack(CPedEntity* targetPed, int32_t squadIndex, int32_t pedType)
        : CPedSquadOrderAttack(targetPed, squadIndex), targetPedType(pedType)
    {
    }
    void Assign(CPedSquadOrders* orders) override;
    CPedSquadOrder* Update(CPedSquadOrders* orders) override;
    int32_t KindId() const override { return 6; }
};

// Kind 9: fights the target ped or its squad, planned at the first update and then every 5000 ms.
class CPedSquadOrderFight : public CPedSquadOrderTargeted {
public:
    CAiTimer timer;

    explicit CPedSquadOrderFight(CPedEntity* targetPed) : CPedSquadOrderTargeted(targetPed) {}
    void Assign(CPedSquadOrders* orders) override;
    CPedSquadOrder* Update(CPedSquadOrders* orders) override;
    int32_t KindId() const override { return 9; }

protected:
    // The squad the target belongs to, or null.
    virtual CPedSquad* TargetSquad() const;
    // The template of one member against the squad's paired target or the target alone.
    virtual CTask* MemberTask(CPedEntity* member, int32_t squadIndex, CPedEntity* pairedTarget) const;
};

// Kind 10: as kind 9, but melee members facing a gun go to an armed squad mate instead.
class CPedSquadOrderStreetFight : public CPedSquadOrderFight {
public:
    using CPedSquadOrderFight::CPedSquadOrderFight;
    int32_t KindId() const override { return 10; }

protected:
    CTask* MemberTask(CPedEntity* member, int32_t squadIndex, CPedEntity* pairedTarget) const override;
};

// Kind 11: as kind 9 against the squad the target follows orders of; members in vehicles shoot from their seats.
class CPedSquadOrderDriveByFight : public CPedSquadOrderFight {
public:
    using CPedSquadOrderFight::CPedSquadOrderFight;
    int32_t KindId() const override { return 11; }

protected:
    CPedSquad* TargetSquad() const override;
    CTask* MemberTask(CPedEntity* member, int32_t squadIndex, CPedEntity* pairedTarget) const override;
};

static_assert(sizeof(CPedSquadOrderAttackPlan) <= CPedSquadOrder::kBlockSize);
static_assert(sizeof(CPedSquadOrderGangAttack) <= CPedSquadOrder::kBlockSize);
static_assert(sizeof(CPedSquadOrderStreetFight) <= CPedSquadOrder::kBlockSize);
static_assert(sizeof(CPedSquadOrderDriveByFight) <= CPedSquadOrder::kBlockSize);
