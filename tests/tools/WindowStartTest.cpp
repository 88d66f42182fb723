// The game's window at start-up: a busy X server may refuse a new client for a moment. The game must then still come
// up in a window on that display, where a click on "Play offline" reaches it, instead of running on a driver that
// draws nowhere; with no server to be had it says so and ends. The display the game is given is a port of the
// test's own in front of a real server: it refuses the first connections, as the busy server did, and passes the
// later ones through. The game runs in a child process made of this test binary, as in the quit tests.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Code/Core/GameThread.h"
#include "OS/EAGLView.h"
#include "OS/IOSViewController.h"
#include "OS/MainHooks.h"
#include "OS/MainViewController.h"
#include "OS/OsHostPaths.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiRunLoop.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"
#include "tests/tools/VirtualDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "VRX_WINDOW_START_CHILD";
constexpr const char* kReport = "window-start-child ";

// "Play offline", in points of the 1280 x 720 window: the middle of the sign-in screen's button.
constexpr int kOfflineX = 640, kOfflineY = 420;

// ---- the child ------------------------------------------------------------------------------------------------

void Report(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

// The splash screens, timed by the UI clock, pass twenty times faster.
double FastClock() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() * 20.0; }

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
        Report(std::string("driver ") + SDL_GetCurrentVideoDriver());
        return true;
    }
    void splashViewControllerDidFinish() override
    {
        QXAppDelegate::splashViewControllerDidFinish();
        Report("sign-in");
    }
    void runLoopPass() override
    {
        // The click was taken: the game goes on offline. The run ends there.
        if (!m_offline && mainViewController && mainViewController->hasSignedIn && mainViewController->offlineMode_) {
            m_offline = true;
            Report("offline");
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        QXAppDelegate::runLoopPass();
    }

private:
    bool m_offline = false;
};

int RunChild()
{
    // The game is started as a person starts it: a display named, no video driver asked for.
    unsetenv("SDL_VIDEODRIVER");
    OsHostFolders folders;
    folders.dataFolder = std::getenv("VRX_WINDOW_START_DATA");
    folders.userFolder = std::getenv("VRX_WINDOW_START_USER");
    OsHostSetFolders(folders);
    EngineInstallEntry();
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

class ChildEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv(kChildVariable))
            std::exit(RunChild());
    }
};
const ::testing::Environment* const g_childEnvironment = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

// ---- the parent -----------------------------------------------------------------------------------------------

// A display on a TCP port of the loopback, in front of a real server's socket. Its first `refusals` connections
// (all of them when negative) are accepted and closed at once, which the client sees as a refused connection; the
// later ones are passed through both ways.
class RefusingDisplay {
public:
    bool Start(const std::string& serverSocket, int refusals)
    {
        m_serverSocket = serverSocket;
        m_refusals = refusals;
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        if (m_listen < 0 || pipe(m_wake) != 0)
            return false;
        for (int number = 100; number < 200 && m_number < 0; ++number) {
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                m_number = number;
        }
        if (m_number < 0 || listen(m_listen, 16) != 0)
            return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    ~RefusingDisplay()
    {
        if (m_thread.joinable()) {
            const char stop = 0;
            (void)!write(m_wake[1], &stop, 1);
            m_thread.join();
        }
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                close(fd);
    }
    std::string Name() const { return "127.0.0.1:" + std::to_string(m_number); }
    int Refused() const { return m_refused.load(); }

private:
    int ConnectToServer() const
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_serverSocket.c_str());
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    void Run()
    {
        std::map<int, int> partner;
        for (;;) {
            std::vector<pollfd> watched = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const auto& [fd, other] : partner)
                watched.push_back({fd, POLLIN, 0});
            if (poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[0].revents)
                break;
            if (watched[1].revents & POLLIN) {
                const int client = accept(m_listen, nullptr, nullptr);
                if (client >= 0 && (m_refusals < 0 || m_refused.load() < m_refusals)) {
                    ++m_refused;
                    close(client);
                } else if (client >= 0) {
                    const int server = ConnectToServer();
                    if (server < 0) {
                        close(client);
                    } else {
                        partner[client] = server;
                        partner[server] = client;
                    }
                }
            }
            for (size_t i = 2; i < watched.size(); ++i) {
                if (!watched[i].revents || !partner.count(watched[i].fd))
                    continue;
                const int from = watched[i].fd, to = partner[from];
                char buffer[65536];
                const ssize_t n = read(from, buffer, sizeof buffer);
                bool open = n > 0;
                for (ssize_t sent = 0; open && sent < n;) {
                    const ssize_t w = write(to, buffer + sent, static_cast<size_t>(n - sent));
                    open = w > 0;
                    sent += w > 0 ? w : 0;
                }
                if (!open) {
                    close(from);
                    close(to);
                    partner.erase(from);
                    partner.erase(to);
                }
            }
        }
        for (const auto& [fd, other] : partner)
            close(fd);
    }

    std::string m_serverSocket;
    int m_refusals = 0, m_listen = -1, m_wake[2] = {-1, -1}, m_number = -1;
    std::atomic<int> m_refused{0};
    std::thread m_thread;
};

