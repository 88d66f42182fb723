/*
 * Creates, edits, streams in and frees reference-counted meshes. SgGeometryCreate puts the record,
 * its plug-in data, prelit colours, texture coordinates and triangles in one block, while the
 * morph targets sit in a second block that is replaced when targets are added.
 * SgGeometryStreamRead checks the counts in the chunk head, creates the geometry, fills it through
 * ReadBody, then reads the material list and the extensions and builds the mesh last, because
 * triangles name their materials by index. After triangles change, SgGeometryLock with the polygon
 * bit has to drop the old mesh before SgGeometryBuildMesh will make a new one.
 */
#include "Code/scene/SgGeometry.h"

#include <cmath>
#include <cstring>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgStream.h"

SgPluginRegistry sgGeometryRegistry = SgRegistryMake(sizeof(SgGeometry));

namespace {

constexpr uint32_t kPluginGeometry = 0x503;
constexpr int32_t kErrorTooManyVertices = 6;

int32_t s_opens = 0;

void* ModuleOpen(void* engine, int32_t, int32_t)
{
    s_opens++;
    return engine;
}

void* ModuleClose(void* engine, int32_t, int32_t)
{
    s_opens--;
    return engine;
}

// A non-zero count field decides alone; the two flags matter only when it is zero. For example
// 0x00030000 gives 3 sets, and 0x80 without a count gives 2. The field can yield up to 255, so
// callers compare the result with SG_MAX_TEXCOORD_SETS.
int32_t TexCoordSets(uint32_t flags)
{
    if (flags & SG_GEOMETRY_TEXCOORD_COUNT_MASK)
        return static_cast<int32_t>((flags & SG_GEOMETRY_TEXCOORD_COUNT_MASK) >> 16);
    if (flags & SG_GEOMETRY_TEXTURED2)
        return 2;
    return (flags & SG_GEOMETRY_TEXTURED) ? 1 : 0;
}

// Bytes for one target: the record, 12 bytes per vertex for positions and the same again for
// normals. 100 vertices with normals need 2400 bytes besides the record. AssignMorphArrays walks
// the block by the same rules, so the two must change together.
size_t MorphTargetSize(const SgGeometry* g)
{
    size_t size = sizeof(SgMorphTarget);
    if (!(g->flags & SG_GEOMETRY_NATIVE)) {
        size += sizeof(SgV3d) * static_cast<size_t>(g->numVertices);
        if (g->flags & SG_GEOMETRY_NORMALS)
            size += sizeof(SgV3d) * static_cast<size_t>(g->numVertices);
    }
    return size;
}

// Points each morph target's arrays into the block after the records.
void AssignMorphArrays(SgGeometry* g, SgMorphTarget* targets, int32_t count)
{
    // The records of all targets come first, then the arrays target by target, positions before
    // normals.
    auto* data = reinterpret_cast<uint8_t*>(targets + count);
    const bool native = (g->flags & SG_GEOMETRY_NATIVE) != 0;
    const size_t bytes = sizeof(SgV3d) * static_cast<size_t>(g->numVertices);
    for (int32_t i = 0; i < count; i++) {
        targets[i].vertices = nullptr;
        targets[i].normals = nullptr;
        // Native geometry keeps both pointers null; MorphTargetSize reserved no room for arrays
        // either.
        if (native)
            continue;
        targets[i].vertices = reinterpret_cast<SgV3d*>(data);
        data += bytes;
        if (g->flags & SG_GEOMETRY_NORMALS) {
            targets[i].normals = reinterpret_cast<SgV3d*>(data);
            data += bytes;
        }
    }
}

// Returns false so that a reader can raise the error and leave in one statement.
bool Fail(int32_t code)
{
    SgErrorRaise(0, code);
    return false;
}

} // namespace

int32_t SgGeometryModuleAttach()
{
    return SgEngineRegisterPlugin(0, kPluginGeometry, ModuleOpen, ModuleClose);
}

