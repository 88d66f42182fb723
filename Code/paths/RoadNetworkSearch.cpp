/*
 * Searches over the loaded areas find the nearest nodes and links, build routes and steer peds
 * from node to node. The nearest-node functions share one area scan and one weighted score, while
 * FindRoute grows distances from the start through a ring of buckets and then walks back from the
 * target. FindRoute leaves its working values in the nodes themselves and lists them in s_visited,
 * so it has to reset them before it ends. Search marks and the behaviour cursor also live on
 * between calls, so these functions cannot run at the same time on several threads.
 */
#include <cmath>

#include "Code/paths/RoadNetwork.h"

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

// Every node whose routeDistance a search changed; entry 0 is the start.
CNodeAddress s_visited[CRoadNetwork::kVisitedCapacity];
// Number of entries in use in s_visited. FindRoute sets it to 1 for the start node and back to 0
// once the distances are reset.
int32_t s_visitedCount = 0;

void Unit2(float dx, float dy, float* ux, float* uy)
{
    const float len = std::sqrt(dx * dx + dy * dy);
    // A zero vector has no direction; +x stands in for it, which avoids a division by zero. A
    // caller comparing directions therefore treats a node at the same x and y as lying due east.
    if (len == 0.0f) {
        *ux = 1.0f;
        *uy = 0.0f;
        return;
    }
    *ux = dx / len;
    *uy = dy / len;
}

// The node indices of a kind in one area: car nodes first, footpath nodes after them.
bool KindRange(const CRoadArea& a, int32_t kind, uint32_t* first, uint32_t* end)
{
    if (kind == 0) {
        *first = 0;
        *end = a.carNodeCount;
        return true;
    }
    if (kind == 1) {
        *first = a.carNodeCount;
        *end = a.nodeCount;
        return true;
    }
    // An unknown kind leaves both outputs unset, so callers must test the result before using
    // them.
    return false;
}

// Squared distance from p to the segment from a to b. The projection t is compared with len2
// before any division: for a at the origin, b at (10, 0, 0) and p at (4, 3, 0), len2 is 100 and t
// is 40, so the closest point is 0.4 of the way along and the result is 9.
float SegmentDistanceSquared(const CVec3& p, const CVec3& a, const CVec3& b)
{
    const CVec3 ab = b - a;
    const CVec3 ap = p - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    const float t = ab.x * ap.x + ab.y * ap.y + ab.z * ap.z;
    CVec3 d;
    // A segment of zero length ends here as well, so the division below never sees a zero len2.
    if (t <= 0.0f || len2 <= 0.0f)
        d = ap;
    else if (t >= len2)
        d = p - b;
    else
        d = ap - ab * (t / len2);
    const float r = d.x * d.x + d.y * d.y + d.z * d.z;
    // Also turns NaN into 0, so the caller's square root gets a valid number.
    return r > 0.0f ? r : 0.0f;
}

// The distance from a point to the nearest of a node's links whose target is loaded.
float DistanceToNodeLinks(const CRoadArea& area, const CRoadNode& node, const CVec3& point)
{
    // Compared with squared distances, so the function returns at most about 1000. That is also
    // the answer for a node with no loaded link, which adds about 200 to its score in
    // SearchAreaForNearest and makes it a last resort.
    float best = 999999.9f;
    const CVec3 from = node.Position();
    for (int32_t k = 0; k < node.LinkCount(); ++k) {
        const CRoadNode* t = CRoadNetwork::NodeAt(area.linkTarget[node.firstLink + k]);
        if (!t)
            continue;
        const float d = SegmentDistanceSquared(point, from, t->Position());
        if (d < best)
            best = d;
    }
    return std::sqrt(best);
}

