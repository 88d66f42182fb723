/*
 * Turns a squad's fight or attack into one task template per member and refreshes those templates
 * on a timer. An order's Update decides when to plan; Assign then gathers members into ped lists,
 * picks targets, builds the tasks and hands them to the squad's CPedSquadOrders through Store.
 * Attack orders plan for followers only and leave members who are already fighting alone, while
 * fight orders clear the response tables and plan for each non-player member, leader included.
 * Orders created with new share a fixed pool of 16 blocks, so creation can yield null. Each order
 * registers its target pointer for tracking, so code using the target has to cope with null.
 */
#include "Code/ai/PedSquadOrder.h"

#include <algorithm>
#include <new>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/RoadRageTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kNotSquadAttackerFlag = 64 + 5;
constexpr int32_t kAttackPlanMs = 3000;
constexpr int32_t kFightPlanMs = 5000;
// Marks a pair that may not be chosen. PairSquads accepts only distances strictly below this
// largest float, so a marked cell can't win.
constexpr float kNoPair = 3.4028235e38f;

// Raw storage for the orders, aligned for any ordinary type; block i is described by
// blockFlags[i].
alignas(std::max_align_t) unsigned char orderBlocks[CPedSquadOrder::kBlocks][CPedSquadOrder::kBlockSize];

uint32_t Now() { return CFrameClock::gameTimeMs; }

bool HasMeleeWeapon(const CPedEntity* ped) { return ped->CurrentWeapon().IsMelee(); }

// Checks the pointer as well as the state, because callers go on to use ped->vehicle.
bool InVehicle(const CPedEntity* ped) { return ped->vehicle && ped->IsInVehicle(); }

// A fight template that a refreshed plan leaves alone.
bool IsBusyFighting(const CTask* task)
{
    if (!task)
        return false;
    switch (task->GetTypeId()) {
    case 1020: case 1022: case 1023: case 1024: case 1026: case 1028: case 1029: case 1101: case 1502:
        return true;
    default:
        return false;
    }
}

// A task list of the steps given, the get-out-of-car step first when the ped sits in a vehicle.
CTask* ListWithExit(const CPedEntity* ped, CTask* a, CTask* b = nullptr)
{
    auto* list = new CTaskComplexTaskList;
    // Task allocation can yield null. The steps have no owner yet at this point, so they are freed
    // here.
    if (!list) {
        delete a;
        delete b;
        return nullptr;
    }
    // Goes in before the other steps, since steps are added in the order they are to be carried
    // out.
    if (InVehicle(ped))
        if (CTask* exit = new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false))
            list->AddStep(exit);
    if (a)
        list->AddStep(a);
    if (b)
        list->AddStep(b);
    return list;
}

CTask* LookAbout() { return new CTaskSimpleLookAbout(1000 + GameRandomBelow(1000)); }

// The attack step of the plan: the target alone, or the target's squad.
CTask* AttackStep(CPedEntity* target, int32_t squadIndex, uint8_t cover)
{
    if (squadIndex == -1)
        return new CTaskComplexAttackPed(target, -1, 0, 0, 0, cover);
    return new CTaskComplexAttackSquad(squadIndex, target);
}

// Consumes the task: it is deleted here after being handed over, so callers must not use it again.
// A null task, from a failed allocation or a member meant to get none, leaves the ped's entries as
// they were.
void Store(CPedSquadOrders* orders, const CPedEntity* ped, CTask* task, bool primaryOnly)
{
    if (!task)
        return;
    if (primaryOnly)
        orders->SetResponseTasks(ped, true, task, false, nullptr, -1);
    else
        orders->SetMemberTask(ped, task, orders->responseTasks, -1, false);
    delete task;
}

} // namespace

// ---- Ped lists ----

bool CPedSquadPedList::Add(CPedEntity* ped)
{
    if (count >= kCapacity)
        return false;
    peds[count++] = ped;
    return true;
}

void CPedSquadPedList::RemoveAt(int32_t index)
{
    if (index < 0 || index >= count)
        return;
    // Closes the gap by shifting later peds down, which keeps their order; the freed last entry is
    // nulled.
    for (int32_t i = index; i + 1 < count; ++i)
        peds[i] = peds[i + 1];
    peds[--count] = nullptr;
}

void CPedSquadPedList::FromFollowers(CPedSquadPedList& list, const CPedSquad* squad)
{
    list = CPedSquadPedList{};
    for (int32_t i = 0; squad && i < CPedSquad::kLeaderSlot; ++i)
        if (CPedEntity* ped = squad->PedInSlot(i))
            list.Add(ped);
}