// Returns a geometry with one reference and one morph target, or null. Only the record and the
// triangles are initialised here; colours, texture coordinates, positions and normals hold
// whatever the allocator returned until the caller fills them.
SgGeometry* SgGeometryCreate(int32_t numVertices, int32_t numTriangles, uint32_t flags)
{
    // Vertex indices are 16 bits wide, so 65535 vertices is the most a geometry may have.
    if (numVertices >= 0x10000) {
        SgErrorRaise(0, kErrorTooManyVertices);
        return nullptr;
    }
    if (numVertices < 0 || numTriangles < 0)
        return nullptr;
    const int32_t sets = TexCoordSets(flags);
    if (sets > SG_MAX_TEXCOORD_SETS)
        return nullptr;
    const bool native = (flags & SG_GEOMETRY_NATIVE) != 0;
    const bool prelit = !native && (flags & SG_GEOMETRY_PRELIT) && numVertices > 0;
    // currentSize covers the record and the plug-in data, so the arrays start behind both. Four
    // prelit vertices with one texture set and two triangles add 16 + 32 + 16 = 64 bytes.
    size_t size = static_cast<size_t>(sgGeometryRegistry.currentSize);
    if (!native) {
        if (prelit)
            size += 4 * static_cast<size_t>(numVertices);
        size += 8 * static_cast<size_t>(numVertices) * static_cast<size_t>(sets);
        size += 8 * static_cast<size_t>(numTriangles);
    }
    auto* g = static_cast<SgGeometry*>(SgMalloc(size));
    if (!g) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(g, 0, sizeof(SgGeometry));
    g->object.type = SG_OBJECT_GEOMETRY;
    // The mask drops both texture flags and the count field. The flags are then set again from the
    // number of sets, so they agree with numTexCoordSets: one set gives SG_GEOMETRY_TEXTURED, two
    // or more give SG_GEOMETRY_TEXTURED2.
    g->flags = (flags & 0x0F000F7Bu) | (sets == 1 ? uint32_t{SG_GEOMETRY_TEXTURED} : 0u) |
               (sets >= 2 ? uint32_t{SG_GEOMETRY_TEXTURED2} : 0u);
    g->refCount = 1;
    g->numVertices = numVertices;
    g->numTriangles = numTriangles;
    g->numTexCoordSets = sets;
    SgMaterialListInit(&g->matList);
    if (!native) {
        // Pointers are handed out in the order in which the sizes were added up above: colours,
        // coordinates, triangles. A change to one order has to be made to the other.
        uint8_t* data = reinterpret_cast<uint8_t*>(g) + sgGeometryRegistry.currentSize;
        if (prelit) {
            g->preLitLum = reinterpret_cast<SgRGBA*>(data);
            data += 4 * static_cast<size_t>(numVertices);
        }
        if (numVertices > 0) {
            for (int32_t i = 0; i < sets; i++) {
                g->texCoords[i] = reinterpret_cast<SgTexCoords*>(data);
                data += 8 * static_cast<size_t>(numVertices);
            }
        }
        g->triangles = numTriangles > 0 ? reinterpret_cast<SgTriangle*>(data) : nullptr;
        for (int32_t i = 0; i < numTriangles; i++)
            g->triangles[i] = SgTriangle{{0, 0, 0}, -1};
    }
    // This needs flags and numVertices in place, since they set the array sizes, and
    // numMorphTargets still 0 from the memset, so that there is nothing old to copy.
    if (SgGeometryAddMorphTargets(g, 1) < 0) {
        SgMaterialListDeinit(&g->matList);
        SgFree(g);
        return nullptr;
    }
    // Plug-in constructors run last, so they find the arrays and the first morph target already
    // there.
    if (!SgRegistryConstruct(&sgGeometryRegistry, g)) {
        SgFree(g->morphTargets);
        SgFree(g);
        return nullptr;
    }
    return g;
}

