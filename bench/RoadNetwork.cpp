/*
 * Times the road network's route search and nearest-node lookup, and sets each against a plain
 * search over the same nodes. One shared network is built on first use, holding the nodes both as
 * loaded areas for the library and as flat arrays for the plain searches. The two library
 * benchmarks also time their plain counterpart in the same run and report the quotient as a
 * counter, where a value below 1 means the library was faster. The plain searches are registered
 * on their own as well.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <vector>

#include "Code/paths/RoadNetwork.h"
#include "Code/scene/SgStream.h"
#include "testkit/RoadAreaWriter.h"
#include "testkit/Rng.h"

namespace {

// An 80 x 80 grid of car nodes 75 apart over the whole map: ten by ten in each of the 64 areas, every node linked
// to its four neighbours at cost 75, across area borders too.
constexpr int32_t kGrid = 80;
constexpr float kSpacing = 75.0f;
constexpr uint8_t kCost = 75;

// The arrays run in parallel: index n = j * kGrid + i names the same node in address, position and
// neighbours. Keeping that order lets a plain search and a library call be given the same node.
struct Network {
    std::vector<CNodeAddress> address;          // by grid index
    std::vector<CVec3> position;
    std::vector<std::vector<int32_t>> neighbours;

    Network()
    {
        testkit::RoadNetworkWriter w;
        std::vector<int32_t> handle(kGrid * kGrid);
        for (int32_t j = 0; j < kGrid; ++j)
            for (int32_t i = 0; i < kGrid; ++i) {
                // The half spacing centres the nodes in the map: column 0 lies at -2962.5 and
                // column 79 at 2962.5. Ten columns span 750, so no node falls on an area border.
                const float x = -3000.0f + kSpacing * 0.5f + kSpacing * i;
                const float y = -3000.0f + kSpacing * 0.5f + kSpacing * j;
                handle[j * kGrid + i] = w.AddCarNode(x, y, 0.0f);
                position.push_back(CVec3(x, y, 0.0f));
            }
        neighbours.resize(handle.size());
        // Each node links only to its east and north neighbour, which makes every link once; the
        // plain lists get both directions here. All handles must exist first, since node n refers
        // ahead to n + 1 and n + kGrid.
        for (int32_t j = 0; j < kGrid; ++j)
            for (int32_t i = 0; i < kGrid; ++i) {
                const int32_t n = j * kGrid + i;
                if (i + 1 < kGrid) {
                    w.Connect(handle[n], handle[n + 1], kCost);
                    neighbours[n].push_back(n + 1);
                    neighbours[n + 1].push_back(n);
                }
                if (j + 1 < kGrid) {
                    w.Connect(handle[n], handle[n + kGrid], kCost);
                    neighbours[n].push_back(n + kGrid);
                    neighbours[n + kGrid].push_back(n);
                }
            }
        // Init comes before the first LoadArea, and all 64 areas are loaded before any search, as
        // the route may cross their borders.
        CRoadNetwork::Init();
        for (int32_t area = 0; area < 64; ++area) {
            std::vector<uint8_t> bytes = w.BuildArea(area);
            SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
            SgStream stream;
            SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
            // A refused area is only reported on stderr; construction goes on with that area's
            // nodes missing from the library's side.
            if (!CRoadNetwork::LoadArea(&stream, area))
                std::fprintf(stderr, "area %d refused\n", area);
        }
        for (int32_t h : handle)
            address.push_back(CNodeAddress::FromRaw(w.Address(h)));
    }
};

// The function-local static is built by the first caller and kept until exit, so a benchmark that
// calls this before starting its clock keeps the construction out of its figure.
const Network& Net()
{
    static Network network;
    return network;
}

// From the south-west corner to a node 103 steps away: the search records the 4915 nodes within 104 steps, just
// short of the 4950 at which it gives up.
constexpr int32_t kStart = 0;
// Column 79 of row 24, index 1999: 79 steps east plus 24 north, at a total cost of 103 * 75 =
// 7725.
constexpr int32_t kTarget = 24 * kGrid + 79;

// Returns the node count the search reports through its pointer. It starts at 0, which the route
// benchmark takes as a search that gave up. The array takes 8 nodes, far fewer than the 103 steps
// of the whole way.
int16_t OurRoute()
{
    const Network& net = Net();
    CNodeAddress nodes[8];
    int16_t count = 0;
    float distance = 0;
    CRoadNetwork::FindRoute(0, net.address[kTarget], nodes, &count, 8, &distance, &net.address[kStart],
                            CVec3(0, 0, 0), CVec3(0, 0, 0), 10.0f, 999999.9f, false, kExcludedRouteNode, false,
                            false);
    return count;
}

// A textbook priority-queue shortest-path search over the same grid, stopping when the target leaves the queue.
int32_t PlainRoute()
{
    const Network& net = Net();
    // Static so that repeated calls reuse the allocation; assign resets every entry, so no
    // distance survives from the call before.
    static std::vector<int32_t> dist;
    dist.assign(net.position.size(), 0x7FFFFFFF);
    using Item = std::pair<int32_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    dist[kStart] = 0;
    queue.push({0, kStart});
    while (!queue.empty()) {
        const auto [d, n] = queue.top();
        queue.pop();
        if (n == kTarget)
            return d;
        // A node is pushed again whenever its distance improves, and the older entry stays queued.
        // Such an entry has d above dist[n] and is dropped here, so a node is not expanded twice
        // at different distances.
        if (d > dist[n])
            continue;
        for (int32_t m : net.neighbours[n])
            if (d + kCost < dist[m]) {
                dist[m] = d + kCost;
                queue.push({dist[m], m});
            }
    }
    return -1;
}

CNodeAddress OurNearest(const CVec3& p)
{
    return CRoadNetwork::FindNearestNode(0, false, false, false, false, p.x, p.y, p.z, 999999.9f);
}

// Scans all 6400 nodes and returns a grid index. Squared distances give the same order without a
// square root, and the strict comparison keeps the lowest index on a tie.
int32_t PlainNearest(const CVec3& p)
{
    const Network& net = Net();
    int32_t best = -1;
    float bestD = 1e30f;
    for (size_t i = 0; i < net.position.size(); ++i) {
        const CVec3 d = net.position[i] - p;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (d2 < bestD) {
            bestD = d2;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

// Mean wall time of one call, loop overhead included. The call count is the divisor and must not
// be 0. The index is passed on so that f can vary its input.
template <class F>
double SecondsPerCall(int32_t calls, F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < calls; ++i)
        f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

std::vector<CVec3> RandomPoints(size_t n)
{
    // The fixed seed gives both nearest-node benchmarks the same query points.
    testkit::SeededRng rng(77);
    std::vector<CVec3> points;
    for (size_t i = 0; i < n; ++i)
        points.push_back(CVec3(rng.Float(-3000, 3000), rng.Float(-3000, 3000), rng.Float(-5, 5)));
    return points;
}

void BM_FindRouteNearCutoff(benchmark::State& state)
{
    // This first call also builds the network, so neither the baseline nor the timed loop pays for
    // it.
    if (OurRoute() == 0)
        state.SkipWithError("the route search gave up");
    const double baseline = SecondsPerCall(50, [](int32_t) { benchmark::DoNotOptimize(PlainRoute()); });
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(OurRoute());
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.counters["ratio_to_pq_search"] = ours / baseline;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindRouteNearCutoff)->Unit(benchmark::kMicrosecond);

void BM_PriorityQueueRouteBaseline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRoute());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PriorityQueueRouteBaseline)->Unit(benchmark::kMicrosecond);

void BM_FindNearestNode(benchmark::State& state)
{
    Net();
    const std::vector<CVec3> points = RandomPoints(1024);
    // 2048 calls go twice through the 1024 points. The mask wraps the index without a division and
    // works only because the point count is a power of two.
    const double baseline =
        SecondsPerCall(2048, [&](int32_t i) { benchmark::DoNotOptimize(PlainNearest(points[i & 1023])); });
    size_t i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(OurNearest(points[i++ & 1023]));
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.counters["ratio_to_brute_force"] = ours / baseline;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNearestNode);

void BM_BruteForceNearestBaseline(benchmark::State& state)
{
    Net();
    const std::vector<CVec3> points = RandomPoints(1024);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainNearest(points[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BruteForceNearestBaseline);

} // namespace
