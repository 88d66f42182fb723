// The procedural surface scan: collision triangles near the camera handed to the procedural objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/render/ProcSurfaceManager.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "testkit/ProceduralPlacements.h"

namespace {

constexpr uint8_t kProcSurface = 150;
constexpr uint8_t kPlantAndProcSurface = 151;
constexpr uint8_t kPlainSurface = 152;
constexpr int32_t kTriModel = 101;

// Builds a small world around one collision model with four triangles, two of them purely
// procedural and 250 units apart. The tests move a camera point and check which triangles the scan
// holds. Surface table, model table, definitions and area are globals, so SetUp claims them and
// TearDown puts back or empties what it changed in the tables.
class ProcSurfaceManagerTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CCollisionShape triShape;
    CAtomicModelDef triModel;
    // Original bits of the three surface records, in the order of the local surfaces array. SetUp
    // and TearDown must list the surfaces alike, or the bits go back to the wrong records.
    uint64_t savedBits[3] = {};
    // Owns the buildings: whatever is still listed when TearDown runs is deleted there.
    std::vector<CWorldEntity*> buildings;

    void SetUp() override
    {
        SetUpWorld();
        const uint8_t surfaces[3] = {kProcSurface, kPlantAndProcSurface, kPlainSurface};
        for (int i = 0; i < 3; ++i)
            savedBits[i] = CSurfaceTable::ms_table.records[surfaces[i]].bits;
        // Bit 40 alone makes a triangle count as procedural; one with bit 39 as well is passed
        // over. The bits must be set before MarkProceduralSurfaceModel runs, since it reads the
        // surfaces of the triangles. The 1ull keeps the shift in 64 bits.
        CSurfaceTable::ms_table.records[kProcSurface].bits |= 1ull << 40;
        CSurfaceTable::ms_table.records[kPlantAndProcSurface].bits |= (1ull << 39) | (1ull << 40);
        CSurfaceTable::ms_table.records[kPlainSurface].bits &= ~((1ull << 39) | (1ull << 40));
        // Three triangles at the origin (procedural, plant and procedural, plain) and a procedural one at x = 250.
        BuildShape(triShape, {{0, 0, kProcSurface}, {0, 0, kPlantAndProcSurface}, {0, 0, kPlainSurface},
                              {250, 0, kProcSurface}});
        triModel.SetCollision(&triShape, false);
        MarkProceduralSurfaceModel(&triModel);
        CModelDefStore::ms_models[kTriModel] = &triModel;
        // Grass on the procedural surface: a 1 x 1 triangle (area 0.5) at spacing 0.25 takes 7 pieces.
        CProceduralObjects::Init();
        // The count is zero after Init, so this definition lands at index 0, where the
        // 256-triangle test later changes it.
        CProceduralDefinition& grass = CProceduralObjects::ms_definitions[CProceduralObjects::ms_definitionCount++];
        grass = CProceduralDefinition{};
        grass.surface = kProcSurface;
        grass.model = kModel;
        grass.spacing = 0.25f;
        // Density is the inverse square of the spacing: 1 / (0.25 * 0.25) = 16. Change the two
        // together.
        grass.density = 16.0f;
        currentArea = 0;
        CProcSurfaceManager::Init();
    }
    void TearDown() override
    {
        // The scan stops first, while the buildings it watches and the procedural objects it
        // registered triangles with still exist. The world goes last, because RemoveBuilding needs
        // the grid.
        CProcSurfaceManager::Shutdown();
        CProceduralObjects::Shutdown();
        CProceduralObjects::ms_definitionCount = 0;
        for (CWorldEntity* b : buildings)
            RemoveBuilding(b);
        CModelDefStore::ms_models[kTriModel] = nullptr;
        const uint8_t surfaces[3] = {kProcSurface, kPlantAndProcSurface, kPlainSurface};
        for (int i = 0; i < 3; ++i)
            CSurfaceTable::ms_table.records[surfaces[i]].bits = savedBits[i];
        TearDownWorld();
    }