// Returns the index of the first new target, or -1 on failure. The targets all move to a new
// block, so pointers to older targets or their arrays are stale after a successful call. With 1
// target present, adding 2 makes 3 and returns 1. A count of 0 changes nothing and returns the
// current number.
int32_t SgGeometryAddMorphTargets(SgGeometry* g, int32_t count)
{
    if (count <= 0)
        return count == 0 ? g->numMorphTargets : -1;
    const int32_t old = g->numMorphTargets;
    const int32_t total = old + count;
    const size_t each = MorphTargetSize(g);
    auto* block = static_cast<SgMorphTarget*>(SgMalloc(each * static_cast<size_t>(total)));
    if (!block) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return -1;
    }
    AssignMorphArrays(g, block, total);
    for (int32_t i = 0; i < total; i++) {
        block[i].parent = g;
        // Existing targets keep their sphere, positions and normals. New ones get a zero sphere
        // and arrays that the caller has to fill.
        block[i].boundingSphere = i < old ? g->morphTargets[i].boundingSphere : SgSphere{{0, 0, 0}, 0};
        if (i < old && block[i].vertices && g->morphTargets[i].vertices)
            memcpy(block[i].vertices, g->morphTargets[i].vertices, sizeof(SgV3d) * g->numVertices);
        if (i < old && block[i].normals && g->morphTargets[i].normals)
            memcpy(block[i].normals, g->morphTargets[i].normals, sizeof(SgV3d) * g->numVertices);
    }
    // The old block is released only after its contents have been copied; a failed allocation
    // returned earlier and left it in use.
    if (g->morphTargets)
        SgFree(g->morphTargets);
    g->morphTargets = block;
    g->numMorphTargets = total;
    return old;
}

// Gives up one reference and returns 1. While other holders remain only the count changes; the
// last call tears the geometry down.
int32_t SgGeometryDestroy(SgGeometry* g)
{
    const int16_t before = g->refCount;
    g->refCount--;
    if (before > 1 && g->refCount >= 0)
        return 1;
    if (g->instance)
        SgResourceFree(g->instance);
    g->instance = nullptr;
    g->lockedSinceInstance = SG_GEOMETRY_LOCK_ALL;
    if (g->mesh)
        SgMeshHeaderDestroy(g->mesh);
    g->mesh = nullptr;
    // The count is put back for the teardown, so plug-in destructors see its value from before
    // this call. They can still read the morph targets and the material list, but instance and
    // mesh are already null.
    g->refCount = before;
    SgRegistryDestruct(&sgGeometryRegistry, g);
    if (g->morphTargets)
        SgFree(g->morphTargets);
    SgMaterialListDeinit(&g->matList);
    SgMeshReleaseDrawObject(g->drawObject);
    // Colours, texture coordinates and triangles lie inside this block and go with it.
    SgFree(g);
    return 1;
}

// Adds the mask to the bits already noted. With the polygon bit the mesh is dropped at once and
// not rebuilt here, so SgGeometryBuildMesh has to follow once the triangles are edited.
SgGeometry* SgGeometryLock(SgGeometry* g, int32_t mask)
{
    g->lockedSinceInstance |= static_cast<uint16_t>(mask);
    if ((mask & SG_GEOMETRY_LOCK_POLYGONS) && g->mesh) {
        SgMeshHeaderDestroy(g->mesh);
        // SgGeometryBuildMesh returns early while this pointer is set, so it must be null for a
        // rebuild to happen.
        g->mesh = nullptr;
    }
    return g;
}

// Turns the triangles into a mesh header, grouped by whatever material each one names. An existing
// mesh is kept as it is, even if the triangles have changed since; null means that the list or the
// header could not be made.
SgGeometry* SgGeometryBuildMesh(SgGeometry* g)
{
    if (g->mesh)
        return g;
    // Native geometry has no triangle array, so its header is built from an empty list.
    const int32_t count = g->triangles ? g->numTriangles : 0;
    SgTriangleList* list = SgTriangleListCreate(static_cast<uint32_t>(count));
    if (!list)
        return nullptr;
    for (int32_t i = 0; i < count; i++) {
        const SgTriangle& t = g->triangles[i];
        // An index outside the material list, -1 included, becomes a null material rather than a
        // read past the array.
        SgMaterial* material =
            t.matIndex >= 0 && t.matIndex < g->matList.count ? g->matList.materials[t.matIndex] : nullptr;
        SgTriangleListAdd(list, material, t.vertIndex[0], t.vertIndex[1], t.vertIndex[2]);
    }
    SgMeshHeader* header = SgMeshHeaderBuild(list, g->flags & SG_GEOMETRY_TRISTRIP);
    if (!header) {
        SgTriangleListDestroy(list);
        return nullptr;
    }
    g->mesh = header;
    return g;
}