// Scans one area and replaces best and result when a node scores lower. Both carry over from call
// to call, so a caller can chain areas, and the initial best acts as the limit. On equal scores
// the node found first stays.
void SearchAreaForNearest(int32_t area, int32_t kind, bool skipSwitchedOff, bool skipMarked, bool waterValue,
                          const CVec3& p, float* best, CNodeAddress* result)
{
    const CRoadArea& a = CRoadNetwork::ms_areas[area];
    uint32_t first, end;
    if (!a.nodes || !KindRange(a, kind, &first, &end))
        return;
    for (uint32_t i = first; i < end; ++i) {
        const CRoadNode& n = a.nodes[i];
        if ((skipSwitchedOff && n.IsSwitchedOff()) || (skipMarked && n.Has(NODE_SEARCH_MARK)) ||
            n.IsWaterNode() != waterValue)
            continue;
        // Height counts three times, which favours nodes on the same level over those on a bridge
        // above. A node 4 east, 2 north and 1 up scores (4 + 2 + 3) * 0.3 = 2.7.
        const float score = (std::fabs(n.X() - p.x) + std::fabs(n.Y() - p.y) + 3.0f * std::fabs(n.Z() - p.z)) * 0.3f;
        if (score < *best) {
            // The link term can only raise the score, so a node that already fails on the first
            // part needs no link distances. With its nearest link 5 away, the 2.7 above becomes
            // 3.7.
            const float score2 = score + 0.2f * DistanceToNodeLinks(a, n, p);
            if (score2 < *best) {
                *best = score2;
                *result = {static_cast<uint16_t>(area), static_cast<uint16_t>(i)};
            }
        }
    }
}

void SearchAreaAt(int32_t c, int32_t r, int32_t kind, bool skipSwitchedOff, bool skipMarked, bool waterValue,
                  const CVec3& p, float* best, CNodeAddress* result)
{
    // Rings around a border area reach outside the 8 by 8 grid; without this test column 8 would
    // wrap into the next row.
    if (c >= 0 && c < 8 && r >= 0 && r < 8)
        SearchAreaForNearest(r * 8 + c, kind, skipSwitchedOff, skipMarked, waterValue, p, best, result);
}

// Clears one kind only, in all loaded areas; marks on nodes of other kinds stay.
void ClearSearchMarks(int32_t kind)
{
    for (CRoadArea& a : CRoadNetwork::ms_areas) {
        uint32_t first, end;
        if (!a.nodes || !KindRange(a, kind, &first, &end))
            continue;
        for (uint32_t i = first; i < end; ++i)
            a.nodes[i].Set(NODE_SEARCH_MARK, false);
    }
}

void Unlink(CRoadNode* n)
{
    // A node without a predecessor is the head of its bucket, and the bucket is worked out from
    // routeDistance. The node must therefore be unlinked before its distance changes, or the wrong
    // head would be overwritten. The mask needs kRouteBuckets to be a power of two.
    if (n->listPrev)
        n->listPrev->listNext = n->listNext;
    else
        CRoadNetwork::ms_buckets[n->routeDistance & (CRoadNetwork::kRouteBuckets - 1)] = n->listNext;
    if (n->listNext)
        n->listNext->listPrev = n->listPrev;
    n->listNext = nullptr;
    n->listPrev = nullptr;
}

void PushFront(CRoadNode* n, int32_t bucket)
{
    CRoadNode*& head = CRoadNetwork::ms_buckets[bucket];
    n->listPrev = nullptr;
    n->listNext = head;
    if (head)
        head->listPrev = n;
    head = n;
}

int32_t TotalLoadedNodes()
{
    int32_t total = 0;
    for (const CRoadArea& a : CRoadNetwork::ms_areas)
        if (a.nodes)
            total += static_cast<int32_t>(a.nodeCount);
    return total;
}

} // namespace

