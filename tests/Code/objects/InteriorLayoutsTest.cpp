#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Room layouts over definitions made in code: each subgroup given holds one item of a box model whose footprint is
// the given size in tiles.
class InteriorLayoutsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        // The tests fill the tables by hand, from empty.
        CFurnitureManager::Shutdown();
        CFurnitureManager::ms_subgroupCount = 0;
        CFurnitureManager::ms_itemCount = 0;
        for (CPlacedFurniture& record : CFurnitureManager::ms_placed)
            CFurnitureManager::ms_freePlaced.AddToHead(&record);
        CInteriorManager::ms_furnishedCount = 0;
        CInteriorManager::ms_rememberedCount = 0;
        savedSpacing = CInterior::ms_browseSpacing;
        savedCooler = CInterior::ms_waterCoolerDrawn;
    }
    void TearDown() override
    {
        for (auto& room : rooms)
            room->Clear();
        CInterior::ms_browseSpacing = savedSpacing;
        CInterior::ms_waterCoolerDrawn = savedCooler;
        CFurnitureManager::Shutdown();
        CFurnitureManager::ms_subgroupCount = 0;
        CFurnitureManager::ms_itemCount = 0;
        CInteriorManager::ms_furnishedCount = 0;
        CInteriorManager::ms_rememberedCount = 0;
        TearDownWorld();
    }

    // A subgroup of the group with one item (id 0) of the footprint; the item's model.
    int32_t Define(int32_t group, int32_t subgroup, int32_t width, int32_t depth)
    {
        CFurnitureGroup* g = CFurnitureManager::Group(group);
        if (!g->FindSubgroup(subgroup)) {
            EXPECT_TRUE(g->AddSubgroup(subgroup, 0, 0, 0));
        }
        const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(width - 0.5f, depth - 0.5f, 1.0f));
        EXPECT_TRUE(g->FindSubgroup(subgroup)->AddItem(model, 0, 0, 255, 0));
        return model;
    }
    CInterior& Room(uint8_t kind, int32_t width, int32_t depth, int32_t door)
    {
        rooms.push_back(std::make_unique<CInterior>());
        CInterior& room = *rooms.back();
        room.info.kind = kind;
        room.info.width = static_cast<uint8_t>(width);
        room.info.depth = static_cast<uint8_t>(depth);
        room.info.height = 3;
        room.info.door = static_cast<int8_t>(door);
        room.info.rating = 255;
        room.MarkFixedTiles();
        return room;
    }
    // The anchor tiles of the placed pieces of the model.
    static std::set<std::pair<int32_t, int32_t>> Anchors(const CInterior& room, int32_t model)
    {
        std::set<std::pair<int32_t, int32_t>> out;
        for (CIntrusiveListNode* n = room.placed.head; n; n = n->next) {
            const auto* record = static_cast<const CPlacedFurniture*>(n);
            if (record->entity && record->entity->m_modelIndex == model)
                out.insert({record->tileX, record->tileY});
        }
        return out;
    }
    static int32_t Count(const CInterior& room, int32_t model) { return static_cast<int32_t>(Anchors(room, model).size()); }
    static int32_t Spots(const CInterior& room, uint8_t kind)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < room.pointCount; ++i)
            n += room.points[i].type == kind;
        return n;
    }
    static void ExpectSpot(const CInterior& room, uint8_t kind, float x, float y, const char* what)
    {
        CVec3 expected = room.TileToWorld(x, y);
        expected.z += 0.8f;
        for (int32_t i = 0; i < room.pointCount; ++i)
            if (room.points[i].type == kind && (room.points[i].position - expected).Length() < 1e-4f)
                return;
        ADD_FAILURE() << what << ": no spot of kind " << int(kind) << " at " << x << ", " << y;
    }

    std::vector<std::unique_ptr<CInterior>> rooms;
    int32_t savedSpacing = 2;
    bool savedCooler = false;
};

