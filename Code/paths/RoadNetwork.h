#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"

struct SgStream;
class CVehicleEntity;

// A node's address: the area in the low 16 bits, the node's index in that area in the high 16. Area 0xFFFF is none;
// a test for none looks at the area half only.
struct CNodeAddress {
    uint16_t area = 0xFFFF;
    uint16_t index = 0xFFFF;

    bool IsNone() const { return area == 0xFFFF; }
    bool IsValid() const { return area != 0xFFFF; }
    uint32_t Raw() const { return area | (static_cast<uint32_t>(index) << 16); }
    static CNodeAddress FromRaw(uint32_t raw)
    {
        return {static_cast<uint16_t>(raw & 0xFFFF), static_cast<uint16_t>(raw >> 16)};
    }
    friend bool operator==(CNodeAddress a, CNodeAddress b) { return a.area == b.area && a.index == b.index; }
};

// A navigation link's address: index in bits 0-9, area in bits 10-15; 0xFFFF is none.
struct CNavLinkAddress {
    uint16_t value = 0xFFFF;

    bool IsNone() const { return value == 0xFFFF; }
    uint16_t Area() const { return static_cast<uint16_t>(value >> 10); }
    uint16_t Index() const { return static_cast<uint16_t>(value & 0x3FF); }
    friend bool operator==(CNavLinkAddress a, CNavLinkAddress b) { return a.value == b.value; }
};

// Node flag bits (24 used).
enum : uint32_t {
    NODE_LINK_COUNT_MASK = 0x0000000F,
    NODE_RESTRICTED_ENTRY = 1u << 4,
    NODE_SWITCHED_OFF = 1u << 5,
    NODE_WATER = 1u << 7,
    NODE_SWITCHED_OFF_AT_LOAD = 1u << 8,
    NODE_SEARCH_MARK = 1u << 9,
    NODE_SCRIPT_MARK = 1u << 10,
    NODE_INTERIOR = 1u << 11,
    NODE_SPAWN_RATE_SHIFT = 16,
    NODE_BEHAVIOUR_SHIFT = 20,
};

// Navigation-link lane bits above the two lane counts.
enum : uint16_t {
    NAVLINK_SCRIPT_MARK = 1u << 10,
};

// Link flag bits.
enum : uint8_t {
    LINK_CROSSING = 0x01,
    LINK_LIGHT_CROSSING = 0x02,
};

// A road or footpath node. Positions are in eighths of a unit, the width in sixteenths.
struct CRoadNode {
    CRoadNode* listNext;     // the route search's bucket list
    CRoadNode* listPrev;
    int16_t posX, posY, posZ;
    int16_t routeDistance;   // 32766 while no search has reached the node
    int16_t firstLink;
    uint16_t area;
    uint16_t index;
    uint8_t width;
    uint8_t region;
    uint32_t flags;

    int32_t LinkCount() const { return static_cast<int32_t>(flags & NODE_LINK_COUNT_MASK); }
    void SetLinkCount(int32_t n) { flags = (flags & ~NODE_LINK_COUNT_MASK) | (static_cast<uint32_t>(n) & 15u); }
    bool Has(uint32_t bit) const { return (flags & bit) != 0; }
    void Set(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    bool IsSwitchedOff() const { return Has(NODE_SWITCHED_OFF); }
    bool IsWaterNode() const { return Has(NODE_WATER); }
    int32_t SpawnRate() const { return static_cast<int32_t>((flags >> NODE_SPAWN_RATE_SHIFT) & 15u); }
    int32_t Behaviour() const { return static_cast<int32_t>((flags >> NODE_BEHAVIOUR_SHIFT) & 15u); }
    float X() const { return posX * 0.125f; }
    float Y() const { return posY * 0.125f; }
    float Z() const { return posZ * 0.125f; }
    CVec3 Position() const { return CVec3(X(), Y(), Z()); }
};

// The lane data of a car road segment; 14 bytes in the area file.
struct CNavLink {
    int16_t posX, posY;   // reference point, eighths of a unit
    uint16_t nodeAArea;
    uint16_t nodeAIndex;
    int8_t dirX, dirY;    // hundredths
    uint8_t medianWidth;
    uint16_t laneBits;
    uint8_t spare;

