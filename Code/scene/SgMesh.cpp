/*
 * Turns triangle lists into mesh headers, one mesh per material, and reads and writes those
 * headers as the bin-mesh data of geometries and world sectors. A header is one allocation: the
 * header, its mesh records, then the 16-bit indices the records point into. Building sorts
 * triangles by material and reorders each mesh so that neighbouring triangles share few vertices.
 * The owner passed to the stream functions decides the index width, so reading, sizing and writing
 * must be given the same owner. Native geometry keeps its indices in a separate buffer, made by a
 * device hook if one is set.
 */
#include "Code/scene/SgMesh.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgStrip.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"

namespace {

constexpr uint32_t kPluginMesh = 0x502;
constexpr uint32_t kPluginBinMesh = 0x50E;

struct MeshModule {
    uint16_t serial;
};

int32_t s_meshOffset = -1;
// Counts open engines that use the module; the shared triangle-list pool is made by the first open
// and destroyed by the last close.
int32_t s_opens = 0;
SgFreeList* s_triangleLists = nullptr;
// Shared result for a build without triangles. It is static, so SgMeshHeaderDestroy has to
// recognise it and leave it alone.
SgMeshHeader s_empty = {};
// Also records who owns the index buffers: while it is set, SgMeshHeaderDestroy gives them to the
// release hook, otherwise to SgFree.
SgIndexBufferCreateFn s_createIndexBuffer = nullptr;
SgDrawObjectReleaseFn s_releaseDrawObject = nullptr;
uint32_t s_rightsPlugin = 0;
uint32_t s_rightsExtra = 0;

MeshModule& Module() { return *static_cast<MeshModule*>(SgEngineData(s_meshOffset)); }

void* MeshModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<MeshModule*>(static_cast<uint8_t*>(engine) + offset);
    // Serials start at 1, while the shared empty header carries 0, one of the fields IsEmptyHeader
    // compares.
    m.serial = 1;
    if (s_opens == 0) {
        s_triangleLists = SgFreeListCreate(sizeof(SgTriangleList), 50, alignof(SgTriangleList), 1, nullptr);
        if (!s_triangleLists)
            return nullptr;
    }
    s_opens++;
    return engine;
}

void* MeshModuleClose(void* engine, int32_t, int32_t)
{
    if (--s_opens == 0 && s_triangleLists) {
        SgFreeListDestroy(s_triangleLists);
        s_triangleLists = nullptr;
    }
    return engine;
}

// Matches by content as well as by address, so a header with these five fields at zero counts as
// empty too.
bool IsEmptyHeader(const SgMeshHeader* h)
{
    return h == &s_empty || (h->flags == 0 && h->numMeshes == 0 && h->totalIndices == 0 && h->serialNum == 0 &&
                             h->firstMeshOffset == 0);
}

// The material's alpha decides first; a texture matters only for a material with full alpha,
// through the low four bits of its raster format.
bool Translucent(const SgMaterial* m)
{
    if (m->colour.alpha != 255)
        return true;
    if (m->texture && m->texture->raster) {
        const int32_t code = m->texture->raster->format & 0x0f;
        return code == 1 || code == 3 || code == 5;
    }
    return false;
}

