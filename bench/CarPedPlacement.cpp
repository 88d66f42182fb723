// The per-frame placement of 100 peds in get-in anims at 100 cars (cached displacements, a flat ground) against the
// least any placement does: the vehicle matrix applied to the seat and door points and the ped's matrix written.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kPairs = 100;

// Drops any point to z = 0 and reports success, so the placement is timed without a search through
// a collision world.
bool FlatGround(CVec3& p)
{
    p.z = 0.0f;
    return true;
}

// Gives the same translation whatever the two numbers are, so no animation data has to be loaded.
bool RootTranslation(int32_t, int32_t, CVec3* out)
{
    *out = CVec3(0.2f, 0.3f, 0.1f);
    return true;
}

// Entry i of cars, peds, placements and anims belongs together. The cars and the model store hold
// plain pointers to the handling and model members, so the entities must be gone before these
// members are.
struct World {
    CVehicleModelDef model;
    CVehicleStructure structure{};
    CCarHandling handling{};
    CAnimClip clip;
    std::vector<CVehicleEntity*> cars;
    std::vector<CPedEntity*> peds;
    std::vector<CCarPedPlacement> placements;
    std::vector<CAnimBlendAssociation*> anims;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 100000;
        CCarAnimGroupRecord::ClearAll();
        // Replaced for the life of this world only; the destructor puts ReadClipRootTranslation
        // back.
        CCarAnimGroupRecord::ms_readRootTranslation = RootTranslation;
        CCarAnimGroupRecord::Get(0).rampEnter = -0.3f;
        CCarPedPlacement::ms_snapToGround = FlatGround;
        structure.Reset();
        structure.dummies[4] = CVec3(0.5f, 0.6f, 0.1f);
        structure.dummies[5] = CVec3(0.5f, -0.6f, 0.1f);
        model.vehicleType = 0;
        model.structure = &structure;
        CModelDefStore::ms_models[400] = &model;
        handling.value28 = 0.5f;
        clip.length = 1.0f;
        for (int32_t i = 0; i < kPairs; ++i) {
            CVehicleEntity* v = new CVehicleEntity(1);
            v->SetModelIndexOnly(400);
            v->handling = &handling;
            // Headings and places differ from car to car: car 37 is turned by 2.22 radians and
            // stands at (56, 24, 0.5).
            v->GetFullMatrix().MakeRotationZ(0.06f * static_cast<float>(i));
            v->SetPosition(CVec3(static_cast<float>(i % 10) * 8.0f, static_cast<float>(i / 10) * 8.0f, 0.5f));
            cars.push_back(v);
            CPedEntity* p = new CPedEntity(4);
            p->EnsureMatrix();
            peds.push_back(p);
            // Odd pairs use 8 here and anim 360 below, even pairs 10 and 359, so a batch times
            // both cases in equal shares.
            placements.emplace_back(CVec3(0.3f, 0.2f, 0.0f), 600, 0, i % 2 ? 8 : 10);
            CAnimBlendAssociation* a = new CAnimBlendAssociation();
            a->clip = &clip;
            a->animId = static_cast<int16_t>(i % 2 ? 360 : 359);
            // The times run from 0 to 0.99 in a clip of length 1, so the batch covers the whole
            // course of the animation rather than one moment.
            a->currentTime = 0.01f * static_cast<float>(i);
            anims.push_back(a);
        }
    }
    // The entities are deleted while the pools still exist. The model slot is cleared because it
    // would otherwise point at a member that dies with this object.
    ~World()
    {
        for (CAnimBlendAssociation* a : anims)
            delete a;
        for (CPedEntity* p : peds)
            delete p;
        for (CVehicleEntity* v : cars)
            delete v;
        CModelDefStore::ms_models[400] = nullptr;
        CCarAnimGroupRecord::ms_readRootTranslation = CCarAnimGroupRecord::ReadClipRootTranslation;
        CCarAnimGroupRecord::ClearAll();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

void BM_PlacePedByAnimProgress(benchmark::State& state)
{
    World world;
    float sink = 0.0f;
    bench::AgainstBaseline(
        state, kPairs,
        [&] {
            for (int32_t i = 0; i < kPairs; ++i) {
                world.placements[i].PlacePedByAnimProgress(world.peds[i], world.cars[i], world.anims[i]);
                sink += world.peds[i]->GetPosition().z;
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            for (int32_t i = 0; i < kPairs; ++i) {
                const CPlacementMatrix& m = world.cars[i]->GetFullMatrix();
                const CVec3 seat = MultiplyPoint(m, world.structure.dummies[4]);
                const CVec3 door = MultiplyPoint(m, world.structure.dummies[4] + CVec3(0.5f, 0.0f, 0.0f));
                // Starting from the car's matrix keeps its rotation. The new position takes x from
                // the seat and y and z from the door, so neither point can be left out of the
                // work.
                CPlacementMatrix out = m;
                out.SetPositionRow(seat.x, door.y, door.z);
                world.peds[i]->AdoptMatrix(out);
                sink += world.peds[i]->GetPosition().z;
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] { CFrameClock::gameTimeMs += 16; });
}
BENCHMARK(BM_PlacePedByAnimProgress)->UseManualTime();

} // namespace
