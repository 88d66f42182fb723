// The camera's frame update of a camera moving over the box world, against the world queries and the scene-matrix
// write of the same frames done alone: the ratio is what the camera's own work costs on top of them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchRatio.h"
#include "bench/BoxWorld.h"
#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/WaterSurface.h"
#include "testkit/SceneDevice.h"
#include "testkit/WaterFileWriter.h"

namespace {

constexpr int kFramesPerBatch = 240;

struct Engine {
    Engine()
    {
        SgEngineInit(nullptr, 0, 0x400000);
        testkit::AttachSceneObjectModules();
        SgEngineOpen(&display);
        SgEngineStart();
    }
    ~Engine()
    {
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
    int display = 0;
};

struct World : BoxWorld {
    World() : BoxWorld(-2.0f, 8.0f)
    {
        for (CBuildingEntity* b : entities)
            CWorldGrid::AddEntity(b);
    }
};

// Frame i of the path: a slow circle over the boxes, looking ahead and a little down.
void Placement(int i, CVec3& source, CVec3& front)
{
    const float a = static_cast<float>(i) * 0.01f;
    source = CVec3(300.0f * std::cos(a), 300.0f * std::sin(a), 6.0f);
    front = CVec3(-std::sin(a), std::cos(a), -0.2f);
    front.MakeUnit();
}

void BM_CameraUpdateAgainstItsQueriesAndSceneWrite(benchmark::State& state)
{
    static Engine engine;
    World world;
    SgCamera* camera = SgCameraCreate();
    SgFrame* frame = SgFrameCreate();
    SgCameraSetFrame(camera, frame);
    SgCameraSetFarClip(camera, 500.0f);
    testkit::SetFlatWater(0.0f);
    CGameCamera::Init();
    CGameCamera::SetSceneCamera(camera);
    CCameraView& view = CGameCamera::views[0];
    view.mode = 33;
    view.fov = 70.0f;

    int frameIndex = 0;
    auto subject = [&] {
        for (int i = 0; i < kFramesPerBatch; ++i) {
            Placement(frameIndex + i, view.source, view.front);
            view.RebuildUp();
            CGameCamera::Update();
            ++CFrameClock::frameCounter;
            CFrameClock::gameTimeMs += 33;
        }
    };
    // The same frames' world queries (the headroom trace every 12 frames, the water probe) and matrix write.
    auto baseline = [&] {
        float sink = 0.0f;
        for (int i = 0; i < kFramesPerBatch; ++i) {
            CVec3 source, front;
            Placement(frameIndex + i, source, front);
            if ((CFrameClock::frameCounter + static_cast<uint32_t>(i)) % 12 == 0) {
                const CVec3 p = source + front * 5.0f;
                uint8_t found = 0;
                sink += CWorldGrid::CeilingHeightAbove(&found, p.x, p.y, p.z);
            }
            float level = 0.0f;
            const CVec3 probe = source + front * 0.4f;
            CWaterSurface::SampleHeight(probe.x, probe.y, probe.z, &level, CWaterSurface::kAnyDepth);
            sink += level;
            SgMatrix* m = SgFrameGetMatrix(frame);
            m->at = {front.x, front.y, front.z};
            m->pos = {source.x, source.y, source.z};
            SgMatrixUpdateFlags(m, nullptr);
            SgFrameOrthonormalise(frame);
        }
        benchmark::DoNotOptimize(sink);
    };
    bench::AgainstBaseline(state, kFramesPerBatch, subject, baseline, [&] { frameIndex += kFramesPerBatch; });

    testkit::ClearWater();
    CGameCamera::Init();
    CGameCamera::SetSceneCamera(nullptr);
    SgCameraDestroy(camera);
    SgFrameDestroy(frame);
}
BENCHMARK(BM_CameraUpdateAgainstItsQueriesAndSceneWrite)->UseManualTime();

} // namespace
