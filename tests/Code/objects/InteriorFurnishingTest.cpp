/*
 * Places furniture in hand-built rooms over the ped test world and checks tiles, positions,
 * records and what survives clearing a room. Room makes a bare interior centred on the world
 * origin, Item makes a definition with a matching box model, and the tests pass both to the
 * placing methods or run Furnish as a whole. Each placed piece takes a record from the manager's
 * shared free list and gives it back when the room is cleared. That list, the furnishing memory,
 * the clock and the random generator are static, so SetUp and the tests put them in a known state
 * before relying on them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedGeometry.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/ai/PedMind.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Rooms furnished over the ped test world: box models for the pieces, every placed-furniture record free, the
// furnishing memory empty.
class InteriorFurnishingTest : public ::testing::Test, public PedTestWorld {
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
        CInteriorManager::currentMarker = nullptr;
        CObjectEntity::temporaryCount = 0;
        CPickupManager::Init();
    }
    void TearDown() override
    {
        // Rooms are cleared while the world and the furniture tables still exist, because clearing
        // removes pieces from the world and returns their records. The room objects themselves are
        // freed later, with the fixture's members.
        for (CInterior* room : rooms)
            room->Clear();
        // The group is a member of the fixture, so the manager must let go of it before the
        // fixture is destroyed.
        CInteriorManager::DeactivateGroup(&group);
        CPickupManager::Shutdown();
        CPickupManager::ms_models = {};
        CFurnitureManager::Shutdown();
        CFurnitureManager::ms_subgroupCount = 0;
        CFurnitureManager::ms_itemCount = 0;
        CInteriorManager::ms_furnishedCount = 0;
        CInteriorManager::ms_rememberedCount = 0;
        CObjectEntity::temporaryCount = 0;
        TearDownWorld();
    }

    // A bare room of the kind and size, its matrix the identity, listed for clearing at the end.
    CInterior& Room(int32_t width, int32_t depth, uint8_t kind = 0)
    {
        // Each room is allocated on its own, so the reference returned stays valid when further
        // rooms are added.
        auto* room = new CInterior;
        owned.emplace_back(room);
        room->info.kind = kind;
        room->info.width = static_cast<uint8_t>(width);
        room->info.depth = static_cast<uint8_t>(depth);
        // With the room's centre as origin, a height of 4 puts the floor at -2 and the ceiling at
        // +2; the expected z values in the tests build on this.
        room->info.height = 4;
        room->info.rating = 255;
        room->area = 3;
        // Needs the size set first. A test that adds windows afterwards has to mark the tiles
        // again or go through Furnish.
        room->MarkFixedTiles();
        rooms.push_back(room);
        return *room;
    }
    // An item of a model whose box spans the footprint from the origin tile.
    CFurnitureItem Item(int32_t width, int32_t depth, uint8_t flagA = 0, uint8_t flagB = 0)
    {
        CFurnitureItem item;
        // Whole tile coordinates are tile centres, so a box from -0.5 to width - 0.5 covers
        // complete tiles: width 2 spans -0.5 to 1.5, which is the origin tile and its neighbour.
        item.modelId = static_cast<uint16_t>(
            BoxModel(CVec3(-0.5f, -0.5f, -0.25f), CVec3(width - 0.5f, depth - 0.5f, 1.0f)));
        item.width = static_cast<uint8_t>(width);
        item.depth = static_cast<uint8_t>(depth);
        item.flagA = flagA;
        item.flagB = flagB;
        return item;
    }
    // The tiles holding the value, as "x,y" words in column order.
    static std::vector<std::string> TilesOf(const CInterior& room, uint8_t value)
    {
        // Expected lists must follow this order, x first and then y, as the vectors are compared
        // element by element.
        std::vector<std::string> out;
        for (int32_t x = 0; x < room.Width(); ++x)
            for (int32_t y = 0; y < room.Depth(); ++y)
                if (room.GetTile(x, y) == value)
                    out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    static void ExpectNear(const CVec3& a, const CVec3& b, const std::string& what)
    {
        // Turned matrices carry small rounding errors, so the comparison allows a tolerance.
        EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
    }

    // Holds ownership, while rooms lists the same objects for TearDown to clear.
    std::vector<std::unique_ptr<CInterior>> owned;
    std::vector<CInterior*> rooms;
    CInteriorGroup group;
};

// The tile passed in is the lowest corner of the covered rectangle for each turn, and the model's
// origin moves within that rectangle. For a 2 by 1 piece at 3,4 a half turn puts the origin on
// 4,4, so that the piece extends back towards 3,4.
TEST_F(InteriorFurnishingTest, APieceCoversItsTurnedFootprintAndStandsOnItsOriginTile)
{
    struct Case {
        int32_t orientation;
        std::vector<std::string> covered;
        int32_t originX, originY;
        CVec3 forward;   // where the piece's own y axis points in the room
    };
    const std::vector<Case> cases = {
        {0, {"3,4", "4,4"}, 3, 4, CVec3(0, 1, 0)},
        {1, {"3,4", "3,5"}, 3, 4, CVec3(-1, 0, 0)},
        {2, {"3,4", "4,4"}, 4, 4, CVec3(0, -1, 0)},
        {3, {"3,4", "3,5"}, 3, 5, CVec3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        // A new room for each case, since tiles covered by the previous piece would refuse this
        // one.
        CInterior& room = Room(10, 8);
        const CFurnitureItem item = Item(2, 1);
        int32_t fx = -1, fy = -1;
        CWorldEntity* piece = room.PlaceFurniture(&item, 3, 4, 1, c.orientation, 0.0f, false, &fx, &fy);
        const std::string what = "orientation " + std::to_string(c.orientation);
        ASSERT_NE(piece, nullptr) << what;
        EXPECT_EQ(TilesOf(room, TILE_SOLID), c.covered) << what;
        EXPECT_EQ(fx * fy, 2) << what;
        // Odd orientations are quarter turns and swap the footprint's sides, from 2 by 1 to 1 by
        // 2.
        EXPECT_EQ(fx, c.orientation % 2 ? 1 : 2) << what;
        ExpectNear(piece->GetPosition(), room.TileToWorld(static_cast<float>(c.originX), static_cast<float>(c.originY)),
                   what);
        ExpectNear(piece->GetFullMatrix().forward, c.forward, what);
        EXPECT_TRUE(piece->IsBuilding()) << what;
        EXPECT_TRUE(piece->HasFlag(kInteriorFurnitureFlag) && piece->HasFlag(kFurniturePieceFlag)) << what;
        EXPECT_EQ(piece->m_area, 3) << what;
        EXPECT_TRUE(CInteriorManager::IsFurniture(piece)) << what;
        const CPlacedFurniture* record = room.FindPlacedFurniture(piece);
        ASSERT_NE(record, nullptr) << what;
        // The record keeps the corner tile given by the caller, not the origin tile: for
        // orientation 3 the origin is on 3,5 but the record says 3,4.
        EXPECT_EQ(record->tileX, 3) << what;
        EXPECT_EQ(record->tileY, 4) << what;
    }
}

TEST_F(InteriorFurnishingTest, PlacementRulesForUsedTilesWindowsSoftPiecesModesAndRecords)
{
    // A window takes a piece only with flag A and is then covered.
    CInterior& windows = Room(6, 6);
    // The window range excludes its end: 1 to 3 means tiles 1 and 2 of the left wall. Room has
    // already marked the tiles without it, hence the second MarkFixedTiles.
    windows.info.leftWindow[0] = 1, windows.info.leftWindow[1] = 3;
    windows.MarkFixedTiles();
    const CFurnitureItem plain = Item(1, 2);
    const CFurnitureItem onWindow = Item(1, 2, 1);
    int32_t fx = 0, fy = 0;
    EXPECT_EQ(windows.PlaceFurniture(&plain, 0, 1, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    // A refused piece reports no footprint.
    EXPECT_EQ(fx + fy, 0);
    ASSERT_NE(windows.PlaceFurniture(&onWindow, 0, 1, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    EXPECT_EQ(TilesOf(windows, TILE_COVERED_WINDOW), (std::vector<std::string>{"0,1", "0,2"}));
    // Used tiles and the room's edge refuse; force places anyway and keeps solid tiles; a soft piece marks 6.
    EXPECT_EQ(windows.PlaceFurniture(&plain, 0, 2, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    // The piece is two tiles deep, so from y 5 it would reach y 6, outside a room of depth 6.
    EXPECT_EQ(windows.PlaceFurniture(&plain, 5, 5, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    EXPECT_EQ(windows.PlaceFurniture(&plain, -1, 0, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    const CFurnitureItem soft = Item(2, 1, 0, 1);
    ASSERT_NE(windows.PlaceFurniture(&plain, 3, 3, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    // The soft piece covers 2,3 and 3,3, the second of which already belongs to the solid piece.
    // Forcing must not downgrade that tile to soft, or it would stop counting as solid.
    ASSERT_NE(windows.PlaceFurniture(&soft, 2, 3, 1, 0, 0.0f, true, &fx, &fy), nullptr);
    EXPECT_EQ(windows.GetTile(2, 3), TILE_SOFT);
    EXPECT_EQ(windows.GetTile(3, 3), TILE_SOLID);
    // Mode 2 stands on the floor without marking; mode 0 hangs from the ceiling.
    CInterior& modes = Room(6, 6);
    // Both pieces use the same tiles without force, which works because neither mode marks any.
    // The offset of 0.5 counts up from the floor in mode 2, -2 + 0.5 = -1.5, and down from the
    // ceiling in mode 0, 2 - 0.5 = 1.5.
    CWorldEntity* standing = modes.PlaceFurniture(&plain, 2, 2, 2, 0, 0.5f, false, &fx, &fy);
    CWorldEntity* hanging = modes.PlaceFurniture(&plain, 2, 2, 0, 0, 0.5f, false, &fx, &fy);
    ASSERT_TRUE(standing && hanging);
    EXPECT_TRUE(TilesOf(modes, TILE_SOLID).empty());
    EXPECT_FLOAT_EQ(standing->GetPosition().z, -1.5f);
    EXPECT_FLOAT_EQ(hanging->GetPosition().z, 1.5f);
    // No free placed-furniture record: nothing is placed.
    CFurnitureManager::ms_freePlaced.Clear();
    EXPECT_EQ(modes.PlaceFurniture(&plain, 4, 4, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    // The refusal must come without marking tiles; otherwise the floor would be blocked by a piece
    // that does not exist.
    EXPECT_EQ(modes.GetTile(4, 4), TILE_FREE);
    EXPECT_EQ(modes.PlaceObject(false, &plain, 1.0f, 1.0f, 0.0f, 0.0f), nullptr);
}

TEST_F(InteriorFurnishingTest, WallAndCornerPlacementAnchorsThePieceByOrientation)
{
    // Subgroup 5 holds one item, so the random item choice asked for with -1 below has a single
    // possible result.
    CFurnitureGroup* lounge = CFurnitureManager::Group(CFurnitureManager::GROUP_LOUNGE);
    ASSERT_TRUE(lounge->AddSubgroup(5, 0, 0, 0));
    const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(2.5f, 0.5f, 1.0f));   // 3 wide, 1 deep
    ASSERT_TRUE(lounge->FindSubgroup(5)->AddItem(model, 0, 0, 255, 0));
    struct Case {
        bool corner;
        int32_t orientation, along, distance;
        int32_t x, y, footX, footY;
    };
    // In a room of 10 by 8 the orientations 0 to 3 stand against the walls at y 7, x 0, y 0 and x
    // 9, and distance moves the piece inwards. Corner 0 with distance 1 gives y = 8 - 1 - 1 = 6.
    // Corner 2 needs x = 10 - 3 = 7 for its three tiles, and corner 3 needs y = 8 - 3 = 5. The -1
    // under along is a filler, as corners take no such argument.
    for (const Case& c : std::vector<Case>{{false, 0, 2, 0, 2, 7, 3, 1},
                                           {false, 1, 2, 1, 1, 2, 1, 3},
                                           {false, 2, 4, 0, 4, 0, 3, 1},
                                           {false, 3, 0, 0, 9, 0, 1, 3},
                                           {true, 0, -1, 1, 0, 6, 3, 1},
                                           {true, 1, -1, 2, 2, 0, 1, 3},
                                           {true, 2, -1, 1, 7, 1, 3, 1},
                                           {true, 3, -1, 0, 9, 5, 1, 3}}) {
        CInterior& room = Room(10, 8, 2);
        CFurniturePlacement at;
        CWorldEntity* piece = c.corner ? room.PlaceInCorner(2, 5, -1, 1, c.orientation, c.distance, 0.0f, &at)
                                       : room.PlaceAgainstWall(2, 5, -1, 1, c.orientation, c.along, c.distance, 0.0f, &at);
        const std::string what = std::string(c.corner ? "corner " : "wall ") + std::to_string(c.orientation);
        ASSERT_NE(piece, nullptr) << what;
        EXPECT_EQ(at.orientation, c.orientation) << what;
        EXPECT_EQ(at.x, c.x) << what;
        EXPECT_EQ(at.y, c.y) << what;
        EXPECT_EQ(at.footX, c.footX) << what;
        EXPECT_EQ(at.footY, c.footY) << what;
        EXPECT_EQ(static_cast<int32_t>(TilesOf(room, TILE_SOLID).size()), 3) << what;
    }
    // A fixed place that is taken gets one attempt only; random ones keep drawing until one fits.
    CInterior& room = Room(10, 8, 2);
    // Reserves the whole row along the wall of orientation 0, so a piece with its back to that
    // wall can never fit.
    room.MarkArea(0, 7, 10, 1, TILE_RESERVED, false);
    EXPECT_EQ(room.PlaceAgainstWall(2, 5, -1, 1, 0, 2, 0, 0.0f, nullptr), nullptr);
    CFurniturePlacement at;
    GameRandomSeed(3);
    // -1 for orientation and position leaves both to chance. The result cannot be orientation 0,
    // whichever draws are made, because that wall is fully reserved.
    ASSERT_NE(room.PlaceAgainstWall(2, 5, -1, 1, -1, -1, 0, 0.0f, &at), nullptr);
    EXPECT_NE(at.orientation, 0);
    EXPECT_EQ(room.PlaceAgainstWall(2, 6, -1, 1, 0, 2, 0, 0.0f, nullptr), nullptr);   // no such subgroup
}

// The first three shelves touch and cover x 2 to 5 and y 3 to 5 between them, though not the full
// rectangle. The corners are those of the rectangle around the joined pieces, and the shelf at x 8
// must not stretch it.
TEST_F(InteriorFurnishingTest, BlockCornersSpanTheJoinedSolidPiecesOfShopsAndOffices)
{
    CInterior& shop = Room(10, 8, 0);
    const CFurnitureItem shelf = Item(2, 1);
    int32_t fx = 0, fy = 0;
    CWorldEntity* first = shop.PlaceFurniture(&shelf, 2, 3, 1, 0, 0.0f, false, &fx, &fy);
    ASSERT_NE(shop.PlaceFurniture(&shelf, 4, 3, 1, 0, 0.0f, false, &fx, &fy), nullptr);
    ASSERT_NE(shop.PlaceFurniture(&shelf, 4, 4, 1, 1, 0.0f, false, &fx, &fy), nullptr);
    ASSERT_NE(shop.PlaceFurniture(&shelf, 8, 3, 1, 0, 0.0f, false, &fx, &fy), nullptr);   // apart by a tile
    ASSERT_NE(first, nullptr);
    // Tiles reach half a unit beyond their centres, so the block's edges are at 1.5 and 5.5 in x,
    // 2.5 and 5.5 in y. A margin of 0.25 widens them to 1.25, 5.75, 2.25 and 5.75.
    CPedGeometry::OutlineMargin = 0.25f;
    CVec3 corners[4];
    ASSERT_TRUE(shop.GetFurnitureBlockCorners(shop.FindPlacedFurniture(first), corners));
    // The margin is a static shared with other code, so it goes back to 0.35 before the manager is
    // asked.
    CPedGeometry::OutlineMargin = 0.35f;
    ExpectNear(corners[0], shop.TileToWorld(1.25f, 5.75f), "back left");
    ExpectNear(corners[1], shop.TileToWorld(1.25f, 2.25f), "front left");
    ExpectNear(corners[2], shop.TileToWorld(5.75f, 2.25f), "front right");
    ExpectNear(corners[3], shop.TileToWorld(5.75f, 5.75f), "back right");

    // The manager finds the room through the active groups; lounges do not answer.
    group.interiors[0] = &shop;
    group.interiorCount = 1;
    ASSERT_TRUE(CInteriorManager::ActivateGroup(&group));
    CVec3 viaManager[4];
    ASSERT_TRUE(CInteriorManager::GetFurnitureBlockCorners(first, viaManager));
    // The manager's answer uses 0.35, which is 0.1 more than above, so the front right corner lies
    // 0.1 further out in x and 0.1 further down in y.
    ExpectNear(viaManager[2], corners[2] + CVec3(0.1f, -0.1f, 0.0f), "the default clearance");
    CInterior& lounge = Room(10, 8, 2);
    CWorldEntity* sofa = lounge.PlaceFurniture(&shelf, 2, 3, 1, 0, 0.0f, false, &fx, &fy);
    // The group is already active; the lounge is added to it in place.
    group.interiors[1] = &lounge;
    group.interiorCount = 2;
    EXPECT_FALSE(CInteriorManager::GetFurnitureBlockCorners(sofa, viaManager));
    EXPECT_FALSE(CInteriorManager::GetFurnitureBlockCorners(nullptr, viaManager));
}

// A remembered piece comes back through the same marker unless the player carried it away; Clear removes the rest,
// except the piece the player carries, which stays as a temporary object.
TEST_F(InteriorFurnishingTest, RememberedPiecesComeBackUnlessTakenAndClearKeepsTheCarriedOne)
{
    const CFurnitureItem tv = Item(1, 1);
    const CFurnitureItem lamp = Item(1, 1);
    CInterior& room = Room(8, 6, 2);
    room.roomId = 4242;
    // Moves the room away from the origin, so positions that ignore the room's matrix would show
    // up as wrong.
    room.roomMatrix.pos = {100.0f, 50.0f, 10.0f};
    // The point is measured from the room's low corner: in a room of 8 by 6, 2.5 and 3.5 become
    // -1.5 and 0.5 from the centre. Then come the height above the floor and the angle in degrees.
    CObjectEntity* first = room.PlaceObject(true, &tv, 2.5f, 3.5f, 0.6f, 90.0f);
    CObjectEntity* pushed = room.PlaceObject(true, &lamp, 5.5f, 1.5f, 0.0f, 0.0f);
    CObjectEntity* loose = room.PlaceObject(false, &lamp, 6.5f, 4.5f, 0.0f, 0.0f);
    ASSERT_TRUE(first && pushed && loose);
    // Standing on its box's bottom (-0.25) at the room point, turned by the angle, at rest and held by the room.
    ExpectNear(first->GetPosition(), CVec3(100.0f - 1.5f, 50.0f + 0.5f, 10.0f - 2.0f + 0.6f + 0.25f), "first");
    ExpectNear(first->GetFullMatrix().right, CVec3(0.0f, 1.0f, 0.0f), "turned");
    EXPECT_EQ(first->ownerKind, OBJECT_OWNER_HELD);
    EXPECT_TRUE(first->HasFlag(ENTITY_FLAG_AT_REST));
    EXPECT_TRUE(first->objectFlags & CObjectEntity::kRemembered);
    EXPECT_FALSE(loose->objectFlags & CObjectEntity::kRemembered);
    // The loose lamp was placed without being remembered and takes no entry.
    EXPECT_EQ(CInteriorManager::ms_rememberedCount, 2);
    // PlaceObject was called directly here; in normal use Furnish puts the room on this list.
    CInteriorManager::AddFurnishedRoom(room.roomId);

    // The player carries the television out; the lamp is only pushed around.
    CPlayerPedEntity* player = CPlayerPedEntity::CreatePlayer(0);
    ASSERT_NE(player, nullptr);
    player->mind->taskManager.AssignSecondary(new CTaskSimpleHoldEntity(first, nullptr, 6, 16, 191, 0, true), 4);
    // Holding the piece and marking it taken are separate steps: the hold task keeps the object
    // alive through Clear, and the taken mark keeps it from being placed again.
    CInteriorManager::SetFurnitureTaken(first, true);
    // Moving a piece does not count as taking it, so the lamp has to return at its first place
    // rather than here.
    pushed->SetPosition(CVec3(90.0f, 40.0f, 8.0f));
    CFrameClock::gameTimeMs = 5000;
    const int32_t freeBefore = CFurnitureManager::ms_freePlaced.GetCount();
    room.Clear();
    EXPECT_EQ(room.placed.GetCount(), 0);
    // All three records come back, including that of the television, which lives on without
    // belonging to the room.
    EXPECT_EQ(CFurnitureManager::ms_freePlaced.GetCount(), freeBefore + 3);
    EXPECT_EQ(CObjectEntity::temporaryCount, 1);
    EXPECT_EQ(first->ownerKind, OBJECT_OWNER_TEMPORARY);
    // The saved word is the game time at clearing plus a very long span, 5000 + 99999999 =
    // 100004999.
    EXPECT_EQ(first->savedWord, 5000u + 99999999u);
    EXPECT_TRUE(CObjectEntity::IsValidInWorld(first));

    // The next visit: no television, the lamp back at its first place, the new lamp remembered in its stead.
    EXPECT_EQ(room.PlaceObject(true, &tv, 2.5f, 3.5f, 0.6f, 90.0f), nullptr);
    // A piece refused as taken must not use up a record.
    EXPECT_EQ(room.placed.GetCount(), 0);
    CObjectEntity* lampAgain = room.PlaceObject(true, &lamp, 5.5f, 1.5f, 0.0f, 0.0f);
    ASSERT_NE(lampAgain, nullptr);
    ExpectNear(lampAgain->GetPosition(), CVec3(100.0f + 1.5f, 50.0f - 1.5f, 8.25f), "lamp");
    // The new lamp takes over entry 1 of the old one, so the count stays at 2 instead of growing
    // with each visit.
    EXPECT_EQ(CInteriorManager::FindRememberedObjectOf(lampAgain), 1);
    EXPECT_EQ(CInteriorManager::ms_rememberedCount, 2);

    // The task refers to the television, so it is dropped before the object is deleted. Each
    // entity leaves the world grid before its delete, or the grid would keep a dangling pointer.
    player->mind->taskManager.AssignSecondary(nullptr, 4);
    CWorldGrid::RemoveEntity(first);
    delete first;
    CWorldGrid::RemoveEntity(player);
    delete player;
    // The player record is static and would otherwise point at the deleted ped in the next test.
    CPlayerRecord::ms_players[0].ped = nullptr;
}

TEST_F(InteriorFurnishingTest, FurnishingReseedsFromTheBuildingAndMarkerAndListsTheRoom)
{
    CBuildingEntity* building = new CBuildingEntity;
    entities.push_back(building);
    building->SetModelIndexOnly(BoxModel(CVec3(-5, -5, 0), CVec3(5, 5, 5)));
    // The fraction in x matters: with a marker the coordinates are truncated one by one, 12.5 to
    // 12, before they are multiplied.
    building->SetPosition(CVec3(12.5f, -30.0f, 4.0f));
    building->SetHeading(3.14159265f * 0.5f);
    group.building = building;
    CInteriorLinkMarker marker;
    marker.left = 3.0f, marker.bottom = 7.0f, marker.baseHeight = 2.0f;
    C2dEffect effect{};
    effect.position = CVec3(1.0f, 2.0f, 0.5f);

    // A room of a kind without a layout leaves the generator just after the reseed.
    CInterior& office = Room(6, 4, 5);
    office.group = &group;
    office.roomId = 77;
    office.info.door = 3;
    office.info.seedOffset = 9;
    office.info.angle = 90.0f;
    office.info.leftWindow[0] = 1, office.info.leftWindow[1] = 3;
    CInteriorManager::currentMarker = &marker;
    // Starts from an unrelated seed, so the comparison below would fail if Furnish did not reseed.
    GameRandomSeed(1);
    EXPECT_EQ(office.Furnish(effect), 1);
    const int32_t afterFurnish = GameRandom();
    // The building gives 12 * -30 * 4 = -1440, the marker 3 * 7 * 2 = 42 and the room's offset 9.
    // The sum, -1389, is converted to unsigned, which wraps.
    GameRandomSeed(static_cast<uint32_t>(12 * -30 * 4 + 3 * 7 * 2 + 9));
    EXPECT_EQ(afterFurnish, GameRandom());
    EXPECT_TRUE(CInteriorManager::WasFurnished(77));
    EXPECT_EQ(TilesOf(office, TILE_WINDOW), (std::vector<std::string>{"0,1", "0,2"}));
    // The room turned by its angle, moved to the effect and carried by the building (turned a quarter itself).
    ExpectNear(office.LocalToWorld(CVec3(1.0f, 0.0f, 0.0f)) - office.LocalToWorld(CVec3(0.0f, 0.0f, 0.0f)),
               CVec3(-1.0f, 0.0f, 0.0f), "room x axis");
    // The building's quarter turn takes the effect's offset 1,2 to -2,1 before the building's
    // position is added; z is 4 + 0.5.
    ExpectNear(office.LocalToWorld(CVec3(0.0f, 0.0f, 0.0f)), CVec3(12.5f - 2.0f, -30.0f + 1.0f, 4.5f), "centre");
    EXPECT_EQ(office.doors[CInterior::DOOR_MAIN].before, -1);
    // Door value 3 lies on the edge between tiles 2 and 3, which is 2.5 in tile coordinates.
    ExpectNear(office.doors[CInterior::DOOR_MAIN].outer, office.TileToWorld(2.5f, -0.25f), "door");

    // Without a marker the floating product is truncated, a negative one giving 0; kind 99 does not reseed.
    CInteriorManager::currentMarker = nullptr;
    CInterior& again = Room(6, 4, 5);
    again.group = &group;
    GameRandomSeed(1);
    again.Furnish(effect);
    const int32_t unmarked = GameRandom();
    GameRandomSeed(0);
    EXPECT_EQ(unmarked, GameRandom());
    CInterior& bare = Room(6, 4, 99);
    bare.group = &group;
    GameRandomSeed(5);
    // The first number from seed 5 must still be the next one after Furnish, which shows that it
    // neither reseeds nor draws for this kind.
    const int32_t fifthFirst = GameRandom();
    GameRandomSeed(5);
    bare.Furnish(effect);
    EXPECT_EQ(GameRandom(), fifthFirst);

    // At most 64 rooms are listed.
    for (int32_t id = 1000; id < 1100; ++id)
        CInteriorManager::AddFurnishedRoom(id);
    EXPECT_EQ(CInteriorManager::ms_furnishedCount, 64);
    // Rooms that find the list full are dropped, and earlier entries are not pushed out for them.
    EXPECT_FALSE(CInteriorManager::WasFurnished(1099));
}

TEST_F(InteriorFurnishingTest, LoungesAndBedroomsGetAHousePickupOnlyLongAfterTheLastFurnishing)
{
    const int32_t money = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.2f));
    CPickupManager::ms_models.money = money;
    C2dEffect effect{};
    // A pickup slot with kind 0 is free, so this counts the slots in use.
    auto pickups = [] {
        int32_t n = 0;
        for (const CPickup& p : CPickupManager::ms_pickups)
            n += p.kind != 0;
        return n;
    };
    struct Case {
        uint8_t kind;
        uint32_t now, last;
        int32_t expected;
    };
    // The wait is 180000 ms, inclusive: 200000 - 20000 reaches it and 200000 - 20001 misses it by
    // one. The third case relies on unsigned wrap: 0 minus the wrapped -180000 is again 180000.
    // Kinds 4 and 1 get nothing however long the wait.
    for (const Case& c : std::vector<Case>{{2, 200000, 20000, 1},
                                           {3, 200000, 20001, 0},
                                           {3, 0, static_cast<uint32_t>(-180000), 1},
                                           {4, 500000, 0, 0},
                                           {1, 500000, 0, 0}}) {
        // Empties the pickup table, so the count covers this case alone.
        CPickupManager::Init();
        CFrameClock::gameTimeMs = c.now;
        // Set anew for each case, so no earlier furnishing influences the wait.
        CInteriorManager::ms_lastFurnishTime = c.last;
        CInterior& room = Room(8, 6, c.kind);
        room.Furnish(effect);
        EXPECT_EQ(pickups(), c.expected) << int(c.kind) << " at " << c.now;
        room.Clear();
        // The pickup belongs to the room's furnishing and goes with it.
        EXPECT_EQ(pickups(), 0) << "cleared";
    }
    // Leaves the static time at a value that already satisfies the wait at game time 0, so this
    // test's last value does not carry over.
    CInteriorManager::ms_lastFurnishTime = static_cast<uint32_t>(-180000);
}

} // namespace
