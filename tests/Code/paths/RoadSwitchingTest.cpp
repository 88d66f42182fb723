#include <gtest/gtest.h>

#include <vector>

#include "RoadFixture.h"

namespace {

// A long road west to east between two junctions J1 (x = 100) and J2 (x = 300), with side roads at both, and a
// parking node (behaviour 2) hanging off the middle of the road.
class RoadSwitchingTest : public RoadFixture {
protected:
    void Build(bool parkingOffRoad = true)
    {
        road = CarLine(9, 100, 300, 25, 10);   // x = 100, 125, ..., 300
        for (int32_t j : {road.front(), road.back()}) {
            const float x = N0(j).x;
            const int32_t up = w.AddCarNode(x, 340, 0), down = w.AddCarNode(x, 260, 0);
            w.Connect(j, up, 10);
            w.Connect(j, down, 10);
            sides.push_back(up);
            sides.push_back(down);
        }
        if (parkingOffRoad) {
            parking = w.AddCarNode(200, 310, 0, testkit::RoadSpawnRate(15) | testkit::RoadBehaviour(2));
            w.Connect(road[4], parking, 10);
        }
        footpath = w.AddPedNode(200, 305, 0);
        Load();
    }
    const testkit::RoadNetworkWriter::NodeRecord& N0(int32_t h) { return w.Node(h); }
    bool Off(int32_t h) const { return N(h).IsSwitchedOff(); }

    std::vector<int32_t> road, sides;
    int32_t parking = -1, footpath = -1;
};

TEST_F(RoadSwitchingTest, ABoxOnARoadSwitchesTheWholeRoadBetweenItsJunctions)
{
    Build();
    // A box round one node in the middle of the road.
    CRoadNetwork::SwitchRoadsInBox(1, 1, false, 170, 180, 290, 310, -5, 5);
    for (size_t i = 1; i + 1 < road.size(); ++i)
        EXPECT_TRUE(Off(road[i])) << "road node " << i;
    EXPECT_FALSE(Off(road.front())) << "junctions stay on";
    EXPECT_FALSE(Off(road.back()));
    for (int32_t s : sides)
        EXPECT_FALSE(Off(s));
    EXPECT_FALSE(Off(parking)) << "stopping places are never switched";
    EXPECT_FALSE(Off(footpath)) << "car nodes only";
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 1);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[0].value, 1);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[0].kind, 1);

    // Restoring a larger box returns every node to its loaded state and drops the box inside it.
    CRoadNetwork::SwitchRoadsInBox(0, 1, true, 90, 310, 250, 350, -5, 5);
    for (int32_t h : road)
        EXPECT_FALSE(Off(h));
    EXPECT_EQ(CRoadNetwork::ms_switchBoxCount, 0) << "a restoring call stores nothing";
}

TEST_F(RoadSwitchingTest, AJunctionInTheBoxSwitchesAloneAndFootpathsSwitchByKind)
{
    Build();
    CRoadNetwork::SwitchRoadsInBox(1, 1, false, 95, 105, 295, 305, -5, 5);
    EXPECT_TRUE(Off(road.front()));
    EXPECT_FALSE(Off(road[1]));
    EXPECT_FALSE(Off(sides[0]));

    CRoadNetwork::SwitchPedRoadsInBox(1, false, 195, 205, 300, 310, -5, 5);
    EXPECT_TRUE(Off(footpath));
    EXPECT_FALSE(Off(parking));
    EXPECT_FALSE(Off(road[4]));
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 2);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[1].kind, 0);
}

TEST_F(RoadSwitchingTest, StoredBoxesSwitchAreasLoadedLaterAndAreTrimmedTo54)
{
    Build();
    // Two boxes where the second contains the first: only the second stays.
    CRoadNetwork::SwitchRoadsInBox(1, 1, false, 170, 180, 290, 310, -5, 5);
    CRoadNetwork::SwitchRoadsInBox(1, 1, false, 160, 190, 280, 320, -5, 5);
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 1);
    EXPECT_FLOAT_EQ(CRoadNetwork::ms_switchBoxes[0].xmin, 160.0f);

    // Fill up to 64 with boxes far away; a 65th is not stored.
    for (int32_t i = 1; i < 70; ++i)
        CRoadNetwork::SwitchRoadsInBox(1, 1, false, 1000 + i * 10.0f, 1005 + i * 10.0f, 0, 5, 0, 5);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxCount, CRoadNetwork::kMaxSwitchBoxes);
    CRoadNetwork::TrimSwitchBoxes();
    EXPECT_EQ(CRoadNetwork::ms_switchBoxCount, 54);

    // Reloading the area applies the stored box to the nodes as loaded.
    const int32_t area = w.AreaOf(road[4]);
    CRoadNetwork::UnloadArea(area);
    ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));
    EXPECT_TRUE(Off(road[4]));
    EXPECT_FALSE(N(road[4]).Has(NODE_SWITCHED_OFF_AT_LOAD));
    EXPECT_FALSE(Off(road.front()));
}

TEST_F(RoadSwitchingTest, ScriptMarksOnCarNodesAndNavigationLinks)
{
    road = {w.AddCarNode(100, 300, 0), w.AddCarNode(125, 300, 0), w.AddCarNode(150, 300, 0)};
    w.Connect(road[0], road[1], 10, 0, w.AddNavLink(road[0], road[1], 1, 1));
    w.Connect(road[1], road[2], 10);
    Load();
    CRoadNetwork::MarkNearestCarNode(124, 302, 0);
    EXPECT_TRUE(N(road[1]).Has(NODE_SCRIPT_MARK));
    EXPECT_FALSE(N(road[0]).Has(NODE_SCRIPT_MARK));
    CRoadNetwork::ClearCarNodeMarks();
    EXPECT_FALSE(N(road[1]).Has(NODE_SCRIPT_MARK));

    // The link's reference point is (112.5, 300): strictly inside marks it, on the edge does not.
    const CNavLink* l = CRoadNetwork::NavLinkAt(CRoadNetwork::NavLinkBetween(A(road[0]), A(road[1])));
    ASSERT_NE(l, nullptr);
    CRoadNetwork::SetNavLinkMarks(1, 112.5f, 130, 290, 310);
    EXPECT_EQ(l->laneBits & NAVLINK_SCRIPT_MARK, 0);
    CRoadNetwork::SetNavLinkMarks(1, 100.5f, 124.5f, 288, 312);
    EXPECT_NE(l->laneBits & NAVLINK_SCRIPT_MARK, 0);
    EXPECT_EQ(l->LanesToA(), 1) << "the lane counts are kept";
    CRoadNetwork::SetNavLinkMarks(0, 100.5f, 124.5f, 288, 312);
    EXPECT_EQ(l->laneBits & NAVLINK_SCRIPT_MARK, 0);
}

} // namespace
