/*
 * Exercises the tasks that make a ped follow footsteps, approach and aim, or work itself loose
 * when stuck. Most checks bypass the frame loop: a parent task is given a child by hand, then
 * asked through MakeFirstChild, SuperviseChild or MakeNextChild what comes next, and the answer is
 * judged by its type id. An answer equal to the current child means carry on, null means the task
 * is over, and any other pointer is a new task the caller must adopt with SetChild or free. The
 * stuck tests write the ped's stuckWatch directly, so the task sees exactly the state a step
 * needs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/PedMind.h"
#include "Code/hud/TouchControls.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/UnstuckTasks.h"
#include "Code/input/ControlPad.h"
#include "Code/tasks/UseGunTask.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TouchFakes.h"

namespace {

using testkit::TaskTestWorld;
using Follow = CTaskComplexFollowPedFootsteps;

// Index into CTouchControls::widgets of the entry that the stuck player's jump input is read from.
constexpr int32_t kJumpWidget = 33;

class ApproachFollowAndStuckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        ped = world.AddPed();
        PlaceAt(ped, CVec3(0.0f, 0.0f, 0.0f));
        target = world.AddPed();
        PlaceAt(target, CVec3(0.0f, 5.0f, 0.0f));
    }
    void TearDown() override
    {
        // Primary slot 3 and secondary slot 0 are where the approach task and its gun task end up,
        // so both are emptied while the two peds still exist.
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        ped->mind->taskManager.AssignSecondary(nullptr, 0);
        // The fake widget is a local of one test, and a failed ASSERT there returns before the
        // test clears the entry itself. Without this line the array would keep a pointer to a dead
        // object.
        CTouchControls::widgets[kJumpWidget] = nullptr;
    }
    // The heading is written to both the field and the matrix so that the two agree. At heading
    // zero the ped faces +y, which is why a point behind it has a negative y in the stuck tests.
    static void PlaceAt(CPedEntity* p, const CVec3& at)
    {
        p->heading = 0.0f;
        p->GetFullMatrix().SetHeadingRotation(0.0f);
        p->GetFullMatrix().position = at;
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    // Null maps to -1, so a missing task shows up as a failed comparison and not as a crash.
    static int32_t TypeOf(const CTask* t) { return t ? t->GetTypeId() : -1; }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
};

// ---- Following footsteps ----

TEST_F(ApproachFollowAndStuckTest, TheTrailIsSpacedMergedAndCapped)
{
    struct Case {
        const char* what;
        std::vector<CVec3> seen;
        std::vector<CVec3> trail;
    };
    // Spacing is measured from the last point that was noted, not from the last one seen: 0.3 is
    // dropped, and 0.4 is then kept because it lies 0.4 from the origin, though only 0.1 from the
    // dropped point. In the straight run a sideways drift of 0.01 still counts as straight, so the
    // two middle points give way to the end at 3.
    const Case cases[] = {
        {"closer than 0.35 is not noted", {{0, 0, 0}, {0.3f, 0, 0}, {0.4f, 0, 0}}, {{0, 0, 0}, {0.4f, 0, 0}}},
        {"a straight run keeps its ends", {{0, 0, 0}, {1, 0, 0}, {2, 0.01f, 0}, {3, 0, 0}}, {{0, 0, 0}, {3, 0, 0}}},
        {"a corner is kept", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Follow follow(target);
        for (const CVec3& p : c.seen)
            follow.RecordTrailPoint(p);
        // Asserted, not merely expected, so the loop below compares points only when both lists
        // have the same length.
        ASSERT_EQ(follow.trail->count, static_cast<int32_t>(c.trail.size()));
        for (size_t i = 0; i < c.trail.size(); ++i)
            EXPECT_TRUE(follow.trail->points[i] == c.trail[i]) << i;
    }

    // A zigzag of twelve turns: never more than eight points.
    Follow follow(target);
    // The y value alternates between 0 and 1, so each inner point is a corner and nothing can be
    // merged. Neighbours are about 1.41 apart, well over 0.35, which leaves the cap as the sole
    // reason for stopping at 8.
    for (int32_t i = 0; i < 12; ++i)
        follow.RecordTrailPoint(CVec3(static_cast<float>(i), static_cast<float>(i % 2), 0.0f));
    EXPECT_EQ(follow.trail->count, 8);
}

TEST_F(ApproachFollowAndStuckTest, TheFollowerRunsWhenTheTrailSpreadsOut)
{
    struct Case {
        CVec3 targetAt;
        std::vector<CVec3> trail;
        int32_t moveMode;
    };
    // The sums are 9, 12.96, 10.41 and 13.41, so the change from mode 4 to mode 6 lies between
    // 10.41 and 12.96. The last two rows have the same target position and differ in the middle
    // trail point alone: (1,1) adds 2, (2,1) adds 5.
    const Case cases[] = {
        // The target's own squared distance, plus the spread of the trail from its first point.
        {CVec3(0, 3, 0), {CVec3(0, 2.9f, 0)}, 4},                                     // 9
        {CVec3(0, 3.6f, 0), {CVec3(0, 3.5f, 0)}, 6},                                  // 12.96
        {CVec3(0, 2.1f, 0), {CVec3(0, 0, 0), CVec3(1, 1, 0), CVec3(0, 2, 0)}, 4},   // 2 + 4 + 4.41
        {CVec3(0, 2.1f, 0), {CVec3(0, 0, 0), CVec3(2, 1, 0), CVec3(0, 2, 0)}, 6},   // 5 + 4 + 4.41
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveMode);
        PlaceAt(target, c.targetAt);
        auto* follow = new Follow(target);
        for (const CVec3& p : c.trail)
            follow->trail->Add(p);
        // The step starts in mode 4. A 6 found later was therefore written into this same step by
        // SuperviseChild, since the returned pointer must still be the current child.
        follow->SetChild(new CTaskSimpleReachPoint(4, c.trail[0], 0.01f));
        // Out of sight, and a point due.
        follow->lastSightCheck = CFrameClock::gameTimeMs;
        follow->lastTrailTime = CFrameClock::gameTimeMs - 200;
        EXPECT_EQ(follow->SuperviseChild(ped), follow->child);
        EXPECT_EQ(follow->moveMode, c.moveMode);
        EXPECT_EQ(static_cast<const CTaskSimpleReachPoint*>(follow->child)->moveMode, c.moveMode);
        delete follow;
    }
}

TEST_F(ApproachFollowAndStuckTest, FarAboveInAVehicleOrCloseInSight)
{
    struct Case {
        const char* what;
        CVec3 targetAt;
        bool visible;
        bool inVehicle;
        int32_t child;   // what the running go-to step becomes
    };
    // 907 is the seek task, 203 the hold, and 900 means the go-to step goes on. The target
    // straight above is about 2.55 units off, nearer than the one at 4 units that is still
    // followed on foot, so it is the height that matters there. The vehicle row differs from the
    // last row in the flag alone, and the two rows at 1.0 differ in sight alone.
    const Case cases[] = {
        {"9 away in sight", CVec3(0, 9, 0), true, false, 907},
        {"9 away out of sight", CVec3(0, 9, 0), false, false, 907},
        {"straight above", CVec3(0.5f, 0, 2.5f), false, false, 907},
        {"in a vehicle", CVec3(0, 4, 0), true, true, 907},
        {"1.0 away in sight", CVec3(0, 1, 0), true, false, 203},
        {"1.0 away out of sight", CVec3(0, 1, 0), false, false, 900},
        {"4 away in sight", CVec3(0, 4, 0), true, false, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceAt(target, c.targetAt);
        target->SetPedFlag(PED_FLAG_IN_VEHICLE, c.inVehicle);
        auto* follow = new Follow(target);
        follow->SetChild(new CTaskSimpleReachPoint(4, CVec3(0, 0.5f, 0), 0.01f));
        // With the sight check stamped as just made, the visible flag set on the next line is
        // taken as it stands and no new line test replaces it.
        follow->lastSightCheck = CFrameClock::gameTimeMs;
        follow->visible = c.visible ? 1 : 0;
        CTask* next = follow->SuperviseChild(ped);
        EXPECT_EQ(TypeOf(next), c.child);
        // A kept child still belongs to follow and dies with it, so deleting it here would free it
        // twice. A new task has no owner yet.
        if (next != follow->child)
            delete next;
        if (c.child == 203) {
            EXPECT_EQ(follow->trail->count, 0);
        }
        delete follow;
        target->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }

    // A stuck follower hits the wall first, however far the target.
    PlaceAt(target, CVec3(0, 9, 0));
    // At 9 units the table gave 907, so the 500 below comes from the stuck count.
    ped->mind->stuckFrames = 31;
    auto* follow = new Follow(target);
    follow->SetChild(new CTaskSimpleReachPoint(4, CVec3(0, 0.5f, 0), 0.01f));
    std::unique_ptr<CTask> next(follow->SuperviseChild(ped));
    EXPECT_EQ(TypeOf(next.get()), 500);
    ped->mind->stuckFrames = 0;
    delete follow;

    // The first child by distance alone.
    Follow near(target);
    PlaceAt(target, CVec3(0, 1, 0));
    std::unique_ptr<CTask> first(near.MakeFirstChild(ped));
    EXPECT_EQ(TypeOf(first.get()), 203);
    PlaceAt(target, CVec3(0, 1.5f, 0));
    // Holding gives way to seeking somewhere between 1.0 and 1.5 units. The reset also frees the
    // first answer, which was never handed to a parent.
    first.reset(near.MakeFirstChild(ped));
    EXPECT_EQ(TypeOf(first.get()), 907);
}

// ---- Approaching and aiming ----

TEST_F(ApproachFollowAndStuckTest, ApproachHoldsNearTheEntityAndAimsWithinRange)
{
    // The stand range is 3 and the aim range 6. The task manager owns the task once it is
    // assigned, so the test keeps a plain pointer and does not delete it.
    auto* approach = new CTaskComplexApproachAndAim(target, 3.0f, 6.0f);
    ped->mind->taskManager.AssignPrimary(approach, 3);
    // AssignPrimary has already built the first child, without a frame being run. The stand range
    // is passed on as that child's arrival radius.
    ASSERT_EQ(TypeOf(approach->child), 907);
    EXPECT_FLOAT_EQ(static_cast<const CTaskComplexSeekEntity*>(approach->child)->arrivalRadius, 3.0f);

    // Beyond the aim range no gun is taken; within it one is put in secondary slot 0.
    PlaceAt(target, CVec3(0, 7, 0));
    approach->SuperviseChild(ped);
    EXPECT_EQ(ped->mind->taskManager.GetSecondary(0), nullptr);
    PlaceAt(target, CVec3(0, 5, 0));
    approach->SuperviseChild(ped);
    CTask* gun = ped->mind->taskManager.GetSecondary(0);
    ASSERT_EQ(TypeOf(gun), 1017);
    EXPECT_EQ(static_cast<CTaskSimpleUseGun*>(gun)->targetEntity, target);
    EXPECT_EQ(static_cast<CTaskSimpleUseGun*>(gun)->requestedCommand, 1);
    // Leaving the aim range does not remove the gun task at once. It stays in its slot and is sent
    // command 6, so the pointer taken above can still be read.
    PlaceAt(target, CVec3(0, 7, 0));
    approach->SuperviseChild(ped);
    EXPECT_EQ(static_cast<CTaskSimpleUseGun*>(gun)->requestedCommand, 6) << "told to stop aiming";

    // Arrived: a 2000 ms hold, renewed while the entity stays within the stand range.
    PlaceAt(target, CVec3(0, 2, 0));
    approach->SetChild(approach->MakeNextChild(ped));
    ASSERT_EQ(TypeOf(approach->child), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(approach->child)->duration, 2000);
    world.Frames(5);
    EXPECT_EQ(TypeOf(approach->child), 203);
    // 3.5 is outside the stand range of 3 but inside the aim range of 6, so it is the stand range
    // alone that sends the ped seeking again.
    PlaceAt(target, CVec3(0, 3.5f, 0));
    world.Frames(2);
    EXPECT_EQ(TypeOf(approach->child), 907) << "the entity left the stand range";
}

// ---- Getting unstuck ----

TEST_F(ApproachFollowAndStuckTest, AStuckNonPlayerHoldsJumpsAndStepsAway)
{
    // A reference, so what is written here is what the task reads, and what the task clears shows
    // up here. The 40 frames are there to make that clearing visible.
    CPedStuckWatch& record = ped->mind->stuckWatch;
    record.result = CPedStuckWatch::RESULT_STUCK;
    record.frames = 40;
    CTaskComplexStuckResponse response;
    response.SetChild(response.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(response.child), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(response.child)->duration, 5000);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_ON_GROUND));

    // Still stuck after the hold: a jump that never climbs, the record cleared.
    response.SetChild(response.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(response.child), 211);
    EXPECT_EQ(static_cast<const CTaskComplexLeap*>(response.child)->mode, -1);
    // Clearing the record as the leap is chosen is what lets the next MakeNextChild see a free
    // ped. With the result left as stuck, that call would not reach the step away.
    EXPECT_EQ(record.result, 0);
    EXPECT_EQ(record.frames, 0);

    // Free after the jump: a step away, 0.5 back and 0.5 aside.
    response.SetChild(response.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(response.child), 908);
    const auto* flee = static_cast<const CTaskComplexFleePoint*>(response.child);
    EXPECT_NEAR(flee->fleePoint.y, -0.5f, 1e-5f);
    // The sideways offset may fall on either side, so only its size is checked.
    EXPECT_NEAR(std::fabs(flee->fleePoint.x), 0.5f, 1e-5f);
    EXPECT_EQ(flee->duration, 10000);
    EXPECT_FLOAT_EQ(flee->safeDistance, 5.0f);
    EXPECT_EQ(flee->scream, 0);

    // Stuck again while fleeing: back to holding still; freed while holding: the response ends at once.
    record.result = CPedStuckWatch::RESULT_STUCK;
    CTask* hold = response.SuperviseChild(ped);
    ASSERT_EQ(TypeOf(hold), 203);
    // Supervision looks at the current child, so the hold must be adopted before the next call.
    // The response then owns it, and the null answer leaves nothing to delete.
    response.SetChild(hold);
    record.result = 0;
    EXPECT_EQ(response.SuperviseChild(ped), nullptr);
}

TEST_F(ApproachFollowAndStuckTest, AStuckPlayerJumpsOutWithTheJumpInput)
{
    CPedEntity* player = world.AddPed(0);
    PlaceAt(player, CVec3(5, 5, 0));
    CPedStuckWatch& record = player->mind->stuckWatch;
    record.result = CPedStuckWatch::RESULT_STUCK;
    CTaskComplexStuckResponse response;
    response.SetChild(response.MakeFirstChild(player));
    ASSERT_EQ(TypeOf(response.child), 203);
    // Raised by hand so that the check after the call proves that supervising the hold lowers it
    // again.
    player->SetPedFlag(PED_FLAG_FALLING, true);
    EXPECT_EQ(response.SuperviseChild(player), response.child) << "no input: it keeps holding";
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG_FALLING));
    // A player is never made to jump by the hold running out.
    std::unique_ptr<CTask> again(response.MakeNextChild(player));
    // The same call on a non-player gave a leap, 211. This second hold is kept apart from the
    // response, whose child is still the first one when the jump input arrives.
    EXPECT_EQ(TypeOf(again.get()), 203);

    testkit::FakeTouchWidget jump;
    // The input is read from the released state of the widget, so setting this one field is enough
    // to ask for the jump.
    jump.released = 1;
    CTouchControls::widgets[kJumpWidget] = &jump;
    CTask* leap = response.SuperviseChild(player);
    ASSERT_EQ(TypeOf(leap), 211);
    EXPECT_EQ(static_cast<const CTaskComplexLeap*>(leap)->mode, -1);
    EXPECT_EQ(record.result, 0);
    // With the leap adopted and the record cleared, the next choice is the one made after landing
    // free. A non-player is given the 908 step away at this point, a player gets null.
    response.SetChild(leap);
    CTouchControls::widgets[kJumpWidget] = nullptr;
    // Landed free: a player's response ends there.
    EXPECT_EQ(response.MakeNextChild(player), nullptr);
}

TEST_F(ApproachFollowAndStuckTest, AStuckSecondPlayerTurnsWithItsOwnStick)
{
    CPedEntity* second = world.AddPed(1);
    PlaceAt(second, CVec3(5, 5, 0));
    second->mind->stuckWatch.result = CPedStuckWatch::RESULT_STUCK;
    CTaskComplexStuckResponse response;
    response.SetChild(response.MakeFirstChild(second));
    ASSERT_EQ(TypeOf(response.child), 203);
    // One pad is zeroed while the other is pushed, and the roles are swapped further down, so a
    // task reading the wrong pad fails one of the two halves.
    CControlPad::ForPlayer(0)->currentState.LeftStickX = 0;
    CControlPad::ForPlayer(1)->currentState.LeftStickX = 100;
    // Zeroed before each call, so any turn seen afterwards came from that call.
    second->desiredHeading = 0.0f;
    EXPECT_EQ(response.SuperviseChild(second), response.child);
    EXPECT_NE(second->desiredHeading, 0.0f) << "player 2's stick turns it";
    CControlPad::ForPlayer(1)->currentState.LeftStickX = 0;
    // Player 1's stick does not.
    CControlPad::ForPlayer(0)->currentState.LeftStickX = 100;
    second->desiredHeading = 0.0f;
    EXPECT_EQ(response.SuperviseChild(second), response.child);
    EXPECT_EQ(second->desiredHeading, 0.0f);
    // The pads are reached through a static call and are not part of the fixture, so a stick left
    // pushed could leak into later tests.
    CControlPad::ForPlayer(0)->currentState.LeftStickX = 0;
}

TEST_F(ApproachFollowAndStuckTest, ALeapIntoTheAirWhileStuckBecomesAHold)
{
    CPedStuckWatch& record = ped->mind->stuckWatch;
    CTaskComplexStuckResponse response;
    auto* leap = new CTaskComplexLeap(-1);
    auto* flight = new CTaskComplexInAirAndLand(true, false);
    // Builds the chain by hand: the response holds the leap, the leap holds the flight, and the
    // flight has its own first child. The ped is thus in mid-leap without a frame being run.
    flight->SetChild(flight->MakeFirstChild(ped));
    leap->SetChild(flight);
    response.SetChild(leap);
    record.result = 0;
    EXPECT_EQ(response.SuperviseChild(ped), leap) << "free: the leap runs on";
    record.result = CPedStuckWatch::RESULT_STUCK;
    std::unique_ptr<CTask> hold(response.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(hold.get()), 203);

    // Stuck to be toppled: a one-second knock-down first, the record cleared.
    record.result = 2;
    // A fresh response, because the kind of stuck is read when the first child is chosen:
    // RESULT_STUCK led to a hold in the tests above, while 2 leads to the knock-down, 208.
    CTaskComplexStuckResponse topple;
    topple.SetChild(topple.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(topple.child), 208);
    EXPECT_EQ(static_cast<const CTaskComplexKnockedDown*>(topple.child)->lyingTime, 1000);
    EXPECT_EQ(static_cast<const CTaskComplexKnockedDown*>(topple.child)->animId, 26);
    EXPECT_EQ(record.result, 0);
}

} // namespace
