#include <gtest/gtest.h>

#include <memory>

#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"

#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/MobileSettings.h"
#include "Code/frontend/MenuManager.h"

namespace {

std::vector<std::string> g_frameSteps;

std::string StepName(const std::string& call) { return call.substr(0, call.find('(')); }

int32_t StepIndex(const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < g_frameSteps.size(); ++i)
        if (StepName(g_frameSteps[i]) == name)
            return static_cast<int32_t>(i);
    return -1;
}

void ExpectStepOrder(const std::vector<std::string>& names)
{
    int32_t last = -1;
    for (const std::string& n : names) {
        const int32_t at = StepIndex(n, static_cast<size_t>(last + 1));
        EXPECT_GT(at, last) << n << " missing or out of order";
        if (at >= 0)
            last = at;
    }
}

uint64_t g_now = 0;
uint64_t g_stepPerRead = 0;
uint64_t Timer()
{
    g_now += g_stepPerRead;
    return g_now;
}


class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_frameSteps.clear();
        gameStepObserver = [](const char* call) { g_frameSteps.emplace_back(call); };
        CFrameClock::Init();
        CFrameClock::timerFunction = Timer;
        g_stepPerRead = 0;
        CFrameClock::userPause = 0;
        CFrameClock::codePause = 0;
        CGameApp::redrawOnly = 0;
        MenuManager::screenCount = 0;
        m_scene = std::make_unique<testkit::SceneEngineScope>();
        m_device = std::make_unique<testkit::SceneDevice>();   // camera updates and clears succeed
        CGameApp::mainCamera = SgCameraCreate();
    }
    std::unique_ptr<testkit::SceneEngineScope> m_scene;
    std::unique_ptr<testkit::SceneDevice> m_device;
    void TearDown() override
    {
        gameStepObserver = nullptr;
        if (CGameApp::mainCamera)
            DestroyCamera(CGameApp::mainCamera);   // also makes the render code forget it
        CGameApp::mainCamera = nullptr;
        m_device.reset();
        m_scene.reset();
        CFrameClock::timerFunction = CFrameClock::DefaultTimer;
        CFrameClock::userPause = 0;
        MenuManager::screenCount = 0;
    }
};

TEST_F(GameFrameTest, ViewWidthFollowsTheResolutionSettingOnlyAbove640)
{
    EXPECT_EQ(CGameApp::ViewWidth(640, 50), 640);
    EXPECT_EQ(CGameApp::ViewWidth(480, 50), 480);
    EXPECT_EQ(CGameApp::ViewWidth(1024, 50), 832);
    EXPECT_EQ(CGameApp::ViewWidth(1025, 75), 640 + 385 * 75 / 100);
}

TEST_F(GameFrameTest, ADrawnFrameRunsUpdateThenTheRenderPassesInOrder)
{
    CGameApp::RunFrame(1, 0);
    EXPECT_GT(CGameApp::renderWidth, 0);
    EXPECT_EQ(CGameApp::renderWidth % 4, 0);
    EXPECT_EQ(CGameApp::renderHeight % 4, 0);
    ExpectStepOrder({"EmuSetRenderSize", "CFrameClock::Update", "CScreenSprite::BeginFrame", "Update", "CControlPad::UpdateAll",
                 "CResourceStreamer::Update", "CScriptEngine::Update", "CPedSpawner::Update", "CWorldGrid::Process",
                 "CGameCamera::Update", "CWaterSurface::Update", "CAudioSystem::Update", "CTouchControls::UpdateWidgets",
                 "AppCameraShowRaster", "CWorldRenderer::BuildLists", "CWorldGrid::ProcessPedMinds", "BeginScene",
                 "CSky::DrawBackground", "RenderScene", "CWorldRenderer::RenderRoads", "CWorldRenderer::RenderVisibleEntities",
                 "RenderDeferredAtomics", "RenderEffects", "CFxSystem::Render", "CPostProcessing::Render", "Render2d",
                 "CHudDisplay::Draw", "RenderFades", "CHudDisplay::DrawLate", "DrawDebugOverlay", "CTextRenderer::DrawQueuedText",
                 "CInputDevices::DrawDeferred", "SgCameraEndUpdate", "CInputDevices::DetectDevices"});
    // The script runs before the camera in the world update.
    EXPECT_LT(StepIndex("CScriptEngine::Update"), StepIndex("CGameCamera::Update"));
}