    int32_t LanesToA() const { return laneBits & 7; }
    int32_t LanesFromA() const { return (laneBits >> 3) & 7; }
    CNodeAddress NodeA() const { return {nodeAArea, nodeAIndex}; }
};

// One area slot: the node array and the link tables, null while the area is not loaded.
struct CRoadArea {
    CRoadNode* nodes;
    CNavLink* navLinks;
    CNodeAddress* linkTarget;      // linkCount + 192 entries
    CNavLinkAddress* linkNavLink;  // linkCount entries
    uint8_t* linkLength;           // linkCount + 192
    uint8_t* linkFlags;            // linkCount + 192
    uint32_t nodeCount;
    uint32_t carNodeCount;
    uint32_t pedNodeCount;
    uint32_t navLinkCount;
    uint32_t linkCount;
};

// A box in which scripts switched nodes off or on; applied again to every area that loads.
struct CRoadSwitchBox {
    float xmin, xmax, ymin, ymax, zmin, zmax;
    uint8_t value;
    uint8_t kind;
};

// Where a relocated node's links lived before an interior exit moved them into a spare block.
struct CLinkRelocation {
    int32_t firstLinkAsLoaded;
    int32_t blockStart;
};

// A footpath route of at most eight nodes, the target first. Kept by tasks, it comes from a pool of 64 lists; `new`
// yields null when the pool is full.
struct CNodeRoute {
    int32_t count;
    CNodeAddress nodes[8];

    static void* operator new(size_t) noexcept
    {
        return CEntityPools::ms_nodeRoutePool ? CEntityPools::ms_nodeRoutePool->Allocate() : nullptr;
    }
    static void operator delete(void* block)
    {
        if (CEntityPools::ms_nodeRoutePool)
            CEntityPools::ms_nodeRoutePool->Release(block);
    }
};
static_assert(sizeof(CNodeRoute) <= CEntityPools::kNodeRouteSlotSize);

// The road and footpath network: 64 streamed outdoor areas of 750 x 750 units over -3000..3000 and 8 interior areas
// built at run time. Every query treats an area that is not loaded as absent.
class CRoadNetwork {
public:
    static constexpr int32_t kOutdoorAreaCount = 64;
    static constexpr int32_t kAreaSlotCount = 72;
    static constexpr int32_t kFirstInteriorArea = 64;
    static constexpr int32_t kInteriorSlotCount = 8;
    static constexpr float kAreaSize = 750.0f;
    static constexpr int32_t kFirstAreaResourceId = 25511;
    static constexpr int32_t kSpareLinks = 192;
    static constexpr int32_t kSpareBlockSize = 12;
    static constexpr int32_t kRelocationsPerArea = 16;
    static constexpr int32_t kMaxSwitchBoxes = 64;
    static constexpr int32_t kKeptSwitchBoxes = 54;
    static constexpr int32_t kRouteBuckets = 512;
    static constexpr int32_t kVisitedCapacity = 5000;
    static constexpr int32_t kVisitedGiveUp = 4950;
    static constexpr int16_t kUnvisited = 32766;
    static constexpr int32_t kMaxInteriorNodes = 64;
    static constexpr int32_t kMaxInteriorExits = 8;
    static constexpr int32_t kInteriorNeighbours = 6;

    // Areas, loading and streaming.
    static int32_t AreaColumnOf(float x);
    static int32_t AreaRowOf(float y);
    static float AreaLowerEdge(int32_t columnOrRow) { return columnOrRow * kAreaSize - 3000.0f; }
    static int32_t AreaOf(float x, float y) { return AreaRowOf(y) * 8 + AreaColumnOf(x); }

