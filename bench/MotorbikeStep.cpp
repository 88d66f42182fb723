// The control and collision steps of 50 moving motorbikes on flat ground, per frame, against the plain physical
// control step of 50 bodies of the same mass.
#include <benchmark/benchmark.h>

#include <cmath>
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
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "testkit/SceneEngine.h"

namespace {

constexpr int32_t kBikes = 50;
constexpr int32_t kBikeModel = 461;
// Serves as the slot in the handling store, the entry's id and the model's handlingIndex. The
// three must agree for the bikes to use the values set below.
constexpr int32_t kHandling = 162;

// A bike model whose instance is a root frame with the chassis, forks, wheels and swing arm.
class BikeFramesDef : public CVehicleModelDef {
public:
    // Builds a new clump on each call. All five parts hang directly from the root, each with an
    // atomic that is given no geometry, since only the frames' ids and offsets are set up here.
    SgObject* CreateInstance() override
    {
        static const int32_t kIds[5] = {1, 2, 3, 4, 5};
        static const float kY[5] = {0.0f, 0.5f, -0.1f, 0.7f, -0.7f}, kZ[5] = {0.0f, 0.3f, 0.1f, -0.05f, -0.02f};
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(clump, root);
        // The three tables are read with the same index: i = 4 attaches id 5 at y -0.7 and z
        // -0.02.
        for (int32_t i = 4; i >= 0; --i) {
            SgFrame* f = SgFrameCreate();
            FrameSetNodeId(f, kIds[i]);
            const SgV3d at{0.0f, kY[i], kZ[i]};
            SgFrameTranslate(f, &at, SG_COMBINE_REPLACE);
            SgFrameAddChild(root, f);
            SgAtomic* a = SgAtomicCreate();
            SgAtomicSetFrame(a, f);
            SgClumpAddAtomic(clump, a);
        }
        return reinterpret_cast<SgObject*>(clump);
    }
};

// Owns everything the benchmark runs on. The engine is the first member, so it is constructed
// before the model and shape and destroyed after them. The bikes and plain bodies are raw pointers
// that the destructor deletes.
struct World {
    testkit::SceneEngineScope engine{true, AttachVehiclePlugins};
    CCollisionShape bikeShape;
    BikeFramesDef bikeModel;
    FlatGround ground;
    std::vector<CMotorbikeEntity*> bikes;
    std::vector<PlainPhysical*> plain;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CCollisionTests::Init();
        ResetHandlingData();
        // The clock is set by hand because no game loop runs here; the steps are taken with a time
        // step of 1.
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 1;

        CCarHandling& h = CHandlingData::Store().cars[kHandling];
        h.id = kHandling;
        h.mass = 500.0f;
        h.value2 = 200.0f;    // turn mass
        h.value3 = 5.0f;      // drag
        h.value6 = -0.1f;     // centre of mass height
        h.value8 = 1.4f;      // traction
        h.value10 = 0.5f;     // traction bias
        h.value17 = 0.004f;   // brake
        h.value18 = 0.5f;     // brake bias
        h.value20 = 35.0f;    // steering lock
        h.value21to27[0] = 1.5f;     // suspension force
        h.value21to27[1] = 0.1f;     // damping
        h.value21to27[3] = 0.15f;    // upper limit
        h.value21to27[4] = -0.2f;    // lower limit
        h.value21to27[5] = 0.5f;     // suspension bias
        h.transmission.driveType = 'R';
        h.transmission.gearCount = 5;
        h.transmission.topSpeed = 0.6f;
        h.transmission.reverseTopSpeed = -0.2f;
        h.transmission.engineAcceleration = 0.01f;
        h.transmission.engineInertia = 10.0f;
        // Called after the transmission fields are filled, so whatever it works out is based on
        // these values.
        h.transmission.Setup();
        float* b = CHandlingData::Store().bikes[0].values;
        // Stored as a sine, not as an angle: 45 degrees become about 0.707.
        b[4] = std::sin(45.0f * 0.017453292f);   // maximum lean
        b[6] = 0.9f;                             // lean smoothing
        b[7] = 1.0f;                             // speed-steer grip
        b[8] = 0.5f;                             // loose-surface grip
        b[9] = -0.3f;                            // unridden centre of mass

