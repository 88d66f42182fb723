/*
 * Runs two peds as a couple in a small simulated world and checks how they hold hands, wait, pace
 * each other, pass events on and part. The fixture puts the leader at the origin and the follower
 * one unit to its left; tests then move the follower with Place and run frames so that the tasks
 * notice. Running tasks are looked up by numeric type id: 1215 is the couple, 1208 the walk
 * alongside, 1213 the wait. Some tests skip StartCouple and build the tasks they need by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/CoupleTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kCoupleSlot = 3;

class CoupleTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        leader = world.AddPed(5);
        follower = world.AddPed(4);
        Place(leader, CVec3(0.0f, 0.0f, 0.0f));
        Place(follower, CVec3(-1.0f, 0.0f, 0.0f));
    }
    // Facing +y, so the leader's right is +x.
    static void Place(CPedEntity* ped, const CVec3& at)
    {
        ped->Teleport(at.x, at.y, at.z);
        // Both headings are set, as a desired heading left at another value would leave a turn
        // pending, and a turned leader would no longer have its left and right along the x axis.
        ped->heading = ped->desiredHeading = 0.0f;
        ped->ApplyHeading();
    }
    // Each ped needs its own couple task naming the other: a couple ends when the partner's task
    // is gone, so starting just one side would not last. The second argument is 1 for the leader
    // and 0 for the follower.
    void StartCouple()
    {
        leader->mind->taskManager.AssignPrimary(new CTaskComplexBeInCouple(follower, 1, 1, 0, 10.0f), kCoupleSlot);
        follower->mind->taskManager.AssignPrimary(new CTaskComplexBeInCouple(leader, 0, 1, 0, 10.0f), kCoupleSlot);
    }
    // Null when no such task is current, which the tests take as the sign that the couple has
    // ended. The cast is unchecked and relies on the type id alone.
    static CTaskComplexBeInCouple* Couple(CPedEntity* ped)
    {
        return static_cast<CTaskComplexBeInCouple*>(ped->mind->taskManager.FindCurrentTaskOfType(1215));
    }
    static CTaskComplexWalkAlongside* Walk(CPedEntity* ped)
    {
        return static_cast<CTaskComplexWalkAlongside*>(ped->mind->taskManager.FindCurrentTaskOfType(1208));
    }

    // The pointing steps of the test world's peds end within their frame, so the arms are read right after the
    // couple's supervision.
    static void Supervise(CPedEntity* ped) { (void)Couple(ped)->SuperviseChild(ped); }

    TaskTestWorld world;
    CPedEntity* leader = nullptr;
    CPedEntity* follower = nullptr;
};

TEST_F(CoupleTasksTest, TheFollowerKeepsToItsSideAndChangesHandsWhenItCrosses)
{
    StartCouple();
    world.Frames(2);
    ASSERT_NE(Walk(follower), nullptr);
    EXPECT_EQ(Walk(follower)->offset.x, -1.05f) << "on the leader's left";
    EXPECT_EQ(Couple(follower)->side, CTaskComplexBeInCouple::SIDE_LEFT);
    Supervise(follower);
    // On the left side the follower reaches out with arm 0, and on the right with arm 1; the other
    // arm must be let go, or it would hold on with both after crossing.
    EXPECT_TRUE(CPedIkRequests::HasPointArm(0, follower));
    EXPECT_FALSE(CPedIkRequests::HasPointArm(1, follower));

    Place(follower, CVec3(1.0f, 0.0f, 0.0f));
    world.Frames(2);
    EXPECT_EQ(Walk(follower)->offset.x, 1.05f);
    EXPECT_EQ(Couple(follower)->side, CTaskComplexBeInCouple::SIDE_RIGHT);
    Supervise(follower);
    EXPECT_TRUE(CPedIkRequests::HasPointArm(1, follower));
    EXPECT_FALSE(CPedIkRequests::HasPointArm(0, follower));

    // 1.5 apart: both let go and ask for nothing new.
    Place(follower, CVec3(1.5f, 0.0f, 0.0f));
    world.Frames(30);
    for (CPedEntity* ped : {leader, follower}) {
        Supervise(ped);
        EXPECT_FALSE(CPedIkRequests::HasPointArm(0, ped));
        EXPECT_FALSE(CPedIkRequests::HasPointArm(1, ped));
    }
    ASSERT_NE(Couple(leader), nullptr);
    EXPECT_EQ(Couple(leader)->GetChild()->GetTypeId(), 912) << "1.5 is close enough not to wait";
}

TEST_F(CoupleTasksTest, TheLeaderWaitsUpToTwentySecondsForAFollowerFallenBehind)
{
    StartCouple();
    world.Frames(2);
    Place(follower, CVec3(0.0f, -2.1f, 0.0f));
    world.Frames(2);
    ASSERT_NE(leader->mind->taskManager.FindCurrentTaskOfType(1213), nullptr);
    EXPECT_TRUE(leader->mind->taskManager.FindCurrentTaskOfType(203));

    // It waits while the follower stays away...
    world.Frames(19900 / static_cast<int32_t>(TaskTestWorld::FrameMs()));
    // The division rounds down, so these frames add up to at most 19900 ms and stop just short of
    // the 20000 ms limit.
    EXPECT_NE(leader->mind->taskManager.FindCurrentTaskOfType(1213), nullptr);
    world.Frames(20);
    // ... and then wanders again for a moment before waiting anew.
    EXPECT_NE(Couple(leader), nullptr);

    // A follower back at its place beside the leader ends the wait at once.
    CTaskComplexWaitForPartner* wait = nullptr;
    // The frame in which the next wait begins is not fixed, so the loop takes up to five and stops
    // at the first wait it finds.
    for (int32_t i = 0; i < 5 && !wait; ++i) {
        world.Frame();
        wait = static_cast<CTaskComplexWaitForPartner*>(leader->mind->taskManager.FindCurrentTaskOfType(1213));
    }
    ASSERT_NE(wait, nullptr);
    // The follower lands sqrt(0.05 * 0.05 + 0.3 * 0.3), about 0.30, from its place, so being near
    // is enough and an exact match is not needed.
    Place(follower, CVec3(-1.0f, 0.3f, 0.0f));   // its place is (-1.05, 0) from the leader
    world.Frames(2);
    EXPECT_EQ(leader->mind->taskManager.FindCurrentTaskOfType(1213), nullptr);
}

TEST_F(CoupleTasksTest, TheCoupleEndsWhenEitherSideLetsGo)
{
    // The lambdas capture nothing, so they convert to plain function pointers; they can still call
    // Place because it is static. The 10.5 in the first row is just over the 10.0 handed to both
    // couple tasks.
    struct Row {
        const char* what;
        void (*breakUp)(CPedEntity* leader, CPedEntity* follower);
    } rows[] = {
        {"too far apart", [](CPedEntity*, CPedEntity* f) { Place(f, CVec3(0.0f, -10.5f, 0.0f)); }},
        {"partner dead", [](CPedEntity*, CPedEntity* f) { f->pedState = PED_DEAD; }},
        {"partner's couple task gone",
         [](CPedEntity*, CPedEntity* f) { f->mind->taskManager.AssignPrimary(nullptr, kCoupleSlot); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The row with the dead partner leaves PED_DEAD behind, which would end the next couple
        // before its break-up is tried.
        follower->pedState = PED_IDLE;
        Place(follower, CVec3(-1.0f, 0.0f, 0.0f));
        StartCouple();
        world.Frames(2);
        ASSERT_NE(Couple(leader), nullptr);
        r.breakUp(leader, follower);
        world.Frames(2);
        EXPECT_EQ(Couple(leader), nullptr);
        leader->mind->taskManager.AssignPrimary(nullptr, kCoupleSlot);
        follower->mind->taskManager.AssignPrimary(nullptr, kCoupleSlot);
    }
}

TEST_F(CoupleTasksTest, HurtOrShotNearOnePassesTheEventToTheOther)
{
    Place(follower, CVec3(0.0f, -2.0f, 0.0f));   // the leader in front of it
    // This couple is a local that no task manager runs; the leader is passed in as its ped and the
    // follower is the partner that should receive the event.
    CTaskComplexBeInCouple couple(follower, 1, 1, 0, 10.0f);
    CEventKind31 shot(leader);
    CEventDeadBody body(follower, 0, 0);
    // Responses chosen already, so the queue keeps the copies.
    shot.responseTaskType = body.responseTaskType = 600;
    ASSERT_TRUE(couple.RequestAbort(leader, ABORT_URGENCY_ASK, &shot));
    CEvent* passed = follower->mind->eventQueue.FindByType(31);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(static_cast<CEventEditableResponse*>(passed)->isFirstHand, 0) << "a second-hand copy";
    EXPECT_EQ(shot.isFirstHand, 1) << "the original's flag is put back";
    ASSERT_TRUE(couple.RequestAbort(leader, ABORT_URGENCY_ASK, &body));
    EXPECT_EQ(follower->mind->eventQueue.FindByType(11), nullptr) << "other events stay with the ped";
}

TEST_F(CoupleTasksTest, AWaitForADeadPartnerPostsADeadBodyEventToItself)
{
    leader->mind->taskManager.AssignPrimary(new CTaskComplexWaitForPartner(follower, 0.75f, 20000, 1), kCoupleSlot);
    auto* walk = new CTaskComplexWalkAlongside(leader, 10.0f);
    walk->offset = CVec3(-1.05f, 0.0f, 0.0f);
    follower->mind->taskManager.AssignPrimary(walk, kCoupleSlot);
    Place(follower, CVec3(0.0f, -5.0f, 0.0f));
    world.Frames(2);
    ASSERT_NE(leader->mind->taskManager.FindCurrentTaskOfType(1213), nullptr);
    follower->pedState = PED_DEAD;
    world.Frame();
    EXPECT_EQ(leader->mind->taskManager.FindCurrentTaskOfType(1213), nullptr);
    const auto* body = static_cast<const CEventDeadBody*>(leader->mind->eventQueue.FindByType(11));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->responseTaskType, 600);
}

TEST_F(CoupleTasksTest, WalkSpeedsStayWithinTheirBoundsHoweverLongThePacingRuns)
{
    // The leader walks; the follower's walk beside it runs a seek whose go-to is current, as when it is near.
    leader->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, CVec3(0.0f, 100.0f, 0.0f), 0.5f),
                                            kCoupleSlot);
    auto* walk = new CTaskComplexWalkAlongside(leader, 10.0f);
    follower->mind->taskManager.AssignPrimary(walk, kCoupleSlot);
    walk->offset = CVec3(-1.05f, 0.0f, 0.0f);
    // The walk makes its own seek, whose child is then replaced by a chain built by hand: walk,
    // seek, approach, go-to. After the SetChild calls the chain hangs under the follower's walk,
    // so the raw pointers are good only while that walk keeps it.
    auto* seek = static_cast<CTaskComplexSeekEntity*>(walk->SeekChild());
    auto* approach = new CTaskComplexReachPointAndWait(7, CVec3(0.0f, 0.0f, 0.0f), false, false, 0.5f, 5.0f);
    auto* goTo = new CTaskSimpleReachPoint(7, CVec3(0.0f, 0.0f, 0.0f), 0.5f);
    approach->SetChild(goTo);
    seek->SetChild(approach);
    walk->SetChild(seek);
    ASSERT_EQ(follower->mind->taskManager.FindCurrentTaskOfType(900), goTo);
    ASSERT_EQ(leader->mind->taskManager.CurrentLeaf()->GetTypeId(), 900);

    // Index 0 is the leader and 1 the follower. No world frames run from here on, so what changes
    // these speeds is the supervision itself.
    CAnimBlendAssociation* walks[2] = {AnimClumpBlendAnimation(leader->GetClump(), 0, 0, 1000.0f),
                                       AnimClumpBlendAnimation(follower->GetClump(), 0, 0, 1000.0f)};
    struct Row {
        CVec3 at;
        float followerSpeed;   // where it ends after a long run
        float leaderSpeed;
        bool paced;
        float goToY;   // the go-to aims 2.0 ahead of the spot when the follower is close behind it
    } rows[] = {
        {CVec3(-1.05f, -0.1f, 0.0f), 0.85f, 1.25f, true, 2.0f},   // just behind its spot
        {CVec3(-1.05f, -3.0f, 0.0f), 1.25f, 0.85f, true, 0.0f},   // far behind
        {CVec3(-1.05f, 0.5f, 0.0f), 1.0f, 1.0f, false, 0.0f},     // ahead: left alone
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.at.y);
        // Speeds start from 1.0 again in each row; the last row expects them untouched and would
        // otherwise see the limits reached by the row before.
        walks[0]->speed = walks[1]->speed = 1.0f;
        Place(follower, r.at);
        // Neither ped moves during the loop, so the gap stays constant and in the paced rows the
        // speeds run up against their limits, 0.85 and 1.25.
        for (int32_t i = 0; i < 400; ++i) {
            ASSERT_EQ(walk->SuperviseChild(follower), seek);
            for (const CAnimBlendAssociation* a : walks) {
                ASSERT_GE(a->speed, 0.85f - 1e-6f);
                ASSERT_LE(a->speed, 1.25f + 1e-6f);
            }
        }
        EXPECT_NEAR(walks[1]->speed, r.followerSpeed, 1e-5f);
        EXPECT_NEAR(walks[0]->speed, r.leaderSpeed, 1e-5f);
        EXPECT_EQ(follower->HasPedFlag(PED_FLAG2_NO_ANIM_SPEED), r.paced);
        // Both peds carry the flag while they are paced, and since the unpaced row comes last it
        // also shows that the flags are taken down again.
        EXPECT_EQ(leader->HasPedFlag(PED_FLAG2_NO_ANIM_SPEED), r.paced);
        if (r.paced) {
            EXPECT_NEAR(goTo->target.y, r.goToY, 1e-5f);
        }
    }
    EXPECT_EQ(goTo->radius, 0.5f);
}

} // namespace
