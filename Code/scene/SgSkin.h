#pragma once
#include <cstdint>

#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgStream.h"

// Skinned geometry: per-vertex bone indices and weights and the bones' inverse matrices, read and written inside
// geometry chunks, and the CPU deformation of vertices by skinning matrices.

struct SgAnimHierarchy;
struct SgAtomic;
struct SgGeometry;

constexpr uint32_t SG_PLUGIN_SKIN = 0x116;
constexpr int32_t kSgSkinMaxBones = 256;
constexpr int32_t kSgSkinMatrixCount = 256;

struct SgSkinWeights {
    float w[4];
};

struct SgSkin {
    uint32_t numBones;
    uint32_t numUsedBones;
    uint8_t* usedBones;             // bones carrying any non-zero weight, in order of first appearance
    SgMatrix* inverseMatrices;      // skin space to bone space, one per bone, 16-byte aligned
    uint32_t maxWeightsPerVertex;   // 1..4
    uint32_t* vertexBoneIndices;    // byte k (lowest first) is the bone of weight k
    SgSkinWeights* vertexWeights;
    uint32_t boneLimit;             // split data: kept from the stream and written back unchanged
    int32_t numMeshes;
    int32_t numRuns;
    uint8_t* splitBlock;            // remap table (bone count bytes), then mesh table, then run table
    uint8_t* meshTable;
    uint8_t* runTable;
    void* storage;                  // used-bone list, inverse matrices, bone indices, weights
    void* nativeMatrices;           // native geometry: the inverse matrices' own block
};

// Engine data (record free list, pipelines, working matrices), the atomic data (the driving hierarchy, with the older
// atomic stream form and the always and rights callbacks) and the geometry data.
int32_t SgSkinPluginAttach();

// Copies the given arrays (each may be null, leaving zeros) and derives the maximum weights and the used bones. Null
// when the storage cannot be allocated, the bone count is out of range or a weighted bone index is not below it.
SgSkin* SgSkinCreate(int32_t numVertices, int32_t numBones, const SgSkinWeights* weights, const uint32_t* indices,
                     const SgMatrix* inverseMatrices);
int32_t SgSkinDestroy(SgSkin* skin);

SgGeometry* SgSkinGeometrySetSkin(SgGeometry* geometry, SgSkin* skin);
// Null also when the plug-in is not registered.
SgSkin* SgSkinGeometryGetSkin(const SgGeometry* geometry);

// Whether the atomic (may be null) has a skinned geometry.
bool AtomicHasSkin(const SgAtomic* atomic);

// The hierarchy driving the atomic (not owned); null when none or the plug-in is not registered.
SgAtomic* SgSkinAtomicSetHierarchy(SgAtomic* atomic, SgAnimHierarchy* hierarchy);
SgAnimHierarchy* SgSkinAtomicGetHierarchy(const SgAtomic* atomic);

// Pipeline choice: 1 generic, 2 material effects (1 without that plug-in), 3 as 1; anything else follows the
// atomic's material-effects flag.
SgAtomic* SgSkinAtomicSetType(SgAtomic* atomic, int32_t type);
// The skin pipelines (sub-id 1 generic, 2 material effects); null before first use or when not built.
struct SgPipeline;
SgPipeline* SgSkinGetPipeline(int32_t subId);

// The skinning matrices of the atomic's skin under its hierarchy, one per bone, in the 256-matrix working array;
// computed once per hierarchy per render frame. Null without skin or hierarchy.
const SgMatrix* SgSkinAtomicGetSkinningMatrices(SgAtomic* atomic);
// Number of times the working array was recomputed (the per-frame cache is visible through it).
uint32_t SgSkinMatrixComputeCount();
// Forgets the cache key so the next request recomputes.
void SgSkinInvalidateMatrixCache();
// Three rows of four floats per matrix, for the GPU palette.
void SgSkinPackPalette(const SgMatrix* matrices, int32_t count, float* out);

inline uint32_t SgSkinGetNumBones(const SgSkin* skin) { return skin->numBones; }
inline const SgSkinWeights* SgSkinGetVertexWeights(const SgSkin* skin) { return skin->vertexWeights; }
inline const uint32_t* SgSkinGetVertexBoneIndices(const SgSkin* skin) { return skin->vertexBoneIndices; }
inline const SgMatrix* SgSkinGetInverseBoneMatrices(const SgSkin* skin) { return skin->inverseMatrices; }

// Weight and index forms of the GPU vertex layout.
// True when the geometry needs four 16-bit weights (four weights in use and a fourth of at least 0.07).
bool SgSkinNeedsWideWeights(const SgSkin* skin, int32_t numVertices);
// Three byte weights and a zero byte: w x 255 when the fourth weight is 0, else the first three rescaled to 255.
void SgSkinPackByteWeights(const SgSkinWeights& weights, uint8_t out[4]);
void SgSkinPackWideWeights(const SgSkinWeights& weights, uint16_t out[4]);

// One vertex deformed by the skinning matrices; false (outputs untouched) when its first weight is not positive.
bool SgSkinDeformVertex(const SgSkin* skin, const SgMatrix* skinMatrices, int32_t vertex, const SgV3d& position,
                        const SgV3d* normal, SgV3d* outPosition, SgV3d* outNormal);
// Deforms vertices [first, first + count) by the skinning matrices (one per bone index). Weight k counts only while
// weights 0..k are all positive, so a vertex whose first weight is 0 keeps its old output. Normals are optional.
void SgSkinDeformVertices(const SgSkin* skin, const SgMatrix* skinMatrices, const SgV3d* positions,
                          const SgV3d* normals, SgV3d* outPositions, SgV3d* outNormals, int32_t first, int32_t count);
