/*
 * Adds skinning to geometries and atomics: a geometry owns a skin (weights, bone indices, inverse
 * bone matrices) and an atomic points at the hierarchy that drives it. SgSkinPluginAttach
 * registers the extension data and stream callbacks, and skins then arrive from a stream or from
 * SgSkinCreate and are bound by SgSkinGeometrySetSkin. When an atomic is drawn, the pipeline
 * callbacks build its vertex blocks, compute one matrix per bone and either upload a palette or
 * deform the vertices on the CPU. The matrix buffer, its cache key, the record list and the two
 * pipelines are shared module state that exists between the first engine open and the last close.
 */
#include "Code/scene/SgSkin.h"

#include <algorithm>
#include <cstring>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/RqCaps.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgPlugin.h"
#include "Code/scene/SgSkinSplit.h"

namespace {

// One shared instance, s_state, counted by openCount. The matrix buffer holds the result for a
// single hierarchy at a time; lastHierarchy and lastFrame say which one, and computeCount counts
// how often it was refilled.
struct SgSkinEngineData {
    SgFreeList* records;
    int32_t openCount;
    SgPipeline* pipelines[2];       // generic, material effects
    SgMatrix* matrices;             // kSgSkinMatrixCount, 16-byte aligned
    void* matrixAllocation;
    const SgAnimHierarchy* lastHierarchy;
    uint32_t lastFrame;             // render frame number; above 0xFFFF = none
    uint32_t computeCount;
};

// Byte offsets of this plug-in's data within the extended objects, -1 until registration succeeds.
int32_t s_engineOffset = -1;
int32_t s_geometryOffset = -1;
int32_t s_atomicOffset = -1;
SgSkinEngineData s_state;   // the module state lives from the first open to the last close

// Gives a reference to the pointer stored in the atomic's extension bytes, so it serves for
// reading and writing. The offset has to be valid; the public functions test AtomicRegistered
// first.
inline SgAnimHierarchy*& AtomicHierarchy(const SgAtomic* atomic)
{
    return *reinterpret_cast<SgAnimHierarchy**>(reinterpret_cast<uint8_t*>(const_cast<SgAtomic*>(atomic)) +
                                                s_atomicOffset);
}

// Same scheme for the skin pointer of a geometry.
inline SgSkin*& GeometrySkin(const SgGeometry* geometry)
{
    return *reinterpret_cast<SgSkin**>(reinterpret_cast<uint8_t*>(const_cast<SgGeometry*>(geometry)) +
                                       s_geometryOffset);
}

// Tests the bit pattern instead of comparing with 0.0f, so -0.0 and NaN count as non-zero here.
inline bool BitsNonZero(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits != 0;
}

// Rounds up to a multiple of 16: 16 stays 16, 17 becomes 32. It is used for sizes and for
// addresses.
inline size_t Align16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

// Maximum weights per vertex: carries over from vertex to vertex and stops at 4.
uint32_t FindMaxWeights(const SgSkinWeights* weights, int32_t numVertices)
{
    // Starts at 1, so a skin without any weights still reports one. With the vertices {1, 0, 0, 0}
    // and {0.5, 0.3, 0.2, 0} the first leaves m at 1 and the second raises it to 3. Counting at a
    // vertex stops at the first zero slot.
    uint32_t m = 1;
    for (int32_t v = 0; v < numVertices && m < 4; v++)
        while (m < 4 && BitsNonZero(weights[v].w[m]))
            m++;
    return m;
}

// Lists each weighted bone once, in order of first use, and returns how many there are. For a
// first vertex with index word 0x00000502 and weights {0.6, 0.4, 0, 0} the list begins 2, 5. The
// list in a skin has room for numBones entries, which is enough because callers run IndicesInRange
// beforehand.
uint32_t FindUsedBones(const SgSkin* skin, int32_t numVertices, uint8_t* out)
{
    bool listed[kSgSkinMaxBones] = {};
    uint32_t n = 0;
    for (int32_t v = 0; v < numVertices; v++)
        for (uint32_t k = 0; k < skin->maxWeightsPerVertex; k++) {
            if (!BitsNonZero(skin->vertexWeights[v].w[k]))
                continue;
            const uint8_t bone = static_cast<uint8_t>(skin->vertexBoneIndices[v] >> (8 * k));
            if (!listed[bone]) {
                listed[bone] = true;
                out[n++] = bone;
            }
        }
    return n;
}

// Every bone that carries weight must exist.
bool IndicesInRange(const SgSkin* skin, int32_t numVertices)
{
    // Slots with zero weight are skipped, so whatever index they hold is accepted. The four slots
    // are tested regardless of maxWeightsPerVertex, which may not be derived yet.
    for (int32_t v = 0; v < numVertices; v++)
        for (int k = 0; k < 4; k++)
            if (BitsNonZero(skin->vertexWeights[v].w[k]) &&
                ((skin->vertexBoneIndices[v] >> (8 * k)) & 0xFF) >= skin->numBones)
                return false;
    return true;
}

// Weights run from largest to smallest, their index bytes with them.
void SortWeights(SgSkin* skin, int32_t numVertices)
{
    for (int32_t v = 0; v < numVertices; v++) {
        float* w = skin->vertexWeights[v].w;
        // A first weight of 1 or more means that the vertex follows one bone, so there is nothing
        // to sort.
        if (!(w[0] < 1.0f))
            continue;
        uint8_t idx[4];
        for (int k = 0; k < 4; k++)
            idx[k] = static_cast<uint8_t>(skin->vertexBoneIndices[v] >> (8 * k));
        bool swapped = true;
        // Bubble sort over four slots. The strict comparison leaves equal weights in place, which
        // also guarantees that the loop ends. Weights {0.2, 0.5, 0.3, 0} with bones 7, 3, 9, 0
        // become {0.5, 0.3, 0.2, 0} with bones 3, 9, 7, 0, so the index word goes from 0x00090307
        // to 0x00070903.
        while (swapped) {
            swapped = false;
            for (int k = 0; k < 3; k++)
                if (w[k] < w[k + 1]) {
                    const float tw = w[k];
                    w[k] = w[k + 1];
                    w[k + 1] = tw;
                    const uint8_t ti = idx[k];
                    idx[k] = idx[k + 1];
                    idx[k + 1] = ti;
                    swapped = true;
                }
        }
        skin->vertexBoneIndices[v] = idx[0] | (idx[1] << 8) | (idx[2] << 16) | (static_cast<uint32_t>(idx[3]) << 24);
    }
}

// Takes a record from the module's list, which exists only while an engine is open. It is zeroed
// because SgSkinDestroy decides by null pointers what there is to free.
SgSkin* AllocRecord()
{
    if (!s_state.records)
        return nullptr;
    auto* skin = static_cast<SgSkin*>(SgFreeListAlloc(s_state.records));
    if (skin)
        memset(skin, 0, sizeof(*skin));
    return skin;
}

// A record with zero-filled storage for the arrays.
SgSkin* CreateEmpty(int32_t numVertices, int32_t numBones)
{
    if (numVertices < 0 || numBones < 0 || numBones > kSgSkinMaxBones)
        return nullptr;
    SgSkin* skin = AllocRecord();
    if (!skin)
        return nullptr;
    // One allocation holds, in order, the used-bone list, the matrices, the vertex indices and the
    // weights. For 20 bones and 100 vertices, at 64 bytes a matrix, the matrices start at 32, the
    // indices at 1312 and the weights at 1712.
    const size_t matricesAt = Align16(static_cast<size_t>(numBones));
    const size_t indicesAt = matricesAt + static_cast<size_t>(numBones) * sizeof(SgMatrix);
    const size_t weightsAt = indicesAt + static_cast<size_t>(numVertices) * sizeof(uint32_t);
    // The 15 spare bytes allow the start to be moved up to a 16-byte boundary; skin->storage keeps
    // the address as allocated, which is the one to free.
    const size_t total = weightsAt + static_cast<size_t>(numVertices) * sizeof(SgSkinWeights) + 15;
    skin->storage = SgMalloc(total);
    if (!skin->storage) {
        SgFreeListFree(s_state.records, skin);
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(skin->storage, 0, total);
    auto* base = reinterpret_cast<uint8_t*>(Align16(reinterpret_cast<uintptr_t>(skin->storage)));
    skin->numBones = static_cast<uint32_t>(numBones);
    skin->usedBones = base;
    skin->inverseMatrices = reinterpret_cast<SgMatrix*>(base + matricesAt);
    skin->vertexBoneIndices = reinterpret_cast<uint32_t*>(base + indicesAt);
    skin->vertexWeights = reinterpret_cast<SgSkinWeights*>(base + weightsAt);
    // Provisional value, replaced by DeriveWeightsAndBones or by the count read from the stream.
    skin->maxWeightsPerVertex = 4;
    return skin;
}

// The order matters: FindUsedBones looks at as many slots per vertex as maxWeightsPerVertex
// states. The indices must have passed IndicesInRange, or the used-bone list could outgrow its
// storage.
void DeriveWeightsAndBones(SgSkin* skin, int32_t numVertices)
{
    skin->maxWeightsPerVertex = FindMaxWeights(skin->vertexWeights, numVertices);
    skin->numUsedBones = FindUsedBones(skin, numVertices, skin->usedBones);
}

void* EngineOpen(void* engine, int32_t, int32_t)
{
    // Engines may open more than once; the shared state is built by the first open alone.
    if (s_state.openCount++ == 0) {
        s_state.records = SgFreeListCreateDefault(sizeof(SgSkin), 20, alignof(SgSkin));
        s_state.matrixAllocation = SgMalloc(kSgSkinMatrixCount * sizeof(SgMatrix) + 15);
        if (!s_state.records || !s_state.matrixAllocation) {
            if (s_state.records)
                SgFreeListDestroy(s_state.records);
            SgFree(s_state.matrixAllocation);
            // Also puts openCount back to 0, so that a later open tries the set-up again.
            s_state = SgSkinEngineData{};
            return nullptr;
        }
        s_state.matrices = reinterpret_cast<SgMatrix*>(Align16(reinterpret_cast<uintptr_t>(s_state.matrixAllocation)));
        memset(s_state.matrices, 0, kSgSkinMatrixCount * sizeof(SgMatrix));
        s_state.lastHierarchy = nullptr;
        // A value no valid frame number takes, so the first request for matrices is computed.
        s_state.lastFrame = 0x10000;
    }
    return engine;
}

void* EngineClose(void* engine, int32_t, int32_t)
{
    // The last close releases everything. Skins must be destroyed before that, because
    // SgSkinDestroy returns their records to the list freed here.
    if (s_state.openCount > 0 && --s_state.openCount == 0) {
        for (SgPipeline*& pipeline : s_state.pipelines)
            if (pipeline)
                SgPipelineDestroy(pipeline);
        SgFreeListDestroy(s_state.records);
        SgFree(s_state.matrixAllocation);
        // Clears the pipeline pointers as well, so a later engine builds its own.
        s_state = SgSkinEngineData{};
    }
    return engine;
}

void* GeometryConstruct(void* object, int32_t offset, int32_t)
{
    *reinterpret_cast<SgSkin**>(static_cast<uint8_t*>(object) + offset) = nullptr;
    return object;
}

// The geometry owns its skin, so the skin goes with it.
void* GeometryDestruct(void* object, int32_t offset, int32_t)
{
    SgSkin*& skin = *reinterpret_cast<SgSkin**>(static_cast<uint8_t*>(object) + offset);
    if (skin)
        SgSkinDestroy(skin);
    skin = nullptr;
    return object;
}

// Copying the pointer would give the skin two owners, and GeometryDestruct would free it twice.
void* GeometryCopy(void* dst, const void*, int32_t offset, int32_t)
{
    // A copied geometry is not skinned.
    *reinterpret_cast<SgSkin**>(static_cast<uint8_t*>(dst) + offset) = nullptr;
    return dst;
}

// Reads count matrices of 16 floats, passing over skipBytes before each one. The stream forms
// differ in that gap: 0 bytes in the newer geometry and native forms, 4 in the older geometry
// form, 12 in the atomic form.
bool ReadMatrices(SgStream* stream, SgMatrix* out, uint32_t count, uint32_t skipBytes)
{
    for (uint32_t b = 0; b < count; b++) {
        if (skipBytes && !SgStreamSkip(stream, skipBytes))
            return false;
        float m[16];
        if (!SgStreamReadReal(stream, m, sizeof(m)))
            return false;
        memcpy(&out[b], m, sizeof(m));
    }
    return true;
}

// Reads the skin of a geometry with pre-built vertices: a nested chunk with the number 2, the bone
// count and the matrices. Such a skin has no weight or index arrays, so vertexWeights and
// vertexBoneIndices stay null.
SgStream* ReadNative(SgStream* stream, SgGeometry* geometry)
{
    uint32_t length = 0, version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version))
        return nullptr;
    if (version < 0x34000 || version > 0x36003) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    uint32_t fields[2];
    // The bone count is limited before it is used in the length test and the allocation. The
    // leading 2 is the number GeometryWrite stores for this form.
    if (!SgStreamReadInt32(stream, fields, sizeof(fields)) || fields[0] != 2 || fields[1] > kSgSkinMaxBones ||
        length < 8 + fields[1] * 64)
        return nullptr;
    SgSkin* skin = AllocRecord();
    if (!skin)
        return nullptr;
    skin->numBones = fields[1];
    // Native skins keep their matrices in a block of their own, with 15 spare bytes for the
    // alignment below.
    skin->nativeMatrices = SgMalloc(static_cast<size_t>(fields[1]) * sizeof(SgMatrix) + 15);
    if (!skin->nativeMatrices) {
        SgFreeListFree(s_state.records, skin);
        return nullptr;
    }
    skin->inverseMatrices =
        reinterpret_cast<SgMatrix*>(Align16(reinterpret_cast<uintptr_t>(skin->nativeMatrices)));
    if (!ReadMatrices(stream, skin->inverseMatrices, fields[1], 0)) {
        SgSkinDestroy(skin);
        return nullptr;
    }
    SgSkinGeometrySetSkin(geometry, skin);
    return stream;
}

