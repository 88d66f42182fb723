#pragma once
// A game played through input in a child process, as a person plays it: the real start-up, "Play offline" clicked
// with the mouse, then a scenario of steps on the game thread that press keys through SDL and look at the frames
// drawn. The child reports what it saw on its standard output, one line a report; the parent reads them back.
// Game time runs in fixed steps of a thirtieth of a second, one per running frame.

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/frontend/SelectScreen.h"
#include "OS/MainHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "tests/tools/TestChild.h"

namespace input_play {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kFrameMicroseconds = 33334;
// A step that waits longer than this many frames is stuck (a hang guard only).
constexpr int32_t kStepGuard = 1500;

// ---- reports ----------------------------------------------------------------------------------------------------

inline const char* g_reportPrefix = "input-play ";
inline std::mutex g_reportLock;

inline void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    std::fprintf(stdout, "%s%s\n", g_reportPrefix, line.c_str());
    std::fflush(stdout);
}

// ---- game time in fixed steps: each running frame's clock update sees one 1/30 s step ----

inline std::atomic<bool> g_frozen{false};
inline std::atomic<uint64_t> g_frameTicks{0}, g_frameStartReal{0};

inline uint64_t SteppedTimer()
{
    if (g_frozen.load())
        return g_frameTicks.load();
    if (g_frameTicks.load() == 0)
        return CFrameClock::DefaultTimer();
    return g_frameTicks.load() + (CFrameClock::DefaultTimer() - g_frameStartReal.load());
}

// ---- pictures: the frame shown, read back just before its swap on the thread that draws ----

