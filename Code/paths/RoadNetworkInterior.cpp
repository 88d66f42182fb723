/*
 * Interior footpaths are collected in one static builder and then become an area of the road
 * network. BeginInteriorPaths picks a free slot, the add, link, exit and remove calls edit the
 * builder, and BuildInteriorArea fills the arrays and closes it, so calls must come in that order.
 * Exits reach outdoor footpath nodes through AddLink, which first moves a node's links into a
 * spare block behind the area's built links. RemoveInteriorPaths strips those links again, puts
 * the outdoor link runs back and frees the area.
 */
#include <cmath>
#include <memory>
#include <new>

#include "Code/paths/RoadNetwork.h"

namespace {

// The one interior under construction.
struct InteriorBuilder {
    bool active = false;
    int32_t interiorId = -1;
    // Offset from kFirstInteriorArea, or -1 when each slot had an owner. The slot is claimed only
    // in BuildInteriorArea, so an abandoned build leaves it free.
    int32_t slot = -1;
    int32_t nodeCount = 0;
    float x[CRoadNetwork::kMaxInteriorNodes] = {};
    float y[CRoadNetwork::kMaxInteriorNodes] = {};
    float z[CRoadNetwork::kMaxInteriorNodes] = {};
    uint8_t value[CRoadNetwork::kMaxInteriorNodes] = {};
    // Builder indices of the linked nodes; a negative entry is empty. The zero default would name
    // node 0, so AddInteriorPathNode writes the whole row of a new node.
    int8_t neighbours[CRoadNetwork::kMaxInteriorNodes][CRoadNetwork::kInteriorNeighbours] = {};
    int32_t exitCount = 0;
    int32_t exitNode[CRoadNetwork::kMaxInteriorExits] = {};
    CNodeAddress exitOutdoor[CRoadNetwork::kMaxInteriorExits] = {};
};

InteriorBuilder s_builder;

bool ValidBuilderNode(int32_t i) { return s_builder.active && i >= 0 && i < s_builder.nodeCount; }

// The first empty neighbour entry of builder node i, or -1.
int32_t FreeNeighbourEntry(int32_t i)
{
    for (int32_t e = 0; e < CRoadNetwork::kInteriorNeighbours; ++e)
        if (s_builder.neighbours[i][e] < 0)
            return e;
    return -1;
}

bool HasNeighbour(int32_t i, int32_t j)
{
    for (int8_t e : s_builder.neighbours[i])
        if (e == j)
            return true;
    return false;
}

// Converts to the 16-bit eighths that nodes store, cutting towards zero: 12.3 gives 98.4 and then
// 98. Values out of range stop at the ends, so 4095.875 is the largest coordinate.
int16_t ToEighths(float v)
{
    const float t = std::trunc(v * 8.0f);
    // The negated test also catches NaN, which fails any ordered comparison and must not reach the
    // integer cast.
    if (!(t > -32768.0f))
        return -32768;
    return t > 32767.0f ? 32767 : static_cast<int16_t>(t);
}

// A node's links sit in a spare block once an exit moved them there.
bool IsRelocated(const CRoadArea& area, const CRoadNode& n)
{
    // linkCount covers only the links the area was built with, so a run starting at or past it
    // lies in the spares. A node without links can have firstLink equal to linkCount and own no
    // block, hence the link count test.
    return n.LinkCount() > 0 && n.firstLink >= 0 && static_cast<uint32_t>(n.firstLink) >= area.linkCount;
}

// The start of the first free spare block of an area, or -1.
int32_t FreeSpareBlock(const CRoadArea& area)
{
    const int32_t base = static_cast<int32_t>(area.linkCount);
    for (int32_t s = base; s + CRoadNetwork::kSpareBlockSize <= base + CRoadNetwork::kSpareLinks;
         s += CRoadNetwork::kSpareBlockSize) {
        // firstLink is 16 bits: a block it cannot address is of no use.
        if (s + CRoadNetwork::kSpareBlockSize > 32767)
            return -1;
        // Blocks fill from the front, so an empty first entry means a free block.
        if (area.linkTarget[s].IsNone())
            return s;
    }
    return -1;
}

CLinkRelocation* FreeRelocation(int32_t area)
{
    for (CLinkRelocation& r : CRoadNetwork::ms_relocations[area])
        if (r.blockStart < 0)
            return &r;
    return nullptr;
}

} // namespace

