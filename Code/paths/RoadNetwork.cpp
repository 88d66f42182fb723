/*
 * Loads the road network's outdoor areas from streams, decides which stay in memory, and answers
 * questions about nodes and links. UpdateAreaStreaming turns positions into a grid of wanted areas
 * and sends requests and removals to the resource streamer; LoadArea parses an arriving stream
 * into the static area slots and UnloadArea empties them. A slot's node pointer doubles as its
 * loaded flag. Queries turn addresses into pointers through NodeAt and NavLinkAt, which give null
 * for absent areas, so an area leaving memory makes answers fall back to none, false or zero.
 */
#include "Code/paths/RoadNetwork.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsByteReader.h"

// The default member values make this the none address. The header's extern declaration gives the
// const external linkage; without it the name would be local to this source file.
const CNodeAddress kExcludedRouteNode = {};

CRoadArea CRoadNetwork::ms_areas[kAreaSlotCount] = {};
CLinkRelocation CRoadNetwork::ms_relocations[kOutdoorAreaCount][kRelocationsPerArea] = {};
// Written out because zero would be a valid-looking owner. The list must keep one -1 per interior
// slot, as omitted entries become 0.
int32_t CRoadNetwork::ms_interiorOwners[kInteriorSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
CRoadSwitchBox CRoadNetwork::ms_switchBoxes[kMaxSwitchBoxes] = {};
int32_t CRoadNetwork::ms_switchBoxCount = 0;
bool CRoadNetwork::ms_loadBoxOn = false;
float CRoadNetwork::ms_loadBox[4] = {};
bool CRoadNetwork::ms_pointRequestPending = false;
CVec3 CRoadNetwork::ms_pointRequest = {0.0f, 0.0f, 0.0f};
CRoadNode* CRoadNetwork::ms_buckets[kRouteBuckets] = {};
int32_t CRoadNetwork::ms_queuedCount = 0;
int32_t CRoadNetwork::ms_behaviourCursor = 0;

namespace {

constexpr uint32_t kNodeRecordSize = 28;
// A size in the stream, not sizeof(CNavLink): laneBits sits at odd offset 11 there, whereas the
// struct aligns it. Records are therefore read field by field.
constexpr uint32_t kNavLinkRecordSize = 14;
constexpr uint32_t kCountsSize = 20;
constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

// A 2-D unit vector; the zero vector becomes (1, 0).
void Unit2(float dx, float dy, float* ux, float* uy)
{
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two nodes at the same position would otherwise divide zero by zero and spread NaN into
    // headings and roadside points.
    if (len == 0.0f) {
        *ux = 1.0f;
        *uy = 0.0f;
        return;
    }
    *ux = dx / len;
    *uy = dy / len;
}

// Marks the areas overlapping a square or box.
void MarkBox(bool grid[CRoadNetwork::kOutdoorAreaCount], float xmin, float xmax, float ymin, float ymax)
{
    // Both ends are inclusive and clamped, so a box off the map still marks border areas. For x
    // from -350 to 350, 2650 / 750 gives column 3 and 3350 / 750 gives column 4.
    const int32_t c0 = CRoadNetwork::AreaColumnOf(xmin), c1 = CRoadNetwork::AreaColumnOf(xmax);
    const int32_t r0 = CRoadNetwork::AreaRowOf(ymin), r1 = CRoadNetwork::AreaRowOf(ymax);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            grid[r * 8 + c] = true;
}

// For v = 800, 3800 / 750 = 5.07 gives cell 5; v = 3000 gives 8, clamped to 7.
int32_t ClampedCell(float v)
{
    // Truncation toward zero first, then the clamp: every point belongs to one of the 8 columns or rows.
    const float t = std::trunc((v + 3000.0f) / CRoadNetwork::kAreaSize);
    // Written as a negated comparison so that NaN also lands in cell 0 and never reaches the
    // integer cast.
    if (!(t > 0.0f))
        return 0;
    return t >= 7.0f ? 7 : static_cast<int32_t>(t);
}

// The entry of `from`'s links whose target is `to`, or -1.
int32_t LinkEntryTo(const CRoadArea& area, const CRoadNode& from, CNodeAddress to)
{
    // The first match wins. The result indexes the area's link tables directly, not the node's own
    // links, so it must be used with the same area.
    for (int32_t k = 0; k < from.LinkCount(); ++k)
        if (area.linkTarget[from.firstLink + k] == to)
            return from.firstLink + k;
    return -1;
}

} // namespace

int32_t CRoadNetwork::AreaColumnOf(float x) { return ClampedCell(x); }
int32_t CRoadNetwork::AreaRowOf(float y) { return ClampedCell(y); }

// Pointers obtained from NodeAt or NavLinkAt dangle after this, while addresses can simply be
// looked up again. The counts keep their old values, so a reader must test the pointers before
// trusting a count.
void CRoadNetwork::FreeArea(int32_t area)
{
    CRoadArea& a = ms_areas[area];
    delete[] a.nodes;
    delete[] a.navLinks;
    delete[] a.linkTarget;
    delete[] a.linkNavLink;
    delete[] a.linkLength;
    delete[] a.linkFlags;
    a.nodes = nullptr;
    a.navLinks = nullptr;
    a.linkTarget = nullptr;
    a.linkNavLink = nullptr;
    a.linkLength = nullptr;
    a.linkFlags = nullptr;
}

void CRoadNetwork::Init()
{
    for (int32_t area = 0; area < kAreaSlotCount; ++area)
        FreeArea(area);
    ms_switchBoxCount = 0;
    ms_loadBoxOn = false;
    for (int32_t& owner : ms_interiorOwners)
        owner = -1;
}

void CRoadNetwork::ResetForNewGame()
{
    ms_loadBoxOn = false;
    ms_switchBoxCount = 0;
}

// Everything is parsed into local owners and published only after the last check, so a refused
// stream leaves the slot empty rather than half filled. An area already in the slot is freed first
// and is not brought back on failure.
bool CRoadNetwork::LoadArea(SgStream* stream, int32_t area)
{
    if (!stream || area < 0 || area >= kOutdoorAreaCount)
        return false;
    if (IsAreaLoaded(area))
        FreeArea(area);

    uint8_t head[kCountsSize];
    if (SgStreamRead(stream, head, kCountsSize) != kCountsSize)
        return false;
    // A node count of at most 0xFFFF keeps each index within 16 bits, the highest being 65534.
    const uint32_t nodeCount = OsReadLE32(head), carNodeCount = OsReadLE32(head + 4), pedNodeCount = OsReadLE32(head + 8);
    const uint32_t navLinkCount = OsReadLE32(head + 12), linkCount = OsReadLE32(head + 16);

    // Counts that do not add up, or tables longer than the stream still holds, refuse the area.
    if (static_cast<uint64_t>(carNodeCount) + pedNodeCount != nodeCount || nodeCount > 0xFFFF)
        return false;
    // Each entry takes 4 bytes of target, 1 of length and 1 of flags, spares included; the 2-byte
    // navigation addresses have no spares. With 100 links that is 292 * 6 + 200 = 1952 bytes. The
    // 64-bit arithmetic keeps huge counts from wrapping past the size check.
    const uint64_t linkBytes = linkCount ? (uint64_t(linkCount) + kSpareLinks) * 6 + uint64_t(linkCount) * 2 : 0;
    const uint64_t need =
        uint64_t(nodeCount) * kNodeRecordSize + uint64_t(navLinkCount) * kNavLinkRecordSize + linkBytes;
    // Tested before allocating, so a corrupt count cannot ask for gigabytes.
    if (need > SgStreamBytesLeft(stream))
        return false;

    std::unique_ptr<uint8_t[]> raw(need ? new (std::nothrow) uint8_t[need] : nullptr);
    if (need && (!raw || SgStreamRead(stream, raw.get(), static_cast<uint32_t>(need)) != need))
        return false;

    const uint32_t tableEntries = linkCount ? linkCount + kSpareLinks : 0;
    // An area without nodes still gets one element: a null array would read as not loaded, and
    // streaming would keep requesting it.
    std::unique_ptr<CRoadNode[]> nodes(new (std::nothrow) CRoadNode[nodeCount ? nodeCount : 1]());
    std::unique_ptr<CNavLink[]> navLinks(navLinkCount ? new (std::nothrow) CNavLink[navLinkCount]() : nullptr);
    std::unique_ptr<CNodeAddress[]> targets(linkCount ? new (std::nothrow) CNodeAddress[tableEntries] : nullptr);
    std::unique_ptr<CNavLinkAddress[]> navOfLink(linkCount ? new (std::nothrow) CNavLinkAddress[linkCount] : nullptr);
    std::unique_ptr<uint8_t[]> lengths(linkCount ? new (std::nothrow) uint8_t[tableEntries] : nullptr);
    std::unique_ptr<uint8_t[]> linkFlags(linkCount ? new (std::nothrow) uint8_t[tableEntries] : nullptr);
    if (!nodes || (navLinkCount && !navLinks) || (linkCount && (!targets || !navOfLink || !lengths || !linkFlags)))
        return false;

    // The loops below share this cursor, so their order is the stream's layout: nodes, navigation
    // links, targets, navigation addresses, lengths, flags.
    const uint8_t* p = raw.get();
    for (uint32_t i = 0; i < nodeCount; ++i, p += kNodeRecordSize) {
        CRoadNode& n = nodes[i];
        n.listNext = nullptr;
        n.listPrev = nullptr;
        n.posX = static_cast<int16_t>(OsReadLE16(p + 8));
        n.posY = static_cast<int16_t>(OsReadLE16(p + 10));
        n.posZ = static_cast<int16_t>(OsReadLE16(p + 12));
        n.routeDistance = static_cast<int16_t>(OsReadLE16(p + 14));
        n.firstLink = static_cast<int16_t>(OsReadLE16(p + 16));
        // The node's own address is where it is loaded; searches reach nodes by it.
        n.area = static_cast<uint16_t>(area);
        n.index = static_cast<uint16_t>(i);
        n.width = p[22];
        n.region = p[23];
        // The third byte supplies bits 16 to 23: 0x53 there gives spawn rate 3 and behaviour 5.
        n.flags = OsReadLE16(p + 24) | (static_cast<uint32_t>(p[26]) << 16);
        // A node's links must lie inside the loaded link tables.
        const int32_t links = n.LinkCount();
        // The limit is linkCount, not the longer table size, because the navigation addresses end
        // there. First link 98 with 3 links needs 101 entries and is refused when linkCount is
        // 100.
        if (links > 0 && (n.firstLink < 0 || static_cast<uint32_t>(n.firstLink) + links > linkCount))
            return false;
    }
    for (uint32_t i = 0; i < navLinkCount; ++i, p += kNavLinkRecordSize) {
        CNavLink& l = navLinks[i];
        l.posX = static_cast<int16_t>(OsReadLE16(p));
        l.posY = static_cast<int16_t>(OsReadLE16(p + 2));
        l.nodeAArea = OsReadLE16(p + 4);
        l.nodeAIndex = OsReadLE16(p + 6);
        l.dirX = static_cast<int8_t>(p[8]);
        l.dirY = static_cast<int8_t>(p[9]);
        l.medianWidth = p[10];
        l.laneBits = OsReadLE16(p + 11);
        l.spare = p[13];
    }
    if (linkCount) {
        for (uint32_t k = 0; k < tableEntries; ++k, p += 4)
            targets[k] = CNodeAddress::FromRaw(OsReadLE32(p));
        for (uint32_t k = 0; k < linkCount; ++k, p += 2)
            navOfLink[k].value = OsReadLE16(p);
        std::memcpy(lengths.get(), p, tableEntries);
        p += tableEntries;
        std::memcpy(linkFlags.get(), p, tableEntries);
    }

    // No failure can occur from here on, so ownership passes to the slot.
    CRoadArea& a = ms_areas[area];
    a.nodes = nodes.release();
    a.navLinks = navLinks.release();
    a.linkTarget = targets.release();
    a.linkNavLink = navOfLink.release();
    a.linkLength = lengths.release();
    a.linkFlags = linkFlags.release();
    a.nodeCount = nodeCount;
    a.carNodeCount = carNodeCount;
    a.pedNodeCount = pedNodeCount;
    a.navLinkCount = navLinkCount;
    a.linkCount = linkCount;

    // The loaded state must be recorded before the switch boxes are applied, or a later restore
    // would return to the switched state.
    for (uint32_t i = 0; i < nodeCount; ++i)
        a.nodes[i].Set(NODE_SWITCHED_OFF_AT_LOAD, a.nodes[i].IsSwitchedOff());
    for (int32_t b = 0; b < ms_switchBoxCount; ++b) {
        const CRoadSwitchBox& box = ms_switchBoxes[b];
        SwitchNodesInArea(box.value, box.kind, area, false, box.xmin, box.xmax, box.ymin, box.ymax, box.zmin,
                          box.zmax);
    }
    // Old relocation records describe link tables that have just been replaced.
    for (CLinkRelocation& r : ms_relocations[area])
        r = {-1, -1};
    return true;
}

void CRoadNetwork::UnloadArea(int32_t area)
{
    if (area >= 0 && area < kOutdoorAreaCount)
        FreeArea(area);
}

// Requests what is wanted but absent and removes what is loaded but unwanted. The timer lets a
// pass through when time goes from 1023 to 1024, as the shifted value changes from 1 to 2; a
// pending point request does not wait for it.
void CRoadNetwork::UpdateAreaStreaming(bool force)
{
    // Once per 512 ms of game time: the current and previous frame times differ in bit 9 or above.
    if (!force && !ms_pointRequestPending && (CFrameClock::gameTimeMs >> 9) == (CFrameClock::history[0] >> 9))
        return;

    bool wanted[kOutdoorAreaCount] = {};
    bool held[kOutdoorAreaCount] = {};
    if (CPlayerRecord::GetPed(-1)) {
        const CVec3 p = CPlayerRecord::GetPosition(-1);
        MarkBox(wanted, p.x - 350.0f, p.x + 350.0f, p.y - 350.0f, p.y + 350.0f);
    }
    // A point request counts for a single pass. An area wanted only by it is removed by a later
    // pass once loaded.
    if (ms_pointRequestPending) {
        const CVec3& p = ms_pointRequest;
        MarkBox(wanted, p.x - 300.0f, p.x + 300.0f, p.y - 300.0f, p.y + 300.0f);
        ms_pointRequestPending = false;
    }
    if (CEntityPool* pool = CEntityPools::ms_vehiclePool) {
        for (int32_t i = 0; i < pool->m_count; ++i) {
            const CVehicleEntity* v = static_cast<const CVehicleEntity*>(CEntityPools::VehicleAt(i));
            // Free pool slots give null; a vehicle that passes both filters keeps the areas around
            // itself in memory.
            if (!v || v->creationSource != 2)
                continue;
            const int32_t kind = v->vehicleKind;
            if (kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 8)
                continue;
            const CVec3 p = v->GetPosition();
            MarkBox(wanted, p.x - 300.0f, p.x + 300.0f, p.y - 300.0f, p.y + 300.0f);
        }
    }
    if (ms_loadBoxOn) {
        // The box goes into both grids: the first causes the request, the second only selects its
        // flag.
        MarkBox(wanted, ms_loadBox[0], ms_loadBox[1], ms_loadBox[2], ms_loadBox[3]);
        MarkBox(held, ms_loadBox[0], ms_loadBox[1], ms_loadBox[2], ms_loadBox[3]);
    }
    for (int32_t n = 0; n < kOutdoorAreaCount; ++n) {
        const bool loaded = IsAreaLoaded(n);
        if (wanted[n] && !loaded)
            CResourceStreamer::RequestResource(kFirstAreaResourceId + n, held[n] ? RESFLAG_MISSION_HOLD : RESFLAG_KEEP);
        else if (!wanted[n] && loaded)
            CResourceStreamer::RemoveResource(kFirstAreaResourceId + n);
    }
}

// Forces a pass at once, whereas ClearLoadBox merely drops the flag and leaves removal to the next
// pass.
void CRoadNetwork::SetLoadBox(float xmin, float xmax, float ymin, float ymax)
{
    ms_loadBoxOn = true;
    ms_loadBox[0] = xmin;
    ms_loadBox[1] = xmax;
    ms_loadBox[2] = ymin;
    ms_loadBox[3] = ymax;
    UpdateAreaStreaming(true);
}

// Holds one point only, so a second call before the next pass replaces the first. The height is
// stored, but area selection ignores it.
void CRoadNetwork::RequestLoadAtPoint(float x, float y, float z)
{
    ms_pointRequestPending = true;
    ms_pointRequest = CVec3(x, y, z);
}

// Nothing is remembered here, so the next streaming pass may remove these areas again unless
// another source wants them.
void CRoadNetwork::RequestAreasAroundPoint(float x, float y)
{
    bool marked[kOutdoorAreaCount] = {};
    MarkBox(marked, x - 350.0f, x + 350.0f, y - 350.0f, y + 350.0f);
    for (int32_t n = 0; n < kOutdoorAreaCount; ++n)
        if (marked[n])
            CResourceStreamer::RequestResource(kFirstAreaResourceId + n, 0);
}

// Expects ordered bounds: a reversed pair can leave the loops without a cell to test and yield
// true.
bool CRoadNetwork::AreAreasLoaded(float xmin, float xmax, float ymin, float ymax)
{
    for (int32_t c = AreaColumnOf(xmin); c <= AreaColumnOf(xmax); ++c)
        for (int32_t r = AreaRowOf(ymin); r <= AreaRowOf(ymax); ++r)
            if (!IsAreaLoaded(r * 8 + c))
                return false;
    return true;
}

void CRoadNetwork::RemoveAllAreas()
{
    for (int32_t n = 0; n < kOutdoorAreaCount; ++n) {
        if (!IsAreaLoaded(n))
            continue;
        CResourceStreamer::RemoveResource(kFirstAreaResourceId + n);
        // An area the streamer no longer knows as loaded is freed here.
        if (IsAreaLoaded(n))
            FreeArea(n);
    }
}

// Measures in the plane, ignoring height, and strictly, so radius 0 finds nothing. Car nodes fill
// the front of each node array, hence the loop bound. False can also mean that the area is not
// loaded.
bool CRoadNetwork::IsWaterNodeNear(float x, float y, float radius)
{
    for (int32_t area = 0; area < kOutdoorAreaCount; ++area) {
        const CRoadArea& a = ms_areas[area];
        if (!a.nodes)
            continue;
        for (uint32_t i = 0; i < a.carNodeCount; ++i) {
            const CRoadNode& n = a.nodes[i];
            if (!n.IsWaterNode())
                continue;
            const float dx = n.X() - x, dy = n.Y() - y;
            if (std::sqrt(dx * dx + dy * dy) < radius)
                return true;
        }
    }
    return false;
}

// The none address needs no test of its own, since area 0xFFFF fails the range check.
CRoadNode* CRoadNetwork::NodeAt(CNodeAddress node)
{
    if (node.area >= kAreaSlotCount)
        return nullptr;
    CRoadArea& a = ms_areas[node.area];
    if (!a.nodes || node.index >= a.nodeCount)
        return nullptr;
    return &a.nodes[node.index];
}

// Six area bits reach at most 63, so the slot index needs no range check and interior areas cannot
// be addressed. Value 0x1407 means area 5, index 7.
const CNavLink* CRoadNetwork::NavLinkAt(CNavLinkAddress link)
{
    if (link.IsNone())
        return nullptr;
    const CRoadArea& a = ms_areas[link.Area()];
    // A navigation link counts only while its area's node array is loaded.
    if (!a.nodes || !a.navLinks || link.Index() >= a.navLinkCount)
        return nullptr;
    return &a.navLinks[link.Index()];
}

// Accepts the -1 of a failed link lookup and answers none, which NavLinkBetween relies on.
CNavLinkAddress CRoadNetwork::LinkNavLink(int32_t area, int32_t entry)
{
    if (area < 0 || area >= kAreaSlotCount)
        return {};
    const CRoadArea& a = ms_areas[area];
    if (!a.nodes || !a.linkNavLink || entry < 0 || static_cast<uint32_t>(entry) >= a.linkCount)
        return {};
    return a.linkNavLink[entry];
}

CNodeAddress CRoadNetwork::LinkTargetOf(CNodeAddress node, int32_t k)
{
    const CRoadNode* n = NodeAt(node);
    if (!n || k < 0 || k >= n->LinkCount())
        return {};
    return ms_areas[node.area].linkTarget[n->firstLink + k];
}

// The origin returned for an absent node looks like a real position; a caller that must tell them
// apart needs NodeAt.
CVec3 CRoadNetwork::NodePosition(CNodeAddress node)
{
    const CRoadNode* n = NodeAt(node);
    return n ? n->Position() : CVec3(0.0f, 0.0f, 0.0f);
}

CVec3 CRoadNetwork::RoadsidePoint(CNodeAddress node, bool* loaded)
{
    const CRoadNode* n = NodeAt(node);
    if (!n) {
        *loaded = false;
        return CVec3(0.0f, 0.0f, 0.0f);
    }
    *loaded = true;
    const CRoadNode* t = n->LinkCount() > 0 ? NodeAt(LinkTargetOf(node, 0)) : nullptr;
    // Without a width or a loaded first neighbour there is no sideways direction, so the node
    // itself serves and still counts as loaded.
    if (n->width == 0 || !t)
        return n->Position();
    float dx, dy;
    Unit2(t->X() - n->X(), t->Y() - n->Y(), &dx, &dy);
    // The same side of the road whichever way the first link points.
    if (dx < 0.0f) {
        dx = -dx;
        dy = -dy;
    }
    // Width 32 gives 2 + 2.7 = 4.7 units. For a node at the origin, a first link pointing along +X
    // or -X gives (0, 4.7) either way.
    const float offset = n->width * 0.0625f + 2.7f;
    return CVec3(n->X() - offset * dy, n->Y() + offset * dx, n->Z());
}

// The point lies to the right of travel from a to b, so swapping the nodes gives the other side of
// the road. The heading is 0 towards +Y and -90 towards +X, and is left unwritten when either node
// is absent.
CVec3 CRoadNetwork::RoadsidePointOfLink(CNodeAddress a, CNodeAddress b, float* heading, bool* loaded)
{
    const CRoadNode* na = NodeAt(a);
    const CRoadNode* nb = NodeAt(b);
    if (!na || !nb) {
        *loaded = false;
        return CVec3(0.0f, 0.0f, 0.0f);
    }
    *loaded = true;
    *heading = std::atan2(-(nb->X() - na->X()), nb->Y() - na->Y()) * kRadiansToDegrees;
    if (na->width == 0)
        return na->Position();
    float dx, dy;
    Unit2(nb->X() - na->X(), nb->Y() - na->Y(), &dx, &dy);
    const float offset = na->width * 0.0625f + 2.7f;
    return CVec3(na->X() + offset * dy, na->Y() - offset * dx, na->Z());
}

// Takes the first link with lanes leading away from the node; the last link is the fallback and
// its lanes are not examined.
float CRoadNetwork::NodeTrafficHeading(CNodeAddress node)
{
    const CRoadNode* n = NodeAt(node);
    if (!n || n->LinkCount() == 0)
        return 0.0f;
    const CRoadArea& a = ms_areas[node.area];
    int32_t chosen = n->LinkCount() - 1;
    for (int32_t k = 0; k < n->LinkCount() - 1; ++k) {
        const CNavLink* nav = NavLinkAt(LinkNavLink(node.area, n->firstLink + k));
        // Lane counts are stored relative to node A, so the side must be chosen first. Lane bits
        // 0x11 mean two lanes leaving A and one leaving the other end.
        if (nav && (nav->NodeA() == node ? nav->LanesFromA() : nav->LanesToA()) != 0) {
            chosen = k;
            break;
        }
    }
    const CRoadNode* t = NodeAt(a.linkTarget[n->firstLink + chosen]);
    if (!t)
        return 0.0f;
    float dx, dy;
    Unit2(t->X() - n->X(), t->Y() - n->Y(), &dx, &dy);
    return std::atan2(-dx, dy) * kRadiansToDegrees;
}

// Looks only in a's links, so the answer depends on direction, and b's area need not be loaded.
bool CRoadNetwork::AreNodesLinked(CNodeAddress a, CNodeAddress b)
{
    const CRoadNode* n = NodeAt(a);
    return n && LinkEntryTo(ms_areas[a.area], *n, b) >= 0;
}

CNavLinkAddress CRoadNetwork::NavLinkBetween(CNodeAddress a, CNodeAddress b)
{
    const CRoadNode* n = NodeAt(a);
    if (!n || !NodeAt(b))
        return {};
    return LinkNavLink(a.area, LinkEntryTo(ms_areas[a.area], *n, b));
}

bool CRoadNetwork::IsCrossing(CNodeAddress a, CNodeAddress b)
{
    const CRoadNode* n = NodeAt(a);
    if (!n || !NodeAt(b) || n->LinkCount() == 0)
        return false;
    const int32_t entry = LinkEntryTo(ms_areas[a.area], *n, b);
    // The entry test must come first, as -1 would index before the table. Unlike navigation
    // addresses, flags also exist for spare entries.
    return entry >= 0 && (ms_areas[a.area].linkFlags[entry] & LINK_CROSSING) != 0;
}

bool CRoadNetwork::IsLightCrossing(CNodeAddress a, CNodeAddress b)
{
    const CRoadNode* n = NodeAt(a);
    if (!n || !NodeAt(b) || n->LinkCount() == 0)
        return false;
    const int32_t entry = LinkEntryTo(ms_areas[a.area], *n, b);
    return entry >= 0 && (ms_areas[a.area].linkFlags[entry] & LINK_LIGHT_CROSSING) != 0;
}

// One matching link, ahead or behind, is enough. Links that cannot be resolved count as not
// matching, so the answer may change as areas stream in or out.
bool CRoadNetwork::IsVehicleOnQuietLink(const CVehicleEntity* vehicle)
{
    if (!vehicle || vehicle->GetStatus() != 2)
        return false;
    const CVehicleDriveState& d = vehicle->driveState;
    const CNavLink* ahead = NavLinkAt(NavLinkBetween(d.currentNode, d.nextNode));
    const CNavLink* behind = NavLinkAt(NavLinkBetween(d.previousNode, d.currentNode));
    return (ahead && (ahead->laneBits & 0x300)) || (behind && (behind->laneBits & 0x300));
}