template <typename T>
bool PtrLess(const T* a, const T* b)
{
    // Compares as integers because C++ leaves the order of pointers to unrelated objects
    // unspecified when compared with <.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// The passes the triangles of one vertex took, as 64-pass words: word 0 in place, the later words that hold any pass
// in a list sorted by word index (a vertex's list never outgrows its triangle count).
struct VertexPasses {
    struct Word {
        uint32_t index;
        uint64_t bits;
    };
    uint64_t first = 0;
    uint32_t firstOpen = 0;   // words below are full
    std::vector<Word> later;

    // Gives the 64 passes of word w as bits, where a set bit is a pass already taken at this
    // vertex. A word that was never stored reads as 0, so the loop in Add ends at the first word
    // not yet filled.
    uint64_t WordAt(uint32_t w) const
    {
        if (w == 0)
            return first;
        if (w < firstOpen)
            return ~0ull;
        auto it = std::lower_bound(later.begin(), later.end(), w, [](const Word& a, uint32_t b) { return a.index < b; });
        return it != later.end() && it->index == w ? it->bits : 0;
    }
    // Pass 70 goes to word 70 / 64 = 1, bit 70 % 64 = 6. The insert keeps the later words sorted,
    // which both binary searches rely on.
    void Add(uint32_t pass)
    {
        const uint32_t w = pass / 64;
        const uint64_t bit = 1ull << (pass % 64);
        if (w == 0) {
            first |= bit;
        } else {
            auto it = std::lower_bound(later.begin(), later.end(), w,
                                       [](const Word& a, uint32_t b) { return a.index < b; });
            if (it != later.end() && it->index == w)
                it->bits |= bit;
            else
                later.insert(it, Word{w, bit});
        }
        // A word can fill up before a lower one does, so this may step over several words at once
        // when the lowest gap closes.
        while (WordAt(firstOpen) == ~0ull)
            firstOpen++;
    }
};

// Walks one vertex's words upwards from a starting word.
struct PassCursor {
    const VertexPasses* passes;
    size_t next;   // first later word not below the current one

    uint64_t At(uint32_t w)
    {
        if (w == 0)
            return passes->first;
        if (w < passes->firstOpen)
            return ~0ull;
        while (next < passes->later.size() && passes->later[next].index < w)
            next++;
        return next < passes->later.size() && passes->later[next].index == w ? passes->later[next].bits : 0;
    }
};

} // namespace

// Passes are taken one after the other; each takes, in order, every remaining triangle that shares no vertex with a
// triangle taken before it in the same pass. So a triangle's pass is the first one that no earlier triangle sharing
// a vertex with it took: found per triangle from its vertices' used passes, then the triangles are written pass by
// pass, in their order within a pass.
void SgMeshReorderListIndices(uint16_t* indices, uint32_t numIndices)
{
    const uint32_t count = numIndices / 3;
    // A single triangle has no other order. Indices past the last whole triangle are left
    // untouched.
    if (count < 2)
        return;
    uint32_t maxVertex = 0;
    for (uint32_t i = 0; i < 3 * count; i++)
        maxVertex = indices[i] > maxVertex ? indices[i] : maxVertex;
    std::vector<VertexPasses> vertices(maxVertex + 1u);
    std::vector<uint32_t> passOf(count);
    std::vector<uint32_t> perPass(count + 1, 0);
    // Example: for (0,1,2), (2,1,3), (4,5,6), the first triangle takes pass 0, the second shares
    // vertices 1 and 2 and takes pass 1, and the third shares nothing and takes pass 0. The output
    // order is first, third, second.
    for (uint32_t t = 0; t < count; t++) {
        const uint16_t* v = &indices[3 * t];
        VertexPasses* distinct[3] = {&vertices[v[0]]};
        uint32_t n = 1;
        // Repeated vertices are dropped, so a triangle such as (5,5,7) searches and marks two
        // vertices instead of three.
        if (v[1] != v[0])
            distinct[n++] = &vertices[v[1]];
        if (v[2] != v[0] && v[2] != v[1])
            distinct[n++] = &vertices[v[2]];
        // The search starts at the highest firstOpen of the vertices, since in every word below it
        // at least one of them has all 64 passes taken.
        uint32_t w = 0;
        PassCursor cursors[3];
        for (uint32_t i = 0; i < n; i++) {
            w = distinct[i]->firstOpen > w ? distinct[i]->firstOpen : w;
            cursors[i] = {distinct[i], 0};
        }
        // Cursors starting at word 0 are already right with next = 0; for a higher start each is
        // moved to its first stored word not below w.
        for (uint32_t i = 0; w > 0 && i < n; i++) {
            const auto& later = distinct[i]->later;
            cursors[i].next = static_cast<size_t>(
                std::lower_bound(later.begin(), later.end(), w,
                                 [](const VertexPasses::Word& a, uint32_t b) { return a.index < b; }) -
                later.begin());
        }
        // A pass is free only if no vertex has used it, so the vertices' words are joined and the
        // first word with a gap ends the loop.
        uint64_t used = 0;
        for (;; w++) {
            used = 0;
            for (uint32_t i = 0; i < n; i++)
                used |= cursors[i].At(w);
            if (used != ~0ull)
                break;
        }
        // The number of low set bits is the position of the first free pass: in word 1, used =
        // 0b0111 gives 1 * 64 + 3 = 67.
        const uint32_t pass = w * 64 + static_cast<uint32_t>(std::countr_one(used));
        for (uint32_t i = 0; i < n; i++)
            distinct[i]->Add(pass);
        passOf[t] = pass;
        // Counted one slot up so that the running sum below leaves the start of pass p in
        // perPass[p]. The index stays in range because triangle t can be blocked from at most t
        // passes, so its pass is at most t.
        perPass[pass + 1]++;
    }
    for (uint32_t p = 1; p <= count; p++)
        perPass[p] += perPass[p - 1];
    // Writing goes back into the caller's array, so the triangles are read from a copy. Each write
    // advances its pass's start, which keeps the original order within a pass; in the example the
    // starts are 0 for pass 0 and 2 for pass 1.
    const std::vector<uint16_t> source(indices, indices + 3 * count);
    for (uint32_t t = 0; t < count; t++)
        memcpy(indices + 3 * perPass[passOf[t]]++, &source[3 * t], 3 * sizeof(uint16_t));
}

