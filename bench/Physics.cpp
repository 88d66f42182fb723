/*
 * Times whole physics updates of 100 balls moving among 1000 boxes that are never stepped, with no
 * baseline beside it. World sets up the pools, shapes and models and then fills the world grid.
 * Each update carries on from where the last one left the balls, so the iterations are successive
 * steps of one simulation. Within an update, flags on the balls and pass markers in CWorldGrid
 * link the passes, so their order matters.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "testkit/Rng.h"

namespace {

// A plain movable object: no tuning, model or render object of its own.
class BenchObject : public CObjectEntity {};

constexpr int kBuildingModel = 100;
constexpr int kBallModel = 101;
constexpr int kBuildings = 1000;
constexpr int kMovers = 100;
constexpr float kHalfExtent = 200.0f;

// 1000 box buildings and 100 sliding balls over a 400 x 400 block around the origin.
struct World {
    // The global model table gets raw pointers to these models, and the models get pointers to the
    // shapes, so the destructor empties both table slots before the members go.
    CCollisionShape buildingShape, ballShape;
    CAtomicModelDef buildingModel, ballModel;
    std::vector<BenchObject*> movers;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CCollisionTests::Init();
        buildingShape.AllocateData(0, 1, 0, 0, 0, false);
        buildingShape.data->boxes[0].Set(CVec3(-3, -3, -5), CVec3(3, 3, 5), 0, 0, 0);
        buildingShape.box.Set(CVec3(-3, -3, -5), CVec3(3, 3, 5));
        // The sphere has to enclose the box, whose corners lie sqrt(9 + 9 + 25) = 6.56 from the
        // centre, just under 6.6.
        buildingShape.sphere.Set(CVec3(0, 0, 0), 6.6f);
        buildingShape.flags |= COLSHAPE_NOT_EMPTY;
        buildingModel.SetCollision(&buildingShape, false);
        ballShape.AllocateData(1, 0, 0, 0, 0, false);
        ballShape.data->spheres[0].Set(CVec3(0, 0, 0), 1.0f, 0, 0, 0);
        ballShape.box.Set(CVec3(-1, -1, -1), CVec3(1, 1, 1));
        ballShape.sphere.Set(CVec3(0, 0, 0), 1.0f);
        ballShape.flags |= COLSHAPE_NOT_EMPTY;
        ballModel.SetCollision(&ballShape, false);
        CModelDefStore::ms_models[kBuildingModel] = &buildingModel;
        CModelDefStore::ms_models[kBallModel] = &ballModel;

        testkit::SeededRng rng(11);
        for (int i = 0; i < kBuildings; ++i) {
            CBuildingEntity* b = new CBuildingEntity;
            b->SetModelIndexOnly(kBuildingModel);
            b->m_placement.position = CVec3(rng.Float(-kHalfExtent, kHalfExtent), rng.Float(-kHalfExtent, kHalfExtent), 0);
            CWorldGrid::AddEntity(b);
        }
        for (int i = 0; i < kMovers; ++i) {
            BenchObject* o = new BenchObject;
            o->SetModelIndexOnly(kBallModel);
            o->SetAtRest(false);
            o->m_elasticity = 0.5f;
            // With neither gravity nor drag, nothing pulls a ball off height 1 or slows it between
            // contacts. That height is inside the boxes' span of -5 to 5, so the balls run into
            // their sides.
            o->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
            o->m_airResistance = 0.0f;
            o->SetPosition(CVec3(rng.Float(-kHalfExtent, kHalfExtent), rng.Float(-kHalfExtent, kHalfExtent), 1));
            o->moveSpeed = CVec3(rng.Float(-0.5f, 0.5f), rng.Float(-0.5f, 0.5f), 0);
            CWorldGrid::AddEntity(o);
            movers.push_back(o);
        }
    }
    ~World()
    {
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kBuildingModel] = nullptr;
        CModelDefStore::ms_models[kBallModel] = nullptr;
        CCollisionTests::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }

    // The physics part of a world update: control, six collision passes, two separation passes.
    void Update()
    {
        for (BenchObject* o : movers) {
            o->ControlStep();
            // Keep the balls in the block and moving.
            CVec3& p = o->GetPosition();
            // Only the speed changes, not the position: a ball at x = 200.3 gets an x speed of
            // -0.4, keeps its y speed and comes back over the next steps.
            if (std::fabs(p.x) > kHalfExtent)
                o->moveSpeed.x = p.x > 0 ? -0.4f : 0.4f;
            if (std::fabs(p.y) > kHalfExtent)
                o->moveSpeed.y = p.y > 0 ? -0.4f : 0.4f;
        }
        for (int pass = 0; pass < 6; ++pass) {
            CWorldGrid::firstCollisionPassDone = pass > 0;
            for (BenchObject* o : movers) {
                // A ball whose flag is already set sits out the remaining passes.
                if (o->HasFlag(ENTITY_FLAG_COLLISION_DONE))
                    continue;
                // Only balls still not done after five passes get this mark, and they get it
                // before their sixth CollisionStep so that the step can see it.
                if (pass == 5)
                    o->m_flags |= ENTITY_FLAG_UNRESOLVED;
                o->CollisionStep();
            }
        }
        for (int pass = 0; pass < 2; ++pass) {
            CWorldGrid::secondSeparationPass = static_cast<uint8_t>(pass);
            for (BenchObject* o : movers)
                if (!o->HasFlag(ENTITY_FLAG_COLLISION_DONE))
                    o->SeparateStep();
        }
    }
};

void BM_PhysicsWorldUpdate100Among1000(benchmark::State& state)
{
    World world;
    CFrameClock::timeStep = 1.0f;
    for (auto _ : state)
        world.Update();
    // One item is one update of the whole world, not one ball.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsWorldUpdate100Among1000)->Unit(benchmark::kMicrosecond);

} // namespace