// A frame as read back: rows from the bottom up, four bytes a pixel.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) counted from the top left.
    const uint8_t* At(int32_t x, int32_t y) const
    {
        return &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

inline std::mutex g_pictureLock;
inline bool g_pictureWanted = false;
inline int32_t g_picturesTaken = 0;
inline Picture g_picture;

inline void PictureProbe()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    UiOverlayDraw(OsScreenWidth(), OsScreenHeight());
    std::lock_guard<std::mutex> hold(g_pictureLock);
    if (g_pictureWanted && OsScreenWidth() > 0 && OsScreenHeight() > 0) {
        g_picture.width = OsScreenWidth();
        g_picture.height = OsScreenHeight();
        g_picture.rgba.resize(static_cast<size_t>(g_picture.width) * static_cast<size_t>(g_picture.height) * 4);
        glReadPixels(0, 0, g_picture.width, g_picture.height, GL_RGBA, GL_UNSIGNED_BYTE, g_picture.rgba.data());
        g_pictureWanted = false;
        g_picturesTaken++;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// ---- keys: scheduled on the game thread, pushed through SDL by the UI thread before the frame they are due ----

struct KeyStep {
    int64_t tick;
    SDL_Scancode key;
    bool down;
};

inline std::mutex g_keyLock;
inline std::condition_variable g_keyDone;
inline std::vector<SDL_Event> g_keysToPush;
inline int64_t g_keysWanted = 0, g_keysPushed = 0, g_keysDispatched = 0;
inline std::atomic<int32_t> g_handOverTimeouts{0};
inline std::atomic<bool> g_quitWanted{false};
inline std::atomic<bool> g_signedIn{false};

inline std::vector<KeyStep> g_schedule;   // game thread only
inline int64_t g_ticks = 0;               // relayed frames, front end and game

inline void KeyDown(SDL_Scancode key) { g_schedule.push_back({g_ticks + 1, key, true}); }
inline void KeyUp(SDL_Scancode key) { g_schedule.push_back({g_ticks + 1, key, false}); }

inline void Tap(SDL_Scancode key)
{
    g_schedule.push_back({g_ticks + 1, key, true});
    g_schedule.push_back({g_ticks + 3, key, false});
}

// After a relayed frame: the keys due at the next frame go through SDL before it starts.
inline void HandOverKeys()
{
    std::vector<SDL_Event> due;
    for (auto it = g_schedule.begin(); it != g_schedule.end();) {
        if (it->tick <= g_ticks + 1) {
            SDL_Event e{};
            e.type = it->down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = it->down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = it->key;
            e.key.keysym.sym = SDL_GetKeyFromScancode(it->key);
            due.push_back(e);
            it = g_schedule.erase(it);
        } else {
            ++it;
        }
    }
    if (due.empty())
        return;
    std::unique_lock<std::mutex> hold(g_keyLock);
    g_keysToPush.insert(g_keysToPush.end(), due.begin(), due.end());
    const int64_t wanted = ++g_keysWanted;
    // A hang guard only: the UI thread dispatches the keys within a pass or two.
    if (!g_keyDone.wait_for(hold, std::chrono::seconds(60), [&] { return g_keysDispatched >= wanted; }))
        g_handOverTimeouts++;
}

// ---- what the game shows ----

// The menu's top screen of type T once it has entered and faded in; null otherwise.
template <class T>
T* Settled()
{
    MenuScreen* top = MenuManager::Top();
    T* screen = dynamic_cast<T*>(top);
    return screen && !MenuManager::pending && top->alpha >= 1.0f ? screen : nullptr;
}

inline MainMenuScreen* SettledMainMenu(bool pause)
{
    MainMenuScreen* menu = Settled<MainMenuScreen>();
    return menu && menu->IsPause() == pause ? menu : nullptr;
}

// ---- the scenario: steps run one after another on the game thread, each asked once per relayed frame ----

// A step answers true when it is done; `frames` counts the frames it has been asked.
struct Step {
    std::string name;
    std::function<bool(int32_t frames)> run;
};

inline std::vector<Step> g_steps;
inline bool g_stepFailed = false;   // a step gave up: the run quits
inline size_t g_step = 0;
inline int32_t g_stepFrames = 0;
inline bool g_lastWasRunning = false;

inline bool NoMenu() { return !MenuManager::IsOpen(); }
inline bool Running() { return g_lastWasRunning && CPlayerRecord::ms_players[0].ped != nullptr; }

inline Step Wait(const std::string& name, std::function<bool()> condition)
{
    return {name, [condition](int32_t) { return condition(); }};
}

// Waits for `condition`; a step that is not done within `guard` frames ends the run.
inline Step WaitAtMost(const std::string& name, int32_t guard, std::function<bool()> condition)
{
    return {name, [condition, guard](int32_t frames) {
                if (condition())
                    return true;
                g_stepFailed = g_stepFailed || frames > guard;
                return false;
            }};
}

inline Step Frames(const std::string& name, int32_t count)
{
    return {name, [count](int32_t frames) { return frames >= count; }};
}

inline Step Do(const std::string& name, std::function<void()> action)
{
    return {name, [action](int32_t) {
                action();
                return true;
            }};
}

// Taps a key, then lets a few frames pass.
inline Step Press(const std::string& name, SDL_Scancode key)
{
    return {name, [key](int32_t frames) {
                if (frames == 0)
                    Tap(key);
                return frames >= 6;
            }};
}

inline int32_t FlowIndex(const FlowScreen* screen, const char* titleKey)
{
    for (uint32_t i = 0; i < screen->itemCount; ++i)
        if (std::strcmp(screen->items[i].titleKey, titleKey) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// Moves the selection of the flow screen on top to the item with the key (left and right keys, one tap at a time).
inline Step SelectFlowItem(const std::string& name, const char* titleKey)
{
    return {name, [titleKey](int32_t frames) {
                FlowScreen* screen = Settled<FlowScreen>();
                if (!screen)
                    return false;
                const int32_t target = FlowIndex(screen, titleKey);
                if (target < 0)
                    return false;
                if (static_cast<int32_t>(screen->selected) == target)
                    return frames % 6 == 5;
                if (frames % 6 == 0)
                    Tap(static_cast<int32_t>(screen->selected) < target ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT);
                return false;
            }};
}

// Moves the selection of the list page on top to the row that `row` answers true for (up and down keys).
inline Step SelectRow(const std::string& name, std::function<bool(int32_t index, SelectScreen::Selection*)> row)
{
    return {name, [row](int32_t frames) {
                SelectScreen* screen = Settled<SelectScreen>();
                if (!screen)
                    return false;
                int32_t target = -1;
                for (uint32_t i = 0; i < screen->items.count && target < 0; ++i)
                    if (row(static_cast<int32_t>(i), screen->items.data[i]))
                        target = static_cast<int32_t>(i);
                if (target < 0)
                    return false;
                if (screen->selected == target)
                    return frames % 6 == 5;
                if (frames % 6 == 0)
                    Tap(screen->selected < target ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP);
                return false;
            }};
}

// Asks for the next frame shown and hands it to `look` on the game thread.
inline Step TakePicture(const std::string& name, std::function<void(const Picture&)> look)
{
    return {name, [look](int32_t frames) {
                static int32_t taken = 0;
                std::unique_lock<std::mutex> hold(g_pictureLock);
                if (frames == 0) {
                    taken = g_picturesTaken;
                    g_pictureWanted = true;
                    return false;
                }
                if (g_picturesTaken == taken)
                    return false;
                const Picture picture = g_picture;
                hold.unlock();
                look(picture);
                return true;
            }};
}

inline void RunSteps()
{
    while (g_step < g_steps.size()) {
        const Step& step = g_steps[g_step];
        if (!step.run(g_stepFrames)) {
            if (++g_stepFrames > kStepGuard || g_stepFailed) {
                Report("stuck " + step.name);
                g_steps.clear();
                g_quitWanted = true;
            }
            return;
        }
        Report("step " + step.name);
        g_step++;
        g_stepFrames = 0;
        // A step that took no frame lets the next one start at once only when it pressed nothing.
        if (!g_schedule.empty())
            return;
    }
}

inline int32_t ChildRelay(int32_t code, void* argument)
{
    const bool running = code == 26 && CGameFlow::state == CGameFlow::kRunning;
    if (running && CFrameClock::timerFunction == SteppedTimer) {
        g_frameTicks = CFrameClock::lastTicks + kFrameMicroseconds;
        g_frameStartReal = CFrameClock::DefaultTimer();
        g_frozen = true;
    }
    const int32_t answer = RelayAppEvent(code, argument);
    g_frozen = false;
    if (code != 26 && code != 27)
        return answer;
    g_lastWasRunning = running;
    g_ticks++;
    RunSteps();
    HandOverKeys();
    return answer;
}

// The splash screens, timed by the UI clock, pass twenty times faster.
inline double FastClock() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() * 20.0; }

class PlayerApp : public QXAppDelegate {
public:
    void splashViewControllerDidFinish() override
    {
        QXAppDelegate::splashViewControllerDidFinish();
        m_clickAt = Clock::now() + std::chrono::milliseconds(500);
        m_clickDue = true;
    }
    void runLoopPass() override
    {
        // "Play offline", in the middle of the sign-in screen, clicked with the mouse.
        if (m_clickDue && Clock::now() >= m_clickAt) {
            m_clickDue = false;
            for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                SDL_Event e{};
                e.type = type;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = static_cast<Sint32>(kScreenWidth * 0.5f);
                e.button.y = static_cast<Sint32>(kScreenHeight * 0.55f + 24.0f);
                SDL_PushEvent(&e);
            }
            OsSetOverlayHook(PictureProbe);
            g_signedIn = true;
        }
        {
            std::lock_guard<std::mutex> hold(g_keyLock);
            // The events pushed last pass went through SDL's queue and the key dispatch before this pass.
            if (g_keysPushed > g_keysDispatched) {
                g_keysDispatched = g_keysPushed;
                g_keyDone.notify_all();
            }
            if (g_keysWanted > g_keysPushed) {
                for (SDL_Event& e : g_keysToPush)
                    SDL_PushEvent(&e);
                g_keysToPush.clear();
                g_keysPushed = g_keysWanted;
            }
        }
        if (g_quitWanted && !m_quitPushed) {
            m_quitPushed = true;
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        QXAppDelegate::runLoopPass();
    }

private:
    bool m_clickDue = false, m_quitPushed = false;
    Clock::time_point m_clickAt;
};

// The child's whole run: the game on the given folders, the steps played, then the window closed. Reports the steps
// reached and the exit status.
inline int RunChild(const std::string& dataFolder, const std::string& userFolder, std::vector<Step> steps)
{
    g_steps = std::move(steps);
    OsHostFolders folders;
    folders.dataFolder = dataFolder;
    folders.userFolder = userFolder;
    OsHostSetFolders(folders);

    EngineInstallEntry();
    CGameFlow::eventRelay = ChildRelay;
    CFrameClock::timerFunction = SteppedTimer;
    UiSetClock(FastClock);

    MainCustomCommand customCommand;
    MainStatEvent statEvent;
    OsSetCustomCommandHook(&customCommand);
    OsSetStatEventHook(&statEvent);
    int status = 0;
    {
        PlayerApp app;
        status = OsApplicationMain(app);
    }
    OsSetStatEventHook(nullptr);
    OsSetCustomCommandHook(nullptr);
    Report("steps " + std::to_string(g_step) + " of " + std::to_string(g_steps.size()));
    Report("timeouts " + std::to_string(g_handOverTimeouts.load()));
    Report("exit " + std::to_string(status));
    return status;
}

// ---- the parent ---------------------------------------------------------------------------------------------------

struct ChildRun {
    std::vector<std::string> reports;
    int status = -1;
    bool ended = false;

    bool Has(const std::string& line) const { return std::find(reports.begin(), reports.end(), line) != reports.end(); }
    // The rest of the first report that starts with the key and a blank; empty when there is none.
    std::string Find(const std::string& key) const
    {
        for (const std::string& r : reports)
            if (r.rfind(key + " ", 0) == 0)
                return r.substr(key.size() + 1);
        return {};
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& r : reports)
            all += "\n  " + r;
        return all;
    }
};

// Runs the current suite again as a child with the variables set (the offscreen video driver added) and collects
// its reports until it ends; a hang guard of `minutes` ends a stuck child.
inline ChildRun RunChildGame(const char* name, std::vector<std::pair<std::string, std::string>> variables,
                             int minutes = 8)
{
    ChildRun run;
    variables.push_back({"SDL_VIDEODRIVER", "offscreen"});
    const TestChild spawned = StartTestChild(name, {variables, false});
    if (spawned.pid < 0)
        return run;
    const std::string prefix = g_reportPrefix;
    std::string pending;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(minutes);
    for (;;) {
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            break;
        pollfd p = {spawned.output, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(spawned.output, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, at);
            pending.erase(0, at + 1);
            if (line.rfind(prefix, 0) == 0)
                run.reports.push_back(line.substr(prefix.size()));
        }
    }
    close(spawned.output);
    int status = 0;
    if (waitpid(spawned.pid, &status, WNOHANG) != spawned.pid) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(60);   // a hang guard, not a time limit
        while (waitpid(spawned.pid, &status, WNOHANG) != spawned.pid) {
            if (Clock::now() > end) {
                kill(spawned.pid, SIGKILL);
                waitpid(spawned.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    run.ended = WIFEXITED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace input_play
