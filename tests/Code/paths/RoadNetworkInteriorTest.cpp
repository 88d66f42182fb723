/*
 * Checks how interior footpaths join a loaded road network and leave it again. A test writes
 * outdoor nodes, calls Load, then takes an interior through one builder: begin with an id, add
 * nodes, link them, add exits, build. The build gives the interior a slot, and its nodes live in
 * area 64 plus that slot. An exit also changes the outdoor node, whose links move to a spare block
 * of its area until the last exit on it is gone. Slots and relocation records are shared by the
 * interiors, so the order of builds and removals decides what each test sees.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RoadFixture.h"

namespace {

// A builder node names up to six neighbours by index, and -1 leaves a place empty.
const int8_t kNoNeighbours[6] = {-1, -1, -1, -1, -1, -1};

class InteriorTest : public RoadFixture {
protected:
    // Outdoor footpath nodes o (100, 100) and o2 (110, 100), linked along a navigation link, in area 36.
    void SetUp() override
    {
        RoadFixture::SetUp();
        o = w.AddPedNode(100, 100, 0);
        o2 = w.AddPedNode(110, 100, 0);
        // Region 4 differs from the 100 and 101 that interiors without exits get, so a region
        // taken over from the exit can be recognised.
        w.Node(o).region = 4;
        w.Node(o2).region = 4;
        w.Connect(o, o2, 10, 0, w.AddNavLink(o, o2, 1, 1));
    }

    // An interior of nodes at the given points, linked in a row, with exits from node 0 to each outdoor node.
    static void BuildRow(int32_t id, const std::vector<CVec3>& points, const std::vector<CNodeAddress>& exits)
    {
        // The order matters: links and exits refer to nodes by the index that adding them gave,
        // and nothing reaches the network's areas before the build.
        CRoadNetwork::BeginInteriorPaths(id);
        for (const CVec3& p : points)
            CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, p.x, p.y, p.z);
        // Starting at 1 leaves a single point without links; three points give 0-1 and 1-2.
        for (size_t i = 1; i < points.size(); ++i)
            CRoadNetwork::LinkInteriorPathNodes(static_cast<int32_t>(i - 1), static_cast<int32_t>(i));
        for (const CNodeAddress& e : exits)
            CRoadNetwork::AddInteriorExit(0, e);
        CRoadNetwork::BuildInteriorArea();
    }
    // Finds the slot by its owner's id, or returns -1. Callers add 64 to the result to get the
    // interior's area, so slot 1 is area 65.
    static int32_t SlotOf(int32_t id)
    {
        for (int32_t s = 0; s < CRoadNetwork::kInteriorSlotCount; ++s)
            if (CRoadNetwork::ms_interiorOwners[s] == id)
                return s;
        return -1;
    }
    static std::vector<CNodeAddress> Links(CNodeAddress n)
    {
        std::vector<CNodeAddress> out;
        const CRoadNode* node = CRoadNetwork::NodeAt(n);
        // A node that can't be found gives an empty list, because the null test is part of the
        // loop condition. The order of the links is kept, and the tests compare it.
        for (int32_t k = 0; node && k < node->LinkCount(); ++k)
            out.push_back(CRoadNetwork::LinkTargetOf(n, k));
        return out;
    }
    static uint8_t Cost(CNodeAddress n, int32_t k)
    {
        const CRoadNode* node = CRoadNetwork::NodeAt(n);
        // The index goes through the node's current firstLink, so the cost is right both before
        // and after the links have moved to a spare block. The node has to exist.
        return CRoadNetwork::ms_areas[n.area].linkLength[node->firstLink + k];
    }

    int32_t o = -1, o2 = -1;
};

TEST_F(InteriorTest, AnInteriorJoinsTheFootpathsThroughASpareBlockAndGivesThemBack)
{
    Load();
    const CRoadArea& outdoor = CRoadNetwork::ms_areas[36];
    // Kept from before the interior is built, to compare with the navigation link found after
    // removal.
    const CNavLinkAddress loadedNav = CRoadNetwork::NavLinkBetween(A(o), A(o2));
    ASSERT_FALSE(loadedNav.IsNone());

    CRoadNetwork::BeginInteriorPaths(7);
    const int8_t toNext[6] = {1, -1, -1, -1, -1, -1};   // node 0 names node 1; the build makes it mutual
    EXPECT_EQ(CRoadNetwork::AddInteriorPathNode(1, toNext, 100, 102, 0), (CNodeAddress{64, 0}));
    EXPECT_EQ(CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 100, 110, 0), (CNodeAddress{64, 1}));
    // Positions are stored in eighths: 100.99 * 8 = 807.92 becomes 807, and -0.99 * 8 = -7.92
    // becomes -7. Rounding would give 808 and -8.
    EXPECT_EQ(CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 100.99f, 120, -0.99f), (CNodeAddress{64, 2}));
    CRoadNetwork::LinkInteriorPathNodes(1, 2);
    // Node 0 is 2 away from o and so within reach; node 2 is about 20 away from both outdoor
    // nodes.
    const CNodeAddress exit = CRoadNetwork::FindExitNode(0);
    EXPECT_EQ(exit, A(o));
    EXPECT_TRUE(CRoadNetwork::FindExitNode(2).IsNone()) << "nothing outdoors within 3";
    CRoadNetwork::AddInteriorExit(0, exit);
    CRoadNetwork::BuildInteriorArea();

    EXPECT_EQ(SlotOf(7), 0);
    const CRoadArea& in = CRoadNetwork::ms_areas[64];
    EXPECT_EQ(in.nodeCount, 3u);
    EXPECT_EQ(in.carNodeCount, 0u);
    EXPECT_EQ(in.pedNodeCount, 3u);
    EXPECT_EQ(in.navLinkCount, 0u);
    // The exit isn't in this count: the three nodes have 2 + 2 + 1 = 5 links with it.
    EXPECT_EQ(in.linkCount, 4u) << "0-1, 1-0, 1-2, 2-1";
    const CRoadNode& i0 = *CRoadNetwork::NodeAt({64, 0});
    const CRoadNode& i2 = *CRoadNetwork::NodeAt({64, 2});
    EXPECT_EQ(i2.posX, 807) << "eighths, truncated toward zero";
    EXPECT_EQ(i2.posZ, -7);
    EXPECT_EQ(i0.region, 4) << "the exit's region";
    EXPECT_EQ(i0.width, 0);
    EXPECT_EQ(i0.SpawnRate(), 15);
    EXPECT_TRUE(i0.Has(NODE_SWITCHED_OFF | NODE_SWITCHED_OFF_AT_LOAD | NODE_INTERIOR));
    // The first argument of AddInteriorPathNode was 1 for node 0 and 0 for node 2, and that sets
    // the mark.
    EXPECT_TRUE(i0.Has(NODE_SCRIPT_MARK));
    EXPECT_FALSE(i2.Has(NODE_SCRIPT_MARK));
    // Neighbours come first and the exit after them, so cost 0 below is the link to node 1 (102 to
    // 110, 8 apart) and cost 1 the exit, which costs 5 although o is only 2 away.
    EXPECT_EQ(Links({64, 0}), (std::vector<CNodeAddress>{{64, 1}, A(o)}));
    EXPECT_EQ(Cost({64, 0}, 0), 8);
    EXPECT_EQ(Cost({64, 0}, 1), 5);
    EXPECT_EQ(Links({64, 2}), (std::vector<CNodeAddress>{{64, 1}}));

    // The outdoor node: its loaded link and the exit, cost 5, in the area's first spare block.
    const CRoadNode& on = N(o);
    // The spare blocks begin right behind the loaded links, so the first block starts at
    // linkCount.
    EXPECT_EQ(on.firstLink, static_cast<int16_t>(outdoor.linkCount));
    EXPECT_EQ(Links(A(o)), (std::vector<CNodeAddress>{A(o2), {64, 0}}));
    EXPECT_EQ(Cost(A(o), 0), 10);
    EXPECT_EQ(Cost(A(o), 1), 5);
    EXPECT_EQ(CRoadNetwork::ms_relocations[36][0].blockStart, static_cast<int32_t>(outdoor.linkCount));
    // The record keeps the old start of the links, which is what removal needs to put the node
    // back.
    EXPECT_EQ(CRoadNetwork::ms_relocations[36][0].firstLinkAsLoaded, 0);
    EXPECT_TRUE(CRoadNetwork::NavLinkBetween(A(o), A(o2)).IsNone()) << "relocated links have no navigation link";
    // Only o's links moved. The way from o2 to o still uses a loaded link and keeps its navigation
    // link.
    EXPECT_EQ(CRoadNetwork::NavLinkBetween(A(o2), A(o)), loadedNav);

    // Routes run into the interior; nearest-node searches find interior nodes unless told not to.
    CNodeAddress route[8];
    int16_t count = 0;
    float distance = 0;
    const CNodeAddress start = A(o2);
    CRoadNetwork::FindRoute(1, {64, 2}, route, &count, 8, &distance, &start, CVec3(0, 0, 0), CVec3(0, 0, 0), 5, 1000,
                            false, kExcludedRouteNode, false, false);
    // The route is {64, 2}, {64, 1}, {64, 0}, o, o2, and the costs below are listed from the o2
    // end.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(distance, 10.0f + 5 + 8 + 10);
    EXPECT_TRUE(AllNodesUnvisited());
    // Interior node 2 is about 1 from the point and o is 19 away; the last flag leaves interior
    // nodes out, so o wins.
    EXPECT_EQ(CRoadNetwork::FindNearestNode(1, false, false, false, false, 100, 119, 0, 50), (CNodeAddress{64, 2}));
    EXPECT_EQ(CRoadNetwork::FindNearestNode(1, false, false, false, true, 100, 119, 0, 50), A(o));

    // Removal: exactly the loaded links back, the block free, the area gone.
    CRoadNetwork::RemoveInteriorPaths(7);
    EXPECT_EQ(SlotOf(7), -1);
    EXPECT_FALSE(CRoadNetwork::IsAreaLoaded(64));
    EXPECT_EQ(CRoadNetwork::ms_areas[64].nodeCount, 0u);
    EXPECT_EQ(on.firstLink, 0);
    EXPECT_EQ(Links(A(o)), (std::vector<CNodeAddress>{A(o2)}));
    EXPECT_EQ(CRoadNetwork::NavLinkBetween(A(o), A(o2)), loadedNav);
    for (uint32_t k = outdoor.linkCount; k < outdoor.linkCount + CRoadNetwork::kSpareBlockSize; ++k)
        EXPECT_TRUE(outdoor.linkTarget[k].IsNone());
    EXPECT_EQ(CRoadNetwork::ms_relocations[36][0].blockStart, -1);
}

TEST_F(InteriorTest, LinkCostsAndInteriorsWithoutExits)
{
    Load();
    BuildRow(1, {CVec3(10, 10, 0), CVec3(310, 10, 0), CVec3(310, 10, 0), CVec3(310, 10.5f, 0)}, {});
    const int32_t slot = SlotOf(1);
    ASSERT_EQ(slot, 0);
    const CNodeAddress n0{64, 0}, n1{64, 1}, n2{64, 2};
    // A link cost is one byte, so 300 is held at 255. At the lower end, distances of 0 and 0.5
    // both become 1.
    EXPECT_EQ(Cost(n0, 0), 255) << "300 apart";
    // Link 0 of n1 leads back to n0, so link 1 is the one to n2.
    EXPECT_EQ(Cost(n1, 1), 1) << "the same place";
    EXPECT_EQ(Cost(n2, 1), 1) << "half a unit: at least 1";
    EXPECT_EQ(CRoadNetwork::NodeAt(n0)->region, 100) << "a region of its own";

    // Removing a builder node drops every link to it.
    CRoadNetwork::BeginInteriorPaths(2);
    for (int32_t i = 0; i < 3; ++i)
        CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 20.0f + i, 20, 0);
    CRoadNetwork::LinkInteriorPathNodes(0, 1);
    CRoadNetwork::LinkInteriorPathNodes(1, 2);
    CRoadNetwork::LinkInteriorPathNodes(0, 9);   // no such node
    // Node 1 was part of both valid links, so none is left, and the link to the missing index 9
    // added nothing.
    CRoadNetwork::RemoveInteriorPathNode(1);
    CRoadNetwork::BuildInteriorArea();
    EXPECT_EQ(SlotOf(2), 1);
    EXPECT_EQ(CRoadNetwork::ms_areas[65].linkCount, 0u);
    // Without an exit to take it from, the region is 100 plus the slot: 100 in slot 0, 101 here in
    // slot 1.
    EXPECT_EQ(CRoadNetwork::NodeAt({65, 1})->region, 101);

    // An empty build makes nothing; nor does adding nodes with no builder open.
    CRoadNetwork::BeginInteriorPaths(3);
    CRoadNetwork::BuildInteriorArea();
    EXPECT_EQ(SlotOf(3), -1);
    // The empty build before this closed its builder, so the node has nowhere to go.
    EXPECT_TRUE(CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 0, 0, 0).IsNone());
    // No interior has the id -1, and interior 1 must keep its slot.
    CRoadNetwork::RemoveInteriorPaths(-1);
    EXPECT_EQ(SlotOf(1), 0);
}

TEST_F(InteriorTest, TwoInteriorsOnOneOutdoorNodeShareItsBlockUntilBothAreGone)
{
    Load();
    BuildRow(10, {CVec3(101, 101, 0), CVec3(101, 110, 0)}, {A(o)});
    BuildRow(11, {CVec3(99, 101, 0)}, {A(o)});
    const int32_t first = SlotOf(10), second = SlotOf(11);
    const CNodeAddress in10{static_cast<uint16_t>(64 + first), 0}, in11{static_cast<uint16_t>(64 + second), 0};
    // Exits stand behind the loaded link in the order their interiors were built.
    EXPECT_EQ(Links(A(o)), (std::vector<CNodeAddress>{A(o2), in10, in11}));

    CRoadNetwork::RemoveInteriorPaths(10);
    // The later exit moves up, so the list has no gap.
    EXPECT_EQ(Links(A(o)), (std::vector<CNodeAddress>{A(o2), in11}));
    // Loaded links lie below linkCount and spare blocks from there on, so this tells where the
    // node's links are.
    EXPECT_GE(N(o).firstLink, static_cast<int16_t>(CRoadNetwork::ms_areas[36].linkCount)) << "still in its block";
    CRoadNetwork::RemoveInteriorPaths(11);
    EXPECT_EQ(N(o).firstLink, 0);
    EXPECT_EQ(Links(A(o)), (std::vector<CNodeAddress>{A(o2)}));
}

TEST_F(InteriorTest, LimitsRefuseWhatGoesBeyondThem)
{
    // Seventeen more footpath nodes for exits, and a hub with eleven loaded links.
    std::vector<int32_t> doors;
    for (int32_t i = 0; i < 17; ++i)
        doors.push_back(w.AddPedNode(200.0f + 10.0f * i, 300, 0));
    const int32_t hub = w.AddPedNode(200, 500, 0);
    for (int32_t i = 0; i < 11; ++i)
        w.Connect(hub, w.AddPedNode(190.0f + 2.0f * i, 510, 0), 5);
    const int32_t road = w.AddCarNode(400, 400, 0);
    Load();

    // Nodes: 64 per interior. Exits: 8, and only to outdoor footpath nodes.
    CRoadNetwork::BeginInteriorPaths(20);
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_FALSE(CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 200.0f + i, 300, 0).IsNone());
    EXPECT_TRUE(CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 0, 0, 0).IsNone());
    for (int32_t i = 1; i <= 7; ++i)
        CRoadNetwork::LinkInteriorPathNodes(0, i);   // the seventh neighbour is refused
    for (int32_t e = 0; e < 7; ++e)
        CRoadNetwork::AddInteriorExit(e, A(doors[static_cast<size_t>(e)]));
    // The road node isn't joined but still uses up the eighth exit, which is why the next call,
    // for doors[7], is the ninth.
    CRoadNetwork::AddInteriorExit(63, A(road));
    CRoadNetwork::AddInteriorExit(7, A(doors[7]));
    CRoadNetwork::BuildInteriorArea();
    const int32_t slot = SlotOf(20);
    const CNodeAddress n0{static_cast<uint16_t>(64 + slot), 0};
    EXPECT_EQ(CRoadNetwork::ms_areas[64 + slot].nodeCount, 64u);
    EXPECT_EQ(CRoadNetwork::NodeAt(n0)->LinkCount(), 6 + 1) << "six neighbours and its exit";
    // Node 7 was the seventh neighbour and also held the ninth exit, so a count of 0 covers both
    // refusals.
    EXPECT_EQ(CRoadNetwork::NodeAt({static_cast<uint16_t>(64 + slot), 7})->LinkCount(), 0);
    for (int32_t e = 0; e < 7; ++e)
        EXPECT_EQ(N(doors[static_cast<size_t>(e)]).LinkCount(), 1) << e;
    EXPECT_EQ(N(road).LinkCount(), 0) << "not a footpath node";
    EXPECT_EQ(N(doors[7]).LinkCount(), 0) << "the ninth exit";

    // Relocated nodes: 16 per area. Seven so far, eight more, then a ninth and a tenth door of one interior.
    BuildRow(21, {CVec3(0, 0, 0)}, {});
    CRoadNetwork::BeginInteriorPaths(22);
    for (int32_t i = 0; i < 9; ++i)
        CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 300.0f + i, 300, 0);
    for (int32_t e = 0; e < 8; ++e)
        CRoadNetwork::AddInteriorExit(e, A(doors[static_cast<size_t>(7 + e)]));
    CRoadNetwork::BuildInteriorArea();
    CRoadNetwork::BeginInteriorPaths(23);
    CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 350, 300, 0);
    CRoadNetwork::AddInteriorPathNode(0, kNoNeighbours, 360, 300, 0);
    // This takes the sixteenth record (7 + 8 + 1), so the exit after it finds none.
    CRoadNetwork::AddInteriorExit(0, A(doors[15]));
    CRoadNetwork::AddInteriorExit(1, A(doors[16]));
    CRoadNetwork::BuildInteriorArea();
    for (int32_t e = 7; e < 16; ++e)
        EXPECT_EQ(N(doors[static_cast<size_t>(e)]).LinkCount(), 1) << e;
    EXPECT_EQ(N(doors[16]).LinkCount(), 0) << "no relocation record left";
    EXPECT_EQ(CRoadNetwork::NodeAt({static_cast<uint16_t>(64 + SlotOf(23)), 1})->LinkCount(), 0)
        << "neither direction of a refused exit";

    // Interiors: 8 at once.
    for (int32_t id = 24; id < 28; ++id)
        BuildRow(id, {CVec3(0, 0, 0)}, {});
    for (int32_t id = 20; id < 28; ++id)
        EXPECT_GE(SlotOf(id), 0) << id;
    EXPECT_EQ(SlotOf(21), 1);
    BuildRow(28, {CVec3(0, 0, 0)}, {});
    EXPECT_EQ(SlotOf(28), -1) << "a ninth interior";

    // Twelve links per relocated node: the hub takes one exit, not a second.
    CRoadNetwork::RemoveInteriorPaths(24);
    CRoadNetwork::RemoveInteriorPaths(25);
    // This also frees the relocation records of doors 0 to 6. All sixteen of area 36 were taken,
    // and without a free one the hub could not take any exit.
    CRoadNetwork::RemoveInteriorPaths(20);
    BuildRow(30, {CVec3(200, 501, 0)}, {A(hub)});
    BuildRow(31, {CVec3(200, 499, 0)}, {A(hub)});
    // Eleven loaded links and one exit fill the block, so interior 31 gets no link in either
    // direction.
    EXPECT_EQ(N(hub).LinkCount(), 12);
    EXPECT_EQ(CRoadNetwork::NodeAt({static_cast<uint16_t>(64 + SlotOf(31)), 0})->LinkCount(), 0);
}

} // namespace
