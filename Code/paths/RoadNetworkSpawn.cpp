/*
 * Picks places on the outdoor road and footpath network for spawning, and measures how much road
 * lies around a point. The two footpath searches draw random nodes from the area under the given
 * point, walk their links, try fractions along each link and check the result against the ground
 * height. They return false when their attempts run out, and may have written some outputs by
 * then. The car-node functions instead scan loaded areas for lane length, or search outward for a
 * pair of nodes. The small helpers at the end turn widths, lane counts and seed bits into sideways
 * offsets.
 */
#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/RoadNetwork.h"

namespace {

float Distance2D(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// A point on the link from A to B at fraction f.
CVec3 Between(const CRoadNode& a, const CRoadNode& b, float f)
{
    return a.Position() * (1.0f - f) + b.Position() * f;
}

// A footpath node of the area drawn at random.
CRoadNode* RandomPedNode(const CRoadArea& area, CNodeAddress* address, int32_t areaIndex)
{
    // Footpath nodes follow the car nodes in the array, hence the offset. The modulo needs a
    // nonzero pedNodeCount, which both callers check first.
    const uint32_t index = area.carNodeCount + static_cast<uint32_t>(GameRandom()) % area.pedNodeCount;
    *address = {static_cast<uint16_t>(areaIndex), static_cast<uint16_t>(index)};
    return &area.nodes[index];
}

} // namespace

bool CRoadNetwork::FindPedSpawnPoint(CVec3* position, CNodeAddress* a, CNodeAddress* b, float* fraction,
                                     bool allowSwitchedOff, float x, float y, float minVisibleDistance, float radius,
                                     float minHiddenDistance, float maxHiddenDistance)
{
    // One threshold from 0 to 14 serves the whole search, and both ends of a link need a spawn
    // rate above it. A draw of 0x8000 gives 0.5 * 15 = 7, so rates of 8 and up pass. A rate of 0
    // fails on every draw.
    const int32_t threshold = static_cast<int32_t>((GameRandom() & 0xFFFF) / 65536.0f * 15.0f);
    const int32_t areaIndex = AreaOf(x, y);
    const CRoadArea& area = ms_areas[areaIndex];
    // Squared, to match the squared distance below. The 30 extra units admit a node outside the
    // radius whose link may lead back inside: radius 50 gives 80 * 80 = 6400.
    const float reach = (radius + 30.0f) * (radius + 30.0f);
    for (int32_t attempt = 0; attempt < 300; ++attempt) {
        if (!area.nodes || area.pedNodeCount == 0)
            continue;
        CNodeAddress addrA;
        const CRoadNode* na = RandomPedNode(area, &addrA, areaIndex);
        const float dx = na->X() - x, dy = na->Y() - y;
        if (dx * dx + dy * dy >= reach || threshold >= na->SpawnRate() || na->LinkCount() == 0)
            continue;
        for (int32_t k = 0; k < na->LinkCount(); ++k) {
            const int32_t entry = na->firstLink + k;
            const CNodeAddress addrB = area.linkTarget[entry];
            if (area.linkFlags[entry] & LINK_CROSSING)
                continue;
            // Interior areas are ruled out before the lookup, so a link never leads the search
            // indoors.
            const CRoadNode* nb = addrB.area < kFirstInteriorArea ? NodeAt(addrB) : nullptr;
            if (!nb)
                continue;
            if (!allowSwitchedOff && (na->IsSwitchedOff() || nb->IsSwitchedOff()))
                continue;
            if (threshold >= nb->SpawnRate())
                continue;
            // One end within the radius is enough; the link is dropped only when both lie outside.
            if (Distance2D(na->X(), na->Y(), x, y) >= radius && Distance2D(nb->X(), nb->Y(), x, y) >= radius)
                continue;
            for (int32_t attemptOnLink = 0; attemptOnLink < 5; ++attemptOnLink) {
                // Runs from 0 to 255/256, so the point can fall on A but never quite on B.
                const float f = (GameRandom() & 0xFF) / 256.0f;
                *fraction = f;
                const CVec3 p = Between(*na, *nb, f);
                const float d = Distance2D(p.x, p.y, x, y);
                const bool visible = CGameCamera::SphereInView(p, 2.0f);
                // A point in view must be beyond minVisibleDistance, and may lie as far as twice
                // the radius. A hidden one uses its own distance range and then also passes a coin
                // flip, drawn only once the range fits.
                const bool accept = (visible && minVisibleDistance < d && d < 2.0f * radius) ||
                                    (!visible && minHiddenDistance < d && d < maxHiddenDistance &&
                                     (GameRandom() & 2) == 0);
                if (!accept)
                    continue;
                *a = addrA;
                *b = addrB;
                *position = p;
                uint8_t found = 0;
                // The probe starts 2 units above the link, so ground slightly higher than the path
                // data is still found.
                const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, p.x, p.y, p.z + 2.0f);
                if (!found)
                    continue;
                // A point far off the ground means the footpath data does not match the world here.
                if (std::fabs(ground - p.z) > 3.0f)
                    return false;
                // The ped is put on the real ground rather than on the straight line between the
                // nodes.
                position->z = ground;
                return true;
            }
        }
    }
    return false;
}

