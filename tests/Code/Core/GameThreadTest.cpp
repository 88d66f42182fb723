#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Code/render/GamePipelines.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgWorld.h"
#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/input/ActionBindings.h"
#include "Code/frontend/MenuManager.h"
#include "Code/render/RenderQueue.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/RoadSigns.h"
#include "OS/OsFile.h"
#include "OS/OsThread.h"
#include "OS/ui/UiRunLoop.h"
#include "testkit/CycleWriter.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"

namespace {

std::vector<int32_t> g_threadEvents;        // written by whichever thread relays; read after the join
std::atomic<int32_t> g_frames{0};
std::atomic<int32_t> g_answer24{1}, g_answer21{1};

// Holding the game thread back: at the first relay of `g_holdCode` it sleeps `g_holdMs`, then, when asked, waits for
// work that only the UI thread runs.
std::atomic<int32_t> g_holdCode{-1}, g_holdMs{0};
std::atomic<bool> g_holdUiWork{false}, g_held{false}, g_uiWorkDone{false};

void HoldBack(int32_t code)
{
    if (code != g_holdCode.load() || g_held.exchange(true))
        return;
    OsSleepMicroseconds(g_holdMs.load() * 1000);
    if (g_holdUiWork.load())
        UiDispatchSync([] { g_uiWorkDone = true; });
}

uint8_t Inactive() { return 0; }

int32_t Recorder(int32_t code, void*)
{
    g_threadEvents.push_back(code);
    HoldBack(code);
    switch (code) {
    case 24:
        return g_answer24;
    case 21:
        return g_answer21;
    case 27:
        // The player starts a new game from the boot menu.
        CFrameClock::Update();
        MenuManager::CloseAll();
        MenuManager::restartRequested = 1;
        OsSleepMicroseconds(1000);
        return 1;
    case 26:
        CFrameClock::Update();
        ++g_frames;
        return 1;
    default:
        return 1;
    }
}

// Polls for up to half a minute: a hang guard, generous for a loaded machine.
template <class Pred> bool WaitFor(Pred pred)
{
    for (int i = 0; i < 30000; ++i) {
        if (pred())
            return true;
        OsSleepMicroseconds(1000);
    }
    return false;
}

// "MainThread" starts once per run (a later refresh after its end answers 0); every test starts a run afresh.
class GameThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsThreadLocalInit();
        OsTimeInit();
        GameThreadReset();
        CGameFlow::firstStartPending = 1;
        g_threadEvents.clear();
        g_frames = 0;
        g_holdCode = -1;
        g_holdMs = 0;
        g_holdUiWork = false;
        g_held = false;
        g_uiWorkDone = false;
        g_appWindow.quitRequested = 0;
        MenuManager::restartRequested = 0;
        MenuManager::CloseAll();
        CGameFlow::eventRelay = Recorder;
        // The game's start-up data needs its cycle files.
        testkit::WriteDefaultCycleFiles(m_folders);
        m_folders.Install();
        OsBundleIndexReset();
        // The boot data builds render pipelines: the scene library is started, as the engine start leaves it.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        ASSERT_EQ(SgWorldPluginAttach(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        // A new game's stages read the plate and sign glyph atlases, which need a raster device.
        m_device = std::make_unique<testkit::SceneDevice>();
        m_atlases = std::make_unique<testkit::GlyphAtlasTextures>();
        ASSERT_TRUE(m_atlases->Ok());
    }
    void TearDown() override
    {
        RenderQueue::Stop();
        GameThreadReset();
        RenderQueueSetActiveQuery(nullptr);
        CGameFlow::eventRelay = RelayAppEvent;
        DestroyBuildingPipelines();
        DestroyReflectivePipeline();
        // The game shuts its shadow cameras and glyph atlases down before the engine stops.
        CRealTimeShadowManager::Shutdown();
        CNumberPlates::Shutdown();
        CRoadSigns::Shutdown();
        m_atlases.reset();
        m_device.reset();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }

    testkit::TempFolders m_folders;
    int m_display = 0;
    std::unique_ptr<testkit::SceneDevice> m_device;
    std::unique_ptr<testkit::GlyphAtlasTextures> m_atlases;
};

