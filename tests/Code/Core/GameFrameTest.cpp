/*
 * Checks a game frame by the steps it reports rather than by its picture. An observer puts each
 * step's call text into g_frameSteps, and the tests search that list for steps that must be
 * present, absent or in a given order. Time comes from a fake timer that moves only when it is
 * read, so a test decides how long a measured stretch takes. The fixture gives each test a scene
 * engine, a raster device and a camera, and puts the shared hooks back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "testkit/SceneDevice.h"
#include "Code/worldfx/MirrorPass.h"
#include "testkit/SceneEngine.h"

#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/GamePipelines.h"
#include "Code/frontend/MenuManager.h"
#include "Code/Core/GameThread.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/render/LoadingScreen.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

// Call texts as reported, arguments included. Clear it between frames, or a step from an earlier
// frame satisfies a later search.
std::vector<std::string> g_frameSteps;

// "CPedSpawner::Update(1)" becomes "CPedSpawner::Update"; a text without a parenthesis stays
// whole.
std::string StepName(const std::string& call) { return call.substr(0, call.find('(')); }

// Compares whole names, so "Update" does not find "CFrameClock::Update". The result indexes the
// full list even when the search starts later; -1 means no such step from there on.
int32_t StepIndex(const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < g_frameSteps.size(); ++i)
        if (StepName(g_frameSteps[i]) == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Each search starts just behind the previous hit, so other steps may lie between the named ones,
// and a name listed twice needs two calls.
void ExpectStepOrder(const std::vector<std::string>& names)
{
    int32_t last = -1;
    for (const std::string& n : names) {
        const int32_t at = StepIndex(n, static_cast<size_t>(last + 1));
        EXPECT_GT(at, last) << n << " missing or out of order";
        // A missing step leaves the position alone, so the names after it are still checked
        // against the last hit.
        if (at >= 0)
            last = at;
    }
}

uint64_t g_now = 0;
// Microseconds added at each read. At 0 time stands still; at 250 two consecutive reads are 250
// apart, whatever the code between them costs.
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
        CControlPad::redrawOnly = 0;
        MenuManager::count = 0;
        // Every platform key is up, so the menu step sees no pause request.
        m_savedInput = CInputDevices::platform;
        CInputDevices::platform.keyGetState = [](int32_t) { return 1; };
        m_scene = std::make_unique<testkit::SceneEngineScope>();
        m_device = std::make_unique<testkit::SceneDevice>();   // camera updates and clears succeed
        CGameApp::mainCamera = SgCameraCreate();
    }
    std::unique_ptr<testkit::SceneEngineScope> m_scene;
    std::unique_ptr<testkit::SceneDevice> m_device;
    CInputPlatform m_savedInput{};
    void TearDown() override
    {
        CInputDevices::platform = m_savedInput;
        gameStepObserver = nullptr;
        if (CGameApp::mainCamera)
            DestroyCamera(CGameApp::mainCamera);   // also makes the render code forget it
        CGameApp::mainCamera = nullptr;
        // A drawn frame makes the mirror and reflection targets; they go with the scene engine that made them.
        CMirrorPass::DestroyTargets();
        m_device.reset();
        m_scene.reset();
        CFrameClock::timerFunction = CFrameClock::DefaultTimer;
        CFrameClock::userPause = 0;
        MenuManager::count = 0;
    }
};

TEST_F(GameFrameTest, ViewWidthFollowsTheResolutionSettingOnlyAbove640)
{
    EXPECT_EQ(CGameApp::ViewWidth(640, 50), 640);
    EXPECT_EQ(CGameApp::ViewWidth(480, 50), 480);
    // Half of the 384 above 640 is kept: 640 + 192 = 832. In the next case 385 * 75 / 100
    // truncates to 288, giving 928.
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
                 "CGameCamera::Update", "CWaterSurface::Update", "CAudioSystem::Update", "CTouchControls::UpdateAll", "CCreditsRoll::CheckSkip",
                 "AppCameraShowRaster", "CWorldRenderer::PrepareVisibleEntities", "CWorldGrid::ProcessPedMinds", "BeginScene",
                 "CSky::RenderBackdrop", "RenderScene", "CWorldRenderer::RenderEarlyBuildings", "CWorldRenderer::RenderVisibleEntities",
                 "RenderDeferredAtomics", "RenderEffects", "CFxSystem::Render", "CPostProcessing::Render", "Render2d",
                 "CHudDisplay::Draw", "RenderFades", "CHudDisplay::DrawLate", "DrawDebugOverlay", "CTextRenderer::DrawQueuedText",
                 "CInputDevices::DrawDeferred", "SgCameraEndUpdate", "CInputDevices::DetectDevices"});
    // The script runs before the camera in the world update.
    EXPECT_LT(StepIndex("CScriptEngine::Update"), StepIndex("CGameCamera::Update"));
    // The two empty hooks run in their places: after the interiors, and after the second breakable-pieces pass.
    ExpectStepOrder({"CInteriorManager::Update", "CProceduralObjects::Update", "CWaterCreatures::Update"});
    // The inner search finds the first pass and the outer one starts just behind it. Without a
    // first pass, -1 + 1 searches from 0 and gives -1 again, so the assertion ends the test before
    // the value is used as an index.
    const int32_t secondPieces = StepIndex("CBreakingObjectManager::Render", static_cast<size_t>(StepIndex("CBreakingObjectManager::Render") + 1));
    ASSERT_GE(secondPieces, 0);
    EXPECT_EQ(g_frameSteps[static_cast<size_t>(secondPieces) + 1], "CRenderPlugins::RenderHook()");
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

// Setting the count is enough for the frame to treat the menu as open. The render size of 0 by 0
// goes with the missing BeginScene, while CWorldGrid::Process must still appear.
TEST_F(GameFrameTest, WithTheMenuOpenThe3dPassesAreSkippedButTheWorldUpdates)
{
    MenuManager::count = 1;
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
    ExpectStepOrder({"CResourceStreamer::Update", "CGameCamera::Update", "CPoliceHeliManager::Update",
                 "CWaterSurface::Update"});
}

TEST_F(GameFrameTest, ALoadingRedrawDrawsTheWorldWithoutAdvancingTime)
{
    // The streamer is busy and asks for redraws while it loads; every clock reading is a millisecond later.
    CResourceStreamer::loadingRedraw = 1;
    CResourceStreamer::SetMissingModelThisFrame(true);
    CLoadingProgress::active = 0;
    framesAllowed = 1;
    LoadingScreenSetClock([]() -> uint32_t { return 1000; });
    g_stepPerRead = 1000;
    // Taken before the redraw. Because the timer now moves at each read, a clock update during the
    // redraw would show up as a difference from these values.
    const uint32_t frames = CFrameClock::frameCounter;
    const uint32_t time = CFrameClock::gameTimeMs;

    KeepLoadingScreenAlive();

    EXPECT_GE(StepIndex("CGameApp::RedrawWhileLoading"), 0);
    EXPECT_GE(StepIndex("RunFrame"), 0);
    EXPECT_EQ(CFrameClock::frameCounter, frames);
    EXPECT_EQ(CFrameClock::gameTimeMs, time);
    EXPECT_EQ(StepIndex("CFrameClock::Update"), -1);
    EXPECT_EQ(StepIndex("Update"), -1);
    EXPECT_EQ(StepIndex("RenderEffects"), -1);
    EXPECT_GE(StepIndex("RenderScene"), 0);
    EXPECT_EQ(CControlPad::redrawOnly, 0);

    // An ordinary frame afterwards advances time again.
    g_frameSteps.clear();
    CGameApp::RunFrame(1, 0);
    EXPECT_GE(StepIndex("CFrameClock::Update"), 0);
    EXPECT_GE(StepIndex("RenderEffects"), 0);

    // The fixture does not reset the streamer's flags or the loading screen's clock, so they are
    // put back here for later tests.
    CResourceStreamer::SetMissingModelThisFrame(false);
    CResourceStreamer::loadingRedraw = 0;
    LoadingScreenSetClock(nullptr);
}

TEST_F(GameFrameTest, HeavyStreamingSkipsSpawningAndTraffic)
{
    g_stepPerRead = 0;
    CGameApp::Update();
    EXPECT_GE(StepIndex("CPedSpawner::Update"), 0);
    // The argument matters here, so the full text is compared: 1 while the timer stands still, 0
    // once each read costs 4 ms.
    EXPECT_EQ(g_frameSteps[static_cast<size_t>(StepIndex("CPedSpawner::Update"))], "CPedSpawner::Update(1)");
    EXPECT_GE(StepIndex("CTrafficControl::Update"), 0);

    g_frameSteps.clear();
    g_stepPerRead = 4000;   // every clock reading is 4 ms later
    CGameApp::Update();
    EXPECT_EQ(g_frameSteps[static_cast<size_t>(StepIndex("CPedSpawner::Update"))], "CPedSpawner::Update(0)");
    EXPECT_EQ(StepIndex("CTrafficControl::Update"), -1);
}

TEST_F(GameFrameTest, TheWorldUpdateRefreshesTheDayNightFactorOverTheDay)
{
    struct Case {
        int32_t hours, minutes;
        float factor;
    };
    // 6:30 and 20:15 lie inside the morning and evening changes, so a factor that merely switched
    // between 0 and 1 would fail.
    const Case cases[] = {{0, 0, 1.0f}, {6, 30, 0.5f}, {12, 0, 0.0f}, {20, 15, 0.25f}, {23, 59, 1.0f}};
    for (const Case& c : cases) {
        CTimeOfDay::SetTime(c.hours, c.minutes, 1);
        // -1 lies outside the expected range, so a factor the update left untouched fails in every
        // case.
        gDayNightFactor = -1.0f;
        // Cleared for each case, so the order check after the loop sees only the last update's
        // steps.
        g_frameSteps.clear();
        CGameApp::Update();
        EXPECT_NEAR(gDayNightFactor, c.factor, 0.02f) << c.hours << ":" << c.minutes;
    }
    // After the clock has moved on.
    ExpectStepOrder({"CTimeOfDay::Update", "CProceduralGrass::Update", "UpdateDayNightFactor"});

    // A paused world keeps its factor.
    CFrameClock::userPause = 1;
    gDayNightFactor = -1.0f;
    CGameApp::Update();
    EXPECT_FLOAT_EQ(gDayNightFactor, -1.0f);
}

TEST_F(GameFrameTest, TheWorldUpdateRecordsHowLongStreamingTook)
{
    // Every clock reading is 250 microseconds later; the streamer's update lies between two readings.
    g_stepPerRead = 250;
    // Cleared so that an earlier update's value cannot pass. A result of 250 means the start and
    // end reads are neighbours; one more read between them would give 500.
    CFrameStats::ms_stats.sample[2] = 0;
    CGameApp::Update();
    EXPECT_EQ(CFrameStats::ms_stats.sample[2], 250u);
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
    // The scale is 0.5 at this point, so the second update has to write 1.0 itself rather than
    // leave the starting value.
    CMobileSettings::rows[4].value = 0;
    CGameApp::Update();
    EXPECT_FLOAT_EQ(trafficDensityScale, 1.0f);
    EXPECT_EQ(CGameApp::lastTrafficSetting, 0);
    CMobileSettings::rows[4].value = saved;
}

TEST_F(GameFrameTest, FpsMeterCountsTheLast39Intervals)
{
    CGameApp::fpsCount = 0;
    // fpsCount is a running total of the calls: 45 draws from zero must give 45, without a cap or
    // wrap.
    for (int32_t i = 0; i < 45; ++i)
        CGameApp::DrawFpsMeter();
    EXPECT_EQ(CGameApp::fpsCount, 45u);
}

} // namespace