namespace {

// Groups the triangles by material and writes each group as one mesh of a triangle list. The list
// itself is not changed and stays with the caller, on failure as well.
SgMeshHeader* BuildLists(const SgTriangleList* list)
{
    std::vector<const SgTriangleEntry*> sorted(list->count);
    for (uint32_t i = 0; i < list->count; i++)
        sorted[i] = &list->entries[i];
    // Sorts pointers, not entries. Equal materials end up side by side because SgMeshMaterialLess
    // falls back to the material's address and so treats two different materials as unequal.
    std::sort(sorted.begin(), sorted.end(), [](const SgTriangleEntry* a, const SgTriangleEntry* b) {
        return SgMeshMaterialLess(a->material, b->material);
    });
    uint32_t runs = 0;
    for (uint32_t i = 0; i < sorted.size(); i++) {
        if (i == 0 || sorted[i]->material != sorted[i - 1]->material)
            runs++;
    }
    // The header stores its mesh count in 16 bits, so more runs than that cannot be represented.
    if (runs > 0xffff) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    SgMeshHeader* header = SgMeshHeaderAllocate(runs, 3 * list->count);
    if (!header)
        return nullptr;
    header->flags = SG_MESH_TRILIST;
    SgMesh* meshes = SgMeshHeaderGetMeshes(header);
    // The indices start right behind the last mesh record, which is how SgMeshHeaderAllocate sizes
    // the block.
    uint16_t* out = reinterpret_cast<uint16_t*>(meshes + runs);
    SgMesh* mesh = nullptr;
    for (uint32_t i = 0; i < sorted.size(); i++) {
        if (i == 0 || sorted[i]->material != sorted[i - 1]->material) {
            mesh = mesh ? mesh + 1 : meshes;
            mesh->indices = out;
            mesh->numIndices = 0;
            mesh->material = sorted[i]->material;
            mesh->indexOffset = 0;
        }
        memcpy(out, sorted[i]->vertex, 3 * sizeof(uint16_t));
        out += 3;
        mesh->numIndices += 3;
    }
    // Each mesh is reordered alone, so no triangle leaves the index range of its material.
    for (uint32_t i = 0; i < runs; i++)
        SgMeshReorderListIndices(meshes[i].indices, meshes[i].numIndices);
    return header;
}

// Reads the owner as an SgObject and trusts its type field, so an owner must begin with one. Null
// gives null.
const SgGeometry* OwnerGeometry(const void* owner)
{
    const auto* object = static_cast<const SgObject*>(owner);
    return object && object->type == SG_OBJECT_GEOMETRY ? static_cast<const SgGeometry*>(owner) : nullptr;
}

// How the owner's bin-mesh chunk stores indices: native geometry 2 bytes each, a native world's sectors none at all,
// anything else 4 bytes each.
uint32_t IndexBytes(const void* owner)
{
    const auto* object = static_cast<const SgObject*>(owner);
    if (const SgGeometry* geometry = OwnerGeometry(owner))
        return (geometry->flags & SG_GEOMETRY_NATIVE) ? 2 : 4;
    if (object && object->type == SG_OBJECT_WORLD && (static_cast<const SgWorld*>(owner)->flags & SG_WORLD_NATIVE))
        return 0;
    return 4;
}

// Sort key for the meshes of native geometry, lower first. Meshes without a material come first;
// among textured ones, raster code 6 ranks below the other codes, and an untextured material falls
// between them.
int32_t DrawRank(const SgMaterial* m)
{
    if (!m)
        return 0;
    const bool opaque = m->colour.alpha == 255;
    if (m->texture && m->texture->raster) {
        const bool code6 = (m->texture->raster->format & 0x0f) == 6;
        return code6 ? (opaque ? 1 : 3) : (opaque ? 5 : 6);
    }
    return opaque ? 2 : 4;
}

// The new header is read and checked in full before the old one is destroyed, so a failed read
// leaves the geometry's mesh as it was. The material list must already be loaded, because the
// meshes refer to it by index.
SgStream* BinMeshRead(SgStream* stream, int32_t length, void* object, int32_t, int32_t)
{
    auto* geometry = static_cast<SgGeometry*>(object);
    SgMeshHeader* header = SgMeshHeaderStreamRead(stream, geometry, &geometry->matList);
    if (!header)
        return nullptr;
    // The counts must account for the whole sub-chunk.
    if (SgMeshHeaderStreamSize(header, geometry) != length) {
        SgMeshHeaderDestroy(header);
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (geometry->mesh)
        SgMeshHeaderDestroy(geometry->mesh);
    geometry->mesh = header;
    return stream;
}

// Needs a mesh, since the header is read at once. BinMeshSize returns 0 for a geometry that has
// none.
SgStream* BinMeshWrite(SgStream* stream, int32_t, const void* object, int32_t, int32_t)
{
    const auto* geometry = static_cast<const SgGeometry*>(object);
    return SgMeshHeaderStreamWrite(geometry->mesh, geometry, stream, &geometry->matList);
}

int32_t BinMeshSize(const void* object, int32_t, int32_t)
{
    const auto* geometry = static_cast<const SgGeometry*>(object);
    return geometry->mesh ? SgMeshHeaderStreamSize(geometry->mesh, geometry) : 0;
}

// A sector's bin mesh takes its world's material list and index form.
SgStream* SectorBinMeshRead(SgStream* stream, int32_t length, void* object, int32_t, int32_t)
{
    auto* sector = static_cast<SgAtomicSector*>(object);
    const SgWorld* world = SgWorldSectorGetWorld(reinterpret_cast<const SgWorldSector*>(sector));
    SgMeshHeader* header = SgMeshHeaderStreamRead(stream, world, world ? &world->matList : nullptr);
    if (!header)
        return nullptr;
    if (SgMeshHeaderStreamSize(header, world) != length) {
        SgMeshHeaderDestroy(header);
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (sector->mesh)
        SgMeshHeaderDestroy(sector->mesh);
    sector->mesh = header;
    return stream;
}

SgStream* SectorBinMeshWrite(SgStream* stream, int32_t, const void* object, int32_t, int32_t)
{
    const auto* sector = static_cast<const SgAtomicSector*>(object);
    const SgWorld* world = SgWorldSectorGetWorld(reinterpret_cast<const SgWorldSector*>(sector));
    return SgMeshHeaderStreamWrite(sector->mesh, world, stream, world ? &world->matList : nullptr);
}

int32_t SectorBinMeshSize(const void* object, int32_t, int32_t)
{
    const auto* sector = static_cast<const SgAtomicSector*>(object);
    if (!sector->mesh)
        return 0;
    return SgMeshHeaderStreamSize(sector->mesh, SgWorldSectorGetWorld(reinterpret_cast<const SgWorldSector*>(sector)));
}

// Right-to-render written for an object whose pipeline names a plug-in: its id and data.
template <typename Owner> const SgPipeline* RightsPipeline(const void* object)
{
    return static_cast<const Owner*>(object)->pipeline;
}

template <typename Owner> int32_t RightsSize(const void* object, int32_t, int32_t)
{
    const SgPipeline* pipeline = RightsPipeline<Owner>(object);
    return pipeline && pipeline->pluginId != 0 ? 8 : 0;
}

// Needs a pipeline; RightsSize returns a size above 0 only when there is one and its plug-in id is
// not 0.
template <typename Owner> SgStream* RightsWrite(SgStream* stream, int32_t, const void* object, int32_t, int32_t)
{
    const SgPipeline* pipeline = RightsPipeline<Owner>(object);
    const uint32_t values[2] = {pipeline->pluginId, pipeline->pluginData};
    return SgStreamWriteInt32(stream, values, sizeof(values));
}

// Accepts the id alone (4 bytes, extra data stays 0) or id and data (8 bytes). The values go into
// statics, not into the object, so the next read replaces them; they change only after a
// successful read.
SgStream* RightsRead(SgStream* stream, int32_t length, void*, int32_t, int32_t)
{
    uint32_t values[2] = {0, 0};
    if (length != 4 && length != 8) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgStreamReadInt32(stream, values, static_cast<uint32_t>(length)))
        return nullptr;
    s_rightsPlugin = values[0];
    s_rightsExtra = values[1];
    return stream;
}

} // namespace

// Compares the whole flags value, so a combination of several flags gives 0.
// SgMeshHeaderStreamRead uses that 0 to reject a header.
int32_t SgMeshFlagsToPrimitive(uint32_t flags)
{
    switch (flags) {
    case SG_MESH_TRILIST: return 3;
    case SG_MESH_TRISTRIP: return 4;
    case SG_MESH_TRIFAN: return 5;
    case SG_MESH_LINELIST: return 1;
    case SG_MESH_POLYLINE: return 2;
    case SG_MESH_POINTLIST: return 6;
    default: return 0;
    }
}

// The inverse of SgMeshFlagsToPrimitive. The table is indexed by primitive, so its order must
// match that switch; numbers outside 1 to 6 give 0.
uint32_t SgMeshPrimitiveToFlags(int32_t primitive)
{
    static const uint32_t table[7] = {0, SG_MESH_LINELIST, SG_MESH_POLYLINE, SG_MESH_TRILIST,
                                      SG_MESH_TRISTRIP, SG_MESH_TRIFAN, SG_MESH_POINTLIST};
    return primitive >= 1 && primitive <= 6 ? table[primitive] : 0;
}

// Set the hooks before native geometry is read and keep them while its headers exist, because
// SgMeshHeaderDestroy picks the way to free a buffer from the hook set at that moment.
void SgMeshSetDeviceHooks(SgIndexBufferCreateFn createIndexBuffer, SgDrawObjectReleaseFn release)
{
    s_createIndexBuffer = createIndexBuffer;
    s_releaseDrawObject = release;
}

void SgMeshReleaseDrawObject(void* object)
{
    if (object && s_releaseDrawObject)
        s_releaseDrawObject(object);
}

int32_t SgMeshModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(MeshModule), kPluginMesh, MeshModuleOpen, MeshModuleClose);
    if (offset >= 0)
        s_meshOffset = offset;
    return offset;
}

