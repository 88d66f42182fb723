/*
 * Drives a ped along short point routes and checks which leg the route gives next, when it eases
 * its speed, and when it ends. Most tests put a route into primary slot 3 of the ped's task
 * manager, run world frames and read the route's current child; others build a route directly and
 * call its methods without a frame. The fixture holds the world, one ped and three shared points.
 * Legs are told apart by task type: 900 is the plain leg, 926 the speed-blended one, 903 the one
 * that stands at its point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Route = CTaskComplexPointRoute;

CWaypointList Points(std::initializer_list<CVec3> points)
{
    CWaypointList list;
    for (const CVec3& p : points)
        list.Add(p);
    return list;
}

// One leg reduced to plain values, so that it can be compared after the route has replaced the
// child task it was read from.
struct Leg {
    int32_t type;
    CVec3 target;
    float slowDown;   // 903 only
};

class PointRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        ped->heading = 0.0f;
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        TaskTestWorld::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        // Drops the route while the world and the ped still exist; the fixture's members are
        // destroyed only after TearDown returns.
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        testkit::savestream::StartWriting();
    }

    // The cast is unchecked, so slot 3 must hold nothing but a route here. Null means that the
    // route has ended, which several tests rely on.
    Route* Slot() const { return static_cast<Route*>(ped->mind->taskManager.GetPrimary(3)); }
    CTask* Child() const { return Slot() ? Slot()->GetChild() : nullptr; }
    int32_t ChildType() const { return Child() ? Child()->GetTypeId() : -1; }

    // The legs the route gives in order, each taken as finished, until it ends or gives maxLegs; ended tells which.
    static std::vector<Leg> Legs(Route& route, CPedEntity* ped, int32_t maxLegs, bool* ended)
    {
        std::vector<Leg> legs;
        route.SetChild(route.MakeFirstChild(ped));
        *ended = false;
        // The cap stops routes that go round without end. It must be larger than the leg count of
        // a route that does end, because the end is noticed only on the pass after the last leg:
        // six legs with a cap of 7 still set ended, while seven legs leave it false.
        while (static_cast<int32_t>(legs.size()) < maxLegs) {
            CTask* c = route.child;
            if (!c) {
                *ended = true;
                break;
            }
            Leg leg{c->GetTypeId(), CVec3(0, 0, 0), 0.0f};
            // A 903 leg holds its target itself, while 900 and 926 are read through their common
            // base. For types other than 903 slowDown stays 0, which is what the expected tables
            // list for them.
            if (leg.type == 903) {
                const auto* w = static_cast<const CTaskComplexReachPointAndWait*>(c);
                leg.target = w->target;
                leg.slowDown = w->slowDownDistance;
            } else if (leg.type == 900 || leg.type == 926) {
                leg.target = static_cast<const CTaskSimpleReachBase*>(c)->target;
            }
            legs.push_back(leg);
            route.SetChild(route.MakeNextChild(ped));
        }
        return legs;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    // With the ped at the origin, a lies 5 straight ahead, b 5 to the right of a, and c 5 beyond
    // b, so the path turns by a right angle at a and again at b.
    const CVec3 a{0.0f, 5.0f, 0.0f};
    const CVec3 b{5.0f, 5.0f, 0.0f};
    const CVec3 c{5.0f, 10.0f, 0.0f};
};

TEST_F(PointRouteTest, RouteModes)
{
    const CWaypointList abc = Points({a, b, c});
    struct Case {
        const char* what;
        int32_t mode;
        bool endStand;
        std::vector<Leg> expected;
        bool ends;
    };
    // The last number of each leg is the slow-down distance. The 3.0 given to the route shows up
    // only on the stand that finishes it; stands at a turning point or at the end of a lap get 0.
    // After a stand at c, the way back begins with a plain leg to c again.
    const std::vector<Case> cases = {
        {"once", 0, false, {{900, a, 0}, {900, b, 0}, {900, c, 0}}, true},
        {"once, standing at the end", 0, true, {{900, a, 0}, {900, b, 0}, {903, c, 3.0f}}, true},
        {"there and back without the stand ends at the last point", 1, false,
         {{900, a, 0}, {900, b, 0}, {900, c, 0}}, true},
        {"there and back, slowing down only on the way back", 1, true,
         {{900, a, 0}, {900, b, 0}, {903, c, 0}, {900, c, 0}, {900, b, 0}, {903, a, 3.0f}}, true},
        {"back and forth", 2, true,
         {{900, a, 0}, {900, b, 0}, {903, c, 0}, {900, c, 0}, {900, b, 0}, {903, a, 0}, {900, a, 0}}, false},
        {"loop", 3, true,
         {{900, a, 0}, {900, b, 0}, {903, c, 0}, {900, a, 0}, {900, b, 0}, {903, c, 0}, {900, a, 0}}, false},
    };
    for (const Case& k : cases) {
        // The arguments are move mode, points, route mode, pass through, corner easing, stand at
        // the end, end radius and end slow-down distance. This route is never given to the ped, so
        // the legs come from direct calls and the ped stays at the origin.
        Route route(4, &abc, k.mode, false, false, k.endStand, 0.5f, 3.0f);
        bool ended = false;
        const std::vector<Leg> legs = Legs(route, ped, 7, &ended);
        ASSERT_EQ(legs.size(), k.expected.size()) << k.what;
        for (size_t i = 0; i < legs.size(); ++i) {
            EXPECT_EQ(legs[i].type, k.expected[i].type) << k.what << " leg " << i;
            EXPECT_FLOAT_EQ(legs[i].target.x, k.expected[i].target.x) << k.what << " leg " << i;
            EXPECT_FLOAT_EQ(legs[i].target.y, k.expected[i].target.y) << k.what << " leg " << i;
            EXPECT_FLOAT_EQ(legs[i].slowDown, k.expected[i].slowDown) << k.what << " leg " << i;
        }
        EXPECT_EQ(ended, k.ends) << k.what;
    }
}

TEST_F(PointRouteTest, ALoopStartsAtTheEndOfTheSegmentThePedStandsBeside)
{
    // The ped stands beside the middle of b->c: the leg goes to c first.
    const CWaypointList abc = Points({a, b, c});
    // From (6, 7) the segment b->c is 1 away, a->b about 2.24 (its nearest point is b), and the
    // closing line c->a about 2.83. The end of the nearest one is c, index 2.
    ped->SetPosition(CVec3(6.0f, 7.0f, 0.0f));
    ped->mind->taskManager.AssignPrimary(new Route(4, &abc, 3, false, false, false, 0.5f, 3.0f), 3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleReachPoint*>(Child())->target.y, 10.0f);
    EXPECT_EQ(Slot()->index, 2);
}

TEST_F(PointRouteTest, RoutesWithoutPointsEndInTheFirstFrame)
{
    CWaypointList bad = Points({a, b});
    // Spoils only the count, the two points stay in place. A count above 8 must be treated like an
    // empty list.
    bad.count = 9;
    CWaypointList none;
    for (const CWaypointList* list : {&none, &bad}) {
        ped->mind->taskManager.AssignPrimary(new Route(6, list, 3, false, true, true, 0.5f, 3.0f), 3);
        world.Frame();
        EXPECT_EQ(Slot(), nullptr) << list->count;
    }
    // The pool cannot supply the route's own list.
    std::vector<CWaypointList*> taken;
    // Relies on new giving null instead of throwing once the pool is full; that null ends the
    // loop.
    while (CWaypointList* l = new CWaypointList)
        taken.push_back(l);
    EXPECT_EQ(taken.size(), 64u);
    const CWaypointList ab = Points({a, b});
    auto* route = new Route(4, &ab, 0, false, false, false, 0.5f, 3.0f);
    // Only the inner list fails to allocate. The route itself is still a valid task that can be
    // assigned, and it ends in its first frame like one with an empty list.
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->route, nullptr);
    ped->mind->taskManager.AssignPrimary(route, 3);
    world.Frame();
    EXPECT_EQ(Slot(), nullptr);
    // Gives the slots back, so that routes built later can get a list again.
    for (CWaypointList* l : taken)
        delete l;
}

TEST_F(PointRouteTest, CornerEasingValues)
{
    // A right angle at point 0 (coming from the ped), a U-turn at the last point.
    const CWaypointList right = Points({CVec3(0, 10, 0), CVec3(10, 10, 0)});
    const CWaypointList straight = Points({CVec3(0, 10, 0), CVec3(0, 20, 0)});
    struct Case {
        const char* what;
        const CWaypointList* list;
        int32_t mode;
        int32_t index;
        bool ahead;
        float cut;
        float radius;
    };
    // The cut is the speed taken off at the corner: a right angle takes 3.0 * 0.41417 = 1.2425
    // from a sprint and 1.5 * 0.41417 = 0.6213 from a run, a U-turn the full 3.0 or 1.5. The
    // radius depends on the move mode, not on the angle.
    const Case cases[] = {
        {"right angle, sprint", &right, 7, 0, true, 3.0f * 0.41417f, 5.0f},
        {"right angle, run", &right, 6, 0, true, 1.5f * 0.41417f, 4.0f},
        {"U-turn at the last point, sprint", &right, 7, 1, true, 3.0f, 5.0f},
        {"U-turn at the last point, run", &right, 6, 1, true, 1.5f, 4.0f},
        {"straight on", &straight, 7, 0, false, 0.0f, 0.0f},
        {"walkers never ease", &right, 4, 0, false, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        Route route(k.mode, k.list, 0, false, true, false, 0.5f, 3.0f);
        route.index = k.index;
        // The ped stands at the origin, at least 10 from either target and so outside both radii.
        // The corner is therefore only planned: the leg type comes back unchanged and neither
        // easing flag is set.
        EXPECT_EQ(route.PlanCornerEasing(ped, 900), 900) << k.what;
        EXPECT_EQ((route.flags & Route::ROUTE_CORNER_AHEAD) != 0, k.ahead) << k.what;
        EXPECT_NEAR(route.approachCut, k.cut, 1e-3f) << k.what;
        EXPECT_FLOAT_EQ(route.approachRadius, k.radius) << k.what;
        EXPECT_EQ(route.flags & (Route::ROUTE_EASING_IN | Route::ROUTE_SPEEDING_UP), 0) << k.what;
    }
}

TEST_F(PointRouteTest, ARunnerEasesIntoACornerAndSpeedsUpAfterIt)
{
    // The third point keeps the path straight at (10, 10). As the last point it would count as a
    // U-turn with radius 5, and the check at x = 5.5, only 4.5 away from it, would meet easing for
    // that turn.
    const CWaypointList right = Points({CVec3(0, 10, 0), CVec3(10, 10, 0), CVec3(20, 10, 0)});
    ped->mind->taskManager.AssignPrimary(new Route(7, &right, 0, false, true, false, 0.5f, 3.0f), 3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    // 6 short of the corner, with an approach radius of 5 for a sprint.
    ped->SetPosition(CVec3(0.0f, 4.0f, 0.0f));
    world.Frame();
    EXPECT_EQ(ChildType(), 900) << "outside the approach radius";

    ped->SetPosition(CVec3(0.0f, 7.5f, 0.0f));
    world.Frame();
    ASSERT_EQ(ChildType(), 926);
    // x = 2.5^2 / 5^2, k = cos(x pi) / 2 + 1/2: 3 - 1.2426 k.
    EXPECT_NEAR(static_cast<const CTaskSimpleReachPointAtSpeed*>(Child())->speed, 1.9393f, 1e-3f);
    EXPECT_NE(Slot()->flags & Route::ROUTE_EASING_IN, 0);
    // 1 short of the corner: x = 1 / 25 = 0.04, k = 0.996, so the speed is 3 - 1.2377 = 1.7623.
    // The same leg type slows further as the ped nears the point.
    ped->SetPosition(CVec3(0.0f, 9.0f, 0.0f));
    world.Frame();
    EXPECT_NEAR(static_cast<const CTaskSimpleReachPointAtSpeed*>(Child())->speed, 1.7623f, 1e-3f);

    // At the corner the next leg starts speed-blended and speeds up over the leave radius.
    ped->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
    world.Frame();
    ASSERT_EQ(ChildType(), 926);
    EXPECT_EQ(Slot()->index, 1);
    EXPECT_NE(Slot()->flags & Route::ROUTE_SPEEDING_UP, 0);
    // The cut planned for the approach carries over to the leaving side, so the speed is
    // continuous through the corner: both sides give 3 - 1.2426 = 1.7574 at the point itself.
    EXPECT_NEAR(Slot()->leaveCut, 3.0f * 0.41417f, 1e-3f);
    EXPECT_NEAR(static_cast<const CTaskSimpleReachPointAtSpeed*>(Child())->speed, 3.0f - 1.2426f, 1e-3f);
    ped->SetPosition(CVec3(5.5f, 10.0f, 0.0f));
    world.Frame();
    EXPECT_EQ(ChildType(), 900) << "past the leave radius the plain leg comes back";
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleReachPoint*>(Child())->target.x, 10.0f);

    // A walker on the same route never gets a speed-blended leg.
    ped->mind->taskManager.AssignPrimary(new Route(4, &right, 0, false, true, false, 0.5f, 3.0f), 3);
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    world.Frame();
    // 1 short of the corner, where the sprinter above was already slowed.
    ped->SetPosition(CVec3(0.0f, 9.0f, 0.0f));
    world.Frame();
    EXPECT_EQ(ChildType(), 900);
}

TEST_F(PointRouteTest, AStandingCarOnARoutePointCountsAsReachedAfterABump)
{
    const int32_t model = world.BoxModel(CVec3(-1, -2, -0.5f), CVec3(1, 2, 0.5f));
    ASSERT_GE(model, 0);
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    car->SetModelIndexOnly(model);
    car->GetFullMatrix().position = CVec3(0.0f, 5.0f, 0.0f);
    const CWaypointList abc = Points({a, b, c});
    ped->mind->taskManager.AssignPrimary(new Route(4, &abc, 0, false, false, false, 0.5f, 3.0f), 3);
    world.Frame();
    ped->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
    // This pointer is used to the end of the test, so the leg has to survive the abort requests
    // below; they may only widen its radius.
    auto* leg = static_cast<CTaskSimpleReachPoint*>(Child());

    struct Case {
        const char* what;
        CVec3 speed;
        int32_t eventType;
        float radius;
    };
    // A speed of 0.1 still counts as standing, 0.2 does not. The widened radius is the flat
    // distance from the ped to the car, here from (0, 2) to (0, 5) = 3, so the ped is at its point
    // where it stands.
    const Case cases[] = {
        {"a moving car", CVec3(0.2f, 0, 0), 1, 0.5f},
        {"a standing car, vehicle contact", CVec3(0.1f, 0, 0), 1, 3.0f},
    };
    for (const Case& k : cases) {
        car->moveSpeed = k.speed;
        leg->radius = 0.5f;
        CEventVehicleContact contact(0, car.get(), CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), 4, 0, 1.0f);
        EXPECT_TRUE(Slot()->RequestAbort(ped, ABORT_URGENCY_URGENT, &contact));
        EXPECT_FLOAT_EQ(leg->radius, k.radius) << k.what;
    }
    leg->radius = 0.5f;
    car->moveSpeed = CVec3(0, 0, 0);
    CEventKind56 inTheWay(car.get(), 4);
    Slot()->RequestAbort(ped, ABORT_URGENCY_URGENT, &inTheWay);
    EXPECT_FLOAT_EQ(leg->radius, 3.0f) << "a vehicle in the way";

    // A point 0.2 beside the car's side lies within its walking outline, though outside its box.
    const CVec3 target = leg->target;
    // The box reaches 1 to each side, so its side ends 0.2 short of the point. The ped at (0, 2)
    // is then sqrt(1.2^2 + 3^2) = 3.23 from the car's centre, which becomes the new radius.
    car->GetFullMatrix().position = CVec3(target.x - 1.2f, target.y, target.z);
    leg->radius = 0.2f;
    Slot()->RequestAbort(ped, ABORT_URGENCY_URGENT, &inTheWay);
    const CVec3 toCar = car->GetPosition() - ped->GetPosition();
    EXPECT_FLOAT_EQ(leg->radius, std::sqrt(toCar.x * toCar.x + toCar.y * toCar.y));
    car->GetFullMatrix().position = CVec3(target.x - 1.5f, target.y, target.z);
    leg->radius = 0.2f;
    Slot()->RequestAbort(ped, ABORT_URGENCY_URGENT, &inTheWay);
    EXPECT_FLOAT_EQ(leg->radius, 0.2f) << "0.5 beside the side: outside the outline";
    car->GetFullMatrix().position = CVec3(0.0f, 5.0f, 0.0f);

    // Not at the last point only.
    Slot()->index = 2;
    leg->radius = 0.5f;
    Slot()->RequestAbort(ped, ABORT_URGENCY_URGENT, &inTheWay);
    EXPECT_FLOAT_EQ(leg->radius, 0.5f);
}

TEST_F(PointRouteTest, AnAskedAbortOrAStuckPedEndsTheRoute)
{
    const CWaypointList abc = Points({a, b, c});
    ped->mind->taskManager.AssignPrimary(new Route(4, &abc, 3, false, false, true, 0.5f, 3.0f), 3);
    world.Frame();
    ASSERT_EQ(ChildType(), 900);
    EXPECT_FALSE(Slot()->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr)) << "the leg refuses";
    // The refusal is not the end of it: the request is remembered, and the route finishes in the
    // next frame instead of giving another leg, even though it is a loop.
    world.Frame();
    EXPECT_EQ(Slot(), nullptr);

    ped->mind->taskManager.AssignPrimary(new Route(4, &abc, 3, false, false, true, 0.5f, 3.0f), 3);
    world.Frame();
    // 30 stuck frames are still tolerated, 31 end the route.
    ped->mind->stuckFrames = 30;
    world.Frame();
    EXPECT_NE(Slot(), nullptr);
    ped->mind->stuckFrames = 31;
    world.Frame();
    EXPECT_EQ(Slot(), nullptr);
    ped->mind->stuckFrames = 0;
}

TEST_F(PointRouteTest, APedInAVehicleGetsOutFirst)
{
    std::unique_ptr<CVehicleEntity> car(new CVehicleEntity);
    ped->vehicle = car.get();
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    const CWaypointList abc = Points({a, b, c});
    ped->mind->taskManager.AssignPrimary(new Route(4, &abc, 0, false, false, false, 0.5f, 3.0f), 3);
    // The leaving task is there as soon as the route is assigned, before a frame has run.
    EXPECT_EQ(ChildType(), 704);
    // Flagged in the car without a seat in it, the ped is only tidied out and goes on on foot.
    world.Frame();
    EXPECT_FALSE(ped->IsInVehicle());
    EXPECT_EQ(ChildType(), 900);
    // The car is freed when the test body returns, before TearDown, so the route and the ped's
    // pointer to the car have to go first.
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->vehicle = nullptr;
}

TEST_F(PointRouteTest, SaveRecord)
{
    CWaypointList abc = Points({a, b, c});
    const Route route(6, &abc, 2, true, true, false, 0.75f, 2.5f);
    // Changed after the first route was built, which must still save three points because it keeps
    // its own list. Only the second route sees the count of 12.
    abc.count = 12;
    const Route bad(4, &abc, 1, false, false, true, 0.5f, 3.0f);
    // Both records are written back to back and read in the same order, with the flag unchanged
    // between writing and reading, so the second load also depends on the first one consuming
    // exactly its own record.
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        route.WriteSave();
        bad.WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetTypeId(), 905);
        const auto* r = static_cast<const Route*>(back.get());
        EXPECT_EQ(r->moveMode, 6);
        EXPECT_EQ(r->routeMode, 2);
        ASSERT_EQ(r->PointCount(), 3);
        EXPECT_FLOAT_EQ(r->Point(2).y, 10.0f);
        EXPECT_FLOAT_EQ(r->endRadius, 0.75f);
        EXPECT_FLOAT_EQ(r->endSlowDown, 2.5f);
        // The end stand flag is in the mask but not in the expected value, so this also checks
        // that it stays clear after loading.
        EXPECT_EQ(r->flags & (Route::ROUTE_PASS_THROUGH | Route::ROUTE_CORNER_EASING | Route::ROUTE_END_STAND),
                  Route::ROUTE_PASS_THROUGH | Route::ROUTE_CORNER_EASING);

        std::unique_ptr<CTask> back2(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(back2);
        EXPECT_EQ(static_cast<const Route*>(back2.get())->PointCount(), 0) << "a count outside 0..8 is no route";
    }
    // The flag is static and would otherwise carry over into tests that run later.
    CSerialStream::syncFlag = false;
}

} // namespace