TEST_F(InteriorLayoutsTest, ShopsPutTheCheckoutBesideTheDoorAndTheirRoutePointsAlongTheAisles)
{
    const int32_t checkout = Define(0, 12, 2, 1);
    const int32_t baskets = Define(0, 13, 1, 1);
    for (int32_t unit = 0; unit < 12; ++unit)
        Define(0, unit, 1, 1);

    // Door at 5 of 10: no room on either side, nothing at all.
    CInterior& tight = Room(0, 10, 8, 5);
    tight.FurnishShop();
    EXPECT_EQ(tight.placed.GetCount(), 0);
    EXPECT_EQ(tight.pointCount, 0);
    EXPECT_EQ(tight.routePointCount, 0);

    // 20 wide, door at 4: the checkout right of the door, baskets left of it, the counter spots beyond the checkout.
    CInterior& wide = Room(0, 20, 10, 4);
    wide.FurnishShop();
    EXPECT_EQ(Anchors(wide, checkout), (std::set<std::pair<int32_t, int32_t>>{{6, 1}}));
    EXPECT_EQ(Anchors(wide, baskets), (std::set<std::pair<int32_t, int32_t>>{{2, 0}}));
    ExpectSpot(wide, 9, 8.0f, 2.0f, "shopkeeper");
    ExpectSpot(wide, 10, 8.0f, 0.0f, "customer");
    EXPECT_EQ(wide.GetTile(3, 0), TILE_DOOR_APPROACH);
    EXPECT_EQ(wide.GetTile(4, 0), TILE_DOOR_APPROACH);
    // Route points pair front and back from left to right.
    ASSERT_GE(wide.routePointCount, 4);
    EXPECT_EQ(wide.routePointCount % 2, 0);
    for (int32_t i = 0; i + 1 < wide.routePointCount; i += 2) {
        EXPECT_EQ(wide.routePoints[i].tileX, wide.routePoints[i + 1].tileX) << i;
        EXPECT_EQ(wide.routePoints[i].tileY, 3) << i;
        EXPECT_EQ(wide.routePoints[i + 1].tileY, 10 - 3) << i;
        if (i > 0) {
            EXPECT_GT(wide.routePoints[i].tileX, wide.routePoints[i - 2].tileX) << i;
        }
    }

    // 7 wide (the door at 1 leaves it 6 tiles to the right): its only aisle column is the last one, so it has route
    // points at x 2 and 4 and no shelves inside.
    CInterior& narrow = Room(0, 7, 9, 1);
    narrow.FurnishShop();
    ASSERT_EQ(narrow.routePointCount, 4);
    EXPECT_EQ(narrow.routePoints[0].tileX, 2);
    EXPECT_EQ(narrow.routePoints[1].tileX, 2);
    EXPECT_EQ(narrow.routePoints[2].tileX, 4);
    EXPECT_EQ(narrow.routePoints[3].tileX, 4);
    for (int32_t y = 4; y <= 9 - 4; ++y)
        EXPECT_NE(narrow.GetTile(3, y), TILE_SOLID) << y;
}

TEST_F(InteriorLayoutsTest, BrowsingSpotsKeepTheirSpacingAcrossShops)
{
    CInterior& shop = Room(0, 12, 10, 6);
    // Three tries in a row: the spacing only lets a draw happen once the counter is above 1.
    struct Case {
        int32_t spacing;
        bool draws;
    };
    for (const Case& c : std::vector<Case>{{0, false}, {1, false}, {2, true}, {7, true}}) {
        CInterior::ms_browseSpacing = c.spacing;
        GameRandomSeed(9);
        const int32_t before = shop.pointCount;
        shop.AddBrowsingSpot(3, 3, 1);
        const int32_t next = GameRandom();
        GameRandomSeed(9);
        const int32_t first = GameRandom();
        EXPECT_EQ(next != first, c.draws) << c.spacing;
        const bool added = shop.pointCount > before;
        EXPECT_EQ(CInterior::ms_browseSpacing, added ? 1 : c.spacing + 1) << c.spacing;
        EXPECT_TRUE(!added || c.draws);
    }
}

TEST_F(InteriorLayoutsTest, OfficesSeatTheirDesksInClustersAndAlongTheWalls)
{
    const int32_t desk = Define(1, 0, 1, 1);
    const int32_t chair = Define(1, 1, 1, 1);
    CInterior& office = Room(1, 12, 12, 6);
    GameRandomSeed(4);
    office.FurnishOffice();
    // One cluster at (6, 6): desks facing the front at y 5 and facing the back at y 6.
    const auto desks = Anchors(office, desk);
    for (const auto& at : std::vector<std::pair<int32_t, int32_t>>{{6, 5}, {6, 6}, {4, 6}, {4, 5}})
        EXPECT_TRUE(desks.count(at)) << at.first << ", " << at.second;
    EXPECT_EQ(Count(office, chair), Count(office, desk));
    EXPECT_EQ(Spots(office, 6), Count(office, desk));
    // The walkway ring with its four route points.
    ASSERT_GE(office.routePointCount, 4);
    EXPECT_EQ(office.routePoints[0].tileX, 2);
    EXPECT_EQ(office.routePoints[3].tileX, 12 - 3);

    CInterior& slim = Room(1, 11, 12, 6);
    GameRandomSeed(4);
    slim.FurnishOffice();
    for (const auto& at : Anchors(slim, desk))
        EXPECT_FALSE(at.first >= 3 && at.first <= 7 && at.second >= 3 && at.second <= 8)
            << "no cluster: " << at.first << ", " << at.second;
}

