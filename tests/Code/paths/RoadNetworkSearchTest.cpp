/*
 * Checks the searches over a loaded network: routes, nearest nodes and links, footpath navigation,
 * and nodes of a behaviour inside a box. Each test writes nodes and links through w, calls Load,
 * and turns the returned handles into addresses with A or nodes with N. Route searches mark the
 * nodes they visit in the shared network, so the tests also check that no mark is left, whether a
 * search succeeds, fails or gives up. Two other searches keep state between calls on purpose: the
 * marks of the nth-nearest search and the place reached in the box search.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RoadFixture.h"

namespace {

using RouteSearchTest = RoadFixture;

struct RouteResult {
    int16_t count = -1;
    // A distance no route can have. A case that expects -5 shows that the search failed without
    // writing its distance.
    float distance = -5.0f;
    std::vector<CNodeAddress> nodes;
};

// Runs a route search between two addresses for node kind 0, the car nodes. Both ends are given as
// addresses, so the two points passed along are just zeros.
RouteResult Route(CNodeAddress start, CNodeAddress target, int16_t maxNodes = 8, bool checkLanes = false,
                  CNodeAddress excluded = kExcludedRouteNode, bool crossWater = false, float maxDistance = 100000.0f)
{
    RouteResult r;
    // The search writes straight into this array, so maxNodes must not go above 16.
    CNodeAddress nodes[16];
    CRoadNetwork::FindRoute(0, target, nodes, &r.count, maxNodes, &r.distance, &start, CVec3(0, 0, 0),
                            CVec3(0, 0, 0), 10.0f, maxDistance, checkLanes, excluded, crossWater, false);
    // Only a positive count is used as a length; the starting value -1 would put the end before
    // the beginning.
    r.nodes.assign(nodes, nodes + (r.count > 0 ? r.count : 0));
    return r;
}

TEST_F(RouteSearchTest, RoutesComeBackTargetFirstWithinOneRegion)
{
    // The nodes are 20 apart but the links cost 10. The distances expected below are sums of link
    // costs, so the whole line is 4 * 10 = 40.
    const std::vector<int32_t> line = CarLine(5, 100, 100, 20, 10);
    const std::vector<int32_t> far = CarLine(5, 100, 300, 20, 255);   // 1020 in all: wraps the 512 buckets
    // One-way pair: navigation link with node A = o1 and no lanes toward A.
    const int32_t o1 = w.AddCarNode(100, 500, 0), o2 = w.AddCarNode(120, 500, 0);
    w.Connect(o1, o2, 10, 0, w.AddNavLink(o1, o2, 0, 1));
    // A diamond s-x-t (20) and s-y-t (60), and s-wet-dry across a water node.
    const int32_t s = w.AddCarNode(400, 100, 0), x = w.AddCarNode(410, 110, 0), y = w.AddCarNode(410, 90, 0);
    const int32_t t = w.AddCarNode(420, 100, 0);
    w.Connect(s, x, 10);
    w.Connect(x, t, 10);
    w.Connect(s, y, 30);
    w.Connect(y, t, 30);
    const int32_t wet = w.AddCarNode(400, 200, 0, testkit::RoadSpawnRate(15) | testkit::kRoadNodeWater);
    const int32_t dry = w.AddCarNode(420, 200, 0);
    w.Connect(s, wet, 10);
    w.Connect(wet, dry, 10);
    // Unequal costs: s2 -> m costs 10, m -> s2 costs 30.
    const int32_t s2 = w.AddCarNode(600, 100, 0), m = w.AddCarNode(620, 100, 0), t2 = w.AddCarNode(640, 100, 0);
    // Link writes one direction only, which is how the two directions can get different costs;
    // Connect writes the same cost both ways.
    w.Link(s2, m, 10);
    w.Link(m, s2, 30);
    w.Connect(m, t2, 10);
    const int32_t island = w.AddCarNode(600, 600, 0);
    // Gives the node a region other than that of the line, so the pair can be refused for its
    // region alone.
    w.Node(island).region = 2;
    w.Connect(island, w.AddCarNode(620, 600, 0), 10);
    Load();

    auto addr = [&](std::vector<int32_t> handles) {
        std::vector<CNodeAddress> out;
        for (int32_t h : handles)
            out.push_back(A(h));
        return out;
    };
    // Failures differ in the distance they leave. A search that finds no way, or none short
    // enough, leaves -5, while ends in different regions give 100000. A short list doesn't shorten
    // the distance: with room for two of five nodes the result is still 40, and the two nodes are
    // those at the target end.
    struct Case {
        const char* what;
        // Filled while the table is built, so the searches run one after another on the same
        // network before anything is compared.
        RouteResult got;
        int16_t count;
        float distance;
        // The list is made by walking back from the target over links whose cost fits the
        // distances found. From s2 to t2 the search adds 10 + 10 = 20, but m's link back to s2
        // costs 30, so the walk ends at m and the list is t2, m with the distance still 20.
        std::vector<CNodeAddress> nodes;
    } cases[] = {
        {"to itself", Route(A(line[2]), A(line[2])), 0, 0.0f, {}},
        {"to the dead end, reached in the last bucket", Route(A(line[0]), A(line[4])), 5, 40.0f,
         addr({line[4], line[3], line[2], line[1], line[0]})},
        {"two of five nodes, the whole distance", Route(A(line[0]), A(line[4]), 2), 2, 40.0f,
         addr({line[4], line[3]})},
        {"costs past the bucket ring", Route(A(far[0]), A(far[4])), 5, 1020.0f,
         addr({far[4], far[3], far[2], far[1], far[0]})},
        {"lanes: never toward A on a road without lanes toward A", Route(A(o1), A(o2), 8, true), 0, -5.0f, {}},
        {"lanes: away from A", Route(A(o2), A(o1), 8, true), 2, 10.0f, addr({o1, o2})},
        {"without the lane check both ways", Route(A(o1), A(o2)), 2, 10.0f, addr({o2, o1})},
        {"the short way", Route(A(s), A(t)), 3, 20.0f, addr({t, x, s})},
        {"the excluded node forces the long way", Route(A(s), A(t), 8, false, A(x)), 3, 60.0f, addr({t, y, s})},
        {"no crossing into water", Route(A(s), A(dry)), 0, -5.0f, {}},
        {"crossing water when asked", Route(A(s), A(dry), 8, false, kExcludedRouteNode, true), 3, 20.0f,
         addr({dry, wet, s})},
        {"the walk back stops at a link of unequal costs", Route(A(s2), A(t2)), 2, 20.0f, addr({t2, m})},
        {"another region", Route(A(line[0]), A(island)), 0, 100000.0f, {}},
        {"beyond the longest route allowed", Route(A(line[0]), A(line[4]), 8, false, kExcludedRouteNode, false, 25),
         0, -5.0f, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.count, c.count) << c.what;
        EXPECT_EQ(c.got.distance, c.distance) << c.what;
        EXPECT_EQ(c.got.nodes, c.nodes) << c.what;
    }
    // One check after the whole table is enough, since a mark left by any of the searches would
    // still be there.
    EXPECT_TRUE(AllNodesUnvisited());

    // Start and target by point: none within the search distance gives 100000.
    int16_t count = -1;
    float distance = 0;
    // An empty target address and a null start make the search look for the nodes nearest to the
    // two points, here within 10. The closest node to (700, 700) is island, more than 100 away.
    CRoadNetwork::FindRoute(0, CNodeAddress{}, nullptr, &count, 0, &distance, nullptr, CVec3(100, 100, 0),
                            CVec3(700, 700, 0), 10.0f, 1000.0f, false, kExcludedRouteNode, false, false);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(distance, 100000.0f);
    // The point (141, 101) is about 1.4 from the third node of the line, two links from the start,
    // which gives 20. A null list with room for 0 nodes still yields the distance.
    CRoadNetwork::FindRoute(0, CNodeAddress{}, nullptr, &count, 0, &distance, nullptr, CVec3(100, 100, 0),
                            CVec3(141, 101, 0), 10.0f, 1000.0f, false, kExcludedRouteNode, false, false);
    EXPECT_EQ(count, 0) << "no list asked for";
    EXPECT_EQ(distance, 20.0f);
    EXPECT_TRUE(AllNodesUnvisited());
}

// A chain of 4900 nodes ending in two levels of 14-way branches: the bucket that reaches the second level would
// record more than 5000 nodes.
TEST_F(RouteSearchTest, ASearchOutgrowingItsVisitedListGivesUpAndLeavesNoNodeMarked)
{
    auto node = [&](float x, float y) {
        testkit::RoadNetworkWriter::NodeRecord n;
        n.x = x;
        n.y = y;
        // The test counts on the nodes being together in area 36, so positions stay below 750 in x
        // and y.
        n.area = 36;
        return w.AddNode(n);
    };
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < 4900; ++i) {
        // Seventy nodes to a row: node 69 is at (700, 10) and node 70 at (10, 20). The jump
        // between rows doesn't matter, since each link costs 1.
        chain.push_back(node(10.0f + (i % 70) * 10.0f, 10.0f + (i / 70) * 10.0f));
        if (i > 0)
            w.Connect(chain[i - 1], chain[i], 1);
    }
    // The chain and the 14 children make 4914 nodes, still within the list of 5000. The next level
    // adds 14 * 14 = 196 and takes it to 5110.
    for (int32_t c = 0; c < 14; ++c) {
        const int32_t child = node(720, 10.0f + c);
        w.Connect(chain.back(), child, 1);
        for (int32_t g = 0; g < 14; ++g)
            w.Connect(child, node(730, 10.0f + c + g * 0.1f), 1);
    }
    // It has no links, so the search can't succeed early and has to spread through the whole
    // chain.
    const int32_t unreachable = node(740, 740);
    Load();
    ASSERT_EQ(CRoadNetwork::ms_areas[36].nodeCount, 4900u + 14 + 196 + 1);

    // The distance allowed is far above the chain's length of about 4900, so it can't be what ends
    // the search.
    const RouteResult r = Route(A(chain[0]), A(unreachable), 8, false, kExcludedRouteNode, false, 999999.9f);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.distance, -5.0f) << "left untouched";
    EXPECT_TRUE(AllNodesUnvisited());

    // Before the cut-off the same chain routes normally.
    const RouteResult near = Route(A(chain[0]), A(chain[4000]), 2, false, kExcludedRouteNode, false, 999999.9f);
    EXPECT_EQ(near.count, 2);
    // Four thousand links of cost 1. Only the two nodes nearest the target fit the list, but the
    // distance covers the whole route.
    EXPECT_EQ(near.distance, 4000.0f);
    EXPECT_TRUE(AllNodesUnvisited());
}

using NearestNodeTest = RoadFixture;

TEST_F(NearestNodeTest, AnOwnAreaNodeCloserThanTheBorderEndsTheSearch)
{
    // In area 36 (0..750): a link-less node 10 from the middle scores about 203; across the borders a link passing
    // right through the middle would score 115.5, but the border is 375 away.
    w.AddCarNode(385, 375, 0);
    const int32_t east = w.AddCarNode(760, 375, 0), west = w.AddCarNode(-10, 375, 0);
    w.Connect(east, west, 100);
    Load();
    // The area's own node scores below the 375 to the border, so the search stops before it looks
    // at the neighbouring areas, where the link would have won.
    EXPECT_EQ(CRoadNetwork::FindNearestNode(0, false, false, false, false, 375, 375, 0, 1000), (CNodeAddress{36, 0}));
    // Beyond the own area's node the rings open: at 740 the border is 10 away.
    EXPECT_EQ(CRoadNetwork::FindNearestNode(0, false, false, false, false, 740, 375, 0, 1000), A(east));
}

TEST_F(NearestNodeTest, FiveUnitsFromTheBorderTheFirstRingIsSearched)
{
    // The point (745, 375) is 5 from area 36's east border; the road-going node across it is 300 away.
    w.AddCarNode(385, 375, 0);
    const int32_t beyond = w.AddCarNode(1045, 375, 0);
    w.Connect(beyond, w.AddCarNode(1045, 400, 0), 10);
    const int32_t footpath = w.AddPedNode(746, 375, 0);
    const uint32_t off = testkit::RoadSpawnRate(15) | testkit::kRoadNodeSwitchedOff;
    // Closed is about 5.8 from the point and closedEnd about 4.2, so the second one is expected
    // once switched-off nodes count.
    const int32_t closed = w.AddCarNode(748, 380, 0, off), closedEnd = w.AddCarNode(748, 378, 0, off);
    w.Connect(closed, closedEnd, 2);
    // It is about 5.8 away, closer than beyond, yet the searches with the water flag off must pass
    // over it.
    const int32_t wet = w.AddCarNode(748, 370, 0, testkit::RoadSpawnRate(15) | testkit::kRoadNodeWater);
    Load();
    // The water flag picks the nodes whose water state equals it; it doesn't just add water nodes
    // to the others.
    auto nearest = [](int32_t kind, bool skipOff, bool water, float maxDistance) {
        return CRoadNetwork::FindNearestNode(kind, skipOff, false, water, false, 745, 375, 0, maxDistance);
    };
    struct Case {
        const char* what;
        CNodeAddress got, want;
    } cases[] = {
        {"ring 1 beyond the border", nearest(0, true, false, 1000), A(beyond)},
        {"switched-off nodes when not skipped", nearest(0, false, false, 1000), A(closedEnd)},
        {"water nodes by their value", nearest(0, true, true, 1000), A(wet)},
        {"footpath kind", nearest(1, false, false, 1000), A(footpath)},
        {"nothing within the distance", nearest(0, true, false, 100), {}},
        {"no such kind", nearest(2, false, false, 1000), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.Raw(), c.want.Raw()) << c.what;
}

TEST_F(NearestNodeTest, NthNearestLeavesTheNearerOnesMarked)
{
    std::vector<int32_t> byDistance;
    for (int32_t i = 1; i <= 4; ++i)
        byDistance.push_back(w.AddCarNode(100.0f + 10.0f * i, 100, 0));
    Load();
    CNodeAddress previous;
    // The number counts from 0, so 2 asks for the third nearest, at 130. The node found just
    // before it, at 120, comes back in previous.
    EXPECT_EQ(CRoadNetwork::FindNthNearestNode(0, false, 2, false, false, &previous, 100, 100, 0, 1000),
              A(byDistance[2]));
    EXPECT_EQ(previous, A(byDistance[1]));
    EXPECT_TRUE(N(byDistance[0]).Has(NODE_SEARCH_MARK));
    EXPECT_TRUE(N(byDistance[1]).Has(NODE_SEARCH_MARK));
    EXPECT_FALSE(N(byDistance[2]).Has(NODE_SEARCH_MARK));
    // The next search starts from clear marks.
    EXPECT_EQ(CRoadNetwork::FindNthNearestNode(0, false, 0, false, false, nullptr, 100, 100, 0, 1000),
              A(byDistance[0]));
    EXPECT_FALSE(N(byDistance[0]).Has(NODE_SEARCH_MARK));
    // Only four nodes exist, so index 6 finds nothing, and previous is cleared rather than left at
    // the last node seen.
    EXPECT_TRUE(CRoadNetwork::FindNthNearestNode(0, false, 6, false, false, &previous, 100, 100, 0, 1000).IsNone());
    EXPECT_TRUE(previous.IsNone());
}

TEST_F(NearestNodeTest, FacingSearchAndNearestLink)
{
    const int32_t ahead = w.AddCarNode(120, 100, 0), behind = w.AddCarNode(80, 100, 0);
    const int32_t shortEnd = w.AddCarNode(80, 102, 0);
    w.Connect(behind, shortEnd, 2);                       // 2 long
    w.Connect(ahead, w.AddCarNode(120, 140, 0), 40);       // 40 long, heading from B to A points south
    Load();
    EXPECT_EQ(CRoadNetwork::FindNearestNodeFacing(0, 100, 100, 0, 1, 0), A(ahead));
    EXPECT_EQ(CRoadNetwork::FindNearestNodeFacing(0, 100, 100, 0, -1, 0), A(behind));
    EXPECT_TRUE(CRoadNetwork::FindNearestNodeFacing(1, 100, 100, 0, 1, 0).IsNone());

    CNodeAddress a, b;
    float heading = 1;
    // The arguments 5 and 1000 are the shortest link and the farthest node accepted. Behind is 15
    // away but its link is 2 long, so ahead wins at 25 with a link of 40.
    CRoadNetwork::FindNearestLink(0, false, false, 95, 100, 0, 5.0f, 1000, &a, &b, &heading);
    EXPECT_EQ(a, A(ahead)) << "the nearer node's link is too short";
    // South can come out as 180 or -180, so the sign is dropped.
    EXPECT_FLOAT_EQ(std::fabs(heading), 180.0f);
    // Within 10 of the point there is no node, and the three outputs are reset.
    CRoadNetwork::FindNearestLink(0, false, false, 95, 100, 0, 5.0f, 10, &a, &b, &heading);
    EXPECT_TRUE(a.IsNone());
    EXPECT_TRUE(b.IsNone());
    EXPECT_EQ(heading, 0.0f);
}

using PedNavigationTest = RoadFixture;

TEST_F(PedNavigationTest, PedRoutesTrimmedStartsAndDeadEnds)
{
    std::vector<int32_t> path;
    for (int32_t i = 0; i < 10; ++i) {
        path.push_back(w.AddPedNode(100.0f + 10.0f * i, 100, 0));
        if (i > 0)
            w.Connect(path[i - 1], path[i], 10);
    }
    // A ring of six without branches, and a T junction.
    std::vector<int32_t> ring;
    // Steps of 1.0472 radians, a sixth of a turn, on a radius of 20 put neighbours 20 apart, the
    // same as their link cost.
    for (int32_t i = 0; i < 6; ++i)
        ring.push_back(w.AddPedNode(300.0f + 20.0f * std::cos(i * 1.0472f), 300.0f + 20.0f * std::sin(i * 1.0472f), 0));
    // The remainder links the last node to the first and closes the ring.
    for (int32_t i = 0; i < 6; ++i)
        w.Connect(ring[i], ring[(i + 1) % 6], 20);
    const int32_t stem = w.AddPedNode(500, 100, 0), top = w.AddPedNode(500, 120, 0);
    w.Connect(stem, top, 20);
    w.Connect(top, w.AddPedNode(480, 120, 0), 20);
    w.Connect(top, w.AddPedNode(520, 120, 0), 20);
    const int32_t shop = w.AddPedNode(500, 80, 0, testkit::RoadSpawnRate(15) | testkit::RoadBehaviour(5));
    w.Connect(stem, shop, 20);
    Load();

    CNodeRoute route{};
    CRoadNetwork::FindPedRoute(1, CVec3(191, 100, 0), CVec3(100, 100, 0), CNodeAddress{}, &route);
    // The path has ten nodes and the route holds eight, so it runs from the one at 190 to the one
    // at 120.
    ASSERT_EQ(route.count, 8);
    EXPECT_EQ(route.nodes[0], A(path[9]));
    EXPECT_EQ(route.nodes[7], A(path[2]));
    EXPECT_TRUE(AllNodesUnvisited());

    CNodeAddress list[3] = {A(path[0]), A(path[1]), A(path[2])};
    int16_t count = 3;
    CRoadNetwork::TrimRouteStart(list, &count, 103, 100);
    EXPECT_EQ(count, 2) << "the point lies between the first two";
    EXPECT_EQ(list[0], A(path[1]));
    // The list now holds the nodes at 110 and 120. The point 200 is past both and not between
    // them, so nothing is dropped.
    CRoadNetwork::TrimRouteStart(list, &count, 200, 100);
    EXPECT_EQ(count, 2);

    // The first argument is the node headed for and the second the node come from. Here the way
    // runs from path[0] through path[1] to the end at path[9], and on the next line from path[2]
    // through path[1] to path[0].
    EXPECT_TRUE(CRoadNetwork::IsDeadEndAhead(A(path[1]), A(path[0])));
    EXPECT_TRUE(CRoadNetwork::IsDeadEndAhead(A(path[1]), A(path[2])));
    EXPECT_FALSE(CRoadNetwork::IsDeadEndAhead(A(ring[0]), A(ring[5]))) << "round the ring and back: it ends";
    EXPECT_FALSE(CRoadNetwork::IsDeadEndAhead(A(stem), A(shop))) << "the junction ahead";
    // Top has two ways on besides the stem, so it is a junction itself.
    EXPECT_FALSE(CRoadNetwork::IsDeadEndAhead(A(top), A(stem)));
    // Coming from top, the stem's only other link leads to shop.
    EXPECT_TRUE(CRoadNetwork::IsDeadEndAhead(A(stem), A(top))) << "a behaviour-5 node is no way on";
}

TEST_F(PedNavigationTest, NextNodeByCompassDirection)
{
    const int32_t centre = w.AddPedNode(300, 300, 0);
    const int32_t north = w.AddPedNode(300, 320, 0), east = w.AddPedNode(320, 300, 0);
    const int32_t south = w.AddPedNode(300, 280, 0), west = w.AddPedNode(280, 300, 0);
    const int32_t northEast = w.AddPedNode(310, 330, 0);
    for (int32_t n : {north, east, south, west})
        w.Connect(centre, n, 20);
    w.Connect(north, northEast, 10);
    const int32_t end = w.AddPedNode(100, 100, 0), westOfEnd = w.AddPedNode(80, 100, 0);
    w.Connect(end, westOfEnd, 20);
    Load();

    // Directions count clockwise in eighths of a turn: 0 is north, 2 east, 4 south, 6 west. The
    // octant returned is that of the link taken, which can differ from the direction asked for.
    struct Case {
        int32_t direction;
        int32_t want;
        int32_t octant;
    } cases[] = {{0, north, 0}, {2, east, 2}, {4, south, 4}, {6, west, 6}};
    for (const Case& c : cases) {
        CNodeAddress current = A(centre), next;
        int32_t octant = -1;
        // The point is close to the centre, so current stays as given; it is both input and
        // output.
        CRoadNetwork::ChooseNextNodeByDirection(1, &current, &next, c.direction, &octant, 301, 301, 0);
        EXPECT_EQ(next, A(c.want)) << c.direction;
        EXPECT_EQ(octant, c.octant) << c.direction;
        EXPECT_EQ(current, A(centre));
    }
    // East from a node whose only way on is west: that way (the best score starts below any link's).
    CNodeAddress current = A(end), next;
    int32_t octant = -1;
    CRoadNetwork::ChooseNextNodeByDirection(1, &current, &next, 2, &octant, 100, 100, 0);
    EXPECT_EQ(next, A(westOfEnd));
    EXPECT_EQ(octant, 6);

    // Far from the given node the nearest one is used; a choice leading straight back takes the given node's
    // first way on instead.
    current = A(centre);
    // The point is 1.4 from northEast, which replaces the centre. Its one link leads to north, so
    // that is the answer although it doesn't run due south.
    CRoadNetwork::ChooseNextNodeByDirection(1, &current, &next, 4, &octant, 311, 331, 0);
    EXPECT_EQ(current, A(northEast));
    EXPECT_EQ(next, A(north));
    current = A(northEast);
    CRoadNetwork::ChooseNextNodeByDirection(1, &current, &next, 4, &octant, 300, 322, 0);
    EXPECT_EQ(current, A(north));
    EXPECT_EQ(next, A(centre)) << "south of north is the centre";
    current = A(northEast);
    // From north, direction 1 leads to northEast, the node given. The first link of northEast is
    // used instead, and that leads to north, so current and next end up equal.
    CRoadNetwork::ChooseNextNodeByDirection(1, &current, &next, 1, &octant, 300, 322, 0);
    EXPECT_EQ(current, A(north));
    EXPECT_EQ(next, A(north)) << "north-east leads back to the given node: its first way on instead";

    // The given node's area not loaded: no next node.
    current = CNodeAddress{20, 0};
    // Filled beforehand so that the check shows it being cleared.
    next = A(centre);
    CRoadNetwork::ChooseNextNodeByDirection(1, &current, &next, 0, &octant, 300, 300, 0);
    EXPECT_TRUE(next.IsNone());
    EXPECT_EQ(octant, 0);
}

TEST_F(PedNavigationTest, BehaviourNodesInABoxComeInTurn)
{
    const uint32_t two = testkit::RoadSpawnRate(15) | testkit::RoadBehaviour(2);
    w.AddCarNode(110, 100, 0, two);
    w.AddCarNode(120, 100, 0, testkit::RoadSpawnRate(15) | testkit::RoadBehaviour(1));
    w.AddCarNode(130, 100, 0, two);
    w.AddCarNode(500, 100, 0, two);   // outside the box
    w.AddCarNode(-100, 100, 0, two);  // area 35: walked before area 36
    Load();
    // The search remembers where it stopped, so the same call gives the next node each time: -100,
    // 110, 130, and then -100 again. The node at 120 has behaviour 1 and is passed over.
    const CVec3 first = CRoadNetwork::NextBehaviourNodeInBox(-200, 200, 50, 150, -10, 10);
    const CVec3 second = CRoadNetwork::NextBehaviourNodeInBox(-200, 200, 50, 150, -10, 10);
    const CVec3 third = CRoadNetwork::NextBehaviourNodeInBox(-200, 200, 50, 150, -10, 10);
    const CVec3 again = CRoadNetwork::NextBehaviourNodeInBox(-200, 200, 50, 150, -10, 10);
    EXPECT_EQ(first, CVec3(-100, 100, 0)) << "area 35 before area 36";
    EXPECT_EQ(second, CVec3(110, 100, 0));
    EXPECT_EQ(third, CVec3(130, 100, 0));
    EXPECT_EQ(again, first);
    // With nothing in the box the result is the origin.
    EXPECT_EQ(CRoadNetwork::NextBehaviourNodeInBox(1000, 1100, 0, 10, 0, 1), CVec3(0, 0, 0));
}

} // namespace