    static void Init();
    static void ResetForNewGame();
    static void ClearLoadBox() { ms_loadBoxOn = false; }
    // Reads an outdoor area's resource; false (the area stays unloaded) for a malformed or truncated one.
    static bool LoadArea(SgStream* stream, int32_t area);
    static void UnloadArea(int32_t area);
    static void UpdateAreaStreaming(bool force);
    static void SetLoadBox(float xmin, float xmax, float ymin, float ymax);
    static void RequestLoadAtPoint(float x, float y, float z);
    static void RequestAreasAroundPoint(float x, float y);
    static bool AreAreasLoaded(float xmin, float xmax, float ymin, float ymax);
    static void RemoveAllAreas();
    static bool IsWaterNodeNear(float x, float y, float radius);

    // Reading nodes and links; null or none where the area is not loaded or the address lies outside it.
    static bool IsAreaLoaded(int32_t area)
    {
        return area >= 0 && area < kAreaSlotCount && ms_areas[area].nodes != nullptr;
    }
    static CRoadNode* NodeAt(CNodeAddress node);
    static const CNavLink* NavLinkAt(CNavLinkAddress link);
    // The navigation link of link entry `entry` of an area: none for the entries past linkCount.
    static CNavLinkAddress LinkNavLink(int32_t area, int32_t entry);
    // The node's k-th link target; none when k is out of range.
    static CNodeAddress LinkTargetOf(CNodeAddress node, int32_t k);
    static CVec3 NodePosition(CNodeAddress node);

    // Node queries.
    static CVec3 RoadsidePoint(CNodeAddress node, bool* loaded);
    static CVec3 RoadsidePointOfLink(CNodeAddress a, CNodeAddress b, float* heading, bool* loaded);
    static float NodeTrafficHeading(CNodeAddress node);
    static bool AreNodesLinked(CNodeAddress a, CNodeAddress b);
    static CNavLinkAddress NavLinkBetween(CNodeAddress a, CNodeAddress b);
    static bool IsCrossing(CNodeAddress a, CNodeAddress b);
    static bool IsLightCrossing(CNodeAddress a, CNodeAddress b);
    static bool IsVehicleOnQuietLink(const CVehicleEntity* vehicle);

    // Road switching: value 1 switches off, 0 on; kind 1 car nodes, 0 footpath nodes; restore returns the nodes in
    // the box to their loaded state. Boxes are kept (at most 64) and applied again to every area that loads.
    static void SwitchRoadsInBox(uint8_t value, uint8_t kind, bool restore, float xmin, float xmax, float ymin,
                                 float ymax, float zmin, float zmax);
    static void SwitchPedRoadsInBox(uint8_t value, bool restore, float xmin, float xmax, float ymin, float ymax,
                                    float zmin, float zmax);
    // Mission cleanup keeps the first 54 boxes.
    static void TrimSwitchBoxes();
    static void MarkNearestCarNode(float x, float y, float z);
    static void ClearCarNodeMarks();
    // Sets the script mark of the navigation links whose reference point lies strictly inside the rectangle.
    static void SetNavLinkMarks(uint8_t value, float xmin, float xmax, float ymin, float ymax);
    // One area's part of road switching; also applied to every area as it loads.
    static void SwitchNodesInArea(uint8_t value, uint8_t kind, int32_t area, bool restore, float xmin, float xmax,
                                  float ymin, float ymax, float zmin, float zmax);

