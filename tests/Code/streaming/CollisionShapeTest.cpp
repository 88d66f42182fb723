/*
 * Exercises collision shapes through the memory they own: block allocation, lazily built triangle
 * planes, copying, splitting and pool slots. The fixture brings up the entity pools and then the
 * plane cache, because shapes come from the pool and their planes take entries in the cache. A
 * typical test allocates a shape, fills its arrays by hand, asks for planes and then checks both
 * the shape and the cache's count of used entries. The pool tests at the end manage the pools
 * themselves and do without the plane cache.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/StreamingServices.h"

namespace {

// A shape with `n` triangles in one block, a fan around the origin.
CCollisionShape* MakeTriangleShape(int n)
{
    CCollisionShape* s = new CCollisionShape;
    // A fan of n triangles needs n + 2 vertices. For n = 3 the triangles are (0,1,2), (0,2,3) and
    // (0,3,4), so vertices 0 to 4 are used.
    s->AllocateData(0, 0, 0, n + 2, n, false);
    CCollisionShapeData* d = s->data;
    for (int i = 0; i < n + 2; i++)
        d->vertices[i] = CVec3(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
    for (int i = 0; i < n; i++)
        d->triangles[i] = CCollisionTriangle{0, static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i + 2), 0, 0};
    return s;
}

// Gives each test fresh pools and an empty plane cache. A test deletes its shapes before it ends,
// while both still exist.
class CollisionShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CEntityPools::Create();
        CTrianglePlaneCache::Init();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, so the cache goes while the pools still
        // exist.
        CTrianglePlaneCache::Shutdown();
        CEntityPools::Destroy();
    }
};

TEST_F(CollisionShapeTest, PlaneCacheEvictsLeastRecentlyTestedShape)
{
    std::vector<CCollisionShape*> shapes;
    // One shape more than the 50 that the cache serves at once, so the last request has to evict.
    for (int i = 0; i < 51; i++)
        shapes.push_back(MakeTriangleShape(2));
    for (int i = 0; i < 50; i++)
        shapes[i]->EnsureTrianglePlanes();
    EXPECT_EQ(CTrianglePlaneCache::CountUsed(), 50);
    // Touch shape 0 again: shape 1 is now the oldest.
    shapes[0]->EnsureTrianglePlanes();
    // The cache is full here, so this request takes the entry of the shape that was asked for
    // longest ago, and that shape's plane pointer becomes null.
    shapes[50]->EnsureTrianglePlanes();
    EXPECT_NE(shapes[0]->data->planes, nullptr);
    EXPECT_EQ(shapes[1]->data->planes, nullptr);
    EXPECT_NE(shapes[50]->data->planes, nullptr);
    EXPECT_EQ(CTrianglePlaneCache::CountUsed(), 50);
    // Releasing a cached one-block shape returns its entry to the free list.
    delete shapes[50];
    EXPECT_EQ(CTrianglePlaneCache::CountUsed(), 49);
    // The deleted shape left one entry free, so shape 1 gets planes again without evicting shape
    // 2, by now the oldest.
    shapes[1]->EnsureTrianglePlanes();
    EXPECT_NE(shapes[2]->data->planes, nullptr);
    // Stops at 49 because shape 50 has already been deleted.
    for (int i = 0; i < 50; i++)
        delete shapes[i];
    EXPECT_EQ(CTrianglePlaneCache::CountUsed(), 0);
}

TEST_F(CollisionShapeTest, PlaneNormalDistanceAndOrientationCodes)
{
    // The code names the dominant axis and its sign: here 0 is +x, 2 and 3 are +y and -y, 4 and 5
    // are +z and -z. In the first case cross((0,1,0), (1,0,0)) is (0,0,-1), which gives 5.
    struct Case { CVec3 a, b, c; uint8_t code; };
    // normal = unit(cross(c - a, b - a))
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5},  // (0, 0, -1)
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 4},  // (0, 0, 1)
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0},  // (1, 0, 0)
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2},  // (0, 1, 0)
        {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}, 3}, // (-1, -1, 0): |x| == |y| > |z| takes the y code
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},  // degenerate: normal (1, 0, 0)
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        CCollisionShape* s = new CCollisionShape;
        s->AllocateData(0, 0, 0, 3, 1, false);
        s->data->vertices[0] = cases[i].a;
        s->data->vertices[1] = cases[i].b;
        s->data->vertices[2] = cases[i].c;
        s->data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        // Planes are computed from the vertices and indices, so both must be filled in before this
        // call.
        s->EnsureTrianglePlanes();
        const CCollisionTrianglePlane& p = s->data->planes[0];
        EXPECT_EQ(p.orientation, cases[i].code) << "case " << i;
        EXPECT_NEAR(p.normal.Length(), 1.0f, 1e-5f);
        delete s;
    }
}

TEST_F(CollisionShapeTest, CopyReallocatesLinesAsDiscsAndCopiesMeshWithWideVertexCounts)
{
    CCollisionShape* src = new CCollisionShape;
    // 70000 vertices is past the 16-bit range. An index cut to 16 bits would turn 69999 into 4463
    // and point the triangle at the wrong vertex.
    src->AllocateData(1, 1, 3, 70000, 1, true);
    src->data->Discs()[2].Set(CVec3(1, 2, 3), 0.5f, 4, 5, 6, CVec3(7, 8, 9), 0.3f);
    src->data->vertices[69999] = CVec3(9, 9, 9);
    src->data->triangles[0] = CCollisionTriangle{0, 1, 69999, 7, 8};
    src->data->spheres[0].Set(CVec3(1, 1, 1), 2.0f, 1, 2, 3);

    CCollisionShape* dst = new CCollisionShape;
    // The target already has three lines, the same count as the source but of the plain kind.
    // Matching counts are therefore not enough to reuse its storage.
    dst->AllocateData(0, 0, 3, 0, 0, false);
    *dst = *src;
    ASSERT_NE(dst->data, nullptr);
    EXPECT_FALSE(dst->flags & COLSHAPE_ONE_BLOCK);
    EXPECT_TRUE(dst->data->HasDiscs());
    EXPECT_EQ(dst->data->numLines, 3);
    EXPECT_FLOAT_EQ(dst->data->Discs()[2].secondRadius, 0.3f);
    EXPECT_EQ(dst->data->Discs()[2].piece, 5);
    EXPECT_EQ(dst->data->CountVertices(), 70000);
    EXPECT_FLOAT_EQ(dst->data->GetVertex(69999).z, 9.0f);
    EXPECT_EQ(dst->data->numSpheres, 1);

    // A shape without data receives only the bounds.
    CCollisionShape* bare = new CCollisionShape;
    src->box.Set(CVec3(-2, -2, -2), CVec3(2, 2, 2));
    *bare = *src;
    EXPECT_EQ(bare->data, nullptr);
    EXPECT_FLOAT_EQ(bare->box.max.x, 2.0f);
    delete src;
    delete dst;
    delete bare;
}

TEST_F(CollisionShapeTest, SeparateDataKeepsPrimitivesAndClearsBlockFlags)
{
    // Three triangles give five vertices, and the last one is (4, 0, 0), which is the value looked
    // up after the split.
    CCollisionShape* s = MakeTriangleShape(3);
    // Planes are built first so that the split has a cache entry to give back.
    s->EnsureTrianglePlanes();
    s->SeparateData();
    EXPECT_EQ(s->flags & (COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH), 0);
    EXPECT_EQ(s->data->numTriangles, 3);
    EXPECT_EQ(s->data->planes, nullptr);
    EXPECT_EQ(CTrianglePlaneCache::CountUsed(), 0);
    EXPECT_FLOAT_EQ(s->data->GetVertex(4).x, 4.0f);
    delete s;
}

TEST_F(CollisionShapeTest, BoundingBoxNormaliseSwapsPerAxis)
{
    CBoundingBox b;
    // The x and z pairs are reversed and y is already in order, so a swap of the whole vectors
    // would break y.
    b.Set(CVec3(1, -1, 5), CVec3(-1, 1, 2));
    b.Normalise();
    EXPECT_FLOAT_EQ(b.min.x, -1); EXPECT_FLOAT_EQ(b.max.x, 1);
    EXPECT_FLOAT_EQ(b.min.y, -1); EXPECT_FLOAT_EQ(b.max.y, 1);
    EXPECT_FLOAT_EQ(b.min.z, 2); EXPECT_FLOAT_EQ(b.max.z, 5);
}

TEST(CollisionShapePool, FullPoolGivesNullAndFreedSlotIsReused)
{
    CEntityPools::Create();
    CEntityPool* pool = CEntityPools::ms_collisionShapePool;
    // Counting starts from what the pool already holds after Create, so the loop fills exactly the
    // slots that remain.
    int32_t used = pool->CountInUse();
    std::vector<CCollisionShape*> all;
    for (int32_t i = used; i < pool->m_count; i++) {
        CCollisionShape* s = new CCollisionShape;
        ASSERT_NE(s, nullptr);
        all.push_back(s);
    }
    // With a full pool, new yields null instead of throwing, so code that creates shapes has to
    // test the pointer.
    EXPECT_EQ(new CCollisionShape, nullptr);
    CCollisionShape* freed = all[all.size() / 2];
    delete freed;
    CCollisionShape* again = new CCollisionShape;
    // The freed slot is the only one available, so the new shape must land at the same address.
    EXPECT_EQ(again, freed);
    // Stores the live pointer back so that the final loop deletes each shape once.
    all[all.size() / 2] = again;
    for (CCollisionShape* s : all)
        delete s;
    EXPECT_EQ(pool->CountInUse(), used);
    CEntityPools::Destroy();
}

TEST(CollisionShapePool, FreeAllDestroysEveryShapeLeftWithItsData)
{
    CEntityPools::Create();
    CEntityPool* pool = CEntityPools::ms_collisionShapePool;
    for (int32_t i = 0; i < 3; i++) {
        CCollisionShape* s = new CCollisionShape;
        ASSERT_NE(s, nullptr);
        s->AllocateData(2, 1, 0, 3, 1, false); // leak-checked: the data goes with the shape
    }
    ASSERT_GE(pool->CountInUse(), 3);
    CCollisionShapeStore::FreeAll();
    EXPECT_EQ(pool->CountInUse(), 0);
    CCollisionShapeStore::FreeAll(); // nothing left: no effect
    CEntityPools::Destroy();
    CCollisionShapeStore::FreeAll(); // no pool: no effect
}

} // namespace
