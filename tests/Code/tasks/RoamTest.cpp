/*
 * Walks a ped over a small network of footpaths and checks which child the roam task picks at each
 * step. LoadPaths builds the network in memory and loads it; Start then makes the first child, and
 * Finish moves the ped to the end of a go-to child and asks for the next one. The network and the
 * frame counter are static, so each test begins by resetting them. Directions are eight sectors,
 * clockwise from 0 at +y, so 2 is +x, 4 is -y and 6 is -x.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgStream.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/RoadAreaWriter.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// The stream reads straight from the vector's memory, so the bytes are taken by value and stay
// alive until the load returns. False means that either opening the stream or loading the area
// failed.
bool RoamLoadArea(int32_t area, std::vector<uint8_t> bytes)
{
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
        return false;
    return CRoadNetwork::LoadArea(&stream, area);
}

// Footpaths, all at height 0, width 16:
//
//            D (0,30)                 B-C: light crossing (link bit 1), C-D: crossing (bit 0)
//            |
//   F(-10,20)-C(0,20)-E(10,20)
//            |
//            B (0,10)
//            |
//            A (0,0)
class RoamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The network is static, so this empties it; a test that wants paths must call LoadPaths
        // itself.
        CRoadNetwork::Init();
        ped = world.AddPed();
        ped->m_random = 0x77;   // no sideways spread
        // Height 1.0 matches the go-to points, which lie 1.0 above nodes at height 0.
        Place(CVec3(0.0f, 0.0f, 1.0f));
        // Junction turns are drawn from this counter, and one test changes it, so every test
        // starts again at 0.
        CFrameClock::frameCounter = 0;
    }
    void TearDown() override
    {
        // The roam task is destroyed first, while the network and the ped it works with are still
        // there.
        roam.reset();
        CRoadNetwork::Init();
    }

    // Kept apart from SetUp because one test has to begin without nodes and load them halfway
    // through.
    void LoadPaths()
    {
        testkit::RoadNetworkWriter w;
        a = w.AddPedNode(0, 0, 0);
        b = w.AddPedNode(0, 10, 0);
        c = w.AddPedNode(0, 20, 0);
        d = w.AddPedNode(0, 30, 0);
        e = w.AddPedNode(10, 20, 0);
        f = w.AddPedNode(-10, 20, 0);
        w.Connect(a, b, 10);
        w.Connect(b, c, 10, testkit::kRoadLinkLightCrossing);
        w.Connect(c, d, 10, testkit::kRoadLinkCrossing);
        w.Connect(c, e, 10);
        w.Connect(c, f, 10);
        // The nodes may fall into several areas, so each area in use is built and loaded on its
        // own.
        for (int32_t area : w.UsedAreas())
            ASSERT_TRUE(RoamLoadArea(area, w.BuildArea(area)));
        for (int32_t h : {a, b, c, d, e, f})
            node.push_back(CNodeAddress::FromRaw(w.Address(h)));
    }
    // The writer's handle is used directly as an index, which works because the nodes are added
    // and stored in the same order, a to f.
    CNodeAddress N(int32_t h) const { return node[static_cast<size_t>(h)]; }
    CVec3 NodePoint(int32_t h) const
    {
        CVec3 p = CRoadNetwork::NodePosition(N(h));
        p.z += 1.0f;
        return p;
    }

    void Place(const CVec3& p) { ped->SetPosition(p); }
    // Replaces any earlier roam task, which deletes it and its child. The ped has to be placed
    // before the call, as the first node is chosen from where it stands.
    void Start(CTaskComplexRoam* task)
    {
        roam.reset(task);
        roam->SetChild(roam->MakeFirstChild(ped));
    }
    // The running child finishes with the ped standing where the child took it.
    void Finish()
    {
        // The cast gives null for children that are not a plain go-to, and the ped then stays
        // where it is. A wait, a head scratch or a task list therefore ends without movement
        // unless the test places the ped itself.
        if (const auto* go = dynamic_cast<const CTaskSimpleReachPoint*>(roam->child))
            Place(go->target);
        roam->SetChild(roam->MakeNextChild(ped));
    }
    int32_t ChildType() const { return roam->child ? roam->child->GetTypeId() : -1; }
    // The cast is unchecked, so this may be called only while the child is a go-to, type 900.
    CVec3 GoToTarget() const { return static_cast<const CTaskSimpleReachPoint*>(roam->child)->target; }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    std::unique_ptr<CTaskComplexRoam> roam;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    std::vector<CNodeAddress> node;
};

void ExpectPoint(const CVec3& got, const CVec3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST_F(RoamTest, WalksNodeToNodeWaitingAndLookingAtCrossings)
{
    LoadPaths();
    struct Step {
        int32_t type;
        int32_t toward;
    };
    // With habits the ped faces and waits before B-C and looks before C-D; without them (the flee variant) it just
    // walks. D is a dead end either way.
    const std::vector<Step> habits = {{900, b}, {225, c}, {900, c}, {227, d}, {900, d}, {244, c}};
    const std::vector<Step> plain = {{900, b}, {900, c}, {900, d}, {244, c}};
    for (const bool withHabits : {true, false}) {
        Place(CVec3(0.0f, 0.0f, 1.0f));
        if (withHabits)
            Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
        else
            Start(new CTaskComplexRoamFlee(4, 0, 0.5f));
        const std::vector<Step>& want = withHabits ? habits : plain;
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(ChildType(), want[i].type) << "habits " << withHabits << " step " << i;
            EXPECT_EQ(roam->nextNode, N(want[i].toward)) << "habits " << withHabits << " step " << i;
            if (want[i].type == 900)
                ExpectPoint(GoToTarget(), NodePoint(want[i].toward), "go-to 1.0 above the node");
            if (want[i].type == 225 || want[i].type == 227) {
                // Both crossings run along +y, from B to C and from C to D, so one expected
                // heading serves the two child types.
                const float heading = want[i].type == 225
                                          ? static_cast<const CTaskComplexFaceAndWaitForLights*>(roam->child)->heading
                                          : static_cast<const CTaskComplexLookBeforeCrossing*>(roam->child)->heading;
                EXPECT_NEAR(heading, 0.0f, 1e-5f) << "faces along +y";
            }
            // The last row is checked but not finished, since there is no row for what would
            // follow it.
            if (i + 1 < want.size())
                Finish();
        }
    }
}

TEST_F(RoamTest, GoToPointsAreSpreadByThePedsSeed)
{
    LoadPaths();
    // The low four bits, 0, drive x and the high four, 15, drive y. A seed of 0x77 gives 7 for
    // both, hence no offset. With width 16 the factor is 0.124, so the point is at x = -0.868 and
    // y = 10.992.
    ped->m_random = 0xF0;
    Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    ASSERT_EQ(ChildType(), 900);
    // x moves by (0 - 7) x width x 0.00775, y by (15 - 7) x width x 0.00775.
    const float w = CRoadNetwork::NodeAt(N(b))->width * 0.00775f;
    ExpectPoint(GoToTarget(), CVec3(-7 * w, 10.0f + 8 * w, 1.0f), "spread");
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleReachPoint*>(roam->child)->radius, 0.5f);
}

TEST_F(RoamTest, ADeadEndPausesLooksScratchesAndWalksBack)
{
    LoadPaths();
    // The ped stands 3 past C and 7 short of D, so a walk in direction 0 starts from C and heads
    // for D.
    Place(CVec3(0.0f, 23.0f, 1.0f));
    Start(new CTaskComplexRoamFlee(4, 0, 0.5f));
    ASSERT_EQ(roam->nextNode, N(d));
    Finish();
    ASSERT_EQ(ChildType(), 244);
    const auto* list = static_cast<const CTaskComplexTaskList*>(roam->child);
    std::vector<int32_t> types;
    // The list's step array can hold null entries after its last step, so they are passed over.
    for (const CTask* s : list->steps)
        if (s)
            types.push_back(s->GetTypeId());
    EXPECT_EQ(types, (std::vector<int32_t>{203, 400, 421, 900}));
    const auto* hold = static_cast<const CTaskSimpleHoldStill*>(list->steps[0]);
    EXPECT_EQ(hold->duration, 500);
    const auto* look = static_cast<const CTaskSimplePlayAnim*>(list->steps[1]);
    EXPECT_EQ(look->animId, 4);
    EXPECT_EQ(look->animGroup, ped->animGroup);
    ExpectPoint(static_cast<const CTaskSimpleReachPoint*>(list->steps[3])->target, NodePoint(c), "walk back");
    // The walk came in direction 0, and 4 is the opposite of the eight sectors, so the ped now
    // heads back the way it came.
    EXPECT_EQ(roam->direction, 4);
    // The list done, the walk goes on from C southwards.
    Place(NodePoint(c));
    Finish();
    EXPECT_EQ(ChildType(), 900);
    EXPECT_EQ(roam->nextNode, N(b));
}

TEST_F(RoamTest, JunctionTurns)
{
    LoadPaths();
    // r = (frame x 3 + seed) mod 100 with seed 0x77: frame 92 gives 95 (left), frame 22 gives 85 (right), frame 0
    // gives 19 (no turn).
    struct Case {
        const char* what;
        int32_t junction;   // the next node
        uint8_t direction;
        uint32_t frame;
        bool habits;
        uint8_t want;
    };
    const Case cases[] = {
        {"left turn from direction 0 (wrapped measure)", c, 0, 92, true, 6},
        {"right turn from direction 0", c, 0, 22, true, 2},
        {"left turn from direction 2", c, 2, 92, true, 0},
        {"no turn below 81", c, 0, 0, true, 0},
        {"two links never turn", b, 0, 92, true, 0},
        {"no habits never turn", c, 0, 92, false, 0},
    };
    for (const Case& k : cases) {
        // The ped is put 6 short of the junction in either case: at 14 for C, which lies at 20,
        // and at 4 for B, which lies at 10.
        Place(CVec3(0.0f, k.junction == c ? 14.0f : 4.0f, 1.0f));
        // A new task per row starts with no turn on record, so a turn in one row cannot block the
        // next. No child is made, since the call under test works from the nodes set here.
        roam.reset(new CTaskComplexRoamNormal(4, k.direction, k.habits, 0.5f));
        roam->previousNode = k.junction == c ? N(b) : N(a);
        roam->nextNode = N(k.junction);
        CFrameClock::frameCounter = k.frame;
        roam->MaybeTurnAtJunction(ped);
        EXPECT_EQ(roam->direction, k.want) << k.what;
        // A turn changes the direction alone. The ped still walks to the junction it was heading
        // for and takes the new direction from there.
        EXPECT_EQ(roam->nextNode, N(k.junction)) << k.what << ": the nodes stay";
        EXPECT_EQ(roam->previousNode, k.junction == c ? N(b) : N(a)) << k.what;
    }
    // At most one draw a frame: a second call in the same frame does not turn again.
    Place(CVec3(0.0f, 14.0f, 1.0f));
    roam.reset(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    roam->previousNode = N(b);
    roam->nextNode = N(c);
    CFrameClock::frameCounter = 92;
    roam->MaybeTurnAtJunction(ped);
    // The frame counter has not moved, so the draw would again be 95, a left turn. The recorded
    // frame is what keeps the direction at 6.
    roam->MaybeTurnAtJunction(ped);
    EXPECT_EQ(roam->direction, 6);
    EXPECT_EQ(roam->lastTurnFrame, 92);
}

TEST_F(RoamTest, WithoutNodesThePedScratchesItsHeadAndTurns)
{
    Start(new CTaskComplexRoamNormal(4, 3, true, 0.5f));
    EXPECT_EQ(ChildType(), 421) << "no walk toward a node that does not exist";
    // Finishing a scratch must lead to another one each time, for as long as no node can be found.
    for (int32_t i = 0; i < 4; ++i) {
        Finish();
        EXPECT_EQ(ChildType(), 421);
        EXPECT_TRUE(roam->nextNode.IsNone());
    }
    // Nodes stream in: the next scratch is followed by a walk.
    LoadPaths();
    Finish();
    EXPECT_EQ(ChildType(), 900);
}

TEST_F(RoamTest, AStuckPedScratchesItsHeadInsteadOfWalking)
{
    LoadPaths();
    Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    ASSERT_EQ(ChildType(), 900);
    // 30 frames are still tolerated and the walk goes on; 31 is the first count that breaks it
    // off.
    ped->mind->stuckFrames = 30;
    EXPECT_EQ(roam->SuperviseChild(ped)->GetTypeId(), 900);
    ped->mind->stuckFrames = 31;
    CTask* next = roam->SuperviseChild(ped);
    EXPECT_EQ(next->GetTypeId(), 421);
    roam->SetChild(next);
    // The ped no longer counts as stuck, so the step after the scratch is free to walk.
    ped->mind->stuckFrames = 0;
    // After the scratch the ped turns one sector clockwise and walks on from C (north-east: D and E tie).
    Place(CVec3(0.0f, 17.0f, 1.0f));
    Finish();
    // The next node is left unchecked because D and E fit the new direction equally well.
    EXPECT_EQ(roam->previousNode, N(c));
    EXPECT_EQ(ChildType(), 900);
}

TEST_F(RoamTest, ACrowdedNodeStopsTheWalk)
{
    LoadPaths();
    CPedEntity* other = world.AddPed();
    // No scan runs in this test, so the other ped is entered by hand as the nearby one. The slot's
    // address is registered with that ped, and the release at the end empties it.
    ped->mind->pedScanner.entities[0] = other;
    other->TrackPointer(&ped->mind->pedScanner.entities[0]);

    // Crowded B with a free way on: the go-to is asked to stop and the walk goes on past B.
    Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    other->SetPosition(NodePoint(b));
    Place(CVec3(0.0f, 8.0f, 1.0f));
    // The supervising step may return the child it was given or a new one. SetChild accepts
    // either, and handing back the current child leaves it in place.
    roam->SetChild(roam->SuperviseChild(ped));
    ASSERT_EQ(ChildType(), 900);
    EXPECT_TRUE(static_cast<const CTaskSimpleReachPoint*>(roam->child)->pointFlags &
                CTaskSimpleReachPoint::POINT_ABORT_ASKED);
    EXPECT_FALSE(roam->flags & CTaskComplexRoam::ROAM_CROWDED_AHEAD);

    // Crowded D, a dead end: the way on leads back, so the next step is a head scratch.
    Place(CVec3(0.0f, 23.0f, 1.0f));
    Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    other->SetPosition(NodePoint(d));
    Place(CVec3(0.0f, 28.0f, 1.0f));
    roam->SetChild(roam->SuperviseChild(ped));
    EXPECT_TRUE(roam->flags & CTaskComplexRoam::ROAM_CROWDED_AHEAD);
    // The step is called directly because Finish would first move the ped onto D, while here it
    // stops 2 short. The call also uses up the crowded mark.
    roam->SetChild(roam->MakeNextChild(ped));
    EXPECT_EQ(ChildType(), 421);
    EXPECT_FALSE(roam->flags & CTaskComplexRoam::ROAM_CROWDED_AHEAD);
    ped->mind->pedScanner.ReleaseAll();
}

TEST_F(RoamTest, APedInAVehicleGetsOutOrDrivesAndTriesAgain)
{
    LoadPaths();
    // The car belongs to this test and is gone when the body ends, so the ped's pointer to it is
    // cleared further down, before that happens.
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    ped->vehicle = car.get();
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    EXPECT_EQ(ChildType(), 704);
    EXPECT_EQ(roam->SuperviseChild(ped), roam->child);
    // The ped is still flagged as inside, so the get-out counts as failed and it drives for a
    // while. When that ends, it tries to get out again, and so on until the flag is off.
    Finish();
    EXPECT_EQ(ChildType(), 719) << "still inside: drive a while";
    Finish();
    EXPECT_EQ(ChildType(), 704);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->vehicle = nullptr;
    Finish();
    EXPECT_EQ(ChildType(), 900);
}

TEST_F(RoamTest, CreateForPedPicksTheVariantByPedType)
{
    // The last two rows, types 4 and 7, have no variant of their own and fall back to the normal
    // one.
    const std::pair<int32_t, int32_t> cases[] = {
        {6, CTaskComplexRoam::KIND_COP},          {18, CTaskComplexRoam::KIND_MEDIC},
        {20, CTaskComplexRoam::KIND_CRIMINAL},    {22, CTaskComplexRoam::KIND_PROSTITUTE},
        {4, CTaskComplexRoam::KIND_NORMAL},       {7, CTaskComplexRoam::KIND_NORMAL},
    };
    for (const auto& [type, kind] : cases) {
        ped->pedType = type;
        std::unique_ptr<CTaskComplexRoam> task(CTaskComplexRoam::CreateForPed(ped));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->GetVariantKind(), kind) << type;
        // The variants share one type number, so the kind is what tells them apart, and a copy has
        // to keep it.
        EXPECT_EQ(task->GetTypeId(), 912);
        EXPECT_EQ(task->moveMode, 4);
        EXPECT_LT(task->direction, 8);
        EXPECT_TRUE(task->HasHabits());
        EXPECT_FLOAT_EQ(task->nodeRadius, 0.5f);
        std::unique_ptr<CTask> copy(task->Duplicate());
        EXPECT_EQ(static_cast<CTaskComplexRoam*>(copy.get())->GetVariantKind(), kind);
    }
    ped->pedType = 4;
    const CTaskComplexRoamFlee flee(6, 3, 0.5f);
    std::unique_ptr<CTask> fleeCopy(flee.Duplicate());
    // Having no habits is part of the flee variant, so a copy that came back as the normal kind
    // would fail here.
    EXPECT_FALSE(static_cast<CTaskComplexRoam*>(fleeCopy.get())->HasHabits());
    EXPECT_EQ(static_cast<CTaskComplexRoam*>(fleeCopy.get())->direction, 3);
}

TEST_F(RoamTest, OutsideChangesOfDirectionAndPath)
{
    LoadPaths();
    Place(CVec3(0.0f, 17.0f, 1.0f));
    Start(new CTaskComplexRoamNormal(4, 0, true, 0.5f));
    ASSERT_EQ(roam->nextNode, N(d));

    // A new direction restarts from the nearest node (C) with a new go-to.
    roam->SetDirection(0);
    EXPECT_FALSE(roam->flags & CTaskComplexRoam::ROAM_DIRECTION_CHANGED) << "unchanged direction";
    roam->SetDirection(2);
    const CTask* before = roam->child;
    roam->SetChild(roam->SuperviseChild(ped));
    // The new child is made while the old one still exists, so comparing addresses is meaningful.
    // After SetChild the old pointer serves for comparison and must not be followed.
    EXPECT_NE(roam->child, before);
    EXPECT_EQ(roam->previousNode, N(c));
    EXPECT_EQ(roam->nextNode, N(e));

    // A copied path retargets the running go-to.
    CTaskComplexRoamNormal other(4, 6, true, 0.5f);
    other.previousNode = N(c);
    other.nextNode = N(f);
    roam->CopyTarget(other);
    before = roam->child;
    roam->SetChild(roam->SuperviseChild(ped));
    // A copied path keeps the running child and moves its target, in contrast to a changed
    // direction, which replaces the child.
    EXPECT_EQ(roam->child, before);
    EXPECT_EQ(roam->direction, 6);
    ExpectPoint(GoToTarget(), NodePoint(f), "retargeted");

    // The squared distance counts height too: 3 x 3 from y = 17 to C at 20, plus 1 x 1 from height
    // 1 down to 0.
    EXPECT_FLOAT_EQ(roam->RouteDistanceSquared(ped), 9.0f + 1.0f) << "C is 3 away and 1 below";
    roam->previousNode = CNodeAddress{};
    roam->nextNode = CNodeAddress{};
    // With both nodes unset there is no route to measure, and the task answers with this fixed
    // large number.
    EXPECT_FLOAT_EQ(roam->RouteDistanceSquared(ped), 999999.0f);
}

TEST_F(RoamTest, TimedRoamIsUpAfterItsDuration)
{
    CTaskComplexRoamTimed timed(4, 0, 1000, true, 0.5f);
    EXPECT_FALSE(timed.IsTimeUp());
    // After 999 the time is not yet up, and one more step reaches exactly 1000, so the end of the
    // duration itself counts as up.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 999);
    EXPECT_FALSE(timed.IsTimeUp());
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1);
    EXPECT_TRUE(timed.IsTimeUp());
}

} // namespace
