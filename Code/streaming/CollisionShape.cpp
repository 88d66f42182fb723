/*
 * Manages the memory behind collision shapes. Shape objects come from an entity pool, while their
 * primitives lie either in one block or in separate arrays; the shape's flags record which, and
 * RemoveData frees by them, so flags and allocation must agree. Triangle planes are derived data,
 * built on demand and held by a cache with a fixed number of entries that evicts the least
 * recently used. Planes and the tree stored with them can therefore vanish when another shape asks
 * for its own, and users must ensure them again before each use.
 */
#include "Code/streaming/CollisionShape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Code/Core/EntityPools.h"
#include "Code/streaming/TriangleTree.h"

// ---------------------------------------------------------------------------------------------------------------
// Shape pool

static_assert(sizeof(CCollisionShape) <= CEntityPools::kCollisionShapeSlotSize);

// Returns null when the pool is absent or its elements are too small. Being noexcept, it makes the
// new expression yield null without running the constructor, so callers have to check the result.
void* CCollisionShape::operator new(size_t size) noexcept
{
    CEntityPool* pool = CEntityPools::ms_collisionShapePool;
    if (!pool || size > static_cast<size_t>(pool->m_elementSize))
        return nullptr;
    return pool->Allocate();
}

void CCollisionShape::operator delete(void* p)
{
    if (p && CEntityPools::ms_collisionShapePool)
        CEntityPools::ms_collisionShapePool->Release(p);
}

// ---------------------------------------------------------------------------------------------------------------
// Triangle-plane cache

struct CTrianglePlaneCacheEntry {
    // Ties a cache entry to the record whose planes it stands for. The way back, from planes to
    // entry, is a pointer stored behind the plane array, and both directions must change together.
    CCollisionShapeData* data;
    CTrianglePlaneCacheEntry* newer;
    CTrianglePlaneCacheEntry* older;
};

namespace {

struct PlaneCache {
    CTrianglePlaneCacheEntry entries[CTrianglePlaneCache::NUM_ENTRIES];
    CTrianglePlaneCacheEntry* newest; // used list, most recent first
    CTrianglePlaneCacheEntry* oldest;
    CTrianglePlaneCacheEntry* freeList; // linked through `older`
    // False in zero-initialised static storage, so the first use through PlaneCacheEnsure builds
    // the free list even if Init has not run.
    bool ready;
};
PlaneCache g_planeCache;

// Frees no planes, so Shutdown does that first. Counting down leaves entry 0 at the head of the
// free list.
void PlaneCacheReset()
{
    g_planeCache.newest = nullptr;
    g_planeCache.oldest = nullptr;
    g_planeCache.freeList = nullptr;
    for (int i = CTrianglePlaneCache::NUM_ENTRIES - 1; i >= 0; i--) {
        CTrianglePlaneCacheEntry& e = g_planeCache.entries[i];
        e.data = nullptr;
        e.newer = nullptr;
        e.older = g_planeCache.freeList;
        g_planeCache.freeList = &e;
    }
    g_planeCache.ready = true;
}

void PlaneCacheEnsure()
{
    if (!g_planeCache.ready)
        PlaneCacheReset();
}

// A missing neighbour means the entry is at an end of the list, so the list's own end pointer
// moves instead.
void UnlinkUsed(CTrianglePlaneCacheEntry* e)
{
    if (e->newer)
        e->newer->older = e->older;
    else
        g_planeCache.newest = e->older;
    if (e->older)
        e->older->newer = e->newer;
    else
        g_planeCache.oldest = e->newer;
    e->newer = e->older = nullptr;
}

void PushUsedFront(CTrianglePlaneCacheEntry* e)
{
    e->newer = nullptr;
    e->older = g_planeCache.newest;
    if (g_planeCache.newest)
        g_planeCache.newest->newer = e;
    else
        g_planeCache.oldest = e;
    g_planeCache.newest = e;
}

// Rounds up so that the pointers behind the planes are aligned: with 8-byte pointers, 100 bytes of
// planes give offset 104, and 104 stays 104.
size_t PlaneLinkOffset(int32_t count)
{
    size_t bytes = static_cast<size_t>(count) * sizeof(CCollisionTrianglePlane);
    return (bytes + alignof(CTrianglePlaneCacheEntry*) - 1) & ~(alignof(CTrianglePlaneCacheEntry*) - 1);
}

// A plane block holds the planes, padding, the entry pointer and then the tree pointer. The
// position follows from the triangle count, so numTriangles must not change while planes exist;
// Copy and FreeArrays release the planes first for this reason.
CTrianglePlaneCacheEntry** PlaneLink(CCollisionTrianglePlane* planes, int32_t count)
{
    return reinterpret_cast<CTrianglePlaneCacheEntry**>(reinterpret_cast<unsigned char*>(planes) + PlaneLinkOffset(count));
}

// The triangle tree of the line tests shares the planes' lifetime: its pointer follows the link. Null: not built
// yet; kNoTree: the mesh cannot have one.
CTriangleTree* const kNoTree = reinterpret_cast<CTriangleTree*>(uintptr_t(1));

CTriangleTree** TreeLink(CCollisionTrianglePlane* planes, int32_t count)
{
    return reinterpret_cast<CTriangleTree**>(PlaneLink(planes, count) + 1);
}

// Frees a record's planes; the caller takes care of the cache entry.
void FreePlanes(CCollisionShapeData* d)
{
    if (d->planes) {
        CTriangleTree* tree = *TreeLink(d->planes, d->numTriangles);
        if (tree != kNoTree)
            CTriangleTree::Free(tree);
    }
    std::free(d->planes);
    d->planes = nullptr;
}

} // namespace