SgStream* GeometryRead(SgStream* stream, int32_t length, void* object, int32_t, int32_t)
{
    auto* geometry = static_cast<SgGeometry*>(object);
    if (geometry->flags & SG_GEOMETRY_NATIVE)
        return ReadNative(stream, geometry);
    uint32_t header;
    if (!SgStreamReadInt32(stream, &header, sizeof(header)))
        return nullptr;
    // A header of 0x00040F14 means 20 bones, 15 used bones and 4 weights per vertex. A weight
    // count of 0 marks the older form, which has no used-bone list or split data and puts 4 extra
    // bytes before each matrix.
    const uint32_t numBones = header & 0xFF, numUsed = (header >> 8) & 0xFF, maxWeights = (header >> 16) & 0xFF;
    const bool older = maxWeights == 0;
    const int32_t numVertices = geometry->numVertices;
    // Refuse what the chunk cannot hold before allocating for it.
    const uint64_t needed = 4 + (older ? 0 : numUsed) + static_cast<uint64_t>(numVertices) * 20 +
                            static_cast<uint64_t>(numBones) * (older ? 68 : 64) + (older ? 0 : 12);
    // For 100 vertices and the header above, needed is 4 + 15 + 2000 + 1280 + 12 = 3311 bytes. The
    // sums are made in 64 bits so that large counts cannot wrap round and pass the test.
    if (numVertices < 0 || length < 0 || needed > static_cast<uint64_t>(length))
        return nullptr;
    SgSkin* skin = CreateEmpty(numVertices, static_cast<int32_t>(numBones));
    if (!skin)
        return nullptr;
    bool ok = true;
    if (!older) {
        skin->numUsedBones = numUsed;
        // The weight arrays have four slots per vertex, so a larger stored count is cut down to
        // fit.
        skin->maxWeightsPerVertex = maxWeights > 4 ? 4 : maxWeights;
        // The list was given room for numBones entries, so a longer one is refused before it is
        // read.
        ok = numUsed <= numBones && SgStreamRead(stream, skin->usedBones, numUsed) == numUsed;
    }
    ok = ok && SgStreamReadInt32(stream, skin->vertexBoneIndices, static_cast<uint32_t>(numVertices) * 4) &&
         SgStreamReadReal(stream, skin->vertexWeights, static_cast<uint32_t>(numVertices) * 16) &&
         ReadMatrices(stream, skin->inverseMatrices, numBones, older ? 4 : 0);
    // The split data ends the chunk of the newer form.
    if (ok && !older)
        ok = SgSkinSplitDataStreamRead(stream, skin) != nullptr;
    // Has to come before DeriveWeightsAndBones and any drawing, since both use the bone numbers as
    // array positions.
    if (ok && !IndicesInRange(skin, numVertices))
        ok = false;
    if (ok && older)
        DeriveWeightsAndBones(skin, numVertices);
    // A failure of any step above ends here. SgSkinDestroy copes with a partly filled skin,
    // because the pointers not yet set are null.
    if (!ok) {
        SgSkinDestroy(skin);
        return nullptr;
    }
    SgSkinGeometrySetSkin(geometry, skin);
    return stream;
}

