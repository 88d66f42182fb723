/*
 * Fills the default task entries of a squad with tasks that suit its kind of behaviour. OfKind
 * turns a kind number into one of the shared allocators, whose Assign goes through the member
 * slots, builds a task for a slot and hands it to Put. Put asks Writes whether the entry may
 * change, then stores the task or deletes it, so Assign gives up ownership with that call. What
 * differs from squad to squad is read from the squad and its peds, as the allocators hold no data.
 */
#include "Code/ai/PedSquadTaskAllocator.h"

#include "Code/Core/GameRandom.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FollowLeaderTasks.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The leader's slot number doubles as the number of follower slots, because followers take the
// slots from 0 up to it.
constexpr int32_t kFollowerSlots = CPedSquad::kLeaderSlot;

// The slot indexes the table without a check, so it must lie in 0..7. Slot 0 gives (-1, 1, 0).
CVec3 FormationOffset(int32_t slot)
{
    return CVec3(kSquadFormationOffsets[slot][0], kSquadFormationOffsets[slot][1], 0.0f);
}

// Whether the allocator writes entry i: its ped is set and, with a ped given, is that ped.
bool Writes(const CPedSquad* squad, int32_t i, const CPedEntity* ped)
{
    const CPedEntity* member = squad->orders.defaultTasks[i].ped;
    return member && (!ped || member == ped);
}

// Entry i takes the task when the allocator writes it; a task no entry takes is deleted.
void Put(CPedSquad* squad, int32_t i, const CPedEntity* ped, CTask* task)
{
    // A null task comes from a full pool; the entry then keeps the task it had.
    if (!task)
        return;
    if (!Writes(squad, i, ped)) {
        delete task;
        return;
    }
    CPedSquadMemberTask& entry = squad->orders.defaultTasks[i];
    // The new task goes in before the old one is deleted, so the entry never points at a deleted
    // task.
    CTask* old = entry.task;
    entry.task = task;
    delete old;
}

// A walk of 5000 ms in a random compass direction.
CTask* LeaderRoam()
{
    const auto direction = static_cast<uint8_t>(GameRandomBelow(8));
    return new CTaskComplexRoamTimed(4, direction, 5000, true, 0.5f);
}

// A task list of the two steps; null when the pool is full (the steps are then deleted).
CTask* TwoSteps(CTask* first, CTask* second)
{
    auto* list = new CTaskComplexTaskList;
    if (!list) {
        delete first;
        delete second;
        return nullptr;
    }
    // Either step may have failed to allocate; the list then holds just the other one.
    if (first)
        list->AddStep(first);
    if (second)
        list->AddStep(second);
    return list;
}

class CPedSquadTaskAllocator0 : public CPedSquadTaskAllocator {
public:
    void Assign(CPedSquad* squad, CPedEntity* ped) const override
    {
        // A task is built for an empty follower slot too; Put deletes it there.
        for (int32_t i = 0; i < kFollowerSlots; ++i)
            Put(squad, i, ped, new CTaskComplexFollowLeaderAnyMeans(squad, squad->LeaderPed(), FormationOffset(i)));
        Put(squad, CPedSquad::kLeaderSlot, ped, LeaderRoam());
    }
    int32_t KindId() const override { return 0; }
};

class CPedSquadTaskAllocator1 : public CPedSquadTaskAllocator {
public:
    void Assign(CPedSquad* squad, CPedEntity* ped) const override
    {
        for (int32_t i = 0; i < kFollowerSlots; ++i)
            Put(squad, i, ped,
                new CTaskComplexFollowLeaderInFormation(squad, squad->LeaderPed(), FormationOffset(i), 10.0f));
        Put(squad, CPedSquad::kLeaderSlot, ped, LeaderRoam());
    }
    int32_t KindId() const override { return 1; }
};

class CPedSquadTaskAllocator2 : public CPedSquadTaskAllocator {
public:
    void Assign(CPedSquad* squad, CPedEntity* ped) const override
    {
        for (int32_t i = 0; i < CPedSquad::kMembers; ++i)
            Put(squad, i, ped, new CTaskComplexWaitInPlace);
    }
    int32_t KindId() const override { return 2; }
};

