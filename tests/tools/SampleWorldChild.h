#pragma once
// The sample world run whole in a child test process (the game thread starts once per process): the game from
// start-up on headless devices, stepped frame by frame through the test's hooks until the test is done, and the
// child's report lines read back by the parent.

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/EAGLView.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsApplication.h"
#include "OS/OsInput.h"
#include "OS/OsLifecycle.h"
#include "OS/OsShell.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"
#include "testkit/SampleWeapon.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/StartMenuPlay.h"
#include "tests/tools/TestChild.h"

struct SampleWorldHooks {
    CGameFlow::RelayFn relay = nullptr;
    CGameFlow::SleepFn sleep = nullptr;
    CFrameClock::TimerFn timer = nullptr;
    // Asked on the UI thread after every drawn frame: it must not wait for the game thread, whose frame may wait
    // for this thread to present.
    bool (*done)() = nullptr;
    void (*report)(const std::string& line) = nullptr;
    // Changes the written sample world before the game starts on it (none: the world as written).
    std::function<void(const std::string& dataFolder)> prepare;
};

// A run's game clock, for the hooks' timer and sleep: it steps only while the loop waits for its next frame, a third
// of a frame at each wait, so every frame is as long as every other (33.336 ms) whatever the machine's load.
inline std::atomic<uint64_t> g_sampleTicks{1000000};
inline uint64_t SampleStepTimer() { return g_sampleTicks.load(); }
inline void SampleStepSleep(int32_t)
{
    g_sampleTicks += 11112;
    OsSleepMicroseconds(20);
}

// Input for the run's 160 x 120 view, pushed through SDL: keys, the left button where the captured pointer rests
// (the view's centre, the keyboard mapping's fire) and the mouse's motion from there.
inline void PushSampleKey(SDL_Scancode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
}

inline void PushSampleFireButton(bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = 80;
    e.button.y = 60;
    SDL_PushEvent(&e);
}

inline void PushSampleMotion(int32_t dx, int32_t dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 80 + dx;
    e.motion.y = 60 + dy;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

// The run's frame loop pumps no events: the keys and the mouse go to the key handler and the view as the host's
// loop hands them on.
inline void DispatchSampleEvents()
{
    IOSViewController* vc = IOSViewController::Instance();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!vc)
            continue;
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
            OsDispatchKeyEvent(*vc, e);
        else if (vc->view())
            vc->view()->handleTouchEvent(e);
    }
}

// ---- a play: a step of the game thread each running frame, and the input it wants pushed by the UI thread ----

// What every play keeps: its phase (the enum's first to begin with; the play is over at kDone) and the frames spent
// in it, its report lines, one a key, and whether it is over.
template <class Phase>
struct SamplePlay {
    Phase phase{};
    int32_t frames = 0, phaseFrames = 0;
    std::map<std::string, std::string> lines;
    std::atomic<bool> done{false};
};

template <class Phase>
void Next(SamplePlay<Phase>& p, Phase phase)
{
    p.phase = phase;
    p.phaseFrames = 0;
}

// A play's relay: on each running frame of a play not yet over it counts the frame and takes the step; the play is
// over at kDone or after `lastFrame` frames. With `loadRequested` each running frame first loads what the streamer
// was asked for.
template <class Play>
int32_t RelaySamplePlay(int32_t code, void* argument, Play* p, void (*step)(Play&), int32_t lastFrame,
                        bool loadRequested = false)
{
    const bool running = code == 26 && p && CGameFlow::state == CGameFlow::kRunning;
    if (running && loadRequested)
        CResourceStreamer::LoadRequestedNow(false);
    const int32_t answer = RelayAppEvent(code, argument);
    if (!running || p->done)
        return answer;
    p->frames++;
    p->phaseFrames++;
    step(*p);
    if (p->phase == decltype(p->phase)::kDone || p->frames >= lastFrame)
        p->done = true;
    return answer;
}

// The input a play on the game thread wants, pushed through SDL by the UI thread: the P key (a key first hands the
// controls over from the touch screen to the keyboard and mouse), the forward key, the fire button and mouse motion.
struct SampleInput {
    std::atomic<bool> forward{false}, fire{false}, keyboard{false};
    std::atomic<int32_t> moveX{0}, moveY{0};

    // A key first, over a play's first 40 frames: the keyboard and mouse take the controls over from the touch
    // screen. True while that lasts.
    bool HandToKeyboard(int32_t frames)
    {
        if (frames >= 40)
            return false;
        keyboard = frames < 20;
        return true;
    }