// Must agree with what GeometryWrite puts out. The native form takes 12 bytes of chunk header plus
// 8 bytes of fields, hence 20. For 20 bones, 15 of them used, and 100 vertices the other form
// takes 4 + 15 + 2000 + 1280 = 3299 bytes plus the split data.
int32_t GeometrySize(const void* object, int32_t offset, int32_t)
{
    const auto* geometry = static_cast<const SgGeometry*>(object);
    const SgSkin* skin = *reinterpret_cast<SgSkin* const*>(static_cast<const uint8_t*>(object) + offset);
    if (!skin)
        return 0;
    if (geometry->flags & SG_GEOMETRY_NATIVE)
        return 20 + static_cast<int32_t>(skin->numBones) * 64;
    return 4 + static_cast<int32_t>(skin->numUsedBones) + geometry->numVertices * 20 +
           static_cast<int32_t>(skin->numBones) * 64 + SgSkinSplitDataStreamSize(skin);
}

// Writes the newer form that GeometryRead takes apart, or the nested chunk of ReadNative. It needs
// a geometry that has a skin, the case in which GeometrySize reports more than 0.
SgStream* GeometryWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const auto* geometry = static_cast<const SgGeometry*>(object);
    const SgSkin* skin = *reinterpret_cast<SgSkin* const*>(static_cast<const uint8_t*>(object) + offset);
    if (geometry->flags & SG_GEOMETRY_NATIVE) {
        const uint32_t fields[2] = {2, skin->numBones};
        if (!SgStreamWriteChunkHeader(stream, SG_CHUNK_STRUCT, 8 + skin->numBones * 64, SG_VERSION_CURRENT,
                                      SG_BUILD_CURRENT) ||
            !SgStreamWriteInt32(stream, fields, sizeof(fields)))
            return nullptr;
    } else {
        // The same byte layout that GeometryRead unpacks: bones lowest, then used bones, then
        // weights per vertex.
        const uint32_t header = skin->numBones | (skin->numUsedBones << 8) | (skin->maxWeightsPerVertex << 16);
        const uint32_t n = static_cast<uint32_t>(geometry->numVertices);
        if (!SgStreamWriteInt32(stream, &header, sizeof(header)) ||
            (skin->numUsedBones && !SgStreamWrite(stream, skin->usedBones, skin->numUsedBones)) ||
            (n && !SgStreamWriteInt32(stream, skin->vertexBoneIndices, n * 4)) ||
            (n && !SgStreamWriteReal(stream, skin->vertexWeights, n * 16)))
            return nullptr;
    }
    // Both forms store the matrices alike, 64 bytes apiece; the native form ends after them.
    for (uint32_t b = 0; b < skin->numBones; b++)
        if (!SgStreamWriteReal(stream, &skin->inverseMatrices[b], 64))
            return nullptr;
    if (geometry->flags & SG_GEOMETRY_NATIVE)
        return stream;
    return SgSkinSplitDataStreamWrite(stream, skin);
}