TEST_F(GameThreadTest, FirstFrameStopsAtAFailedStep)
{
    g_answer24 = 0;
    EXPECT_EQ(EngineStartFirstFrame(), 0);
    EXPECT_EQ(g_threadEvents, std::vector<int32_t>{24});
    EXPECT_EQ(renderQueueStarted, 0);
    EXPECT_EQ(gRenderQueue, nullptr);

    g_threadEvents.clear();
    g_answer24 = 1;
    g_answer21 = 0;
    CActionBindings::mouseDefaultsSet = 0;
    CFrontEndOptions::invertPointer = 0;
    EXPECT_EQ(EngineStartFirstFrame(), 0);
    EXPECT_EQ(g_threadEvents, (std::vector<int32_t>{24, 21, 25}));
    // The bindings are installed before the renderer starts; no mouse input is bound by default.
    EXPECT_EQ(CActionBindings::mouseDefaultsSet, 0);
    for (int32_t action = 0; action < CActionBindings::kActionCount; ++action)
        EXPECT_EQ(CActionBindings::bindings[action][2].code, 0) << action;
    g_answer21 = 1;
    RenderQueue::Stop();
}

TEST_F(GameThreadTest, StartRunResignResumeAndQuit)
{
    ASSERT_EQ(EngineStartFirstFrame(), 1);
    EXPECT_EQ(g_threadEvents, (std::vector<int32_t>{24, 21}));
    ASSERT_NE(gRenderQueue, nullptr);
    EXPECT_EQ(gRenderQueue->lastCommand, static_cast<int32_t>(rqInit));
    CGameFlow::state = 0;

    ASSERT_EQ(EnsureMainThread(), 1);
    ASSERT_NE(MainThreadHandle, nullptr);
    ASSERT_TRUE(WaitFor([] { return g_frames >= 2; }));
    EXPECT_EQ(EnsureMainThread(), 1);

    // Resign active: the checkpoint save runs on the game thread before the sink returns.
    EngineHandlePlatformEvent(8);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 3);
    EXPECT_TRUE(CFrameClock::IsPaused());
    EXPECT_EQ(pauseMenuRequested.load(), 0);   // no player ped yet
    const int32_t framesWhilePaused = g_frames;
    EXPECT_TRUE(WaitFor([&] { return g_frames >= framesWhilePaused + 2; }));   // frames go on, game time stands

    EngineHandlePlatformEvent(9);
    EXPECT_TRUE(WaitFor([] { return !CFrameClock::IsPaused(); }));

    EngineHandlePlatformEvent(20);
    EXPECT_EQ(memoryWarningPending.load(), 1);

    // Quit returns only once the game thread has shut the game down and ended.
    EngineHandlePlatformEvent(0);
    EXPECT_EQ(MainThreadHandle, nullptr);
    ASSERT_GE(g_threadEvents.size(), 6u);
    EXPECT_EQ(g_threadEvents[2], 0);    // the view is sized first
    EXPECT_EQ(g_threadEvents[3], 27);   // the front end
    EXPECT_EQ(g_threadEvents[g_threadEvents.size() - 2], 22);
    EXPECT_EQ(g_threadEvents.back(), 25);
    EXPECT_EQ(gRenderQueue, nullptr);   // flushed and stopped by the game thread
    EXPECT_EQ(EnsureMainThread(), 0);
    EngineHandlePlatformEvent(0);   // a second quit finds nothing to join
}

TEST_F(GameThreadTest, QuitBeforeTheThreadRunsEndsItCleanly)
{
    g_appWindow.quitRequested = 1;
    MenuManager::restartRequested = 0;
    ASSERT_EQ(EnsureMainThread(), 1);   // the thread may already have ended; the start does not hang
    EngineHandlePlatformEvent(0);
    EXPECT_EQ(MainThreadHandle, nullptr);
    EXPECT_EQ(EnsureMainThread(), 0);
    EXPECT_EQ(g_threadEvents, (std::vector<int32_t>{0, 22, 25}));
}

