// The control and collision steps of 110 cars standing on flat ground, per frame, against the plain physical control
// step of 110 bodies of the same mass.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "BenchRatio.h"
#include "StepWorld.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/SceneEngine.h"

namespace {

constexpr int32_t kCars = 110;
constexpr int32_t kCarModel = 400;
constexpr int32_t kHandling = 7;

// A car model whose instance is a root frame with the four wheel frames (5, 7, 2, 4) at the corners.
class CornerWheelsDef : public CVehicleModelDef {
public:
    // Builds a new clump on each call and leaves it to the caller; the world below keeps its one
    // in sceneObject and destroys it itself.
    SgObject* CreateInstance() override
    {
        // The three tables share an index: node 5 sits at (-0.8, 1.3), 7 at (-0.8, -1.3), 2 at
        // (0.8, 1.3) and 4 at (0.8, -1.3), each 0.2 below the root.
        static const int32_t kIds[4] = {5, 7, 2, 4};
        static const float kX[4] = {-0.8f, -0.8f, 0.8f, 0.8f}, kY[4] = {1.3f, -1.3f, 1.3f, -1.3f};
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(clump, root);
        for (int32_t i = 3; i >= 0; --i) {
            SgFrame* f = SgFrameCreate();
            FrameSetNodeId(f, kIds[i]);
            const SgV3d at{kX[i], kY[i], -0.2f};
            SgFrameTranslate(f, &at, SG_COMBINE_REPLACE);
            SgFrameAddChild(root, f);
            SgAtomic* a = SgAtomicCreate();
            SgAtomicSetFrame(a, f);
            SgClumpAddAtomic(clump, a);
        }
        return reinterpret_cast<SgObject*>(clump);
    }
};

struct World {
    // Declared first, so the scene engine is up before the model and cars are made, and goes down
    // last, after the destructor has destroyed the model's clump.
    testkit::SceneEngineScope engine{true, AttachVehiclePlugins};
    CCollisionShape carShape;
    CornerWheelsDef carModel;
    FlatGround ground;
    std::vector<CCarEntity*> cars;
    std::vector<PlainPhysical*> plain;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CCollisionTests::Init();
        ResetHandlingData();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 1;

        CCarHandling& h = CHandlingData::Store().cars[kHandling];
        h.id = kHandling;
        h.mass = 1500.0f;
        h.value2 = 4000.0f;   // turn mass
        h.value8 = 0.8f;      // traction
        h.value10 = 0.5f;     // traction bias
        h.value17 = 0.0032f;  // brake
        h.value18 = 0.5f;     // brake bias
        h.value20 = 35.0f;    // steering lock
        h.value21to27[0] = 1.5f;     // suspension force
        h.value21to27[1] = 0.1f;     // damping
        h.value21to27[3] = 0.25f;    // upper limit
        h.value21to27[4] = -0.15f;   // lower limit
        h.value21to27[5] = 0.5f;     // suspension bias
        h.buoyancy = 75.0f;
        h.transmission.driveType = 'R';
        h.transmission.gearCount = 5;
        h.transmission.topSpeed = 1.0f;
        h.transmission.reverseTopSpeed = -0.3f;
        h.transmission.engineAcceleration = 0.01f;
        h.transmission.engineInertia = 10.0f;
        h.transmission.Setup();

        carModel.vehicleType = 0;
        carModel.handlingIndex = kHandling;
        carModel.frontWheelScale = carModel.rearWheelScale = 0.7f;
        carModel.sceneObject = carModel.CreateInstance();
        carShape.AllocateData(0, 1, 0, 0, 0, false);
        carShape.data->boxes[0].Set(CVec3(-0.9f, -2.2f, -0.3f), CVec3(0.9f, 2.2f, 0.8f), 0, 0, 0);
        carShape.box.Set(CVec3(-0.9f, -2.2f, -0.3f), CVec3(0.9f, 2.2f, 0.8f));
        carShape.sphere.Set(CVec3(0, 0, 0), 2.5f);
        carShape.flags |= COLSHAPE_NOT_EMPTY;
        carModel.SetCollision(&carShape, false);
        // The cars are made from the model number alone, so the finished model has to be in the
        // store before the first of them.
        CModelDefStore::ms_models[kCarModel] = &carModel;

