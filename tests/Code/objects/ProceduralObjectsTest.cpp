// Small scenery scattered on the surface triangles near the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/streaming/ObjectTuning.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "testkit/ProceduralPlacements.h"

namespace {

// Definitions and triangles meet through this number: Define and Triangle both set it, so every
// definition applies to every triangle unless a test changes one.
constexpr uint8_t kSurface = 9;
constexpr int32_t kObjectModel = 102;

struct Placed {
    CVec3 position;
    float heading;
    // Exact comparison on purpose: placing on the same triangle again must give identical values,
    // not merely close ones.
    bool operator==(const Placed& o) const
    {
        return position.x == o.position.x && position.y == o.position.y && position.z == o.position.z &&
               heading == o.heading;
    }
};

// The definitions, counters, camera and random generator are all global. SetUp puts them in a
// known state and TearDown empties them, so no placement carries over into the next test.
class ProceduralObjectsTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CAtomicModelDef objectModel;

    void SetUp() override
    {
        SetUpWorld();
        CObjectTuningStore::WriteDefaults();
        objectModel.objectTuning = 0;
        CModelDefStore::ms_models[kObjectModel] = &objectModel;
        CObjectEntity::temporaryCount = 0;
        // Far from every triangle used here, so a minimum distance matters only where a test moves
        // the camera closer.
        CGameCamera::cameraMatrix.position = CVec3(5000.0f, 5000.0f, 0.0f);
        currentArea = 0;
        CProceduralObjects::Init();
        GameRandomSeed(1);
    }
    void TearDown() override
    {
        // Shutdown comes before the count is cleared, because the placement records hang on the
        // lists of the counted definitions.
        CProceduralObjects::Shutdown();
        CProceduralObjects::ms_definitionCount = 0;
        CModelDefStore::ms_models[kObjectModel] = nullptr;
        CObjectEntity::temporaryCount = 0;
        TearDownWorld();
    }

    // One definition of the surface; a random one with spacing 1 unless changed.
    static CProceduralDefinition& Define(int32_t model = kModel)
    {
        // Appends to the global table and returns a reference into it, so a test can go on
        // changing the definition between placements.
        CProceduralDefinition& d = CProceduralObjects::ms_definitions[CProceduralObjects::ms_definitionCount++];
        d = CProceduralDefinition{};
        d.surface = kSurface;
        d.model = model;
        d.spacing = 1.0f;
        // One over the spacing squared. A test that changes the spacing in random mode must change
        // this too, for example 16 for a spacing of 0.25.
        d.density = 1.0f;
        d.rotationMax = 6.0f;
        d.offsetMin = -0.25f;
        d.offsetMax = 0.5f;
        return d;
    }
    // Placement records refer to a triangle by its address, so the returned value must stay in one
    // variable from placing to removal.
    static CProcSurfaceTriangle Triangle(CVec3 a, CVec3 b, CVec3 c)
    {
        CProcSurfaceTriangle t{};
        t.vertices[0] = a;
        t.vertices[1] = b;
        t.vertices[2] = c;
        t.surface = kSurface;
        return t;
    }
    // Walks the list of each definition and keeps the records of this one triangle. The result is
    // sorted by x, then y, so that two runs compare equal whatever the order of the lists.
    static std::vector<Placed> PlacedOn(const CProcSurfaceTriangle* t)
    {
        std::vector<Placed> out;
        for (int32_t i = 0; i < CProceduralObjects::ms_definitionCount; ++i)
            for (CIntrusiveListNode* n = CProceduralObjects::ms_definitions[i].placements.head; n; n = n->next) {
                const auto* r = static_cast<CProceduralPlacement*>(n);
                if (r->triangle == t)
                    out.push_back({r->entity->GetPosition(), r->entity->GetHeading()});
            }
        std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) {
            return std::make_pair(a.position.x, a.position.y) < std::make_pair(b.position.x, b.position.y);
        });
        return out;
    }
};