// Tells whether AddLink would succeed, without changing anything. A relocated node needs room in
// its block; another node needs a free block that holds its present links plus one.
bool CRoadNetwork::CanAddLink(CNodeAddress from)
{
    const CRoadNode* n = NodeAt(from);
    if (!n)
        return false;
    const CRoadArea& area = ms_areas[from.area];
    if (!area.linkTarget)
        return false;
    if (IsRelocated(area, *n))
        return n->LinkCount() < kSpareBlockSize;
    if (n->LinkCount() >= kSpareBlockSize || FreeSpareBlock(area) < 0)
        return false;
    // Only outdoor nodes need a relocation record, because an interior area is discarded whole and
    // its link runs are never put back.
    return from.area >= kOutdoorAreaCount || FreeRelocation(from.area) != nullptr;
}

bool CRoadNetwork::AddLink(CNodeAddress from, CNodeAddress to)
{
    if (!CanAddLink(from))
        return false;
    CRoadNode& n = *NodeAt(from);
    CRoadArea& area = ms_areas[from.area];
    if (!IsRelocated(area, n)) {
        const int32_t block = FreeSpareBlock(area);
        for (int32_t k = 0; k < n.LinkCount(); ++k) {
            area.linkTarget[block + k] = area.linkTarget[n.firstLink + k];
            area.linkLength[block + k] = area.linkLength[n.firstLink + k];
            area.linkFlags[block + k] = area.linkFlags[n.firstLink + k];
        }
        // Keeps the old start for RemoveInteriorPaths. CanAddLink has already found a free record,
        // so the pointer is not null here.
        if (from.area < kOutdoorAreaCount)
            *FreeRelocation(from.area) = {n.firstLink, block};
        n.firstLink = static_cast<int16_t>(block);
    }
    const int32_t entry = n.firstLink + n.LinkCount();
    area.linkTarget[entry] = to;
    area.linkLength[entry] = 5;
    area.linkFlags[entry] = 0;
    n.SetLinkCount(n.LinkCount() + 1);
    return true;
}

// Starts afresh and drops whatever an earlier unfinished build had collected. With no free slot
// the builder still becomes active, but AddInteriorPathNode then refuses each node.
void CRoadNetwork::BeginInteriorPaths(int32_t interiorId)
{
    s_builder.active = true;
    s_builder.interiorId = interiorId;
    s_builder.nodeCount = 0;
    s_builder.exitCount = 0;
    s_builder.slot = -1;
    for (int32_t s = 0; s < kInteriorSlotCount; ++s) {
        if (ms_interiorOwners[s] == -1) {
            s_builder.slot = s;
            break;
        }
    }
}

CNodeAddress CRoadNetwork::AddInteriorPathNode(uint8_t value, const int8_t neighbours[6], float x, float y, float z)
{
    if (!s_builder.active || s_builder.slot < 0 || s_builder.nodeCount >= kMaxInteriorNodes)
        return {};
    const int32_t i = s_builder.nodeCount++;
    s_builder.x[i] = x;
    s_builder.y[i] = y;
    s_builder.z[i] = z;
    s_builder.value[i] = value;
    for (int32_t e = 0; e < kInteriorNeighbours; ++e)
        s_builder.neighbours[i][e] = neighbours ? neighbours[e] : -1;
    // BuildInteriorArea keeps the builder's order, so this address fits the finished node too.
    return {static_cast<uint16_t>(kFirstInteriorArea + s_builder.slot), static_cast<uint16_t>(i)};
}

void CRoadNetwork::LinkInteriorPathNodes(int32_t a, int32_t b)
{
    if (!ValidBuilderNode(a) || !ValidBuilderNode(b))
        return;
    // Both entries are looked up before either is written, so a full node cannot leave a one-sided
    // link.
    const int32_t ea = FreeNeighbourEntry(a), eb = FreeNeighbourEntry(b);
    // A node with all six neighbours taken refuses the link on both sides.
    if (ea < 0 || eb < 0)
        return;
    s_builder.neighbours[a][ea] = static_cast<int8_t>(b);
    s_builder.neighbours[b][eb] = static_cast<int8_t>(a);
}

// Looks for an outdoor footpath node that is not a water node. The 3.0 limits FindNearestNode's
// weighted score, not metres: a level node 5 units due east costs 1.5 plus a fifth of the distance
// to its links.
CNodeAddress CRoadNetwork::FindExitNode(int32_t builderIndex)
{
    if (!ValidBuilderNode(builderIndex))
        return {};
    return FindNearestNode(1, false, false, false, true, s_builder.x[builderIndex], s_builder.y[builderIndex],
                           s_builder.z[builderIndex], 3.0f);
}

