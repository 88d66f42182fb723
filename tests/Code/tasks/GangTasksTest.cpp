/*
 * Checks how gang leaders and followers choose their next child task, keep formation, leave the
 * squad and react to peds and cars nearby. Most tests hand a task a finished child and look at the
 * type id of the child it makes next, without running whole frames. Random choices are covered by
 * many draws with loose bounds or by searching for a seed that gives the wanted draw. The squad
 * comes from a static table and the road network is static too, so the fixture sets both up before
 * a test and clears them after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;


// Gives a test one squad with an appointed leader and no followers; AddMember puts the others in.
// Type ids checked below include 203 for holding still, 907 for seeking an entity, 912 for roaming
// and 920 for facing a target.
class GangTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // Starts from a network with no paths loaded by the test, which is what puts the leader
        // off the footpaths later on.
        CRoadNetwork::Init();
        index = CPedSquad::Allocate();
        ASSERT_GE(index, 0);
        // Points into the static table, so it is good only until TearDown disbands the squad.
        squad = &CPedSquad::squadTable[index];
        leader = world.AddPed(8);
        squad->AppointLeader(leader);
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the squad is gone before the world
        // and its peds are.
        CPedSquad::Disband(index);
        CRoadNetwork::Init();
    }
    CPedEntity* AddMember(const CVec3& at)
    {
        CPedEntity* ped = world.AddPed(8);
        ped->Teleport(at.x, at.y, at.z);
        squad->Enlist(ped);
        return ped;
    }
    // The task's next child after the given one finished.
    static CTask* After(CTaskComplex& task, CPedEntity* ped, CTask* finished)
    {
        // The task takes over the finished child, so callers pass a new object or release their
        // own. The child returned is not installed in the task and belongs to the caller.
        task.SetChild(finished);
        return task.MakeNextChild(ped);
    }

    TaskTestWorld world{{}, {kGangsGroup}};
    int32_t index = -1;
    CPedSquad* squad = nullptr;
    CPedEntity* leader = nullptr;
};

TEST_F(GangTasksTest, ASmallGangNeverStandsLongAndABigOneMostlyDoes)
{
    CPedEntity* member = AddMember(CVec3(1.0f, 0.0f, 0.0f));
    CTaskComplexGangLeader task(squad);
    // Counts the hold-still answers, first for leader and one member, then for a squad of five.
    int32_t stands = 0;
    for (int32_t i = 0; i < 200; ++i) {
        std::unique_ptr<CTask> next(After(task, leader, new CTaskComplexFaceTarget(member, 0.5f, 0.2f)));
        ASSERT_NE(next, nullptr);
        stands += next->GetTypeId() == 203;
        if (next->GetTypeId() == 912) {
            EXPECT_TRUE(task.wanderTimer.started);
        }
    }
    EXPECT_EQ(stands, 0) << "two members: always a timed wander";

    for (int32_t i = 0; i < 3; ++i)
        AddMember(CVec3(2.0f + static_cast<float>(i), 0.0f, 0.0f));
    for (int32_t i = 0; i < 200; ++i) {
        std::unique_ptr<CTask> next(After(task, leader, new CTaskComplexFaceTarget(member, 0.5f, 0.2f)));
        if (next->GetTypeId() == 203) {
            EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(next.get())->duration, 5000);
            ++stands;
        }
    }
    // About 192 of 200 are expected, so 170 leaves ample room for chance.
    EXPECT_GT(stands, 170) << "96 in 100 draws stand";

    // After standing, the leader turns to a member of its gang.
    std::unique_ptr<CTask> next(After(task, leader, new CTaskSimpleHoldStill(5000, 0, 0, 8.0f)));
    ASSERT_NE(next, nullptr);
    // Facing a member is one possible answer among others, so the target is checked only when that
    // task was chosen.
    if (next->GetTypeId() == 920) {
        const CWorldEntity* seen = static_cast<const CTaskComplexFaceTarget*>(next.get())->entity;
        EXPECT_TRUE(squad->Contains(static_cast<const CPedEntity*>(seen)));
    }
    task.SetChild(nullptr);
}

TEST_F(GangTasksTest, ALeaderOffTheFootpathsWandersFromTheNextSixteenthFrame)
{
    AddMember(CVec3(1.0f, 0.0f, 0.0f));
    CTaskComplexGangLeader task(squad);
    task.SetChild(new CTaskSimpleHoldStill(5000, 0, 0, 8.0f));
    task.scanTimer.Start(100000);   // no encounters
    // 17 is not a multiple of 16, so the task keeps its child and returns the same pointer. 32 is
    // one, and there it returns a new task, which the test then owns.
    CFrameClock::frameCounter = 17;
    EXPECT_EQ(task.SuperviseChild(leader), task.child);
    CFrameClock::frameCounter = 32;
    std::unique_ptr<CTask> wander(task.SuperviseChild(leader));
    ASSERT_NE(wander, nullptr);
    EXPECT_EQ(wander->GetTypeId(), 912);
    EXPECT_EQ(static_cast<CTaskComplexRoam*>(wander.get())->GetVariantKind(), CTaskComplexRoam::KIND_TIMED);
    EXPECT_TRUE(task.wanderTimer.started);
    // The wander time is drawn from 20000 up to but not including 60000 ms.
    EXPECT_GE(task.wanderTimer.interval, 20000);
    EXPECT_LT(task.wanderTimer.interval, 60000);
}

TEST_F(GangTasksTest, FollowersWalkTheTurningPatternAndAnchorTheStandingOne)
{
    CPedEntity* member = AddMember(CVec3(1.0f, 0.0f, 0.0f));
    leader->Teleport(10.0f, 10.0f, 0.0f);
    leader->heading = 3.14159265f / 2.0f;   // facing -x: right is +y
    leader->ApplyHeading();
    // Only the slot number and the leader matter here; the offset given is replaced by the first
    // update.
    CTaskComplexGangFollower follower(squad, leader, 3, CVec3(0.0f, 0.0f, 0.0f), 10.0f);
    (void)member;

    leader->currentMoveState = 4;
    follower.UpdateFormationOffset();
    // Slot 3 walks at (-1.25 right, -1.25 forward) of the leader.
    EXPECT_NEAR(follower.offset.x, 1.25f, 1e-5f);
    EXPECT_NEAR(follower.offset.y, -1.25f, 1e-5f);

    leader->currentMoveState = 1;
    follower.UpdateFormationOffset();
    EXPECT_EQ(follower.offset.x, -1.0f);
    EXPECT_EQ(follower.offset.y, 0.0f);
    EXPECT_EQ(follower.anchor.x, 10.0f);

    // Small moves of a standing leader keep the anchor; past 3.0 it is placed again.
    leader->Teleport(12.9f, 10.0f, 0.0f);
    // A marker value: if it survives the update, the offset was not worked out again.
    follower.offset = CVec3(5.0f, 5.0f, 0.0f);
    follower.UpdateFormationOffset();
    EXPECT_EQ(follower.offset.x, 5.0f);
    // The distance is taken from the anchor at x 10, not from the last position: 12.9 is 2.9 away
    // and 13.1 is 3.1 away, though this step itself is just 0.2.
    leader->Teleport(13.1f, 10.0f, 0.0f);
    follower.UpdateFormationOffset();
    EXPECT_EQ(follower.offset.x, -1.0f);
    EXPECT_FLOAT_EQ(follower.anchor.x, 13.1f);
}

TEST_F(GangTasksTest, AFollowerStuckOverThirtyFramesHoldsStill)
{
    CPedEntity* member = AddMember(CVec3(3.0f, 0.0f, 0.0f));
    CTaskComplexGangFollower follower(squad, leader, 0, CVec3(-1.0f, 1.0f, 0.0f), 10.0f);
    leader->currentMoveState = 4;
    // The rows sit on both sides of the limit: 30 stuck frames still seek the leader, 31 hold
    // still.
    struct Row {
        int32_t stuck;
        int32_t first;   // MakeFirstChild's answer
        int32_t next;    // after a finished seek while the leader walks
    } rows[] = {{0, 907, 907}, {30, 907, 907}, {31, 203, 203}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stuck);
        member->mind->stuckFrames = r.stuck;
        std::unique_ptr<CTask> first(follower.MakeFirstChild(member));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetTypeId(), r.first);
        if (r.first == 907) {
            EXPECT_TRUE(static_cast<CTaskComplexSeekEntity*>(first.get())->flags &
                        CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
        }
        // The first child is released to the follower as the finished one, so the row with 31
        // feeds back a hold-still and must get another.
        std::unique_ptr<CTask> next(After(follower, member, first.release()));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetTypeId(), r.next);
        if (r.next == 203) {
            EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(next.get())->duration, 500);
        }
    }
    follower.SetChild(nullptr);
}

TEST_F(GangTasksTest, ALeavingFollowerSignalsFarewellThenQuitsAndWanders)
{
    CPedEntity* member = AddMember(CVec3(3.0f, 0.0f, 0.0f));
    CTaskComplexGangFollower follower(squad, leader, 0, CVec3(-1.0f, 1.0f, 0.0f), 10.0f);
    follower.flags |= CTaskComplexGangFollower::FOLLOWER_LEAVING;
    // Leaving takes two steps. The finished hold-still leads to the farewell, and only when that
    // has finished does the follower quit the squad and return no child.
    std::unique_ptr<CTask> farewell(After(follower, member, new CTaskSimpleHoldStill(500, 0, 0, 8.0f)));
    ASSERT_NE(farewell, nullptr);
    ASSERT_EQ(farewell->GetTypeId(), 1210);
    EXPECT_EQ(After(follower, member, farewell.release()), nullptr);
    EXPECT_FALSE(squad->Contains(member));
    // The wander is not returned as a child; it is placed in the ped's default slot, so that the
    // ped has something to do once the follower has ended.
    const CTask* wander = member->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault);
    ASSERT_NE(wander, nullptr);
    EXPECT_EQ(static_cast<const CTaskComplexRoam*>(wander)->GetVariantKind(), CTaskComplexRoam::KIND_TIMED);
    follower.SetChild(nullptr);
}

// A leaving follower that is itself the ped's default task is not replaced under its own feet by the wander: it
// quits the squad and ends with no child.
TEST_F(GangTasksTest, ALeavingFollowerThatIsTheDefaultTaskQuitsWithoutReplacingItself)
{
    CPedEntity* member = AddMember(CVec3(3.0f, 0.0f, 0.0f));
    CPedTaskManager& tasks = member->mind->taskManager;
    tasks.AssignPrimary(new CTaskComplexGangFollower(squad, leader, 0, CVec3(-1.0f, 1.0f, 0.0f), 10.0f),
                        CPedTaskManager::kSlotDefault);
    auto* follower = static_cast<CTaskComplexGangFollower*>(tasks.GetPrimary(CPedTaskManager::kSlotDefault));
    ASSERT_NE(follower, nullptr);
    ASSERT_EQ(follower->GetTypeId(), 1207);
    follower->flags |= CTaskComplexGangFollower::FOLLOWER_LEAVING;
    // Held by a plain pointer because the next call gives it to the follower.
    CTask* farewell = After(*follower, member, new CTaskSimpleHoldStill(500, 0, 0, 8.0f));
    ASSERT_NE(farewell, nullptr);
    ASSERT_EQ(farewell->GetTypeId(), 1210);
    EXPECT_EQ(After(*follower, member, farewell), nullptr);
    EXPECT_FALSE(squad->Contains(member));
    // The same pointer must still be in the slot; a wander put there would have destroyed the
    // follower in the middle of its own call.
    EXPECT_EQ(tasks.GetPrimary(CPedTaskManager::kSlotDefault), follower);
    follower->SetChild(nullptr);
    // The slot owns the follower, so emptying it destroys the task while the squad and leader it
    // was built with still exist.
    tasks.AssignPrimary(nullptr, CPedTaskManager::kSlotDefault);
}

TEST_F(GangTasksTest, ARecruitOfTheGangsTypeIsEnlistedAndPairedWithTheNearestMember)
{
    CPedEntity* member = AddMember(CVec3(0.0f, 0.0f, 0.0f));
    // With the recruit at x 6, the member at 0 is 6 away and the leader at -5 is 11 away, so the
    // member has to be the partner.
    leader->Teleport(-5.0f, 0.0f, 0.0f);
    CPedEntity* recruit = world.AddPed(8);
    recruit->creatorKind = PED_CREATOR_RANDOM;
    recruit->Teleport(6.0f, 0.0f, 0.0f);
    // The scanner's first slot is filled by hand instead of running a scan, and is released again
    // at the end of the test.
    TrackRef(leader->mind->pedScanner.entities[0], static_cast<CWorldEntity*>(recruit));

    // A seed whose first encounter draw is 20.
    uint32_t seed = 1;
    for (;; ++seed) {
        GameRandomSeed(seed);
        if (GameRandomBelow(100) == 20)
            break;
    }
    // The search has used up the draw, so the generator is seeded again. Any draw added before the
    // encounter choice would shift the outcome.
    GameRandomSeed(seed);
    CTaskComplexGangLeader task(squad);
    task.ScanForEncounters(leader);
    EXPECT_TRUE(squad->HasFollower(recruit));
    EXPECT_NE(recruit->mind->eventQueue.FindByType(32), nullptr) << "ordered to follow the gang";
    const auto* theirs = static_cast<const CEventKind70*>(recruit->mind->eventQueue.FindByType(70));
    const auto* ours = static_cast<const CEventKind70*>(member->mind->eventQueue.FindByType(70));
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(ours, nullptr);
    // The two events name each other as partner and share one kind, while the flag tells the sides
    // apart: 1 for the recruit, 0 for the member.
    EXPECT_EQ(theirs->partner.Get(), member);
    EXPECT_EQ(theirs->flag, 1);
    EXPECT_EQ(ours->partner.Get(), recruit);
    EXPECT_EQ(ours->flag, 0);
    EXPECT_EQ(ours->kind, theirs->kind);
    EXPECT_LT(theirs->kind, 7);
    EXPECT_EQ(task.scanTimer.interval, 10000);
    UntrackRef(leader->mind->pedScanner.entities[0]);
}

TEST_F(GangTasksTest, TheEmptyCarScanPassesOverMissionCars)
{
    // A seed whose first encounter draw is below 5.
    uint32_t seed = 1;
    for (;; ++seed) {
        GameRandomSeed(seed);
        if (GameRandomBelow(100) < 5)
            break;
    }
    struct Case {
        uint8_t source;
        bool released;   // a mission car the mission has let go of
        bool leanedOn;
    };
    // Source 2 is the mission car. It is passed over until the mission releases it, while sources
    // 1 and 3 are accepted as they are.
    const Case cases[] = {{1, false, true}, {3, false, true}, {2, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        auto* car = new CVehicleEntity(c.source);
        ASSERT_NE(car, nullptr);
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        car->SetPosition(CVec3(3.0f, 0.0f, 0.0f));
        if (c.released)
            CScriptEngine::ReleaseMissionVehicle(car);
        TrackRef(leader->mind->vehicleScanner.entities[0], static_cast<CWorldEntity*>(car));
        GameRandomSeed(seed);
        // A new task for each case, so that the timer starts out unset and cannot carry over the
        // 60000 of an earlier one.
        CTaskComplexGangLeader task(squad);
        task.ScanForEncounters(leader);
        // The 60000 ms pause serves as the sign that the car was taken up; the interval counts
        // only if the timer was started.
        EXPECT_EQ(task.scanTimer.started && task.scanTimer.interval == 60000, c.leanedOn)
            << "source " << int(c.source) << (c.released ? " released" : "");
        // The scanner's reference has to go before the car it points to is deleted.
        UntrackRef(leader->mind->vehicleScanner.entities[0]);
        delete car;
    }
}

TEST_F(GangTasksTest, IdleAnimsFollowTheProp)
{
    CPedEntity* member = AddMember(CVec3(1.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < 100; ++i) {
        // With no prop given, the choice must fall within the eight ids from 279 to 286.
        const int32_t anim = ChooseGangIdleAnim(member, nullptr);
        EXPECT_GE(anim, 279);
        EXPECT_LE(anim, 286);
    }
}

} // namespace