        bikeModel.vehicleType = 9;
        bikeModel.handlingIndex = kHandling;
        bikeModel.frontWheelScale = 0.6f;
        bikeModel.rearWheelScale = 0.64f;
        bikeModel.bikeSteering = 30.0f;
        bikeModel.sceneObject = bikeModel.CreateInstance();
        // Makes room for the single box written on the next line; the shape's own box and sphere
        // are set separately.
        bikeShape.AllocateData(0, 1, 0, 0, 0, false);
        bikeShape.data->boxes[0].Set(CVec3(-0.3f, -1.0f, 0.0f), CVec3(0.3f, 1.0f, 0.8f), 0, 0, 0);
        bikeShape.box.Set(CVec3(-0.3f, -1.0f, 0.0f), CVec3(0.3f, 1.0f, 0.8f));
        bikeShape.sphere.Set(CVec3(0, 0, 0), 1.3f);
        bikeShape.flags |= COLSHAPE_NOT_EMPTY;
        bikeModel.SetCollision(&bikeShape, false);
        // The store gets a plain pointer to a member of this object, so the destructor has to
        // clear the slot. It must be filled before the first bike is created, because bikes are
        // made by model number.
        CModelDefStore::ms_models[kBikeModel] = &bikeModel;

        ground.Add();

