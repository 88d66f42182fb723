/*
 * Declares the geometry record, its triangles and morph targets, and the calls that work on them.
 * A geometry starts with one reference; each SgGeometryAddRef needs a matching SgGeometryDestroy,
 * and the last one frees it. Code that edits triangles locks the polygons first and builds the
 * mesh again afterwards.
 */
#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgPlugin.h"

struct SgMeshHeader;
struct SgResourceEntry;
struct SgGeometry;

// The shared, reference-counted mesh: triangles with material indices, optional prelit colours and texture
// coordinates, one or more morph targets of positions and normals, a material list and the mesh header built from
// the triangles.

struct SgSphere {
    SgV3d center;
    float radius;
};

struct SgTriangle {
    uint16_t vertIndex[3];
    // Index into the geometry's matList.
    int16_t matIndex;   // -1: no material
};

struct SgTexCoords {
    float u;
    float v;
};

// One set of positions and normals. Both arrays lie in the same allocation as the record, so they
// are not freed on their own. They are null for native geometry, and normals is also null without
// SG_GEOMETRY_NORMALS.
struct SgMorphTarget {
    SgGeometry* parent;
    SgSphere boundingSphere;
    SgV3d* vertices;
    SgV3d* normals;
};

constexpr int32_t SG_MAX_TEXCOORD_SETS = 8;

struct SgGeometry {
    SgObject object;   // type 8; parent always null
    uint32_t flags;
    // Lock masks collected by SgGeometryLock; the teardown sets all lock bits.
    uint16_t lockedSinceInstance;
    int16_t refCount;
    int32_t numTriangles;
    int32_t numVertices;
    int32_t numMorphTargets;
    int32_t numTexCoordSets;
    SgMaterialList matList;
    // Triangles, colours and texture coordinates point into the geometry's own block; null when
    // absent.
    SgTriangle* triangles;
    SgRGBA* preLitLum;
    SgTexCoords* texCoords[SG_MAX_TEXCOORD_SETS];
    void* drawObject;
    // Null until built, and again after a polygon lock.
    SgMeshHeader* mesh;
    SgResourceEntry* instance;
    // Separate block, replaced by SgGeometryAddMorphTargets, so do not keep pointers into it
    // across that call.
    SgMorphTarget* morphTargets;
    // geometry extension data follows
};

// Format flags.
enum : uint32_t {
    SG_GEOMETRY_TRISTRIP = 0x00000001,
    SG_GEOMETRY_TEXTURED = 0x00000004,
    SG_GEOMETRY_PRELIT = 0x00000008,
    SG_GEOMETRY_NORMALS = 0x00000010,
    SG_GEOMETRY_MODULATE_MATERIAL_COLOUR = 0x00000040,
    SG_GEOMETRY_TEXTURED2 = 0x00000080,
    // Number of sets, shifted left by 16. It is read at creation and not kept in the stored flags.
    SG_GEOMETRY_TEXCOORD_COUNT_MASK = 0x00FF0000,
    SG_GEOMETRY_NATIVE = 0x01000000,
};

// Lock bits.
enum : int32_t {
    SG_GEOMETRY_LOCK_POLYGONS = 0x01,
    SG_GEOMETRY_LOCK_ALL = 0xfff,
};

extern SgPluginRegistry sgGeometryRegistry;

// Engine plug-in 0x503 (counts opens only).
int32_t SgGeometryModuleAttach();

SgGeometry* SgGeometryCreate(int32_t numVertices, int32_t numTriangles, uint32_t flags);
int32_t SgGeometryAddMorphTargets(SgGeometry* geometry, int32_t count);
inline SgGeometry* SgGeometryAddRef(SgGeometry* geometry)
{
    geometry->refCount++;
    return geometry;
}
int32_t SgGeometryDestroy(SgGeometry* geometry);
SgGeometry* SgGeometryLock(SgGeometry* geometry, int32_t mask);
SgGeometry* SgGeometryBuildMesh(SgGeometry* geometry);
SgGeometry* SgTriangleSetVertexIndices(SgGeometry* geometry, SgTriangle* triangle, uint16_t first, uint16_t second,
                                       uint16_t third);
SgGeometry* SgTriangleSetMaterial(SgGeometry* geometry, SgTriangle* triangle, SgMaterial* material);
using SgMaterialCallback = SgMaterial* (*)(SgMaterial* material, void* data);
SgGeometry* SgGeometryForEachMaterial(SgGeometry* geometry, SgMaterialCallback callback, void* data);
SgMorphTarget* SgMorphTargetCalcBoundingSphere(SgMorphTarget* morphTarget, SgSphere* sphere);

// Geometry chunk body (type 15).
SgGeometry* SgGeometryStreamRead(SgStream* stream);

int32_t SgGeometryRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                 SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgGeometryRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                       SgPluginStreamSizeFn size);
int32_t SgGeometryGetPluginOffset(uint32_t pluginId);