    // Node and route search.
    static CNodeAddress FindNearestNode(int32_t kind, bool skipSwitchedOff, bool skipMarked, bool waterValue,
                                        bool skipInteriors, float x, float y, float z, float maxDistance);
    static CNodeAddress FindNthNearestNode(int32_t kind, bool skipSwitchedOff, int32_t n, bool waterValue,
                                           bool skipInteriors, CNodeAddress* previous, float x, float y, float z,
                                           float maxDistance);
    static CNodeAddress FindNearestNodeFacing(int32_t kind, float x, float y, float z, float dirX, float dirY);
    static void FindNearestLink(int32_t kind, bool skipSwitchedOff, bool waterValue, float x, float y, float z,
                                float minLength, float maxScore, CNodeAddress* a, CNodeAddress* b, float* heading);
    static void FindRoute(int32_t kind, CNodeAddress targetNode, CNodeAddress* nodes, int16_t* count,
                          int16_t maxNodes, float* distance, const CNodeAddress* startNode, const CVec3& targetPoint,
                          const CVec3& startPoint, float nodeSearchDistance, float maxRouteDistance, bool checkLanes,
                          CNodeAddress excludedNode, bool crossWater, bool waterValue);
    static void FindPedRoute(int32_t kind, const CVec3& targetPoint, const CVec3& startPoint,
                             CNodeAddress targetNode, CNodeRoute* route);
    static void TrimRouteStart(CNodeAddress* nodes, int16_t* count, float x, float y);
    static void ChooseNextNodeByDirection(int32_t kind, CNodeAddress* current, CNodeAddress* next,
                                          int32_t direction, int32_t* octant, float x, float y, float z);
    static bool IsDeadEndAhead(CNodeAddress node, CNodeAddress from);
    static CVec3 NextBehaviourNodeInBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);

    // Spawn points and lane queries.
    static bool FindPedSpawnPoint(CVec3* position, CNodeAddress* a, CNodeAddress* b, float* fraction,
                                  bool allowSwitchedOff, float x, float y, float minVisibleDistance, float radius,
                                  float minHiddenDistance, float maxHiddenDistance);
    static bool FindHighPedSpawnPoint(CVec3* position, float* fraction, float x, float y);
    static float LaneDensityAround(float x, float y);
    static void FindSpawnNodePair(bool skipSwitchedOff, float x, float y, float z, CNodeAddress* a,
                                  CNodeAddress* b);
    static CVec3 PedPositionOnNode(CNodeAddress node, uint8_t seed);
    static void SpreadBySeed(CNodeAddress a, CNodeAddress b, uint8_t seed, float* x, float* y);
    static float LaneOffset(const CNavLink& link);

    // Interior path areas, built by the interior system in this order.
    static void BeginInteriorPaths(int32_t interiorId);
    static CNodeAddress AddInteriorPathNode(uint8_t value, const int8_t neighbours[6], float x, float y, float z);
    static void LinkInteriorPathNodes(int32_t a, int32_t b);
    static CNodeAddress FindExitNode(int32_t builderIndex);
    static void AddInteriorExit(int32_t builderIndex, CNodeAddress outdoor);
    static void RemoveInteriorPathNode(int32_t builderIndex);
    static void BuildInteriorArea();
    static void RemoveInteriorPaths(int32_t interiorId);
    // Appends a link of cost 5 from one node to another, moving the node's links into a spare block of its area
    // first; false when a limit refuses it.
    static bool AddLink(CNodeAddress from, CNodeAddress to);

    // The network record.
    static CRoadArea ms_areas[kAreaSlotCount];
    static CLinkRelocation ms_relocations[kOutdoorAreaCount][kRelocationsPerArea];
    static int32_t ms_interiorOwners[kInteriorSlotCount];
    static CRoadSwitchBox ms_switchBoxes[kMaxSwitchBoxes];
    static int32_t ms_switchBoxCount;
    static bool ms_loadBoxOn;
    static float ms_loadBox[4];   // xmin, xmax, ymin, ymax
    static bool ms_pointRequestPending;
    static CVec3 ms_pointRequest;
    static CRoadNode* ms_buckets[kRouteBuckets];
    static int32_t ms_queuedCount;
    static int32_t ms_behaviourCursor;

private:
    static void FreeArea(int32_t area);
    static bool CanAddLink(CNodeAddress from);
};

// The excluded-route-node some callers hand to route searches; always none.
extern const CNodeAddress kExcludedRouteNode;
