/*
 * Checks how a ped reacts to a dead body, to being aimed at, and to an order to fire until someone
 * comes close, and which task ids count as a gun threat. No frame loop runs: a test builds the
 * parent task on the stack, installs its first child, then moves it on with Advance and checks the
 * type number of the child that results. SuperviseChild is called separately to see whether the
 * running child is kept, adjusted in place or ended with null. Time stands still unless a test
 * sets the clock. The tests share two peds, one at the origin and one ten units away along +y.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/objects/WeaponData.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/ThreatReactionTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/tasks/TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;

class ThreatReactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        other = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        other->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
        // One test points the ped at a statistics record on its own stack. TearDown puts this
        // pointer back even when a fatal assertion leaves that test early, so the world is not
        // torn down with a dangling record.
        savedStats = ped->pedStats;
    }
    void TearDown() override
    {
        ped->pedStats = savedStats;
        // The vehicle a test seats the ped in is a local of that test and is already destroyed
        // here, so the ped has to let go of it before the world goes.
        ped->vehicle = nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }
    // Ends the running child and starts the next one; the next child's type.
    static int32_t Advance(CTaskComplex& task, CPedEntity* who)
    {
        // The argument is evaluated first, so the finished child is still task.child while the
        // next one is chosen.
        task.SetChild(task.MakeNextChild(who));
        return TypeOf(task.child);
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* other = nullptr;
    CPedStats* savedStats = nullptr;
};

TEST_F(ThreatReactionTest, APasserByWalksUpToTheBodyLooksAndWalksBack)
{
    auto* body = new CPedEntity(4);
    ASSERT_NE(body, nullptr);
    // From the origin this is 10 units away on the ground, direction (0.6, 0.8). Stopping 2 units
    // short takes off (1.2, 1.6), which gives the point (4.8, 6.4) expected below.
    body->SetPosition(CVec3(6.0f, 8.0f, 0.5f));
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CTaskComplexInvDeadPed task(body);
    task.SetChild(task.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(task.child), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(task.child)->duration, 1000);
    EXPECT_GE(task.lookTime, 5000);
    EXPECT_LE(task.lookTime, 6999);

    ASSERT_EQ(Advance(task, ped), 903);
    // A reference into the running child. It stays valid because supervision answers with the same
    // child below and moves its target in place.
    const auto& run = *static_cast<const CTaskComplexReachPointAndWait*>(task.child);
    // 2 units short of the body along the line from the ped, at the body's height.
    EXPECT_NEAR(run.target.x, 6.0f - 1.2f, 1e-4f);
    EXPECT_NEAR(run.target.y, 8.0f - 1.6f, 1e-4f);
    EXPECT_FLOAT_EQ(run.target.z, 0.5f);
    EXPECT_FLOAT_EQ(run.radius, 0.5f);

    // The body is dragged more than a unit: the run follows; less, it keeps its point.
    body->SetPosition(CVec3(6.0f, 8.5f, 0.5f));
    EXPECT_EQ(task.SuperviseChild(ped), task.child);
    EXPECT_NEAR(run.target.y, 6.4f, 1e-4f);
    // Three units from where the body lay at first. By the same rule the new point has y = 11 - 2
    // * 11 / 12.53, about 9.24, so the bound of 8 tells it clearly from the old 6.4.
    body->SetPosition(CVec3(6.0f, 11.0f, 0.5f));
    EXPECT_EQ(task.SuperviseChild(ped), task.child);
    EXPECT_GT(run.target.y, 8.0f);

    // Two units short of the body, as if the run had arrived.
    ped->SetPosition(CVec3(6.0f, 9.0f, 0.0f));
    ASSERT_EQ(Advance(task, ped), 902);
    // Headings from -pi to pi all lie above -3.2, so this accepts any normal angle and does not
    // pin one.
    EXPECT_GT(task.faceHeading, -3.2f);
    ASSERT_EQ(Advance(task, ped), 1210);
    ASSERT_EQ(Advance(task, ped), 400);
    EXPECT_EQ(static_cast<const CTaskSimplePlayAnim*>(task.child)->animId, 4);
    EXPECT_EQ(static_cast<const CTaskSimplePlayAnim*>(task.child)->animGroup, ped->animGroup);
    ASSERT_EQ(Advance(task, ped), 900);
    // The walk back aims at the place where the ped stood when the task began, not at (6, 9) where
    // it was put since.
    const auto& back = *static_cast<const CTaskSimpleReachPoint*>(task.child);
    EXPECT_FLOAT_EQ(back.target.x, 0.0f);
    EXPECT_FLOAT_EQ(back.target.y, 0.0f);
    EXPECT_EQ(back.moveMode, 4);
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    delete body;
}

// A body removed at any stage ends the investigation at the next look.
TEST_F(ThreatReactionTest, ARemovedBodyEndsTheInvestigationAtOnce)
{
    // The stage is the number of steps taken: 0 is the first pause (203), then the run (903), the
    // turn (902), the look (1210) and the anim (400). After the anim comes the walk back, which
    // needs no body, so stage 4 is left out of the last check.
    for (int32_t stage = 0; stage < 5; ++stage) {
        SCOPED_TRACE(stage);
        auto* body = new CPedEntity(4);
        ASSERT_NE(body, nullptr);
        body->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
        CTaskComplexInvDeadPed task(body);
        task.SetChild(task.MakeFirstChild(ped));
        for (int32_t i = 0; i < stage; ++i)
            Advance(task, ped);
        ASSERT_NE(task.child, nullptr);
        delete body;
        // The deletion itself clears the task's pointer. Both calls below depend on that, as they
        // would otherwise read a destroyed ped.
        EXPECT_EQ(task.deadPed, nullptr);
        EXPECT_EQ(task.SuperviseChild(ped), nullptr);
        // Steps that lead to the body are not built without it.
        if (stage < 4) {
            EXPECT_EQ(task.MakeNextChild(ped), nullptr);
        }
    }
}

TEST_F(ThreatReactionTest, APedInAVehicleWaitsBeforeGettingOutOneOnFootTurnsAtOnce)
{
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    for (const bool inCar : {true, false}) {
        SCOPED_TRACE(inCar);
        ped->vehicle = inCar ? car.get() : nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, inCar);
        // The wait in a vehicle is drawn at random, so several draws are held against both bounds;
        // on foot each must be exactly 0.
        for (int32_t draw = 0; draw < 20; ++draw) {
            CTaskComplexReactToGunAimedAt task(other);
            task.SetChild(task.MakeFirstChild(ped));
            ASSERT_EQ(TypeOf(task.child), 202);
            const int32_t wait = static_cast<const CTaskSimpleTimedWait*>(task.child)->duration;
            if (inCar) {
                EXPECT_GE(wait, 1000);
                EXPECT_LE(wait, 1999);
            } else {
                EXPECT_EQ(wait, 0);
            }
        }
        CTaskComplexReactToGunAimedAt task(other);
        task.SetChild(task.MakeFirstChild(ped));
        ASSERT_EQ(Advance(task, ped), inCar ? 704 : 902);
        if (!inCar) {
            // The aimer stands due +y.
            EXPECT_NEAR(ped->desiredHeading, 0.0f, 1e-5f);
        }
    }
}

// Statistics flag bit 7: cower, then flee; otherwise hands up, then roam away from the aimer for 10000 ms.
TEST_F(ThreatReactionTest, ThePedCowersAndFleesOrRaisesItsHandsAndWalksOff)
{
    for (const bool cowers : {true, false}) {
        SCOPED_TRACE(cowers);
        // A copy, so the shared statistics table stays as it is. The ped points at this local,
        // which is why the pointer is restored before the loop body ends.
        CPedStats stats = CPedStats::ms_stats[CPedStats::kUnknownIndex];
        // 0x80 sets bit 7 alone and 0x7F sets every lower bit without it, so the two passes show
        // that the choice hangs on this one bit.
        stats.value5 = cowers ? 0x80 : 0x7F;
        ped->pedStats = &stats;
        CTaskComplexReactToGunAimedAt task(other);
        task.SetChild(task.MakeFirstChild(ped));
        ASSERT_EQ(Advance(task, ped), 902);
        if (cowers) {
            ASSERT_EQ(Advance(task, ped), 412);
            ASSERT_EQ(Advance(task, ped), 911);
            const auto& flee = *static_cast<const CTaskComplexSmartFleeEntity*>(task.child);
            EXPECT_FLOAT_EQ(flee.safeDistance, 60.0f);
            EXPECT_EQ(task.SuperviseChild(ped), task.child);
        } else {
            ASSERT_EQ(Advance(task, ped), 413);
            const int32_t up = static_cast<const CTaskSimplePlayAnimTimed*>(task.child)->duration;
            EXPECT_GE(up, 3000);
            EXPECT_LE(up, 4999);
            ASSERT_EQ(Advance(task, ped), 912);
            // Away from the aimer, who stands due +y: compass sector 4.
            EXPECT_EQ(static_cast<const CTaskComplexRoam*>(task.child)->direction, 4);
            // The clock has not moved since the roam began, so the two steps land on 9990 and
            // exactly 10000 ms: the limit itself already ends the roam.
            TaskTestWorld::SetTime(TaskTestWorld::Time() + 9990);
            EXPECT_EQ(task.SuperviseChild(ped), task.child);
            TaskTestWorld::SetTime(TaskTestWorld::Time() + 10);
            EXPECT_EQ(task.SuperviseChild(ped), nullptr);
        }
        ped->pedStats = savedStats;
    }
}

TEST_F(ThreatReactionTest, AGoneAimerEndsTheReaction)
{
    auto* aimer = new CPedEntity(4);
    ASSERT_NE(aimer, nullptr);
    CTaskComplexReactToGunAimedAt task(aimer);
    task.SetChild(task.MakeFirstChild(ped));
    // The task is still waiting in its first child here, so both supervision and the next step
    // have to notice the loss.
    delete aimer;
    EXPECT_EQ(task.SuperviseChild(ped), nullptr);
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
}

// Only an instant-hit weapon fires; then bursts follow until the watched ped is near, dead or gone, or time is up.
TEST_F(ThreatReactionTest, FiringUntilCloseStopsOnRangeDeathAndTime)
{
    // A reference into weapon data that other tests also use, hence the saved fire type and the
    // restore at the end.
    CWeaponData& gun = CWeaponData::Get(kGunType, 1);
    const int32_t savedFireType = gun.fireType;
    ped->weapons[0].weaponType = kGunType;
    ped->currentSlot = 0;
    auto* watched = new CPedEntity(4);
    ASSERT_NE(watched, nullptr);
    watched->SetPosition(CVec3(10.0f, 0.0f, 0.0f));

    gun.fireType = 0;
    {
        // With fire type 0 the ped still turns to the target, but no burst follows and the task
        // ends.
        CTaskComplexFireAtUntilClose task(other, watched, 5.0f);
        task.SetChild(task.MakeFirstChild(ped));
        ASSERT_EQ(Advance(task, ped), 902);
        EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    }

    gun.fireType = 1;
    // The first ped is the one shot at, the second is the one whose distance counts. At 10 units
    // the watched ped is outside the range of 5.
    CTaskComplexFireAtUntilClose task(other, watched, 5.0f);
    task.SetChild(task.MakeFirstChild(ped));
    ASSERT_EQ(Advance(task, ped), 902);
    ASSERT_EQ(Advance(task, ped), 1020);
    const auto& aim = *static_cast<const CTaskSimpleAimAndFire*>(task.child);
    EXPECT_EQ(aim.targetEntity, other);
    EXPECT_EQ(aim.duration, 2000);
    EXPECT_EQ(aim.burstLength, 100);
    // Far and alive: face the target again for another burst.
    EXPECT_EQ(TypeOf(std::unique_ptr<CTask>(task.MakeNextChild(ped)).get()), 902);
    // Height does not count, only the ground distance.
    watched->SetPosition(CVec3(4.9f, 0.0f, 30.0f));
    // On the ground the gap is 4.9, under 5, while in three dimensions it is over 30. The finished
    // burst stays installed through all these calls, so each asks the same question again.
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    // Back out of range, so that the death alone can end the firing.
    watched->SetPosition(CVec3(10.0f, 0.0f, 0.0f));
    watched->pedState = PED_DEAD;
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    watched->pedState = PED_IDLE;
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 20000);
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    // The clock goes back as well, leaving the deletion as the sole reason for the last null.
    TaskTestWorld::SetTime(TaskTestWorld::Time() - 20000);
    delete watched;
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    gun.fireType = savedFireType;
    ped->weapons[0].weaponType = 0;
}

TEST_F(ThreatReactionTest, OnlyTheGunTasksCountAsThreats)
{
    struct Case {
        int32_t type;
        int32_t level;
    };
    // Reports whatever id it is given, so the functions under test have nothing but the type
    // number to judge by.
    class TypedTask : public CTaskSimple {
    public:
        explicit TypedTask(int32_t t) : type(t) {}
        CTask* Duplicate() const override { return nullptr; }
        int32_t GetTypeId() const override { return type; }
        bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
        bool Perform(CPedEntity*) override { return true; }
        int32_t type;
    };
    // 1018 and 1022 sit directly on either side of the gun range 1019 to 1021 and pin both of its
    // ends.
    for (const Case c : {Case{1018, 1}, Case{1019, 4}, Case{1020, 4}, Case{1021, 4}, Case{1022, 1}, Case{200, 1}}) {
        SCOPED_TRACE(c.type);
        const TypedTask task(c.type);
        EXPECT_EQ(TaskThreatLevel(&task), c.level);
        // Both flags start true, so a false afterwards proves that the function wrote it.
        bool yes = true, second = true;
        TaskIsGunTask(&task, yes, second);
        EXPECT_EQ(yes, c.level == 4);
        EXPECT_FALSE(second);
        yes = second = true;
        TaskIsOtherThreat(&task, yes, second);
        EXPECT_FALSE(yes);
        EXPECT_FALSE(second);
    }
}

} // namespace
