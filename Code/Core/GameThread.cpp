#include "Code/Core/GameThread.h"

#include <cstdio>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/audio/AudioDevice.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RenderServices.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsLog.h"
#include "OS/OsShell.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"

OsThread* MainThreadHandle = nullptr;
std::atomic<int32_t> framesAllowed{0};
uint32_t lastTelemetryTick = 0;
std::atomic<uint8_t> pauseMenuRequested{0};
std::atomic<uint8_t> memoryWarningPending{0};
int32_t renderQueueStarted = 0;

namespace {

// Lifecycle work that touches the world is handed to the game thread, which runs it between loop passes, so that
// it never races a frame (a checkpoint save taken mid-frame would be torn).
constexpr uint32_t kRequestResign = 1;
constexpr uint32_t kRequestResume = 2;
// How long the UI thread waits for the game thread to take the resign-active save. The game thread may be inside
// a long step (a level load), or blocked on a render queue that idles while the application is inactive; the
// request stays queued after the wait and is served at its next pass.
constexpr int32_t kResignWaitMicroseconds = 2000000;

std::atomic<uint32_t> g_requests{0};
std::atomic<uint32_t> g_resignServed{0};
std::atomic<bool> g_gameLoopActive{false};
bool g_mainThreadStarted = false;   // UI thread only
bool g_engineStarted = false;       // UI thread only: the first refresh started the engine

void ResignActive()
{
    CGameFlow::AutoSave(3, nullptr);
    CFrameClock::Pause();
    if (CControlPad::ForPlayer(0)->disableFlags == 0 && !CCutscenePlayer::cutsceneRunning &&
        !CScriptEngine::loadingTextShown && !MenuManager::IsOpen() && !CTouchControls::AnyPauseBlockingWidget() &&
        CPlayerRecord::GetPed(-1) != nullptr)
        pauseMenuRequested.store(1, std::memory_order_relaxed);
    CAudioDevice::OnAppBackground(1);
}

void BecomeActive()
{
    // The time spent in the background is consumed as one step while the clock is still paused.
    CFrameClock::Update();
    if (!MenuManager::IsOpen())
        CFrameClock::Unpause();
    CAudioDevice::OnAppBackground(0);
}

void ServeLifecycleRequests()
{
    const uint32_t requests = g_requests.exchange(0, std::memory_order_acq_rel);
    if (requests & kRequestResign) {
        ResignActive();
        g_resignServed.fetch_add(1, std::memory_order_release);
    }
    if (requests & kRequestResume)
        BecomeActive();
}

void TelemetryStep()
{
    if (OsShellQuery(10)) {
        UsageTelemetry::Tick(0);
        OsShellQuery(-1);
        UsageTelemetry::Tick(1);
        return;
    }
    const uint32_t now = OsTimeMilliseconds();
    if (now - lastTelemetryTick > 30000) {
        UsageTelemetry::Tick(0);
        lastTelemetryTick = now;
    }
}

void RetireMainThread()
{
    OsThreadJoin(MainThreadHandle);
    OsThreadDestroy(MainThreadHandle);
    MainThreadHandle = nullptr;
}

// Starts "MainThread" (once per run) and waits until it runs or has already ended; false when it cannot be created.
bool StartMainThread()
{
    OsReleaseGLContext();
    g_mainThreadStarted = true;
    MainThreadHandle = OsThreadCreate(MainThreadBody, nullptr, 1, "MainThread", 1, 2);
    if (!MainThreadHandle) {
        OsLogString("MainThread could not be created");
        return false;
    }
    // A thread that ends at once (a quit already requested) never shows as running: stop waiting then too.
    while (!OsThreadIsRunning(MainThreadHandle) && !OsThreadIsFinished(MainThreadHandle))
        OsSleepMicroseconds(1000);
    return true;
}

} // namespace

int32_t EngineStartFirstFrame()
{
    OsMp3DecoderInit();
    if (CGameFlow::eventRelay(24, nullptr) == 0)
        return 0;

    CActionBindings::ClearAll();
    CActionBindings::SetDefaultKeyboard();
    // No mouse input is bound by default; the pointer's inversion is not a button.
    CActionBindings::SetDefaultMouse(false, false, false, false, false);
    CActionBindings::SetDefaultController(32);

    // The UI thread holds the context while the render queue is created; the queue hands it to its own thread.
    OsMakeGLContextCurrent();
    if (!StartRenderer()) {
        OsLogString("RenderQueue could not be started");
        return 0;
    }
    renderQueueStarted = 1;

    CMobileSettings::ApplyStartDefaults();
    if (CGameFlow::eventRelay(21, nullptr) != 0) {
        g_engineStarted = true;
        return 1;
    }
    CGameFlow::eventRelay(25, nullptr);
    return 0;
}

