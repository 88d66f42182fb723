/*
 * Checks the water surface code from the reading of its polygon file to the questions asked of it:
 * height, waves, normal, depth, sea crossing, visible cells and flow. Many tests build the file's
 * text in memory; the fixture writes it to a temporary data folder and loads it into the static
 * tables of CWaterSurface, which the test then reads or queries. Wave scale, game clock, camera
 * position and current area are global inputs, so a test sets them before the call. The fixture
 * resets this shared state around each test, because it outlives the fixture object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/SineTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"
#include "testkit/WaterFileWriter.h"

namespace {

using testkit::WaterCorner;

class WaterSurfaceTest : public ::testing::Test {
protected:
    // Waves are switched off and the clock stands at 0, so a height query gives the flat height
    // from the file and can be compared with plain numbers. A test about waves has to raise
    // waveScale itself.
    void SetUp() override
    {
        InitSineTable();
        folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        CWeatherSystem::waveScale = 0.0f;
        CFrameClock::gameTimeMs = 0;
        CWaterSurface::waveClockOrigin = 0;
        CWaterSurface::waterFileIndex = 0;
    }
    // What the tests change is static and would leak into whichever test runs next. The wave scale
    // goes back to 0.3, the value the weather code also gives when there is no wind, and not to
    // the 0 that SetUp uses.
    void TearDown() override
    {
        CWaterSurface::Clear();
        CWaterSurface::waterFileIndex = 0;
        CWaterSurface::waveClockOrigin = 0;
        CWeatherSystem::waveScale = 0.3f;
        CFrameClock::gameTimeMs = 0;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 0;
        currentArea = 0;
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
        CWaterSurface::flowX = CWaterSurface::flowY = CWaterSurface::targetFlowX = CWaterSurface::targetFlowY = 0;
        CWaterSurface::outerCellCount = 0;
    }
    // The order matters: the file has to be on disk before the index is reset, and both come
    // before the surface is loaded. A second call within one test replaces the polygons of the
    // first, which the tests that load several files rely on.
    void Load(const testkit::WaterFileWriter& file, const char* name = "DATA/water.dat")
    {
        folders.WriteData(name, file.Text());
        OsBundleIndexReset();
        CWaterSurface::Load();
    }

    // The answer of every polygon in order, quads before triangles: what a cell's list must give.
    static bool BruteForce(float x, float y, float z, float* height)
    {
        // The first polygon that accepts the point ends the search, so file order decides between
        // overlapping polygons. At (75, 75) with z 35, quad 0 lies at 9.25 and is too far below,
        // so the search goes on to quad 6 and gives 20.
        for (int32_t q = 0; q < CWaterSurface::quadCount; q++)
            if (CWaterSurface::SampleQuad(CWaterSurface::quads[q], x, y, z, height, nullptr, nullptr))
                return true;
        for (int32_t t = 0; t < CWaterSurface::triangleCount; t++)
            if (CWaterSurface::SampleTriangle(CWaterSurface::triangles[t], x, y, z, height, nullptr, nullptr))
                return true;
        return false;
    }

    // gtest builds a new fixture object for each test, so one test's folders object is not shared
    // with another.
    testkit::TempFolders folders;
};

// A file with every line form: quads with and without flags, both triangle shapes, shallow, hidden and overlapping
// polygons, a corner at the world's edge, comments, a short line and polygons that are no rectangles.
testkit::WaterFileWriter SampleFile()
{
    // The order of the calls fixes the indices that other tests use, such as quads[5] for the one
    // at the edge. A new polygon in the middle shifts them and also changes the expected counts of
    // 7 quads, 2 triangles and 32 vertices.
    testkit::WaterFileWriter w;
    // 0: heights 4, 6, 8, 10 at its corners.
    w.Quad({WaterCorner{-100, -100, 4}, WaterCorner{100, -100, 6}, WaterCorner{-100, 100, 8},
            WaterCorner{100, 100, 10}});
    // Comment and empty lines must not take a place in the numbering: the next rectangle is still
    // quad 1.
    w.Line("* a comment");
    w.Line("; another");
    w.Line("");
    // 1 and 2: no flags value; sharing their corners at x = 300.
    w.Rectangle(200, 0, 300, 100, 2, -1);
    // Starts at x = 300 where the rectangle before it ends, with the same height, so two of its
    // corners are already in the vertex table and only two are added.
    w.Rectangle(300, 0, 400, 100, 2, -1);
    // 3: shallow; 4: hidden; given in another corner order.
    w.Rectangle(-400, -400, -300, -300, 0, testkit::kWaterFileVisible | testkit::kWaterFileShallow);
    // The corners come as two diagonal pairs instead of row by row, so the reader has to sort them
    // by position. The flags value 0 is what makes the quad hidden; leaving the value out, as -1
    // does here, gives an ordinary visible one.
    w.Quad({WaterCorner{500, 500, 1}, WaterCorner{400, 400, 1}, WaterCorner{400, 500, 1}, WaterCorner{500, 400, 1}},
           0);
    // 5: reaches the edge; its corners at x = 3000 are stored at height 0.
    w.Rectangle(2900, 0, 3000, 100, 7, testkit::kWaterFileVisible, 0.5f, 0.25f);
    // 6: over quad 0 in the same cells.
    w.Rectangle(50, 50, 150, 150, 20);
    // Too few numbers for a polygon. The line has to be passed over without ending the read, since
    // the triangles further down are still expected.
    w.Line("1 2 3");
    // Not rectangles: a slanted edge; all x equal.
    w.Quad({WaterCorner{0, 500, 1}, WaterCorner{100, 520, 1}, WaterCorner{0, 600, 1}, WaterCorner{100, 600, 1}});
    // Neither this quad nor the slanted one above is stored, so they add nothing to the quad or
    // vertex counts.
    w.Quad({WaterCorner{0, 700, 1}, WaterCorner{0, 800, 1}, WaterCorner{0, 900, 1}, WaterCorner{0, 950, 1}});
    // Triangles: corner 2 above corner 0, then above corner 1 (given out of order).
    w.Triangle({WaterCorner{1000, 1000, 3}, WaterCorner{1100, 1000, 3}, WaterCorner{1000, 1100, 3}});
    w.Triangle({WaterCorner{1300, 1100, 3}, WaterCorner{1300, 1000, 3}, WaterCorner{1200, 1000, 3}}, -1);
    return w;
}

// First checks the tables themselves, then uses them as their own reference: the quick lookup by
// cell must agree with a plain search through all polygons over the whole map.
TEST_F(WaterSurfaceTest, TheFileGivesPolygonsSharedVerticesAndCellListsThatMatchEveryPolygon)
{
    Load(SampleFile());
    EXPECT_EQ(CWaterSurface::quadCount, 7);
    EXPECT_EQ(CWaterSurface::triangleCount, 2);
    // 4 + 4 + 2 (two shared) + 4 + 4 + 4 + 4 + 3 + 3.
    EXPECT_EQ(CWaterSurface::vertexCount, 32);
    EXPECT_FALSE(CWaterSurface::fileTooBig);
    // The file's flags and the stored flags are different sets. Visible plus shallow becomes
    // WATERPOLY_SHALLOW, 0 becomes WATERPOLY_HIDDEN, and a missing value becomes 0.
    EXPECT_EQ(CWaterSurface::quads[3].flags, WATERPOLY_SHALLOW);
    EXPECT_EQ(CWaterSurface::quads[4].flags, WATERPOLY_HIDDEN);
    EXPECT_EQ(CWaterSurface::quads[1].flags, 0);
    // Corner 1 is one of the two at x = 3000. The file gave it height 7 and wave factors 0.5 and
    // 0.25, but it is stored with the open sea's values 0, 1 and 0, so that the water meets the
    // sea without a step.
    const CWaterVertex& edge = CWaterSurface::vertices[CWaterSurface::quads[5].vertices[1]];
    EXPECT_EQ(edge.x, 3000);
    EXPECT_EQ(edge.height, 0.0f);
    EXPECT_EQ(edge.bigWaves, 1.0f);
    EXPECT_EQ(edge.smallWaves, 0.0f);

    // Every cell's entry or list answers as all polygons in order do.
    for (float x = -2987.5f; x < 3000.0f; x += 25.0f)
        for (float y = -2987.5f; y < 3000.0f; y += 25.0f)
            for (float z : {-30.0f, -8.0f, 1.0f, 5.0f, 12.0f, 24.0f}) {
                // The x and y samples are odd multiples of 12.5, while the corners in the file lie
                // on multiples of 50 apart from the skipped quad's 520. No sample therefore falls
                // on a straight border, where two neighbours could both claim it. The range stops
                // short of 3000 because beyond it the open sea answers, which the plain search
                // knows nothing about.
                float expected = -1.0f, got = -1.0f;
                const bool want = BruteForce(x, y, z, &expected);
                ASSERT_EQ(CWaterSurface::SampleBaseHeight(x, y, z, &got), want) << x << " " << y << " " << z;
                if (want) {
                    // The heights are compared without a tolerance: the same polygon sampled at
                    // the same point has to give the same bits.
                    ASSERT_EQ(got, expected) << x << " " << y << " " << z;
                }
            }
}

TEST_F(WaterSurfaceTest, BaseHeightQueries)
{
    Load(SampleFile());
    // Quad 0 is a plane rising by 2 along x and 4 along y, so at (-50, -50), a quarter of the way
    // in both, the height is 4 + 0.5 + 1 = 5.5. At x = 2950, halfway to the edge, height 7 falls
    // to 3.5, the big factor 0.5 rises to 0.75 and the small one 0.25 falls to 0.125. From 3000
    // outwards the open sea answers at height 0 even for z = 50, though a polygon already refuses
    // a point 25 above it.
    struct Case {
        const char* what;
        float x, y, z;
        bool found;
        float height, big, small;
    } cases[] = {
        {"below the world's edge in x", -3001, 0, 50, true, 0, 1, 0},
        {"at the edge in x", 3000, 0, 50, true, 0, 1, 0},
        {"at the edge in y", 0, 3000, -50, true, 0, 1, 0},
        {"an empty cell", -2000, -2000, 0, false, 0, 0, 0},
        {"first triangle of a quad", -50, -50, 5, true, 5.5f, 0, 0},
        {"second triangle of a quad", 75, -25, 5, true, 7.25f, 0, 0},
        {"10 below a polygon", -50, -50, -4.5f, true, 5.5f, 0, 0},
        {"25 above a polygon", -50, -50, 30.5f, false, 0, 0, 0},
        {"10 below a shallow polygon", -350, -350, -10, false, 0, 0, 0},
        {"5 below a shallow polygon", -350, -350, -5, true, 0, 0, 0},
        {"a hidden polygon still counts", 450, 450, 1, true, 1, 0, 0},
        {"of two bodies the first holding z", 75, 75, 9, true, 9.25f, 0, 0},
        {"of two bodies the one holding z", 75, 75, 35, true, 20, 0, 0},
        {"interpolated towards the edge", 2950, 0, 3, true, 3.5f, 0.75f, 0.125f},
        {"a triangle over corner 0", 1020, 1020, 3, true, 3, 0, 0},
        {"beyond its slanted edge", 1090, 1090, 3, false, 0, 0, 0},
        {"a triangle over corner 1", 1280, 1020, 3, true, 3, 0, 0},
        {"beyond that slanted edge", 1220, 1080, 3, false, 0, 0, 0},
        {"a skipped slanted quad", 50, 550, 1, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // None of the expected results is -1, so a value that was not written shows up as a
        // failure.
        float height = -1, big = -1, small = -1;
        ASSERT_EQ(CWaterSurface::SampleBaseHeight(c.x, c.y, c.z, &height, &big, &small), c.found);
        if (!c.found)
            continue;
        EXPECT_NEAR(height, c.height, 1e-4f);
        EXPECT_NEAR(big, c.big, 1e-4f);
        EXPECT_NEAR(small, c.small, 1e-4f);
        // The height pointer may be null and the two factor pointers left out; the answer must
        // stay the same.
        EXPECT_EQ(CWaterSurface::SampleBaseHeight(c.x, c.y, c.z, nullptr), true);
    }
}

// The base query still accepts a point 10 below a polygon, so the limit of 3 belongs to
// SampleHeight. With the surface at 2, z = -2 is 4 below and refused, while z = -0.5 is 2.5 below
// and accepted.
TEST_F(WaterSurfaceTest, MoreThanThreeBelowTheSurfaceFindsNoneUnlessAnyDepthIsAsked)
{
    Load(testkit::WaterFileWriter().Rectangle(200, 0, 300, 100, 2, -1));
    float height = -1;
    EXPECT_FALSE(CWaterSurface::SampleHeight(250, 50, -2, &height));
    // A refused query still writes 0 to the height, so a caller must look at the return value and
    // not at the number.
    EXPECT_EQ(height, 0.0f);
    EXPECT_TRUE(CWaterSurface::SampleHeight(250, 50, -2, &height, CWaterSurface::kAnyDepth));
    EXPECT_EQ(height, 2.0f);
    EXPECT_TRUE(CWaterSurface::SampleHeight(250, 50, -0.5f, &height));
    EXPECT_EQ(height, 2.0f);
    // Asking for any depth lifts the limit only; where there is no polygon the answer is still no.
    EXPECT_FALSE(CWaterSurface::SampleHeight(-1000, -1000, 0, &height, CWaterSurface::kAnyDepth));
}

TEST_F(WaterSurfaceTest, TheSaveSettingPicksTheFile)
{
    // The two files differ in their number of quads, 1 against 2, and that number tells which one
    // was read.
    folders.WriteData("DATA/water1.dat", testkit::WaterFileWriter().Rectangle(0, 0, 100, 100, 1).Text());
    const testkit::WaterFileWriter main = testkit::WaterFileWriter().Rectangle(0, 0, 100, 100, 1).Rectangle(
        200, 0, 300, 100, 1);
    // Only index 1 selects water1.dat. The values 7 and -1, which a damaged save could hold, fall
    // back to the main file as 0 does.
    for (int32_t index : {0, 1, 7, -1}) {
        SCOPED_TRACE(index);
        CWaterSurface::waterFileIndex = index;
        Load(main);
        EXPECT_EQ(CWaterSurface::quadCount, index == 1 ? 1 : 2);
    }
}

TEST_F(WaterSurfaceTest, TheReaderStopsAtTheTablesSizesAndSaysTheFileIsTooBig)
{
    struct Case {
        const char* what;
        testkit::WaterFileWriter file;
        int32_t quads, triangles;
    };
    // Each file is one step too large for a different table. The expected numbers are the polygons
    // accepted before the reader stopped, so the last one or the list entries are cut and not the
    // whole file.
    Case cases[4] = {{"302 quads sharing edges", {}, 301, 0},
                     {"256 quads of four new corners", {}, 255, 0},
                     {"7 triangles", {}, 0, 6},
                     {"5 quads over every cell", {}, 5, 0}};
    // Neighbours touch, so a quad after the first adds only two corners: 301 quads need 604
    // vertices. This makes the quad table the one that runs out.
    for (int32_t k = 0; k < 302; k++)
        cases[0].file.Rectangle(5.0f * k, 0, 5.0f * k + 5, 5, 1);
    // The quads are 4 wide at a spacing of 5, so no corner is shared and 255 quads already take
    // 1020 vertices. The stop comes well before the 301 quads of the first case.
    for (int32_t k = 0; k < 256; k++)
        cases[1].file.Rectangle(5.0f * k, 0, 5.0f * k + 4, 5, 1);
    for (int32_t k = 0; k < 7; k++)
        cases[2].file.Triangle({WaterCorner{10.0f * k, 0, 1}, WaterCorner{10.0f * k + 5, 0, 1},
                                WaterCorner{10.0f * k, 5, 1}});
    // The quads end at 2990, short of the edge at 3000 where corners would be stored at height 0.
    // All five are accepted; what runs out here is the room for cell lists.
    for (int32_t k = 0; k < 5; k++)
        cases[3].file.Rectangle(-2990, -2990, 2990, 2990, 10.0f * k);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.file);
        EXPECT_TRUE(CWaterSurface::fileTooBig);
        EXPECT_EQ(CWaterSurface::quadCount, c.quads);
        EXPECT_EQ(CWaterSurface::triangleCount, c.triangles);
        EXPECT_LE(CWaterSurface::vertexCount, CWaterSurface::kMaxVertices);
        EXPECT_LE(CWaterSurface::listEntryCount, CWaterSurface::kMaxListEntries);
        // What was taken still answers.
        float height = 0;
        // The point (1, 1) lies in the first polygon of each of the four files.
        EXPECT_TRUE(CWaterSurface::SampleBaseHeight(1, 1, 1, &height));
    }
    // Looks at the tables left by the last load, so the case that fills the cell lists has to stay
    // at the end of the array.
    EXPECT_EQ(CWaterSurface::listEntryCount, CWaterSurface::kMaxListEntries);
}

TEST_F(WaterSurfaceTest, WavesFollowTheClockAndTheLattice)
{
    CWeatherSystem::waveScale = 0.0f;
    EXPECT_EQ(CWaterSurface::AddWaves(13.3f, -7.1f, 1, 1, nullptr), 0.0f);

    CWeatherSystem::waveScale = 1.0f;
    CFrameClock::gameTimeMs = 777777;
    // Makes the present game time the start of the waves. The game time 777777 is no whole number
    // of periods, so the 0 expected at the origin depends on this call.
    CWaterSurface::RestartWaves();
    EXPECT_EQ(CWaterSurface::AddWaves(0, 0, 1, 0, nullptr), 0.0f);

    // All coordinates are even and so lie on the wave lattice, whose squares are 2 wide. Negative
    // and far points are included because the lattice repeats across the map.
    const float points[][2] = {{0, 0}, {2, 4}, {14, -22}, {-36, 10}, {126, 302}, {-1000, -998}, {2, 2}};
    for (uint32_t t : {0u, 1234u, 4999u, 77000u}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::to_string(t) + " " + std::to_string(p[0]) + " " + std::to_string(p[1]));
            CFrameClock::gameTimeMs = 777777 + t;
            // The two factors separate the trains: 1 and 0 gives the long one, 0 and 1 the two
            // short ones together.
            const float big = CWaterSurface::AddWaves(p[0], p[1], 1, 0, nullptr);
            const float small = CWaterSurface::AddWaves(p[0], p[1], 0, 1, nullptr);
            // Mirror images on the lattice.
            EXPECT_EQ(CWaterSurface::AddWaves(-p[0], p[1], 1, 0, nullptr), big);
            EXPECT_EQ(CWaterSurface::AddWaves(p[0], -p[1], 0, 1, nullptr), small);
            // The long train repeats every 5000 ms, the two short ones every 3500 and 3000 ms.
            CFrameClock::gameTimeMs = 777777 + t + 5000;
            EXPECT_EQ(CWaterSurface::AddWaves(p[0], p[1], 1, 0, nullptr), big);
            // The short trains come back together only after a common multiple of their periods:
            // 21000 ms is 6 times 3500 and 7 times 3000.
            CFrameClock::gameTimeMs = 777777 + t + 21000;
            EXPECT_EQ(CWaterSurface::AddWaves(p[0], p[1], 0, 1, nullptr), small);
        }
    }
    // The comparisons above would also hold if AddWaves returned 0 everywhere, so at least one
    // point has to move.
    bool moved = false;
    for (const auto& p : points) {
        CFrameClock::gameTimeMs = 777777 + 1000;
        moved = moved || CWaterSurface::AddWaves(p[0], p[1], 1, 1, nullptr) != 0.0f;
    }
    EXPECT_TRUE(moved);
}

// A point at the end of the float range or beyond it (a script may ask for any) reads the wave tables at a defined
// place: the largest floats give a finite height, infinities and not-a-numbers end without a wrong conversion.
TEST_F(WaterSurfaceTest, WavesAtPointsBeyondTheFloatRangeStayInTheTables)
{
    CWeatherSystem::waveScale = 1.0f;
    CFrameClock::gameTimeMs = 4321;
    constexpr float kMax = std::numeric_limits<float>::max();
    for (const float x : {kMax, -kMax, 3.0e38f})
        for (const float y : {0.0f, kMax, -2.5e38f}) {
            CVec3 n;
            EXPECT_TRUE(std::isfinite(CWaterSurface::AddWaves(x, y, 1.0f, 1.0f, &n))) << x << " " << y;
        }
    for (const float odd : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        // The result is not compared. Converting an infinity or a not-a-number to an integer is
        // undefined in C++, so what counts is that the call gets through without doing so.
        CWaterSurface::AddWaves(odd, 5.0f, 1.0f, 1.0f, nullptr);
        CWaterSurface::AddWaves(5.0f, odd, 1.0f, 1.0f, nullptr);
    }
}

// Within one triangle of the lattice the surface is flat, so a small step along x and along y
// measures its slope, and a surface z = h(x, y) has the normal (-dh/dx, -dh/dy, 1) brought to unit
// length.
TEST_F(WaterSurfaceTest, TheNormalIsTheSlopeOfTheWaveTriangle)
{
    CWeatherSystem::waveScale = 1.0f;
    CFrameClock::gameTimeMs = 2345;
    // Points well inside the lower and the upper triangle of their lattice square.
    const float points[][2] = {{10.3f, 20.4f}, {11.6f, 21.5f}, {-7.2f, 3.3f}, {-6.5f, 5.7f}, {101.1f, -55.3f}};
    // The step must stay inside the triangle of the starting point. Dividing by 0.01 also
    // multiplies rounding errors by 100, hence the wide tolerance of 2e-3 below.
    const float e = 0.01f;
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]));
        CVec3 n;
        const float h = CWaterSurface::AddWaves(p[0], p[1], 0.7f, 0.4f, &n);
        const float dx = (CWaterSurface::AddWaves(p[0] + e, p[1], 0.7f, 0.4f, nullptr) - h) / e;
        const float dy = (CWaterSurface::AddWaves(p[0], p[1] + e, 0.7f, 0.4f, nullptr) - h) / e;
        CVec3 expected(-dx, -dy, 1.0f);
        expected.MakeUnit();
        EXPECT_NEAR(n.x, expected.x, 2e-3f);
        EXPECT_NEAR(n.y, expected.y, 2e-3f);
        EXPECT_NEAR(n.z, expected.z, 2e-3f);
        EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
    }
}

TEST_F(WaterSurfaceTest, WavesRideOnTheFlatHeightWithTheFactorsThere)
{
    // All four corners carry the same factors, so interpolation gives 0.5 and 0.25 at any inner
    // point and AddWaves can be called with them directly.
    Load(testkit::WaterFileWriter().Rectangle(200, 0, 300, 100, 2, testkit::kWaterFileVisible, 0.5f, 0.25f));
    CWeatherSystem::waveScale = 1.0f;
    CFrameClock::gameTimeMs = 1500;
    float height = 0;
    CVec3 normal;
    ASSERT_TRUE(CWaterSurface::SampleHeight(251.5f, 33.7f, 1, &height, 0, &normal));
    EXPECT_FLOAT_EQ(height, 2.0f + CWaterSurface::AddWaves(251.5f, 33.7f, 0.5f, 0.25f, nullptr));
    // The open sea carries the long train alone.
    ASSERT_TRUE(CWaterSurface::SampleHeight(3100, 33.7f, 0, &height));
    EXPECT_FLOAT_EQ(height, CWaterSurface::AddWaves(3100, 33.7f, 1, 0, nullptr));
}

// No ground is loaded in this test, so the ground level is the fallback of -100 and the depth is 2
// - (-100) = 102.
TEST_F(WaterSurfaceTest, DepthIsTheWaterLevelAboveTheGroundOrMinus100)
{
    Load(testkit::WaterFileWriter().Rectangle(200, 0, 300, 100, 2));
    float depth = 0, level = 0, ground = 0;
    ASSERT_TRUE(CWaterSurface::GetDepth(CVec3(250, 50, 0), &depth, &level, &ground));
    EXPECT_EQ(level, 2.0f);
    EXPECT_EQ(ground, -100.0f);
    EXPECT_EQ(depth, 102.0f);
    // Each of the three outputs is optional.
    EXPECT_TRUE(CWaterSurface::GetDepth(CVec3(250, 50, 0), nullptr, nullptr, nullptr));
    EXPECT_FALSE(CWaterSurface::GetDepth(CVec3(-1000, -1000, 0), &depth, &level, &ground));
}

TEST_F(WaterSurfaceTest, ASeaCrossingIsFoundOverQuadsAndInTheOpenSeaCellHoldingIt)
{
    Load(SampleFile());
    // The crossing is with the plane z = 0, not with the polygon's own surface: quad 0 lies
    // between 4 and 10, yet the point found is at 0. From (2900, 90) to (3100, -10) the line
    // reaches 0 after nine tenths, at x = 3080 beyond the edge. In the last case it does so at x =
    // 2810, still inside the map where no quad lies, and nothing is found.
    struct Case {
        const char* what;
        CVec3 start, end;
        bool found;
        CVec3 point;
    } cases[] = {
        {"over a quad", {-50, 0, 10}, {-30, 0, -10}, true, {-40, 0, 0}},
        {"over a triangle only", {1020, 1020, 5}, {1020, 1020, -5}, false, {}},
        {"over an empty cell", {-2000, -2000, 5}, {-2000, -2000, -5}, false, {}},
        {"not reaching height 0", {-50, 0, 10}, {-30, 0, 1}, false, {}},
        {"the open sea", {3100, 0, 10}, {3200, 0, -10}, true, {3150, 0, 0}},
        {"crossing past the edge", {2900, -1000, 90}, {3100, -1000, -10}, true, {3080, -1000, 0}},
        {"crossing before the edge", {2800, -1000, 10}, {3100, -1000, -290}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVec3 point(-1, -1, -1);
        ASSERT_EQ(CWaterSurface::FindSeaCrossing(&point, c.start, c.end), c.found);
        if (c.found) {
            EXPECT_NEAR(point.x, c.point.x, 1e-3f);
            EXPECT_NEAR(point.y, c.point.y, 1e-3f);
            EXPECT_NEAR(point.z, 0.0f, 1e-3f);
        }
    }
}

// Height 950 divides outdoor from indoor water. Area 0 marks the quad at 900, while areas 3 and 5
// mark the quad and the triangle at 951.
TEST_F(WaterSurfaceTest, OutdoorsOnlyWaterAt950OrBelowIsMarkedAndIndoorsOnlyWaterAbove)
{
    Load(testkit::WaterFileWriter()
             .Rectangle(0, 0, 100, 100, 900)
             .Rectangle(0, 200, 100, 300, 951)
             .Rectangle(200, 0, 300, 100, 900, 0)
             .Triangle({WaterCorner{0, 400, 951}, WaterCorner{100, 400, 951}, WaterCorner{0, 450, 951}}));
    struct Case {
        int32_t area;
        bool low, high;
    } cases[] = {{0, true, false}, {5, false, true}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        // Marks stay set until they are cleared, so without this the result of one area would show
        // up in the next.
        for (CWaterQuad& quad : CWaterSurface::quads)
            quad.flags &= static_cast<uint8_t>(~WATERPOLY_DRAW);
        CWaterSurface::triangles[0].flags = 0;
        currentArea = c.area;
        CWaterSurface::MarkCellVisible(6, 6);
        EXPECT_EQ((CWaterSurface::quads[0].flags & WATERPOLY_DRAW) != 0, c.low);
        EXPECT_EQ((CWaterSurface::quads[1].flags & WATERPOLY_DRAW) != 0, c.high);
        // The hidden quad has the height that area 0 accepts, yet its flags must stay exactly as
        // they were loaded.
        EXPECT_EQ(CWaterSurface::quads[2].flags, WATERPOLY_HIDDEN);
        EXPECT_EQ((CWaterSurface::triangles[0].flags & WATERPOLY_DRAW) != 0, c.high);
    }
}

TEST_F(WaterSurfaceTest, BorderAndOuterCellsAreListedUpTo70)
{
    // The grid has cells 0 to 11 on each axis. The first two pairs are inner cells and are not
    // listed; the other six lie on the border or outside it.
    const int32_t cells[][2] = {{5, 5}, {1, 10}, {0, 5}, {11, 3}, {4, 11}, {-1, 6}, {12, 12}, {3, -40}};
    for (const auto& c : cells)
        CWaterSurface::VisitViewCell(c[0], c[1]);
    ASSERT_EQ(CWaterSurface::outerCellCount, 6);
    EXPECT_EQ(CWaterSurface::outerCells[0][0], 0);
    EXPECT_EQ(CWaterSurface::outerCells[5][1], -40);
    for (int32_t k = 0; k < 100; k++)
        CWaterSurface::VisitViewCell(-1 - k, 3);
    EXPECT_EQ(CWaterSurface::outerCellCount, CWaterSurface::kMaxOuterCells);
    // Six entries are taken, so 64 of the 100 further calls fit. The last of these has k = 63 and
    // stores -1 - 63 = -64; later cells are dropped.
    EXPECT_EQ(CWaterSurface::outerCells[69][0], -64);
}

// The flow moves by at most 0.001 per unit of time step. Going to 0.0035 takes three full steps
// and a short one that lands exactly on the target. In area 1 nothing may change, the list of
// outer cells included.
TEST_F(WaterSurfaceTest, TheFrameUpdateRunsOutdoorsAndInArea5AndMovesTheFlowTowardsItsTarget)
{
    CWaterSurface::targetFlowX = 0.0035f;
    CWaterSurface::targetFlowY = -0.0005f;
    CWaterSurface::outerCellCount = 3;
    CFrameClock::timeStep = 1.0f;
    currentArea = 1;
    CWaterSurface::Update();
    EXPECT_EQ(CWaterSurface::flowX, 0.0f);
    EXPECT_EQ(CWaterSurface::outerCellCount, 3);
    for (int32_t area : {0, 5}) {
        SCOPED_TRACE(area);
        CWaterSurface::flowX = CWaterSurface::flowY = 0;
        currentArea = area;
        CWaterSurface::Update();
        EXPECT_EQ(CWaterSurface::outerCellCount, 0);
        EXPECT_FLOAT_EQ(CWaterSurface::flowX, 0.001f);
        // Within one step it snaps.
        EXPECT_EQ(CWaterSurface::flowY, -0.0005f);
        CWaterSurface::Update();
        CWaterSurface::Update();
        EXPECT_FLOAT_EQ(CWaterSurface::flowX, 0.003f);
        CWaterSurface::Update();
        EXPECT_EQ(CWaterSurface::flowX, 0.0035f);
    }
}

TEST_F(WaterSurfaceTest, TheNearestWavyWaterAndTheFlowOfTheNearestCorner)
{
    Load(testkit::WaterFileWriter());
    CWaterSurface::UpdateNearestWater();
    EXPECT_EQ(CWaterSurface::nearestWaterDistance, CWaterSurface::kNoWaterDistance);

    testkit::WaterFileWriter w;
    w.Rectangle(100, 0, 200, 100, 4);   // flat, nearest
    // One corner with a wave factor is enough to make the whole quad count as wavy.
    w.Quad({WaterCorner{300, 0, 6, 0, 0, 0, 0.5f}, WaterCorner{400, 0, 6, 1, 0}, WaterCorner{300, 100, 6},
            WaterCorner{400, 100, 6}});
    w.Rectangle(-500, 0, -350, 100, 2, testkit::kWaterFileVisible, 1, 0);
    w.Quad({WaterCorner{100, -100, 4, 0.5f, 0.25f}, WaterCorner{200, -100, 4, -1, 0}, WaterCorner{100, -20, 4},
            WaterCorner{200, -20, 4}});
    Load(w);
    CGameCamera::cameraMatrix.position = CVec3(0, 10, 50);
    CWaterSurface::UpdateNearestWater();
    // The flat water at x = 100 is nearer but does not count, and the wavy water on the other side
    // is 350 away. The camera's height of 50 plays no part, or the distance would be more than
    // 300.
    EXPECT_FLOAT_EQ(CWaterSurface::nearestWaterDistance, 300.0f);
    EXPECT_EQ(CWaterSurface::nearestWaterHeight, 6.0f);
    EXPECT_EQ(CWaterSurface::targetFlowX, 0.0f);

    // The camera is about 32 from the corner at (100, -100) and farther from the others, so that
    // corner's flow becomes the target as it stands, without blending. This quad has no waves,
    // which shows that flow and nearest wavy water are looked up independently.
    CGameCamera::cameraMatrix.position = CVec3(110, -70, 0);
    CWaterSurface::UpdateNearestWater();
    EXPECT_EQ(CWaterSurface::targetFlowX, 0.5f);
    EXPECT_EQ(CWaterSurface::targetFlowY, 0.25f);
    CGameCamera::cameraMatrix.position = CVec3(190, -70, 0);
    CWaterSurface::UpdateNearestWater();
    EXPECT_EQ(CWaterSurface::targetFlowX, -1.0f);

    // On the map's edge the open sea begins, so the distance is 0 and no flow is left.
    CGameCamera::cameraMatrix.position = CVec3(3000, 0, 0);
    CWaterSurface::UpdateNearestWater();
    EXPECT_EQ(CWaterSurface::nearestWaterDistance, 0.0f);
    EXPECT_EQ(CWaterSurface::targetFlowX, 0.0f);
}

} // namespace