void CPedSquadPedList::FromPedType(CPedSquadPedList& list, int32_t pedType)
{
    list = CPedSquadPedList{};
    CEntityPool* pool = CEntityPools::ms_pedPool;
    // A missing pool starts the index at -1 and leaves the list empty. The scan stops at 30
    // matches, so peds at lower pool indices may be left out.
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0 && list.count < kCapacity; --i) {
        if (!pool->IsInUse(i))
            continue;
        auto* ped = static_cast<CPedEntity*>(pool->Slot(i));
        if (ped->pedType == pedType)
            list.Add(ped);
    }
}

void CPedSquadPedList::DropExcluded(CPedSquadPedList& list)
{
    // Runs from the end because RemoveAt shifts later entries down; those have already been
    // checked.
    for (int32_t i = list.count - 1; i >= 0; --i)
        if (list.peds[i]->HasPedFlag(kNotSquadAttackerFlag))
            list.RemoveAt(i);
}

void CPedSquadPedList::KeepAttackersOf(CPedSquadPedList& list, int32_t pedType)
{
    for (int32_t i = list.count - 1; i >= 0; --i) {
        const CPedEntity* ped = list.peds[i];
        // The cast relies on task type 1000 being the attack-ped task. A ped without a mind counts
        // as not attacking and is dropped.
        const auto* attack =
            ped->mind ? static_cast<const CTaskComplexAttackPed*>(ped->mind->FindTaskInPrimaryChains(1000)) : nullptr;
        if (!attack || !attack->target || attack->target->pedType != pedType)
            list.RemoveAt(i);
    }
}

void CPedSquadPedList::MoveGunners(CPedSquadPedList& to, CPedSquadPedList& from)
{
    for (int32_t i = 0; i < from.count;) {
        // Add comes before RemoveAt, so a ped stays where it was when the destination is full.
        // After a removal the next ped sits at the same index, so i must not advance.
        if (!HasMeleeWeapon(from.peds[i]) && to.Add(from.peds[i]))
            from.RemoveAt(i);
        else
            ++i;
    }
}

// Greedy: each round takes the closest remaining pair overall, not the best target of one attacker
// in turn. The assignment array needs room for attackers.count entries. On equal distances the
// earlier attacker wins, then the earlier target.
void DistributeAttackers(const CPedSquadPedList& attackers, const CPedSquadPedList& targets, int32_t* assignment)
{
    const int32_t nA = attackers.count;
    const int32_t nB = targets.count;
    for (int32_t a = 0; a < nA; ++a)
        assignment[a] = -1;
    // Without targets nobody is assigned (the room per target would divide by zero).
    if (nB <= 0)
        return;
    // Rounds the division up, with a floor of two. Seven attackers on three targets give (7 + 3 -
    // 1) / 3 = 3 places each; three on three give 5 / 3 = 1, raised to 2. The total room is thus
    // never below the number of attackers.
    const int32_t room = std::max(2, (nA + nB - 1) / nB);
    int32_t left[CPedSquadPedList::kCapacity];
    for (int32_t b = 0; b < nB; ++b)
        left[b] = room;
    for (int32_t round = 0; round < nA; ++round) {
        int32_t bestA = -1;
        int32_t bestB = -1;
        float best = 0.0f;
        for (int32_t a = 0; a < nA; ++a) {
            if (assignment[a] != -1)
                continue;
            const CVec3& pa = attackers.peds[a]->GetPosition();
            for (int32_t b = 0; b < nB; ++b) {
                if (left[b] <= 0)
                    continue;
                const CVec3& pb = targets.peds[b]->GetPosition();
                const float dx = pa.x - pb.x;
                const float dy = pa.y - pb.y;
                const float d = dx * dx + dy * dy;
                // The bestA test accepts the first open pair whatever its distance, so best needs
                // no large starting value.
                if (bestA < 0 || d < best) {
                    bestA = a;
                    bestB = b;
                    best = d;
                }
            }
        }
        if (bestA < 0)
            return;
        assignment[bestA] = bestB;
        --left[bestB];
    }
}

