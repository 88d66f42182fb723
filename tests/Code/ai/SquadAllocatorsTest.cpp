/*
 * Checks the default tasks that a squad hands out to its leader and followers for each allocator
 * kind. The fixture allocates a squad and appoints a leader; a test then enlists followers,
 * chooses a kind and reads the templates from the squad's order table. Most kinds give a fixed
 * task per role, while the car ride depends on the leader's vehicle and its seats, and the chat
 * circle builds matching task lists for the whole squad. Templates are built when the kind is set,
 * so the squad's state has to be ready before that call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FollowLeaderTasks.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

class SquadAllocatorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // A fixed seed makes the random choices, such as the lengths of the chat rounds, the same
        // on each run.
        GameRandomSeed(67);
        index = CPedSquad::Allocate();
        ASSERT_GE(index, 0);
        leader = world.AddPed(7);
        squad().AppointLeader(leader);
    }
    // Resets the static squad table for the next test and detaches the leader from the car, which
    // is destroyed soon afterwards.
    void TearDown() override
    {
        testkit::ResetPedSquads();
        leader->vehicle = nullptr;
        leader->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }
    CPedSquad& squad() { return CPedSquad::squadTable[index]; }
    CPedSquadOrders& orders() { return squad().orders; }
    // Followers fill slots 0, 1, ... in order.
    void AddFollowers(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            CPedEntity* ped = world.AddPed(7);
            // Spreads the followers out with different headings, so they do not all stand on one
            // spot facing the same way.
            ped->GetFullMatrix().position = CVec3(static_cast<float>(i), 2.0f, 0.0f);
            ped->heading = 0.25f * static_cast<float>(i);
            squad().Enlist(ped);
        }
        squad().Update();
    }
    // Returns the type of the template in a slot, or -1 when the slot has none.
    int32_t DefaultType(int32_t slot) const
    {
        const CTask* task = CPedSquad::squadTable[index].orders.defaultTasks[slot].task;
        return task ? task->GetTypeId() : -1;
    }
    CVehicleEntity* CarWithSeats(int32_t seats)
    {
        car = std::make_unique<CVehicleEntity>();
        car->EnsureMatrix();
        car->maxPassengers = static_cast<uint8_t>(seats);
        return car.get();
    }

    // Has to stay above the car: members are destroyed in reverse order, so the pools that the car
    // came from are still there when it goes.
    TaskTestWorld world;
    std::unique_ptr<CVehicleEntity> car;   // from the world's pools
    int32_t index = -1;
    CPedEntity* leader = nullptr;
};

TEST_F(SquadAllocatorsTest, EachKindGivesItsFollowersAndLeaderTheirTemplates)
{
    AddFollowers(2);
    struct Row {
        int32_t kind;
        int32_t follower;   // -1: none
        int32_t leaderType;
    } rows[] = {
        {0, 923, 912}, {1, 913, 912}, {2, 274, 274}, {3, 244, 244}, {4, -1, -1}, {5, 1207, 1201}, {6, -1, -1},
        {-1, -1, -1},
    };
    // The rows run on one squad without clearing it in between. Kind 4 follows kind 3 and must
    // give -1, which also shows that setting a kind removes the templates of the one before. Kind
    // 4 gives nothing here because the leader is on foot.
    for (const Row& r : rows) {
        squad().SetDefaultTaskAllocator(r.kind);
        EXPECT_EQ(DefaultType(0), r.follower) << r.kind;
        EXPECT_EQ(DefaultType(1), r.follower) << r.kind;
        EXPECT_EQ(DefaultType(2), -1) << r.kind << ": an empty slot gets nothing";
        EXPECT_EQ(DefaultType(CPedSquad::kLeaderSlot), r.leaderType) << r.kind;
    }

    // The follower of slot 1 takes formation entry 1; the gang follower carries the squad's follow flag.
    squad().SetDefaultTaskAllocator(0);
    const auto* follow = static_cast<const CTaskComplexFollowLeaderAnyMeans*>(orders().defaultTasks[1].task);
    EXPECT_EQ(follow->leader, leader);
    EXPECT_EQ(follow->offset.x, 1.0f);
    EXPECT_EQ(follow->offset.y, 1.0f);
    // Set before the kind is chosen, because the gang template takes its follow setting from the
    // squad at the moment it is built.
    squad().followFlag = 0;
    squad().SetDefaultTaskAllocator(5);
    const auto* gang = static_cast<const CTaskComplexGangFollower*>(orders().defaultTasks[1].task);
    EXPECT_EQ(gang->slot, 1);
    EXPECT_FALSE(gang->FollowsLeader());
    EXPECT_EQ(gang->distance, 10.0f);
}

// Refreshing one ped must leave the other slots alone. The table is emptied and slot 1 gets a
// marker of type 1700, so a rewrite of any slot but the first would show. No kind is set here; the
// squad's initial one gives type 274.
TEST_F(SquadAllocatorsTest, ARefreshWritesOnlyThePedGiven)
{
    AddFollowers(2);
    CPedEntity* a = squad().PedInSlot(0);
    const TypedLeaf kept(1700);
    CPedSquadOrders::ClearTable(orders().defaultTasks);
    orders().SetDefaultTask(squad().PedInSlot(1), &kept);
    squad().RefreshDefaultTask(a);
    EXPECT_EQ(DefaultType(0), 274);
    EXPECT_EQ(DefaultType(1), 1700);
    EXPECT_EQ(DefaultType(CPedSquad::kLeaderSlot), -1);
}

TEST_F(SquadAllocatorsTest, TheCarRideSeatsFollowersUpToThePassengerCapacity)
{
    AddFollowers(5);
    // Leaves a gap at slot 1, so that slot numbers and seat numbers no longer agree.
    squad().Expel(squad().PedInSlot(1));
    squad().Update();
    squad().SetDefaultTaskAllocator(4);
    for (int32_t i = 0; i < CPedSquad::kMembers; ++i)
        EXPECT_EQ(DefaultType(i), -1) << "the leader walks: " << i;

    CVehicleEntity* v = CarWithSeats(3);
    leader->vehicle = v;
    // The flag is set along with the vehicle pointer, so that the leader counts as seated in the
    // car.
    leader->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    squad().SetDefaultTaskAllocator(4);
    const auto* drive = static_cast<const CTaskComplexTaskList*>(orders().defaultTasks[CPedSquad::kLeaderSlot].task);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->steps[0]->GetTypeId(), 701);
    EXPECT_EQ(drive->steps[1]->GetTypeId(), 709);

    // Occupied slots 0, 2, 3 take seats 0, 1, 2; slot 4 is beyond the capacity.
    const int32_t seatOfSlot[] = {0, -1, 1, 2, -1};
    for (int32_t slot = 0; slot < 5; ++slot) {
        const auto* list = static_cast<const CTaskComplexTaskList*>(orders().defaultTasks[slot].task);
        // A missing list is expected for two reasons: slot 1 has no ped, and the ped in slot 4
        // would need seat 3 while the car has seats 0 to 2.
        if (seatOfSlot[slot] < 0) {
            EXPECT_EQ(list, nullptr) << slot;
            continue;
        }
        ASSERT_NE(list, nullptr) << slot;
        ASSERT_EQ(list->steps[0]->GetTypeId(), 700) << slot;
        // The entry task stores a door, not a seat. For slot 3 the expected value is therefore the
        // door that belongs to seat 2.
        EXPECT_EQ(static_cast<const CTaskComplexCarEntry*>(list->steps[0])->doorPreference,
                  CCarDoorAccess::DoorOfPassengerSeat(v, seatOfSlot[slot]))
            << slot;
        EXPECT_EQ(list->steps[1]->GetTypeId(), 709) << slot;
    }
}

// Seven followers and the leader fill the whole squad, so every slot must have a list. Steps 0 and
// 1 prepare the circle, and the later steps are the chat rounds.
TEST_F(SquadAllocatorsTest, TheChatCircleKeepsTwoPreparationStepsAndSixRounds)
{
    AddFollowers(7);
    squad().SetDefaultTaskAllocator(3);
    const CTaskComplexTaskList* lists[CPedSquad::kMembers];
    for (int32_t i = 0; i < CPedSquad::kMembers; ++i) {
        lists[i] = static_cast<const CTaskComplexTaskList*>(orders().defaultTasks[i].task);
        ASSERT_NE(lists[i], nullptr) << i;
        EXPECT_EQ(lists[i]->repeatMode, 1) << i;
        EXPECT_EQ(lists[i]->steps[0]->GetTypeId(), 903) << i;
        EXPECT_EQ(lists[i]->steps[1]->GetTypeId(), 902) << i;
    }
    // Each round has one speaker; everyone's step of a round lasts as long.
    for (int32_t step = 2; step < CTaskComplexTaskList::kSteps; ++step) {
        int32_t speakers = 0;
        // Stays at -1 until the first list has been read; its duration then becomes the one that
        // the others must match. Unequal lengths would let the members' lists drift apart, and two
        // could end up speaking at once.
        int32_t length = -1;
        for (const CTaskComplexTaskList* list : lists) {
            const CTask* t = list->steps[step];
            ASSERT_NE(t, nullptr) << step;
            const bool chat = t->GetTypeId() == CTaskSimpleChat::kTypeId;
            speakers += chat ? 1 : 0;
            // Both task classes have a duration, but they are separate types, so the cast has to
            // follow the type number read above.
            const int32_t d = chat ? static_cast<const CTaskSimpleChat*>(t)->duration
                                   : static_cast<const CTaskSimpleHoldStill*>(t)->duration;
            if (!chat) {
                EXPECT_EQ(t->GetTypeId(), 203) << step;
            }
            if (length < 0)
                length = d;
            EXPECT_EQ(d, length) << step;
        }
        EXPECT_EQ(speakers, 1) << step;
        // Both limits are included: a round lasts from 3000 up to 5999.
        EXPECT_GE(length, 3000);
        EXPECT_LE(length, 5999);
    }
}

} // namespace
