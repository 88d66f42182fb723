/*
 * Checks the static cell lists of CWorldGrid: which cells an entity is linked into, how a scan
 * walks them, and what removal, ForgetEntity and Shutdown leave behind. A test places entities
 * through the fixture, links them with AddEntity or with an explicit rectangle, then counts list
 * nodes with the helpers below or reads the pool counters. Grid, pools, moving list and scan
 * counter are static and shared between tests, so SetUpWorld and TearDownWorld bracket each one.
 * The expected numbers follow from 120 x 120 sectors of 50 units, with x = 0 at the lower edge of
 * column 60.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Code/peds/PedEntity.h"
#include "Code/streaming/PlacementFiles.h"
#include "OS/OsLog.h"
#include "WorldTestEntities.h"

namespace {

class WorldGridTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }

    // Walks the whole list instead of stopping at the first match, so an entity linked twice into
    // one cell gives 2 and fails a check for 1. Only addresses are compared, and an empty (null)
    // list gives 0.
    static int CountInList(const CEntityListNode* n, const void* e)
    {
        int c = 0;
        for (; n; n = n->next)
            c += n->item == e;
        return c;
    }
    static int CountInList(const CEntityDListNode* n, const void* e)
    {
        int c = 0;
        for (; n; n = n->next)
            c += n->item == e;
        return c;
    }
    // Adds up the nodes of the whole grid, so a node left in an unexpected sector is counted too.
    // The sum equals the number of sectors as long as no sector lists the entity twice.
    static int CountBuildingSectors(const void* e)
    {
        int c = 0;
        for (const CWorldSector& s : CWorldGrid::ms_sectors)
            c += CountInList(s.buildings, e);
        return c;
    }
    static int CountBigCells(const void* e)
    {
        int c = 0;
        for (CEntityListNode* cell : CWorldGrid::ms_bigCells)
            c += CountInList(cell, e);
        return c;
    }
};

// The scan hands the user pointer back untouched, so it must be the address of a vector of exactly
// this type. Duplicates are kept on purpose: the scan test compares the vector's size with that of
// a set made from it.
bool CollectVisitor(CWorldEntity* e, void* user)
{
    static_cast<std::vector<CWorldEntity*>*>(user)->push_back(e);
    return true;
}

} // namespace

TEST_F(WorldGridTest, CellCoordinatesClampAndWrap)
{
    // Three views of one x: the raw column, the column clamped to 0..119 for sectors, and the
    // column masked with 15 for repeat sectors. For x = 3000 the raw column is 6000 / 50 = 120,
    // which clamps to 119 but masks to 8. For x = -3050 it is -1, which clamps to 0 and masks to
    // 15.
    struct Case {
        float x;
        int col, sector, repeat;
    } cases[] = {
        {-3000.0f, 0, 0, 0},  {2999.99f, 119, 119, 7}, {3000.0f, 120, 119, 8},
        {-3050.0f, -1, 0, 15}, {0.0f, 60, 60, 12},       {-0.01f, 59, 59, 11},
    };
    for (const Case& c : cases) {
        int col = CWorldGrid::SectorColumn(c.x);
        EXPECT_EQ(col, c.col) << c.x;
        EXPECT_EQ(CWorldGrid::ClampSector(col), c.sector) << c.x;
        EXPECT_EQ(col & 15, c.repeat) << c.x;
        // Row 0 contributes nothing to the index, so the pointer difference is the masked column
        // itself.
        EXPECT_EQ(CWorldGrid::GetRepeatSector(col, 0) - CWorldGrid::ms_repeatSectors, c.repeat) << c.x;
    }
    // Both coordinates are clamped separately, column -5 to 0 and row 500 to 119, and the array is
    // laid out row by row.
    EXPECT_EQ(CWorldGrid::GetSector(-5, 500), &CWorldGrid::ms_sectors[119 * 120 + 0]);
}

TEST_F(WorldGridTest, FootprintAtTheWorldEdgeUsesTheBorderCells)
{
    TestBuilding* a = Place<TestBuilding>(0, 0);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    // The top edge y = 3000 falls in row 120, which clamps to 119, the row the rest of the box is
    // in. The entity must still get one node there, not one for row 119 and another for the
    // clamped row 120.
    a->AddToWorldSectors(CRectF{10, 3000, 20, 2990});
    b->AddToWorldSectors(CRectF{10, 2999, 20, 2990});
    for (int i = 0; i < 120 * 120; ++i)
        EXPECT_EQ(CountInList(CWorldGrid::ms_sectors[i].buildings, a),
                  CountInList(CWorldGrid::ms_sectors[i].buildings, b));
    EXPECT_EQ(CountBuildingSectors(a), 1);
    EXPECT_EQ(CountInList(CWorldGrid::GetSector(60, 119)->buildings, a), 1);

    // A box straddling a sector corner is listed in four sectors and removed from all of them.
    TestBuilding* c = Place<TestBuilding>(50, 50);
    CWorldGrid::AddEntity(c);
    EXPECT_EQ(CountBuildingSectors(c), 4);
    CWorldGrid::RemoveEntity(c);
    EXPECT_EQ(CountBuildingSectors(c), 0);
    delete c;
}

TEST_F(WorldGridTest, BigEntitiesUseOnlyTheBigCells)
{
    // Big cells are 200 units wide, 30 to a side: x = -0.5 gives 2999.5 / 200 = 14.99, so column
    // 14, while x = 0 starts column 15.
    struct Case {
        float x;
        int col;
    } cases[] = {{-3000.0f, 0}, {2999.9f, 29}, {0.0f, 15}, {-0.5f, 14}, {5000.0f, 29}};
    for (const Case& c : cases) {
        TestBuilding* e = Place<TestBuilding>(0, 0);
        // The flag has to be set before linking, since it decides between the big cells and the
        // sectors.
        e->m_flags |= ENTITY_FLAG_BIG;
        e->AddToWorldSectors(CRectF{c.x, 0.5f, c.x, 0.5f});
        if (c.x >= 3000.0f) {
            EXPECT_EQ(CountBigCells(e), 0) << c.x;   // left beyond the world: listed nowhere
        } else {
            EXPECT_EQ(CountInList(*CWorldGrid::GetBigCell(c.col, 15), e), 1) << c.x;
            EXPECT_EQ(CountBigCells(e), 1);
        }
        EXPECT_EQ(CountBuildingSectors(e), 0);
        CWorldGrid::RemoveEntity(e);   // footprint differs from the rect above: nodes stay, Shutdown clears them
    }
}

TEST_F(WorldGridTest, ListsFollowTheEntityType)
{
    TestDummy* d = Place<TestDummy>(-2950, 10);
    TestPed* p = Place<TestPed>(-2950, 10);
    TestPed* outside = Place<TestPed>(-3020, 10);
    TestVehicle* v = Place<TestVehicle>(100, 100);
    TestObject* o = Place<TestObject>(100, 100);
    // The box around x = -3020 lies wholly in column -1, so it needs one repeat cell, column -1 &
    // 15 = 15. Peds, vehicles and objects go to repeat sectors, dummies to plain sectors.
    for (CWorldEntity* e : std::initializer_list<CWorldEntity*>{d, p, v, o, outside})
        CWorldGrid::AddEntity(e);
    // x = -2950 spans columns 0 and 1.
    EXPECT_EQ(CountInList(CWorldGrid::GetSector(0, 60)->dummies, d), 1);
    EXPECT_EQ(CountInList(CWorldGrid::GetSector(1, 60)->dummies, d), 1);
    EXPECT_EQ(CountInList(CWorldGrid::GetRepeatSector(0, 60)->peds, p), 1);
    EXPECT_EQ(CountInList(CWorldGrid::GetRepeatSector(1, 60)->peds, p), 1);
    // A physical footprint just beyond the world's edge (column -1) is linked in the masked repeat cell.
    int outsideCount = 0;
    for (const CRepeatSector& r : CWorldGrid::ms_repeatSectors)
        outsideCount += CountInList(r.peds, outside);
    EXPECT_EQ(outsideCount, 1);
    EXPECT_EQ(CountInList(CWorldGrid::GetRepeatSector(-1, 60)->peds, outside), 1);
    // The boxes around (100, 100) straddle a corner as well, and cell 62, 62 is the upper one of
    // the four they touch.
    EXPECT_EQ(CountInList(CWorldGrid::GetRepeatSector(62, 62)->vehicles, v), 1);
    EXPECT_EQ(CountInList(CWorldGrid::GetRepeatSector(62, 62)->objects, o), 1);
    // Physical entities joined the moving list; the dummy did not.
    EXPECT_EQ(CountInList(CWorldGrid::movingList, p), 1);
    EXPECT_EQ(CountInList(CWorldGrid::movingList, d), 0);

    TestVehicle* resting = Place<TestVehicle>(0, 0);
    // With this bit set before the call, AddEntity keeps the vehicle off the moving list.
    resting->m_flags |= 0x40000;
    CWorldGrid::AddEntity(resting);
    EXPECT_EQ(CountInList(CWorldGrid::movingList, resting), 0);

    // Removal undoes both kinds of link, the moving list and the repeat cells, and must come
    // before the delete or those lists would keep a dangling pointer.
    CWorldGrid::RemoveEntity(p);
    EXPECT_EQ(CountInList(CWorldGrid::movingList, p), 0);
    EXPECT_EQ(CountInList(CWorldGrid::GetRepeatSector(0, 60)->peds, p), 0);
    delete p;
}

TEST_F(WorldGridTest, AScanVisitsEachEntityOnce)
{
    // Boxes on sector corners sit in four cells each; a wide entity in many more.
    std::vector<CWorldEntity*> placed;
    for (int i = 0; i < 10; ++i) {
        placed.push_back(Place<TestBuilding>(50.0f * i, 50.0f));
        placed.push_back(Place<TestPed>(50.0f * i, 50.0f));
    }
    for (CWorldEntity* e : placed)
        CWorldGrid::AddEntity(e);
    TestBuilding* wide = Place<TestBuilding>(0, 0);
    // An explicit rectangle gives the building a footprint far larger than its model, so that it
    // shares cells with the other twenty entities.
    wide->AddToWorldSectors(CRectF{-1000, 1000, 1000, -1000});
    placed.push_back(wide);

    std::vector<CWorldEntity*> seen;
    CWorldGrid::ScanRect(CRectF{-100, 200, 600, -100}, SCAN_ALL, CollectVisitor, &seen);
    std::set<CWorldEntity*> unique(seen.begin(), seen.end());
    // Equal sizes mean that no entity was reported twice; the next check, 21 against 21, means
    // that none was missed.
    EXPECT_EQ(unique.size(), seen.size());
    EXPECT_EQ(seen.size(), placed.size());

    CWorldEntity* found[64];
    // The neighbours at x = 50 and 150 are 50 units away and inside the radius of 60, while those
    // at 0 and 200 are 100 away.
    int32_t n = CWorldGrid::GatherInSphere(CVec3(100, 50, 0), 60.0f, SCAN_PEDS, found, 64);
    EXPECT_EQ(n, 3);   // the peds at x = 50, 100 and 150
    // With room for two, the result is the number stored, not the number in range, so a caller can
    // use it as the length of the array.
    EXPECT_EQ(CWorldGrid::GatherInSphere(CVec3(100, 50, 0), 60.0f, SCAN_PEDS, found, 2), 2);
}

TEST_F(WorldGridTest, ScanCounterWrapResetsMarksExceptBigCells)
{
    TestBuilding* small = Place<TestBuilding>(10, 10);
    TestBuilding* big = Place<TestBuilding>(10, 10);
    big->m_flags |= ENTITY_FLAG_BIG;
    CWorldGrid::AddEntity(small);
    CWorldGrid::AddEntity(big);
    // This mark equals the counter's last value before the wrap. Left in place, old marks could
    // match a newly claimed value and make a scan take the entity for one already visited.
    small->m_scanMark = 0xFFFF;
    big->m_scanMark = 0x1234;
    CWorldGrid::scanCounter = 0xFFFF;
    // The claim after 0xFFFF gives 1 and skips 0, because 0 is what the reset writes into the
    // marks. The reset does not reach entities in the big cells, so the mark 0x1234 survives.
    EXPECT_EQ(CWorldGrid::ClaimScanValue(), 1);
    EXPECT_EQ(small->m_scanMark, 0);
    EXPECT_EQ(big->m_scanMark, 0x1234);
    EXPECT_EQ(CWorldGrid::ClaimScanValue(), 2);
}

TEST_F(WorldGridTest, ShutdownDestroysEveryListedEntityOnce)
{
    for (int i = 0; i < 20; ++i) {
        // Many of these boxes lie on sector corners and are listed in several cells, so Shutdown
        // meets the same entity again and must not destroy it twice.
        CWorldGrid::AddEntity(Place<TestBuilding>(50.0f * i, 0));
        CWorldGrid::AddEntity(Place<TestDummy>(0, 50.0f * i));
        CWorldGrid::AddEntity(Place<TestPed>(25.0f * i, 25.0f * i));
    }
    TestVehicle* wide = Place<TestVehicle>(0, 0);
    wide->AddToWorldSectors(CRectF{-500, 500, 500, -500});   // 21 x 21 cells: some repeat sectors twice
    // Links the vehicle a second time, now by its own small box, and puts it on the moving list.
    // Removal works from that small box and so leaves nodes of the wide rectangle behind.
    CWorldGrid::AddEntity(wide);
    // An entity that moved after being listed would be missed by removal.
    TestPed* moved = Place<TestPed>(-1000, -1000);
    CWorldGrid::AddEntity(moved);
    // Changing the position does not relink the ped: its nodes stay in the cells around -1000,
    // while removal will look around 1000.
    moved->SetPosition(CVec3(1000, 1000, 0));
    // Makes sure the pools are in use beforehand, since the zero counts after Shutdown would
    // otherwise prove nothing.
    EXPECT_GT(CEntityPools::ms_buildingPool->CountInUse(), 0);

    CWorldGrid::ms_overlapReports = 0;
    std::vector<std::string> logged;
    // The sink writes into a local vector, so it is taken out again before that vector goes out of
    // scope.
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &logged);
    CWorldGrid::Shutdown();
    OsLogSetSink(nullptr, nullptr);
    // The leftover lists are reported through the system log, one line each.
    int overlapLines = 0;
    for (const std::string& line : logged)
        if (line.find("overlap list") != std::string::npos && line.find('\n') == std::string::npos)
            ++overlapLines;
    EXPECT_EQ(overlapLines, CWorldGrid::ms_overlapReports);
    EXPECT_EQ(CEntityPools::ms_buildingPool->CountInUse(), 0);
    EXPECT_EQ(CEntityPools::ms_dummyPool->CountInUse(), 0);
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 0);
    EXPECT_EQ(CEntityPools::ms_vehiclePool->CountInUse(), 0);
    // The leftover nodes must be returned to their pools as well, not merely reported.
    EXPECT_EQ(CEntityPools::ms_listNodePool->CountInUse(), 0);
    EXPECT_EQ(CEntityPools::ms_dlistNodePool->CountInUse(), 0);
    EXPECT_EQ(CWorldGrid::movingList, nullptr);
    EXPECT_GT(CWorldGrid::ms_overlapReports, 0);   // the moved ped's and the wide vehicle's leftover nodes
}

TEST_F(WorldGridTest, ShutdownReleasesThePlayerRecordsOwnedRecords)
{
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        CPlayerRecord::CreateOwnedRecords(&r.playerData);
    CWorldGrid::Shutdown();
    // The loop covers each player record, and the pointers must read null afterwards, not just
    // refer to released memory.
    for (const CPlayerRecord& r : CPlayerRecord::ms_players) {
        EXPECT_EQ(r.playerData.wanted, nullptr);
        EXPECT_EQ(r.playerData.outfit, nullptr);
    }
}

TEST_F(WorldGridTest, RemovePedsAndVehiclesKeepsBuildings)
{
    TestBuilding* b = Place<TestBuilding>(0, 0);
    CWorldGrid::AddEntity(b);
    for (int i = 0; i < 5; ++i) {
        CWorldGrid::AddEntity(Place<TestPed>(100.0f * i, 0));
        CWorldGrid::AddEntity(Place<TestVehicle>(0, 100.0f * i));
    }
    CWorldGrid::RemovePedsAndVehicles();
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 0);
    EXPECT_EQ(CEntityPools::ms_vehiclePool->CountInUse(), 0);
    EXPECT_EQ(CEntityPools::ms_buildingPool->CountInUse(), 1);
    EXPECT_EQ(CWorldGrid::movingList, nullptr);
    // The box at the origin touches columns 59 and 60 and the same two rows, so an untouched
    // building still has its four nodes.
    EXPECT_EQ(CountBuildingSectors(b), 4);
}

TEST_F(WorldGridTest, ForgetEntityClearsTouchedLists)
{
    CPedEntity* ped = Place<CPedEntity>(0, 0);
    TestVehicle* car = Place<TestVehicle>(0, 0);
    TestObject* box = Place<TestObject>(0, 0);
    // None of these entities is passed to AddEntity, so ForgetEntity has to reach their touched
    // lists without the help of the cell lists.
    car->m_touched[0] = ped;
    car->m_touched[1] = box;
    car->m_touchedCount = 2;
    box->m_touched[0] = ped;
    box->m_touchedCount = 1;
    // A ped standing on the car loses its ground-contact reference when the car is forgotten.
    CPedEntity* onCar = Place<CPedEntity>(0, 0);
    onCar->groundEntity = car;
    // Registers the address of the pointer with the car. Forgetting the car clears groundEntity
    // through this registration, which is why forgetting the ped leaves it alone.
    car->TrackPointer(&onCar->groundEntity);
    CWorldGrid::ForgetEntity(ped);
    EXPECT_EQ(car->m_touchedCount, 1);
    // The list is closed up after the removal: box moves from slot 1 to slot 0, so the first
    // m_touchedCount slots stay valid.
    EXPECT_EQ(car->m_touched[0], box);
    EXPECT_EQ(box->m_touchedCount, 0);
    EXPECT_EQ(onCar->groundEntity, car);
    CWorldGrid::ForgetEntity(car);
    EXPECT_EQ(onCar->groundEntity, nullptr);
    EXPECT_EQ(car->CountTrackedPointers(), 0);
    delete onCar;
    delete ped;
    delete car;
    delete box;
}

namespace {

// A vehicle that keeps a reference of its own, as the vehicle classes do.
class HoldingVehicle : public CVehicleEntity {
public:
    // A plain pointer that is not registered with TrackPointer, so only the override below can
    // clear it.
    CWorldEntity* held = nullptr;
    void ForgetEntity(CWorldEntity* entity) override
    {
        if (held == entity)
            held = nullptr;
    }
};

} // namespace

TEST_F(WorldGridTest, ForgetEntityLetsVehiclesDropTheirOwnReferences)
{
    TestObject* box = Place<TestObject>(0, 0);
    HoldingVehicle* car = Place<HoldingVehicle>(0, 0);
    TestObject* kept = Place<TestObject>(5, 0);
    car->held = box;
    // Forgetting an unrelated entity first shows that the override is judged by the entity passed
    // in and does not clear held at random.
    CWorldGrid::ForgetEntity(kept);
    EXPECT_EQ(car->held, box);
    CWorldGrid::ForgetEntity(box);
    EXPECT_EQ(car->held, nullptr);
    delete kept;
    delete car;
    delete box;
}

TEST_F(WorldGridTest, UnloadingAPlacementFileForgetsItsBuildings)
{
    // A ped that touched a building of the file no longer lists it once the file is unloaded.
    CPlacementFiles::Init();
    const int32_t slot = CPlacementFiles::AddSlot("forget");
    // An assertion that ends the test, because the slot number is used as an index right below.
    ASSERT_GT(slot, 0);
    TestBuilding* wall = Place<TestBuilding>(0, 0);
    wall->m_placementSlot = static_cast<uint8_t>(slot);
    // The slot names its buildings as a range of pool indices, first to last inclusive. Using the
    // same index for both makes a range of one building.
    CPlacementFiles::GetSlot(slot)->firstBuilding = static_cast<int16_t>(CEntityPools::ms_buildingPool->IndexOf(wall));
    CPlacementFiles::GetSlot(slot)->lastBuilding = CPlacementFiles::GetSlot(slot)->firstBuilding;
    CWorldGrid::AddEntity(wall);
    CPedEntity* ped = Place<CPedEntity>(0, 0);
    ped->m_touched[0] = wall;
    ped->m_touchedCount = 1;
    CPlacementFiles::UnloadFile(slot);
    EXPECT_EQ(ped->m_touchedCount, 0);
    // Unloading also destroys the building, so wall is dangling from here on and must not be
    // deleted by the test.
    EXPECT_EQ(CEntityPools::ms_buildingPool->CountInUse(), 0);
    delete ped;
    CPlacementFiles::Shutdown();
}

TEST_F(WorldGridTest, ExhaustedNodePoolLeavesTheEntityPartlyListed)
{
    // Use up the double nodes, then add a dummy: it is listed nowhere but nothing crashes.
    CEntityDListNode* hog = nullptr;
    int marker = 0;
    // The push fails once the pool is empty, which ends the loop. The address of marker only
    // serves as a non-null item.
    while (PushEntityDoubleList(hog, &marker)) {
    }
    TestDummy* d = Place<TestDummy>(0, 0);
    CWorldGrid::AddEntity(d);
    int listed = 0;
    for (const CWorldSector& s : CWorldGrid::ms_sectors)
        listed += CountInList(s.dummies, d);
    EXPECT_EQ(listed, 0);
    // Removal must cope with an entity that has no node in any of the sectors its box covers.
    CWorldGrid::RemoveEntity(d);
    delete d;
    // Gives the nodes back before TearDown, since the pool is shared with the rest of the world.
    FreeEntityDoubleList(hog);
}