// Both squads must be non-null. Pairing is one to one while living targets last. With five living
// non-player members against two living enemies, two get the nearest pairs and the other three
// share the fallback target.
void PairSquads(const CPedSquad* own, const CPedSquad* other, CPedEntity* targets[8])
{
    constexpr int32_t n = CPedSquad::kMembers;
    float cell[n][n];
    for (int32_t i = 0; i < n; ++i) {
        targets[i] = nullptr;
        const CPedEntity* p = own->PedInSlot(i);
        for (int32_t j = 0; j < n; ++j) {
            const CPedEntity* q = other->PedInSlot(j);
            cell[i][j] = kNoPair;
            // Only living, non-player members pair with living enemies; other cells keep the
            // marker.
            if (p && p->IsLiving() && !p->IsPlayerType() && q && q->IsLiving()) {
                const CVec3 d = p->GetPosition() - q->GetPosition();
                cell[i][j] = d.x * d.x + d.y * d.y + d.z * d.z;
            }
        }
    }
    for (int32_t round = 0; round < n; ++round) {
        int32_t bi = -1;
        int32_t bj = -1;
        float best = kNoPair;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                if (cell[i][j] < best) {
                    best = cell[i][j];
                    bi = i;
                    bj = j;
                }
        if (bi < 0)
            break;
        targets[bi] = other->PedInSlot(bj);
        // Strikes out the member's row and the enemy's column, so neither is paired again in a
        // later round.
        for (int32_t k = 0; k < n; ++k) {
            cell[bi][k] = kNoPair;
            cell[k][bj] = kNoPair;
        }
    }
    CPedEntity* fallback = other->LeaderPed();
    if (!fallback || !fallback->IsLiving()) {
        fallback = nullptr;
        for (int32_t j = 0; j < CPedSquad::kLeaderSlot && !fallback; ++j) {
            CPedEntity* q = other->PedInSlot(j);
            if (q && q->IsLiving())
                fallback = q;
        }
    }
    if (!fallback)
        return;
    // Fills each occupied slot still without a target, which includes a player's or a dead
    // member's; the caller has to skip those it doesn't want to command.
    for (int32_t i = 0; i < n; ++i)
        if (own->PedInSlot(i) && !targets[i])
            targets[i] = fallback;
}

// ---- The order pool ----

uint8_t CPedSquadOrder::blockFlags[kBlocks] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                               0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
int32_t CPedSquadOrder::resumeIndex = 0;

// Frees the blocks without running destructors, so no order may still be alive when this is
// called.
void CPedSquadOrder::ResetPool()
{
    for (uint8_t& f : blockFlags)
        f = 0x80;
    resumeIndex = 0;
}