void CRoadNetwork::AddInteriorExit(int32_t builderIndex, CNodeAddress outdoor)
{
    if (!ValidBuilderNode(builderIndex) || s_builder.exitCount >= kMaxInteriorExits)
        return;
    s_builder.exitNode[s_builder.exitCount] = builderIndex;
    s_builder.exitOutdoor[s_builder.exitCount] = outdoor;
    ++s_builder.exitCount;
}

// Only cuts the links to and from the node. The node keeps its place, because removing it would
// shift later indices and break addresses already handed out.
void CRoadNetwork::RemoveInteriorPathNode(int32_t builderIndex)
{
    if (!ValidBuilderNode(builderIndex))
        return;
    for (int32_t i = 0; i < s_builder.nodeCount; ++i)
        for (int8_t& e : s_builder.neighbours[i])
            if (i == builderIndex || e == builderIndex)
                e = -1;
}

void CRoadNetwork::BuildInteriorArea()
{
    InteriorBuilder& b = s_builder;
    const int32_t n = b.nodeCount;
    if (!b.active || n == 0 || b.slot < 0) {
        b.active = false;
        return;
    }
    const int32_t areaIndex = kFirstInteriorArea + b.slot;
    const uint16_t area16 = static_cast<uint16_t>(areaIndex);

    // Neighbour entries naming no node are empty.
    for (int32_t i = 0; i < n; ++i)
        for (int8_t& e : b.neighbours[i])
            if (e >= n)
                e = -1;
    // Makes links mutual: if 2 lists 5 but 5 does not list 2, then 2 goes into a free entry of 5.
    // When 5 has none left, the link stays one-way.
    for (int32_t j = 0; j < n; ++j) {
        for (int8_t d : b.neighbours[j]) {
            if (d < 0 || HasNeighbour(d, j))
                continue;
            const int32_t free = FreeNeighbourEntry(d);
            if (free >= 0)
                b.neighbours[d][free] = static_cast<int8_t>(j);
        }
    }
    int32_t links = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int8_t e : b.neighbours[i])
            links += e >= 0;

    // All four arrays are obtained before the network is touched, so a failed allocation leaves
    // the slot unclaimed; the smart pointers release those that did succeed.
    std::unique_ptr<CRoadNode[]> nodes(new (std::nothrow) CRoadNode[n]());
    std::unique_ptr<CNodeAddress[]> targets(new (std::nothrow) CNodeAddress[links + kSpareLinks]);
    std::unique_ptr<uint8_t[]> lengths(new (std::nothrow) uint8_t[links + kSpareLinks]());
    std::unique_ptr<uint8_t[]> flags(new (std::nothrow) uint8_t[links + kSpareLinks]());
    if (!nodes || !targets || !lengths || !flags) {
        b.active = false;
        return;
    }

    // FindRoute rejects start and target nodes of different regions, so an interior takes the
    // region of its first exit's outdoor node. Without a loaded one it gets a number from its
    // slot, such as 102 for slot 2.
    uint8_t region = static_cast<uint8_t>(100 + b.slot);
    if (b.exitCount > 0)
        if (const CRoadNode* o = NodeAt(b.exitOutdoor[0]))
            region = o->region;
    ms_interiorOwners[b.slot] = b.interiorId;

    for (int32_t i = 0; i < n; ++i) {
        CRoadNode& node = nodes[i];
        node.posX = ToEighths(b.x[i]);
        node.posY = ToEighths(b.y[i]);
        node.posZ = ToEighths(b.z[i]);
        node.area = area16;
        node.index = static_cast<uint16_t>(i);
        node.width = 0;
        node.region = region;
        // Searches treat kUnvisited as infinitely far; a smaller value left here would hide the
        // node from them.
        node.routeDistance = kUnvisited;
        node.flags = NODE_SWITCHED_OFF | NODE_SWITCHED_OFF_AT_LOAD | NODE_INTERIOR | (15u << NODE_SPAWN_RATE_SHIFT);
        node.Set(NODE_SCRIPT_MARK, (b.value[i] & 1) != 0);
    }
    int32_t next = 0;
    for (int32_t i = 0; i < n; ++i) {
        CRoadNode& node = nodes[i];
        node.firstLink = static_cast<int16_t>(next);
        for (int8_t d : b.neighbours[i]) {
            if (d < 0)
                continue;
            const CVec3 delta = nodes[d].Position() - node.Position();
            const float dist = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
            targets[next] = {area16, static_cast<uint16_t>(d)};
            // Clamped to 1 to 255 to fit a byte, so 0.4 becomes 1, 7.9 becomes 7 and 300 becomes
            // 255. The lower bound makes each step of a route cost something.
            lengths[next] = dist > 255.0f ? 255 : static_cast<uint8_t>(dist < 1.0f ? 1.0f : dist);
            flags[next] = 0;
            ++next;
            node.SetLinkCount(node.LinkCount() + 1);
        }
    }
    // An empty target is what marks a spare block as free for FreeSpareBlock.
    for (int32_t k = links; k < links + kSpareLinks; ++k)
        targets[k].area = 0xFFFF;

    // Comes before the new pointers are stored, which would otherwise overwrite those of the old
    // area. From here the area owns the released arrays.
    FreeArea(areaIndex);
    CRoadArea& a = ms_areas[areaIndex];
    a.nodes = nodes.release();
    a.navLinks = nullptr;
    a.linkTarget = targets.release();
    a.linkNavLink = nullptr;
    a.linkLength = lengths.release();
    a.linkFlags = flags.release();
    a.nodeCount = static_cast<uint32_t>(n);
    // With no car nodes, the footpath range of KindRange starts at index 0 and covers the entire
    // interior.
    a.carNodeCount = 0;
    a.pedNodeCount = static_cast<uint32_t>(n);
    a.navLinkCount = 0;
    a.linkCount = static_cast<uint32_t>(links);

    // Exits come last because NodeAt and AddLink need the area in place.
    for (int32_t e = 0; e < b.exitCount; ++e) {
        const CNodeAddress inside = {area16, static_cast<uint16_t>(b.exitNode[e])};
        const CNodeAddress outside = b.exitOutdoor[e];
        // Exits join outdoor footpath nodes only, and both directions or neither.
        const CRoadNode* o = NodeAt(outside);
        if (!o || outside.area >= kOutdoorAreaCount || outside.index < ms_areas[outside.area].carNodeCount)
            continue;
        if (!CanAddLink(inside) || !CanAddLink(outside))
            continue;
        AddLink(inside, outside);
        AddLink(outside, inside);
    }
    b.active = false;
}