TEST_F(ProceduralObjectsTest, TheSameTriangleGetsTheSameObjectsAgain)
{
    // A 6 x 6 right triangle: 18 square units, up to 18 objects in random mode.
    CProcSurfaceTriangle t = Triangle({10, 10, 0}, {10, 16, 0}, {16, 10, 0});
    Define();
    const uint8_t placed = CProceduralObjects::PlaceOnTriangle(&t);
    EXPECT_EQ(placed, 17);   // the last whole unit is not above the threshold 1
    const std::vector<Placed> first = PlacedOn(&t);
    ASSERT_EQ(first.size(), 17u);
    for (const Placed& p : first) {
        // On the triangle, raised by the offset less the model's box bottom (-1).
        EXPECT_GE(p.position.x, 10.0f);
        EXPECT_GE(p.position.y, 10.0f);
        // The slanted edge is x + y = 26. The extra 0.001 allows for rounding.
        EXPECT_LE(p.position.x + p.position.y, 26.001f);
        // The box bottom of -1 lifts an object by 1, and the offset runs from -0.25 to 0.5, so z
        // lies between 0.75 and 1.5.
        EXPECT_GE(p.position.z, 0.75f);
        EXPECT_LE(p.position.z, 1.5f);
    }
    // Objects of kModel are made as buildings, so this pool shows whether removal gives the
    // entities back as well as the records.
    EXPECT_GT(CEntityPools::ms_buildingPool->CountInUse(), 0);

    CProceduralObjects::RemoveForTriangle(&t);
    EXPECT_EQ(testkit::CountProceduralPlacements(), 0);
    EXPECT_EQ(CEntityPools::ms_buildingPool->CountInUse(), 0);

    // A different seed must change nothing: in random mode neither positions nor headings may
    // depend on the state of the running generator.
    GameRandomSeed(777);
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 17);
    EXPECT_EQ(PlacedOn(&t), first);

    // Grid mode: the positions repeat (the headings come from the running generator).
    CProceduralObjects::RemoveForTriangle(&t);
    CProceduralObjects::ms_definitions[0].grid = 1.0f;
    CProceduralObjects::PlaceOnTriangle(&t);
    std::vector<Placed> grid = PlacedOn(&t);
    CProceduralObjects::RemoveForTriangle(&t);
    CProceduralObjects::PlaceOnTriangle(&t);
    const std::vector<Placed> again = PlacedOn(&t);
    // The sizes must agree before the loop indexes both lists with one counter.
    ASSERT_EQ(grid.size(), again.size());
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].position.x, again[i].position.x);
        EXPECT_EQ(grid[i].position.y, again[i].position.y);
    }
}

TEST_F(ProceduralObjectsTest, RandomCountsFollowTheAreaOverSpacingSquared)
{
    Define();
    // Area 3: k = 3 places two.
    CProcSurfaceTriangle t = Triangle({0, 0, 0}, {0, 2, 0}, {3, 0, 0});
    // The area is 3 x 2 / 2 = 3, and the rule that gives 17 objects for 18 units gives 2 here.
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 2);
    CProceduralObjects::RemoveForTriangle(&t);

    // Area 0.5: one object about half the time.
    int32_t withObject = 0;
    for (int32_t i = 0; i < 400; ++i) {
        // Each triangle is moved along x, since the same triangle would give the same answer 400
        // times.
        const float x = static_cast<float>(i * 3);
        CProcSurfaceTriangle half = Triangle({x, 0, 0}, {x, 1, 0}, {x + 1, 0, 0});
        const uint8_t n = CProceduralObjects::PlaceOnTriangle(&half);
        ASSERT_LE(n, 1);
        withObject += n;
        CProceduralObjects::RemoveForTriangle(&half);
    }
    // At one half, 400 tries average 200 with a standard deviation of 10, so both bounds lie six
    // deviations away.
    EXPECT_GT(withObject, 140);
    EXPECT_LT(withObject, 260);
}

TEST_F(ProceduralObjectsTest, GridPointsOnAndInsideTheTriangleAreUsed)
{
    CProceduralDefinition& d = Define();
    d.grid = 1.0f;
    d.spacing = 2.0f;
    d.offsetMin = d.offsetMax = 0.0f;
    CProcSurfaceTriangle t = Triangle({0, 0, 0}, {0, 4, 0}, {4, 0, 0});
    // With steps of 2 the coordinates are 0, 2 and 4, and the points with x + y of at most 4
    // number six, corners and slanted edge included.
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 6);
    std::set<std::pair<float, float>> points;
    for (const Placed& p : PlacedOn(&t)) {
        points.insert({p.position.x, p.position.y});
        // With no offset, only the lift by the model's box bottom remains.
        EXPECT_FLOAT_EQ(p.position.z, 1.0f);
    }
    const std::set<std::pair<float, float>> expected = {{0, 0}, {0, 2}, {0, 4}, {2, 0}, {2, 2}, {4, 0}};
    EXPECT_EQ(points, expected);

    // A vertical triangle has no grid height: nothing, and no endless loop.
    CProcSurfaceTriangle wall = Triangle({0, 0, 0}, {0, 0, 4}, {4, 0, 0});
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&wall), 0);
}

