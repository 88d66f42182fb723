/*
 * Turns a triangle list into a mesh header that holds one triangle strip per material. The
 * triangles are sorted by material, and a RunBuilder takes each run: it links triangles over
 * shared edges, grows strips greedily from those with the fewest free neighbours, and joins the
 * strips into one with degenerate triangles. Winding depends on whether a triangle starts at an
 * even or odd index, so each padding step keeps that parity. The finished strips are then copied
 * behind the mesh array in a single allocation.
 */
#include "Code/scene/SgStrip.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Code/scene/SgMesh.h"

namespace {

// A directed edge as its first triangle winds it; triangle[1] is a neighbour that runs the same
// edge the opposite way.
struct Edge {
    uint16_t first;
    uint16_t second;
    int32_t triangle[2];   // -1 none
};

struct Node {
    uint16_t v[3];
    int32_t edge[3];       // edge i runs from v[i] to v[(i + 1) % 3]
    // Links of the bucket list the node is in, as node indices with -1 at either end.
    int32_t prev;
    int32_t next;
    bool used;
    // Number of edges with an unused triangle on the other side, 0 to 3. It also names the node's
    // bucket, so it may change only while the node is out of the lists.
    int32_t freeCount;
};

using Strip = std::vector<uint16_t>;

// Strips of one material run.
class RunBuilder {
public:
    // Connect must have run for all triangles before the buckets are filled, because it also
    // raises the counts of earlier triangles and PushBucket files each node by its final count.
    explicit RunBuilder(const std::vector<const SgTriangleEntry*>& run)
    {
        m_nodes.resize(run.size());
        m_edges.reserve(run.size() * 2);
        for (size_t t = 0; t < run.size(); t++) {
            Node& n = m_nodes[t];
            memcpy(n.v, run[t]->vertex, sizeof(n.v));
            n.used = false;
            n.freeCount = 0;
            n.prev = n.next = -1;
        }
        for (size_t t = 0; t < run.size(); t++)
            for (int e = 0; e < 3; e++)
                Connect(static_cast<int32_t>(t), e);
        for (int32_t b = 0; b < 4; b++)
            m_bucket[b] = -1;
        for (size_t t = 0; t < run.size(); t++)
            PushBucket(static_cast<int32_t>(t));
        m_remaining = run.size();
    }

    // Uses up the buckets, so it can run only once per builder, and the run must not be empty
    // because Join needs a first strip.
    Strip Build()
    {
        std::vector<Strip> strips;   // the head of the list is the back
        while (m_remaining > 0) {
            int32_t bucket = 0;
            // Each unused triangle is in exactly one bucket and m_remaining counts them, so this
            // stops at bucket 3 at the latest. Taking the lowest count first picks up triangles
            // that would otherwise soon be isolated.
            while (m_bucket[bucket] < 0)
                bucket++;
            const int32_t t = m_bucket[bucket];
            Node& n = m_nodes[static_cast<size_t>(t)];
            if (bucket == 0) {
                Use(t);
                strips.push_back(Strip{n.v[0], n.v[1], n.v[2]});
            } else {
                strips.push_back(StripFrom(t));
            }
        }
        return Join(strips);
    }

private:
    // Pairs the edge with an earlier opposite edge that has no second triangle (the most recent such), or makes it.
    void Connect(int32_t t, int e)
    {
        Node& n = m_nodes[static_cast<size_t>(t)];
        const uint16_t a = n.v[e];
        const uint16_t b = n.v[(e + 1) % 3];
        // Neighbours with the same winding cross their shared edge in opposite directions. After
        // (0,1,2) has registered 1 to 2, triangle (2,1,3) comes with 2 to 1, looks up Key(1,2) and
        // finds it. Triangles that run an edge in the same direction are not linked.
        std::vector<int32_t>& open = m_open[Key(b, a)];
        // The most recent opposite edge of another triangle (a degenerate triangle never neighbours itself).
        auto it = std::find_if(open.rbegin(), open.rend(),
                               [&](int32_t id) { return m_edges[static_cast<size_t>(id)].triangle[0] != t; });
        if (it != open.rend()) {
            const int32_t found = *it;
            // Converts the reverse iterator to a forward one for the same element. Removing the
            // edge limits it to two triangles; a third one starts a new edge.
            open.erase(std::next(it).base());
            Edge& edge = m_edges[static_cast<size_t>(found)];
            edge.triangle[1] = t;
            n.edge[e] = found;
            n.freeCount++;
            m_nodes[static_cast<size_t>(edge.triangle[0])].freeCount++;
            return;
        }
        m_edges.push_back(Edge{a, b, {t, -1}});
        n.edge[e] = static_cast<int32_t>(m_edges.size() - 1);
        m_open[Key(a, b)].push_back(n.edge[e]);
    }

    // Order matters: Key(1,2) is 0x00010002 and Key(2,1) is 0x00020001.
    static uint32_t Key(uint16_t a, uint16_t b) { return static_cast<uint32_t>(a) << 16 | b; }