TEST_F(InteriorLayoutsTest, OnlyTheFirstWaterCoolerOfTheRunIsDrawnAndLaterHighDrawsGivePlants)
{
    const int32_t cooler = Define(1, 2, 1, 1);
    const int32_t plant = Define(8, 0, 1, 1);
    // A seed whose first draw is above 90.
    uint32_t seed = 1;
    for (;; ++seed) {
        GameRandomSeed(seed);
        if (GameRandomBelow(100) > 90)
            break;
    }
    CInterior& first = Room(1, 8, 8, 4);
    CInterior::ms_waterCoolerDrawn = false;
    GameRandomSeed(seed);
    EXPECT_EQ(first.PlaceOfficeWallItem(3, 7, 0), 1);
    EXPECT_EQ(Count(first, cooler), 1);
    EXPECT_TRUE(CInterior::ms_waterCoolerDrawn);
    ExpectSpot(first, 7, 3.0f, 6.0f, "at the cooler");

    CInterior& later = Room(1, 8, 8, 4);
    GameRandomSeed(seed);
    EXPECT_EQ(later.PlaceOfficeWallItem(3, 7, 0), 1);
    EXPECT_EQ(Count(later, cooler), 0);
    EXPECT_EQ(Count(later, plant), 1);
    EXPECT_EQ(later.pointCount, 0);
}

TEST_F(InteriorLayoutsTest, LoungesTryAThirdChairOnlyInLargerRooms)
{
    const int32_t chair = Define(2, 1, 1, 1);
    for (const auto& [width, chairs] : std::vector<std::pair<int32_t, int32_t>>{{8, 3}, {7, 2}}) {
        CInterior& lounge = Room(2, width, 7, 3);
        GameRandomSeed(2);
        lounge.FurnishLounge();
        EXPECT_EQ(Count(lounge, chair), chairs) << width;
        EXPECT_EQ(Spots(lounge, 1), chairs) << width;
        EXPECT_EQ(lounge.routePointCount, 4) << width;
    }
}

TEST_F(InteriorLayoutsTest, ABedAtTheStartOfItsWallGetsOnlyTheSecondBedsideTable)
{
    const int32_t bed = Define(3, 0, 2, 1);
    const int32_t table = Define(3, 1, 1, 1);
    // Only the back row is free, so the bed stands there; find a draw that puts it at position 0.
    bool found = false;
    for (uint32_t seed = 1; seed < 200 && !found; ++seed) {
        CInterior& room = Room(3, 5, 4, -1);
        room.info.noGoX[0] = 0, room.info.noGoY[0] = 0, room.info.noGoWidth[0] = 5, room.info.noGoDepth[0] = 3;
        room.MarkFixedTiles();
        GameRandomSeed(seed);
        room.FurnishBedroom();
        if (Anchors(room, bed) != std::set<std::pair<int32_t, int32_t>>{{0, 3}})
            continue;
        found = true;
        EXPECT_EQ(Anchors(room, table), (std::set<std::pair<int32_t, int32_t>>{{2, 3}}));
        EXPECT_EQ(Spots(room, 3), 0);
        ExpectSpot(room, 4, 2.0f, 2.0f, "second side");
    }
    EXPECT_TRUE(found);
}

TEST_F(InteriorLayoutsTest, KitchenRunsStartAfterTheSideWindowAndAppliancesNeedWorktops)
{
    Define(4, 0, 1, 1);
    Define(4, 2, 1, 1);
    Define(4, 7, 1, 1);
    const int32_t microwave = Define(4, 8, 1, 1);
    const int32_t toaster = Define(4, 9, 1, 1);
    const int32_t leftEnd = CFurnitureManager::GetFurniture(4, 0, 0, 255)->modelId;

    // A left window ending at tile 3: the left run starts at y 3, the tiles before it kept from furniture.
    CInterior& windowed = Room(4, 6, 7, 3);
    windowed.info.leftWindow[0] = 2, windowed.info.leftWindow[1] = 3;
    windowed.MarkFixedTiles();
    GameRandomSeed(5);
    windowed.FurnishKitchen();
    EXPECT_EQ(Anchors(windowed, leftEnd), (std::set<std::pair<int32_t, int32_t>>{{0, 3}}));
    EXPECT_EQ(windowed.GetTile(0, 0), TILE_RESERVED);
    EXPECT_EQ(windowed.GetTile(0, 1), TILE_RESERVED);
    EXPECT_EQ(windowed.GetTile(0, 2), TILE_WINDOW);
    // No middle units: no worktops, so neither microwave nor toaster.
    EXPECT_EQ(Count(windowed, microwave) + Count(windowed, toaster), 0);

    // With middle units along a large room, more than 32 fit; the appliances go onto recorded worktops.
    const int32_t middle = Define(4, 1, 1, 1);
    CInterior& large = Room(4, 30, 30, 15);
    GameRandomSeed(6);
    large.FurnishKitchen();
    EXPECT_GT(Count(large, middle), 32);
    EXPECT_EQ(Count(large, microwave), 1);
    EXPECT_EQ(Count(large, toaster), 1);
}

} // namespace
