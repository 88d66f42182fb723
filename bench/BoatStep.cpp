// The control steps of 110 boats under way on a flat sea (propeller, damage, fire, water model and wake), per frame,
// against the plain physical control step of 110 bodies of the same mass.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "BenchRatio.h"
#include "StepWorld.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/HandlingData.h"

namespace {

// Laid out below as 10 rows of 11.
constexpr int32_t kBoats = 110;
constexpr int32_t kBoatModel = 452;
// The same index selects the car handling, the boat handling and the model's handling, so the
// three must agree.
constexpr int32_t kHandling = 7;

// Reports water at height 0 for any point, so the cost of a real water lookup stays out of the
// measurement.
bool FlatSea(float, float, float, bool, float* h)
{
    *h = 0.0f;
    return true;
}
bool FlatSeaNormal(float x, float y, float z, bool deep, float* h, CVec3* n)
{
    *n = CVec3(0.0f, 0.0f, 1.0f);
    return FlatSea(x, y, z, deep, h);
}

// Owns the boats, their plain counterparts and the model they share. It also sets global state
// (pools, clock, water callbacks, handling store, model table), so two of these must not exist at
// once.
struct World {
    CCollisionShape shape;
    CVehicleModelDef model;
    std::vector<CBoatEntity*> boats;
    std::vector<PlainPhysical*> plain;

    World()
    {
        // The pools and stores have to exist before the first entity is created further down.
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        ResetHandlingData();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 1;
        CBuoyancy::ms_water = {FlatSea, FlatSeaNormal};

        CHandlingData& store = CHandlingData::Store();
        CCarHandling& h = store.cars[kHandling];
        h.id = kHandling;
        h.mass = 1000.0f;
        h.value2 = 4000.0f;
        h.value3 = 1.0f;
        h.value20 = 30.0f;
        h.value29 = 1.0f;
        h.value18 = 0.5f;             // rudder
        h.value21to27[0] = 0.002f;    // thrust
        // Comes to about 10.67 for the mass of 1000 set above.
        h.buoyancy = 1000.0f * 0.008f * 100.0f / 75.0f;
        CBoatHandling& b = *store.BoatHandlingFor(kHandling);
        // The listed numbers count from 1 and the array from 0, so 14 sets values[13].
        for (int32_t k : {1, 2, 9, 10, 11, 12, 13, 14})
            b.values[k - 1] = 0.9f;

        model.vehicleType = 5;
        model.handlingIndex = kHandling;
        shape.box.Set(CVec3(-1.0f, -3.0f, -0.5f), CVec3(1.0f, 3.0f, 1.0f));
        model.SetCollision(&shape, false);
        // The model is registered before the loop because the boats are constructed from its
        // index.
        CModelDefStore::ms_models[kBoatModel] = &model;

        for (int32_t i = 0; i < kBoats; ++i) {
            CBoatEntity* boat = new CBoatEntity(kBoatModel, 1);
            boat->SetStatus(VEHICLE_STATUS_PLAYER);
            boat->gasPedal = 0.5f;
            boat->steerAngle = 0.1f;
            boat->GetFullMatrix().MakeIdentity();
            // Boats stand 20 apart, well clear of their 2 by 6 boxes. Boat 12 is in column 1, row
            // 1, at (-80, -80, 0).
            boat->GetFullMatrix().position =
                CVec3(static_cast<float>(i % 11) * 20.0f - 100.0f, static_cast<float>(i / 11) * 20.0f - 100.0f, 0.0f);
            boats.push_back(boat);
            PlainPhysical* p = new PlainPhysical;
            // Masses are copied from the finished boat, so both sides of the comparison step
            // bodies of equal mass and turn mass.
            p->m_mass = boat->m_mass;
            p->m_turnMass = boat->m_turnMass;
            p->GetFullMatrix().position = boat->GetPosition();
            plain.push_back(p);
        }
        // Runs 100 untimed frames so that the boats are already moving when measurement starts.
        for (int32_t frame = 0; frame < 100; ++frame)
            Frame();
    }
    ~World()
    {
        // Entities go first, while their model, shape and pools still exist.
        for (CBoatEntity* boat : boats)
            delete boat;
        for (PlainPhysical* p : plain)
            delete p;
        // The table would otherwise keep a pointer to a member of this object after its
        // destruction.
        CModelDefStore::ms_models[kBoatModel] = nullptr;
        model.SetCollision(nullptr, false);
        CBuoyancy::ms_water = CBuoyancyWater::Defaults();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        ResetHandlingData();
    }

    // The boats' control steps and their moves; the sea keeps them afloat, so the speeds stay bounded.
    void Frame()
    {
        for (CBoatEntity* boat : boats) {
            boat->ControlStep();
            // The position is advanced here by hand from the speed the control step leaves behind;
            // with a time step of 1 the boat moves by exactly its speed.
            boat->GetFullMatrix().position += boat->moveSpeed * CFrameClock::timeStep;
        }
    }
};

void BM_BoatControlSteps(benchmark::State& state)
{
    World world;
    bench::AgainstBaseline(
        state, kBoats, [&] { world.Frame(); },
        [&] {
            // The qualified name calls the base class step directly, bypassing any override. These
            // bodies are not moved afterwards.
            for (PlainPhysical* p : world.plain)
                p->CPhysicalEntity::ControlStep();
        },
        [] {
            // The clock advances by one frame and 20 ms after each batch of boats, outside both
            // timings, so the baseline and the boats of one iteration see the same frame.
            ++CFrameClock::frameCounter;
            CFrameClock::gameTimeMs += 20;
        });
    // The first boat's wake and speed are reported so that a run with idle boats would show in the
    // results.
    state.counters["wake points"] = world.boats.front()->wakeCount;
    state.counters["speed"] = world.boats.front()->moveSpeed.Length();
}
BENCHMARK(BM_BoatControlSteps)->UseManualTime();

} // namespace
