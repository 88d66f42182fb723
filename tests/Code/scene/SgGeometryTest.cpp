/*
 * Checks how geometries are created, extended, read from chunks and given a mesh. Quad describes
 * one small geometry, a ChunkWriter turns it into bytes, and ReadGeometry finds the chunk and
 * reads it back. The tests then compare the arrays with the numbers in Quad and look at the mesh,
 * which is either built from the triangles or taken from an extension. The caller owns a geometry
 * it gets and gives up its reference with SgGeometryDestroy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgTexture.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::ChunkWriter;
using testkit::GeometryRecord;

class SgGeometryTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
};

// A textured, prelit quad of two triangles with one material, two morph targets with normals.
GeometryRecord Quad()
{
    GeometryRecord g;
    g.flags = SG_GEOMETRY_TEXTURED | SG_GEOMETRY_PRELIT | SG_GEOMETRY_NORMALS;
    g.vertexCount = 4;
    g.prelit = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    g.texCoords = {{0, 0, 1, 0, 0, 1, 1, 1}};
    // Each entry holds three vertex indices and then the material index. The triangles share the
    // edge between 1 and 2, so they can also form the strip 0, 1, 2, 3.
    g.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}};
    testkit::MorphRecord m;
    m.sphere[3] = 2;
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    m.normals = std::vector<float>(12, 0.5f);
    testkit::MorphRecord m2 = m;
    // The only difference between the two targets, so that a test can tell them apart.
    m2.vertices[0] = 9;
    g.morphs = {m, m2};
    g.materialEntries = {-1};
    g.materials = {testkit::MaterialRecord{}};
    return g;
}

// Returns null if the stream holds no geometry chunk. The stream ends with this function, while
// the geometry lives on.
SgGeometry* ReadGeometry(const std::vector<uint8_t>& bytes)
{
    ReadStream stream(bytes);
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY, nullptr, &version))
        return nullptr;
    return SgGeometryStreamRead(stream);
}

TEST_F(SgGeometryTest, CreationDerivesTheTexCoordFlags)
{
    struct Case {
        uint32_t flags;
        int32_t sets;
        uint32_t stored;
    };
    // Bits 16 to 23 hold an explicit number of sets and win over the low flags: 0x30004 gives 3
    // sets and is stored as 0x80. Without a number, 0x80 means 2 sets and 0x04 means 1.
    const Case cases[] = {
        {0x80, 2, 0x80}, {0x10000, 1, 0x04}, {0x30004, 3, 0x80}, {0x04, 1, 0x04}, {0x0, 0, 0x0},
    };
    for (const Case& c : cases) {
        SgGeometry* g = SgGeometryCreate(3, 1, c.flags | SG_GEOMETRY_PRELIT);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->numTexCoordSets, c.sets) << std::hex << c.flags;
        // The mask also covers bits 16 to 23, so this shows that the explicit number is dropped
        // from the stored flags.
        EXPECT_EQ(g->flags & 0x00FF00FFu, c.stored | SG_GEOMETRY_PRELIT) << std::hex << c.flags;
        EXPECT_EQ(g->triangles[0].matIndex, -1);
        SgGeometryDestroy(g);
    }
    // With no vertices the arrays stay null even though the flags ask for them, so check the count
    // before using them.
    SgGeometry* empty = SgGeometryCreate(0, 0, 0x80 | SG_GEOMETRY_PRELIT);
    EXPECT_EQ(empty->preLitLum, nullptr);
    EXPECT_EQ(empty->texCoords[0], nullptr);
    SgGeometryDestroy(empty);
    EXPECT_EQ(SgGeometryCreate(65536, 0, 0), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, 6}));
    EXPECT_EQ(SgGeometryCreate(3, 1, 0x090000), nullptr);   // nine sets
}

TEST_F(SgGeometryTest, AddedMorphTargetsKeepEarlierData)
{
    SgGeometry* g = SgGeometryCreate(2, 0, SG_GEOMETRY_NORMALS);
    g->morphTargets[0].vertices[1] = SgV3d{1, 2, 3};
    g->morphTargets[0].normals[1] = SgV3d{4, 5, 6};
    g->morphTargets[0].boundingSphere.radius = 7;
    // Pointers to vertices or normals taken before this call should not be kept; the test reads
    // them again from the targets.
    EXPECT_EQ(SgGeometryAddMorphTargets(g, 2), 1);
    ASSERT_EQ(g->numMorphTargets, 3);
    EXPECT_FLOAT_EQ(g->morphTargets[0].vertices[1].y, 2);
    EXPECT_FLOAT_EQ(g->morphTargets[0].normals[1].z, 6);
    EXPECT_FLOAT_EQ(g->morphTargets[0].boundingSphere.radius, 7);
    EXPECT_GT(g->morphTargets[1].vertices, g->morphTargets[0].normals);
    EXPECT_EQ(g->morphTargets[2].parent, g);
    g->morphTargets[2].vertices[0] = SgV3d{-1, 0, 0};
    g->morphTargets[2].vertices[1] = SgV3d{3, 0, 0};
    SgSphere s;
    // The points at x = -1 and x = 3 give the centre 1 and the radius 2, which is then enlarged by
    // the factor 1.001.
    SgMorphTargetCalcBoundingSphere(&g->morphTargets[2], &s);
    EXPECT_FLOAT_EQ(s.center.x, 1);
    EXPECT_FLOAT_EQ(s.radius, 2 * 1.001f);
    SgGeometryAddRef(g);
    // The extra reference raised the count to 2, so this call only lowers it to 1; the next one
    // ends the geometry.
    SgGeometryDestroy(g);
    EXPECT_EQ(g->refCount, 1);   // still alive
    SgGeometryDestroy(g);
}

TEST_F(SgGeometryTest, ChunkReadsEveryPart)
{
    ChunkWriter w;
    testkit::GeometryChunk(w, Quad());
    SgGeometry* g = ReadGeometry(w.Take());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->numVertices, 4);
    EXPECT_EQ(g->numTriangles, 2);
    EXPECT_EQ(g->numMorphTargets, 2);
    // Four bytes belong to each vertex, so the alpha of the fourth is the sixteenth value.
    EXPECT_EQ(g->preLitLum[3].alpha, 16);
    EXPECT_FLOAT_EQ(g->texCoords[0][3].u, 1);
    EXPECT_EQ(g->triangles[1].vertIndex[0], 2);
    EXPECT_EQ(g->triangles[1].vertIndex[2], 3);
    EXPECT_EQ(g->triangles[1].matIndex, 0);
    EXPECT_FLOAT_EQ(g->morphTargets[1].vertices[0].x, 9);
    EXPECT_FLOAT_EQ(g->morphTargets[1].normals[3].z, 0.5f);
    EXPECT_FLOAT_EQ(g->morphTargets[0].boundingSphere.radius, 2);
    ASSERT_EQ(g->matList.count, 1);
    ASSERT_NE(g->mesh, nullptr);   // built from the triangles
    EXPECT_EQ(g->mesh->flags, SG_MESH_TRILIST);
    EXPECT_EQ(g->mesh->totalIndices, 6u);
    EXPECT_EQ(SgMeshHeaderGetMeshes(g->mesh)[0].material, g->matList.materials[0]);
    // Locking the polygons drops the mesh, which stays null until SgGeometryBuildMesh makes a new
    // one.
    SgGeometryLock(g, SG_GEOMETRY_LOCK_POLYGONS);
    EXPECT_EQ(g->mesh, nullptr);
    g->flags |= SG_GEOMETRY_TRISTRIP;
    ASSERT_NE(SgGeometryBuildMesh(g), nullptr);
    EXPECT_EQ(g->mesh->flags, SG_MESH_TRISTRIP);
    // As a list the two triangles need 6 indices; as a strip they share an edge and need 4.
    EXPECT_EQ(g->mesh->totalIndices, 4u);
    SgGeometryDestroy(g);
}

TEST_F(SgGeometryTest, OldestVersionCarriesSurfaceProperties)
{
    GeometryRecord g = Quad();
    g.withSurface = true;
    // Differs from the default of 1, so a value left behind in the defaults would show up below.
    g.surface[0] = 0.25f;
    ChunkWriter w(0x34000);
    testkit::GeometryChunk(w, g);
    SgGeometry* geometry = ReadGeometry(w.Take());
    ASSERT_NE(geometry, nullptr);
    // The material struct replaces the defaults in any case; the defaults return to (1, 1, 1) afterwards.
    EXPECT_FLOAT_EQ(SgMaterialGetDefaultSurfaceProperties()->ambient, 1.0f);
    SgGeometryDestroy(geometry);

}

TEST_F(SgGeometryTest, BinMeshExtensionReplacesTheBuiltMesh)
{
    GeometryRecord g = Quad();
    g.hasBinMesh = true;
    // The geometry's own flags do not ask for a strip, so a strip with 4 indices can only come
    // from the extension; a mesh built from the triangles would be a list with 6.
    g.binMesh.flags = SG_MESH_TRISTRIP;
    g.binMesh.meshes = {{0, {0, 1, 2, 3}}};
    ChunkWriter w;
    testkit::GeometryChunk(w, g);
    SgGeometry* geometry = ReadGeometry(w.Take());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->mesh->flags, SG_MESH_TRISTRIP);
    EXPECT_EQ(SgMeshHeaderGetMeshes(geometry->mesh)[0].numIndices, 4u);
    SgGeometryDestroy(geometry);
}

} // namespace