TEST_F(ProceduralObjectsTest, LimitsStopPlacementQuietly)
{
    CProceduralDefinition& d = Define();
    // Held as a square, so 30 units are stored as 900.
    d.minDistance2 = 30.0f * 30.0f;
    CProcSurfaceTriangle t = Triangle({0, 0, 0}, {0, 2, 0}, {3, 0, 0});
    // Within the minimum distance of the camera.
    CGameCamera::cameraMatrix.position = CVec3(10.0f, 0.0f, 0.0f);
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 0);
    // The nearest corner, at x = 3, is now 37 units away, beyond the 30.
    CGameCamera::cameraMatrix.position = CVec3(40.0f, 0.0f, 0.0f);
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 2);
    CProceduralObjects::RemoveForTriangle(&t);

    // Aligned matrices on a slope: 200 at most, the count given back on removal.
    d.minDistance2 = 0.0f;
    d.align = 1;
    CProcSurfaceTriangle slope = Triangle({0, 0, 0}, {0, 2, 1}, {3, 0, 0});
    // Leaves room for one more. The slope's area of about 3.35 would otherwise take at least the
    // two that the flat triangle gets.
    CProceduralObjects::ms_alignedCount = 199;
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&slope), 1);
    EXPECT_EQ(CProceduralObjects::ms_alignedCount, 200);
    const std::vector<Placed> tilted = PlacedOn(&slope);
    ASSERT_EQ(tilted.size(), 1u);
    CProceduralObjects::RemoveForTriangle(&slope);
    EXPECT_EQ(CProceduralObjects::ms_alignedCount, 199);
    d.align = 0;

    // Objects of owner kind 5 count against the 150 temporary objects.
    d.model = kObjectModel;
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 2);
    EXPECT_EQ(CObjectEntity::temporaryCount, 2);
    const auto* record = static_cast<CProceduralPlacement*>(d.placements.head);
    ASSERT_EQ(record->entity->GetType(), ENTITY_TYPE_OBJECT);
    const auto* object = static_cast<const CObjectEntity*>(record->entity);
    EXPECT_EQ(object->ownerKind, 5);
    EXPECT_TRUE(object->m_flags & CProceduralObjects::kEntityFlagProcedural);
    CProceduralObjects::RemoveForTriangle(&t);
    EXPECT_EQ(CObjectEntity::temporaryCount, 0);
    // One place is left of the 150, so only one of the two objects is made.
    CObjectEntity::temporaryCount = 149;
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 1);
    CProceduralObjects::RemoveForTriangle(&t);

    // 512 records.
    d.model = kModel;
    d.spacing = 0.25f;
    // The area of 72 at 16 per unit asks for 1152 objects, well over the 512 records.
    d.density = 16.0f;
    CProcSurfaceTriangle big = Triangle({0, 0, 0}, {0, 12, 0}, {12, 0, 0});
    // The result is a uint8_t and cannot express 512, so the records themselves are counted.
    CProceduralObjects::PlaceOnTriangle(&big);
    EXPECT_EQ(testkit::CountProceduralPlacements(), 512);
    CProceduralObjects::Shutdown();
    EXPECT_EQ(testkit::CountProceduralPlacements(), 0);
    EXPECT_EQ(CEntityPools::ms_buildingPool->CountInUse(), 0);
}