        // Ridden bikes under physics, circling on a little gas and steering.
        for (int32_t i = 0; i < kBikes; ++i) {
            CMotorbikeEntity* bike = new CMotorbikeEntity(kBikeModel, 1);
            bike->SetStatus(1);
            bike->vehicleFlags &= ~VehicleFlag::handbrake;
            bike->gasPedal = 0.3f;
            bike->steerAngle = 0.15f;
            // Placed before being added to the world grid, so the bike is entered at its real
            // position.
            Place(bike, i);
            CWorldGrid::AddEntity(bike);
            bikes.push_back(bike);
            PlainPhysical* p = new PlainPhysical;
            // The plain body takes the bike's masses and position, which keeps the baseline
            // comparable. It is not added to the world grid.
            p->m_mass = bike->m_mass;
            p->m_turnMass = bike->m_turnMass;
            p->GetFullMatrix().position = bike->GetPosition();
            plain.push_back(p);
        }
        // Lets the bikes drop onto their suspension and start circling, so that the measurement
        // does not begin with the transient after placing them.
        for (int32_t frame = 0; frame < 100; ++frame)
            Frame();
    }
    // Takes things down from users to used: bikes leave the grid before they are deleted, the
    // model slot is cleared before the model dies, and the model lets go of the shape before the
    // shape's data is freed. The pools stay until no entity is left.
    ~World()
    {
        for (CMotorbikeEntity* bike : bikes) {
            CWorldGrid::RemoveEntity(bike);
            delete bike;
        }
        for (PlainPhysical* p : plain)
            delete p;
        ground.Remove();
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kBikeModel] = nullptr;
        bikeModel.SetCollision(nullptr, false);
        SgClumpDestroy(bikeModel.GetClump());
        // The clump has just been destroyed, so the pointer is cleared before the model's own
        // destructor runs.
        bikeModel.sceneObject = nullptr;
        bikeShape.RemoveData();
        CCollisionTests::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        ResetHandlingData();
    }

    // Lays the bikes out in 5 rows of 10, 12 units apart and centred on the origin: i = 0 stands
    // at (-54, -24), i = 23 at (-18, 0) and i = 49 at (54, 24). Speed and spin are reset too, so
    // Recover can reuse this for a bike that is tumbling.
    static void Place(CMotorbikeEntity* bike, int32_t i)
    {
        CPlacementMatrix& m = bike->GetFullMatrix();
        m.MakeIdentity();
        m.position = CVec3(static_cast<float>(i % 10) * 12.0f - 54.0f, static_cast<float>(i / 10) * 12.0f - 24.0f,
                           bike->rideHeight);
        bike->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
        bike->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }

    // The bikes' part of a world update: control steps, six collision passes, two separation passes.
    void Frame()
    {
        // All bikes take their control step before any collision pass, so the passes see every
        // bike with this frame's speeds.
        for (CMotorbikeEntity* bike : bikes)
            bike->ControlStep();
        for (int32_t pass = 0; pass < 6; ++pass) {
            CWorldGrid::firstCollisionPassDone = pass > 0;
            for (CMotorbikeEntity* bike : bikes) {
                // Bikes marked as done drop out, so later passes cost only what is still
                // unsettled.
                if (bike->HasFlag(ENTITY_FLAG_COLLISION_DONE))
                    continue;
                // The sixth pass is the last, so a bike still colliding is marked as unresolved
                // before its final try.
                if (pass == 5)
                    bike->m_flags |= ENTITY_FLAG_UNRESOLVED;
                bike->CollisionStep();
            }
        }
        for (int32_t pass = 0; pass < 2; ++pass) {
            // 0 in the first pass and 1 in the second. Only bikes that the six collision passes
            // left unfinished take part.
            CWorldGrid::secondSeparationPass = static_cast<uint8_t>(pass);
            for (CMotorbikeEntity* bike : bikes)
                if (!bike->HasFlag(ENTITY_FLAG_COLLISION_DONE))
                    bike->SeparateStep();
        }
    }

    // A bike that fell over or left the ground starts again at its place.
    void Recover()
    {
        for (int32_t i = 0; i < kBikes; ++i) {
            CMotorbikeEntity* bike = bikes[static_cast<size_t>(i)];
            const CVec3 p = bike->GetPosition();
            // An up.z below 0.5 means a tilt of more than 60 degrees. The limit of 90 leaves 36
            // units beyond the outermost places in x, enough room for circling.
            if (bike->GetFullMatrix().up.z < 0.5f || std::fabs(p.x) > 90.0f || std::fabs(p.y) > 90.0f || p.z < -1.0f) {
                // The bike is out of the grid while its matrix changes, otherwise it could stay
                // entered under its old position.
                CWorldGrid::RemoveEntity(bike);
                Place(bike, i);
                CWorldGrid::AddEntity(bike);
            }
        }
    }
};

void BM_MotorbikeControlAndCollisionSteps(benchmark::State& state)
{
    World world;
    bench::AgainstBaseline(
        state, kBikes, [&] { world.Frame(); },
        [&] {
            // The qualified name calls the base class step directly, without virtual dispatch, so
            // an override cannot add to the baseline.
            for (PlainPhysical* p : world.plain)
                p->CPhysicalEntity::ControlStep();
        },
        [&] {
            // Clock and recovery are kept in a third function, apart from the two being compared.
            // Each call moves the game on by one frame of 20 ms.
            ++CFrameClock::frameCounter;
            CFrameClock::gameTimeMs += 20;
            world.Recover();
        });
    double moving = 0.0;
    // Counts the bikes faster than a tenth of their starting speed of 0.1. A value well below 50
    // shows that the benchmark was largely stepping bikes at rest.
    for (CMotorbikeEntity* bike : world.bikes)
        moving += bike->moveSpeed.Length() > 0.01f ? 1.0 : 0.0;
    state.counters["moving"] = moving;
    // Sampled from the first bike only, as a quick sign that the wheels do touch the ground.
    state.counters["wheels on ground"] = static_cast<double>(world.bikes.front()->wheelsOnGround);
}
BENCHMARK(BM_MotorbikeControlAndCollisionSteps)->UseManualTime();

} // namespace