// Searches the point's own area first, then rings of areas around it, then the interiors. The
// limit and the running best are the weighted score of SearchAreaForNearest, not a plain distance.
// When nothing scores below maxDistance, the result stays empty.
CNodeAddress CRoadNetwork::FindNearestNode(int32_t kind, bool skipSwitchedOff, bool skipMarked, bool waterValue,
                                           bool skipInteriors, float x, float y, float z, float maxDistance)
{
    const CVec3 p(x, y, z);
    float best = maxDistance;
    CNodeAddress result;
    const int32_t c = AreaColumnOf(x), r = AreaRowOf(y);
    SearchAreaForNearest(r * 8 + c, kind, skipSwitchedOff, skipMarked, waterValue, p, &best, &result);

    // Rings of neighbouring areas only while a nearer node could lie beyond the border searched so far.
    float border = std::fmin(std::fmin(x - AreaLowerEdge(c), AreaLowerEdge(c + 1) - x),
                             std::fmin(y - AreaLowerEdge(r), AreaLowerEdge(r + 1) - y));
    if (best > border) {
        for (int32_t k = 1; k <= 4; ++k) {
            // Each ring takes its two full side columns first and then the rows between them
            // without the corners, so no area is scanned twice: ring 1 is 3 + 3 + 1 + 1 = 8 areas.
            for (int32_t row = r - k; row <= r + k; ++row)
                SearchAreaAt(c - k, row, kind, skipSwitchedOff, skipMarked, waterValue, p, &best, &result);
            for (int32_t row = r - k; row <= r + k; ++row)
                SearchAreaAt(c + k, row, kind, skipSwitchedOff, skipMarked, waterValue, p, &best, &result);
            for (int32_t col = c - k + 1; col <= c + k - 1; ++col)
                SearchAreaAt(col, r - k, kind, skipSwitchedOff, skipMarked, waterValue, p, &best, &result);
            for (int32_t col = c - k + 1; col <= c + k - 1; ++col)
                SearchAreaAt(col, r + k, kind, skipSwitchedOff, skipMarked, waterValue, p, &best, &result);
            // A finished ring extends the searched square by one area width on each side.
            border += kAreaSize;
            if (!(best >= border))
                break;
        }
    }
    // Interior areas have no place in the grid, so their slots are scanned one after another.
    if (!skipInteriors)
        for (int32_t area = kFirstInteriorArea; area < kAreaSlotCount; ++area)
            SearchAreaForNearest(area, kind, skipSwitchedOff, skipMarked, waterValue, p, &best, &result);
    return result;
}

// Finds and marks the n nearest nodes one by one, then searches once more past them, so n = 0
// gives the nearest node and n = 2 the third nearest. Marks from an earlier call must be cleared
// first, since they would hide nodes. The marks set here stay until the next call for the same
// kind.
CNodeAddress CRoadNetwork::FindNthNearestNode(int32_t kind, bool skipSwitchedOff, int32_t n, bool waterValue,
                                              bool skipInteriors, CNodeAddress* previous, float x, float y, float z,
                                              float maxDistance)
{
    ClearSearchMarks(kind);
    for (int32_t i = 0; i < n; ++i) {
        const CNodeAddress found =
            FindNearestNode(kind, skipSwitchedOff, true, waterValue, skipInteriors, x, y, z, maxDistance);
        // After the loop this holds the node ranked just before the result. It is not written when
        // n is 0.
        if (previous)
            *previous = found;
        CRoadNode* node = NodeAt(found);
        // The nodes ran out before n were marked, so the empty address is returned.
        if (!node)
            return found;
        node->Set(NODE_SEARCH_MARK, true);
    }
    return FindNearestNode(kind, skipSwitchedOff, true, waterValue, false, x, y, z, maxDistance);
}

