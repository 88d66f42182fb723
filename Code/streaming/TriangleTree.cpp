#include "Code/streaming/TriangleTree.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr int32_t kLeafSize = 4;
// Coordinates beyond this are not culled: products of them would leave the range where the margin is meaningful.
constexpr float kLargest = 1e15f;
// The margin by which boxes grow, relative to the largest coordinate involved: far above the rounding of the triangle
// test (a few float steps of that size) and still small against any real triangle.
constexpr float kRelativeMargin = 1e-4f;
constexpr float kAbsoluteMargin = 1e-4f;
// Thinner triangles (in projection) are not culled; see BoundsItsHits.
constexpr double kSmallestSine = 0.01;

inline float Axis(const CVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline float& Axis(CVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

inline void Grow(CVec3& mn, CVec3& mx, const CVec3& p)
{
    mn.x = std::min(mn.x, p.x); mn.y = std::min(mn.y, p.y); mn.z = std::min(mn.z, p.z);
    mx.x = std::max(mx.x, p.x); mx.y = std::max(mx.y, p.y); mx.z = std::max(mx.z, p.z);
}

bool Usable(const CVec3& v)
{
    return std::fabs(v.x) <= kLargest && std::fabs(v.y) <= kLargest && std::fabs(v.z) <= kLargest;
}

// Whether the projected triangle (the projection the point-in-triangle test uses) bounds the points that test accepts.
// An edge of no length in the projection constrains nothing, and the rounding of the edge tests lets a thin triangle's
// accepted points run past its sharpest corner by about the rounding over the sine of that corner's angle; such
// triangles are tested by every line instead.
bool BoundsItsHits(const CVec3* v, uint8_t orientation)
{
    const int u = orientation <= 1 ? 1 : orientation <= 3 ? 2 : 0;
    const int w = orientation <= 1 ? 2 : orientation <= 3 ? 0 : 1;
    double pu[3], pv[3];
    for (int k = 0; k < 3; k++) {
        pu[k] = Axis(v[k], u);
        pv[k] = Axis(v[k], w);
    }
    double length[3];
    for (int k = 0; k < 3; k++) {
        const int n = (k + 1) % 3;
        length[k] = std::sqrt((pu[n] - pu[k]) * (pu[n] - pu[k]) + (pv[n] - pv[k]) * (pv[n] - pv[k]));
        if (!(length[k] > 0.0))
            return false;
    }
    const double twiceArea = std::fabs((pu[1] - pu[0]) * (pv[2] - pv[0]) - (pv[1] - pv[0]) * (pu[2] - pu[0]));
    // The sine of the angle between edges k and k + 1 is twice the area over their lengths.
    for (int k = 0; k < 3; k++)
        if (twiceArea < kSmallestSine * length[k] * length[(k + 1) % 3])
            return false;
    return true;
}

struct TriangleBox {
    CVec3 min, max, centre;
};

struct Builder {
    TriangleBox* boxes;
    int32_t* order;
    CTriangleTree::Node* nodes;
    int32_t nodeCount;

    void Fill(int32_t n, int32_t first, int32_t count)
    {
        CTriangleTree::Node& node = nodes[n];
        node.min = boxes[order[first]].min;
        node.max = boxes[order[first]].max;
        CVec3 cmin = boxes[order[first]].centre, cmax = cmin;
        for (int32_t i = first + 1; i < first + count; i++) {
            const TriangleBox& b = boxes[order[i]];
            Grow(node.min, node.max, b.min);
            Grow(node.min, node.max, b.max);
            Grow(cmin, cmax, b.centre);
        }
        if (count <= kLeafSize) {
            node.first = first;
            node.count = count;
            return;
        }
        int axis = 0;
        CVec3 span = cmax - cmin;
        if (span.y > Axis(span, axis)) axis = 1;
        if (span.z > Axis(span, axis)) axis = 2;
        const int32_t half = count / 2;
        std::nth_element(order + first, order + first + half, order + first + count, [&](int32_t a, int32_t b) {
            return Axis(boxes[a].centre, axis) < Axis(boxes[b].centre, axis);
        });
        const int32_t left = nodeCount;
        nodeCount += 2;
        node.first = left;
        node.count = 0;
        Fill(left, first, half);
        Fill(left + 1, first + half, count - half);
    }
};


// Nodes of the tree Builder::Fill makes over `count` triangles.
int32_t NodesFor(int32_t count)
{
    return count <= kLeafSize ? 1 : 1 + NodesFor(count / 2) + NodesFor(count - count / 2);
}

} // namespace

CTriangleTree* CTriangleTree::Build(const CVec3* vertices, const CCollisionTriangle* triangles,
                                    const CCollisionTrianglePlane* planes, int32_t count)
{
    if (count <= 0 || !vertices || !triangles || !planes)
        return nullptr;
    // Scratch: each triangle's box, then the indices of the tree's triangles from the front and of the others from
    // the back.
    TriangleBox* boxes = static_cast<TriangleBox*>(std::malloc(sizeof(TriangleBox) * static_cast<size_t>(count)));
    int32_t* sorted = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
    auto freeScratch = [&]() {
        std::free(boxes);
        std::free(sorted);
    };
    if (!boxes || !sorted) {
        freeScratch();
        return nullptr;
    }
    int32_t inTree = 0, always = 0;
    float extent = 0.0f;
    for (int32_t i = 0; i < count; i++) {
        const CCollisionTriangle& t = triangles[i];
        const CCollisionTrianglePlane& p = planes[i];
        const CVec3 v[3] = {vertices[t.a], vertices[t.b], vertices[t.c]};
        TriangleBox& b = boxes[i];
        b.min = b.max = v[0];
        bool usable = Usable(v[0]) && Usable(v[1]) && Usable(v[2]) && Usable(p.normal) &&
                      std::fabs(p.distance) <= kLargest;
        // The plane's main axis (the one its orientation code names): a reported point lies on the plane above the
        // projected triangle, which can stand off the vertices when the plane was rounded.
        const int w = p.orientation <= 1 ? 0 : p.orientation <= 3 ? 1 : 2;
        const float nw = Axis(p.normal, w);
        for (int k = 0; k < 3 && usable; k++) {
            Grow(b.min, b.max, v[k]);
            if (nw != 0.0f) {
                CVec3 q = v[k];
                float along = p.distance;
                for (int a = 0; a < 3; a++)
                    if (a != w)
                        along -= Axis(p.normal, a) * Axis(v[k], a);
                Axis(q, w) = along / nw;
                usable = Usable(q);
                Grow(b.min, b.max, q);
            }
        }
        if (!usable) {
            freeScratch();
            return nullptr;
        }
        if (!BoundsItsHits(v, p.orientation)) {
            sorted[count - 1 - always++] = i;
            continue;
        }
        b.centre = (b.min + b.max) * 0.5f;
        extent = std::max({extent, std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.min.z), std::fabs(b.max.x),
                           std::fabs(b.max.y), std::fabs(b.max.z)});
        sorted[inTree++] = i;
    }

    const int32_t nodes = inTree > 0 ? NodesFor(inTree) : 0;
    const size_t nodeBytes = sizeof(Node) * static_cast<size_t>(nodes);
    void* block = std::malloc(sizeof(CTriangleTree) + nodeBytes + sizeof(int32_t) * static_cast<size_t>(count));
    if (!block) {
        freeScratch();
        return nullptr;
    }
    CTriangleTree* tree = new (block) CTriangleTree();
    tree->m_nodes = reinterpret_cast<Node*>(static_cast<unsigned char*>(block) + sizeof(CTriangleTree));
    tree->m_order = reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(tree->m_nodes) + nodeBytes);
    tree->m_always = tree->m_order + inTree;
    tree->m_alwaysCount = always;
    tree->m_triangles = count;
    tree->m_extent = extent;
    std::memcpy(tree->m_order, sorted, sizeof(int32_t) * static_cast<size_t>(count));
    if (inTree > 0) {
        Builder builder{boxes, tree->m_order, tree->m_nodes, 1};
        builder.Fill(0, 0, inTree);
        tree->m_nodeCount = builder.nodeCount;
        assert(builder.nodeCount == nodes);
    }
    freeScratch();
    return tree;
}

