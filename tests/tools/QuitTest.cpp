// Quitting the game as a user does: SIGINT, SIGTERM or closing the window, in every state of the game, with the
// X11 video driver (on a server of the test's own) and the offscreen one; and losing the window: destroyed by another
// client, its client connection killed, or the X server gone. The game runs in a child process made of
// this test binary: the child starts the application as the game executable does and reports its progress on its
// standard output; the parent quits it at the state wanted and waits for the end.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/GameThread.h"
#include "OS/EAGLView.h"
#include "OS/IOSViewController.h"
#include "OS/MainHooks.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/OsLifecycle.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiRunLoop.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/StartMenuPlay.h"
#include "tests/tools/TestChild.h"
#include "tests/tools/VirtualDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "VRX_QUIT_CHILD";
constexpr const char* kReport = "quit-child ";

// ---- the child ------------------------------------------------------------------------------------------------

std::mutex g_reportLock;
std::string g_wanted;
std::atomic<bool> g_runningSeen{false}, g_loadingSeen{false}, g_focusLossSent{false};
// Paused: the game thread is held at the start of a frame's present until the window has lost the focus, so that
// the frame reaches the render queue after the application has gone inactive (as a loaded machine may make it).
std::atomic<bool> g_holdArmed{false}, g_gameThreadHeld{false};

void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

void ReportState(const char* state)
{
    if (g_wanted == state)
        Report(std::string("state ") + state);
}

int32_t ChildStartFirstFrame()
{
    const int32_t started = EngineStartFirstFrame();
    // The legal splash is up and the engine has started; the game thread starts at the next refresh.
    if (started)
        ReportState("splash");
    return started;
}

void ChildSink(uint32_t code, const void*)
{
    Report("code " + std::to_string(code));
    EngineHandlePlatformEvent(code);
}

int32_t ChildRelay(int32_t code, void* argument)
{
    const int32_t answer = RelayAppEvent(code, argument);
    if (code == 27)
        ChooseStartMenuPlay();
    if (code == 26 && !g_runningSeen.exchange(true))
        ReportState("running");
    if (code == 22)
        Report("shutdown");
    return answer;
}

void ChildStep(const char* call)
{
    // The level load begins with the shader key list.
    if (std::strcmp(call, "ShaderCache::LoadKeyList()") == 0 && !g_loadingSeen.exchange(true))
        ReportState("loading");
    if (std::strcmp(call, "AppCameraShowRaster(mainCamera)") == 0 && g_holdArmed.exchange(false)) {
        g_gameThreadHeld = true;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (OsIsAppActive() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The splash screens, timed by the UI clock, pass twenty times faster.
double FastClock()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() * 20.0;
}

class ChildApp : public QXAppDelegate {
public:
    bool didFinishLaunching() override
    {
        if (!QXAppDelegate::didFinishLaunching())
            return false;
        IOSViewController* vc = gameViewController();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (vc && vc->view() && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(vc->view()->window()), &info) &&
            info.subsystem == SDL_SYSWM_X11)
            Report("window " + std::to_string(static_cast<unsigned long>(info.info.x11.window)));
        return true;
    }
    void splashViewControllerDidFinish() override
    {
        QXAppDelegate::splashViewControllerDidFinish();
        ReportState("sign-in");
    }
    void runLoopPass() override
    {
        // Paused: once the game runs, the window loses the focus, as when the user turns to the terminal, while
        // the game thread is held in a frame.
        if (g_wanted == "paused" && g_runningSeen.load() && !m_holdAsked) {
            m_holdAsked = true;
            g_holdArmed = true;
        }
        if (g_gameThreadHeld.load() && !g_focusLossSent.exchange(true)) {
            SDL_Event e = {};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&e);
        }
        QXAppDelegate::runLoopPass();
    }
    void willResignActive() override
    {
        QXAppDelegate::willResignActive();
        ReportState("paused");
    }

private:
    bool m_holdAsked = false;
};