// Atomic data: the driving hierarchy, shared by copies.

void* AtomicConstruct(void* object, int32_t offset, int32_t)
{
    *reinterpret_cast<SgAnimHierarchy**>(static_cast<uint8_t*>(object) + offset) = nullptr;
    return object;
}

void* AtomicCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    *reinterpret_cast<SgAnimHierarchy**>(static_cast<uint8_t*>(dst) + offset) =
        *reinterpret_cast<SgAnimHierarchy* const*>(static_cast<const uint8_t*>(src) + offset);
    return dst;
}

// The older form stored with atomics: bone count, a skipped word, indices, weights, then per bone 12 skipped bytes
// and a matrix. Skipped when the geometry already has a skin.
SgStream* AtomicRead(SgStream* stream, int32_t length, void* object, int32_t, int32_t)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    SgGeometry* geometry = atomic->geometry;
    if (length < 0)
        return nullptr;
    // The data is passed over in full, so the stream still ends up behind this chunk.
    if (!geometry || SgSkinGeometryGetSkin(geometry))
        return SgStreamSkip(stream, static_cast<uint32_t>(length));
    uint32_t numBones = 0;
    if (!SgStreamReadInt32(stream, &numBones, 4) || !SgStreamSkip(stream, 4))
        return nullptr;
    const int32_t numVertices = geometry->numVertices;
    // 100 vertices and 20 bones need 8 + 2000 + 1520 = 3528 bytes; 76 is the 12 skipped bytes plus
    // a 64-byte matrix.
    const uint64_t needed = 8 + static_cast<uint64_t>(numVertices) * 20 + static_cast<uint64_t>(numBones) * 76;
    if (numVertices < 0 || numBones > static_cast<uint32_t>(kSgSkinMaxBones) || needed > static_cast<uint64_t>(length))
        return nullptr;
    SgSkin* skin = CreateEmpty(numVertices, static_cast<int32_t>(numBones));
    if (!skin)
        return nullptr;
    // The steps follow the stream's order. Bytes beyond the needed ones are skipped last, which
    // leaves the stream at the chunk's end.
    const bool ok = SgStreamReadInt32(stream, skin->vertexBoneIndices, static_cast<uint32_t>(numVertices) * 4) &&
                    SgStreamReadReal(stream, skin->vertexWeights, static_cast<uint32_t>(numVertices) * 16) &&
                    ReadMatrices(stream, skin->inverseMatrices, numBones, 12) &&
                    IndicesInRange(skin, numVertices) &&
                    (needed == static_cast<uint64_t>(length) ||
                     SgStreamSkip(stream, static_cast<uint32_t>(static_cast<uint64_t>(length) - needed)));
    if (!ok) {
        SgSkinDestroy(skin);
        return nullptr;
    }
    DeriveWeightsAndBones(skin, numVertices);
    SgSkinGeometrySetSkin(geometry, skin);
    return stream;
}

// Atomics write nothing: the skin is stored with the geometry, and the atomic form is supported
// for reading only.
SgStream* AtomicWrite(SgStream* stream, int32_t, const void*, int32_t, int32_t) { return stream; }
int32_t AtomicSize(const void*, int32_t, int32_t) { return 0; }

bool MatFXRegistered() { return SgEngineGetPluginOffset(SG_PLUGIN_MATFX) >= 0; }

// Gives a loaded atomic with a skinned geometry its pipeline: the effects type when the
// material-effects plug-in is present and the atomic has effects, else the generic type.
void* AtomicAlways(void* object, int32_t, int32_t)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    if (atomic->geometry && SgSkinGeometryGetSkin(atomic->geometry))
        SgSkinAtomicSetType(atomic, MatFXRegistered() && SgMatFXAtomicQueryEffects(atomic) ? 2 : 1);
    return object;
}

// Takes the type from the stream's extra data; SgSkinAtomicSetType falls back to type 1 where a
// needed plug-in is absent.
int32_t AtomicRights(void* object, int32_t, int32_t, uint32_t extraData)
{
    SgSkinAtomicSetType(static_cast<SgAtomic*>(object), static_cast<int32_t>(extraData));
    return 1;
}

// Skinned vertex blocks: the default atomic layout (position, optional normal, optional prelit colour, texture
// coordinates), followed on the GPU path by the weights (three bytes and a zero, or four 16-bit values) and the four
// index bytes.
struct SkinLayout : GlVertexLayout {
    uint32_t weightOffset;     // 0: drawn on the CPU
    uint32_t indexOffset;
    bool wideWeights;
};

// Appends weights and indices to the default layout. From a default stride of 32, byte weights sit
// at 32 and indices at 36 with a stride of 40; wide weights sit at 32 and indices at 40 with a
// stride of 44. Without the GPU path weightOffset stays 0, which cannot be mistaken for a real
// offset because the position comes first.
SkinLayout MakeSkinLayout(const SgGeometry* g, bool gpu, bool wide)
{
    SkinLayout l{};
    const int32_t texSets = std::clamp(g->numTexCoordSets, 0, SG_MAX_TEXCOORD_SETS);
    static_cast<GlVertexLayout&>(l) = GlMakeVertexLayout(g->flags, texSets);
    if (gpu) {
        l.wideWeights = wide;
        l.weightOffset = l.stride;
        l.stride += wide ? 8 : 4;
        l.indexOffset = l.stride;
        l.stride += 4;
    }
    return l;
}

// The OpenGL values of GL_UNSIGNED_BYTE and GL_UNSIGNED_SHORT.
constexpr uint32_t kGlUByte = 0x1401;
constexpr uint32_t kGlUShort = 0x1403;
enum : uint32_t { ATTR_POSITION = 0, ATTR_TEXCOORD0 = 1, ATTR_NORMAL = 2, ATTR_GLOBAL_COLOR = 3, ATTR_BONE_WEIGHT = 4,
                  ATTR_BONE_INDICES = 5 };

// The whole skin must fit one palette, so its bone count is held against the smaller of the
// device's limit and the array size in the shader path.
bool DrawnOnGpu(const SgSkin* skin)
{
    const int32_t limit = gRqCaps.maxBones < static_cast<int32_t>(kEmuMaxBones) ? gRqCaps.maxBones
                                                                               : static_cast<int32_t>(kEmuMaxBones);
    return static_cast<int32_t>(skin->numBones) <= limit;
}

