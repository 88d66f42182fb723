#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {

class ArchiveWriter;

// The road-area resource: five u32 counts (nodes, car nodes, pedestrian nodes, navigation links, links), 28-byte
// node records, 14-byte navigation links, then the link tables: u32 targets, u16 navigation links, u8 costs and u8
// flags, the targets, costs and flags with 192 spare entries (target area 0xFFFF) after the links.
constexpr size_t kRoadAreaCountsSize = 20;
constexpr size_t kRoadNodeRecordSize = 28;
constexpr size_t kRoadNavLinkRecordSize = 14;
constexpr uint32_t kRoadSpareLinks = 192;
constexpr size_t kRoadNodeFirstLinkOffset = 16;   // within a node record

// Node flag bits above the link count (which the writer fills in).
constexpr uint32_t kRoadNodeSwitchedOff = 1u << 5;
constexpr uint32_t kRoadNodeWater = 1u << 7;
constexpr uint32_t RoadSpawnRate(uint32_t rate) { return (rate & 15u) << 16; }
constexpr uint32_t RoadBehaviour(uint32_t code) { return (code & 15u) << 20; }

constexpr uint8_t kRoadLinkCrossing = 0x01;
constexpr uint8_t kRoadLinkLightCrossing = 0x02;

// The outdoor area of a world point: column and row clamp(trunc((v + 3000) / 750), 0, 7).
int32_t RoadAreaOf(float x, float y);

// Builds the road areas of a whole world. Nodes are placed by position into their areas; within an area car nodes
// come first, then footpath nodes, each in the order added, so addresses are final once every node is added.
class RoadNetworkWriter {
public:
    struct NodeRecord {
        bool pedestrian = false;
        float x = 0, y = 0, z = 0;
        uint8_t width = 16;       // sixteenths of a unit
        uint8_t region = 1;
        uint32_t flags = RoadSpawnRate(15);
        int32_t area = -1;        // -1: the area of the position
    };
    struct LinkRecord {
        int32_t from, to;
        uint8_t cost;
        uint8_t flags;
        int32_t navLink;   // handle or -1
    };
    struct NavLinkRecord {
        int32_t nodeA, nodeB;
        uint8_t lanesToA, lanesFromA;
        uint8_t medianWidth;
        uint16_t extraBits;   // laneBits above the two lane counts
    };

    int32_t AddNode(const NodeRecord& node);
    int32_t AddCarNode(float x, float y, float z, uint32_t flags = RoadSpawnRate(15));
    int32_t AddPedNode(float x, float y, float z, uint32_t flags = RoadSpawnRate(15));
    NodeRecord& Node(int32_t handle)
    {
        m_dirty = true;
        return m_nodes[static_cast<size_t>(handle)];
    }

    // One direction; the area of `from` stores it.
    void Link(int32_t from, int32_t to, uint8_t cost, uint8_t flags = 0, int32_t navLink = -1);
    // Both directions with the same cost, flags and navigation link.
    void Connect(int32_t a, int32_t b, uint8_t cost, uint8_t flags = 0, int32_t navLink = -1);
    // A navigation link between node A and node B with the lanes towards A and away from it, stored in A's area;
    // its reference point is the midpoint. The data names the end with the lower address node A and points the
    // direction towards it, so a link given the other way round is written from its other end.
    int32_t AddNavLink(int32_t nodeA, int32_t nodeB, uint8_t lanesToA, uint8_t lanesFromA, uint8_t medianWidth = 0,
                       uint16_t extraBits = 0);

    int32_t AreaOf(int32_t node) const;
    uint16_t IndexOf(int32_t node) const;
    // {area in the low 16 bits, index in the high 16}.
    uint32_t Address(int32_t node) const
    {
        return static_cast<uint32_t>(AreaOf(node)) | (static_cast<uint32_t>(IndexOf(node)) << 16);
    }
    uint16_t NavLinkAddress(int32_t navLink) const;

    // The resource of one area (0..63); an area without nodes gives the counts alone.
    std::vector<uint8_t> BuildArea(int32_t area) const;
    // The areas that hold at least one node, ascending.
    std::vector<int32_t> UsedAreas() const;
    // Adds "nodes<n>.dat" for every used area (or all 64) to an archive.
    void AddToArchive(ArchiveWriter& archive, bool allAreas = false) const;

private:
    void Reindex() const;

    std::vector<NodeRecord> m_nodes;
    mutable bool m_dirty = true;
    mutable std::vector<int32_t> m_areaOf;
    mutable std::vector<uint16_t> m_indexOf;
    mutable std::vector<uint16_t> m_navIndexOf;
    std::vector<LinkRecord> m_links;
    std::vector<NavLinkRecord> m_navLinks;
};

} // namespace testkit
