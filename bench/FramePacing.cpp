#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/render/RenderQueue.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "bench/BenchRatio.h"
#include "bench/GameBoot.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 640, kHeight = 480;
// The first running frames take the world streamed around the start and build the GPU programs; the figures are
// taken over the frames after them.
constexpr size_t kWarmUpFrames = 5;
constexpr size_t kFrames = 300;

// When each running frame (event 26, on the game thread) started and how long it took there. The render thread's
// share is profiled over the frames after the warm-up.
std::mutex g_lock;
std::vector<Clock::time_point> g_starts;
std::vector<double> g_costMs;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

int32_t TimedRelay(int32_t code, void* argument)
{
    if (code != 26)
        return RelayPlayingFromStartMenu(code, argument);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_costMs.size() == kWarmUpFrames || g_costMs.size() == kWarmUpFrames + kFrames)
            RenderQueueSetProfiling(g_costMs.size() == kWarmUpFrames);
    }
    const Clock::time_point t0 = Clock::now();
    const int32_t answer = RelayAppEvent(code, argument);
    const double ms = Ms(t0, Clock::now());
    std::lock_guard<std::mutex> hold(g_lock);
    g_starts.push_back(t0);
    g_costMs.push_back(ms);
    return answer;
}

size_t FramesSoFar()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_costMs.size();
}

// The running game's frames on the sample world: their cost (the game thread's time and the render thread's busy
// time) against as many frames of a bare clear and swap on the same headless context, measured first in the same run;
// and their pace against the window record's frame rate. The game thread starts once per process, so one boot per
// run.
void BM_FramePacing(benchmark::State& state)
{
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    if (!testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    folders.Install();
    BootPlatformForGame(TimedRelay);

    std::vector<double> baselineMs;
    bool running = false;
    for (auto _ : state) {
        IOSViewController vc;
        if (!vc.awakeFromNib(kWidth, kHeight) || !OsGLContextOwnedByCaller())
            break;
        testkit::KeepGLDriverLoaded();
        // The baseline, on the UI thread before the engine takes the context.
        for (size_t i = 0; i < kWarmUpFrames + kFrames; i++) {
            const Clock::time_point t0 = Clock::now();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClearColor(i % 2 ? 0.2f : 0.6f, 0.4f, 0.8f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            OsSwapBuffers();
            glFinish();
            if (i >= kWarmUpFrames)
                baselineMs.push_back(Ms(t0, Clock::now()));
        }
        vc.viewWillAppear();
        running = RunGameFrames(vc, FramesSoFar, kWarmUpFrames + kFrames + 1, 120, 120);
    }
    RenderQueueSetProfiling(false);
    RenderQueueProfile profile{};
    RenderQueueTakeProfile(profile);
    CGameFlow::eventRelay = RelayAppEvent;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();
    if (!running || g_costMs.size() <= kWarmUpFrames + 1 || baselineMs.empty()) {
        state.SkipWithError("the game did not run its frames");
        return;
    }

    std::vector<double> cost(g_costMs.begin() + static_cast<std::ptrdiff_t>(kWarmUpFrames), g_costMs.end());
    std::vector<double> gaps;
    for (size_t i = kWarmUpFrames + 1; i < g_starts.size(); i++)
        gaps.push_back(Ms(g_starts[i - 1], g_starts[i]));
    const double costMax = *std::max_element(cost.begin(), cost.end());
    const double gapMax = *std::max_element(gaps.begin(), gaps.end());
    double renderSeconds = 0.0;
    for (double seconds : profile.seconds)
        renderSeconds += seconds;
    const double renderMs = renderSeconds * 1000.0 / static_cast<double>(std::min(cost.size(), kFrames));
    const double costMedian = bench::Median(cost), gapMedian = bench::Median(gaps);
    const double frameMs = costMedian + renderMs;
    const double baselineMedian = bench::Median(baselineMs);
    const double targetMs = 1000.0 / g_appWindow.frameRate;
    state.SetIterationTime(frameMs / 1000.0);
    state.counters["frames"] = static_cast<double>(cost.size());
    state.counters["game ms"] = costMedian;
    state.counters["game max ms"] = costMax;
    state.counters["render ms"] = renderMs;
    state.counters["frame ms"] = frameMs;
    state.counters["baseline ms"] = baselineMedian;
    state.counters["ratio"] = baselineMedian > 0.0 ? frameMs / baselineMedian : 0.0;
    state.counters["gap ms"] = gapMedian;
    state.counters["gap max ms"] = gapMax;
    state.counters["target ms"] = targetMs;
    state.counters["pace ratio"] = gapMedian / targetMs;
    state.counters["worst pace ratio"] = gapMax / targetMs;
}
BENCHMARK(BM_FramePacing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
