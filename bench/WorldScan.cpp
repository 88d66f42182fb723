// The world renderer's frame set-up over about 20000 placed entities with 28 active occluders, against a plain walk
// testing the same entities' camera distances against their draw distances: the ratio is the scan's cost against the
// plain search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/RenderLists.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/Occlusion.h"
#include "Code/worldfx/WorldRenderer.h"
#include "testkit/SceneDevice.h"

namespace {

constexpr int32_t kEntities = 20000;
constexpr int32_t kModels = 16;
constexpr int32_t kFirstModel = 100;
constexpr float kArea = 2400.0f;   // a square round the camera
constexpr float kFov = 70.0f;

// A loaded model whose instances are empty atomics with frames of their own.
class BenchModel : public CAtomicModelDef {
public:
    // Each instance gets its own frame, so entities sharing a model can be placed independently.
    // If the atomic cannot be created, null is returned and no frame is made.
    SgObject* CreateInstance() override
    {
        SgAtomic* atomic = SgAtomicCreate();
        if (atomic)
            SgAtomicSetFrame(atomic, SgFrameCreate());
        return reinterpret_cast<SgObject*>(atomic);
    }
};

// Builds the engine, pools, models, entities, camera and occluders in the constructor and takes
// them down in the destructor. The benchmark may use it only when ready is true.
struct ScanWorld {
    std::vector<std::unique_ptr<BenchModel>> models;
    std::vector<CWorldEntity*> entities;
    SgCamera* camera = nullptr;
    uint8_t loadedMark = 0;
    int display = 0;
    bool ready = false;

    ScanWorld()
    {
        if (SgEngineInit(nullptr, 0, 0x4000000) != 1)
            return;
        testkit::AttachSceneObjectModules();
        if (SgEngineOpen(&display) != 1 || SgEngineStart() != 1)
            return;
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CWorldGrid::scanCounter = 0;
        currentArea = 0;
        CreateRenderLists();
        // Requests would go to a streamer that is not running here.
        CResourceStreamer::SetMapStreamingOff(true);

        for (int32_t i = 0; i < kModels; ++i) {
            auto model = std::make_unique<BenchModel>();
            model->drawDistance = 60.0f + 40.0f * static_cast<float>(i);   // 60 to 660
            model->alpha = 255;
            // The address of a member byte makes the model's object pointer non-null, which marks
            // it as loaded. There is no scene object behind it, so it must not be used as one;
            // instances come from CreateInstance instead.
            model->sceneObject = reinterpret_cast<SgObject*>(&loadedMark);
            // The raw pointer is stored before the move below; moving the unique_ptr leaves the
            // model at the same address, so the table entry stays valid.
            CModelDefStore::ms_models[kFirstModel + i] = model.get();
            models.push_back(std::move(model));
        }
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // Bits 8 to 23 give a value from 0 up to 65535 / 65536, so 1 is not reached. The fixed
            // seed gives the same sequence on every run.
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
        };
        for (int32_t i = 0; i < kEntities; ++i) {
            auto* e = new CWorldEntity;
            e->SetType(ENTITY_TYPE_BUILDING);
            // Models are dealt in turn, 1250 entities to each of the 16, so every draw distance is
            // equally represented.
            e->SetModelIndexOnly(kFirstModel + i % kModels);
            // A draw of 0.25 becomes (0.25 - 0.5) * 2400 = -600; positions run from -1200 up to
            // just under 1200 on both axes.
            e->SetPosition(CVec3((next() - 0.5f) * kArea, (next() - 0.5f) * kArea, 0.0f));
            CWorldGrid::AddEntity(e);
            e->CreateDrawable();
            entities.push_back(e);
        }