// Spacings read from the file far below any scenery's: the random count stops where the records run out, the grid
// where they do, where its step no longer moves a coordinate, or after its most points. None of them hangs.
TEST_F(ProceduralObjectsTest, TinySpacingsEndThePlacement)
{
    // At a spacing of 1e-4 the random count starts at 18 x 1e8, far above 2^24, where taking 1
    // from a float no longer changes it. Adding 1e-30 to 10 likewise gives 10 again. The sliver is
    // 400 long, about 4 million grid steps, yet holds a single point.
    const struct {
        const char* what;
        float spacing;
        bool grid;
        CVec3 a, b, c;
        int32_t placed;
    } cases[] = {
        {"random, k beyond float steps", 1e-4f, false, {10, 10, 0}, {10, 16, 0}, {16, 10, 0}, 512},
        {"grid of fine steps", 1e-4f, true, {10, 10, 0}, {10, 16, 0}, {16, 10, 0}, 512},
        {"grid step lost in the coordinates", 1e-30f, true, {10, 10, 0}, {10, 16, 0}, {16, 10, 0}, 0},
        {"grid over a sliver, one point on it", 1e-4f, true, {0.5f, 0.5f, 0}, {0.50001f, 400, 0}, {0.50002f, 0.5f, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the first definition again. Define overwrites its placement list, so the
        // case before must have removed its placements.
        CProceduralObjects::ms_definitionCount = 0;
        CProceduralDefinition& d = Define();
        d.spacing = c.spacing;
        // The square of 1e-30 is too small for a float and becomes 0, so the density is infinite
        // in that case.
        d.density = 1.0f / (c.spacing * c.spacing);
        d.grid = c.grid ? 1.0f : 0.0f;
        CProcSurfaceTriangle t = Triangle(c.a, c.b, c.c);
        CProceduralObjects::PlaceOnTriangle(&t);
        EXPECT_EQ(testkit::CountProceduralPlacements(), c.placed);
        CProceduralObjects::RemoveForTriangle(&t);
        EXPECT_EQ(testkit::CountProceduralPlacements(), 0);
    }
}

TEST_F(ProceduralObjectsTest, DataLinesFillDefinitions)
{
    CProceduralObjects::ms_definitionCount = 0;
    EXPECT_TRUE(CProceduralObjects::ReadDefinitionLine("DEFAULT no_such_model 2.0 100 0 90 1 1 1 1 0 0 0 1"));
    ASSERT_EQ(CProceduralObjects::ms_definitionCount, 1);
    const CProceduralDefinition& d = CProceduralObjects::ms_definitions[0];
    EXPECT_EQ(d.model, -1);
    // The spacing of 2 gives 1 / (2 x 2). The distance is stored squared, 80 x 80 for the 100 in
    // the line, and the 90 degrees become radians.
    EXPECT_FLOAT_EQ(d.density, 0.25f);
    EXPECT_FLOAT_EQ(d.minDistance2, 6400.0f);
    EXPECT_NEAR(d.rotationMax, 1.5707963f, 1e-6f);
    EXPECT_EQ(d.grid, 1.0f);
    // A spacing of 0 or less, or a short line, takes no definition.
    EXPECT_FALSE(CProceduralObjects::ReadDefinitionLine("DEFAULT x 0 10 0 90 1 1 1 1 0 0 0 0"));
    EXPECT_FALSE(CProceduralObjects::ReadDefinitionLine("DEFAULT x -1 10 0 90 1 1 1 1 0 0 0 0"));
    EXPECT_FALSE(CProceduralObjects::ReadDefinitionLine("DEFAULT x 1 10 0 90"));
    EXPECT_EQ(CProceduralObjects::ms_definitionCount, 1);
    // The unknown model places nothing.
    CProcSurfaceTriangle t = Triangle({0, 0, 0}, {0, 2, 0}, {3, 0, 0});
    // Matches the definition read from the DEFAULT line, so it is the model of -1 that prevents
    // placement and not a different surface.
    t.surface = 0;
    EXPECT_EQ(CProceduralObjects::PlaceOnTriangle(&t), 0);
    // Starts at 1 because the first line already took a definition. Once the table is full, a
    // well-formed line is refused too.
    for (int32_t i = 1; i < CProceduralObjects::kDefinitionCount; ++i)
        EXPECT_TRUE(CProceduralObjects::ReadDefinitionLine("DEFAULT x 1 10 0 90 1 1 1 1 0 0 0 0"));
    EXPECT_FALSE(CProceduralObjects::ReadDefinitionLine("DEFAULT x 1 10 0 90 1 1 1 1 0 0 0 0"));
}

}   // namespace
