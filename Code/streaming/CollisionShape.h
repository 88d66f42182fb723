#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"

// Collision primitives, the collision model of one model (CCollisionShape) and the cache of triangle planes.
// Records that collision files carry keep the sizes of the file format.

struct CBoundingBox {
    CVec3 min;
    CVec3 max;

    // The default box is empty: min above max.
    CBoundingBox() : min(1.0f, 1.0f, 1.0f), max(-1.0f, -1.0f, -1.0f) {}
    void Set(const CVec3& mn, const CVec3& mx) { min = mn; max = mx; }
    // Swaps min and max per axis where min is larger.
    void Normalise();
};

struct CBoundingSphere {
    CVec3 centre;
    float radius;

    void Set(const CVec3& c, float r) { centre = c; radius = r; }
};

struct CCollisionSphere {
    CVec3 centre;
    float radius;
    uint8_t surface;
    uint8_t piece;
    uint8_t lighting;
    uint8_t unused;

    void Set(const CVec3& c, float r, uint8_t surf, uint8_t pc, uint8_t light)
    {
        centre = c; radius = r; surface = surf; piece = pc; lighting = light; unused = 0;
    }
};
static_assert(sizeof(CCollisionSphere) == 20);

struct CCollisionBox {
    CBoundingBox box;
    uint8_t surface;
    uint8_t piece;
    uint8_t lighting;
    uint8_t unused;

    void Set(const CVec3& mn, const CVec3& mx, uint8_t surf, uint8_t pc, uint8_t light)
    {
        box.Set(mn, mx); surface = surf; piece = pc; lighting = light; unused = 0;
    }
};
static_assert(sizeof(CCollisionBox) == 28);

struct CCollisionLine {
    CVec3 start;
    float pad0;
    CVec3 end;
    float pad1;

    void Set(const CVec3& s, const CVec3& e) { start = s; pad0 = 0.0f; end = e; pad1 = 0.0f; }
};
static_assert(sizeof(CCollisionLine) == 32);

// A wheel: the centre and radius of the tyre, the second point and radius give its axis and half width.
struct CCollisionDisc {
    CVec3 centre;
    float radius;
    uint8_t surface;
    uint8_t piece;
    uint8_t lighting;
    uint8_t unused;
    CVec3 second;
    float secondRadius;

    void Set(const CVec3& c, float r, uint8_t surf, uint8_t pc, uint8_t light, const CVec3& p2, float r2)
    {
        centre = c; radius = r; surface = surf; piece = pc; lighting = light; unused = 0;
        second = p2; secondRadius = r2;
    }
};
static_assert(sizeof(CCollisionDisc) == 36);

struct CCollisionTriangle {
    uint32_t a, b, c;
    uint8_t surface;
    uint8_t lighting;
};
static_assert(sizeof(CCollisionTriangle) == 16);

struct CCollisionTrianglePlane {
    CVec3 normal;
    float distance;     // normal dot vertex a
    uint8_t orientation; // 0/1 x +/-, 2/3 y, 4/5 z: the normal's dominant axis
};

struct CCollisionFaceGroup {
    CBoundingBox box;
    int16_t first; // first face index
    int16_t last;  // last face index, inclusive
};
static_assert(sizeof(CCollisionFaceGroup) == 28);

struct CCollisionContact {
    CVec3 point;
    CVec3 normal;
    uint8_t surfaceA, pieceA, lightingA;
    uint8_t surfaceB, pieceB, lightingB;
    float depth;

    void Assign(const CCollisionContact& o) { *this = o; }
};

enum : uint8_t {
    COLDATA_DISCS = 0x01,       // lines are discs
    COLDATA_FACE_GROUPS = 0x02,
    COLDATA_SHADOW_MESH = 0x04,
};

enum : uint8_t {
    COLSHAPE_NOT_EMPTY = 0x01,
    COLSHAPE_ONE_BLOCK = 0x02,    // record and arrays in one allocation
    COLSHAPE_SEPARATE_MESH = 0x04, // vertices, triangles and shadow mesh allocated on their own
};

struct CTrianglePlaneCacheEntry;
class CTriangleTree;

struct CCollisionShapeData {
    int16_t numSpheres;
    int16_t numBoxes;
    int16_t numTriangles;
    uint8_t numLines;
    uint8_t dataFlags;
    CCollisionSphere* spheres;
    CCollisionBox* boxes;
    void* lines; // CCollisionLine or, with COLDATA_DISCS, CCollisionDisc
    CVec3* vertices;
    CCollisionTriangle* triangles;
    CCollisionTrianglePlane* planes;
    int32_t numShadowTriangles;
    int32_t numShadowVertices;
    CVec3* shadowVertices;
    CCollisionTriangle* shadowTriangles;
    // Address of the u32 group count; the groups lie before it, group 0 last.
    uint32_t* faceGroups;

    CCollisionShapeData();

    CCollisionLine* Lines() const { return static_cast<CCollisionLine*>(lines); }
    CCollisionDisc* Discs() const { return static_cast<CCollisionDisc*>(lines); }
    bool HasDiscs() const { return (dataFlags & COLDATA_DISCS) != 0; }

    uint32_t GetFaceGroupCount() const { return (dataFlags & COLDATA_FACE_GROUPS) && faceGroups ? *faceGroups : 0; }
    const CCollisionFaceGroup& GetFaceGroup(uint32_t i) const
    {
        return reinterpret_cast<const CCollisionFaceGroup*>(faceGroups)[-1 - static_cast<int32_t>(i)];
    }

    void Copy(const CCollisionShapeData& other);
    void FreeArrays();
    CVec3 GetVertex(uint32_t index) const { return vertices[index]; }
    int32_t CountVertices() const;
    int32_t CountShadowVertices() const;

    CCollisionShapeData* EnsureTrianglePlanes();
    void ReleaseTrianglePlanes();
    // The line tests' tree over the triangles, built on first use and freed with the planes; null without planes or
    // when the mesh cannot have one (the tests then walk every triangle).
    const CTriangleTree* EnsureTriangleTree();
};

class CCollisionShape {
public:
    CBoundingBox box;
    CBoundingSphere sphere;
    uint8_t slot;  // collision-file slot that loaded it
    uint8_t flags; // COLSHAPE_*
    CCollisionShapeData* data;

    // Shapes live in CEntityPools::ms_collisionShapePool; a full (or not yet created) pool gives null.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

    CCollisionShape();
    ~CCollisionShape();
    CCollisionShape(const CCollisionShape&) = delete;
    CCollisionShape& operator=(const CCollisionShape& other);

    bool IsNotEmpty() const { return (flags & COLSHAPE_NOT_EMPTY) != 0; }

    void AllocateData(int32_t spheres, int32_t boxes, int32_t lines, int32_t vertices, int32_t triangles, bool discs);
    void CreateEmptyData();
    void RemoveData();
    void SeparateData();
    CCollisionShapeData* EnsureTrianglePlanes();
    void ReleaseTrianglePlanes();
};

// Triangle planes of at most 50 shapes, the least recently used dropped first.
class CTrianglePlaneCache {
public:
    enum { NUM_ENTRIES = 50 };
    static void Init();
    static void Shutdown();
    static int32_t CountUsed();
};
