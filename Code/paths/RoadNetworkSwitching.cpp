// Road switching: scripts switch roads and footpaths off and on inside boxes. A switch spreads from each node in the
// box along its road up to the next junction, and the box is kept so that areas loaded later are switched alike.
#include <initializer_list>

#include "Code/paths/RoadNetwork.h"

namespace {

// Nodes with these behaviours are never switched here: they start no spread, receive none and do
// not count towards a junction.
bool IsStoppingPlace(const CRoadNode& n) { return n.Behaviour() == 1 || n.Behaviour() == 2; }

// More than two loaded neighbours that are not stopping places.
bool IsJunction(CNodeAddress address, const CRoadNode& n)
{
    int32_t count = 0;
    for (int32_t k = 0; k < n.LinkCount(); ++k) {
        const CRoadNode* m = CRoadNetwork::NodeAt(CRoadNetwork::LinkTargetOf(address, k));
        if (m && !IsStoppingPlace(*m))
            ++count;
    }
    // Two such neighbours are just the two directions of a plain road, so a junction needs a
    // third.
    return count > 2;
}

bool TargetState(const CRoadNode& n, uint8_t value, bool restore)
{
    // A restore ignores value and returns each node to its own state at load, so neighbouring
    // nodes may end up different.
    return restore ? n.Has(NODE_SWITCHED_OFF_AT_LOAD) : value != 0;
}

bool HasTargetState(const CRoadNode& n, uint8_t value, bool restore)
{
    // Doubles as the visited test of the spread. Each step puts its node in the target state, so a
    // ring of road cannot be followed forever.
    return n.IsSwitchedOff() == TargetState(n, value, restore);
}

// Switches one node and gives the neighbours the switch spreads to: none at a junction, at most one while a chain
// is followed (the node it came from is already switched).
void SwitchNodeAndFollow(CNodeAddress address, CNodeAddress* next1, CNodeAddress* next2, uint8_t value,
                         bool restore)
{
    CRoadNode* n = CRoadNetwork::NodeAt(address);
    *next1 = CNodeAddress{};
    if (next2)
        *next2 = CNodeAddress{};
    if (!n)
        return;
    // Switching comes before the junction test, so a junction that is itself a starting node
    // changes too, though nothing spreads from it.
    n->Set(NODE_SWITCHED_OFF, TargetState(*n, value, restore));
    if (n->LinkCount() == 0 || IsJunction(address, *n))
        return;
    for (int32_t k = 0; k < n->LinkCount(); ++k) {
        const CNodeAddress ma = CRoadNetwork::LinkTargetOf(address, k);
        const CRoadNode* m = CRoadNetwork::NodeAt(ma);
        // A neighbouring junction is not entered, so the switch stops one node short of it.
        if (!m || IsStoppingPlace(*m) || HasTargetState(*m, value, restore) ||
            (m->LinkCount() > 0 && IsJunction(ma, *m)))
            continue;
        if (next1->IsNone())
            *next1 = ma;
        else if (next2)
            *next2 = ma;
    }
}

bool InBox(const CVec3& p, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    // Bounds are inclusive on every side, and each minimum must not exceed its maximum or nothing
    // matches.
    return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax && p.z >= zmin && p.z <= zmax;
}

} // namespace

void CRoadNetwork::SwitchNodesInArea(uint8_t value, uint8_t kind, int32_t area, bool restore, float xmin, float xmax,
                                     float ymin, float ymax, float zmin, float zmax)
{
    if (!IsAreaLoaded(area))
        return;
    const CRoadArea& a = ms_areas[area];
    // Bit 0 of kind selects the car nodes at the front of the array; without it the footpath nodes
    // behind them are taken. With 100 car nodes out of 250, that is 0 to 99 or 100 to 249.
    const uint32_t first = (kind & 1) ? 0 : a.carNodeCount;
    const uint32_t end = (kind & 1) ? a.carNodeCount : a.nodeCount;
    for (uint32_t i = first; i < end && i < a.nodeCount; ++i) {
        const CRoadNode& n = a.nodes[i];
        // Only the starting node has to be in the box; the spread may run well outside it. A node
        // already in the target state starts no spread.
        if (!InBox(n.Position(), xmin, xmax, ymin, ymax, zmin, zmax) || IsStoppingPlace(n) ||
            HasTargetState(n, value, restore))
            continue;
        CNodeAddress next1, next2;
        SwitchNodeAndFollow({static_cast<uint16_t>(area), static_cast<uint16_t>(i)}, &next1, &next2, value, restore);
        // Follows both directions away from the start in turn. The address goes in by value while
        // chain receives the next one, so a single variable carries the walk until it comes back
        // empty.
        for (CNodeAddress* chain : {&next1, &next2})
            while (chain->IsValid())
                SwitchNodeAndFollow(*chain, chain, nullptr, value, restore);
    }
}

