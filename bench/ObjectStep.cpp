/*
 * Times the control step and substep count of 350 crates against the bare physical step of 350
 * plain entities. World sets up the pools, one tuning record and one model shared by both groups,
 * then places each crate and its plain partner at the same point. Its Reset gives both groups
 * their starting speeds back and goes to AgainstBaseline as the last callback, apart from the two
 * that are compared. The substep counts are summed into a value the compiler must keep.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"
#include "bench/BenchRatio.h"
#include "testkit/Rng.h"

namespace {

constexpr int kModel = 100;
constexpr int kCount = 350;

// 350 moving crates against 350 plain physical entities with the same speeds.
struct World {
    // The model store holds a pointer to the model member, so the destructor clears that entry
    // before the member goes away.
    CCollisionShape shape;
    CAtomicModelDef model;
    std::vector<CObjectEntity*> objects;
    std::vector<CPhysicalEntity*> plain;
    std::vector<CVec3> speeds;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CObjectTuningStore::WriteDefaults();
        // The crate's record is a copy of record 0 placed just past the defaults, and the
        // increment below claims that slot. Both values are 20, the figure the plain entities get
        // for mass and turn mass.
        CObjectTuning& crate = CObjectTuningStore::ms_records[CObjectTuningStore::ms_count];
        crate = CObjectTuningStore::ms_records[0];
        crate.value1 = crate.value2 = 20.0f;
        model.objectTuning = static_cast<int16_t>(CObjectTuningStore::ms_count++);
        shape.box.Set(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f));
        // The sphere encloses the box: its corners lie about 0.87 from the centre, inside the
        // radius of 0.9.
        shape.sphere.Set(CVec3(0, 0, 0.5f), 0.9f);
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        testkit::SeededRng rng(11);
        for (int i = 0; i < kCount; ++i) {
            const CVec3 at(rng.Float(-200, 200), rng.Float(-200, 200), rng.Float(0, 20));
            // objects, plain and speeds are filled together, so one index names a crate, its
            // partner and their common speed. Reset relies on this.
            speeds.push_back(CVec3(rng.Float(-0.5f, 0.5f), rng.Float(-0.5f, 0.5f), rng.Float(-0.2f, 0.2f)));
            CObjectEntity* o = CObjectEntity::Create(kModel);
            o->GetFullMatrix().position = at;
            objects.push_back(o);
            CPhysicalEntity* p = new CPhysicalEntity;
            p->SetModelIndexOnly(kModel);
            p->GetFullMatrix().position = at;
            p->m_mass = p->m_turnMass = 20.0f;
            plain.push_back(p);
        }
        Reset();
    }
    ~World()
    {
        // The entities go first, while the pools and matrix links they were made with still exist.
        for (CObjectEntity* o : objects)
            delete o;
        for (CPhysicalEntity* p : plain)
            delete p;
        CModelDefStore::ms_models[kModel] = nullptr;
        CObjectTuningStore::ms_count = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    // Every entity moving again at its speed.
    void Reset()
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            // Takes a crate out of rest by both the flag bits and the counter. Positions are not
            // restored, so they carry on from one run to the next.
            objects[i]->m_flags &= ~ENTITY_FLAG_AT_REST_MASK;
            objects[i]->m_counterByte = 0;
            objects[i]->moveSpeed = plain[i]->moveSpeed = speeds[i];
            objects[i]->turnSpeed = plain[i]->turnSpeed = CVec3(0.0f, 0.0f, 0.01f);
        }
    }
};

void BM_ObjectControlStepAgainstPlainPhysical(benchmark::State& state)
{
    World world;
    CFrameClock::timeStep = 1.0f;
    int64_t substeps = 0;
    bench::AgainstBaseline(
        state, kCount,
        [&] {
            for (CObjectEntity* o : world.objects) {
                o->ControlStep();
                substeps += o->CountCollisionSubsteps(nullptr, nullptr);
            }
        },
        [&] {
            // The qualified call runs the base class step directly, with no virtual lookup.
            for (CPhysicalEntity* p : world.plain)
                p->CPhysicalEntity::ControlStep();
        },
        [&] { world.Reset(); });
    benchmark::DoNotOptimize(substeps);
}
BENCHMARK(BM_ObjectControlStepAgainstPlainPhysical)->UseManualTime();

} // namespace