        ground.Add();

        // An AI-physics car never sleeps, so every frame runs its wheels.
        for (int32_t i = 0; i < kCars; ++i) {
            CCarEntity* car = new CCarEntity(kCarModel, 1, true);
            car->SetStatus(VEHICLE_STATUS_PHYSICS);
            car->GetFullMatrix().MakeIdentity();
            // Eleven cars to a row, 8 apart, which leaves room between boxes 1.8 wide and 4.4
            // long: car 37 is in column 4 of row 3, at (-8, -16). The height is the car's own
            // front ride height.
            car->GetFullMatrix().position =
                CVec3(static_cast<float>(i % 11) * 8.0f - 40.0f, static_cast<float>(i / 11) * 8.0f - 40.0f,
                      car->rideHeightFront);
            CWorldGrid::AddEntity(car);
            cars.push_back(car);
            // The body copies mass and turn mass from the finished car, so both sides move the
            // same load. It is not added to the grid, so the cars' collision passes do not meet
            // it.
            PlainPhysical* p = new PlainPhysical;
            p->m_mass = car->m_mass;
            p->m_turnMass = car->m_turnMass;
            p->GetFullMatrix().position = car->GetPosition();
            plain.push_back(p);
        }
        // Untimed frames before the measurement, so that the cars have had time to settle on their
        // suspension when it starts.
        for (int32_t frame = 0; frame < 100; ++frame)
            Frame();
    }
    ~World()
    {
        // Each car leaves the grid before its delete, or the grid would keep a pointer to a freed
        // car.
        for (CCarEntity* car : cars) {
            CWorldGrid::RemoveEntity(car);
            delete car;
        }
        for (PlainPhysical* p : plain)
            delete p;
        ground.Remove();
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kCarModel] = nullptr;
        // The model lets go of the shape before the shape's data is removed, and the clump is
        // destroyed while the scene engine still runs.
        carModel.SetCollision(nullptr, false);
        SgClumpDestroy(carModel.GetClump());
        carModel.sceneObject = nullptr;
        carShape.RemoveData();
        CCollisionTests::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        ResetHandlingData();
    }

    // The cars' part of a world update: control steps, six collision passes, two separation passes.
    void Frame()
    {
        // Every car finishes its control step before the first collision pass, so no car is tested
        // against one that is still a step behind.
        for (CCarEntity* car : cars)
            car->ControlStep();
        for (int32_t pass = 0; pass < 6; ++pass) {
            CWorldGrid::firstCollisionPassDone = pass > 0;
            for (CCarEntity* car : cars) {
                // A car marked as done sits out the remaining passes; the flag is read afresh in
                // each of them.
                if (car->HasFlag(ENTITY_FLAG_COLLISION_DONE))
                    continue;
                // In the last of the six passes a car that is still not done is marked unresolved,
                // and the mark is already there when its step runs.
                if (pass == 5)
                    car->m_flags |= ENTITY_FLAG_UNRESOLVED;
                car->CollisionStep();
            }
        }
        for (int32_t pass = 0; pass < 2; ++pass) {
            CWorldGrid::secondSeparationPass = static_cast<uint8_t>(pass);
            for (CCarEntity* car : cars)
                if (!car->HasFlag(ENTITY_FLAG_COLLISION_DONE))
                    car->SeparateStep();
        }
    }
};

void BM_CarControlAndCollisionSteps(benchmark::State& state)
{
    World world;
    bench::AgainstBaseline(
        state, kCars, [&] { world.Frame(); },
        [&] {
            // The qualified name calls the base class step directly, past any override, so the
            // baseline holds no car code.
            for (PlainPhysical* p : world.plain)
                p->CPhysicalEntity::ControlStep();
        },
        [] {
            ++CFrameClock::frameCounter;
            CFrameClock::gameTimeMs += 20;
        });
    // Both counters come from the first car after the run and show whether it was really standing
    // on its wheels.
    state.counters["wheels on ground"] = static_cast<double>(world.cars.front()->wheelsOnGround);
    state.counters["height"] = world.cars.front()->GetPosition().z;
}
BENCHMARK(BM_CarControlAndCollisionSteps)->UseManualTime();

} // namespace