void CTrianglePlaneCache::Init()
{
    PlaneCacheReset();
}

void CTrianglePlaneCache::Shutdown()
{
    PlaneCacheEnsure();
    // FreePlanes leaves the list links alone, so stepping to e->older afterwards is valid; the
    // reset then rebuilds the lists.
    for (CTrianglePlaneCacheEntry* e = g_planeCache.newest; e; e = e->older)
        if (e->data)
            FreePlanes(e->data);
    PlaneCacheReset();
}

int32_t CTrianglePlaneCache::CountUsed()
{
    PlaneCacheEnsure();
    int32_t n = 0;
    for (CTrianglePlaneCacheEntry* e = g_planeCache.newest; e; e = e->older)
        n++;
    return n;
}

// Returns this record in each case, even with no triangles or after a failed allocation, so
// callers must test `planes`. When planes exist already, their entry just moves to the front of
// the used list, which protects it from early eviction.
CCollisionShapeData* CCollisionShapeData::EnsureTrianglePlanes()
{
    if (numTriangles <= 0)
        return this;
    PlaneCacheEnsure();
    if (planes) {
        CTrianglePlaneCacheEntry* e = *PlaneLink(planes, numTriangles);
        UnlinkUsed(e);
        PushUsedFront(e);
        return this;
    }
    CTrianglePlaneCacheEntry* e = g_planeCache.freeList;
    if (e) {
        g_planeCache.freeList = e->older;
        e->older = nullptr;
    } else {
        // No free entry is left, so the least recently used one is taken over. Its owner's
        // `planes` becomes null and is rebuilt when that record next asks.
        e = g_planeCache.oldest;
        UnlinkUsed(e);
        FreePlanes(e->data);
    }
    size_t size = PlaneLinkOffset(numTriangles) + sizeof(CTrianglePlaneCacheEntry*) + sizeof(CTriangleTree*);
    planes = static_cast<CCollisionTrianglePlane*>(std::malloc(size));
    // The entry goes back to the free list; otherwise each failed allocation would cost the cache
    // one entry.
    if (!planes) {
        e->data = nullptr;
        e->older = g_planeCache.freeList;
        g_planeCache.freeList = e;
        return this;
    }
    e->data = this;
    PushUsedFront(e);
    for (int32_t i = 0; i < numTriangles; i++) {
        const CCollisionTriangle& t = triangles[i];
        CVec3 a = vertices[t.a], b = vertices[t.b], c = vertices[t.c];
        CCollisionTrianglePlane& p = planes[i];
        // The operand order sets the side the normal faces. For a (0,0,0), b (1,0,0), c (0,1,0)
        // the product of (0,1,0) and (1,0,0) is (0,0,-1), which gives distance 0 and orientation
        // 5.
        p.normal = CVec3::Cross(c - a, b - a);
        p.normal.MakeUnit();
        p.distance = CVec3::Dot(p.normal, a);
        float ax = std::fabs(p.normal.x), ay = std::fabs(p.normal.y), az = std::fabs(p.normal.z);
        // Stores the dominant axis and its sign: 0 and 1 for x, 2 and 3 for y, 4 and 5 for z, the
        // even number being positive. The strict comparisons send an x-y tie to y and ties with z
        // to z.
        if (ax > ay && ax > az)
            p.orientation = p.normal.x > 0.0f ? 0 : 1;
        else if (ay > az)
            p.orientation = p.normal.y > 0.0f ? 2 : 3;
        else
            p.orientation = p.normal.z > 0.0f ? 4 : 5;
    }
    *PlaneLink(planes, numTriangles) = e;
    *TreeLink(planes, numTriangles) = nullptr;
    return this;
}

