#pragma once
#include <cstdint>

struct EmuMesh;
struct SgAtomic;
struct SgAtomicSector;
struct SgGeometry;
struct SgLight;
struct SgMaterial;
struct SgPipeline;
struct SgPipelineNode;
struct SgResourceEntry;
struct SgStream;

// The device's instancing pipeline node: scene-library geometry and world sectors become emulation meshes once
// (cached in the resource arena), are lit through the emulation's lights and drawn mesh by mesh. The default atomic
// and world-sector pipelines are built from it; the game's pipelines reuse it with other callbacks.

// One mesh of an instanced geometry or sector.
struct GlMeshInstance {
    uint32_t primitiveMode;    // GL mode: 1 lines, 3 line strip, 4 triangles, 5 strip, 6 fan, 0 none
    uint32_t vertexCount;
    uint32_t vertexBytes;
    uint32_t stride;
    uint32_t firstVertex;
    EmuMesh* mesh;
    EmuMesh* nativeMesh;
    EmuMesh* indexMesh;
    uint32_t firstIndex;
    uint32_t rangeCount;       // indices of the native range
    SgMaterial* material;
    uint16_t* indices;         // rebased to the first vertex
    uint32_t numIndices;
    uint8_t hasTranslucentVertices;
};

// The resource entry's data: this header, then one record per mesh.
struct GlInstanceHeader {
    uint16_t serialNum;
    uint16_t numMeshes;
    uint32_t pad;
};
inline GlMeshInstance* GlInstanceMeshes(GlInstanceHeader* header)
{
    return reinterpret_cast<GlMeshInstance*>(header + 1);
}

// Where a vertex block keeps each attribute: the position at 0, then normals, the prelit colour and the texture
// coordinate sets.
struct GlVertexLayout {
    uint32_t stride;
    uint32_t normalOffset;     // 0: no normals
    uint32_t colourOffset;     // 0: not prelit
    uint32_t texOffset;
    int32_t texSets;
};
GlVertexLayout GlMakeVertexLayout(uint32_t flags, int32_t texSets);
// Sizes the mesh record for the stride, drops its old mesh when reinstancing and returns a zeroed vertex block (null
// when out of memory).
uint8_t* GlNewVertexBlock(GlMeshInstance* r, uint32_t stride, int32_t reinstance);
// Describes the block to the emulation: the record's indices and the layout's position, normal, colour and texture
// attributes.
void GlDescribeMesh(GlMeshInstance* r, const GlVertexLayout& l, uint8_t* block);

// object: the atomic or the world sector.
using GlInstanceFn = int32_t (*)(void* object, GlInstanceHeader* header, GlMeshInstance* instance, int32_t reinstance);
using GlReinstanceFn = int32_t (*)(void* object, GlInstanceHeader* header, GlInstanceFn instance);
using GlLightingFn = void (*)(void* object);
// type: 1 atomic, 255 sector; flags: the geometry's (or world's) format flags.
using GlRenderFn = void (*)(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags);

struct GlNodePrivate {
    uint32_t flags;            // 0 atomic, 1 sector
    GlInstanceFn instance;
    GlReinstanceFn reinstance;
    GlLightingFn lighting;
    GlRenderFn render;
};

void GlNodeSetFlags(SgPipelineNode* node, uint32_t flags);
void GlNodeSetInstanceCallback(SgPipelineNode* node, GlInstanceFn callback);
void GlNodeSetReinstanceCallback(SgPipelineNode* node, GlReinstanceFn callback);
void GlNodeSetLightingCallback(SgPipelineNode* node, GlLightingFn callback);
void GlNodeSetRenderCallback(SgPipelineNode* node, GlRenderFn callback);
GlReinstanceFn GlNodeGetReinstanceCallback(SgPipelineNode* node);

int32_t GlNodeOpen();
void GlNodeClose();
int32_t GlAtomicNodeInit(SgPipelineNode* node);
int32_t GlSectorNodeInit(SgPipelineNode* node);
// A one-node pipeline around a fresh atomic instancing node (default callbacks), its plug-in id and data set;
// null when it cannot be built.
SgPipeline* GlCreateAtomicPipeline(uint32_t pluginId, uint32_t pluginData);
// The same around a world-sector instancing node.
SgPipeline* GlCreateSectorPipeline(uint32_t pluginId, uint32_t pluginData);
// The instancing node of a pipeline built by GlCreateAtomicPipeline or GlCreateSectorPipeline.
SgPipelineNode* GlPipelineInstanceNode(SgPipeline* pipeline);

int32_t GlAtomicInstance(void* object, GlInstanceHeader* header, GlMeshInstance* instance, int32_t reinstance);
int32_t GlAtomicReinstance(void* object, GlInstanceHeader* header, GlInstanceFn instance);
int32_t GlSectorInstance(void* object, GlInstanceHeader* header, GlMeshInstance* instance, int32_t reinstance);
void GlAtomicLighting(void* object);
void GlSectorLighting(void* object);
void GlMeshListRender(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags);

// Steps of the mesh render shared with the game's pipelines. Begin: alpha modulation (0 when the mesh is skipped,
// *modulated set when begun), vertex-alpha state and material colours. Texture: 0 when the mesh is skipped.
int32_t GlMeshBeginDraw(GlMeshInstance* instance, uint32_t flags, int32_t* modulated);
int32_t GlMeshSetTexture(GlMeshInstance* instance, uint32_t flags);
void GlSetupMaterialColours(const SgMaterial* material, uint32_t flags);

void GlSkipBlendedMeshes(int32_t on);
void GlSkipOpaqueMeshes(int32_t on);
void GlMeshDraw(GlMeshInstance* instance);

// The lighting record: what these functions switched on, so closing and switching off touch only that.
int32_t GlLightingOpen();
void GlLightingClose();
// Sets up the world's global lights with the light flag; 1 when any was found.
int32_t GlSetupGlobalLights(void* world, uint8_t lightFlag);
void GlSetupLocalLight(SgLight* light);
void GlSetLightingEnabled(int32_t found);
// 1 when the last lighting callback switched emulation lighting on.
int32_t GlLightingIsOn();

// Default atomic and world-sector pipelines (plug-in id 2), made the engine defaults.
int32_t GlPipelinesOpen();
void GlPipelinesClose();

// Light extension 0x505: soft-spot exponent, constant, linear and quadratic attenuation factors.
struct GlLightExt {
    float values[4];
};
GlLightExt* GlLightGetExt(SgLight* light);
int32_t GlLightPluginAttach();

// Native geometry data (geometry plug-in 0x510).
SgStream* GlNativeGeometryRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
SgStream* GlNativeGeometryWrite(SgStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
int32_t GlNativeGeometryGetSize(const void* object, int32_t offset, int32_t size);
// The streamer's marks for the model being read: brighter night colours, opaque vertex colours.
void GlNativeSetReadMarks(int32_t brighterNight, int32_t opaque);
void GlNativeGetReadMarks(int32_t* brighterNight, int32_t* opaque);
// The geometry's native mesh, or null.
EmuMesh* GlGeometryNativeMesh(const SgGeometry* geometry);

// Vertex encodings of the native writer.
int8_t GlPackNormal(float c);
int16_t GlPackTexCoord(float c);
uint8_t GlBrighten(uint8_t value, int32_t amount);
