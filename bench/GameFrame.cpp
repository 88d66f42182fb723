#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/render/RenderQueue.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "bench/BenchRatio.h"
#include "bench/FrameProbe.h"
#include "bench/GameBoot.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

// The running game's frame on the sample world at 1280 x 720 on the software rasteriser, split into the game thread's
// update, its hand-off to the render thread (its waits in Flush and Finish) and the render thread's commands, each
// against the empty frame (the same data with nothing placed, the same screen) in the same run. The game thread starts
// once per process, so each world runs in a child process of its own, the worlds taking turns.
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 1280, kHeight = 720;
// The first running frames take the world streamed around the start and build the GPU programs.
constexpr size_t kWarmUpFrames = 10;
constexpr size_t kFrames = 150;
// After the measured frames, a few are looked at command by command: as the game runs them, then each run alone.
constexpr size_t kProbeFrames = 4;
constexpr int kRounds = 2;

// ClearAndSwap: the sample world booted as the others, its measured frames only a clear of the screen and the swap.
enum class World { Empty, Sample, SampleWithAnisotropy, ClearAndSwap };

// What a child reports: medians per frame of the three shares, and the render thread's commands per frame.
struct Figures {
    int32_t ok = 0;
    double frames = 0.0;
    double gameMs = 0.0;
    double handOffMs = 0.0;
    double renderMs = 0.0;
    double waitsPerFrame = 0.0;
    double msPerFrame[RQ_COMMAND_COUNT] = {};
    double countPerFrame[RQ_COMMAND_COUNT] = {};
};

// One measured frame: the game thread's time in the running frame, its waits for the render thread and the render
// thread's command time taken since the previous frame.
struct FrameSample {
    double costMs, waitMs, renderMs;
};

std::mutex g_lock;
size_t g_frameCount = 0;
std::vector<FrameSample> g_samples;
RenderQueueProfile g_totals{};
bool g_forceAnisotropy = false;
bool g_clearAndSwap = false;
bool g_probe = false;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double CommandSeconds(const RenderQueueProfile& p)
{
    double s = 0.0;
    for (double seconds : p.seconds)
        s += seconds;
    return s;
}

// In place of a game frame: the screen cleared to the sky's colour and presented, as a frame's present does, at the
// game's pace of thirty frames a second.
int32_t ClearAndSwap()
{
    static Clock::time_point next = Clock::now();
    std::this_thread::sleep_until(next);
    next = std::max(next + std::chrono::microseconds(33333), Clock::now());
    RqTargetSelect(nullptr, 0);
    const float sky[4] = {0.4f, 0.6f, 0.9f, 1.0f};
    RqClear(3, sky, 1.0f, 0);
    RenderQueue::Finish(gRenderQueue);
    RqAppendSwapBuffers();
    gRenderQueue->Commit();
    return 1;
}

int32_t TimedRelay(int32_t code, void* argument)
{
    // The renderer has started and the game's textures are not made yet: the filtering the game asks for on a
    // driver that offers it, whatever the rasteriser.
    if (code == 21 && g_forceAnisotropy)
        gRqCaps.hasAnisotropic = 1;
    if (code != 26)
        return RelayPlayingFromStartMenu(code, argument);
    size_t index;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        index = g_frameCount;
    }
    const bool measured = index >= kWarmUpFrames && index < kWarmUpFrames + kFrames;
    const size_t probeFrom = kWarmUpFrames + kFrames;
    if (index == 0 && g_probe)
        frame_probe::Install();
    if (g_probe && index >= probeFrom && index < probeFrom + 2 * kProbeFrames)
        frame_probe::Begin(static_cast<int32_t>(index), index >= probeFrom + kProbeFrames);
    else if (g_probe && index == probeFrom + 2 * kProbeFrames)
        frame_probe::End();
    if (index == kWarmUpFrames) {
        RenderQueueProfile discard;
        RenderQueueSetProfiling(true);
        RenderQueueTakeProfile(discard);
    } else if (index == kWarmUpFrames + kFrames) {
        RenderQueueSetProfiling(false);
    }
    const Clock::time_point t0 = Clock::now();
    const int32_t answer = g_clearAndSwap && measured ? ClearAndSwap() : RelayAppEvent(code, argument);
    const double ms = Ms(t0, Clock::now());
    std::lock_guard<std::mutex> hold(g_lock);
    g_frameCount++;
    if (measured) {
        RenderQueueProfile p;
        RenderQueueTakeProfile(p);
        g_samples.push_back({ms, p.writerWaitSeconds * 1000.0, CommandSeconds(p) * 1000.0});
        for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++) {
            g_totals.seconds[i] += p.seconds[i];
            g_totals.counts[i] += p.counts[i];
        }
        g_totals.writerWaits += p.writerWaits;
    }
    return answer;
}

size_t FramesSoFar()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_frameCount;
}