void CRoadNetwork::RemoveInteriorPaths(int32_t interiorId)
{
    // -1 marks a free slot, not an interior.
    if (interiorId == -1)
        return;
    for (int32_t slot = 0; slot < kInteriorSlotCount; ++slot) {
        if (ms_interiorOwners[slot] != interiorId)
            continue;
        ms_interiorOwners[slot] = -1;
        const int32_t interiorArea = kFirstInteriorArea + slot;
        for (int32_t areaIndex = 0; areaIndex < kOutdoorAreaCount; ++areaIndex) {
            CRoadArea& area = ms_areas[areaIndex];
            if (!area.nodes || !area.linkTarget)
                continue;
            // Exits attach only to footpath nodes, so car nodes are skipped.
            for (uint32_t i = area.carNodeCount; i < area.nodeCount; ++i) {
                CRoadNode& n = area.nodes[i];
                if (!IsRelocated(area, n))
                    continue;
                int32_t count = n.LinkCount();
                int32_t removed = 0;
                bool interiorLeft = false;
                for (int32_t k = 0; k < count;) {
                    const int32_t at = n.firstLink + k;
                    const uint16_t targetArea = area.linkTarget[at].area;
                    if (targetArea == interiorArea) {
                        for (int32_t m = at; m < n.firstLink + count - 1; ++m) {
                            area.linkTarget[m] = area.linkTarget[m + 1];
                            area.linkLength[m] = area.linkLength[m + 1];
                            area.linkFlags[m] = area.linkFlags[m + 1];
                        }
                        --count;
                        ++removed;
                        // k stays put, because the next link has just moved into this position and
                        // must be tested too.
                        continue;
                    }
                    if (targetArea >= kFirstInteriorArea && targetArea < kAreaSlotCount)
                        interiorLeft = true;
                    ++k;
                }
                n.SetLinkCount(count);
                // A link to another interior still needs the block. Otherwise the node can go back
                // to its loaded run: exit links were appended after the copied ones, so the
                // remaining count matches that run again.
                if (removed == 0 || interiorLeft)
                    continue;
                const int32_t block = n.firstLink;
                for (int32_t k = 0; k < kSpareBlockSize; ++k)
                    area.linkTarget[block + k].area = 0xFFFF;
                for (CLinkRelocation& r : ms_relocations[areaIndex]) {
                    if (r.blockStart == block) {
                        n.firstLink = static_cast<int16_t>(r.firstLinkAsLoaded);
                        r = {-1, -1};
                        break;
                    }
                }
            }
        }
        FreeArea(interiorArea);
        CRoadArea& a = ms_areas[interiorArea];
        a.nodeCount = a.carNodeCount = a.pedNodeCount = a.navLinkCount = a.linkCount = 0;
    }
}