// Variant for footpaths above height 900, within 50 units of the point (2500 is 50 squared). It
// ignores spawn rates, crossings, switched-off nodes and the camera. A ground mismatch here only
// moves on to the next try, and position is written on success alone.
bool CRoadNetwork::FindHighPedSpawnPoint(CVec3* position, float* fraction, float x, float y)
{
    const int32_t areaIndex = AreaOf(x, y);
    const CRoadArea& area = ms_areas[areaIndex];
    for (int32_t attempt = 0; attempt < 200; ++attempt) {
        if (!area.nodes || area.pedNodeCount == 0)
            continue;
        CNodeAddress addrA;
        const CRoadNode* na = RandomPedNode(area, &addrA, areaIndex);
        const float dx = na->X() - x, dy = na->Y() - y;
        if (!(na->Z() > 900.0f) || dx * dx + dy * dy >= 2500.0f || na->LinkCount() == 0)
            continue;
        for (int32_t k = 0; k < na->LinkCount(); ++k) {
            const CNodeAddress addrB = area.linkTarget[na->firstLink + k];
            const CRoadNode* nb = addrB.area < kFirstInteriorArea ? NodeAt(addrB) : nullptr;
            if (!nb)
                continue;
            for (int32_t attemptOnLink = 0; attemptOnLink < 5; ++attemptOnLink) {
                const float f = (GameRandom() & 0xFF) / 256.0f;
                *fraction = f;
                const CVec3 p = Between(*na, *nb, f);
                uint8_t found = 0;
                const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, p.x, p.y, p.z + 2.0f);
                if (found && std::fabs(ground - p.z) <= 3.0f) {
                    *position = CVec3(p.x, p.y, ground);
                    return true;
                }
            }
        }
    }
    return false;
}

// Adds up lane length for car nodes in a square reaching 80 units each way from the point, then
// divides by 2500. A 50-unit link with one lane each way adds 50 + 50 = 100, or 0.04 to the
// result. A link counts once for each node in the square that lists it.
float CRoadNetwork::LaneDensityAround(float x, float y)
{
    float sum = 0.0f;
    for (int32_t areaIndex = 0; areaIndex < kOutdoorAreaCount; ++areaIndex) {
        const CRoadArea& area = ms_areas[areaIndex];
        if (!area.nodes)
            continue;
        for (uint32_t i = 0; i < area.carNodeCount; ++i) {
            const CRoadNode& n = area.nodes[i];
            if (!(std::fabs(n.X() - x) < 80.0f && std::fabs(n.Y() - y) < 80.0f))
                continue;
            for (int32_t k = 0; k < n.LinkCount(); ++k) {
                const int32_t entry = n.firstLink + k;
                const CRoadNode* t = NodeAt(area.linkTarget[entry]);
                const CNavLink* nav = NavLinkAt(LinkNavLink(areaIndex, entry));
                // A target or lane record that can't be looked up adds nothing, so the density
                // covers only what is available now.
                if (!t || !nav)
                    continue;
                const float len = Distance2D(n.X(), n.Y(), t->X(), t->Y());
                sum += len * nav->LanesFromA() + len * nav->LanesToA();
            }
        }
    }
    return sum / 2500.0f;
}

void CRoadNetwork::FindSpawnNodePair(bool skipSwitchedOff, float x, float y, float z, CNodeAddress* a,
                                     CNodeAddress* b)
{
    // Marks left by an earlier search would hide nodes from this one, so all loaded areas are
    // cleared first.
    for (CRoadArea& area : ms_areas) {
        if (!area.nodes)
            continue;
        for (uint32_t i = 0; i < area.carNodeCount; ++i)
            area.nodes[i].Set(NODE_SEARCH_MARK, false);
    }
    CNodeAddress found[4];
    int32_t count = 0;
    while (count < 4) {
        const CNodeAddress n = FindNearestNode(0, skipSwitchedOff, true, false, true, x, y, z, 999999.9f);
        CRoadNode* node = NodeAt(n);
        if (!node)
            break;
        // Marking each hit before searching again keeps the four candidates distinct.
        node->Set(NODE_SEARCH_MARK, true);
        found[count++] = n;
    }
    if (count == 0) {
        a->area = 0xFFFF;
        b->area = 0xFFFF;
        return;
    }
    *a = found[0];
    // Candidates come nearest first, so b becomes the closest one with no direct link to a. It is
    // written only if such a node exists.
    for (int32_t i = 1; i < count; ++i) {
        if (!AreNodesLinked(found[0], found[i])) {
            *b = found[i];
            return;
        }
    }
}

CVec3 CRoadNetwork::PedPositionOnNode(CNodeAddress node, uint8_t seed)
{
    const CRoadNode* n = NodeAt(node);
    if (!n)
        return CVec3(0.0f, 0.0f, 0.0f);
    // Each half of the seed gives a step from -7 to 8, the low half for x and the high half for y.
    // With width 16, w is 0.124, and seed 0x2F moves the point by 8 * 0.124 = 0.992 in x and -5 *
    // 0.124 = -0.62 in y.
    const float w = n->width * 0.00775f;
    return CVec3(n->X() + ((seed & 15) - 7) * w, n->Y() + (((seed >> 4) & 15) - 7) * w, n->Z());
}

void CRoadNetwork::SpreadBySeed(CNodeAddress a, CNodeAddress b, uint8_t seed, float* x, float* y)
{
    const CRoadNode* na = NodeAt(a);
    const CRoadNode* nb = NodeAt(b);
    if (!na || !nb)
        return;
    // The narrower node sets the spread, so the offset suits both ends of the link. Seed 0x77
    // leaves x and y unchanged.
    const float w = (na->width < nb->width ? na->width : nb->width) * 0.00775f;
    *x += ((seed & 15) - 7) * w;
    *y += ((seed >> 4) - 7) * w;
}

float CRoadNetwork::LaneOffset(const CNavLink& link)
{
    // With lanes both ways the offset grows with the median, starting from 0.5. A one-way road is
    // shifted back by half a lane for each lane: one lane gives 0, two give -0.5, three give -1.
    const int32_t from = link.LanesFromA(), to = link.LanesToA();
    if (from != 0 && to != 0)
        return link.medianWidth / 86.4f + 0.5f;
    return 0.5f - (from != 0 ? from : to) * 0.5f;
}