TEST_F(GameThreadTest, LifecycleWithoutAGameThread)
{
    g_frames = 0;
    CFrameClock::Init();
    CFrameClock::Update();
    CGameFlow::state = 0;

    // Resigning with the menu open pauses but asks for no pause menu; becoming active keeps the pause.
    MenuManager::count = 1;
    EngineHandlePlatformEvent(8);
    EXPECT_TRUE(CFrameClock::IsPaused());
    EXPECT_EQ(pauseMenuRequested.load(), 0);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 3);
    const uint32_t counter = CFrameClock::frameCounter;
    EngineHandlePlatformEvent(9);
    EXPECT_TRUE(CFrameClock::IsPaused());
    EXPECT_EQ(CFrameClock::frameCounter, counter + 1);   // the background time is one paused step
    MenuManager::count = 0;
    EngineHandlePlatformEvent(9);
    EXPECT_FALSE(CFrameClock::IsPaused());

    // Every other code changes nothing.
    for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 19u, 21u, 25u, 30u}) {
        EngineHandlePlatformEvent(code);
        EXPECT_FALSE(CFrameClock::IsPaused()) << code;
        EXPECT_EQ(g_appWindow.quitRequested.load(), 0) << code;
        EXPECT_EQ(memoryWarningPending.load(), 0) << code;
        EXPECT_EQ(pauseMenuRequested.load(), 0) << code;
    }
    EXPECT_TRUE(g_threadEvents.empty());
}

// The quit hand-over: the UI thread sends code 0 and waits for the game thread to shut the game down, serving what
// the game thread needs from it meanwhile. It ends whatever the game thread is held back at when the quit comes:
// its start, a frame, a wait for the UI thread, the engine stop, and the render queue's last flush while the
// application is inactive (the render thread idles then).
TEST_F(GameThreadTest, QuitEndsWhereverTheGameThreadIsHeldBack)
{
    struct Case {
        const char* what;
        bool startThread;   // false: the quit comes after the engine start, before the game thread ever ran
        int32_t holdCode;
        int32_t holdMs;
        bool uiWork;
        bool inactive;
    };
    const Case cases[] = {
        {"quit before the game thread ran", false, -1, 0, false, false},
        {"quit before the game thread ran, inactive", false, -1, 0, false, true},
        {"held in its start", true, 0, 300, false, false},
        {"held in a frame", true, 26, 300, false, false},
        {"held in a frame, inactive", true, 26, 300, false, true},
        {"waiting for the UI thread in a frame", true, 26, 50, true, false},
        {"waiting for the UI thread in a frame, inactive", true, 26, 50, true, true},
        {"held in the engine stop, inactive", true, 22, 300, false, true},
        {"waiting for the UI thread in the engine stop, inactive", true, 22, 50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameThreadReset();
        CGameFlow::firstStartPending = 1;
        g_appWindow.quitRequested = 0;
        MenuManager::restartRequested = 0;
        g_threadEvents.clear();
        g_frames = 0;
        g_held = false;
        g_uiWorkDone = false;
        g_holdCode = c.holdCode;
        g_holdMs = c.holdMs;
        g_holdUiWork = c.uiWork;
        RenderQueueSetActiveQuery(nullptr);

        ASSERT_EQ(EngineStartFirstFrame(), 1);
        CGameFlow::state = 0;
        if (c.startThread) {
            ASSERT_EQ(EnsureMainThread(), 1);
            if (c.holdCode == 22) {
                g_appWindow.quitRequested = 1;   // held in the shut-down: the quit is already on its way
            } else {
                ASSERT_TRUE(WaitFor([] { return g_frames >= 1 || g_held.load(); }));
            }
            if (c.holdCode >= 0) {
                ASSERT_TRUE(WaitFor([] { return g_held.load(); }));
            }
        }
        if (c.inactive)
            RenderQueueSetActiveQuery(Inactive);

        // The UI thread's quit, watched: a hand-over that never ends would stop the whole run (a minute is a
        // hang guard, generous for a loaded machine).
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        std::thread ui([&] {
            UiSetMainThread();
            EngineHandlePlatformEvent(0);
            done.set_value();
        });
        if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::fprintf(stderr, "the quit hand-over did not end: %s\n", c.what);
            std::_Exit(1);
        }
        ui.join();
        UiSetMainThread();

        EXPECT_EQ(MainThreadHandle, nullptr);
        EXPECT_EQ(gRenderQueue, nullptr);   // flushed and stopped by the game's own shut-down
        ASSERT_GE(g_threadEvents.size(), 2u);
        EXPECT_EQ(g_threadEvents[g_threadEvents.size() - 2], 22);
        EXPECT_EQ(g_threadEvents.back(), 25);
        EXPECT_EQ(g_uiWorkDone.load(), c.uiWork);
        EXPECT_EQ(EnsureMainThread(), 0);
    }
}

} // namespace