// The game executable's start, with observers on its entry points.
int RunChild(const char* wanted)
{
    g_wanted = wanted;
    OsHostFolders folders;
    folders.dataFolder = std::getenv("VRX_QUIT_DATA");
    folders.userFolder = std::getenv("VRX_QUIT_USER");
    OsHostSetFolders(folders);

    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = ChildStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink(ChildSink);
    CGameFlow::eventRelay = ChildRelay;
    gameStepObserver = ChildStep;
    if (g_wanted == "sign-in")
        UiSetClock(FastClock);

    MainCustomCommand customCommand;
    MainStatEvent statEvent;
    OsSetCustomCommandHook(&customCommand);
    OsSetStatEventHook(&statEvent);
    int status = 0;
    {
        ChildApp app;
        status = OsApplicationMain(app);
    }
    OsSetStatEventHook(nullptr);
    OsSetCustomCommandHook(nullptr);
    Report("exit " + std::to_string(status));
    return status;
}

// In the child, the run of this binary goes no further than the game.
class ChildEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (const char* wanted = std::getenv(kChildVariable))
            std::exit(RunChild(wanted));
    }
};
const ::testing::Environment* const g_childEnvironment = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

// ---- the parent -----------------------------------------------------------------------------------------------

// Asks the window to close as a window manager does for the user: WM_DELETE_WINDOW.
bool CloseWindow(const std::string& display, unsigned long window)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

// What another client does to the window: destroys it (as a tool's "window close" does), or kills its client, which
// closes the game's connection to the server.
bool DestroyWindow(const std::string& display, unsigned long window, bool killClient)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    if (killClient)
        XKillClient(d, window);
    else
        XDestroyWindow(d, window);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

enum class Quit { Interrupt, Terminate, CloseWindow, DestroyWindow, KillClient, ServerGone };

const char* QuitName(Quit quit)
{
    switch (quit) {
    case Quit::Interrupt:
        return "SIGINT";
    case Quit::Terminate:
        return "SIGTERM";
    case Quit::CloseWindow:
        return "close";
    case Quit::DestroyWindow:
        return "destroyed";
    case Quit::KillClient:
        return "clientKilled";
    case Quit::ServerGone:
        return "serverGone";
    }
    return "";
}

struct QuitCase {
    const char* driver;   // "x11" or "offscreen"
    const char* state;    // splash, sign-in, loading, running, paused
    Quit quit;
    bool interruptIgnored = false;   // started as a background job is: SIGINT ignored
};

