/*
 * Steps three kinds of task by hand, without running frames: a walk along points with named anims,
 * a walk through an entry-exit door, and a ped's reaction to a disturbance. A test asks a task for
 * its first child, hands it back through SetChild, then asks for the next one, so the order of the
 * children is what gets compared. Ticks are imitated by calling SuperviseChild, with the clock
 * moved by SetTime where time matters. The fixture supplies one ped at the origin and the points
 * a, b and c. Pad flags, secondary task slots and the save stream outlive a single step, so they
 * are reset between cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;
using AnimRoute = CTaskComplexPointRouteWithAnims;

// The count doubles as the write index, so both names of an entry must be stored before its point,
// whose line moves the count on. Callers pass at most three points.
CAnimRoute MakeRoute(std::initializer_list<std::pair<CVec3, const char*>> points)
{
    CAnimRoute r;
    for (const auto& [p, anim] : points) {
        // Copying one byte less than the field leaves its last byte as the record was constructed;
        // an empty name yields a zero first byte, which marks a point without an anim.
        std::strncpy(r.entries[r.count].animName, anim, CAnimRoute::kAnimNameSize - 1);
        std::strncpy(r.entries[r.count].blockName, "blk", CAnimRoute::kBlockNameSize - 1);
        r.points[r.count++] = p;
    }
    return r;
}

class AnimRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a world
        // that did not come up.
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    }
    // TearDown also runs when an ASSERT has left a test early, for instance between writing and
    // reading back.
    void TearDown() override { testkit::savestream::StartWriting(); }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    const CVec3 a{0.0f, 5.0f, 0.0f};
    const CVec3 b{5.0f, 5.0f, 0.0f};
    const CVec3 c{5.0f, 10.0f, 0.0f};
};

// Each step of the route, taken as finished in turn: its type and, for a named anim, its anim name.
std::vector<std::string> Steps(AnimRoute& route, CPedEntity* ped)
{
    std::vector<std::string> steps;
    route.SetChild(route.MakeFirstChild(ped));
    // The longest list expected below has 10 steps. The cap of 12 lets a faulty route show its
    // surplus steps in the comparison and stops one that never returns null.
    while (route.child && steps.size() < 12) {
        std::string s = std::to_string(route.child->GetTypeId());
        // The type id decides which cast is valid. For a plain leg the target's x is cut to an
        // int, so a gives "900:0" while b and c both give "900:5"; only the position in the list
        // tells those two apart.
        if (route.child->GetTypeId() == 401)
            s += std::string(":") + static_cast<CTaskSimplePlayNamedAnim*>(route.child)->animName;
        else if (route.child->GetTypeId() == 900)
            s += ":" + std::to_string(static_cast<int>(static_cast<CTaskSimpleReachPoint*>(route.child)->target.x));
        steps.push_back(s);
        route.SetChild(route.MakeNextChild(ped));
    }
    return steps;
}

TEST_F(AnimRouteTest, NamedPointsPlayTheirAnimBeforeTheNextLeg)
{
    const CAnimRoute points = MakeRoute({{a, ""}, {b, "wave"}, {c, "sit"}});
    AnimRoute once(4, &points, 0, 0.5f, 2.0f);
    // Point a has no name, so its leg is followed directly by the leg to b. The last leg of the
    // pass is a 903 instead of a 900.
    EXPECT_EQ(Steps(once, ped), (std::vector<std::string>{"900:0", "900:5", "401:wave", "903", "401:sit"}));

    // There and back: the names turn with their points; the way back starts at the turning point and ends at the
    // unnamed first point without an anim.
    AnimRoute back(4, &points, 1, 0.5f, 2.0f);
    // After the five steps out, the second "900:5" pair covers the return: first c again with
    // "sit", then b with "wave", and a 903 to a, whose x is not part of the text.
    EXPECT_EQ(Steps(back, ped), (std::vector<std::string>{"900:0", "900:5", "401:wave", "903", "401:sit", "900:5",
                                                          "401:sit", "900:5", "401:wave", "903"}));
}

TEST_F(AnimRouteTest, NamedAnimIsPlayedWithRouteFlags)
{
    const CAnimRoute points = MakeRoute({{a, "wave"}});
    AnimRoute route(4, &points, 0, 0.5f, 2.0f);
    route.SetChild(route.MakeFirstChild(ped));
    // The anim belongs to the end of the leg, so one step past the first child is needed to reach
    // it.
    route.SetChild(route.MakeNextChild(ped));
    ASSERT_TRUE(route.child);
    ASSERT_EQ(route.child->GetTypeId(), 401);
    const auto* anim = static_cast<const CTaskSimplePlayNamedAnim*>(route.child);
    EXPECT_STREQ(anim->blockName, "blk");
    // The record supplies just names and points here, so the flags and the blend are chosen by the
    // route itself.
    EXPECT_EQ(anim->animFlags, 88);
    EXPECT_FLOAT_EQ(anim->blendDelta, 4.0f);
}

TEST_F(AnimRouteTest, AbortsEmptyTheRouteOrReturnToIt)
{
    // Without names there are legs alone, so one MakeNextChild call brings the index to 1.
    const CAnimRoute points = MakeRoute({{a, ""}, {b, ""}, {c, ""}});
    {
        // The go-to refuses an ask, but the route is emptied: the next start is the empty step.
        AnimRoute route(4, &points, 0, 0.5f, 2.0f);
        route.SetChild(route.MakeFirstChild(ped));
        EXPECT_FALSE(route.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
        EXPECT_EQ(route.PointCount(), 0);
        // Getting the current child back means it carries on; a different pointer would be its
        // replacement, as in the second half of this test.
        EXPECT_EQ(route.SuperviseChild(ped), route.child);
    }
    AnimRoute route(4, &points, 3, 0.5f, 2.0f);
    route.SetChild(route.MakeFirstChild(ped));
    route.SetChild(route.MakeNextChild(ped));
    ASSERT_EQ(route.index, 1);
    ped->SetPosition(CVec3(5.0f, 7.0f, 0.0f));   // pushed off the route beside the leg b-c
    EXPECT_TRUE(route.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    // The position is taken at the moment of the abort, since the ped may be moved by other tasks
    // before the route resumes.
    EXPECT_FLOAT_EQ(route.abortPosition.y, 7.0f);
    CTask* next = route.SuperviseChild(ped);
    ASSERT_TRUE(next);
    route.SetChild(next);
    ASSERT_EQ(route.child->GetTypeId(), 906) << "back to the route by the footpath route";
    const auto* warp = static_cast<const CTaskComplexReachPointOrWarp*>(route.child);
    // The ped stands at (5, 7), between b (5, 5) and c (5, 10), so it is sent to c, the far end of
    // that leg, although the index was 1 before the abort. Comparing y is enough, because a and b
    // both have y 5.
    EXPECT_FLOAT_EQ(warp->target.y, c.y);
    EXPECT_FLOAT_EQ(warp->endRadius, 0.5f);
    EXPECT_FALSE(route.flags & AnimRoute::ANIM_ROUTE_RETURN);
    // Back on the route, the leg to the same point, without advancing past it.
    route.SetChild(route.MakeNextChild(ped));
    ASSERT_TRUE(route.child);
    EXPECT_EQ(route.child->GetTypeId(), 903);
    EXPECT_FLOAT_EQ(static_cast<const CTaskComplexReachPointAndWait*>(route.child)->target.y, c.y);
}

TEST_F(AnimRouteTest, RecordRoundTripKeepsAtMostEightTerminatedEntries)
{
    CAnimRoute points = MakeRoute({{a, "wave"}, {b, ""}, {c, "sit"}});
    // Built before the record is spoiled below. Its three points still come back from the save, so
    // the task must hold its own copy of the record: a shared one would have a count of 12.
    const AnimRoute route(6, &points, 2, 0.75f, 2.5f);
    // A record that overflows: 12 entries claimed and a name filling its whole field.
    points.count = 12;
    std::memset(points.entries[0].animName, 'x', CAnimRoute::kAnimNameSize);
    std::memset(points.entries[0].blockName, 'y', CAnimRoute::kBlockNameSize);
    const AnimRoute bad(4, &points, 0, 0.5f, 3.0f);
    EXPECT_EQ(bad.PointCount(), 8);
    // The filled source fields contain no terminator. Lengths of 23 and 15 show that the task
    // gives up the last character of each name for one.
    EXPECT_EQ(std::strlen(bad.route->entries[0].animName), 23u);
    EXPECT_EQ(std::strlen(bad.route->entries[0].blockName), 15u);

    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        // Two records go into one stream back to back. The second can be read properly only if
        // reading the first consumed exactly its own bytes, counters included when sync is on.
        route.WriteSave();
        bad.WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back);
        // The casts below rely on this type, so a wrong one must end the test here.
        ASSERT_EQ(back->GetTypeId(), 931);
        const auto* r = static_cast<const AnimRoute*>(back.get());
        EXPECT_EQ(r->moveMode, 6);
        EXPECT_EQ(r->routeMode, 2);
        EXPECT_FLOAT_EQ(r->endRadius, 0.75f);
        EXPECT_FLOAT_EQ(r->endSlowDown, 2.5f);
        ASSERT_EQ(r->PointCount(), 3);
        EXPECT_STREQ(r->route->entries[2].animName, "sit");
        EXPECT_STREQ(r->route->entries[2].blockName, "blk");
        EXPECT_FLOAT_EQ(r->Point(2).y, 10.0f);
        std::unique_ptr<CTask> back2(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back2);
        EXPECT_EQ(static_cast<const AnimRoute*>(back2.get())->PointCount(), 8);
        EXPECT_EQ(std::strlen(static_cast<const AnimRoute*>(back2.get())->route->entries[0].animName), 23u);
    }
    testkit::savestream::Finish();
}

// ---- Entry-exit door ----

class EntryExitDoorTest : public AnimRouteTest {
protected:
    void SetUp() override
    {
        AnimRouteTest::SetUp();
        door = world.AddPed();
        door->SetPosition(CVec3(10.0f, 0.0f, 0.0f));
        door->EnsureMatrix();
        door->GetFullMatrix().position = CVec3(10.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The pad belongs to the player and not to the fixture, so a bit set by one test would
        // still be there in the next.
        CControlPad::ForPlayer(0)->disableFlags = 0;
        AnimRouteTest::TearDown();
    }
    CPedEntity* door = nullptr;
};

TEST_F(EntryExitDoorTest, LinesUpThenWalksThroughWithTheDoorAnim)
{
    struct Case {
        float pedY;
        float firstY, secondY;
    };
    // The two cases mirror each other about the door at (10, 0). From y -3 the ped lines up at
    // -0.5 on its own side and then crosses to 2.0; from y 3 the signs swap. The x stays at 10.75
    // either way.
    for (const Case& k : {Case{-3.0f, -0.5f, 2.0f}, Case{3.0f, 0.5f, -2.0f}}) {
        SCOPED_TRACE(k.pedY);
        ped->SetPosition(CVec3(10.0f, k.pedY, 0.0f));
        // Set anew in each round, because the start of the walk clears both bits and the second
        // round would otherwise prove nothing.
        door->m_physicalFlags |= PHYS_COLLIDES_AS_FIXED | PHYS_FIXED;
        CTaskComplexGoThroughEntryExit walk(door);
        walk.SetChild(walk.MakeFirstChild(ped));
        ASSERT_TRUE(walk.child);
        const auto* leg = static_cast<const CTaskSimpleReachPoint*>(walk.child);
        EXPECT_EQ(leg->moveMode, 4);
        EXPECT_FLOAT_EQ(leg->radius, 0.35f);
        EXPECT_FLOAT_EQ(leg->target.x, 10.75f);
        EXPECT_FLOAT_EQ(leg->target.y, k.firstY);
        EXPECT_FALSE(door->m_physicalFlags & (PHYS_COLLIDES_AS_FIXED | PHYS_FIXED));

        walk.SetChild(walk.MakeNextChild(ped));
        ASSERT_TRUE(walk.child);
        // SetChild has replaced the first leg, so the pointer must be fetched again.
        leg = static_cast<const CTaskSimpleReachPoint*>(walk.child);
        EXPECT_FLOAT_EQ(leg->radius, 0.2f);
        EXPECT_FLOAT_EQ(leg->target.y, k.secondY);
        // The door anim sits in a secondary slot and so runs beside the walking leg instead of
        // being a step of its own.
        CTask* doorAnim = ped->mind->taskManager.GetSecondary(4);
        ASSERT_TRUE(doorAnim);
        EXPECT_EQ(static_cast<CTaskSimplePlayAnim*>(doorAnim)->animId, 153);
        EXPECT_EQ(walk.MakeNextChild(ped), nullptr) << "through the door";
        // Emptied so that the second round cannot pass on the anim left by the first.
        ped->mind->taskManager.AssignSecondary(nullptr, 4);
    }
    // Without its door the task cannot start.
    CTaskComplexGoThroughEntryExit lost(static_cast<CWorldEntity*>(nullptr));
    EXPECT_EQ(lost.MakeFirstChild(ped), nullptr);
}

TEST_F(EntryExitDoorTest, GivesUpAfterASecondAndKeepsThePlayerHeldOff)
{
    CPedEntity* player = world.AddPed(0);
    player->SetPosition(CVec3(10.0f, -3.0f, 0.0f));
    CControlPad::ForPlayer(0)->disableFlags = 0;
    CTaskComplexGoThroughEntryExit walk(door);
    walk.SetChild(walk.MakeFirstChild(player));
    EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags, 0x0008);
    EXPECT_FALSE(walk.RequestAbort(player, ABORT_URGENCY_URGENT, nullptr));

    // The limit is 1000 ms and inclusive: at 999 the leg is kept, one millisecond later the task
    // ends.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 999);
    EXPECT_EQ(walk.SuperviseChild(player), walk.child);
    // The transition that gave the task clears the bit meanwhile; the end sets it again.
    CControlPad::ForPlayer(0)->disableFlags = 0;
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1);
    EXPECT_EQ(walk.SuperviseChild(player), nullptr);
    EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags, 0x0008);

    // Point mode walks straight to the second point.
    CTaskComplexGoThroughEntryExit points(CVec3(0, 0, 0), CVec3(4.0f, 0.0f, 0.0f));
    points.SetChild(points.MakeFirstChild(ped));
    ASSERT_TRUE(points.child);
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleReachPoint*>(points.child)->target.x, 4.0f);
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleReachPoint*>(points.child)->radius, 0.5f);
    // There is one leg only; the first point given never becomes a target.
    EXPECT_EQ(points.MakeNextChild(ped), nullptr);
}

// ---- Disturbance ----

TEST_F(AnimRouteTest, DisturbanceAheadCrouchesElsewhereLooks)
{
    ped->EnsureMatrix();
    const CVec3 forward = ped->GetFullMatrix().forward;
    {
        // The inner block destroys this task before the opposite case starts on the same ped.
        CTaskComplexInvDisturb ahead(forward * 6.0f, nullptr);
        ahead.SetChild(ahead.MakeFirstChild(ped));
        EXPECT_TRUE(ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotCrouch)) << "crouches";
        EXPECT_FALSE(CPedIkRequests::HasLookAt(ped));
        // A crouch left here would fail the check that the disturbance behind causes none. The
        // ahead case also has to come first, as its check needs a ped without a look-at request.
        ped->mind->taskManager.AssignSecondary(nullptr, CPedTaskManager::kSlotCrouch);
    }
    CTaskComplexInvDisturb behind(forward * -6.0f, nullptr);
    behind.SetChild(behind.MakeFirstChild(ped));
    EXPECT_FALSE(ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotCrouch));
    EXPECT_TRUE(CPedIkRequests::HasLookAt(ped));
    ASSERT_TRUE(behind.child);
    EXPECT_EQ(behind.child->GetTypeId(), 920);
}

TEST_F(AnimRouteTest, DisturbanceGoesThereLooksAroundAndScratches)
{
    CPedEntity* source = world.AddPed();
    SpeechLog speech;
    SpeechLog::Voice(ped);
    for (CWorldEntity* entity : {static_cast<CWorldEntity*>(nullptr), static_cast<CWorldEntity*>(source)}) {
        CTaskComplexInvDisturb task(CVec3(3.0f, 3.0f, 0.0f), entity);
        task.SetChild(task.MakeFirstChild(ped));
        std::vector<int32_t> types;
        // Four steps are expected; the cap of 8 ends a sequence that would never return null.
        while (task.child && types.size() < 8) {
            types.push_back(task.child->GetTypeId());
            task.SetChild(task.MakeNextChild(ped));
        }
        // With a source entity the approach is a 907 instead of a 903; the other steps are the
        // same for both.
        const int32_t go = entity ? 907 : 903;
        EXPECT_EQ(types, (std::vector<int32_t>{920, go, 400, 421}));
        EXPECT_EQ(SpeechLog::Said(ped), 206);
        // Cleared so that the second round has to produce the line itself.
        SpeechLog::Hush();
        ped->mind->taskManager.AssignSecondary(nullptr, CPedTaskManager::kSlotCrouch);
    }
}

} // namespace
