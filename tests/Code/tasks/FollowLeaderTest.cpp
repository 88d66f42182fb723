/*
 * Checks how three follow-leader tasks choose their child task, by calling MakeFirstChild,
 * SuperviseChild and MakeNextChild directly and comparing the type number of the answer. The test
 * plays the caller's part: an answer that differs from the current child has to be adopted through
 * SetChild, the same pointer means the child goes on, and null ends the follow. The choice depends
 * on where leader and follower stand, which vehicle they sit in and whether they share a squad, so
 * the fixture sets that state by hand. Tear-down undoes it before the cars are destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FollowLeaderTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

int32_t FollowTypeOfTask(const CTask* task) { return task ? task->GetTypeId() : -1; }

class FollowLeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // The leader's car: a box 2 wide and 5 long, so its bounding radius is about 2.9.
        car.reset(new CVehicleEntity);
        car->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f)));
        car->GetFullMatrix().position = CVec3(0.0f, 0.0f, 0.0f);
        car->maxPassengers = 1;
        other.reset(new CVehicleEntity);
        other->SetModelIndexOnly(car->m_modelIndex);
        other->GetFullMatrix().position = CVec3(30.0f, 0.0f, 0.0f);
        leader = world.AddPed(8);
        follower = world.AddPed(8);
        PedAt(leader, CVec3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        if (squadIndex >= 0)
            CPedSquad::Disband(squadIndex);
        // Tasks are aborted and the vehicle pointers cleared while both cars still exist, so
        // neither a ped nor its tasks outlive a vehicle they refer to. The pointers are null when
        // SetUp stopped early.
        for (CPedEntity* p : {leader, follower})
            if (p) {
                p->mind->taskManager.AbortAndDeleteAll();
                GetOut(p);
            }
        car.reset();
        other.reset();
    }
    static void PedAt(CPedEntity* p, const CVec3& at) { p->GetFullMatrix().position = at; }
    // Seats the ped by state alone: pointer and flag change together, and no entry task runs. The
    // car's passengerCount is not written here, so a test that depends on free seats sets it
    // itself.
    static void GetIn(CPedEntity* p, CVehicleEntity* v)
    {
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    static void GetOut(CPedEntity* p)
    {
        p->SetVehicle(nullptr);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }
    void JoinSquad()
    {
        squadIndex = CPedSquad::Allocate();
        ASSERT_GE(squadIndex, 0);
        CPedSquad::squadTable[squadIndex].AppointLeader(leader);
        CPedSquad::squadTable[squadIndex].Enlist(follower);
    }
    // The formation task with the child of the type given in place (700 boarding the leader's car).
    std::unique_ptr<CTaskComplexFollowLeaderInFormation> Formation(float stay, int32_t childType)
    {
        std::unique_ptr<CTaskComplexFollowLeaderInFormation> task(
            new CTaskComplexFollowLeaderInFormation(nullptr, leader, CVec3(1.0f, -1.0f, 0.0f), stay));
        // The child's type is given outright, so a test can begin supervision from a wait, a hold
        // or a boarding without first playing through the events that lead there.
        task->SetChild(task->BuildChild(childType, follower));
        return task;
    }

    TaskTestWorld world;
    std::unique_ptr<CVehicleEntity> car;
    std::unique_ptr<CVehicleEntity> other;
    CPedEntity* leader = nullptr;
    CPedEntity* follower = nullptr;
    int32_t squadIndex = -1;
};

TEST_F(FollowLeaderTest, AFormationFollowerStopsWhenItsLeaderDrivesAwayAndFollowsAgainOnFoot)
{
    JoinSquad();
    const float radius = car->BoundingRadius();
    // The last case stands at 2.0 and must lie within the car's radius, where a follower outside a
    // squad would board if a seat were free.
    ASSERT_GT(radius, 2.0f);
    // With a stay of 10 and a driving leader, a seek gives up at 12 but goes on at 9. Once the
    // leader is on foot, a wait turns back into a seek at 9, not at 11. With a stay of -1 the seek
    // survives at 12, and a hold goes back to seeking at 0.9 but not at 1.1, so there the change
    // lies close to 1.
    const struct {
        const char* what;
        float stay;
        float distance;   // follower to leader
        bool leaderDrives;
        int32_t child;    // before
        int32_t answer;   // the child type supervision answers
    } cases[] = {
        {"12 away from a leader who drives off", 10.0f, 12.0f, true, 907, 202},
        {"9 away from a leader who drives off", 10.0f, 9.0f, true, 907, 907},
        {"built by the any-means task", -1.0f, 12.0f, true, 907, 907},
        {"waiting while the leader drives", 10.0f, 5.0f, true, 202, 202},
        {"waiting, leader on foot 11 away", 10.0f, 11.0f, false, 202, 202},
        {"waiting, leader on foot 9 away", 10.0f, 9.0f, false, 202, 907},
        {"holding, leader on foot 9 away", 10.0f, 9.0f, false, 203, 907},
        {"any-means hold, 1.1 from the leader", -1.0f, 1.1f, false, 203, 203},
        {"any-means hold, 0.9 from the leader", -1.0f, 0.9f, false, 203, 907},
        {"a squad member holding by the car", 10.0f, 2.0f, true, 203, 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PedAt(follower, CVec3(c.distance, 0.0f, 0.0f));
        if (c.leaderDrives)
            GetIn(leader, car.get());
        auto task = Formation(c.stay, c.child);
        CTask* before = task->child;
        std::unique_ptr<CTask> answer(task->SuperviseChild(follower));
        EXPECT_EQ(FollowTypeOfTask(answer.get()), c.answer);
        if (c.child == 907 && c.leaderDrives) {
            // The seek's arrival radius becomes the car's bounding radius either way.
            const auto* seek = static_cast<const CTaskComplexSeekEntity*>(before);
            // Reading the old child is still valid here, because answering a replacement does not
            // drop it; that happens when SetChild is called.
            EXPECT_EQ(seek->arrivalRadius, radius);
        }
        if (answer.get() == before) {
            // The same pointer still belongs to the formation task, and keeping it here would
            // delete it twice.
            answer.release();
        } else if (c.answer == 202) {
            EXPECT_EQ(static_cast<const CTaskSimpleTimedWait*>(answer.get())->duration, 2000);
        } else if (c.answer == 907) {
            EXPECT_EQ(static_cast<const CTaskComplexSeekEntity*>(answer.get())->entity, leader);
        }
        GetOut(leader);
    }

    // A wait runs out into another wait; a seek that ends by a standing leader holds for 500 ms.
    auto task = Formation(10.0f, 202);
    // The follower still stands 2 from a leader on foot, yet the finished wait leads to a new
    // wait. Returning to the seek is left to SuperviseChild, as in the row that waits at 9.
    std::unique_ptr<CTask> next(task->MakeNextChild(follower));
    EXPECT_EQ(FollowTypeOfTask(next.get()), 202);
    task->SetChild(task->BuildChild(907, follower));
    leader->requestedMoveState = 1;
    next.reset(task->MakeNextChild(follower));
    ASSERT_EQ(FollowTypeOfTask(next.get()), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(next.get())->duration, 500);
    leader->requestedMoveState = 4;
    next.reset(task->MakeNextChild(follower));
    EXPECT_EQ(FollowTypeOfTask(next.get()), 907);
}

TEST_F(FollowLeaderTest, AFollowerOfNoSquadBoardsTheLeadersCarOnlyWithASeatFree)
{
    // JoinSquad is not called in this test, and that opens the boarding branch: the same hold at
    // distance 2 stayed a hold for a squad member.
    GetIn(leader, car.get());
    PedAt(follower, CVec3(2.0f, 0.0f, 0.0f));   // inside the car's bounding radius
    for (const uint8_t taken : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(taken));
        car->passengerCount = taken;
        auto task = Formation(10.0f, 203);
        CTask* hold = task->child;
        std::unique_ptr<CTask> answer(task->SuperviseChild(follower));
        if (taken) {
            EXPECT_EQ(answer.get(), hold) << "the car is full: it keeps holding";
            answer.release();
        } else {
            ASSERT_EQ(FollowTypeOfTask(answer.get()), 700);
            EXPECT_EQ(static_cast<const CTaskComplexCarEntry*>(answer.get())->vehicle, car.get());
        }
    }

    // Outside the radius but within the stay distance it walks up to the car instead.
    PedAt(follower, CVec3(5.0f, 0.0f, 0.0f));
    // The loop left the count at 1, so the seat is freed again; the follower at 5 is then kept
    // from boarding by distance alone.
    car->passengerCount = 0;
    auto task = Formation(10.0f, 203);
    std::unique_ptr<CTask> answer(task->SuperviseChild(follower));
    EXPECT_EQ(FollowTypeOfTask(answer.get()), 907);

    // When the leader gets out again the boarding stops once the entry lets go, and the follower seeks.
    task = Formation(10.0f, 700);
    GetOut(leader);
    auto* entry = static_cast<CTaskComplex*>(task->child);
    EXPECT_EQ(task->SuperviseChild(follower), entry) << "an entry that has not started walking refuses";
    // Giving the entry a walk to the car door puts it in a stage where it can be stopped, and the
    // next supervision may then replace it with a seek.
    entry->SetChild(new CTaskComplexGoToCarDoor(car.get(), 4, false, 0, 10000, 0.5f, 0.0f, 50.0f));
    answer.reset(task->SuperviseChild(follower));
    EXPECT_EQ(FollowTypeOfTask(answer.get()), 907);
}

TEST_F(FollowLeaderTest, AFollowerInAVehicleRidesWithItsLeaderOrGetsOut)
{
    GetIn(leader, car.get());
    GetIn(follower, car.get());
    CTaskComplexFollowLeaderInFormation task(nullptr, leader, CVec3(1.0f, 0.0f, 0.0f), 10.0f);
    // Both sit in the same car, which decides the choice: a shared vehicle gives a ride, while
    // different vehicles, tested below, make the follower get out of its own.
    task.SetChild(task.MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(task.child), 709);
    EXPECT_EQ(static_cast<const CTaskSimpleDriveCar*>(task.child)->vehicle, car.get());
    // The ride stays whatever the leader does.
    for (const bool leaderIn : {true, false}) {
        if (!leaderIn)
            GetOut(leader);
        PedAt(leader, CVec3(50.0f, 0.0f, 0.0f));
        EXPECT_EQ(task.SuperviseChild(follower), task.child);
    }
    std::unique_ptr<CTask> next(task.MakeNextChild(follower));
    EXPECT_EQ(FollowTypeOfTask(next.get()), 907) << "when the ride ends it seeks";

    GetOut(follower);
    GetIn(follower, other.get());
    GetIn(leader, car.get());
    // The leader is back in the first car while the follower sits in another, so the task to leave
    // must name the follower's vehicle, not the leader's.
    next.reset(task.MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(next.get()), 704);
    EXPECT_EQ(static_cast<const CTaskComplexGetOutOfCar*>(next.get())->vehicle, other.get());
    task.SetChild(nullptr);
}

TEST_F(FollowLeaderTest, ALostLeaderEndsTheFollowAndGetsADriverOutOfItsVehicle)
{
    auto* gone = new CPedEntity(8);
    ASSERT_NE(gone, nullptr);
    gone->GetFullMatrix().position = CVec3(5.0f, 0.0f, 0.0f);
    CTaskComplexFollowLeaderInFormation formation(nullptr, gone, CVec3(1.0f, 0.0f, 0.0f), 10.0f);
    formation.SetChild(formation.MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(formation.child), 907);
    CTaskComplexFollowLeaderAnyMeans anyMeans(nullptr, gone, CVec3(1.0f, 0.0f, 0.0f));
    anyMeans.SetChild(anyMeans.MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(anyMeans.child), 913);
    CTaskComplexFollowLeaderInCar inCar(gone, CVec3(1.0f, 0.0f, 0.0f));
    GetIn(follower, other.get());
    inCar.SetChild(inCar.MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(inCar.child), 710);

    delete gone;
    // Deleting the ped clears the formation's pointer to it, so the calls below take the
    // lost-leader path rather than reading freed memory.
    EXPECT_EQ(formation.leader, nullptr);
    EXPECT_EQ(formation.SuperviseChild(follower), nullptr);
    EXPECT_EQ(formation.MakeNextChild(follower), nullptr);
    EXPECT_EQ(anyMeans.SuperviseChild(follower), nullptr);
    EXPECT_EQ(anyMeans.MakeFirstChild(follower), nullptr);
    std::unique_ptr<CTask> leave(inCar.SuperviseChild(follower));
    ASSERT_EQ(FollowTypeOfTask(leave.get()), 714);
    // Ownership of the new task passes to inCar, whose next supervision has to recognise it as the
    // way out already begun and return the same pointer.
    inCar.SetChild(leave.release());
    EXPECT_EQ(inCar.SuperviseChild(follower), inCar.child) << "the way out is not begun again every frame";
}

TEST_F(FollowLeaderTest, TheAnyMeansFollowerSwitchesBetweenFootAndCarAndReAimsOncePerSecond)
{
    const CVec3 offset(2.0f, -3.0f, 0.0f);
    CTaskComplexFollowLeaderAnyMeans task(nullptr, leader, offset);
    task.SetChild(task.MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(task.child), 913);
    EXPECT_EQ(static_cast<const CTaskComplexFollowLeaderInFormation*>(task.child)->stayDistance, -1.0f);
    EXPECT_EQ(task.SuperviseChild(follower), task.child) << "the leader walks";

    GetIn(leader, car.get());
    std::unique_ptr<CTask> drive(task.SuperviseChild(follower));
    ASSERT_EQ(FollowTypeOfTask(drive.get()), 922);
    task.SetChild(drive.release());

    // After the drive: a timed ride in a vehicle, a hold on foot; then the drive again while the leader drives.
    for (const bool followerIn : {true, false}) {
        if (followerIn)
            GetIn(follower, other.get());
        else
            GetOut(follower);
        std::unique_ptr<CTask> next(task.MakeNextChild(follower));
        ASSERT_EQ(FollowTypeOfTask(next.get()), followerIn ? 719 : 203);
        task.SetChild(next.release());
        // The ride or hold stays the current child for both calls below; only the leader's state
        // changes between them, from driving (922) to on foot (913).
        next.reset(task.MakeNextChild(follower));
        EXPECT_EQ(FollowTypeOfTask(next.get()), 922);
        GetOut(leader);
        next.reset(task.MakeNextChild(follower));
        EXPECT_EQ(FollowTypeOfTask(next.get()), 913);
        GetIn(leader, car.get());
        // Restores what the next pass starts from: a leader in the car and a drive as the child
        // that ends. After the last pass it supplies the drive examined below.
        task.SetChild(task.BuildChild(922, follower));
    }

    // The drive aims at the leader's place and follows it once per 1000 ms.
    GetIn(follower, other.get());
    PedAt(leader, CVec3(10.0f, 0.0f, 0.0f));
    auto* inCar = static_cast<CTaskComplexFollowLeaderInCar*>(task.child);
    inCar->SetChild(inCar->MakeFirstChild(follower));
    ASSERT_EQ(FollowTypeOfTask(inCar->child), 710);
    auto* driveTo = static_cast<CTaskComplexDriveToPosition*>(inCar->child);
    EXPECT_EQ(driveTo->targetPoint.x, 12.0f);
    EXPECT_EQ(driveTo->targetPoint.y, -3.0f);
    EXPECT_EQ(driveTo->arrivalRadius, 8.0f);
    EXPECT_EQ(driveTo->speed, 30.0f);

    PedAt(leader, CVec3(20.0f, 0.0f, 0.0f));
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 999);
    // At 999 the interval is one millisecond short; at 1000 the target becomes 20 + 2 = 22,
    // written into the same drive task instead of a new one. Another 500 is too early after the
    // restart, so 30 + 2 = 32 is not taken over yet.
    EXPECT_EQ(inCar->SuperviseChild(follower), driveTo);
    EXPECT_EQ(driveTo->targetPoint.x, 12.0f) << "not every frame";
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1);
    EXPECT_EQ(inCar->SuperviseChild(follower), driveTo) << "the drive goes on";
    EXPECT_EQ(driveTo->targetPoint.x, 22.0f);
    PedAt(leader, CVec3(30.0f, 0.0f, 0.0f));
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 500);
    inCar->SuperviseChild(follower);
    EXPECT_EQ(driveTo->targetPoint.x, 22.0f) << "the timer was restarted";
}

} // namespace