// Registers zero bytes of object data, since the mesh pointer is a field of the geometry itself;
// the id is needed for the stream callbacks.
int32_t SgMeshGeometryPluginAttach()
{
    if (SgGeometryRegisterPlugin(0, kPluginBinMesh, nullptr, nullptr, nullptr) < 0)
        return -1;
    return SgGeometryRegisterPluginStream(kPluginBinMesh, BinMeshRead, BinMeshWrite, BinMeshSize);
}

int32_t SgMeshSectorPluginAttach()
{
    if (SgWorldSectorRegisterPlugin(0, kPluginBinMesh, nullptr, nullptr, nullptr) < 0)
        return -1;
    return SgWorldSectorRegisterPluginStream(kPluginBinMesh, SectorBinMeshRead, SectorBinMeshWrite, SectorBinMeshSize);
}

// The record comes from the module's pool, so the module must be open; without the pool this
// raises the out-of-memory error and returns null. With capacity 0 no entries are allocated until
// the first add.
SgTriangleList* SgTriangleListCreate(uint32_t capacity)
{
    auto* list = static_cast<SgTriangleList*>(s_triangleLists ? SgFreeListAlloc(s_triangleLists) : nullptr);
    if (!list) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    list->capacity = capacity;
    list->count = 0;
    list->entries = nullptr;
    if (capacity > 0) {
        list->entries = static_cast<SgTriangleEntry*>(SgMalloc(sizeof(SgTriangleEntry) * capacity));
        if (!list->entries) {
            SgFreeListFree(s_triangleLists, list);
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    return list;
}

// Past the capacity the array grows by one entry per call, so give SgTriangleListCreate the real
// count where it is known. If growing fails, null is returned and the list keeps its triangles.
SgTriangleList* SgTriangleListAdd(SgTriangleList* list, SgMaterial* material, uint16_t first, uint16_t second,
                                  uint16_t third)
{
    if (list->count >= list->capacity) {
        auto* grown = static_cast<SgTriangleEntry*>(SgRealloc(list->entries, sizeof(SgTriangleEntry) * (list->count + 1)));
        if (!grown) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        list->entries = grown;
        list->capacity = list->count + 1;
    }
    list->entries[list->count++] = SgTriangleEntry{{first, second, third}, material};
    return list;
}

void SgTriangleListDestroy(SgTriangleList* list)
{
    if (list->entries)
        SgFree(list->entries);
    SgFreeListFree(s_triangleLists, list);
}

SgMeshHeader* SgMeshHeaderEmpty() { return &s_empty; }

// Zeroes the header and mesh records but not the indices, which the caller must fill. The mesh
// count is cut to 16 bits here, so callers check it against 0xffff first.
SgMeshHeader* SgMeshHeaderAllocate(uint32_t meshes, uint32_t indices)
{
    const size_t bytes = sizeof(SgMeshHeader) + sizeof(SgMesh) * meshes + sizeof(uint16_t) * indices;
    auto* header = static_cast<SgMeshHeader*>(SgMalloc(bytes));
    if (!header) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(header, 0, sizeof(SgMeshHeader) + sizeof(SgMesh) * meshes);
    header->numMeshes = static_cast<uint16_t>(meshes);
    header->totalIndices = indices;
    header->serialNum = Module().serial++;
    return header;
}

// Takes over the list on success and destroys it; when null is returned for a list, the caller
// still owns it. An empty list gives the shared empty header, which must not be modified. Bit 0 of
// strips selects strips instead of lists.
SgMeshHeader* SgMeshHeaderBuild(SgTriangleList* list, uint32_t strips)
{
    if (!list)
        return nullptr;
    if (list->count == 0) {
        SgTriangleListDestroy(list);
        return &s_empty;
    }
    SgMeshHeader* header = (strips & 1) ? SgStripBuildMeshHeader(list) : BuildLists(list);
    if (header)
        SgTriangleListDestroy(list);
    return header;
}

// Accepts null and the shared empty header. The mesh records and their indices lie in the header's
// own block, so a separate index buffer is the one extra thing to release.
void SgMeshHeaderDestroy(SgMeshHeader* header)
{
    if (!header || IsEmptyHeader(header))
        return;
    if (header->indexBuffer) {
        if (s_createIndexBuffer)
            SgMeshReleaseDrawObject(header->indexBuffer);
        else
            SgFree(header->indexBuffer);
    }
    SgFree(header);
}

// Stops early when the callback returns a false value, but returns the header either way, so the
// result does not tell whether all meshes were visited.
SgMeshHeader* SgMeshHeaderForEachMesh(SgMeshHeader* header, SgMeshCallback callback, void* data)
{
    SgMesh* meshes = SgMeshHeaderGetMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        if (!callback(&meshes[i], header, data))
            break;
    }
    return header;
}

// Strict order for sorting: null first, then opaque before translucent, then by raster, pipeline,
// texture and last the material's own address. The address makes the order total, so materials
// sharing a raster lie together while each still forms its own run.
bool SgMeshMaterialLess(const SgMaterial* a, const SgMaterial* b)
{
    if (a == b)
        return false;
    if (!a || !b)
        return !a;
    const bool ta = Translucent(a);
    const bool tb = Translucent(b);
    if (ta != tb)
        return !ta;
    const SgRaster* ra = a->texture ? a->texture->raster : nullptr;
    const SgRaster* rb = b->texture ? b->texture->raster : nullptr;
    if (ra != rb)
        return PtrLess(ra, rb);
    if (a->pipeline != b->pipeline)
        return PtrLess(a->pipeline, b->pipeline);
    if (a->texture != b->texture)
        return PtrLess(a->texture, b->texture);
    return PtrLess(a, b);
}

// Reads three header words, then for each mesh an index count, a material index and the indices.
// Values from the stream are checked before they size or index anything, and a failure destroys
// the partly filled header and returns null.
SgMeshHeader* SgMeshHeaderStreamRead(SgStream* stream, const void* owner, const SgMaterialList* materials)
{
    const SgGeometry* geometry = OwnerGeometry(owner);
    const bool native = geometry && (geometry->flags & SG_GEOMETRY_NATIVE);
    uint32_t head[3];
    if (!SgStreamReadInt32(stream, head, sizeof(head)))
        return nullptr;
    const uint32_t meshCount = head[1];
    const uint32_t total = head[2];
    const uint32_t indexBytes = IndexBytes(owner);
    // Counts must fit the header's fields and the data the stream still holds.
    const uint64_t needed = 8ull * meshCount + static_cast<uint64_t>(indexBytes) * total;
    if (meshCount > 0xffff || needed > SgStreamBytesLeft(stream) || SgMeshFlagsToPrimitive(head[0]) == 0) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    // Native geometry hands its indices to the device; a native world's sectors carry none, so a total from the
    // stream sizes no allocation for them.
    SgMeshHeader* header = SgMeshHeaderAllocate(meshCount, indexBytes == 4 ? total : 0);
    if (!header)
        return nullptr;
    header->flags = head[0];
    // Set again because the allocation may have been made for 0 indices while the header must
    // still report the stream's total.
    header->totalIndices = total;
    SgMesh* meshes = SgMeshHeaderGetMeshes(header);
    uint16_t* out = reinterpret_cast<uint16_t*>(meshes + meshCount);
    std::vector<uint16_t> nativeIndices;
    uint32_t used = 0;
    // Without a geometry the limit is 0x10000, so each index still fits the 16 bits it is stored
    // in.
    const int32_t vertexCount = geometry ? geometry->numVertices : 0x10000;
    bool ok = true;
    for (uint32_t i = 0; ok && i < meshCount; i++) {
        int32_t values[2];
        ok = SgStreamReadInt32(stream, values, sizeof(values)) != nullptr;
        if (!ok)
            break;
        const uint32_t count = static_cast<uint32_t>(values[0]);
        const int32_t material = values[1];
        // used never exceeds total, so the subtraction cannot wrap, and a count that passes cannot
        // write beyond the allocated indices.
        if (count > total - used || material < 0 || !materials || material >= materials->count) {
            SgErrorRaise(0, SG_ERR_READ);
            ok = false;
            break;
        }
        SgMesh& mesh = meshes[i];
        mesh.numIndices = count;
        mesh.material = materials->materials[material];
        mesh.indexOffset = 0;
        mesh.indices = indexBytes == 4 ? out + used : nullptr;
        // Where the owner stores no indices, the count is taken as already read and the loop below
        // is skipped.
        uint32_t done = indexBytes == 0 ? count : 0;
        // Reads at most 256 indices at a time through a stack buffer, so 600 indices take pieces
        // of 256, 256 and 88.
        while (ok && done < count) {
            uint32_t piece[256];
            const uint32_t n = std::min<uint32_t>(count - done, 256);
            if (native) {
                uint16_t small[256];
                ok = SgStreamRead(stream, small, 2 * n) == 2 * n;
                for (uint32_t k = 0; ok && k < n; k++)
                    piece[k] = small[k];
                if (!ok)
                    SgErrorRaise(0, SG_ERR_READ);
            } else {
                ok = SgStreamReadInt32(stream, piece, 4 * n) != nullptr;
            }
            for (uint32_t k = 0; ok && k < n; k++) {
                if (piece[k] >= static_cast<uint32_t>(vertexCount)) {
                    SgErrorRaise(0, SG_ERR_READ);
                    ok = false;
                } else if (native) {
                    nativeIndices.push_back(static_cast<uint16_t>(piece[k]));
                } else {
                    mesh.indices[done + k] = static_cast<uint16_t>(piece[k]);
                }
            }
            done += n;
        }
        // Native meshes hold a start position in the shared buffer instead of a pointer. It is
        // counted in indices, in stream order: meshes of 6 and 9 indices start at 0 and 6.
        if (native)
            mesh.indexOffset = used;
        used += count;
    }
    // The meshes must use up the total exactly, or some allocated indices would stay unset: a
    // total of 12 with meshes of 6 and 3 fails.
    if (ok && used != total) {
        SgErrorRaise(0, SG_ERR_READ);
        ok = false;
    }
    if (ok && native) {
        // Only the mesh records move; each carries its indexOffset along, so the index buffer
        // keeps its stream order.
        std::sort(meshes, meshes + meshCount,
                  [](const SgMesh& a, const SgMesh& b) { return DrawRank(a.material) < DrawRank(b.material); });
        if (s_createIndexBuffer) {
            header->indexBuffer = s_createIndexBuffer(nativeIndices.data(), total);
        } else if (total > 0) {
            header->indexBuffer = SgMalloc(sizeof(uint16_t) * total);
            if (header->indexBuffer)
                memcpy(header->indexBuffer, nativeIndices.data(), sizeof(uint16_t) * total);
        }
        // With no indices a missing buffer is not an error.
        ok = total == 0 || header->indexBuffer != nullptr;
    }
    if (!ok) {
        SgMeshHeaderDestroy(header);
        return nullptr;
    }
    return header;
}

// Twelve header bytes, eight per mesh, then the indices: 2 meshes and 30 indices take 148 bytes at
// 4 bytes each and 88 at 2. The read callbacks compare this with the chunk length, so it must
// change together with the reader and the writer.
int32_t SgMeshHeaderStreamSize(const SgMeshHeader* header, const void* owner)
{
    return static_cast<int32_t>(12 + 8 * header->numMeshes + header->totalIndices * IndexBytes(owner));
}

SgStream* SgMeshHeaderStreamWrite(const SgMeshHeader* header, const void* owner, SgStream* stream,
                                  const SgMaterialList* materials)
{
    const uint32_t indexBytes = IndexBytes(owner);
    const bool native = indexBytes == 2;
    const uint32_t head[3] = {header->flags, header->numMeshes, header->totalIndices};
    if (!SgStreamWriteInt32(stream, head, sizeof(head)))
        return nullptr;
    const SgMesh* meshes = SgMeshHeaderGetMeshes(const_cast<SgMeshHeader*>(header));
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        const SgMesh& mesh = meshes[i];
        const int32_t index = materials ? SgMaterialListFind(materials, mesh.material) : -1;
        const int32_t values[2] = {static_cast<int32_t>(mesh.numIndices), index < 0 ? 0 : index};
        if (!SgStreamWriteInt32(stream, values, sizeof(values)))
            return nullptr;
        if (!mesh.indices || indexBytes == 0)
            continue;
        if (native) {
            if (!SgStreamWrite(stream, mesh.indices, 2 * mesh.numIndices))
                return nullptr;
            continue;
        }
        // Widens the 16-bit indices to 32 bits in pieces of up to 256, the counterpart of the
        // reading loop.
        for (uint32_t done = 0; done < mesh.numIndices;) {
            uint32_t piece[256];
            const uint32_t n = std::min<uint32_t>(mesh.numIndices - done, 256);
            for (uint32_t k = 0; k < n; k++)
                piece[k] = mesh.indices[done + k];
            if (!SgStreamWriteInt32(stream, piece, 4 * n))
                return nullptr;
            done += n;
        }
    }
    return stream;
}