// Picks the node with the lowest sum of distance and turning penalty, over all loaded areas. A
// zero direction counts as facing +x because of Unit2.
CNodeAddress CRoadNetwork::FindNearestNodeFacing(int32_t kind, float x, float y, float z, float dirX, float dirY)
{
    float dx, dy;
    Unit2(dirX, dirY, &dx, &dy);
    float best = 10000.0f;
    CNodeAddress result;
    for (int32_t area = 0; area < kAreaSlotCount; ++area) {
        const CRoadArea& a = ms_areas[area];
        uint32_t first, end;
        if (!a.nodes || !KindRange(a, kind, &first, &end))
            continue;
        for (uint32_t i = first; i < end; ++i) {
            const CRoadNode& n = a.nodes[i];
            const float ex = n.X() - x, ey = n.Y() - y, ez = n.Z() - z;
            const float score = std::fabs(ex) + std::fabs(ey) + 3.0f * std::fabs(ez);
            if (!(score < best))
                continue;
            float ux, uy;
            Unit2(ex, ey, &ux, &uy);
            // The bracket is the cosine of the angle minus 1, so a node straight ahead pays
            // nothing, one to the side 20 and one behind 40. A node 15 units behind scores 55 and
            // loses to one 50 units ahead.
            const float score2 = score - 20.0f * (dx * ux + dy * uy - 1.0f);
            if (score2 < best) {
                best = score2;
                result = {static_cast<uint16_t>(area), static_cast<uint16_t>(i)};
            }
        }
    }
    return result;
}

// Finds the nearest node that has a link longer than minLength to a loaded node passing the same
// filters. Only the first node's distance is scored; where the link's other end lies does not
// matter. Without a result below maxScore, both addresses become empty and the heading 0.
void CRoadNetwork::FindNearestLink(int32_t kind, bool skipSwitchedOff, bool waterValue, float x, float y, float z,
                                   float minLength, float maxScore, CNodeAddress* a, CNodeAddress* b, float* heading)
{
    auto passes = [&](const CRoadNode& n) {
        return !(skipSwitchedOff && n.IsSwitchedOff()) && n.IsWaterNode() == waterValue;
    };
    float best = 10000.0f;
    const CRoadNode* bestA = nullptr;
    const CRoadNode* bestB = nullptr;
    CNodeAddress addrA, addrB;
    for (int32_t area = 0; area < kAreaSlotCount; ++area) {
        const CRoadArea& ar = ms_areas[area];
        uint32_t first, end;
        if (!ar.nodes || !KindRange(ar, kind, &first, &end))
            continue;
        for (uint32_t i = first; i < end; ++i) {
            const CRoadNode& n = ar.nodes[i];
            if (!passes(n) || n.LinkCount() == 0)
                continue;
            const float score = std::fabs(n.X() - x) + std::fabs(n.Y() - y) + 3.0f * std::fabs(n.Z() - z);
            if (!(score < best))
                continue;
            for (int32_t k = 0; k < n.LinkCount(); ++k) {
                const CNodeAddress ta = ar.linkTarget[n.firstLink + k];
                const CRoadNode* t = NodeAt(ta);
                if (!t || !passes(*t))
                    continue;
                const CVec3 d = t->Position() - n.Position();
                if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > minLength) {
                    // Later links of the same node are not compared with this one, so when several
                    // are long enough the last of them is kept.
                    best = score;
                    bestA = &n;
                    bestB = t;
                    addrA = {static_cast<uint16_t>(area), static_cast<uint16_t>(i)};
                    addrB = ta;
                }
            }
        }
    }
    if (bestA && best < maxScore) {
        *a = addrA;
        *b = addrB;
        float ux, uy;
        // The heading points from b to a, in degrees anticlockwise from +y: 0 when a lies north of
        // b, 90 when it lies west and -90 when it lies east.
        Unit2(bestA->X() - bestB->X(), bestA->Y() - bestB->Y(), &ux, &uy);
        *heading = std::atan2(-ux, uy) * kRadiansToDegrees;
        return;
    }
    a->area = 0xFFFF;
    b->area = 0xFFFF;
    *heading = 0.0f;
}

