/*
 * Checks the choice a ped makes in water, the step from swimming to climbing, and when waiting for
 * another ped's area, riding an escalator and waiting in place end or go on. Most checks call
 * MakeFirstChild, MakeNextChild or Perform by hand, so a single decision is seen without running
 * the game. The follower check instead gives its task to the ped's task manager and runs a frame,
 * since the collision bit is watched while the task runs. Squads and the area phase are static, so
 * TearDown resets them for the next test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/WaterTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

class WaterTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        // Cleared so that drowning does not decide the cases about treading water and swimming;
        // the drowning case sets it itself.
        ped->admitsDrowning = 0;
    }
    void TearDown() override
    {
        CInteriorLinkMarkers::phase = 0;
        testkit::ResetPedSquads();
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(WaterTasksTest, InWaterDecision)
{
    CPedEntity* player = world.AddPed(0);
    CPlayerData data;
    player->playerData = &data;
    CPedStats swimmer{};
    // The index is the one field this test sets, and it has to turn the result from treading water
    // (400) into swimming (1304).
    swimmer.index = 38;
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int32_t child;
        std::function<void(const CTask&)> check;
    };
    const auto noTarget = [](const CTask& t) {
        EXPECT_EQ(static_cast<const CTaskSimpleSwim&>(t).targetPed, nullptr);
    };
    // The same ped goes through every row, so each setUp changes it from the plain state that the
    // end of the loop restores. The ids are 400 for treading water, 1304 for swimming and 217 for
    // drowning.
    const Case cases[] = {
        {"others tread water", [] {}, 400,
         [](const CTask& t) { EXPECT_EQ(static_cast<const CTaskSimplePlayAnim&>(t).animId, 14); }},
        {"a ped of a swimming stat type swims", [&] { ped->pedStats = &swimmer; }, 1304, noTarget},
        {"a can-drown ped drowns", [&] { ped->admitsDrowning = 1; }, 217, nullptr},
        {"follows a player leading its squad",
         [&] {
             CPedSquad::squadInUse[0] = 1;
             CPedSquad::squadTable[0].AppointLeader(player);
             CPedSquad::squadTable[0].Enlist(ped);
         },
         1304, [&](const CTask& t) { EXPECT_EQ(static_cast<const CTaskSimpleSwim&>(t).targetPed, player); }},
        {"a mission ped swims on to its point",
         [&] {
             // The ped stands at the origin, so a swim target with x 7 can only have come from the
             // reach-point task in primary slot 3.
             ped->creatorKind = PED_CREATOR_MISSION;
             ped->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, CVec3(7.0f, 8.0f, 0.0f), 0.5f), 3);
         },
         1304, [](const CTask& t) { EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleSwim&>(t).targetPoint.x, 7.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        CTaskComplexInWater water;
        CTask* child = water.MakeFirstChild(ped);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->GetTypeId(), c.child);
        if (c.check)
            c.check(*child);
        // The child was never passed to SetChild, so the test still has to delete it.
        delete child;
        ped->pedStats = nullptr;
        ped->admitsDrowning = 0;
        ped->creatorKind = PED_CREATOR_RANDOM;
        // Empties the slot the mission case filled.
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        testkit::ResetPedSquads();
    }
    // The player is a different ped from the one in the table, so it gets its own check after the
    // loop.
    CTaskComplexInWater water;
    CTask* child = water.MakeFirstChild(player);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetTypeId(), 1304) << "players swim";
    delete child;
    // data is a local of this test while the ped belongs to the fixture's world, so the pointer is
    // dropped before data goes away.
    player->playerData = nullptr;
}

TEST_F(WaterTasksTest, LedgeHeightGivesTheClimbClass)
{
    CPedEntity* ledge = world.AddPed();
    // The ped is at height 0, so the z of the ledge point is the rise itself: 1.2 gives class 2
    // and 1.5 gives class 1, with the switch somewhere between.
    for (const auto& [rise, heightClass] : {std::pair{1.2f, 2}, std::pair{1.5f, 1}}) {
        CTaskComplexInWater water;
        auto* swim = new CTaskSimpleSwim(nullptr, nullptr);
        swim->SetLedgeEntity(ledge);
        swim->ledgePoint = CVec3(0.0f, 1.0f, rise);
        // MakeNextChild decides from the child that is set, so the swim must be in place first.
        // The test deletes only the climb it gets back.
        water.SetChild(swim);
        CTask* climb = water.MakeNextChild(ped);
        ASSERT_TRUE(climb);
        ASSERT_EQ(climb->GetTypeId(), 254);
        EXPECT_EQ(static_cast<CTaskSimpleClimb*>(climb)->targetStage, heightClass) << rise;
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_FALLING));
        delete climb;
    }
    // A swim without a ledge ends the task.
    CTaskComplexInWater water;
    water.SetChild(new CTaskSimpleSwim(nullptr, nullptr));
    EXPECT_EQ(water.MakeNextChild(ped), nullptr);
}

TEST_F(WaterTasksTest, WaitingForTheSameArea)
{
    CPedEntity* other = world.AddPed();
    struct Case {
        const char* what;
        uint8_t otherArea;
        uint8_t transition;
        bool inVehicle;
        bool finishes;
    };
    // Finishing takes both the same area and a phase of 0: the second row breaks the phase, the
    // last two break the area, and a vehicle makes no difference.
    const Case cases[] = {
        {"same area", 0, 0, false, true},
        {"same area during a transition", 0, 1, false, false},
        {"another area", 3, 0, false, false},
        {"another area, in a vehicle", 3, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other->m_area = c.otherArea;
        CInteriorLinkMarkers::phase = c.transition;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.inVehicle);
        CTaskSimpleWaitForSameArea wait(other);
        EXPECT_EQ(wait.Perform(ped), c.finishes);
        CTaskSimpleFollowIntoArea follow(other);
        EXPECT_EQ(follow.Perform(ped), c.finishes);
        // Only a follow that finishes must leave the collision bit on; the other rows make no
        // claim about it.
        if (c.finishes) {
            EXPECT_TRUE(ped->m_flags & ENTITY_FLAG_USES_COLLISION);
        }
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }
    CInteriorLinkMarkers::phase = 0;
    // Area 3 keeps the follow from finishing, so the pointer below stays usable after the frame.
    other->m_area = 3;

    // A follower running the task has its collision bit off until the leader is in its area or it is stopped.
    auto* follow = new CTaskSimpleFollowIntoArea(other);
    ped->mind->taskManager.AssignPrimary(follow, 3);
    world.Frame();
    EXPECT_EQ(follow->foundRunning, 1);
    EXPECT_FALSE(ped->m_flags & ENTITY_FLAG_USES_COLLISION);
    // An urgent abort is refused; an immediate one is accepted and has to give the collision bit
    // back at once.
    EXPECT_FALSE(follow->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_TRUE(follow->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_TRUE(ped->m_flags & ENTITY_FLAG_USES_COLLISION);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);

    // Without anyone to wait for, the wait ends.
    CTaskSimpleWaitForSameArea wait(nullptr);
    EXPECT_TRUE(wait.Perform(ped));
}

TEST_F(WaterTasksTest, EscalatorEndsOffTheStepAndWaitInPlaceHoldsOn)
{
    // The ped stands at the origin with no escalator around it, so the ride is over on its first
    // Perform.
    CTaskSimpleStandOnEscalator ride(0, 1, 0, 8.0f);
    EXPECT_TRUE(ride.Perform(ped)) << "no step under the ped";

    CTaskComplexWaitInPlace wait;
    wait.SetChild(wait.MakeFirstChild(ped));
    ASSERT_TRUE(wait.child);
    EXPECT_EQ(wait.child->GetTypeId(), 203);
    // The next child is chosen with the first still set. A null result would end the task, so a
    // second child of type 203 shows that the wait goes on.
    wait.SetChild(wait.MakeNextChild(ped));
    ASSERT_TRUE(wait.child);
    EXPECT_EQ(wait.child->GetTypeId(), 203) << "holds on after the hold ends";
}

} // namespace