// A click as a person makes it: the pointer moved onto the window's point, the left button pressed and released.
bool Click(const std::string& display, unsigned long window, int x, int y)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    XWarpPointer(d, None, window, 0, 0, 0, 0, x, y);
    XSync(d, False);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e = {};
        e.xbutton.type = type;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent(d, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(d);
    return true;
}

struct StartCase {
    const char* name;
    int refusals;          // connections the display refuses first; negative: all
    bool windowExpected;   // else the game gives up and ends with status 1
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class WindowStart : public SampleWorldSuite<::testing::TestWithParam<StartCase>> {};

TEST_P(WindowStart, TheGameComesUpInAWindowOnTheDisplayOrSaysItCannot)
{
    const StartCase& c = GetParam();
    ASSERT_TRUE(s_worldWritten);
    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    RefusingDisplay display;
    ASSERT_TRUE(display.Start(server.SocketPath(), c.refusals)) << "no free port for the display";

    const std::string user = s_folders->Root() + "/user-" + c.name;
    testkit::WriteFile(user + "/.keep", "", 0);
    const TestChild spawned = StartTestChild("window-start-child",
                                             {{{kChildVariable, "1"},
                                               {"VRX_WINDOW_START_DATA", s_folders->DataFolder()},
                                               {"VRX_WINDOW_START_USER", user},
                                               {"DISPLAY", display.Name()}},
                                              false});
    ASSERT_GE(spawned.pid, 0);

    std::vector<std::string> reports;
    std::string pending;
    bool outputEnded = false;
    // Reads the child's reports until `wanted` or the end of its output; a minute is a hang guard.
    auto readUntil = [&](const std::string& wanted) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        for (;;) {
            for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, at);
                pending.erase(0, at + 1);
                if (line.rfind(kReport, 0) == 0) {
                    reports.push_back(line.substr(std::strlen(kReport)));
                    if (reports.back().rfind(wanted, 0) == 0)
                        return true;
                }
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (outputEnded || left <= 0)
                return false;
            pollfd p = {spawned.output, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(spawned.output, buffer, sizeof buffer);
            if (n <= 0)
                outputEnded = true;
            else
                pending.append(buffer, static_cast<size_t>(n));
        }
    };

    const bool signIn = readUntil("sign-in");
    unsigned long window = 0;
    for (const std::string& r : reports)
        if (r.rfind("window ", 0) == 0)
            window = std::stoul(r.substr(7));
    bool offline = false;
    if (signIn && window != 0) {
        EXPECT_TRUE(Click(server.Name(), window, kOfflineX, kOfflineY));
        offline = readUntil("offline");
    }
    // A game that runs without a window, or did not take the click, would go on: it is ended here.
    if (signIn && !offline)
        kill(spawned.pid, SIGKILL);
    readUntil("exit ");
    int status = -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
        ended = waitpid(spawned.pid, &status, WNOHANG) == spawned.pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(spawned.pid, SIGKILL);
        waitpid(spawned.pid, &status, 0);
    }
    close(spawned.output);

    std::string seen;
    for (const std::string& r : reports)
        seen += "\n  " + r;
    EXPECT_GE(display.Refused(), c.refusals < 0 ? 1 : c.refusals) << "the refusal was not met";
    if (c.windowExpected) {
        EXPECT_NE(window, 0u) << "no window on the X server" << seen;
        EXPECT_TRUE(signIn) << seen;
        EXPECT_TRUE(offline) << "the click on \"Play offline\" was not taken" << seen;
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << seen;
    } else {
        EXPECT_FALSE(signIn) << "the game ran without a window" << seen;
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, WindowStart,
                         ::testing::Values(StartCase{"firstRefused", 1, true}, StartCase{"severalRefused", 5, true},
                                           StartCase{"allRefused", -1, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
