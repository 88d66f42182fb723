/*
 * Times point lookups in the navigation and attribute zone tables, one benchmark for each. Both
 * refill the tables from a fixed seed and draw 1024 points from another before timing starts, so
 * runs compare the same work.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/ZoneMap.h"
#include "testkit/Rng.h"

namespace {

// A full navigation table (379 zones of 50..550 units) and a full attribute table; lookups at random points.
void FillZones()
{
    testkit::SeededRng rng(7);
    CZoneMap::Init();
    // Starting at 1 adds kNavCapacity - 1 zones. Names repeat every 200, so zones 5 and 205 are
    // both "N5".
    for (int i = 1; i < CZoneMap::kNavCapacity; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "N%d", i % 200);
        float x = rng.Float(-3000.0f, 2500.0f), y = rng.Float(-3000.0f, 2500.0f);
        float s = rng.Float(50.0f, 550.0f);
        CZoneMap::AddZone(name, i % 2, 0, name, x, y, -100, x + s, y + s, 300);
    }
    CAttributeZones::Reset();
    for (int i = 0; i < CAttributeZones::kZoneCapacity; ++i)
        CAttributeZones::AddZone(CVec3(rng.Float(-3000.0f, 3000.0f), rng.Float(-3000.0f, 3000.0f), 10.0f),
                                 0x0010, 20, 5, 0, -5, 20, 30);
}

std::vector<CVec3> Points()
{
    testkit::SeededRng rng(11);
    std::vector<CVec3> points(1024);
    // Heights from -50 to 100 stay inside the -100 to 300 span of the navigation zones.
    for (CVec3& p : points)
        p = CVec3(rng.Float(-3000.0f, 3000.0f), rng.Float(-3000.0f, 3000.0f), rng.Float(-50.0f, 100.0f));
    return points;
}

void BM_FindZone(benchmark::State& state)
{
    FillZones();
    const std::vector<CVec3> points = Points();
    size_t i = 0;
    for (auto _ : state) {
        // The mask works because 1024 is a power of two: i = 1024 reads point 0 again.
        benchmark::DoNotOptimize(CZoneMap::FindZone(points[i & 1023], false));
        ++i;
    }
}
BENCHMARK(BM_FindZone);

void BM_AttributeFlagsAt(benchmark::State& state)
{
    FillZones();
    const std::vector<CVec3> points = Points();
    size_t i = 0;
    for (auto _ : state) {
        const CVec3& p = points[i & 1023];
        benchmark::DoNotOptimize(CAttributeZones::FlagsAt(p.x, p.y, p.z));
        ++i;
    }
}
BENCHMARK(BM_AttributeFlagsAt);

} // namespace
