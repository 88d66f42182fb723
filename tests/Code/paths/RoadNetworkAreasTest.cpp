/*
 * Checks how the road network cuts the map into areas, loads an area from bytes and answers
 * queries about its nodes and links. Tests build on RoadFixture: nodes and links go into the
 * writer w, its bytes are loaded as they are or patched first, and A() turns a writer handle into
 * the network address that the queries take. Loaded areas live in the static ms_areas, so the
 * fixture calls Init before and after each of its tests. Coordinates near (100, 100) fall in
 * column 4, row 4, which is why area 36 (4 * 8 + 4) turns up throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Code/vehicles/VehicleEntity.h"
#include "RoadFixture.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// Overwrites two bytes in place, low byte first: (36 << 10) | 900 is 0x9384 and goes in as 84 93.
// The index is not checked, so at + 1 must lie inside the vector.
void PatchU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Four-byte counterpart, also low byte first. The raw node address 36 | (50 << 16) is 0x00320024
// and becomes 24 00 32 00, so the area fills the lower half and the node index the upper.
void PatchU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Byte offset of node record i in an area's bytes, not to be confused with CRoadNetwork::NodeAt,
// which returns a node. Passing the node count gives the first byte after the node records, where
// the navigation links begin.
size_t NodeAt(size_t i) { return testkit::kRoadAreaCountsSize + i * testkit::kRoadNodeRecordSize; }

// Cells are 750 wide and start at -3000. -2250.1 gives 749.9 / 750, which truncates to 0, while
// -2250 gives exactly 1. Values outside the map end in the border cells: 3000 would be cell 8 and
// is held at 7.
TEST(RoadAreas, ColumnsAndRowsClampAfterTruncation)
{
    struct Case {
        float v;
        int32_t cell;
    } cases[] = {{-3100.0f, 0}, {-3000.0f, 0}, {-2250.1f, 0}, {-2250.0f, 1}, {-0.1f, 3}, {0.0f, 4},
                 {749.9f, 4},   {2999.9f, 7},  {3000.0f, 7},   {9000.0f, 7},  {-9000.0f, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CRoadNetwork::AreaColumnOf(c.v), c.cell) << c.v;
        EXPECT_EQ(CRoadNetwork::AreaRowOf(c.v), c.cell) << c.v;
    }
    // The arguments are x then y, but the row carries the factor 8: x 100 is column 4 and y -100
    // is row 3, giving area 28.
    EXPECT_EQ(CRoadNetwork::AreaOf(100.0f, -100.0f), 3 * 8 + 4);
    EXPECT_EQ(CRoadNetwork::AreaLowerEdge(0), -3000.0f);
    EXPECT_EQ(CRoadNetwork::AreaLowerEdge(5), 750.0f);
}

using RoadAreasTest = RoadFixture;

// Gives nearly every field a distinct value, so that a field read from the wrong offset or bit
// position shows up as a mismatch.
TEST_F(RoadAreasTest, LoadReadsNodesNavigationLinksAndLinkTables)
{
    testkit::RoadNetworkWriter::NodeRecord record;
    record.x = 100.25f;
    record.y = 110.5f;
    record.z = -2.125f;
    record.width = 40;
    record.region = 9;
    record.flags = testkit::kRoadNodeSwitchedOff | testkit::kRoadNodeWater | testkit::RoadSpawnRate(7) |
                 testkit::RoadBehaviour(3);
    const int32_t c0 = w.AddNode(record);
    const int32_t c1 = w.AddCarNode(130, 110.5f, 0);
    const int32_t p0 = w.AddPedNode(100, 120, 0);
    // The navigation link has c0 as node A, with 2 lanes towards it and 1 away. The Connect call
    // below has to come after it, as it needs the handle.
    const int32_t nav = w.AddNavLink(c0, c1, 2, 1, 5, 0x100);
    w.Connect(c0, c1, 20, 0, nav);
    w.Link(c0, p0, 10, testkit::kRoadLinkCrossing);
    w.Link(p0, c0, 11, testkit::kRoadLinkLightCrossing);
    Load();

    const CRoadArea& a = CRoadNetwork::ms_areas[36];
    EXPECT_EQ(a.nodeCount, 3u);
    EXPECT_EQ(a.carNodeCount, 2u);
    EXPECT_EQ(a.pedNodeCount, 1u);
    EXPECT_EQ(a.navLinkCount, 1u);
    // Links are stored per direction: Connect accounts for two (c0 to c1 and back), and each Link
    // call for one.
    EXPECT_EQ(a.linkCount, 4u);

    const CRoadNode& n = N(c0);
    EXPECT_EQ(A(c0), (CNodeAddress{36, 0}));
    // Car nodes come before footpath nodes in an area, so p0 has index 2 after the two car nodes.
    EXPECT_EQ(A(p0), (CNodeAddress{36, 2}));
    EXPECT_EQ(n.Position(), CVec3(100.25f, 110.5f, -2.125f));
    EXPECT_EQ(n.width, 40);
    EXPECT_EQ(n.region, 9);
    EXPECT_EQ(n.routeDistance, CRoadNetwork::kUnvisited);
    EXPECT_EQ(n.LinkCount(), 2);
    EXPECT_EQ(n.SpawnRate(), 7);
    EXPECT_EQ(n.Behaviour(), 3);
    EXPECT_TRUE(n.IsWaterNode());
    EXPECT_TRUE(n.IsSwitchedOff());
    EXPECT_TRUE(n.Has(NODE_SWITCHED_OFF_AT_LOAD)) << "the loaded switch state is kept";
    EXPECT_FALSE(N(c1).Has(NODE_SWITCHED_OFF_AT_LOAD));

    // A node's links sit in a run starting at firstLink, in the order they were added, so c1 comes
    // before p0 here.
    EXPECT_EQ(a.linkTarget[n.firstLink], A(c1));
    EXPECT_EQ(a.linkLength[n.firstLink], 20);
    EXPECT_EQ(a.linkLength[N(p0).firstLink], 11);
    // The target table is longer than linkCount by kSpareLinks entries, and these must read as
    // "none" until something uses them.
    for (uint32_t k = a.linkCount; k < a.linkCount + CRoadNetwork::kSpareLinks; ++k)
        ASSERT_TRUE(a.linkTarget[k].IsNone()) << "spare entry " << k;

    const CNavLinkAddress navAddr = CRoadNetwork::NavLinkBetween(A(c0), A(c1));
    // A navigation link address packs the area above the low ten bits and the index within them:
    // 36 << 10 is 36864, plus index 0.
    EXPECT_EQ(navAddr.value, (36 << 10) | 0);
    // Both directions share one navigation link, so the order of the two nodes must not matter.
    EXPECT_EQ(CRoadNetwork::NavLinkBetween(A(c1), A(c0)), navAddr);
    EXPECT_TRUE(CRoadNetwork::NavLinkBetween(A(c0), A(p0)).IsNone());
    const CNavLink* l = CRoadNetwork::NavLinkAt(navAddr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->NodeA(), A(c0));
    EXPECT_EQ(l->LanesToA(), 2);
    EXPECT_EQ(l->LanesFromA(), 1);
    EXPECT_EQ(l->medianWidth, 5);
    EXPECT_EQ(l->laneBits & 0x300, 0x100);
    // Positions are kept in eighths of a unit. The link sits midway between x 100.25 and 130, at
    // 115.125, which is stored as 921.
    EXPECT_EQ(l->posX, static_cast<int16_t>(std::lround(115.125f * 8)));
    // The direction is a unit vector scaled by 100. Node A lies to the west, hence -100 rather
    // than 100.
    EXPECT_EQ(l->dirX, -100) << "pointing towards node A";
    EXPECT_EQ(l->dirY, 0);

    EXPECT_TRUE(CRoadNetwork::AreNodesLinked(A(c0), A(p0)));
    EXPECT_FALSE(CRoadNetwork::AreNodesLinked(A(c1), A(p0)));
    EXPECT_TRUE(CRoadNetwork::IsCrossing(A(c0), A(p0)));
    // The crossing flags belong to one direction of a link: c0 to p0 was given the plain crossing,
    // p0 to c0 the light crossing.
    EXPECT_FALSE(CRoadNetwork::IsLightCrossing(A(c0), A(p0)));
    EXPECT_TRUE(CRoadNetwork::IsLightCrossing(A(p0), A(c0)));
    EXPECT_FALSE(CRoadNetwork::IsCrossing(A(c0), A(c1)));
}

// Separates three states: loaded without nodes, loaded without links, and not loaded. In the last,
// queries return neutral values instead of following a pointer.
TEST_F(RoadAreasTest, EmptyAndLinklessAreasLoadAndUnloadedAreasAreAbsent)
{
    // No nodes: the area still counts as loaded.
    ASSERT_TRUE(LoadAreaBytes(5, w.BuildArea(5)));
    EXPECT_TRUE(CRoadNetwork::IsAreaLoaded(5));
    EXPECT_EQ(CRoadNetwork::NodeAt({5, 0}), nullptr);

    // Nodes without links: no link tables at all.
    const int32_t lone = w.AddCarNode(100, 100, 0);
    w.AddCarNode(200, 100, 0);
    ASSERT_TRUE(LoadAreaBytes(36, w.BuildArea(36)));
    const CRoadArea& a = CRoadNetwork::ms_areas[36];
    // With a link count of 0 even the spare entries are not allocated, so code that walks these
    // tables must cope with null.
    EXPECT_EQ(a.linkTarget, nullptr);
    EXPECT_EQ(a.linkNavLink, nullptr);
    EXPECT_EQ(a.linkLength, nullptr);
    EXPECT_EQ(a.linkFlags, nullptr);
    EXPECT_EQ(a.navLinks, nullptr);
    EXPECT_TRUE(CRoadNetwork::IsDeadEndAhead(A(lone), {}));

    CRoadNetwork::UnloadArea(36);
    EXPECT_FALSE(CRoadNetwork::IsAreaLoaded(36));
    // Starts as true so that the false expected below can only come from the call. The 7.0 in
    // heading serves likewise to show that nothing was written.
    bool loaded = true;
    float heading = 7.0f;
    // The address comes from the writer and not from the network, so it can still be formed after
    // the area is gone.
    const CNodeAddress gone = A(lone);
    EXPECT_EQ(CRoadNetwork::NodeAt(gone), nullptr);
    EXPECT_EQ(CRoadNetwork::RoadsidePoint(gone, &loaded), CVec3(0, 0, 0));
    EXPECT_FALSE(loaded);
    loaded = true;
    EXPECT_EQ(CRoadNetwork::RoadsidePointOfLink(gone, gone, &heading, &loaded), CVec3(0, 0, 0));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(heading, 7.0f) << "heading untouched";
    EXPECT_EQ(CRoadNetwork::NodeTrafficHeading(gone), 0.0f);
    EXPECT_FALSE(CRoadNetwork::AreNodesLinked(gone, gone));
    EXPECT_TRUE(CRoadNetwork::NavLinkBetween(gone, gone).IsNone());
    EXPECT_TRUE(CRoadNetwork::FindNearestNode(0, false, false, false, false, 100, 100, 0, 1000).IsNone());
    EXPECT_EQ(CRoadNetwork::PedPositionOnNode(gone, 0x77), CVec3(0, 0, 0));
    EXPECT_FALSE(CRoadNetwork::AreAreasLoaded(100, 100, 100, 100));
}

// Two linked car nodes with a navigation link, and what each fault does to the bytes.
TEST_F(RoadAreasTest, MalformedAreasAreRefusedAndStayUnloaded)
{
    // Handles follow the order of adding, so c0 is node record 0 and c1 is record 1 in the bytes
    // patched below.
    const int32_t c0 = w.AddCarNode(100, 100, 0);
    const int32_t c1 = w.AddCarNode(120, 100, 0);
    w.Connect(c0, c1, 20, 0, w.AddNavLink(c0, c1, 1, 1));
    const std::vector<uint8_t> good = w.BuildArea(36);
    const size_t tables = NodeAt(2) + testkit::kRoadNavLinkRecordSize;
    // Pins the layout that the patches rely on. Targets (4 bytes) and navigation link addresses (2
    // bytes) have 192 spare entries, lengths and flags (1 byte each) have none: 194 * 6 + 2 * 2 =
    // 1168 bytes after the navigation links.
    ASSERT_EQ(good.size(), tables + (2 + 192) * 6 + 2 * 2);

    // The header words patched here are the node, car node, footpath node, navigation link and
    // link counts, at bytes 0, 4, 8, 12 and 16.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"counts cut short", [](std::vector<uint8_t>& b) { b.resize(12); }},
        {"node count beyond the stream",
         [](std::vector<uint8_t>& b) {
             // Both counts are raised together so that car plus footpath nodes still equals the
             // total, leaving the stream length as the only thing wrong.
             PatchU32(b, 0, 5000);
             PatchU32(b, 4, 5000);
         }},
        {"navigation links beyond the stream", [](std::vector<uint8_t>& b) { PatchU32(b, 12, 100000); }},
        {"link count beyond the stream", [](std::vector<uint8_t>& b) { PatchU32(b, 16, 0x40000000); }},
        {"car and footpath counts that do not add up", [](std::vector<uint8_t>& b) { PatchU32(b, 8, 1); }},
        {"link tables cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 100); }},
        {"last flag byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"firstLink past the table",
         [](std::vector<uint8_t>& b) { PatchU16(b, NodeAt(1) + testkit::kRoadNodeFirstLinkOffset, 2); }},
        {"negative firstLink",
         [](std::vector<uint8_t>& b) { PatchU16(b, NodeAt(0) + testkit::kRoadNodeFirstLinkOffset, 0xFFFF); }},
        {"link count past the table", [](std::vector<uint8_t>& b) { b[NodeAt(0) + 24] |= 0x0F; }},
        {"links without link tables",
         [](std::vector<uint8_t>& b) {
             // The node records still claim one link each, so a link count of 0 contradicts them
             // although the shortened stream has the right length.
             PatchU32(b, 16, 0);
             b.resize(NodeAt(2) + testkit::kRoadNavLinkRecordSize);
         }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so faults do not pile up from one case to the next.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(LoadAreaBytes(36, bytes)) << c.what;
        EXPECT_FALSE(CRoadNetwork::IsAreaLoaded(36)) << c.what;
    }
    // A refused area leaves nothing behind: the good bytes still load, and a bad reload drops the old data.
    ASSERT_TRUE(LoadAreaBytes(36, good));
    EXPECT_TRUE(CRoadNetwork::AreNodesLinked(A(c0), A(c1)));
    EXPECT_FALSE(CRoadNetwork::LoadArea(nullptr, 36));
    // The 8 by 8 grid uses slots 0 to 63, so 64 is the first index past it and -1 lies just before
    // it.
    EXPECT_FALSE(LoadAreaBytes(64, good)) << "interior slots are never streamed";
    EXPECT_FALSE(LoadAreaBytes(-1, good));
}

// Such an area passes loading, because link targets may point into other areas. The check
// therefore falls to each query that follows an address.
TEST_F(RoadAreasTest, AddressesPastTheirAreaAreAbsentWhenFollowed)
{
    const int32_t c0 = w.AddCarNode(100, 100, 0);
    const int32_t c1 = w.AddCarNode(120, 100, 0);
    const int32_t c2 = w.AddCarNode(100, 120, 0);
    // A width above 0 would push the roadside point off the node, so getting the node's own
    // position back shows that the missing target was noticed.
    w.Node(c0).width = 16;
    w.Connect(c0, c1, 20, 0, w.AddNavLink(c0, c1, 1, 1, 0, 0x100));
    w.Connect(c0, c2, 20, 0, w.AddNavLink(c0, c2, 1, 1));
    std::vector<uint8_t> bytes = w.BuildArea(36);
    // c0's first link now targets node 50 of its area, its second runs along navigation link 900.
    const size_t targets = NodeAt(3) + 2 * testkit::kRoadNavLinkRecordSize;
    // Skips the whole target table, spare entries included: 4 directed links plus 192, at 4 bytes
    // each. Adding 2 then selects the second 2-byte entry.
    const size_t navOfLink = targets + (4 + 192) * 4;
    PatchU32(bytes, targets, 36u | (50u << 16));
    PatchU16(bytes, navOfLink + 2, static_cast<uint16_t>((36 << 10) | 900));
    ASSERT_TRUE(LoadAreaBytes(36, bytes));

    EXPECT_EQ(CRoadNetwork::NodeAt({36, 50}), nullptr);
    EXPECT_EQ(CRoadNetwork::NavLinkAt(CNavLinkAddress{(36 << 10) | 900}), nullptr);
    EXPECT_EQ(CRoadNetwork::NavLinkAt(CNavLinkAddress{(12 << 10) | 0}), nullptr) << "area not loaded";
    EXPECT_TRUE(CRoadNetwork::NavLinkBetween(A(c0), {36, 50}).IsNone());
    bool loaded = false;
    EXPECT_EQ(CRoadNetwork::RoadsidePoint(A(c0), &loaded), CVec3(100, 100, 0)) << "first target absent";
    EXPECT_TRUE(loaded);
    EXPECT_EQ(CRoadNetwork::NodeTrafficHeading(A(c0)), 0.0f) << "the chosen link's target is absent";
    // The total of 80 matches two remaining links of length 20 with two lanes each; c0's own two
    // links add nothing.
    EXPECT_FLOAT_EQ(CRoadNetwork::LaneDensityAround(100, 100), 80.0f / 2500.0f) << "only c1's and c2's links count";

    // From c1 over c0 to c2: the route is found, and the walk back stops at c0, which no longer links to c1.
    int16_t count = -1;
    CNodeAddress route[8];
    float distance = -1;
    const CNodeAddress start = A(c1);
    CRoadNetwork::FindRoute(0, A(c2), route, &count, 8, &distance, &start, CVec3(0, 0, 0), CVec3(0, 0, 0), 10, 1000,
                            true, kExcludedRouteNode, false, false);
    // The route is listed from c2 backwards, so c0 comes second and c1 is missing. The distance is
    // still the full 20 + 20, since the search itself spread from c1 over intact links.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(route[0], A(c2));
    EXPECT_EQ(route[1], A(c0));
    EXPECT_EQ(distance, 40.0f);
    EXPECT_TRUE(AllNodesUnvisited());
}

// RoadsidePoint ignores which way the first link runs, whereas RoadsidePointOfLink keeps to the
// right of the direction it is given.
TEST_F(RoadAreasTest, RoadsidePointsLieOnTheSameSideWhicheverWayTheRoadRuns)
{
    const int32_t mid = w.AddCarNode(100, 100, 3);
    const int32_t east = w.AddCarNode(120, 100, 3);
    const int32_t other = w.AddCarNode(300, 300, 3);
    const int32_t west = w.AddCarNode(280, 300, 3);
    const int32_t narrow = w.AddCarNode(500, 500, 3);
    w.Node(mid).width = 32;
    w.Node(other).width = 32;
    w.Node(narrow).width = 0;
    w.Connect(mid, east, 20);
    w.Connect(other, west, 20);
    w.Connect(narrow, east, 20);
    Load();

    bool loaded = false;
    // Width counts in sixteenths of a unit, with 2.7 added beyond the edge: 32 / 16 + 2.7 = 4.7. A
    // width of 0 drops the 2.7 as well.
    const float offset = 32 * 0.0625f + 2.7f;
    EXPECT_EQ(CRoadNetwork::RoadsidePoint(A(mid), &loaded), CVec3(100, 100 + offset, 3));
    EXPECT_EQ(CRoadNetwork::RoadsidePoint(A(other), &loaded), CVec3(300, 300 + offset, 3)) << "turned to point east";
    EXPECT_EQ(CRoadNetwork::RoadsidePoint(A(narrow), &loaded), CVec3(500, 500, 3)) << "width 0";

    float heading = 0;
    // Travelling east, the right-hand side is south, so y is 100 - 4.7 = 95.3. Headings are 0
    // towards +y and grow anticlockwise, which makes east -90 and west 90.
    EXPECT_EQ(CRoadNetwork::RoadsidePointOfLink(A(mid), A(east), &heading, &loaded), CVec3(100, 100 - offset, 3));
    EXPECT_FLOAT_EQ(heading, -90.0f);
    EXPECT_EQ(CRoadNetwork::RoadsidePointOfLink(A(other), A(west), &heading, &loaded), CVec3(300, 300 + offset, 3));
    EXPECT_FLOAT_EQ(heading, 90.0f);
}

TEST_F(RoadAreasTest, TrafficHeadingFollowsTheFirstLinkCarryingTrafficAway)
{
    const int32_t centre = w.AddCarNode(100, 100, 0);
    const int32_t north = w.AddCarNode(100, 120, 0);
    const int32_t east = w.AddCarNode(120, 100, 0);
    const int32_t south = w.AddCarNode(100, 80, 0);
    // Every navigation link has node A at the centre and no lanes away from it.
    const int32_t toNorth = w.AddNavLink(centre, north, 1, 0);
    const int32_t toEast = w.AddNavLink(centre, east, 1, 0);
    w.Connect(centre, north, 20, 0, toNorth);
    w.Connect(centre, east, 20, 0, toEast);
    w.Connect(centre, south, 20, 0, w.AddNavLink(centre, south, 1, 0));
    const int32_t lone = w.AddCarNode(300, 300, 0);
    const int32_t loneEnd = w.AddCarNode(320, 300, 0);
    w.Connect(lone, loneEnd, 20);
    Load();

    // South may come out as 180 or -180, so only the size is compared.
    EXPECT_FLOAT_EQ(std::fabs(CRoadNetwork::NodeTrafficHeading(A(centre))), 180.0f) << "none qualifies: the third";
    EXPECT_FLOAT_EQ(std::fabs(CRoadNetwork::NodeTrafficHeading(A(north))), 180.0f) << "one link";
    EXPECT_FLOAT_EQ(CRoadNetwork::NodeTrafficHeading(A(lone)), -90.0f) << "one link";
    // Edits the loaded area directly. The lanes away from node A start at bit 3, so this sets one
    // such lane and clears the rest, making east the first link that qualifies.
    CRoadNetwork::ms_areas[36].navLinks[1].laneBits = 1 << 3;   // lanes away from the centre toward the east
    EXPECT_FLOAT_EQ(CRoadNetwork::NodeTrafficHeading(A(centre)), -90.0f);
}

// Combines the road network with a world, which the vehicle entity needs. Both bases have their
// own setup, so the overrides run them explicitly.
class RoadVehicleQueriesTest : public RoadFixture, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        SetUpWorld();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the world goes before the roads are reset.
        TearDownWorld();
        RoadFixture::TearDown();
    }
};

// A vehicle is quiet when the link it is on, or the one it came from, is horn-free, which is bit
// 0x200 of the navigation link. The second and third cases differ only in previousNode, and that
// alone changes the answer.
TEST_F(RoadVehicleQueriesTest, QuietLinksAreThoseOfTrafficOnHornFreeNavigationLinks)
{
    // A line a-b-c whose first link is horn-free.
    const int32_t a = w.AddCarNode(100, 100, 0), b = w.AddCarNode(120, 100, 0), c = w.AddCarNode(140, 100, 0);
    w.Connect(a, b, 20, 0, w.AddNavLink(a, b, 1, 1, 0, 0x200));
    w.Connect(b, c, 20, 0, w.AddNavLink(b, c, 1, 1));
    Load();

    CVehicleEntity* car = new CVehicleEntity;
    car->SetStatus(2);
    struct Case {
        CNodeAddress previous, current, next;
        uint8_t status;
        bool quiet;
    } cases[] = {
        {{}, A(a), A(b), 2, true},         // on the horn-free link
        {A(a), A(b), A(c), 2, true},       // just left it
        {{}, A(b), A(c), 2, false},
        {{}, A(a), A(b), 3, false},        // traffic only
        {{}, A(a), A(c), 2, false},        // not linked
    };
    for (const Case& t : cases) {
        car->driveState.previousNode = t.previous;
        car->driveState.currentNode = t.current;
        car->driveState.nextNode = t.next;
        car->SetStatus(t.status);
        EXPECT_EQ(CRoadNetwork::IsVehicleOnQuietLink(car), t.quiet) << t.current.index << "->" << t.next.index;
    }
    // The test owns the car and frees it before TearDown takes the world down.
    delete car;
}

TEST_F(RoadAreasTest, WaterNodesAndLoadedAreaRanges)
{
    const int32_t boat = w.AddCarNode(100, 100, 0, testkit::kRoadNodeWater);
    w.AddPedNode(400, 100, 0, testkit::kRoadNodeWater);   // footpath nodes do not count
    // This node has no water flag; it is here so that area 35, to the west, gets loaded too.
    w.AddCarNode(-100, 100, 0);
    Load();
    (void)boat;
    EXPECT_TRUE(CRoadNetwork::IsWaterNodeNear(150, 100, 80));
    // The node is exactly 80 away, so the radius itself is excluded.
    EXPECT_FALSE(CRoadNetwork::IsWaterNodeNear(180, 100, 80));
    // The footpath water node is only 20 away, while the boat node is 320 away.
    EXPECT_FALSE(CRoadNetwork::IsWaterNodeNear(420, 100, 80));

    // The arguments are both x bounds, then both y bounds: x from -10 to 10 spans columns 3 and 4,
    // and y from 10 to 20 stays in row 4.
    EXPECT_TRUE(CRoadNetwork::AreAreasLoaded(-10, 10, 10, 20)) << "areas 35 and 36";
    EXPECT_FALSE(CRoadNetwork::AreAreasLoaded(-10, 10, -10, 20)) << "row 3 is not loaded";
    // With the x bounds swapped the columns run from 4 to 3, so no area is examined and the answer
    // is true. Callers must order their bounds.
    EXPECT_TRUE(CRoadNetwork::AreAreasLoaded(10, -10, 10, 20)) << "an empty column range";
}

} // namespace