    void PushBucket(int32_t t)
    {
        Node& n = m_nodes[static_cast<size_t>(t)];
        n.prev = -1;
        n.next = m_bucket[n.freeCount];
        if (n.next >= 0)
            m_nodes[static_cast<size_t>(n.next)].prev = t;
        m_bucket[n.freeCount] = t;
    }

    // The count must still be the one the node was pushed with; otherwise removing a list head
    // would change the wrong bucket.
    void PopBucket(int32_t t)
    {
        Node& n = m_nodes[static_cast<size_t>(t)];
        if (n.prev >= 0)
            m_nodes[static_cast<size_t>(n.prev)].next = n.next;
        else
            m_bucket[n.freeCount] = n.next;
        if (n.next >= 0)
            m_nodes[static_cast<size_t>(n.next)].prev = n.prev;
        n.prev = n.next = -1;
    }

    // Gives -1 on a border edge, which IsFree accepts.
    int32_t Other(int32_t edge, int32_t t) const
    {
        const Edge& e = m_edges[static_cast<size_t>(edge)];
        return e.triangle[0] == t ? e.triangle[1] : e.triangle[0];
    }

    bool IsFree(int32_t t) const { return t >= 0 && !m_nodes[static_cast<size_t>(t)].used; }

    int32_t FreeOn(int32_t edge) const
    {
        const Edge& e = m_edges[static_cast<size_t>(edge)];
        if (IsFree(e.triangle[0]))
            return e.triangle[0];
        return IsFree(e.triangle[1]) ? e.triangle[1] : -1;
    }

    // Takes a triangle out of play and moves each free neighbour down one bucket, once per shared
    // edge.
    void Use(int32_t t)
    {
        PopBucket(t);
        Node& n = m_nodes[static_cast<size_t>(t)];
        n.used = true;
        m_remaining--;
        for (int e = 0; e < 3; e++) {
            const int32_t other = Other(n.edge[e], t);
            if (IsFree(other)) {
                PopBucket(other);
                m_nodes[static_cast<size_t>(other)].freeCount--;
                PushBucket(other);
            }
        }
    }

    Strip StripFrom(int32_t t)
    {
        const Node& n = m_nodes[static_cast<size_t>(t)];
        int32_t freeOf[3];
        for (int e = 0; e < 3; e++)
            freeOf[e] = IsFree(Other(n.edge[e], t)) ? 2 : 1;
        int k;
        // The strip starts at v[k], grows forward over edge k + 1 and backward over edge k. With
        // two free edges, k is chosen so that they are these two; with a single one, k makes it
        // the forward edge. If only edge 0 is free, k is 2 and forward is edge (2 + 1) % 3 = 0.
        if (freeOf[2] > 1 && freeOf[1] > 1)
            k = 1;
        else if (freeOf[0] > 1 && freeOf[2] > 1)
            k = 2;
        else if (freeOf[1] > 1 && freeOf[0] > 1)
            k = 0;
        else if (freeOf[1] < freeOf[0])
            k = freeOf[2] < freeOf[0] ? 2 : 1;
        else
            k = freeOf[2] >= freeOf[1] ? 1 : 0;
        Strip forward = {n.v[k], n.v[(k + 1) % 3], n.v[(k + 2) % 3]};
        Use(t);
        Extend(forward, n.edge[(k + 1) % 3]);
        // Asked again here because the forward walk may have taken the triangle behind edge k.
        if (FreeOn(n.edge[k]) < 0)
            return forward;
        // Grows from the first two vertices in reverse order; those two are dropped when the
        // result is turned around. An even prefix keeps the forward part's winding. From (0,1,2),
        // backward {1,0} gains 5, is padded to {1,0,5,0}, and the result is 0,5,0,1,2.
        Strip backward = {n.v[(k + 1) % 3], n.v[k]};
        Extend(backward, n.edge[k]);
        if (backward.size() & 1)
            backward.push_back(backward[backward.size() - 2]);
        Strip result(backward.rbegin(), backward.rend() - 2);
        result.insert(result.end(), forward.begin(), forward.end());
        return result;
    }

    // The given edge must join the last two vertices of the strip; each pass takes the free
    // triangle behind it and picks the edge to leave by.
    void Extend(Strip& strip, int32_t edge)
    {
        for (;;) {
            const int32_t candidate = FreeOn(edge);
            if (candidate < 0)
                return;
            Use(candidate);
            const Node& n = m_nodes[static_cast<size_t>(candidate)];
            const uint16_t a = strip[strip.size() - 2];
            const uint16_t b = strip.back();
            uint16_t c = n.v[0];
            // Finds the vertex that is not already at the strip's end; a degenerate triangle may
            // have none and then falls back to v[0].
            for (int i = 2; i >= 0; i--) {
                if (n.v[i] != a && n.v[i] != b) {
                    c = n.v[i];
                    break;
                }
            }
            int32_t joinBC = -1;
            int32_t third = -1;
            for (int e = 0; e < 3; e++) {
                const int32_t id = n.edge[e];
                if (id == edge)
                    continue;
                const Edge& ed = m_edges[static_cast<size_t>(id)];
                // Checked both ways round, since the stored direction is that of whichever
                // triangle created the edge.
                if ((ed.first == b && ed.second == c) || (ed.first == c && ed.second == b))
                    joinBC = joinBC < 0 ? id : joinBC;
                else
                    third = id;
            }
            if (joinBC >= 0 && FreeOn(joinBC) >= 0) {
                strip.push_back(c);
                edge = joinBC;
                continue;
            }
            // Leaving over the edge between a and c needs those two at the end, so a is repeated:
            // 0,1,2,3 with c = 4 becomes 0,1,2,3,2,4, where 2,3,2 is degenerate. This is done only
            // at an even size, which stays even.
            if (third >= 0 && FreeOn(third) >= 0 && (strip.size() & 1) == 0) {
                strip.push_back(a);
                strip.push_back(c);
                edge = third;
                continue;
            }
            strip.push_back(c);
            return;
        }
    }

