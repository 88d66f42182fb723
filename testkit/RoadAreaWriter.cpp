/*
 * Turns a road network held as flat lists of nodes, links and navigation links into one binary
 * resource per area. Handles are positions in those lists. Reindex maps them to an area and an
 * index within it, and the addresses written come from that map. BuildArea gathers what belongs to
 * one area and writes it, and AddToArchive does so for a range of areas. Add every node before
 * reading an address, since a later car node shifts the footpath indices of its area.
 */
#include "testkit/RoadAreaWriter.h"

#include <cmath>
#include <string>

#include "testkit/ArchiveWriter.h"
#include "testkit/ByteWriter.h"

namespace testkit {

namespace {

// One axis of the 8 by 8 grid, with points outside it put in the edge cells. For v = 100, 3100 /
// 750 = 4.13 gives cell 4; for v = -3500 the result is cell 0.
int32_t Cell(float v)
{
    const float t = std::trunc((v + 3000.0f) / 750.0f);
    return t <= 0.0f ? 0 : (t >= 7.0f ? 7 : static_cast<int32_t>(t));
}

// Fixed point with eight steps per unit, rounded to the nearest: 10.3 becomes 82. The 16 bits
// reach from -4096 to just under 4096.
int16_t Eighths(float v) { return static_cast<int16_t>(std::lround(v * 8.0f)); }

} // namespace

// Rows follow y and columns x: the point (100, -2000) is in row 1, column 4, so area 12.
int32_t RoadAreaOf(float x, float y) { return Cell(y) * 8 + Cell(x); }

int32_t RoadNetworkWriter::AddNode(const NodeRecord& node)
{
    m_nodes.push_back(node);
    return static_cast<int32_t>(m_nodes.size() - 1);
}

int32_t RoadNetworkWriter::AddCarNode(float x, float y, float z, uint32_t flags)
{
    NodeRecord n;
    n.x = x;
    n.y = y;
    n.z = z;
    n.flags = flags;
    return AddNode(n);
}

int32_t RoadNetworkWriter::AddPedNode(float x, float y, float z, uint32_t flags)
{
    NodeRecord n;
    n.pedestrian = true;
    n.x = x;
    n.y = y;
    n.z = z;
    n.width = 32;
    n.flags = flags;
    return AddNode(n);
}

// Handles are resolved only when an area is built, so a link may name a node that is added later.
void RoadNetworkWriter::Link(int32_t from, int32_t to, uint8_t cost, uint8_t flags, int32_t navLink)
{
    m_links.push_back({from, to, cost, flags, navLink});
}

void RoadNetworkWriter::Connect(int32_t a, int32_t b, uint8_t cost, uint8_t flags, int32_t navLink)
{
    Link(a, b, cost, flags, navLink);
    Link(b, a, cost, flags, navLink);
}

int32_t RoadNetworkWriter::AddNavLink(int32_t nodeA, int32_t nodeB, uint8_t lanesToA, uint8_t lanesFromA,
                                      uint8_t medianWidth, uint16_t extraBits)
{
    m_navLinks.push_back({nodeA, nodeB, lanesToA, lanesFromA, medianWidth, extraBits});
    return static_cast<int32_t>(m_navLinks.size() - 1);
}

void RoadNetworkWriter::Reindex() const
{
    // New nodes and navigation links show up as a size difference, and Node() sets the flag, so
    // the Add calls need not. The flag is set when the reference is handed out: change the node
    // before the next address query, or the map stays as it was.
    if (!m_dirty && m_areaOf.size() == m_nodes.size() && m_navIndexOf.size() == m_navLinks.size())
        return;
    m_areaOf.resize(m_nodes.size());
    m_indexOf.resize(m_nodes.size());
    uint16_t cars[64] = {}, peds[64] = {};
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const NodeRecord& n = m_nodes[i];
        // A given area outside 0 to 63 is ignored like -1, which keeps the 64-entry counters in
        // bounds.
        m_areaOf[i] = n.area >= 0 && n.area < 64 ? n.area : RoadAreaOf(n.x, n.y);
        if (!n.pedestrian)
            m_indexOf[i] = cars[m_areaOf[i]]++;
    }
    // Car nodes first: a footpath node's index counts every car node of its area.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].pedestrian)
            m_indexOf[i] = static_cast<uint16_t>(cars[m_areaOf[i]] + peds[m_areaOf[i]]++);
    // Numbered by the area of nodeA as passed to AddNavLink. BuildArea collects them by the same
    // rule and in the same order; if the two differed, NavLinkAddress would lead to another
    // record.
    m_navIndexOf.resize(m_navLinks.size());
    uint16_t navs[64] = {};
    for (size_t i = 0; i < m_navLinks.size(); ++i)
        m_navIndexOf[i] = navs[m_areaOf[static_cast<size_t>(m_navLinks[i].nodeA)]]++;
    m_dirty = false;
}