// Needs the planes first and returns null without them. A failed build is remembered as kNoTree,
// so it is not repeated while these planes live. The tree is freed with the planes, so the pointer
// must not be kept beyond them.
const CTriangleTree* CCollisionShapeData::EnsureTriangleTree()
{
    if (!planes)
        return nullptr;
    CTriangleTree*& tree = *TreeLink(planes, numTriangles);
    if (!tree) {
        tree = CTriangleTree::Build(vertices, triangles, planes, numTriangles);
        if (!tree)
            tree = kNoTree;
    }
    return tree == kNoTree ? nullptr : tree;
}

void CCollisionShapeData::ReleaseTrianglePlanes()
{
    if (!planes)
        return;
    PlaneCacheEnsure();
    // The entry pointer lies inside the plane block, so it must be read before FreePlanes releases
    // that block.
    CTrianglePlaneCacheEntry* e = *PlaneLink(planes, numTriangles);
    UnlinkUsed(e);
    e->data = nullptr;
    e->older = g_planeCache.freeList;
    g_planeCache.freeList = e;
    FreePlanes(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Shape data

void CBoundingBox::Normalise()
{
    float* mn = &min.x;
    float* mx = &max.x;
    for (int i = 0; i < 3; i++) {
        if (mn[i] > mx[i]) {
            float t = mn[i];
            mn[i] = mx[i];
            mx[i] = t;
        }
    }
}

CCollisionShapeData::CCollisionShapeData()
    : numSpheres(0), numBoxes(0), numTriangles(0), numLines(0), dataFlags(0), spheres(nullptr), boxes(nullptr),
      lines(nullptr), vertices(nullptr), triangles(nullptr), planes(nullptr), numShadowTriangles(0),
      numShadowVertices(0), shadowVertices(nullptr), shadowTriangles(nullptr), faceGroups(nullptr)
{
}

namespace {

// Derives the vertex count from the highest index used: triangles (0,1,2) and (2,1,7) give 8.
// Without triangles the result is 1, not 0, and vertices past the highest index are not counted.
int32_t CountIndexed(const CCollisionTriangle* tris, int32_t count)
{
    if (count <= 0 || !tris)
        return 1;
    uint32_t highest = 0;
    for (int32_t i = 0; i < count; i++) {
        const CCollisionTriangle& t = tris[i];
        if (t.a > highest) highest = t.a;
        if (t.b > highest) highest = t.b;
        if (t.c > highest) highest = t.c;
    }
    return static_cast<int32_t>(highest) + 1;
}

template <typename T>
T* AllocArray(int32_t count)
{
    return static_cast<T*>(std::malloc(static_cast<size_t>(count) * sizeof(T)));
}

} // namespace

int32_t CCollisionShapeData::CountVertices() const
{
    return CountIndexed(triangles, numTriangles);
}

int32_t CCollisionShapeData::CountShadowVertices() const
{
    return CountIndexed(shadowTriangles, numShadowTriangles);
}

// Valid for separately allocated arrays only, since each pointer goes to free. Planes are released
// first, while numTriangles still locates their link. faceGroups is cleared without being freed.
void CCollisionShapeData::FreeArrays()
{
    ReleaseTrianglePlanes();
    std::free(spheres);
    std::free(lines);
    std::free(boxes);
    std::free(vertices);
    std::free(triangles);
    std::free(shadowTriangles);
    std::free(shadowVertices);
    spheres = nullptr;
    lines = nullptr;
    boxes = nullptr;
    vertices = nullptr;
    triangles = nullptr;
    shadowTriangles = nullptr;
    shadowVertices = nullptr;
    faceGroups = nullptr;
    numSpheres = numBoxes = numTriangles = 0;
    numLines = 0;
    numShadowTriangles = numShadowVertices = 0;
}

// Deep copy into a record with separately allocated arrays.
void CCollisionShapeData::Copy(const CCollisionShapeData& o)
{
    // Spheres
    if (o.numSpheres > 0) {
        // An array of the same length is reused and overwritten; another length needs a new
        // allocation.
        if (numSpheres != o.numSpheres || !spheres) {
            std::free(spheres);
            spheres = AllocArray<CCollisionSphere>(o.numSpheres);
        }
        numSpheres = o.numSpheres;
        std::memcpy(spheres, o.spheres, sizeof(CCollisionSphere) * static_cast<size_t>(o.numSpheres));
    } else {
        std::free(spheres);
        spheres = nullptr;
        numSpheres = 0;
    }

    // Lines or discs
    bool otherDiscs = o.HasDiscs();
    if (o.numLines == 0) {
        std::free(lines);
        lines = nullptr;
        numLines = 0;
    } else {
        // Equal counts are not enough to reuse this array, because discs and lines are different
        // types sharing one pointer. The old kind is compared before dataFlags changes below.
        if (numLines != o.numLines || HasDiscs() != otherDiscs || !lines) {
            std::free(lines);
            lines = otherDiscs ? static_cast<void*>(AllocArray<CCollisionDisc>(o.numLines))
                               : static_cast<void*>(AllocArray<CCollisionLine>(o.numLines));
        }
        numLines = o.numLines;
        std::memcpy(lines, o.lines, (otherDiscs ? sizeof(CCollisionDisc) : sizeof(CCollisionLine)) * o.numLines);
    }
    // The disc and shadow bits come from the source, while the face-group bit stays the target's
    // own.
    dataFlags = static_cast<uint8_t>((dataFlags & COLDATA_FACE_GROUPS) | (o.dataFlags & (COLDATA_DISCS | COLDATA_SHADOW_MESH)));

    // Boxes
    if (o.numBoxes > 0) {
        if (numBoxes != o.numBoxes || !boxes) {
            std::free(boxes);
            boxes = AllocArray<CCollisionBox>(o.numBoxes);
        }
        numBoxes = o.numBoxes;
        std::memcpy(boxes, o.boxes, sizeof(CCollisionBox) * static_cast<size_t>(o.numBoxes));
    } else {
        std::free(boxes);
        boxes = nullptr;
        numBoxes = 0;
    }

    // Triangles and their vertices; vertex counts may pass 65535, so they are 32-bit here.
    ReleaseTrianglePlanes();
    if (o.numTriangles > 0) {
        // No vertex count is stored for this mesh, so it is worked out from the indices. The
        // target's old size is unknown for the same reason, and its vertex array is replaced even
        // when the triangle array can be reused.
        int32_t nv = o.CountVertices();
        std::free(vertices);
        vertices = AllocArray<CVec3>(nv);
        std::memcpy(vertices, o.vertices, sizeof(CVec3) * static_cast<size_t>(nv));
        if (numTriangles != o.numTriangles || !triangles) {
            std::free(triangles);
            triangles = AllocArray<CCollisionTriangle>(o.numTriangles);
        }
        numTriangles = o.numTriangles;
        std::memcpy(triangles, o.triangles, sizeof(CCollisionTriangle) * static_cast<size_t>(o.numTriangles));
    } else {
        std::free(triangles);
        std::free(vertices);
        triangles = nullptr;
        vertices = nullptr;
        numTriangles = 0;
    }

    // Shadow mesh
    if (o.numShadowTriangles <= 0 || !(o.dataFlags & COLDATA_SHADOW_MESH) || !o.shadowTriangles || !o.shadowVertices) {
        std::free(shadowVertices);
        std::free(shadowTriangles);
        shadowVertices = nullptr;
        shadowTriangles = nullptr;
        numShadowTriangles = 0;
        numShadowVertices = 0;
        // The bit may just have been taken over from the source, so it is cleared when there is no
        // complete shadow mesh to go with it.
        dataFlags = static_cast<uint8_t>(dataFlags & ~COLDATA_SHADOW_MESH);
    } else {
        int32_t nv = o.CountShadowVertices();
        std::free(shadowVertices);
        shadowVertices = AllocArray<CVec3>(nv);
        std::memcpy(shadowVertices, o.shadowVertices, sizeof(CVec3) * static_cast<size_t>(nv));
        if (numShadowTriangles != o.numShadowTriangles || !shadowTriangles) {
            std::free(shadowTriangles);
            shadowTriangles = AllocArray<CCollisionTriangle>(o.numShadowTriangles);
        }
        numShadowTriangles = o.numShadowTriangles;
        std::memcpy(shadowTriangles, o.shadowTriangles,
                    sizeof(CCollisionTriangle) * static_cast<size_t>(o.numShadowTriangles));
        numShadowVertices = o.numShadowVertices;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Shape

CCollisionShape::CCollisionShape() : slot(0), flags(0), data(nullptr)
{
    sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 0.0f);
}

CCollisionShape::~CCollisionShape()
{
    RemoveData();
}

// Takes over box and sphere, and the primitives only if this shape already has a data record. The
// slot stays this shape's own.
CCollisionShape& CCollisionShape::operator=(const CCollisionShape& other)
{
    if (this == &other)
        return *this;
    box = other.box;
    sphere = other.sphere;
    if (data) {
        // Copies resize arrays one by one, which the one-block form cannot do.
        SeparateData();
        // A source without data empties the arrays but leaves the record itself in place.
        static const CCollisionShapeData s_empty;
        data->Copy(other.data ? *other.data : s_empty);
    }
    return *this;
}

namespace {
size_t AlignUp(size_t v) { return (v + 7) & ~static_cast<size_t>(7); }
} // namespace

// Lays out header, spheres, lines, boxes, vertices and triangles in one zeroed block. An empty
// kind takes no room: with no lines, the boxes start where the lines would. Counts are narrowed on
// storing, so lines must stay within 255 and the others within 32767. The old `data` pointer is
// overwritten without being freed, so existing data must be removed first. If the allocation
// fails, data and flags stay as they were.
void CCollisionShape::AllocateData(int32_t nSpheres, int32_t nBoxes, int32_t nLines, int32_t nVertices,
                                   int32_t nTriangles, bool discs)
{
    size_t lineSize = discs ? sizeof(CCollisionDisc) : sizeof(CCollisionLine);
    size_t offSpheres = AlignUp(sizeof(CCollisionShapeData));
    size_t offLines = offSpheres + sizeof(CCollisionSphere) * static_cast<size_t>(nSpheres);
    size_t offBoxes = offLines + lineSize * static_cast<size_t>(nLines);
    size_t offVertices = offBoxes + sizeof(CCollisionBox) * static_cast<size_t>(nBoxes);
    size_t offTriangles = offVertices + sizeof(CVec3) * static_cast<size_t>(nVertices);
    size_t total = offTriangles + sizeof(CCollisionTriangle) * static_cast<size_t>(nTriangles);
    unsigned char* block = static_cast<unsigned char*>(std::calloc(1, total));
    if (!block)
        return;
    CCollisionShapeData* d = new (block) CCollisionShapeData();
    d->numSpheres = static_cast<int16_t>(nSpheres);
    d->numBoxes = static_cast<int16_t>(nBoxes);
    d->numLines = static_cast<uint8_t>(nLines);
    d->numTriangles = static_cast<int16_t>(nTriangles);
    d->spheres = reinterpret_cast<CCollisionSphere*>(block + offSpheres);
    d->lines = nLines > 0 ? static_cast<void*>(block + offLines) : nullptr;
    d->boxes = nBoxes > 0 ? reinterpret_cast<CCollisionBox*>(block + offBoxes) : nullptr;
    d->vertices = nVertices > 0 ? reinterpret_cast<CVec3*>(block + offVertices) : nullptr;
    d->triangles = nTriangles > 0 ? reinterpret_cast<CCollisionTriangle*>(block + offTriangles) : nullptr;
    d->dataFlags = discs ? COLDATA_DISCS : 0;
    data = d;
    flags = static_cast<uint8_t>((flags | COLSHAPE_ONE_BLOCK) & ~COLSHAPE_SEPARATE_MESH);
}

void CCollisionShape::CreateEmptyData()
{
    // Starts the separate form, so both layout flags are cleared and RemoveData will free array by
    // array.
    data = new CCollisionShapeData();
    flags = static_cast<uint8_t>(flags & ~(COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH));
}

// Frees by layout. A separate mesh goes first and its pointers are nulled, so FreeArrays cannot
// free them a second time. Planes have their own allocation in either layout and are released
// before numTriangles is lost. Clearing `data` at the end makes a second call harmless.
void CCollisionShape::RemoveData()
{
    if (!data)
        return;
    if (flags & COLSHAPE_SEPARATE_MESH) {
        data->ReleaseTrianglePlanes();
        std::free(data->vertices);
        std::free(data->triangles);
        std::free(data->shadowVertices);
        std::free(data->shadowTriangles);
        data->vertices = nullptr;
        data->triangles = nullptr;
        data->shadowVertices = nullptr;
        data->shadowTriangles = nullptr;
        flags = static_cast<uint8_t>(flags & ~COLSHAPE_SEPARATE_MESH);
    }
    if (flags & COLSHAPE_ONE_BLOCK) {
        data->ReleaseTrianglePlanes();
        // The record was built by placement new at the start of the block, so it is destroyed by
        // hand, and one free then releases it with the arrays behind it.
        data->~CCollisionShapeData();
        std::free(data);
        flags = static_cast<uint8_t>(flags & ~COLSHAPE_ONE_BLOCK);
    } else {
        data->FreeArrays();
        delete data;
    }
    data = nullptr;
}

// Converts the one-block form so that arrays can be resized singly. The copy is made before
// RemoveData, as it reads the block being freed. Older pointers into the arrays become invalid,
// and planes are not carried over.
void CCollisionShape::SeparateData()
{
    if (!data || !(flags & COLSHAPE_ONE_BLOCK))
        return;
    CCollisionShapeData* copy = new CCollisionShapeData();
    copy->Copy(*data);
    RemoveData();
    data = copy;
    flags = static_cast<uint8_t>(flags & ~(COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH));
}

CCollisionShapeData* CCollisionShape::EnsureTrianglePlanes()
{
    return data ? data->EnsureTrianglePlanes() : nullptr;
}

void CCollisionShape::ReleaseTrianglePlanes()
{
    if (data)
        data->ReleaseTrianglePlanes();
}
