#pragma once
#include <cstdint>

#include "Code/scene/SgPlugin.h"

struct SgMaterial;
struct SgMaterialList;

// Draw-ready triangles: one mesh per material, each an index list of one primitive kind, built from triangle lists
// (as lists or joined strips) or read from the bin-mesh extension chunk (plug-in 0x50E) of geometry.

struct SgMesh {
    uint16_t* indices;      // into the header's index area; null for native geometry
    uint32_t numIndices;
    SgMaterial* material;   // no reference held
    uint32_t indexOffset;   // native geometry: first index in the device index buffer
};

struct SgMeshHeader {
    uint32_t flags;         // primitive kind
    uint16_t numMeshes;
    uint16_t serialNum;
    uint32_t totalIndices;
    uint32_t firstMeshOffset;
    void* indexBuffer;      // native geometry only
    // meshes, then the indices of all meshes
};

inline SgMesh* SgMeshHeaderGetMeshes(SgMeshHeader* header) { return reinterpret_cast<SgMesh*>(header + 1); }

// Mesh-header flags and the primitive types they stand for.
enum : uint32_t {
    SG_MESH_TRILIST = 0x00,
    SG_MESH_TRISTRIP = 0x01,
    SG_MESH_TRIFAN = 0x02,
    SG_MESH_LINELIST = 0x04,
    SG_MESH_POLYLINE = 0x08,
    SG_MESH_POINTLIST = 0x10,
};
int32_t SgMeshFlagsToPrimitive(uint32_t flags);
uint32_t SgMeshPrimitiveToFlags(int32_t primitive);

struct SgTriangleEntry {
    uint16_t vertex[3];
    SgMaterial* material;
};

struct SgTriangleList {
    uint32_t capacity;
    uint32_t count;
    SgTriangleEntry* entries;
};

// The device's index buffers of native meshes: made from 16-bit indices, released with the header. Without a device
// hook the header keeps a plain copy of the indices.
using SgIndexBufferCreateFn = void* (*)(const uint16_t* indices, uint32_t count);
using SgDrawObjectReleaseFn = void (*)(void* object);
void SgMeshSetDeviceHooks(SgIndexBufferCreateFn createIndexBuffer, SgDrawObjectReleaseFn release);
// Releases a device draw object (geometry and mesh headers own one each).
void SgMeshReleaseDrawObject(void* object);

// Engine plug-in 0x502; the bin-mesh extension 0x50E on geometry.
int32_t SgMeshModuleAttach();
int32_t SgMeshGeometryPluginAttach();
// The same extension on world sectors: read with the sector's world for its material list and index form.
int32_t SgMeshSectorPluginAttach();

SgTriangleList* SgTriangleListCreate(uint32_t capacity);
SgTriangleList* SgTriangleListAdd(SgTriangleList* list, SgMaterial* material, uint16_t first, uint16_t second,
                                  uint16_t third);
void SgTriangleListDestroy(SgTriangleList* list);

// Reorders a triangle list's indices so that its triangles come in passes whose triangles share no vertex.
void SgMeshReorderListIndices(uint16_t* indices, uint32_t numIndices);

// Null for a null list; an empty list gives the shared empty header. On success the list is freed.
SgMeshHeader* SgMeshHeaderBuild(SgTriangleList* list, uint32_t strips);
void SgMeshHeaderDestroy(SgMeshHeader* header);
SgMeshHeader* SgMeshHeaderEmpty();
using SgMeshCallback = SgMesh* (*)(SgMesh* mesh, SgMeshHeader* header, void* data);
SgMeshHeader* SgMeshHeaderForEachMesh(SgMeshHeader* header, SgMeshCallback callback, void* data);
// A header with room for the meshes and (unless none) the indices; the serial number comes from the counter.
SgMeshHeader* SgMeshHeaderAllocate(uint32_t meshes, uint32_t indices);

// Order of materials in built meshes: null first, opaque before translucent, then by raster, pipeline, texture and
// the material itself.
bool SgMeshMaterialLess(const SgMaterial* a, const SgMaterial* b);

// Bin-mesh chunk of a geometry (object type 8) owner.
SgMeshHeader* SgMeshHeaderStreamRead(SgStream* stream, const void* owner, const SgMaterialList* materials);
SgStream* SgMeshHeaderStreamWrite(const SgMeshHeader* header, const void* owner, SgStream* stream,
                                  const SgMaterialList* materials);
int32_t SgMeshHeaderStreamSize(const SgMeshHeader* header, const void* owner);

// Right-to-render extension (0x1F): the values the last extension read supplied.
constexpr uint32_t SG_PLUGIN_RIGHT_TO_RENDER = 0x1F;
int32_t SgRightToRenderRegister(SgPluginRegistry* registry);
void SgRightToRenderClear();
uint32_t SgRightToRenderGetPlugin();
uint32_t SgRightToRenderGetExtraData();
