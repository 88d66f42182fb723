/*
 * Checks the read-only questions asked of CWorldGrid: line traces, ground and ceiling heights,
 * gathering in spheres and boxes, and nearest-entity searches. The walk tests need no world, as
 * they only compare the cells a segment passes through. The others use a fixture that lines up one
 * entity of each kind on the x axis, 20 units apart, so an expected result can be worked out from
 * x distances alone. The line-test options and the camera filter are static and stay in force
 * until reset, which TearDown does for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/vehicles/VehicleEntity.h"
#include "WorldTestEntities.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Keeps the order and any repeats, so the comparison fails when a cell is visited twice or in the
// wrong order. It returns true each time so that the walk runs to its end.
bool RecordCell(int32_t col, int32_t row, void* user)
{
    static_cast<Cells*>(user)->push_back({col, row});
    return true;
}

Cells Walk(CVec3 a, CVec3 b)
{
    Cells cells;
    CWorldGrid::WalkSegmentCells(a, b, RecordCell, &cells);
    return cells;
}

} // namespace

// A plain TEST without a fixture: walking the cells is arithmetic on the two end points and reads
// no entity lists.
TEST(WorldQueriesWalk, SegmentCellsFollowTheLine)
{
    // In the diagonal case the line crosses x = 50 at y = 31.7, in row 60, so that row is visited
    // in columns 60 and 61. It crosses x = 100 at y = 58.75, in row 61, which is visited in
    // columns 61 and 62. An end point that is not a number gives no cells at all.
    struct Case {
        const char* what;
        CVec3 a, b;
        Cells expected;
    } cases[] = {
        {"same cell", {10, 10, 0}, {40, 20, 0}, {{60, 60}}},
        {"same column, downward", {10, 120, 0}, {20, -10, 0}, {{60, 62}, {60, 61}, {60, 60}, {60, 59}}},
        {"same row, toward -x", {120, 10, 0}, {10, 20, 0}, {{62, 60}, {61, 60}, {60, 60}}},
        // The crossing row of each column edge is visited in both columns it joins.
        {"diagonal toward +x", {10, 10, 0}, {130, 75, 0}, {{60, 60}, {61, 60}, {61, 61}, {62, 61}}},
        {"diagonal toward -x", {130, 75, 0}, {10, 10, 0}, {{62, 61}, {61, 61}, {61, 60}, {60, 60}}},
        {"steep, rows falling", {10, 140, 0}, {60, -60, 0}, {{60, 62}, {60, 61}, {60, 60}, {60, 59}, {61, 59}, {61, 58}}},
        // Beyond the edge the cells are the unclamped ones entity linking uses.
        {"past the edge", {3020, 10, 0}, {3120, 10, 0}, {{120, 60}, {121, 60}, {122, 60}}},
        {"an undefined end point", {10, 10, 0}, {std::nanf(""), 10, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.a, c.b), c.expected) << c.what;

    // A long run of columns beyond the edge repeats its border sector and repeat cells every 16 columns, so only its
    // first 16 are walked before the grid.
    Cells farOut;
    // x = -9000 is column -6000 / 50 = -120. Sixteen columns in a row cover each value of column &
    // 15 once, so columns -104 to -1 would only repeat cells already walked.
    for (int col = -120; col < -104; ++col)
        farOut.push_back({col, 60});
    // x = -2900 lies in column 2, where the walk ends.
    for (int col = 0; col <= 2; ++col)
        farOut.push_back({col, 60});
    EXPECT_EQ(Walk({-9000, 10, 0}, {-2900, 10, 0}), farOut);
}

namespace {

// A small hand-built world on the x axis: building at 0, vehicle at 20, ped at 40, object at 60, dummy at 80,
// each a 2 x 2 x 2 box (bounding radius 1.5).
class WorldQueriesTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CWorldEntity* building = nullptr;
    CVehicleEntity* vehicle = nullptr;
    CPedEntity* ped = nullptr;
    CObjectEntity* object = nullptr;
    CWorldEntity* dummy = nullptr;

    void SetUp() override
    {
        SetUpWorld();
        // The first count is for spheres and the second for boxes, so this makes room for the
        // single box set on the next line. The shape is shared by the entities placed below.
        shape.AllocateData(0, 1, 0, 0, 0, false);
        shape.data->boxes[0].Set(CVec3(-1, -1, -1), CVec3(1, 1, 1), 0, 0, 0);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        building = Add(Place<TestBuilding>(0, 0));
        // The collision flag is set on these four before they are added. Traces skip a ped without
        // it unless one of the ped options applies.
        vehicle = Add(Collides(Place<CVehicleEntity>(20, 0)));
        ped = Add(Collides(Place<CPedEntity>(40, 0)));
        object = Add(Collides(Place<CObjectEntity>(60, 0)));
        dummy = Add(Collides(Place<TestDummy>(80, 0)));
    }
    void TearDown() override
    {
        // Runs before the world goes away, as the options may still name an entity to ignore.
        CWorldGrid::ResetLineTestOptions();
        CGameCamera::filterKind = 0;
        TearDownWorld();
    }
    template <class T>
    static T* Collides(T* e)
    {
        e->m_flags |= ENTITY_FLAG_USES_COLLISION;
        return e;
    }
    template <class T>
    static T* Add(T* e)
    {
        CWorldGrid::AddEntity(e);
        return e;
    }
    // The five switches select buildings, vehicles, peds, objects and dummies, in that order. The
    // filter switch turns on the camera's object filter, and hitX is only meaningful when
    // something was hit.
    static CWorldEntity* Trace(CVec3 a, CVec3 b, bool bld, bool veh, bool peds, bool obj, bool dum,
                               bool filter = false, float* hitX = nullptr)
    {
        CCollisionContact point{};
        // A value that is neither null nor an entity. A trace that misses must overwrite it with
        // null, or the comparison of the return value with the hit fails.
        CWorldEntity* hit = reinterpret_cast<CWorldEntity*>(1);
        bool any = CWorldGrid::TraceLine(a, b, point, hit, bld, veh, peds, obj, dum, false, filter);
        EXPECT_EQ(any, hit != nullptr);
        if (hitX)
            *hitX = point.point.x;
        return hit;
    }
};

} // namespace

TEST_F(WorldQueriesTest, TraceLineReportsTheNearestEligibleEntity)
{
    const CVec3 a(-10, 0, 0), b(100, 0, 0);
    float x = 0;
    EXPECT_EQ(Trace(a, b, true, true, true, true, true, false, &x), building);
    // The line meets the near face of the box: -1 for the building when coming from the left, 81
    // for the dummy when coming from the right.
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_EQ(Trace(b, a, true, true, true, true, true, false, &x), dummy);
    EXPECT_FLOAT_EQ(x, 81.0f);
    EXPECT_EQ(Trace(a, b, false, true, true, true, true), vehicle);
    EXPECT_EQ(Trace(a, b, false, false, true, true, true), ped);
    EXPECT_EQ(Trace(a, b, false, false, false, true, true), object);
    // The object filter reads the camera flag of the object's data record, whoever owns the object; an object
    // without a record reads 0 and is skipped.
    struct Case {
        bool record;
        uint8_t cameraFlag;
        uint8_t filterKind;
        uint8_t ownerKind;
        bool examined;
    };
    // Flag 0 is filtered out and flag 2 is examined under both filter kinds tried. Flag 1 is
    // examined under kind 9 but not under 10, and flag 3 the other way round. Owner kinds are
    // mixed in to show that they play no part.
    const Case cases[] = {
        {false, 0, 0, 2, false}, {true, 0, 0, 2, false}, {true, 2, 0, 1, true},  {true, 2, 10, 2, true},
        {true, 1, 9, 2, true},   {true, 1, 10, 1, false}, {true, 3, 10, 1, true}, {true, 3, 9, 1, false},
    };
    CObjectTuning record{};
    for (const Case& c : cases) {
        record.byte3 = c.cameraFlag;
        object->tuning = c.record ? &record : nullptr;
        object->ownerKind = c.ownerKind;
        CGameCamera::filterKind = c.filterKind;
        EXPECT_EQ(CWorldGrid::IsObjectFiltered(object), !c.examined)
            << "flag " << int(c.cameraFlag) << " filter " << int(c.filterKind) << " owner " << int(c.ownerKind);
        // A filtered object does not block the line, which goes on to the dummy 20 units further.
        EXPECT_EQ(Trace(a, b, false, false, false, true, true, true), c.examined ? object : dummy);
    }
    // The record is a local variable, so the object must not keep pointing at it.
    object->tuning = nullptr;
    EXPECT_EQ(Trace(a, b, false, false, false, true, true), object);   // the filter off
    EXPECT_EQ(Trace(a, b, false, false, false, false, false), nullptr);
    // At y = 5 the line passes well clear of the boxes, which reach only to y = 1.
    EXPECT_EQ(Trace(CVec3(-10, 5, 0), CVec3(100, 5, 0), true, true, true, true, true), nullptr);
}

TEST_F(WorldQueriesTest, TraceLinePedOptionsAndIgnoredEntity)
{
    const CVec3 a(30, 0, 0), b(50, 0, 0);
    ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    EXPECT_EQ(Trace(a, b, false, false, true, false, false), nullptr);
    ped->pedState = 55;
    // The option admits a ped in state 55 although it has no collision flag. The state and the
    // option are set together, as the option alone does not admit every ped.
    CWorldGrid::includeDeadPeds = 1;
    EXPECT_EQ(Trace(a, b, false, false, true, false, false), ped);
    // Resetting in between makes sure that the second option is not helped by the first.
    CWorldGrid::ResetLineTestOptions();
    ped->pedState = 0;
    ped->SetPedFlag(116, true);
    CWorldGrid::includeFlaggedPeds = 1;
    EXPECT_EQ(Trace(a, b, false, false, true, false, false), ped);
    CWorldGrid::ResetLineTestOptions();

    // From inside the building, the ignored building lets the line reach the vehicle.
    CWorldGrid::lineTestIgnoredEntity = building;
    // The line starts inside the building, which would otherwise be the first hit. The ignored
    // entity stays set, so the clear-line check below skips the building too.
    EXPECT_EQ(Trace(CVec3(0, 0, 0), CVec3(30, 0, 0), true, true, false, false, false), vehicle);
    EXPECT_TRUE(CWorldGrid::IsLineClear(CVec3(0, 0, 0), CVec3(10, 0, 0), true, true, true, true, true));
}

TEST_F(WorldQueriesTest, IsLineClearAndInflation)
{
    EXPECT_FALSE(CWorldGrid::IsLineClear(CVec3(-10, 0, 0), CVec3(100, 0, 0), true, false, false, false, false));
    // Starts beyond the building, the only kind asked for. The next line adds vehicles and is
    // blocked by the one at 20.
    EXPECT_TRUE(CWorldGrid::IsLineClear(CVec3(10, 0, 0), CVec3(100, 0, 0), true, false, false, false, false));
    EXPECT_FALSE(CWorldGrid::IsLineClear(CVec3(10, 0, 0), CVec3(100, 0, 0), true, true, false, false, false));
    // A line passing 2 units beside the vehicle hits its sphere only with the shapes grown by distance.
    CCollisionShape ball;
    ball.box = shape.box;
    ball.sphere = shape.sphere;
    ball.AllocateData(1, 0, 0, 0, 0, false);
    ball.data->spheres[0].Set(CVec3(0, 0, 0), 1.0f, 0, 0, 0);
    CAtomicModelDef ballModel;
    ballModel.SetCollision(&ball, false);
    // The vehicle gets a model of its own, so that the sphere does not affect the other entities.
    CModelDefStore::ms_models[kModel + 2] = &ballModel;
    vehicle->SetModelIndexOnly(kModel + 2);
    const CVec3 a(0, 2, 0), b(40, 2, 0);
    EXPECT_EQ(Trace(a, b, false, true, false, false, false), nullptr);
    // The line passes 2 units from the centre of a sphere of radius 1, so it needs more than 1
    // unit of growth by the time it reaches the vehicle 20 units along.
    CWorldGrid::lineShapeInflation = 0.1f;
    EXPECT_EQ(Trace(a, b, false, true, false, false, false), vehicle);
    CWorldGrid::ResetLineTestOptions();
    // The shape belongs to the model and is shared, so growth that was not undone would build up
    // from one trace to the next. Box, bounding sphere and inner sphere are all checked.
    EXPECT_EQ(ball.box.max.y, 1.0f);
    EXPECT_EQ(ball.sphere.radius, 1.5f);
    EXPECT_EQ(ball.data->spheres[0].radius, 1.0f);
    // The vehicle goes back to the common model and the slot is emptied before the local model and
    // shape go out of scope.
    vehicle->SetModelIndexOnly(kModel);
    CModelDefStore::ms_models[kModel + 2] = nullptr;
}

TEST_F(WorldQueriesTest, HeightsUnderAndAbovePoints)
{
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightAt(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightAt(80, 0), 1.0f);   // dummies count
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightAt(20, 0), 20.0f);  // vehicles do not
    // With no ground beneath the point the answer is 20, so a caller cannot tell it from real
    // ground at that height. GroundHeightBelow answers 0 instead and reports through found whether
    // it hit.
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightAt(500, 500), 20.0f);
    // Both output pointers may be null when only the height is wanted.
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightBelow(nullptr, nullptr, 0, 0, 10), 1.0f);
    // Filled with wrong values first, so the checks show that a miss writes 0 and null instead of
    // leaving the outputs alone.
    uint8_t found = 7;
    CWorldEntity* hit = dummy;
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightBelow(&found, &hit, 80, 0, 10), 0.0f);  // buildings only
    EXPECT_EQ(found, 0);
    EXPECT_EQ(hit, nullptr);
    EXPECT_FLOAT_EQ(CWorldGrid::GroundHeightBelow(&found, &hit, 0, 0, 10), 1.0f);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(hit, building);
    // Looking up from z = -10, the first surface is the underside of the building at -1. Over the
    // ped nothing counts as a ceiling, and the answer is 20.
    EXPECT_FLOAT_EQ(CWorldGrid::CeilingHeightAbove(&found, 0, 0, -10), -1.0f);
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(CWorldGrid::CeilingHeightAbove(&found, 40, 0, -10), 20.0f);
    EXPECT_EQ(found, 0);
}

TEST_F(WorldQueriesTest, GatheringTable)
{
    CWorldEntity* out[8];
    int16_t n = -1;
    struct Case {
        const char* what;
        CVec3 centre;
        float radius;
        int16_t maximum;
        // The expected order is part of the check: results come in the order they are found, not
        // sorted by distance. With centre 40 and radius 30, vehicle and object are equally far,
        // and a maximum of 2 drops the object.
        std::vector<CWorldEntity*> expected;
    } cases[] = {
        {"radius round the vehicle", {25, 0, 0}, 16, 8, {vehicle, ped}},
        {"exactly at the radius is out", {25, 0, 0}, 15, 8, {vehicle}},
        {"maximum cuts the list", {40, 0, 0}, 30, 2, {vehicle, ped}},
        {"everything", {40, 0, 0}, 50, 8, {building, vehicle, ped, object, dummy}},
    };
    for (const Case& c : cases) {
        CWorldGrid::GatherInRadius(c.centre, c.radius, false, &n, c.maximum, out, true, true, true, true, true);
        EXPECT_EQ(std::vector<CWorldEntity*>(out, out + n), c.expected) << c.what;
    }
    // A null array with maximum 1 answers whether anything is in range.
    CWorldGrid::GatherInRadius(CVec3(40, 0, 0), 50, false, &n, 1, nullptr, true, true, true, true, true);
    EXPECT_EQ(n, 1);
    // The centre is 100 units up. With the third argument false the height counts and nothing lies
    // within 50; with true, below, only x and y are compared and all five are found.
    CWorldGrid::GatherInRadius(CVec3(40, 0, 100), 50, false, &n, 1, nullptr, true, true, true, true, true);
    EXPECT_EQ(n, 0);
    CWorldGrid::GatherInRadius(CVec3(40, 0, 100), 50, true, &n, 8, out, true, true, true, true, true);
    EXPECT_EQ(n, 5);

    // The box is widened by the bounding radius 1.5: a face at 21.5 touches the vehicle at 20.
    CWorldGrid::GatherInBox(CVec3(21.5f, -1, -1), CVec3(30, 1, 1), &n, 8, out, true, true, true, true, true);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], vehicle);
    CWorldGrid::GatherInBox(CVec3(21.6f, -1, -1), CVec3(30, 1, 1), &n, 8, out, true, true, true, true, true);
    EXPECT_EQ(n, 0);
    // Overlap counts the bounding radius: 1.5 + 1 reaches 2.4 units.
    CWorldGrid::GatherOverlappingRadius(CVec3(62.4f, 0, 0), 1.0f, false, &n, 8, out, true, true, true, true, true);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], object);
    CWorldGrid::GatherModelInRadius(WorldFixtureBase::kModel + 1, CVec3(40, 0, 0), false, &n, 8, out, true, true,
                                    true, true, true, 50);
    // No entity in the fixture uses this model number, so none matches although all five are in
    // range.
    EXPECT_EQ(n, 0);

    // Source 2 for the vehicle and owner kind 6 for the object make them count. The ped is asked
    // for too but left as created, so it stays out.
    vehicle->creationSource = 2;
    object->ownerKind = 6;
    CWorldGrid::GatherMissionEntitiesInBox(CVec3(-10, -5, -5), CVec3(90, 5, 5), &n, 8, out, true, true, true);
    EXPECT_EQ(std::vector<CWorldEntity*>(out, out + n), (std::vector<CWorldEntity*>{vehicle, object}));

    // An oriented box turned a quarter turn: local x runs along world y.
    CPlacementMatrix turn(CPositionedObject::Identity());
    turn.right = CVec3(0, 1, 0);
    turn.forward = CVec3(-1, 0, 0);
    CBoundingBox local;
    // After the turn local y runs along world -x, so y from -1 to 44 around x = 45 covers x from
    // 46 down to 1. The building at 0 is still caught by its bounding radius of 1.5, while the
    // object at 60 is out of reach.
    local.Set(CVec3(-1, -1, -1), CVec3(1, 44, 1));
    CWorldGrid::GatherInOrientedBox(local, turn, CVec3(45, 0, 0), &n, 8, out, true, true, true, true, true, -100,
                                    -100, 100, 100);
    EXPECT_EQ(std::vector<CWorldEntity*>(out, out + n), (std::vector<CWorldEntity*>{building, vehicle, ped}));
}

TEST_F(WorldQueriesTest, EntityInManyCellsIsCountedOnce)
{
    CCollisionShape wide;
    wide.box.Set(CVec3(-120, -120, -1), CVec3(120, 120, 1));
    wide.sphere.Set(CVec3(0, 0, 0), 170);
    CAtomicModelDef wideModel;
    wideModel.SetCollision(&wide, false);
    CModelDefStore::ms_models[kModel + 1] = &wideModel;
    TestBuilding* big = new TestBuilding;
    big->SetModelIndexOnly(kModel + 1);
    big->m_placement.position = CVec3(500, 500, 0);
    // The box spans 380 to 620 on both axes, which is columns 67 to 72 and as many rows, 36
    // sectors in all. Without a check for repeats the eight places would fill up with the same
    // building.
    CWorldGrid::AddEntity(big);
    CWorldEntity* out[8];
    int16_t n = 0;
    CWorldGrid::GatherInRadius(CVec3(500, 500, 0), 200, false, &n, 8, out, true, false, false, false, false);
    EXPECT_EQ(n, 1);
    // Removal works out the cells from the model's box, so it has to happen while the wide model
    // is still in its slot.
    CWorldGrid::RemoveEntity(big);
    delete big;
    CModelDefStore::ms_models[kModel + 1] = nullptr;
}

TEST_F(WorldQueriesTest, EveryQueryFindsAVehicleLinkedPastTheWorldEdge)
{
    // Past x = 3000 the vehicle is linked into column 120 only (repeat column 120 & 15 = 8), as entity linking
    // computes it; a query that clamped to column 119 first would look in repeat column 7.
    CVehicleEntity* far = Add(Collides(Place<CVehicleEntity>(3010, 0)));
    const CVec3 at(3010, 0, 0);
    CWorldEntity* out[4];
    int16_t n = 0;
    CWorldGrid::GatherInRadius(at, 5, false, &n, 4, out, false, true, false, false, false);
    EXPECT_EQ(n, 1) << "GatherInRadius";
    CWorldGrid::GatherOverlappingRadius(at, 1, false, &n, 4, out, false, true, false, false, false);
    EXPECT_EQ(n, 1) << "GatherOverlappingRadius";
    // This box, like the other probes here, stays within column 120, so a hit cannot come from a
    // neighbouring column by luck.
    CWorldGrid::GatherInBox(CVec3(3005, -5, -5), CVec3(3015, 5, 5), &n, 4, out, false, true, false, false, false);
    EXPECT_EQ(n, 1) << "GatherInBox";
    EXPECT_EQ(CWorldGrid::FindNearest(-1, at, false, false, true, false, false, false, 5), far) << "FindNearest";
    EXPECT_EQ(CWorldGrid::FindSphereContact(nullptr, false, true, false, false, false, false, 3010, 0, 0, 1), far)
        << "FindSphereContact";
    EXPECT_EQ(Trace(CVec3(3030, 0, 0), CVec3(3005, 0, 0), false, true, false, false, false), far) << "TraceLine";
    EXPECT_FALSE(CWorldGrid::IsLineClear(CVec3(3030, 0, 0), CVec3(3005, 0, 0), false, true, false, false, false))
        << "IsLineClear";
    CCollisionContact point{};
    CWorldEntity* hit = nullptr;
    // The trace runs from z = 10 down to -10, the last argument, and so passes through the
    // vehicle.
    EXPECT_TRUE(CWorldGrid::TraceVertical(CVec3(3010, 0, 10), point, hit, false, true, false, false, false, -10))
        << "TraceVertical";
    EXPECT_EQ(hit, far);
}

TEST_F(WorldQueriesTest, SearchesPickTheFirstOfEquals)
{
    // Building at 0 and vehicle at 20 are equally far from 10: the building's cell list comes first.
    EXPECT_EQ(CWorldGrid::FindNearest(-1, CVec3(10, 0, 0), false, true, true, true, true, true, 15), building);
    // One unit to the right breaks the tie: the vehicle is 9 away and the building 11.
    EXPECT_EQ(CWorldGrid::FindNearest(-1, CVec3(11, 0, 0), false, true, true, true, true, true, 15), vehicle);
    // Both are exactly 10 away, and a distance equal to the radius does not count.
    EXPECT_EQ(CWorldGrid::FindNearest(-1, CVec3(10, 0, 0), false, true, true, true, true, true, 10), nullptr);
    EXPECT_EQ(CWorldGrid::FindNearest(-1, CVec3(10, 0, 0), false, false, false, true, true, true, 40), ped);

    // The sphere reaches the vehicle because 1.5 + 1 is more than the gap of 1.5. The last of the
    // three calls has a gap of 3 against 1.5 + 0.5 and finds nothing.
    EXPECT_EQ(CWorldGrid::FindSphereContact(nullptr, true, true, true, true, true, false, 21.5f, 0, 0, 1.0f), vehicle);
    // The first argument is left out of the search, so an entity can look for contacts without
    // finding itself.
    EXPECT_EQ(CWorldGrid::FindSphereContact(vehicle, true, true, true, true, true, false, 21.5f, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(CWorldGrid::FindSphereContact(nullptr, true, true, true, true, true, false, 23.0f, 0, 0, 0.5f), nullptr);
}

TEST_F(WorldQueriesTest, StreetSearchesLookAheadOfEachEntity)
{
    // Status 2 and ped type 7 are what these searches accept; the fixture's entities do not have
    // them set.
    vehicle->SetStatus(2);
    ped->pedType = 7;
    // Both face +y (heading 0): a target ahead in y qualifies them, one behind does not.
    EXPECT_EQ(CWorldGrid::FindNearestTrafficCarAhead(CVec3(0, 0, 0), CVec3(0, 100, 0)), vehicle);
    EXPECT_EQ(CWorldGrid::FindNearestTrafficCarAhead(CVec3(0, 0, 0), CVec3(0, -100, 0)), nullptr);
    EXPECT_EQ(CWorldGrid::FindNearestStreetPedAhead(CVec3(0, 0, 0), CVec3(0, 100, 0)), ped);
    // A ped with this task as a primary task is passed over, although its position and heading
    // have not changed.
    ped->mind->taskManager.AssignPrimary(new StubTask(912), 3, 0);
    EXPECT_EQ(CWorldGrid::FindNearestStreetPedAhead(CVec3(0, 0, 0), CVec3(0, 100, 0)), nullptr);
    // The creation source alone now rules the car out, with status, position and target as in the
    // first search.
    vehicle->creationSource = 2;
    EXPECT_EQ(CWorldGrid::FindNearestTrafficCarAhead(CVec3(0, 0, 0), CVec3(0, 100, 0)), nullptr);
}

TEST_F(WorldQueriesTest, BigCellGatherClampsItsRange)
{
    TestBuilding* big = new TestBuilding;
    // Set before AddEntity, so that the building is linked into the big cells, the only lists this
    // query is about.
    big->m_flags |= ENTITY_FLAG_BIG;
    big->SetModelIndexOnly(kModel);
    big->m_placement.position = CVec3(2990, 2990, 0);
    CWorldGrid::AddEntity(big);
    CWorldEntity* out[4];
    int16_t n = 0;
    // Centre beyond the world's corner: the cell range would run past cell 29 unclamped.
    CWorldGrid::GatherModelInBigCells(kModel, CVec3(3500, 3500, 0), false, &n, 4, out, 800);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], big);
    // At the opposite corner the range starts below cell 0 and is cut there. The building is far
    // out of range, so nothing is found.
    CWorldGrid::GatherModelInBigCells(kModel, CVec3(-3500, -3500, 0), false, &n, 4, out, 800);
    EXPECT_EQ(n, 0);
    CWorldGrid::RemoveEntity(big);
    delete big;
}