int32_t RoadNetworkWriter::AreaOf(int32_t node) const
{
    Reindex();
    return m_areaOf[static_cast<size_t>(node)];
}

uint16_t RoadNetworkWriter::IndexOf(int32_t node) const
{
    Reindex();
    return m_indexOf[static_cast<size_t>(node)];
}

uint16_t RoadNetworkWriter::NavLinkAddress(int32_t navLink) const
{
    Reindex();
    const int32_t area = AreaOf(m_navLinks[static_cast<size_t>(navLink)].nodeA);
    // Area above ten bits of index: the third navigation link of area 12 is (12 << 10) | 2 =
    // 12290.
    return static_cast<uint16_t>((area << 10) | m_navIndexOf[static_cast<size_t>(navLink)]);
}

std::vector<uint8_t> RoadNetworkWriter::BuildArea(int32_t area) const
{
    // Nodes of the area in index order.
    Reindex();
    std::vector<int32_t> order;
    // Car nodes in the first pass, footpath nodes in the second, so a node's place in `order`
    // equals its index from Reindex. The node records rely on this when they write k.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < m_nodes.size(); ++i)
            if (AreaOf(static_cast<int32_t>(i)) == area && m_nodes[i].pedestrian == (pass == 1))
                order.push_back(static_cast<int32_t>(i));
    uint32_t carCount = 0;
    for (int32_t n : order)
        carCount += !m_nodes[static_cast<size_t>(n)].pedestrian;
    std::vector<int32_t> navs;
    for (size_t i = 0; i < m_navLinks.size(); ++i)
        if (AreaOf(m_navLinks[i].nodeA) == area)
            navs.push_back(static_cast<int32_t>(i));
    // Each node's links together, in the order added.
    std::vector<std::vector<const LinkRecord*>> byNode(m_nodes.size());
    for (const LinkRecord& l : m_links)
        if (AreaOf(l.from) == area)
            byNode[static_cast<size_t>(l.from)].push_back(&l);
    std::vector<const LinkRecord*> links;
    std::vector<int32_t> firstLink, linkCount;
    for (int32_t n : order) {
        // A node without links still gets a start, the place where the next node's links begin,
        // with a count of zero.
        firstLink.push_back(static_cast<int32_t>(links.size()));
        const std::vector<const LinkRecord*>& own = byNode[static_cast<size_t>(n)];
        links.insert(links.end(), own.begin(), own.end());
        linkCount.push_back(static_cast<int32_t>(own.size()));
    }

    ByteWriter w;
    w.U32(static_cast<uint32_t>(order.size()))
        .U32(carCount)
        .U32(static_cast<uint32_t>(order.size()) - carCount)
        .U32(static_cast<uint32_t>(navs.size()))
        .U32(static_cast<uint32_t>(links.size()));
    for (size_t k = 0; k < order.size(); ++k) {
        const NodeRecord& n = m_nodes[static_cast<size_t>(order[k])];
        // The low four bits belong to the link count, so whatever the caller set there is dropped.
        // Flags 0xF0000 with three links become 0xF0003, written as 0x0003 and then 0x0F.
        const uint32_t flags = (n.flags & ~15u) | static_cast<uint32_t>(linkCount[k] & 15);
        w.U32(0).U32(0);
        w.I16(Eighths(n.x)).I16(Eighths(n.y)).I16(Eighths(n.z)).I16(32766);
        // The fields before this take 16 bytes, which kRoadNodeFirstLinkOffset depends on.
        w.I16(static_cast<int16_t>(firstLink[k]));
        w.U16(static_cast<uint16_t>(area)).U16(static_cast<uint16_t>(k));
        w.U8(n.width).U8(n.region);
        w.U16(static_cast<uint16_t>(flags & 0xFFFF)).U8(static_cast<uint8_t>(flags >> 16)).U8(0);
    }
    for (int32_t v : navs) {
        const NavLinkRecord& nl = m_navLinks[static_cast<size_t>(v)];
        // Node A is the end with the lower address, as the road data has it: a link given the other way round is
        // written as the same road seen from its other end.
        const bool swap = Address(nl.nodeB) != Address(nl.nodeA) &&
                          (AreaOf(nl.nodeB) < AreaOf(nl.nodeA) ||
                           (AreaOf(nl.nodeB) == AreaOf(nl.nodeA) && IndexOf(nl.nodeB) < IndexOf(nl.nodeA)));
        const int32_t nodeA = swap ? nl.nodeB : nl.nodeA, nodeB = swap ? nl.nodeA : nl.nodeB;
        // The lane counts change places with the ends, since "towards A" then means the other way.
        const uint8_t toA = swap ? nl.lanesFromA : nl.lanesToA, fromA = swap ? nl.lanesToA : nl.lanesFromA;
        const NodeRecord& a = m_nodes[static_cast<size_t>(nodeA)];
        const NodeRecord& b = m_nodes[static_cast<size_t>(nodeB)];
        // The direction points towards node A: travel in direction +1 (towards A) runs along it.
        const float dx = a.x - b.x, dy = a.y - b.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        w.I16(Eighths((a.x + b.x) * 0.5f)).I16(Eighths((a.y + b.y) * 0.5f));
        w.U16(static_cast<uint16_t>(AreaOf(nodeA))).U16(IndexOf(nodeA));
        // The unit direction in hundredths: from b (0, 0) to a (30, 40) the length is 50, giving
        // 60 and 80. Ends at the same x and y get (100, 0) instead of a division by zero.
        w.I8(static_cast<int8_t>(len > 0 ? std::lround(dx / len * 100.0f) : 100));
        w.I8(static_cast<int8_t>(len > 0 ? std::lround(dy / len * 100.0f) : 0));
        w.U8(nl.medianWidth);
        // Three bits for each lane count, with extraBits kept out of them: two lanes towards A and
        // one away give 2 | (1 << 3) = 10.
        w.U16(static_cast<uint16_t>((toA & 7) | ((fromA & 7) << 3) | (nl.extraBits & ~0x3Fu)));
        w.U8(0);
    }
    // An area without links ends here, without the spare entries too.
    if (!links.empty()) {
        for (const LinkRecord* l : links)
            w.U32(Address(l->to));
        for (uint32_t s = 0; s < kRoadSpareLinks; ++s)
            w.U32(0xFFFFFFFFu);
        // This table alone has no spare entries after it.
        for (const LinkRecord* l : links)
            w.U16(l->navLink >= 0 ? NavLinkAddress(l->navLink) : 0xFFFF);
        for (const LinkRecord* l : links)
            w.U8(l->cost);
        w.Zeros(kRoadSpareLinks);
        for (const LinkRecord* l : links)
            w.U8(l->flags);
        w.Zeros(kRoadSpareLinks);
    }
    return w.Take();
}

std::vector<int32_t> RoadNetworkWriter::UsedAreas() const
{
    bool used[64] = {};
    for (size_t i = 0; i < m_nodes.size(); ++i)
        used[AreaOf(static_cast<int32_t>(i))] = true;
    std::vector<int32_t> areas;
    for (int32_t a = 0; a < 64; ++a)
        if (used[a])
            areas.push_back(a);
    return areas;
}

void RoadNetworkWriter::AddToArchive(ArchiveWriter& archive, bool allAreas) const
{
    std::vector<int32_t> areas = UsedAreas();
    if (allAreas) {
        // Areas without nodes are then written as well, each as 20 zero bytes of counts.
        areas.clear();
        for (int32_t a = 0; a < 64; ++a)
            areas.push_back(a);
    }
    for (int32_t a : areas)
        archive.Add("nodes" + std::to_string(a) + ".dat", BuildArea(a));
}

} // namespace testkit
