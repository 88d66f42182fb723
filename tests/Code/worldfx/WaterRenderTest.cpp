/*
 * Checks the geometry that CWaterSurface::Render sends to the shared batch, without looking at
 * pixels. An observer copies each flush into g_waterFlushes, and the tests then count vertices,
 * sum triangle areas and look at heights and alphas. Quads and triangles are added straight to the
 * tables with their draw flag set, so Render runs without Update. Near the camera water is a waved
 * lattice, farther off it is flat and drawn in two passes, and alpha tells the two passes apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/SineTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgIm3d.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/Im2DRecording.h"
#include "testkit/SceneEngine.h"

namespace {

// What one flush of the scratch batch drew.
struct WaterFlush {
    std::vector<SgIm3DVertex> vertices;
    std::vector<uint16_t> indices;
    bool HasAlpha(uint8_t alpha) const
    {
        for (const SgIm3DVertex& v : vertices)
            if (v.colour[3] == alpha)
                return true;
        return false;
    }
    // Area of the triangles covered in the xy plane, of those whose first vertex passes the filter.
    template <typename F>
    double Area(F&& keep) const
    {
        double area = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const SgIm3DVertex& a = vertices[indices[i]];
            const SgIm3DVertex& b = vertices[indices[i + 1]];
            const SgIm3DVertex& c = vertices[indices[i + 2]];
            if (!keep(a))
                continue;
            // Half the cross product of two edges: (0,0), (2,0), (0,2) gives 0.5 x |2 x 2 - 0| =
            // 2. Height is ignored, so waves do not change the sum, and the absolute value makes
            // the winding irrelevant. Overlapping triangles count twice, which is how the tests
            // notice doubled water.
            area += 0.5 * std::fabs((static_cast<double>(b.position.x) - a.position.x) * (c.position.y - a.position.y) -
                                    (static_cast<double>(c.position.x) - a.position.x) * (b.position.y - a.position.y));
        }
        return area;
    }
};

std::vector<WaterFlush> g_waterFlushes;

void RecordWaterFlush(const SgIm3DVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount)
{
    // The batch is emptied and filled again after a flush, so its contents are copied and not
    // pointed to.
    g_waterFlushes.push_back({std::vector<SgIm3DVertex>(vertices, vertices + vertexCount),
                              std::vector<uint16_t>(indices, indices + indexCount)});
}

// Must differ from 90, the alpha by which the filters below know the second pass.
constexpr uint8_t kWaterAlpha = 200;

class WaterRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        InitSineTable();
        g_waterFlushes.clear();
        CWaterSurface::batchObserver = RecordWaterFlush;
        CWaterSurface::Clear();
        CWaterSurface::outerCellCount = 0;
        CWeatherSystem::waveScale = 1.0f;
        CFrameClock::gameTimeMs = 1234;
        CFrameClock::timeStep = 1.0f;
        CEnvironmentCycle::current.water[0] = CEnvironmentCycle::current.water[1] = 100.0f;
        CEnvironmentCycle::current.water[2] = 100.0f;
        CEnvironmentCycle::current.water[3] = kWaterAlpha;
        currentArea = 0;
        CGameCamera::SetSphereTestRadius(100000.0f);
        // The camera stands over the origin, so the 96 x 96 detail window spans -48 to 48 in x and
        // y.
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 20);
    }
    void TearDown() override
    {
        CWaterSurface::batchObserver = nullptr;
        CWaterSurface::Clear();
        CWaterSurface::outerCellCount = 0;
        // Set back here as well because a failed ASSERT can leave a test before it restores the
        // switch.
        CWaterSurface::waterSubdivideFlat = true;
        CWeatherSystem::waveScale = 0.3f;
        CFrameClock::gameTimeMs = 0;
        CEnvironmentCycle::current = CEnvironmentRecord{};
        currentArea = 0;
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
        g_waterFlushes.clear();
    }

    // A quad of the tables, marked to be drawn.
    static void Quad(float x0, float y0, float x1, float y1, float height, float bigWaves = 1.0f)
    {
        auto corner = [&](float x, float y) { return CWaterFileVertex{x, y, height, 0, 0, bigWaves, 0}; };
        // The corners go row by row, not around the rim: low y first, then high y, each from low x
        // to high x.
        const CWaterFileVertex corners[4] = {corner(x0, y0), corner(x1, y0), corner(x0, y1), corner(x1, y1)};
        CWaterSurface::AddQuad(corners, 1);
        // Render skips polygons without this flag and Update is not run here, so the entry just
        // added, the last in the table, is marked by hand.
        CWaterSurface::quads[CWaterSurface::quadCount - 1].flags |= WATERPOLY_DRAW;
    }
    static void Triangle(float x0, float x1, float yBase, float xApex, float yApex)
    {
        auto corner = [&](float x, float y) { return CWaterFileVertex{x, y, 0, 0, 0, 1, 0}; };
        const CWaterFileVertex corners[3] = {corner(x0, yBase), corner(x1, yBase), corner(xApex, yApex)};
        CWaterSurface::AddTriangle(corners, 1);
        CWaterSurface::triangles[CWaterSurface::triangleCount - 1].flags |= WATERPOLY_DRAW;
    }
    static void ExpectWithinBatch()
    {
        // 2048 vertices and 4096 indices are the batch's limits. Indices count from the start of
        // their own flush, so each must be below that flush's vertex count.
        for (const WaterFlush& f : g_waterFlushes) {
            EXPECT_LE(f.vertices.size(), 2048u);
            EXPECT_LE(f.indices.size(), 4096u);
            for (uint16_t i : f.indices)
                ASSERT_LT(i, f.vertices.size());
        }
    }

    testkit::SceneEngineScope engine;
    testkit::Im2DRecording recording;
};

auto kAll = [](const SgIm3DVertex&) { return true; };
// Flat water is drawn twice over the same area, the second time with alpha 90. Detailed water has
// a single pass without that alpha, so kFirstPass takes in both the detailed pieces and the first
// flat pass.
auto kSecondPass = [](const SgIm3DVertex& v) { return v.colour[3] == 90; };
auto kFirstPass = [](const SgIm3DVertex& v) { return v.colour[3] != 90; };

TEST_F(WaterRenderTest, OnlyTheInsideOfAQuadStraddlingTheDetailWindowIsTessellated)
{
    // Of the 200 x 200 = 40000 units, 9216 lie in the window and are detailed, which leaves 30784
    // for each flat pass.
    Quad(-100, -100, 100, 100, 0);
    CWaterSurface::Render();
    ExpectWithinBatch();
    double detailed = 0, flatFirst = 0, flatSecond = 0;
    int32_t detailedFlushes = 0;
    for (const WaterFlush& f : g_waterFlushes) {
        // One vertex with alpha 90 marks a flush as flat; the others are pieces of the window.
        if (f.HasAlpha(90)) {
            flatFirst += f.Area(kFirstPass);
            flatSecond += f.Area(kSecondPass);
            continue;
        }
        detailedFlushes++;
        detailed += f.Area(kAll);
        // The 96 x 96 window takes more than one batch: it is cut into four 48 x 48 pieces on the 2-unit lattice.
        EXPECT_EQ(f.vertices.size(), 25u * 25u);
        // A side of 48 has 24 cells and 25 points, so a piece takes 625 vertices and 3456 indices.
        // The uncut window would need 49 x 49 = 2401 vertices and 13824 indices, too many on both
        // counts.
        EXPECT_EQ(f.indices.size(), 6u * 24u * 24u);
        for (const SgIm3DVertex& v : f.vertices) {
            EXPECT_GE(v.position.x, -48.0f);
            EXPECT_LE(v.position.x, 48.0f);
            EXPECT_GE(v.position.y, -48.0f);
            EXPECT_LE(v.position.y, 48.0f);
            // Points lie on even world coordinates, so neighbouring pieces meet at the same points
            // along their edges.
            EXPECT_EQ(std::fmod(v.position.x, 2.0f), 0.0f);
        }
    }
    EXPECT_EQ(detailedFlushes, 4);
    EXPECT_NEAR(detailed, 96.0 * 96.0, 1e-3);
    EXPECT_NEAR(flatFirst, 200.0 * 200.0 - 96.0 * 96.0, 1e-3);
    EXPECT_NEAR(flatSecond, flatFirst, 1e-3);
    // Drawn once: the flag is cleared.
    EXPECT_EQ(CWaterSurface::quads[0].flags & WATERPOLY_DRAW, 0);
}

TEST_F(WaterRenderTest, APieceWithinTheBatchIsTessellatedWhole)
{
    // 40 x 40 lies wholly inside the window and needs 441 vertices and 2400 indices, so it fits
    // one batch uncut and has no flat part.
    Quad(-20, -30, 20, 10, 0);
    CWaterSurface::Render();
    ASSERT_EQ(g_waterFlushes.size(), 1u);
    EXPECT_EQ(g_waterFlushes[0].vertices.size(), 21u * 21u);
    EXPECT_EQ(g_waterFlushes[0].indices.size(), 6u * 20u * 20u);
    // Waves near the camera.
    bool waved = false;
    for (const SgIm3DVertex& v : g_waterFlushes[0].vertices)
        waved = waved || v.position.z != 0.0f;
    EXPECT_TRUE(waved);
}

TEST_F(WaterRenderTest, FlatPiecesOf169OrMoreAreHalvedAndEveryBatchStaysWithinItsSize)
{
    // A side of 169 or more is halved until it is shorter: 169 becomes two of 84.5, while 400
    // becomes 200 and then 100, four pieces per side and 16 in the square.
    struct Case {
        const char* what;
        float width, height;
        bool subdivide;
        size_t pieces;
    } cases[] = {
        {"168 wide", 168, 100, true, 1},
        {"169 wide", 169, 100, true, 2},
        {"169 high", 100, 169, true, 2},
        {"400 by 400", 400, 400, true, 16},
        {"no subdividing", 400, 400, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_waterFlushes.clear();
        CWaterSurface::Clear();
        CWaterSurface::waterSubdivideFlat = c.subdivide;
        // At 1000 the quad is far outside the detail window, so it is drawn flat and keeps its
        // height of 2.
        Quad(1000, 1000, 1000 + c.width, 1000 + c.height, 2);
        CWaterSurface::Render();
        ASSERT_EQ(g_waterFlushes.size(), 1u);
        // Two passes of four vertices each.
        EXPECT_EQ(g_waterFlushes[0].vertices.size(), 8 * c.pieces);
        EXPECT_NEAR(g_waterFlushes[0].Area(kSecondPass), c.width * c.height, 1e-3);
        for (const SgIm3DVertex& v : g_waterFlushes[0].vertices)
            EXPECT_EQ(v.position.z, 2.0f);
    }
    CWaterSurface::waterSubdivideFlat = true;

    g_waterFlushes.clear();
    CWaterSurface::Clear();
    // Lays 300 tiles of 5 x 5 in ten rows of thirty; k = 31 starts at (1005, 1005). At 8 vertices
    // each they need 2400, more than one batch holds.
    for (int32_t k = 0; k < 300; k++)
        Quad(1000.0f + 5.0f * (k % 30), 1000.0f + 5.0f * (k / 30), 1005.0f + 5.0f * (k % 30),
             1005.0f + 5.0f * (k / 30), 1);
    CWaterSurface::Render();
    EXPECT_GE(g_waterFlushes.size(), 2u);
    ExpectWithinBatch();
    // The total over the flushes shows that no tile is lost or repeated where one batch ends and
    // the next begins.
    size_t vertices = 0;
    for (const WaterFlush& f : g_waterFlushes)
        vertices += f.vertices.size();
    EXPECT_EQ(vertices, 300u * 8u);
}

TEST_F(WaterRenderTest, ATriangleIsCoveredOnceWithItsPartInTheWindowWaved)
{
    // Apex over corner 0: the window's lower-left half lies in it.
    Triangle(-100, 100, -100, -100, 100);
    CWaterSurface::Render();
    ExpectWithinBatch();
    double first = 0;
    bool waved = false;
    for (const WaterFlush& f : g_waterFlushes) {
        first += f.Area(kFirstPass);
        for (const SgIm3DVertex& v : f.vertices) {
            if (v.position.z != 0.0f) {
                waved = true;
                // The long side runs from (100, -100) to (-100, 100), on the line x + y = 0, so
                // waved points must lie on or below it.
                EXPECT_LE(v.position.x + v.position.y, 1e-3f);
                EXPECT_GE(v.position.x, -48.0f);
                EXPECT_LE(v.position.y, 48.0f);
            }
        }
    }
    // The filter adds the waved part to the first flat pass, so a gap or an overlap at the
    // window's edge would move the sum away from 20000.
    EXPECT_NEAR(first, 200.0 * 200.0 / 2.0, 1e-2);
    EXPECT_TRUE(waved);
}

TEST_F(WaterRenderTest, NothingIsDrawnInOtherInteriorsAndTheSeaBedLiesUnderTheOpenSea)
{
    Quad(-20, -20, 20, 20, 0);
    currentArea = 1;
    CWaterSurface::Render();
    EXPECT_TRUE(g_waterFlushes.empty());
    // The flag is cleared only by drawing, so it is still set after a Render that drew nothing.
    EXPECT_NE(CWaterSurface::quads[0].flags & WATERPOLY_DRAW, 0);

    // The grid's edge is at x = -3000. An outer cell's bed ends there and has 16 quads with the
    // camera near, one with it far; a border cell's bed is a strip reaching 20 inside, to -2980.
    struct Case {
        const char* what;
        int16_t cellX, cellY;
        CVec3 camera;
        size_t seaBedQuads;
        float maxX;
    } cases[] = {
        {"an outer cell near", -1, 5, {-3250, -250, 10}, 16, -3000},
        {"an outer cell far", -1, 5, {-2500, -250, 10}, 1, -3000},
        {"a border cell's strip", 0, 5, {-2750, -250, 10}, 4, -2980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Area 5 draws the sea as area 0 does, whereas area 1 above draws nothing.
        currentArea = 5;
        CWaterSurface::Clear();
        g_waterFlushes.clear();
        CWaterSurface::outerCellCount = 1;
        CWaterSurface::outerCells[0][0] = c.cellX;
        CWaterSurface::outerCells[0][1] = c.cellY;
        CGameCamera::cameraMatrix.position = c.camera;
        CWaterSurface::Render();
        ASSERT_FALSE(g_waterFlushes.empty());
        // The sea bed is flushed on its own before any water, so it is the first record and the
        // search for open sea starts at the second.
        const WaterFlush& bed = g_waterFlushes[0];
        EXPECT_EQ(bed.vertices.size(), 4 * c.seaBedQuads);
        for (const SgIm3DVertex& v : bed.vertices) {
            EXPECT_EQ(v.position.z, -70.0f);
            EXPECT_EQ(v.colour[0], 80);
            EXPECT_LE(v.position.x, c.maxX + 1e-3f);
        }
        // The open sea beyond the grid is drawn at height 0.
        bool sea = false;
        for (size_t k = 1; k < g_waterFlushes.size(); k++)
            for (const SgIm3DVertex& v : g_waterFlushes[k].vertices)
                sea = sea || v.position.x < -3000.0f;
        // Only an outer cell has open sea beyond the edge; the border cell must give none.
        EXPECT_EQ(sea, c.cellX < 0);
    }
}

// The sea bed, the water and its cuts are collected in the world effects' shared batch: every flush is one counted
// draw of it, and the batch is left empty.
TEST_F(WaterRenderTest, EveryFlushIsOneDrawOfTheSharedBatch)
{
    Quad(-100, -100, 100, 100, 0);
    CWaterSurface::outerCellCount = 1;
    CWaterSurface::outerCells[0][0] = -1;
    CWaterSurface::outerCells[0][1] = 5;
    // Zeroed so that the value compared below can only come from this Render.
    RenderScratchBuffer.lastDrawIndexCount = 0;
    // The counter runs on across tests, so only its growth is compared.
    const uint32_t drawsBefore = CFrameStats::ms_stats.drawCalls;
    CWaterSurface::Render();
    // One for the bed, four detailed and at least one flat make 6. The assertion also ensures that
    // back() below has a flush to return.
    ASSERT_GE(g_waterFlushes.size(), 6u) << "the sea bed, four detailed pieces and the flat rest";
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, drawsBefore + g_waterFlushes.size());
    EXPECT_EQ(RenderScratchBuffer.lastDrawIndexCount, static_cast<int32_t>(g_waterFlushes.back().indices.size()));
    EXPECT_EQ(RenderScratchBuffer.vertexCount, 0) << "the batch is left empty";
}

} // namespace
