/*
 * Checks how a traffic car picks its next road link: which turns its lane allows, which lane it
 * gets on the new link, and when it waits, parks, turns back, follows a route or is rerouted. Many
 * tests put a car on a link with Arriving, make one choice and read the drive state. A successful
 * choice shifts the car's memory along: next becomes current and current becomes previous.
 * Networks are built by Fresh, AddCarNode, Road and Load in that order, and node indices hold only
 * until the next Fresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Code/worldfx/WeatherSystem.h"
#include "TrafficFixture.h"

namespace {

// A junction J at (300, 300), all in one road area, reached from the west node R; exits east (straight on), north
// (kind 4) and south (kind 2).
class TrafficRouteChoiceTest : public TrafficFixture {
protected:
    // Nodes that need flags of their own start from this value and add the one under test, so they
    // differ from a plain road node in that flag alone.
    static constexpr uint32_t RoadSpawnRateFlags = testkit::RoadSpawnRate(15);
    static constexpr uint32_t kRoadNodeSwitchedOffFlags = RoadSpawnRateFlags | testkit::kRoadNodeSwitchedOff;

    // The region is static and the chase test changes it. Without the reset it would leak into
    // whichever test runs next.
    void TearDown() override
    {
        CWeatherSystem::weatherRegion = 0;
        TrafficFixture::TearDown();
    }

    // Empties both the writer and the loaded network, so a test can build several networks in
    // turn. Nodes written before the call are lost, and Load has to run again before a new network
    // is used.
    void Fresh()
    {
        w = testkit::RoadNetworkWriter();
        CRoadNetwork::Init();
    }

    // An exit that was not built stays -1, which the loops over the exits skip.
    struct Junction {
        int32_t r = -1, j = -1, east = -1, north = -1, south = -1;
    };
    // Lanes towards J on the arriving link; the exits given get one lane each way unless said otherwise.
    Junction MakeJunction(int32_t lanesIn, bool east = true, bool north = true, bool south = true)
    {
        // The junction is only written here, not loaded, so that a test can still add nodes and
        // roads to it before it calls Load.
        Fresh();
        Junction k;
        k.r = w.AddCarNode(260, 300, 0);
        k.j = w.AddCarNode(300, 300, 0);
        // The last two arguments are the lanes towards the first and towards the second node: one
        // lane leads back to R and lanesIn lead to J.
        Road(k.r, k.j, 1, static_cast<uint8_t>(lanesIn));
        if (east)
            k.east = w.AddCarNode(340, 300, 0);
        if (north)
            k.north = w.AddCarNode(300, 340, 0);
        if (south)
            k.south = w.AddCarNode(300, 260, 0);
        for (int32_t e : {k.east, k.north, k.south})
            if (e >= 0)
                Road(k.j, e, 1, 1);
        return k;
    }

    // A traffic car arriving at `to` from `from` in a lane, with no lane change due.
    CCarEntity* Arriving(int32_t from, int32_t to, int32_t lane, int32_t model = kCar)
    {
        CCarEntity* v = new CCarEntity(model, 1, 1);
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->EnsureMatrix();
        // The car stands 5 west of the node it is about to reach, which is on the link when that
        // link comes in from the west, as from R to J.
        v->SetPosition(N(to).Position() - CVec3(5, 0, 0));
        CVehicleDriveState& d = v->driveState;
        d.currentNode = A(from);
        d.nextNode = A(to);
        // Has to follow the two node assignments, because the navigation links are looked up from
        // them.
        CTrafficControl::ChooseNavLinks(v);
        d.nextLane = static_cast<int8_t>(lane);
        // High enough that no lane change falls due in a single choice. Tests that want one set
        // the countdown to 1.
        d.laneChangeCountdown = 100;
        d.pathSpeed = 10.0f;
        d.linkStartTime = CFrameClock::gameTimeMs;
        return v;
    }

    // The next nodes a cruising choice takes over a range of random seeds.
    std::set<int32_t> Choices(const Junction& k, int32_t lane, int32_t model = kCar)
    {
        std::set<int32_t> out;
        // The seeds are fixed, so the result is the same on each run. If three exits were equally
        // likely, 24 independent draws would miss a given one with a chance of (2/3)^24, about 1
        // in 17000.
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            CCarEntity* v = Arriving(k.r, k.j, lane, model);
            // Seeded after the car is made, so random draws during its construction can not shift
            // the choice.
            GameRandomSeed(seed);
            CTrafficControl::CruiseNextLink(v);
            EXPECT_TRUE(v->driveState.currentNode == A(k.j));
            EXPECT_TRUE(v->driveState.previousNode == A(k.r));
            // R is looked for as well, so a car that turns back shows up in the set instead of
            // going unnoticed.
            for (int32_t e : {k.r, k.east, k.north, k.south})
                if (e >= 0 && v->driveState.nextNode == A(e))
                    out.insert(e);
            delete v;
        }
        return out;
    }
};

TEST_F(TrafficRouteChoiceTest, ClassifyTurnTellsStraightTurnsAndUTurns)
{
    const Junction k = MakeJunction(1);
    // No road leads to this node, so the turn is judged from the node positions alone. Seen from J
    // it lies 120 east and 5 north, about 2.4 degrees off straight on.
    const int32_t far = w.AddCarNode(420, 305, 0);
    Load();
    // The car comes from the west, so north is on its left and south on its right. Turning back
    // shares kind 2 with a right turn, and only the sharp output tells the two apart.
    struct Case {
        const char* what;
        int32_t c;
        int32_t kind;
        bool sharp;
    } cases[] = {{"straight", k.east, 1, false},
                 {"left", k.north, 4, false},
                 {"right", k.south, 2, false},
                 {"back", k.r, 2, true},
                 {"nearly straight", far, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool sharp = false;
        EXPECT_EQ(CTrafficControl::ClassifyTurn(A(k.r), A(k.j), A(c.c), &sharp), c.kind);
        EXPECT_EQ(sharp, c.sharp);
    }
    bool sharp = false;
    // A missing first node, as for a car that has just been placed, gives kind 0 instead of a
    // direction.
    EXPECT_EQ(CTrafficControl::ClassifyTurn(CNodeAddress{}, A(k.j), A(k.east), &sharp), 0);
    EXPECT_EQ(CTrafficControl::ClassifyTurn(A(k.j), A(k.j), A(k.east), &sharp), 0) << "a leg of length 0";
}

TEST_F(TrafficRouteChoiceTest, TheLaneDecidesWhichTurnsACruisingCarMayTake)
{
    // Lane 0 is the leftmost. Of three lanes each has one turn to itself; of two lanes both may go
    // straight on and each adds the turn on its own side; a single lane allows all three.
    struct Case {
        int32_t lanesIn, lane;
        const char* allowed;   // e straight, n kind 4, s kind 2
    } cases[] = {
        {3, 0, "n"}, {3, 1, "e"}, {3, 2, "s"}, {2, 0, "en"}, {2, 1, "es"}, {1, 0, "ens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lanesIn << " lanes, lane " << c.lane);
        const Junction k = MakeJunction(c.lanesIn);
        Load();
        std::set<int32_t> expected;
        for (const char* p = c.allowed; *p; ++p)
            expected.insert(*p == 'e' ? k.east : (*p == 'n' ? k.north : k.south));
        EXPECT_EQ(Choices(k, c.lane), expected);
    }
}

TEST_F(TrafficRouteChoiceTest, LongVehiclesGoStraightOnWhereTheyCan)
{
    {
        const Junction k = MakeJunction(2);
        Load();
        // An ordinary car in this lane would also take the north exit, as the two-lane case of the
        // test before shows.
        EXPECT_EQ(Choices(k, 0, kBus), std::set<int32_t>{k.east});
    }
    // Without a straight continuation the later passes take any road with lanes.
    const Junction k = MakeJunction(2, false);
    Load();
    // South is a turn that lane 0 of two refuses to an ordinary car when there is a straight way
    // on. Finding it here shows that the lane no longer limits the choice in the later passes.
    EXPECT_EQ(Choices(k, 0, kBus), (std::set<int32_t>{k.north, k.south}));
}

TEST_F(TrafficRouteChoiceTest, OneWayAndSwitchedOffRoadsAreLeftAlone)
{
    // East is one way towards the junction, north is switched off: south is the only way on.
    Junction k = MakeJunction(1, false, false, true);
    k.east = w.AddCarNode(340, 300, 0);
    // No lanes lead towards the east node, which is what makes the road one way. The link itself
    // exists, so the choice has to look at the lanes and not merely at the connection.
    Road(k.j, k.east, 1, 0);
    k.north = w.AddCarNode(300, 340, 0, kRoadNodeSwitchedOffFlags);
    Road(k.j, k.north);
    Load();
    EXPECT_EQ(Choices(k, 0), std::set<int32_t>{k.south});

    // With no south road the switched-off road is still better than turning back; the one-way road never is.
    k = MakeJunction(1, false, false, false);
    k.east = w.AddCarNode(340, 300, 0);
    Road(k.j, k.east, 1, 0);
    k.north = w.AddCarNode(300, 340, 0, kRoadNodeSwitchedOffFlags);
    Road(k.j, k.north);
    Load();
    // R is open too, so this pins the order of preference: an open road first, then a switched-off
    // one, and turning back only after that.
    EXPECT_EQ(Choices(k, 0), std::set<int32_t>{k.north});
}

TEST_F(TrafficRouteChoiceTest, ADeadEndTurnsTheCarBackUnderPhysics)
{
    const Junction k = MakeJunction(1, false, false, false);
    Load();
    CCarEntity* v = Arriving(k.r, k.j, 0);
    CTrafficControl::CruiseNextLink(v);
    EXPECT_TRUE(v->driveState.nextNode == A(k.r));
    // The new link equals the one just driven, so the car has to turn round on the spot, and it is
    // handed from traffic to physics status for that.
    EXPECT_EQ(v->driveState.nextNavLink, v->driveState.currentNavLink) << "back along the same link";
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_PHYSICS);
    delete v;
}

TEST_F(TrafficRouteChoiceTest, NodeBehaviourCodesMakeCarsWaitOrPark)
{
    // The exit behaviour belongs to the node the car picks next, the junction behaviour to the
    // node it is passing. Behaviour 10 acts on the first and 9 on the second, and 9 leaves a car
    // with source 2 alone.
    struct Case {
        const char* what;
        uint32_t exitBehaviour, junctionBehaviour;
        uint8_t source;
        int8_t manoeuvre;
        uint32_t waitMs;
        uint8_t status;
        int8_t mission;
    } cases[] = {
        {"reaching a behaviour-10 node", 10, 0, 1, DriveManoeuvre::Wait, 10000, VEHICLE_STATUS_TRAFFIC, 1},
        {"leaving a behaviour-9 node", 0, 9, 1, DriveManoeuvre::Wait, 4500, VEHICLE_STATUS_TRAFFIC, 1},
        {"a mission car leaving a behaviour-9 node", 0, 9, 2, DriveManoeuvre::None, 0, VEHICLE_STATUS_TRAFFIC, 1},
        {"reaching a behaviour-2 node", 2, 0, 1, DriveManoeuvre::None, 0, VEHICLE_STATUS_PHYSICS, 45},
        {"reaching a behaviour-1 node", 1, 0, 1, DriveManoeuvre::None, 0, VEHICLE_STATUS_PHYSICS, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const int32_t r = w.AddCarNode(260, 300, 0);
        const int32_t j = w.AddCarNode(300, 300, 0, RoadSpawnRateFlags | testkit::RoadBehaviour(c.junctionBehaviour));
        const int32_t e = w.AddCarNode(340, 300, 0, RoadSpawnRateFlags | testkit::RoadBehaviour(c.exitBehaviour));
        Road(r, j);
        Road(j, e);
        Load();
        CCarEntity* v = Arriving(r, j, 0);
        // Changed only after construction, so Arriving can stay the same for all cases.
        v->creationSource = c.source;
        v->driveState.driveMission = DriveMission::Cruise;
        CTrafficControl::CruiseNextLink(v);
        const CVehicleDriveState& d = v->driveState;
        EXPECT_TRUE(d.nextNode == A(e));
        EXPECT_EQ(d.manoeuvre, c.manoeuvre);
        // A waitMs of 0 marks a case without a wait, where neither the end time nor the speed is
        // checked. A waiting car keeps a path speed of 0.01, not exactly 0.
        if (c.waitMs) {
            EXPECT_EQ(d.manoeuvreEndTime, CFrameClock::gameTimeMs + c.waitMs);
            EXPECT_FLOAT_EQ(d.pathSpeed, 0.01f);
        }
        EXPECT_EQ(v->GetStatus(), c.status);
        EXPECT_EQ(d.driveMission, c.mission);
        delete v;
    }
}

TEST_F(TrafficRouteChoiceTest, EqualPathSeedsChooseAlike)
{
    Fresh();
    const int32_t r = w.AddCarNode(200, 300, 0);
    const int32_t j = w.AddCarNode(300, 300, 0);
    Road(r, j, 1, 1);
    std::vector<int32_t> exits;
    for (const CVec3& p : {CVec3(400, 300, 0), CVec3(300, 400, 0), CVec3(300, 200, 0)}) {
        exits.push_back(w.AddCarNode(p.x, p.y, p.z));
        Road(j, exits.back(), 3, 3);
    }
    Load();
    // The caller varies how many numbers are drawn from the shared generator first. With the same
    // path seed, the node and lane must come out equal all the same, so the choice may not depend
    // on that generator's state.
    auto choose = [&](uint32_t drawsBefore) {
        CCarEntity* v = Arriving(r, j, 0);
        v->pathSeed = 1234;
        // A countdown of 1 makes a lane change due at this choice. It then starts again at a value
        // from 4 to 7, which the checks below pin.
        v->driveState.laneChangeCountdown = 1;
        v->driveState.nextLane = 1;
        for (uint32_t i = 0; i < drawsBefore; ++i)
            GameRandom();
        CTrafficControl::CruiseNextLink(v);
        const std::pair<uint32_t, int32_t> out(v->driveState.nextNode.Raw(), v->driveState.nextLane);
        EXPECT_GE(v->driveState.laneChangeCountdown, 4);
        EXPECT_LE(v->driveState.laneChangeCountdown, 7);
        delete v;
        return out;
    };
    const auto first = choose(3);
    // 3 and 17 earlier draws leave the shared generator in different states, yet the result has to
    // match.
    EXPECT_EQ(choose(17), first);
    EXPECT_NE(first.second, 1) << "the lane changed";
}

TEST_F(TrafficRouteChoiceTest, TheLaneOnANewLinkFitsItsLanesForTheTravelDirection)
{
    // low was added before J (a lower address: travel J -> low runs in direction +1), high after it (-1).
    Fresh();
    // The order of these calls matters: it gives low a smaller address than J and high a larger
    // one, and the link direction follows from that comparison.
    const int32_t r = w.AddCarNode(260, 300, 0);
    const int32_t low = w.AddCarNode(340, 300, 0);
    const int32_t j = w.AddCarNode(300, 300, 0);
    const int32_t high = w.AddCarNode(300, 340, 0);
    Road(r, j, 3, 3);
    Road(low, j, 1, 3);    // one lane towards low
    Road(j, high, 3, 2);   // two lanes towards high
    Load();
    // The car arrives in lane 2, the third of three. One lane towards low leaves only lane 0, and
    // two lanes towards high bring it down to lane 1. Reading the lanes of the opposite direction
    // would give 2 in each case.
    struct Case {
        const char* what;
        int32_t to;
        bool byRoute;
        int8_t lane;
        int8_t dir;
    } cases[] = {
        {"cruising, direction +1", low, false, 0, 1},
        {"along a route, direction +1", low, true, 0, 1},
        {"along a route, direction -1", high, true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCarEntity* v = Arriving(r, j, 2);
        if (c.byRoute) {
            v->driveState.driveMission = DriveMission::GotoPointOnRoads;
            // A route of a single node leaves AdvanceLink no other way to go, so the direction is
            // fixed without relying on random draws.
            v->driveState.routeNodes[0] = A(c.to);
            v->driveState.routeNodeCount = 1;
            EXPECT_EQ(CTrafficControl::AdvanceLink(v), 0);
        } else {
            v->m_modelIndex = kBus;   // straight on
            CTrafficControl::CruiseNextLink(v);
        }
        EXPECT_TRUE(v->driveState.nextNode == A(c.to));
        EXPECT_EQ(v->driveState.nextLinkDir, c.dir);
        EXPECT_EQ(v->driveState.nextLane, c.lane);
        // The lane used on the link just driven is kept as the current lane, unreduced, while only
        // the new lane is fitted.
        EXPECT_EQ(v->driveState.currentLane, 2);
        delete v;
    }
    // Keeping to the outer lane takes the last lane there is.
    CCarEntity* v = Arriving(r, j, 0);
    // The car starts in lane 0, so the 1 expected below can not simply be carried over: it is the
    // last of the two lanes towards high.
    v->driveState.SetFlag(DRIVE_FLAG_KEEP_OUTER_LANE, true);
    v->driveState.driveMission = DriveMission::GotoPointOnRoads;
    v->driveState.routeNodes[0] = A(high);
    v->driveState.routeNodeCount = 1;
    CTrafficControl::AdvanceLink(v);
    EXPECT_EQ(v->driveState.nextLane, 1);
    delete v;
}

TEST_F(TrafficRouteChoiceTest, ChooseNavLinksFindsThePairAmongAllLinksOrLeavesTheCarLost)
{
    Fresh();
    const int32_t hub = w.AddCarNode(300, 300, 0);
    std::vector<int32_t> spokes;
    // Fourteen spokes lie evenly round the hub, about 25.7 degrees apart. The pair asked for is
    // the last one added, so a search that stops after the first few links would miss it.
    for (int32_t i = 0; i < 14; ++i) {
        const float a = i * 6.2831853f / 14.0f;
        spokes.push_back(w.AddCarNode(300 + 30 * std::cos(a), 300 + 30 * std::sin(a), 0));
        Road(hub, spokes.back());
    }
    const int32_t loose = w.AddCarNode(400, 400, 0);
    Load();

    CCarEntity v(kCar, 1, 1);
    v.EnsureMatrix();
    // Standing on the spoke towards spoke 0 (east), heading for the fourteenth spoke.
    v.SetPosition(CVec3(320, 300.5f, 0));
    v.driveState.currentNode = A(hub);
    v.driveState.nextNode = A(spokes[13]);
    CTrafficControl::ChooseNavLinks(&v);
    EXPECT_EQ(v.driveState.nextNavLink, CRoadNetwork::NavLinkBetween(A(hub), A(spokes[13])).value);
    // The current link comes from where the car stands, not from its memory: it is 20 out along
    // the first spoke and only 0.5 beside it.
    EXPECT_EQ(v.driveState.currentNavLink, CRoadNetwork::NavLinkBetween(A(hub), A(spokes[0])).value);
    EXPECT_EQ(v.driveState.nextLinkDir, -1) << "hub has the lower address";
    EXPECT_EQ(v.driveState.currentLinkDir, 1);

    // Both nodes exist but no road joins them. 0xFFFF then marks both links as missing, and no
    // link from the earlier call may remain.
    v.driveState.nextNode = A(loose);
    CTrafficControl::ChooseNavLinks(&v);
    EXPECT_EQ(v.driveState.nextNavLink, 0xFFFF);
    EXPECT_EQ(v.driveState.currentNavLink, 0xFFFF);
}

TEST_F(TrafficRouteChoiceTest, ChasesTowardsAPointAndTheirLaneChanges)
{
    // A street west to east, with a long loop north from J back down to the point's node P.
    Fresh();
    const int32_t r = w.AddCarNode(200, 300, 0);
    const int32_t j = w.AddCarNode(260, 300, 0);
    const int32_t up = w.AddCarNode(260, 400, 0);
    const int32_t over = w.AddCarNode(300, 400, 0);
    const int32_t p = w.AddCarNode(300, 310, 0);
    Road(r, j, 3, 3);
    // The last arguments give the loop a length of 100 + 40 + 100 = 240, while the point is only
    // about 42 from J in a straight line. That is far more than three times the distance.
    Road(j, up, 3, 3, 100);
    Road(up, over, 3, 3, 40);
    Road(over, p, 3, 3, 100);
    Load();
    struct Case {
        const char* what;
        uint16_t region;
        int8_t mission;
        int32_t result;
    } cases[] = {
        {"a detour over three times the distance in region 0", 0, DriveMission::RamPlayerOnRoads, 1},
        {"in region 4 too", 4, DriveMission::RamPlayerOnRoads, 1},
        {"in region 1 the route is taken", 1, DriveMission::RamPlayerOnRoads, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWeatherSystem::weatherRegion = c.region;
        CCarEntity* v = Arriving(r, j, 1);
        v->driveState.driveMission = c.mission;
        // A result of 1 means that the route was refused, 0 that a link was chosen. The same car
        // and roads give either, depending on the region alone.
        EXPECT_EQ(CTrafficControl::NextLinkTowardsPoint(v, 300, 312, 0), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(v->driveState.nextNode == A(up));
            EXPECT_TRUE(v->driveState.currentNode == A(j));
        }
        delete v;
    }

    // A lane change falls due on a long link: a chase keeps its lane, an escort in formation changes it.
    CWeatherSystem::weatherRegion = 1;
    // Region 1 is needed here because the detour would be refused in region 0 and no lane would be
    // chosen at all.
    for (int8_t mission : {DriveMission::RamPlayerOnRoads, DriveMission::FormationLeftOnRoads}) {
        SCOPED_TRACE(static_cast<int>(mission));
        CCarEntity* v = Arriving(r, j, 1);
        v->driveState.driveMission = mission;
        v->driveState.laneChangeCountdown = 1;
        // With the seed fixed, both missions see the same random numbers, so the different lanes
        // come from the mission.
        GameRandomSeed(7);
        EXPECT_EQ(CTrafficControl::NextLinkTowardsPoint(v, 300, 312, 0), 0);
        if (mission == DriveMission::RamPlayerOnRoads)
            EXPECT_EQ(v->driveState.nextLane, 1);
        else
            EXPECT_NE(v->driveState.nextLane, 1);
        delete v;
    }
}

TEST_F(TrafficRouteChoiceTest, AGoToPointCarReachingAParkingNodeStartsToPark)
{
    Fresh();
    const int32_t r = w.AddCarNode(260, 300, 0);
    const int32_t j = w.AddCarNode(300, 300, 0);
    const int32_t park = w.AddCarNode(340, 300, 0, RoadSpawnRateFlags | testkit::RoadBehaviour(2));
    Road(r, j);
    Road(j, park);
    Load();
    CCarEntity* v = Arriving(r, j, 0);
    v->driveState.driveMission = DriveMission::GotoPointOnRoads;
    v->driveState.targetPoint = CVec3(345, 300, 0);
    // An empty route makes AdvanceLink search one towards the target point before it can take a
    // link.
    v->driveState.routeNodeCount = 0;
    EXPECT_EQ(CTrafficControl::AdvanceLink(v), 0) << "searches its route first";
    EXPECT_TRUE(v->driveState.nextNode == A(park));
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(v->driveState.driveMission, DriveMission::ParkOnRoadside);
    // The duration is checked as well as the mission, because the link towards the parking node
    // still has to be driven: it may not be shorter than 10.
    EXPECT_GE(v->driveState.linkDuration, 10);
    delete v;

    // A route that ends at the next node leaves nothing to choose: the choice fails.
    v = Arriving(r, j, 0);
    v->driveState.driveMission = DriveMission::GotoPointOnRoads;
    // The route holds only the node the car is already heading for, so nothing is left once that
    // node is passed.
    v->driveState.routeNodes[0] = A(j);
    v->driveState.routeNodeCount = 1;
    EXPECT_EQ(CTrafficControl::AdvanceLink(v), 1);
    // A failed choice may not shift the memory halfway: the car still belongs to the link it was
    // on.
    EXPECT_TRUE(v->driveState.currentNode == A(r)) << "the memory stays";
    delete v;
}

TEST_F(TrafficRouteChoiceTest, MayEnterNodeRules)
{
    Fresh();
    const int32_t p = w.AddCarNode(260, 300, 0);
    const int32_t c = w.AddCarNode(300, 300, 0);
    const uint32_t base = RoadSpawnRateFlags;
    // The position in this table is also the index into n, and the cases further down refer to
    // nodes by it. A new entry therefore belongs at the end.
    struct Node {
        const char* what;
        uint32_t flags;
    } nodes[] = {
        {"plain", base},
        {"water", base | testkit::kRoadNodeWater},
        {"behaviour 5", base | testkit::RoadBehaviour(5)},
        {"behaviour 8", base | testkit::RoadBehaviour(8)},
        {"behaviour 2 on the right", base | testkit::RoadBehaviour(2)},
        {"restricted", base | (1u << 4)},
        {"switched off", base | testkit::kRoadNodeSwitchedOff},
    };
    std::vector<int32_t> n;
    for (size_t i = 0; i < sizeof(nodes) / sizeof(nodes[0]); ++i) {
        // The nodes spread out to the south, 10 apart. Entry 4, the parking node, lies at (340,
        // 260), which is on the right of a car at C that faces east.
        n.push_back(w.AddCarNode(340, 300 - 10.0f * static_cast<float>(i), 0, nodes[i].flags));
        Road(c, n.back());
    }
    Road(p, c);
    Load();
    auto car = [&](int32_t model, uint8_t source) {
        CCarEntity* v = new CCarEntity(model, source, 1);
        v->EnsureMatrix();
        v->m_matrix->forward = CVec3(1, 0, 0);
        // The right axis has to be set along with forward, to match a car facing east. The side on
        // which a parking node lies can then be read from a consistent matrix.
        v->m_matrix->right = CVec3(0, -1, 0);
        v->SetPosition(CVec3(300, 300, 0));
        return v;
    };
    CCarEntity* ordinary = car(kCar, 1);
    CCarEntity* bus = car(kBus, 1);
    CCarEntity* mission = car(kCar, 2);
    CCarEntity* police = car(kPoliceCar, 1);
    // A node of -1 stands for P, where the car came from. Strict mode turns away even the plain
    // node, so a case that differs only in that argument shows its effect.
    struct Case {
        const char* what;
        CCarEntity* v;
        int32_t node;
        bool strict;
        bool allowed;
    } cases[] = {
        {"plain", ordinary, 0, false, true},
        {"plain, strict", ordinary, 0, true, false},
        {"back to where it came from", ordinary, -1, false, false},
        {"onto water", ordinary, 1, false, false},
        {"behaviour 5, low car", ordinary, 2, false, false},
        {"behaviour 8, car", ordinary, 3, false, true},
        {"behaviour 8, long bus", bus, 3, false, false},
        {"behaviour 8, strict", ordinary, 3, true, false},
        {"parking node on the right", ordinary, 4, false, true},
        {"parking node, mission car", mission, 4, false, false},
        {"parking node, police", police, 4, false, false},
        {"restricted entry", ordinary, 5, false, false},
        {"switched off", ordinary, 6, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const CNodeAddress target = k.node < 0 ? A(p) : A(n[static_cast<size_t>(k.node)]);
        EXPECT_EQ(CTrafficControl::MayEnterNode(k.v, A(p), A(c), target, k.strict), k.allowed);
    }
    // A parking node is refused while a car stands on it or while any car is parking.
    CCarEntity* parked = car(kCar, 1);
    parked->SetPosition(N(n[4]).Position());
    CWorldGrid::AddEntity(parked);
    EXPECT_FALSE(CTrafficControl::MayEnterNode(ordinary, A(p), A(c), A(n[4]), false));
    // With the car out of the grid the node is free again, so the next refusal can come only from
    // its parking mission.
    CWorldGrid::RemoveEntity(parked);
    parked->driveState.driveMission = DriveMission::ParkOnRoadsideFinal;
    EXPECT_FALSE(CTrafficControl::MayEnterNode(ordinary, A(p), A(c), A(n[4]), false));
    parked->driveState.driveMission = DriveMission::Cruise;
    // Back on a cruising mission the same car blocks nothing, which shows that both refusals end
    // with their cause.
    EXPECT_TRUE(CTrafficControl::MayEnterNode(ordinary, A(p), A(c), A(n[4]), false));
    for (CCarEntity* v : {ordinary, bus, mission, police, parked})
        delete v;
}

TEST_F(TrafficRouteChoiceTest, TheLinkUnderAVehicleFollowsItsHeightAndHeading)
{
    Fresh();
    // In plan the car at y = 301 is 1 away from both roads, one at y = 300 and one at y = 302, so
    // only the height can decide between them.
    const int32_t a = w.AddCarNode(300, 300, 0), b = w.AddCarNode(360, 300, 0);
    const int32_t c = w.AddCarNode(300, 302, 12), d = w.AddCarNode(360, 302, 12);   // a bridge above
    // A footpath right under the road's cars: only car links are looked at, since a re-route onto a footpath node
    // would leave the car with no navigation links to drive.
    const int32_t p = w.AddPedNode(300, 301, 0), q = w.AddPedNode(360, 301, 0);
    Road(a, b);
    Road(c, d);
    w.Connect(p, q, 10);
    Load();
    CCarEntity v(kCar, 1, 1);
    v.EnsureMatrix();
    struct Case {
        const char* what;
        CVec3 pos, forward;
        int32_t from, to;
    } cases[] = {
        {"below, heading east", CVec3(330, 301, 0), CVec3(1, 0, 0), a, b},
        {"below, heading west", CVec3(330, 301, 0), CVec3(-1, 0, 0), b, a},
        {"on the bridge", CVec3(330, 301, 12), CVec3(1, 0, 0), c, d},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        v.SetPosition(k.pos);
        v.m_matrix->forward = k.forward;
        CNodeAddress x, y;
        CTrafficControl::FindLinkUnderVehicle(&v, &x, &y);
        EXPECT_TRUE(x == A(k.from));
        EXPECT_TRUE(y == A(k.to));
    }
    v.SetPosition(CVec3(-2000, -2000, 0));
    CNodeAddress x, y;
    CTrafficControl::FindLinkUnderVehicle(&v, &x, &y);
    // Far away from all roads both nodes come back as none, so a caller has to test them before
    // using them as a link.
    EXPECT_TRUE(x.IsNone());
    EXPECT_TRUE(y.IsNone());
}

TEST_F(TrafficRouteChoiceTest, AChaseOffItsRouteIsReroutedAfterFiveChecks)
{
    // Two parallel streets; the car's memory is on the north one while it drives on the south one.
    Fresh();
    // The south street is the one under the car and leads to the target at s2. The north street at
    // y = 400 is only in its memory.
    const int32_t s0 = w.AddCarNode(200, 300, 0), s1 = w.AddCarNode(300, 300, 0), s2 = w.AddCarNode(400, 300, 0);
    const int32_t n0 = w.AddCarNode(200, 400, 0), n1 = w.AddCarNode(300, 400, 0);
    Road(s0, s1);
    Road(s1, s2);
    Road(n0, n1);
    Road(s0, n0);
    Load();
    CCarEntity v(kCar, 2, 1);
    v.EnsureMatrix();
    v.m_matrix->forward = CVec3(1, 0, 0);
    v.SetPosition(CVec3(250, 300, 0));
    CVehicleDriveState& d = v.driveState;
    d.driveMission = DriveMission::GotoPointOnRoads;
    d.targetPoint = CVec3(400, 300, 0);
    d.currentNode = A(n0);
    d.nextNode = A(n1);
    v.m_random = 0;

    // A check runs only when game time crosses a 2000 ms boundary.
    uint32_t t = 102000;
    // Each call moves the time from 10 ms before a multiple of 2000 onto it, for example from
    // 101990 to 102000, so each call counts as one check.
    auto check = [&]() {
        CFrameClock::history[0] = t - 10;
        CFrameClock::gameTimeMs = t;
        CTrafficControl::CheckReroute(&v);
        t += 2000;
    };
    // 102500 and 102600 both lie between 102000 and 104000, so this call must leave the counter
    // alone.
    CFrameClock::history[0] = 102500;
    CFrameClock::gameTimeMs = 102600;
    CTrafficControl::CheckReroute(&v);
    EXPECT_EQ(d.rerouteCounter, 0) << "no boundary crossed";
    // Four checks off the route only count up and keep the old memory. The fifth, after the loop,
    // makes the new route and sets the counter back to 0.
    for (int32_t i = 1; i < 5; ++i) {
        check();
        EXPECT_EQ(d.rerouteCounter, i);
        EXPECT_TRUE(d.currentNode == A(n0));
    }
    check();
    EXPECT_EQ(d.rerouteCounter, 0);
    EXPECT_TRUE(d.currentNode == A(s0));
    EXPECT_TRUE(d.nextNode == A(s1));
    ASSERT_GE(d.routeNodeCount, 1);
    // s0 and s1 are already the current and next node, so the stored route begins with the node
    // after them.
    EXPECT_TRUE(d.routeNodes[0] == A(s2));
    // The navigation links have to follow the new nodes, or the car would go on steering along the
    // north street.
    EXPECT_EQ(d.nextNavLink, CRoadNetwork::NavLinkBetween(A(s0), A(s1)).value);

    // On its own link the count stays 0; other missions clear it.
    check();
    EXPECT_EQ(d.rerouteCounter, 0);
    // A nonzero count is planted so that the 0 below shows the clearing, not a counter that was
    // never touched.
    d.rerouteCounter = 3;
    d.driveMission = DriveMission::Cruise;
    check();
    EXPECT_EQ(d.rerouteCounter, 0);
}

} // namespace
