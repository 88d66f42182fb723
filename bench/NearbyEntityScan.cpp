// The nearby-entity scans of 140 peds over a populated repeat grid, each ped scanning its peds and vehicles once in
// 17 frames, against a brute-force distance sort of the same entities for the same peds: the ratio is the scan's cost
// against the plain search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "BenchRatio.h"
#include "Code/ai/NearbyEntityScan.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

constexpr int32_t kPeds = 140;
constexpr int32_t kVehicles = 100;
constexpr int32_t kFrames = 17;
constexpr float kArea = 300.0f;   // a square of 6 x 6 sectors round the origin

// Fills the test world with peds and vehicles on a fixed layout. The destructor tears the world
// down, so the pointers in both lists are good only while this object lives.
struct ScanWorld : PedTestWorld {
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;

    ScanWorld()
    {
        SetUpWorld();
        const int32_t car = BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1.5f));
        // The fixed seed gives the same layout on every run, which keeps results comparable.
        // next() keeps 16 bits of the state, so it returns 0 up to 65535/65536, and (next() -
        // 0.5f) * kArea falls between -150 and 150.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
        };
        for (int32_t i = 0; i < kPeds; ++i) {
            CPedEntity* ped = Ped(i % 5 == 0 ? 7 : 4, CVec3((next() - 0.5f) * kArea, (next() - 0.5f) * kArea, 0));
            // Peds made together start their scans on different frames.
            ped->mind->pedScanner.frameCounter = i % kFrames;
            // The shift of 8 within the cycle of 17 keeps a ped's two counters apart: ped 0 starts
            // at 0 and 8, ped 10 at 10 and 1.
            ped->mind->vehicleScanner.frameCounter = (i + 8) % kFrames;
            peds.push_back(ped);
        }
        for (int32_t i = 0; i < kVehicles; ++i)
            vehicles.push_back(Vehicle(car, CVec3((next() - 0.5f) * kArea, (next() - 0.5f) * kArea, 0)));
    }
    ~ScanWorld() { TearDownWorld(); }
};

// The nearest 16 of the candidates strictly inside the range, by a sort of every distance.
template <class T>
CWorldEntity* BruteForceNearest(const CPedEntity* ped, const std::vector<T*>& candidates,
                                std::vector<std::pair<float, CWorldEntity*>>& work, CWorldEntity* out[16])
{
    // The larger of the two ranges bounds the search. Distances stay squared, so r is squared in
    // the test as well and no root is taken.
    const float r = std::max(ped->mind->perceptionRange, ped->mind->sightRange);
    work.clear();
    for (T* e : candidates) {
        // The ped is in its own candidate list when peds are searched, and at distance 0 it would
        // otherwise always come first.
        if (static_cast<const CWorldEntity*>(e) == ped)
            continue;
        const float d2 = (e->GetPosition() - ped->GetPosition()).LengthSquared();
        if (d2 < r * r)
            work.emplace_back(d2, e);
    }
    // With fewer than 16 hits n is the number found and the rest of out becomes null. With more,
    // only the first 16 are put in order. No hit at all leaves out[0] null, which is the result.
    const size_t n = std::min<size_t>(work.size(), 16);
    std::partial_sort(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n), work.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < 16; ++i)
        out[i] = i < n ? work[i].second : nullptr;
    return out[0];
}

void BM_NearbyScansOverBruteForceSort(benchmark::State& state)
{
    ScanWorld world;
    std::vector<std::pair<float, CWorldEntity*>> work;
    // Room for every entity up front, so the baseline never allocates while it is timed.
    work.reserve(kPeds + kVehicles);
    CWorldEntity* out[16];
    // The baseline counts on its own copy of the start values, so it keeps the same schedule
    // without touching the scanners' counters.
    int32_t baselineCounters[2][kPeds];
    for (int32_t i = 0; i < kPeds; ++i) {
        baselineCounters[0][i] = i % kFrames;
        baselineCounters[1][i] = (i + 8) % kFrames;
    }
    int64_t sink = 0;
    bench::AgainstBaseline(
        state, kFrames * kPeds,
        [&] {
            for (int32_t f = 0; f < kFrames; ++f)
                for (CPedEntity* ped : world.peds) {
                    sink += ped->mind->pedScanner.Scan(CNearbyEntityScan::SCAN_PEDS, ped) != nullptr;
                    sink += ped->mind->vehicleScanner.Scan(CNearbyEntityScan::SCAN_VEHICLES, ped) != nullptr;
                }
        },
        [&] {
            for (int32_t f = 0; f < kFrames; ++f)
                for (int32_t i = 0; i < kPeds; ++i) {
                    CPedEntity* ped = world.peds[i];
                    for (int32_t k = 0; k < 2; ++k) {
                        int32_t& c = baselineCounters[k][i];
                        const bool due = c == 0;
                        // The counter runs 0 to 16 and is due at 0, a cycle of 17. One that starts
                        // at 16 is not due on frame 0, wraps, and is due on frame 1. A batch of 17
                        // frames thus makes one search per ped and kind, 280 in all, and leaves
                        // each counter where it began.
                        c = c >= 16 ? 0 : c + 1;
                        if (due)
                            sink += k == 0 ? BruteForceNearest(ped, world.peds, work, out) != nullptr
                                           : BruteForceNearest(ped, world.vehicles, work, out) != nullptr;
                    }
                }
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_NearbyScansOverBruteForceSort)->UseManualTime();

} // namespace
