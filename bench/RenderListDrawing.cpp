// The world renderer's list drawing of a frame: 1000 visible entities in five passes and 1000 level-of-detail
// entities sorted by texture with the camera stepped back and restored, against one plain walk over the same entities
// drawing each between its lighting calls: the ratio is the cost of the passes, the sort and the camera steps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/RenderLists.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/worldfx/WorldRenderer.h"
#include "testkit/SceneDevice.h"

namespace {

constexpr int32_t kEach = 1000;
constexpr int32_t kModels = 16;
constexpr int32_t kFirstModel = 100;

class BenchModel : public CAtomicModelDef {
public:
    // Gives each entity an atomic with a frame of its own. If the atomic cannot be created the
    // result is null and no frame is made.
    SgObject* CreateInstance() override
    {
        SgAtomic* atomic = SgAtomicCreate();
        if (atomic)
            SgAtomicSetFrame(atomic, SgFrameCreate());
        return reinterpret_cast<SgObject*>(atomic);
    }
};

// Stands in for both camera update callbacks and hands the camera straight back, so beginning or
// ending an update does no device work.
SgCamera* KeepCamera(SgCamera* camera) { return camera; }

struct DrawWorld {
    std::vector<std::unique_ptr<BenchModel>> models;
    std::vector<CWorldEntity*> visible;
    std::vector<CWorldEntity*> lod;
    SgCamera* camera = nullptr;
    int display = 0;
    // Becomes true only at the end of the constructor. After an early return it stays false and
    // the benchmark reports an error instead of drawing.
    bool ready = false;

    DrawWorld()
    {
        if (SgEngineInit(nullptr, 0, 0x4000000) != 1)
            return;
        // The object modules are attached between initialising and opening the engine, before any
        // atomic, frame or camera is created.
        testkit::AttachSceneObjectModules();
        if (SgEngineOpen(&display) != 1 || SgEngineStart() != 1)
            return;
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        currentArea = 0;
        CreateRenderLists();
        for (int32_t i = 0; i < kModels; ++i) {
            auto model = std::make_unique<BenchModel>();
            model->drawDistance = 300.0f;
            CModelDefStore::ms_models[kFirstModel + i] = model.get();
            models.push_back(std::move(model));
        }
        // Spreads the entities over 16 models and rows of 40: index 999 gets model 107 and stands
        // at (39, 24).
        auto make = [](int32_t i) {
            auto* e = new CWorldEntity;
            e->SetType(ENTITY_TYPE_BUILDING);
            e->SetModelIndexOnly(kFirstModel + i % kModels);
            e->SetPosition(CVec3(static_cast<float>(i % 40), static_cast<float>(i / 40), 0.0f));
            // The drawable comes from the model, so the model index has to be set first.
            e->CreateDrawable();
            return e;
        };
        for (int32_t i = 0; i < kEach; ++i) {
            visible.push_back(make(i));
            // Stepping by 7 moves to a different model each time and still reaches all 16, so the
            // level-of-detail list starts out with its models mixed.
            lod.push_back(make(i * 7));
        }
        camera = SgCameraCreate();
        SgCameraSetFrame(camera, SgFrameCreate());
        camera->beginUpdate = KeepCamera;
        camera->endUpdate = KeepCamera;
        CGameCamera::SetSceneCamera(camera);
        sgEngine->currentCamera = camera;
        ready = true;
    }

    // Rewrites both counts and all 2000 slots. It runs before the first pass and again as the step
    // between passes, so each drawing starts from the same lists in the same order, whatever the
    // sort or the drawing did to them.
    void Fill() const
    {
        CWorldRenderer::visibleCount = kEach;
        CWorldRenderer::lodCount = kEach;
        for (int32_t i = 0; i < kEach; ++i) {
            CWorldRenderer::visibleList[i] = visible[static_cast<size_t>(i)];
            CWorldRenderer::lodList[i] = lod[static_cast<size_t>(i)];
        }
    }

    ~DrawWorld()
    {
        // With the counts at zero the renderer's lists no longer offer the entities that are
        // deleted below.
        CWorldRenderer::visibleCount = 0;
        CWorldRenderer::lodCount = 0;
        sgEngine->currentCamera = nullptr;
        CGameCamera::SetSceneCamera(nullptr);
        if (camera) {
            // The frame is fetched and detached first, so that the camera never refers to a
            // destroyed frame.
            SgFrame* frame = SgCameraGetFrame(camera);
            SgCameraSetFrame(camera, nullptr);
            SgFrameDestroy(frame);
            SgCameraDestroy(camera);
        }
        for (auto* list : {&visible, &lod})
            for (CWorldEntity* e : *list)
                delete e;
        // The table holds raw pointers while the vector owns the models. Members are destroyed
        // after this body, so the slots are emptied and the entities deleted while the models
        // still exist.
        for (int32_t i = 0; i < kModels; ++i)
            CModelDefStore::ms_models[kFirstModel + i] = nullptr;
        DestroyRenderLists();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
};

void BM_RenderListDrawingOverPlainWalk(benchmark::State& state)
{
    DrawWorld world;
    if (!world.ready) {
        state.SkipWithError("the scene engine could not be started");
        return;
    }
    world.Fill();
    bench::AgainstBaseline(
        state, 2 * kEach, [&] { CWorldRenderer::RenderVisibleEntities(); },
        [&] {
            for (auto* list : {&world.visible, &world.lod})
                for (CWorldEntity* e : *list) {
                    // The result of ApplyLighting is passed on to ResetLighting, so the pair has
                    // to enclose the draw of the same entity.
                    const bool lit = e->ApplyLighting();
                    e->Draw();
                    e->ResetLighting(lit);
                }
        },
        [&] { world.Fill(); });
}
BENCHMARK(BM_RenderListDrawingOverPlainWalk)->UseManualTime();

} // namespace