// The chat circle: every member first goes back to where it stands and faces its present way, then rounds of one
// speaker chatting while the others hold still.
class CPedSquadTaskAllocator3 : public CPedSquadTaskAllocator {
public:
    void Assign(CPedSquad* squad, CPedEntity* ped) const override
    {
        // Occupied slots are packed to the front, so that a random index below n names a member
        // who is present. With slots 0 and 2 and the leader's filled, n is 3 and the array holds
        // 0, 2 and the leader's slot.
        int32_t slots[CPedSquad::kMembers];
        CTaskComplexTaskList* lists[CPedSquad::kMembers] = {};
        int32_t n = 0;
        for (int32_t i = 0; i < CPedSquad::kMembers; ++i)
            if (squad->orders.defaultTasks[i].ped)
                slots[n++] = i;
        for (int32_t m = 0; m < n; ++m) {
            const CPedEntity* member = squad->orders.defaultTasks[slots[m]].ped;
            lists[m] = new CTaskComplexTaskList;
            if (!lists[m])
                continue;
            lists[m]->repeatMode = 1;
            if (CTask* reach = new CTaskComplexReachPointAndWait(4, member->GetPosition(), false, false, 0.5f, 2.0f))
                lists[m]->AddStep(reach);
            if (CTask* face = new CTaskSimpleAchvHeading(member->heading, 0.5f, 0.2f))
                lists[m]->AddStep(face);
        }
        for (int32_t round = 0; round < n; ++round) {
            // The speaker is drawn afresh for each round, so a member may chat in several rounds
            // or in none. The number is an index into slots, not a squad slot.
            const int32_t speaker = GameRandomBelow(n);
            // Chat and hold-still steps of a round share this length, which keeps the members'
            // lists in step: a draw of 1200 gives all of them 4200 ms.
            const int32_t length = 3000 + GameRandomBelow(3000);
            for (int32_t m = 0; m < n; ++m) {
                CTask* step = m == speaker ? static_cast<CTask*>(new CTaskSimpleChat(length))
                                           : new CTaskSimpleHoldStill(length, 0, 0, 8.0f);
                // A full list deletes the step: only the first rounds fit.
                if (lists[m] && step)
                    lists[m]->AddStep(step);
                else
                    delete step;
            }
        }
        // The lists were built for all present members, because a round spans them all, and Put
        // now drops those not asked for. The entry gets a duplicate, so the working list is
        // deleted here in every case.
        for (int32_t m = 0; m < n; ++m) {
            if (lists[m])
                Put(squad, slots[m], ped, lists[m]->Duplicate());
            delete lists[m];
        }
    }
    int32_t KindId() const override { return 3; }
};

// The car ride: the leader drives its vehicle, followers take the passenger seats in slot order.
class CPedSquadTaskAllocator4 : public CPedSquadTaskAllocator {
public:
    void Assign(CPedSquad* squad, CPedEntity* ped) const override
    {
        CPedEntity* leader = squad->LeaderPed();
        CVehicleEntity* vehicle = leader && leader->IsInVehicle() ? leader->vehicle : nullptr;
        // Without a leader seated in a vehicle there is nothing to ride in, and the entries stay
        // as they are.
        if (!vehicle)
            return;
        Put(squad, CPedSquad::kLeaderSlot, ped,
            TwoSteps(new CTaskComplexCarEntry701(vehicle), new CTaskSimpleDriveCar(vehicle, nullptr, false)));
        // Seats are counted over the followers present, including those not written in this call,
        // so a ped gets the same seat whether it is assigned alone or with the squad. With slots
        // 0, 2 and 3 filled, the ped in slot 3 gets seat 2; if the vehicle takes only two
        // passengers, it gets no task.
        int32_t seat = 0;
        for (int32_t i = 0; i < kFollowerSlots && seat < vehicle->maxPassengers; ++i) {
            if (!squad->orders.defaultTasks[i].ped)
                continue;
            // Put would make the same test, but asking first avoids the door lookup and the
            // building of tasks that would be deleted at once.
            if (Writes(squad, i, ped)) {
                const int32_t door = CCarDoorAccess::DoorOfPassengerSeat(vehicle, seat);
                Put(squad, i, ped,
                    TwoSteps(new CTaskComplexCarEntry700(vehicle, door, false),
                             new CTaskSimpleDriveCar(vehicle, nullptr, false)));
            }
            ++seat;
        }
    }
    int32_t KindId() const override { return 4; }
};

class CPedSquadTaskAllocator5 : public CPedSquadTaskAllocator {
public:
    void Assign(CPedSquad* squad, CPedEntity* ped) const override
    {
        for (int32_t i = 0; i < kFollowerSlots; ++i) {
            auto* follower = new CTaskComplexGangFollower(squad, squad->LeaderPed(), i, FormationOffset(i), 10.0f);
            // The follower is null when the pool is full; Put accepts that, the setter call needs
            // the check.
            if (follower)
                follower->SetFollowLeader(squad->followFlag != 0);
            Put(squad, i, ped, follower);
        }
        Put(squad, CPedSquad::kLeaderSlot, ped, new CTaskComplexGangLeader(squad));
    }
    int32_t KindId() const override { return 5; }
};

const CPedSquadTaskAllocator0 allocator0;
const CPedSquadTaskAllocator1 allocator1;
const CPedSquadTaskAllocator2 allocator2;
const CPedSquadTaskAllocator3 allocator3;
const CPedSquadTaskAllocator4 allocator4;
const CPedSquadTaskAllocator5 allocator5;

} // namespace

// The position in the table is the kind number, so the order must match what KindId returns, and a
// new kind needs kKinds raised as well.
const CPedSquadTaskAllocator* const CPedSquadTaskAllocator::defaultAllocators[kKinds] = {
    &allocator0, &allocator1, &allocator2, &allocator3, &allocator4, &allocator5,
};

const CPedSquadTaskAllocator* CPedSquadTaskAllocator::OfKind(int32_t kind)
{
    return kind >= 0 && kind < kKinds ? defaultAllocators[kind] : nullptr;
}