TEST_F(GameFrameTest, FirstFrameAfterAnotherEventPresentsNothing)
{
    CGameApp::RunFrame(1, 1);
    EXPECT_EQ(StepIndex("AppCameraShowRaster"), -1);
    g_frameSteps.clear();
    CGameApp::RunFrame(0, 0);   // no draw: ends after audio and lights
    EXPECT_EQ(StepIndex("AppCameraShowRaster"), -1);
    EXPECT_EQ(g_frameSteps.back(), "UpdateSceneWorldLights(sceneWorld)");
}

TEST_F(GameFrameTest, WithTheMenuOpenThe3dPassesAreSkippedButTheWorldUpdates)
{
    MenuManager::screenCount = 1;
    CGameApp::RunFrame(1, 0);
    EXPECT_EQ(CGameApp::renderWidth, 0);
    EXPECT_EQ(CGameApp::renderHeight, 0);
    EXPECT_GE(StepIndex("CWorldGrid::Process"), 0);
    EXPECT_EQ(StepIndex("BeginScene"), -1);
    ExpectStepOrder({"AppCameraShowRaster", "SgCameraClear", "AppCameraBeginUpdate", "MenuManager::Draw", "RenderFades"});
}

TEST_F(GameFrameTest, PausedUpdateMovesOnlyTheCameraAndKind3Manager)
{
    CFrameClock::userPause = 1;
    CGameApp::Update();
    EXPECT_EQ(StepIndex("CScriptEngine::Update"), -1);
    EXPECT_EQ(StepIndex("CWorldGrid::Process"), -1);
    ExpectStepOrder({"CResourceStreamer::Update", "CGameCamera::Update", "CVehicleKind3::UpdateManager",
                 "CWaterSurface::Update"});
}

TEST_F(GameFrameTest, RedrawOnlyDrawsWithoutAdvancingTime)
{
    CGameApp::redrawOnly = 1;
    const uint32_t frames = CFrameClock::frameCounter;
    CGameApp::RunFrame(1, 0);
    EXPECT_EQ(CFrameClock::frameCounter, frames);
    EXPECT_EQ(StepIndex("Update"), -1);
    EXPECT_EQ(StepIndex("RenderEffects"), -1);
    EXPECT_GE(StepIndex("RenderScene"), 0);
    CGameApp::redrawOnly = 0;
}

TEST_F(GameFrameTest, HeavyStreamingSkipsSpawningAndTraffic)
{
    g_stepPerRead = 0;
    CGameApp::Update();
    EXPECT_GE(StepIndex("CPedSpawner::Update"), 0);
    EXPECT_EQ(g_frameSteps[static_cast<size_t>(StepIndex("CPedSpawner::Update"))], "CPedSpawner::Update(1)");
    EXPECT_GE(StepIndex("CTrafficControl::Update"), 0);

    g_frameSteps.clear();
    g_stepPerRead = 4000;   // every clock reading is 4 ms later
    CGameApp::Update();
    EXPECT_EQ(g_frameSteps[static_cast<size_t>(StepIndex("CPedSpawner::Update"))], "CPedSpawner::Update(0)");
    EXPECT_EQ(StepIndex("CTrafficControl::Update"), -1);
}

TEST_F(GameFrameTest, TrafficDensityFromTheSetting)
{
    CMobileSettings::Init();
    const int32_t saved = CMobileSettings::rows[4].value;
    CGameApp::lastTrafficSetting = 0;
    trafficDensityScale = 1.0f;
    CMobileSettings::rows[4].value = 1;
    CGameApp::Update();
    EXPECT_FLOAT_EQ(trafficDensityScale, 0.5f);
    CMobileSettings::rows[4].value = 0;
    CGameApp::Update();
    EXPECT_FLOAT_EQ(trafficDensityScale, 1.0f);
    EXPECT_EQ(CGameApp::lastTrafficSetting, 0);
    CMobileSettings::rows[4].value = saved;
}

TEST_F(GameFrameTest, FpsMeterCountsTheLast39Intervals)
{
    CGameApp::fpsCount = 0;
    for (int32_t i = 0; i < 45; ++i)
        CGameApp::DrawFpsMeter();
    EXPECT_EQ(CGameApp::fpsCount, 45u);
}

} // namespace