// Copies the mesh's vertex range from the geometry's arrays into one interleaved block. Source
// positions run from firstVertex while the block starts at 0, so with firstVertex 50 the block's
// vertex 3 comes from source vertex 53. Arrays the geometry lacks are passed over.
void FillSkinVertices(const SgGeometry* g, const SgSkin* skin, GlMeshInstance* r, const SkinLayout& l, uint8_t* block)
{
    const SgMorphTarget& target = g->morphTargets[0];
    for (uint32_t i = 0; i < r->vertexCount; i++) {
        const uint32_t v = r->firstVertex + i;
        uint8_t* out = block + static_cast<size_t>(i) * l.stride;
        if (target.vertices)
            memcpy(out, &target.vertices[v], 12);
        if (l.normalOffset && target.normals)
            memcpy(out + l.normalOffset, &target.normals[v], 12);
        if (l.colourOffset && g->preLitLum) {
            // One vertex with an alpha below 255 marks the mesh as translucent. The flag is only
            // ever set here; SkinInstance clears it beforehand.
            memcpy(out + l.colourOffset, &g->preLitLum[v], 4);
            if (g->preLitLum[v].alpha != 255)
                r->hasTranslucentVertices = 1;
        }
        for (int32_t t = 0; t < l.texSets; t++)
            if (g->texCoords[t])
                memcpy(out + l.texOffset + 8 * t, &g->texCoords[t][v], 8);
        if (!l.weightOffset)
            continue;
        if (l.wideWeights) {
            uint16_t w[4];
            SgSkinPackWideWeights(skin->vertexWeights[v], w);
            memcpy(out + l.weightOffset, w, sizeof(w));
        } else {
            SgSkinPackByteWeights(skin->vertexWeights[v], out + l.weightOffset);
        }
        // The lowest byte belongs to the first weight, so index bytes and weights stay paired.
        const uint32_t indices = skin->vertexBoneIndices[v];
        for (int k = 0; k < 4; k++)
            out[l.indexOffset + k] = static_cast<uint8_t>(indices >> (8 * k));
    }
}

void DescribeSkinMesh(GlMeshInstance* r, const SkinLayout& l, uint8_t* block)
{
    GlDescribeMesh(r, l, block);
    if (l.weightOffset) {
        // Byte weights have a fourth byte of zero, so three components are enough. SkinInstance
        // later reads this count back to learn which form a mesh uses.
        const uint32_t components = l.wideWeights ? 4 : 3;
        EmuMeshSetAttribute(ATTR_BONE_WEIGHT, components, l.wideWeights ? kGlUShort : kGlUByte, 1, l.weightOffset);
        EmuMeshSetAttribute(ATTR_BONE_INDICES, components, kGlUByte, 0, l.indexOffset);
    }
}

// Writes the deformed positions (and normals) of the mesh's vertex range into its vertex block.
void DeformMesh(const SgGeometry* g, const SgSkin* skin, const SgMatrix* matrices, GlMeshInstance* r)
{
    EmuMesh* mesh = r->mesh;
    if (!mesh || !mesh->vertexData || r->stride == 0)
        return;
    const SgMorphTarget& target = g->morphTargets[0];
    if (!target.vertices)
        return;
    // Normals are handled only when the geometry's flags declare them, since they are written
    // straight behind the position at byte 12.
    const SgV3d* normals = (g->flags & SG_GEOMETRY_NORMALS) ? target.normals : nullptr;
    auto* block = static_cast<uint8_t*>(EmuMeshLoad(mesh));
    for (uint32_t i = 0; i < r->vertexCount; i++) {
        const int32_t v = static_cast<int32_t>(r->firstVertex + i);
        SgV3d position, normal;
        // The input is the geometry's undeformed data, not the block, so deformations do not build
        // up from frame to frame. A vertex without a positive first weight is left with the
        // position FillSkinVertices gave it.
        if (!SgSkinDeformVertex(skin, matrices, v, target.vertices[v], normals ? &normals[v] : nullptr, &position,
                                &normal))
            continue;
        uint8_t* out = block + static_cast<size_t>(i) * r->stride;
        memcpy(out, &position, 12);
        if (normals)
            memcpy(out + 12, &normal, 12);
    }
    EmuMeshStore(mesh);
}

// The skinning step of a drawn atomic: the matrices (once per hierarchy per frame), then the GPU palette or the CPU
// deformation of the given meshes.
void SkinStep(SgAtomic* atomic, GlMeshInstance* meshes, uint32_t count)
{
    const SgSkin* skin = atomic->geometry ? SgSkinGeometryGetSkin(atomic->geometry) : nullptr;
    const SgAnimHierarchy* hierarchy = SgSkinAtomicGetHierarchy(atomic);
    // Without a skin or a hierarchy the meshes keep their present contents.
    if (!skin || !hierarchy)
        return;
    const SgMatrix* matrices = SgSkinAtomicGetSkinningMatrices(atomic);
    if (!matrices)
        return;
    if (DrawnOnGpu(skin)) {
        // The palette covers the hierarchy's nodes, cut to what the device and the palette array
        // can hold.
        int32_t bones = hierarchy->numNodes < gRqCaps.maxBones ? hierarchy->numNodes : gRqCaps.maxBones;
        if (bones > static_cast<int32_t>(kEmuMaxBones))
            bones = static_cast<int32_t>(kEmuMaxBones);
        if (bones <= 0)
            return;
        // Shared by successive calls and overwritten each time; 12 floats per bone, as
        // SgSkinPackPalette lays them out.
        static float palette[kEmuMaxBones * 12];
        SgSkinPackPalette(matrices, bones, palette);
        EmuSetBonePalette(palette, static_cast<uint32_t>(bones));
        return;
    }
    if (atomic->geometry->flags & SG_GEOMETRY_NATIVE)
        return;   // pre-built vertices carry no source positions to deform from
    for (uint32_t i = 0; i < count; i++)
        DeformMesh(atomic->geometry, skin, matrices, &meshes[i]);
}