        viewNearClip = 0.3f;
        viewFarClip = 3000.0f;
        renderWidth = 640;
        renderHeight = 480;
        currentFieldOfView = kFov;
        camera = SgCameraCreate();
        SgCameraSetFrame(camera, SgFrameCreate());
        // Half of the 70 degree field of view, in radians: tan(35 degrees) is about 0.70. The 0.75
        // below matches the 480 to 640 shape of the render size.
        const float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
        const SgV2d window = {t, t * 0.75f};
        SgCameraSetViewWindow(camera, &window);
        // Beyond the longest draw distance of 660, so it is the draw distances that limit what is
        // listed.
        SgCameraSetFarClip(camera, 800.0f);
        CGameCamera::SetSceneCamera(camera);
        // The view is described twice, here for the game camera and below in the scene camera's
        // frame, and the two must agree: both sit 2 above the origin and look along +y with +z up.
        // The frame's right axis is -x, the opposite of this matrix.
        CPlacementMatrix& m = CGameCamera::cameraMatrix;
        m.right = CVec3(1.0f, 0.0f, 0.0f);
        m.forward = CVec3(0.0f, 1.0f, 0.0f);
        m.up = CVec3(0.0f, 0.0f, 1.0f);
        m.position = CVec3(0.0f, 0.0f, 2.0f);
        // Runs once the camera matrix and the view settings are in place, since the frustum
        // depends on them.
        CGameCamera::UpdateFrustum(false, false);
        SgFrame* frame = SgCameraGetFrame(camera);
        frame->modelling.right = {-1.0f, 0.0f, 0.0f};
        frame->modelling.up = {0.0f, 0.0f, 1.0f};
        frame->modelling.at = {0.0f, 1.0f, 0.0f};
        frame->modelling.pos = {0.0f, 0.0f, 2.0f};
        // The frame's matrix was written directly, so it has to be marked for its derived matrices
        // to be brought up to date.
        SgFrameMarkDirty(frame);

        // A row of equal boxes 150 ahead: none lies nearer than another, so all 28 stay active.
        COcclusion::Reset();
        // Centres run from -93 to 93 in steps of 6. At 150 ahead the view reaches about 105 to
        // either side, so all 32 centres are inside it, four more than can be active.
        for (int32_t i = 0; i < 32; ++i)
            COcclusion::AddOccluder(0, false, -93.0f + 6.0f * static_cast<float>(i), 150.0f, 0.0f, 60.0f, 10.0f,
                                    60.0f, 0.0f, 0.0f, 0.0f);
        // These frames run before anything is timed, and the active count is read after the last
        // of them.
        for (int32_t frameIndex = 0; frameIndex < 3; ++frameIndex)
            CWorldRenderer::SetupFrame();
        // Anything other than a full set of active occluders would time a different scan, so the
        // world then counts as not ready.
        ready = COcclusion::activeCount == COcclusion::kActiveCapacity;
    }

    ~ScanWorld()
    {
        COcclusion::Reset();
        // The game camera lets go of the scene camera before that is destroyed, and the frame is
        // detached from the camera before it is freed.
        CGameCamera::SetSceneCamera(nullptr);
        if (camera) {
            SgFrame* frame = SgCameraGetFrame(camera);
            SgCameraSetFrame(camera, nullptr);
            SgFrameDestroy(frame);
            SgCameraDestroy(camera);
        }
        for (CWorldEntity* e : entities) {
            // Entities leave the grid before they are deleted, so it keeps no pointers to them,
            // and both steps come before the pools are destroyed.
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        for (int32_t i = 0; i < kModels; ++i) {
            models[static_cast<size_t>(i)]->sceneObject = nullptr;
            CModelDefStore::ms_models[kFirstModel + i] = nullptr;
        }
        CResourceStreamer::SetMapStreamingOff(false);
        DestroyRenderLists();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        // Stop, close and term undo start, open and init in reverse order, after everything that
        // was built on the engine is gone.
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
};

void BM_WorldScanOverDistanceWalk(benchmark::State& state)
{
    // The world is local, so each call of this function sets it up and tears it down, outside the
    // two timed bodies.
    ScanWorld world;
    if (!world.ready) {
        state.SkipWithError("the world or its 28 active occluders could not be set up");
        return;
    }
    int64_t sink = 0;
    bench::AgainstBaseline(
        state, kEntities,
        [&] {
            CWorldRenderer::SetupFrame();
            // Both bodies add to the same sink, which is handed to DoNotOptimize at the end so
            // that their results count as used.
            sink += CWorldRenderer::visibleCount + CWorldRenderer::lodCount;
        },
        [&] {
            const CVec3& camera = CGameCamera::GetPosition();
            for (const CWorldEntity* e : world.entities) {
                const float d = (e->GetPosition() - camera).Length();
                // Adds 1 when the entity is within its draw distance. One at (30, 40, 0) is about
                // 50.04 from the camera at (0, 0, 2), inside even the shortest distance of 60.
                // Direction and occlusion are not looked at, so entities behind the camera count
                // too.
                sink += d < e->GetModel()->drawDistance;
            }
        });
    // These counters show the state left by the last frame set-up, not an average over the run.
    state.counters["listed"] = static_cast<double>(CWorldRenderer::visibleCount + CWorldRenderer::lodCount);
    state.counters["active occluders"] = static_cast<double>(COcclusion::activeCount);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_WorldScanOverDistanceWalk)->UseManualTime();

} // namespace
