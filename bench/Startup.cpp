#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/GameThread.h"
#include "Code/render/RenderQueue.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "bench/GameBoot.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time each running frame (event 26: update and render) takes on the game thread.
std::mutex g_lock;
std::vector<double> g_frameMs;

// Within a frame, the game update runs from its "Update()" step to the step after it; the rest is the render.
Clock::time_point g_updateStart;
bool g_inUpdate = false;
double g_updateMs = 0.0;
std::vector<double> g_updateFrameMs;

void StepObserver(const char* call)
{
    if (std::strcmp(call, "Update()") == 0) {
        g_updateStart = Clock::now();
        g_inUpdate = true;
    } else if (g_inUpdate && std::strcmp(call, "CAudioSystem::Update()") == 0) {
        g_updateMs = std::chrono::duration<double, std::milli>(Clock::now() - g_updateStart).count();
        g_inUpdate = false;
    }
}

// The frames after the warm-up are profiled on the render thread as well.
constexpr size_t kWarmUpFrames = 5;

int32_t TimedRelay(int32_t code, void* argument)
{
    if (code != 26)
        return RelayPlayingFromStartMenu(code, argument);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_frameMs.size() == kWarmUpFrames)
            RenderQueueSetProfiling(true);
    }
    g_updateMs = 0.0;
    const Clock::time_point t0 = Clock::now();
    const int32_t answer = RelayAppEvent(code, argument);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::lock_guard<std::mutex> hold(g_lock);
    g_frameMs.push_back(ms);
    g_updateFrameMs.push_back(g_updateMs);
    return answer;
}

double Mean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The game thread starts once per process, so one boot per run: start-up from a freshly written sample world
// (cold: nothing of it read before) to the running state, then a run of frames, then the quit.
void BM_BootRunQuit(benchmark::State& state)
{
    testkit::UseHeadlessDevices();
    // VRX_BENCH_FOLDER keeps the data and user folders between runs: the first run starts cold, later runs warm
    // (the sample world already written and the caches the game wrote in its user folder kept).
    testkit::TempFolders temporary;
    OsHostFolders folders = {temporary.DataFolder(), temporary.UserFolder()};
    bool warm = false;
    if (const char* kept = std::getenv("VRX_BENCH_FOLDER"); kept && *kept) {
        folders = {std::string(kept) + "/data", std::string(kept) + "/user"};
        warm = testkit::FileExists(folders.dataFolder + "/data/VRX.DAT");
        std::filesystem::create_directories(folders.userFolder);
    }
    std::string error;
    if (!warm && !testkit::WriteSampleWorld(folders.dataFolder, testkit::kSampleSeed, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    OsHostSetFolders(folders);
    BootPlatformForGame(TimedRelay);
    gameStepObserver = StepObserver;

    constexpr size_t kFrames = 150;
    RenderQueueProfile profile{};
    size_t profiledFrames = 0;
    const char* commandNames[RQ_COMMAND_COUNT] = {};
    double bootMs = 0.0, quitMs = 0.0;
    bool running = false;
    for (auto _ : state) {
        IOSViewController vc;
        const Clock::time_point t0 = Clock::now();
        if (!vc.awakeFromNib(640, 480))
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
        // The render thread's share, over the frames since the warm-up (the game thread is the queue's only writer, so
        // no Finish from here: the last frame's commands may still be running).
        RenderQueueSetProfiling(false);
        RenderQueueTakeProfile(profile);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            profiledFrames = g_frameMs.size() > kWarmUpFrames ? g_frameMs.size() - kWarmUpFrames : 0;
        }
        for (uint32_t i = 0; i < RQ_COMMAND_COUNT && gRenderQueue; i++)
            commandNames[i] = gRenderQueue->commandNames[i];
        const Clock::time_point q0 = Clock::now();
        app.willTerminate();
        quitMs = Ms(q0, Clock::now());
        state.SetIterationTime(bootMs / 1000.0);
    }
    CGameFlow::eventRelay = RelayAppEvent;
    gameStepObserver = nullptr;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();
    if (!running) {
        state.SkipWithError("the game did not reach the running state");
        return;
    }

    // The first frames take the streamed world and build the GPU programs; the per-frame figures are measured after.
    std::vector<double> frames, updates, renders;
    for (size_t i = kWarmUpFrames; i < g_frameMs.size(); i++) {
        frames.push_back(g_frameMs[i]);
        updates.push_back(g_updateFrameMs[i]);
        renders.push_back(g_frameMs[i] - g_updateFrameMs[i]);
    }
    std::sort(frames.begin(), frames.end());
    const double sum = Mean(frames) * static_cast<double>(frames.size());
    state.counters["warm"] = warm ? 1.0 : 0.0;
    state.counters["boot_ms"] = bootMs;
    state.counters["quit_ms"] = quitMs;
    state.counters["frames"] = static_cast<double>(frames.size());
    if (!frames.empty()) {
        state.counters["frame_mean_ms"] = sum / static_cast<double>(frames.size());
        state.counters["frame_p95_ms"] = frames[frames.size() * 95 / 100];
        state.counters["frame_max_ms"] = frames.back();
        state.counters["update_mean_ms"] = Mean(updates);
        state.counters["render_mean_ms"] = Mean(renders);
        // The render thread's busy time per frame (the commands' run time, the driver's work included), and the
        // commands that take most of it.
        const double perFrame = profiledFrames ? 1000.0 / static_cast<double>(profiledFrames) : 0.0;
        double busy = 0.0;
        std::vector<std::pair<double, uint32_t>> costs;
        for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++) {
            busy += profile.seconds[i];
            costs.push_back({profile.seconds[i], i});
        }
        state.counters["rq_busy_ms"] = busy * perFrame;
        std::sort(costs.rbegin(), costs.rend());
        for (size_t k = 0; k < 6 && k < costs.size() && costs[k].first > 0.0; k++) {
            const uint32_t id = costs[k].second;
            const std::string name = commandNames[id] ? commandNames[id] : std::to_string(id);
            state.counters["rq_ms " + name] = costs[k].first * perFrame;
            state.counters["rq_n " + name] = static_cast<double>(profile.counts[id]) * perFrame / 1000.0;
        }
    }
}
BENCHMARK(BM_BootRunQuit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