    struct Tri {
        float x, y;
        uint8_t surface;
    };
    // One small triangle per record, each with its own three vertices; the sphere and box cover them all.
    static void BuildShape(CCollisionShape& shape, std::initializer_list<Tri> tris)
    {
        const int32_t n = static_cast<int32_t>(tris.size());
        // Four records give 12 vertices and 4 triangles; triangle 3 then uses vertices 9, 10 and
        // 11.
        shape.AllocateData(0, 0, 0, 3 * n, n, false);
        float maxX = 0.0f;
        int32_t i = 0;
        for (const Tri& t : tris) {
            shape.data->vertices[3 * i] = CVec3(t.x, t.y, 0.0f);
            shape.data->vertices[3 * i + 1] = CVec3(t.x + 1.0f, t.y, 0.0f);
            shape.data->vertices[3 * i + 2] = CVec3(t.x, t.y + 1.0f, 0.0f);
            // The final 7 is the light value, which the camera test expects to find again in the
            // taken triangle.
            shape.data->triangles[i] = {static_cast<uint32_t>(3 * i), static_cast<uint32_t>(3 * i + 1),
                                        static_cast<uint32_t>(3 * i + 2), t.surface, 7};
            maxX = t.x + 1.0f > maxX ? t.x + 1.0f : maxX;
            ++i;
        }
        // With the far triangle at 250, maxX is 251: the box runs from -1 to 252 in x, and the
        // sphere from -5 to 256.
        shape.box.Set(CVec3(-1, -1, -1), CVec3(maxX + 1.0f, 2, 1));
        shape.sphere.Set(CVec3(maxX / 2.0f, 0, 0), maxX / 2.0f + 5.0f);
        shape.flags |= COLSHAPE_NOT_EMPTY;
    }

    CWorldEntity* AddBuilding(int32_t model = kTriModel)
    {
        TestBuilding* b = new TestBuilding;
        b->SetModelIndexOnly(model);
        b->SetPosition(CVec3(0, 0, 0));
        CWorldGrid::AddEntity(b);
        buildings.push_back(b);
        return b;
    }
    // Leaves the grid before the delete, so the grid keeps no dangling pointer. The buildings list
    // is not touched: a caller outside TearDown must drop the pointer itself, or it is deleted
    // twice.
    static void RemoveBuilding(CWorldEntity* b)
    {
        CWorldGrid::RemoveEntity(b);
        delete b;
    }
};

TEST_F(ProcSurfaceManagerTest, ModelsAreMarkedByTheirTriangleSurfaces)
{
    EXPECT_TRUE(triModel.flags & CModelDef::FLAG_PROCEDURAL_SURFACE);
    CCollisionShape plain;
    BuildShape(plain, {{0, 0, kPlainSurface}});
    CAtomicModelDef model;
    // Set beforehand so that the test shows marking also clears a stale flag, not just that it
    // leaves an unset one alone.
    model.flags |= CModelDef::FLAG_PROCEDURAL_SURFACE;
    model.SetCollision(&plain, false);
    MarkProceduralSurfaceModel(&model);
    EXPECT_FALSE(model.flags & CModelDef::FLAG_PROCEDURAL_SURFACE);
    model.SetCollision(nullptr, false);
}

TEST_F(ProcSurfaceManagerTest, OnlyProceduralTrianglesNearTheCameraAreTakenAndGivenBack)
{
    CWorldEntity* building = AddBuilding();
    // One Refresh both finds the entity and tests its triangles, whereas Update spreads that work
    // over many frames.
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    ASSERT_NE(CProcSurfaceManager::FindEntry(building), nullptr);
    // Neither the plant-and-procedural nor the plain triangle, nor the far one.
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 1);
    const CProcSurfaceEntry* entry = CProcSurfaceManager::FindEntry(building);
    // Slots are indexed by triangle number: 0 is the near procedural triangle, 3 the far one.
    ASSERT_NE(entry->slots[0], nullptr);
    EXPECT_EQ(testkit::CountProceduralPlacements(), 7);
    // The total and this triangle's own count agree, so no other triangle has placed anything.
    EXPECT_EQ(testkit::CountProceduralPlacementsFor(entry->slots[0]), 7);
    EXPECT_EQ(entry->slots[0]->surface, kProcSurface);
    EXPECT_EQ(entry->slots[0]->light, 7);
    EXPECT_EQ(entry->slots[0]->flags, CProcSurfaceTriangle::FLAG_PROCEDURAL | CProcSurfaceTriangle::FLAG_REGISTERED);

    // Moving to the far triangle swaps them.
    CProcSurfaceManager::Refresh(CVec3(250, 0, 0));
    // The camera at 250 is still inside the sphere, so the entity stays watched and the entry
    // pointer taken earlier remains usable.
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 1);
    EXPECT_EQ(entry->slots[0], nullptr);
    ASSERT_NE(entry->slots[3], nullptr);
    EXPECT_EQ(testkit::CountProceduralPlacements(), 7);
    EXPECT_EQ(testkit::CountProceduralPlacementsFor(entry->slots[3]), 7);

    // A refused offer is released at once.
    CProcSurfaceManager::Refresh(CVec3(1000, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 0);
    // Restarting drops the grass definition, so nothing accepts the procedural surface any more:
    // the entity is watched again but holds no triangle.
    CProceduralObjects::Shutdown();
    CProceduralObjects::Init();
    EXPECT_EQ(CProceduralObjects::ms_definitionCount, 0);
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 1);
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 0);
}