// The sample world with its placement files left out of the level list: the same models, textures, script and
// screen, nothing placed.
bool LeaveOutPlacements(const std::string& dataFolder)
{
    const std::string path = dataFolder + "/data/VRX.DAT";
    const std::vector<uint8_t> bytes = testkit::ReadFile(path);
    std::string kept;
    size_t start = 0;
    const std::string text(bytes.begin(), bytes.end());
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.rfind("IPL ", 0) != 0)
            kept += line;
        start = end;
    }
    return kept.size() < text.size() && !testkit::WriteFile(path, kept.data(), kept.size()).empty();
}

const char* CommandName(uint32_t id)
{
    static const char* const kNames[RQ_COMMAND_COUNT] = {
        "VertexBufferSelect", "VertexBufferCreate", "VertexBufferUpdate", "VertexBufferCPU", "VertexBufferDelete",
        "IndexBufferSelect",  "IndexBufferCreate",  "IndexBufferUpdate",  "IndexBufferCPU",  "IndexBufferDelete",
        "VertexStateCreate",  "VertexStateApply",   "VertexStateDelete",  "SetVertexDescription", "DrawIndexed",
        "DrawNonIndexed",     "BuildShader",        "SelectShader",       "DeleteShader",    "InitTexture",
        "TextureMipMode",     "TextureWrap",        "TextureMip",         "TextureAniso",    "SelectTexture",
        "DeleteTexture",      "TargetCreate",       "TargetSelect",       "TargetDelete",    "TargetViewport",
        "TargetClear",        "TargetScissor",      "EnableDepthRead",    "EnableDepthWrite", "EnableBlend",
        "BlendFunc",          "DepthFunc",          "SetCull",            "DisableCull",     "SetAlphaTest",
        "SetZBias",           "SetWindingOrder",    "Free",               "Copy",            "Init",
        "ReadPixels",         "SwapBuffers",        "DebugMarker",        "Shutdown",        "Cleanup",
        "DiscardFramebufferEXT"};
    return kNames[id];
}

// In the child: boots the game on `world`, runs its frames and fills `out`.
void RunWorld(World world, Figures& out)
{
    // The anisotropic extension is kept on the context when the game's filtering is asked for.
    if (world == World::SampleWithAnisotropy)
        setenv("MESA_EXTENSION_OVERRIDE", "", 1);
    g_forceAnisotropy = world == World::SampleWithAnisotropy;
    g_clearAndSwap = world == World::ClearAndSwap;
    g_probe = world == World::Empty || world == World::Sample;
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    if (!testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error))
        return;
    if (world == World::Empty && !LeaveOutPlacements(folders.DataFolder()))
        return;
    folders.Install();
    BootPlatformForGame(TimedRelay);

    bool running = false;
    {
        IOSViewController vc;
        if (!vc.awakeFromNib(kWidth, kHeight) || !OsGLContextOwnedByCaller())
            return;
        testkit::KeepGLDriverLoaded();
        vc.viewWillAppear();
        running = RunGameFrames(vc, FramesSoFar, kWarmUpFrames + kFrames + 2 * kProbeFrames + 2, 180, 300);
    }
    if (g_probe && running)
        frame_probe::Print(world == World::Empty ? "empty frame" : "sample world", CommandName);
    RenderQueueSetProfiling(false);
    CGameFlow::eventRelay = RelayAppEvent;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();

    std::lock_guard<std::mutex> hold(g_lock);
    if (!running || g_samples.empty())
        return;
    std::vector<double> game, handOff, render;
    for (const FrameSample& s : g_samples) {
        game.push_back(s.costMs - s.waitMs);
        handOff.push_back(s.waitMs);
        render.push_back(s.renderMs);
    }
    const double n = static_cast<double>(g_samples.size());
    out.frames = n;
    out.gameMs = bench::Median(game);
    out.handOffMs = bench::Median(handOff);
    out.renderMs = bench::Median(render);
    out.waitsPerFrame = static_cast<double>(g_totals.writerWaits) / n;
    for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++) {
        out.msPerFrame[i] = g_totals.seconds[i] * 1000.0 / n;
        out.countPerFrame[i] = static_cast<double>(g_totals.counts[i]) / n;
    }
    out.ok = 1;
}

// Runs `world` in a child process and reads back its figures; a child that hangs is stopped.
Figures RunChild(World world)
{
    Figures figures;
    int fds[2];
    if (pipe(fds) != 0)
        return figures;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return figures;
    }
    if (pid == 0) {
        close(fds[0]);
        Figures mine;
        RunWorld(world, mine);
        const ssize_t written = write(fds[1], &mine, sizeof(mine));
        _exit(written == static_cast<ssize_t>(sizeof(mine)) ? 0 : 1);
    }
    close(fds[1]);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(600);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(100000);
    }
    Figures read{};
    if (::read(fds[0], &read, sizeof(read)) == static_cast<ssize_t>(sizeof(read)))
        figures = read;
    close(fds[0]);
    return figures;
}