// Finds the cheapest route by link length, spreading from the start node. Distances go into the
// nodes, and nodes waiting to be expanded sit in the bucket for their distance. A missing or
// unloaded start or target address is replaced by the node nearest to its point. The finished list
// runs from the target towards the start, which is the direction the lane check allows.
void CRoadNetwork::FindRoute(int32_t kind, CNodeAddress targetNode, CNodeAddress* nodes, int16_t* count,
                             int16_t maxNodes, float* distance, const CNodeAddress* startNode,
                             const CVec3& targetPoint, const CVec3& startPoint, float nodeSearchDistance,
                             float maxRouteDistance, bool checkLanes, CNodeAddress excludedNode, bool crossWater,
                             bool waterValue)
{
    ms_queuedCount = 0;
    auto noRoute = [&](float d) {
        *count = 0;
        if (distance)
            *distance = d;
    };

    CNodeAddress startAddr = startNode && NodeAt(*startNode) ? *startNode : CNodeAddress{};
    if (startAddr.IsNone())
        startAddr = FindNearestNode(kind, false, false, waterValue, false, startPoint.x, startPoint.y, startPoint.z,
                                    nodeSearchDistance);
    CRoadNode* start = NodeAt(startAddr);
    if (!start)
        return noRoute(100000.0f);
    CNodeAddress targetAddr = NodeAt(targetNode) ? targetNode : CNodeAddress{};
    if (targetAddr.IsNone())
        targetAddr = FindNearestNode(kind, false, false, waterValue, false, targetPoint.x, targetPoint.y,
                                     targetPoint.z, nodeSearchDistance);
    CRoadNode* target = NodeAt(targetAddr);
    if (!target)
        return noRoute(100000.0f);
    // Start and target coincide: the distance is 0 but the list stays empty. These early exits
    // come before any node is changed, so they need no reset.
    if (target == start)
        return noRoute(0.0f);
    if (target->region != start->region)
        return noRoute(100000.0f);

    // A search that stops early leaves nodes queued, so old heads must go before the first push.
    for (CRoadNode*& head : ms_buckets)
        head = nullptr;
    start->routeDistance = 0;
    PushFront(start, 0);
    ms_queuedCount = 1;
    s_visited[0] = startAddr;
    s_visitedCount = 1;

    bool success = false;
    // d rises one unit at a time and buckets are reused in a ring. Link lengths are bytes, so
    // queued nodes lie at most 255 ahead of d; a bucket stands for a single distance only while
    // kRouteBuckets is larger than that.
    for (int32_t d = 0;; ++d) {
        const int32_t bucket = d & (kRouteBuckets - 1);
        bool reached = false;
        if (!ms_buckets[bucket] && ms_queuedCount == 0)
            break;
        for (CRoadNode* c = ms_buckets[bucket]; c;) {
            if (c == target)
                reached = true;
            const CRoadArea& ca = ms_areas[c->area];
            for (int32_t k = 0; k < c->LinkCount(); ++k) {
                const int32_t entry = c->firstLink + k;
                const CNodeAddress na = ca.linkTarget[entry];
                CRoadNode* n = NodeAt(na);
                if (!n)
                    continue;
                if (checkLanes) {
                    // The lanes for travel from N to C: the search runs against the driving direction.
                    const CNavLink* nav = NavLinkAt(LinkNavLink(c->area, entry));
                    if (nav && (nav->NodeA() == na ? nav->LanesFromA() : nav->LanesToA()) == 0)
                        continue;
                }
                // The excluded node is never entered, though it may still serve as the start.
                if (na == excludedNode)
                    continue;
                // Without crossWater, a link may not lead from a water node to a land node or
                // back.
                if (!crossWater && n->IsWaterNode() != c->IsWaterNode())
                    continue;
                const int32_t nd = c->routeDistance + ca.linkLength[entry];
                // Rejects detours, and sums that reach kUnvisited, so the cast to 16 bits below
                // stays in range. Nodes already expanded are no farther than c, so they fail this
                // test and only queued nodes get unlinked.
                if (nd >= n->routeDistance)
                    continue;
                if (n->routeDistance != kUnvisited) {
                    // A shorter way to a queued node: it leaves its old bucket while routeDistance
                    // still names that bucket.
                    Unlink(n);
                    --ms_queuedCount;
                } else if (s_visitedCount < kVisitedCapacity) {
                    s_visited[s_visitedCount++] = na;
                } else {
                    // Only recorded nodes are reset afterwards: no new node is entered once the list is full.
                    continue;
                }
                n->routeDistance = static_cast<int16_t>(nd);
                PushFront(n, nd & (kRouteBuckets - 1));
                ++ms_queuedCount;
            }
            // Read before Unlink, which clears c's list pointers.
            CRoadNode* next = c->listNext;
            Unlink(c);
            --ms_queuedCount;
            c = next;
        }
        // Nothing is left to expand, so the answer depends on whether the target was in this last
        // bucket.
        if (ms_queuedCount == 0) {
            success = reached;
            break;
        }
        // While nodes are still queued, these limits come first: reaching either ends the search
        // without a route, even if the target was in this bucket.
        if (static_cast<float>(d + 1) > maxRouteDistance || s_visitedCount >= kVisitedGiveUp)
            break;
        // The target's distance is final once its bucket comes up, because shorter distances were
        // handled before.
        if (reached) {
            success = true;
            break;
        }
    }

    if (success) {
        *count = 0;
        if (distance)
            *distance = static_cast<float>(target->routeDistance);
        // The list is optional; without it only the distance is reported. When the route has more
        // than maxNodes nodes, the part at the target end is kept.
        if (nodes && maxNodes > 0) {
            nodes[(*count)++] = targetAddr;
            // Back from the target over links whose cost explains the distance; the walk stops where no such
            // predecessor exists (a link whose two entries cost differently).
            const CRoadNode* c = target;
            while (c != start && *count < maxNodes) {
                const CRoadArea& ca = ms_areas[c->area];
                const CRoadNode* pred = nullptr;
                CNodeAddress predAddr;
                for (int32_t k = 0; k < c->LinkCount() && !pred; ++k) {
                    const int32_t entry = c->firstLink + k;
                    const CRoadNode* t = NodeAt(ca.linkTarget[entry]);
                    // For example, a node at distance 30 with a link of length 12 continues to a
                    // neighbour at distance 18.
                    if (t && t->routeDistance == c->routeDistance - ca.linkLength[entry]) {
                        pred = t;
                        predAddr = ca.linkTarget[entry];
                    }
                }
                if (!pred)
                    break;
                nodes[(*count)++] = predAddr;
                c = pred;
            }
        }
    } else {
        *count = 0;
    }
    // Must follow the walk back, which reads these distances. A value left behind would make the
    // next search take the node for one already reached.
    for (int32_t i = 0; i < s_visitedCount; ++i)
        if (CRoadNode* n = NodeAt(s_visited[i]))
            n->routeDistance = kUnvisited;
    s_visitedCount = 0;
}