std::string CaseName(const ::testing::TestParamInfo<QuitCase>& info)
{
    const QuitCase& c = info.param;
    std::string name = std::string(c.driver) + "_" + c.state + "_" + QuitName(c.quit);
    if (c.interruptIgnored)
        name += "_ignoredAtStart";
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

void PrintTo(const QuitCase& c, std::ostream* os) { *os << CaseName({c, 0}); }

std::vector<QuitCase> AllCases()
{
    std::vector<QuitCase> cases;
    for (const char* driver : {"x11", "offscreen"})
        for (const char* state : {"splash", "sign-in", "loading", "running", "paused"})
            for (Quit quit : {Quit::Interrupt, Quit::Terminate, Quit::CloseWindow})
                if (quit != Quit::CloseWindow || std::strcmp(driver, "x11") == 0)
                    cases.push_back({driver, state, quit});
    cases.push_back({"x11", "running", Quit::Interrupt, true});
    cases.push_back({"offscreen", "paused", Quit::Interrupt, true});
    // The window lost: destroyed in every state; the connection or the server gone where the game draws, where it
    // waits for the first touch and where it is paused.
    for (const char* state : {"splash", "sign-in", "loading", "running", "paused"})
        cases.push_back({"x11", state, Quit::DestroyWindow});
    for (const char* state : {"sign-in", "running"})
        cases.push_back({"x11", state, Quit::KillClient});
    for (const char* state : {"sign-in", "running", "paused"})
        cases.push_back({"x11", state, Quit::ServerGone});
    return cases;
}

class QuitMatrix : public SampleWorldSuite<::testing::TestWithParam<QuitCase>> {};

TEST_P(QuitMatrix, EndsThroughTheGamesOwnShutDown)
{
    const QuitCase& c = GetParam();
    ASSERT_TRUE(s_worldWritten);
    VirtualDisplay display;
    if (std::strcmp(c.driver, "x11") == 0) {
        std::string error;
        ASSERT_TRUE(display.Start(&error)) << error;
    }
    const std::string user = s_folders->Root() + "/user-" + CaseName({c, 0});
    testkit::WriteFile(user + "/.keep", "", 0);

    TestChildOptions options{{{kChildVariable, c.state},
                              {"VRX_QUIT_DATA", s_folders->DataFolder()},
                              {"VRX_QUIT_USER", user},
                              {"SDL_VIDEODRIVER", c.driver}},
                             false,   // the run's own leak check is not what this test is about
                             c.interruptIgnored};
    if (!display.Name().empty())
        options.variables.emplace_back("DISPLAY", display.Name());
    const TestChild spawned = StartTestChild("quit-child", options);
    ASSERT_GE(spawned.pid, 0);
    const pid_t child = spawned.pid;

    // Reads the child's reports; false at the end of its output or at the deadline.
    std::vector<std::string> reports;
    std::string pending;
    auto readUntil = [&](Clock::time_point deadline, const std::string& wanted) {
        for (;;) {
            for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, at);
                pending.erase(0, at + 1);
                if (line.rfind(kReport, 0) == 0) {
                    reports.push_back(line.substr(std::strlen(kReport)));
                    if (!wanted.empty() && reports.back() == wanted)
                        return true;
                }
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0)
                return false;
            pollfd p = {spawned.output, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(spawned.output, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
    };
    auto reported = [&](const std::string& line) {
        for (const std::string& r : reports)
            if (r == line)
                return true;
        return false;
    };

    // A minute to reach the state: a hang guard, generous for a loaded machine.
    const bool reached = readUntil(Clock::now() + std::chrono::seconds(60), std::string("state ") + c.state);
    unsigned long window = 0;
    for (const std::string& r : reports)
        if (r.rfind("window ", 0) == 0)
            window = std::stoul(r.substr(7));

    const Clock::time_point quitAt = Clock::now();
    if (reached) {
        if (c.quit == Quit::Interrupt)
            kill(child, SIGINT);
        else if (c.quit == Quit::Terminate)
            kill(child, SIGTERM);
        else if (c.quit == Quit::CloseWindow)
            EXPECT_TRUE(window != 0 && CloseWindow(display.Name(), window)) << "no window to close";
        else if (c.quit == Quit::ServerGone)
            display.Stop();
        else
            EXPECT_TRUE(window != 0 && DestroyWindow(display.Name(), window, c.quit == Quit::KillClient))
                << "no window to destroy";
    }

    // The end; a child still there after a minute is killed. The limit only stops a hang: it is generous for a
    // loaded machine and the sanitizers.
    int status = 0;
    bool ended = false;
    const Clock::time_point deadline = quitAt + std::chrono::seconds(60);
    while (!ended && Clock::now() < deadline) {
        readUntil(Clock::now() + std::chrono::milliseconds(5), "");
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    readUntil(Clock::now() + std::chrono::milliseconds(200), "");
    close(spawned.output);

    std::string seen;
    for (const std::string& r : reports)
        seen += "\n  " + r;
    ASSERT_TRUE(reached) << "the game did not reach the state; reports:" << seen;
    ASSERT_TRUE(ended) << "still running 60 s after the quit; reports:" << seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << seen;
    EXPECT_TRUE(reported("code 0")) << "no lifecycle code 0" << seen;
    EXPECT_TRUE(reported("shutdown")) << "the game's own shut-down did not run" << seen;
    EXPECT_TRUE(reported("exit 0")) << seen;
}

INSTANTIATE_TEST_SUITE_P(DriverStateQuit, QuitMatrix, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