// Instance callback of both skin pipelines.
int32_t SkinInstance(void* object, GlInstanceHeader* header, GlMeshInstance* r, int32_t reinstance)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    SgGeometry* g = atomic->geometry;
    const SgSkin* skin = SgSkinGeometryGetSkin(g);
    // Unskinned, pre-built or target-less geometry takes the default path, because the skin layout
    // is filled from the first morph target.
    if (!skin || (g->flags & SG_GEOMETRY_NATIVE) || g->numMorphTargets < 1)
        return GlAtomicInstance(object, header, r, reinstance);
    // Nothing in the geometry was locked since the last instancing, so the existing vertices still
    // hold.
    if (reinstance && (g->lockedSinceInstance & SG_GEOMETRY_LOCK_ALL) == 0)
        return 1;
    // An empty mesh counts as done; a range that runs past the geometry's vertices is refused
    // before anything is copied.
    if (r->vertexCount == 0 || r->firstVertex + r->vertexCount > static_cast<uint32_t>(g->numVertices))
        return r->vertexCount == 0 ? 1 : 0;
    // Re-instancing keeps the weight form the first instancing chose.
    bool gpu = DrawnOnGpu(skin);
    bool wide = gpu && SgSkinNeedsWideWeights(skin, g->numVertices);
    if (reinstance && r->mesh) {
        // DescribeSkinMesh leaves the answer in the mesh's attributes: a weight attribute that is
        // enabled means the GPU path, and four components mean wide weights.
        const RqVertexAttrib& weights = r->mesh->attributes[ATTR_BONE_WEIGHT];
        gpu = weights.enabled != 0;
        wide = gpu && weights.components == 4;
    }
    const SkinLayout l = MakeSkinLayout(g, gpu, wide);
    uint8_t* block = GlNewVertexBlock(r, l.stride, reinstance);
    if (!block)
        return 0;
    r->hasTranslucentVertices = 0;
    FillSkinVertices(g, skin, r, l, block);
    DescribeSkinMesh(r, l, block);
    // Vertices deformed on the CPU stay in client memory so that they can be rewritten every frame.
    r->mesh = EmuMeshCreate(reinstance || !gpu ? 1 : 0, 1);
    if (!r->mesh) {
        // The block has not passed to a mesh yet, so it is freed here.
        GameFree(block);
        return 0;
    }
    // A fresh instance is drawn in this frame without the per-frame callback.
    if (!reinstance)
        SkinStep(atomic, r, 1);
    return 1;
}

// Per-frame callback of both skin pipelines: the default reinstance, then the skinning step.
int32_t SkinReinstance(void* object, GlInstanceHeader* header, GlInstanceFn instance)
{
    // Must come first: it may refill the vertex blocks with undeformed data, which the CPU
    // deformation then overwrites.
    if (!GlAtomicReinstance(object, header, instance))
        return 0;
    SkinStep(static_cast<SgAtomic*>(object), GlInstanceMeshes(header), header->numMeshes);
    return 1;
}

SgPipeline* MakePipeline(int32_t subId)
{
    SgPipeline* pipeline = GlCreateAtomicPipeline(SG_PLUGIN_SKIN, static_cast<uint32_t>(subId));
    SgPipelineNode* node = GlPipelineInstanceNode(pipeline);
    // Without the instance node the callbacks have nowhere to go, so a pipeline that was created
    // is destroyed again.
    if (!node) {
        if (pipeline)
            SgPipelineDestroy(pipeline);
        return nullptr;
    }
    GlNodeSetInstanceCallback(node, SkinInstance);
    GlNodeSetReinstanceCallback(node, SkinReinstance);
    // The material-effects pipeline draws its meshes through the effects callback.
    if (subId == 2)
        GlNodeSetRenderCallback(node, SgMatFXRender);
    return pipeline;
}

// NaN is the one float value that differs from itself.
bool IsNaN(float f) { return f != f; }

} // namespace

// Registers the engine part first, then geometry and atomic data, then the stream callbacks. It
// returns 1 when each registration succeeded and 0 at the first that fails; those already made
// stay in place.
int32_t SgSkinPluginAttach()
{
    // Asks for no engine bytes, since the module state is held in s_state.
    s_engineOffset = SgEngineRegisterPlugin(0, SG_PLUGIN_SKIN, EngineOpen, EngineClose);
    if (s_engineOffset < 0)
        return 0;
    s_geometryOffset = SgGeometryRegisterPlugin(sizeof(SgSkin*), SG_PLUGIN_SKIN, GeometryConstruct, GeometryDestruct,
                                                GeometryCopy);
    if (s_geometryOffset < 0)
        return 0;
    // The constructor doubles as destructor: the atomic does not own its hierarchy, so clearing
    // the pointer is all there is to do.
    s_atomicOffset = SgAtomicRegisterPlugin(sizeof(SgAnimHierarchy*), SG_PLUGIN_SKIN, AtomicConstruct, AtomicConstruct,
                                            AtomicCopy);
    if (s_atomicOffset < 0 || SgAtomicRegisterPluginStream(SG_PLUGIN_SKIN, AtomicRead, AtomicWrite, AtomicSize) < 0 ||
        SgAtomicSetStreamAlwaysCallback(SG_PLUGIN_SKIN, AtomicAlways) < 0 ||
        SgAtomicSetStreamRightsCallback(SG_PLUGIN_SKIN, AtomicRights) < 0)
        return 0;
    return SgGeometryRegisterPluginStream(SG_PLUGIN_SKIN, GeometryRead, GeometryWrite, GeometrySize) >= 0 ? 1 : 0;
}

// Copies the given arrays into a new skin, so the caller keeps its own. A null array leaves zeros.
// The result is null when a weighted bone number is out of range or memory runs out. The weights
// are sorted later, when the skin is bound to a geometry.
SgSkin* SgSkinCreate(int32_t numVertices, int32_t numBones, const SgSkinWeights* weights, const uint32_t* indices,
                     const SgMatrix* inverseMatrices)
{
    SgSkin* skin = CreateEmpty(numVertices, numBones);
    if (!skin)
        return nullptr;
    if (weights)
        memcpy(skin->vertexWeights, weights, static_cast<size_t>(numVertices) * sizeof(SgSkinWeights));
    if (indices)
        memcpy(skin->vertexBoneIndices, indices, static_cast<size_t>(numVertices) * sizeof(uint32_t));
    if (inverseMatrices)
        memcpy(skin->inverseMatrices, inverseMatrices, static_cast<size_t>(numBones) * sizeof(SgMatrix));
    if (!IndicesInRange(skin, numVertices)) {
        SgSkinDestroy(skin);
        return nullptr;
    }
    DeriveWeightsAndBones(skin, numVertices);
    return skin;
}

// Accepts null. The three blocks are independent: the native matrices come from ReadNative, the
// storage from CreateEmpty, and the split block is present only for skins with split data. The
// record goes back last, since it holds the pointers to the others.
int32_t SgSkinDestroy(SgSkin* skin)
{
    if (!skin)
        return 1;
    if (skin->nativeMatrices)
        SgFree(skin->nativeMatrices);
    if (skin->storage)
        SgFree(skin->storage);
    if (skin->splitBlock)
        SgFree(skin->splitBlock);
    SgFreeListFree(s_state.records, skin);
    return 1;
}

