/*
 * Checks the vertices, colours and render states that the 2D drawing code submits, using a
 * recording instead of pixels. A test calls a drawing function, reads the recorded draws and state
 * values, and clears the recording before the next case. Some functions submit at once, while
 * others collect quads in one of two static batches that draw when they reach 512 quads or are
 * flushed. The fixture fixes the screen size and clip distances, on which the expected numbers
 * rest, and empties the batches around the tests. Projection to the screen and loading of sprite
 * textures from PNG files are covered at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/SineTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsDevice.h"
#include "testkit/Im2DRecording.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

using testkit::Im2DCall;
using testkit::Im2DVertex;

// A 640 x 480 screen, clip distances 1 to 100 and an empty batch store, restored afterwards.
class ScreenSpriteTest : public ::testing::Test {
protected:
    // The screen size, clip distances and camera are globals shared with other tests, so their old
    // values are kept for TearDown. The expected coordinates and depths below hold only for the
    // values set here.
    void SetUp() override
    {
        InitSineTable();
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 640;
        renderHeight = 480;
        savedNear = viewNearClip;
        savedFar = viewFarClip;
        viewNearClip = 1.0f;
        viewFarClip = 100.0f;
        savedCamera = CGameCamera::sceneCamera;
        CGameCamera::sceneCamera = nullptr;
        CScreenSprite::BeginFrame();
        CScreenSprite::spriteQuadCount = 0;
    }
    void TearDown() override
    {
        // Zeroing the counts drops quads that a test left queued, so they cannot turn up in the
        // first draw of a later test.
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        CScreenSprite::spriteQuadCount = 0;
        renderWidth = savedWidth;
        renderHeight = savedHeight;
        viewNearClip = savedNear;
        viewFarClip = savedFar;
        CGameCamera::sceneCamera = savedCamera;
    }
    int32_t savedWidth = 0, savedHeight = 0;
    float savedNear = 0.0f, savedFar = 0.0f;
    SgCamera* savedCamera = nullptr;
    // GoogleTest builds a new fixture object for each test, so a test starts with its own
    // recording.
    testkit::Im2DRecording recording;
};

// One expected vertex: its screen position and its texture coordinates.
struct Corner {
    float x, y, u, v;
};

// Compares a draw with four corners in submission order, which matters because a strip joins
// neighbouring vertices. For a draw, the state field holds the primitive kind: 4 for these strips,
// 3 for the triangle lists of the quad batch. A failed ASSERT leaves only this helper; the calling
// test goes on.
void ExpectStrip(const Im2DCall& call, const Corner (&expected)[4])
{
    ASSERT_EQ(call.kind, Im2DCall::Primitive);
    EXPECT_EQ(call.state, 4);
    ASSERT_EQ(call.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(call.vertices[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(call.vertices[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(call.vertices[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(call.vertices[i].v, expected[i].v) << i;
    }
}

TEST_F(ScreenSpriteTest, RectanglesAreOneStripWithOffsetCoordinatesAndAlphaStateByAlpha)
{
    // Texture coordinates are shifted by 1/1024, so they run from k to 1 + k rather than from 0 to
    // 1. The strip begins on the y2 edge, and v grows as y falls: v is k at y 40 and 1 + k at y
    // 20.
    const float k = 1.0f / 1024.0f;
    const Corner strip[4] = {{10, 40, k, k}, {30, 40, 1 + k, k}, {10, 20, k, 1 + k}, {30, 20, 1 + k, 1 + k}};
    // The vertexAlpha list holds the values written to state 12, in order. A colour with alpha 128
    // switches it on for the draw and off afterwards, while an opaque one writes a single 0.
    struct Case {
        uint8_t alpha;
        std::vector<intptr_t> vertexAlpha;
    };
    for (const Case& c : {Case{128, {1, 0}}, Case{255, {0}}}) {
        recording.Clear();
        CScreenSprite::DrawRect(10, 20, 30, 40, CColourRgba(1, 2, 3, c.alpha));
        const auto draws = recording.Draws();
        ASSERT_EQ(draws.size(), 1u);
        ExpectStrip(*draws[0], strip);
        EXPECT_EQ(draws[0]->vertices[0].a, c.alpha);
        EXPECT_FLOAT_EQ(draws[0]->vertices[0].z, CScreenSprite::screenDepth);
        EXPECT_FLOAT_EQ(draws[0]->vertices[0].recipW, 1.0f / viewNearClip);
        EXPECT_EQ(recording.StateValues(12), c.vertexAlpha) << int(c.alpha);
        EXPECT_EQ(recording.StateValues(1), std::vector<intptr_t>{0});
    }

    // A textured rectangle binds its raster only while it draws; an empty sprite draws untextured.
    CScreenSprite sprite;
    recording.Clear();
    sprite.Draw(CScreenRect{10, 40, 30, 20}, CColourRgba(9, 9, 9, 255));
    ASSERT_EQ(recording.Draws().size(), 1u);
    // The empty sprite has no raster to bind, so both the binding and the unbinding show up as 0.
    EXPECT_EQ(recording.StateValues(1), (std::vector<intptr_t>{0, 0}));
}

TEST_F(ScreenSpriteTest, GradientsTakeTheirCornerColoursAndBlendUnlessOpaque)
{
    const CColourRgba c1(10, 0, 0, 255), c2(20, 0, 0, 255), c3(30, 0, 0, 255), c4(40, 0, 0, 255);
    CScreenSprite::DrawRectGradient(0, 0, 100, 50, c1, c2, c3, c4);
    ASSERT_EQ(recording.Draws().size(), 1u);
    // The strip runs (x1, y2), (x2, y2), (x1, y1), (x2, y1).
    const auto& v = recording.Draws()[0]->vertices;
    // The first two colours belong to the y1 edge and the last two to the y2 edge. As the strip
    // starts at y2, vertex 0 carries c3 (30) and vertex 2 carries c1 (10).
    EXPECT_EQ(v[0].r, 30);
    EXPECT_EQ(v[1].r, 40);
    EXPECT_EQ(v[2].r, 10);
    EXPECT_EQ(v[3].r, 20);
    EXPECT_EQ(recording.StateValues(12), std::vector<intptr_t>{0});

    // One corner with alpha 254 is enough to turn blending on for the whole rectangle. Unlike
    // DrawRect, this form does not write state 12 back to 0 afterwards.
    recording.Clear();
    CScreenSprite::DrawRectGradient(0, 0, 100, 50, c1, c2, c3, CColourRgba(40, 0, 0, 254));
    EXPECT_EQ(recording.StateValues(12), std::vector<intptr_t>{1});

    // All four corners are opaque here, yet this form still turns state 12 on. It also sets states
    // 10 and 11 itself, so it does not depend on what was drawn before.
    recording.Clear();
    CScreenSprite::DrawRectGradientBlended(CScreenRect{0, 0, 100, 50}, c1, c2, c3, c4);
    EXPECT_EQ(recording.StateValues(12), std::vector<intptr_t>{1});
    EXPECT_EQ(recording.StateValues(10), std::vector<intptr_t>{5});
    EXPECT_EQ(recording.StateValues(11), std::vector<intptr_t>{6});
}

TEST_F(ScreenSpriteTest, CirclesAreTrianglesFromTheCentreAtWholeDegreeSteps)
{
    for (int32_t segments : {4, 7}) {
        recording.Clear();
        CScreenSprite::DrawCircle(CVec2(100, 100), CColourRgba(1, 1, 1, 255), segments, 10.0f);
        const auto draws = recording.Draws();
        ASSERT_EQ(draws.size(), static_cast<size_t>(segments));
        // Integer division drops the remainder: 4 segments give steps of 90 degrees, 7 give 51
        // instead of 51.43.
        const int32_t step = 360 / segments;
        for (int32_t i = 0; i < segments; ++i) {
            EXPECT_EQ(draws[i]->kind, Im2DCall::Triangle);
            const auto& v = draws[i]->vertices;
            EXPECT_FLOAT_EQ(v[0].x, 100.0f);
            EXPECT_FLOAT_EQ(v[0].u, 0.5f);
            for (int32_t k = 0; k < 2; ++k) {
                // A full turn is 256 table entries. With 4 segments the indices are 0, 64, 128,
                // 192 and 256, and the mask turns 256 back into 0, which closes the circle. With 7
                // segments the last index is 357 * 256 / 360 = 253, short of a full turn. The
                // cosine is read 64 entries, a quarter turn, after the sine.
                const int32_t index = (i + k) * step * 256 / 360;
                const float s = SineTable[index & 255], c = SineTable[(index + 64) & 255];
                EXPECT_FLOAT_EQ(v[1 + k].x, 100.0f + c * 10.0f) << segments << " " << i;
                EXPECT_FLOAT_EQ(v[1 + k].y, 100.0f + s * 10.0f) << segments << " " << i;
                EXPECT_FLOAT_EQ(v[1 + k].u, (c + 1.0f) / 2.0f);
            }
        }
        EXPECT_EQ(recording.StateValues(12), std::vector<intptr_t>{1});
    }
    // Seven segments step 51 whole degrees, so that circle stops short of closing; no segments draw nothing.
    recording.Clear();
    // Zero must be caught before the step is worked out, because 360 / segments would divide by
    // zero.
    CScreenSprite::DrawCircle(CVec2(0, 0), CColourRgba(1, 1, 1, 255), 0, 10.0f);
    EXPECT_TRUE(recording.Draws().empty());
}

TEST_F(ScreenSpriteTest, PercentBarsFillFrameAndPlaceTheirText)
{
    // Percentages are clamped to 0 to 100, so -5 gives the same bar as 0, and 120 fills it up to x
    // 300. A part with no width is not drawn at all. The text starts where the fill ends, but no
    // further left than 5 units inside the bar: x 105 when the bar is empty, x 200 at 50 percent.
    struct Case {
        float percent;
        float fillEnd;
        bool filled, rest;
        float textX;
    };
    // Bar at x 100, y 50, 200 wide and 10 high.
    const Case cases[] = {
        {-5.0f, 100.0f, false, true, 105.0f},
        {0.0f, 100.0f, false, true, 105.0f},
        {50.0f, 200.0f, true, true, 200.0f},
        {120.0f, 300.0f, true, false, 300.0f},
    };
    const CColourRgba colour(200, 100, 50, 180), marker(1, 2, 3, 4);
    for (const Case& c : cases) {
        recording.Clear();
        // The strings queued here are never drawn, so the queue keeps growing from case to case
        // and the check compares against the count before the call.
        const int32_t strings = CTextRenderer::queuedStrings;
        CScreenSprite::DrawPercentBar(200, 10, 0, true, false, colour, marker, 100, 50, c.percent);
        const auto draws = recording.Draws();
        ASSERT_EQ(draws.size(), size_t(c.filled) + size_t(c.rest)) << c.percent;
        size_t next = 0;
        if (c.filled) {
            const auto& v = draws[next++]->vertices;
            EXPECT_FLOAT_EQ(v[0].x, 100.0f);
            EXPECT_FLOAT_EQ(v[1].x, c.fillEnd);
            EXPECT_EQ(v[0].r, 200);
        }
        if (c.rest) {
            const auto& v = draws[next++]->vertices;
            EXPECT_FLOAT_EQ(v[0].x, c.fillEnd);
            EXPECT_FLOAT_EQ(v[1].x, 300.0f);
            // The unfilled rest uses the bar's colour at half brightness, 200 to 100 and 100 to
            // 50, but keeps its alpha of 180.
            EXPECT_EQ(v[0].r, 100);   // halved
            EXPECT_EQ(v[0].g, 50);
            EXPECT_EQ(v[0].a, 180);
        }
        ASSERT_EQ(CTextRenderer::queuedStrings, strings + 1);
        EXPECT_FLOAT_EQ(CTextRenderer::lastX, c.textX) << c.percent;
        // The text sits 2 units below the top of the bar at y 50, and its scale follows the bar's
        // height: 10 * 0.04 = 0.4.
        EXPECT_FLOAT_EQ(CTextRenderer::lastY, 52.0f);
        EXPECT_FLOAT_EQ(CTextRenderer::lastScale, 10.0f * 0.04f);
        EXPECT_EQ(CTextRenderer::current.colour.r, 0);
        EXPECT_EQ(CTextRenderer::current.colour.a, 180);
        EXPECT_EQ(CTextRenderer::current.fontSlot, 1);
    }

    // A marker and the frame: four black edges one unit thick at 480 lines (480 / 448 rounds to no less than 1).
    recording.Clear();
    CScreenSprite::DrawPercentBar(200, 10, 8, false, true, colour, marker, 100, 50, 50);
    const auto draws = recording.Draws();
    // The seven draws come in a fixed order: fill, rest, marker, then the four frame edges.
    ASSERT_EQ(draws.size(), 7u);
    // The marker begins 8 units before the end of the fill, 200 - 8 = 192. It has its own colour
    // but takes the bar's alpha, 180, not the 4 in the marker colour.
    EXPECT_FLOAT_EQ(draws[2]->vertices[0].x, 192.0f);
    EXPECT_EQ(draws[2]->vertices[0].r, 1);
    EXPECT_EQ(draws[2]->vertices[0].a, 180);
    // The expected thickness is the plain quotient, about 1.071, so the top edge spans y 48.93 to
    // 50.
    const float t = 480.0f / 448.0f;
    for (size_t i = 3; i < 7; ++i) {
        EXPECT_EQ(draws[i]->vertices[0].r, 0);
        EXPECT_EQ(draws[i]->vertices[0].a, 180);
    }
    // Top edge above the bar, left edge left of it.
    EXPECT_FLOAT_EQ(draws[3]->vertices[0].y, 50.0f);
    EXPECT_FLOAT_EQ(draws[3]->vertices[2].y, 50.0f - t);
    EXPECT_FLOAT_EQ(draws[5]->vertices[0].x, 100.0f - t);
}

TEST_F(ScreenSpriteTest, TheQuadBatchDrawsAtItsVertexLimitAndWhenFlushed)
{
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int32_t i = 0; i < 511; ++i)
        CScreenSprite::QueueQuad(CScreenRect{0, 10, 10, 0}, CColourRgba(1, 1, 1, 1), uv);
    EXPECT_TRUE(recording.Draws().empty());
    // This is quad 512, which fills the batch with 512 * 4 = 2048 vertices and 512 * 6 = 3072
    // indices. The batch is submitted inside this call, without a flush.
    CScreenSprite::QueueQuad(CScreenRect{0, 10, 10, 0}, CColourRgba(1, 1, 1, 1), uv);
    auto draws = recording.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->kind, Im2DCall::Indexed);
    EXPECT_EQ(draws[0]->state, 3);
    EXPECT_EQ(draws[0]->vertices.size(), 2048u);
    EXPECT_EQ(draws[0]->indices.size(), 3072u);
    EXPECT_EQ(recording.StateValues(9), std::vector<intptr_t>{2});
    // The last quad: top-left, top-right, bottom-right, bottom-left with triangles (0,1,2) and (0,2,3).
    const auto& v = draws[0]->vertices;
    EXPECT_FLOAT_EQ(v[2044].y, 0.0f);
    EXPECT_FLOAT_EQ(v[2046].x, 10.0f);
    EXPECT_FLOAT_EQ(v[2046].y, 10.0f);
    const std::vector<uint16_t> last(draws[0]->indices.end() - 6, draws[0]->indices.end());
    EXPECT_EQ(last, (std::vector<uint16_t>{2044, 2045, 2046, 2044, 2046, 2047}));

    // The full batch emptied itself when it drew, so this flush makes no calls at all, not even
    // state changes.
    recording.Clear();
    CScreenSprite::FlushQuads();
    EXPECT_TRUE(recording.calls.empty());
    CScreenSprite::QueueQuad(CScreenRect{0, 10, 10, 0}, CColourRgba(1, 1, 1, 1), uv);
    CScreenSprite::FlushQuads();
    // The vector holds pointers to recorded calls, so it is fetched again after the recording was
    // cleared.
    draws = recording.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->vertices.size(), 4u);
}

TEST_F(ScreenSpriteTest, TheSpriteBatchDrawsItsFiveHundredTwelfthQuadAtOnce)
{
    // This batch is separate from the one behind QueueQuad and counts its quads in
    // spriteQuadCount, but it has the same limit of 512.
    for (int32_t i = 0; i < 511; ++i)
        CScreenSprite::QueueClippedQuad(255, 255, 255, 255, 255, 100, 100, 10, 5, 5, 0.1f);
    EXPECT_TRUE(recording.Draws().empty());
    CScreenSprite::QueueClippedQuad(255, 255, 255, 255, 255, 100, 100, 10, 5, 5, 0.1f);
    ASSERT_EQ(recording.Draws().size(), 1u);
    EXPECT_EQ(recording.Draws()[0]->vertices.size(), 2048u);
    EXPECT_EQ(CScreenSprite::spriteQuadCount, 0);
    // The next quad starts an empty batch; screen rectangles draw with the depth test off.
    CScreenSprite::QueueScreenRect(255, 255, 255, 255, 255, 50, 50, 5, 5);
    EXPECT_EQ(CScreenSprite::spriteQuadCount, 1);
    recording.Clear();
    CScreenSprite::FlushBatch();
    ASSERT_EQ(recording.Draws().size(), 1u);
    EXPECT_EQ(recording.Draws()[0]->vertices.size(), 4u);
    EXPECT_EQ(recording.Draws()[0]->vertices[0].recipW, 0.0f);
    // State 6 goes to 0 for the draw and back to 1 after it, so later drawing finds the depth test
    // on again.
    EXPECT_EQ(recording.StateValues(6), (std::vector<intptr_t>{0, 1}));
    recording.Clear();
    CScreenSprite::FlushBatch();
    EXPECT_TRUE(recording.calls.empty());
}

// Quads are centred on the given point with half sizes of 10, and here each centre lies right on a
// screen edge, so half of the quad is cut off. The left case spans x -10 to 10; its left side
// moves to 0 and u moves with it from 0 to 0.5, which keeps the image from being squeezed.
TEST_F(ScreenSpriteTest, ClippedQuadsAreCutAtEachScreenEdge)
{
    struct Case {
        const char* edge;
        float x, y;
        int corner;   // top-left, top-right, bottom-right, bottom-left
        Corner expected;
    };
    const Case cases[] = {
        {"left", 0, 100, 0, {0, 90, 0.5f, 0}},
        {"right", 640, 100, 1, {640, 90, 0.5f, 0}},
        {"top", 100, 0, 0, {90, 0, 0, 0.5f}},
        {"bottom", 100, 480, 2, {110, 480, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        recording.Clear();
        CScreenSprite::QueueClippedQuad(255, 255, 255, 255, 255, c.x, c.y, 10, 10, 10, 0.1f);
        CScreenSprite::FlushBatch();
        ASSERT_EQ(recording.Draws().size(), 1u);
        const Im2DVertex& v = recording.Draws()[0]->vertices[c.corner];
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.edge;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.edge;
        EXPECT_FLOAT_EQ(v.u, c.expected.u) << c.edge;
        EXPECT_FLOAT_EQ(v.v, c.expected.v) << c.edge;
        EXPECT_FLOAT_EQ(v.z, CScreenSprite::SpriteDepth(10));
    }
    // A sprite's depth: d = 0.95 z - 1 against clip distances 1 and 100.
    const float d = 0.95f * 10 - 1;
    // With d = 8.5 this gives (2.020 - 8.672) / -8.5, about 0.783.
    EXPECT_FLOAT_EQ(CScreenSprite::SpriteDepth(10), ((2 * 100.0f * 1) / 99 - d * 101 / 99) / -d);

    // Rotated quads wholly beyond one edge are dropped; straddling ones are kept.
    recording.Clear();
    // With half sizes of 5, a corner lies at most 5 * 1.414, about 7.1, from the centre whatever
    // the angle. A quad centred at x -20 therefore stays left of 0, and one centred at y 500 stays
    // below 480.
    CScreenSprite::QueueRotatedSquare(255, 255, 255, 255, 255, -20, 100, 10, 5, 5, 0.1f, 0.3f);
    CScreenSprite::QueueRotatedRect(255, 255, 255, 255, 255, 100, 500, 10, 5, 5, 0.1f, 0.3f);
    EXPECT_EQ(CScreenSprite::spriteQuadCount, 0);
    CScreenSprite::QueueRotatedRect(255, 255, 255, 255, 255, 0, 100, 10, 5, 5, 0.1f, 0.3f);
    EXPECT_EQ(CScreenSprite::spriteQuadCount, 1);
    CScreenSprite::FlushBatch();
}

TEST_F(ScreenSpriteTest, TheDrawnAtOnceFormsFadeInBetweenDepthsOneThreeAndTwoThree)
{
    struct Case {
        float z;
        bool drawn;
        uint8_t red;
    };
    // Colour (200, 100, 40) at intensity 128.
    const int32_t t = static_cast<int32_t>((1.8f - 1.3f) * 255.0f);
    ASSERT_EQ(t, 127);
    const uint8_t faded = static_cast<uint8_t>(((200 * t) >> 8) * ((128 * t) >> 8) >> 8);
    const Case cases[] = {{1.0f, false, 0}, {1.8f, true, faded}, {2.5f, true, static_cast<uint8_t>(200 * 128 >> 8)}};
    for (const Case& c : cases) {
        recording.Clear();
        // Despite its name, QueueRotatedQuad submits its strip before it returns, as
        // DrawTriangleNow does with its triangle; no flush follows. The fade changes the colour
        // alone, and alpha stays 77.
        CScreenSprite::QueueRotatedQuad(200, 100, 40, 128, 77, 100, 100, c.z, 10, 10, 0.0f, 0.0f);
        CScreenSprite::DrawTriangleNow(200, 100, 40, 128, 77, CVec2(0, 0), CVec2(10, 0), CVec2(0, 10), c.z, 1.0f);
        const auto draws = recording.Draws();
        ASSERT_EQ(draws.size(), c.drawn ? 2u : 0u) << c.z;
        if (!c.drawn)
            continue;
        EXPECT_EQ(draws[0]->state, 4);
        EXPECT_EQ(draws[1]->state, 3);
        for (const Im2DCall* d : draws) {
            EXPECT_EQ(d->vertices[0].r, c.red) << c.z;
            EXPECT_EQ(d->vertices[0].a, 77);
        }
        // The strip of the square: uv (0,0), (0,1), (1,0), (1,1) over corners that make a proper quad.
        const auto& v = draws[0]->vertices;
        EXPECT_FLOAT_EQ(v[0].x, 110.0f);
        EXPECT_FLOAT_EQ(v[0].y, 110.0f);
        EXPECT_FLOAT_EQ(v[3].x, 90.0f);
        EXPECT_FLOAT_EQ(v[3].y, 90.0f);
        EXPECT_FLOAT_EQ(v[0].recipW, 1.0f);
    }
}

// The camera looks along z from the origin with unit axes, so camera space equals world space and
// the numbers can be followed by hand. The last two arguments switch on the far and the near
// check, in that order. The size pointers may be null.
TEST_F(ScreenSpriteTest, ProjectionFailsBeforeTheNearPlaneAndAtTheFarClip)
{
    SgCamera camera{};
    camera.viewMatrix.right = {1, 0, 0};
    camera.viewMatrix.up = {0, 1, 0};
    camera.viewMatrix.at = {0, 0, 1};
    camera.nearPlane = 2.0f;
    camera.farPlane = 50.0f;
    CGameCamera::sceneCamera = &camera;
    const float savedFov = currentFieldOfView;
    currentFieldOfView = 70.0f;

    CVec3 out;
    // A depth of 2.5 is past the near plane at 2 and still fails, so the near check keeps some
    // distance from the plane itself.
    EXPECT_FALSE(ProjectWorldToScreen(CVec3(0.1f, 0.2f, 2.5f), &out, nullptr, nullptr, 1, 1));
    EXPECT_FLOAT_EQ(out.z, 2.5f);   // the camera-space point is left in the output
    EXPECT_FLOAT_EQ(out.x, 0.1f);
    EXPECT_TRUE(ProjectWorldToScreen(CVec3(0.1f, 0.2f, 2.5f), &out, nullptr, nullptr, 1, 0));
    // The far limit is inclusive: a point exactly at 50 already fails.
    EXPECT_FALSE(ProjectWorldToScreen(CVec3(0.1f, 0.2f, 50.0f), &out, nullptr, nullptr, 1, 1));
    EXPECT_TRUE(ProjectWorldToScreen(CVec3(0.1f, 0.2f, 50.0f), &out, nullptr, nullptr, 0, 1));

    float w = 0, h = 0;
    ASSERT_TRUE(ProjectWorldToScreen(CVec3(2.0f, 3.0f, 10.0f), &out, &w, &h, 1, 1));
    // The point is divided by its depth and scaled to the screen: 2 / 10 * 640 = 128 and 3 / 10 *
    // 480 = 144.
    EXPECT_FLOAT_EQ(out.x, 0.2f * 640);
    EXPECT_FLOAT_EQ(out.y, 0.3f * 480);
    EXPECT_FLOAT_EQ(out.z, 10.0f);
    const float aspect = static_cast<float>(OsScreenWidth()) / static_cast<float>(OsScreenHeight());
    // The size is that of one unit at this depth. The height is simply 480 / 10 = 48, while the
    // width, 640 / 10 = 64, is also corrected for the field of view and the screen's aspect ratio.
    EXPECT_FLOAT_EQ(w, 64.0f * (50.0f / 70.0f) * (1.4285715f / aspect));
    EXPECT_FLOAT_EQ(h, 48.0f);
    currentFieldOfView = savedFov;
}

// Uses real files and a scene engine instead of the fixture, and follows the texture's life
// through the device's count of live rasters.
TEST(ScreenSpriteTexture, PngNamesInsideTheDataFolderLoadOwnTexturesThatReleaseFrees)
{
    testkit::TempFolders folders;
    folders.Install();
    std::vector<uint8_t> rows(4 * 4 * 4, 0xFF);
    ASSERT_TRUE(testkit::WritePng(folders.DataFolder() + "/Textures/Pics/dot.png", 4, 4, 6, 8, rows));
    // A valid image is also written outside the data folder, so that a relative path leading there
    // is not refused merely because the file does not exist.
    ASSERT_TRUE(testkit::WritePng(folders.Root() + "/outside.png", 4, 4, 6, 8, rows));
    testkit::SceneEngineScope scene;
    ASSERT_TRUE(scene.Ok());
    testkit::SceneDevice device;

    CScreenSprite sprite;
    sprite.SetTexture("Textures/Pics/dot.png");
    ASSERT_NE(sprite.texture, nullptr);
    // The texture is named after the file, without folder or extension.
    EXPECT_STREQ(sprite.texture->name, "dot");
    EXPECT_EQ(sprite.texture->refCount, 1);
    EXPECT_EQ(device.liveRasters, 1);
    sprite.SetAddressing(18);
    // 2 * 17 is 0x22, the value 2 in both 4-bit halves of the addressing byte.
    EXPECT_EQ((sprite.texture->filterAddressing >> 8) & 0xFF, 2u * 17u);

    // Setting it again frees the first texture with its raster.
    sprite.SetTexture("Textures\\Pics\\dot.png");
    ASSERT_NE(sprite.texture, nullptr);
    EXPECT_EQ(device.liveRasters, 1);

    for (const char* refused : {"../outside.png", "Textures/../../outside.png", "/tmp/outside.png"}) {
        // A refused path also drops the texture held until then, which is why no raster is left
        // after the loop.
        sprite.SetTexture(refused);
        EXPECT_EQ(sprite.texture, nullptr) << refused;
    }
    EXPECT_EQ(device.liveRasters, 0);
    sprite.SetTexture("Textures/Pics/missing.png");
    EXPECT_EQ(sprite.texture, nullptr);
}

} // namespace