void CTriangleTree::Free(CTriangleTree* tree)
{
    if (!tree)
        return;
    tree->~CTriangleTree();
    std::free(tree);
}

bool CTriangleTree::Mark(const CVec3& start, const CVec3& end, uint64_t* marks, int32_t& firstWord,
                         int32_t& lastWord) const
{
    firstWord = m_triangles;
    lastWord = -1;
    if (!Usable(start) || !Usable(end)) // also false for NaN
        return false;
    const float scale = std::max({m_extent, std::fabs(start.x), std::fabs(start.y), std::fabs(start.z),
                                  std::fabs(end.x), std::fabs(end.y), std::fabs(end.z)});
    const float margin = scale * kRelativeMargin + kAbsoluteMargin;
    const CVec3 d = end - start;
    float inv[3];
    for (int a = 0; a < 3; a++)
        inv[a] = Axis(d, a) != 0.0f ? 1.0f / Axis(d, a) : 0.0f;

    auto mark = [&](int32_t t) {
        marks[t >> 6] |= uint64_t(1) << (t & 63);
        firstWord = std::min(firstWord, t >> 6);
        lastWord = std::max(lastWord, t >> 6);
    };
    for (int32_t i = 0; i < m_alwaysCount; i++)
        mark(m_always[i]);

    int32_t stack[64];
    int32_t depth = 0;
    if (m_nodeCount > 0)
        stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = m_nodes[stack[--depth]];
        float t0 = 0.0f, t1 = 1.0f;
        bool near = true;
        for (int a = 0; a < 3 && near; a++) {
            const float lo = Axis(node.min, a) - margin, hi = Axis(node.max, a) + margin, s = Axis(start, a);
            if (inv[a] == 0.0f) {
                near = s >= lo && s <= hi;
                continue;
            }
            float ta = (lo - s) * inv[a], tb = (hi - s) * inv[a];
            if (ta > tb)
                std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            near = t0 <= t1;
        }
        if (!near)
            continue;
        if (node.count == 0) {
            // Median splits keep the depth near log2 of the leaf count, far below the stack's size.
            stack[depth++] = node.first + 1;
            stack[depth++] = node.first;
            continue;
        }
        for (int32_t i = node.first; i < node.first + node.count; i++)
            mark(m_order[i]);
    }
    return true;
}
