#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/Vec3.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsApplication.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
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

// Runs `body` in a child process and reads back what it filled; a child that hangs is stopped.
template <class Result, class Body>
Result InChild(Body body)
{
    Result result{};
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        Result mine{};
        body(mine);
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
    Result read{};
    if (::read(fds[0], &read, sizeof(read)) == static_cast<ssize_t>(sizeof(read)))
        result = read;
    close(fds[0]);
    return result;
}

Figures RunChild(World world)
{
    return InChild<Figures>([world](Figures& out) { RunWorld(world, out); });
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

// ---- Playing: the game on the sample world as a person plays it, walking or driving through keys, at the display
// link's pace as the application's main loop runs it. Frames are counted at the swap, the process's CPU time from
// getrusage, over the same seconds. ----

enum class Play { Walk = 0, Drive = 1 };

struct PlayFigures {
    int32_t ok = 0;
    int32_t inVehicle = 0;       // driving: the player was in the car while measured
    double seconds = 0.0;        // the measured wall time
    double frames = 0.0;
    double fps = 0.0;
    double minFps = 0.0;         // the fewest frames in one of its whole seconds
    double cpuPercent = 0.0;     // the process's CPU time over the wall time
    double cpuMsPerFrame = 0.0;
    double moved = 0.0;          // metres the player or his car went while measured
};

// Driving: the player is put beside the car at this running frame, then takes it with the enter key.
constexpr int32_t kPlaySetupFrame = 20;
constexpr int32_t kPlayKeysFrame = 40;
// From the first move: seconds before the measure, the seconds measured, the steering's period and its hold.
constexpr double kPlaySettleSeconds = 2.0;
constexpr double kPlaySeconds = 10.0;
constexpr double kSteerPeriod = 3.0, kSteerHold = 0.7;

Play g_play = Play::Walk;
std::atomic<int32_t> g_playFrames{0};
std::atomic<bool> g_playInVehicle{false};
std::mutex g_playLock;
CVec3 g_playAt(0.0f, 0.0f, 0.0f);                 // the player, or his car
std::vector<double> g_presents;   // the swaps' times while counted
std::atomic<bool> g_countPresents{false};

// On the render thread, just before each swap.
void CountPresent()
{
    if (!g_countPresents.load())
        return;
    std::lock_guard<std::mutex> hold(g_playLock);
    g_presents.push_back(OsTimeSeconds());
}

// Puts the player down a few metres from the script's car, by its driver's door, facing it.
void PutPlayerBesideCar()
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    CVehicleEntity* car = CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar));
    if (!player || !car)
        return;
    const CPlacementMatrix& m = car->GetFullMatrix();
    const CVec3 at = m.position - m.right * 3.5f - m.forward * 1.0f;
    player->Teleport(at.x, at.y, 1.0f);
    player->heading = player->desiredHeading = std::atan2(-m.right.x, m.right.y);
    player->ApplyHeading();
}

int32_t PlayRelay(int32_t code, void* argument)
{
    if (code != 26)
        return RelayPlayingFromStartMenu(code, argument);
    const int32_t n = g_playFrames.load() + 1;
    if (g_play == Play::Drive && n == kPlaySetupFrame)
        PutPlayerBesideCar();
    const int32_t answer = RelayAppEvent(code, argument);
    g_playFrames = n;
    if (CPedEntity* player = CPlayerRecord::ms_players[0].ped) {
        const bool seated = player->IsInVehicle();
        g_playInVehicle = seated;
        CWorldEntity* mover = seated && player->vehicle ? static_cast<CWorldEntity*>(player->vehicle) : player;
        std::lock_guard<std::mutex> hold(g_playLock);
        g_playAt = mover->GetPosition();
    }
    return answer;
}