// The reader is the same for every registry, but the writer has to know the object's type to find
// its pipeline, so it is chosen by registry. Any other registry gets the reader alone.
int32_t SgRightToRenderRegister(SgPluginRegistry* registry)
{
    if (SgRegistryAddPlugin(registry, 0, SG_PLUGIN_RIGHT_TO_RENDER, nullptr, nullptr, nullptr) < 0)
        return -1;
    SgPluginStreamWriteFn write = nullptr;
    SgPluginStreamSizeFn size = nullptr;
    if (registry == &sgAtomicRegistry) {
        write = RightsWrite<SgAtomic>;
        size = RightsSize<SgAtomic>;
    } else if (registry == &sgWorldRegistry) {
        write = RightsWrite<SgWorld>;
        size = RightsSize<SgWorld>;
    } else if (registry == &sgWorldSectorRegistry) {
        write = RightsWrite<SgAtomicSector>;
        size = RightsSize<SgAtomicSector>;
    }
    return SgRegistrySetStreamCallbacks(registry, SG_PLUGIN_RIGHT_TO_RENDER, RightsRead, write, size);
}

// Clear before reading an object whose chunk may be absent; otherwise the getters still return the
// values of the last one read.
void SgRightToRenderClear() { s_rightsPlugin = s_rightsExtra = 0; }
uint32_t SgRightToRenderGetPlugin() { return s_rightsPlugin; }
uint32_t SgRightToRenderGetExtraData() { return s_rightsExtra; }
