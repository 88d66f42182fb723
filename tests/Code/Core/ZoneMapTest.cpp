/*
 * Exercises the static tables of CZoneMap: adding zones, finding the one around a point, tracking
 * visited map cells, colouring territories, and saving and loading. Init leaves one world entry in
 * each table at index 0, so zones added by a test start at index 1, and a query that meets no
 * other zone falls back to 0. The tables, the current area and the frame clock are global state
 * shared by the tests, so the fixture sets them before each one. Time moves only when a test
 * advances the clock by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"

namespace {

class ZoneMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tracking switches are set by hand as well: one test leaves trackingSuspended at 1,
        // and a clear visitedRunYet makes the next UpdateVisited count as a first call.
        CZoneMap::Init();
        CZoneMap::visitedRunYet = 0;
        CZoneMap::trackingSuspended = 0;
        currentArea = 0;
        CFrameClock::gameTimeMs = 100000;
    }
    void TearDown() override
    {
        CZoneMap::Init();
        currentArea = 0;
    }
    // Zones are compared by their place in navZones, so z has to point into that array.
    static int Index(const CZone* z) { return static_cast<int>(z - CZoneMap::navZones); }
};

TEST_F(ZoneMapTest, WorldZonesAnswerAfterInit)
{
    EXPECT_EQ(CZoneMap::navZoneCount, 1);
    EXPECT_EQ(CZoneMap::zoneInfoCount, 1);
    EXPECT_EQ(CZoneMap::mapZoneCount, 1);
    EXPECT_STREQ(CZoneMap::navZones[0].name, "TOR_VEL");
    EXPECT_STREQ(CZoneMap::mapZones[0].textKey, "THEMAP");
    EXPECT_EQ(CZoneMap::mapZones[0].kind, 3);
    EXPECT_EQ(CZoneMap::navZones[0].minZ, -2000);
    EXPECT_EQ(CZoneMap::navZones[0].maxX, 3000);
    EXPECT_EQ(CZoneMap::zoneInfos[0].GetFlags(), 0x0F05);
}

TEST_F(ZoneMapTest, SmallestContainingZoneWinsWithInclusiveBoundsAndFirstOfEqualSizes)
{
    // Size is width plus depth without height: 400 + 400 = 800, although the box is also 100 tall.
    // Its x and y corners are passed high to low, so AddZone has to order them.
    CZoneMap::AddZone("big", 0, 0, "BIGKEY", 200, 200, -50, -200, -200, 50);     // 1: size 800
    CZoneMap::AddZone("tieA", 0, 0, "TA", 0, 0, 0, 100, 100, 10);                // 2: size 200
    CZoneMap::AddZone("tieB", 1, 0, "TB", 0, 0, 0, 100, 100, 10);                // 3: same box, later
    CZoneMap::AddZone("small", 1, 0, "SM", 10.9f, 10.9f, 0, 20.9f, 20.9f, 5);    // 4: 10..20 after truncation
    struct Case {
        CVec3 p;
        bool kind0Only;
        int zone;
    } cases[] = {
        {{50, 50, 5}, false, 2},       // tie: the first added
        {{15, 15, 2}, false, 4},       // smallest
        {{15, 15, 2}, true, 2},        // kind 1 zones skipped
        {{20, 20, 5}, false, 4},       // on the corner: inside
        {{100, 100, 10}, false, 2},    // on the far corner of the tie boxes
        {{100.01f, 50, 5}, false, 1},
        {{50, 50, 10.5f}, false, 1},   // above the tie boxes
        {{500, 500, 0}, false, 0},     // outside every zone
    };
    // The point is not truncated as the zone bounds are: 100.01 cut to 100 would still lie in the
    // tie boxes, but big is expected.
    for (const Case& c : cases)
        EXPECT_EQ(Index(CZoneMap::FindZone(c.p, c.kind0Only)), c.zone) << c.p.x << "," << c.p.y << "," << c.p.z;
    CZone* z = nullptr;
    EXPECT_EQ(CZoneMap::GetZoneInfoAt(CVec3(500, 500, 0), &z), &CZoneMap::zoneInfos[0]);
    EXPECT_EQ(Index(z), 0);
}

TEST_F(ZoneMapTest, SameNameSharesOneInfoAndNamesAreUpperCasedAndCut)
{
    CZoneMap::AddZone("dtown", 0, 2, "dtkey", 0, 0, 0, 10, 10, 10);
    CZoneMap::AddZone("DTOWN", 0, 2, "dtkey", 20, 20, 0, 30, 30, 10);
    CZoneMap::AddZone("harbourside", 0, 1, "harbourside", 40, 40, 0, 50, 50, 10);
    CZoneMap::AddZone("ignored", 2, 0, "X", 0, 0, 0, 1, 1, 1);
    // The world entry, two DTOWN boxes and the harbour zone make four zones but three infos,
    // because the second DTOWN reuses info 1. The kind 2 zone adds neither.
    EXPECT_EQ(CZoneMap::navZoneCount, 4);
    EXPECT_EQ(CZoneMap::zoneInfoCount, 3);
    EXPECT_EQ(CZoneMap::navZones[1].infoIndex, CZoneMap::navZones[2].infoIndex);
    EXPECT_EQ(CZoneMap::navZones[3].infoIndex, 2);
    EXPECT_STREQ(CZoneMap::navZones[3].name, "HARBOUR");
    EXPECT_STREQ(CZoneMap::navZones[3].textKey, "HARBOUR");
    // AddZone changes the case and cuts to seven letters, but the lookup takes its text as given,
    // so dtown and the uncut HARBOURSIDE both miss.
    EXPECT_EQ(CZoneMap::FindZoneIndexByName("DTOWN", 2), 1);
    EXPECT_EQ(CZoneMap::FindZoneIndexByName("dtown", 2), -1);
    EXPECT_EQ(CZoneMap::FindZoneIndexByName("DTOWN", 0), -1);
    EXPECT_EQ(CZoneMap::FindZoneIndexByName("HARBOURSIDE", 2), -1);
    // (25, 25) lies only in the second DTOWN box, so the search must go on past the first zone
    // with a matching name. (15, 15) falls in the gap between the boxes.
    EXPECT_TRUE(CZoneMap::IsPointInZone(CVec3(25, 25, 5), CZoneMap::NameValue("DTOWN"), 2));
    EXPECT_TRUE(CZoneMap::IsPointInZone(CVec3(25, 25, 5), CZoneMap::NameValue("DTKEY"), 0));
    EXPECT_FALSE(CZoneMap::IsPointInZone(CVec3(15, 15, 5), CZoneMap::NameValue("DTOWN"), 2));
    EXPECT_FALSE(CZoneMap::IsPointInZone(CVec3(25, 25, 5), CZoneMap::NameValue("DTOWN"), 1));
}

TEST_F(ZoneMapTest, TablesStopAtTheirCapacities)
{
    // A new name on each pass keeps the zones from sharing an info, so the info table fills up
    // along with the other two.
    for (int i = 0; i < 500; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "Z%d", i);
        CZoneMap::AddZone(name, 0, 0, name, 0, 0, 0, 1, 1, 1);
        CZoneMap::AddZone(name, 3, 1, name, 0, 0, 0, 1, 1, 1);
    }
    EXPECT_EQ(CZoneMap::navZoneCount, CZoneMap::kNavCapacity);
    EXPECT_EQ(CZoneMap::zoneInfoCount, CZoneMap::kInfoCapacity);
    EXPECT_EQ(CZoneMap::mapZoneCount, CZoneMap::kMapCapacity);
    // Even a zone accepted close to the limit must refer to an info that exists.
    for (int i = 0; i < CZoneMap::navZoneCount; ++i)
        EXPECT_LT(CZoneMap::navZones[i].infoIndex, CZoneMap::zoneInfoCount);
}

TEST_F(ZoneMapTest, RegionIsTheFirstMapZoneThatContainsThePoint)
{
    // Region 9 marks the world entry. It contains all three points, yet answers only when no later
    // zone does. Among the later ones the order decides, so BIG hides the smaller SMALL.
    CZoneMap::mapZones[0].region = 9;
    CZoneMap::AddZone("BIG", 3, 1, "BIG", -100, -100, -100, 100, 100, 100);
    CZoneMap::AddZone("SMALL", 3, 2, "SMALL", -10, -10, -10, 10, 10, 10);
    EXPECT_EQ(CZoneMap::GetRegionAt(CVec3(0, 0, 0)), 1);
    EXPECT_EQ(CZoneMap::GetRegionAt(CVec3(100, 100, 100)), 1);
    EXPECT_EQ(CZoneMap::GetRegionAt(CVec3(101, 0, 0)), 9);
}

TEST_F(ZoneMapTest, VisitedStepRunsOnlyAfterMoreThanFiveSeconds)
{
    CZoneMap::AddZone("MAPA", 3, 4, "MAPA", -3000, -3000, -3000, 3000, 3000, 3000);
    CZoneMap::UpdateVisited();   // the first call counts as 5000 ms after the last run
    EXPECT_EQ(CZoneMap::visitedCount, 0);
    CFrameClock::gameTimeMs += 1;
    CZoneMap::UpdateVisited();
    EXPECT_EQ(CZoneMap::visitedCount, 1);
    EXPECT_EQ(CZoneMap::currentRegion, 4);
    // No player: position (0, 0) is column 5, row 5.
    EXPECT_EQ(CZoneMap::visited[5 * 10 + 4], 1);
    // Cells are 600 units wide: (0 + 3000) / 600 = 5 for both axes. Rows are stored in reverse, so
    // row 5 sits at 9 - 5 = 4 and the cell is 54.
    EXPECT_EQ(CZoneMap::IsCellVisited(0, 0), 1);

    CZoneMap::ResetVisited();
    CFrameClock::gameTimeMs += 5000;
    CZoneMap::UpdateVisited();
    EXPECT_EQ(CZoneMap::visitedCount, 0);
    // 5001 ms have now passed since the counted run, so only the nonzero area holds the step back.
    CFrameClock::gameTimeMs += 1;
    currentArea = 3;
    CZoneMap::UpdateVisited();
    EXPECT_EQ(CZoneMap::visitedCount, 0);
    currentArea = 0;
    // A further 5001 ms makes the step due whatever the last call did to its timer, which leaves
    // the suspension as the only thing stopping it.
    CFrameClock::gameTimeMs += 5001;
    CZoneMap::trackingSuspended = 1;
    CZoneMap::UpdateVisited();
    EXPECT_EQ(CZoneMap::visitedCount, 0);
}

TEST_F(ZoneMapTest, VisitedCellsClampAtTheWorldEdge)
{
    CZoneMap::visited[9 * 10 + 0] = 7;   // column 9, row 9
    CZoneMap::visited[0 * 10 + 9] = 5;   // column 0, row 0
    // 3000 gives (3000 + 3000) / 600 = 10, one past the last column, and is held at 9. A y of
    // -5000 would give a negative row and is held at 0.
    EXPECT_EQ(CZoneMap::IsCellVisited(3000, 3000), 7);
    EXPECT_EQ(CZoneMap::IsCellVisited(99999, 2999.5f), 7);
    EXPECT_EQ(CZoneMap::IsCellVisited(-3000, -5000), 5);
}

TEST_F(ZoneMapTest, TerritoryColoursMixTheDensities)
{
    CZoneMap::AddZone("GANG", 0, 0, "GANG", 0, 0, 0, 1, 1, 1);
    CZoneInfo& info = CZoneMap::zoneInfos[1];
    info.values[0] = 5;
    info.values[1] = 5;
    info.values[2] = 0;
    // Both bits of 0x60 start set, so the 0x20 expected below shows that the update replaces old
    // bits instead of adding to them.
    info.SetFlags(0x0F65);
    CZoneMap::UpdateTerritoryColours(false);
    EXPECT_EQ(info.colourA, 55);             // 30 raised to 55
    EXPECT_EQ(info.GetFlags() & 0x60, 0x20); // shown: without an allowed-zone list every zone is
    CZoneMap::UpdateTerritoryColours(true);
    EXPECT_EQ(info.GetFlags() & 0x60, 0);    // suppressed
    info.values[2] = 40;
    CZoneMap::UpdateTerritoryColours(false);
    EXPECT_EQ(info.colourA, 120);
    EXPECT_EQ(CZoneMap::zoneInfos[0].colourA, 0);
}

TEST_F(ZoneMapTest, ZoneGapMeasuresBetweenRectangles)
{
    CZone a{}, b{};
    // The gaps are 13 - 10 = 3 in x and 14 - 10 = 4 in y, so the distance is the diagonal, 5.
    a.minX = 0; a.maxX = 10; a.minY = 0; a.maxY = 10;
    b.minX = 13; b.maxX = 20; b.minY = 14; b.maxY = 30;
    EXPECT_FLOAT_EQ(CZoneMap::ZoneGap(a, b), 5.0f);
    EXPECT_FLOAT_EQ(CZoneMap::ZoneGap(b, a), 5.0f);
    // The x ranges 0 to 10 and 5 to 20 now overlap, so only the 4 in y remains.
    b.minX = 5;
    EXPECT_FLOAT_EQ(CZoneMap::ZoneGap(a, b), 4.0f);
}

TEST_F(ZoneMapTest, SaveBlockRoundTripsAndBadCountsAreRejected)
{
    CZoneMap::AddZone("ALPHA", 0, 2, "AKEY", -10, -20, -30, 10, 20, 30);
    CZoneMap::AddZone("BETA", 1, 3, "BKEY", 0, 0, 0, 5, 5, 5);
    CZoneMap::AddZone("MAPB", 3, 7, "MAPB", 0, 0, 0, 50, 50, 50);
    CZoneMap::zoneInfos[2].values[4] = 42;
    CZoneMap::visited[17] = 1;
    CZoneMap::visitedCount = 1;
    CZoneMap::currentRegion = 7;

    std::vector<uint8_t> block(CZoneMap::SaveSize());
    // Three 16-bit counts start at offset 4 and the zone records at 10; the whole block is 325
    // bytes.
    ASSERT_EQ(block.size(), 4u + 6 + 3 * 32 + 3 * 17 + 2 * 32 + 100 + 4);
    ASSERT_EQ(CZoneMap::Save(block.data(), block.size()), block.size());
    EXPECT_EQ(CZoneMap::Save(block.data(), block.size() - 1), 0u);

    // Emptying the tables first means that the values checked below can only come from the block.
    CZoneMap::Init();
    ASSERT_TRUE(CZoneMap::Load(block.data(), block.size()));
    EXPECT_EQ(CZoneMap::navZoneCount, 3);
    EXPECT_EQ(CZoneMap::zoneInfoCount, 3);
    EXPECT_EQ(CZoneMap::mapZoneCount, 2);
    EXPECT_STREQ(CZoneMap::navZones[1].name, "ALPHA");
    EXPECT_EQ(CZoneMap::navZones[1].minZ, -30);
    EXPECT_EQ(CZoneMap::navZones[2].kind, 1);
    EXPECT_EQ(CZoneMap::zoneInfos[2].values[4], 42);
    EXPECT_EQ(CZoneMap::mapZones[1].region, 7);
    EXPECT_EQ(CZoneMap::visited[17], 1);
    EXPECT_EQ(CZoneMap::visitedCount, 1);
    EXPECT_EQ(CZoneMap::currentRegion, 7);

    // The last offset, 70, is the info index of the second zone record. With three infos, 3 is the
    // first invalid index.
    struct Bad {
        size_t offset;
        uint16_t value;
    } bads[] = {{4, 381}, {4, 0}, {6, 381}, {8, 40}, {8, 0}, {10 + 32 + 28, 3}};   // last: an info index too big
    // Each case damages one field of a fresh copy, low byte first. A refused load must fall back
    // to the world entries, even straight after the good load above.
    for (const Bad& b : bads) {
        std::vector<uint8_t> copy = block;
        copy[b.offset] = static_cast<uint8_t>(b.value);
        copy[b.offset + 1] = static_cast<uint8_t>(b.value >> 8);
        EXPECT_FALSE(CZoneMap::Load(copy.data(), copy.size())) << b.offset;
        EXPECT_EQ(CZoneMap::navZoneCount, 1);
        EXPECT_EQ(CZoneMap::mapZoneCount, 1);
    }
    // A cut at 9 ends inside the 10-byte header, and the last cut loses only the final byte.
    for (size_t cut : {size_t(0), size_t(9), block.size() - 1})
        EXPECT_FALSE(CZoneMap::Load(block.data(), cut)) << cut;
    EXPECT_FALSE(CZoneMap::Load(nullptr, 100));
}

} // namespace