    static Strip Join(std::vector<Strip>& strips)
    {
        // Taken from the head of the list: the last built first.
        std::vector<Strip*> left;
        for (auto it = strips.rbegin(); it != strips.rend(); ++it)
            left.push_back(&*it);
        Strip joined = *left.front();
        left.erase(left.begin());
        // Every appended strip must start at an even index to keep its winding. A strip beginning
        // with the last vertex costs 0 or 1 extra indices, one beginning with the vertex before it
        // 1 or 2, any other 2 or 3. For example, 0,1,2 followed by 7,8,9 becomes
        // 0,1,2,2,7,7,7,8,9, with the second strip at index 6.
        while (!left.empty()) {
            const size_t n = joined.size();
            const uint16_t x = joined[n - 1];
            const uint16_t y = joined[n - 2];
            auto startsWith = [&](uint16_t v) {
                return std::find_if(left.begin(), left.end(), [v](const Strip* s) { return s->front() == v; });
            };
            auto it = startsWith(x);
            if (it != left.end()) {
                if (n & 1)
                    joined.push_back(x);
            } else if ((it = startsWith(y)) != left.end()) {
                joined.push_back(y);
                if ((n & 1) == 0)
                    joined.push_back(y);
            } else {
                it = left.begin();
                joined.push_back(x);
                joined.push_back((*it)->front());
                if (n & 1)
                    joined.push_back((*it)->front());
            }
            joined.insert(joined.end(), (*it)->begin(), (*it)->end());
            left.erase(it);
        }
        return joined;
    }

    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    std::unordered_map<uint32_t, std::vector<int32_t>> m_open;   // edges without a second triangle, by direction
    // List heads by free neighbour count, -1 when empty.
    int32_t m_bucket[4];
    size_t m_remaining = 0;
};

} // namespace

SgMeshHeader* SgStripBuildMeshHeader(const SgTriangleList* list)
{
    // Sorts pointers, so the caller's list keeps its order. Triangles of equal material may come
    // out in any order, as std::sort is not stable.
    std::vector<const SgTriangleEntry*> sorted(list->count);
    for (uint32_t i = 0; i < list->count; i++)
        sorted[i] = &list->entries[i];
    std::sort(sorted.begin(), sorted.end(), [](const SgTriangleEntry* a, const SgTriangleEntry* b) {
        return SgMeshMaterialLess(a->material, b->material);
    });
    std::vector<Strip> strips;
    std::vector<SgMaterial*> materials;
    size_t total = 0;
    for (size_t start = 0; start < sorted.size();) {
        size_t end = start + 1;
        // Runs are split by pointer equality, so the comparison has to place equal materials next
        // to each other.
        while (end < sorted.size() && sorted[end]->material == sorted[start]->material)
            end++;
        std::vector<const SgTriangleEntry*> run(sorted.begin() + static_cast<std::ptrdiff_t>(start),
                                                sorted.begin() + static_cast<std::ptrdiff_t>(end));
        RunBuilder builder(run);
        strips.push_back(builder.Build());
        materials.push_back(sorted[start]->material);
        total += strips.back().size();
        start = end;
    }
    // Limits the mesh count to 16 bits and the index total to 32, before the casts below could cut
    // them off.
    if (strips.size() > 0xffff || total > 0xffffffffu) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    SgMeshHeader* header = SgMeshHeaderAllocate(static_cast<uint32_t>(strips.size()), static_cast<uint32_t>(total));
    if (!header)
        return nullptr;
    header->flags = SG_MESH_TRISTRIP;
    SgMesh* meshes = SgMeshHeaderGetMeshes(header);
    // The indices of all meshes follow the mesh array in the same block, and each mesh points into
    // it, so a plain byte copy of the block would still refer to the original.
    uint16_t* out = reinterpret_cast<uint16_t*>(meshes + strips.size());
    for (size_t i = 0; i < strips.size(); i++) {
        meshes[i].indices = out;
        meshes[i].numIndices = static_cast<uint32_t>(strips[i].size());
        meshes[i].material = materials[i];
        meshes[i].indexOffset = 0;
        memcpy(out, strips[i].data(), strips[i].size() * sizeof(uint16_t));
        out += strips[i].size();
    }
    return header;
}
