// Road areas (the streamed "nodes<n>.dat" resources): four neighbouring areas read from one input, then the
// searches that follow their links across area borders: nearest nodes and links, car and ped routes, steps by
// compass direction, dead-end walks, spawn points and lane queries.
#include <cstdint>
#include <vector>

#include "Code/paths/RoadNetwork.h"
#include "Code/scene/SgStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A 2 x 2 block of areas around the middle of the world: columns and rows 3 and 4, x and y from -750 to 750.
constexpr int32_t kAreas[4] = {27, 28, 35, 36};

// The stream reads through a pointer into bytes, so this by-value copy has to live until LoadArea
// returns. A part the input did not supply arrives here as a zero-length stream.
void Load(int32_t area, std::vector<uint8_t> bytes)
{
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    if (SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
        CRoadNetwork::LoadArea(&stream, area);
}

// Each lookup feeds the next ones: a and b are the nodes found near the two points, la and lb the
// ends of a link near the first. Nothing is checked in between, so an address from a search that
// found nothing goes on as it is.
void Search(int32_t kind, float x, float y, float tx, float ty)
{
    const CNodeAddress a = CRoadNetwork::FindNearestNode(kind, false, false, false, false, x, y, 0, 2000);
    CNodeAddress previous{};
    const CNodeAddress b =
        CRoadNetwork::FindNthNearestNode(kind, false, 2, false, false, &previous, tx, ty, 0, 2000);
    CRoadNetwork::FindNearestNodeFacing(kind, x, y, 0, 1, 0);
    CNodeAddress la, lb;
    float heading = 0;
    CRoadNetwork::FindNearestLink(kind, false, false, x, y, 0, 1, 1000, &la, &lb, &heading);
    CNodeAddress route[32];
    int16_t count = 0;
    float distance = 0;
    // The 32 is the capacity of route and has to change with the array.
    CRoadNetwork::FindRoute(kind, b, route, &count, 32, &distance, &a, CVec3(tx, ty, 0), CVec3(x, y, 0), 50,
                            100000, true, CNodeAddress{}, true, false);
    if (count > 0)
        CRoadNetwork::TrimRouteStart(route, &count, x, y);
    CNodeRoute pedRoute{};
    CRoadNetwork::FindPedRoute(kind, CVec3(tx, ty, 0), CVec3(x, y, 0), b, &pedRoute);
    bool loaded = false;
    CRoadNetwork::RoadsidePoint(a, &loaded);
    CRoadNetwork::RoadsidePointOfLink(la, lb, &heading, &loaded);
    CRoadNetwork::NodeTrafficHeading(a);
    CRoadNetwork::AreNodesLinked(a, b);
    CRoadNetwork::NavLinkBetween(la, lb);
    CRoadNetwork::IsCrossing(la, lb);
    CRoadNetwork::IsDeadEndAhead(lb, la);
    CNodeAddress current = a, next = b;
    int32_t octant = 0;
    // Tries directions 0, 3 and 6. The current node, next node and octant are passed by pointer
    // and not reset, so each step starts from what the one before left.
    for (int32_t direction = 0; direction < 8; direction += 3)
        CRoadNetwork::ChooseNextNodeByDirection(kind, &current, &next, direction, &octant, x, y, 0);
    CRoadNetwork::PedPositionOnNode(a, 7);
    float sx = 0, sy = 0;
    CRoadNetwork::SpreadBySeed(la, lb, 11, &sx, &sy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRoadNetwork::Init();
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 4);
    // Bytes 02 00 AA BB 01 00 CC give area 27 AA BB and area 28 CC, and leave 35 and 36 empty.
    for (int i = 0; i < 4; i++)
        Load(kAreas[i], parts[static_cast<size_t>(i)]);
    for (int32_t kind = 0; kind < 2; kind++) {
        // The two calls take the two diagonals of the block, 27 to 36 and then 28 to 35, so their
        // end points never share an area.
        Search(kind, -300, -300, 300, 300);
        Search(kind, 300, -300, -300, 300);
    }
    CVec3 position;
    CNodeAddress a, b;
    float fraction = 0;
    CRoadNetwork::FindPedSpawnPoint(&position, &a, &b, &fraction, true, 0, 0, 10, 600, 5, 500);
    CRoadNetwork::FindHighPedSpawnPoint(&position, &fraction, 0, 0);
    CRoadNetwork::LaneDensityAround(0, 0);
    CRoadNetwork::FindSpawnNodePair(false, 0, 0, 0, &a, &b);
    CRoadNetwork::IsWaterNodeNear(0, 0, 500);
    // The box spans exactly the four loaded areas.
    CRoadNetwork::NextBehaviourNodeInBox(-750, 750, -750, 750, -100, 100);
    CRoadNetwork::SwitchNodesInArea(1, 0, kAreas[0], false, -750, 750, -750, 750, -100, 100);
    // The network is static state kept between inputs, so the areas are dropped and it is
    // initialised again before the next one.
    CRoadNetwork::RemoveAllAreas();
    CRoadNetwork::Init();
    return 0;
}
