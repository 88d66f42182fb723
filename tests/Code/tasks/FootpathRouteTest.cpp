/*
 * Checks which legs a reach-point-or-warp task plans for a ped on small footpath networks built in
 * memory. The Legs helper drives a route by hand: MakeFirstChild gives the first leg, the ped is
 * set down on its target, and MakeNextChild gives the next until null ends the route. Legs of type
 * 900 lead to path nodes, 903 goes to the final point and stands there, 926 approaches a corner at
 * a set speed, and 203 is the hold after a warp. The road network and save stream are shared
 * between tests, so tear-down puts them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgStream.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "TaskTestTasks.h"
#include "testkit/RoadAreaWriter.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Warp = CTaskComplexReachPointOrWarp;

bool WarpLoadArea(int32_t area, std::vector<uint8_t> bytes)
{
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
        return false;
    return CRoadNetwork::LoadArea(&stream, area);
}

struct WarpLeg {
    int32_t type;
    CVec3 target;
};

class FootpathRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CRoadNetwork::Init();
        world.AddGround(0.0f);   // 60 units square round the origin
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        ped->SetPedFlag(PED_FLAG2_SKIP_WALK_TEST, false);
        CRoadNetwork::Init();
        testkit::savestream::StartWriting();
    }

    // Footpath nodes at height 0, each linked to the one before.
    std::vector<CNodeAddress> Line(const std::vector<CVec3>& points)
    {
        testkit::RoadNetworkWriter w;
        std::vector<int32_t> handles;
        for (const CVec3& p : points) {
            handles.push_back(w.AddPedNode(p.x, p.y, p.z));
            if (handles.size() > 1)
                w.Connect(handles[handles.size() - 2], handles.back(), 10);
        }
        for (int32_t area : w.UsedAreas())
            EXPECT_TRUE(WarpLoadArea(area, w.BuildArea(area)));
        std::vector<CNodeAddress> nodes;
        for (int32_t h : handles)
            nodes.push_back(CNodeAddress::FromRaw(w.Address(h)));
        return nodes;
    }

    // The cast must match the type number: 903 is a different class from 900 and 926, which share
    // a base. A leg of another type keeps a zero target.
    static WarpLeg LegOf(const CTask* c)
    {
        WarpLeg leg{c ? c->GetTypeId() : -1, CVec3(0, 0, 0)};
        if (leg.type == 903)
            leg.target = static_cast<const CTaskComplexReachPointAndWait*>(c)->target;
        else if (leg.type == 900 || leg.type == 926)
            leg.target = static_cast<const CTaskSimpleReachBase*>(c)->target;
        return leg;
    }
    // The legs in order, the ped standing at each leg's target when it ends.
    std::vector<WarpLeg> Legs(Warp& task, int32_t maxLegs)
    {
        std::vector<WarpLeg> legs;
        task.SetChild(task.MakeFirstChild(ped));
        // The cap stops a route that never ends; the surplus legs then show up as a size mismatch
        // in ExpectLegs.
        while (task.child && static_cast<int32_t>(legs.size()) < maxLegs) {
            legs.push_back(LegOf(task.child));
            // Path nodes lie at ground height 0 while a standing ped's position is 1.0 above the
            // ground, so it is lifted for those legs. The final point already carries its own
            // standing height.
            ped->SetPosition(legs.back().target + CVec3(0.0f, 0.0f, legs.back().type == 903 ? 0.0f : 1.0f));
            task.SetChild(task.MakeNextChild(ped));
        }
        return legs;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

void ExpectLegs(const std::vector<WarpLeg>& got, const std::vector<WarpLeg>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << what << " leg " << i;
        EXPECT_NEAR(got[i].target.x, want[i].target.x, 1e-4f) << what << " leg " << i;
        EXPECT_NEAR(got[i].target.y, want[i].target.y, 1e-4f) << what << " leg " << i;
        EXPECT_NEAR(got[i].target.z, want[i].target.z, 1e-4f) << what << " leg " << i;
    }
}

TEST_F(FootpathRouteTest, NearPointsAreWalkedStraightUnlessTheWayIsBlocked)
{
    // A path along x = -8 beside a wall across the straight way from the ped to (0, 10).
    const std::vector<CNodeAddress> path = Line({CVec3(-8, 0, 0), CVec3(-8, 10, 0), CVec3(-8, 20, 0)});
    {
        // Free way: one go-and-stand, the point snapped to 1.0 above the ground.
        Warp task(4, CVec3(0.0f, 10.0f, 7.0f), 0, -1, 0, 0.5f, 2.0f, 2.0f);
        ExpectLegs(Legs(task, 10), {{903, CVec3(0, 10, 1)}}, "walkable");
        EXPECT_EQ(task.NodeCount(), 0);
    }
    const int32_t wallModel = world.BoxModel(CVec3(-2, -1, 0), CVec3(2, 1, 3));
    ASSERT_GE(wallModel, 0);
    world.AddBuilding(wallModel, CVec3(0.0f, 5.0f, 0.0f));
    // Confirms that the wall, which fills x -2 to 2 and y 4 to 6, really blocks the straight line;
    // otherwise the next block would test the free way again.
    ASSERT_EQ(CPedGeometry::CheckWalkable(CVec3(0, 0, 1), CVec3(0, 10, 1), 4, 2.0f), CPedGeometry::WALK_LINE_BLOCKED);
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    {
        // Blocked: the route goes by the path and is cut after the first node from which the point can be walked.
        Warp task(4, CVec3(0.0f, 10.0f, 1.0f), 0, -1, 0, 0.5f, 2.0f, 2.0f);
        // From (-8, 0) the line to (0, 10) has x between -4.8 and -3.2 while y runs from 4 to 6,
        // clear of the wall's edge at -2. The point can therefore be walked to from the first
        // node, and the nodes at y 10 and 20 are cut.
        ExpectLegs(Legs(task, 10), {{900, CVec3(-8, 0, 0)}, {903, CVec3(0, 10, 1)}}, "blocked");
        EXPECT_EQ(task.currentNode, path[0]);
    }
    {
        // The skip-walk-test flag takes the straight walk as possible.
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        // The wall still stands, so only the flag can explain the single straight leg.
        ped->SetPedFlag(PED_FLAG2_SKIP_WALK_TEST, true);
        Warp task(4, CVec3(0.0f, 10.0f, 1.0f), 0, -1, 0, 0.5f, 2.0f, 2.0f);
        ExpectLegs(Legs(task, 10), {{903, CVec3(0, 10, 1)}}, "skip walk test");
    }
}

TEST_F(FootpathRouteTest, ALongRouteLeavesThePointOutAndIsPlannedAgainAtItsLastNode)
{
    ped->SetPedFlag(PED_FLAG2_SKIP_WALK_TEST, true);
    std::vector<CVec3> points;
    for (int32_t i = 0; i < 12; ++i)
        points.push_back(CVec3(0.0f, 10.0f * static_cast<float>(i), 0.0f));
    const std::vector<CNodeAddress> path = Line(points);
    Warp task(4, CVec3(0.0f, 115.0f, 1.0f), 0, -1, 0, 0.5f, 2.0f, 2.0f);

    task.SetChild(task.MakeFirstChild(ped));
    // Twelve nodes exist but a plan holds eight, y 0 to 70. The point at 115 is not part of this
    // stretch, which leaves its flag clear and makes the end of node 7 a new plan instead of an
    // arrival.
    EXPECT_EQ(task.NodeCount(), 8);
    EXPECT_EQ(task.PointCount(), 8);
    EXPECT_FALSE(task.flags & Warp::WARP_TARGET_LISTED);
    task.SetChild(nullptr);

    // Eight nodes, then from node 7 the rest: nodes 7 to 9 (the point is within 30 of node 9) and the point.
    std::vector<WarpLeg> want;
    for (int32_t i = 0; i < 8; ++i)
        want.push_back({900, CVec3(0.0f, 10.0f * static_cast<float>(i), 0.0f)});
    // The second plan starts where the ped stands, at y 70, so node 7 appears twice. Node 8 at 80
    // is 35 from the point and does not end the path; node 9 at 90 is 25 away and does.
    for (int32_t i = 7; i < 10; ++i)
        want.push_back({900, CVec3(0.0f, 10.0f * static_cast<float>(i), 0.0f)});
    want.push_back({903, CVec3(0, 115, 1)});
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    ExpectLegs(Legs(task, 20), want, "re-planned");
    EXPECT_EQ(task.child, nullptr) << "the route ends after the go-and-stand";
}

TEST_F(FootpathRouteTest, AFirstNodeBehindThePedDropsTheRouteUnlessItIsKept)
{
    ped->SetPedFlag(PED_FLAG2_SKIP_WALK_TEST, true);
    // The first node lies 46 from the point, the ped 40: more than 3.0 farther, but not 50.0.
    Line({CVec3(0, -6, 0), CVec3(0, 50, 0)});
    struct Case {
        const char* what;
        int32_t keep;
        float pointZ;
        std::vector<WarpLeg> legs;
    };
    // The ped starts 40 from the point and the first node is 46 away, so walking there first is a
    // step back and the route is dropped. The keep argument prevents that, and so does a point at
    // height 20, which is 19 above the ped. A kept route runs on to the node at y 50 before it
    // turns back to 40.
    const Case cases[] = {
        {"dropped", 0, 1.0f, {{903, CVec3(0, 40, 1)}}},
        {"kept by the flag", 1, 1.0f, {{900, CVec3(0, -6, 0)}, {900, CVec3(0, 50, 0)}, {903, CVec3(0, 40, 1)}}},
        {"kept with a big height difference", 0, 20.0f,
         {{900, CVec3(0, -6, 0)}, {900, CVec3(0, 50, 0)}, {903, CVec3(0, 40, 20)}}},
    };
    for (const Case& k : cases) {
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        Warp task(4, CVec3(0.0f, 40.0f, k.pointZ), k.keep, -1, 0, 0.5f, 2.0f, 2.0f);
        ExpectLegs(Legs(task, 10), k.legs, k.what);
    }
}

TEST_F(FootpathRouteTest, AnExpiredLimitPlacesThePedAtThePoint)
{
    const CVec3 point(0.0f, 20.0f, 1.0f);
    ped->mind->taskManager.AssignPrimary(new Warp(4, point, 0, 1000, 0, 0.5f, 2.0f, 2.0f), 3);
    auto* task = static_cast<Warp*>(ped->mind->taskManager.GetPrimary(3));
    world.Frame();
    ASSERT_EQ(task->child->GetTypeId(), 903);

    // A child that refuses to stop keeps the ped walking; the warp comes in the frame it lets go.
    auto* leaf = new TestLeaf(-1, false);
    task->SetChild(leaf);
    // The limit counts as expired at exactly 1000, but the warp waits for the child's consent:
    // while the leaf refuses, it is returned unchanged and the ped stays where it is.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1000);
    EXPECT_EQ(task->SuperviseChild(ped), leaf);
    EXPECT_LT(ped->GetPosition().y, 1.0f);
    leaf->agrees = true;
    CTask* hold = task->SuperviseChild(ped);
    ASSERT_EQ(hold->GetTypeId(), 203);
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 20.0f);
    task->SetChild(hold);

    // The hold ends the task with the ped placed at the point again.
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    // The ped was moved away first to show that this call places it again and does not rely on the
    // earlier warp.
    EXPECT_EQ(task->MakeNextChild(ped), nullptr);
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 20.0f);

    // In the task manager: the go-to is stopped and the ped placed in the same frame, and the task ends.
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    ped->mind->taskManager.AssignPrimary(new Warp(4, point, 0, 500, 0, 0.5f, 2.0f, 2.0f), 3);
    // This frame starts the task before the clock moves; the later frame then finds the 500 used
    // up.
    world.Frame();
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 500);
    world.Frame();
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 20.0f);
    world.Frames(3);
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr);
}

TEST_F(FootpathRouteTest, CornerSpeedsKeepAFloorOf175)
{
    struct Case {
        const char* what;
        int32_t moveMode;
        CVec3 after;       // the point after the corner at (0, 10)
        bool cornerAhead;
        float speedAtCorner;
    };
    // At a right angle the formula reduces to 3 / 1.707, about 1.757, just above the floor, so
    // this row checks the formula itself. Turning straight back gives the lower limit of 1.75 for
    // sprint and run alike. Mode 4 plans no corner at all.
    const Case cases[] = {
        {"sprint, right angle", 7, CVec3(10, 10, 1), true, 3.0f - 3.0f * (1.0f - 1.0f / 1.707f)},
        {"sprint, U-turn", 7, CVec3(0, 0, 1), true, 1.75f},
        {"run, U-turn", 6, CVec3(0, 0, 1), true, 1.75f},
        {"walk never eases", 4, CVec3(0, 0, 1), false, -1.0f},
    };
    for (const Case& k : cases) {
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        Warp task(k.moveMode, CVec3(0, 40, 1), 0, -1, 1, 0.5f, 2.0f, 2.0f);
        task.routePoints->Clear();
        task.routePoints->Add(CVec3(0, 10, 1));
        task.routePoints->Add(k.after);
        task.index = 0;
        // The leg type passed in comes back unchanged; the result that matters is the corner flag
        // and the approach radius left in the task.
        EXPECT_EQ(task.PlanCornerEasing(ped, 900), 900) << k.what;
        EXPECT_EQ((task.flags & Warp::WARP_CORNER_AHEAD) != 0, k.cornerAhead) << k.what;
        if (!k.cornerAhead)
            continue;
        EXPECT_FLOAT_EQ(task.approachRadius, k.moveMode == 7 ? 5.0f : 4.0f) << k.what;
        // The speed is read on the corner itself. From the origin, 10 away, the radii of 5 and 4
        // do not reach the ped, and -1 says that no easing applies.
        ped->SetPosition(CVec3(0.0f, 10.0f, 1.0f));
        EXPECT_NEAR(task.CornerSpeed(ped, true), k.speedAtCorner, 1e-4f) << k.what;
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(task.CornerSpeed(ped, true), -1.0f) << k.what << ": outside the approach radius";
    }
}

TEST_F(FootpathRouteTest, ARunnerEasesIntoACornerOfTheRoute)
{
    ped->SetPedFlag(PED_FLAG2_SKIP_WALK_TEST, true);
    // Path (0,10) -> (10,10) beyond the direct-walk distance of a far point along +x.
    Line({CVec3(0, 10, 0), CVec3(10, 10, 0), CVec3(45, 10, 0)});
    Warp task(7, CVec3(70.0f, 10.0f, 1.0f), 0, -1, 1, 0.5f, 2.0f, 2.0f);
    task.SetChild(task.MakeFirstChild(ped));
    ASSERT_EQ(task.child->GetTypeId(), 900);
    EXPECT_TRUE(task.flags & Warp::WARP_CORNER_AHEAD) << "a right angle at the first node";
    // This is 3 from the corner, inside the sprint's approach radius of 5, so supervision swaps
    // the plain leg for one with a speed.
    ped->SetPosition(CVec3(0.0f, 7.0f, 1.0f));
    CTask* eased = task.SuperviseChild(ped);
    ASSERT_EQ(eased->GetTypeId(), 926);
    task.SetChild(eased);
    EXPECT_TRUE(task.flags & Warp::WARP_EASING_IN);
    const float speed = static_cast<CTaskSimpleReachPointAtSpeed*>(task.child)->speed;
    EXPECT_GE(speed, 1.75f);
    EXPECT_LT(speed, 3.0f);
}

TEST_F(FootpathRouteTest, AStandingCarOnARouteNodeCountsAsReachedAfterABump)
{
    ped->SetPedFlag(PED_FLAG2_SKIP_WALK_TEST, true);
    Line({CVec3(0, 5, 0), CVec3(0, 50, 0)});
    const int32_t model = world.BoxModel(CVec3(-1, -2, -0.5f), CVec3(1, 2, 0.5f));
    ASSERT_GE(model, 0);
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    car->SetModelIndexOnly(model);
    car->GetFullMatrix().position = CVec3(0.0f, 5.0f, 0.0f);
    Warp task(4, CVec3(0.0f, 70.0f, 1.0f), 0, -1, 0, 0.5f, 2.0f, 2.0f);
    task.SetChild(task.MakeFirstChild(ped));
    ASSERT_EQ(task.PointCount(), 3);
    ASSERT_EQ(task.child->GetTypeId(), 900);
    auto* leg = static_cast<CTaskSimpleReachPoint*>(task.child);
    // The node lies under the car, which fills y 3 to 7, so a ped on foot could not get within 0.5
    // of it. Widening the radius to 3.0 lets the leg end beside the car.
    ped->SetPosition(CVec3(0.0f, 2.0f, 1.0f));

    struct Case {
        const char* what;
        CVec3 speed;
        bool inTheWay;
        int32_t index;
        float radius;
    };
    // A speed of 0.1 still counts as standing and 0.2 does not. The last row uses index 2 of three
    // points: the final point keeps its radius, so the ped is not taken to have arrived early.
    const Case cases[] = {
        {"a moving car", CVec3(0.2f, 0, 0), false, 0, 0.5f},
        {"a standing car, vehicle contact", CVec3(0.1f, 0, 0), false, 0, 3.0f},
        {"a standing car in the way", CVec3(0, 0, 0), true, 0, 3.0f},
        {"at the last point", CVec3(0, 0, 0), true, 2, 0.5f},
    };
    for (const Case& k : cases) {
        car->moveSpeed = k.speed;
        leg->radius = 0.5f;
        task.index = k.index;
        CEventVehicleContact contact(0, car.get(), CVec3(), CVec3(), 1, 0, 1.0f);
        CEventKind56 inTheWay(car.get(), 0);
        const CEvent* event = k.inTheWay ? static_cast<const CEvent*>(&inTheWay) : &contact;
        // The abort is granted in all four cases; the widened radius is a side effect that only a
        // standing car before the last point brings.
        EXPECT_TRUE(task.RequestAbort(ped, ABORT_URGENCY_URGENT, event)) << k.what;
        EXPECT_FLOAT_EQ(leg->radius, k.radius) << k.what;
    }
}

TEST_F(FootpathRouteTest, RoutesThePoolsCannotSupply)
{
    // No point list: an empty route, ended at once.
    std::vector<CWaypointList*> lists;
    // Here new returns null once the pool behind the class is empty, which ends the loop after 64
    // lists.
    while (CWaypointList* l = new CWaypointList)
        lists.push_back(l);
    ASSERT_EQ(lists.size(), 64u);
    auto* task = new Warp(4, CVec3(0, 10, 1), 0, -1, 0, 0.5f, 2.0f, 2.0f);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->routePoints, nullptr);
    ped->mind->taskManager.AssignPrimary(task, 3);
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr);
    // Handed back before the second part, where the task needs a point list of its own.
    for (CWaypointList* l : lists)
        delete l;

    // No node list: no footpath route, so the ped walks straight.
    std::vector<CNodeRoute*> routes;
    while (CNodeRoute* r = new CNodeRoute)
        routes.push_back(r);
    ASSERT_EQ(routes.size(), 64u);
    Line({CVec3(0, 10, 0), CVec3(0, 60, 0)});
    Warp far(4, CVec3(0, 40, 1), 0, -1, 0, 0.5f, 2.0f, 2.0f);
    // The task was built while the node pool was empty, so the path just loaded cannot be used and
    // one straight leg remains.
    EXPECT_EQ(far.nodeRoute, nullptr);
    ExpectLegs(Legs(far, 10), {{903, CVec3(0, 40, 1)}}, "no node list");
    for (CNodeRoute* r : routes)
        delete r;
}

TEST_F(FootpathRouteTest, SetTargetRestartsOnlyForNewValues)
{
    Warp task(4, CVec3(0, 10, 1), 0, -1, 0, 0.5f, 2.0f, 2.0f);
    task.SetChild(task.MakeFirstChild(ped));
    const CTask* first = task.child;
    task.SetTarget(ped, CVec3(0, 10, 1), 0, 0.5f, 2.0f, 2.0f);
    // Setting the target to what it already is must leave the running child alone, or a caller
    // that repeats it every frame would restart the walk each time.
    EXPECT_FALSE(task.flags & Warp::WARP_RESTART);
    EXPECT_EQ(task.SuperviseChild(ped), first);
    task.SetTarget(ped, CVec3(0, 10, 1), 1, 0.5f, 2.0f, 2.0f);
    EXPECT_TRUE(task.flags & Warp::WARP_RESTART) << "forced";
    task.SetTarget(ped, CVec3(5, 10, 1), 0, 0.5f, 2.0f, 2.0f);
    // The restart is carried out by supervision, not by SetTarget: it answers a new child for the
    // latest point, and the flag is clear afterwards.
    CTask* next = task.SuperviseChild(ped);
    ASSERT_NE(next, first);
    task.SetChild(next);
    EXPECT_FALSE(task.flags & Warp::WARP_RESTART);
    EXPECT_FLOAT_EQ(LegOf(task.child).target.x, 5.0f);
}

TEST_F(FootpathRouteTest, SaveRecord)
{
    const Warp task(6, CVec3(1, 2, 3), 1, 4000, 1, 0.75f, 2.5f, 1.5f);
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        // The record has to read back the same with the sync flag off and on, so writing and
        // reading both run under the same setting.
        CSerialStream::syncFlag = sync;
        task.WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetTypeId(), 906);
        const auto* w = static_cast<const Warp*>(back.get());
        EXPECT_EQ(w->moveMode, 6);
        EXPECT_FLOAT_EQ(w->target.z, 3.0f);
        EXPECT_FLOAT_EQ(w->endRadius, 0.75f);
        EXPECT_FLOAT_EQ(w->endSlowDown, 2.5f);
        EXPECT_FLOAT_EQ(w->heightTolerance, 1.5f);
        EXPECT_EQ(w->timeLimit, 4000);
        EXPECT_EQ(w->flags & (Warp::WARP_KEEP_ROUTE | Warp::WARP_CORNER_EASING),
                  Warp::WARP_KEEP_ROUTE | Warp::WARP_CORNER_EASING);
    }
    // The flag is static and would otherwise stay on for later tests.
    CSerialStream::syncFlag = false;
}

} // namespace