// Matches only the exact start of a block, not an address inside one.
int32_t CPedSquadOrder::BlockOf(const void* p)
{
    for (int32_t i = 0; i < kBlocks; ++i)
        if (p == orderBlocks[i])
            return i;
    return -1;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor, so creators must check the result.
void* CPedSquadOrder::operator new(size_t size) noexcept
{
    if (size > kBlockSize)
        return nullptr;
    for (int32_t n = 0; n < kBlocks; ++n) {
        const int32_t i = (resumeIndex + n) % kBlocks;
        if (blockFlags[i] & 0x80) {
            // Clears the free bit and advances the generation in one step: 0x80 becomes 0x01, and
            // 0xFF wraps to 0x00.
            blockFlags[i] = static_cast<uint8_t>((blockFlags[i] + 1) & 0x7F);
            resumeIndex = (i + 1) % kBlocks;
            return orderBlocks[i];
        }
    }
    return nullptr;
}

void CPedSquadOrder::operator delete(void* block)
{
    const int32_t i = BlockOf(block);
    if (i < 0)
        return;
    // Sets only the free bit, so the generation survives until the block is next handed out.
    blockFlags[i] |= 0x80;
    // Moves the scan start back to a lower freed block, so that one is considered before the
    // blocks above it.
    if (i < resumeIndex)
        resumeIndex = i;
}

bool CPedSquadOrder::IsFinished(const CPedSquadOrders* orders) const
{
    for (const CPedSquadMemberTask& e : orders->responseTasks)
        if (e.task)
            return false;
    return true;
}

// Registers the address of the member itself, so the order must stay at that address for its whole
// life; copying is disabled in the base class.
CPedSquadOrderTargeted::CPedSquadOrderTargeted(CPedEntity* targetPed)
{
    if (targetPed)
        targetPed->TrackPointer(reinterpret_cast<CWorldEntity**>(&target));
    target = targetPed;
}

// Withdraws the registration before the member's storage goes away. A null target has nothing to
// withdraw.
CPedSquadOrderTargeted::~CPedSquadOrderTargeted()
{
    if (target)
        target->UntrackPointer(reinterpret_cast<CWorldEntity**>(&target));
}

// ---- Attacks ----

void CPedSquadOrderAttackPlan::Assign(CPedSquadOrders* orders)
{
    const CPedSquad* squad = orders->squad;
    CPedSquadPedList fighters;
    CPedSquadPedList::FromFollowers(fighters, squad);
    // The exclusion flag counts only under a player leader; other squads use all their followers.
    const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
    if (leader && leader->IsPlayerType())
        CPedSquadPedList::DropExcluded(fighters);
    if (!target)
        return;
    // Followers with guns are split off only when the target has one too. Against a melee target
    // they stay among the fighters and get the same plan.
    if (!HasMeleeWeapon(target)) {
        CPedSquadPedList gunners;
        CPedSquadPedList::MoveGunners(gunners, fighters);
        for (int32_t i = 0; i < gunners.count; ++i) {
            CPedEntity* g = gunners.peds[i];
            if (IsBusyFighting(orders->TaskInTable(g, orders->responseTasks)))
                continue;
            // Only the version without a target squad ends with a look-about step.
            CTask* list = targetSquad == -1 ? ListWithExit(g, AttackStep(target, -1, 2), LookAbout())
                                            : ListWithExit(g, AttackStep(target, targetSquad, 2));
            Store(orders, g, list, true);
        }
    }
    for (int32_t i = 0; i < fighters.count; ++i) {
        CPedEntity* f = fighters.peds[i];
        if (IsBusyFighting(orders->TaskInTable(f, orders->responseTasks)))
            continue;
        // Whoever is left gets cover value 1 instead of 2, and the template is stored by the
        // member-task route rather than the primary-only one.
        Store(orders, f, ListWithExit(f, AttackStep(target, targetSquad, 1)), false);
    }
}

void CPedSquadOrderAttack::Assign(CPedSquadOrders* orders)
{
    // Restarts the interval even if the plan turns out empty, so a null target isn't retried each
    // frame.
    timer.Set(Now(), kAttackPlanMs);
    // The plan lives on the stack and registers the target a second time, for the length of this
    // call.
    CPedSquadOrderAttackPlan plan(target, targetSquad);
    plan.Assign(orders);
}

// The first call plans at once if no Assign has started the timer. This order never ends itself;
// it keeps returning itself even when the target is gone.
CPedSquadOrder* CPedSquadOrderAttack::Update(CPedSquadOrders* orders)
{
    if (!timer.enabled || timer.HasRunOut(Now()))
        Assign(orders);
    return this;
}

// Redirects only followers already attacking a ped of the given type; the rest keep their current
// templates. Unlike the plain plan, it replaces the template of a ped that is busy fighting.
void CPedSquadOrderGangAttack::Assign(CPedSquadOrders* orders)
{
    if (targetPedType < 0) {
        if (target)
            CPedSquadOrderAttack::Assign(orders);
        return;
    }
    timer.Set(Now(), kAttackPlanMs);
    const CPedSquad* squad = orders->squad;
    CPedSquadPedList attackers;
    CPedSquadPedList::FromFollowers(attackers, squad);
    const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
    if (leader && leader->IsPlayerType())
        CPedSquadPedList::DropExcluded(attackers);
    CPedSquadPedList::KeepAttackersOf(attackers, targetPedType);
    CPedSquadPedList targets;
    CPedSquadPedList::FromPedType(targets, targetPedType);
    int32_t assignment[CPedSquadPedList::kCapacity];
    DistributeAttackers(attackers, targets, assignment);
    for (int32_t i = 0; i < attackers.count; ++i) {
        if (assignment[i] < 0)
            continue;
        CPedEntity* a = attackers.peds[i];
        CTask* attack = new CTaskComplexAttackPed(targets.peds[assignment[i]], -1, 0, 0, 0, 2);
        // Follows the attack in the list, so the ped holds still once its assigned target has been
        // dealt with.
        CTask* hold = new CTaskSimpleHoldStill(999999, 1, 0, 8.0f);
        Store(orders, a, ListWithExit(a, attack, hold), false);
    }
}

CPedSquadOrder* CPedSquadOrderGangAttack::Update(CPedSquadOrders* orders)
{
    // The qualified call bypasses this class's own Assign, so the spreading over the gang isn't
    // repeated here: later plans are plain attacks on the target. The order ends at the first
    // update that finds no response template left.
    if (!timer.enabled || timer.HasRunOut(Now()))
        CPedSquadOrderAttack::Assign(orders);
    return IsFinished(orders) ? nullptr : this;
}

// ---- Fights ----

CPedSquad* CPedSquadOrderFight::TargetSquad() const { return FindSquadOfPed(target); }

CTask* CPedSquadOrderFight::MemberTask(CPedEntity*, int32_t squadIndex, CPedEntity* pairedTarget) const
{
    if (squadIndex >= 0)
        return new CTaskComplexAttackSquad(squadIndex, pairedTarget);
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return nullptr;
    if (CTask* attack = new CTaskComplexAttackPed(target, -1, 0, 0, 0, 1))
        list->AddStep(attack);
    if (CTask* look = LookAbout())
        list->AddStep(look);
    return list;
}

void CPedSquadOrderFight::Assign(CPedSquadOrders* orders)
{
    // Runs before the checks below, so a lost target also removes the old templates instead of
    // leaving members on them.
    orders->ClearResponseTables();
    CPedSquad* squad = orders->squad;
    if (!target || !squad)
        return;
    CPedSquad* other = TargetSquad();
    // A squad never fights itself, which would happen if the target had joined it.
    if (other == squad)
        return;
    const int32_t otherIndex = other ? CPedSquad::IndexOf(other) : -1;
    CPedEntity* paired[CPedSquad::kMembers] = {};
    if (other)
        PairSquads(squad, other, paired);
    for (int32_t i = 0; i < CPedSquad::kMembers; ++i) {
        CPedEntity* member = squad->PedInSlot(i);
        // Players get no template, though PairSquads may have given their slot a target.
        if (!member || member->IsPlayerType())
            continue;
        Store(orders, member, MemberTask(member, otherIndex, paired[i]), true);
    }
    CPlayerSightings::Offer(other ? 24 : 23, squad->LeaderPed());
}

CPedSquadOrder* CPedSquadOrderFight::Update(CPedSquadOrders* orders)
{
    const uint32_t now = Now();
    // A zero-length timer has run out at once, so the first update falls through to planning.
    // Assign doesn't touch the timer here, unlike in the attack orders.
    if (!timer.enabled)
        timer.Set(now, 0);
    if (timer.HasRunOut(now)) {
        timer.Set(now, kFightPlanMs);
        Assign(orders);
    }
    return this;
}

CTask* CPedSquadOrderStreetFight::MemberTask(CPedEntity* member, int32_t squadIndex, CPedEntity* pairedTarget) const
{
    // Reads the target without a null check; Assign has already returned when there is none.
    if (HasMeleeWeapon(member) && !HasMeleeWeapon(target)) {
        if (squadIndex >= 0)
            return new CTaskComplexAlertSquadMate(squadIndex);
        return new CTaskComplexAlertSquadMate(target);
    }
    return CPedSquadOrderFight::MemberTask(member, squadIndex, pairedTarget);
}

// Finds the squad through the target's running task instead of its membership: it walks down the
// chain in primary slot 3 to a task of type 243, which the cast relies on being the follow-orders
// task. An index outside 0..7 or no such task gives null, and the target is then fought alone.
CPedSquad* CPedSquadOrderDriveByFight::TargetSquad() const
{
    const CTask* follow = target && target->mind ? target->mind->taskManager.GetPrimary(3) : nullptr;
    for (const CTask* t = follow; t; t = t->GetChild())
        if (t->GetTypeId() == 243) {
            const int32_t index = static_cast<const CTaskComplexFollowGroupOrders*>(t)->squadIndex;
            return index >= 0 && index < CPedSquad::kSquads ? &CPedSquad::squadTable[index] : nullptr;
        }
    return nullptr;
}

CTask* CPedSquadOrderDriveByFight::MemberTask(CPedEntity* member, int32_t squadIndex, CPedEntity* pairedTarget) const
{
    if (!InVehicle(member))
        return CPedSquadOrderFight::MemberTask(member, squadIndex, pairedTarget);
    // The driver gets no template, and Store ignores the null. As Assign has just cleared the
    // tables, the driver is left without a response.
    if (member->vehicle->driver == member)
        return nullptr;
    CPedEntity* aim = squadIndex >= 0 ? pairedTarget : target;
    return new CTaskSimpleShootFromVehicle(aim, nullptr, 90, 8, 0, 60.0f);
}