void PressKey(IOSViewController& vc, SDL_Scancode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    OsDispatchKeyEvent(vc, e);
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// In the child: boots the game at width x height, plays, and fills `out`.
void RunPlay(Play play, int32_t width, int32_t height, PlayFigures& out)
{
    g_play = play;
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    if (!testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error))
        return;
    folders.Install();
    BootPlatformForGame(PlayRelay);
    {
        IOSViewController vc;
        if (!vc.awakeFromNib(width, height) || !OsGLContextOwnedByCaller())
            return;
        testkit::KeepGLDriverLoaded();
        vc.viewWillAppear();
        OsSetOverlayHook(CountPresent);
        IOSAppDelegate app(&vc);
        app.didFinishLaunching();

        const SDL_Scancode ahead = SDL_SCANCODE_W;
        bool entering = false, moving = false, measuring = false;
        int32_t steering = 0;   // 1 left, 2 right
        double enterAt = 0.0, moveAt = 0.0, measureAt = 0.0, cpuAt = 0.0;
        CVec3 from(0.0f, 0.0f, 0.0f);
        // Hang guards only.
        const double deadline = OsTimeSeconds() + 240.0;
        double nextRefresh = OsTimeSeconds();
        while (!vc.processEndRequested() && OsTimeSeconds() < deadline) {
            const double now = OsTimeSeconds();
            const int32_t frames = g_playFrames.load();
            if (play == Play::Drive && !entering && frames >= kPlayKeysFrame) {
                PressKey(vc, SDL_SCANCODE_TAB, true);
                entering = true;
                enterAt = now;
            }
            if (entering && enterAt > 0.0 && now > enterAt + 0.2) {
                PressKey(vc, SDL_SCANCODE_TAB, false);
                enterAt = -1.0;
            }
            const bool ready = play == Play::Walk ? frames >= kPlayKeysFrame : g_playInVehicle.load();
            if (!moving && ready) {
                PressKey(vc, ahead, true);
                moving = true;
                moveAt = now;
            }
            if (moving) {
                // A short turn one way, then the other, each period.
                const double into = std::fmod(now - moveAt, 2.0 * kSteerPeriod);
                const int32_t turn = into > 2.0 * kSteerPeriod - kSteerHold ? 2 : into > kSteerPeriod - kSteerHold ? 1 : 0;
                if (turn != steering) {
                    if (steering)
                        PressKey(vc, steering == 1 ? SDL_SCANCODE_A : SDL_SCANCODE_D, false);
                    if (turn)
                        PressKey(vc, turn == 1 ? SDL_SCANCODE_A : SDL_SCANCODE_D, true);
                    steering = turn;
                }
            }
            if (moving && !measuring && now >= moveAt + kPlaySettleSeconds) {
                measuring = true;
                {
                    std::lock_guard<std::mutex> hold(g_playLock);
                    g_presents.clear();
                    from = g_playAt;
                }
                g_countPresents = true;
                measureAt = OsTimeSeconds();
                cpuAt = CpuSeconds();
            }
            if (measuring && now >= measureAt + kPlaySeconds) {
                const double wall = OsTimeSeconds() - measureAt;
                const double cpu = CpuSeconds() - cpuAt;
                g_countPresents = false;
                std::lock_guard<std::mutex> hold(g_playLock);
                const double frameCount = static_cast<double>(g_presents.size());
                double fewest = frameCount;
                for (int32_t second = 0; second < static_cast<int32_t>(kPlaySeconds); second++) {
                    const double a = measureAt + second, b = a + 1.0;
                    const double inside = static_cast<double>(std::count_if(
                        g_presents.begin(), g_presents.end(), [&](double t) { return t >= a && t < b; }));
                    fewest = std::min(fewest, inside);
                }
                out.seconds = wall;
                out.frames = frameCount;
                out.fps = frameCount / wall;
                out.minFps = fewest;
                out.cpuPercent = 100.0 * cpu / wall;
                out.cpuMsPerFrame = frameCount > 0.0 ? 1000.0 * cpu / frameCount : 0.0;
                out.moved = (g_playAt - from).Length();
                out.inVehicle = g_playInVehicle.load() ? 1 : 0;
                out.ok = play == Play::Walk || out.inVehicle;
                break;
            }
            // The application's main loop: the display link's routine at its rate, short sleeps between.
            const double period = static_cast<double>(vc.animationFrameInterval()) / 60.0;
            double t = OsTimeSeconds();
            if (vc.isAnimating() && t >= nextRefresh) {
                vc.drawFrame();
                nextRefresh += period;
                if (nextRefresh < t)
                    nextRefresh = t + period;
                t = OsTimeSeconds();
            } else if (!vc.isAnimating()) {
                nextRefresh = t;
            }
            const double wait = vc.isAnimating() ? nextRefresh - t : 0.002;
            OsSleepMicroseconds(wait > 0.002 ? 2000 : wait > 0.0 ? static_cast<int32_t>(wait * 1e6) : 0);
        }
        if (moving)
            PressKey(vc, ahead, false);
        if (steering)
            PressKey(vc, steering == 1 ? SDL_SCANCODE_A : SDL_SCANCODE_D, false);
        OsSetOverlayHook(nullptr);
        app.willTerminate();
    }
    CGameFlow::eventRelay = RelayAppEvent;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();
}

// Walking (arg 0) or driving (arg 1) at width x height (args 1 and 2), three times: the medians of the frames a
// second, of the fewest frames in one second, of the process's CPU share and of its CPU time a frame, with the
// machine's load when each run began. The figures are worth what the machine had to spare.
void BM_Playing(benchmark::State& state)
{
    constexpr int32_t kRuns = 3;
    const Play play = state.range(0) ? Play::Drive : Play::Walk;
    const int32_t width = static_cast<int32_t>(state.range(1)), height = static_cast<int32_t>(state.range(2));
    std::vector<double> fps, minFps, cpu, cpuPerFrame, moved, load;
    for (auto _ : state) {
        for (int32_t run = 0; run < kRuns; run++) {
            double now[3] = {};
            getloadavg(now, 3);
            const PlayFigures f = InChild<PlayFigures>([&](PlayFigures& out) { RunPlay(play, width, height, out); });
            if (!f.ok) {
                state.SkipWithError(play == Play::Drive ? "the player did not drive" : "the game did not play");
                return;
            }
            std::printf("%s at %d x %d: %.1f frames a second, fewest %.0f in a second, %.0f %% CPU, %.1f ms CPU a "
                        "frame, %.1f m moved, load %.1f\n",
                        play == Play::Drive ? "driving" : "walking", width, height, f.fps, f.minFps, f.cpuPercent,
                        f.cpuMsPerFrame, f.moved, now[0]);
            std::fflush(stdout);
            fps.push_back(f.fps);
            minFps.push_back(f.minFps);
            cpu.push_back(f.cpuPercent);
            cpuPerFrame.push_back(f.cpuMsPerFrame);
            moved.push_back(f.moved);
            load.push_back(now[0]);
        }
        state.SetIterationTime(1.0 / std::max(bench::Median(fps), 1.0));
    }
    state.counters["fps"] = bench::Median(fps);
    state.counters["min fps"] = bench::Median(minFps);
    state.counters["cpu %"] = bench::Median(cpu);
    state.counters["cpu ms/frame"] = bench::Median(cpuPerFrame);
    state.counters["moved m"] = bench::Median(moved);
    state.counters["load"] = bench::Median(load);
}
BENCHMARK(BM_Playing)
    ->Args({0, 1280, 720})
    ->Args({1, 1280, 720})
    ->Args({0, 640, 480})
    ->Args({1, 640, 480})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