// The indices are stored as given and must be below numVertices. A mesh that is already built does
// not change.
SgGeometry* SgTriangleSetVertexIndices(SgGeometry* g, SgTriangle* triangle, uint16_t first, uint16_t second,
                                       uint16_t third)
{
    triangle->vertIndex[0] = first;
    triangle->vertIndex[1] = second;
    triangle->vertIndex[2] = third;
    return g;
}

// Stores the material's position in the geometry's list, appending the material if it is not
// listed yet. Triangles that share a material therefore share one entry. If the append fails, the
// triangle keeps its old index.
SgGeometry* SgTriangleSetMaterial(SgGeometry* g, SgTriangle* triangle, SgMaterial* material)
{
    if (!material) {
        triangle->matIndex = -1;
        return g;
    }
    int32_t index = SgMaterialListFind(&g->matList, material);
    if (index < 0) {
        index = SgMaterialListAppend(&g->matList, material);
        if (index < 0)
            return nullptr;
    }
    triangle->matIndex = static_cast<int16_t>(index);
    return g;
}

// A null return from the callback ends the walk early; the geometry is returned either way.
SgGeometry* SgGeometryForEachMaterial(SgGeometry* g, SgMaterialCallback callback, void* data)
{
    for (int32_t i = 0; i < g->matList.count; i++) {
        if (!callback(g->matList.materials[i], data))
            break;
    }
    return g;
}

// Centres the sphere on the bounding box and takes the farthest vertex as the radius. The result
// goes to `sphere` only; the target's own boundingSphere stays unchanged. Positions (0,0,0) and
// (2,0,0) give centre (1,0,0) and radius 1.001. Without vertices the sphere is all zero.
SgMorphTarget* SgMorphTargetCalcBoundingSphere(SgMorphTarget* target, SgSphere* sphere)
{
    const int32_t n = target->parent->numVertices;
    *sphere = SgSphere{{0, 0, 0}, 0};
    if (n <= 0 || !target->vertices)
        return target;
    SgBBox box;
    SgBBoxCalculate(&box, target->vertices, n);
    const SgV3d centre = SgV3dScale(SgV3dAdd(box.sup, box.inf), 0.5f);
    float largest = 0;
    for (int32_t i = 0; i < n; i++) {
        const SgV3d d = SgV3dSub(target->vertices[i], centre);
        const float d2 = SgV3dDot(d, d);
        largest = d2 > largest ? d2 : largest;
    }
    sphere->center = centre;
    // Distances are compared squared, so one square root is enough. The factor widens the radius
    // by 0.1 percent, which leaves room for rounding.
    sphere->radius = largest > 0 ? sqrtf(largest) * 1.001f : 0.0f;
    return target;
}