// Binds a skin, which the geometry then owns; null unbinds. The previous skin is not destroyed
// here.
SgGeometry* SgSkinGeometrySetSkin(SgGeometry* geometry, SgSkin* skin)
{
    SgSkin*& slot = GeometrySkin(geometry);
    // Setting the same skin again must not reach the release below, which would free matrices
    // still in use.
    if (slot == skin)
        return geometry;
    if (slot && (geometry->flags & SG_GEOMETRY_NATIVE) && slot->nativeMatrices) {
        SgFree(slot->nativeMatrices);
        slot->nativeMatrices = nullptr;
        // Pointed into the block just freed, so it is cleared too.
        slot->inverseMatrices = nullptr;
    }
    slot = skin;
    // Later steps rely on descending weights: SgSkinDeformVertex stops at the first that is not
    // positive, and the packing treats the fourth as the smallest. Native skins have no weight
    // array to sort.
    if (skin && !(geometry->flags & SG_GEOMETRY_NATIVE))
        SortWeights(skin, geometry->numVertices);
    return geometry;
}

// The offsets outlive the engine that registered them: a later engine opened without this plug-in must not have
// its objects read at the old offsets.
static bool GeometryRegistered()
{
    return s_geometryOffset >= 0 && SgGeometryGetPluginOffset(SG_PLUGIN_SKIN) == s_geometryOffset;
}

static bool AtomicRegistered()
{
    return s_atomicOffset >= 0 && SgAtomicGetPluginOffset(SG_PLUGIN_SKIN) == s_atomicOffset;
}

SgSkin* SgSkinGeometryGetSkin(const SgGeometry* geometry)
{
    return GeometryRegistered() ? GeometrySkin(geometry) : nullptr;
}

bool AtomicHasSkin(const SgAtomic* atomic)
{
    return atomic && atomic->geometry && SgSkinGeometryGetSkin(atomic->geometry);
}

// Stores the pointer without taking ownership, so the hierarchy has to outlive its use by the
// atomic. Null detaches it, and SkinStep then does nothing.
SgAtomic* SgSkinAtomicSetHierarchy(SgAtomic* atomic, SgAnimHierarchy* hierarchy)
{
    if (!AtomicRegistered())
        return nullptr;
    AtomicHierarchy(atomic) = hierarchy;
    return atomic;
}

SgAnimHierarchy* SgSkinAtomicGetHierarchy(const SgAtomic* atomic)
{
    return AtomicRegistered() ? AtomicHierarchy(atomic) : nullptr;
}

// Builds a pipeline on first request and keeps it in s_state until the last close; callers must
// not destroy it. A failed build leaves the slot null, so the next call tries again.
SgPipeline* SgSkinGetPipeline(int32_t subId)
{
    if (subId < 1 || subId > 2 || s_state.openCount == 0)
        return nullptr;
    SgPipeline*& pipeline = s_state.pipelines[subId - 1];
    if (!pipeline)
        pipeline = MakePipeline(subId);
    return pipeline;
}

// Chooses between the generic pipeline (1) and the effects pipeline (2). Type 2 needs the
// material-effects plug-in and type 3 the plug-in 0x12E; otherwise both fall back to 1. A type
// other than 1 and 2 gets the effects pipeline when the atomic has effects, so type 3 on an atomic
// with effects ends at 2 and without them at 1.
SgAtomic* SgSkinAtomicSetType(SgAtomic* atomic, int32_t type)
{
    const bool matFX = MatFXRegistered();
    if (type == 2 && !matFX)
        type = 1;
    if (type == 3 && SgEngineGetPluginOffset(0x12E) < 0)
        type = 1;
    int32_t subId = 1;
    if (type == 2 || (type != 1 && matFX && SgMatFXAtomicQueryEffects(atomic)))
        subId = 2;
    // If no pipeline can be had, the atomic keeps the one it has.
    if (SgPipeline* pipeline = SgSkinGetPipeline(subId))
        atomic->pipeline = pipeline;
    return atomic;
}

// Returns one matrix per bone that carries a vertex from its rest position to its animated one in
// atomic space. The result is the shared buffer, so it holds until a call for another hierarchy or
// frame. Null means that the module, the geometry, the skin, its matrices or the hierarchy is
// absent.
const SgMatrix* SgSkinAtomicGetSkinningMatrices(SgAtomic* atomic)
{
    if (s_state.openCount == 0 || !atomic->geometry)
        return nullptr;
    const SgSkin* skin = SgSkinGeometryGetSkin(atomic->geometry);
    const SgAnimHierarchy* hierarchy = SgSkinAtomicGetHierarchy(atomic);
    if (!skin || !hierarchy || !skin->inverseMatrices)
        return nullptr;
    const uint32_t frameNumber = sgEngine->renderFrame;
    // The key is the hierarchy and the frame number alone, so atomics sharing a hierarchy within a
    // frame get the matrices computed for the first of them.
    if (hierarchy == s_state.lastHierarchy && frameNumber == s_state.lastFrame)
        return s_state.matrices;
    s_state.computeCount++;

    // Undoes the atomic's world placement, because drawing applies that placement again. An atomic
    // without a frame uses the identity.
    SgMatrix toAtomic;
    SgMatrixSetIdentity(&toAtomic);
    if (SgFrame* frame = SgAtomicGetFrame(atomic))
        SgMatrixInvert(&toAtomic, SgFrameGetWorldMatrix(frame));
    SgMatrix identity;
    SgMatrixSetIdentity(&identity);
    identity.flags = SG_MATRIX_IDENTITY | SG_MATRIX_ORTHONORMAL;

    const int32_t numBones = static_cast<int32_t>(skin->numBones);
    // The hierarchy either carries matrices of its own or leaves the positions to the frames of
    // its nodes.
    const bool ownMatrices = !(hierarchy->flags & SG_ANIM_HIERARCHY_NO_MATRICES) && hierarchy->matrices;
    SgMatrix* out = s_state.matrices;
    SgMatrix source, step;
    for (int32_t i = 0; i < numBones; i++) {
        SgMatrix& result = out[i];
        if (i >= hierarchy->numNodes) {
            // a bone the hierarchy does not drive stays at rest
            result = identity;
        } else if (!ownMatrices) {
            SgFrame* frame = hierarchy->nodes ? hierarchy->nodes[i].frame : nullptr;
            if (frame) {
                // Rest position to bone space, bone space to world, world to atomic. With pure
                // shifts along x: a vertex at 5 on a bone resting at 3 becomes 2, a bone now at 10
                // makes it 12, and an atomic at 4 makes it 8.
                SgMatrixMultiply(&step, &skin->inverseMatrices[i], SgFrameGetWorldMatrix(frame));
                SgMatrixMultiply(&result, &step, &toAtomic);
            } else {
                result = skin->inverseMatrices[i];
            }
        } else {
            // A NaN in right.x marks a matrix that is not to be used, and the bone then takes the
            // last usable one. Bone 0 is taken regardless, so source is set before it is read.
            if (i == 0 || !IsNaN(hierarchy->matrices[i].right.x))
                source = hierarchy->matrices[i];
            // Local-space matrices leave out the atomic's world placement, so there is none to
            // undo.
            if (hierarchy->flags & SG_ANIM_HIERARCHY_LOCAL_SPACE) {
                SgMatrixMultiply(&result, &skin->inverseMatrices[i], &source);
            } else {
                SgMatrixMultiply(&step, &skin->inverseMatrices[i], &source);
                SgMatrixMultiply(&result, &step, &toAtomic);
            }
        }
        // The previous entry was already checked in its own turn, so copying it cannot bring the
        // NaN back.
        if (IsNaN(result.right.x))
            result = i > 0 ? out[i - 1] : identity;
        // Drops the identity and orthonormal marks copied in with a result, so no later matrix
        // code takes a shortcut on them.
        result.flags = 0;
    }
    // The key is set once the buffer is complete.
    s_state.lastHierarchy = hierarchy;
    s_state.lastFrame = frameNumber;
    return out;
}

