#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/camera/GameCameraInterim.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time each running frame (event 26: update and render) takes on the game thread.
std::mutex g_lock;
std::vector<double> g_frameMs;

int32_t TimedRelay(int32_t code, void* argument)
{
    if (code != 26)
        return RelayAppEvent(code, argument);
    const Clock::time_point t0 = Clock::now();
    const int32_t answer = RelayAppEvent(code, argument);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::lock_guard<std::mutex> hold(g_lock);
    g_frameMs.push_back(ms);
    return answer;
}

void EngineSink(uint32_t code, const void*) { EngineHandlePlatformEvent(code); }

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The game thread starts once per process, so one boot per run: start-up from a freshly written sample world
// (cold: nothing of it read before) to the running state, then a run of frames, then the quit.
void BM_BootRunQuit(benchmark::State& state)
{
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    if (!testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    folders.Install();
    OsBundleIndexReset();
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    OsThreadLocalInit();
    OsTimeInit();
    OsInputReset();
    OsAppDelegateReset();
    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = EngineStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink(EngineSink);
    CGameFlow::eventRelay = TimedRelay;
    CGameCamera::SetStartPosition(
        CVec3(testkit::kSampleStart[0], testkit::kSampleStart[1], testkit::kSampleStart[2]), 0.0f);

    constexpr size_t kFrames = 150;
    double bootMs = 0.0, quitMs = 0.0;
    bool running = false;
    for (auto _ : state) {
        IOSViewController vc;
        const Clock::time_point t0 = Clock::now();
        if (!vc.awakeFromNib(320, 240))
            break;
        vc.viewWillAppear();
        IOSAppDelegate app(&vc);
        app.didFinishLaunching();
        while (Ms(t0, Clock::now()) < 30000.0 && !vc.processEndRequested()) {
            vc.drawFrame();
            if (CGameFlow::state == CGameFlow::kRunning) {
                running = true;
                break;
            }
            OsSleepMicroseconds(200);
        }
        bootMs = Ms(t0, Clock::now());
        const Clock::time_point runStart = Clock::now();
        for (;;) {
            size_t n;
            {
                std::lock_guard<std::mutex> hold(g_lock);
                n = g_frameMs.size();
            }
            if (!running || n >= kFrames || Ms(runStart, Clock::now()) > 30000.0)
                break;
            vc.drawFrame();
            OsSleepMicroseconds(1000);
        }
        const Clock::time_point q0 = Clock::now();
        app.willTerminate();
        quitMs = Ms(q0, Clock::now());
        state.SetIterationTime(bootMs / 1000.0);
    }
    CGameFlow::eventRelay = RelayAppEvent;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();
    if (!running) {
        state.SkipWithError("the game did not reach the running state");
        return;
    }

    std::vector<double> frames = g_frameMs;
    std::sort(frames.begin(), frames.end());
    double sum = 0.0;
    for (double f : frames)
        sum += f;
    state.counters["boot_ms"] = bootMs;
    state.counters["quit_ms"] = quitMs;
    state.counters["frames"] = static_cast<double>(frames.size());
    if (!frames.empty()) {
        state.counters["frame_mean_ms"] = sum / static_cast<double>(frames.size());
        state.counters["frame_p95_ms"] = frames[frames.size() * 95 / 100];
        state.counters["frame_max_ms"] = frames.back();
    }
}
BENCHMARK(BM_BootRunQuit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