// Runs FindRoute for pedestrians: no lane check, no change between land and water, and practically
// no distance limit. A longer route is cut to the 8 nodes at the target end, and no route gives a
// count of 0.
void CRoadNetwork::FindPedRoute(int32_t kind, const CVec3& targetPoint, const CVec3& startPoint,
                                CNodeAddress targetNode, CNodeRoute* route)
{
    CNodeAddress found[8];
    int16_t count = 0;
    FindRoute(kind, targetNode, found, &count, 8, nullptr, nullptr, targetPoint, startPoint, 999999.9f, 999999.9f,
              false, kExcludedRouteNode, false, false);
    route->count = 0;
    for (int32_t i = 0; i < count && i < 8; ++i)
        route->nodes[route->count++] = found[i];
}

// Drops the first node when the point already lies between it and the second, so that nobody walks
// back to it. At least one node remains.
void CRoadNetwork::TrimRouteStart(CNodeAddress* nodes, int16_t* count, float x, float y)
{
    if (*count < 2)
        return;
    const CRoadNode* n0 = NodeAt(nodes[0]);
    const CRoadNode* n1 = NodeAt(nodes[1]);
    if (!n0 || !n1)
        return;
    const float ax = n0->X() - x, ay = n0->Y() - y, bx = n1->X() - x, by = n1->Y() - y;
    // A negative dot product means that the two nodes lie in opposite directions: from the origin,
    // nodes at (-3, 0) and (10, 0) give -30, and the first is dropped.
    if (ax * bx + ay * by < 0.0f) {
        --*count;
        for (int32_t i = 0; i < *count; ++i)
            nodes[i] = nodes[i + 1];
    }
}