TEST_F(ProcSurfaceManagerTest, EntitiesStayWatchedUpTo340UnitsFromTheirSphere)
{
    CWorldEntity* building = AddBuilding();
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    ASSERT_EQ(CProcSurfaceManager::CountActiveEntries(), 1);
    // The sphere: centre x = 125.5, radius 130.5; its surface is 340 units from x = 596.
    const float surfaceX = triShape.sphere.centre.x + triShape.sphere.radius;
    // The limit itself still counts: 256 + 340 = 596 keeps the entry, 596.5 loses it. These values
    // are exact in float, so the comparison at the edge is stable.
    CProcSurfaceManager::Scan(CVec3(surfaceX + 340.0f, 0, 0));
    EXPECT_NE(CProcSurfaceManager::FindEntry(building), nullptr);
    CProcSurfaceManager::Scan(CVec3(surfaceX + 340.5f, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::FindEntry(building), nullptr);

    // Another area's entity is not watched; area 13 is in every area.
    building->m_area = 5;
    // SetUp made area 0 the current one, so 5 does not match. The entry was already dropped above,
    // which makes this a test of not adding it.
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 0);
    building->m_area = 13;
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 1);
}

TEST_F(ProcSurfaceManagerTest, UpdatesScanEvery32ndFrameAndTestOneClassInEight)
{
    AddBuilding();
    const CVec3 camera(0, 0, 0);
    // These calls are frames 0 to 30. The next is frame 31, which scans but tests class 7, and
    // four triangles only fill classes 0 to 3. Frame 32 is class 0 again and takes triangle 0.
    for (int i = 0; i < 31; ++i)
        CProcSurfaceManager::Update(camera);
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 0);
    // The scan frame tests class 31 mod 8 = 7; triangle 0 is class 0 and comes within the next eight frames.
    CProcSurfaceManager::Update(camera);
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 1);
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 0);
    CProcSurfaceManager::Update(camera);
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 1);
}

TEST_F(ProcSurfaceManagerTest, AGoneEntityOrAChangedShapeIsHandledSafely)
{
    // A building of a streamed placement file: it can go, so it is tracked.
    CWorldEntity* building = AddBuilding();
    building->m_placementSlot = 1;
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    ASSERT_EQ(CProcSurfaceManager::CountTakenTriangles(), 1);

    // A reloaded shape with another triangle count: updates leave the entry alone.
    triShape.data->numTriangles = 3;
    CProcSurfaceManager::Refresh(CVec3(150, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 1);
    triShape.data->numTriangles = 4;

    // The entity goes: the next update releases its entry and withdraws its triangle.
    buildings.erase(std::find(buildings.begin(), buildings.end(), building));
    RemoveBuilding(building);
    CProcSurfaceManager::Update(CVec3(0, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountActiveEntries(), 0);
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 0);
    EXPECT_EQ(testkit::CountProceduralPlacements(), 0);
}

TEST_F(ProcSurfaceManagerTest, NoMoreThan256TrianglesAreHeld)
{
    CCollisionShape big;
    big.AllocateData(0, 0, 0, 3, 300, false);
    big.data->vertices[0] = CVec3(0, 0, 0);
    big.data->vertices[1] = CVec3(1, 0, 0);
    big.data->vertices[2] = CVec3(0, 1, 0);
    // All 300 triangles share the same three vertices and are equally near, so distance cannot
    // decide which are taken and the limit of 256 must.
    for (int i = 0; i < 300; ++i)
        big.data->triangles[i] = {0, 1, 2, kProcSurface, 0};
    big.box.Set(CVec3(-1, -1, -1), CVec3(2, 2, 1));
    big.sphere.Set(CVec3(0, 0, 0), 2.0f);
    CAtomicModelDef bigModel;
    bigModel.SetCollision(&big, false);
    MarkProceduralSurfaceModel(&bigModel);
    CModelDefStore::ms_models[102] = &bigModel;
    // One or two pieces per triangle, so the 512 placements do not run out first.
    CProceduralObjects::ms_definitions[0].spacing = 0.7f;
    CProceduralObjects::ms_definitions[0].density = 1.0f / (0.7f * 0.7f);
    AddBuilding(102);
    CProcSurfaceManager::Refresh(CVec3(0, 0, 0));
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), CProcSurfaceManager::kTriangleCount);
    // The shape and model are locals that die before TearDown runs, so the scan, the buildings and
    // the model slot must let go of them here. TearDown calls Shutdown again, which therefore has
    // to tolerate a second call.
    CProcSurfaceManager::Shutdown();
    EXPECT_EQ(CProcSurfaceManager::CountTakenTriangles(), 0);
    for (CWorldEntity* b : buildings)
        RemoveBuilding(b);
    buildings.clear();
    CModelDefStore::ms_models[102] = nullptr;
    bigModel.SetCollision(nullptr, false);
}

} // namespace
