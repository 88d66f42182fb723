// Buoyancy of 100 half-submerged hulls (each call: at most ten water queries over its 3 x 3 grid) against the ten
// plain water-height queries alone for each hull, so the ratio is what the grid, the samples and the impulse add.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Placed below as a 10 by 10 grid with a spacing of 8.
constexpr int32_t kHulls = 100;

// A gently sloping sea, so that no two samples are alike.
bool SeaHeight(float x, float y, float, bool, float* h)
{
    *h = 0.01f * x - 0.02f * y;
    return true;
}
// Takes its height from SeaHeight, so both callbacks describe the same surface; the normal is a
// constant straight up.
bool SeaHeightAndNormal(float x, float y, float z, bool deep, float* h, CVec3* n)
{
    *n = CVec3(0.0f, 0.0f, 1.0f);
    return SeaHeight(x, y, z, deep, h);
}

// Installs the sloping sea and one shared box model in global tables, then builds the hulls. The
// destructor undoes this in an order that frees the hulls before the model and pools they use.
struct World {
    CCollisionShape box;
    CVehicleModelDef model;
    std::vector<CVehicleEntity*> hulls;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::timeStep = 1.0f;
        CBuoyancy::ms_water = {SeaHeight, SeaHeightAndNormal};
        box.box.Set(CVec3(-1.0f, -2.5f, -0.6f), CVec3(1.0f, 2.5f, 0.6f));
        model.SetCollision(&box, false);
        // Must precede the hulls, which look the model up by this index.
        CModelDefStore::ms_models[400] = &model;
        for (int32_t i = 0; i < kHulls; ++i) {
            CVehicleEntity* v = new CVehicleEntity(1);
            v->SetModelIndexOnly(400);
            v->m_mass = 1200.0f;
            // Headings grow by 0.06 radians per hull, up to 5.94 for the last, just short of a
            // full turn, so no two sample grids are turned alike.
            v->GetFullMatrix().MakeRotationZ(0.06f * static_cast<float>(i));
            v->SetPosition(CVec3(static_cast<float>(i % 10) * 8.0f, static_cast<float>(i / 10) * 8.0f, 0.1f));
            hulls.push_back(v);
        }
    }
    ~World()
    {
        for (CVehicleEntity* v : hulls)
            delete v;
        CModelDefStore::ms_models[400] = nullptr;
        CBuoyancy::ms_water = CBuoyancyWater::Defaults();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

void BM_BuoyancyProcess(benchmark::State& state)
{
    World world;
    // Collects results from both sides only to keep the compiler from dropping the work; its value
    // means nothing.
    float sink = 0.0f;
    bench::AgainstBaseline(
        state, kHulls,
        [&] {
            for (CVehicleEntity* v : world.hulls) {
                // Point and impulse start from zero for each hull. The impulse is only summed, not
                // applied here, so the hulls are not pushed from batch to batch.
                CVec3 point(0.0f, 0.0f, 0.0f), impulse(0.0f, 0.0f, 0.0f);
                CBuoyancy::Process(v, point, impulse, 12.0f);
                sink += impulse.z;
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            for (CVehicleEntity* v : world.hulls) {
                const CVec3& p = v->GetPosition();
                // Ten samples one unit apart along x, made through the same callback table that
                // was installed for the buoyancy code, so both sides pay for the same water
                // function.
                for (int32_t q = 0; q < 10; ++q) {
                    float h = 0.0f;
                    CBuoyancy::ms_water.sampleHeight(p.x + static_cast<float>(q), p.y, p.z, false, &h);
                    sink += h;
                }
            }
            benchmark::DoNotOptimize(sink);
        });
}
BENCHMARK(BM_BuoyancyProcess)->UseManualTime();

} // namespace