namespace {

// Reads `bytes` of the struct into `out` (or skips them), refusing what the struct does not hold.
bool ReadPart(SgStream* stream, void* out, uint64_t bytes, uint32_t* budget, bool reals)
{
    // The comparison is made in 64 bits, before any cast, so a large product cannot wrap and pass.
    // Past this point the size fits 32 bits.
    if (bytes > *budget) {
        SgErrorRaise(0, SG_ERR_READ);
        return false;
    }
    *budget -= static_cast<uint32_t>(bytes);
    if (bytes == 0)
        return true;
    if (!out)
        return SgStreamSkip(stream, static_cast<uint32_t>(bytes)) != nullptr;
    if (reals)
        return SgStreamReadReal(stream, out, static_cast<uint32_t>(bytes)) != nullptr;
    if (SgStreamRead(stream, out, static_cast<uint32_t>(bytes)) != bytes) {
        SgErrorRaise(0, SG_ERR_READ);
        return false;
    }
    return true;
}

// Fills the arrays in stream order: colours, texture coordinates, triangles, then the morph
// targets. Each part is charged to the budget before it is read, so the reads cannot run past the
// struct chunk.
bool ReadBody(SgStream* stream, SgGeometry* g, uint32_t* budget)
{
    const int32_t nv = g->numVertices;
    if (!(g->flags & SG_GEOMETRY_NATIVE) && nv > 0) {
        if (g->preLitLum && !ReadPart(stream, g->preLitLum, 4ull * nv, budget, false))
            return false;
        for (int32_t s = 0; s < g->numTexCoordSets; s++) {
            if (!ReadPart(stream, g->texCoords[s], 8ull * nv, budget, true))
                return false;
        }
        for (int32_t i = 0; i < g->numTriangles; i++) {
            uint32_t words[2];
            if (8 > *budget)
                return Fail(SG_ERR_READ);
            *budget -= 8;
            if (!SgStreamReadInt32(stream, words, 8))
                return false;
            SgTriangle& t = g->triangles[i];
            // Two words hold one triangle, with the first index of each pair in the high half.
            // 0x00010002 and 0x0003FFFF give vertices 1, 2, 3 and material -1.
            t.vertIndex[0] = static_cast<uint16_t>(words[0] >> 16);
            t.vertIndex[1] = static_cast<uint16_t>(words[0]);
            t.vertIndex[2] = static_cast<uint16_t>(words[1] >> 16);
            t.matIndex = static_cast<int16_t>(words[1] & 0xffff);
            // Vertex indices are checked here because the vertex count is known; material indices
            // have to wait until the material list is read.
            for (uint16_t v : t.vertIndex) {
                if (v >= nv)
                    return Fail(SG_ERR_READ);
            }
        }
    }
    for (int32_t m = 0; m < g->numMorphTargets; m++) {
        SgMorphTarget& target = g->morphTargets[m];
        float sphere[4];
        int32_t has[2];
        // Each target starts with 24 bytes: four floats for the sphere and two words that say
        // whether positions and normals follow.
        if (24 > *budget)
            return Fail(SG_ERR_READ);
        *budget -= 24;
        if (!SgStreamReadReal(stream, sphere, 16) || !SgStreamReadInt32(stream, has, 8))
            return false;
        target.boundingSphere = SgSphere{{sphere[0], sphere[1], sphere[2]}, sphere[3]};
        // Arrays the geometry does not keep (native data, or normals without the flag) are skipped.
        const uint64_t bytes = 12ull * nv;
        if (has[0] && !ReadPart(stream, target.vertices, bytes, budget, true))
            return false;
        if (has[1] && !ReadPart(stream, target.normals, bytes, budget, true))
            return false;
    }
    return true;
}

} // namespace