    // On the UI thread after each frame: pushes what changed and the motion wanted since, then hands the events on.
    void HandOver()
    {
        if (keyboard != m_keyboard)
            PushSampleKey(SDL_SCANCODE_P, m_keyboard = keyboard);
        if (forward != m_forward)
            PushSampleKey(SDL_SCANCODE_W, m_forward = forward);
        if (fire != m_fire)
            PushSampleFireButton(m_fire = fire);
        const int32_t dx = moveX.exchange(0), dy = moveY.exchange(0);
        if (dx || dy)
            PushSampleMotion(dx, dy);
        DispatchSampleEvents();
    }

private:
    bool m_forward = false, m_fire = false, m_keyboard = false;   // as last pushed
};

// Whether the sample pistol's pickup stands in the world with its model in.
inline bool SamplePistolPickupShown()
{
    const CPickup* pistol = nullptr;
    for (const CPickup& pickup : CPickupManager::ms_pickups)
        if (pickup.kind == 2 && pickup.model == testkit::kSampleWeaponModelId)
            pistol = &pickup;
    return pistol && pistol->object && pistol->object->m_renderObject;
}

// A line of the child's report on its standard output, after the prefix the parent looks for.
inline void PrintSampleReport(const char* prefix, const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", prefix, line.c_str());
    std::fflush(stdout);
}

// The test's relay, with the start menu driven on the front-end frames.
inline CGameFlow::RelayFn g_sampleWorldRelay = nullptr;
inline int32_t SampleWorldRelay(int32_t code, void* argument)
{
    const int32_t answer = g_sampleWorldRelay(code, argument);
    if (code == 27)
        ChooseStartMenuPlay();
    return answer;
}

// Writes the sample world, starts the game with the hooks and draws frames until `done` answers true, the game asks
// to end or 240 s pass (a guard against a stuck start only); then quits and puts the hooks back. False, reported,
// when the game could not start; false when it did not finish.
inline bool RunSampleWorld(const SampleWorldHooks& hooks)
{
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    if (!testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) {
        hooks.report("error " + error);
        return false;
    }
    if (hooks.prepare)
        hooks.prepare(folders.DataFolder());
    folders.Install();
    OsBundleIndexReset();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        hooks.report(std::string("error ") + SDL_GetError());
        return false;
    }
    OsThreadLocalInit();
    OsTimeInit();
    OsInputReset();
    OsAppDelegateReset();
    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = EngineStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink([](uint32_t code, const void*) { EngineHandlePlatformEvent(code); });
    g_sampleWorldRelay = hooks.relay;
    CGameFlow::eventRelay = SampleWorldRelay;
    CGameFlow::sleepMicroseconds = hooks.sleep;
    CFrameClock::timerFunction = hooks.timer;
    bool finished = false;
    {
        IOSViewController vc;
        if (!vc.awakeFromNib(160, 120)) {
            hooks.report("error no view");
            return false;
        }
        testkit::KeepGLDriverLoaded();
        vc.viewWillAppear();
        IOSAppDelegate app(&vc);
        if (!app.didFinishLaunching()) {
            hooks.report("error no launch");
            return false;
        }
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(240);
        while (Clock::now() < deadline && !vc.processEndRequested()) {
            vc.drawFrame();
            if ((finished = hooks.done()))
                break;
            OsSleepMicroseconds(200);
        }
        app.willTerminate();
    }
    CGameFlow::eventRelay = RelayAppEvent;
    CGameFlow::sleepMicroseconds = OsSleepMicroseconds;
    CFrameClock::timerFunction = nullptr;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();
    return finished;
}

// One run of a child: its report lines (without the prefix) and its exit status.
struct ChildReport {
    std::vector<std::string> lines;
    int status = -1;
    std::string Find(const std::string& key) const
    {
        for (const std::string& l : lines)
            if (l.rfind(key + " ", 0) == 0)
                return l.substr(key.size() + 1);
        return {};
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& l : lines)
            all += "\n  " + l;
        return all;
    }
};

// Runs the current suite again as a child with `variable` set and keeps the lines of its output that start with
// `prefix`.
inline ChildReport RunChildReport(const char* name, const char* variable, const char* prefix)
{
    ChildReport run;
    const TestChild spawned = StartTestChild(name, {{{variable, "1"}}});
    if (spawned.pid < 0)
        return run;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(spawned.output, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(spawned.output);
    waitpid(spawned.pid, &run.status, 0);
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(prefix, 0) == 0)
            run.lines.push_back(l.substr(std::strlen(prefix)));
    return run;
}