// The render thread's commands of a world per frame, the costliest first, beside the empty frame's.
void PrintCommands(const char* title, const Figures& world, const Figures& empty)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++)
        if (world.countPerFrame[i] > 0.0 || empty.countPerFrame[i] > 0.0)
            ids.push_back(i);
    std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return world.msPerFrame[a] > world.msPerFrame[b]; });
    std::printf("%s: render thread per frame (empty frame in brackets)\n", title);
    std::printf("  %-22s %10s %10s %12s %12s\n", "command", "ms", "(ms)", "count", "(count)");
    for (uint32_t id : ids)
        std::printf("  %-22s %10.3f %10.3f %12.1f %12.1f\n", CommandName(id), world.msPerFrame[id],
                    empty.msPerFrame[id], world.countPerFrame[id], empty.countPerFrame[id]);
    std::fflush(stdout);
}

double MedianOf(const std::vector<Figures>& runs, double Figures::*field)
{
    std::vector<double> v;
    for (const Figures& f : runs)
        v.push_back(f.*field);
    return bench::Median(v);
}

void Report(benchmark::State& state, const std::vector<Figures>& world, const std::vector<Figures>& empty,
            const std::vector<Figures>& clearAndSwap)
{
    auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    const double game = MedianOf(world, &Figures::gameMs), emptyGame = MedianOf(empty, &Figures::gameMs);
    const double handOff = MedianOf(world, &Figures::handOffMs), emptyHandOff = MedianOf(empty, &Figures::handOffMs);
    const double render = MedianOf(world, &Figures::renderMs), emptyRender = MedianOf(empty, &Figures::renderMs);
    state.SetIterationTime((game + handOff) / 1000.0);
    state.counters["frames"] = MedianOf(world, &Figures::frames);
    state.counters["game ms"] = game;
    state.counters["empty game ms"] = emptyGame;
    state.counters["game ratio"] = ratio(game, emptyGame);
    state.counters["hand-off ms"] = handOff;
    state.counters["empty hand-off ms"] = emptyHandOff;
    state.counters["hand-off ratio"] = ratio(handOff, emptyHandOff);
    state.counters["render ms"] = render;
    state.counters["empty render ms"] = emptyRender;
    state.counters["render ratio"] = ratio(render, emptyRender);
    // Against a frame of nothing but the clear of the screen and the swap, on the same boot and screen.
    const double bare = MedianOf(clearAndSwap, &Figures::renderMs);
    state.counters["clear+swap alone ms"] = bare;
    state.counters["empty/clear+swap"] = ratio(emptyRender, bare);
    state.counters["world/clear+swap"] = ratio(render, bare);
    // The render thread's draw calls alone (indexed and not), the clears and the swap: means per frame of the first
    // round. The software rasteriser bins draws and rasterises them when it must (a target read as a texture, a clear,
    // the swap), so the time of earlier draws lands on the command that makes it flush: the split between kinds is
    // where the rasteriser worked, the sum is the render thread's.
    auto perFrame = [](const Figures& f, std::initializer_list<RqCommandId> ids) {
        double ms = 0.0;
        for (RqCommandId id : ids)
            ms += f.msPerFrame[id];
        return ms;
    };
    const double draws = perFrame(world.front(), {rqDrawIndexed, rqDrawNonIndexed});
    const double emptyDraws = perFrame(empty.front(), {rqDrawIndexed, rqDrawNonIndexed});
    state.counters["draws ms"] = draws;
    state.counters["empty draws ms"] = emptyDraws;
    state.counters["draws ratio"] = ratio(draws, emptyDraws);
    state.counters["clear+swap ms"] = perFrame(world.front(), {rqTargetClear, rqSwapBuffers});
    state.counters["empty clear+swap ms"] = perFrame(empty.front(), {rqTargetClear, rqSwapBuffers});
    state.counters["waits/frame"] = MedianOf(world, &Figures::waitsPerFrame);
    double commands = 0.0, emptyCommands = 0.0;
    for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++) {
        commands += world.front().countPerFrame[i];
        emptyCommands += empty.front().countPerFrame[i];
    }
    state.counters["commands/frame"] = commands;
    state.counters["empty commands/frame"] = emptyCommands;
}

// The sample world against the empty frame, and (arg 1) the same with the anisotropic filtering the game asks for.
void BM_GameFrame(benchmark::State& state)
{
    const World kind = state.range(0) ? World::SampleWithAnisotropy : World::Sample;
    std::vector<Figures> world, empty, bare;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            // The worlds take turns so that all see the same load.
            const Figures e = RunChild(World::Empty);
            const Figures b = RunChild(World::ClearAndSwap);
            const Figures w = RunChild(kind);
            if (!e.ok || !w.ok || !b.ok) {
                state.SkipWithError("the game did not run its frames");
                return;
            }
            empty.push_back(e);
            bare.push_back(b);
            world.push_back(w);
        }
    }
    Report(state, world, empty, bare);
    PrintCommands(kind == World::Sample ? "sample world" : "sample world, anisotropic filtering", world.front(),
                  empty.front());
    PrintCommands("clear and swap", bare.front(), empty.front());
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
