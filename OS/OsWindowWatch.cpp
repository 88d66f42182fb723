#include "OS/OsWindowWatch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>
#include <mutex>
#include <poll.h>

#include "OS/OsLog.h"

namespace {

// Written on the UI thread while no other thread makes X calls (start and stop); read by the handlers, which run
// on whichever thread made the failing call (the UI thread pumping events, the render thread presenting).
std::atomic<Display*> g_display{nullptr};
std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_connectionLost{false};
std::atomic<int> g_errorsLogged{0};
XErrorHandler g_previousError = nullptr;
XIOErrorHandler g_previousIOError = nullptr;
std::mutex g_ioLock;

// A dead window draws an error from every request that names it: the first few say what happened.
constexpr int kErrorsLogged = 8;

void MarkLost(const char* why)
{
    if (!g_lost.exchange(true))
        OsLogFormat("The game's window is gone (%s): the game ends", why);
}

// Xlib calls this with the display locked: it makes no request and only records.
int OnXError(Display* display, XErrorEvent* error)
{
    if (display != g_display.load())
        return g_previousError ? g_previousError(display, error) : 0;
    const unsigned long window = g_window.load();
    if (window != 0 && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        MarkLost("destroyed from outside");
    if (g_errorsLogged.fetch_add(1) < kErrorsLogged) {
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        OsLogFormat("X error: %s (request %d.%d, resource 0x%lx)", text, int(error->request_code),
                    int(error->minor_code), error->resourceid);
    }
    return 0;
}

int OnXIOError(Display* display)
{
    if (display != g_display.load())
        return g_previousIOError ? g_previousIOError(display) : 0;
    g_connectionLost = true;
    MarkLost("the connection to the X server is lost");
    return 0;
}

// Returning, instead of exiting, leaves the dead display's calls failing until the game has ended by its own quit.
void OnXIOErrorExit(Display*, void*) {}

} // namespace

void OsWindowWatchStart(void* sdlWindow)
{
    g_lost = false;
    g_connectionLost = false;
    g_errorsLogged = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    g_window = info.info.x11.window;
    g_display = info.info.x11.display;
    g_previousError = XSetErrorHandler(OnXError);
    g_previousIOError = XSetIOErrorHandler(OnXIOError);
    XSetIOErrorExitHandler(info.info.x11.display, OnXIOErrorExit, nullptr);
    // The window's destruction reaches the application only as the window system's own message.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool OsWindowWatchEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT)
        return false;
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message && message->subsystem == SDL_SYSWM_X11 && g_window.load() != 0) {
        const XEvent& x = message->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == g_window.load())
            MarkLost("destroyed from outside");
    }
    return true;
}

bool OsWindowLost() { return g_lost.load(); }

bool OsWindowDisplayLost()
{
    if (g_connectionLost.load())
        return true;
    Display* display = g_display.load();
    if (!display)
        return false;
    // The server closes the socket when it goes or kills the client, before anyone has read the end from it.
    pollfd p = {ConnectionNumber(display), POLLRDHUP, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) {
        g_connectionLost = true;
        MarkLost("the connection to the X server is lost");
    }
    return g_connectionLost.load();
}

OsWindowIoScope::OsWindowIoScope() { g_ioLock.lock(); }

OsWindowIoScope::~OsWindowIoScope() { g_ioLock.unlock(); }

void OsWindowWatchFlush()
{
    Display* display = g_display.load();
    if (display && !OsWindowDisplayLost())
        XSync(display, False);
}

void OsWindowWatchStop()
{
    if (!g_display.load())
        return;
    // SDL may have put back the handlers it found when it closed the display: ours are replaced only where they
    // are still installed.
    if (XErrorHandler current = XSetErrorHandler(g_previousError); current != OnXError)
        XSetErrorHandler(current);
    if (XIOErrorHandler current = XSetIOErrorHandler(g_previousIOError); current != OnXIOError)
        XSetIOErrorHandler(current);
    g_previousError = nullptr;
    g_previousIOError = nullptr;
    g_display = nullptr;
    g_window = 0;
}