void EngineInstallEntry()
{
    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = EngineStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink([](uint32_t code, const void*) { EngineHandlePlatformEvent(code); });
}

int32_t EnsureMainThread()
{
    if (g_mainThreadStarted) {
        if (MainThreadHandle && OsThreadIsRunning(MainThreadHandle)) {
            OsSleepMicroseconds(5000);
            return 1;
        }
        if (MainThreadHandle)
            RetireMainThread();
        return 0;
    }

    return StartMainThread() ? 1 : 0;
}

void MainThreadBody(void*)
{
    GameRandomSeed(static_cast<uint32_t>(static_cast<uint64_t>(OsTimeSeconds() * 1234234234.0)));
    // The render thread owns the GL context from its start to its end; this thread issues no GL of its own, so it
    // does not take the context (under EGL it could only wait for it).

    int32_t screen[4] = {0, 0, g_appWindow.width, g_appWindow.height};
    CGameFlow::eventRelay(0, screen);

    g_gameLoopActive.store(true, std::memory_order_release);
    for (;;) {
        framesAllowed.store(1, std::memory_order_relaxed);
        while (!g_appWindow.quitRequested.load(std::memory_order_acquire) && !MenuManager::restartRequested) {
            ServeLifecycleRequests();
            TelemetryStep();
            if (CGameFlow::state != CGameFlow::kRunning)
                OsInputFrameAdvance(1);
            int32_t x = 0, y = 0;
            OsTouchGetPosition(0, &x, &y, nullptr);
            CFrontEndOptions::pointerX = static_cast<float>(x);
            CFrontEndOptions::pointerY = static_cast<float>(y);
            CGameFlow::Update();
            CloudSaveSync();
        }
        if (!CGameFlow::HandleRestart())
            break;
    }
    g_gameLoopActive.store(false, std::memory_order_release);
    // The game is over: a save asked for now would write a world that no longer runs.
    g_requests.store(0, std::memory_order_relaxed);

    CGameFlow::eventRelay(22, nullptr);
    CGameFlow::eventRelay(25, nullptr);
    if (gRenderQueue) {
        RenderQueue::Flush(gRenderQueue);
        RenderQueue::Stop();
    }
}

void EngineHandlePlatformEvent(uint32_t code)
{
    switch (code) {
    case 0:
        g_appWindow.quitRequested.store(1, std::memory_order_release);
        // The game thread may be waiting on the render thread, which idles while the application is inactive (a
        // quit from a window that has lost focus): the game's end is served in any case.
        RenderQueue::RunToEnd();
        // The engine has started but its thread has not run yet: it runs now, only to shut the game down. After a
        // failed start there is no game to shut down, only the render thread to stop.
        if (g_engineStarted && !g_mainThreadStarted)
            StartMainThread();
        else if (!g_engineStarted && gRenderQueue)
            RenderQueue::Stop();
        if (MainThreadHandle) {
            // Keep serving the UI thread's requests: the game thread may need one to reach its end.
            while (!OsThreadIsFinished(MainThreadHandle)) {
                OsServeUiRequests();
                OsSleepMicroseconds(100);
            }
            RetireMainThread();
        }
        break;
    case 8:
        if (g_gameLoopActive.load(std::memory_order_acquire)) {
            CFrameClock::Pause();
            const uint32_t served = g_resignServed.load(std::memory_order_acquire);
            g_requests.fetch_or(kRequestResign, std::memory_order_acq_rel);
            for (int32_t waited = 0; waited < kResignWaitMicroseconds; waited += 100) {
                if (g_resignServed.load(std::memory_order_acquire) != served ||
                    !g_gameLoopActive.load(std::memory_order_acquire))
                    break;
                OsServeUiRequests();
                OsSleepMicroseconds(100);
            }
        } else if (!g_mainThreadStarted) {
            ResignActive();
        } else {
            CFrameClock::Pause();
            CAudioDevice::OnAppBackground(1);
        }
        break;
    case 9:
        OsReleaseGLContext();
        if (g_gameLoopActive.load(std::memory_order_acquire))
            g_requests.fetch_or(kRequestResume, std::memory_order_acq_rel);
        else
            BecomeActive();
        break;
    case 20:
        memoryWarningPending.store(1, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void GameThreadReset()
{
    if (MainThreadHandle)
        RetireMainThread();
    g_mainThreadStarted = false;
    g_engineStarted = false;
    g_requests.store(0);
    g_resignServed.store(0);
    g_gameLoopActive.store(false);
    framesAllowed.store(0);
    pauseMenuRequested.store(0);
    memoryWarningPending.store(0);
    renderQueueStarted = 0;
    lastTelemetryTick = 0;
}

int32_t AppStartupHook(int32_t) { return 1; }

int32_t GetVisualQualityLevel() { return CFrontEndOptions::visualQualityLevel; }