// Chooses the link that best matches a wanted direction, given in eighths of a turn clockwise from
// +y, so 2 is +x. On entry current may hold the node the ped came from; on return it holds the
// node the choice was made at. The octant uses the same numbering for the chosen link.
void CRoadNetwork::ChooseNextNodeByDirection(int32_t kind, CNodeAddress* current, CNodeAddress* next,
                                             int32_t direction, int32_t* octant, float x, float y, float z)
{
    const CVec3 p(x, y, z);
    const bool haveG = current && !current->IsNone();
    // Copied because current is overwritten below, while the last step still needs the old node.
    const CNodeAddress g = haveG ? *current : CNodeAddress{};
    CNodeAddress nAddr;
    if (haveG) {
        const CRoadNode* gn = NodeAt(g);
        if (!gn) {
            next->area = 0xFFFF;
            *octant = 0;
            return;
        }
        const CVec3 d = gn->Position() - p;
        // A node counts as reached within an eighth of its width value, but at least 7 units:
        // width 80 gives 10, and an interior node of width 0 gives 7.
        const float reach = std::fmax(gn->width / 8.0f, 7.0f);
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= reach)
            nAddr = g;
        else
            nAddr = FindNearestNode(kind, false, false, false, false, x, y, z, 999999.9f);
    } else {
        nAddr = FindNearestNode(kind, false, false, false, false, x, y, z, 999999.9f);
    }

    const CRoadNode* n = NodeAt(nAddr);
    if (!n) {
        next->area = 0xFFFF;
        next->index = nAddr.index;
        *octant = 0;
    } else {
        const float s = std::sin(direction * 0.785398f), c = std::cos(direction * 0.785398f);
        *next = CNodeAddress{};
        float best = -999999.0f;
        const CRoadArea& a = ms_areas[nAddr.area];
        for (int32_t k = 0; k < n->LinkCount(); ++k) {
            const CNodeAddress ma = a.linkTarget[n->firstLink + k];
            const CRoadNode* m = NodeAt(ma);
            if (!m)
                continue;
            // Switched-off or script-marked nodes are entered only from a node that has the same
            // flag, so a ped already among them can still move on.
            if ((!n->IsSwitchedOff() && m->IsSwitchedOff()) ||
                (!n->Has(NODE_SCRIPT_MARK) && m->Has(NODE_SCRIPT_MARK)))
                continue;
            float ux, uy;
            Unit2(m->X() - n->X(), m->Y() - n->Y(), &ux, &uy);
            const float score = s * ux + c * uy;
            // The score is the cosine of the angle between link and wanted direction, so even a
            // link leading backwards is taken if there is no better one. On a tie the later link
            // wins.
            if (score >= best) {
                *next = ma;
                best = score;
                // A link belongs to an axis when one part is more than twice the other, otherwise
                // to a diagonal. With ux 0.6 and uy 0.8 neither is, so the octant is 1.
                if (ux >= 0.0f) {
                    if (ux > 2.0f * std::fabs(uy))
                        *octant = 2;
                    else if (uy > 2.0f * ux)
                        *octant = 0;
                    else if (uy < -2.0f * ux)
                        *octant = 4;
                    else
                        *octant = uy > 0.0f ? 1 : 3;
                } else {
                    // The mirrored case for links towards -x: ux -0.9 and uy 0.3 give 6, since 0.6
                    // is less than 0.9.
                    if (2.0f * std::fabs(uy) < -ux)
                        *octant = 6;
                    else if (uy > -2.0f * ux)
                        *octant = 0;
                    else if (uy < 2.0f * ux)
                        *octant = 4;
                    else
                        *octant = uy > 0.0f ? 7 : 5;
                }
            }
        }
        if (current)
            *current = nAddr;
        // No link qualified, so the ped is sent to the node itself.
        if (next->IsNone()) {
            *next = nAddr;
            *octant = 0;
        }
    }

    // Never straight back to the node the ped came from while it has another way on.
    if (haveG && *next == g) {
        const CRoadNode* gn = NodeAt(g);
        if (gn) {
            // Takes the first link of the old node that leads to a loaded node, without testing
            // direction or flags.
            for (int32_t k = 0; k < gn->LinkCount(); ++k) {
                const CNodeAddress t = ms_areas[g.area].linkTarget[gn->firstLink + k];
                if (NodeAt(t)) {
                    *next = t;
                    break;
                }
            }
        }
    }
}

