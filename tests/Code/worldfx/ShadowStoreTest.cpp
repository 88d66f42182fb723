/*
 * Checks how shadows are clipped onto the collision triangles of buildings, and how they are
 * cached, faded, queued and dropped. The fixtures put hand-made buildings into an empty grid;
 * static shadows are then requested by key and their polygons, taken from a shared pool of nodes,
 * are read back from the store's table, while frame shadows are read straight from the queue. A
 * static shadow lives by being refreshed between purges, so emptying the table takes two purges in
 * a row. Decals, parked vehicles, headlights and lamp posts go through the same table with keys of
 * their own. The store, clock, camera, lights and player records are global state shared by the
 * tests, so order matters in set-up and teardown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/ShadowStore.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// Corners in the building's own space. The ground triangles in these tests run counter-clockwise
// seen from above.
struct Triangle {
    CVec3 a, b, c;
};

// Shoelace sum over x and y; the modulo joins the last vertex to the first. Height is ignored, so
// a sloping polygon gives its area as seen from above. The absolute value is needed because
// clipped quads run clockwise: the 2 x 2 quad sums to -8 and gives 4.
float Area(const CShadowPolygon& p)
{
    float twice = 0.0f;
    for (int32_t i = 0; i < p.count; ++i) {
        const CVec3& a = p.vertices[i];
        const CVec3& b = p.vertices[(i + 1) % p.count];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) * 0.5f;
}

// Buildings made of hand-placed collision triangles over an empty grid; the shadow store freshly started.
class ShadowStoreTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CWorldGrid::Initialise();
        CShadowStore::Init();
        currentArea = 0;
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CFrameClock::gameTimeMs = 10000;
    }
    void TearDown() override
    {
        // A slot without polygons counts as empty, so this drops the cached shadows at once. The
        // nodes are not handed back here; Init rebuilds the pool for the next test.
        for (CStaticShadow& s : CShadowStore::staticShadows)
            s.polygons = nullptr;
        for (CWorldEntity* b : buildings) {
            // The building leaves the grid before it is deleted, or the grid would hold a dangling
            // pointer.
            CWorldGrid::RemoveEntity(b);
            delete b;
        }
        CGameCamera::cameraMatrix.position = savedCamera;
        shape.RemoveData();
        TearDownWorld();
    }
    // One building at the origin whose collision shape is these triangles; tilt turns it about x.
    CWorldEntity* Build(const std::vector<Triangle>& triangles, float tiltDegrees = 0.0f)
    {
        // The fixture has one collision shape, refilled at each call. A test that builds again
        // therefore has to remove the earlier building first.
        shape.RemoveData();
        const int32_t n = static_cast<int32_t>(triangles.size());
        // Triangles share no vertices: triangle i owns 3i, 3i + 1 and 3i + 2, so the second one
        // uses 3, 4 and 5.
        shape.AllocateData(0, 0, 0, 3 * n, n, false);
        // The bounds start inside out so that the first vertex sets both. The list must not be
        // empty, or the box would stay inverted.
        CVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (int32_t i = 0; i < n; ++i) {
            const CVec3 v[3] = {triangles[i].a, triangles[i].b, triangles[i].c};
            for (int32_t k = 0; k < 3; ++k) {
                shape.data->vertices[3 * i + k] = v[k];
                lo = CVec3(std::min(lo.x, v[k].x), std::min(lo.y, v[k].y), std::min(lo.z, v[k].z));
                hi = CVec3(std::max(hi.x, v[k].x), std::max(hi.y, v[k].y), std::max(hi.z, v[k].z));
            }
            // The last value is the triangle's light byte, which the first test expects back as
            // the shadow's surfaceLight.
            shape.data->triangles[i] = CCollisionTriangle{static_cast<uint32_t>(3 * i), static_cast<uint32_t>(3 * i + 1),
                                                          static_cast<uint32_t>(3 * i + 2), 0, 0x3c};
        }
        // Flat ground would give a box with no height, so it is widened by 1 above and below.
        shape.box.Set(lo - CVec3(0.0f, 0.0f, 1.0f), hi + CVec3(0.0f, 0.0f, 1.0f));
        shape.flags |= COLSHAPE_NOT_EMPTY;
        TestBuilding* b = Place<TestBuilding>(0.0f, 0.0f);
        b->m_flags |= ENTITY_FLAG_USES_COLLISION;
        // A turn about x leaves the right vector alone and rotates forward and up by the same
        // angle, so the z of up becomes the cosine of the tilt.
        if (tiltDegrees != 0.0f) {
            const float r = tiltDegrees * 3.14159265f / 180.0f;
            CPlacementMatrix& m = b->GetFullMatrix();
            m.forward = CVec3(0.0f, std::cos(r), std::sin(r));
            m.up = CVec3(0.0f, -std::sin(r), std::cos(r));
        }
        CWorldGrid::AddEntity(b);
        buildings.push_back(b);
        return b;
    }
    // A static shadow of half-size h at (x, y) (front along +y, side along +x) over the height window 1 .. -1.
    static int32_t Shadow(uint64_t key, float x, float y, float h, float tolerance = 0.0f, float drawDistance = 0.0f,
                          int16_t intensity = 200, bool keep = false)
    {
        // The front is (0, h) and the side (h, 0); the texture is null because these tests draw
        // nothing with it. The answer is 0 when no polygon could be made. It is 1 otherwise, even
        // when nothing was stored because the camera is out of range or the table is full, so
        // tests use Find to see whether a shadow exists.
        return CShadowStore::UpdateStaticShadow(key, 1, nullptr, CVec3(x, y, 1.0f), intensity, 100, 100, 100, 0.0f, h,
                                                h, 0.0f, 2.0f, 1.0f, drawDistance, tolerance, keep);
    }
    static CStaticShadow* Find(uint64_t key)
    {
        // The key alone is not enough: a slot counts as used while it has polygons.
        for (CStaticShadow& s : CShadowStore::staticShadows)
            if (s.key == key && s.polygons)
                return &s;
        return nullptr;
    }
    // Collects pointers into the node pool. They hold good until the shadow is clipped anew or
    // purged.
    static std::vector<const CShadowPolygon*> Polygons(uint64_t key)
    {
        std::vector<const CShadowPolygon*> out;
        if (const CStaticShadow* s = Find(key))
            for (const CShadowPolygon* p = s->polygons; p; p = p->next)
                out.push_back(p);
        return out;
    }
    // Counts the free list. Used and free nodes must add up to kPolygonNodes, so tests compare
    // this number to find nodes that were lost.
    static int32_t FreeNodes()
    {
        int32_t n = 0;
        for (const CShadowPolygon* p = CShadowStore::freePolygons; p; p = p->next)
            ++n;
        return n;
    }

    std::vector<CWorldEntity*> buildings;
    CVec3 savedCamera;
};

// Big enough that a rectangle of half-size 1 near the origin lies wholly inside, so clipping cuts
// nothing off and leaves one quad.
const Triangle kBigGround = {{-40.0f, -40.0f, 0.0f}, {40.0f, -40.0f, 0.0f}, {0.0f, 40.0f, 0.0f}};

} // namespace

TEST_F(ShadowStoreTest, ARectangleInsideOneTriangleIsOneQuadWithTheFullTexture)
{
    // The rectangle straddles the sector edge at x = 0: the building listed in both sectors is used once.
    Build({kBigGround});
    EXPECT_EQ(Shadow(1, 0.0f, 0.0f, 1.0f), 1);
    const auto polys = Polygons(1);
    ASSERT_EQ(polys.size(), 1u);
    const CShadowPolygon& p = *polys[0];
    ASSERT_EQ(p.count, 4);
    EXPECT_NEAR(Area(p), 4.0f, 1e-4f);
    // Texture coordinates are bytes in 200ths, so 0 and 200 are the two edges of the texture. The
    // vertices start at the front left corner and go clockwise seen from above: (-1, 1), (1, 1),
    // (1, -1), (-1, -1).
    const uint8_t u[4] = {0, 200, 200, 0}, v[4] = {0, 0, 200, 200};
    const float x[4] = {-1, 1, 1, -1}, y[4] = {1, 1, -1, -1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.u[i], u[i]) << i;
        EXPECT_EQ(p.v[i], v[i]) << i;
        EXPECT_NEAR(p.vertices[i].x, x[i], 1e-5f) << i;
        EXPECT_NEAR(p.vertices[i].y, y[i], 1e-5f) << i;
        EXPECT_NEAR(p.vertices[i].z, 0.0f, 1e-5f) << i;
    }
    EXPECT_EQ(Find(1)->surfaceLight, 0x3c);
    // One polygon takes one node. A second node gone would mean that the building was clipped
    // twice, once per sector.
    EXPECT_EQ(FreeNodes(), CShadowStore::kPolygonNodes - 1);
}

TEST_F(ShadowStoreTest, ClippingKeepsTheOverlapOfRectangleAndTriangles)
{
    struct Case {
        const char* what;
        std::vector<Triangle> triangles;
        float x, y, h;
        size_t polygons;
        float area;
        float tilt = 0.0f;
    };
    // Areas are overlaps seen from above. In the straddling case the upper triangle gets the
    // corner of 0.5 and the lower one 3.5. Half over the edge, x runs from 3 to 5 but the ground
    // ends at 4, leaving 1 x 2. The two tilts bracket the limit: 15 degrees, with an up z of
    // 0.966, is refused, while 0.2 radians, with 0.980, is accepted and gives 4 x 0.9605 = 3.84.
    const Case cases[] = {
        {"a triangle inside the rectangle", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 0.0f, 0.0f, 5.0f, 1, 0.5f},
        // Two triangles of the square -2..2 split on its diagonal; the rectangle 0..2 x -1..1 straddles the split.
        {"straddling two triangles",
         {{{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}}, {{-2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}},
         1.0f, 0.0f, 1.0f, 2, 4.0f},
        {"half over the edge of the building", {{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}}}, 4.0f, 0.0f, 1.0f, 1, 2.0f},
        {"a wall", {{{-4, 0, -1}, {4, 0, -1}, {0, 0, 1}}}, 0.0f, 0.0f, 1.0f, 0, 0.0f},
        {"a steep slope is still ground", {{{-4, -4, -0.4f}, {4, -4, -0.4f}, {0, 4, 0.9f}}}, 0.0f, 0.0f, 1.0f, 1,
         4.0f},
        {"below the height window", {{{-4, -4, -3}, {4, -4, -3}, {0, 4, -3}}}, 0.0f, 0.0f, 1.0f, 0, 0.0f},
        {"a building tilted past the limit", {kBigGround}, 0.0f, 0.0f, 1.0f, 0, 0.0f, 15.0f},
        // The rectangle goes into the building's frame and back through the X and Y of its rows only.
        {"a building tilted within the limit", {kBigGround}, 0.0f, 0.0f, 1.0f, 1,
         4.0f * std::cos(0.2f) * std::cos(0.2f), 0.2f * 57.29578f},
    };
    uint64_t key = 10;
    for (const Case& c : cases) {
        CWorldEntity* b = Build(c.triangles, c.tilt);
        // A fresh key per case makes sure that the polygons are clipped anew and not taken from an
        // earlier slot.
        EXPECT_EQ(Shadow(++key, c.x, c.y, c.h), c.polygons ? 1 : 0) << c.what;
        const auto polys = Polygons(key);
        EXPECT_EQ(polys.size(), c.polygons) << c.what;
        float area = 0.0f;
        for (const CShadowPolygon* p : polys) {
            EXPECT_GE(p->count, 3) << c.what;
            // Cutting a convex polygon by one edge adds at most one corner, so a rectangle cut by
            // the three edges of a triangle has at most 4 + 3 = 7.
            EXPECT_LE(p->count, 7) << c.what;
            area += Area(*p);
        }
        EXPECT_NEAR(area, c.area, 1e-3f) << c.what;
        CWorldGrid::RemoveEntity(b);
        delete b;
        // The building was deleted by hand, so it must leave this list as well, or TearDown would
        // delete it a second time.
        buildings.clear();
        // The first purge just clears the mark left by the refresh; the second finds the slot
        // untouched and frees its nodes.
        CShadowStore::PurgeStaticShadows();
        CShadowStore::PurgeStaticShadows();
    }
    EXPECT_EQ(FreeNodes(), CShadowStore::kPolygonNodes);
}

TEST_F(ShadowStoreTest, TheCornersOfATriangleInsideTheRectangleGetInterpolatedTextureCoordinates)
{
    Build({{{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}}});
    ASSERT_EQ(Shadow(1, 0.0f, 0.0f, 5.0f), 1);
    const auto polys = Polygons(1);
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0]->count, 3);
    // Corner (-5, 5) has (0, 0) and (5, -5) has (1, 1): u = (x + 5) / 10, v = (5 - y) / 10, in 200ths.
    for (int32_t i = 0; i < 3; ++i) {
        // For the corner (1, 0) this is u = 6 / 10 x 200 = 120 and v = 5 / 10 x 200 = 100. The
        // margin of 1 allows for the rounding to whole bytes.
        const CVec3& p = polys[0]->vertices[i];
        EXPECT_NEAR(polys[0]->u[i], (p.x + 5.0f) / 10.0f * 200.0f, 1.0f) << i;
        EXPECT_NEAR(polys[0]->v[i], (5.0f - p.y) / 10.0f * 200.0f, 1.0f) << i;
        // The polygon takes the height of the ground, not the height 1 from which the shadow was
        // cast.
        EXPECT_NEAR(p.z, 0.5f, 1e-5f);
    }
}

TEST_F(ShadowStoreTest, ThePolygonNodesRunOutAndTheRestIsDropped)
{
    // 400 small triangles under one rectangle: the first 360 get a node each.
    std::vector<Triangle> grid;
    for (int32_t i = 0; i < 20; ++i)
        for (int32_t j = 0; j < 20; ++j) {
            const float x = -10.0f + static_cast<float>(i), y = -10.0f + static_cast<float>(j);
            grid.push_back({{x + 0.1f, y + 0.1f, 0}, {x + 0.9f, y + 0.1f, 0}, {x + 0.1f, y + 0.9f, 0}});
        }
    Build(grid);
    // The rectangle from -10 to 10 covers the whole grid of triangles. Running out of nodes part
    // way is no failure: the shadow keeps the polygons it got and answers 1.
    EXPECT_EQ(Shadow(1, 0.0f, 0.0f, 10.0f), 1);
    EXPECT_EQ(Polygons(1).size(), static_cast<size_t>(CShadowStore::kPolygonNodes));
    EXPECT_EQ(FreeNodes(), 0);
    EXPECT_EQ(Shadow(2, 0.0f, 0.0f, 1.0f), 0) << "no node left for another shadow";
    EXPECT_EQ(Find(2), nullptr);
    CShadowStore::PurgeStaticShadows();   // both were touched
    CShadowStore::PurgeStaticShadows();
    EXPECT_EQ(FreeNodes(), CShadowStore::kPolygonNodes);
}

TEST_F(ShadowStoreTest, AStaticShadowKeepsItsPolygonsWhileItsOwnerStaysWithinTheTolerance)
{
    Build({kBigGround});
    struct Case {
        float tolerance, move;
        bool kept;
    };
    // A tolerance of 0 still forgives a small move: 0.04 keeps the polygons and 0.05 does not.
    // With a tolerance of 0.1 a move of exactly 0.1 already counts as too far.
    const Case cases[] = {{0.0f, 0.04f, true}, {0.0f, 0.05f, false}, {0.1f, 0.099f, true}, {0.1f, 0.1f, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(Shadow(7, 0.0f, 0.0f, 1.0f, c.tolerance), 1);
        CStaticShadow* slot = Find(7);
        ASSERT_NE(slot, nullptr);
        const CShadowPolygon* before = slot->polygons;
        // The second call uses the same key with no purge between, so it must find the slot again.
        // The new intensity shows that colours are refreshed even when the clipping is skipped.
        EXPECT_EQ(Shadow(7, c.move, 0.0f, 1.0f, c.tolerance, 0.0f, 150), 1);
        EXPECT_EQ(Find(7), slot) << "the same slot";
        EXPECT_EQ(slot->intensity, 150) << "refreshed either way";
        if (c.kept) {
            EXPECT_EQ(slot->polygons, before) << c.tolerance << " " << c.move;
            // The stored position stays where the polygons were clipped. Slow drift is therefore
            // measured from there and adds up until it passes the tolerance.
            EXPECT_EQ(slot->position.x, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(slot->position.x, c.move) << c.tolerance << " " << c.move;
            EXPECT_NEAR(slot->polygons->vertices[0].x, -1.0f + c.move, 1e-5f);
        }
        CShadowStore::PurgeStaticShadows();
        CShadowStore::PurgeStaticShadows();
        EXPECT_EQ(FreeNodes(), CShadowStore::kPolygonNodes);
    }
}

TEST_F(ShadowStoreTest, DrawDistanceFadePurgeAndKeep)
{
    Build({kBigGround});
    // Fading from 3/4 of the draw distance: at 35 of 40 half way.
    CGameCamera::cameraMatrix.position = CVec3(35.0f, 0.0f, 50.0f);
    // The camera's height of 50 does not count, just the 35 units across. The fade runs from 30 to
    // 40, so half is left: intensity 200 becomes 100 and the red of 100 becomes 50.
    ASSERT_EQ(Shadow(1, 0.0f, 0.0f, 1.0f, 0.0f, 40.0f, 200), 1);
    EXPECT_EQ(Find(1)->intensity, 100);
    EXPECT_EQ(Find(1)->red, 50);
    // At 41 the shadow is out of its range of 40. The answer is still 1, which a caller can tell
    // from the 0 given when there is no ground.
    CGameCamera::cameraMatrix.position = CVec3(41.0f, 0.0f, 0.0f);
    EXPECT_EQ(Shadow(2, 0.0f, 0.0f, 1.0f, 0.0f, 40.0f), 1) << "out of range";
    EXPECT_EQ(Find(2), nullptr);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);

    // Untouched slots go at the second purge; a kept one stays for 5000 ms after its last refresh.
    ASSERT_EQ(Shadow(3, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 200, true), 1);
    CShadowStore::PurgeStaticShadows();
    EXPECT_NE(Find(1), nullptr) << "touched since the last purge";
    CShadowStore::PurgeStaticShadows();
    EXPECT_EQ(Find(1), nullptr);
    EXPECT_NE(Find(3), nullptr);
    // The last refresh was at 10000. At 15000 the kept shadow is still there, and at 15001 it
    // goes; purging does not count as a refresh.
    CFrameClock::gameTimeMs += 5000;
    CShadowStore::PurgeStaticShadows();
    EXPECT_NE(Find(3), nullptr);
    CFrameClock::gameTimeMs += 1;
    CShadowStore::PurgeStaticShadows();
    EXPECT_EQ(Find(3), nullptr);
    EXPECT_EQ(FreeNodes(), CShadowStore::kPolygonNodes);

    // The purge sets the ped shadow distance by the shadow quality.
    auto& row = CMobileSettings::rows[CMobileSettings::kShadows];
    const int32_t saved = row.value;
    row.value = 2;
    CShadowStore::PurgeStaticShadows();
    EXPECT_EQ(CShadowStore::pedShadowDistance, 32.0f);
    EXPECT_EQ(CShadowStore::pedShadowDistanceSquared, 1024.0f);
    row.value = 1;
    CShadowStore::PurgeStaticShadows();
    EXPECT_EQ(CShadowStore::pedShadowDistance, 15.0f);
    row.value = saved;
}

TEST_F(ShadowStoreTest, TheStaticTableHoldsFortyEightShadows)
{
    Build({kBigGround});
    // The shadows share one spot but differ by key, so each takes its own slot. They use 48 of the
    // 360 nodes, which makes the table the limit here and not the pool.
    for (uint64_t key = 1; key <= 48; ++key)
        ASSERT_EQ(Shadow(key, 0.0f, 0.0f, 0.5f), 1) << key;
    EXPECT_EQ(Shadow(49, 0.0f, 0.0f, 0.5f), 1) << "a full table answers 1";
    EXPECT_EQ(Find(49), nullptr);
}

TEST_F(ShadowStoreTest, TheFrameQueueTakesFortyEightAndIsEmptyAfterTheSecondPass)
{
    testkit::SceneEngineScope engine{true};
    // These lie at y = 500, where there is no building. The entry with index 47 has both optional
    // flags set, so its flags read 1 + 4 = 5. Its x of 47 shows that the extra entry did not
    // overwrite it.
    for (int32_t i = 0; i < 49; ++i)
        CShadowStore::QueueFrameShadow(1, nullptr, CVec3(static_cast<float>(i), 500.0f, 1.0f), 255, 0, 0, 0, i == 47,
                                       0.0f, 1.0f, 1.0f, 0.0f, 2.0f, 1.0f, nullptr, true);
    ASSERT_EQ(CShadowStore::numFrameShadows, 48);
    EXPECT_EQ(CShadowStore::frameShadows[47].position.x, 47.0f) << "the 49th is ignored";
    EXPECT_EQ(CShadowStore::frameShadows[47].flags, 5);
    // The first pass must leave the queue alone, because the second pass still has shadows to draw
    // from it.
    CShadowStore::RenderFrameShadows(0);
    EXPECT_EQ(CShadowStore::numFrameShadows, 48);
    CShadowStore::RenderFrameShadows(1);
    EXPECT_EQ(CShadowStore::numFrameShadows, 0) << "none found a building";
}

TEST(ShadowStoreSun, SunShadowVectorsAndLightGroup)
{
    float ox, oy, fx, fy, sx, sy;
    // For a sun direction of length 1 the front points away from the sun with length 1. The offset
    // is half of the front, so the shadow starts at the foot of the object, and the side stands at
    // right angles to the front with length 0.5.
    CShadowStore::ComputeSunShadowVectors(ox, oy, fx, fy, sx, sy, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(ox, -0.3f);
    EXPECT_FLOAT_EQ(oy, -0.4f);
    EXPECT_FLOAT_EQ(fx, -0.6f);   // -(0.6, 0.8) x 2 / 1 x 0.5
    EXPECT_FLOAT_EQ(fy, -0.8f);
    EXPECT_FLOAT_EQ(sx, -0.4f);
    EXPECT_FLOAT_EQ(sy, 0.3f);

    SgTexture* const saved = CShadowStore::textures[CShadowStore::TEX_EXP];
    SgTexture* const car = CShadowStore::textures[CShadowStore::TEX_CAR];
    // A made-up address that is compared but not followed. Kind 2 belongs to the light group with
    // a null texture too, while kind 1 belongs to it just with this texture.
    CShadowStore::textures[CShadowStore::TEX_EXP] = reinterpret_cast<SgTexture*>(0x40);
    EXPECT_TRUE(CShadowStore::InLightGroup(2, nullptr));
    EXPECT_TRUE(CShadowStore::InLightGroup(1, CShadowStore::textures[CShadowStore::TEX_EXP]));
    EXPECT_FALSE(CShadowStore::InLightGroup(1, car));
    EXPECT_FALSE(CShadowStore::InLightGroup(3, nullptr));
    CShadowStore::textures[CShadowStore::TEX_EXP] = saved;
}

namespace {

// Decals over one flat ground building, updated frame by frame on a fake clock.
class ShadowDecalTest : public ShadowStoreTest {
protected:
    void SetUp() override
    {
        ShadowStoreTest::SetUp();
        // The base set-up has to run first, since Build needs the world, the grid and the store.
        // Decals and fires are cleared on top of it because they live in tables of their own.
        CShadowStore::ClearPersistentDecals();
        CFireRegistry::Init();
        CFrameClock::frameCounter = 1;
        Build({{{-40.0f, -40.0f, 0.0f}, {40.0f, -40.0f, 0.0f}, {40.0f, 40.0f, 0.0f}},
               {{-40.0f, -40.0f, 0.0f}, {40.0f, 40.0f, 0.0f}, {-40.0f, 40.0f, 0.0f}}});
    }
    void TearDown() override
    {
        CShadowStore::ClearPersistentDecals();
        CFireRegistry::Init();
        ShadowStoreTest::TearDown();
    }
    // Adds a decal with front (half, 0) and side (0, -half), cast from height 1 with a depth of 2.
    // The intensity of 200 and the red of 100 are the starting values for the fade checks.
    static void Add(uint8_t kind, float x, float y, float half, uint32_t lifetime = 10000)
    {
        CShadowStore::AddPersistentDecal(kind, nullptr, CVec3(x, y, 1.0f), 200, 100, 50, 0, lifetime, half, 0.0f, 0.0f,
                                         -half, 2.0f, 1.0f);
    }
    // One frame: the decals refresh their static shadows, then the scene purges.
    static void Frame(uint32_t stepMs = 20)
    {
        CFrameClock::gameTimeMs += stepMs;
        ++CFrameClock::frameCounter;
        CShadowStore::Update();
        CShadowStore::PurgeStaticShadows();
    }
    // Lists the kinds of the first n slots, where 0 is a free slot. Decals fill a cleared table
    // from the start, so the order is that of the Add calls.
    static std::vector<int32_t> Kinds(int32_t n)
    {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < n; ++i)
            kinds.push_back(CShadowStore::decals[i].kind);
        return kinds;
    }
};

} // namespace

TEST_F(ShadowDecalTest, ADecalFadesFromThreeQuartersOfItsLifetimeAndEnds)
{
    Add(1, 0.0f, 0.0f, 0.3f, 4000);
    const uint64_t key = CShadowStore::KeyOf(&CShadowStore::decals[0]);
    struct Step {
        uint32_t age;
        int32_t intensity, red;
    };
    // With a lifetime of 4000 the fade starts at 3000. At 3500 half is left, 100 of 200, and at
    // 3900 a tenth, 20 of 200. Colour fades by the same share.
    const Step steps[] = {{1000, 200, 100}, {3000, 200, 100}, {3500, 100, 50}, {3900, 20, 10}};
    uint32_t age = 0;
    for (const Step& s : steps) {
        // The table holds ages while Frame takes a step, so the difference is passed: 1000, 2000,
        // 500 and 400.
        Frame(s.age - age);
        age = s.age;
        const CStaticShadow* shadow = Find(key);
        ASSERT_NE(shadow, nullptr) << s.age;
        EXPECT_EQ(shadow->intensity, s.intensity) << s.age;
        EXPECT_EQ(shadow->red, s.red) << s.age;
        EXPECT_EQ(shadow->depth, 2.0f);
    }
    Frame(100);
    EXPECT_EQ(CShadowStore::decals[0].kind, 0) << "over at its lifetime";
    Frame();
    EXPECT_EQ(Find(key), nullptr) << "and its shadow purged";
}

TEST_F(ShadowDecalTest, ADecalOverNothingIsFreedUnlessItIsKindEight)
{
    Add(1, 500.0f, 500.0f, 0.3f);
    Add(8, 500.0f, 500.0f, 0.3f);
    Add(4, 500.0f, 500.0f, 0.3f);
    Add(1, 0.0f, 0.0f, 0.3f);
    // Seen from near by; the one on the building is out of its draw distance and so kept as it is.
    CGameCamera::cameraMatrix.position = CVec3(500.0f, 500.0f, 0.0f);
    // The first three decals have no ground under them. The fourth is some 707 units from the
    // camera; a static shadow out of range still answers 1, unlike one that found nothing to fall
    // on.
    Frame();
    EXPECT_EQ(Kinds(4), (std::vector<int32_t>{0, 8, 0, 1}));
}

TEST_F(ShadowDecalTest, AFullTableReplacesTheOldestSmallDecalOrDropsTheNewOne)
{
    for (int32_t i = 0; i < CShadowStore::kDecals; ++i) {
        Add(1, 0.0f, 0.0f, 8.0f);
        // Spreads the creation times 10 ms apart, so that the age decides clearly which decal is
        // the oldest.
        CFrameClock::gameTimeMs += 10;
    }
    Add(1, 5.0f, 5.0f, 0.3f);
    for (const CPersistentDecal& d : CShadowStore::decals)
        EXPECT_EQ(d.front[0], 8.0f) << "the 49th among large scorch marks is dropped";

    // Two small ones among them: the older one makes room.
    CShadowStore::decals[10].front[0] = 0.4f, CShadowStore::decals[10].side[1] = -0.4f;
    CShadowStore::decals[20].front[0] = 0.4f, CShadowStore::decals[20].side[1] = -0.4f;
    CShadowStore::decals[30].front[0] = 0.6f;   // 0.36: not small
    // Makes slot 30 the oldest in the whole table, to show that age is compared among the small
    // decals alone.
    CShadowStore::decals[30].created = 0;
    Add(1, 5.0f, 5.0f, 0.3f);
    EXPECT_EQ(CShadowStore::decals[10].position.x, 5.0f);
    EXPECT_EQ(CShadowStore::decals[10].created, CFrameClock::gameTimeMs);
    EXPECT_EQ(CShadowStore::decals[20].position.x, 0.0f);
}

TEST_F(ShadowDecalTest, FirePassesAlongAPetrolTrailEveryFourthFrame)
{
    // The trail lies 2 apart, so the shot at x = 4 reaches just the middle one. It passes 3 above
    // the decals, which counts as 3 / 4 = 0.75 and is within the reach of 1, while the neighbours
    // are 2 away.
    for (int32_t i = 0; i < 5; ++i)
        Add(4, 2.0f * static_cast<float>(i), 0.0f, 0.5f);
    Add(1, 4.0f, 1.0f, 0.5f);   // an ordinary decal beside the trail never burns
    // A shot across the middle decal; heights count a quarter, so a line 3 units up still hits.
    CShadowStore::IgniteDecalOnLine(CVec3(4.0f, -5.0f, 4.0f), CVec3(4.0f, 5.0f, 4.0f));
    // Kind 4 is petrol, 5 is burning and 6 is burnt out.
    EXPECT_EQ(Kinds(6), (std::vector<int32_t>{4, 4, 5, 4, 4, 1}));
    EXPECT_EQ(CFireRegistry::CountActiveFires(), 1);
    CShadowStore::IgniteDecalOnLine(CVec3(20.0f, -5.0f, 1.0f), CVec3(20.0f, 5.0f, 1.0f));
    EXPECT_EQ(CFireRegistry::CountActiveFires(), 1) << "no petrol within 1 of the line";

    // Frame raises the counter before Update runs, so the first update below sees 4, and fire
    // moves on at 4, 8 and 12.
    CFrameClock::frameCounter = 3;   // the next frame is the fourth
    // At each step a burning decal turns to 6 and its petrol neighbours turn to 5. The fire
    // advances one decal to either side and does not jump from the middle to the ends within one
    // step.
    const std::vector<std::vector<int32_t>> expected = {
        {4, 5, 6, 5, 4, 1}, {4, 5, 6, 5, 4, 1}, {4, 5, 6, 5, 4, 1}, {4, 5, 6, 5, 4, 1},
        {5, 6, 6, 6, 5, 1}, {5, 6, 6, 6, 5, 1}, {5, 6, 6, 6, 5, 1}, {5, 6, 6, 6, 5, 1},
        {6, 6, 6, 6, 6, 1},
    };
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        Frame();
        EXPECT_EQ(Kinds(6), expected[frame]) << "frame " << frame;
    }
    // One fire was started for each of the five petrol decals, and they are still active when the
    // trail is burnt out.
    EXPECT_EQ(CFireRegistry::CountActiveFires(), 5);
    EXPECT_EQ(CShadowStore::decals[2].lifetime, 2000u) << "burnt decals last two seconds";
}

TEST_F(ShadowDecalTest, ClearingPetrolInARectangleAndAllDecals)
{
    Add(4, 1.0f, 1.0f, 0.5f);
    Add(8, 2.0f, 2.0f, 0.5f);
    Add(1, 1.0f, 1.0f, 0.5f);
    Add(4, 3.0f, 1.0f, 0.5f);   // on the edge: not strictly inside
    Add(4, 9.0f, 1.0f, 0.5f);
    // Kinds 4 and 8 inside the rectangle are cleared. The ordinary decal of kind 1 stays, although
    // it lies at the same point as the first petrol one.
    CShadowStore::ClearPetrolInRect(0.0f, 3.0f, 0.0f, 3.0f);
    EXPECT_EQ(Kinds(5), (std::vector<int32_t>{0, 0, 1, 4, 4}));
    CShadowStore::ClearPersistentDecals();
    EXPECT_EQ(Kinds(5), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(ShadowStoreTest, ScriptShadowTypes)
{
    CShadowStore::numFrameShadows = 0;
    struct Case {
        int32_t type;
        int32_t texture;   // -1: nothing queued
        uint8_t kind;
    };
    // Types 0 and 7 stand just outside the accepted range and must queue nothing. The two light
    // textures go in as kind 2, the dark ones as kind 1.
    const Case cases[] = {{0, -1, 0},
                          {1, CShadowStore::TEX_CAR, 1},
                          {2, CShadowStore::TEX_PED, 1},
                          {3, CShadowStore::TEX_EXP, 2},
                          {4, CShadowStore::TEX_HELI, 1},
                          {5, CShadowStore::TEX_HEADLIGHT, 2},
                          {6, CShadowStore::TEX_BLOODPOOL, 1},
                          {7, -1, 0}};
    // Tell the textures apart by fake addresses for the check.
    SgTexture* saved[CShadowStore::kTextureCount];
    for (int32_t i = 0; i < CShadowStore::kTextureCount; ++i) {
        saved[i] = CShadowStore::textures[i];
        // Gives each slot a different address, 0x100, 0x200 and so on. They are compared and not
        // followed, as nothing is rendered here.
        CShadowStore::textures[i] = reinterpret_cast<SgTexture*>(static_cast<uintptr_t>(0x100 * (i + 1)));
    }
    for (const Case& c : cases) {
        CShadowStore::numFrameShadows = 0;
        CShadowStore::QueueScriptShadow(c.type, CVec3(1.0f, 2.0f, 3.0f), 200, 10, 20, 30, 0.0f, 2.0f, 2.0f, 0.0f);
        if (c.texture < 0) {
            EXPECT_EQ(CShadowStore::numFrameShadows, 0) << c.type;
            continue;
        }
        ASSERT_EQ(CShadowStore::numFrameShadows, 1) << c.type;
        const CFrameShadow& s = CShadowStore::frameShadows[0];
        EXPECT_EQ(s.texture, CShadowStore::textures[c.texture]) << c.type;
        EXPECT_EQ(s.kind, c.kind) << c.type;
        EXPECT_EQ(s.depth, 15.0f);
        EXPECT_EQ(s.intensity, 200);
        EXPECT_EQ(s.blue, 30);
        EXPECT_EQ(s.flags & 5, 0) << "neither the also nor the include flag";
    }
    // The real pointers go back and the queue is emptied, so that no later render pass meets a
    // fake address.
    for (int32_t i = 0; i < CShadowStore::kTextureCount; ++i)
        CShadowStore::textures[i] = saved[i];
    CShadowStore::numFrameShadows = 0;
}

namespace {

// Vehicles of a 2 x 4 collision box over the ground building.
class VehicleShadowTest : public ShadowStoreTest {
protected:
    static constexpr int kVehicleModel = 101;
    void SetUp() override
    {
        ShadowStoreTest::SetUp();
        // Half the width is 1 and half the length is 2. These are the side and front lengths that
        // the tests below expect.
        vehicleShape.box.Set(CVec3(-1.0f, -2.0f, -1.0f), CVec3(1.0f, 2.0f, 1.0f));
        vehicleModel.SetCollision(&vehicleShape, false);
        // The model table gets a plain pointer to a fixture member, so TearDown must clear the
        // entry before the fixture goes away.
        CModelDefStore::ms_models[kVehicleModel] = &vehicleModel;
        Build({{{-40.0f, -40.0f, 0.0f}, {40.0f, -40.0f, 0.0f}, {40.0f, 40.0f, 0.0f}},
               {{-40.0f, -40.0f, 0.0f}, {40.0f, 40.0f, 0.0f}, {-40.0f, 40.0f, 0.0f}}});
        savedStrength = CEnvironmentCycle::current.shadowStrength;
        CEnvironmentCycle::current.shadowStrength = 200;
        savedStep = CFrameClock::timeStep;
        CFrameClock::timeStep = 1.0f;
        CShadowStore::numFrameShadows = 0;
        ResetPlayerRecords();
        vehicle = new CVehicleEntity;
        vehicle->SetModelIndexOnly(kVehicleModel);
        vehicle->GetFullMatrix().MakeIdentity();
        vehicle->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        // The vehicle goes while its model entry is still in place; the entry is cleared right
        // after.
        delete vehicle;
        CModelDefStore::ms_models[kVehicleModel] = nullptr;
        CEnvironmentCycle::current.shadowStrength = savedStrength;
        CFrameClock::timeStep = savedStep;
        CShadowStore::numFrameShadows = 0;
        ShadowStoreTest::TearDown();
    }
    CCollisionShape vehicleShape;
    CAtomicModelDef vehicleModel;
    CVehicleEntity* vehicle = nullptr;
    uint16_t savedStrength = 0;
    float savedStep = 1.0f;
};

} // namespace

TEST_F(VehicleShadowTest, AParkedCarKeepsACachedShadowThatGoesWhenItDrivesOff)
{
    const uint64_t key = CShadowStore::KeyOf(vehicle, 1);
    CShadowStore::QueueVehicleShadow(vehicle, 0);
    const CStaticShadow* cached = Find(key);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->intensity, 200);
    EXPECT_EQ(cached->depth, 4.5f);
    EXPECT_FLOAT_EQ(cached->front[1], 2.0f) << "half the box's length along forward";
    EXPECT_FLOAT_EQ(cached->side[0], 1.0f) << "half its width to the right";
    EXPECT_EQ(CShadowStore::numFrameShadows, 0);
    // This purge clears the touched mark, so the shadow lasts through the next one because the
    // second call refreshed it.
    CShadowStore::PurgeStaticShadows();
    CShadowStore::QueueVehicleShadow(vehicle, 0);
    CShadowStore::PurgeStaticShadows();
    EXPECT_NE(Find(key), nullptr) << "kept while parked";

    // Movement switches the car from the cached static shadow to the queue, where the shadow is
    // made anew for the frame.
    vehicle->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    CShadowStore::QueueVehicleShadow(vehicle, 0);
    EXPECT_EQ(CShadowStore::numFrameShadows, 1) << "driving: a frame shadow";
    EXPECT_EQ(CShadowStore::frameShadows[0].texture, CShadowStore::textures[CShadowStore::TEX_CAR]);
    // The driving car no longer refreshes the cached shadow, so one purge removes it and the car
    // does not show two shadows.
    CShadowStore::PurgeStaticShadows();
    EXPECT_EQ(Find(key), nullptr) << "the cached one goes in the same frame";

    // Out of range nothing, and model 539 never casts one.
    CShadowStore::numFrameShadows = 0;
    // The range is 18. At 18.5 nothing is cast. At 16 the car is 2.5 into the last 4.5 units, so
    // 200 x 0.444 = 88.9 is cut to 88.
    CGameCamera::cameraMatrix.position = CVec3(18.5f, 0.0f, 0.0f);
    CShadowStore::QueueVehicleShadow(vehicle, 0);
    CGameCamera::cameraMatrix.position = CVec3(16.0f, 0.0f, 0.0f);
    // Tried at 16, inside the range, so that the model number and not the distance is what stops
    // the shadow.
    vehicle->m_modelIndex = 539;
    CShadowStore::QueueVehicleShadow(vehicle, 0);
    EXPECT_EQ(CShadowStore::numFrameShadows, 0);
    vehicle->m_modelIndex = kVehicleModel;
    CShadowStore::QueueVehicleShadow(vehicle, 0);
    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    EXPECT_EQ(CShadowStore::frameShadows[0].intensity, 88) << "faded from 0.75 of the range: 200 x (1 - 2.5 / 4.5)";
}

// A headlight pool is a kept kind-2 shadow of intensity 128 keyed by the vehicle and the key offset; a spot further
// behind the camera than the behind limit is not cast.
TEST_F(VehicleShadowTest, AHeadlightSpotIsAKeptLightPoolUnlessItIsBehindTheCamera)
{
    const float savedFront[2] = {CGameCamera::horizontalFront[0], CGameCamera::horizontalFront[1]};
    // The camera stands at the origin and looks along +y, so the y of a spot is its distance in
    // front, negative when behind.
    CGameCamera::horizontalFront[0] = 0.0f;
    CGameCamera::horizontalFront[1] = 1.0f;
    SgTexture* headlight = CShadowStore::textures[CShadowStore::TEX_HEADLIGHT];
    EXPECT_EQ(CShadowStore::UpdateVehicleLightSpot(vehicle, 7, headlight, CVec3(0.0f, 3.0f, 1.0f), 45, 45, 45, 0.0f,
                                                   2.0f, 1.0f, 0.0f, 0.0f),
              1);
    const CStaticShadow* spot = Find(CShadowStore::KeyOf(vehicle, 7));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->kind, 2);
    EXPECT_EQ(spot->intensity, 128);
    EXPECT_EQ(spot->red, 45);
    EXPECT_EQ(spot->depth, 6.0f);
    EXPECT_EQ(spot->texture, headlight);

    // With a limit of 3 a spot 2 behind is still cast, but one exactly 3 behind is not. With a
    // limit of 0 half a unit behind is already too far.
    const struct {
        float y, behindLimit;
        bool cast;
    } cases[] = {{-2.0f, 3.0f, true}, {-3.0f, 3.0f, false}, {-4.0f, 3.0f, false}, {-0.5f, 0.0f, false}};
    for (const auto& c : cases) {
        // A headlight pool is a kept shadow and would outlive the case that cast it, so the store
        // is started anew before each one.
        CShadowStore::Init();
        CShadowStore::UpdateVehicleLightSpot(vehicle, 8, headlight, CVec3(0.0f, c.y, 1.0f), 45, 45, 45, 0.0f, 2.0f,
                                             1.0f, 0.0f, c.behindLimit);
        EXPECT_EQ(Find(CShadowStore::KeyOf(vehicle, 8)) != nullptr, c.cast) << c.y << " " << c.behindLimit;
    }
    CGameCamera::horizontalFront[0] = savedFront[0];
    CGameCamera::horizontalFront[1] = savedFront[1];
}

TEST_F(VehicleShadowTest, AHelicopterRolledPastTheLimitLaysItsShadowAlongItsUpVector)
{
    // The speed makes the shadow go to the frame queue, where the axes are read below.
    vehicle->moveSpeed = CVec3(0.5f, 0.0f, 0.0f);
    const float s = std::sin(0.7f), c = std::cos(0.7f);   // right z 0.64
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    // Turns the vehicle by 0.7 about its forward axis, which stays along y. The front therefore
    // keeps its length of 2 while the side follows the up vector to x = -0.64.
    m.right = CVec3(c, 0.0f, s);
    m.up = CVec3(-s, 0.0f, c);
    CShadowStore::QueueVehicleShadow(vehicle, 2);
    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    const CFrameShadow& shadow = CShadowStore::frameShadows[0];
    EXPECT_EQ(shadow.texture, CShadowStore::textures[CShadowStore::TEX_HELI]);
    EXPECT_NEAR(shadow.side[0], -s, 1e-5f) << "half the width along up's x";
    EXPECT_NEAR(shadow.side[1], 0.0f, 1e-5f);
    EXPECT_NEAR(shadow.front[1], 2.0f, 1e-5f);

    // Rolled less, the side lies across the forward axis.
    CShadowStore::numFrameShadows = 0;
    m.right = CVec3(1.0f, 0.0f, 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    CShadowStore::QueueVehicleShadow(vehicle, 2);
    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    EXPECT_NEAR(CShadowStore::frameShadows[0].side[0], 1.0f, 1e-5f);
}

TEST_F(ShadowStoreTest, ALampPostCastsALongShadowAwayFromTheSunByItsTilt)
{
    Build({kBigGround});
    const uint16_t savedStrength = CEnvironmentCycle::current.poleShadowStrength;
    const int32_t slot = CEnvironmentCycle::sunIndex;
    float savedSun[3];
    std::copy(CEnvironmentCycle::sunDirections[slot], CEnvironmentCycle::sunDirections[slot] + 3, savedSun);
    CEnvironmentCycle::current.poleShadowStrength = 200;
    CEnvironmentCycle::sunDirections[slot][0] = 0.6f;
    CEnvironmentCycle::sunDirections[slot][1] = 0.8f;
    CEnvironmentCycle::sunDirections[slot][2] = -0.5f;
    auto& rings = CEnvironmentCycle::sunShadowRings;
    // The rings hold offset, front and side, x before y, for each sun slot. The lamp shadow is
    // built from them, so they have to be worked out for the same sun direction as the one set
    // above.
    CShadowStore::ComputeSunShadowVectors(rings[0][slot], rings[1][slot], rings[2][slot], rings[3][slot],
                                          rings[4][slot], rings[5][slot], 0.6f, 0.8f);

    TestBuilding* lamp = Place<TestBuilding>(2.0f, 3.0f, 1.0f);
    struct Case {
        float upZ;
        int16_t intensity;   // -1: none
    };
    // 2 x int((up z - 0.5) x 200 x 2) / 3; a matrix leaning below 0.5 casts nothing.
    const Case cases[] = {{1.0f, 133}, {0.75f, 66}, {0.4f, -1}};
    for (const Case& c : cases) {
        CPlacementMatrix& m = lamp->GetFullMatrix();
        // Picks the other part of the up vector so that it keeps length 1. Forward is set at right
        // angles to it and right stays along x, so the lamp leans without being scaled and its arm
        // stays put.
        const float s = std::sqrt(1.0f - c.upZ * c.upZ);
        m.right = CVec3(1.0f, 0.0f, 0.0f);
        m.forward = CVec3(0.0f, c.upZ, -s);
        m.up = CVec3(0.0f, s, c.upZ);
        CShadowStore::UpdateLampPostShadow(lamp, 0, 0.5f, 0.0f, 0.0f, 16.0f, 0.4f);
        const CStaticShadow* shadow = Find(CShadowStore::KeyOf(lamp, 51));
        if (c.intensity < 0) {
            EXPECT_EQ(shadow, nullptr) << c.upZ;
            continue;
        }
        ASSERT_NE(shadow, nullptr) << c.upZ;
        EXPECT_EQ(shadow->intensity, c.intensity) << c.upZ;
        EXPECT_EQ(shadow->texture, CShadowStore::textures[CShadowStore::TEX_LAMP]);
        // The centre lands at 2.5 - 4.8 = -2.3 and 3 - 6.4 = -3.4. The front reaches another 8
        // from there, so the shadow runs the full length of 16 from below the arm.
        EXPECT_NEAR(shadow->position.x, 2.0f + 0.5f - 8.0f * 0.6f, 1e-4f) << "the arm, then half the length back";
        EXPECT_NEAR(shadow->position.y, 3.0f - 8.0f * 0.8f, 1e-4f);
        EXPECT_NEAR(shadow->front[0], -8.0f * 0.6f, 1e-4f);
        EXPECT_NEAR(shadow->front[1], -8.0f * 0.8f, 1e-4f);
        EXPECT_NEAR(shadow->side[0], 0.4f * -0.4f, 1e-4f) << "the width along the sun's side vector";
        EXPECT_NEAR(shadow->side[1], 0.4f * 0.3f, 1e-4f);
        EXPECT_EQ(shadow->depth, 9.0f);
        // The key is the same in each case, so the old shadow has to go, or the leaning lamp would
        // seem to cast one.
        CShadowStore::PurgeStaticShadows();
        CShadowStore::PurgeStaticShadows();
    }
    // Out of the draw distance of 40: nothing.
    lamp->GetFullMatrix().MakeIdentity();
    // The lamp stands upright again, so the distance of about 48 is the one reason left for
    // casting nothing.
    lamp->SetPosition(CVec3(2.0f, 3.0f, 1.0f));
    CGameCamera::cameraMatrix.position = CVec3(50.0f, 0.0f, 0.0f);
    CShadowStore::UpdateLampPostShadow(lamp, 0, 0.5f, 0.0f, 0.0f, 16.0f, 0.4f);
    EXPECT_EQ(Find(CShadowStore::KeyOf(lamp, 51)), nullptr);

    delete lamp;
    CEnvironmentCycle::current.poleShadowStrength = savedStrength;
    std::copy(savedSun, savedSun + 3, CEnvironmentCycle::sunDirections[slot]);
}

TEST_F(VehicleShadowTest, ThePlayersCarCastsShadowsAwayFromTheFramesLights)
{
    // The car counts as the player's through three links: the flag, the ped's vehicle pointer and
    // the first player record.
    CPedEntity* driver = Place<CPedEntity>(0.0f, 0.0f);
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    driver->vehicle = vehicle;
    CPlayerRecord::ms_players[0].ped = driver;
    const uint16_t saved = CEnvironmentCycle::current.lightShadowStrength;
    CEnvironmentCycle::current.lightShadowStrength = 160;   // 100 after x 5 / 8
    auto light = [](float x, float radius, uint8_t casts) {
        CDynamicLight l{};
        l.position = CVec3(x, 0.0f, 1.0f);
        l.radius = radius;
        l.red = l.green = l.blue = 1.0f;
        l.kind = 0;
        l.castsVehicleShadow = casts;
        return l;
    };
    CDynamicLights::lights[0] = light(3.0f, 10.0f, 1);    // within half the radius: full
    // At 7.5 of a radius of 10 twice the distance is 15, which is 5 past the radius, so half of
    // the strength is left. Full strength holds up to half the radius.
    CDynamicLights::lights[1] = light(-7.5f, 10.0f, 1);   // 100 x (1 - (15 - 10) / 10)
    CDynamicLights::lights[2] = light(1.0f, 10.0f, 0);    // no vehicle shadows from this one
    CDynamicLights::lights[3] = light(20.0f, 10.0f, 1);   // out of its reach
    CDynamicLights::lightCount = 4;

    CShadowStore::QueueVehicleShadowsFromLights();
    // Two of the four lights qualify. The unflagged one lies nearest, which shows that the flag
    // decides and not just the distance.
    ASSERT_EQ(CShadowStore::numFrameShadows, 2);
    const CFrameShadow& a = CShadowStore::frameShadows[0];
    EXPECT_EQ(a.intensity, 100);
    EXPECT_NEAR(a.position.x, -1.2f, 1e-5f) << "moved 1.2 away from the light";
    EXPECT_EQ(a.red, 0);
    EXPECT_EQ(a.texture, CShadowStore::textures[CShadowStore::TEX_CAR]);
    EXPECT_NEAR(a.front[1], 2.0f, 1e-5f);
    EXPECT_NEAR(a.side[0], 1.0f, 1e-5f);
    EXPECT_EQ(CShadowStore::frameShadows[1].intensity, 50);
    // This light stands on the other side, so its shadow moves the opposite way.
    EXPECT_NEAR(CShadowStore::frameShadows[1].position.x, 1.2f, 1e-5f);

    // Model 441 casts none.
    CShadowStore::numFrameShadows = 0;
    vehicle->m_modelIndex = 441;
    CShadowStore::QueueVehicleShadowsFromLights();
    EXPECT_EQ(CShadowStore::numFrameShadows, 0);
    vehicle->m_modelIndex = kVehicleModel;

    CDynamicLights::lightCount = 0;
    CEnvironmentCycle::current.lightShadowStrength = saved;
    // The record, the vehicle pointer and the flag are cleared before the delete, so that the
    // player record is not left pointing at a deleted ped.
    CPlayerRecord::ms_players[0].ped = nullptr;
    driver->vehicle = nullptr;
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    delete driver;
}

TEST_F(ShadowStoreTest, ThePlayersPedShadowFadesOverThePedDistanceAndShrinksIndoors)
{
    // The ped distance is worked out in a purge, so one is run before the value is read.
    CShadowStore::PurgeStaticShadows();   // quality 1: peds within 15
    ASSERT_EQ(CShadowStore::pedShadowDistance, 15.0f);
    ResetPlayerRecords();
    CPedEntity* player = Place<CPedEntity>(0.0f, 0.0f, 1.0f);
    CPlayerRecord::ms_players[0].ped = player;
    CVec3 root;
    // Distances and the expected position are taken from bone 0 and not from the ped's own
    // position, which may differ.
    player->BoneWorldPosition(root, 0, false);
    const uint16_t saved = CEnvironmentCycle::current.shadowStrength;
    CEnvironmentCycle::current.shadowStrength = 200;
    struct Case {
        float cameraX;
        int32_t area;
        int16_t intensity;   // -1: none
        float scale;         // of the axes
    };
    // Outdoors the fade starts at half of 15: at 11.25 half of the last 7.5 is left, giving 100,
    // and at 15 nothing is queued. Indoors the intensity drops to 130 and the axes to three
    // quarters.
    const Case cases[] = {{0.0f, 0, 200, 1.0f}, {7.5f, 0, 200, 1.0f}, {11.25f, 0, 100, 1.0f}, {15.0f, 0, -1, 1.0f},
                          {0.0f, 1, 130, 0.75f}};
    for (const Case& c : cases) {
        CShadowStore::numFrameShadows = 0;
        currentArea = c.area;
        // The camera is also 5 higher. That must not count: at 7.5 across, a distance in three
        // dimensions would be about 9 and would already fade the shadow.
        CGameCamera::cameraMatrix.position = root + CVec3(c.cameraX, 0.0f, 5.0f);
        CShadowStore::QueuePedShadow(player, 0.4f, 0.2f, 1.0f, 0.0f, 0.0f, 0.5f);
        if (c.intensity < 0) {
            EXPECT_EQ(CShadowStore::numFrameShadows, 0) << c.cameraX;
            continue;
        }
        ASSERT_EQ(CShadowStore::numFrameShadows, 1) << c.cameraX;
        const CFrameShadow& s = CShadowStore::frameShadows[0];
        EXPECT_NEAR(s.intensity, c.intensity, 1) << c.cameraX << " area " << c.area;
        EXPECT_EQ(s.red, s.intensity);
        EXPECT_EQ(s.flags & 4, 4) << "the player's own shadow falls on non-colliding buildings too";
        EXPECT_EQ(s.texture, CShadowStore::textures[CShadowStore::TEX_PED]);
        // Indoors the offset from the ped is halved, 0.4 to 0.2, so the shadow lies closer to the
        // feet as well as being smaller.
        EXPECT_NEAR(s.position.x, root.x + 0.4f * (c.area ? 0.5f : 1.0f), 1e-5f);
        EXPECT_NEAR(s.front[0], c.scale, 1e-5f);
        EXPECT_NEAR(s.side[1], 0.5f * c.scale, 1e-5f);
        EXPECT_EQ(s.depth, 4.0f);
    }
    currentArea = 0;
    CShadowStore::numFrameShadows = 0;
    CEnvironmentCycle::current.shadowStrength = saved;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}
