#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/streaming/CollisionShape.h"

// A bounding-box tree over a mesh's triangles for segment tests. A triangle's box covers every point that a segment
// test against the triangle's plane can report: its vertices and their projections on the plane along the plane's
// main axis. A segment that passes farther than a small margin from a box therefore hits none of the triangles under
// it, and the callers test the remaining triangles in index order, so results are those of the full walk. Triangles
// too thin for their box to bound their hits are left out of the tree and marked for every line.
class CTriangleTree {
public:
    struct Node {
        CVec3 min, max;
        int32_t first; // leaf: first entry of the index list; inner node: the left child (the right one follows it)
        int32_t count; // leaf: triangles in it; inner node: 0
    };

    // Null when the mesh is empty, holds a coordinate that is not finite or too large for the margin to hold, or the
    // memory is not there; callers then walk every triangle.
    static CTriangleTree* Build(const CVec3* vertices, const CCollisionTriangle* triangles,
                                const CCollisionTrianglePlane* planes, int32_t count);
    static void Free(CTriangleTree* tree);

    // Sets bit i of `marks` (bit i % 64 of word i / 64) for each triangle i whose box the segment comes near, and
    // gives the range of words written. False (nothing marked) when the segment's coordinates are unusable.
    bool Mark(const CVec3& start, const CVec3& end, uint64_t* marks, int32_t& firstWord, int32_t& lastWord) const;

    int32_t TriangleCount() const { return m_triangles; }

private:
    Node* m_nodes = nullptr;
    int32_t* m_order = nullptr; // triangle indices, leaf by leaf
    int32_t* m_always = nullptr; // triangles whose hits their box would not bound: every line tests them
    int32_t m_alwaysCount = 0;
    int32_t m_nodeCount = 0;
    int32_t m_triangles = 0;
    float m_extent = 0.0f; // largest absolute coordinate of any box
};