// Follows the road from node, away from from, until it branches or ends. Exactly one way on means
// another step, two or more mean no dead end, and none means a dead end. Nodes that are not loaded
// do not count as a way on.
bool CRoadNetwork::IsDeadEndAhead(CNodeAddress node, CNodeAddress from)
{
    const CNodeAddress first = node;
    // A walk longer than the loaded nodes has gone round a loop of its own.
    const int32_t limit = TotalLoadedNodes();
    for (int32_t step = 0; step <= limit; ++step) {
        const CRoadNode* n = NodeAt(node);
        if (!n || n->LinkCount() == 0)
            return true;
        int32_t found = 0;
        CNodeAddress onward;
        for (int32_t k = 0; k < n->LinkCount(); ++k) {
            const CNodeAddress t = ms_areas[node.area].linkTarget[n->firstLink + k];
            const CRoadNode* tn = NodeAt(t);
            if (!tn || t == from)
                continue;
            const int32_t b = tn->Behaviour();
            // Nodes with behaviour 1 to 10 do not count as a way on, so a road leading only to
            // them is a dead end.
            if (b == 0 || b > 10) {
                ++found;
                onward = t;
            }
        }
        if (found >= 2)
            return false;
        if (found == 0)
            return true;
        // The node just left becomes the one to ignore, otherwise the way back would count as an
        // onward link.
        from = node;
        node = onward;
        // A ring without branches: back at the first node.
        if (node == first)
            return false;
    }
    // Reached only when the walk circles without returning to its first node; such a loop does not
    // end, so it is no dead end.
    return false;
}

// Returns the matching outdoor car nodes in a box one per call. With three matches, successive
// calls give the first, second, third and then the first again. All callers share one cursor,
// whatever box they ask about. The borders are exclusive, and an empty box gives the origin.
CVec3 CRoadNetwork::NextBehaviourNodeInBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    int32_t found = 0;
    const CRoadNode* firstNode = nullptr;
    const CRoadNode* atCursor = nullptr;
    for (int32_t area = 0; area < kOutdoorAreaCount; ++area) {
        const CRoadArea& a = ms_areas[area];
        if (!a.nodes)
            continue;
        for (uint32_t i = 0; i < a.carNodeCount; ++i) {
            const CRoadNode& n = a.nodes[i];
            if (n.Behaviour() != 2)
                continue;
            const float x = n.X(), y = n.Y(), z = n.Z();
            if (!(x > xmin && x < xmax && y > ymin && y < ymax && z > zmin && z < zmax))
                continue;
            if (!firstNode)
                firstNode = &n;
            if (found == ms_behaviourCursor)
                atCursor = &n;
            ++found;
        }
    }
    // Wraps to 0 after the last match, and also when the cursor was left beyond the matches of a
    // smaller box.
    ms_behaviourCursor = ms_behaviourCursor + 1 < found ? ms_behaviourCursor + 1 : 0;
    if (atCursor)
        return atCursor->Position();
    // The cursor pointed past this box's matches, so the first match is returned instead.
    if (firstNode)
        return firstNode->Position();
    return CVec3(0.0f, 0.0f, 0.0f);
}