// Returns a new geometry with one reference, or null. Expects the stream to stand inside the
// geometry chunk, before its struct.
SgGeometry* SgGeometryStreamRead(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    // The oldest accepted version has three more floats after the four counts; they are used below
    // as surface properties.
    const uint32_t headBytes = version == SG_VERSION_MIN ? 28 : 16;
    if (length < headBytes || length > SgStreamBytesLeft(stream)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    int32_t head[4];
    float surface[3] = {1, 1, 1};
    if (!SgStreamReadInt32(stream, head, 16) || (headBytes == 28 && !SgStreamReadReal(stream, surface, 12)))
        return nullptr;
    uint32_t budget = length - headBytes;
    const uint32_t flags = static_cast<uint32_t>(head[0]);
    const int32_t numTriangles = head[1];
    const int32_t numVertices = head[2];
    const int32_t numMorphTargets = head[3];
    // Counts are refused before anything is allocated for them: the arrays read below must fit the chunk whatever
    // the vertex count, and triangles without vertices would name a vertex that does not exist. Every morph target
    // past the first is allocated its vertices, so the chunk must hold them: a short chunk cannot claim thousands.
    const bool native = (flags & SG_GEOMETRY_NATIVE) != 0;
    const uint64_t morphs = numMorphTargets < 0 ? 0 : static_cast<uint64_t>(numMorphTargets);
    // The least the struct must still hold. For 100 prelit vertices, 50 triangles, one texture set
    // and 2 targets: 48 + 400 + 1200 + 1200 = 2848 bytes. The first target's positions are not
    // counted, as its presence words may say that none follow.
    uint64_t stored = 24ull * morphs;
    if (!native) {
        // (65536 vertices and more are refused by the create below with their own error.)
        const uint64_t nv = numVertices < 0 || numVertices >= 0x10000 ? 0 : static_cast<uint64_t>(numVertices);
        stored += 8ull * static_cast<uint64_t>(numTriangles < 0 ? 0 : numTriangles);
        stored += ((flags & SG_GEOMETRY_PRELIT) ? 4 : 0) * nv + 8ull * static_cast<uint64_t>(TexCoordSets(flags)) * nv;
        stored += morphs > 1 ? 12ull * nv * (morphs - 1) : 0;
    }
    if (numTriangles < 0 || numVertices < 0 || numMorphTargets < 0 || TexCoordSets(flags) > SG_MAX_TEXCOORD_SETS ||
        stored > budget || (!native && numVertices == 0 && numTriangles > 0)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    SgGeometry* g = SgGeometryCreate(numVertices, numTriangles, flags);
    if (!g)
        return nullptr;
    bool ok = numMorphTargets <= 1 || SgGeometryAddMorphTargets(g, numMorphTargets - 1) >= 0;
    if (ok && numMorphTargets == 0)
        g->numMorphTargets = 0;   // nothing to read; the record stays allocated
    // The leftover budget is skipped so that the stream stands at the end of the struct before the
    // next chunk is looked for.
    ok = ok && ReadBody(stream, g, &budget) && ReadPart(stream, nullptr, budget, &budget, false);
    // Runs after a failed read too, so the count matches the one record that SgGeometryCreate
    // allocated.
    if (numMorphTargets == 0)
        g->numMorphTargets = 1;

    if (ok) {
        uint32_t listVersion = 0;
        if (!SgStreamFindChunk(stream, SG_CHUNK_MATERIAL_LIST, nullptr, &listVersion)) {
            ok = Fail(SG_ERR_READ);
        } else if (!SgVersionIsSupported(listVersion)) {
            ok = Fail(SG_ERR_BAD_VERSION);
        } else {
            // For these list versions the properties from the struct act as the default while the
            // materials are read. The default is shared state, so it is reset even when the read
            // fails.
            const bool oldSurface = listVersion < 0x34001;
            if (oldSurface) {
                const SgSurfaceProperties props = {surface[0], surface[1], surface[2]};
                SgMaterialSetDefaultSurfaceProperties(&props);
            }
            ok = SgMaterialListStreamRead(stream, &g->matList) != nullptr;
            if (oldSurface)
                SgMaterialSetDefaultSurfaceProperties(nullptr);
        }
    }
    // Every triangle names a listed material or none.
    for (int32_t i = 0; ok && g->triangles && i < g->numTriangles; i++) {
        const int16_t m = g->triangles[i].matIndex;
        if (m < -1 || m >= g->matList.count)
            ok = Fail(SG_ERR_READ);
    }
    // Extensions come before the mesh build: if a plug-in's reader sets a mesh,
    // SgGeometryBuildMesh keeps it.
    ok = ok && SgRegistryReadExtension(&sgGeometryRegistry, stream, g) != nullptr;
    ok = ok && SgGeometryBuildMesh(g) != nullptr;
    if (!ok) {
        // The geometry still has its single reference, so this frees everything read so far.
        SgGeometryDestroy(g);
        return nullptr;
    }
    return g;
}

// Register before creating geometries, because SgGeometryCreate fixes a block's size and array
// offsets from the registry's size at that moment.
int32_t SgGeometryRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                 SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgGeometryRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgGeometryRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                       SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgGeometryRegistry, pluginId, read, write, size);
}

int32_t SgGeometryGetPluginOffset(uint32_t pluginId)
{
    return SgRegistryGetPluginOffset(&sgGeometryRegistry, pluginId);
}