uint32_t SgSkinMatrixComputeCount() { return s_state.computeCount; }

// Makes the next request compute again. It is needed when a hierarchy changes after its matrices
// were already fetched in the same frame.
void SgSkinInvalidateMatrixCache()
{
    s_state.lastHierarchy = nullptr;
    s_state.lastFrame = 0x10000;
}

// Turns each matrix into three rows of four floats, so that the dot product of a row with (x, y,
// z, 1) gives one output coordinate. A plain shift by 8 along x gives the first row 1, 0, 0, 8.
// The output needs room for 12 floats per matrix.
void SgSkinPackPalette(const SgMatrix* matrices, int32_t count, float* out)
{
    for (int32_t i = 0; i < count; i++) {
        const SgMatrix& m = matrices[i];
        const float rows[12] = {m.right.x, m.up.x, m.at.x, m.pos.x, m.right.y, m.up.y, m.at.y, m.pos.y,
                                m.right.z, m.up.z, m.at.z, m.pos.z};
        memcpy(out + i * 12, rows, sizeof(rows));
    }
}

// Byte weights drop the fourth weight, which is acceptable while it is small. A largest fourth
// weight of 0.05 stays with bytes, while 0.1 anywhere in the skin asks for 16-bit weights.
bool SgSkinNeedsWideWeights(const SgSkin* skin, int32_t numVertices)
{
    if (skin->maxWeightsPerVertex != 4)
        return false;
    float largest = 0.0f;
    for (int32_t v = 0; v < numVertices; v++)
        if (skin->vertexWeights[v].w[3] > largest)
            largest = skin->vertexWeights[v].w[3];
    return largest >= 0.07f;
}

void SgSkinPackByteWeights(const SgSkinWeights& weights, uint8_t out[4])
{
    const float* w = weights.w;
    float scale = 255.0f;
    if (w[3] != 0.0f) {
        const float sum = w[0] + w[1] + w[2];
        // Spreads the dropped fourth weight over the other three. For {0.5, 0.3, 0.15, 0.05} the
        // sum is 0.95 and the scale 268.4, which gives 134, 80 and 40. A zero sum yields zeros
        // instead of a division by zero.
        scale = sum != 0.0f ? 255.0f / sum : 0.0f;
    }
    for (int k = 0; k < 3; k++) {
        const float v = w[k] * scale;
        // Clamped before the cast, because converting an out-of-range float to an integer is
        // undefined; fractions are cut off.
        out[k] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v);
    }
    out[3] = 0;
}

// The four weights are kept, so nothing is rescaled: 0.5 becomes 32767 after the fraction is cut.
void SgSkinPackWideWeights(const SgSkinWeights& weights, uint16_t out[4])
{
    for (int k = 0; k < 4; k++) {
        const float v = weights.w[k] * 65535.0f;
        out[k] = v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
    }
}

// Blends the vertex through its bones' matrices. A shift of 2 along x at weight 0.75 and one of 6
// at 0.25 move (1, 0, 0) to 0.75 * 3 + 0.25 * 7 = 4. It returns false and leaves the outputs alone
// when the first weight is not positive. The matrix array must reach the highest weighted bone
// number.
bool SgSkinDeformVertex(const SgSkin* skin, const SgMatrix* m, int32_t vertex, const SgV3d& position,
                        const SgV3d* normal, SgV3d* outPosition, SgV3d* outNormal)
{
    const float* w = skin->vertexWeights[vertex].w;
    if (!(w[0] > 0.0f))
        return false;
    const uint32_t indices = skin->vertexBoneIndices[vertex];
    const SgV3d& p = position;
    SgV3d pos = {0, 0, 0}, nrm = {0, 0, 0};
    // Ends at the first weight that is not positive, which relies on the order
    // SgSkinGeometrySetSkin establishes. The weights are used as they are, so they should add up
    // to 1.
    for (int k = 0; k < 4 && w[k] > 0.0f; k++) {
        const SgMatrix& b = m[(indices >> (8 * k)) & 0xFF];
        pos.x += w[k] * (p.x * b.right.x + p.y * b.up.x + p.z * b.at.x + b.pos.x);
        pos.y += w[k] * (p.x * b.right.y + p.y * b.up.y + p.z * b.at.y + b.pos.y);
        pos.z += w[k] * (p.x * b.right.z + p.y * b.up.z + p.z * b.at.z + b.pos.z);
        // Normals take the rotation part without the shift, and their length is not restored
        // afterwards.
        if (normal) {
            const SgV3d& n = *normal;
            nrm.x += w[k] * (n.x * b.right.x + n.y * b.up.x + n.z * b.at.x);
            nrm.y += w[k] * (n.x * b.right.y + n.y * b.up.y + n.z * b.at.y);
            nrm.z += w[k] * (n.x * b.right.z + n.y * b.up.z + n.z * b.at.z);
        }
    }
    *outPosition = pos;
    if (normal && outNormal)
        *outNormal = nrm;
    return true;
}

// Input and output arrays are indexed by vertex number, not from 0: first 10 and count 5 write
// entries 10 to 14. Entries of vertices without a positive first weight keep what they held.
void SgSkinDeformVertices(const SgSkin* skin, const SgMatrix* m, const SgV3d* positions, const SgV3d* normals,
                          SgV3d* outPositions, SgV3d* outNormals, int32_t first, int32_t count)
{
    for (int32_t v = first; v < first + count; v++)
        SgSkinDeformVertex(skin, m, v, positions[v], normals ? &normals[v] : nullptr, &outPositions[v],
                           outNormals ? &outNormals[v] : nullptr);
}