void CRoadNetwork::SwitchRoadsInBox(uint8_t value, uint8_t kind, bool restore, float xmin, float xmax, float ymin,
                                    float ymax, float zmin, float zmax)
{
    for (int32_t area = 0; area < kOutdoorAreaCount; ++area)
        SwitchNodesInArea(value, kind, area, restore, xmin, xmax, ymin, ymax, zmin, zmax);
    // Boxes inside the new one are covered by it.
    for (int32_t b = 0; b < ms_switchBoxCount;) {
        const CRoadSwitchBox& s = ms_switchBoxes[b];
        if (s.xmin >= xmin && s.ymin >= ymin && s.zmin >= zmin && s.xmax <= xmax && s.ymax <= ymax && s.zmax <= zmax) {
            // Closing the gap keeps the remaining boxes in the order they were added. The index
            // stays put because the next box has just moved into this slot.
            for (int32_t k = b + 1; k < ms_switchBoxCount; ++k)
                ms_switchBoxes[k - 1] = ms_switchBoxes[k];
            --ms_switchBoxCount;
        } else {
            ++b;
        }
    }
    // A restore records nothing, since the load-time state needs no box to bring it about. With
    // the list full, the loaded nodes have still been switched but the box is not kept.
    if (!restore && ms_switchBoxCount < kMaxSwitchBoxes)
        ms_switchBoxes[ms_switchBoxCount++] = {xmin, xmax, ymin, ymax, zmin, zmax, value, kind};
}

void CRoadNetwork::SwitchPedRoadsInBox(uint8_t value, bool restore, float xmin, float xmax, float ymin, float ymax,
                                       float zmin, float zmax)
{
    SwitchRoadsInBox(value, 0, restore, xmin, xmax, ymin, ymax, zmin, zmax);
}

void CRoadNetwork::TrimSwitchBoxes()
{
    // Keeps the oldest entries and drops those added after them. Nodes already switched by a
    // dropped box stay as they are.
    if (ms_switchBoxCount > kKeptSwitchBoxes)
        ms_switchBoxCount = kKeptSwitchBoxes;
}

void CRoadNetwork::MarkNearestCarNode(float x, float y, float z)
{
    // The distance limit is so large that in practice any node found will do; if there is none,
    // nothing is marked.
    if (CRoadNode* n = NodeAt(FindNearestNode(0, false, false, false, false, x, y, z, 999999.9f)))
        n->Set(NODE_SCRIPT_MARK, true);
}

void CRoadNetwork::ClearCarNodeMarks()
{
    for (int32_t area = 0; area < kOutdoorAreaCount; ++area) {
        if (!IsAreaLoaded(area))
            continue;
        const CRoadArea& a = ms_areas[area];
        // Covers only the car nodes at the front of each loaded outdoor area.
        for (uint32_t i = 0; i < a.carNodeCount && i < a.nodeCount; ++i)
            a.nodes[i].Set(NODE_SCRIPT_MARK, false);
    }
}

void CRoadNetwork::SetNavLinkMarks(uint8_t value, float xmin, float xmax, float ymin, float ymax)
{
    for (int32_t area = 0; area < kOutdoorAreaCount; ++area) {
        if (!IsAreaLoaded(area) || !ms_areas[area].navLinks)
            continue;
        const CRoadArea& a = ms_areas[area];
        for (uint32_t i = 0; i < a.navLinkCount; ++i) {
            CNavLink& l = a.navLinks[i];
            // Link positions are stored in eighths of a unit: posX 800 is x = 100. Unlike the node
            // boxes, a link exactly on the border is left out.
            const float x = l.posX * 0.125f, y = l.posY * 0.125f;
            if (x > xmin && x < xmax && y > ymin && y < ymax)
                l.laneBits = static_cast<uint16_t>(value ? (l.laneBits | NAVLINK_SCRIPT_MARK)
                                                         : (l.laneBits & ~NAVLINK_SCRIPT_MARK));
        }
    }
}
